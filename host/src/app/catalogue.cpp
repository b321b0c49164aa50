/*
 * Exposes the game table generated at build time and looks games up by a linear scan, returning a
 * copy.
 */
#include "app/catalogue.h"

#include "catalogue_data.h"  // generated from launcher/catalogue.js

namespace velmora::app {

std::span<const Game> catalogue() {
  return generated::kGames;
}

std::optional<Game> find_game(std::string_view id) {
  for (const auto& game : generated::kGames) {
    if (game.id == id) {
      return game;
    }
  }
  return std::nullopt;
}

}  // namespace velmora::app
