#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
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
  // The check ends by then, whatever the server does: the splash waits for it.
  std::chrono::milliseconds check_deadline{8000};
  // A package that comes slower than this over the window fails.
  std::uint64_t min_package_bytes_per_second = 1024;
  long package_rate_window_seconds = 30;
};

// A failed check or install; what() is the text for the page.
class UpdateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kCheckFailed = "No se pudo comprobar si hay actualizaciones: ";

// The trusted comment a package's signature must carry, e.g.
// "velmora 1.2.0 linux-x86_64": only the key's owner can write it, so the
// version and the platform the manifest names are the package's own.
std::string signed_comment(std::string_view version, std::string_view platform);

// Ends the transfers and installs of a program that is closing. Once asked,
// checks and installs fail and a running install stops, unless it has
// already replaced the program.
class Stopper {
 public:
  void request();
  bool requested() const { return requested_.load(); }
  // Runs `step` unless a stop was asked for; request() waits until it is
  // done, so the stop comes either before it or after it.
  bool unless_requested(const std::function<void()>& step);
  void reset();  // a new start

 private:
  std::mutex mutex_;
  std::atomic<bool> requested_{false};
};

// Fetches the manifest (within config.check_deadline); the release when it
// is newer than the running version and its signature's trusted comment
// names that version and this platform, else nullopt. Throws UpdateError
// (kCheckFailed + reason).
std::optional<Release> check(const Config& config, const Stopper* stopper = nullptr);

// Whether this user may replace the program file (write it and its folder);
// false for one installed by the system's package manager.
bool can_replace(const Config& config);

// Downloads the release's package beside the program file, checks its
// signature and trusted comment, and renames it over the program file.
// Throws UpdateError with the bare reason; on any failure the program file
// is as it was and no temporary file is left. Returns the path of the new
// program.
std::filesystem::path install(const Config& config, const Release& release,
                              const Progress& progress, Stopper* stopper = nullptr);

// Removes the temporary package files that an install which did not finish
// (a crash, a power cut) left beside the program file; files that a running
// install holds are left alone. Returns how many were removed.
int remove_leftovers(const Config& config);

// The running executable's path.
std::filesystem::path running_executable();

}  // namespace velmora::update
