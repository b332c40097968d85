/*
 * Sizes roster columns to their texts and the table's width, cuts texts and titles to the room
 * left, and works out what the pointer and the selection show. Cells go by position: index 0 is
 * "#0" and the COLUMNS entries follow from index 1, in the keys, the minimums and each row's texts
 * alike. fit_targets takes the keys of column_keys and the column picked by stretch_target. The
 * header functions share title_room, so cutting a title and moving the buttons rest on the same
 * sum. Nothing is kept between calls.
 */
#include "ui/views/catalog/catalog_fit_logic.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::catalog_fit {

using palette::px;

std::vector<std::string> column_keys(const std::vector<Col>& columns) {
  std::vector<std::string> keys{"#0"};
  for (const Col& col : columns) keys.push_back(col.key);
  return keys;
}

std::string stretch_target(const Col& first, const std::vector<Col>& columns) {
  if (first.stretch) return "#0";
  for (const Col& col : columns)
    if (col.stretch) return col.key;
  return "#0";
}

std::optional<std::vector<int>> fit_targets(const FitInput& in, const Measure& body) {
  if (in.tree_width <= 1) return std::nullopt;
  std::vector<int> targets(in.keys.size(), 0);
  long long sum = 0;
  for (std::size_t i = 0; i < in.keys.size(); ++i) {
    if (in.user_widths) {
      // A user's width is taken as it stands, without measuring texts or applying the minimum, but
      // it still counts in the sum so that the slack left to the other columns is right.
      if (auto it = in.user_widths->find(in.keys[i]); it != in.user_widths->end()) {
        targets[i] = it->second;
        sum += targets[i];
        continue;
      }
    }
    int natural = 0;
    if (in.full) {
      for (const auto& [row, texts] : *in.full) {
        // A row may hold fewer texts than there are keys; it then has no say in this column's
        // width.
        if (texts.size() <= i) continue;
        // No column grows beyond MAX_COLUMN: a text wider is cut in its cell (and never measured whole).
        const int cap = px(MAX_COLUMN);
        int width = std::min(widgets::width_up_to(texts[i], body, cap), cap);
        if (i == 0) {
          int image = 0;
          if (in.image_widths)
            if (auto it = in.image_widths->find(row); it != in.image_widths->end()) image = it->second;
          // The indent and the image are added after the cap, so the first column can end wider
          // than px(MAX_COLUMN).
          width += px(FIRST_EXTRA) + image;
        }
        natural = std::max(natural, width);
      }
    }
    const int minimum = i < in.minwidths.size() ? in.minwidths[i] : 0;
    targets[i] = std::max(natural + px(TEXT_PAD), minimum);
    sum += targets[i];
  }
  const long long slack = in.tree_width - sum;
  const bool user_sized = in.user_widths && in.user_widths->contains(in.stretch);
  const auto it = std::find(in.keys.begin(), in.keys.end(), in.stretch);
  // With no stretch column free to move, the targets are returned as they are, even when their sum
  // is not the table's width.
  if (user_sized || it == in.keys.end()) return targets;
  const auto s = static_cast<std::size_t>(it - in.keys.begin());
  if (slack >= 0) {
    targets[s] += static_cast<int>(slack);
    return targets;
  }
  // Wider than the table: every column stays in view, their texts cut with their tips. The stretch
  // column gives way first, down to a third of the table (or its minimum); then the others the user
  // did not size, in proportion to what each holds above its minimum. Where those minimums do not
  // fit beside that third, the table scrolls instead: no column is cut for nothing, each keeps what
  // its texts ask and the stretch column the third.
  const auto least = [&](std::size_t i) {
    return std::max(i < in.minwidths.size() ? in.minwidths[i] : 0, px(TEXT_PAD));
  };
  // Never above the present target, so a stretch column already narrower than a third is not
  // widened here.
  const int third = std::min(targets[s], std::max(least(s), static_cast<int>(in.tree_width / 3)));
  long long floor_sum = third;
  for (std::size_t i = 0; i < targets.size(); ++i)
    if (i != s) floor_sum += in.user_widths && in.user_widths->contains(in.keys[i]) ? targets[i] : least(i);
  // Past this check, what the other columns can give covers the excess that remains once the
  // stretch column is down to its third, so the final widths add up to the table's width.
  if (floor_sum > in.tree_width) {
    targets[s] = third;
    return targets;
  }
  long long excess = -slack;
  const auto narrow_stretch = [&](long long to) {
    const long long taken = std::min<long long>(excess, targets[s] - std::max<long long>(to, least(s)));
    if (taken <= 0) return;
    targets[s] -= static_cast<int>(taken);
    excess -= taken;
  };
  narrow_stretch(std::min<long long>(targets[s], in.tree_width / 3));
  if (excess == 0) return targets;
  const auto gives = [&](std::size_t i) {
    if (i == s || (in.user_widths && in.user_widths->contains(in.keys[i]))) return 0LL;
    return std::max<long long>(0, targets[i] - least(i));
  };
  long long room = 0;
  for (std::size_t i = 0; i < targets.size(); ++i) room += gives(i);
  if (room > 0) {
    // The cuts are collected here and applied at the end, because gives() reads targets and has to
    // return the same amounts throughout.
    std::vector<long long> taken(targets.size(), 0);
    const long long share = std::min(excess, room);
    long long left = share;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      // Example: a table of 300 with a stretch column of 200 and others of 100 and 140 (least 40
      // and 60) is 140 too wide. The stretch column drops to 100, which leaves 40 to take from a
      // room of 60 + 80. Integer division takes 17 and 22, the pixel left over goes to the first
      // of the two, and the widths end at 100, 82 and 118.
      taken[i] = share * gives(i) / room;
      left -= taken[i];
    }
    // What the rounding left, a pixel each from the columns that still give.
    for (std::size_t i = 0; left > 0; i = (i + 1) % targets.size())
      if (gives(i) > taken[i]) {
        // The share is at most the room, so while pixels are left some column can still give one,
        // and the loop ends.
        ++taken[i];
        --left;
      }
    for (std::size_t i = 0; i < targets.size(); ++i) targets[i] -= static_cast<int>(taken[i]);
  }
  return targets;
}

HeadingFit fit_heading(std::string_view heading, int current_width, int heading_pad, const Measure& bold) {
  HeadingFit fit;
  fit.minwidth = bold(heading) + px(heading_pad);
  // A column already wide enough leaves `width` unset: a heading that needs 80 widens a column of
  // 60 to 80 and does not touch one of 90.
  if (current_width < fit.minwidth) fit.width = fit.minwidth;
  return fit;
}

int room_for(int column_width, std::size_t index, int image_width) {
  // The inset is smaller than the TEXT_PAD that fit_targets adds, so a column fitted to its widest
  // text shows it whole. A very narrow column can give a negative room.
  int room = column_width - px(CELL_INSET);
  if (index == 0) room -= px(FIRST_EXTRA) + image_width;
  return room;
}

std::string clip(std::string_view text, int room, const Measure& measure, std::string_view ellipsis) {
  return widgets::elide_right(text, measure, room, ellipsis);
}

BarChange x_bar_change(bool needed, bool shown) {
  if (needed && !shown) return BarChange::Show;
  if (!needed && shown) return BarChange::Hide;
  return BarChange::Keep;
}

int padding_total(const std::vector<std::string>& parts) {
  std::vector<long long> numbers;
  for (const std::string& part : parts) {
    const std::string text = core::text::strip(part);
    char* end = nullptr;
    // strtod sets errno only on failure, so an older ERANGE would otherwise reject a good number.
    errno = 0;
    const double value = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
    // The whole part must be read as a number, and the bound keeps both the conversion and the
    // doubling below in range. "8" alone gives 16, "8" and "4" give 12, "2.7" alone gives 4.
    const bool ok = !text.empty() && end && *end == '\0' && errno != ERANGE && std::isfinite(value) &&
                    std::fabs(value) < 1e9;
    numbers.push_back(ok ? static_cast<long long>(std::trunc(value)) : 0);
  }
  if (numbers.empty()) return 0;
  if (numbers.size() == 1) return static_cast<int>(2 * numbers.front());
  long long total = 0;
  for (long long n : numbers) total += n;
  return static_cast<int>(total);
}

namespace {

int title_room(int header_width, int used, int icon) {
  // The gap counts only when there are buttons to keep clear of. At scale 1, a header of 400 with
  // buttons of 120 and an icon of 34 leaves 400 - 120 - 28 - 12 - 34 = 206.
  const int gap = used > px(ACTIONS_MIN) ? px(ACTIONS_GAP) : 0;
  return header_width - used - px(TITLE_INSET) - gap - icon;
}

}  // namespace

std::string fit_header_title(std::string_view full, int header_width, int used, int icon, const Measure& h2,
                             std::string_view ellipsis) {
  const int room = title_room(header_width, used, icon);
  if (header_width <= 1 || room <= 0 || h2(full) <= room) return std::string(full);
  return widgets::elide_right(full, h2, room, ellipsis);
}

bool header_title_fits(std::string_view full, int header_width, int used, int icon, const Measure& h2) {
  // Unlike fit_header_title, which hands back the full text when there is no room, this reports
  // such a title as not fitting.
  return header_width <= 1 || h2(full) <= title_room(header_width, used, icon);
}

bool header_actions_below(int header_width, int used, int icon, int least) {
  return header_width > 1 && title_room(header_width, used, icon) < least;
}

std::optional<std::string> column_at(std::string_view identified, const std::vector<std::string>& keys) {
  if (identified.size() < 2 || identified.front() != '#') return std::nullopt;
  std::size_t n = 0;
  for (char c : identified.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
    // Stopping as soon as the number passes the key count also keeps a long run of digits from
    // overflowing.
    if (n > keys.size()) return std::nullopt;
  }
  if (n >= keys.size()) return std::nullopt;
  return keys[n];
}

std::vector<std::string> displayed_keys(const std::vector<Col>& columns, const std::vector<std::string>& hidden) {
  std::vector<std::string> keys{"#0"};
  for (const Col& col : columns)
    if (std::find(hidden.begin(), hidden.end(), col.key) == hidden.end()) keys.push_back(col.key);
  return keys;
}

std::string full_text(const std::vector<std::string>& full, std::string_view column, const std::vector<Col>& columns) {
  std::size_t index = 0;
  if (column != "#0") {
    auto it = std::find_if(columns.begin(), columns.end(), [&](const Col& c) { return c.key == column; });
    if (it == columns.end()) return {};
    // This is the position among all COLUMNS, hidden ones included, and not the displayed position
    // that column_at works with.
    index = static_cast<std::size_t>(it - columns.begin()) + 1;
  }
  return index < full.size() ? full[index] : std::string();
}

MotionPlan motion_plan(const MotionInput& in, const catalog::CatalogSettings& s, const MotionHooks& hooks) {
  MotionPlan plan;
  if (in.region == "separator") plan.cursor = RESIZE_CURSOR;
  // The pointer's "#N" counts displayed columns, so hidden ones must be left out first: with the
  // first of three columns hidden, "#1" is the second.
  const std::vector<std::string> keys = displayed_keys(s.COLUMNS, s.hidden_columns);
  const std::optional<std::string> key = column_at(in.column, keys);
  if (in.region == "heading") {
    if (key && std::find(s.WHOLE_HEADINGS.begin(), s.WHOLE_HEADINGS.end(), *key) != s.WHOLE_HEADINGS.end())
      plan.tip = hooks.column_name(*key);
    return plan;
  }
  if (!in.row.empty() && key) plan.tip = hooks.cell_tooltip(in.row, *key);
  if (!in.row.empty() && key && *key == "#0" && !s.hidden_columns.empty()) {
    if (const std::vector<std::string>* full = hooks.full(in.row)) {
      // The hidden columns' values have no cell to point at, so they are listed under the first
      // column's tip, or under its full text when the cell has no tip of its own.
      std::string text = plan.tip.empty() ? full_text(*full, "#0", s.COLUMNS) : plan.tip;
      for (const std::string& hidden : s.hidden_columns) {
        const std::string value = full_text(*full, hidden, s.COLUMNS);
        if (!value.empty()) text += "\n" + hooks.hidden_line(hooks.column_name(hidden), value);
      }
      plan.tip = text;
    }
  }
  return plan;
}

std::string center_target_text(const std::vector<std::string>& ids, const std::vector<catalog::Entity>& entities,
                               std::string_view name) {
  if (ids.size() == 1) {
    for (const catalog::Entity& entity : entities) {
      if (catalog::entity_id(entity) != ids.front()) continue;
      const std::optional<std::string> shown = catalog::entity_name(entity);
      return shown && !shown->empty() ? *shown : ids.front();
    }
    // An id that matches no entity is shown itself, as is one whose entity has no name.
    return ids.front();
  }
  return core::i18n::tn(catalog::view_key(name, ".selected_count"), static_cast<std::int64_t>(ids.size()));
}

std::vector<std::string> selected_ids(bool multi, const std::vector<std::string>& held_selection,
                                      const std::optional<std::string>& selected_id) {
  // A single-selection screen ignores the held rows; a multi-selection one falls back to the
  // selected id when none are held.
  if (multi && !held_selection.empty()) return held_selection;
  return selected_id ? std::vector<std::string>{*selected_id} : std::vector<std::string>{};
}

}  // namespace ui::views::catalog_fit
