#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::update {

// A file, key or signature that does not pass; what() is the reason shown
// after the install error prefix.
class SignatureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Standard base64 (with padding) to bytes; throws SignatureError.
std::string decode_base64(std::string_view text);

// A minisign public key file: an untrusted-comment line and the key line
// ("Ed" + key id + Ed25519 key, base64).
PublicKey parse_public_key_file(std::string_view text);
// The same file, itself base64-encoded (the form of the build setting).
PublicKey parse_public_key(std::string_view base64_file);

// Checks a minisign signature file (its text) without the signed file:
// untrusted comment, signature line ("ED": over BLAKE2b-512 of the file; our
// key id), trusted comment and its global signature. Returns the trusted
// comment, which only the key's owner can have written. Throws
// SignatureError with the reason.
std::string verify_trusted_comment(std::string_view signature_file, const PublicKey& key);

// All of the above, and the signature of `file` itself. The legacy "Ed"
// kind (over the file's bytes) is refused: relabelled, an "ED" signature
// would pass for the 64-byte file that is the hash. Returns the trusted
// comment; throws SignatureError with the reason.
std::string verify_file(const std::filesystem::path& file, std::string_view signature_file,
                        const PublicKey& key);

}  // namespace velmora::update
