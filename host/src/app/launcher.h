#pragma once

namespace velmora::app {

// Starts the native windows and runs until the last one closes; returns the
// process exit code.
int run_launcher(int argc, char** argv);

}  // namespace velmora::app
