/*
 * Turns the arguments into an Options in one pass from left to right, or into a Spanish error text
 * and an empty result. Each mode flag overwrites the one before, so the last wins; whether --port
 * fits the mode is judged after the loop.
 */
#include "app/cli.h"

#include <charconv>

namespace velmora::app {

const char* const kHelp =
    "uso: velmora [--version | --help | --serve [--port N]]\n"
    "\n"
    "Sin opciones abre el lanzador de juegos: la biblioteca, y desde ella el panel\n"
    "de control y el broadcast de cada juego.\n"
    "\n"
    "  --serve       modo navegador: sirve las mismas páginas en http://127.0.0.1\n"
    "                (solo en este equipo) y escribe la dirección que abrir\n"
    "  --port N      el puerto del modo navegador (8765 si no se da; 0: uno libre)\n"
    "  --version     escribe la versión\n"
    "  -h, --help    esta ayuda\n";

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
  Options options;
  bool port_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.mode = Options::Mode::kHelp;
    } else if (arg == "--version") {
      options.mode = Options::Mode::kVersion;
    } else if (arg == "--serve") {
      options.mode = Options::Mode::kServe;
    } else if (arg == "--port") {
      if (i + 1 >= args.size()) {
        error = "falta el número de --port";
        return std::nullopt;
      }
      // Takes the next argument whatever it looks like, so "--port --serve" fails as a bad port,
      // not as a missing one.
      const std::string& text = args[++i];
      int port = -1;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
      // from_chars stops at the first character that is no digit, so the end check refuses "80a";
      // empty or overflowing text shows in ec.
      if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        error = "puerto no válido: " + text;
        return std::nullopt;
      }
      options.port = port;
      port_given = true;
    } else {
      error = "opción desconocida: " + arg;
      return std::nullopt;
    }
  }
  // "--port 9000 --serve" passes, but "--serve --port 9000 --help" fails, as help was the last
  // mode.
  if (port_given && options.mode != Options::Mode::kServe) {
    error = "--port solo sirve con --serve";
    return std::nullopt;
  }
  return options;
}

}  // namespace velmora::app
