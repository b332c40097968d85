/*
 * Hashes a byte string in one OpenSSL call and spells the digest in hexadecimal, throwing when the
 * call fails.
 */
#include "core/digest.hpp"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace core::digest {

std::string sha256_hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0x0a becomes "0a".
    out += HEX[md[i] >> 4];
    out += HEX[md[i] & 0x0f];
  }
  return out;
}

}  // namespace core::digest
