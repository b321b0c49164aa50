#pragma once
// The packed page store: "VPS2", a little-endian u32 file count, then per file
// u32 path length, the path, u64 offset, u64 packed size, u64 original size,
// u8 method (0: the bytes as they are, 1: a zlib stream); then the data,
// offsets counted from the end of the index. Paths with the same bytes point
// at the same data.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::pages {

enum class Method : std::uint8_t {
  kStored = 0,  // already-compressed kinds, and anything deflate cannot shrink
  kDeflate = 1,
};

struct PackedEntry {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t packed_size = 0;
  std::uint64_t size = 0;
  Method method = Method::kDeflate;
};

struct StoreIndex {
  std::vector<PackedEntry> entries;
  std::span<const unsigned char> data;
};

// Throws std::runtime_error on a damaged blob.
StoreIndex read_index(std::span<const unsigned char> blob);

// One entry's bytes; throws std::runtime_error when its stream is damaged.
std::vector<unsigned char> inflate_entry(const StoreIndex& index, const PackedEntry& entry);

}  // namespace velmora::pages
