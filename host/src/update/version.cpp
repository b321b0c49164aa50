/*
 * Reads up to three dotted numbers and orders versions by them, part by part as std::array
 * compares, so 1.10.0 ranks above 1.9.9.
 */
#include "update/version.h"

#include <charconv>

namespace velmora::update {

std::optional<Version> parse_version(std::string_view text) {
  Version version{0, 0, 0};
  for (auto& part : version) {
    const auto dot = text.find('.');
    const auto piece = text.substr(0, dot);
    // Without another dot the rest becomes empty, so later parts stay 0: "1.2" gives {1, 2, 0}. A
    // fourth part is not read.
    text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (piece.empty() || piece.find_first_not_of("0123456789") != std::string_view::npos) {
      continue;  // non-numeric: 0
    }
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), part);
    if (error != std::errc{} || end != piece.data() + piece.size()) {
      return std::nullopt;
    }
  }
  return version;
}

int compare_versions(std::string_view a, std::string_view b) {
  const auto left = parse_version(a).value_or(Version{0, 0, 0});
  const auto right = parse_version(b).value_or(Version{0, 0, 0});
  return left < right ? -1 : (right < left ? 1 : 0);
}

}  // namespace velmora::update
