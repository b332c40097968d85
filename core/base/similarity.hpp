#pragma once
// The Ratcliff/Obershelp similarity of two texts, as used to rank suggested values: twice the number
// of characters in matching blocks over the total length. The matching blocks are found by taking
// the longest common run (of equally long runs the one starting earliest in the first text, then
// earliest in the second), then recursing on the parts before and after it. Nothing is treated as
// junk, however long the texts. Texts are compared code point by code point, exactly as given.
#include <cstddef>
#include <string_view>

namespace core::similarity {

// The total length of the matching blocks of a and b.
std::size_t matching_characters(std::u32string_view a, std::u32string_view b);

// 2 * M / (len a + len b), from 0 (nothing shared) to 1 (equal texts); 1 for two empty texts.
double ratio(std::u32string_view a, std::u32string_view b);
// The same for UTF-8 texts (decoded to code points first).
double ratio(std::string_view a, std::string_view b);

}  // namespace core::similarity
