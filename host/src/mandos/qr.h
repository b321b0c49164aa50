#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::mandos {

// The QR symbol of `text` (error correction level M) as
// {size, rows:["0101…", …]}, "1" a dark module; no quiet zone. Null when
// the text does not fit a symbol.
nlohmann::json qr_matrix(std::string_view text);

}  // namespace velmora::mandos
