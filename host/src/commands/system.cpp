#include "commands/system.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "build_config.h"

namespace velmora::commands {

namespace {

// An optional "+" and decimal digits only, within 32 bits.
std::optional<std::uint32_t> build_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

Outcome open_external(const Call& call) {
  const auto& url = call.text("url");
  if (!link_allowed(url, chat_prefix())) {
    return Outcome::failure(std::string(kLinkNotAllowed));
  }
  if (auto error = call.services.platform.open_url(url)) {
    return Outcome::failure(std::string(kCouldNotOpen) + *error);
  }
  return Outcome::success();
}

Outcome support_info(const Call& call) {
  auto& platform = call.services.platform;
  return Outcome::success({
      {"equipo", platform.computer_name()},
      {"windows", compose_windows(platform.os_version())},
  });
}

// Long enough for a support message in a chat link or a mail body.
constexpr std::array kUrlParams = {Param{"url", 64 * 1024}};

const std::array kCommands = {
    Command{"open_external", Run::kNow, kUrlParams, open_external},
    Command{"support_info", Run::kNow, {}, support_info},
};

}  // namespace

std::string_view chat_prefix() {
  return VELMORA_CHAT_PREFIX;
}

bool link_allowed(std::string_view url, std::string_view prefix) {
  return (!prefix.empty() && url.starts_with(prefix)) || url.starts_with(kMailtoPrefix);
}

std::string compose_windows(const std::optional<shell::OsVersion>& version) {
  if (!version) {
    return "Windows";
  }
  std::string product = version->product;
  const auto build = build_number(version->build);
  if (build && *build >= 22000) {
    constexpr std::string_view kTen = "Windows 10";
    if (const auto at = product.find(kTen); at != std::string::npos) {
      product.replace(at, kTen.size(), "Windows 11");
    }
  }
  return trimmed(product + " " + version->display_version + " (build " + version->build + ")");
}

std::span<const Command> system_commands() {
  return kCommands;
}

}  // namespace velmora::commands
