#pragma once
#include <chrono>
#include <cstddef>
#include <deque>

namespace velmora::util {

// At most `count` events in any `window`: a page that asks for one more
// sooner is refused, so that it cannot make the host start processes
// without end.
class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  Pacer(std::size_t count, Clock::duration window) : count_(count), window_(window) {}

  // Whether an event may happen at `now`; one that may is counted.
  bool allow(Clock::time_point now = Clock::now()) {
    while (!recent_.empty() && now - recent_.front() >= window_) {
      recent_.pop_front();
    }
    if (recent_.size() >= count_) {
      return false;
    }
    recent_.push_back(now);
    return true;
  }

 private:
  std::size_t count_;
  Clock::duration window_;
  std::deque<Clock::time_point> recent_;
};

}  // namespace velmora::util
