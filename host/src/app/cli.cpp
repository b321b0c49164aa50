/*
 * Turns the argument list into Options in one left-to-right pass that stops at the first bad
 * argument and leaves a Spanish text in error. Of several mode flags the last one wins. Whether
 * --port suits the mode is judged after the loop, so the two flags may come in either order.
 */
#include "app/cli.h"

#include <charconv>

namespace velmora::app {

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
  Options options;
  bool port_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--version") {
      options.mode = Options::Mode::kVersion;
    } else if (arg == "--serve") {
      options.mode = Options::Mode::kServe;
    } else if (arg == "--port") {
      if (i + 1 >= args.size()) {
        error = "falta el número de --port";
        return std::nullopt;
      }
      const std::string& text = args[++i];
      int port = -1;
      // from_chars stops at the first character that is no digit, so end must reach the end of the
      // text: "80a" yields 80 but is refused.
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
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
  if (port_given && options.mode != Options::Mode::kServe) {
    error = "--port solo sirve con --serve";
    return std::nullopt;
  }
  return options;
}

}  // namespace velmora::app
