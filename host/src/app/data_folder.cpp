/*
 * Works out the per-user folders and readies the sound folder. The base is XDG_DATA_HOME, else
 * .local/share under the home folder, which comes from HOME, then the password database, then "/".
 */
#include "app/data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace velmora::app {

namespace {

std::filesystem::path home() {
  if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
    return env;
  }
  if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return "/";
}

}  // namespace

std::filesystem::path data_folder(std::string_view app_id) {
  // As GLib's user data folder, so that both servers agree with the web view.
  std::filesystem::path base;
  if (const char* env = std::getenv("XDG_DATA_HOME"); env != nullptr && *env != '\0') {
    base = env;
  } else {
    base = home() / ".local" / "share";
  }
  // An absolute app_id would replace base instead of extending it, since that is how the path
  // operator works.
  return base / std::string(app_id);
}

std::filesystem::path sound_folder(std::string_view app_id) {
  return data_folder(app_id) / "sonidos";
}

void prepare_sounds(const pages::SoundFolder& sounds) {
  if (!sounds.prepare()) {
    std::cerr << "velmora: no se pudo preparar la carpeta de sonidos " << sounds.root().string()
              << '\n';
  }
}

}  // namespace velmora::app
