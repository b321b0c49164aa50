#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "mandos/hub.h"
#include "pages/store.h"

namespace velmora::mandos {

// The hub's outbox as the listener drains it: messages and closes wait in a
// queue until the listener's thread takes them; panel events go straight to
// `events` (which must not block), log lines to stderr.
class Link final : public Outbox {
 public:
  struct Item {
    ConnId conn;
    std::string text;  // empty with a close
    int close = 0;     // a close code, or 0 for a message
  };

  explicit Link(std::function<void(nlohmann::json)> events) : events_(std::move(events)) {}

  void send(ConnId conn, std::string text) override;
  void close(ConnId conn, int code) override;
  void event(nlohmann::json record) override;
  void log(std::string line) override;

  // The listener's wake-up; called after each item is queued. Cleared
  // before the listener's context goes.
  void set_wake(std::function<void()> wake);
  void wake();
  std::deque<Item> take();

 private:
  void push(Item item);

  std::function<void(nlohmann::json)> events_;
  std::mutex mutex_;
  std::deque<Item> items_;
  std::function<void()> wake_;
};

struct ListenerConfig {
  std::string bind = "0.0.0.0";
  int port = 8780;
  std::size_t max_connections = 64;  // WebSocket connections in all...
  std::size_t max_per_peer = 8;      // ...and from one address
  std::size_t max_frame = 8 * 1024;  // a message growing past this closes its connection
  std::size_t max_queued = 256;      // messages waiting for a slow phone before it is closed
};

// The phones' server: the phone pages of the store and the WebSocket /ws,
// on a thread of its own (libwebsockets). Hands messages to the hub and
// carries out what the hub queued in the link.
class Listener {
 public:
  // Starts listening; nothing and `error` set (Spanish, for the operator)
  // when the address cannot be opened. `on_failure` runs on the listener's
  // thread when it ends by itself.
  static std::unique_ptr<Listener> start(const pages::PageStore& store, Hub& hub, Link& link,
                                         ListenerConfig config,
                                         std::function<void(std::string)> on_failure,
                                         std::string& error);
  ~Listener();  // stop()
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Closes every connection (1001) and the socket; returns once the port
  // is free.
  void stop();
  // Makes the listener's thread look at the link and the hub's timers.
  void wake();
  int port() const;

  struct Impl;

 private:
  explicit Listener(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The phone page a request path names: "/" the buzzer, "/mando" the
// remote, "/<name>" a file of the phone pages' folder; nothing else.
std::optional<std::string> phone_page_path(const pages::PageStore& store, std::string_view path);

// Whether a Host header names this listener: an IPv4 literal, a bracketed
// IPv6 literal or "localhost", with `port`. Any other name may be a page of
// another site reaching us through a rebound name.
bool phone_host_allowed(std::string_view host, int port);

}  // namespace velmora::mandos
