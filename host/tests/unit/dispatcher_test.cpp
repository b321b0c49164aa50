/*
 * Drives a host on a fake shell and platform, sending it messages as a page would and checking the
 * answers. The fixture adds small commands that echo, throw or record their thread, so that
 * argument checks, error texts and threads can be seen apart from the host's own commands. Task
 * replies come back through the shell's queue, so tests that dispatch directly must pump it before
 * they look at the result. The later tests build plain hosts to check the built-in commands, and
 * the last one checks the scripts made for pages.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "app/host.h"
#include "commands/dispatcher.h"
#include "fake_shell.h"

namespace velmora::testing {
namespace {

using commands::Call;
using commands::Command;
using commands::Outcome;
using commands::Param;
using commands::Run;
using nlohmann::json;

// Written on a task's thread and read on the test's, hence atomic.
std::atomic<std::thread::id> task_thread;

// Reads `word` without a check of its own: kWord makes the dispatcher refuse a missing, non-text
// or too long one first.
Outcome echo(const Call& call) {
  return Outcome::success(call.text("word"));
}
// An ordinary exception: its text must come back after "Error interno: ".
Outcome throws_logic(const Call&) {
  throw std::logic_error("se rompió");
}
// The text of a CommandError must reach the page as it is, with no prefix.
Outcome throws_command(const Call&) {
  throw commands::CommandError("Texto del comando");
}
// Not a std::exception, so there is no what() to pass on and the answer is a fixed text.
Outcome throws_other(const Call&) {
  throw 42;
}
// The thread is stored before the outcome is returned, so a test that has the reply can read it.
Outcome records_thread(const Call&) {
  task_thread = std::this_thread::get_id();
  return Outcome::success(json{{"n", 1}});
}

// The limit of 8 lets "hola" through and refuses "muy largo", which has nine characters.
constexpr std::array kWord = {Param{"word", 8}};
// echo stands here under both Run kinds, which must give the same answer. throws_logic is a task,
// so an exception on a task's thread must become an answer too.
const std::array kTable = {
    Command{"echo", Run::kNow, kWord, echo},
    Command{"echo_later", Run::kTask, kWord, echo},
    Command{"throws_logic", Run::kTask, {}, throws_logic},
    Command{"throws_command", Run::kNow, {}, throws_command},
    Command{"throws_other", Run::kNow, {}, throws_other},
    Command{"records_thread", Run::kTask, {}, records_thread},
};

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() { host.dispatcher().add(kTable); }

  // The fakes are built before `host`, which is given both, and destroyed after it.
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};
};

TEST_F(DispatcherTest, EveryCallIsAnsweredWithAValueOrOneText) {
  // A null or absent `args` counts as no arguments: echo then lacks its word, while throws_logic,
  // which takes none, still runs. An unknown name is repeated in the answer when it is short, but
  // one of 100 characters is left out.
  const struct {
    std::string message;
    std::string error;  // empty: succeeds with "hola"
  } cases[] = {
      {R"({"t":"invoke","name":"echo","args":{"word":"hola"}})", ""},
      {R"({"t":"invoke","name":"echo_later","args":{"word":"hola","extra":[1]}})", ""},
      {R"({"t":"invoke","name":"nope","args":{}})", "Comando desconocido: nope"},
      {R"({"t":"invoke","name":")" + std::string(100, 'x') + R"(","args":{}})",
       "Comando desconocido"},
      {R"({"t":"invoke","name":7,"args":{}})", "Comando desconocido"},
      {R"({"t":"invoke","args":{}})", "Comando desconocido"},
      {R"({"t":"invoke","name":"echo","args":[1,2]})", "Argumentos no válidos"},
      {R"({"t":"invoke","name":"echo","args":"word"})", "Argumentos no válidos"},
      {R"({"t":"invoke","name":"echo","args":null})",
       "Argumento no válido: «word» debe ser un texto"},
      {R"({"t":"invoke","name":"echo","args":{"word":3}})",
       "Argumento no válido: «word» debe ser un texto"},
      {R"({"t":"invoke","name":"echo","args":{"word":"muy largo"}})",
       "Argumento no válido: «word» es demasiado largo"},
      {R"({"t":"invoke","name":"throws_logic"})", "Error interno: se rompió"},
      {R"({"t":"invoke","name":"throws_command"})", "Texto del comando"},
      {R"({"t":"invoke","name":"throws_other"})", "Error interno: excepción desconocida"},
      {R"(not json)", "Argumentos no válidos"},
      {R"([1])", "Argumentos no válidos"},
      {R"({"t":"other"})", "Argumentos no válidos"},
      {R"("")", "Argumentos no válidos"},
      {std::string(100000, '[') + std::string(100000, ']'), "Argumentos no válidos"},
  };
  for (const auto& c : cases) {
    const auto reply = shell.send("main", c.message);
    // Without a reply the test ends here, before the checks below use it. The message is cut to 80
    // characters because one row is 200000 brackets long.
    ASSERT_TRUE(reply) << c.message.substr(0, 80);
    if (c.error.empty()) {
      EXPECT_TRUE(ok_with(reply, "hola")) << c.message << " -> " << reply->dump();
    } else {
      EXPECT_EQ(error_of(reply), c.error) << c.message.substr(0, 80);
    }
  }
}

// A message nested deeper than the bridge reads is refused before it is
// parsed; the process survives arguments of any depth.
TEST_F(DispatcherTest, DeeplyNestedMessagesAreRefusedAndTheProcessSurvives) {
  // nest(2, "[", "]") gives "[[]]".
  const auto nest = [](std::size_t depth, const std::string& open, const std::string& close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
      text += open;
    }
    for (std::size_t i = 0; i < depth; ++i) {
      text += close;
    }
    return text;
  };
  // Deep enough that handling the value with one recursive call per level could use up the stack.
  const std::string deep = nest(100000, "[", "]");
  const std::string deep_objects = nest(100000, R"({"a":)", "}");
  const std::string word = R"("word":"hola")";
  // The depth must be refused wherever it sits: in the arguments, in an extra argument, in a
  // window operation or in the name. For the limit rows, the message is one level and `args`
  // another, so kMaxNesting - 2 arrays in `x` reach the limit exactly and one more goes past it.
  const struct {
    std::string message;
    std::string error;  // empty: succeeds with "hola"
  } cases[] = {
      {R"({"t":"invoke","name":"echo","args":)" + deep + "}", "Argumentos no válidos"},
      {R"({"t":"invoke","name":"echo_later","args":)" + deep + "}", "Argumentos no válidos"},
      {R"({"t":"invoke","name":"echo","args":{)" + word + R"(,"x":)" + deep_objects + "}}",
       "Argumentos no válidos"},
      {R"({"t":"window","op":"setFullscreen","on":)" + deep + "}", "Argumentos no válidos"},
      {R"({"t":"invoke","name":)" + deep + "}", "Argumentos no válidos"},
      // Brackets inside texts are not nesting.
      {R"({"t":"invoke","name":"echo","args":{)" + word + R"(,"x":")" + std::string(1000, '[') +
           R"("}})",
       ""},
      // Up to the limit (the message itself is one level).
      {R"({"t":"invoke","name":"echo","args":{)" + word + R"(,"x":)" +
           nest(app::kMaxNesting - 2, "[", "]") + "}}",
       ""},
      {R"({"t":"invoke","name":"echo","args":{)" + word + R"(,"x":)" +
           nest(app::kMaxNesting - 1, "[", "]") + "}}",
       "Argumentos no válidos"},
  };
  for (const auto& c : cases) {
    const auto reply = shell.send("main", c.message);
    ASSERT_TRUE(reply) << c.message.substr(0, 80);
    if (c.error.empty()) {
      EXPECT_TRUE(ok_with(reply, "hola")) << c.message << " -> " << reply->dump();
    } else {
      EXPECT_EQ(error_of(reply), c.error) << c.message.substr(0, 80);
    }
  }
}

TEST_F(DispatcherTest, TasksRunOffTheWindowThreadAndAnswerOnIt) {
  std::optional<std::string> reply;
  std::thread::id reply_thread;
  // Dispatched directly, so that the test decides when the queue is pumped. Null arguments are
  // enough for a command without parameters.
  host.dispatcher().dispatch("main", "records_thread", nullptr, [&](Outcome outcome) {
    reply = outcome.value.dump();
    reply_thread = std::this_thread::get_id();
  });
  // Nothing answers until the window thread takes the posted reply.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(reply);
  // The callback runs inside pump_until, on this thread, so `reply` and `reply_thread` need no
  // lock.
  ASSERT_TRUE(shell.pump_until([&] { return reply.has_value(); }));
  EXPECT_EQ(*reply, R"({"n":1})");
  EXPECT_EQ(reply_thread, std::this_thread::get_id());
  EXPECT_NE(task_thread.load(), std::this_thread::get_id());
}

TEST_F(DispatcherTest, ManyTasksAtOnceAreEachAnsweredOnce) {
  // A success adds 1 and a failure 100, so one failure among the 50 gives 149 and cannot pass for
  // the right total.
  int answered = 0;
  for (int i = 0; i < 50; ++i) {
    host.dispatcher().dispatch("main", "echo_later", json{{"word", "w"}},
                               [&](const Outcome& outcome) { answered += outcome.ok ? 1 : 100; });
  }
  ASSERT_TRUE(shell.pump_until([&] { return answered >= 50; }));
  // The condition is never met, so this pumps for 50 ms more: a second answer to some call would
  // push the count past 50.
  shell.pump_until([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(answered, 50);
}

TEST_F(DispatcherTest, WindowOperationsActOnTheCallersOwnWindow) {
  ASSERT_EQ(host.start(), std::nullopt);
  // Sends as the window `label`. The message itself names no window, so the one acted on can only
  // follow from the sender.
  auto op = [&](const std::string& label, json message) {
    message["t"] = "window";
    return shell.send(label, message.dump());
  };
  EXPECT_TRUE(ok_with(op("main", {{"op", "isFullscreen"}}), false));
  EXPECT_TRUE(ok_with(op("main", {{"op", "setFullscreen"}, {"on", true}}), nullptr));
  EXPECT_TRUE(shell.windows.at("main").fullscreen);
  EXPECT_FALSE(shell.windows.at("splash").fullscreen);
  EXPECT_TRUE(ok_with(op("main", {{"op", "isFullscreen"}}), true));
  EXPECT_EQ(error_of(op("main", {{"op", "setFullscreen"}, {"on", "yes"}})),
            "Argumentos no válidos");
  // An unknown operation and one that is not a text get different answers.
  EXPECT_EQ(error_of(op("main", {{"op", "resize"}})), "Comando desconocido");
  EXPECT_EQ(error_of(op("main", {{"op", 1}})), "Argumentos no válidos");
  EXPECT_TRUE(ok_with(op("splash", {{"op", "focus"}}), nullptr));
  EXPECT_EQ(shell.windows.at("splash").focuses, 1);

  EXPECT_TRUE(ok_with(op("splash", {{"op", "close"}}), nullptr));
  // The window may go only after its answer was sent, so the queue is pumped before looking for
  // it.
  shell.pump_until([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_FALSE(shell.has_window("splash"));
  EXPECT_TRUE(shell.has_window("main"));
}

TEST_F(DispatcherTest, WindowOperationsFromALabelWithoutAWindowAreRefused) {
  ASSERT_EQ(host.start(), std::nullopt);
  shell.close("splash");
  // The unknown and the mistyped operation are here because the missing window must be reported
  // before the operation is judged.
  const json ops[] = {
      {{"op", "isFullscreen"}}, {{"op", "setFullscreen"}, {"on", true}},
      {{"op", "focus"}},        {{"op", "close"}},
      {{"op", "resize"}},       {{"op", 1}},
  };
  // A window that was closed, a label that had none, and an empty label.
  for (const auto* label : {"splash", "nobody", ""}) {
    for (auto message : ops) {
      message["t"] = "window";
      EXPECT_EQ(error_of(shell.send(label, message.dump())),
                "Error interno: la ventana ya no existe")
          << label << " " << message.dump();
    }
  }
  // Gives work posted by mistake the time to run. The only close on record must then be the test's
  // own, with main untouched.
  shell.pump_until([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_EQ(shell.closed, std::vector<std::string>{"splash"});
  EXPECT_FALSE(shell.windows.at("main").fullscreen);
  EXPECT_EQ(shell.windows.at("main").focuses, 0);
}

// Any page may send anything to any command: it gets one clear text and
// nothing else happens.
TEST(HostCommandsBadInput, WrongRecordsChangeNothing) {
  FakeShell shell;
  FakePlatform platform;
  // The save dialog is set to answer with a chosen path, so a bad call that got as far as asking
  // would show up in save_requests.
  platform.choice = {shell::SaveChoice::Kind::kChosen, "/nonexistent/never-written", ""};
  app::Host host{shell, platform};
  ASSERT_EQ(host.start(), std::nullopt);

  const std::string huge(1 << 20, 'a');
  // Each row is wrong for all four commands. The last has texts of 1048576 characters, refused for
  // their length, and a number as `contents`, so save_text_file has a wrong type to refuse as
  // well.
  const json bad_records[] = {
      json::array({"zbl"}),
      json(5),
      json("zbl"),
      json::object(),
      {{"id", 5}, {"url", false}, {"name", nullptr}, {"contents", {{"a", 1}}}},
      {{"id", json::array()}, {"url", 1.5}, {"name", json::array()}, {"contents", 7}},
      {{"id", huge}, {"url", huge}, {"name", huge}, {"contents", 1}},
  };
  const auto commands = {"open_game", "open_broadcast", "save_text_file", "open_external"};
  for (const auto* name : commands) {
    for (const auto& args : bad_records) {
      const auto error = error_of(shell.invoke("main", name, args));
      // The common start of "Argumentos no válidos", for arguments that are not a record, and
      // "Argumento no válido: ...", for one bad field.
      EXPECT_TRUE(error.starts_with("Argumento"))
          << name << " " << args.dump().substr(0, 60) << " -> " << error;
    }
  }
  // Well-typed but hostile values fail with the command's own text.
  EXPECT_EQ(error_of(shell.invoke("main", "open_game", {{"id", "../../zbl"}})),
            "Juego desconocido");
  EXPECT_EQ(error_of(shell.invoke("main", "open_external", {{"url", "file:///bin/sh"}})),
            "Enlace no permitido");
  // The length is judged before the address, so the answer is the argument check's and not "Enlace
  // no permitido".
  EXPECT_EQ(error_of(shell.invoke("main", "open_external", {{"url", "https://wa.me" + huge}})),
            "Argumento no válido: «url» es demasiado largo");

  // The state right after start(): its two windows and no more, the splash still showing and main
  // still hidden, with nothing opened and no save asked for.
  EXPECT_EQ(shell.created, 2);
  EXPECT_TRUE(platform.opened.empty());
  EXPECT_TRUE(platform.save_requests.empty());
  EXPECT_TRUE(shell.windows.at("splash").visible);
  EXPECT_FALSE(shell.windows.at("main").visible);
}

TEST(HostCommandsTable, HoldsTheHostsCommandsAndNoTestHookByDefault) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform};
  for (const auto* name : {"finish_splash", "open_game", "open_broadcast", "save_text_file",
                           "open_external", "support_info", "update_check", "update_pending",
                           "update_install", "save_game", "load_game"}) {
    EXPECT_TRUE(host.dispatcher().has(name)) << name;
  }
  // Registered only when the host is built with test_commands set, as the second host below is.
  EXPECT_FALSE(host.dispatcher().has("test_log"));
  EXPECT_FALSE(host.dispatcher().has("update_now"));
  EXPECT_EQ(error_of(shell.invoke("main", "update_now")), "Comando desconocido: update_now");

  FakeShell test_shell;
  app::Host test_host{test_shell, platform, {.test_commands = true, .saves = {}}};
  EXPECT_TRUE(test_host.dispatcher().has("test_log"));
}

TEST(BridgeScript, CarriesTheVersionAndTheChatPrefixAsLiterals) {
  const auto script =
      app::bridge_script("1.1.0", "https://x.test/\"'</script>", "ayuda@x.test\u2028");
  EXPECT_NE(script.find(R"(const VERSION = "1.1.0";)"), std::string::npos);
  EXPECT_NE(script.find(R"(const CHAT_PREFIX = "https://x.test/\"'</script>";)"),
            std::string::npos);
  EXPECT_NE(script.find(R"(const SUPPORT_EMAIL = "ayuda@x.test\u2028";)"), std::string::npos);
  // The placeholders must be gone, each replaced by its value.
  EXPECT_EQ(script.find("@VERSION@"), std::string::npos);
  EXPECT_EQ(script.find("@CHAT_PREFIX@"), std::string::npos);
  EXPECT_EQ(script.find("@SUPPORT_EMAIL@"), std::string::npos);
  EXPECT_EQ(app::event_script("update-progress", {{"a", "\u2028"}}),
            R"(window.velmora && window.velmora.__deliver("update-progress", {"a":"\u2028"});)");
}

}  // namespace
}  // namespace velmora::testing
