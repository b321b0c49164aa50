/*
 * Turns JSON messages from phones and remotes into replies, state and panel records, and judges
 * which team pressed first. message() applies the rate, size and shape checks, then handle()
 * passes the message to hello() or to the branch for the connection's role. A round goes from open
 * to collecting with its first press, to judged in tick() when the window ends, and back to open
 * in reset(). Public methods that touch shared state take the one mutex and private ones expect it
 * held, so a private method must not call a locking one.
 */
#include "mandos/hub.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::mandos {

namespace {

using nlohmann::json;

constexpr double kMinute = 60000;
constexpr double kLogEvery = 1000;
constexpr std::size_t kKeptPhones = 256;

bool finite_number(const json& v) {
  return v.is_number() && std::isfinite(v.get<double>());
}

std::optional<char> team_of(const json& v) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == "A" || s == "B") {
      return s[0];
    }
  }
  return std::nullopt;
}

json team_json(std::optional<char> team) {
  return team ? json(std::string(1, *team)) : json(nullptr);
}

// A name as phones may show it: no control characters, trimmed, at most
// `max` characters (UTF-8 sequences kept whole).
std::string clean_name(std::string_view raw, std::size_t max) {
  std::string out;
  std::size_t chars = 0;
  // The lead byte gives the sequence length, so "ñ" (0xC3 0xB1) moves i by two but chars by one.
  for (std::size_t i = 0; i < raw.size() && chars < max;) {
    const auto c = static_cast<unsigned char>(raw[i]);
    std::size_t len = 1;
    if (c >= 0xF0) {
      len = 4;
    } else if (c >= 0xE0) {
      len = 3;
    } else if (c >= 0xC0) {
      len = 2;
    }
    // Control characters become spaces that count towards max, and trimming comes after the cut: "
    // Ana" with max 4 gives "An".
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else {
      out.append(raw.substr(i, len));
    }
    i += len;
    ++chars;
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Changes ASCII letters only. hello() raises just the phone's code, so code_ must hold no
// lower-case letters to match.
std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

const std::vector<std::string_view> kActions = {"reveal", "strike",  "control", "undo",
                                                "next",   "waiting", "reset"};

}  // namespace

bool same_secret(std::string_view a, std::string_view b) {
  // Unequal lengths set a bit first, since the zeros that pad the shorter text would make "A"
  // equal to "A" plus a zero byte.
  unsigned diff = a.size() == b.size() ? 0U : 1U;
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0U;
    const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0U;
    diff |= x ^ y;
  }
  return diff == 0;
}

// Keeps out by reference, so the outbox must outlive the hub. The default teams serve until
// set_teams().
Hub::Hub(std::string code, std::string secret, Clock clock, Outbox& out, Limits limits)
    : code_(std::move(code)),
      secret_(std::move(secret)),
      clock_(std::move(clock)),
      out_(out),
      limits_(limits),
      teams_({{"A", {{"name", "Equipo A"}, {"color", "#e23b3b"}}},
              {"B", {{"name", "Equipo B"}, {"color", "#2b6fe2"}}}}) {}

void Hub::open(ConnId conn, std::string peer) {
  std::lock_guard lock(mutex_);
  const double t = clock_();
  Conn c;
  c.peer = std::move(peer);
  c.opened = t;
  c.tokens = limits_.burst;
  c.refilled = t;
  conns_[conn] = std::move(c);
}

void Hub::closed(ConnId id) {
  std::lock_guard lock(mutex_);
  const auto it = conns_.find(id);
  if (it == conns_.end()) {
    return;
  }
  bool changed = false;
  // After a reload the phone already points at its new connection, and the late close of the old
  // one must not unlink it.
  if (Phone* p = phone_of(it->second); p != nullptr && p->conn == id) {
    // The phone stays known (its team comes back when it returns); a press
    // it made still counts.
    p->conn.reset();
    changed = true;
  }
  changed = changed || it->second.role == Role::kRemote;
  conns_.erase(it);
  log_gates_.erase("flood:" + std::to_string(id));
  if (changed) {
    emit_phones();
  }
}

bool Hub::take_token(Conn& conn, double t) {
  // The rate is per second and t in ms: at 40 a second, 100 ms bring back 4 tokens, up to burst.
  conn.tokens = std::min(limits_.burst, conn.tokens + (t - conn.refilled) * limits_.rate / 1000);
  conn.refilled = t;
  if (conn.tokens >= 1) {
    conn.tokens -= 1;
    return true;
  }
  return false;
}

void Hub::binary(ConnId id, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  if (conns_.contains(id)) {
    log_limited("binary", "mensaje binario descartado (" + std::to_string(bytes) + " bytes)");
  }
}

void Hub::message(ConnId id, std::string_view text) {
  std::lock_guard lock(mutex_);
  const auto it = conns_.find(id);
  if (it == conns_.end() || it->second.gone) {
    return;
  }
  Conn& conn = it->second;
  const double t = clock_();
  // Comes before the size check and parsing, so that a flood costs little work; malformed messages
  // use up a token too.
  if (!take_token(conn, t)) {
    ++conn.dropped_in_row;
    conn.last_drop = t;
    log_limited("flood:" + std::to_string(id),
                "demasiados mensajes de " + conn.peer + ": descartados");
    if (conn.dropped_in_row >= limits_.drops_to_close) {
      out_.log("conexión de " + conn.peer + " cerrada: " + std::to_string(conn.dropped_in_row) +
               " mensajes descartados sin pausa");
      drop_conn(id, kClosePolicy);
    }
    return;
  }
  // One token coming back in mid-flood is not a pause: the count clears only when the last drop is
  // at least a second old.
  if (t - conn.last_drop >= kLogEvery) {
    conn.dropped_in_row = 0;
  }
  if (text.size() > limits_.max_message) {
    log_limited("big",
                "mensaje demasiado grande descartado (" + std::to_string(text.size()) + " bytes)");
    return;
  }
  json msg = json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) {
    malformed(id, "no es un objeto JSON");
    return;
  }
  const auto type = msg.find("t");
  if (type == msg.end() || !type->is_string()) {
    malformed(id, "sin tipo");
    return;
  }
  handle(id, conn, msg);
}

void Hub::malformed(ConnId id, std::string_view why) {
  const auto it = conns_.find(id);
  const std::string who = it == conns_.end() ? "?" : it->second.peer;
  // Never the message itself: a hello carries the code or the secret.
  log_limited("bad", "mensaje no válido de " + who + " descartado: " + std::string(why));
}

// Of five lines with one key within a second, the first goes out and four are held; the next line
// after that second ends in "(y 4 más)". A held count waits for that next line.
void Hub::log_limited(const std::string& key, std::string line) {
  auto& gate = log_gates_[key];
  const double t = clock_();
  if (t - gate.last < kLogEvery) {
    ++gate.held;
    return;
  }
  if (gate.held > 0) {
    line += " (y " + std::to_string(gate.held) + " más)";
  }
  gate.last = t;
  gate.held = 0;
  out_.log(std::move(line));
}

void Hub::handle(ConnId id, Conn& conn, const json& msg) {
  const auto& type = msg["t"].get_ref<const std::string&>();
  if (type == "hello") {
    // The role is set once, so a phone cannot turn into a remote, or the reverse, on one
    // connection.
    if (conn.role != Role::kNone) {
      malformed(id, "segundo saludo");
      return;
    }
    hello(id, conn, msg);
    return;
  }
  if (conn.role == Role::kNone) {
    malformed(id, "mensaje antes del saludo");
    return;
  }
  if (type == "ping") {
    const auto c = msg.find("c");
    if (c == msg.end() || !finite_number(*c)) {
      malformed(id, "ping sin hora");
      return;
    }
    if (const auto d = msg.find("d"); d != msg.end()) {
      if (!finite_number(*d) || d->get<double>() < 0) {
        malformed(id, "ping con demora no válida");
        return;
      }
      if (Phone* p = phone_of(conn); p != nullptr) {
        const double v = d->get<double>();
        // A change under 1 ms asks for no new phone list: 20 to 20.4 is stored quietly, 20 to 21
        // sets the flag for tick().
        if (!p->delay || std::abs(*p->delay - v) >= 1) {
          delays_changed_ = true;
        }
        p->delay = v;
      }
    }
    out_.send(id, json{{"t", "pong"}, {"c", *c}, {"h", clock_()}}.dump());
    return;
  }
  if (conn.role == Role::kBuzzer) {
    Phone* p = phone_of(conn);
    if (p == nullptr) {
      return;
    }
    if (type == "team") {
      const auto team = msg.find("team");
      const auto pick = team == msg.end() ? std::nullopt : team_of(*team);
      if (!pick) {
        malformed(id, "equipo no válido");
        return;
      }
      if (p->team != pick) {
        p->team = pick;
        send_state(*p);
        emit_phones();
      }
      return;
    }
    if (type == "press") {
      const auto pt = msg.find("p");
      const auto o = msg.find("o");
      const auto d = msg.find("d");
      if (pt == msg.end() || o == msg.end() || !finite_number(*pt) || !finite_number(*o) ||
          (d != msg.end() && (!finite_number(*d) || d->get<double>() < 0))) {
        malformed(id, "pulsación no válida");
        return;
      }
      if (d != msg.end()) {
        // Stored before press(), because the press that starts a round sizes its window from these
        // delays.
        p->delay = d->get<double>();
      }
      // p is on the phone's clock and o moves it to the hub's: 5000 + 1200 means pressed at 6200
      // hub ms.
      press(*p, pt->get<double>() + o->get<double>(), clock_());
      return;
    }
    malformed(id, "tipo desconocido para un pulsador");
    return;
  }
  // a remote
  if (type != "command") {
    malformed(id, "tipo desconocido para un mando");
    return;
  }
  const auto action = msg.find("action");
  if (action == msg.end() || !action->is_string() ||
      std::find(kActions.begin(), kActions.end(), action->get_ref<const std::string&>()) ==
          kActions.end()) {
    malformed(id, "orden desconocida");
    return;
  }
  json record{{"type", "command"}, {"action", *action}};
  if (*action == "reveal") {
    const auto n = msg.find("n");
    if (n == msg.end() || !n->is_number_integer() || n->get<int>() < 1 || n->get<int>() > 8) {
      malformed(id, "respuesta no válida");
      return;
    }
    record["n"] = n->get<int>();
  } else if (*action == "control") {
    const auto team = msg.find("team");
    const auto pick = team == msg.end() ? std::nullopt : team_of(*team);
    if (!pick) {
      malformed(id, "equipo no válido");
      return;
    }
    record["team"] = std::string(1, *pick);
  }
  out_.event(std::move(record));
}

void Hub::forget_attempts(double t) {
  for (auto it = wrong_.begin(); it != wrong_.end();) {
    auto& times = it->second;
    while (!times.empty() && t - times.front() > kMinute) {
      times.pop_front();
    }
    it = times.empty() ? wrong_.erase(it) : std::next(it);
  }
}

void Hub::refuse(ConnId id, Conn& conn, bool count) {
  // An address already over the limit is not counted again, so its retries do not prolong the
  // refusal.
  if (count) {
    wrong_[conn.peer].push_back(clock_());
  }
  log_limited("wrong", "código o clave incorrectos desde " + conn.peer);
  // The outbox closes a connection after what was sent before, so the text must go first.
  out_.send(id, json{{"t", "error"}, {"text", kWrongCode}}.dump());
  drop_conn(id, kClosePolicy);
}

void Hub::hello(ConnId id, Conn& conn, const json& msg) {
  const auto role = msg.find("role");
  if (role == msg.end() || !role->is_string() || (*role != "buzzer" && *role != "remote")) {
    malformed(id, "saludo sin papel");
    return;
  }
  const double t = clock_();
  forget_attempts(t);
  // Checked before the code or secret is compared: once an address has more than wrong_per_minute
  // wrong hellos in the last minute, even a right one is refused, so further guesses learn
  // nothing.
  if (const auto w = wrong_.find(conn.peer);
      w != wrong_.end() && w->second.size() > limits_.wrong_per_minute) {
    refuse(id, conn, false);
    return;
  }
  if (*role == "remote") {
    const auto secret = msg.find("secret");
    if (secret == msg.end() || !secret->is_string() ||
        !same_secret(secret->get_ref<const std::string&>(), secret_)) {
      refuse(id, conn, true);
      return;
    }
    conn.role = Role::kRemote;
    conn.id = "r" + std::to_string(next_remote_++);
    out_.send(id, json{{"t", "welcome"}, {"id", conn.id}, {"role", "remote"}}.dump());
    if (!mirror_.is_null()) {
      out_.send(id, json{{"t", "mirror"}, {"data", mirror_}}.dump());
    }
    emit_phones();
    return;
  }
  const auto code = msg.find("code");
  if (code == msg.end() || !code->is_string() ||
      !same_secret(upper(code->get_ref<const std::string&>()), code_)) {
    refuse(id, conn, true);
    return;
  }
  const auto name = msg.find("name");
  const auto known = msg.find("id");
  if ((name != msg.end() && !name->is_string() && !name->is_null()) ||
      (known != msg.end() && !known->is_string() && !known->is_null())) {
    malformed(id, "saludo con campos no válidos");
    return;
  }
  Phone* phone = nullptr;
  if (known != msg.end() && known->is_string()) {
    if (const auto it = phones_.find(known->get_ref<const std::string&>()); it != phones_.end()) {
      phone = &it->second;
    }
  }
  if (phone == nullptr) {
    // Phones that left are remembered for their return, up to a bound.
    for (auto it = phones_.begin(); phones_.size() >= kKeptPhones && it != phones_.end();) {
      // Connected phones are skipped, so the map can pass the bound when nobody has left. Erasing
      // follows the text order of the ids, not their age: "p10" goes before "p2".
      it = it->second.conn ? std::next(it) : phones_.erase(it);
    }
    Phone p;
    p.id = "p" + std::to_string(next_phone_++);
    phone = &phones_.emplace(p.id, p).first->second;
  } else if (phone->conn && *phone->conn != id) {
    // The same phone again (a reload): the old connection goes.
    const ConnId old = *phone->conn;
    out_.send(old, json{{"t", "error"}, {"text", kReplaced}}.dump());
    drop_conn(old, kCloseNormal);
  }
  if (name != msg.end() && name->is_string()) {
    phone->name = clean_name(name->get_ref<const std::string&>(), limits_.max_name);
  }
  phone->conn = id;
  phone->last_sent.clear();
  conn.role = Role::kBuzzer;
  conn.id = phone->id;
  json welcome{{"t", "welcome"},   {"id", phone->id},
               {"role", "buzzer"}, {"team", team_json(phone->team)},
               {"teams", teams_},  {"state", state_of(*phone)}};
  out_.send(id, welcome.dump());
  // Without id and role, and with the type changed, this is the very text send_state() would
  // build, as the JSON object sorts its keys. Keeping it as last_sent stops the same state from
  // being sent again.
  welcome["t"] = "state";
  welcome.erase("id");
  welcome.erase("role");
  phone->last_sent = welcome.dump();
  emit_phones();
}

// Null for remotes and for connections without a hello. The pointer lasts until that phone is
// erased from phones_.
Hub::Phone* Hub::phone_of(const Conn& conn) {
  if (conn.role != Role::kBuzzer) {
    return nullptr;
  }
  const auto it = phones_.find(conn.id);
  return it == phones_.end() ? nullptr : &it->second;
}

// Only marks the connection and asks for the close: the entry stays until closed(), because
// callers still hold references to it. The gone flag keeps the close from being asked twice.
void Hub::drop_conn(ConnId id, int code) {
  const auto it = conns_.find(id);
  if (it == conns_.end() || it->second.gone) {
    return;
  }
  it->second.gone = true;
  out_.close(id, code);
}

// While presses are collected even the presser sees "locked". Once judged, "second" goes to the
// other team's earliest press, so a teammate of the winner stays "locked".
std::string Hub::state_of(const Phone& phone) const {
  switch (round_) {
    case Round::kOpen:
      return "open";
    case Round::kCollecting:
      return "locked";
    case Round::kJudged:
      break;
  }
  if (phone.id == first_phone_) {
    return "first";
  }
  if (phone.id == second_phone_) {
    return "second";
  }
  return "locked";
}

void Hub::send_state(Phone& phone, bool force) {
  if (!phone.conn) {
    return;
  }
  const std::string text = json{
      {"t", "state"},
      {"team", team_json(phone.team)},
      {"teams", teams_},
      {"state",
       state_of(phone)}}.dump();
  if (!force && text == phone.last_sent) {
    return;
  }
  phone.last_sent = text;
  out_.send(*phone.conn, text);
}

void Hub::send_all_states() {
  for (auto& [id, phone] : phones_) {
    send_state(phone);
  }
}

// Limits what a phone may claim. With an arrival at 10000 and clamp_before 1000, a press at 8500
// becomes 9000 and one at 10020 becomes 10000.
void Hub::press(Phone& phone, double at, double arrival) {
  if (!phone.team) {
    return;  // a phone without a team cannot press
  }
  // It cannot have pressed after its message arrived, nor long before.
  at = std::clamp(at, arrival - limits_.clamp_before, arrival);
  record_press(phone.id, *phone.team, phone.name, at, arrival);
}

// Drives the round: a press in an open round starts the window, later ones join it, and after the
// judgement presses are ignored until reset().
void Hub::record_press(std::string phone, char team, std::string name, double at, double arrival) {
  if (round_ == Round::kJudged) {
    return;
  }
  if (round_ == Round::kCollecting) {
    // tick() may run late, so the window is enforced here too: with a first arrival at 1000 and a
    // window of 300, an arrival at 1301 is ignored.
    if (arrival - first_arrival_ > window_) {
      return;
    }
    for (const auto& p : presses_) {
      if (p.phone == phone) {
        return;  // one press per phone: its first
      }
    }
    presses_.push_back({std::move(phone), team, std::move(name), at, arrival});
    return;
  }
  round_ = Round::kCollecting;
  first_arrival_ = arrival;
  double slowest = 0;
  for (const auto& [id, p] : phones_) {
    if (p.conn && p.delay) {
      slowest = std::max(slowest, *p.delay);
    }
  }
  // Half the round trip stands for the one-way delay of the slowest connected phone. A slowest of
  // 300 gives 150 + 150 = 300 ms; 1200 gives 750, cut to 600.
  window_ = std::min(limits_.window_cap, limits_.window_base + slowest / 2);
  presses_.clear();
  presses_.push_back({std::move(phone), team, std::move(name), at, arrival});
  // Every buzzer locks at once; the result follows when the window ends.
  send_all_states();
  // This is the team whose message arrived first; the judgement goes by corrected press time and
  // may name the other.
  out_.event(json{{"type", "locked"}, {"team", std::string(1, team)}});
}

// Needs a press in presses_: tick() calls this only while collecting, which starts with one. The
// stable sort leaves equal times in arrival order.
void Hub::judge() {
  std::stable_sort(presses_.begin(), presses_.end(),
                   [](const Press& a, const Press& b) { return a.at < b.at; });
  // round_ and both phone ids must be set before send_all_states(), since state_of() reads them.
  round_ = Round::kJudged;
  const Press& first = presses_.front();
  first_phone_ = first.phone;
  second_phone_.clear();
  json order = json::array();
  json gap = nullptr;
  for (const auto& p : presses_) {
    order.push_back({{"phone", p.phone},
                     {"team", std::string(1, p.team)},
                     {"name", p.name},
                     {"at", p.at},
                     {"gap", p.at - first.at}});
    // The gap is between teams, not presses: A at 1000, A at 1030 and B at 1050 give 50, with B's
    // phone second. It stays null when one team alone pressed.
    if (p.team != first.team && gap.is_null()) {
      gap = p.at - first.at;
      second_phone_ = p.phone;
    }
  }
  send_all_states();
  out_.event(json{{"type", "judged"},
                  {"order", std::move(order)},
                  {"first", std::string(1, first.team)},
                  {"gap", gap}});
}

void Hub::tick() {
  std::lock_guard lock(mutex_);
  const double t = clock_();
  if (round_ == Round::kCollecting && t - first_arrival_ >= window_) {
    judge();
  }
  std::vector<ConnId> late;
  for (const auto& [id, conn] : conns_) {
    if (conn.role == Role::kNone && !conn.gone && t - conn.opened >= limits_.hello_within) {
      late.push_back(id);
    }
  }
  for (const ConnId id : late) {
    drop_conn(id, kClosePolicy);
  }
  if (delays_changed_ && t - phones_sent_ >= limits_.delay_report) {
    emit_phones();
  }
}

// Mirrors the three conditions in tick(); a timed job added there needs its time here too. The
// result may already be past, and is empty when nothing is pending.
std::optional<double> Hub::next_due() const {
  std::lock_guard lock(mutex_);
  std::optional<double> due;
  auto consider = [&due](double t) { due = due ? std::min(*due, t) : t; };
  if (round_ == Round::kCollecting) {
    consider(first_arrival_ + window_);
  }
  for (const auto& [id, conn] : conns_) {
    if (conn.role == Role::kNone && !conn.gone) {
      consider(conn.opened + limits_.hello_within);
    }
  }
  if (delays_changed_) {
    consider(phones_sent_ + limits_.delay_report);
  }
  return due;
}

std::optional<json> clean_teams(const json& teams) {
  if (!teams.is_object()) {
    return std::nullopt;
  }
  json clean = json::object();
  for (const char* key : {"A", "B"}) {
    const auto t = teams.find(key);
    if (t == teams.end() || !t->is_object()) {
      return std::nullopt;
    }
    const auto name = t->find("name");
    const auto color = t->find("color");
    if (name == t->end() || !name->is_string() || color == t->end() || !color->is_string() ||
        color->get_ref<const std::string&>().size() > 32) {
      return std::nullopt;
    }
    clean[key] = {{"name", clean_name(name->get_ref<const std::string&>(), 40)}, {"color", *color}};
  }
  return clean;
}

bool Hub::set_teams(const json& teams) {
  // Done before taking the lock, as it touches no hub state; a bad shape leaves the old teams in
  // place.
  auto clean = clean_teams(teams);
  if (!clean) {
    return false;
  }
  std::lock_guard lock(mutex_);
  teams_ = std::move(*clean);
  send_all_states();
  return true;
}

void Hub::set_mirror(const json& data) {
  std::lock_guard lock(mutex_);
  mirror_ = data;
  const std::string text = json{{"t", "mirror"}, {"data", mirror_}}.dump();
  for (const auto& [id, conn] : conns_) {
    if (conn.role == Role::kRemote && !conn.gone) {
      out_.send(id, text);
    }
  }
}

void Hub::reset() {
  std::lock_guard lock(mutex_);
  // Phones keep their teams. window_ and first_arrival_ need no clearing, as the next first press
  // sets them.
  round_ = Round::kOpen;
  presses_.clear();
  first_phone_.clear();
  second_phone_.clear();
  send_all_states();
}

// Works for a phone that is away too: the new team waits for its return. A press already recorded
// in this round keeps the team it was made with.
bool Hub::move(std::string_view phone, char team) {
  std::lock_guard lock(mutex_);
  const auto it = phones_.find(phone);
  if (it == phones_.end() || (team != 'A' && team != 'B')) {
    return false;
  }
  if (it->second.team != team) {
    it->second.team = team;
    send_state(it->second);
    emit_phones();
  }
  return true;
}

// Forgets the phone altogether: the same id coming back gets a new number and no team. A press
// already recorded stays in the round.
bool Hub::remove(std::string_view phone) {
  std::lock_guard lock(mutex_);
  const auto it = phones_.find(phone);
  if (it == phones_.end()) {
    return false;
  }
  if (it->second.conn) {
    const ConnId conn = *it->second.conn;
    out_.send(conn, json{{"t", "error"}, {"text", kRemoved}}.dump());
    drop_conn(conn, kCloseNormal);
    if (const auto c = conns_.find(conn); c != conns_.end()) {
      c->second.role = Role::kNone;  // its messages until it has gone are not the phone's
      c->second.id.clear();
    }
  }
  phones_.erase(it);
  emit_phones();
  return true;
}

// The id "local-A" or "local-B" takes the place of a phone's, so each team has one local press per
// round and no phone is shown as its author. Press and arrival are the same moment, so no clamping
// is needed.
void Hub::press_local(char team) {
  if (team != 'A' && team != 'B') {
    return;
  }
  std::lock_guard lock(mutex_);
  const double t = clock_();
  record_press(std::string("local-") + team, team, "", t, t);
}

// Needs the lock held. Walks the connections rather than phones_, so remembered phones that are
// away do not appear.
json Hub::phones_locked() const {
  json list = json::array();
  for (const auto& [id, conn] : conns_) {
    if (conn.gone) {
      continue;
    }
    if (conn.role == Role::kRemote) {
      list.push_back({{"id", conn.id},
                      {"role", "remote"},
                      {"team", nullptr},
                      {"name", ""},
                      {"delay", nullptr}});
    } else if (conn.role == Role::kBuzzer) {
      const auto it = phones_.find(conn.id);
      if (it == phones_.end()) {
        continue;
      }
      const Phone& p = it->second;
      list.push_back({{"id", p.id},
                      {"role", "buzzer"},
                      {"team", team_json(p.team)},
                      {"name", p.name},
                      {"delay", p.delay ? json(*p.delay) : json(nullptr)}});
    }
  }
  return {{"type", "phones"}, {"phones", std::move(list)}};
}

json Hub::phones() const {
  std::lock_guard lock(mutex_);
  return phones_locked();
}

void Hub::emit_phones() {
  // The list carries the current delays, so sending it for whatever reason settles a pending delay
  // report and restarts its interval.
  delays_changed_ = false;
  phones_sent_ = clock_();
  out_.event(phones_locked());
}

std::string Hub::round_state() const {
  std::lock_guard lock(mutex_);
  switch (round_) {
    case Round::kOpen:
      return "open";
    case Round::kCollecting:
      return "locked";
    case Round::kJudged:
      return "judged";
  }
  return "open";
}

}  // namespace velmora::mandos
