/*
 * Converts between raw bytes and Base64 text through one alphabet and a reverse table computed
 * from it at compile time, so the two directions cannot drift apart. Encoding turns three bytes
 * into four characters; decoding works back in groups of four and gives up at the first group that
 * breaks the strict form. Nothing is kept between calls.
 */
#include "core/base/base64.hpp"

#include <array>
#include <cstdint>

namespace core::base64 {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_values() {
  std::array<std::int8_t, 256> v{};
  // -1 marks a byte outside the alphabet; zero cannot, being the value of "A".
  for (auto& x : v) x = -1;
  for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(ALPHABET[i])] = static_cast<std::int8_t>(i);
  return v;
}
constexpr auto VALUES = make_values();

}  // namespace

std::string encode(std::string_view bytes) {
  std::string out;
  out.reserve(encoded_length(bytes.size()));
  std::size_t i = 0;
  // Without the step through unsigned char, a byte of 0x80 or more could sign-extend and overwrite
  // its neighbours' bits in n.
  const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += ALPHABET[n >> 18 & 63];
    out += ALPHABET[n >> 12 & 63];
    out += ALPHABET[n >> 6 & 63];
    out += ALPHABET[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // A single last byte 0x4D gives n = 0x4D0000, so indices 19 and 16: "TQ==".
    const std::uint32_t n = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
    out += ALPHABET[n >> 18 & 63];
    out += ALPHABET[n >> 12 & 63];
    out += rest == 2 ? ALPHABET[n >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Only the last group may be padded. "TQ==" gives n = 0x4D0000 and one byte; "TR==" gives
    // 0x4D1000 and is refused.
    const std::size_t pads = last ? padding : 0;
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::int8_t v = k >= 4 - pads ? 0 : VALUES[static_cast<unsigned char>(text[i + k])];
      if (v < 0) return std::nullopt;  // not in the alphabet, or "=" before the end
      n = n << 6 | static_cast<std::uint32_t>(v);
    }
    out += static_cast<char>(n >> 16 & 0xFF);
    if (pads < 2) out += static_cast<char>(n >> 8 & 0xFF);
    if (pads < 1) out += static_cast<char>(n & 0xFF);
    // The bits that the padding hides must be zero, or two texts would decode alike.
    if ((pads == 1 && (n & 0xFF) != 0) || (pads == 2 && (n & 0xFFFF) != 0)) return std::nullopt;
  }
  return out;
}

}  // namespace core::base64
