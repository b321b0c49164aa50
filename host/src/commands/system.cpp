/*
 * Opens the few external links the program allows and describes the computer for support.
 * open_external passes a URL to the platform only after link_allowed() has matched its base
 * against the build's settings and query_allowed() has checked each field. Field values are
 * decoded first and then tested as text, so an encoded character is judged by what it stands for.
 * support_info takes the computer name and the system version from the platform, and
 * compose_windows() makes one line of the version. Nothing here keeps state between calls.
 */
#include "commands/system.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "build_config.h"

namespace velmora::commands {

namespace {

// An optional "+" and decimal digits only, within 32 bits.
std::optional<std::uint32_t> build_number(std::string_view text) {
  // from_chars() does not accept a plus sign, so one is removed first. "+22631" gives 22631, while
  // "+", "++5", "-5" and "22631.1" give nothing.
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

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  // Setting bit 0x20 makes the letter lower-case: 'F' (0x46) becomes 'f' (0x66), and 'f' - 'a' +
  // 10 is 15. The character must have passed is_hex().
  return (c | 0x20) - 'a' + 10;
}

// What encodeURIComponent leaves as it is.
bool unreserved(char c) {
  constexpr std::string_view kMarks = "-_.!~*'()";
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         kMarks.find(c) != std::string_view::npos;
}

// Decodes an encoded value; nothing when it is not in encoded form.
std::optional<std::string> decode_component(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%') {
      // Both digits must exist before they are read: "%4" at the end is refused, while "%0A" gives
      // 0 * 16 + 10, a line break.
      if (i + 2 >= value.size() || !is_hex(value[i + 1]) || !is_hex(value[i + 2])) {
        return std::nullopt;
      }
      out.push_back(static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2])));
      i += 2;
    } else if (unreserved(value[i])) {
      out.push_back(value[i]);
    } else {
      // Raw spaces, "+", "=", "#" and "?" end here, so these must arrive encoded; a second "=" in
      // a pair therefore fails as well.
      return std::nullopt;
    }
  }
  return out;
}

// Valid UTF-8 without control characters (C0, DEL, C1); line breaks and
// tabs only where `lines` allows them.
bool clean_text(std::string_view text, bool lines) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    std::uint32_t point = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07U;
    } else if (lead >= 0xE0) {
      length = 3;
      point = lead & 0x0FU;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      point = lead & 0x1FU;
    } else if (lead >= 0x80) {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its further bytes are read.
    if (length > text.size() - i) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0U) != 0x80U) {
        return false;
      }
      point = (point << 6U) | (next & 0x3FU);
    }
    // The smallest code point for each sequence length, indexed by length. Without it a longer
    // spelling could carry a character that has a shorter one: E0 80 8A decodes to 0x0A, which is
    // below 0x800 and refused.
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    // The test is on the decoded code point, so the two bytes C2 85 count as the control character
    // 0x85.
    const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F);
    if (control && !(lines && (point == '\n' || point == '\r' || point == '\t'))) {
      return false;
    }
    i += length;
  }
  return true;
}

struct Field {
  std::string_view name;
  bool lines;  // may hold line breaks
};

// "name=value&..." with each name from `fields` at most once.
bool query_allowed(std::string_view query, std::span<const Field> fields) {
  std::vector<std::string_view> seen;
  while (true) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    // An empty piece has no "=", so a bare "?" at the end of a link, a doubled "&" and a trailing
    // "&" are all refused. An empty value, as in "text=", is accepted.
    if (eq == std::string_view::npos) {
      return false;
    }
    const auto name = pair.substr(0, eq);
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [name](const Field& f) { return f.name == name; });
    // Names are compared as written, without decoding, and may come in any order; "body=a&body=b"
    // fails at the second name.
    if (field == fields.end() || std::find(seen.begin(), seen.end(), name) != seen.end()) {
      return false;
    }
    seen.push_back(name);
    const auto value = decode_component(pair.substr(eq + 1));
    if (!value || !clean_text(*value, field->lines)) {
      return false;
    }
    if (amp == std::string_view::npos) {
      return true;
    }
    query.remove_prefix(amp + 1);
  }
}

bool phone_digits(std::string_view text) {
  return !text.empty() && text.size() <= 15 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Outcome open_external(const Call& call) {
  const auto& url = call.text("url");
  // The URL is checked and opened as the same text; the decoded values serve the check only.
  if (!link_allowed(url, {chat_prefix(), support_email()})) {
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

std::string_view support_email() {
  return VELMORA_SUPPORT_EMAIL;
}

bool link_allowed(std::string_view url, const LinkRules& rules) {
  static constexpr std::array kChatFields = {Field{"text", true}};
  static constexpr std::array kMailFields = {Field{"subject", false}, Field{"body", true}};
  // Only the first "?" splits the link. For "mailto:" plus the address plus
  // "?subject=Hola&body=a%0Ab", the base must equal the address exactly and both fields pass; with
  // "%0A" in the subject the link is refused.
  const auto mark = url.find('?');
  const auto base = url.substr(0, mark);
  std::span<const Field> fields;
  // An empty setting turns its kind of link off. Without this test an empty chat prefix would
  // match any base, and bare digits would count as a link.
  if (!rules.chat_prefix.empty() && base.starts_with(rules.chat_prefix) &&
      phone_digits(base.substr(rules.chat_prefix.size()))) {
    fields = kChatFields;
  } else if (!rules.support_email.empty() && base.starts_with(kMailtoPrefix) &&
             base.substr(kMailtoPrefix.size()) == rules.support_email) {
    fields = kMailFields;
  } else {
    return false;
  }
  return mark == std::string_view::npos || query_allowed(url.substr(mark + 1), fields);
}

std::string compose_windows(const std::optional<shell::OsVersion>& version) {
  if (!version) {
    return "Windows";
  }
  std::string product = version->product;
  const auto build = build_number(version->build);
  // A build that is not a number leaves the product name as reported, and its text still appears
  // in the result.
  if (build && *build >= 22000) {
    constexpr std::string_view kTen = "Windows 10";
    if (const auto at = product.find(kTen); at != std::string::npos) {
      product.replace(at, kTen.size(), "Windows 11");
    }
  }
  // "Windows 10 Pro", "23H2" and "22631" give "Windows 11 Pro 23H2 (build 22631)". Trimming
  // removes the leading space left by an empty product.
  return trimmed(product + " " + version->display_version + " (build " + version->build + ")");
}

std::span<const Command> system_commands() {
  return kCommands;
}

}  // namespace velmora::commands
