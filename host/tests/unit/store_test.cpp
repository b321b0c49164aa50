#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "store_fixture.h"

namespace {

using velmora::pages::PageStore;
using velmora::pages::percent_decode;

std::vector<unsigned char> file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
  velmora::tools::pack(sources, stats);
  EXPECT_EQ(stats.files, 1U);
  EXPECT_GT(stats.original_bytes, 0U);
}

TEST(Packer, RefusesAPathTwiceAndAMissingFile) {
  velmora::tools::PackStats stats;
  const auto tree = velmora::testing::fixture_tree();
  EXPECT_THROW(
      velmora::tools::pack({{"a", tree / "index.html"}, {"a", tree / "about.html"}}, stats),
      std::runtime_error);
  EXPECT_THROW(velmora::tools::pack({{"a", tree / "no-such-file"}}, stats), std::runtime_error);
}

TEST(PageStoreFormat, DamagedBlobsAreRefused) {
  auto blob = velmora::testing::packed_fixture();
  EXPECT_THROW(PageStore(std::span(blob).first(3)), std::runtime_error);
  EXPECT_THROW(PageStore(std::span(blob).first(40)), std::runtime_error);
  auto wrong_magic = blob;
  wrong_magic[0] = 'X';
  EXPECT_THROW(PageStore{wrong_magic}, std::runtime_error);
}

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

TEST(Lookup, NothingWithoutAnIndexPage) {
  const auto tree = velmora::testing::fixture_tree();
  velmora::tools::PackStats stats;
  const auto blob = velmora::tools::pack({{"style.css", tree / "style.css"}}, stats);
  const PageStore store(blob);
  EXPECT_FALSE(store.resolve("missing").has_value());
  EXPECT_FALSE(store.find("").has_value());
  EXPECT_TRUE(store.find("style.css").has_value());
}

}  // namespace
