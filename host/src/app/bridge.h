#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/command.h"
#include "commands/dispatcher.h"
#include "shell/shell.h"

namespace velmora::app {

// The name of the script message handler the bridge posts to.
inline constexpr std::string_view kMessageHandler = "velmora";

// How deep a bridge message may nest arrays and objects; commands take flat
// records, so this is generous.
inline constexpr std::size_t kMaxNesting = 32;

// The page side of the bridge (bridge.js, embedded at build time), run at
// document start in every page: defines `window.velmora`.
std::string bridge_script(std::string_view version, std::string_view chat_prefix,
                          std::string_view support_email);

// Script that hands a host event to the page's listeners.
std::string event_script(std::string_view event, const nlohmann::json& payload);

// The answer text a page's bridge reads back.
std::string reply_text(const commands::Outcome& outcome);

// Handles one bridge message: a command for the dispatcher or an operation
// on the sender's own window. Answers exactly once, whatever the text holds.
void handle_message(commands::Dispatcher& dispatcher, shell::Shell& shell,
                    shell::PageMessage message);

}  // namespace velmora::app
