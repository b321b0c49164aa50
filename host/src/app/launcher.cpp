#include "app/launcher.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "app/bridge.h"
#include "app/data_folder.h"
#include "app/host.h"
#include "app/identity.h"
#include "commands/system.h"
#include "commands/update.h"
#include "pages/sound_folder.h"
#include "pages/store.h"
#include "shell/gtk/gtk_platform.h"
#include "shell/gtk/gtk_shell.h"

namespace velmora::app {

namespace {

constexpr std::string_view kStartFailed = "no se pudo iniciar el launcher";

// VELMORA_TEST_SCRIPT=<file>: the functional tests drive pages with an
// extra script and read them back through test_log. Unset, nothing changes.
std::optional<std::string> test_script(std::string& error) {
  const char* path = std::getenv("VELMORA_TEST_SCRIPT");
  if (path == nullptr || *path == '\0') {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::string("no se puede leer VELMORA_TEST_SCRIPT ") + path;
    return std::nullopt;
  }
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

// This build's update settings. Only velmora-update-test, the copy of the
// program that the functional tests build, has the hook: with the test
// script set, VELMORA_TEST_UPDATES=<file> names another server, CA and key
// (both checks stay on). The program itself never reads it.
update::Config update_config([[maybe_unused]] bool under_test) {
  auto config = commands::build_update_config(kVersion);
#ifdef VELMORA_UPDATE_TEST_HOOK
  const char* file = std::getenv("VELMORA_TEST_UPDATES");
  if (under_test && file != nullptr && *file != '\0') {
    std::ifstream in(file, std::ios::binary);
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_object()) {
      config.endpoint = doc.value("endpoint", config.endpoint);
      config.public_key = doc.value("public_key", config.public_key);
      config.http.ca_file = doc.value("ca_file", std::string());
    }
  }
#endif
  return config;
}

}  // namespace

int run_launcher(int argc, char** argv) {
  std::string error;
  const auto script = test_script(error);
  if (!error.empty()) {
    std::cerr << kStartFailed << ": " << error << '\n';
    return 1;
  }

  // Lives as long as the shell that serves from it.
  const pages::SoundFolder sounds(sound_folder(kAppId));

  shell::gtk::ShellOptions options;
  options.app_id = kAppId;
  options.bridge_script =
      bridge_script(kVersion, commands::chat_prefix(), commands::support_email());
  options.extra_script = script.value_or("");
  options.event_script = event_script;
  options.store = &pages::PageStore::embedded();
  options.sounds = &sounds;
  options.console_to_stdout = script.has_value();

  auto shell = shell::gtk::GtkShell::create(argc, argv, std::move(options), error);
  if (!shell) {
    std::cerr << kStartFailed << ": " << error << '\n';
    return 1;
  }
  // Only a launcher that has a display starts its data folder.
  prepare_sounds(sounds);
  shell::gtk::GtkPlatform platform(*shell);
  {
    Host host(*shell, platform,
              {.test_commands = script.has_value(),
               .saves = data_folder(kAppId) / "partidas",
               .phone_pages = &pages::PageStore::embedded()});
    commands::set_update_config(update_config(script.has_value()));
    if (auto start_error = host.start()) {
      std::cerr << kStartFailed << ": " << *start_error << '\n';
      return 1;
    }
    shell->run();
    platform.shutdown();
  }  // joins the tasks still running
  if (const auto program = commands::take_restart()) {
    // An installed update: the new program takes this process's place.
    const std::string path = program->string();
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    std::cerr << "no se pudo iniciar la versión nueva: " << std::strerror(errno) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace velmora::app
