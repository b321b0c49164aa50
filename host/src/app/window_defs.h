#pragma once
#include <string>
#include <string_view>

#include "app/catalogue.h"
#include "commands/command.h"
#include "shell/shell.h"

namespace velmora::app {

inline constexpr std::string_view kSplashLabel = "splash";
inline constexpr std::string_view kMainLabel = "main";

shell::WindowDef splash_window();
shell::WindowDef main_window();

// A game's two windows; labels are the game id + "-panel" / "-broadcast".
shell::WindowDef panel_window(const Game& game);
shell::WindowDef broadcast_window(const Game& game);

// The catalogue and the definitions above, handed to the window commands.
class AppWindows final : public commands::Windows {
 public:
  std::optional<Game> find_game(std::string_view id) const override;
  shell::WindowDef panel_window(const Game& game) const override;
  shell::WindowDef broadcast_window(const Game& game) const override;
  std::string_view splash_label() const override { return kSplashLabel; }
  std::string_view main_label() const override { return kMainLabel; }
};

}  // namespace velmora::app
