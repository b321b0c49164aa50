/*
 * Turns a companion window's stored JSON into a checked Placement and back, and picks the monitor
 * and frame the window opens with. Reading runs from load_placement through read_placement, which
 * gives nothing for text it cannot use; choose_placement takes that empty result as "nothing
 * remembered". choose_placement only computes from the monitors it is given, touches no file, and
 * tells through `rewrite` that its result departs from what was remembered. A stored placement is
 * tied to a monitor by name, since indexes hold only within one list.
 */
#include "shell/placement.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "util/json_nesting.h"

namespace velmora::shell {

namespace {

// Far beyond any desktop: keeps the sums below in range.
constexpr int kFar = 1 << 20;

// Negative sides count as zero. Widening before the product matters: 65536 x 65536 does not fit an
// int.
std::int64_t area(const Rect& r) {
  return static_cast<std::int64_t>(std::max(r.width, 0)) * std::max(r.height, 0);
}

std::int64_t overlap(const Rect& a, const Rect& b) {
  const int left = std::max(a.x, b.x);
  const int top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  // Frames that only touch share no pixels. With one monitor 0..1920 wide and a frame 800 wide at
  // x 1820, the shared width is 1920 - 1820 = 100.
  if (right <= left || bottom <= top) {
    return 0;
  }
  return static_cast<std::int64_t>(right - left) * (bottom - top);
}

// At least half of the frame can be seen (its title bar then can too).
bool mostly_visible(const std::vector<Monitor>& monitors, const Rect& frame) {
  std::int64_t seen = 0;
  for (const auto& monitor : monitors) {
    seen += overlap(monitor.area, frame);
  }
  // An empty frame is refused explicitly, because 0 * 2 >= 0 would let it pass.
  return area(frame) > 0 && seen * 2 >= area(frame);
}

Size fitted(Size size, Size min_size, const Rect& on) {
  // The lower bound is itself capped at the monitor, since std::clamp needs low <= high: a minimum
  // of 800 on a monitor 640 wide gives 640..640.
  size.width = std::clamp(size.width, std::min(min_size.width, on.width), on.width);
  size.height = std::clamp(size.height, std::min(min_size.height, on.height), on.height);
  return size;
}

Rect centred(Size size, const Rect& on) {
  return Rect{on.x + (on.width - size.width) / 2, on.y + (on.height - size.height) / 2, size.width,
              size.height};
}

// Beside the panel on its own monitor, on the side with more room.
Rect beside(Size size, const Rect& on, std::optional<Rect> panel) {
  Rect frame = centred(size, on);
  if (!panel) {
    frame.x = on.x + on.width - size.width;
    return frame;
  }
  const int room_left = panel->x - on.x;
  const int room_right = on.x + on.width - (panel->x + panel->width);
  if (room_right >= room_left) {
    // The window touches the panel's right edge, pulled back as far as the monitor demands, even
    // over the panel. On a monitor 0..1920 with the panel at 100 and 900 wide, a window of 800
    // lands at min(1000, 1120) = 1000, one of 1200 at min(1000, 720) = 720.
    frame.x = std::max(on.x, std::min(panel->x + panel->width, on.x + on.width - size.width));
  } else {
    frame.x = std::min(on.x + on.width - size.width, std::max(on.x, panel->x - size.width));
  }
  return frame;
}

bool sane(const Rect& r) {
  return r.width > 0 && r.height > 0 && r.width < kFar && r.height < kFar && r.x > -kFar &&
         r.x < kFar && r.y > -kFar && r.y < kFar;
}

}  // namespace

std::optional<Placement> read_placement(std::string_view text) {
  if (util::json_nested_deeper_than(text, 8)) {
    return std::nullopt;
  }
  // With exceptions off, bad JSON comes back as a discarded value, which is not an object and so
  // fails the next test.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) {
    return std::nullopt;
  }
  const auto whole = [&json](const char* key) -> std::optional<int> {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) {
      return std::nullopt;
    }
    // Range is checked before narrowing: 4294968296 cast straight to int would typically become
    // 1000 and look valid.
    const auto value = it->get<std::int64_t>();
    if (value <= -kFar || value >= kFar) {
      return std::nullopt;
    }
    return static_cast<int>(value);
  };
  const auto monitor = json.find("monitor");
  const auto fullscreen = json.find("fullscreen");
  const auto x = whole("x");
  const auto y = whole("y");
  const auto width = whole("width");
  const auto height = whole("height");
  if (monitor == json.end() || !monitor->is_string() || fullscreen == json.end() ||
      !fullscreen->is_boolean() || !x || !y || !width || !height) {
    return std::nullopt;
  }
  Placement placement{monitor->get<std::string>(), fullscreen->get<bool>(),
                      Rect{*x, *y, *width, *height}};
  // `whole` lets zero and negative numbers through, as positions may have them; sizes are held to
  // more than zero here.
  if (!sane(placement.geometry)) {
    return std::nullopt;
  }
  return placement;
}

std::string write_placement(const Placement& placement) {
  const nlohmann::json json = {
      {"monitor", placement.monitor},      {"fullscreen", placement.fullscreen},
      {"x", placement.geometry.x},         {"y", placement.geometry.y},
      {"width", placement.geometry.width}, {"height", placement.geometry.height}};
  return json.dump(2) + "\n";
}

std::optional<Placement> load_placement(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  // A stored placement is a few lines; more is not one.
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short file sets the stream's fail bit, which is expected: gcount tells what arrived, and the
  // cut drops the zero bytes that would spoil the parse.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return read_placement(text);
}

bool save_placement(const std::filesystem::path& file, const Placement& placement) {
  std::error_code error;
  // A failure here is not tested, because opening the file below then fails too.
  std::filesystem::create_directories(file.parent_path(), error);
  const auto temporary = std::filesystem::path(file).concat(".new");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << write_placement(placement);
    // Pushes buffered bytes out so that a full disk shows in the test below, before the old file
    // is replaced.
    out.flush();
    if (!out) {
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  // Sets `error` afresh, so nothing left by create_directories reaches the result. The stream is
  // closed by now, its block having ended.
  std::filesystem::rename(temporary, file, error);
  return !error;
}

std::optional<std::size_t> find_monitor(const std::vector<Monitor>& monitors,
                                        std::string_view name) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].name == name) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> monitor_under(const std::vector<Monitor>& monitors, const Rect& frame) {
  std::optional<std::size_t> best;
  std::int64_t most = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    // Strictly more, so a tie goes to the earlier monitor and a frame on none leaves `best` empty.
    if (const auto seen = overlap(monitors[i].area, frame); seen > most) {
      most = seen;
      best = i;
    }
  }
  return best;
}

PlacementChoice choose_placement(const std::vector<Monitor>& monitors, std::size_t panel_monitor,
                                 std::optional<Rect> panel_frame,
                                 const std::optional<Placement>& remembered, Size default_size,
                                 Size min_size) {
  // An index past the end becomes the last monitor. With an empty list, size() - 1 would wrap
  // around.
  panel_monitor = std::min(panel_monitor, monitors.size() - 1);
  const bool has_other = monitors.size() > 1;
  PlacementChoice choice;
  // The remembered monitor holds unless it is the panel's while another is
  // there: last time there was no projector, now there is.
  const auto known = remembered ? find_monitor(monitors, remembered->monitor) : std::nullopt;
  if (known && (*known != panel_monitor || !has_other)) {
    const Rect& on = monitors[*known].area;
    const Size size =
        fitted({remembered->geometry.width, remembered->geometry.height}, min_size, on);
    Rect frame{remembered->geometry.x, remembered->geometry.y, size.width, size.height};
    choice.rewrite =
        size.width != remembered->geometry.width || size.height != remembered->geometry.height;
    // A visible frame may still lie mostly on another monitor than the named one, as after a
    // rearranged desktop; the name wins and the frame is centred there.
    if (!mostly_visible(monitors, frame) || monitor_under(monitors, frame) != known) {
      frame = centred(size, on);
      choice.rewrite = true;
    }
    choice.monitor = *known;
    choice.placement = Placement{monitors[*known].name, remembered->fullscreen, frame};
    return choice;
  }
  choice.rewrite = true;
  if (has_other) {
    std::optional<std::size_t> largest;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      // `largest` is always set after the loop, as `has_other` means some index differs from the
      // panel's. Equal areas keep the earlier one.
      if (i != panel_monitor &&
          (!largest || area(monitors[i].area) > area(monitors[*largest].area))) {
        largest = i;
      }
    }
    const Rect& on = monitors[*largest].area;
    choice.monitor = *largest;
    // Full screen, yet with a centred frame to use when the window is taken out of it.
    choice.placement =
        Placement{monitors[*largest].name, true, centred(fitted(default_size, min_size, on), on)};
    return choice;
  }
  const Rect& on = monitors[panel_monitor].area;
  choice.monitor = panel_monitor;
  choice.placement = Placement{monitors[panel_monitor].name, false,
                               beside(fitted(default_size, min_size, on), on, panel_frame)};
  return choice;
}

}  // namespace velmora::shell
