/*
 * Wires the command table to the shell: page messages go through handle_message to the dispatcher,
 * which is built on the shared services and task runner. The host owns the save keeper and the
 * phone service but hands them to their commands as plain pointers, so the destructor takes those
 * back before the members are destroyed.
 */
#include "app/host.h"

#include "app/bridge.h"
#include "app/catalogue.h"
#include "app/identity.h"
#include "commands/files.h"
#include "commands/mandos.h"
#include "commands/system.h"
#include "commands/testing.h"
#include "commands/update.h"
#include "commands/windows.h"

namespace velmora::app {

// tasks_ is declared after dispatcher_ and so is not yet constructed here: the dispatcher's
// constructor may keep a reference to it but not use it.
Host::Host(shell::Shell& shell, shell::Platform& platform, Options options)
    : shell_(shell), services_{shell, platform, windows_}, dispatcher_(services_, tasks_) {
  dispatcher_.add(commands::window_commands());
  dispatcher_.add(commands::file_commands());
  dispatcher_.add(commands::system_commands());
  dispatcher_.add(commands::update_commands());
  if (!options.saves.empty()) {
    saves_ = std::make_unique<commands::SaveKeeper>(options.saves);
    commands::set_save_keeper(saves_.get());
  }
  dispatcher_.add(commands::save_commands());
  if (options.phone_pages != nullptr) {
    mandos_ =
        std::make_unique<mandos::Service>(*options.phone_pages, commands::mandos_events(shell));
    commands::set_mandos(mandos_.get());
  }
  dispatcher_.add(commands::mandos_commands());
  // The listener lives only while the panel that started it is open.
  shell_.on_closed([](std::string_view label) { commands::mandos_window_closed(label); });
  commands::start_updates(commands::build_update_config(kVersion));
  // Labels come from the window definitions themselves, so the list follows any change there; each
  // game adds two to the fixed pair.
  std::vector<std::string> labels{std::string(kSplashLabel), std::string(kMainLabel)};
  for (const auto& game : catalogue()) {
    labels.push_back(panel_window(game).label);
    labels.push_back(broadcast_window(game).label);
  }
  commands::set_program_windows(std::move(labels));
  if (options.test_commands) {
    dispatcher_.add(commands::test_commands());
  }
  shell_.on_message([this](shell::PageMessage message) {
    handle_message(dispatcher_, shell_, std::move(message));
  });
}

Host::~Host() {
  // The service itself goes after the tasks (one may be starting it).
  commands::set_mandos(nullptr);
  commands::stop_updates();
  // Only the pointer goes here; saves_ is freed later, after tasks_ and dispatcher_, since members
  // are destroyed in reverse order of declaration.
  commands::set_save_keeper(nullptr);
}

std::optional<std::string> Host::start() {
  tasks_.submit([] { commands::remove_update_leftovers(); });
  // A failed splash ends the start before the library window is tried.
  if (auto error = shell_.create_window(splash_window())) {
    return error;
  }
  return shell_.create_window(main_window());
}

}  // namespace velmora::app
