/*
 * Decodes minisign keys and signature files and checks them with libsodium. Text is split into
 * lines, the base64 lines are decoded, and fixed offsets give the algorithm tag, the key id and
 * the key or signature. read_signature does the checks that need no signed file;
 * verify_trusted_comment returns the comment it found, and verify_file goes on to hash the file
 * and check the signature over that hash. Failures found here are thrown as SignatureError, and
 * nothing is kept between calls except libsodium's one-time start.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora::update {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// Tag, key id and a 64-byte signature: 74 bytes once decoded. A key line has the same ten-byte
// head before 32 bytes, so 42.
constexpr std::size_t kSignatureLineBytes = 2 + 8 + crypto_sign_BYTES;
constexpr std::size_t kKeyLineBytes = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
// A signature file is four short lines; anything much longer is not one.
constexpr std::size_t kMaxSignatureFile = 4096;

// Concurrent callers wait for one start. If the lambda throws, the flag stays unset and the next
// call tries again.
void init_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) {
      throw SignatureError("libsodium no se pudo iniciar");
    }
  });
}

// The views point into `text`, which must outlive them. A final newline adds no empty line:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string decode_base64(std::string_view text) {
  init_sodium();
  text = trimmed(text);
  // Four characters carry at most three bytes, and the extra 3 cover the division's remainder: 8
  // characters reserve 9 bytes.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given `end`, libsodium can stop at a character it does not take and still report success, so
  // `end` must also be the end of the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    throw SignatureError("texto base64 no válido");
  }
  out.resize(length);
  return out;
}

PublicKey parse_public_key_file(std::string_view text) {
  const auto lines = split_lines(text);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) {
    throw SignatureError("clave pública mal formada");
  }
  const auto bytes = decode_base64(lines[1]);
  if (bytes.size() != kKeyLineBytes || bytes.compare(0, 2, "Ed") != 0) {
    throw SignatureError("clave pública mal formada");
  }
  PublicKey key;
  // The size check above keeps both copies within `bytes`.
  std::memcpy(key.key_id.data(), bytes.data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), bytes.data() + 10, key.key.size());
  return key;
}

// Two layers of base64: the outer one gives the file's text, whose second line is decoded again.
PublicKey parse_public_key(std::string_view base64_file) {
  return parse_public_key_file(decode_base64(base64_file));
}

namespace {

struct Signature {
  std::string signature;  // the 64 bytes over the file's hash
  std::string comment;    // the trusted comment
};

// Reads the file and checks everything but the signed file.
Signature read_signature(std::string_view signature_file, const PublicKey& key) {
  init_sodium();
  if (signature_file.size() > kMaxSignatureFile) {
    throw SignatureError("firma mal formada");
  }
  const auto lines = split_lines(signature_file);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    throw SignatureError("firma mal formada");
  }
  std::string line;
  std::string global;
  try {
    line = decode_base64(lines[1]);
    global = decode_base64(lines[3]);
  } catch (const SignatureError&) {
    throw SignatureError("firma mal formada");
  }
  if (line.size() != kSignatureLineBytes || global.size() != crypto_sign_BYTES) {
    throw SignatureError("firma mal formada");
  }
  if (line.compare(0, 2, "ED") != 0) {
    throw SignatureError("algoritmo de firma no admitido");
  }
  if (std::memcmp(line.data() + 2, key.key_id.data(), key.key_id.size()) != 0) {
    throw SignatureError("la firma es de otra clave");
  }
  // Bytes 10 to 73 are the signature; the comment is the rest of its line, already without the
  // line ending.
  Signature out{line.substr(10), std::string(lines[2].substr(kTrusted.size()))};
  // The global signature covers the file's signature and the trusted comment.
  const auto global_signed = out.signature + out.comment;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global.data()),
                                  reinterpret_cast<const unsigned char*>(global_signed.data()),
                                  global_signed.size(), key.key.data()) != 0) {
    throw SignatureError("el comentario de confianza de la firma no es válido");
  }
  return out;
}

}  // namespace

std::string verify_trusted_comment(std::string_view signature_file, const PublicKey& key) {
  return read_signature(signature_file, key).comment;
}

std::string verify_file(const std::filesystem::path& file, std::string_view signature_file,
                        const PublicKey& key) {
  // Checked before the file is opened, so a wrong key or comment costs no read of the package.
  auto signature = read_signature(signature_file, key);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw SignatureError("no se puede leer el archivo descargado");
  }
  // Read in pieces: a package may be hundreds of megabytes.
  crypto_generichash_state state;
  // No hash key and a 64-byte output; the final call must ask for the same size.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> chunk(1 << 16);
  // The last, short read sets the fail state, so gcount() lets its bytes in: 70000 bytes come as
  // 65536 and then 4464.
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()),
                              static_cast<unsigned long long>(in.gcount()));
  }
  // Reaching the end sets eof and fail but not bad, so this is a real read error.
  if (in.bad()) {
    throw SignatureError("no se puede leer el archivo descargado");
  }
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  if (crypto_sign_verify_detached(
          reinterpret_cast<const unsigned char*>(signature.signature.data()), hash.data(),
          hash.size(), key.key.data()) != 0) {
    throw SignatureError("la firma no corresponde al archivo");
  }
  return std::move(signature.comment);
}

}  // namespace velmora::update
