/*
 * Starts a thread for each task, joins finished ones at the next submit() and the rest on
 * destruction.
 */
#include "commands/tasks.h"

namespace velmora::commands {

TaskRunner::~TaskRunner() {
  std::list<Slot> slots;
  {
    std::lock_guard lock(mutex_);
    // Tasks need mutex_ to mark themselves done, so joining under it would deadlock. Swapping the
    // list keeps each slot's address valid.
    slots.swap(slots_);
  }
  for (auto& slot : slots) {
    if (slot.thread.joinable()) {
      slot.thread.join();
    }
  }
}

void TaskRunner::reap_locked() {
  for (auto it = slots_.begin(); it != slots_.end();) {
    if (it->done) {
      it->thread.join();
      it = slots_.erase(it);
    } else {
      ++it;
    }
  }
}

void TaskRunner::submit(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  reap_locked();
  auto& slot = slots_.emplace_back();
  slot.thread = std::thread([this, &slot, task = std::move(task)] {
    task();
    std::lock_guard done_lock(mutex_);
    slot.done = true;
  });
}

}  // namespace velmora::commands
