/*
 * Routes a call from its name to a handler and turns whatever happens into one Outcome. dispatch()
 * looks the name up, checks the arguments, then either runs the handler at once or submits it as a
 * task whose answer is posted back through the shell. Both ways run the handler through
 * run_guarded, so exceptions become error texts.
 */
#include "commands/dispatcher.h"

#include <exception>
#include <future>
#include <memory>
#include <stdexcept>

namespace velmora::commands {

namespace {

Outcome run_guarded(const Command& command, const Call& call) {
  // The order of the handlers matters: CommandError and future_error both derive from
  // std::exception, so the general clause has to come after them or it would take their cases.
  try {
    return command.handler(call);
  } catch (const CommandError& e) {
    return Outcome::failure(e.what());
  } catch (const std::future_error&) {
    // The window thread ended while the command waited on it.
    return Outcome::failure(std::string(kWindowGone));
  } catch (const std::exception& e) {
    return Outcome::failure(std::string(kInternalError) + e.what());
  } catch (...) {
    return Outcome::failure(std::string(kInternalError) + "excepción desconocida");
  }
}

// Names come from pages; echo only short ones.
std::string unknown_text(std::string_view name) {
  std::string text(kUnknownCommand);
  // An unknown "foo" answers "Comando desconocido: foo"; a name of 65 bytes gets the bare text.
  if (!name.empty() && name.size() <= 64) {
    text += ": ";
    text += name;
  }
  return text;
}

}  // namespace

void Dispatcher::add(std::span<const Command> table) {
  for (const auto& command : table) {
    if (!table_.emplace(std::string(command.name), command).second) {
      throw std::logic_error("duplicate command " + std::string(command.name));
    }
  }
}

bool Dispatcher::has(std::string_view name) const {
  return table_.find(name) != table_.end();
}

// Reports the first parameter that does not fit. Sizes count bytes, not characters, and entries
// that no Param declares are ignored.
std::optional<std::string> check_arguments(std::span<const Param> params,
                                           const nlohmann::json& args) {
  if (!args.is_object()) {
    return std::string(kBadArguments);
  }
  for (const auto& param : params) {
    const auto it = args.find(std::string(param.name));
    const std::string name = "«" + std::string(param.name) + "»";
    if (it == args.end() || !it->is_string()) {
      return std::string(kBadArgument) + name + " debe ser un texto";
    }
    if (it->get_ref<const std::string&>().size() > param.max_bytes) {
      return std::string(kBadArgument) + name + " es demasiado largo";
    }
  }
  return std::nullopt;
}

void Dispatcher::dispatch(std::string caller, std::string_view name, const nlohmann::json& args,
                          Reply reply) {
  const auto it = table_.find(name);
  if (it == table_.end()) {
    reply(Outcome::failure(unknown_text(name)));
    return;
  }
  const Command& command = it->second;
  // No arguments at all reads as an empty record.
  static const nlohmann::json kEmptyRecord = nlohmann::json::object();
  const nlohmann::json& record = args.is_null() ? kEmptyRecord : args;
  if (auto error = check_arguments(command.params, record)) {
    reply(Outcome::failure(std::move(*error)));
    return;
  }
  if (command.run == Run::kNow) {
    reply(run_guarded(command, Call{record, caller, services_}));
    return;
  }
  // The task owns copies of everything it reads; the reply goes back to the
  // window thread (and is dropped if that thread has ended).
  auto shared_reply = std::make_shared<Reply>(std::move(reply));
  // command is captured by reference into table_, whose map nodes stay put when others are added.
  // args and caller belong to the calling side, so the task holds its own copies.
  tasks_.submit([this, &command, record = nlohmann::json(record), caller = std::move(caller),
                 shared_reply] {
    auto outcome = std::make_shared<Outcome>(run_guarded(command, Call{record, caller, services_}));
    // The outcome sits behind a shared pointer, so copying the posted closure never copies the
    // answer itself.
    services_.shell.post([shared_reply, outcome] { (*shared_reply)(std::move(*outcome)); });
  });
}

}  // namespace velmora::commands
