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
  std::uint64_t original_bytes = 0;
  std::uint64_t packed_bytes = 0;
};

// Every regular file under `dir`, keyed by `prefix` + its relative path ("/" separated).
std::vector<Source> sources_under(const std::filesystem::path& dir, const std::string& prefix);

// Packs the files into the store format read by pages::read_index. Throws
// std::runtime_error on an unreadable file or a path given twice.
std::vector<unsigned char> pack(const std::vector<Source>& sources, PackStats& stats);

}  // namespace velmora::tools
