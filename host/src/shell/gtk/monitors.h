#pragma once
#include <functional>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "shell/shell.h"

namespace velmora::shell::gtk {

// Places a companion window (def.companion, def.placement_file set) on its
// monitor before it is first shown, keeps its placement in the file as the
// operator moves it, and follows monitors that come and go: a window whose
// monitor is unplugged comes windowed to its companion's monitor, and goes
// back, full screen as it was, when that monitor returns. `companion` finds
// the companion's window (null when closed); `report` hears where the
// window is after each change.
void keep_placement(GtkWindow* window, const WindowDef& def, std::function<GtkWindow*()> companion,
                    std::function<void(const nlohmann::json&)> report);

// Sends such a window full screen to the largest monitor other than its
// companion's, as the operator asked ("Enviar al proyector"); nothing when
// there is none or the window keeps no placement.
void send_to_other_monitor(GtkWindow* window);

}  // namespace velmora::shell::gtk
