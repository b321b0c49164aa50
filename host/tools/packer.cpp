#include "packer.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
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

template <typename T>
void put(std::vector<unsigned char>& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xffU));
  }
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
  std::sort(out.begin(), out.end(),
            [](const Source& a, const Source& b) { return a.store_path < b.store_path; });
  return out;
}

std::vector<unsigned char> pack(const std::vector<Source>& sources, PackStats& stats) {
  std::vector<unsigned char> index;
  std::vector<unsigned char> data;
  std::set<std::string> seen;
  for (const char c : std::string_view("VPS1")) {
    index.push_back(static_cast<unsigned char>(c));
  }
  put<std::uint32_t>(index, static_cast<std::uint32_t>(sources.size()));
  stats = {};
  for (const auto& source : sources) {
    if (!seen.insert(source.store_path).second) {
      throw std::runtime_error("path packed twice: " + source.store_path);
    }
    const auto bytes = read_file(source.file);
    uLongf packed_size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<unsigned char> packed(packed_size);
    if (compress2(packed.data(), &packed_size, bytes.data(), static_cast<uLong>(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
      throw std::runtime_error("cannot compress " + source.file.string());
    }
    put<std::uint32_t>(index, static_cast<std::uint32_t>(source.store_path.size()));
    index.insert(index.end(), source.store_path.begin(), source.store_path.end());
    put<std::uint64_t>(index, data.size());
    put<std::uint64_t>(index, packed_size);
    put<std::uint64_t>(index, bytes.size());
    data.insert(data.end(), packed.begin(), packed.begin() + static_cast<long>(packed_size));
    stats.files += 1;
    stats.original_bytes += bytes.size();
    stats.packed_bytes += packed_size;
  }
  index.insert(index.end(), data.begin(), data.end());
  return index;
}

}  // namespace velmora::tools
