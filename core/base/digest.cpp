/*
 * Computes SHA-256 through OpenSSL and returns it as lowercase hex, for a whole text at once or
 * piece by piece through an object. Both ways share one algorithm handle and one hex writer. The
 * object takes updates until its digest is read, which ends it: later calls throw
 * std::logic_error.
 */
#include "core/base/digest.hpp"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace core::digest {

namespace {

std::string hex_text(const unsigned char* md, unsigned int length) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out += HEX[md[i] >> 4];
    out += HEX[md[i] & 0x0f];
  }
  return out;
}

// The SHA-256 implementation, fetched once: naming it on each digest makes the library look it up
// again among its providers, which costs more than hashing a school's text.
const EVP_MD* sha256() {
  // The static's initialisation runs once even when threads arrive together; the handle is then
  // kept until the process ends.
  static const EVP_MD* const md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
  }();
  return md;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &length, sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hex_text(md, length);
}

struct Sha256::Context {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool open = true;
  ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  // If this throws, ~Sha256 does not run, but the finished context_ member is still destroyed and
  // frees ctx.
  if (!context_->ctx || EVP_DigestInit_ex(context_->ctx, sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  if (!context_->open) throw std::logic_error("SHA-256 already ended");
  if (!bytes.empty() && EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1)
    throw std::runtime_error("SHA-256 failed");
}

std::string Sha256::hex() {
  if (!context_->open) throw std::logic_error("SHA-256 already ended");
  // Marked ended before finalising, so a failed attempt cannot be retried on a half-finished
  // context.
  context_->open = false;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->ctx, md, &length) != 1) throw std::runtime_error("SHA-256 failed");
  return hex_text(md, length);
}

}  // namespace core::digest
