#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/command.h"

namespace velmora::commands {

inline constexpr std::string_view kSaveTitle = "Guardar archivo";
inline constexpr std::string_view kCouldNotSave = "No se pudo guardar: ";
inline constexpr std::string_view kInvalidPath = "Ruta no válida: ";

// The dialog request for a proposed name: the name without any folder part
// (the page proposes a name, never a place) and one filter when the text
// after its last dot is a usable extension.
shell::SaveRequest save_request_for(std::string_view name);

// Creates or replaces `path` with exactly `contents`; the system's reason on
// failure.
std::optional<std::string> write_text_file(const std::string& path, std::string_view contents);

// save_text_file.
std::span<const Command> file_commands();

}  // namespace velmora::commands
