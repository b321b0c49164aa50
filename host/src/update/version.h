#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::update {

// The first three dot-separated numbers; a missing or non-numeric part is 0.
using Version = std::array<std::uint32_t, 3>;

// nullopt when a part is all digits but does not fit (a hostile
// "99999999999999999999.0.0" must not wrap around into an old version).
std::optional<Version> parse_version(std::string_view text);

// <0, 0 or >0 as `a` is older than, equal to or newer than `b`; an
// unreadable version counts as 0.0.0.
int compare_versions(std::string_view a, std::string_view b);

}  // namespace velmora::update
