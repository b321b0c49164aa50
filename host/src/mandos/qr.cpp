#include "mandos/qr.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace velmora::mandos {

nlohmann::json qr_matrix(std::string_view text) {
  const std::string copy(text);
  // Version 0: the smallest symbol that holds the text.
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(copy.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  if (!code) {
    return nullptr;
  }
  const int size = code->width;
  nlohmann::json rows = nlohmann::json::array();
  for (int y = 0; y < size; ++y) {
    std::string row(static_cast<std::size_t>(size), '0');
    for (int x = 0; x < size; ++x) {
      // The lowest bit of each byte is the module's colour.
      if ((code->data[y * size + x] & 1U) != 0) {
        row[static_cast<std::size_t>(x)] = '1';
      }
    }
    rows.push_back(std::move(row));
  }
  return {{"size", size}, {"rows", std::move(rows)}};
}

}  // namespace velmora::mandos
