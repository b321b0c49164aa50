#pragma once
// The packed page store: "VPS1", a little-endian u32 file count, then per file
// u32 path length, the path, u64 offset, u64 packed size, u64 original size;
// then the zlib streams, offsets counted from the end of the index.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::pages {

struct PackedEntry {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t packed_size = 0;
  std::uint64_t size = 0;
};

struct StoreIndex {
  std::vector<PackedEntry> entries;
  std::span<const unsigned char> data;  // the zlib streams
};

// Throws std::runtime_error on a damaged blob.
StoreIndex read_index(std::span<const unsigned char> blob);

// Inflates one entry; throws std::runtime_error when the stream is damaged.
std::vector<unsigned char> inflate_entry(const StoreIndex& index, const PackedEntry& entry);

}  // namespace velmora::pages
