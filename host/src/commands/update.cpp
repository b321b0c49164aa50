/*
 * Finds, announces and installs new versions of the program for its pages. update_check stores the
 * release it finds in the pending slot, update_pending reads that slot, and update_install works
 * from it, so an install needs an earlier successful check. After an install the new program's
 * path is kept and the listed windows are closed, and take_restart() hands the path over. All of
 * this shares one State, whose mutex is held for short copies and not during the check or the
 * install.
 */
#include "commands/update.h"

#include <array>
#include <mutex>
#include <utility>

#include "commands/tasks.h"
#include "update_config.h"

namespace velmora::commands {

namespace {

struct Pending {
  update::Release release;
  bool installable = true;  // this user may replace the program file
};

// One pending slot for the process, held until it ends; never on disk.
struct State {
  std::mutex mutex;
  update::Config config;
  std::optional<Pending> pending;
  std::vector<std::string> windows;
  std::optional<std::filesystem::path> restart;
  update::Stopper stopper;
};

State& state() {
  // Built at first use; the language makes this initialization happen once even when threads race
  // for it.
  static State instance;
  return instance;
}

update::Config config_copy() {
  std::lock_guard lock(state().mutex);
  return state().config;
}

nlohmann::json info(const Pending& pending, const std::string& current) {
  const auto& notes = pending.release.notes;
  return {{"version", pending.release.version},
          {"actual", current},
          {"notas", notes ? nlohmann::json(*notes) : nlohmann::json(nullptr)},
          {"instalable", pending.installable}};
}

Outcome update_check(const Call&) {
  const auto config = config_copy();
  std::optional<update::Release> release;
  try {
    release = update::check(config, &state().stopper);
  } catch (const update::UpdateError& error) {
    return Outcome::failure(error.what());
  }
  // Finding no release gives null and leaves an earlier pending release in its slot.
  if (!release) {
    return Outcome::success();
  }
  const Pending found{std::move(*release), update::can_replace(config)};
  {
    std::lock_guard lock(state().mutex);
    state().pending = found;
  }
  return Outcome::success(info(found, config.current_version));
}

Outcome update_pending(const Call&) {
  std::lock_guard lock(state().mutex);
  if (!state().pending) {
    return Outcome::success();
  }
  return Outcome::success(info(*state().pending, state().config.current_version));
}

Outcome update_install(const Call& call) {
  update::Config config;
  update::Release release;
  {
    // Config and release are copied together, so a check that replaces the pending release
    // meanwhile does not change what this install works on.
    std::lock_guard lock(state().mutex);
    if (!state().pending) {
      return Outcome::failure(std::string(kNoPendingUpdate));
    }
    config = state().config;
    release = state().pending->release;
  }
  // Nothing is fetched for a program this user cannot replace.
  if (!update::can_replace(config)) {
    return Outcome::failure(std::string(kInstallFailed) + std::string(kNotReplaceable));
  }
  auto& shell = call.services.shell;
  std::filesystem::path program;
  try {
    // Progress goes out as events while the install runs; "total" is null when the size is not
    // known.
    program = update::install(
        config, release,
        [&shell](std::uint64_t received, std::optional<std::uint64_t> total) {
          shell.emit(kProgressEvent,
                     {{"bajado", received},
                      {"total", total ? nlohmann::json(*total) : nlohmann::json(nullptr)}});
        },
        &state().stopper);
  } catch (const update::UpdateError& error) {
    return Outcome::failure(std::string(kInstallFailed) + error.what());
  }
  std::vector<std::string> windows;
  {
    std::lock_guard lock(state().mutex);
    // Replaced just as the program was closing: the new version waits for
    // the next start.
    if (state().stopper.requested()) {
      return Outcome::success();
    }
    // The path is stored before the windows are told to close, so it is there when the loop ends.
    state().restart = program;
    windows = state().windows;
  }
  // Posted twice so that the answer (posted after this handler returns)
  // reaches the page before its window closes; when the last one has
  // closed the loop ends and the launcher starts the new program.
  shell.post([&shell, windows = std::move(windows)]() mutable {
    shell.post([&shell, windows = std::move(windows)] {
      for (const auto& label : windows) {
        shell.close(label);
      }
    });
  });
  return Outcome::success();
}

constexpr std::array<Command, 3> kCommands{{
    {"update_check", Run::kTask, {}, &update_check},
    {"update_pending", Run::kTask, {}, &update_pending},
    {"update_install", Run::kTask, {}, &update_install},
}};

}  // namespace

update::Config build_update_config(std::string_view current_version) {
  update::Config config;
  config.endpoint = VELMORA_UPDATE_ENDPOINT;
  config.public_key = VELMORA_UPDATE_PUBKEY;
  config.current_version = std::string(current_version);
  return config;
}

void start_updates(update::Config config) {
  // Starts a fresh run: a pending release, a restart path or a stop request from before is
  // cleared, while the window labels stay.
  std::lock_guard lock(state().mutex);
  state().config = std::move(config);
  state().pending.reset();
  state().restart.reset();
  state().stopper.reset();
}

void stop_updates() {
  // Takes no lock, so it does not wait for a thread that holds the mutex; a running check or
  // install was given this same stopper.
  state().stopper.request();
}

int remove_update_leftovers() {
  return update::remove_leftovers(config_copy());
}

void set_update_config(update::Config config) {
  // Changes the settings only; unlike start_updates(), it keeps the pending release and the stop
  // request.
  std::lock_guard lock(state().mutex);
  state().config = std::move(config);
}

void set_program_windows(std::vector<std::string> labels) {
  // These are the windows update_install closes, so a window missing from the list stays open
  // after an install.
  std::lock_guard lock(state().mutex);
  state().windows = std::move(labels);
}

std::optional<std::filesystem::path> take_restart() {
  std::lock_guard lock(state().mutex);
  // Taking the path empties the slot, so a second call returns nothing and one install leads to
  // one restart.
  return std::exchange(state().restart, std::nullopt);
}

std::span<const Command> update_commands() {
  return kCommands;
}

}  // namespace velmora::commands
