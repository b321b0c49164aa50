#pragma once
#include <filesystem>
#include <string_view>

#include "pages/sound_folder.h"

namespace velmora::app {

// The per-user data folder named after the application identifier, where
// the web view keeps its store: $XDG_DATA_HOME/<id>, or
// ~/.local/share/<id> when that is unset or empty (as GLib finds it).
std::filesystem::path data_folder(std::string_view app_id);

// The operator's sound folder inside it.
std::filesystem::path sound_folder(std::string_view app_id);

// Makes the sound folder and its notes on first start. A folder that cannot
// be made only costs the operator's files: a warning, and the store serves.
void prepare_sounds(const pages::SoundFolder& sounds);

}  // namespace velmora::app
