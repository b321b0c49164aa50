#pragma once
#include <string>
#include <string_view>

#include "app/catalogue.h"
#include "shell/shell.h"

namespace velmora::app {

inline constexpr std::string_view kSplashLabel = "splash";
inline constexpr std::string_view kMainLabel = "main";

shell::WindowDef splash_window();
shell::WindowDef main_window();

// A game's two windows; labels are the game id + "-panel" / "-broadcast".
shell::WindowDef panel_window(const Game& game);
shell::WindowDef broadcast_window(const Game& game);

}  // namespace velmora::app
