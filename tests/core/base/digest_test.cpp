/*
 * Checks SHA-256 in its one-call form against known digests, then uses that form as the reference
 * for the incremental one. A hasher takes pieces through update and is ended by hex, after which
 * it refuses further use.
 */
#include "core/base/digest.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace digest_test {

using core::digest::Sha256;
using core::digest::sha256_hex;

TEST(Digest, GivesTheKnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Digest, PiecesGiveTheDigestOfTheirWholeText) {
  // The text is 48,890 bytes long. Its split at 63 and 64 leaves a block one byte short and then
  // fills it; the next 20,000 bytes are 312 blocks and a half.
  std::string whole;
  for (int i = 0; i < 5000; ++i) whole += "row " + std::to_string(i) + ", ";
  // Splits at no byte, at every byte of a short text, and at uneven places of a long one.
  const std::vector<std::vector<std::string>> cases{
      {},
      {"", "abc", ""},
      {"a", "b", "c"},
      {whole.substr(0, 63), whole.substr(63, 1), whole.substr(64, 20'000), whole.substr(20'064)},
  };
  for (const auto& pieces : cases) {
    Sha256 sha;
    std::string joined;
    for (const std::string& piece : pieces) {
      sha.update(piece);
      joined += piece;
    }
    EXPECT_EQ(sha.hex(), sha256_hex(joined)) << joined.size() << " bytes in " << pieces.size() << " pieces";
  }
}

TEST(Digest, TakesNothingOnceEnded) {
  Sha256 sha;
  sha.update("abc");
  EXPECT_EQ(sha.hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_THROW(sha.update("d"), std::logic_error);
  // Asking for the digest a second time is refused too, not answered with the earlier text.
  EXPECT_THROW(sha.hex(), std::logic_error);
}

}  // namespace digest_test
