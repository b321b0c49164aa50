#include "shell/gtk/monitors.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/placement.h"

namespace velmora::shell::gtk {

namespace {

constexpr const char* kKeeperKey = "velmora-placement";

std::vector<Monitor> read_monitors(GdkDisplay* display) {
  std::vector<Monitor> monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const char* model = gdk_monitor_get_model(monitor);
    // On X11 the model is the output's connector, the same at every plug.
    monitors.push_back(Monitor{
        model != nullptr && *model != '\0' ? std::string(model) : "monitor-" + std::to_string(i),
        Rect{area.x, area.y, area.width, area.height}});
  }
  return monitors;
}

Rect frame_of(GtkWindow* window) {
  Rect frame;
  gtk_window_get_position(window, &frame.x, &frame.y);
  gtk_window_get_size(window, &frame.width, &frame.height);
  return frame;
}

bool mapped(GtkWindow* window) {
  return gtk_widget_get_realized(GTK_WIDGET(window)) != FALSE &&
         gtk_widget_get_window(GTK_WIDGET(window)) != nullptr;
}

// The monitor a shown window is on; nothing before it is. Read from the
// server (where its content lies on the desktop), not from GDK's cached
// position, which lags behind the window manager's moves.
std::optional<std::size_t> monitor_of(GtkWindow* window, GdkDisplay* display) {
  if (!mapped(window)) {
    return std::nullopt;
  }
  Rect frame;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window)), &frame.x, &frame.y);
  gtk_window_get_size(window, &frame.width, &frame.height);
  return monitor_under(read_monitors(display), frame);
}

struct Keeper {
  GtkWindow* window = nullptr;
  GdkDisplay* display = nullptr;
  std::string file;
  Size default_size;
  Size min_size;
  std::function<GtkWindow*()> companion;
  std::function<void(const nlohmann::json&)> report;

  // Where the operator wants the window: kept while its monitor is away.
  Placement wanted;
  bool fullscreen = false;
  // Brought to the companion's monitor because its own went away: nothing
  // is stored until it is back.
  bool away = false;
  bool offer = false;  // a monitor came that may be the projector
  guint save_source = 0;
  guint recheck_source = 0;
  guint settle_source = 0;

  ~Keeper() {
    for (const guint source : {save_source, recheck_source, settle_source}) {
      if (source != 0) {
        g_source_remove(source);
      }
    }
    g_signal_handlers_disconnect_by_data(display, this);
  }

  std::size_t companion_monitor(const std::vector<Monitor>& monitors) const {
    GtkWindow* panel = companion ? companion() : nullptr;
    if (panel != nullptr) {
      if (const auto index = monitor_of(panel, display)) {
        return *index;
      }
    }
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      if (gdk_display_get_monitor(display, static_cast<int>(i)) == primary) {
        return i;
      }
    }
    return 0;
  }

  std::optional<Rect> companion_frame() const {
    GtkWindow* panel = companion ? companion() : nullptr;
    if (panel == nullptr || !mapped(panel)) {
      return std::nullopt;
    }
    return frame_of(panel);
  }

  void store() {
    if (!save_placement(file, wanted)) {
      std::fprintf(stderr, "velmora: no se pudo guardar la posición de la ventana en %s\n",
                   file.c_str());
    }
  }

  void tell() {
    const auto monitors = read_monitors(display);
    const auto on =
        mapped(window) ? monitor_of(window, display) : find_monitor(monitors, wanted.monitor);
    nlohmann::json payload = {
        {"label", gtk_window_get_role(window) != nullptr ? gtk_window_get_role(window) : ""},
        {"fullscreen", fullscreen},
        {"away", away},
        {"offer", offer},
        {"monitors", monitors.size()}};
    if (on && *on < monitors.size()) {
      payload["monitor"] = monitors[*on].name;
      payload["width"] = monitors[*on].area.width;
      payload["height"] = monitors[*on].area.height;
      payload["panelScreen"] = *on == companion_monitor(monitors);
    }
    if (report) {
      report(payload);
    }
  }

  // Moves the window onto `placement`, full screen there when it says so.
  void apply(const Placement& placement, bool shown) {
    const Rect& frame = placement.geometry;
    if (!shown) {
      gtk_window_set_default_size(window, frame.width, frame.height);
      gtk_window_move(window, frame.x, frame.y);
      if (placement.fullscreen) {
        fullscreen_on(placement.monitor);
      }
      return;
    }
    if (fullscreen && !placement.fullscreen) {
      gtk_window_unfullscreen(window);
    }
    gtk_window_move(window, frame.x, frame.y);
    gtk_window_resize(window, frame.width, frame.height);
    // The window manager full-screens a window on the monitor it is on:
    // once it has moved there.
    settle(placement);
  }

  void fullscreen_on(const std::string& name) {
    const auto monitors = read_monitors(display);
    if (const auto index = find_monitor(monitors, name)) {
      gtk_window_fullscreen_on_monitor(window, gdk_display_get_default_screen(display),
                                       static_cast<int>(*index));
    } else {
      gtk_window_fullscreen(window);
    }
  }

  void settle(const Placement& placement) {
    if (settle_source != 0) {
      g_source_remove(settle_source);
    }
    pending = placement;
    settle_source = g_timeout_add(
        250,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<Keeper*>(data);
          self->settle_source = 0;
          const Rect& frame = self->pending.geometry;
          if (self->pending.fullscreen) {
            self->fullscreen_on(self->pending.monitor);
          } else {
            gtk_window_move(self->window, frame.x, frame.y);
          }
          self->tell();
          return G_SOURCE_REMOVE;
        },
        this);
  }
  Placement pending;

  // The window moved or changed state: noted once it has been still for a
  // moment, so that a monitor change is seen first.
  void note() {
    if (away) {
      return;
    }
    if (save_source != 0) {
      g_source_remove(save_source);
    }
    save_source = g_timeout_add(
        400,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<Keeper*>(data);
          self->save_source = 0;
          self->commit();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  // The window as it is now, into `wanted` and the file. Not while its
  // monitor is away: the window manager moved it, not the operator.
  void commit() {
    if (away || !mapped(window)) {
      return;
    }
    const auto monitors = read_monitors(display);
    const auto on = monitor_of(window, display);
    if (!find_monitor(monitors, wanted.monitor) || !on) {
      return;
    }
    wanted.monitor = monitors[*on].name;
    wanted.fullscreen = fullscreen;
    if (!fullscreen && gtk_window_is_maximized(window) == FALSE) {
      wanted.geometry = frame_of(window);
    }
    store();
    tell();
  }

  // Monitors changed: follow them.
  void recheck() {
    const auto monitors = read_monitors(display);
    if (monitors.empty()) {
      return;
    }
    const auto own = find_monitor(monitors, wanted.monitor);
    const std::size_t panel = companion_monitor(monitors);
    if (!away && !own) {
      // Unplugged: windowed beside the panel on its monitor, `wanted` kept.
      away = true;
      const std::vector<Monitor> only{monitors[panel]};
      auto choice =
          choose_placement(only, 0, companion_frame(), std::nullopt, default_size, min_size);
      choice.placement.fullscreen = false;
      apply(choice.placement, true);
    } else if (away && own) {
      // Plugged back: where it was.
      away = false;
      offer = false;
      const auto choice =
          choose_placement(monitors, panel, companion_frame(), wanted, default_size, min_size);
      apply(choice.placement, true);
    } else {
      // A monitor other than the one it had, or a first one besides the
      // panel's: the operator decides ("Enviar al proyector").
      offer = monitors.size() > 1 && (away || own == panel);
    }
    tell();
  }

  void to_other_monitor() {
    const auto monitors = read_monitors(display);
    const std::size_t panel = companion_monitor(monitors);
    if (monitors.size() < 2) {
      return;
    }
    const auto choice =
        choose_placement(monitors, panel, companion_frame(), std::nullopt, default_size, min_size);
    away = false;
    offer = false;
    wanted = choice.placement;
    store();
    apply(choice.placement, true);
    tell();
  }
};

gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<Keeper*>(data)->note();
  return FALSE;
}

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* keeper = static_cast<Keeper*>(data);
  if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) == 0) {
    return FALSE;
  }
  keeper->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  keeper->note();
  // Full screen takes the keyboard with it; the operator's keys belong to
  // the panel.
  if (keeper->fullscreen) {
    if (GtkWindow* panel = keeper->companion ? keeper->companion() : nullptr) {
      gtk_window_present(panel);
    }
  }
  return FALSE;
}

void on_monitors_changed(GdkDisplay*, GdkMonitor*, gpointer data) {
  auto* keeper = static_cast<Keeper*>(data);
  // The new monitor's geometry may come a moment after the signal.
  if (keeper->recheck_source == 0) {
    keeper->recheck_source = g_timeout_add(
        300,
        [](gpointer d) -> gboolean {
          auto* self = static_cast<Keeper*>(d);
          self->recheck_source = 0;
          self->recheck();
          return G_SOURCE_REMOVE;
        },
        keeper);
  }
}

// The last move is stored and the keeper ends with its window, before any
// monitor change could reach a window being destroyed.
void on_gone(GtkWidget* widget, gpointer data) {
  auto* keeper = static_cast<Keeper*>(data);
  if (keeper->save_source != 0) {
    g_source_remove(keeper->save_source);
    keeper->save_source = 0;
    keeper->commit();
  }
  // the panel no longer says where it is
  if (keeper->report) {
    const char* role = gtk_window_get_role(keeper->window);
    keeper->report({{"label", role != nullptr ? role : ""}, {"closed", true}});
  }
  g_signal_handlers_disconnect_by_data(widget, keeper);
  g_object_set_data(G_OBJECT(widget), kKeeperKey, nullptr);
}

}  // namespace

void keep_placement(GtkWindow* window, const WindowDef& def, std::function<GtkWindow*()> companion,
                    std::function<void(const nlohmann::json&)> report) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  const auto monitors = read_monitors(display);
  if (def.placement_file.empty() || monitors.empty()) {
    return;
  }
  auto keeper = std::make_unique<Keeper>();
  keeper->window = window;
  keeper->display = display;
  keeper->file = def.placement_file;
  keeper->default_size = def.size;
  keeper->min_size = def.min_size.value_or(Size{1, 1});
  keeper->companion = std::move(companion);
  keeper->report = std::move(report);

  const auto remembered = load_placement(def.placement_file);
  const auto choice =
      choose_placement(monitors, keeper->companion_monitor(monitors), keeper->companion_frame(),
                       remembered, def.size, keeper->min_size);
  keeper->wanted = choice.placement;
  if (choice.rewrite || !remembered) {
    keeper->store();
  }
  keeper->apply(choice.placement, false);

  Keeper* raw = keeper.get();
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), raw);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), raw);
  g_signal_connect(window, "destroy", G_CALLBACK(on_gone), raw);
  g_signal_connect(display, "monitor-added", G_CALLBACK(on_monitors_changed), raw);
  g_signal_connect(display, "monitor-removed", G_CALLBACK(on_monitors_changed), raw);
  g_object_set_data_full(G_OBJECT(window), kKeeperKey, keeper.release(), [](gpointer data) {
    std::default_delete<Keeper>{}(static_cast<Keeper*>(data));
  });
}

void send_to_other_monitor(GtkWindow* window) {
  if (auto* keeper = static_cast<Keeper*>(g_object_get_data(G_OBJECT(window), kKeeperKey))) {
    keeper->to_other_monitor();
  }
}

}  // namespace velmora::shell::gtk
