#pragma once
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/command.h"
#include "commands/tasks.h"

namespace velmora::commands {

// Error texts of the dispatcher itself (the commands have their own).
inline constexpr std::string_view kUnknownCommand = "Comando desconocido";
inline constexpr std::string_view kBadArguments = "Argumentos no válidos";
inline constexpr std::string_view kBadArgument = "Argumento no válido: ";
inline constexpr std::string_view kInternalError = "Error interno: ";
// The window a call concerns is not there (any more).
inline constexpr std::string_view kWindowGone = "Error interno: la ventana ya no existe";

// Looks commands up by name, checks their argument record, runs them now or
// as a task, and answers every call exactly once.
class Dispatcher {
 public:
  using Reply = std::function<void(Outcome)>;

  Dispatcher(Services& services, TaskRunner& tasks) : services_(services), tasks_(tasks) {}

  // Adds a group's table; a name already present is a programming error.
  void add(std::span<const Command> table);
  bool has(std::string_view name) const;

  // Called on the window thread. `reply` runs on the window thread: at once
  // for commands that run now, posted back for tasks.
  void dispatch(std::string caller, std::string_view name, const nlohmann::json& args, Reply reply);

 private:
  Services& services_;
  TaskRunner& tasks_;
  std::map<std::string, Command, std::less<>> table_;
};

// Checks `args` against `params`; the error text when it does not fit.
std::optional<std::string> check_arguments(std::span<const Param> params,
                                           const nlohmann::json& args);

}  // namespace velmora::commands
