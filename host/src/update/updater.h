#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "update/http.h"
#include "update/manifest.h"
#include "update/minisign.h"

namespace velmora::update {

// The platform key of this build's packages.
inline constexpr std::string_view kPlatform = "linux-x86_64";

struct Config {
  std::string endpoint;    // https://…/latest.json
  std::string public_key;  // base64 of the minisign public key file
  std::string current_version;
  std::string platform{kPlatform};
  // The program file to replace; empty = the running executable.
  std::filesystem::path target;
  HttpOptions http;  // ca_file is for tests only; verification stays on
  std::uint64_t max_package_bytes = 512ull << 20;
};

// A failed check or install; what() is the text for the page.
class UpdateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kCheckFailed = "No se pudo comprobar si hay actualizaciones: ";

// Fetches the manifest; the release when it is newer than the running
// version, else nullopt. Throws UpdateError (kCheckFailed + reason).
std::optional<Release> check(const Config& config);

// Downloads the release's package beside the program file, checks its
// signature, and renames it over the program file. Throws UpdateError with
// the bare reason; on any failure the program file is as it was and no
// temporary file is left. Returns the path of the new program.
std::filesystem::path install(const Config& config, const Release& release,
                              const Progress& progress);

// The running executable's path.
std::filesystem::path running_executable();

}  // namespace velmora::update
