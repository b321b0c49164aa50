/*
 * Builds the page store as one byte buffer: the mark `VPS2`, a 32-bit file count, one index entry
 * per source, then the data. `pack` grows index and data side by side and joins them at the end,
 * so an entry's offset counts from the start of the data, not of the buffer. Contents are looked
 * up by their bytes, and `store` runs once for each different one. Field order and widths are the
 * format itself, so a change here must be matched in the reader.
 */
#include "packer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

namespace velmora::tools {

namespace {

std::vector<unsigned char> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + file.string());
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes an unsigned integer low byte first, whatever the machine's byte order: a 32-bit 258
// becomes 02 01 00 00.
template <typename T>
void put(std::vector<unsigned char>& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xffU));
  }
}

// Kinds that are compressed already: deflate would only spend time on them.
bool compressed_kind(std::string_view path) {
  static constexpr std::array<std::string_view, 11> kKinds = {
      "png", "jpg", "jpeg", "webp", "gif", "woff", "woff2", "mp3", "ogg", "m4a", "opus"};
  const auto dot = path.rfind('.');
  // A dot with a slash after it belongs to a directory, so `a.png/readme` has no extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
    return false;
  }
  std::string ext;
  for (const char c : path.substr(dot + 1)) {
    ext.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return std::find(kKinds.begin(), kKinds.end(), ext) != kKinds.end();
}

struct Stored {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint8_t method = 0;
};

// Stored = 0, deflate = 1, as pages::Method reads them.
constexpr std::uint8_t kStored = 0;
constexpr std::uint8_t kDeflate = 1;

// Appends one content to the data, deflated unless `keep` or deflate cannot
// shrink it.
Stored store(const std::vector<unsigned char>& bytes, bool keep, std::vector<unsigned char>& data,
             const std::filesystem::path& file) {
  if (!keep) {
    // `compressBound` gives the worst-case size, so the buffer is large enough; `compress2` then
    // sets `packed_size` to the length really used.
    uLongf packed_size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<unsigned char> packed(packed_size);
    if (compress2(packed.data(), &packed_size, bytes.data(), static_cast<uLong>(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
      throw std::runtime_error("cannot compress " + file.string());
    }
    // Equal size is no gain and falls through to plain storage. So does an empty file, since zlib
    // output is never 0 bytes long.
    if (packed_size < bytes.size()) {
      const Stored stored{data.size(), packed_size, kDeflate};
      data.insert(data.end(), packed.begin(), packed.begin() + static_cast<long>(packed_size));
      return stored;
    }
  }
  const Stored stored{data.size(), bytes.size(), kStored};
  data.insert(data.end(), bytes.begin(), bytes.end());
  return stored;
}

}  // namespace

std::vector<Source> sources_under(const std::filesystem::path& dir, const std::string& prefix) {
  std::vector<Source> out;
  if (!std::filesystem::is_directory(dir)) {
    return out;
  }
  for (const auto& item : std::filesystem::recursive_directory_iterator(dir)) {
    if (item.is_regular_file()) {
      out.push_back({prefix + item.path().lexically_relative(dir).generic_string(), item.path()});
    }
  }
  // Directory iteration has no fixed order; sorting makes the same tree give the same list, and so
  // the same store.
  std::sort(out.begin(), out.end(),
            [](const Source& a, const Source& b) { return a.store_path < b.store_path; });
  return out;
}

std::vector<unsigned char> pack(const std::vector<Source>& sources, PackStats& stats) {
  std::vector<unsigned char> index;
  std::vector<unsigned char> data;
  std::set<std::string> seen;
  std::map<std::vector<unsigned char>, Stored> by_bytes;
  for (const char c : std::string_view("VPS2")) {
    index.push_back(static_cast<unsigned char>(c));
  }
  put<std::uint32_t>(index, static_cast<std::uint32_t>(sources.size()));
  stats = {};
  for (const auto& source : sources) {
    if (!seen.insert(source.store_path).second) {
      throw std::runtime_error("path packed twice: " + source.store_path);
    }
    auto bytes = read_file(source.file);
    stats.files += 1;
    stats.original_bytes += bytes.size();
    // The first path with these bytes decides the method: if `a.png` comes first, a later `b.txt`
    // with equal bytes shares its undeflated copy.
    auto found = by_bytes.find(bytes);
    if (found == by_bytes.end()) {
      const Stored stored = store(bytes, compressed_kind(source.store_path), data, source.file);
      stats.distinct += 1;
      stats.kept += stored.method == kStored ? 1 : 0;
      stats.packed_bytes += stored.size;
      // `bytes` must not be read after this move, so the original size below comes from the map's
      // key.
      found = by_bytes.emplace(std::move(bytes), stored).first;
    }
    const Stored& stored = found->second;
    // An entry takes 29 bytes plus the path: 4 for the path length, three 8-byte numbers and 1 for
    // the method.
    put<std::uint32_t>(index, static_cast<std::uint32_t>(source.store_path.size()));
    index.insert(index.end(), source.store_path.begin(), source.store_path.end());
    put<std::uint64_t>(index, stored.offset);
    put<std::uint64_t>(index, stored.size);
    put<std::uint64_t>(index, found->first.size());
    put<std::uint8_t>(index, stored.method);
  }
  index.insert(index.end(), data.begin(), data.end());
  return index;
}

}  // namespace velmora::tools
