#include "app/bridge.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "util/json_nesting.h"

// Bounds of bridge.js, placed in the binary by velmora_bridge_js.S (.incbin).
extern "C" const char velmora_bridge_js_begin[];
extern "C" const char velmora_bridge_js_end[];

namespace velmora::app {

namespace {

using nlohmann::json;

// Window operations arrive as their own message kind, so they can never be
// invoked as commands by name. They act on the sender's own window, and are
// refused here, once, when it has none. Nothing when the answer comes later.
std::optional<commands::Outcome> window_operation(
    shell::Shell& shell, const std::string& label, const json& message,
    const std::function<void(const commands::Outcome&)>& answer) {
  if (!shell.has_window(label)) {
    return commands::Outcome::failure(std::string(commands::kWindowGone));
  }
  const auto op = message.find("op");
  if (op == message.end() || !op->is_string()) {
    return commands::Outcome::failure(std::string(commands::kBadArguments));
  }
  const auto& name = op->get_ref<const std::string&>();
  if (name == "isFullscreen") {
    return commands::Outcome::success(shell.is_fullscreen(label));
  }
  if (name == "setFullscreen") {
    const auto on = message.find("on");
    if (on == message.end() || !on->is_boolean()) {
      return commands::Outcome::failure(std::string(commands::kBadArguments));
    }
    shell.set_fullscreen(label, on->get<bool>());
    return commands::Outcome::success();
  }
  if (name == "focus") {
    shell.focus(label);
    return commands::Outcome::success();
  }
  if (name == "painted") {
    // Answered later, once the window's page is on the screen.
    shell.when_on_screen(label, [answer] { answer(commands::Outcome::success()); });
    return std::nullopt;
  }
  if (name == "close") {
    // After the answer: the page that asked goes away with its window.
    shell.post([&shell, label] { shell.close(label); });
    return commands::Outcome::success();
  }
  return commands::Outcome::failure(std::string(commands::kUnknownCommand));
}

void replace_all(std::string& text, std::string_view from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string js_literal(const json& value) {
  auto text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  // Line and paragraph separators are valid JSON but end a line in older
  // script parsers; escape them.
  replace_all(text, "\u2028", "\\u2028");
  replace_all(text, "\u2029", "\\u2029");
  return text;
}

}  // namespace

std::string bridge_script(std::string_view version, std::string_view chat_prefix,
                          std::string_view support_email) {
  std::string script(velmora_bridge_js_begin,
                     static_cast<std::size_t>(velmora_bridge_js_end - velmora_bridge_js_begin));
  // The placeholders are quoted so that the file itself is a valid script.
  replace_all(script, "'@VERSION@'", js_literal(version));
  replace_all(script, "'@CHAT_PREFIX@'", js_literal(chat_prefix));
  replace_all(script, "'@SUPPORT_EMAIL@'", js_literal(support_email));
  return script;
}

std::string event_script(std::string_view event, const json& payload) {
  return "window.velmora && window.velmora.__deliver(" + js_literal(event) + ", " +
         js_literal(payload) + ");";
}

std::string reply_text(const commands::Outcome& outcome) {
  const json reply = outcome.ok ? json{{"ok", true}, {"value", outcome.value}}
                                : json{{"ok", false}, {"error", outcome.error}};
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

void handle_message(commands::Dispatcher& dispatcher, shell::Shell& shell,
                    shell::PageMessage message) {
  // Answers once: a late second answer (after a failure to start a task)
  // is dropped.
  struct Pending {
    std::function<void(std::string)> reply;
    std::atomic<bool> answered{false};
  };
  auto pending = std::make_shared<Pending>();
  pending->reply = std::move(message.reply);
  auto answer = [pending](const commands::Outcome& outcome) {
    if (!pending->answered.exchange(true)) {
      pending->reply(reply_text(outcome));
    }
  };
  json parsed;
  if (util::json_nested_deeper_than(message.text, kMaxNesting)) {
    answer(commands::Outcome::failure(std::string(commands::kBadArguments)));
    return;
  }
  try {
    parsed = json::parse(message.text);
  } catch (const json::exception&) {
    answer(commands::Outcome::failure(std::string(commands::kBadArguments)));
    return;
  }
  const auto kind = parsed.is_object() ? parsed.find("t") : parsed.end();
  if (!parsed.is_object() || kind == parsed.end() || !kind->is_string()) {
    answer(commands::Outcome::failure(std::string(commands::kBadArguments)));
    return;
  }
  if (*kind == "window") {
    if (auto outcome = window_operation(shell, message.label, parsed, answer)) {
      answer(*outcome);
    }
    return;
  }
  if (*kind != "invoke") {
    answer(commands::Outcome::failure(std::string(commands::kBadArguments)));
    return;
  }
  const auto name = parsed.find("name");
  if (name == parsed.end() || !name->is_string()) {
    answer(commands::Outcome::failure(std::string(commands::kUnknownCommand)));
    return;
  }
  static const json kNoArguments;
  const auto args = parsed.find("args");
  try {
    dispatcher.dispatch(message.label, name->get_ref<const std::string&>(),
                        args == parsed.end() ? kNoArguments : *args, answer);
  } catch (const std::exception& e) {
    answer(commands::Outcome::failure(std::string(commands::kInternalError) + e.what()));
  }
}

}  // namespace velmora::app
