/*
 * Packs files into one blob with the build's packer and reads it back through read_index and
 * PageStore, so writer and reader are checked against each other. The packer tests cover shared
 * contents and the choice between keeping bytes and deflating them. The format tests damage a blob
 * and expect the constructor to throw. The lookup tests follow a request through decoding and
 * fallbacks to a stored key. A blob is built before its store or index, which read from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "store_fixture.h"

namespace {

using velmora::pages::PageStore;
using velmora::pages::percent_decode;

// Reads in binary so the comparison is byte for byte. A file that cannot be opened yields an empty
// vector, not an error.
std::vector<unsigned char> file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Equal counts together with a hit for each source also show that the store holds no extra
// entries.
TEST(Packer, EveryFileComesBackByteIdentical) {
  const auto blob = velmora::testing::packed_fixture();
  const PageStore store(blob);
  const auto sources = velmora::tools::sources_under(velmora::testing::fixture_tree(), "");
  ASSERT_EQ(store.size(), sources.size());
  for (const auto& source : sources) {
    ASSERT_TRUE(store.contains(source.store_path)) << source.store_path;
    const auto page = store.find(source.store_path);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->path, source.store_path);
    EXPECT_EQ(page->bytes, file_bytes(source.file)) << source.store_path;
  }
}

TEST(Packer, StatsAndPrefixes) {
  velmora::tools::PackStats stats;
  auto sources = velmora::tools::sources_under(velmora::testing::fixture_tree() / "docs", "games/");
  ASSERT_EQ(sources.size(), 1U);
  EXPECT_EQ(sources[0].store_path, "games/index.html");
  // The blob is discarded; only the totals written to stats matter here.
  velmora::tools::pack(sources, stats);
  EXPECT_EQ(stats.files, 1U);
  EXPECT_GT(stats.original_bytes, 0U);
}

TEST(Packer, RefusesAPathTwiceAndAMissingFile) {
  velmora::tools::PackStats stats;
  const auto tree = velmora::testing::fixture_tree();
  // Both files exist and differ, so the repeated store path is the sole reason to throw.
  EXPECT_THROW(
      velmora::tools::pack({{"a", tree / "index.html"}, {"a", tree / "about.html"}}, stats),
      std::runtime_error);
  EXPECT_THROW(velmora::tools::pack({{"a", tree / "no-such-file"}}, stats), std::runtime_error);
}

// A scratch folder with files of the test's own making.
class ScratchFiles {
 public:
  // The name stays the same within one process, so a second instance alive at the same time would
  // share the folder and lose it when the first is destroyed. Each test holds one.
  ScratchFiles() : dir_(std::filesystem::temp_directory_path() / ("velmora-pack-" + unique())) {
    std::filesystem::create_directories(dir_);
  }
  ~ScratchFiles() { std::filesystem::remove_all(dir_); }
  // Returns the full path, ready to be a source's file. No subfolders are made, so name has to be
  // a plain file name.
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  // Joins the test seed with a function's address, written as a number.
  static std::string unique() {
    return std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           std::to_string(reinterpret_cast<std::uintptr_t>(&unique));
  }
  std::filesystem::path dir_;
};

// Shares by content, not by file: the logo is one file under two paths, while page.html and
// copy.html are separate files with equal text.
TEST(Packer, IdenticalFilesAreStoredOnceUnderEveryPath) {
  const auto tree = velmora::testing::fixture_tree();
  ScratchFiles scratch;
  std::string text;
  for (int i = 0; i < 200; ++i) {
    text += "<p>una línea que se repite " + std::to_string(i % 7) + "</p>\n";
  }
  const auto page = scratch.write("page.html", text);
  const auto copy = scratch.write("copy.html", text);
  velmora::tools::PackStats stats;
  const auto blob = velmora::tools::pack({{"img/logo.svg", tree / "img/logo.svg"},
                                          {"covers/logo.svg", tree / "img/logo.svg"},
                                          {"a.html", page},
                                          {"b.html", copy},
                                          {"style.css", tree / "style.css"}},
                                         stats);
  const auto index = velmora::pages::read_index(blob);
  ASSERT_EQ(index.entries.size(), 5U);
  // Entries keep the order of the sources, so 0 and 1 are the logo, 2 and 3 the page, and 4 the
  // style sheet.
  const auto& e = index.entries;
  EXPECT_EQ(e[0].offset, e[1].offset);
  EXPECT_EQ(e[0].packed_size, e[1].packed_size);
  EXPECT_EQ(e[2].offset, e[3].offset);
  EXPECT_NE(e[0].offset, e[2].offset);
  // One entry from each distinct content, so the sum counts shared data once. Five files therefore
  // leave three stretches of data.
  EXPECT_EQ(index.data.size(), e[0].packed_size + e[2].packed_size + e[4].packed_size);
  EXPECT_EQ(stats.files, 5U);
  // packed_bytes counts the shared data once, whereas stats.files counts each path.
  EXPECT_EQ(stats.packed_bytes, index.data.size());
  const PageStore store(blob);
  for (const auto& [path, file] : std::vector<std::pair<std::string, std::filesystem::path>>{
           {"img/logo.svg", tree / "img/logo.svg"},
           {"covers/logo.svg", tree / "img/logo.svg"},
           {"a.html", page},
           {"b.html", copy}}) {
    EXPECT_EQ(store.find(path)->bytes, file_bytes(file)) << path;
  }
}

// Gives all the files highly repetitive text, even those named as images or sounds. They would all
// deflate well, so a kept entry shows that the extension decided it. "B.PNG" shows that letter
// case does not matter.
TEST(Packer, CompressedKindsAreKeptAsTheyAreAndTextIsDeflated) {
  ScratchFiles scratch;
  const std::string repetitive(20000, 'a');
  struct Case {
    std::string path;
    bool kept;  // stored byte for byte
  };
  const std::vector<Case> cases = {
      {"img/a.png", true},     {"img/B.PNG", true},     {"fonts/f.woff2", true},
      {"fonts/f.woff", true},  {"img/p.jpg", true},     {"img/p.jpeg", true},
      {"img/p.webp", true},    {"sonidos/s.mp3", true}, {"sonidos/s.ogg", true},
      {"sonidos/s.m4a", true}, {"index.html", false},   {"app.js", false},
      {"style.css", false},    {"img/logo.svg", false}, {"notas.txt", false},
  };
  std::vector<velmora::tools::Source> sources;
  // The scratch names are flat ("f0", "f1") because the store paths contain folders that
  // ScratchFiles would not create.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Different bytes each, so that none is shared.
    sources.push_back(
        {cases[i].path, scratch.write("f" + std::to_string(i), repetitive + std::to_string(i))});
  }
  velmora::tools::PackStats stats;
  const auto blob = velmora::tools::pack(sources, stats);
  const auto index = velmora::pages::read_index(blob);
  const PageStore store(blob);
  ASSERT_EQ(index.entries.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& entry = index.entries[i];
    const auto original = file_bytes(sources[i].file);
    ASSERT_EQ(entry.path, cases[i].path);
    if (cases[i].kept) {
      EXPECT_EQ(entry.packed_size, original.size()) << entry.path;
      // A view into blob, not a copy, so blob has to outlive it.
      const auto stored = index.data.subspan(entry.offset, entry.packed_size);
      EXPECT_TRUE(std::equal(stored.begin(), stored.end(), original.begin(), original.end()))
          << entry.path;
    } else {
      // The deflated cases are numbers 10 to 14, each 20002 bytes long, so the packed form has to
      // be under 2000 bytes.
      EXPECT_LT(entry.packed_size, original.size() / 10) << entry.path;
    }
    // Whichever way an entry was stored, find gives back the original bytes.
    EXPECT_EQ(store.find(entry.path)->bytes, original) << entry.path;
  }
}

// The ".bin" name is not one of the kept kinds above, so here the result of deflating decides.
TEST(Packer, AFileThatDeflateCannotShrinkIsKeptAsItIs) {
  ScratchFiles scratch;
  // Bytes without repetition: deflate only adds its framing.
  std::string noise;
  // A fixed start gives the same bytes on each run. It must not be zero, since shifts and xors of
  // zero stay zero and the noise would become one repeated byte.
  std::uint32_t x = 2463534242U;
  for (int i = 0; i < 4096; ++i) {
    x ^= x << 13U;
    x ^= x >> 17U;
    x ^= x << 5U;
    noise.push_back(static_cast<char>(x & 0xffU));
  }
  velmora::tools::PackStats stats;
  const auto blob = velmora::tools::pack({{"datos.bin", scratch.write("n", noise)}}, stats);
  const auto index = velmora::pages::read_index(blob);
  // Stored at exactly its own size, with no framing added.
  EXPECT_EQ(index.entries[0].packed_size, noise.size());
  EXPECT_EQ(stats.packed_bytes, noise.size());
  EXPECT_EQ(PageStore(blob).find("datos.bin")->bytes,
            std::vector<unsigned char>(noise.begin(), noise.end()));
}

TEST(PageStoreFormat, DamagedBlobsAreRefused) {
  auto blob = velmora::testing::packed_fixture();
  // Three bytes are less than the four-byte magic; the next cut keeps the magic and the count but
  // loses the rest of the blob.
  EXPECT_THROW(PageStore(std::span(blob).first(3)), std::runtime_error);
  EXPECT_THROW(PageStore(std::span(blob).first(40)), std::runtime_error);
  auto wrong_magic = blob;
  wrong_magic[0] = 'X';
  EXPECT_THROW(PageStore{wrong_magic}, std::runtime_error);
}

// Changes one byte at a time in a one-entry blob, so each refusal has a single cause.
TEST(PageStoreFormat, AnUnknownKindOrAKeptEntryOfTheWrongSizeIsRefused) {
  const auto tree = velmora::testing::fixture_tree();
  velmora::tools::PackStats stats;
  // One kept file: "VPS2", count, path length, path, offset, sizes, method.
  const std::string path = "img/bytes.png";
  const auto blob = velmora::tools::pack({{path, tree / path}}, stats);
  // The path has 13 characters, so the sizes start at 4 + 4 + 4 + 13 + 8 = 33. Two 8-byte sizes
  // follow, which puts the method at 49.
  const std::size_t sizes_at = 4 + 4 + 4 + path.size() + 8;
  const std::size_t method_at = sizes_at + 16;
  // Also guards the arithmetic: if the layout changed, the edits below would hit other bytes and
  // prove nothing.
  ASSERT_EQ(blob[method_at], 0);  // kept as it is
  // The untouched blob has to load, or the throws below would say nothing about the edits.
  EXPECT_NO_THROW(PageStore{blob});
  auto unknown = blob;
  unknown[method_at] = 2;
  EXPECT_THROW(PageStore{unknown}, std::runtime_error);
  auto wrong_size = blob;
  // Byte 41, the first of the original size; the packed size before it is left alone.
  wrong_size[sizes_at + 8] += 1;  // original size no longer the stored size
  EXPECT_THROW(PageStore{wrong_size}, std::runtime_error);
  auto old_magic = blob;
  old_magic[3] = '1';
  EXPECT_THROW(PageStore{old_magic}, std::runtime_error);
}

// Malformed escapes pass through unchanged. "%2541" turns "%25" into "%" and leaves "41" as text,
// so the result is "%41" and not "A". The NUL case gives its length because a plain literal would
// stop at "a".
TEST(PercentDecode, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"con%20espacio.txt", "con espacio.txt"},
      {"%C3%B1", "\xC3\xB1"},
      {"%2e%2E/", "../"},
      {"100%", "100%"},
      {"%G1", "%G1"},
      {"%4", "%4"},
      {"a%00b", std::string("a\0b", 3)},
      {"%2541", "%41"},  // one pass only
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(percent_decode(in), out) << in;
  }
}

// Outer slashes are dropped and escapes decoded before the key is looked up. A miss then tries the
// key with ".html" and with "/index.html", and at last the root index.html. So "/about/" becomes
// "about" and finds "about.html", while "docs" finds "docs/index.html". Keys are case-sensitive,
// which sends "STYLE.CSS" to the index page.
TEST(Lookup, FallbackOrder) {
  const auto blob = velmora::testing::packed_fixture();
  const PageStore store(blob);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "index.html"},
      {"/", "index.html"},
      {"///", "index.html"},
      {"/index.html", "index.html"},
      {"about", "about.html"},
      {"/about/", "about.html"},
      {"about.html", "about.html"},
      {"docs", "docs/index.html"},
      {"docs/", "docs/index.html"},
      {"/docs/index", "docs/index.html"},
      {"style.css", "style.css"},
      {"con%20espacio.txt", "con espacio.txt"},
      {"games/zbl/control", "games/zbl/control.html"},
      {"missing/page", "index.html"},
      {"../../etc/passwd", "index.html"},
      {"%2e%2e/%2e%2e/etc/passwd", "index.html"},
      {"/docs/../about.html", "index.html"},  // no path arithmetic: keys match or miss
      {"STYLE.CSS", "index.html"},
  };
  for (const auto& [request, key] : cases) {
    const auto resolved = store.resolve(request);
    ASSERT_TRUE(resolved.has_value()) << request;
    EXPECT_EQ(*resolved, key) << request;
  }
}

// The last fallback needs index.html in the store. Without it even the empty request finds
// nothing, while exact keys still work.
TEST(Lookup, NothingWithoutAnIndexPage) {
  const auto tree = velmora::testing::fixture_tree();
  velmora::tools::PackStats stats;
  const auto blob = velmora::tools::pack({{"style.css", tree / "style.css"}}, stats);
  const PageStore store(blob);
  EXPECT_FALSE(store.resolve("missing").has_value());
  EXPECT_FALSE(store.find("").has_value());
  EXPECT_TRUE(store.find("style.css").has_value());
}

// A missing script is a plain miss, with no fallback to an HTML page. "about.js" does not reach
// about.html, and the leading slash and ".mjs" ending of "/about.mjs" change nothing.
TEST(Lookup, ScriptsResolveOnlyToThemselves) {
  const auto blob = velmora::testing::packed_fixture();
  const PageStore store(blob);
  for (const char* request : {"missing.js", "games/zbl/nothere.js", "/about.mjs", "about.js"}) {
    EXPECT_FALSE(store.resolve(request).has_value()) << request;
    EXPECT_FALSE(store.find(request).has_value()) << request;
  }
  // the store's index page is still what any other unknown path gets
  EXPECT_EQ(store.resolve("missing.txt").value_or(""), "index.html");
  // Style sheets that exist are still found by their own key.
  EXPECT_TRUE(store.find("style.css").has_value());
}

}  // namespace
