#pragma once
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::update {

// A manifest that cannot be used; what() is the reason.
class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a manifest offers this platform.
struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::string url;        // https only
  std::string signature;  // the minisign signature file's text (decoded)
};

inline constexpr std::size_t kMaxManifestBytes = 1 << 20;

// Reads the manifest JSON: `version`, optional `notes` and `pub_date`, and
// either `platforms`[platform] or top-level `url` and `signature`.
Release parse_manifest(std::string_view json_text, std::string_view platform);

}  // namespace velmora::update
