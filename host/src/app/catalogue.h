#pragma once
#include <optional>
#include <span>
#include <string_view>

namespace velmora::app {

// The games the host can open windows for. The library page keeps its own,
// richer list.
struct Game {
  std::string_view id;
  std::string_view name;
  bool available;
};

std::span<const Game> catalogue();

// Exact, case-sensitive lookup.
std::optional<Game> find_game(std::string_view id);

}  // namespace velmora::app
