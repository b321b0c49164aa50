/*
 * Checks that sound files laid in a folder on disk are served under "games/zbl/sonidos/", ahead of
 * the packed page store. Each fixture test gets its own temporary tree, builds a SoundFolder over
 * it, then asks through find, or through find_page and answer, which take the folder beside a
 * store. The name check and the writing of the notes files are tested apart from serving. The last
 * test uses no files but changes process-wide environment variables, so it has to put them back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/data_folder.h"
#include "pages/sound_folder.h"
#include "serve/serve.h"
#include "store_fixture.h"

namespace {

namespace fs = std::filesystem;
using velmora::pages::find_page;
using velmora::pages::PageStore;
using velmora::pages::SoundFolder;

// Makes missing parent folders first, since an ofstream creates none. The stream is a temporary,
// so it is flushed and closed by the end of its statement and the test can read the file at once.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Keeps root_ one level below base_, so a test can place files beside the served folder, outside
// it but still within what TearDown removes.
class SoundFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so this has to be a writable array and not a pointer
    // to a literal. base_ is taken from it after the call.
    char pattern[] = "/tmp/velmora-sonidos-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    base_ = pattern;
    root_ = base_ / "sonidos";
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path base_;
  fs::path root_;
};

// Lays real files, links and special files on disk, then asks for each by path. The refused
// targets that exist hold text or block on opening, so a wrongly accepted request shows up as a
// failure and not as a plain miss.
TEST_F(SoundFolderTest, ServesOnlyKnownNamesInKnownFolders) {
  write(root_ / "strike.mp3", "mp3-comun");
  write(root_ / "strike.wav", "wav-comun");
  write(root_ / "drTickHi.ogg", "ogg-comun");
  write(root_ / "musica-tema.m4a", "m4a-comun");
  write(root_ / "navidad" / "revelar.wav", "wav-navidad");
  write(root_ / "tiempo.MP3", "mayusculas");
  write(root_ / "LEEME.txt", "notas");
  write(root_ / "bogus.mp3", "desconocido");
  write(root_ / "originales" / "strike.wav", "carpeta-ajena");
  write(root_ / "navidad" / "navidad" / "strike.mp3", "anidado");
  // These two lie outside root_ yet exist, so the ".." requests below have something to reach if
  // the path were followed.
  write(base_ / "secret.mp3", "fuera");
  write(base_ / "fuera" / "strike.mp3", "fuera-carpeta");
  // One link stands for a file and the next for a whole folder, because a check on the last path
  // component alone would miss the second.
  fs::create_symlink(base_ / "secret.mp3", root_ / "ganador.mp3");
  fs::create_symlink(base_ / "fuera", root_ / "retro");
  fs::create_directories(root_ / "robo.mp3");
  // Opening a pipe for reading blocks until a writer appears. None does here, so a lookup that
  // opened it before checking its type would hang the test.
  ASSERT_EQ(::mkfifo((root_ / "empate.wav").c_str(), 0600), 0);
  // An absolute path. Appended to the request prefix it leaves a remainder that starts with "/",
  // and joining such a remainder to a filesystem path would discard the root.
  const std::string outside = (base_ / "secret.mp3").string();

  struct Case {
    std::string request;
    std::string body;  // empty: not served
    std::string type;
  };
  // The literal with length 29 is 18 characters of prefix, 10 of "strike.mp3" and the NUL itself.
  // Without the explicit length the string would end before the NUL and equal the first, served
  // request.
  const std::vector<Case> cases = {
      {"games/zbl/sonidos/strike.mp3", "mp3-comun", "audio/mpeg"},
      {"/games/zbl/sonidos/strike.wav", "wav-comun", "audio/wav"},
      {"games/zbl/sonidos/drTickHi.ogg", "ogg-comun", "audio/ogg"},
      {"games/zbl/sonidos/musica-tema.m4a", "m4a-comun", "audio/mp4"},
      {"games/zbl/sonidos/navidad/revelar.wav", "wav-navidad", "audio/wav"},
      {"games/zbl/sonidos/navidad%2Frevelar.wav", "wav-navidad", "audio/wav"},
      // Upper-case extensions are not among the names the game asks for.
      {"games/zbl/sonidos/tiempo.MP3", "", ""},
      {"games/zbl/sonidos/tiempo.mp3", "", ""},
      {"games/zbl/sonidos/STRIKE.mp3", "", ""},
      {"games/zbl/sonidos/LEEME.txt", "", ""},
      {"games/zbl/sonidos/strike.txt", "", ""},
      {"games/zbl/sonidos/strike", "", ""},
      {"games/zbl/sonidos/strike.mp3.wav", "", ""},
      {"games/zbl/sonidos/bogus.mp3", "", ""},
      {"games/zbl/sonidos/originales/strike.wav", "", ""},
      {"games/zbl/sonidos/navidad/navidad/strike.mp3", "", ""},
      {"games/zbl/sonidos/navidad//revelar.wav", "", ""},
      {"games/zbl/sonidos/../secret.mp3", "", ""},
      {"games/zbl/sonidos/../fuera/strike.mp3", "", ""},
      {"games/zbl/sonidos/%2e%2e/fuera/strike.mp3", "", ""},
      {"games/zbl/sonidos/%2E%2E%2Ffuera%2Fstrike.mp3", "", ""},
      {"games/zbl/sonidos/./strike.mp3", "", ""},
      {"games/zbl/sonidos/" + outside, "", ""},
      {"games/zbl/sonidos//etc/passwd", "", ""},
      {"games/zbl/sonidos/../../../../etc/passwd", "", ""},
      {"games/zbl/sonidos/strike.mp3%00.txt", "", ""},
      {std::string("games/zbl/sonidos/strike.mp3\0", 29), "", ""},
      {"games/zbl/sonidos/strike%00.mp3", "", ""},
      {"games/zbl/strike.mp3", "", ""},
      {"strike.mp3", "", ""},
      // Links are not followed, whether the file or the theme folder.
      {"games/zbl/sonidos/ganador.mp3", "", ""},
      {"games/zbl/sonidos/retro/strike.mp3", "", ""},
      // Only regular files; a pipe must not hold the server.
      {"games/zbl/sonidos/robo.mp3", "", ""},
      {"games/zbl/sonidos/empate.wav", "", ""},
  };
  const SoundFolder folder(root_);
  for (const auto& c : cases) {
    const auto page = folder.find(c.request);
    // An empty body marks a refusal, so a served case needs a file with some content.
    if (c.body.empty()) {
      EXPECT_FALSE(page.has_value()) << c.request;
      continue;
    }
    // Stops the whole test on a miss, as the next lines dereference page.
    ASSERT_TRUE(page.has_value()) << c.request;
    EXPECT_EQ(std::string(page->bytes.begin(), page->bytes.end()), c.body) << c.request;
    EXPECT_EQ(page->content_type, c.type) << c.request;
  }
}

// Constructing over a folder that does not exist must not throw; lookups just come back empty.
TEST_F(SoundFolderTest, MissingFolderServesNothing) {
  const SoundFolder folder(base_ / "no-existe");
  EXPECT_FALSE(folder.find("games/zbl/sonidos/strike.mp3").has_value());
}

// Works on names alone, with nothing written to disk: sound_file_name has to return the part after
// the prefix, with the theme folder kept, as in "navidad/revelar.wav".
TEST_F(SoundFolderTest, EveryIdAndExtensionIsANameTheFolderServes) {
  for (const auto id : velmora::pages::kSoundIds) {
    for (const auto ext : velmora::pages::kSoundExtensions) {
      const std::string name = std::string(id) + "." + std::string(ext);
      EXPECT_EQ(velmora::pages::sound_file_name("games/zbl/sonidos/" + name), name);
      for (const auto theme : velmora::pages::kSoundThemes) {
        const std::string themed = std::string(theme) + "/" + name;
        EXPECT_EQ(velmora::pages::sound_file_name("games/zbl/sonidos/" + themed), themed);
      }
    }
  }
}

// Only strike.wav is on disk, so strike.mp3 is a valid sound name that the folder cannot answer
// and has to fall through to the store.
TEST_F(SoundFolderTest, DiskFirstThenStoreWithTheSameAnswerRules) {
  write(root_ / "strike.wav", "RIFF-disco");
  const auto blob = velmora::testing::packed_fixture();
  const PageStore store(blob);
  const SoundFolder folder(root_);

  const auto disk = find_page(store, &folder, "games/zbl/sonidos/strike.wav");
  ASSERT_TRUE(disk.has_value());
  EXPECT_EQ(std::string(disk->bytes.begin(), disk->bytes.end()), "RIFF-disco");

  // Anything the folder does not answer is the store's, exactly as without it.
  for (const std::string request :
       {"games/zbl/sonidos/strike.mp3", "games/zbl/sonidos/../../index.html", "about", ""}) {
    // The same request is put to both routes. They must agree on a miss as well as on a hit, which
    // is why has_value is compared before either result is opened.
    const auto with = find_page(store, &folder, request);
    const auto without = store.find(request);
    ASSERT_EQ(with.has_value(), without.has_value()) << request;
    if (with) {
      EXPECT_EQ(with->path, without->path) << request;
      EXPECT_EQ(with->bytes, without->bytes) << request;
    }
  }

  // The query is no part of the file name: "?v=1" still finds strike.wav.
  const auto reply =
      velmora::serve::answer(store, "GET", "/games/zbl/sonidos/strike.wav?v=1", &folder);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.content_type, "audio/wav");
  EXPECT_EQ(reply.body, "RIFF-disco");
  const auto head = velmora::serve::answer(store, "HEAD", "/games/zbl/sonidos/strike.wav", &folder);
  EXPECT_EQ(head.content_type, "audio/wav");
  // An encoded NUL ends in status 400, not in the store's fallback page.
  EXPECT_EQ(
      velmora::serve::answer(store, "GET", "/games/zbl/sonidos/strike.wav%00", &folder).status,
      400);
}

// The target lies two missing levels below base_, so prepare has to create the parents too.
TEST_F(SoundFolderTest, PrepareWritesNotesOnceAndKeepsTheOperatorsFiles) {
  const fs::path fresh = base_ / "datos" / "sonidos";
  const SoundFolder folder(fresh);
  ASSERT_TRUE(folder.prepare());
  std::ifstream common(fresh / "LEEME.txt");
  // The empty braces make a default iterator, which marks the end of the stream.
  const std::string notes{std::istreambuf_iterator<char>(common), {}};
  EXPECT_EQ(notes, velmora::pages::common_notes());
  for (const auto id : velmora::pages::kSoundIds) {
    // The spaces on both sides make the id match as a word of its own, not as a piece of a longer
    // one.
    EXPECT_NE(notes.find("  " + std::string(id) + " "), std::string::npos) << id;
  }
  for (const auto theme : velmora::pages::kSoundThemes) {
    EXPECT_NE(notes.find(std::string(theme)), std::string::npos) << theme;
    std::ifstream in(fresh / theme / "LEEME.txt");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, velmora::pages::theme_notes(theme)) << theme;
  }
  EXPECT_NE(velmora::pages::theme_notes("mexicana").find("Fiesta Mexicana"), std::string::npos);
  // the classic theme has no folder of its own: the note says so
  EXPECT_NE(
      notes.find("El tema Clásico no tiene carpeta propia: usa los archivos de esta carpeta."),
      std::string::npos);

  // A second start keeps what the operator wrote or added.
  write(fresh / "LEEME.txt", "mis notas");
  // An added sound beside the notes, to show that a second prepare clears no theme folder.
  write(fresh / "navidad" / "strike.wav", "mio");
  ASSERT_TRUE(folder.prepare());
  std::ifstream again(fresh / "LEEME.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "mis notas");
  EXPECT_TRUE(fs::exists(fresh / "navidad" / "strike.wav"));

  // A file where the folder should be: no folder, and the caller is told.
  write(base_ / "archivo", "x");
  // The failure is reported as false, not thrown.
  EXPECT_FALSE(SoundFolder(base_ / "archivo").prepare());
}

// Uses EXPECT throughout, so a failed comparison still reaches the lines that restore the
// environment.
TEST(DataFolder, FollowsXdgDataHomeThenHome) {
  const char* saved_xdg = std::getenv("XDG_DATA_HOME");
  const char* saved_home = std::getenv("HOME");
  // Copied before the first setenv, which may invalidate the text getenv points to. Afterwards the
  // saved pointers serve only to tell unset from empty.
  const std::string xdg = saved_xdg ? saved_xdg : "";
  const std::string home = saved_home ? saved_home : "";
  ::setenv("XDG_DATA_HOME", "/datos/x", 1);
  EXPECT_EQ(velmora::app::sound_folder("com.velmora.launcher"),
            fs::path("/datos/x/com.velmora.launcher/sonidos"));
  ::setenv("XDG_DATA_HOME", "", 1);
  ::setenv("HOME", "/home/operador", 1);
  // An empty XDG_DATA_HOME counts as unset, so the path is built from HOME.
  EXPECT_EQ(velmora::app::data_folder("com.velmora.launcher"),
            fs::path("/home/operador/.local/share/com.velmora.launcher"));
  // A variable that was unset is removed again, not left behind as an empty string.
  saved_xdg ? ::setenv("XDG_DATA_HOME", xdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  saved_home ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
