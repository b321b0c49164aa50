#pragma once
#include <string_view>

namespace velmora::pages {

// Content type for a store path, chosen by its extension (case-insensitive).
// Text types carry "; charset=utf-8". Unknown kinds are served as bytes.
std::string_view content_type_for(std::string_view path);

}  // namespace velmora::pages
