#pragma once
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "shell/shell.h"

namespace velmora::commands {

// Runs tasks off the window thread, one thread each (tasks are rare and
// mostly wait on the user). Joins them all when destroyed.
class TaskRunner {
 public:
  TaskRunner() = default;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner();

  void submit(std::function<void()> task);

 private:
  struct Slot {
    std::thread thread;
    bool done = false;
  };
  void reap_locked();

  std::mutex mutex_;
  std::list<Slot> slots_;
};

// Runs `fn` on the window thread and waits for its result. Throws
// std::future_error when the window thread is gone before it ran.
template <class F>
auto on_window(shell::Shell& shell, F fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
  auto result = task->get_future();
  // The posted task holds the only reference: dropped unrun, it breaks the
  // promise and the wait below ends.
  shell.post([task = std::move(task)] { (*task)(); });
  return result.get();
}

}  // namespace velmora::commands
