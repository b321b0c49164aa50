/*
 * Gives the window commands as one table, with the Spanish texts they fail with; kNotAvailable
 * follows a game's name.
 */
#pragma once
#include <span>

#include "commands/command.h"

namespace velmora::commands {

inline constexpr std::string_view kUnknownGame = "Juego desconocido";
inline constexpr std::string_view kNotAvailable = " todavía no está disponible";

// finish_splash, open_game, open_broadcast, broadcast_to_projector.
std::span<const Command> window_commands();

}  // namespace velmora::commands
