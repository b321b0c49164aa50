#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mandos/hub.h"
#include "mandos/listener.h"
#include "pages/store.h"

namespace velmora::mandos {

// The operator's start and stop of the phones' listener and the panel's
// commands to it: the same for the native panel (bridge commands) and a
// panel in a browser (the loopback server). Thread-safe.
class Service {
 public:
  // Receives the panel's `mandos` records, from any thread; must not block.
  using Events = std::function<void(nlohmann::json)>;
  struct Result {
    bool ok = true;
    nlohmann::json value;
    std::string error;
  };

  Service(const pages::PageStore& store, Events events);
  ~Service();  // stops
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Whether `name` is one of the commands run() takes.
  static bool is_command(std::string_view name);
  // One of mandos_start, mandos_stop, mandos_teams, mandos_mirror,
  // mandos_reset, mandos_move, mandos_remove, mandos_press.
  Result run(std::string_view name, const nlohmann::json& args);
  // Stops the listener, if on; every phone is disconnected.
  void stop();
  bool running() const;

 private:
  Result start(const nlohmann::json& args);
  void stop_locked();

  const pages::PageStore& store_;
  Events events_;
  mutable std::mutex mutex_;
  std::unique_ptr<Link> link_;
  std::unique_ptr<Hub> hub_;
  std::unique_ptr<Listener> listener_;
  std::shared_ptr<std::atomic<bool>>
      failed_;            // set by the listener's thread when it ended by itself
  nlohmann::json teams_;  // kept across starts
  nlohmann::json mirror_;
};

// The prefix of every start failure.
inline constexpr std::string_view kStartFailed = "No se pudo abrir la conexión para mandos: ";
// The mirror object's largest size, as JSON text.
inline constexpr std::size_t kMaxMirror = 16 * 1024;

// The address phones reach this machine at: the bind address when it is
// not 0.0.0.0, else the first up, non-loopback IPv4 address (private ranges
// first), else 127.0.0.1.
std::string shown_address(const std::string& bind);

// `count` characters of the join code's alphabet, from libsodium.
std::string random_code(std::size_t count);

}  // namespace velmora::mandos
