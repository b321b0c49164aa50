#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace velmora::shell {

// Logical pixels on the desktop, as the window system reports monitors.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

struct Monitor {
  std::string name;  // the output's connector ("HDMI-1"), the same across plugs
  Rect area;
};

// What is remembered of a window between opens: the monitor it was on,
// whether it was full screen there, and its last windowed frame.
struct Placement {
  std::string monitor;
  bool fullscreen = false;
  Rect geometry;
  bool operator==(const Placement&) const = default;
};

// The stored text, or nothing when it is not a placement (garbage, wrong
// types, a size of zero or less).
std::optional<Placement> read_placement(std::string_view text);
std::string write_placement(const Placement& placement);

// Reads the file; nothing when it is missing or unreadable.
std::optional<Placement> load_placement(const std::filesystem::path& file);
// Replaces the file whole (a new file renamed over it); false when it
// cannot be written.
bool save_placement(const std::filesystem::path& file, const Placement& placement);

struct PlacementChoice {
  std::size_t monitor = 0;  // index into the monitors given
  Placement placement;      // where to put the window, with the monitor's name
  bool rewrite = false;     // the remembered one was unusable or missing
};

// Where a companion window opens (the broadcast beside its panel). The
// remembered placement holds when its monitor is there and its frame is
// mostly on screen. Otherwise: full screen on the largest monitor other than
// `panel_monitor`, or, with one monitor, windowed beside `panel_frame` (the
// side with more room). Frames are kept at least `min_size` and at most the
// monitor's size. `monitors` must not be empty.
PlacementChoice choose_placement(const std::vector<Monitor>& monitors, std::size_t panel_monitor,
                                 std::optional<Rect> panel_frame,
                                 const std::optional<Placement>& remembered, Size default_size,
                                 Size min_size);

// The monitor whose area holds most of `frame`; nothing when it is on none.
std::optional<std::size_t> monitor_under(const std::vector<Monitor>& monitors, const Rect& frame);

// Which index a named monitor has; nothing when it is not connected.
std::optional<std::size_t> find_monitor(const std::vector<Monitor>& monitors,
                                        std::string_view name);

}  // namespace velmora::shell
