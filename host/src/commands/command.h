#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/platform.h"
#include "shell/shell.h"

namespace velmora::commands {

// A command's answer: a JSON value (null for "nothing") or one error text.
struct Outcome {
  bool ok = true;
  nlohmann::json value;
  std::string error;

  static Outcome success(nlohmann::json v = nullptr) { return {true, std::move(v), {}}; }
  static Outcome failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

// Thrown by a handler to fail with `what()` as the page's error text.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A game the host can open windows for.
struct Game {
  std::string_view id;
  std::string_view name;
  bool available;
};

// The program's games and the windows it makes, as the window commands see
// them; the app implements it.
class Windows {
 public:
  virtual ~Windows() = default;

  // Exact, case-sensitive lookup in the catalogue.
  virtual std::optional<Game> find_game(std::string_view id) const = 0;
  // A game's two windows.
  virtual shell::WindowDef panel_window(const Game& game) const = 0;
  virtual shell::WindowDef broadcast_window(const Game& game) const = 0;
  // Labels of the two start windows.
  virtual std::string_view splash_label() const = 0;
  virtual std::string_view main_label() const = 0;
};

// What handlers reach: the windows, the program's games and window
// definitions, and the operating system.
struct Services {
  shell::Shell& shell;
  shell::Platform& platform;
  const Windows& windows;
};

// A text argument, checked by the dispatcher before the handler runs.
struct Param {
  std::string_view name;
  std::size_t max_bytes;
};

struct Call {
  const nlohmann::json& args;  // an object holding every declared Param as text
  std::string_view caller;     // label of the window that asked
  Services& services;

  const std::string& text(std::string_view name) const {
    return args.at(std::string(name)).get_ref<const std::string&>();
  }
};

enum class Run {
  kNow,   // on the window thread, at once; must not wait
  kTask,  // off the window thread; window work goes back through on_window()
};

struct Command {
  std::string_view name;
  Run run;
  std::span<const Param> params;
  Outcome (*handler)(const Call&);
};

}  // namespace velmora::commands
