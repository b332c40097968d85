#pragma once
// Labels that show as much of their text as their width allows: the text is cut at the end (or in
// the middle) with the catalogue's ellipsis, and while it is cut the whole text shows as the label's tooltip. An
// eliding label asks for no width of its own (its place gives it one: pack it to fill, or grid it
// sticky), so a long text never pushes its neighbours nor spills past its place; it fits its text
// again on every change of its width.
#include <string>

#include "ui/tk/tk.hpp"

namespace ui::widgets::elided {

// Where a text too long for its label is cut: at its end, or in its middle (a file's name, whose
// beginning and extension both tell which file it is).
enum class Cut { End, Middle };

// Makes a classic Tk label elide its text from now on, keeping the text it shows now. Without
// `tip` the owner gives the label a tooltip of its own.
void make(const tk::Widget& label, bool tip = true, Cut where = Cut::End);
// Whether the label was made to elide (and still exists).
bool eliding(const tk::Widget& label);
// Sets the whole text of a label: an eliding one shows what fits, any other label the whole text.
void set_text(const tk::Widget& label, const std::string& text);
// Whether an eliding label shows its text cut now.
bool cut(const tk::Widget& label);
// The whole text of an eliding label, else the label's -text.
std::string full_text(const tk::Widget& label);
// Fits the shown text to the label's width now (the label does this itself when its size changes).
void refit(const tk::Widget& label);

}  // namespace ui::widgets::elided
