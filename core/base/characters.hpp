#pragma once
// Where one character ends, as a reader counts characters: Unicode's extended grapheme clusters, as
// utf8proc's breaks tell them. A letter with its combining marks, an emoji with its variation
// selector, skin tone or tags, emoji joined by zero-width joiners, a flag's two letters, a keycap
// and CR LF are each one character. The one rule of the program: the trims and as_read of
// core/base/text.hpp read characters by it, and every cut of a text on screen cuts between them.
// Text is UTF-8, read as core::text::decode reads it (malformed bytes are characters of their own).
#include <cstddef>
#include <string_view>
#include <vector>

namespace core::text {

// The byte offset just after the character that starts at byte `at` (< utf8.size()).
std::size_t next_character(std::string_view utf8, std::size_t at);
// The characters of the text in order, as views of it.
std::vector<std::string_view> characters(std::string_view utf8);

}  // namespace core::text
