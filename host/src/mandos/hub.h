#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::mandos {

// One network connection, numbered by the listener.
using ConnId = std::uint64_t;

// Close codes the hub asks for.
inline constexpr int kCloseNormal = 1000;
inline constexpr int kCloseGoingAway = 1001;
inline constexpr int kClosePolicy = 1008;
inline constexpr int kCloseTooBig = 1009;

// The phone's texts.
inline constexpr std::string_view kWrongCode = "Código incorrecto";
inline constexpr std::string_view kRemoved = "El presentador te quitó de la partida";
inline constexpr std::string_view kReplaced = "Este teléfono se conectó de nuevo en otra pestaña";

// Where the hub's words go. Called with the hub's lock held: an outbox only
// queues, it never calls back into the hub.
class Outbox {
 public:
  virtual ~Outbox() = default;
  // A text message for one connection.
  virtual void send(ConnId conn, std::string text) = 0;
  // Closes a connection after what was sent to it before.
  virtual void close(ConnId conn, int code) = 0;
  // A record for the panel (the `mandos` event).
  virtual void event(nlohmann::json record) = 0;
  // One line for the log, without the "velmora: mandos: " prefix.
  virtual void log(std::string line) = 0;
};

struct Limits {
  std::size_t max_message = 512;  // bytes of one message; larger ones are dropped
  double rate = 40;               // messages a second a connection may send...
  double burst = 80;              // ...with this many at once
  // Dropped with no quiet second between them before the connection goes
  // (a flood lets a message through whenever a token comes back).
  std::size_t drops_to_close = 2000;
  std::size_t wrong_per_minute = 10;  // wrong hellos from one address before it is refused
  double hello_within = 5000;         // ms an unknown connection has to say hello
  double window_base = 150;           // ms the judgement waits after the first arrival...
  double window_cap = 600;            // ...plus half the slowest round trip, up to this
  double clamp_before = 1000;         // ms a press may claim to be older than its arrival
  std::size_t max_name = 24;          // characters of a phone's name
  double delay_report = 1000;         // ms between phone lists sent for new delays alone
};

// The game's side of the phones: who is connected and in which role, the
// join code and the remote's secret, teams, rate limits, message checks,
// clock pings, the first-press judgement and the lockout. No sockets: the
// listener hands it messages and carries out what it asks. Thread-safe.
class Hub {
 public:
  using Clock = std::function<double()>;  // ms on a steady clock

  Hub(std::string code, std::string secret, Clock clock, Outbox& out, Limits limits = {});
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  // --- the listener's side ---
  void open(ConnId conn, std::string peer);
  // One whole text message, as received.
  void message(ConnId conn, std::string_view text);
  // A binary message, dropped.
  void binary(ConnId conn, std::size_t bytes);
  void closed(ConnId conn);
  // Runs what is due: the judgement at the end of its window, connections
  // that never said hello, phone lists for new delays.
  void tick();
  // When tick() next has something to do (hub ms), if ever.
  std::optional<double> next_due() const;

  // --- the panel's side ---
  // {A:{name,color},B:{name,color}}; false when it is not that shape.
  bool set_teams(const nlohmann::json& teams);
  void set_mirror(const nlohmann::json& data);
  // Every buzzer open again.
  void reset();
  // False when there is no such buzzer phone.
  bool move(std::string_view phone, char team);
  bool remove(std::string_view phone);
  // A press of a key or gamepad button mapped to a team: the host's clock.
  void press_local(char team);

  // The `phones` record the panel gets on every change.
  nlohmann::json phones() const;
  double now() const { return clock_(); }
  // The state of the judgement: "open", "locked" (window running) or "judged".
  std::string round_state() const;

 private:
  enum class Role { kNone, kBuzzer, kRemote };
  struct Conn {
    std::string peer;
    double opened = 0;
    Role role = Role::kNone;
    std::string id;  // the phone's or remote's id once it said hello
    double tokens = 0;
    double refilled = 0;
    std::size_t dropped_in_row = 0;  // since the last quiet second
    double last_drop = -1e18;
    bool gone = false;  // asked to close; its messages no longer count
  };
  struct Phone {
    std::string id;
    std::string name;
    std::optional<char> team;
    std::optional<ConnId> conn;
    std::optional<double> delay;  // best round trip the phone reported
    std::string last_sent;        // the last state message, to send only changes
  };
  struct Press {
    std::string phone;
    char team;
    std::string name;
    double at;       // corrected press time
    double arrival;  // when it arrived
  };
  enum class Round { kOpen, kCollecting, kJudged };

  void handle(ConnId id, Conn& conn, const nlohmann::json& msg);
  void hello(ConnId id, Conn& conn, const nlohmann::json& msg);
  void refuse(ConnId id, Conn& conn, bool count);
  void press(Phone& phone, double at, double arrival);
  void record_press(std::string phone, char team, std::string name, double at, double arrival);
  void judge();
  bool take_token(Conn& conn, double t);
  void drop_conn(ConnId id, int code);
  void send_state(Phone& phone, bool force = false);
  void send_all_states();
  std::string state_of(const Phone& phone) const;
  nlohmann::json phones_locked() const;
  void emit_phones();
  void malformed(ConnId id, std::string_view why);
  void log_limited(const std::string& key, std::string line);
  Phone* phone_of(const Conn& conn);
  void forget_attempts(double t);

  const std::string code_;
  const std::string secret_;
  Clock clock_;
  Outbox& out_;
  const Limits limits_;

  mutable std::mutex mutex_;
  std::map<ConnId, Conn> conns_;
  std::map<std::string, Phone, std::less<>> phones_;              // by id, connected or not
  std::map<std::string, std::deque<double>, std::less<>> wrong_;  // by peer address
  unsigned next_phone_ = 1;
  unsigned next_remote_ = 1;
  nlohmann::json teams_;
  nlohmann::json mirror_;
  Round round_ = Round::kOpen;
  double first_arrival_ = 0;
  double window_ = 0;
  std::vector<Press> presses_;
  std::string first_phone_;
  std::string second_phone_;
  bool delays_changed_ = false;
  double phones_sent_ = -1e18;
  struct LogGate {
    double last = -1e18;
    std::size_t held = 0;
  };
  std::map<std::string, LogGate> log_gates_;
};

// Teams as phones get them ({A:{name,color},B:{name,color}}, names
// cleaned); nothing when `teams` is not that shape.
std::optional<nlohmann::json> clean_teams(const nlohmann::json& teams);

// Whether two texts are equal, in a time that does not depend on where
// they differ.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace velmora::mandos
