#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/window_defs.h"
#include "commands/command.h"
#include "commands/dispatcher.h"
#include "commands/saves.h"
#include "commands/tasks.h"
#include "mandos/service.h"
#include "pages/store.h"
#include "shell/platform.h"
#include "shell/shell.h"

namespace velmora::app {

// The launcher without its platform: the command table behind the bridge
// and the start windows. The window thread drives it through the shell.
class Host {
 public:
  struct Options {
    bool test_commands = false;  // adds test_log (functional tests only)
    // Where the host keeps its own copy of each game's save; empty: none.
    std::filesystem::path saves;
    // The pages phones get when the operator turns on the network controls;
    // null: the mandos commands say they are not available.
    const pages::PageStore* phone_pages = nullptr;
  };

  Host(shell::Shell& shell, shell::Platform& platform, Options options);
  Host(shell::Shell& shell, shell::Platform& platform) : Host(shell, platform, Options{}) {}
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  // Once the windows are gone: stops a running update check or install (an
  // install not yet done replaces nothing and restarts nothing), then waits
  // for the tasks.
  ~Host();

  // Makes the splash and the hidden library window, and clears what an
  // unfinished update left beside the program; the window system's error
  // text when either window cannot be made.
  std::optional<std::string> start();

  commands::Dispatcher& dispatcher() { return dispatcher_; }

 private:
  shell::Shell& shell_;
  AppWindows windows_;
  commands::Services services_;
  // Outlives the tasks, which may still read it until the runner has joined them.
  std::unique_ptr<commands::SaveKeeper> saves_;
  // Destroyed after the tasks have been joined (a task may be starting it);
  // its listener's thread emits through the shell, which outlives the host.
  std::unique_ptr<mandos::Service> mandos_;
  // Declared before the runner: running tasks still reach the dispatcher
  // until the runner has joined them.
  commands::Dispatcher dispatcher_;
  commands::TaskRunner tasks_;
};

}  // namespace velmora::app
