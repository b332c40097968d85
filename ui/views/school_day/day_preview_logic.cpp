/*
 * Computes the day picture as plain data, without touching a widget. layout() takes the rows with
 * usable times from readable(), plans the text and least height of each box, lets fit_scale() turn
 * minutes into pixels and then emits drawing items, hit boxes, heads and the foot. The scale is
 * shared by all columns, so the same minute lies at the same height in each of them. hover() and
 * at() later read the finished Layout, and both go back to the caller's rows through the row index
 * stored in each box.
 */
#include "ui/views/school_day/day_preview_logic.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"

namespace ui::views::day_preview {

namespace sd = core::school_day;
using core::i18n::t;

namespace {

// Python's int() of a coordinate: toward zero, kept inside the int range.
int trunc(double v) {
  // NaN is the one value unequal to itself. It is caught first because clamping would let it
  // through, and converting it or an out-of-range double to int is undefined. Otherwise 12.9 gives
  // 12 and -0.5 gives 0.
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

Rect truncated(double x0, double y0, double x1, double y1) { return {trunc(x0), trunc(y0), trunc(x1), trunc(y1)}; }

// All four edges count as inside, so two touching rectangles both hold their shared edge and the
// caller's search order decides.
bool holds(const Rect& r, double x, double y) { return r[0] <= x && x <= r[2] && r[1] <= y && y <= r[3]; }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

Item text_item(double x, double y, std::string text, std::string fill, std::string font, std::string anchor,
               std::string justify = {}, double wrap = 0) {
  Item item;
  item.type = "text";
  item.coords = {x, y};
  item.fill = std::move(fill);
  item.text = std::move(text);
  item.font = std::move(font);
  item.anchor = std::move(anchor);
  item.justify = std::move(justify);
  item.wrap = wrap;
  return item;
}

}  // namespace

// Keeps the rows whose start and end both parse and are already written exactly as the parser
// would give them; other rows are left out of the picture. Each entry remembers its index in the
// unfiltered rows, since problems, selection and clicks all refer to that.
std::vector<Readable> readable(const std::vector<Draft>& rows) {
  std::vector<Readable> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Draft& row = rows[i];
    const auto start = sd::parse_time(row.start);
    const auto end = sd::parse_time(row.end);
    if (!start || *start != row.start || !end || *end != row.end) continue;
    out.push_back({static_cast<int>(i), row, static_cast<int>(sd::minutes(row.start)),
                   static_cast<int>(sd::minutes(row.end))});
  }
  // Ordered by start, then end; the stable sort keeps table order for rows with equal times.
  std::stable_sort(out.begin(), out.end(), [](const Readable& a, const Readable& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  return out;
}

// Fills lines greedily, measuring the whole candidate line, spaces included. A single word wider
// than the width keeps a line of its own and is not split. Blank text gives one empty line, so
// callers that count lines still reserve the height of one.
std::vector<std::string> wrapped(std::string_view text, const Measure& measure, double width) {
  std::vector<std::string> lines;
  for (const std::string& word : core::text::split_whitespace(text)) {
    if (!lines.empty()) {
      const std::string candidate = lines.back() + " " + word;
      if (static_cast<double>(measure(candidate)) <= width) {
        lines.back() = candidate;
        continue;
      }
    }
    lines.push_back(word);
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

std::string column_name(const Column& level) {
  if (!level) return t("school_day.all_levels");
  return t("level." + std::string(core::to_text(*level)));
}

std::string row_name(const Draft& row) {
  if (!core::text::is_blank(row.label)) return row.label;
  return t(row.is_break ? "matrix.break_label" : "school_day.new_period");
}

// Joins the text stored for the whole period under "*" with the one for this level, in that order.
// A column for all levels gets the "*" text alone, and a row without an id gets nothing because
// the map is keyed by id.
std::string closed_text(const ClosedMap& closed, const std::optional<std::string>& period_id, const Column& level) {
  if (!period_id) return {};
  std::vector<std::string> parts;
  const auto add = [&](const std::string& scope) {
    auto it = closed.find({*period_id, scope});
    if (it != closed.end() && !it->second.empty()) parts.push_back(it->second);
  };
  add("*");
  if (level) add(std::string(core::to_text(*level)));
  return joined(parts, "\n");
}

std::optional<std::pair<int, Column>> at(const std::vector<Box>& boxes, double x, double y) {
  for (const Box& box : boxes)
    if (holds(box.rect, x, y)) return std::pair(box.row, box.level);
  return std::nullopt;
}

// Boxes are stored column by column, so a row shown in several columns yields its box in the first
// of them.
std::optional<Rect> box_of(const std::vector<Box>& boxes, int row) {
  for (const Box& box : boxes)
    if (box.row == row) return box.rect;
  return std::nullopt;
}

// Interpolates within the segment holding the minute. With minutes 480, 525, 540 at heights 30,
// 120, 150, minute 500 falls in the first segment: 30 + 20 * 90 / 45 = 70. The minutes must be
// ascending and distinct, or a segment of length 0 would be divided by; fit_scale() sees to that.
double Scale::at(int minute) const {
  if (minutes.size() < 2 || ys.size() != minutes.size()) return ys.empty() ? 0.0 : ys.front();
  std::size_t j = static_cast<std::size_t>(std::upper_bound(minutes.begin(), minutes.end(), minute) - minutes.begin());
  // The segment holding the minute; before the first and after the last, the end segment goes on.
  j = std::clamp<std::size_t>(j, 1, minutes.size() - 1) - 1;
  const double length = minutes[j + 1] - minutes[j];
  return ys[j] + (minute - minutes[j]) * (ys[j + 1] - ys[j]) / length;
}

// Spreads the points between top and bottom in proportion to time, but stretches short stretches
// until each span has its needed height, at the cost of the others. Points 480, 525, 535 in 110
// pixels get 90 and 20; if the last ten minutes need 30, they become 80 and 30. When the needs
// cannot all be met, the plain proportional scale comes back with met false.
Scale fit_scale(std::vector<int> points, const std::vector<Span>& spans, double top, double bottom) {
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.empty()) points.push_back(0);
  // A second point one minute on keeps the total above 0, which the even share divides by.
  if (points.size() < 2) points.push_back(points.back() + 1);
  const std::size_t n = points.size() - 1;
  std::vector<double> length(n);
  for (std::size_t j = 0; j < n; ++j) length[j] = points[j + 1] - points[j];
  const double total = points.back() - points.front();
  const double room = std::max(0.0, bottom - top);

  struct Range {
    std::size_t a, b;
    double need, minutes;
  };
  std::vector<Range> ranges;
  for (const Span& span : spans) {
    const auto index = [&](int minute) {
      return static_cast<std::size_t>(std::lower_bound(points.begin(), points.end(), minute) - points.begin());
    };
    // A span end that is not a point moves to the next later one, and an end past the last point
    // stops there. A span left without a segment is dropped.
    const std::size_t a = index(span.from), b = std::min(index(span.to), n);
    if (b <= a || span.need <= 0) continue;
    ranges.push_back({a, b, span.need, static_cast<double>(points[b] - points[a])});
  }
  // The heights at `per_minute` pixels a minute, each span then raised to its need: its shortfall
  // spread over its segments by their minutes. Heights only grow, so a span met stays met.
  const auto heights = [&](double per_minute) {
    std::vector<double> h(n);
    for (std::size_t j = 0; j < n; ++j) h[j] = per_minute * length[j];
    for (const Range& r : ranges) {
      double sum = 0;
      for (std::size_t j = r.a; j < r.b; ++j) sum += h[j];
      // The range's minutes are the sum of its segment lengths, so the added parts come to exactly
      // the shortfall.
      if (const double short_by = r.need - sum; short_by > 0)
        for (std::size_t j = r.a; j < r.b; ++j) h[j] += short_by * length[j] / r.minutes;
    }
    return h;
  };
  const auto sum = [](const std::vector<double>& h) {
    double s = 0;
    for (double v : h) s += v;
    return s;
  };
  const double even = room / total;
  std::vector<double> h = heights(even);
  // Tolerates rounding in the sums, so a layout that fits exactly is not rejected.
  constexpr double SLACK = 1e-6;
  bool met = true;
  if (sum(h) > room + SLACK) {
    // A share of 0 leaves just the heights the needs force. If even those overflow the room, no
    // share can help.
    if (sum(heights(0)) > room + SLACK) {
      met = false;
      for (std::size_t j = 0; j < n; ++j) h[j] = even * length[j];
    } else {
      // The largest even share with which the raised heights still fit.
      double lo = 0, hi = even;
      // The low end always fits, starting from the 0 just tested, so using it afterwards cannot
      // overflow the room. Sixty halvings narrow the interval to about the precision of a double.
      for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (sum(heights(mid)) <= room + SLACK ? lo : hi) = mid;
      }
      h = heights(lo);
    }
  }
  Scale scale;
  scale.met = met;
  scale.minutes = std::move(points);
  // One height more than there are segments, matching the minutes one to one as Scale::at()
  // requires.
  scale.ys.push_back(top);
  for (std::size_t j = 0; j < n; ++j) scale.ys.push_back(scale.ys.back() + h[j]);
  return scale;
}

// Works in two passes: the first plans every column's labels and needs, because the common scale
// depends on all of them, and the second places the items. Items are emitted from back to front,
// since Tk draws later ones on top.
Layout layout(const State& state, int width, int height, const Metrics& small, const Metrics& bold, const Px& px) {
  Layout out;
  const std::vector<Readable> entries = readable(state.rows);
  if (width <= 1 || entries.empty()) return out;

  // The axis covers all readable rows, even one that applies to no shown level. A row ending
  // before it starts counts up to its start.
  int first = entries.front().start, last = INT_MIN;
  for (const Readable& e : entries) {
    first = std::min(first, e.start);
    last = std::max(last, std::max(e.end, e.start));
  }

  const std::vector<Column> columns = state.columns.empty() ? std::vector<Column>{Column{}} : state.columns;
  const double axis = px(AXIS);
  const double n = static_cast<double>(columns.size());
  const double gap = px(GAP);
  // What remains after the axis, the right margin and the gaps is shared equally. With an axis of
  // 40, a margin of 8 and one gap of 4, a width of 400 gives two columns of 174 each.
  const double column_width = (width - axis - px(8) - gap * (n - 1)) / std::max(1.0, n);
  const double text_width = column_width - px(4);

  std::vector<std::string> names;
  std::size_t lines = 0;
  for (const Column& c : columns) {
    names.push_back(column_name(c));
    lines = std::max(lines, wrapped(names.back(), bold.measure, text_width).size());
  }
  // The name with the most lines sets the head height for all columns, so their boxes start level.
  const double head = std::max<double>(px(HEAD), static_cast<double>(lines) * bold.linespace + px(4));
  const double top = head + px(4);
  const double bottom = static_cast<double>(height) - px(8);

  // What each column draws: its rows with their labels, the teaching rows numbered.
  struct Planned {
    const Readable* entry;
    bool as_break;
    std::string text;
    int number;  // 0 for a break
  };
  std::vector<std::vector<Planned>> planned(columns.size());
  std::vector<int> points{first, last};
  std::vector<Span> boxes;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& level = columns[i];
    const std::set<std::string>* own = nullptr;
    if (level) {
      auto it = state.recess.find(*level);
      if (it != state.recess.end()) own = &it->second;
    }
    int number = 0;
    for (const Readable& e : entries) {
      const Draft& row = e.row;
      if (level && !row.applies(*level)) continue;
      // A recess belongs to one level, so the same row can be a break in this column and a
      // numbered period in the next.
      const bool own_break = own && row.id && own->count(*row.id) > 0;
      Planned p{&e, row.is_break || own_break, {}, 0};
      if (p.as_break) {
        // A label the school wrote names a level's recess period too, as the group's table does.
        const bool own_label = !core::text::is_blank(row.label) && (row.is_break || !sd::is_auto_label(row.label));
        p.text = own_label ? row.label : t("matrix.break_label");
      } else {
        // Named as the table names the row: the number of its automatic label, else its own
        // label; a row without label by its place in the column.
        ++number;
        // The running count goes up for every teaching row, also where the written number wins.
        // Rows with automatic label 3, an own label and no label get the numbers 3, 2 and 3.
        if (const auto written = sd::auto_label_number(row.label)) {
          p.number = *written;
          p.text = t("school_day.short", {{"number", *written}});
        } else if (!core::text::is_blank(row.label)) {
          p.number = number;
          p.text = row.label;
        } else {
          p.number = number;
          p.text = t("school_day.short", {{"number", number}});
        }
      }
      const Metrics& font = p.as_break ? small : bold;
      // A row without a positive length is drawn one minute long, so its box has a segment that
      // can be stretched to hold the label.
      const int end = std::max(e.end, e.start + 1);
      boxes.push_back({e.start, end, static_cast<double>(wrapped(p.text, font.measure, text_width).size()) * font.linespace});
      points.push_back(e.start);
      points.push_back(end);
      planned[i].push_back(std::move(p));
    }
  }
  // Room for every box's label and, where it also fits, for a time label at every start and the
  // day's end below the last one.
  std::vector<Span> spans = boxes;
  std::vector<int> starts;
  for (const Readable& e : entries) starts.push_back(e.start);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  for (std::size_t k = 1; k < starts.size(); ++k) spans.push_back({starts[k - 1], starts[k], static_cast<double>(small.linespace)});
  // Two lines: the last start's label hangs below its height and the day's end label stands above
  // its own, so both share this stretch.
  if (last > starts.back()) spans.push_back({starts.back(), last, 2.0 * small.linespace});
  Scale scale = fit_scale(points, spans, top, bottom);
  // Time labels are given up before box labels. If the boxes alone do not fit either, the scale is
  // proportional and texts that lack room are left out below.
  if (!scale.met) scale = fit_scale(points, boxes, top, bottom);
  const auto y_of = [&](int minute) { return scale.at(minute); };

  // The time scale: the start of each row, unless it would crowd the label above it, and the end
  // of the day when there is room for it.
  const double label_x = axis - px(6);
  // Far enough above the canvas that the first label always passes. Rows with the same start lie
  // at distance 0 from the label just written, so each time appears once.
  double shown = -1000;
  for (const Readable& e : entries) {
    const double y = y_of(e.start);
    if (y - shown >= small.linespace - 1e-6) {
      out.items.push_back(text_item(label_x, y, e.row.start, "text_muted", "small", "ne"));
      shown = y;
    }
  }
  if (y_of(last) - shown >= 2.0 * small.linespace - 1e-6)
    out.items.push_back(text_item(label_x, y_of(last), sd::clock(last), "text_muted", "small", "se"));

  std::vector<std::string> foot;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& level = columns[i];
    const double left = axis + static_cast<double>(i) * (column_width + gap);
    const double right = left + column_width;
    // With a focus set, every column but the focused level's is greyed, the one for all levels
    // included.
    const bool muted = state.focus && (!level || *level != *state.focus);
    out.heads.push_back({truncated(left, 0, right, top), level});
    out.items.push_back(text_item((left + right) / 2, px(2), joined(wrapped(names[i], bold.measure, text_width), "\n"),
                                  muted ? "text_muted" : "text", "small_bold", "n", "center"));

    std::optional<int> ends;
    for (Planned& p : planned[i]) {
      const Readable& e = *p.entry;
      const Draft& row = e.row;
      const double y0 = y_of(e.start);
      const double y1 = y_of(std::max(e.end, e.start + 1));
      const bool problem = state.problems.count(e.index) > 0;
      // An empty selection equals no index, so nothing is marked then.
      const bool chosen = state.selected == e.index;
      const bool as_break = p.as_break;

      std::string fill = as_break ? "border" : "surface";
      std::string color = as_break ? "text_muted" : "text";
      if (!as_break) out.numbers[{level, e.index}] = p.number;
      if (muted) {
        fill = "surface_alt";
        color = "text_muted";
      }
      // Tests the row's own break flag, not the column's view of it: a recess period still counts
      // towards the end of the day, while a break after the last period does not. Periods until
      // 13:00 and a break until 13:20 give 13:00.
      if (!row.is_break) ends = std::max(ends.value_or(INT_MIN), e.end);

      Item rect;
      rect.type = "rectangle";
      rect.coords = {left, y0, right, y1};
      rect.fill = fill;
      // A problem outranks the selection; both get the thicker line, also in a greyed column.
      rect.outline = problem ? "danger" : chosen ? "primary" : "border";
      rect.width = problem || chosen ? 2 : 1;
      out.items.push_back(std::move(rect));
      const Metrics& font = as_break ? small : bold;
      // A box lower than one text line stays without its label, which would spill into its
      // neighbours. The text is moved out of the plan here, so it must not be read again
      // afterwards.
      if (y1 - y0 >= font.linespace - 1e-6)
        out.items.push_back(text_item((left + right) / 2, (y0 + y1) / 2, std::move(p.text), color,
                                      as_break ? "small" : "small_bold", {}, {}, text_width));
      if (!as_break && !closed_text(state.closed, row.id, level).empty()) {
        Item mark;
        mark.type = "polygon";
        // A small triangle in the top right corner, one pixel inside the outline: for right 200,
        // top 50 and a size of 7 its corners are (193, 51), (199, 51) and (199, 57).
        mark.coords = {right - px(7), y0 + 1, right - 1, y0 + 1, right - 1, y0 + px(7)};
        mark.fill = "warning";
        out.items.push_back(std::move(mark));
      }
      out.boxes.push_back({truncated(left, y0, right, y1), e.index, level});
    }
    // A column without a teaching row adds nothing to the foot.
    if (ends) foot.push_back(t("school_day.preview.ends", {{"level", names[i]}, {"time", sd::clock(*ends)}}));
  }
  out.foot = joined(foot, t("school_day.preview.separator"));
  return out;
}

std::optional<std::string> hover(const State& state, const Layout& drawn, double x, double y) {
  // Heads are tested before boxes, so the pixel row where a head meets the first box belongs to
  // the head. The head of the column for all levels has no tip.
  for (const Head& head : drawn.heads) {
    if (!holds(head.rect, x, y)) continue;
    if (!head.level) return std::nullopt;
    return t("school_day.preview.level_tip");
  }
  const auto hit = at(drawn.boxes, x, y);
  // The index is checked against the rows because the two arguments are independent; a Layout made
  // from a longer list must not read past the end.
  if (!hit || hit->first < 0 || static_cast<std::size_t>(hit->first) >= state.rows.size()) return std::nullopt;
  const Draft& row = state.rows[static_cast<std::size_t>(hit->first)];
  std::string text = t("school_day.preview.tip", {{"name", row_name(row)}, {"start", row.start}, {"end", row.end}});
  const std::string closed = closed_text(state.closed, row.id, hit->second);
  if (!closed.empty()) text += "\n" + closed;
  return text;
}

}  // namespace ui::views::day_preview
