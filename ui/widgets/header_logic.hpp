#pragma once
// What the header bar shows, worked out without a display: the open file's name fitted into its
// chip with a middle ellipsis, the unsaved mark and the Save changes button, the seed chip's text,
// colours and tip, and the product name split for its two colours.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/widgets/elide.hpp"

namespace ui::widgets::header {

// The widest the file name is shown before it is shortened, in design pixels.
inline constexpr int MAX_NAME_WIDTH = 300;
inline constexpr std::string_view ELLIPSIS = "\u2026";
inline constexpr std::string_view DIRTY_MARK = "\u2022";

// The name itself when it measures at most `limit`; else its two halves (the right one a code point
// longer for an odd length), shortened in turn (the right half loses its first code point while it
// is the longer one, else the left half its last) until the left half, "…" and the right half fit
// or a half is empty. White space beside the ellipsis is removed only after the last measurement.
std::string fit(std::string_view name, const Measure& measure, int limit);

// The product name in two parts: all but its last five code points, and those five.
std::pair<std::string, std::string> split_name(std::string_view app_name);

// The file chip and the Save changes button after set_file.
struct FileView {
  std::string label;  // the fitted name, or the text of "header.no_file"
  std::string mark;   // DIRTY_MARK or empty
  std::string tip;    // the caller's tip; the full name when empty and the name was shortened
  bool show_save = false;
  bool operator==(const FileView&) const = default;
};
FileView file_view(const std::optional<std::string>& name, bool dirty, const std::string& tip,
                   const Measure& measure, int limit);

// The seed chip after set_seed: text, text colour, border colour and the lock icon's colour (theme
// colours). A chip whose click does nothing (no file open, a run going) shows its text and icon in
// the colour of a disabled button's text.
struct SeedView {
  std::string text;
  std::string color;
  std::string border;
  std::string icon;
  bool operator==(const SeedView&) const = default;
};
SeedView seed_view(std::optional<std::int64_t> seed, bool locked, bool enabled = true);
// The text colour of a disabled control.
std::string disabled_color();
// The seed chip's text alone (what retranslate renders again).
std::string seed_text(std::optional<std::int64_t> seed);
// The seed chip's tip: empty without a seed.
std::string seed_tooltip(std::optional<std::int64_t> seed, bool locked);
// The Save as button's tip.
std::string save_as_tip(bool enabled);

}  // namespace ui::widgets::header
