#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::shell {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// One top-level window: what the backend needs to make it. Sizes are logical
// pixels.
struct WindowDef {
  std::string label;
  std::string page;  // page-store path, loaded at the shell's origin
  std::string title;
  Size size;
  std::optional<Size> min_size;
  bool centered = false;
  bool resizable = true;
  bool decorated = true;
  bool always_on_top = false;
  bool visible = true;
  bool maximized = false;
  bool zoom_keys = false;  // Ctrl+"+", Ctrl+"-", Ctrl+"0" zoom the page
  // The page's own background ("#rrggbb"), shown by the window and its view
  // until the page has drawn; empty for the system's.
  std::string background;
  // A hidden window shown and focused when this one closes, so that closing
  // it never leaves the program running with nothing on screen.
  std::string reveal_on_close;
  // A visible window that comes on screen only once its page has drawn its
  // first frame (at the latest after a few seconds), never as a plain colour.
  bool shown_when_drawn = false;
  // Drawn through the compositor, with layers of its own for what moves.
  // Otherwise the page is painted straight into the window's picture: no
  // compositor buffers or layer stores, for a page that hardly moves.
  bool composited = true;
  // A window shown beside another (the broadcast beside its panel): placed
  // on a monitor other than the companion's, and its monitor, full-screen
  // state and frame kept in `placement_file` for the next open.
  std::string companion;
  std::string placement_file;
};

// A message from a page's bridge: which window sent it, and its JSON text.
// `reply` takes the JSON answer text; it may be called from any thread and
// at most once.
struct PageMessage {
  std::string label;
  std::string text;
  std::function<void(std::string)> reply;
};

// The window system, seen by the rest of the host. Window operations must be
// called on the window thread; `post` and `emit` may be called from any
// thread. Operations on a label that has no window do nothing.
// A window whose page's process ends loads its page again by itself (show
// and focus do it at once) and then delivers "view-recovered" to that page.
class Shell {
 public:
  virtual ~Shell() = default;

  // Makes the window and starts loading its page; the error text of the
  // window system when it cannot be made. Labels are unique.
  virtual std::optional<std::string> create_window(const WindowDef& def) = 0;
  virtual bool has_window(std::string_view label) const = 0;
  virtual void show(std::string_view label) = 0;
  virtual void hide(std::string_view label) = 0;
  virtual void focus(std::string_view label) = 0;
  virtual void restore(std::string_view label) = 0;  // un-minimise
  virtual void maximize(std::string_view label) = 0;
  virtual void close(std::string_view label) = 0;
  virtual void set_fullscreen(std::string_view label, bool on) = 0;
  virtual bool is_fullscreen(std::string_view label) const = 0;
  // Sends a window that has a companion full screen to the largest monitor
  // other than its companion's (the projector); nothing with one monitor
  // or on a window system that cannot tell monitors apart.
  virtual void to_other_monitor(std::string_view label) { (void)label; }
  // Calls `done` once the window's page is on the screen (a window kept out
  // of sight until drawn has been brought in and drawn there); at once where
  // there is nothing to wait for.
  virtual void when_on_screen(std::string_view label, std::function<void()> done) {
    (void)label;
    done();
  }

  // Where pages' bridge messages go; set before the first window.
  virtual void on_message(std::function<void(PageMessage)> handler) = 0;
  // Told, on the window thread, the label of each window once it has gone.
  virtual void on_closed(std::function<void(std::string_view)> handler) { (void)handler; }

  // Runs the event loop until the last window has closed.
  virtual void run() = 0;

  // Runs `task` on the window thread. Once the loop has ended the task is
  // destroyed without running.
  virtual void post(std::function<void()> task) = 0;

  // Delivers a host event to the bridge of every open window.
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
  // Delivers a host event to one window's bridge only (a window system that
  // cannot tell them apart delivers it to every window).
  virtual void emit_to(std::string_view label, std::string_view event,
                       const nlohmann::json& payload) {
    (void)label;
    emit(event, payload);
  }
};

}  // namespace velmora::shell
