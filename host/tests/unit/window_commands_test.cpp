/*
 * Invokes the window commands by name against a fake shell and checks the windows and counters
 * that the shell records. The WindowCommands tests share a fixture that has already started the
 * host, so they begin with two windows, splash and main, and their creation counts include both.
 * The last test wires a dispatcher by hand, without a host, to show that labels, pages and titles
 * follow the definitions it is given.
 */
#include <gtest/gtest.h>

#include "app/bridge.h"
#include "app/host.h"
#include "commands/dispatcher.h"
#include "commands/windows.h"
#include "fake_shell.h"

namespace velmora::testing {
namespace {

using nlohmann::json;

class WindowCommands : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a host that failed
  // to start.
  void SetUp() override { ASSERT_EQ(host.start(), std::nullopt); }

  FakeShell shell;
  FakePlatform platform;
  // Declared last because members are built in declaration order: shell and platform must exist
  // before the host receives them, and they outlive it on teardown.
  app::Host host{shell, platform};
};

TEST_F(WindowCommands, StartMakesTheSplashAndTheHiddenLibrary) {
  ASSERT_EQ(shell.windows.size(), 2u);
  const auto& splash = shell.windows.at("splash");
  EXPECT_TRUE(splash.visible);
  EXPECT_EQ(splash.def.page, "splash.html");
  EXPECT_EQ(splash.def.title, "Velmora");
  EXPECT_EQ(splash.def.size, (shell::Size{760, 460}));
  EXPECT_FALSE(splash.def.decorated);
  EXPECT_FALSE(splash.def.resizable);
  EXPECT_TRUE(splash.def.always_on_top);
  EXPECT_TRUE(splash.def.centered);

  const auto& main = shell.windows.at("main");
  EXPECT_FALSE(main.visible);
  EXPECT_EQ(main.def.page, "index.html");
  EXPECT_EQ(main.def.title, "Velmora");
  EXPECT_EQ(main.def.size, (shell::Size{1180, 760}));
  EXPECT_EQ(main.def.min_size, (shell::Size{900, 600}));
  EXPECT_TRUE(main.def.centered);
  EXPECT_TRUE(main.def.decorated);
}

// The second call comes from main, as the splash is already gone. It shows and focuses main again,
// taking both counters from 1 to 2, but adds no second entry to the closed list and creates
// nothing.
TEST_F(WindowCommands, FinishSplashTwiceShowsTheLibraryAgainAndNothingElse) {
  EXPECT_TRUE(ok_with(shell.invoke("splash", "finish_splash"), nullptr));
  EXPECT_FALSE(shell.has_window("splash"));
  EXPECT_TRUE(shell.windows.at("main").visible);
  EXPECT_EQ(shell.windows.at("main").focuses, 1);

  EXPECT_TRUE(ok_with(shell.invoke("main", "finish_splash"), nullptr));
  EXPECT_EQ(shell.windows.size(), 1u);
  EXPECT_EQ(shell.windows.at("main").shows, 2);
  EXPECT_EQ(shell.windows.at("main").focuses, 2);
  EXPECT_EQ(shell.closed, std::vector<std::string>{"splash"});
  EXPECT_EQ(shell.created, 2);
}

// The command succeeds even with nothing left to close or show, and the caller label "x" belongs
// to no window.
TEST_F(WindowCommands, FinishSplashSucceedsWithBothStartWindowsGone) {
  shell.close("main");
  shell.close("splash");
  EXPECT_TRUE(ok_with(shell.invoke("x", "finish_splash"), nullptr));
}

TEST_F(WindowCommands, OpenGameTwiceGivesOnePanelBroughtForward) {
  ASSERT_TRUE(ok_with(shell.invoke("main", "open_game", {{"id", "zbl"}}), nullptr));
  ASSERT_TRUE(shell.has_window("zbl-panel"));
  auto& panel = shell.windows.at("zbl-panel");
  EXPECT_EQ(panel.def.page, "games/zbl/control.html");
  EXPECT_EQ(panel.def.title, "Zumbalo — Panel de control");
  EXPECT_EQ(panel.def.size, (shell::Size{1400, 900}));
  EXPECT_EQ(panel.def.min_size, (shell::Size{960, 540}));
  EXPECT_TRUE(panel.def.maximized);
  EXPECT_TRUE(panel.def.zoom_keys);
  EXPECT_TRUE(panel.def.decorated);
  EXPECT_FALSE(panel.def.composited);

  // Put the panel in the state a user could leave it in, so that the second open_game has
  // something to undo.
  panel.minimized = true;
  panel.visible = false;
  ASSERT_TRUE(ok_with(shell.invoke("main", "open_game", {{"id", "zbl"}}), nullptr));
  // Splash, main and one panel make 3; a second panel would make it 4.
  EXPECT_EQ(shell.created, 3);
  const auto& again = shell.windows.at("zbl-panel");
  EXPECT_FALSE(again.minimized);
  EXPECT_TRUE(again.visible);
  EXPECT_EQ(again.restores, 1);
  // One focus after two calls: creating the panel counts none, bringing it forward counts one.
  EXPECT_EQ(again.focuses, 1);
}

TEST_F(WindowCommands, OpenBroadcastMakesTheAudienceWindowOnce) {
  ASSERT_TRUE(ok_with(shell.invoke("zbl-panel", "open_broadcast", {{"id", "zbl"}}), nullptr));
  const auto& broadcast = shell.windows.at("zbl-broadcast");
  EXPECT_EQ(broadcast.def.page, "games/zbl/broadcast.html");
  EXPECT_EQ(broadcast.def.title, "Zumbalo — Broadcast");
  EXPECT_EQ(broadcast.def.size, (shell::Size{1280, 720}));
  EXPECT_EQ(broadcast.def.min_size, (shell::Size{960, 540}));
  EXPECT_FALSE(broadcast.def.maximized);
  EXPECT_FALSE(broadcast.def.zoom_keys);
  EXPECT_TRUE(broadcast.def.composited);  // its frame rate rests on its layers

  shell.windows.at("zbl-broadcast").minimized = true;
  ASSERT_TRUE(ok_with(shell.invoke("zbl-panel", "open_broadcast", {{"id", "zbl"}}), nullptr));
  // Two start windows plus the broadcast. The caller label zbl-panel does not cause a panel to be
  // made.
  EXPECT_EQ(shell.created, 3);
  EXPECT_FALSE(shell.windows.at("zbl-broadcast").minimized);
  EXPECT_EQ(shell.windows.at("zbl-broadcast").focuses, 1);
}

TEST_F(WindowCommands, BroadcastToProjectorMovesOnlyAnOpenBroadcast) {
  // With no broadcast open the command still reports success, but sends nothing to the other
  // monitor.
  ASSERT_TRUE(ok_with(shell.invoke("main", "broadcast_to_projector", {{"id", "zbl"}}), nullptr));
  EXPECT_TRUE(shell.sent_to_other_monitor.empty());
  ASSERT_TRUE(ok_with(shell.invoke("zbl-panel", "open_broadcast", {{"id", "zbl"}}), nullptr));
  ASSERT_TRUE(
      ok_with(shell.invoke("zbl-panel", "broadcast_to_projector", {{"id", "zbl"}}), nullptr));
  EXPECT_EQ(shell.sent_to_other_monitor, std::vector<std::string>{"zbl-broadcast"});
  // Here blr is reported as unknown, whereas open_game and open_broadcast answer the same id with
  // a "not available yet" text that names the game.
  EXPECT_EQ(error_of(shell.invoke("zbl-panel", "broadcast_to_projector", {{"id", "blr"}})),
            "Juego desconocido");
}

// Ids match exactly: a change of case, an empty id or a trailing space is unknown. A listed but
// unavailable game gets its own message with its title. Either way the count stays at the two
// start windows.
TEST_F(WindowCommands, GamesThatCannotBeOpenedTouchNoWindow) {
  const struct {
    std::string id;
    std::string error;
  } cases[] = {
      {"ZBL", "Juego desconocido"},
      {"", "Juego desconocido"},
      {"zbl ", "Juego desconocido"},
      {"blr", "Baulero todavía no está disponible"},
      {"rdj", "Rondaja todavía no está disponible"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"open_game", "open_broadcast"}) {
      EXPECT_EQ(error_of(shell.invoke("main", command, {{"id", c.id}})), c.error)
          << command << " " << c.id;
    }
  }
  EXPECT_EQ(shell.created, 2);
  EXPECT_EQ(shell.windows.size(), 2u);
}

TEST_F(WindowCommands, RefusedWindowGivesTheWindowSystemsText) {
  // Set after SetUp, so the start windows already exist and the refusal hits the panel. Its text
  // must reach the caller unchanged.
  shell.refuse_create = "sin memoria de vídeo";
  EXPECT_EQ(error_of(shell.invoke("main", "open_game", {{"id", "zbl"}})), "sin memoria de vídeo");
}

TEST_F(WindowCommands, ClosingTheLibraryKeepsTheGameRunningUntilItsLastWindow) {
  // Removes the splash first; if it stayed open, closing the other three windows would not leave
  // the shell empty and ended would not be expected.
  ASSERT_TRUE(ok_with(shell.invoke("splash", "finish_splash"), nullptr));
  ASSERT_TRUE(ok_with(shell.invoke("main", "open_game", {{"id", "zbl"}}), nullptr));
  ASSERT_TRUE(ok_with(shell.invoke("zbl-panel", "open_broadcast", {{"id", "zbl"}}), nullptr));

  shell.close("main");
  EXPECT_FALSE(shell.ended);
  // Commands must keep working once the library is closed. The broadcast is already open, so this
  // reuses it.
  EXPECT_TRUE(ok_with(shell.invoke("zbl-panel", "open_broadcast", {{"id", "zbl"}}), nullptr));
  shell.close("zbl-panel");
  EXPECT_FALSE(shell.ended);
  shell.close("zbl-broadcast");
  EXPECT_TRUE(shell.ended);
}

// The window commands with a catalogue and definitions other than the app's:
// they make exactly what they are handed, and know no game of their own.
TEST(WindowCommandsHandedIn, UseOnlyTheCatalogueAndDefinitionsTheyAreGiven) {
  FakeShell shell;
  FakePlatform platform;
  FakeWindows windows;
  // The last value marks availability: abc can be opened, while off is listed but refused.
  windows.games = {{"abc", "Ábaco", true}, {"off", "Apagado", false}};
  struct Commands {
    // The dispatcher is initialised from the member services, not the parameter s, so services has
    // to stay declared above it.
    explicit Commands(commands::Services s) : services(s), dispatcher(services, tasks) {
      dispatcher.add(commands::window_commands());
    }
    commands::Services services;
    commands::Dispatcher dispatcher;
    commands::TaskRunner tasks;
  } run{{shell, platform, windows}};
  // Does the wiring by hand: page messages from the shell go to this dispatcher, so invoke reaches
  // the commands registered above.
  shell.on_message([&](shell::PageMessage message) {
    app::handle_message(run.dispatcher, shell, std::move(message));
  });
  shell::WindowDef start;
  start.label = "start";
  shell::WindowDef home;
  home.label = "home";
  // Starts hidden so that the later visible check proves finish_splash showed it.
  home.visible = false;
  ASSERT_EQ(shell.create_window(start), std::nullopt);
  ASSERT_EQ(shell.create_window(home), std::nullopt);

  EXPECT_TRUE(ok_with(shell.invoke("start", "finish_splash"), nullptr));
  EXPECT_EQ(shell.closed, std::vector<std::string>{"start"});
  EXPECT_TRUE(shell.windows.at("home").visible);
  EXPECT_EQ(shell.windows.at("home").focuses, 1);

  EXPECT_TRUE(ok_with(shell.invoke("home", "open_game", {{"id", "abc"}}), nullptr));
  EXPECT_TRUE(ok_with(shell.invoke("home", "open_broadcast", {{"id", "abc"}}), nullptr));
  EXPECT_EQ(shell.windows.at("abc/panel").def.page, "abc/panel.html");
  EXPECT_EQ(shell.windows.at("abc/tv").def.title, "Ábaco");

  // The app's own game is unknown here because the catalogue handed in does not list it.
  EXPECT_EQ(error_of(shell.invoke("home", "open_game", {{"id", "zbl"}})), "Juego desconocido");
  EXPECT_EQ(error_of(shell.invoke("home", "open_broadcast", {{"id", "off"}})),
            "Apagado todavía no está disponible");
  // start, home, abc/panel and abc/tv; the two refused calls add none.
  EXPECT_EQ(shell.created, 4);
}

}  // namespace
}  // namespace velmora::testing
