/*
 * Passes the mandos commands of a game's panel window to one shared service and sends the
 * service's records back to the panel that started it. Each command goes through forward(), which
 * checks the caller, finds the service and turns its result into an Outcome. The service pointer
 * and the owner's label are shared between threads, so the first is atomic and the second has a
 * mutex. Until set_mandos() has stored a service, commands from a panel fail with kUnavailable.
 */
#include "commands/mandos.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>

namespace velmora::commands {

namespace {

constexpr std::string_view kPanelSuffix = "-panel";
constexpr std::string_view kNotPanel = "Solo el panel de un juego usa los mandos";
constexpr std::string_view kUnavailable = "Los mandos en red no están disponibles aquí";

std::atomic<mandos::Service*> service{nullptr};

std::mutex owner_mutex;
std::string owner;  // the panel that started the listener

std::string current_owner() {
  std::lock_guard lock(owner_mutex);
  return owner;
}

Outcome forward(std::string_view name, const Call& call) {
  if (!call.caller.ends_with(kPanelSuffix)) {
    return Outcome::failure(std::string(kNotPanel));
  }
  auto* s = service.load();
  if (s == nullptr) {
    return Outcome::failure(std::string(kUnavailable));
  }
  // The owner is set before run(), so a record sent while the start is still in progress already
  // has a window to go to.
  if (name == "mandos_start") {
    std::lock_guard lock(owner_mutex);
    owner = call.caller;
  }
  auto result = s->run(name, call.args);
  if (!result.ok) {
    return Outcome::failure(std::move(result.error));
  }
  return Outcome::success(std::move(result.value));
}

// Start binds a socket and stop waits for the phones to be told: both off
// the window thread. The others only queue.
const std::array kCommands = {
    Command{
        "mandos_start", Run::kTask, {}, [](const Call& c) { return forward("mandos_start", c); }},
    Command{"mandos_stop", Run::kTask, {}, [](const Call& c) { return forward("mandos_stop", c); }},
    Command{
        "mandos_teams", Run::kNow, {}, [](const Call& c) { return forward("mandos_teams", c); }},
    Command{
        "mandos_mirror", Run::kNow, {}, [](const Call& c) { return forward("mandos_mirror", c); }},
    Command{
        "mandos_reset", Run::kNow, {}, [](const Call& c) { return forward("mandos_reset", c); }},
    Command{"mandos_move", Run::kNow, {}, [](const Call& c) { return forward("mandos_move", c); }},
    Command{
        "mandos_remove", Run::kNow, {}, [](const Call& c) { return forward("mandos_remove", c); }},
    Command{
        "mandos_press", Run::kNow, {}, [](const Call& c) { return forward("mandos_press", c); }},
};

}  // namespace

void set_mandos(mandos::Service* s) {
  service.store(s);
}

std::function<void(nlohmann::json)> mandos_events(shell::Shell& shell) {
  return [&shell](nlohmann::json record) {
    // Looked up for each record, so a new owner needs no new callback. Before the first start the
    // label is empty and the record is dropped. The shell is held by reference and must outlive
    // the callback.
    const std::string label = current_owner();
    if (!label.empty()) {
      shell.emit_to(label, "mandos", record);
    }
  };
}

void mandos_window_closed(std::string_view label) {
  auto* s = service.load();
  // An empty label would equal the owner's initial value, so it is refused by itself.
  // current_owner() returns a copy, so owner_mutex is not held during stop().
  if (s == nullptr || label.empty() || label != current_owner()) {
    return;
  }
  s->stop();
}

std::span<const Command> mandos_commands() {
  return kCommands;
}

}  // namespace velmora::commands
