#pragma once
#include <cstddef>
#include <string_view>

namespace velmora::util {

// Whether the JSON text nests arrays and objects deeper than `limit`. Read
// before parsing, so that a deep value is never built (copying or printing
// one recurses once per level) and the parser needs no callback (nlohmann's
// callback parser slows down with the number of values read). Brackets
// inside strings do not count; an invalid text is left to the parser.
bool json_nested_deeper_than(std::string_view text, std::size_t limit);

}  // namespace velmora::util
