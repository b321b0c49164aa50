/*
 * Drives the save_text_file command through a fake shell and a fake platform, and checks what
 * lands on disk. Each fixture test first sets the platform's dialog outcome, then invokes the
 * command, then compares the reply, the file and the recorded dialog request. The last test skips
 * the host and calls the function that turns a proposed name into a dialog request.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/host.h"
#include "commands/files.h"
#include "fake_shell.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Kind = shell::SaveChoice::Kind;

// Binary mode keeps line endings as stored. A file that cannot be opened reads as an empty string,
// the same as an empty file.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class SaveTextFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps the tests of one process apart. The path can repeat between runs, so
    // whatever an interrupted run left behind is removed before the folder is made.
    dir = fs::temp_directory_path() /
          ("velmora-save-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::optional<json> save(const std::string& name, const std::string& contents) {
    return shell.invoke("zbl-panel", "save_text_file", {{"name", name}, {"contents", contents}});
  }
  // Must be called before save(), because the platform fake hands this outcome back in place of a
  // real dialog.
  void choose(const fs::path& path) { platform.choice = {Kind::kChosen, path.string(), ""}; }

  fs::path dir;
  FakeShell shell;
  FakePlatform platform;
  // Built from the shell and the platform, so it must stay declared after both: members are
  // initialised in declaration order and destroyed in reverse.
  app::Host host{shell, platform};
};

TEST_F(SaveTextFile, WritesExactlyTheUtf8BytesWhereTheUserChose) {
  // Mixes \r\n with a bare \n and adds multi-byte characters, so newline translation or
  // re-encoding on the way to disk would change the bytes.
  const std::string contents = "pregunta,respuesta\r\n¿Qué?,Sí — ñ 🎉\nfin";
  const auto path = dir / "elegido.csv";
  choose(path);
  EXPECT_TRUE(ok_with(save("preguntas-ZBL.csv", contents), path.string()));
  EXPECT_EQ(read_bytes(path), contents);

  ASSERT_EQ(platform.save_requests.size(), 1u);
  const auto& request = platform.save_requests.front();
  EXPECT_EQ(request.title, "Guardar archivo");
  EXPECT_EQ(request.name, "preguntas-ZBL.csv");
  EXPECT_EQ(request.filter, "csv");
}

TEST_F(SaveTextFile, ReplacesAnExistingFileWhole) {
  const auto path = dir / "a.txt";
  // The old file is longer than the new text. Writing "corto" over it without truncating would
  // leave 995 old bytes behind.
  std::ofstream(path) << std::string(1000, 'x');
  choose(path);
  EXPECT_TRUE(ok_with(save("a.txt", "corto"), path.string()));
  EXPECT_EQ(read_bytes(path), "corto");
  // Empty contents are a real save that cuts the file to zero bytes, not a request to do nothing.
  EXPECT_TRUE(ok_with(save("a.txt", ""), path.string()));
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(SaveTextFile, CancellingWritesNothing) {
  platform.choice = {Kind::kCancelled, "", ""};
  // Cancelling counts as success with a null result, so the page can tell it from a path and from
  // an error.
  EXPECT_TRUE(ok_with(save("notas.txt", "x"), nullptr));
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(SaveTextFile, AnEntryThatIsNoFilePathIsRefused) {
  platform.choice = {Kind::kInvalid, "", "sftp://equipo/notas.txt no es un archivo local"};
  // The command puts "Ruta no válida: " in front and passes the platform's own explanation on
  // unchanged.
  EXPECT_EQ(error_of(save("notas.txt", "x")),
            "Ruta no válida: sftp://equipo/notas.txt no es un archivo local");
}

// Tests run as root here, and root writes through permission bits; these
// places fail for anyone.
TEST_F(SaveTextFile, APlaceThatCannotBeWrittenGivesTheSystemsReason) {
  // A regular file used as a parent folder makes the first case below fail with "Not a directory".
  std::ofstream(dir / "archivo") << "no soy carpeta";
  const struct {
    fs::path path;
    std::string error;
  } cases[] = {
      {dir / "archivo" / "dentro.csv", "No se pudo guardar: Not a directory"},
      {dir, "No se pudo guardar: Is a directory"},
      {dir / "falta" / "dentro.csv", "No se pudo guardar: No such file or directory"},
  };
  for (const auto& c : cases) {
    choose(c.path);
    EXPECT_EQ(error_of(save("dentro.csv", "x")), c.error) << c.path;
  }
  if (fs::exists("/proc/version")) {
    choose("/proc/version");  // read-only even for root
    EXPECT_TRUE(error_of(save("v.txt", "x")).starts_with("No se pudo guardar: "));
  }
  // The failed save beneath this file must leave its contents alone.
  EXPECT_EQ(read_bytes(dir / "archivo"), "no soy carpeta");
}

TEST_F(SaveTextFile, ThePageProposesANameNeverAPlace) {
  const auto path = dir / "elegido.txt";
  choose(path);
  // Folders are cut from the proposed name at both slashes and backslashes, while the file is
  // written to the path chosen in the dialog.
  EXPECT_TRUE(ok_with(save("/etc/cron.d/evil.txt", "x"), path.string()));
  EXPECT_TRUE(ok_with(save("..\\..\\evil.txt", "x"), path.string()));
  ASSERT_EQ(platform.save_requests.size(), 2u);
  EXPECT_EQ(platform.save_requests[0].name, "evil.txt");
  EXPECT_EQ(platform.save_requests[1].name, "evil.txt");
  EXPECT_FALSE(fs::exists("/etc/cron.d/evil.txt"));
}

TEST(SaveRequest, OffersOneFilterForAUsableExtension) {
  // The filter is the text after the last dot of the final path component: "reporte.tar.gz" gives
  // "gz", while the dot in "carpeta.d/datos" belongs to the folder and gives none. An empty
  // extension or one with a wildcard gives no filter, yet the name is still proposed unchanged.
  const struct {
    std::string name;
    std::string proposed;
    std::optional<std::string> filter;
  } cases[] = {
      {"preguntas-ZBL.csv", "preguntas-ZBL.csv", "csv"},
      {"dinero-rapido-ZBL.csv", "dinero-rapido-ZBL.csv", "csv"},
      {"reporte.tar.gz", "reporte.tar.gz", "gz"},
      {"notas", "notas", std::nullopt},
      {"notas.", "notas.", std::nullopt},
      {"datos.c*v", "datos.c*v", std::nullopt},
      {"", "", std::nullopt},
      {"carpeta/datos.json", "datos.json", "json"},
      {"carpeta.d/datos", "datos", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto request = commands::save_request_for(c.name);
    EXPECT_EQ(request.name, c.proposed) << c.name;
    EXPECT_EQ(request.filter, c.filter) << c.name;
    EXPECT_EQ(request.title, "Guardar archivo");
  }
}

}  // namespace
}  // namespace velmora::testing
