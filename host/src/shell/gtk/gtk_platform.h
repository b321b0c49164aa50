#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/platform.h"
#include "shell/shell.h"
#include "util/pacer.h"

namespace velmora::shell::gtk {

// os-release(5) fields: KEY=value lines, values bare or quoted.
std::map<std::string, std::string> parse_os_release(std::string_view text);

// The support report's version parts on Linux: NAME, VERSION_ID, and
// BUILD_ID or else the kernel release.
OsVersion os_version_from(const std::map<std::string, std::string>& fields,
                          std::string_view kernel_release);

// What open_url says past its pace: at most kLinksAtOnce links every kLinksWindow.
inline constexpr std::string_view kTooManyLinks =
    "se abrieron demasiados enlaces seguidos; espera unos segundos";
inline constexpr std::size_t kLinksAtOnce = 4;
inline constexpr std::chrono::seconds kLinksWindow{10};

// GTK's Save dialog, xdg-open, the host name and os-release.
class GtkPlatform : public Platform {
 public:
  explicit GtkPlatform(Shell& shell);
  ~GtkPlatform() override;

  SaveChoice ask_save(const SaveRequest& request) override;
  std::optional<std::string> open_url(const std::string& url) override;
  std::string computer_name() override;
  std::optional<OsVersion> os_version() override;

  // On the window thread, once the loop has ended: cancels open dialogs so
  // no task waits for them.
  void shutdown();

  struct Dialogs;

 private:
  Shell& shell_;
  std::shared_ptr<Dialogs> dialogs_;
  util::Pacer links_{kLinksAtOnce, kLinksWindow};  // open_url runs on the window thread
};

}  // namespace velmora::shell::gtk
