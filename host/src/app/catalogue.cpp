#include "app/catalogue.h"

#include <array>

namespace velmora::app {

namespace {
constexpr std::array kGames = {
    Game{"zbl", "Zumbalo", true},
    Game{"blr", "Baulero", false},
    Game{"rdj", "Rondaja", false},
};
}  // namespace

std::span<const Game> catalogue() {
  return kGames;
}

std::optional<Game> find_game(std::string_view id) {
  for (const auto& game : kGames) {
    if (game.id == id) {
      return game;
    }
  }
  return std::nullopt;
}

}  // namespace velmora::app
