/*
 * Checks how a window's monitor and frame are chosen, and how that choice is kept on disk. The
 * table test gives choose_placement a set of monitors, a panel frame and a remembered placement,
 * then compares the result and the flag that says whether the stored one needs writing again. The
 * other tests cover the stored form, first as text through write_placement and read_placement,
 * then as a file through save_placement and load_placement. In both forms unusable content must
 * read as nullopt, so a caller gets a whole placement or none.
 */
#include "shell/placement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmora::shell {
namespace {

// The monitors share one coordinate plane: the laptop covers x from 0 to 1920, the projector
// starts at its right edge, and DP-2 lies left of the origin, so a negative x is a valid position.
const Monitor kLaptop{"eDP-1", {0, 0, 1920, 1080}};
const Monitor kProjector{"HDMI-1", {1920, 0, 1280, 720}};
const Monitor kBigTv{"DP-2", {-3840, 0, 3840, 2160}};
// Equal to the projector's size, so centring on it gives the projector's own corner, {1920, 0}.
constexpr Size kSize{1280, 720};
constexpr Size kMin{960, 540};

struct Case {
  const char* name;
  std::vector<Monitor> monitors;
  std::optional<Placement> remembered;
  std::optional<Rect> panel;
  Placement expected;
  bool rewrite;
};

TEST(Placement, ChoosesAVisibleMonitorAndSaysWhenTheStoredOneWasUnusable) {
  const Rect maximised{0, 0, 1920, 1080};
  const Rect left_part{0, 0, 600, 1080};
  // Centring on DP-2 gives x = -3840 + (3840 - 1280) / 2 = -2560 and y = (2160 - 720) / 2 = 720.
  // On a lone laptop the frame goes against the right edge, 1920 - 1280 = 640, or starts at 600
  // where the narrower panel ends. Width and height are limited separately: 5000x100 becomes
  // 1280x540.
  const std::vector<Case> cases = {
      {"first open, a projector: full screen on it",
       {kLaptop, kProjector},
       std::nullopt,
       maximised,
       {"HDMI-1", true, {1920, 0, 1280, 720}},
       true},
      {"several others: the largest",
       {kLaptop, kProjector, kBigTv},
       std::nullopt,
       maximised,
       {"DP-2", true, {-2560, 720, 1280, 720}},
       true},
      {"several others: the one used last time",
       {kLaptop, kProjector, kBigTv},
       Placement{"HDMI-1", true, {1920, 0, 1280, 720}},
       maximised,
       {"HDMI-1", true, {1920, 0, 1280, 720}},
       false},
      {"remembered windowed frame on the projector",
       {kLaptop, kProjector},
       Placement{"HDMI-1", false, {1950, 10, 1000, 600}},
       maximised,
       {"HDMI-1", false, {1950, 10, 1000, 600}},
       false},
      {"one monitor: windowed, beside a maximised panel",
       {kLaptop},
       std::nullopt,
       maximised,
       {"eDP-1", false, {640, 180, 1280, 720}},
       true},
      {"one monitor: in the room the panel leaves",
       {kLaptop},
       std::nullopt,
       left_part,
       {"eDP-1", false, {600, 180, 1280, 720}},
       true},
      {"remembered on the panel's monitor, a projector now there",
       {kLaptop, kProjector},
       Placement{"eDP-1", false, {100, 100, 1280, 720}},
       maximised,
       {"HDMI-1", true, {1920, 0, 1280, 720}},
       true},
      {"vanished monitor",
       {kLaptop, kProjector},
       Placement{"HDMI-9", true, {5000, 0, 1280, 720}},
       maximised,
       {"HDMI-1", true, {1920, 0, 1280, 720}},
       true},
      {"vanished monitor, one left",
       {kLaptop},
       Placement{"HDMI-9", true, {5000, 0, 1280, 720}},
       maximised,
       {"eDP-1", false, {640, 180, 1280, 720}},
       true},
      {"frame off every screen: centred on its monitor",
       {kLaptop, kProjector},
       Placement{"HDMI-1", false, {-9000, -9000, 1280, 720}},
       maximised,
       {"HDMI-1", false, {1920, 0, 1280, 720}},
       true},
      {"frame mostly on another monitor",
       {kLaptop, kProjector},
       Placement{"HDMI-1", false, {200, 100, 1280, 720}},
       maximised,
       {"HDMI-1", false, {1920, 0, 1280, 720}},
       true},
      {"frame larger than its monitor, or below the minimum",
       {kLaptop, kProjector},
       Placement{"HDMI-1", false, {1920, 0, 5000, 100}},
       maximised,
       {"HDMI-1", false, {1920, 0, 1280, 540}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Index 0 puts the panel on the laptop, which is first in each list, so another monitor wins
    // whenever there is one, even over a placement remembered on the laptop.
    const auto choice = choose_placement(c.monitors, 0, c.panel, c.remembered, kSize, kMin);
    EXPECT_EQ(choice.placement, c.expected)
        << choice.placement.monitor << " " << choice.placement.fullscreen << " "
        << choice.placement.geometry.x << "," << choice.placement.geometry.y << " "
        << choice.placement.geometry.width << "x" << choice.placement.geometry.height;
    EXPECT_EQ(choice.rewrite, c.rewrite);
    // The returned index and the name to be stored must agree, or the window would open on one
    // monitor and be remembered on another.
    EXPECT_EQ(c.monitors[choice.monitor].name, choice.placement.monitor);
  }
}

TEST(Placement, StoredTextIsReadOnlyWhenItIsAPlacement) {
  const Placement good{"HDMI-1", true, {1920, 0, 1280, 720}};
  EXPECT_EQ(read_placement(write_placement(good)), good);
  // Each must give nullopt and not an exception. 99999999999 is a well-formed JSON integer but
  // does not fit in 32 bits, and 1e300 fits no integer type at all.
  for (const char* bad : {
           "",
           "garbage",
           "[]",
           "null",
           R"({"monitor": [1, 2)",
           R"({"monitor":1,"fullscreen":true,"x":0,"y":0,"width":10,"height":10})",
           R"({"monitor":"A","fullscreen":"yes","x":0,"y":0,"width":10,"height":10})",
           R"({"monitor":"A","fullscreen":true,"x":0.5,"y":0,"width":10,"height":10})",
           R"({"monitor":"A","fullscreen":true,"x":0,"y":0,"width":0,"height":10})",
           R"({"monitor":"A","fullscreen":true,"x":0,"y":0,"width":10,"height":-4})",
           R"({"monitor":"A","fullscreen":true,"x":1e300,"y":0,"width":10,"height":10})",
           R"({"monitor":"A","fullscreen":true,"x":99999999999,"y":0,"width":10,"height":10})",
           R"({"monitor":"A","fullscreen":true,"x":0,"y":0,"width":10})",
           R"({"monitor":{"a":[[[[[[[[[[1]]]]]]]]]]},"fullscreen":true})",
       }) {
    EXPECT_EQ(read_placement(bad), std::nullopt) << bad;
  }
}

TEST(Placement, FileIsReplacedWholeAndAMissingOneReadsAsNothing) {
  const auto folder = std::filesystem::temp_directory_path() / "velmora-placement-test";
  std::filesystem::remove_all(folder);
  const auto file = folder / "ventanas" / "zbl-broadcast.json";
  EXPECT_EQ(load_placement(file), std::nullopt);
  const Placement placement{"DUMMY1", false, {2000, 50, 1000, 600}};
  // Neither directory exists at this point, so save_placement has to create both levels.
  ASSERT_TRUE(save_placement(file, placement));
  EXPECT_EQ(load_placement(file), placement);
  // concat changes the path it is called on, hence the copy.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file).concat(".new")));
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next load.
  std::ofstream(file) << "not json";
  EXPECT_EQ(load_placement(file), std::nullopt);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velmora::shell
