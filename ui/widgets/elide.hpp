#pragma once
// Shortening a text to a pixel width behind or before an ellipsis (display-free: the caller gives
// the measurement, in the GUI a Tk font's).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::widgets {

// The width in pixels of a text drawn in some font.
using Measure = std::function<int(std::string_view)>;

// The largest count in [0, n] for which `fits` holds, given that it holds for every count below one
// for which it holds (a text's width does not shrink as code points are added); 0 when none does
// (fits(0) is taken as true and never asked). The cuts that keep an end, and those of texts kept
// in parts, are found through it (a beginning's cut, elide_right and cut_right, through a search of
// its own that also guesses from the widths measured): it asks about min(n, FIRST_PROBE) first, then twice as many while they fit, then halves between
// the last that fitted and the first that did not. For an answer k that is about log2 of
// max(k, FIRST_PROBE) questions, none about more than max(2k, FIRST_PROBE): a cut near the start
// of a very long text measures short candidates only.
inline constexpr std::size_t FIRST_PROBE = 128;
std::size_t longest_fitting(std::size_t n, const std::function<bool(std::size_t)>& fits);

// Whether the whole text is at most `width` wide. A short text is measured once; a long one by
// beginnings twice as long each time from FIRST_PROBE code points, so that one far too wide is
// never measured whole. Only the code points measured are read.
bool fits_whole(std::string_view text, const Measure& measure, int width);

// The width of the text when it is at most `cap`; else some width above `cap`, found as fits_whole
// finds it (a text far wider is never measured whole).
int width_up_to(std::string_view text, const Measure& measure, int cap);

// The first `count` code points of `points`, and the last, as UTF-8.
std::string head_of(std::u32string_view points, std::size_t count);
std::string tail_of(std::u32string_view points, std::size_t count);

// Keeps the end of the text: the text itself when it fits in `width`, else `ellipsis` followed by
// the longest end of the text with which it fits (cut at a code point; white space at the cut
// stays). When not even the ellipsis fits, the ellipsis alone. Searched through longest_fitting,
// the whole text being the last candidate: a text that fits is measured once, or twice when an
// ellipsis and its end are wider than it.
std::string elide_left(std::string_view text, const Measure& measure, int width, std::string_view ellipsis);

// Keeps the beginning of the text: the longest beginning that fits together with the ellipsis,
// then trailing white space (Unicode) removed, followed by the ellipsis. A text that fits is
// measured once; of one far too wide, only short beginnings are read and measured.
std::string elide_right(std::string_view text, const Measure& measure, int width, std::string_view ellipsis);

// Keeps what tells a name apart from the names that begin as it does ("8th Grade A" and "8th Grade
// B", "PC4.A" and "PC4.B"): the text itself when it fits in `width`; else the longest beginning of
// all but its last word, the ellipsis and the last word with the blank before it ("8th Gr… A"); a
// text of one word, or one whose last word leaves no room for a letter before it, keeps its end as
// elide_left does ("…4.A").
std::string elide_keeping_end(std::string_view text, const Measure& measure, int width, std::string_view ellipsis);

// The characters of a text as a reader counts them (core::text::characters: a code point with the
// marks that join it, combining accents, variation selectors, skin tones, the parts of an emoji
// joined by a zero width joiner, a flag's two letters, a keycap), as UTF-8.
std::vector<std::string> graphemes(std::string_view text);

// Shortens a text shown beside others in one place (a grid's row, a cell, a week's panel) so that
// it reads apart from every other text there: the text itself when it fits in `width`; else the
// longest beginning (the part that names a level or a grade: "CL", "4.º Bach", "11th") with the
// ellipsis behind it, that no other text of `together` begins with; where they all begin alike
// that far, as few of its last characters after the ellipsis as tell it apart ("CL…A" beside
// "CL4.B"; a last word nearly kept takes the rest of it with its blank, "8th G… A"), the beginning
// as long as still fits; where no beginning fits beside such an end, the end alone ("…4.A" beside
// "PC4.B" and "PC5.A"). Cut between characters (graphemes), never inside one. Empty where no cut
// that fits tells it apart (it would read as another name: the place shows nothing of it and its
// tip names it) and where not even a character and the ellipsis fit.
// Texts of `together` equal to `text` (the same name shown again) do not count.
std::string cut_apart(std::string_view text, const std::vector<std::string>& together, const Measure& measure,
                      int width, std::string_view ellipsis);

// A name shown among others in a place that must never show a blank line or read as another's
// name: cut_apart among `together` (every name of the place); where no cut that fits tells it apart
// from all of them, cut_apart among `near` (the few names drawn right beside it); where neither
// does, or where not even a character and the ellipsis fit, `mark` alone, which sends the reader to
// the place's tip. Empty only where not even the mark fits.
std::string cut_apart_or_mark(std::string_view text, const std::vector<std::string>& together,
                              const std::vector<std::string>& near, const Measure& measure, int width,
                              std::string_view ellipsis, std::string_view mark);

// Each of `texts` cut to its own width (`widths`, one each) by cut_apart among all of them.
std::vector<std::string> cut_apart(const std::vector<std::string>& texts, const std::vector<int>& widths,
                                   const Measure& measure, std::string_view ellipsis);

// The text itself when it holds at most `count` code points, else its first `count` (trailing
// white space removed) and `ellipsis`; only those are read. For a place whose width is not known
// yet, where no text longer than any width shows would be laid out whole.
std::string at_most(std::string_view text, std::size_t count, std::string_view ellipsis);

// The longest beginning of the text that fits in `width` with `ellipsis` after it, as elide_right
// finds it, for a text already known too wide (the whole text is never measured): the count of its
// code points and the beginning itself (its bytes as they stand, trailing white space kept).
struct Cut {
  std::size_t kept = 0;
  std::string head;
};
Cut cut_right(std::string_view text, const Measure& measure, int width, std::string_view ellipsis);

// A folder's path on lines of at most `width` pixels, broken only after a path separator ("/" or
// "\\"), as many parts a line as fit; a part wider than a line alone is shortened in its middle
// with "…". The lines joined again give the path unless a part was shortened.
std::vector<std::string> path_lines(std::string_view path, const Measure& measure, int width);

// A text that Tk wraps at `width` pixels (a label's wrap length, a text box's line) with each word
// wider than a line (a file's name, a path) set on lines of its own, broken only after the marks
// that part a name ("/", "\\", ".", "_", "-"), as many parts a line as fit; a part wider than a line
// alone (a name without those marks) is broken at the letter where a line ends, nothing of it left
// out. Tk breaks such a word at whatever letter the line ends, and a line it breaks at once goes on
// past the label's edge; the words that fit stay as they are, and the text with its added line
// breaks taken out is the text.
std::string break_long_words(std::string_view text, const Measure& measure, int width);

// A text on at most `most` lines (at least one) of `width` pixels, broken between words as Tk wraps
// a label, a word wider than a line set on lines of its own as break_long_words sets it; a text that
// needs more lines has its last line cut at the end with `ellipsis` after as much of the rest as
// fits (elide_right). A line break in the text starts a line. Only what the lines show is read.
std::vector<std::string> wrap_lines(std::string_view text, const Measure& measure, int width, std::size_t most,
                                    std::string_view ellipsis);

}  // namespace ui::widgets
