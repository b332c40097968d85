#pragma once
// Message digests of byte strings.
#include <memory>
#include <string>
#include <string_view>

namespace core::digest {

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// The same digest of bytes given piece by piece: hex() of the pieces equals sha256_hex of their
// concatenation. hex() ends it; nothing may be added afterwards.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view bytes);
  std::string hex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace core::digest
