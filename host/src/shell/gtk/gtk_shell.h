#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "pages/sound_folder.h"
#include "pages/store.h"
#include "shell/shell.h"

namespace velmora::shell::gtk {

struct ShellOptions {
  std::string app_id;         // names the web view's data folder
  std::string bridge_script;  // run at document start in every page of the origin
  std::string extra_script;   // test runs only: run at document end, when set
  // Script that hands a host event to a page's bridge.
  std::function<std::string(std::string_view, const nlohmann::json&)> event_script;
  const pages::PageStore* store = nullptr;
  // The operator's sound files, served before the store's; none when unset.
  const pages::SoundFolder* sounds = nullptr;
  bool console_to_stdout = false;
};

// GTK 3 windows with one WebKitGTK view each, all on one web context and
// one persistent data folder, serving the page store at velmora://app/.
class GtkShell : public Shell {
 public:
  // Starts GTK; nothing and `error` set when there is no display.
  static std::unique_ptr<GtkShell> create(int& argc, char**& argv, ShellOptions options,
                                          std::string& error);
  ~GtkShell() override;

  std::optional<std::string> create_window(const WindowDef& def) override;
  bool has_window(std::string_view label) const override;
  void show(std::string_view label) override;
  void hide(std::string_view label) override;
  void focus(std::string_view label) override;
  void restore(std::string_view label) override;
  void maximize(std::string_view label) override;
  void close(std::string_view label) override;
  void set_fullscreen(std::string_view label, bool on) override;
  bool is_fullscreen(std::string_view label) const override;
  void when_on_screen(std::string_view label, std::function<void()> done) override;
  void to_other_monitor(std::string_view label) override;
  void on_message(std::function<void(PageMessage)> handler) override;
  void on_closed(std::function<void(std::string_view)> handler) override;
  void run() override;
  void post(std::function<void()> task) override;
  void emit(std::string_view event, const nlohmann::json& payload) override;
  void emit_to(std::string_view label, std::string_view event,
               const nlohmann::json& payload) override;

  struct Impl;
  struct Window;

 private:
  explicit GtkShell(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The page origin every window loads from.
inline constexpr std::string_view kScheme = "velmora";
inline constexpr std::string_view kOrigin = "velmora://app";

// Whether an address is one of our pages; a window or frame goes nowhere
// else (links to the outside go through open_external).
inline bool inside_origin(std::string_view uri) {
  return uri.size() > kOrigin.size() && uri.starts_with(kOrigin) && uri[kOrigin.size()] == '/';
}

}  // namespace velmora::shell::gtk
