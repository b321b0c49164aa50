#pragma once
#include <optional>
#include <string>
#include <vector>

namespace velmora::app {

struct Options {
  enum class Mode { kLauncher, kServe, kVersion, kHelp } mode = Mode::kLauncher;
  std::optional<int> port;  // unset = the default port; 0 = any free port
};

// What --help prints; its first line is the usage an invalid line repeats.
extern const char* const kHelp;

// Parses the command line; nothing (and `error` set) when it is not valid.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

}  // namespace velmora::app
