#pragma once
#include <optional>
#include <string>

namespace velmora::shell {

// What a Save dialog is asked to offer.
struct SaveRequest {
  std::string title;
  std::string name;                   // proposed file name, no folder part
  std::optional<std::string> filter;  // one file type by extension, e.g. "csv"
};

// What the user did with it.
struct SaveChoice {
  enum class Kind { kCancelled, kChosen, kInvalid } kind = Kind::kCancelled;
  std::string path;    // kChosen: a local file path
  std::string reason;  // kInvalid: why the chosen entry is not a file path
};

// The operating system's version, in the three parts the support report
// composes.
struct OsVersion {
  std::string product;
  std::string display_version;
  std::string build;
};

// Operating-system services the commands use besides windows. One
// implementation per platform, next to its window shell.
class Platform {
 public:
  virtual ~Platform() = default;

  // Shows the Save dialog and waits for the user. Called off the window
  // thread; blocks only the caller.
  virtual SaveChoice ask_save(const SaveRequest& request) = 0;

  // Starts the system's URL handler with `url` and does not wait; the
  // system's reason when it cannot be started.
  virtual std::optional<std::string> open_url(const std::string& url) = 0;

  // The computer's name, empty when unknown.
  virtual std::string computer_name() = 0;

  // The system's version; nothing when it cannot be read at all.
  virtual std::optional<OsVersion> os_version() = 0;
};

}  // namespace velmora::shell
