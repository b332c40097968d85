/*
 * Works out what a pick list shows and accepts, without touching a window. PickListModel keeps the
 * options, the current value, a fallback text and the enabled flag; the free functions hold no
 * state and compute from their arguments. The model looks values up through index_of, so among
 * options sharing a value the first one counts. Drawing and hit testing agree only while row_at
 * gets the same row_height(scale) that draw_items uses.
 */
#include "ui/views/class_editing/pick_list_logic.hpp"

#include <algorithm>
#include <cmath>

#include "core/base/text.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::pick_list {

using palette::px_at;

std::string state_colour(std::string_view state) {
  if (state == FULL) return "success";
  if (state == OVER) return "warning";
  if (state == MUTED || state == SEPARATOR) return "text_muted";
  return "text";
}

std::optional<IconSpec> state_icon(std::string_view state) {
  if (state == FULL) return IconSpec{"check-circle", state_colour(state)};
  if (state == OVER) return IconSpec{"alert-triangle", state_colour(state)};
  return std::nullopt;
}

// ---- the field --------------------------------------------------------------------------------

void PickListModel::set_options(Options options, const Value& value, std::string text) {
  items_ = std::move(options);
  // The field and the popup's rows are one line: a line break or tab stored in a name reads as a blank.
  for (PickOption& option : items_) {
    option.label = core::text::one_line(option.label);
    option.short_text = core::text::one_line(option.short_text);
  }
  // The lookup runs on the new options, so a value they lack becomes none. None can still match an
  // option whose own value is none, and then the fallback text is not shown.
  value_ = index_of(items_, value) >= 0 ? value : std::nullopt;
  text_ = core::text::one_line(text);
}

const PickOption* PickListModel::chosen() const {
  const int i = index_of(items_, value_);
  return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

std::string PickListModel::get() const {
  const PickOption* option = chosen();
  if (!option) return text_;
  return option->short_text.empty() ? option->label : option->short_text;
}

bool PickListModel::can_choose(const Value& value) const {
  const int i = index_of(items_, value);
  return i >= 0 && enabled_ && items_[static_cast<std::size_t>(i)].state != SEPARATOR;
}

bool PickListModel::choose(const Value& value) {
  if (!can_choose(value)) return false;
  value_ = value;
  return true;
}

FieldDisplay PickListModel::display() const {
  const PickOption* option = chosen();
  // A disabled field is treated as having no state: a FULL option then gives no mark and
  // text_muted, while an enabled plain option gives no mark and text.
  const std::string state = option && enabled_ ? option->state : std::string();
  FieldDisplay d;
  if (!state.empty()) d.mark = state_icon(state);
  d.colour = enabled_ && option ? state_colour(state) : std::string("text_muted");
  d.text = get();
  return d;
}

std::string PickListModel::tip(const std::string& shown, const std::string& owner_line) const {
  const std::string full = get();
  const PickOption* option = chosen();
  std::string out;
  for (const std::string& line : {full != shown ? full : std::string(), owner_line, option ? option->tip : std::string()}) {
    if (line.empty()) continue;
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

std::string fit_text(std::string_view text, const widgets::Measure& measure, int label_width, double scale,
                     std::string_view ellipsis) {
  const int usable = label_width - px_at(14, scale);
  if (usable <= 0 || measure(text) <= usable) return std::string(text);
  return widgets::elide_right(text, measure, usable, ellipsis);
}

// ---- the popup --------------------------------------------------------------------------------

int row_height(double scale) { return px_at(ROW, scale); }

// At scale 1 a 100-pixel label needs 100 + 22 + 30 = 152 pixels, which beats a 120-pixel field.
// The 30 is the x where draw_items starts the labels, so the 22 stay free on the right.
int popup_width(int widest_label, int field_width, double scale) {
  // Two scalings, added: the gap after the label and the mark's column with the side padding.
  return std::max(field_width, widest_label + px_at(22, scale) + px_at(2 * PAD + 14, scale));
}

int visible_rows(int count) { return std::min(count, MAX_ROWS); }

Point popup_origin(const ScreenRect& field, int height, const ScreenRect& window, int screen_height) {
  Point p{field.x, field.y + field.height};
  // Field at y 700, 30 high, window from 100 to 900, popup 200 high: 730 + 200 passes 900, so the
  // popup goes to 700 - 200 = 500. With too little room above as well, the window's top wins and
  // the popup may cover the field.
  const int limit = std::min(screen_height, window.y + window.height);
  if (p.y + height > limit) p.y = std::max(window.y, field.y - height);
  return p;
}

int row_at(double canvas_y, int row_height, int count) {
  if (row_height <= 0) return -1;
  // floor, not a plain cast, keeps points above the list out: -5 / 26 gives -1, whereas truncation
  // would give row 0.
  const double index = std::floor(canvas_y / row_height);
  return index >= 0 && index < count ? static_cast<int>(index) : -1;
}

int move(int hot, int step, const Options& rows) {
  const int n = static_cast<int>(rows.size());
  if (n == 0) return hot;
  int index = hot;
  // The bound of n steps ends the loop when the first or last row is a separator, where clamping
  // repeats the same index; that separator is then the result. With rows separator, A, separator,
  // B, a step of +1 from A skips index 2 and stops at 3.
  for (int i = 0; i < n; ++i) {
    index = std::max(0, std::min(n - 1, index + step));
    if (rows[static_cast<std::size_t>(index)].state != SEPARATOR) break;
  }
  return index;
}

std::optional<double> see_fraction(int index, int count) {
  if (index < 0 || count <= MAX_ROWS) return std::nullopt;
  // Row 10 of 28 gives (10 - 7) / 28, which puts row 3 at the top; rows 0 to 7 give 0.
  return std::max(0.0, static_cast<double>(index - MAX_ROWS / 2) / count);
}

bool is_outside(const ScreenRect& window, int x_root, int y_root) {
  const bool inside = window.x <= x_root && x_root < window.x + window.width && window.y <= y_root &&
                      y_root < window.y + window.height;
  return !inside;
}

int index_of(const Options& rows, const Value& value) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].value == value) return static_cast<int>(i);
  return -1;
}

std::vector<CanvasItem> draw_items(const Options& rows, int hot, const Value& value, int width, double scale,
                                   const widgets::Measure& measure_small_bold) {
  using Kind = CanvasItem::Kind;
  const int r = row_height(scale);
  const int n = static_cast<int>(rows.size());
  std::vector<CanvasItem> items;
  for (int i = 0; i < n; ++i) {
    const PickOption& row = rows[static_cast<std::size_t>(i)];
    const double top = static_cast<double>(i) * r;
    const double middle = top + r / 2;
    if (row.state == SEPARATOR) {
      // A canvas paints later items over earlier ones, so the order must stay rule, box, heading.
      const double x = px_at(2 * PAD, scale);
      items.push_back({Kind::Line, {static_cast<double>(px_at(PAD, scale)), middle, static_cast<double>(width - px_at(PAD, scale)), middle}, "border"});
      // The heading's box blanks the rule behind it; its 2-pixel inset is not scaled.
      items.push_back({Kind::Rect, {x, top + 2, x + measure_small_bold(row.label) + px_at(12, scale), top + r - 2}, "surface_alt"});
      items.push_back({Kind::Text, {x + px_at(6, scale), middle}, "text_muted", "small_bold", row.label, std::nullopt, "w"});
      continue;
    }
    // Compared by value, so rows that repeat the chosen value are all marked, unlike in index_of.
    // A chosen row that is also hot loses the selection background but keeps its bold label.
    const bool is_chosen = row.value == value;
    if (i == hot)
      items.push_back({Kind::Rect, {0, top, static_cast<double>(width), top + r}, "hover"});
    else if (is_chosen)
      items.push_back({Kind::Rect, {0, top, static_cast<double>(width), top + r}, "selection"});
    if (auto icon = state_icon(row.state))
      items.push_back({Kind::Image, {static_cast<double>(px_at(PAD, scale)), middle}, {}, {}, {}, icon, "w"});
    // The label starts at the same x with or without a mark (8 + 14 + 8 = 30 at scale 1), which
    // keeps the labels aligned.
    items.push_back({Kind::Text, {static_cast<double>(px_at(PAD + ICON_SIZE + 8, scale)), middle}, state_colour(row.state),
                     is_chosen ? "body_bold" : "body", row.label, std::nullopt, "w"});
  }
  return items;
}

}  // namespace ui::views::pick_list
