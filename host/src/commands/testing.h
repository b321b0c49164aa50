#pragma once
#include <span>

#include "commands/command.h"

namespace velmora::commands {

// test_log: prints a page's line on the standard output, prefixed with
// "velmora-test: " and the caller's label. Registered only when the
// launcher runs under the functional tests (VELMORA_TEST_SCRIPT).
std::span<const Command> test_commands();

}  // namespace velmora::commands
