#pragma once
#include <optional>
#include <string>
#include <vector>

namespace velmora::app {

struct Options {
  enum class Mode { kLauncher, kServe, kVersion } mode = Mode::kLauncher;
  std::optional<int> port;  // unset = the default port; 0 = any free port
};

// Parses the command line; nothing (and `error` set) when it is not valid.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

}  // namespace velmora::app
