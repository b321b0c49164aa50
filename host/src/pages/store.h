#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pages/format.h"

namespace velmora::pages {

// Decodes %XX escapes; a malformed escape stays as written.
std::string percent_decode(std::string_view text);

struct Page {
  std::string path;  // the store key that answered
  std::string_view content_type;
  std::vector<unsigned char> bytes;
};

// Read-only view over a packed store. Paths are map keys, never file names,
// so "../" can only ever miss.
class PageStore {
 public:
  explicit PageStore(std::span<const unsigned char> blob);

  // The store compiled into the program.
  static const PageStore& embedded();

  // The key a request resolves to: percent-decoded, "/" trimmed at both ends,
  // then as is, + ".html", + "/index.html", then "index.html". A script
  // (".js", ".mjs") resolves only to itself.
  std::optional<std::string> resolve(std::string_view request) const;

  // Resolves and inflates; nothing when even "index.html" is missing.
  std::optional<Page> find(std::string_view request) const;

  bool contains(std::string_view path) const;
  std::size_t size() const { return index_.entries.size(); }
  std::vector<std::string> paths() const;

 private:
  StoreIndex index_;
  std::unordered_map<std::string, std::size_t> by_path_;
};

}  // namespace velmora::pages
