/*
 * Picks one run from the parsed options: help and version print and exit, browser mode returns the
 * server's exit code, and without a mode flag control leaves the switch for the native launcher. A
 * bad command line exits with 2.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/data_folder.h"
#include "app/identity.h"
#include "app/launcher.h"
#include "pages/sound_folder.h"
#include "pages/store.h"
#include "serve/serve.h"

int main(int argc, char** argv) {
  using velmora::app::Options;
  std::string error;
  const auto options =
      velmora::app::parse_options(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    const std::string_view help(velmora::app::kHelp);
    // The + 1 keeps the newline, so just the usage line is printed.
    std::cerr << "velmora: " << error << '\n' << help.substr(0, help.find('\n') + 1);
    return 2;
  }
  switch (options->mode) {
    case Options::Mode::kHelp:
      std::cout << velmora::app::kHelp;
      return 0;
    case Options::Mode::kVersion:
      std::cout << velmora::app::kVersion << '\n';
      return 0;
    case Options::Mode::kServe: {
      // The same operator's folder as the launcher's windows.
      const velmora::pages::SoundFolder sounds(velmora::app::sound_folder(velmora::app::kAppId));
      velmora::app::prepare_sounds(sounds);
      // value_or replaces only an unset port, so an explicit 0 still arrives as 0. The sound
      // folder is passed by pointer and outlives the call in this scope.
      return velmora::serve::run_browser_mode(velmora::pages::PageStore::embedded(),
                                              options->port.value_or(velmora::serve::kDefaultPort),
                                              std::cout, std::cerr, &sounds);
    }
    case Options::Mode::kLauncher:
      break;
  }
  return velmora::app::run_launcher(argc, argv);
}
