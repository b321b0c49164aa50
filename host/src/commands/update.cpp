#include "commands/update.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <utility>

#include "commands/tasks.h"
#include "update_config.h"

namespace velmora::commands {

namespace {

// One pending slot for the process, held until it ends; never on disk.
struct State {
  std::mutex mutex;
  update::Config config;
  std::optional<update::Release> pending;
  std::vector<std::string> windows;
  std::optional<std::filesystem::path> restart;
};

State& state() {
  static State instance;
  return instance;
}

update::Config config_copy() {
  std::lock_guard lock(state().mutex);
  return state().config;
}

nlohmann::json info(const update::Release& release, const std::string& current) {
  return {{"version", release.version},
          {"actual", current},
          {"notas", release.notes ? nlohmann::json(*release.notes) : nlohmann::json(nullptr)}};
}

Outcome update_check(const Call&) {
  const auto config = config_copy();
  std::optional<update::Release> release;
  try {
    release = update::check(config);
  } catch (const update::UpdateError& error) {
    return Outcome::failure(error.what());
  }
  if (!release) {
    return Outcome::success();
  }
  {
    std::lock_guard lock(state().mutex);
    state().pending = *release;
  }
  return Outcome::success(info(*release, config.current_version));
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
    std::lock_guard lock(state().mutex);
    if (!state().pending) {
      return Outcome::failure(std::string(kNoPendingUpdate));
    }
    config = state().config;
    release = *state().pending;
  }
  auto& shell = call.services.shell;
  std::filesystem::path program;
  try {
    program = update::install(
        config, release, [&shell](std::uint64_t received, std::optional<std::uint64_t> total) {
          shell.emit(kProgressEvent,
                     {{"bajado", received},
                      {"total", total ? nlohmann::json(*total) : nlohmann::json(nullptr)}});
        });
  } catch (const update::UpdateError& error) {
    return Outcome::failure(std::string(kInstallFailed) + error.what());
  }
  std::vector<std::string> windows;
  {
    std::lock_guard lock(state().mutex);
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
#ifdef VELMORA_UPDATE_TEST_HOOK
  // Functional tests (never compiled into a release build): another server,
  // CA and key, both checks still on. Only together with the test script.
  const char* script = std::getenv("VELMORA_TEST_SCRIPT");
  const char* file = std::getenv("VELMORA_TEST_UPDATES");
  if (script != nullptr && *script != '\0' && file != nullptr && *file != '\0') {
    std::ifstream in(file, std::ios::binary);
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_object()) {
      config.endpoint = doc.value("endpoint", config.endpoint);
      config.public_key = doc.value("public_key", config.public_key);
      config.http.ca_file = doc.value("ca_file", std::string());
    }
  }
#endif
  return config;
}

void start_updates(update::Config config) {
  std::lock_guard lock(state().mutex);
  state().config = std::move(config);
  state().pending.reset();
  state().restart.reset();
}

void set_update_config(update::Config config) {
  std::lock_guard lock(state().mutex);
  state().config = std::move(config);
}

void set_program_windows(std::vector<std::string> labels) {
  std::lock_guard lock(state().mutex);
  state().windows = std::move(labels);
}

std::optional<std::filesystem::path> take_restart() {
  std::lock_guard lock(state().mutex);
  return std::exchange(state().restart, std::nullopt);
}

std::span<const Command> update_commands() {
  return kCommands;
}

}  // namespace velmora::commands
