#include "app/launcher.h"

#include <iostream>

namespace velmora::app {

int run_launcher(int /*argc*/, char** /*argv*/) {
  std::cerr << "no se pudo iniciar el launcher: las ventanas nativas aún no están disponibles\n";
  return 1;
}

}  // namespace velmora::app
