/*
 * Tests the host side of the phone buzzers, from the rules of a round up to real sockets. The Hub
 * tests feed it message text and read what it said from a Recorder; their clock is a plain number,
 * so a window or deadline passes when the test moves that number and calls tick(). Later tests
 * check the QR matrix, the page lookup and the Host header rule as plain functions. The listener
 * and the panel channel run on loopback ports against the steady clock, so their time checks leave
 * some slack.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "mandos/hub.h"
#include "mandos/listener.h"
#include "mandos/panel_channel.h"
#include "mandos/qr.h"
#include "mandos/service.h"
#include "packer.h"
#include "pages/store.h"

namespace {

using nlohmann::json;
using velmora::mandos::ConnId;
using velmora::mandos::Hub;

// HelloTable spells out a lower-case form and a near miss of this value, so change them together.
constexpr const char* kCode = "ACDE";
constexpr const char* kSecret = "HJKMNPRTUVWXY347";

// What the hub said, in order.
struct Recorder final : velmora::mandos::Outbox {
  struct Sent {
    ConnId conn;
    json msg;
  };
  std::vector<Sent> sent;
  std::vector<std::pair<ConnId, int>> closed;
  std::vector<json> events;
  std::vector<std::string> logs;

  // Parsed on arrival, so text that isn't JSON throws here, inside the hub's own call.
  void send(ConnId conn, std::string text) override { sent.push_back({conn, json::parse(text)}); }
  void close(ConnId conn, int code) override { closed.emplace_back(conn, code); }
  void event(json record) override { events.push_back(std::move(record)); }
  void log(std::string line) override { logs.push_back(std::move(line)); }

  std::vector<json> to(ConnId conn) const {
    std::vector<json> out;
    for (const auto& s : sent) {
      if (s.conn == conn) {
        out.push_back(s.msg);
      }
    }
    return out;
  }
  // Runs through the whole list and keeps overwriting, so the newest match is left at the end;
  // nullopt when there was none.
  std::optional<json> last_to(ConnId conn, const std::string& type) const {
    std::optional<json> found;
    for (const auto& s : sent) {
      if (s.conn == conn && s.msg["t"] == type) {
        found = s.msg;
      }
    }
    return found;
  }
  bool was_closed(ConnId conn) const {
    for (const auto& [c, code] : closed) {
      if (c == conn) {
        return true;
      }
    }
    return false;
  }
  std::vector<json> events_of(const std::string& type) const {
    std::vector<json> out;
    for (const auto& e : events) {
      if (e["type"] == type) {
        out.push_back(e);
      }
    }
    return out;
  }
  // Also drops the welcome and state messages that id_of and state_of search, so fetch an id
  // before clearing.
  void clear() {
    sent.clear();
    closed.clear();
    events.clear();
    logs.clear();
  }
};

class HubTest : public ::testing::Test {
 protected:
  double now_ = 1000;
  Recorder out_;
  // Declared after now_ and out_, which it uses through a captured this and a reference, so both
  // are built before it and destroyed after it.
  Hub hub_{kCode, kSecret, [this] { return now_; }, out_};
  ConnId next_ = 1;

  void say(ConnId conn, const json& msg) { hub_.message(conn, msg.dump()); }

  ConnId connect(const std::string& peer = "192.168.1.50") {
    // Numbers aren't reused, so a phone that comes back does so on a new connection and has to
    // bring its old id in the hello.
    const ConnId id = next_++;
    hub_.open(id, peer);
    return id;
  }
  // A buzzer that joined, with a team and a reported round trip.
  ConnId buzzer(std::optional<char> team, std::optional<double> delay = std::nullopt,
                const std::string& peer = "192.168.1.50") {
    const ConnId id = connect(peer);
    say(id, {{"t", "hello"}, {"role", "buzzer"}, {"code", kCode}});
    if (team) {
      say(id, {{"t", "team"}, {"team", std::string(1, *team)}});
    }
    if (delay) {
      // Counts as one more message against the connection's allowance, which matters to tests that
      // count what gets through.
      say(id, {{"t", "ping"}, {"c", 1}, {"d", *delay}});
    }
    return id;
  }
  // Takes the phone's id from its welcome; empty if the connection was refused or the recorder has
  // been cleared since.
  std::string id_of(ConnId conn) const {
    for (const auto& s : out_.sent) {
      if (s.conn == conn && s.msg["t"] == "welcome") {
        return s.msg["id"];
      }
    }
    return {};
  }
  // A press made at host time `at` (already corrected: o = 0), arriving now.
  void press(ConnId conn, double at, double d = 0) {
    say(conn, {{"t", "press"}, {"p", at}, {"o", 0}, {"d", d}});
  }
  std::string state_of(ConnId conn) const {
    // A phone that has been sent no state message yet still has the state its welcome carried; the
    // result is empty when it has had neither.
    const auto s = out_.last_to(conn, "state");
    if (s) {
      return (*s)["state"];
    }
    const auto w = out_.last_to(conn, "welcome");
    return w ? std::string((*w)["state"]) : std::string();
  }
  void run_window() {
    // Longer than the 600 ms cap on the judging window, so the tick judges whatever round trips
    // the phones reported.
    now_ += 700;
    hub_.tick();
  }
};

TEST_F(HubTest, HelloTable) {
  struct Case {
    std::string what;
    json hello;
    bool welcome;
  };
  const std::vector<Case> cases = {
      {"buzzer, right code", {{"t", "hello"}, {"role", "buzzer"}, {"code", kCode}}, true},
      {"buzzer, code in lower case", {{"t", "hello"}, {"role", "buzzer"}, {"code", "acde"}}, true},
      {"buzzer, wrong code", {{"t", "hello"}, {"role", "buzzer"}, {"code", "ACDF"}}, false},
      {"buzzer, no code", {{"t", "hello"}, {"role", "buzzer"}}, false},
      {"buzzer, code not text", {{"t", "hello"}, {"role", "buzzer"}, {"code", 1234}}, false},
      {"buzzer, the remote's secret",
       {{"t", "hello"}, {"role", "buzzer"}, {"code", kSecret}},
       false},
      {"buzzer, secret field", {{"t", "hello"}, {"role", "buzzer"}, {"secret", kSecret}}, false},
      {"remote, right secret", {{"t", "hello"}, {"role", "remote"}, {"secret", kSecret}}, true},
      {"remote, the join code", {{"t", "hello"}, {"role", "remote"}, {"secret", kCode}}, false},
      {"remote, code field", {{"t", "hello"}, {"role", "remote"}, {"code", kCode}}, false},
      {"remote, secret cut short",
       {{"t", "hello"}, {"role", "remote"}, {"secret", "HJKMNPRTUVWXY34"}},
       false},
      {"remote, no secret", {{"t", "hello"}, {"role", "remote"}}, false},
  };
  for (const auto& c : cases) {
    out_.clear();
    // each from an address of its own: the wrong-attempt limit is another test
    const ConnId id = connect("10.0.0." + std::to_string(next_));
    say(id, c.hello);
    const auto msgs = out_.to(id);
    // An assertion that stops the test, because both branches below read msgs[0].
    ASSERT_FALSE(msgs.empty()) << c.what;
    if (c.welcome) {
      EXPECT_EQ(msgs[0]["t"], "welcome") << c.what;
      EXPECT_EQ(msgs[0]["role"], c.hello["role"]) << c.what;
      EXPECT_FALSE(out_.was_closed(id)) << c.what;
    } else {
      // The text is the same for a wrong code, a missing one and one in the wrong field, so the
      // answer doesn't say which it was.
      EXPECT_EQ(msgs[0], json({{"t", "error"}, {"text", "Código incorrecto"}})) << c.what;
      EXPECT_TRUE(out_.was_closed(id)) << c.what;
    }
    // Checked for accepted and refused hellos alike: a line may be logged, but it must not contain
    // the code or the secret.
    for (const auto& line : out_.logs) {
      EXPECT_EQ(line.find(kCode), std::string::npos) << c.what << ": " << line;
      EXPECT_EQ(line.find(kSecret), std::string::npos) << c.what << ": " << line;
    }
  }
}

TEST_F(HubTest, WelcomeCarriesTeamsAndTheRemoteGetsTheMirrorNeverTheSecret) {
  hub_.set_teams({{"A", {{"name", "Leones"}, {"color", "#e23"}}},
                  {"B", {{"name", "Tigres"}, {"color", "#23e"}}}});
  // Set before the remote joins, so the test shows that the hub keeps the last mirror and hands it
  // to a newcomer.
  hub_.set_mirror({{"round", 2}, {"buzz", ""}});
  const ConnId b = buzzer(std::nullopt);
  const auto w = out_.to(b)[0];
  // A phone without a team is told so with an explicit null.
  EXPECT_EQ(w["team"], nullptr);
  EXPECT_EQ(w["teams"]["A"]["name"], "Leones");
  EXPECT_EQ(w["state"], "open");
  const ConnId r = connect();
  say(r, {{"t", "hello"}, {"role", "remote"}, {"secret", kSecret}});
  // The welcome comes first and the stored mirror second; the next check relies on that order.
  ASSERT_EQ(out_.to(r).size(), 2U);
  EXPECT_EQ(out_.to(r)[1], json({{"t", "mirror"}, {"data", {{"round", 2}, {"buzz", ""}}}}));
  // Covers what both connections were sent, including the welcome of the remote that gave the
  // secret itself.
  for (const auto& s : out_.sent) {
    EXPECT_EQ(s.msg.dump().find(kSecret), std::string::npos) << s.msg.dump();
  }
  // the mirror goes to remotes only
  out_.clear();
  hub_.set_mirror({{"round", 3}});
  EXPECT_TRUE(out_.to(b).empty());
  EXPECT_EQ(out_.to(r).size(), 1U);
}

TEST_F(HubTest, WrongAttemptsFromOneAddressAreLimited) {
  for (int i = 0; i < 11; ++i) {
    // A new connection for each try, since a refused one is closed; what the tries share is the
    // address, and the limit counts by that.
    const ConnId id = connect("192.168.1.66");
    say(id, {{"t", "hello"}, {"role", "buzzer"}, {"code", "XXXX"}});
    // Eleven tries 100 ms apart span about a second, so they all fall within the same minute and
    // go past the ten allowed.
    now_ += 100;
  }
  // the right code no longer helps from there...
  const ConnId late = connect("192.168.1.66");
  say(late, {{"t", "hello"}, {"role", "buzzer"}, {"code", kCode}});
  EXPECT_EQ(out_.to(late)[0]["t"], "error");
  // ...but another address is let in
  const ConnId other = connect("192.168.1.67");
  say(other, {{"t", "hello"}, {"role", "buzzer"}, {"code", kCode}});
  EXPECT_EQ(out_.to(other)[0]["t"], "welcome");
  // ten wrong a minute are allowed: a minute later it may try again
  now_ += 61000;
  // 61 s after the last wrong try, so all eleven lie more than a minute back.
  const ConnId again = connect("192.168.1.66");
  say(again, {{"t", "hello"}, {"role", "buzzer"}, {"code", kCode}});
  EXPECT_EQ(out_.to(again)[0]["t"], "welcome");
}

TEST_F(HubTest, TeamsArePickedMovedAndRemoved) {
  const ConnId a = buzzer('A');
  const std::string id = id_of(a);
  EXPECT_EQ((*out_.last_to(a, "state"))["team"], "A");
  // The checks treat a phones event as the full list, so the newest one shows who is connected
  // now.
  auto phones = out_.events_of("phones").back()["phones"];
  ASSERT_EQ(phones.size(), 1U);
  EXPECT_EQ(phones[0]["team"], "A");

  // Takes the phone's id from its welcome, not the ConnId, so the assignment can outlive the
  // connection.
  EXPECT_TRUE(hub_.move(id, 'B'));
  EXPECT_EQ((*out_.last_to(a, "state"))["team"], "B");
  EXPECT_EQ(out_.events_of("phones").back()["phones"][0]["team"], "B");
  EXPECT_FALSE(hub_.move("p99", 'A'));

  // a phone that comes back (same id) gets its team back
  hub_.closed(a);
  EXPECT_TRUE(out_.events_of("phones").back()["phones"].empty());
  const ConnId back = connect();
  // The old id in the hello is what ties the new connection to the old phone. Team B comes back,
  // not the A it picked itself: the later move is what was kept.
  say(back, {{"t", "hello"}, {"role", "buzzer"}, {"code", kCode}, {"id", id}});
  EXPECT_EQ(out_.to(back)[0]["id"], id);
  EXPECT_EQ(out_.to(back)[0]["team"], "B");

  // removed: told, closed, and its id forgotten
  EXPECT_TRUE(hub_.remove(id));
  // The notice has to be the last message sent on this connection, so the phone can show why it
  // was closed.
  EXPECT_EQ(out_.to(back).back(),
            json({{"t", "error"}, {"text", "El presentador te quitó de la partida"}}));
  EXPECT_TRUE(out_.was_closed(back));
  EXPECT_TRUE(out_.events_of("phones").back()["phones"].empty());
  const ConnId anew = connect();
  // The same hello that brought the team back above now yields a new id and no team, because the
  // removal wiped the old entry.
  say(anew, {{"t", "hello"}, {"role", "buzzer"}, {"code", kCode}, {"id", id}});
  EXPECT_NE(out_.to(anew)[0]["id"], id);
  EXPECT_EQ(out_.to(anew)[0]["team"], nullptr);
}

// Two phones, A and B; each case says when each press arrived and when it
// was made (host time, corrected), and what the judgement is.
TEST_F(HubTest, JudgementTable) {
  struct Press {
    char who;        // 'a', 'b' (phones) or 'A', 'B' (local keys)
    double arrival;  // ms after the case starts
    double at;       // corrected press time, ms after the case starts
  };
  struct Case {
    std::string what;
    double delay_a, delay_b;  // round trips the phones reported
    std::vector<Press> presses;
    std::string order;  // the judged order by who; "" none judged
    std::optional<double> gap;
  };
  // Row one, traced: W = 150 + 220/2 = 260, so the press arriving at 100 counts, and its time of
  // -35 beats -5 by 30 ms. Claims are held between 1 s before arrival and arrival itself: -5000
  // arriving at 100 becomes -900 and beats -400 by 500, while 500 arriving at 0 becomes 0.
  const std::vector<Case> cases = {
      {"the earlier press wins though it arrived later",
       20,
       220,
       {{'a', 0, -5}, {'b', 100, -35}},
       "ba",
       30},
      {"arrival order when the clocks agree", 20, 20, {{'a', 0, -10}, {'b', 40, 30}}, "ab", 40},
      // W = 150 + 400/2 = 350
      {"inside the window", 20, 400, {{'a', 0, 0}, {'b', 340, 100}}, "ab", 100},
      {"after the window: ignored", 20, 400, {{'a', 0, 0}, {'b', 360, -100}}, "a", std::nullopt},
      // W = 150 + 2000/2, capped at 600
      {"the window's cap", 20, 2000, {{'a', 0, 0}, {'b', 590, -10}}, "ba", 10},
      {"past the cap: ignored", 20, 2000, {{'a', 0, 0}, {'b', 610, -10}}, "a", std::nullopt},
      {"a press claiming to be after its arrival is at its arrival",
       20,
       20,
       {{'a', 0, 500}, {'b', 100, 90}},
       "ab",
       90},
      {"a press claiming to be long before is 1 s before its arrival",
       20,
       20,
       {{'a', 0, -400}, {'b', 100, -5000}},
       "ba",
       500},
      {"one press per phone: its first",
       20,
       20,
       {{'a', 0, 0}, {'a', 50, -500}, {'b', 60, 40}},
       "ab",
       40},
      {"local keys at their arrival", 20, 20, {{'B', 0, 0}, {'a', 30, -200}}, "aB", 200},
      {"the same team twice: no second team",
       20,
       20,
       {{'a', 0, 0}, {'A', 10, 0}},
       "aA",
       std::nullopt},
  };
  for (const auto& c : cases) {
    // A hub of its own for each case, because a judged round stays locked and would swallow the
    // next case's presses.
    Recorder out;
    double now = 5000;
    Hub hub(
        kCode, kSecret, [&now] { return now; }, out);
    ConnId next = 1;
    auto join = [&](char team, double delay) {
      const ConnId id = next++;
      hub.open(id, "10.0.0." + std::to_string(id));
      hub.message(id, json({{"t", "hello"}, {"role", "buzzer"}, {"code", kCode}}).dump());
      hub.message(id, json({{"t", "team"}, {"team", std::string(1, team)}}).dump());
      // The reported round trip must be in before the presses, as the longest one sets the length
      // of the window.
      hub.message(id, json({{"t", "ping"}, {"c", 0}, {"d", delay}}).dump());
      return id;
    };
    const ConnId a = join('A', c.delay_a);
    const ConnId b = join('B', c.delay_b);
    const double start = now;
    for (const auto& p : c.presses) {
      now = start + p.arrival;
      // Ticking at the new time first lets a window that has run out be judged before this press
      // arrives: with W = 350, a press at 360 finds the round closed and is left out.
      hub.tick();
      if (p.who == 'A' || p.who == 'B') {
        hub.press_local(p.who);
      } else {
        hub.message(p.who == 'a' ? a : b,
                    json({{"t", "press"}, {"p", start + p.at}, {"o", 0}, {"d", 0}}).dump());
      }
    }
    // Beyond the 600 ms cap counted from the first press at 0, so the round is judged in all
    // cases.
    now = start + 1000;
    hub.tick();
    const auto judged = out.events_of("judged");
    // Exactly one judgement also shows that a press after the window doesn't start a round of its
    // own.
    ASSERT_EQ(judged.size(), 1U) << c.what;
    std::string order;
    for (const auto& o : judged[0]["order"]) {
      const std::string phone = o["phone"];
      // Local keys appear as local-A or local-B, and cutting six characters leaves the capital
      // letter. Phones become a lower-case letter by team, which is unambiguous because each team
      // has one phone here.
      order += phone.starts_with("local-") ? phone.substr(6) : (o["team"] == "A" ? "a" : "b");
    }
    EXPECT_EQ(order, c.order) << c.what;
    if (c.gap) {
      EXPECT_NEAR(judged[0]["gap"].get<double>(), *c.gap, 1e-6) << c.what;
    } else {
      // The gap is between teams, so it is null when one team pressed alone, even with two presses
      // as in the row "aA".
      EXPECT_TRUE(judged[0]["gap"].is_null()) << c.what;
    }
    // first names the team, not the phone, so the letter is raised to a capital: the order "ba"
    // expects B.
    EXPECT_EQ(judged[0]["first"], std::string(1, static_cast<char>(std::toupper(c.order[0]))))
        << c.what;
    EXPECT_EQ(judged[0]["order"][0]["gap"], 0.0) << c.what;
  }
}

TEST_F(HubTest, LockoutFirstSecondAndReset) {
  const ConnId a1 = buzzer('A', 20);
  const ConnId a2 = buzzer('A', 20);
  const ConnId b1 = buzzer('B', 20);
  const ConnId none = buzzer(std::nullopt, 20);
  // a phone without a team cannot press
  press(none, now_);
  EXPECT_TRUE(out_.events_of("locked").empty());

  // The second phone of team A presses, so the checks can tell the phone that won from a teammate
  // that only shares its team.
  press(a2, now_);
  ASSERT_EQ(out_.events_of("locked").size(), 1U);
  EXPECT_EQ(out_.events_of("locked")[0]["team"], "A");
  // every buzzer locks at once, before the judgement
  for (const ConnId c : {a1, a2, b1, none}) {
    EXPECT_EQ(state_of(c), "locked");
  }
  EXPECT_EQ(hub_.round_state(), "locked");
  // Well inside the window, which is 150 + 20/2 = 160 ms with these round trips.
  now_ += 50;
  press(b1, now_);
  run_window();
  EXPECT_EQ(state_of(a2), "first");
  EXPECT_EQ(state_of(b1), "second");
  // A teammate of the winner stays locked, as does the phone without a team; the first and second
  // states go to the phones that pressed.
  EXPECT_EQ(state_of(a1), "locked");
  EXPECT_EQ(state_of(none), "locked");
  // locked until the reset: later presses count for nothing
  press(a1, now_);
  run_window();
  // Still one judgement although another full window has gone by, so the late press didn't open a
  // round.
  EXPECT_EQ(out_.events_of("judged").size(), 1U);

  // Opens all phones, the one without a team included, and lets a new round begin with no trace of
  // the old order.
  hub_.reset();
  for (const ConnId c : {a1, a2, b1, none}) {
    EXPECT_EQ(state_of(c), "open");
  }
  press(b1, now_);
  run_window();
  EXPECT_EQ(out_.events_of("judged").size(), 2U);
  EXPECT_EQ(out_.events_of("judged")[1]["first"], "B");
}

TEST_F(HubTest, AFloodIsDroppedLoggedOnceASecondAndClosedAtLast) {
  const ConnId id = buzzer('A');
  out_.clear();
  // The clock stands still, so no tokens come back. The burst is 80: hello and team took two, 78
  // pings are answered, and the other 922 are dropped behind a single log line.
  for (int i = 0; i < 1000; ++i) {
    say(id, {{"t", "ping"}, {"c", i}});
  }
  // the burst, less the two messages joining took
  EXPECT_EQ(out_.to(id).size(), 78U);
  EXPECT_EQ(out_.logs.size(), 1U);
  // tokens come back at 40 a second
  now_ += 1000;
  out_.clear();
  for (int i = 0; i < 100; ++i) {
    say(id, {{"t", "ping"}, {"c", i}});
  }
  // One second gives back 40 tokens, so 40 of the 100 pings are answered and 60 dropped.
  EXPECT_EQ(out_.to(id).size(), 40U);
  EXPECT_EQ(out_.logs.size(), 1U);
  EXPECT_NE(out_.logs[0].find("más"), std::string::npos) << out_.logs[0];
  EXPECT_FALSE(out_.was_closed(id));
  // With the clock still again and no tokens left, all of these are dropped, which is enough to
  // get the connection closed.
  for (int i = 0; i < 2000; ++i) {
    say(id, {{"t", "ping"}, {"c", i}});
  }
  EXPECT_TRUE(out_.was_closed(id));
  // a steady flood lets a message through whenever a token comes back, and
  // still goes
  now_ += 5000;
  const ConnId steady = buzzer('A');
  // At 40 tokens a second each 10 ms step gives back 0.4, so about one ping in 250 is answered.
  // The connection must be closed within a second of this, which shows that an occasional accepted
  // message doesn't wipe out the count of dropped ones.
  for (int ms = 0; ms < 1000 && !out_.was_closed(steady); ms += 10) {
    now_ += 10;
    for (int i = 0; i < 100; ++i) {
      say(steady, {{"t", "ping"}, {"c", i}});
    }
  }
  EXPECT_TRUE(out_.was_closed(steady));
  // another phone is not held back
  const ConnId other = buzzer('B');
  EXPECT_EQ(out_.to(other)[0]["t"], "welcome");
}

TEST_F(HubTest, MalformedMessagesTable) {
  const ConnId b = buzzer('A');
  const ConnId r = connect();
  say(r, {{"t", "hello"}, {"role", "remote"}, {"secret", kSecret}});
  struct Case {
    std::string what;
    // Chooses which of the two connections speaks. Both have joined already, so a message is
    // refused for its content and not for a missing hello.
    bool remote;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"not JSON", false, "{\"t\":"},
      {"an array", false, "[1,2]"},
      {"a number", false, "7"},
      {"no type", false, R"({"c":1})"},
      {"type not text", false, R"({"t":5})"},
      {"unknown type", false, R"({"t":"shout"})"},
      {"second hello", false, R"({"t":"hello","role":"buzzer","code":"ACDE"})"},
      {"ping without time", false, R"({"t":"ping"})"},
      {"ping time as text", false, R"({"t":"ping","c":"1"})"},
      {"ping with a negative delay", false, R"({"t":"ping","c":1,"d":-3})"},
      {"team C", false, R"({"t":"team","team":"C"})"},
      {"team as number", false, R"({"t":"team","team":1})"},
      {"press time as text", false, R"({"t":"press","p":"1","o":0,"d":0})"},
      {"press without offset", false, R"({"t":"press","p":1,"d":0})"},
      {"a buzzer's command", false, R"({"t":"command","action":"next"})"},
      {"a remote's press", true, R"({"t":"press","p":1,"o":0,"d":0})"},
      {"unknown action", true, R"({"t":"command","action":"score"})"},
      {"reveal 9", true, R"({"t":"command","action":"reveal","n":9})"},
      {"reveal as text", true, R"({"t":"command","action":"reveal","n":"1"})"},
      {"reveal 1.5", true, R"({"t":"command","action":"reveal","n":1.5})"},
      {"control without team", true, R"({"t":"command","action":"control"})"},
      {"too large", false, R"({"t":"ping","c":1,"x":")" + std::string(500, 'x') + "\"}"},
  };
  for (const auto& c : cases) {
    out_.clear();
    now_ += 1500;  // past the log's pace: one line each
    // Goes past say(), which takes a json value and couldn't carry text that doesn't parse.
    hub_.message(c.remote ? r : b, c.text);
    EXPECT_TRUE(out_.sent.empty()) << c.what;
    EXPECT_TRUE(out_.events.empty()) << c.what;
    // A bad message costs the sender nothing but the message: the same two connections serve the
    // whole table and must still work after it.
    EXPECT_TRUE(out_.closed.empty()) << c.what;
    EXPECT_EQ(out_.logs.size(), 1U) << c.what;
  }
  // and the proper ones still work
  out_.clear();
  say(r, {{"t", "command"}, {"action", "reveal"}, {"n", 3}});
  say(r, {{"t", "command"}, {"action", "control"}, {"team", "B"}});
  say(r, {{"t", "command"}, {"action", "undo"}});
  ASSERT_EQ(out_.events.size(), 3U);
  // What goes to the panel is a record under "type" with the checked action and its argument; the
  // "t" of the phone's message isn't passed on.
  EXPECT_EQ(out_.events[0], json({{"type", "command"}, {"action", "reveal"}, {"n", 3}}));
  EXPECT_EQ(out_.events[1], json({{"type", "command"}, {"action", "control"}, {"team", "B"}}));
  EXPECT_EQ(out_.events[2], json({{"type", "command"}, {"action", "undo"}}));
  // before hello nothing but hello counts
  const ConnId fresh = connect();
  out_.clear();
  say(fresh, {{"t", "ping"}, {"c", 1}});
  EXPECT_TRUE(out_.sent.empty());
}

TEST_F(HubTest, PingsAreAnsweredWithTheHostClock) {
  const ConnId b = buzzer('A');
  // This value and 77.25 are exact in binary, so they survive the trip through JSON text and can
  // be compared for equality.
  now_ = 12345.5;
  say(b, {{"t", "ping"}, {"c", 77.25}, {"d", 42}});
  EXPECT_EQ(*out_.last_to(b, "pong"), json({{"t", "pong"}, {"c", 77.25}, {"h", 12345.5}}));
  // the delay reaches the panel's list, at most once a second
  now_ += 1000;
  // The new delay alone needn't send a list at once; a second later the tick brings it out.
  hub_.tick();
  EXPECT_EQ(out_.events_of("phones").back()["phones"][0]["delay"], 42);
}

TEST_F(HubTest, ConnectionsThatNeverSayHelloAreClosed) {
  const ConnId silent = connect();
  const ConnId joined = buzzer('A');
  ASSERT_TRUE(hub_.next_due().has_value());
  // Both connections opened at the same moment, and the joined one no longer has a hello deadline,
  // so the silent one sets the next due time: 1000 + 5000 = 6000.
  EXPECT_DOUBLE_EQ(*hub_.next_due(), now_ + 5000);
  now_ += 4999;
  hub_.tick();
  EXPECT_FALSE(out_.was_closed(silent));
  // Makes 5001 ms in all. The test looks at 4999 and 5001 and leaves the exact boundary open.
  now_ += 2;
  hub_.tick();
  EXPECT_TRUE(out_.was_closed(silent));
  EXPECT_FALSE(out_.was_closed(joined));
}

TEST(MandosQr, MatrixOfTheJoinAddress) {
  const json qr = velmora::mandos::qr_matrix("http://192.168.1.20:8780/#ACDE");
  const int size = qr["size"];
  EXPECT_EQ((size - 17) % 4, 0);  // a QR symbol's side: 21, 25, 29, …
  ASSERT_EQ(qr["rows"].size(), static_cast<std::size_t>(size));
  // The matrix must be square, with one character per module in each row.
  for (const auto& row : qr["rows"]) {
    ASSERT_EQ(row.get<std::string>().size(), static_cast<std::size_t>(size));
  }
  // the three finder patterns
  const std::string top = qr["rows"][0];
  // The pattern starts in the very first row and column, so the matrix carries no quiet zone;
  // whoever draws it has to add the light margin a scanner needs.
  EXPECT_EQ(top.substr(0, 7), "1111111");
  EXPECT_EQ(top.substr(static_cast<std::size_t>(size) - 7), "1111111");
  EXPECT_EQ(qr["rows"][static_cast<std::size_t>(size) - 1].get<std::string>().substr(0, 7),
            "1111111");
  // The middle row of a finder pattern: dark edge, light ring, the three dark modules of the
  // centre, light ring, dark edge.
  EXPECT_EQ(qr["rows"][3].get<std::string>().substr(0, 7), "1011101");
}

class PhonePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side from writing into, or deleting,
    // each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("velmora-mandos-" + std::to_string(getpid()));
    for (const char* f :
         {"games/zbl/mandos/pulsador.html", "games/zbl/mandos/mando.html",
          "games/zbl/mandos/clock.js", "games/zbl/mandos/mandos.css", "games/zbl/mandos/notas.txt",
          "games/zbl/control.html", "index.html", "games/zbl/common.js"}) {
      std::filesystem::create_directories((dir_ / f).parent_path());
      std::ofstream(dir_ / f) << f;
    }
    velmora::tools::PackStats stats;
    blob_ = velmora::tools::pack(velmora::tools::sources_under(dir_, ""), stats);
    // blob_ is declared before store_, so it outlives the store built from it.
    store_.emplace(blob_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::vector<unsigned char> blob_;
  std::optional<velmora::pages::PageStore> store_;
};

TEST_F(PhonePagesTest, OnlyThePhonePagesAreServed) {
  // Pairs a requested path with the store key it must lead to; an empty key means refused. Several
  // refused pages were packed by SetUp, so they are turned away by the path rule and not because
  // they are absent.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/", "games/zbl/mandos/pulsador.html"},
      {"/mando", "games/zbl/mandos/mando.html"},
      {"/clock.js", "games/zbl/mandos/clock.js"},
      {"/mandos.css", "games/zbl/mandos/mandos.css"},
      {"/missing.js", ""},
      {"/notas.txt", ""},  // not a kind phones get
      {"/pulsador.html", ""},
      {"/mando/", ""},
      {"/index.html", ""},
      {"/games/zbl/control.html", ""},
      {"/games/zbl/mandos/clock.js", ""},
      {"/../control.html", ""},
      {"/..%2fcontrol.html", ""},
      {"/%2e%2e/common.js", ""},
      {"/Clock.js", ""},
      {"/clock.js/", ""},
      {"//clock.js", ""},
      {"", ""},
  };
  for (const auto& [path, key] : cases) {
    const auto got = velmora::mandos::phone_page_path(*store_, path);
    // value_or turns a refusal into the empty string, so one comparison serves both kinds of row.
    EXPECT_EQ(got.value_or(""), key) << path;
  }
}

TEST(MandosHosts, IpLiteralsAndLocalhostWithOurPortOnly) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"192.168.1.20:8780", true},
      {"127.0.0.3:8780", true},
      {"localhost:8780", true},
      {"LocalHost:8780", true},
      {"[::1]:8780", true},
      {"[fe80::1]:8780", true},
      {"192.168.1.20:8781", false},
      {"192.168.1.20", false},
      {"evil.example:8780", false},
      {"192.168.1.20.nip.io:8780", false},
      {"::1:8780", false},
      {":8780", false},
      {"", false},
      {"1.2.3:8780", false},
      {"localhost.evil:8780", false},
  };
  for (const auto& [host, allowed] : cases) {
    // The port has to be present and equal to the listener's own, IPv6 needs its brackets, and a
    // name that merely begins with an address is still a name and is refused.
    EXPECT_EQ(velmora::mandos::phone_host_allowed(host, 8780), allowed) << host;
  }
}

int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and bind lets the system pick an unused one; getsockname then reads
  // back which it was.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  socklen_t len = sizeof(addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // The socket is closed by now so that the caller can bind the number; it was free a moment ago
  // but isn't reserved.
  return ntohs(addr.sin_port);
}

TEST_F(PhonePagesTest, ListenerStopsAndFreesItsPortAtOnce) {
  // Made before the hub, which needs it as its outbox, and then passed to start() as well, so hub
  // and listener share the same link.
  velmora::mandos::Link link(nullptr);
  Hub hub(
      kCode, kSecret, [] { return 0.0; }, link);
  velmora::mandos::ListenerConfig config;
  config.bind = "127.0.0.1";
  config.port = free_port();
  // Three rounds on one port: if stop() left it taken, the next round's start would fail.
  for (int round = 0; round < 3; ++round) {
    std::string error;
    auto listener = velmora::mandos::Listener::start(*store_, hub, link, config, nullptr, error);
    ASSERT_NE(listener, nullptr) << error;
    // the same port again while it is open
    std::string busy;
    // The second start must fail with a text for the user and leave the first listener running,
    // which is then stopped as usual.
    EXPECT_EQ(velmora::mandos::Listener::start(*store_, hub, link, config, nullptr, busy), nullptr);
    EXPECT_EQ(busy, "el puerto " + std::to_string(config.port) + " ya está en uso");
    listener->stop();
  }
  std::string error;
  // Above 65535, the highest number a TCP port can have.
  config.port = 70000;
  EXPECT_EQ(velmora::mandos::Listener::start(*store_, hub, link, config, nullptr, error), nullptr);
  EXPECT_EQ(error, "puerto no válido");
}

bool port_free(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The cast would wrap a larger number round to another port, so pass a value from 0 to 65535.
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  // SO_REUSEADDR isn't set, so the bind fails while a listener holds the port.
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  ::close(fd);
  return ok;
}

TEST_F(PhonePagesTest, PanelChannelCommandsAndPolls) {
  ::setenv("VELMORA_MANDOS_BIND", "127.0.0.1", 1);
  velmora::mandos::PanelChannel::Limits limits;
  // Cut short so the test needn't wait long: hold is how long a poll with nothing to report is
  // kept, gone is how long the listener lasts without a poll.
  limits.hold = std::chrono::milliseconds(200);
  limits.gone = std::chrono::milliseconds(300);
  // The bind variable is set before this, so that mandos_start listens on loopback, which the URL
  // check and port_free below count on.
  velmora::mandos::PanelChannel channel(*store_, limits);
  const std::string kFailed = "No se pudo abrir la conexión para mandos: ";
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {"{\"cmd\":", "Argumentos no válidos"},
      {"[]", "Argumentos no válidos"},
      {R"({"cmd":"open_game","args":{"id":"zbl"}})", "Comando desconocido"},
      {R"({"cmd":"test_log","args":{"line":"x"}})", "Comando desconocido"},
      {R"({"cmd":"mandos_start","args":{"port":"8780"}})", kFailed + "puerto no válido"},
      {R"({"cmd":"mandos_start","args":{"port":1023}})", kFailed + "puerto no válido"},
      {R"({"cmd":"mandos_start","args":{"port":65536}})", kFailed + "puerto no válido"},
      {R"({"cmd":"mandos_start"})", kFailed + "puerto no válido"},
      {R"({"cmd":"mandos_press","args":{"team":"C"}})", "Argumentos no válidos"},
      {R"({"cmd":"mandos_move","args":{"phone":"p1"}})", "Argumentos no válidos"},
      {R"({"cmd":"mandos_move","args":{"phone":"p1","team":"A"}})",
       "Ese teléfono ya no está conectado"},
      {R"({"cmd":"mandos_teams","args":{"teams":{"A":{"name":"x"}}}})", "Equipos no válidos"},
      {R"({"cmd":"mandos_mirror","args":{"data":{"q":")" + std::string(17000, 'x') + "\"}}}",
       "El espejo del panel es demasiado grande"},
      {R"({"cmd":"mandos_reset","args":[]})", "Argumentos no válidos"},
  };
  for (const auto& [body, error] : refusals) {
    // Bad input comes back as a reply with ok false, even for text that isn't JSON. No listener is
    // running yet, so these refusals come from checks that don't need one.
    const json reply = channel.command(body);
    EXPECT_EQ(reply, json({{"ok", false}, {"error", error}})) << body.substr(0, 80);
  }
  // Leaving args out is fine for a command that takes none, while the table above shows that an
  // array in their place is refused.
  EXPECT_EQ(channel.command(R"({"cmd":"mandos_reset"})"), json({{"ok", true}, {"value", nullptr}}));

  // nothing new: the poll waits its hold, then answers empty; a number from
  // before a restart is answered at once
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(channel.events(0), json({{"seq", 0}, {"events", json::array()}}));
  // Ten milliseconds under the hold, to allow for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(190));
  t0 = std::chrono::steady_clock::now();
  // 7 is ahead of the channel's own count of 0, so it can't belong to this run; the prompt answer
  // gives the caller the number to go on from.
  EXPECT_EQ(channel.events(7), json({{"seq", 0}, {"events", json::array()}}));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));

  // started, then no poll: the listener stops by itself
  const int port = free_port();
  const json started =
      channel.command(json({{"cmd", "mandos_start"}, {"args", {{"port", port}}}}).dump());
  ASSERT_EQ(started["ok"], true) << started.dump();
  // The join code sits after the #, a part of the address that browsers don't send to the server
  // with the request.
  EXPECT_EQ(started["value"]["url"], "http://127.0.0.1:" + std::to_string(port) + "/#" +
                                         started["value"]["code"].get<std::string>());
  EXPECT_EQ(started["value"]["secret"].get<std::string>().size(), 16U);
  EXPECT_FALSE(port_free(port));
  // Far longer than the 300 ms limit, so a slow machine doesn't fail the test; the loop ends as
  // soon as the port is free.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!port_free(port) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(port_free(port));
  ::unsetenv("VELMORA_MANDOS_BIND");
}

TEST(MandosCodes, FromTheAlphabetAndNewEachTime) {
  const std::string alphabet = "ACDEFHJKMNPRTUVWXY3479";
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string code = velmora::mandos::random_code(16);
    ASSERT_EQ(code.size(), 16U);
    for (const char c : code) {
      EXPECT_NE(alphabet.find(c), std::string::npos) << code;
    }
    seen.insert(code);
  }
  // A set drops repeats, so 50 entries mean 50 different codes. With 22 characters in 16 places
  // there are about 3e21 of them, so a chance repeat is out of the question in practice.
  EXPECT_EQ(seen.size(), 50U);
}

}  // namespace
