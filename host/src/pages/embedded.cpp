#include "pages/store.h"

// Bounds of the packed store, placed in the binary by store.S (.incbin).
extern "C" const unsigned char velmora_store_begin[];
extern "C" const unsigned char velmora_store_end[];

namespace velmora::pages {

const PageStore& PageStore::embedded() {
  static const PageStore store(std::span<const unsigned char>(
      velmora_store_begin, static_cast<std::size_t>(velmora_store_end - velmora_store_begin)));
  return store;
}

}  // namespace velmora::pages
