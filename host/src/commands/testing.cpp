/*
 * Writes a page's line to standard output for tests, together with the label of the calling
 * window.
 */
#include "commands/testing.h"

#include <array>
#include <cstdio>
#include <string>

namespace velmora::commands {

namespace {

Outcome test_log(const Call& call) {
  std::string line = "velmora-test: " + std::string(call.caller) + " " + call.text("line");
  // Line breaks become spaces so that one call gives exactly one output line; the flush below
  // makes it visible at once.
  for (auto& c : line) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return Outcome::success();
}

constexpr std::array kLineParams = {Param{"line", 4096}};

const std::array kCommands = {
    Command{"test_log", Run::kNow, kLineParams, test_log},
};

}  // namespace

std::span<const Command> test_commands() {
  return kCommands;
}

}  // namespace velmora::commands
