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

// The chat link prefix and the support e-mail address of this build (build
// settings shared with the support dialog).
std::string_view chat_prefix();
std::string_view support_email();

struct LinkRules {
  std::string_view chat_prefix;
  std::string_view support_email;
};

// Only two kinds of link leave the program, compared exactly and
// case-sensitively:
//   chat prefix + 1 to 15 digits, optionally "?text=" + value;
//   "mailto:" + support address, optionally "?" + subject=/body= (each once).
// Values are URI-component encoded UTF-8 ("%XX" or A-Z a-z 0-9 - _ . ! ~ * ' ( ));
// encoded line breaks and tabs are allowed in a body or text, no other control
// character anywhere, raw or encoded.
bool link_allowed(std::string_view url, const LinkRules& rules);

// The support report's system text: product, display version and build,
// with "Windows 10" read as "Windows 11" from build 22000 on; "Windows"
// when the version could not be read at all.
std::string compose_windows(const std::optional<shell::OsVersion>& version);

// open_external, support_info.
std::span<const Command> system_commands();

}  // namespace velmora::commands
