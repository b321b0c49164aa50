#include "commands/windows.h"

#include <array>

#include "commands/tasks.h"

namespace velmora::commands {

namespace {

Outcome finish_splash(const Call& call) {
  auto& shell = call.services.shell;
  const auto& windows = call.services.windows;
  try {
    // The shell skips a label that has no window.
    on_window(shell, [&shell, &windows] {
      shell.show(windows.main_label());
      shell.focus(windows.main_label());
      shell.close(windows.splash_label());
    });
  } catch (const std::exception&) {
    // Never fails: a window that cannot be shown or closed is skipped.
  }
  return Outcome::success();
}

// Brings the window forward when it exists, else makes it.
Outcome open_window(const Call& call, shell::WindowDef (Windows::*make)(const Game&) const) {
  const auto& windows = call.services.windows;
  const auto game = windows.find_game(call.text("id"));
  if (!game) {
    return Outcome::failure(std::string(kUnknownGame));
  }
  if (!game->available) {
    return Outcome::failure(std::string(game->name) + std::string(kNotAvailable));
  }
  const shell::WindowDef def = (windows.*make)(*game);
  auto& shell = call.services.shell;
  auto error = on_window(shell, [&shell, &def]() -> std::optional<std::string> {
    if (shell.has_window(def.label)) {
      shell.restore(def.label);
      shell.show(def.label);
      shell.focus(def.label);
      return std::nullopt;
    }
    return shell.create_window(def);
  });
  if (error) {
    return Outcome::failure(std::move(*error));
  }
  return Outcome::success();
}

Outcome open_game(const Call& call) {
  return open_window(call, &Windows::panel_window);
}
Outcome open_broadcast(const Call& call) {
  return open_window(call, &Windows::broadcast_window);
}

// "Enviar al proyector": the game's broadcast, where there is one, full
// screen on the monitor that is not the panel's.
Outcome broadcast_to_projector(const Call& call) {
  const auto& windows = call.services.windows;
  const auto game = windows.find_game(call.text("id"));
  if (!game || !game->available) {
    return Outcome::failure(std::string(kUnknownGame));
  }
  const std::string label = windows.broadcast_window(*game).label;
  auto& shell = call.services.shell;
  on_window(shell, [&shell, &label] { shell.to_other_monitor(label); });
  return Outcome::success();
}

constexpr std::array kIdParams = {Param{"id", 64}};

const std::array kCommands = {
    Command{"finish_splash", Run::kTask, {}, finish_splash},
    Command{"open_game", Run::kTask, kIdParams, open_game},
    Command{"open_broadcast", Run::kTask, kIdParams, open_broadcast},
    Command{"broadcast_to_projector", Run::kTask, kIdParams, broadcast_to_projector},
};

}  // namespace

std::span<const Command> window_commands() {
  return kCommands;
}

}  // namespace velmora::commands
