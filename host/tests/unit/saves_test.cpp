/*
 * Checks that saved games reach the disk complete and in order, and that a game's state is
 * reachable only from that game's own panel window. The first two tests use SaveKeeper directly:
 * keep queues a numbered state, flush or destruction writes it, and read_file parses the result.
 * The last goes through app::Host with a fake shell, so window labels and text arguments are
 * checked on the way to the same kind of directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/host.h"
#include "commands/saves.h"
#include "fake_shell.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using commands::SavedGame;
using commands::SaveKeeper;
using nlohmann::json;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Saves : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time in separate directories. The
    // directory is removed but not created, so the first save has to make it.
    dir = fs::temp_directory_path() /
          ("velmora-partidas-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

TEST_F(Saves, TheNewestOfABurstReachesTheDiskWholeAndAnOlderNumberIsDropped) {
  {
    SaveKeeper keeper(dir);
    for (std::uint64_t seq = 1; seq <= 500; ++seq) {
      keeper.keep("zbl", seq, "{\"n\":" + std::to_string(seq) + "}");
    }
    // 7 is below the 500 already kept, so this state must not replace the newer one.
    keeper.keep("zbl", 7, "{\"viejo\":true}");
    keeper.flush();
    const auto on_disk = SaveKeeper::read_file(dir / "zbl.partida");
    ASSERT_TRUE(on_disk);
    EXPECT_EQ(on_disk->seq, 500u);
    EXPECT_EQ(on_disk->json, "{\"n\":500}");
    // what is waiting counts before the file
    keeper.keep("zbl", 501, "{\"n\":501}");
    EXPECT_EQ(keeper.load("zbl")->seq, 501u);
  }  // the keeper writes what waits before it ends
  EXPECT_EQ(SaveKeeper::read_file(dir / "zbl.partida")->json, "{\"n\":501}");
  EXPECT_EQ(read_bytes(dir / "zbl.partida"), "velmora-partida 501\n{\"n\":501}");
  EXPECT_FALSE(fs::exists(dir / "zbl.partida.nueva"));
}

TEST_F(Saves, ADamagedFileIsNoSave) {
  fs::create_directories(dir);
  // The number must be a whole decimal above 0 that fits its type; the 23-digit one exceeds 64
  // bits. An empty state after a good header still counts as readable.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"velmora-partida 3\n{\"a\":1}", true},
      {"velmora-partida 3\n", true},
      {"", false},
      {"{\"a\":1}", false},
      {"velmora-partida x\n{}", false},
      {"velmora-partida 0\n{}", false},
      {"velmora-partida 3x\n{}", false},
      {"velmora-partida 99999999999999999999999\n{}", false},
  };
  for (const auto& [text, readable] : cases) {
    std::ofstream(dir / "zbl.partida", std::ios::binary) << text;
    EXPECT_EQ(SaveKeeper::read_file(dir / "zbl.partida").has_value(), readable) << text;
  }
  EXPECT_FALSE(SaveKeeper::read_file(dir / "otro.partida").has_value());
}

TEST_F(Saves, OnlyAGamesPanelSavesAndLoadsItsOwnGame) {
  FakeShell shell;
  FakePlatform platform;
  app::Host host{shell, platform, {.test_commands = false, .saves = dir}};
  // With nothing saved yet, loading succeeds with null and is not an error.
  EXPECT_TRUE(ok_with(shell.invoke("zbl-panel", "load_game", json::object()), nullptr));
  EXPECT_TRUE(ok_with(
      shell.invoke("zbl-panel", "save_game", {{"seq", "12"}, {"state", "{\"phase\":\"PLAY\"}"}}),
      nullptr));
  // The number goes in as the text "12" and comes back as the integer 12, while the state stays a
  // string and is not parsed into JSON.
  const auto loaded = shell.invoke("zbl-panel", "load_game", json::object());
  EXPECT_TRUE(ok_with(loaded, json{{"seq", 12}, {"json", "{\"phase\":\"PLAY\"}"}}))
      << (loaded ? loaded->dump() : "none");
  // The label must end in -panel with a lower-case game name before it, so ZBL-panel and a bare
  // -panel are refused too.
  for (const auto* label : {"zbl-broadcast", "main", "splash", "ZBL-panel", "-panel"}) {
    EXPECT_EQ(error_of(shell.invoke(label, "save_game", {{"seq", "13"}, {"state", "{}"}})),
              "Solo el panel de un juego guarda su partida")
        << label;
    EXPECT_EQ(error_of(shell.invoke(label, "load_game", json::object())),
              "Solo el panel de un juego guarda su partida")
        << label;
  }
  // The last one has 20 digits and is above 18446744073709551615, the largest unsigned 64-bit
  // value.
  for (const auto* seq : {"0", "-1", "x", "1.5", " 3", "99999999999999999999"}) {
    EXPECT_EQ(error_of(shell.invoke("zbl-panel", "save_game", {{"seq", seq}, {"state", "{}"}})),
              "Número de partida no válido")
        << seq;
  }
  // A call without a state must fail as well, whatever the wording of its error.
  EXPECT_EQ(error_of(shell.invoke("zbl-panel", "save_game", {{"seq", "14"}})).empty(), false);
}

}  // namespace
}  // namespace velmora::testing
