#include "app/host.h"

#include "app/bridge.h"
#include "commands/files.h"
#include "commands/system.h"
#include "commands/testing.h"
#include "commands/windows.h"

namespace velmora::app {

Host::Host(shell::Shell& shell, shell::Platform& platform, Options options)
    : shell_(shell), services_{shell, platform, windows_}, dispatcher_(services_, tasks_) {
  dispatcher_.add(commands::window_commands());
  dispatcher_.add(commands::file_commands());
  dispatcher_.add(commands::system_commands());
  if (options.test_commands) {
    dispatcher_.add(commands::test_commands());
  }
  shell_.on_message([this](shell::PageMessage message) {
    handle_message(dispatcher_, shell_, std::move(message));
  });
}

std::optional<std::string> Host::start() {
  if (auto error = shell_.create_window(splash_window())) {
    return error;
  }
  return shell_.create_window(main_window());
}

}  // namespace velmora::app
