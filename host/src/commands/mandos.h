#pragma once
#include <functional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/command.h"
#include "mandos/service.h"

namespace velmora::commands {

// The service the mandos commands drive; null turns them off.
void set_mandos(mandos::Service* service);

// Where the service's records go in the launcher: the `mandos` event of the
// panel window that started it.
std::function<void(nlohmann::json)> mandos_events(shell::Shell& shell);

// A window has gone: when it is the panel that started the listener, the
// listener stops.
void mandos_window_closed(std::string_view label);

// mandos_start, mandos_stop, mandos_teams, mandos_mirror, mandos_reset,
// mandos_move, mandos_remove, mandos_press: for a game's panel window only.
std::span<const Command> mandos_commands();

}  // namespace velmora::commands
