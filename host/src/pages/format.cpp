/*
 * Reads the packed store in two stages. read_index() walks the header with a bounds-checked Reader
 * and validates the entries against the data that follows; inflate_entry() later unpacks one entry
 * and relies on those checks, so it must get an entry of the same index. The index only views the
 * blob, which has to outlive it.
 */
#include "pages/format.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace velmora::pages {

namespace {

class Reader {
 public:
  explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  template <typename T>
  T number() {
    need(sizeof(T));
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      // Lowest byte first, whatever the machine's own order: 02 01 00 00 gives 2 + 256 = 258. The
      // cast comes before the shift so that a 64-bit value keeps its high bytes.
      value |= static_cast<T>(bytes_[pos_ + i]) << (8 * i);
    }
    pos_ += sizeof(T);
    return value;
  }

  std::uint8_t byte() {
    need(1);
    return bytes_[pos_++];
  }

  std::string text(std::size_t length) {
    need(length);
    std::string out(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return out;
  }

  std::size_t position() const { return pos_; }

 private:
  void need(std::size_t n) const {
    // pos_ never passes the size, so the subtraction cannot wrap, whereas pos_ + n could for a
    // huge length.
    if (bytes_.size() - pos_ < n) {
      throw std::runtime_error("page store truncated");
    }
  }
  std::span<const unsigned char> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

StoreIndex read_index(std::span<const unsigned char> blob) {
  Reader in(blob);
  if (in.text(4) != "VPS2") {
    throw std::runtime_error("not a page store");
  }
  const auto count = in.number<std::uint32_t>();
  StoreIndex index;
  index.entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    PackedEntry e;
    e.path = in.text(in.number<std::uint32_t>());
    e.offset = in.number<std::uint64_t>();
    e.packed_size = in.number<std::uint64_t>();
    e.size = in.number<std::uint64_t>();
    const auto method = in.byte();
    if (method > static_cast<std::uint8_t>(Method::kDeflate)) {
      throw std::runtime_error("page store entry of an unknown kind: " + e.path);
    }
    e.method = static_cast<Method>(method);
    // inflate_entry() copies `size` bytes of a stored entry, but the range check below covers
    // packed_size; the two must agree.
    if (e.method == Method::kStored && e.packed_size != e.size) {
      throw std::runtime_error("page store entry of the wrong size: " + e.path);
    }
    index.entries.push_back(std::move(e));
  }
  index.data = blob.subspan(in.position());
  for (const auto& e : index.entries) {
    // The offset is tested first, so the subtraction after it cannot go below zero.
    if (e.offset > index.data.size() || e.packed_size > index.data.size() - e.offset) {
      throw std::runtime_error("page store entry out of range: " + e.path);
    }
  }
  return index;
}

std::vector<unsigned char> inflate_entry(const StoreIndex& index, const PackedEntry& entry) {
  const auto* begin = index.data.data() + entry.offset;
  if (entry.method == Method::kStored) {
    return {begin, begin + entry.size};
  }
  std::vector<unsigned char> out(entry.size);
  uLongf out_size = static_cast<uLongf>(entry.size);
  const int rc = uncompress(out.data(), &out_size, begin, static_cast<uLong>(entry.packed_size));
  // A stream shorter than promised still ends with Z_OK, so the length is compared too.
  if (rc != Z_OK || out_size != entry.size) {
    throw std::runtime_error("damaged page: " + entry.path);
  }
  return out;
}

}  // namespace velmora::pages
