#pragma once
#include <filesystem>

#include "packer.h"
#include "pages/store.h"

namespace velmora::testing {

inline std::filesystem::path fixture_tree() {
  return std::filesystem::path(VELMORA_FIXTURES) / "store";
}

// The fixture tree packed by the same code as the build's packer.
inline std::vector<unsigned char> packed_fixture() {
  tools::PackStats stats;
  return tools::pack(tools::sources_under(fixture_tree(), ""), stats);
}

}  // namespace velmora::testing
