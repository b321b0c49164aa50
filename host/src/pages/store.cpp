/*
 * Turns a request path into a page from a packed store. The constructor reads the blob's index and
 * maps each path to its entry's position; nothing here changes either afterwards. A lookup runs
 * through resolve(), which decodes and trims the request and picks a stored key, then find()
 * inflates that key's entry on every call, with no cache.
 */
#include "pages/store.h"

#include "pages/content_type.h"

namespace velmora::pages {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool is_script(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.ends_with(".js") || name.ends_with(".mjs");
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%41" gives 4 * 16 + 1 = 65, "A". Output is not decoded again, so "%2541" becomes "%41".
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

PageStore::PageStore(std::span<const unsigned char> blob) : index_(read_index(blob)) {
  for (std::size_t i = 0; i < index_.entries.size(); ++i) {
    // For a duplicate path emplace keeps the first position, though size() and paths() still count
    // both entries.
    by_path_.emplace(index_.entries[i].path, i);
  }
}

bool PageStore::contains(std::string_view path) const {
  return by_path_.find(std::string(path)) != by_path_.end();
}

std::vector<std::string> PageStore::paths() const {
  std::vector<std::string> out;
  out.reserve(index_.entries.size());
  for (const auto& e : index_.entries) {
    out.push_back(e.path);
  }
  return out;
}

std::optional<std::string> PageStore::resolve(std::string_view request) const {
  std::string path = percent_decode(request);
  const auto first = path.find_first_not_of('/');
  if (first == std::string::npos) {
    path.clear();
  } else {
    // "/a/b/" has first = 1 and last = 3, so 3 characters remain: "a/b".
    path = path.substr(first, path.find_last_not_of('/') - first + 1);
  }
  if (path.empty()) {
    path = "index.html";
  }
  // A script asked for by name is that script or nothing: a page's index in
  // its place would only fail later as a module of the wrong type.
  if (is_script(path)) {
    return contains(path) ? std::optional<std::string>(path) : std::nullopt;
  }
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    if (contains(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::optional<Page> PageStore::find(std::string_view request) const {
  auto key = resolve(request);
  if (!key) {
    return std::nullopt;
  }
  // at() cannot throw here: resolve() returns only keys that contains() found in this same map.
  const auto& entry = index_.entries[by_path_.at(*key)];
  return Page{*key, content_type_for(*key), inflate_entry(index_, entry)};
}

}  // namespace velmora::pages
