/*
 * Checks the content type that content_type_for gives for a path, judged by its extension.
 */
#include <gtest/gtest.h>

#include "pages/content_type.h"

namespace {

TEST(ContentType, ByExtension) {
  // Upper-case extensions must match like lower-case ones. A name with no dot, or with one only in
  // its folder as in dir.v2/file, gets the octet-stream type, and so does zip.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"index.html", "text/html; charset=utf-8"},
      {"games/zbl/panel/panel.css", "text/css; charset=utf-8"},
      {"a/b.js", "text/javascript; charset=utf-8"},
      {"x.json", "application/json; charset=utf-8"},
      {"novedades.txt", "text/plain; charset=utf-8"},
      {"guia.md", "text/markdown; charset=utf-8"},
      {"img/velmo.png", "image/png"},
      {"img/covers/ruidera.svg", "image/svg+xml; charset=utf-8"},
      {"a.webp", "image/webp"},
      {"a.jpg", "image/jpeg"},
      {"a.JPEG", "image/jpeg"},
      {"favicon.ico", "image/x-icon"},
      {"f.woff2", "font/woff2"},
      {"f.woff", "font/woff"},
      {"f.ttf", "font/ttf"},
      {"s.mp3", "audio/mpeg"},
      {"s.WAV", "audio/wav"},
      {"s.ogg", "audio/ogg"},
      {"s.m4a", "audio/mp4"},
      {"LICENSE", "application/octet-stream"},
      {"dir.v2/file", "application/octet-stream"},
      {"archive.zip", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) {
    // The path is printed because every row fails on this same line.
    EXPECT_EQ(velmora::pages::content_type_for(path), type) << path;
  }
}

}  // namespace
