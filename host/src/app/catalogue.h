#pragma once
#include <optional>
#include <span>
#include <string_view>

#include "commands/command.h"

namespace velmora::app {

// The games the host can open windows for, as launcher/catalogue.js lists
// them (read at build time).
using Game = commands::Game;

std::span<const Game> catalogue();

// Exact, case-sensitive lookup.
std::optional<Game> find_game(std::string_view id);

}  // namespace velmora::app
