#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::tools {

struct Source {
  std::string store_path;
  std::filesystem::path file;
};

struct PackStats {
  std::size_t files = 0;
  std::size_t distinct = 0;          // different contents, each stored once
  std::size_t kept = 0;              // of those, stored as they are
  std::uint64_t original_bytes = 0;  // every path counted
  std::uint64_t packed_bytes = 0;    // the data as stored
};

// Every regular file under `dir`, keyed by `prefix` + its relative path ("/" separated).
std::vector<Source> sources_under(const std::filesystem::path& dir, const std::string& prefix);

// Packs the files into the store format read by pages::read_index: the same
// bytes under several paths are stored once; already-compressed kinds (by
// extension), and anything deflate cannot shrink, are stored as they are.
// Throws std::runtime_error on an unreadable file or a path given twice.
std::vector<unsigned char> pack(const std::vector<Source>& sources, PackStats& stats);

}  // namespace velmora::tools
