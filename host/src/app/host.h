#pragma once
#include <optional>
#include <string>

#include "app/window_defs.h"
#include "commands/command.h"
#include "commands/dispatcher.h"
#include "commands/tasks.h"
#include "shell/platform.h"
#include "shell/shell.h"

namespace velmora::app {

// The launcher without its platform: the command table behind the bridge
// and the start windows. The window thread drives it through the shell.
class Host {
 public:
  struct Options {
    bool test_commands = false;  // adds test_log (functional tests only)
  };

  Host(shell::Shell& shell, shell::Platform& platform, Options options);
  Host(shell::Shell& shell, shell::Platform& platform) : Host(shell, platform, Options{}) {}
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Makes the splash and the hidden library window; the window system's
  // error text when either cannot be made.
  std::optional<std::string> start();

  commands::Dispatcher& dispatcher() { return dispatcher_; }

 private:
  shell::Shell& shell_;
  AppWindows windows_;
  commands::Services services_;
  // Declared before the runner: running tasks still reach the dispatcher
  // until the runner has joined them.
  commands::Dispatcher dispatcher_;
  commands::TaskRunner tasks_;
};

}  // namespace velmora::app
