#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"
#include "update/updater.h"

namespace velmora::commands {

inline constexpr std::string_view kNoPendingUpdate = "No hay ninguna actualización pendiente";
inline constexpr std::string_view kInstallFailed = "No se pudo instalar la actualización: ";
inline constexpr std::string_view kProgressEvent = "update-progress";
inline constexpr std::string_view kNotReplaceable =
    "este programa no se puede reemplazar desde aquí; actualízalo con el gestor de paquetes de "
    "tu sistema";

// The updater settings of this build (endpoint and key fixed at build time).
update::Config build_update_config(std::string_view current_version);

// Sets the settings the commands use and empties the pending slot (start-up).
void start_updates(update::Config config);
// Replaces the settings only (tests pointing at a local server).
void set_update_config(update::Config config);

// The program is closing: a running check or download stops, an install
// that has not yet replaced the program fails, and nothing restarts.
void stop_updates();

// Removes what an unfinished install left beside the program file (start-up,
// off the window thread); how many files.
int remove_update_leftovers();

// Windows closed when an installed update restarts the program.
void set_program_windows(std::vector<std::string> labels);

// After the window loop has ended: the program to start in this one's
// place, when an update was installed.
std::optional<std::filesystem::path> take_restart();

// update_check, update_pending, update_install.
std::span<const Command> update_commands();

}  // namespace velmora::commands
