#pragma once
// Standard Base64 (RFC 4648: "+" and "/", "=" padding, no line breaks).
#include <optional>
#include <string>
#include <string_view>

namespace core::base64 {

std::string encode(std::string_view bytes);

// The length of encode()'s text for `size` bytes: 4 × ⌈size / 3⌉.
constexpr std::size_t encoded_length(std::size_t size) { return (size + 2) / 3 * 4; }

// Decodes strictly: only the 64 alphabet characters, a length that is a multiple of 4, "=" only
// as the last one or two characters, and no set bits in the padding. Anything else (white space,
// line breaks, the URL-safe alphabet, a missing or misplaced "=") gives nullopt.
std::optional<std::string> decode(std::string_view text);

}  // namespace core::base64
