#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/command.h"
#include "shell/platform.h"

namespace velmora::commands {

inline constexpr std::string_view kLinkNotAllowed = "Enlace no permitido";
inline constexpr std::string_view kCouldNotOpen = "No se pudo abrir: ";
inline constexpr std::string_view kMailtoPrefix = "mailto:";

// The chat link prefix of this build (a build setting shared with the
// support dialog).
std::string_view chat_prefix();

// Only chat links and new e-mails leave the program; exact, case-sensitive.
bool link_allowed(std::string_view url, std::string_view chat_prefix);

// The support report's system text: product, display version and build,
// with "Windows 10" read as "Windows 11" from build 22000 on; "Windows"
// when the version could not be read at all.
std::string compose_windows(const std::optional<shell::OsVersion>& version);

// open_external, support_info.
std::span<const Command> system_commands();

}  // namespace velmora::commands
