#pragma once
// Shortening a text to a pixel width behind or before an ellipsis (display-free: the caller gives
// the measurement, in the GUI a Tk font's).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::widgets {

// The width in pixels of a text drawn in some font.
using Measure = std::function<int(std::string_view)>;

// Keeps the end of the text: the text itself when it fits in `width`, else `ellipsis` followed by
// the longest end of the text with which it fits (cut at a code point; white space at the cut
// stays). When not even the ellipsis fits, the ellipsis alone. Both search the cut in about log2 of
// the text's length measures, which holds as long as a longer text is never narrower.
std::string elide_left(std::string_view text, const Measure& measure, int width, std::string_view ellipsis);

// Keeps the beginning of the text: the longest beginning that fits together with the ellipsis,
// then trailing white space (Unicode) removed, followed by the ellipsis.
std::string elide_right(std::string_view text, const Measure& measure, int width, std::string_view ellipsis);

// A folder's path on lines of at most `width` pixels, broken only after a path separator ("/" or
// "\\"), as many parts a line as fit; a part wider than a line alone is shortened in its middle
// with "…". The lines joined again give the path unless a part was shortened.
std::vector<std::string> path_lines(std::string_view path, const Measure& measure, int width);

// A text that Tk wraps at `width` pixels (a label's wrap length, a text box's line) with each word
// wider than a line (a file's name, a path) set on lines of its own, broken only after the marks
// that part a name ("/", "\\", ".", "_", "-"), as many parts a line as fit; a part wider than a line
// alone is shortened in its middle with "…". Tk breaks such a word at whatever letter the line
// ends; the words that fit stay as they are, and the text is the same unless a word was broken.
std::string break_long_words(std::string_view text, const Measure& measure, int width);

}  // namespace ui::widgets
