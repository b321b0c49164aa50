#include "app/window_defs.h"

#include "app/data_folder.h"
#include "app/identity.h"

namespace velmora::app {

namespace {
std::string joined(std::string_view a, std::string_view b) {
  std::string text(a);
  text += b;
  return text;
}
}  // namespace

shell::WindowDef splash_window() {
  shell::WindowDef def;
  def.label = kSplashLabel;
  def.page = "splash.html";
  def.title = kProductName;
  def.size = {760, 460};
  def.centered = true;
  def.resizable = false;
  def.decorated = false;
  def.always_on_top = true;
  def.visible = true;
  def.background = "#0b0518";
  def.shown_when_drawn = true;  // its first sight is its picture
  // closed before its sequence ends: the library comes up as finish_splash would
  def.reveal_on_close = kMainLabel;
  return def;
}

shell::WindowDef main_window() {
  shell::WindowDef def;
  def.label = kMainLabel;
  def.page = "index.html";
  def.title = kProductName;
  def.size = {1180, 760};
  def.min_size = shell::Size{900, 600};
  def.centered = true;
  def.visible = false;  // shown by finish_splash
  def.background = "#0d0719";
  def.composited = false;  // see panel_window
  return def;
}

shell::WindowDef panel_window(const Game& game) {
  shell::WindowDef def;
  def.label = joined(game.id, "-panel");
  def.page = "games/" + joined(game.id, "/control.html");
  def.title = joined(game.name, " — Panel de control");
  def.size = {1400, 900};
  def.min_size = shell::Size{960, 540};
  def.maximized = true;
  def.zoom_keys = true;
  def.background = "#0a1020";
  // The panel and the library hardly move: painted without the compositor,
  // each web process holds some 60 MiB less (its framebuffers and layer
  // stores), and they look the same. The broadcast keeps its layers.
  def.composited = false;
  return def;
}

shell::WindowDef broadcast_window(const Game& game) {
  shell::WindowDef def;
  def.label = joined(game.id, "-broadcast");
  def.page = "games/" + joined(game.id, "/broadcast.html");
  def.title = joined(game.name, " — Broadcast");
  def.size = {1280, 720};
  def.min_size = shell::Size{960, 540};
  def.background = "#000000";
  // On the projector, beside the panel: where it was last time, per game.
  def.companion = joined(game.id, "-panel");
  def.placement_file =
      (data_folder(kAppId) / "ventanas" / joined(game.id, "-broadcast.json")).string();
  return def;
}

std::optional<Game> AppWindows::find_game(std::string_view id) const {
  return app::find_game(id);
}
shell::WindowDef AppWindows::panel_window(const Game& game) const {
  return app::panel_window(game);
}
shell::WindowDef AppWindows::broadcast_window(const Game& game) const {
  return app::broadcast_window(game);
}

}  // namespace velmora::app
