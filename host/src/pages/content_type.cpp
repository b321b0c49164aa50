/*
 * Finds a content type by cutting the extension from the last part of a path, lowering its case
 * and scanning a fixed table in order. The result is a view of a string literal, so callers may
 * keep it after the path is gone.
 */
#include "pages/content_type.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace velmora::pages {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"json", "application/json; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"md", "text/markdown; charset=utf-8"},
    {"csv", "text/csv; charset=utf-8"},
    {"png", "image/png"},
    {"svg", "image/svg+xml; charset=utf-8"},
    {"webp", "image/webp"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"ico", "image/x-icon"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"ttf", "font/ttf"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"m4a", "audio/mp4"},
}};

}  // namespace

std::string_view content_type_for(std::string_view path) {
  // Only the last segment counts: in "v1.2/readme" the dot belongs to the folder, and the answer
  // is the byte type.
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return "application/octet-stream";
  }
  std::string ext;
  for (const char c : name.substr(dot + 1)) {
    // std::tolower is undefined for negative values, which a plain char may hold, hence the cast.
    ext.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  for (const auto& [known, type] : kTypes) {
    if (ext == known) {
      return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace velmora::pages
