/*
 * Turns a timetable layout and its model into plain data: the cell under a point, the cells that
 * changed, tooltip texts, shortened labels and lists of canvas items. The functions draw nothing
 * and keep no mutable state; the planning ones return Items for the Body, Top, Left and Corner
 * canvases, and the caller has to create them. Colours come from the shared TOKENS palette or from
 * a Colors value taken from it by theme_colors, so a plan shows the theme in force when it was
 * built. Text widths come from measuring callbacks, which keeps the fitting code free of any font
 * handling. List order matters in the plans, because later items on a Tk canvas lie above earlier
 * ones.
 */
#include "ui/matrix/canvas_grid_logic.hpp"

#include <tuple>

#include <algorithm>
#include <cmath>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/palette.hpp"
#include "ui/widgets/elide.hpp"

namespace ui::matrix::canvas_grid_logic {

namespace lo = layout;
using core::i18n::t;
using palette::TOKENS;

std::string day_header_fill(int index) { return index % 2 == 0 ? TOKENS.day_band_a : TOKENS.day_band_b; }

// Uses the same parity as day_header_fill, so a day's header and its body column alternate
// together; the odd days are tinted by the BODY_BAND share instead of taking the full header
// colour.
std::string day_body_fill(int index) {
  return index % 2 == 0 ? TOKENS.surface : colors::blend(TOKENS.surface, TOKENS.day_band_b, BODY_BAND);
}

// The sign is flipped and the division truncates toward zero: 120 gives -1, -240 gives 2, and a
// delta of 60 gives 0, so small movements are dropped unless the caller adds them up first.
int wheel_steps(int delta) { return -delta / 120; }

// Gives the unscaled row height at which all rows fill the space left under the header and the
// bar. With 642 available, a header of 40, no bar, 20 rows, scale 1.5 and zoom 1, each row gets
// 600 / 20 / 1.5 = 20, which is then held between MIN_ROW_HEIGHT and ROW_HEIGHT.
int fit_row_height(double available_height, std::size_t rows, int header_height, int bar_height, double scale,
                   double zoom) {
  // An empty grid counts as one row, which avoids a division by zero.
  const double count = static_cast<double>(std::max<std::size_t>(1, rows));
  const double per_row = (available_height - header_height - bar_height - 2) / count / (scale * zoom);
  // Clamped before it becomes an integer: a zero zoom or an endless height gives a limit, not UB.
  if (std::isnan(per_row)) return lo::MIN_ROW_HEIGHT;
  // Truncating rounds down, so the rows together do not outgrow the space unless the minimum
  // height forces them to.
  const double limited = std::clamp(std::trunc(per_row), static_cast<double>(lo::MIN_ROW_HEIGHT),
                                    static_cast<double>(lo::ROW_HEIGHT));
  return static_cast<int>(limited);
}

// Expects body coordinates, where row 0 starts at y = 0. With a row height of 30, y = 65 falls in
// row 2. Points above the first row, below the last one or outside every column give nullopt.
std::optional<vm::Cell> cell_at(const lo::GridLayout& layout, std::size_t row_count, double x, double y) {
  const lo::Column* column = layout.column_at(x);
  // A negative or NaN y fails the comparison and becomes -1, which the next check rejects before
  // the value is cast to an unsigned type.
  const long long row = y >= 0 ? static_cast<long long>(std::floor(y / layout.row_height)) : -1;
  if (!column || row < 0 || static_cast<std::size_t>(row) >= row_count) return std::nullopt;
  return vm::Cell{static_cast<int>(row), column->day, column->period_id};
}

// Lists the cells under a chip by following next_column from its start. A span below 1 still
// yields the start cell, a chip running past the last column is cut short there, and a start that
// has no column yields an empty list.
std::vector<vm::Cell> covered(const lo::GridLayout& layout, const vm::Cell& start, std::int64_t span) {
  std::vector<vm::Cell> out;
  const lo::Column* column = layout.find_column(start.day, start.period_id);
  for (std::int64_t i = 0; column && i < std::max<std::int64_t>(1, span); ++i) {
    out.push_back(vm::Cell{start.row, start.day, column->period_id});
    column = layout.next_column(*column);
  }
  return out;
}

// Tells which cells need repainting between two models. An empty set means no difference was
// found, while nullopt means the rows themselves changed, so equal row numbers no longer stand for
// the same row and a cell-by-cell update is impossible. Only row keys, lanes, badges and markers
// are compared.
std::optional<std::set<vm::Cell>> dirty_cells(const vm::GridModel& old, const vm::GridModel& now,
                                              const lo::GridLayout& layout) {
  if (old.rows.size() != now.rows.size()) return std::nullopt;
  for (std::size_t i = 0; i < old.rows.size(); ++i)
    if (old.rows[i].key != now.rows[i].key || old.rows[i].lane != now.rows[i].lane) return std::nullopt;
  std::set<vm::Cell> dirty;
  // Start cells are gathered from both models so that added and removed chips are visited as well
  // as altered ones.
  std::set<vm::Cell> starts;
  for (const auto& [cell, badge] : old.badges) starts.insert(cell);
  for (const auto& [cell, badge] : now.badges) starts.insert(cell);
  for (const auto& cell : starts) {
    const vm::BadgeSpec* before = old.badges.find(cell);
    const vm::BadgeSpec* after = now.badges.find(cell);
    if (before && after && *before == *after) continue;
    // The longer of the two spans is used so that a chip shrinking from 3 periods to 1 also marks
    // the two cells it gave up. A missing chip counts as 1.
    const std::int64_t span = std::max(before ? before->span : 1, after ? after->span : 1);
    (void)layout.column(cell.day, cell.period_id);  // a chip off the layout is refused before anything changes
    for (auto& c : covered(layout, cell, span)) dirty.insert(std::move(c));
  }
  std::set<vm::Cell> marks;
  for (const auto& [cell, v] : old.markers) marks.insert(cell);
  for (const auto& [cell, v] : now.markers) marks.insert(cell);
  for (const auto& cell : marks) {
    auto a = old.markers.find(cell);
    auto b = now.markers.find(cell);
    // A marker present on one side only counts as a change. Unlike a chip, a marker touches just
    // its own cell.
    const bool same = a != old.markers.end() && b != now.markers.end() && a->second == b->second;
    if (!same) dirty.insert(cell);
  }
  return dirty;
}

// ---- texts ----------------------------------------------------------------------------------------

std::string closed_text(std::string_view scope, std::string_view reason) {
  // A reason selects the text key with the "_named" ending, which takes the reason as a parameter;
  // without one the plain key for the scope is used.
  if (!reason.empty()) return t("closed." + std::string(scope) + "_named", {{"reason", reason}});
  return t("closed." + std::string(scope));
}

std::string period_label(const core::Period& period) {
  // The label given by the user of the data wins; without one a break gets the general translated
  // word and a lesson period falls back to its id.
  if (!period.label.empty()) return period.label;
  return period.is_break ? t("matrix.break_label") : period.id;
}

std::string period_tooltip(const core::Period& period) {
  return t("matrix.period_tooltip",
           {{"label", period_label(period)}, {"start", period.start_time}, {"end", period.end_time}});
}

// Builds one line for each info entry of the row, joined by newlines without a trailing one. A row
// outside the model gives an empty string.
std::string row_tooltip(const vm::GridModel& model, int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= model.rows.size()) return {};
  std::string out;
  for (const auto& [key, params] : model.rows[static_cast<std::size_t>(row)].info) {
    core::Params named;
    for (const auto& [name, value] : params) {
      // A text parameter such as "role_key" holds a translation key: it is translated and passed
      // on as "role". A parameter named just "_key" is passed unchanged, since cutting the ending
      // would leave no name.
      if (name.size() > 4 && name.ends_with("_key") && value.is_text())
        named.set(name.substr(0, name.size() - 4), t(value.as_text()));
      else
        named.set(name, value);
    }
    if (!out.empty()) out += '\n';
    out += t(key, named);
  }
  return out;
}

// Badges are stored under their first cell only, so the owner map is needed to get from any
// covered cell to the period where the chip starts. The result points into the model and is null
// for a cell without a chip.
const vm::BadgeSpec* badge_at(const vm::GridModel& model, const Owner& owner, const vm::Cell& cell) {
  auto it = owner.find(cell);
  if (it == owner.end()) return nullptr;
  return model.badges.find(vm::Cell{cell.row, cell.day, it->second});
}

// Without a chip, the first match among recess, closed and marker decides the text, and a plain
// cell gives an empty string. With a chip, the tip has five parts on separate lines: subject,
// teachers, rooms, time and state.
std::string cell_tooltip(const vm::GridModel& model, const Owner& owner, const lo::GridLayout& layout,
                         const PeriodsById& periods, const vm::Cell& cell) {
  const vm::BadgeSpec* badge = badge_at(model, owner, cell);
  if (!badge) {
    if (auto r = model.recess.find(cell); r != model.recess.end())
      return t("matrix.tooltip.level_recess",
               {{"level", t("level." + r->second.level)}, {"start", r->second.start}, {"end", r->second.end}});
    if (auto c = model.closed.find(cell); c != model.closed.end()) return closed_text(c->second.first, c->second.second);
    if (auto m = model.markers.find(cell); m != model.markers.end())
      return t(m->second ? "matrix.tooltip.gap_over" : "matrix.tooltip.gap");
    return {};
  }
  // The lookup cannot throw here, because badge_at has already found this cell in the owner map.
  const std::string& start_id = owner.at(cell);
  const lo::Column* column = layout.find_column(cell.day, start_id);
  std::string end_id = start_id;
  // Takes span - 1 steps to the last period, whose end time closes the range: a span of 3 starting
  // at the second column ends at the fourth. If the columns run out, the last one reached is kept;
  // if the start has no column, start and end stay the same period.
  for (std::int64_t i = 1; column && i < badge->span; ++i) {
    if (const lo::Column* next = layout.next_column(*column)) column = next;
    end_id = column->period_id;
  }
  // An id that is missing from the period table gives an empty time rather than an error.
  const auto time_of = [&periods](const std::string& id, bool start) {
    auto it = periods.find(id);
    if (it == periods.end()) return std::string();
    return start ? it->second->start_time : it->second->end_time;
  };
  const std::string sep = t("matrix.tooltip.separator");
  const auto joined = [&sep](const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
    return out;
  };
  // Pinned takes priority over the origin, and the result completes the translation key used for
  // the last line.
  const std::string state = badge->pinned ? "pinned" : badge->origin;
  // A class's chip on a teacher's or a room's row shows its code where its name does not fit: the
  // tip names both.
  const std::string section = badge->secondary_short.empty() || badge->secondary_short == badge->section
                                  ? badge->section
                                  : t("catalog.reference", {{"name", badge->section}, {"id", badge->secondary_short}});
  const std::string subject =
      badge->groups.empty()
          ? t("matrix.tooltip.subject", {{"subject", joined(badge->subjects)}, {"section", section}})
          : core::i18n::tn("matrix.tooltip.subject_groups", static_cast<std::int64_t>(badge->groups.size()),
                           {{"subject", joined(badge->subjects)}, {"section", section}, {"groups", joined(badge->groups)}});
  return subject + "\n" +
         core::i18n::tn("matrix.tooltip.teacher", static_cast<std::int64_t>(badge->teachers.size()),
                        {{"teachers", joined(badge->teachers)}}) +
         "\n" +
         core::i18n::tn("matrix.tooltip.room", static_cast<std::int64_t>(badge->rooms.size()),
                        {{"rooms", joined(badge->rooms)}}) +
         "\n" +
         t("matrix.tooltip.time",
           {{"day", t("day." + cell.day)}, {"start", time_of(start_id, true)}, {"end", time_of(end_id, false)}}) +
         "\n" + t("matrix.tooltip.state." + state);
}

// Returns the whole text when it fits or has at most one character, otherwise the longest head
// that fits together with the ellipsis. A text of 10 code points therefore keeps at most 8.
std::string reason_label(std::string_view text, int room, const Measure& measure, std::string_view ellipsis) {
  const std::u32string label = core::text::decode(text);
  // The length check also protects the subtraction of 2 below, which would wrap around for a
  // shorter text.
  if (label.size() <= 1 || widgets::fits_whole(text, measure, room)) return std::string(text);
  // At least two code points give way to the ellipsis; the ellipsis alone is the least shown.
  const auto candidate = [&](std::size_t kept) {
    // Trailing space is stripped so that the ellipsis follows the last visible character directly.
    return core::text::rstrip(widgets::head_of(label, kept)) + std::string(ellipsis);
  };
  return candidate(widgets::longest_fitting(label.size() - 2, [&](std::size_t kept) {
    const std::string shown = candidate(kept);
    // A bare ellipsis is accepted even when it is wider than the room, so keeping nothing is
    // always a valid answer for the search.
    return shown.size() == ellipsis.size() || measure(shown) <= room;
  }));
}

// Keeps a day's label readable while the day is scrolled partly out of view, by centring it on the
// visible part and shortening it if needed. The label is what gets shown whole; the shortened form
// is cut from the name.
DayLabel day_label_in_view(std::string_view name, const std::string& label, double left, double right,
                           double view_left, double view_right, int pad, const Measure& measure,
                           std::string_view ellipsis) {
  const double from = std::max(left, view_left), to = std::min(right, view_right);
  DayLabel out{label, (left + right) / 2.0};
  // A day wholly out of view keeps its full label at its own centre.
  if (to <= from) return out;
  // A fully visible day is never shortened here, even if its label is too wide.
  if (to - from < right - left && measure(label) > to - from - pad)
    out.text = reason_label(name, static_cast<int>(to - from) - pad, measure, ellipsis);
  const double half = measure(out.text) / 2.0;
  // The label follows the visible part but may not stick out of the day. For a day from 0 to 200
  // seen from 180 on, a text 30 wide would centre at 190 and is pulled back to 185. The inner min
  // and max keep the bounds in order, as std::clamp requires; a text wider than the day ends up at
  // the day's centre.
  out.x = std::clamp((from + to) / 2.0, std::min(left + half, out.x), std::max(right - half, out.x));
  return out;
}

// Picks the cells where a closing reason is written out, so that a reason shared by many rows
// appears once per day and period. Different reasons in the same slot each get their own cell.
std::set<vm::Cell> reason_cells(const vm::GridModel& model) {
  // Cells order by row first: the first one met for a slot and reason is the topmost.
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  std::set<vm::Cell> out;
  // The scope is not part of the key, so two scopes with the same reason text in one slot count as
  // one.
  for (const auto& [cell, closed] : model.closed)
    if (seen.emplace(cell.day, cell.period_id, closed.second).second) out.insert(cell);
  return out;
}

// Tries the roles in the listed order and takes the first that fits. The last one is returned even
// when the title is still too wide, which is the case title_lines handles by measuring with that
// same role.
std::string title_role(std::string_view title, int width, int margin,
                       const std::function<int(std::string_view, std::string_view)>& measure) {
  for (std::string_view role : {"grid_title", "body_bold", "small_bold"})
    if (measure(role, title) <= width - margin) return std::string(role);
  return "small_bold";
}

// Breaks a title that is too wide into two lines at the space that makes the longer line shortest.
// If no break makes both lines fit, the title comes back unbroken.
std::string title_lines(std::string_view title, int width, int margin,
                        const std::function<int(std::string_view, std::string_view)>& measure) {
  const int room = width - margin;
  if (measure("small_bold", title) <= room) return std::string(title);
  std::string best;
  // Starting one above the room admits only breaks whose two lines both fit. With a room of 60 and
  // longer lines of 72, 55 and 58, the second break wins; on a tie the earlier one stays.
  int narrowest = room + 1;
  for (std::size_t at = title.find(' '); at != std::string_view::npos; at = title.find(' ', at + 1)) {
    const std::string_view first = title.substr(0, at), second = title.substr(at + 1);
    const int longer = std::max(measure("small_bold", first), measure("small_bold", second));
    if (longer >= narrowest) continue;
    narrowest = longer;
    best = std::string(first) + "\n" + std::string(second);
  }
  return best.empty() ? std::string(title) : best;
}

// ---- drawing plans --------------------------------------------------------------------------------

Colors theme_colors() { return Colors{TOKENS.bg, TOKENS.surface, TOKENS.border, TOKENS.text, TOKENS.text_muted}; }

namespace {

// The outline width is 0, so the fill alone defines the area.
Item rect(Canvas canvas, double x0, double y0, double x1, double y1, const std::string& fill,
          std::vector<TagSpec> tags) {
  return Item{canvas, "rectangle", {x0, y0, x1, y1}, {{"-width", "0"}, {"-fill", fill}}, std::move(tags)};
}

Item line(Canvas canvas, std::vector<double> coords, const std::string& fill, int width, std::vector<TagSpec> tags) {
  return Item{canvas, "line", std::move(coords), {{"-fill", fill}, {"-width", std::to_string(width)}}, std::move(tags)};
}

// The role travels in its own field of the Item, not among the canvas options. Content may stay
// empty for texts that are found by their tag and filled later.
Item text(Canvas canvas, double x, double y, const std::string& fill, std::string role, std::vector<TagSpec> tags,
          std::string content = {}) {
  return Item{canvas, "text", {x, y}, {{"-fill", fill}, {"-text", std::move(content)}}, std::move(tags), std::move(role)};
}

// Puts a line in the middle of the gap between neighbouring days: one ending at 300 and the next
// starting at 304 give x = 302. Body and Top both use it, so their lines meet. There is none
// before the first day or after the last.
void separators(std::vector<Item>& out, Canvas canvas, const lo::GridLayout& layout, double height,
                const Colors& colors, int edge_width) {
  for (std::size_t i = 1; i < layout.day_spans.size(); ++i) {
    const auto& left = layout.day_spans[i - 1];
    const double x = (left.x + left.width + layout.day_spans[i].x) / 2.0;
    out.push_back(line(canvas, {x, 0, x, height}, colors.border, edge_width, {{"grid"}, {"day_separator"}}));
  }
}

}  // namespace

// Plans the Body background from bottom to top: day bands, day separators, recess shades with the
// column lines, then row lines.
std::vector<Item> grid_items(const lo::GridLayout& layout, const vm::GridModel& model, const Colors& colors,
                             int edge_width) {
  std::vector<Item> out;
  const std::string grid_line = colors::blend(colors.surface, colors.border, 0.6);
  const std::string lane_line = colors::blend(colors.surface, colors.border, 0.25);
  const double height = layout.total_height;
  for (std::size_t i = 0; i < layout.day_spans.size(); ++i) {
    const auto& span = layout.day_spans[i];
    out.push_back(rect(Canvas::Body, span.x, 0, span.x + span.width, height, day_body_fill(static_cast<int>(i)),
                       {{"grid"}, {"day_band", static_cast<long long>(i)}}));
  }
  separators(out, Canvas::Body, layout, height, colors, edge_width);
  for (const auto& c : layout.columns) {
    // A recess is shaded over the full height instead of getting a line at its left edge.
    if (c.is_recess)
      out.push_back(rect(Canvas::Body, c.x, 0, c.x + c.width, height, colors.border, {{"shade"}}));
    else
      out.push_back(line(Canvas::Body, {double(c.x), 0, double(c.x), height}, grid_line, 1, {{"grid"}}));
  }
  // Starts at 1 because each line marks the top of its row and the first row needs none.
  for (int r = 1; r < layout.row_count; ++r) {
    const double y = layout.row_y(r);
    // The line above a row whose lane is not 0 takes the lane tint, as it divides lanes rather
    // than separate rows. Layout rows beyond the model count as ordinary ones.
    const bool lane = static_cast<std::size_t>(r) < model.rows.size() && model.rows[static_cast<std::size_t>(r)].lane != 0;
    // Lines are drawn day by day, which leaves the gaps between days free.
    for (const auto& span : layout.day_spans)
      out.push_back(line(Canvas::Body, {double(span.x), y, double(span.x + span.width), y}, lane ? lane_line : grid_line,
                         1, {{"grid"}}));
  }
  return out;
}

// Compares the widths, header heights, columns and day spans exactly. Row height, row count and
// total height are left out, so a true result says nothing about row positions on the Left canvas,
// which header_items also derives from the layout.
bool same_headers(const lo::GridLayout& a, const lo::GridLayout& b) {
  return a.left_width == b.left_width && a.title_width == b.title_width && a.header_height == b.header_height &&
         a.day_header_height == b.day_header_height && a.period_header_height == b.period_header_height &&
         a.total_width == b.total_width && a.columns == b.columns && a.day_spans == b.day_spans;
}

// Plans the three fixed areas around the body: Corner, Top and Left. title_role_of is called for
// each lane 0 row and must be set, while an empty title_text_of means the row title is used as it
// is.
std::vector<Item> header_items(const lo::GridLayout& layout, const vm::GridModel& model, const Colors& colors,
                               int edge_width, const std::function<std::string(std::string_view)>& title_role_of,
                               const std::function<std::string(std::string_view)>& title_text_of) {
  std::vector<Item> out;
  // A canvas line is centred on its coordinates, so the edge is moved in by half its width: with a
  // left width of 120 and an edge of 2 it runs at 119 and stays inside the area.
  const double left = layout.left_width, header = layout.header_height, edge = layout.left_width - edge_width / 2.0;
  out.push_back(rect(Canvas::Corner, 0, 0, left, header, colors.bg, {{"row_header"}}));
  out.push_back(line(Canvas::Corner, {edge, 0, edge, header}, colors.border, edge_width, {{"row_header_edge"}}));
  out.push_back(text(Canvas::Corner, layout.title_width / 2.0, header / 2.0, colors.text, "body_bold", {{"title"}}));
  const double strip = layout.day_header_height;
  for (std::size_t i = 0; i < layout.day_spans.size(); ++i) {
    const auto& span = layout.day_spans[i];
    const long long index = static_cast<long long>(i);
    out.push_back(rect(Canvas::Top, span.x, 0, span.x + span.width, header, day_header_fill(static_cast<int>(i)),
                       {{"day_header"}, {"day_header", index}}));
    // The text is created empty and tagged with the day's index, by which it can be addressed
    // later.
    out.push_back(text(Canvas::Top, span.x + span.width / 2.0, strip / 2.0, colors.text, "body_bold", {{"day", index}}));
    out.push_back(line(Canvas::Top, {double(span.x), strip, double(span.x + span.width), strip}, colors.border, 1, {}));
  }
  separators(out, Canvas::Top, layout, header, colors, edge_width);
  for (const auto& c : layout.columns) {
    if (c.is_recess) {
      // Starts one unit lower so that the line under the day strip stays visible.
      out.push_back(rect(Canvas::Top, c.x, strip + 1, c.x + c.width, header, colors.border, {{"recess"}}));
      continue;
    }
    out.push_back(line(Canvas::Top, {double(c.x), strip, double(c.x), header}, colors.border, 1, {}));
    // A column without a number shows 0.
    out.push_back(text(Canvas::Top, c.x + c.width / 2.0, strip + layout.period_header_height / 2.0, colors.text_muted,
                       "small", {}, std::to_string(c.number.value_or(0))));
  }
  for (std::size_t r = 0; r < model.rows.size(); ++r) {
    const double y = layout.row_y(static_cast<int>(r));
    out.push_back(rect(Canvas::Left, 0, y, left, y + layout.row_height, colors.bg, {{"row_header"}}));
    const auto& row = model.rows[r];
    // Further lanes get a background but neither title nor dividing line, so they read as part of
    // the lane 0 row above them.
    if (row.lane != 0) continue;
    if (r != 0) out.push_back(line(Canvas::Left, {0, y, left, y}, colors.border, 1, {}));
    Item title = text(Canvas::Left, layout.title_width / 2.0, y + layout.row_height / 2.0, colors.text,
                      title_role_of(row.title), {{"row_title"}}, title_text_of ? title_text_of(row.title) : row.title);
    title.options.emplace_back("-justify", "center");
    out.push_back(std::move(title));
  }
  // Comes after the row backgrounds, which span the full left width and would otherwise cover it.
  out.push_back(line(Canvas::Left, {edge, 0, edge, double(layout.total_height)}, colors.border, edge_width,
                     {{"row_header_edge"}}));
  return out;
}

// ---- marks ----------------------------------------------------------------------------------------

int icon_size(int row_height, double scale) {
  // The scale is taken out first, so the result is an unscaled size: a row height of 60 at scale
  // 1.5 gives 40 / 4.4, about 9.1, and so 9.
  const double v = row_height / scale / 4.4;
  // A zero scale gives a non-finite value, which is turned into 0 and ends at the minimum of 7.
  // Clamping before the cast keeps large values within the range of int.
  return std::max(7, std::min(10, static_cast<int>(std::isfinite(v) ? std::clamp(v, 0.0, 100.0) : 0)));
}

// Plans the marks for possible drop cells. The kind depends on day and period only, so each listed
// row gets the same pattern; recess columns, slots without a kind and unknown kinds are skipped.
TargetPlan target_items(const lo::GridLayout& layout, const std::vector<int>& rows,
                        const std::map<std::pair<std::string, std::string>, std::string>& kinds, int b,
                        int outline_width, int check_width) {
  // Maps a kind to its palette token and its corner icon; an empty icon name means no corner
  // square is drawn.
  static const std::map<std::string, std::pair<std::string, std::string>> LOOK{
      {"recommended", {"success", ""}}, {"valid", {"success", "check"}}, {"swap", {"primary", "swap"}},
      {"replace", {"caution", "replace"}}, {"blocked", {"danger", "lock"}}};
  TargetPlan plan;
  const std::vector<TagSpec> tag{{"target"}};
  for (int row : rows) {
    for (const auto& column : layout.columns) {
      if (column.is_recess) continue;
      auto k = kinds.find({column.day, column.period_id});
      if (k == kinds.end()) continue;
      auto look = LOOK.find(k->second);
      if (look == LOOK.end()) continue;
      const std::string colour = TOKENS.get(look->second.first);
      const lo::Box box = layout.cell_box(row, column.day, column.period_id);
      const double x0 = box.x0 + 1, y0 = box.y0 + 1, x1 = box.x1 - 1, y1 = box.y1 - 1;
      // Only these two kinds get a surface. The stipple patterns leave gaps that show what lies
      // beneath, with gray50 denser than gray12.
      if (k->second == "blocked" || k->second == "recommended") {
        plan.items.push_back(Item{Canvas::Body, "rectangle", {x0, y0, x1, y1},
                                  {{"-fill", colour}, {"-outline", ""},
                                   {"-stipple", k->second == "blocked" ? "gray12" : "gray50"}},
                                  tag});
      }
      if (k->second == "recommended") {
        const double cx = (box.x0 + box.x1) / 2.0, cy = (box.y0 + box.y1) / 2.0;
        // The tick scales with the shorter side of the cell. A cell of 60 by 30 gives r = 5, so
        // the stroke runs from 7 left of the centre, down to 5 below it, then up to 7.5 right and
        // 5.5 above.
        const double r = std::min(box.x1 - box.x0, box.y1 - box.y0) / 6.0;
        plan.items.push_back(Item{Canvas::Body, "line",
                                  {cx - 1.4 * r, cy, cx - 0.4 * r, cy + r, cx + 1.5 * r, cy - 1.1 * r},
                                  {{"-fill", TOKENS.text}, {"-width", std::to_string(check_width)},
                                   {"-capstyle", "round"}, {"-joinstyle", "round"}},
                                  tag});
      }
      // The empty fill leaves the inside transparent, so the outline does not hide the surface and
      // tick placed before it.
      plan.items.push_back(Item{Canvas::Body, "rectangle", {x0, y0, x1, y1},
                                {{"-outline", colour}, {"-width", std::to_string(outline_width)}, {"-fill", ""}}, tag});
      if (!look->second.second.empty()) {
        // The icon sits on a filled square with side b in the top right corner, and the image is
        // placed at the centre of that square.
        plan.items.push_back(Item{Canvas::Body, "rectangle", {x1 - b, y0, x1, y0 + b},
                                  {{"-fill", colour}, {"-outline", ""}}, tag});
        plan.items.push_back(Item{Canvas::Body, "image", {x1 - b / 2.0, y0 + b / 2.0},
                                  {{"icon", look->second.second}, {"color", colour}}, tag});
      }
      // Counts marked cells, not items, since one cell can produce several items.
      ++plan.count;
    }
  }
  return plan;
}

// Size of the dragged chip, with the inset removed on both sides: a period width of 80, span 2,
// inset 3 and row height 30 give 154 by 24.
std::pair<int, int> ghost_size(const lo::GridLayout& layout, std::int64_t span) {
  return {static_cast<int>(layout.period_width * span - 2 * layout.badge_inset), layout.row_height - 2 * layout.badge_inset};
}

// Gives scroll positions as fractions of the total size that bring the box into view with some
// context: two widths of the first column to its left and one row above. With x0 = 500, a first
// column of 80 and a total of 1000, the result is 340 / 1000 = 0.34. Boxes near the start give 0,
// and an axis without extent gives nullopt.
std::pair<std::optional<double>, std::optional<double>> highlight_fractions(const lo::GridLayout& layout,
                                                                         const lo::Box& box) {
  std::pair<std::optional<double>, std::optional<double>> out;
  if (layout.total_width != 0 && !layout.columns.empty())
    out.first = std::max(0.0, (box.x0 - 2.0 * layout.columns.front().width) / layout.total_width);
  if (layout.total_height != 0) out.second = std::max(0.0, double(box.y0 - layout.row_height) / layout.total_height);
  return out;
}

}  // namespace ui::matrix::canvas_grid_logic
