#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "mandos/service.h"
#include "pages/store.h"

namespace velmora::mandos {

// A panel in a browser reaches the mandos over the loopback server: its
// commands by POST, their records by long poll. When no poll has come for
// a while (the browser's panel was closed), the listener stops.
class PanelChannel {
 public:
  struct Limits {
    std::chrono::milliseconds hold{5000};   // a poll waits this long for a record
    std::chrono::milliseconds gone{10000};  // no poll for this long: the panel has gone
    std::size_t kept = 256;                 // records kept for polls to pick up
    std::size_t holding = 4;                // polls that may wait at once
  };

  explicit PanelChannel(const pages::PageStore& store) : PanelChannel(store, Limits{}) {}
  PanelChannel(const pages::PageStore& store, Limits limits);
  ~PanelChannel();
  PanelChannel(const PanelChannel&) = delete;
  PanelChannel& operator=(const PanelChannel&) = delete;

  // The body of POST /_mandos: {"cmd":"mandos_…","args":{…}} →
  // {"ok":true,"value":…} | {"ok":false,"error":"…"}.
  nlohmann::json command(std::string_view body);
  // GET /_mandos/events?after=N: {"seq":<last>,"events":[…]}, at once when
  // there are newer records, else when one comes or the hold has passed.
  nlohmann::json events(std::uint64_t after);
  // Wakes every waiting poll and holds none again (the server stops).
  void close();

 private:
  void push(nlohmann::json record);
  void watch();
  nlohmann::json pick_locked(std::uint64_t after) const;

  const Limits limits_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::uint64_t, nlohmann::json>> records_;
  std::uint64_t seq_ = 0;
  std::size_t waiting_ = 0;
  std::chrono::steady_clock::time_point heard_;
  bool closed_ = false;
  Service service_;    // after what its records go into
  std::thread watch_;  // last: it reads all of the above
};

}  // namespace velmora::mandos
