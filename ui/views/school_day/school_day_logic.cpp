/*
 * Turns what is typed, ticked and chosen on the school-day screen into checked writes of the
 * workbook, and works out the texts and states the screen shows; widgets are reached through the
 * Port alone. Reading goes through rows(), which answers the held draft if there is one and the
 * project's stored day otherwise. Edits of rows meet in submit: it marks unreadable times, holds a
 * day with problems as a draft, and otherwise computes the change, asks about what would be lost
 * and passes it to apply or apply_chained. The marks in bad_ name rows by position, so they must
 * change together with draft_. While one of those two writes runs, busy_ keeps on_project from
 * reacting to the project's own notices, and the reload follows once the write is over.
 */
#include "ui/views/school_day/school_day_logic.hpp"

#include <algorithm>
#include <set>

#include "core/audit/audit_feasibility.hpp"
#include "core/base/errors.hpp"
#include "core/base/scoped_flag.hpp"
#include "core/base/slot_mask.hpp"
#include "core/base/text.hpp"
#include "core/catalog/recesses.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/models.hpp"
#include "core/school/school_blocks.hpp"
#include "core/school/short_names.hpp"
#include "core/solver/problem.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::school_day {

namespace sd = core::school_day;
namespace project = core::project;
using core::i18n::t;
using core::i18n::tn;

namespace {

// Longer than any day: a length past it ends the period at 23:59 like any other too long one.
constexpr int LENGTH_CAP = 1440;

std::string day_level_name(Level level) { return t("level." + std::string(core::to_text(level))); }

// The separator goes between parts only, so no parts give an empty string. leaving_text relies on
// this: its empty result means that there is nothing to ask.
std::string day_joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

bool time_reads(const std::string& time) { return sd::parse_time(time).has_value(); }

// Marks compared as Python dicts are: the same entries, whatever their order.
bool marks_alike(const Marks& a, const Marks& b) {
  // With the sizes equal, looking up the entries of one side in the other is enough; an extra
  // entry on either side would already have shown in the size.
  if (a.size() != b.size()) return false;
  for (const auto& [index, column] : a) {
    const std::string* other = b.find(index);
    if (!other || *other != column) return false;
  }
  return true;
}

}  // namespace

// Reads a whole number with an optional sign, after stripping the ends. Empty text, a sign alone
// or a character that is no digit gives none, so "45 min" is refused rather than read as 45. "-5"
// gives -5; refusing lengths that are not positive is left to set_value.
std::optional<int> read_length(std::string_view text) {
  const std::u32string s = core::text::decode(core::text::strip(text));
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) negative = s[i++] == U'-';
  if (i == s.size()) return std::nullopt;
  int value = 0;
  for (; i < s.size(); ++i) {
    if (!core::text::is_decimal_digit(s[i])) return std::nullopt;
    // Capping at each digit, not at the end, keeps the value from overflowing however long the
    // text is: it never exceeds 1440 * 10 + 9 before the cap. "99999" goes 9, 99, 999, 1440, 1440.
    value = std::min(LENGTH_CAP, value * 10 + core::text::digit_value(s[i]));
  }
  return negative ? -value : value;
}

std::string item_of(int index) { return "r" + std::to_string(index); }

// The reverse of item_of: "r12" gives 12. The length limit leaves at most nine digits, which fit
// an int, so the sum below cannot overflow.
std::optional<int> index_of(std::string_view item) {
  if (item.size() < 2 || item.size() > 10) return std::nullopt;
  int value = 0;
  for (char c : item.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A port without such a dialog answers none, which generate_periods takes as a cancelled dialog:
// nothing is written.
std::optional<Setting> Port::ask_generate(const std::string&, const Setting&, const generate_periods::Preview&) {
  return std::nullopt;
}

// None counts as a cancelled dialog here too, and choose_groups then leaves the grouping as it is.
std::optional<Grouping> Port::ask_groups(const Levels&, const Grouping&) { return std::nullopt; }

// The callback captures this object, so the subscription must not outlive it; the destructor ends
// it.
SchoolDayPresenter::SchoolDayPresenter(project::Project& project, Port& port) : project_(project), port_(port) {
  unsubscribe_ = project_.subscribe([this](const project::Changes& changes) { on_project(changes); });
}

SchoolDayPresenter::~SchoolDayPresenter() {
  if (unsubscribe_) unsubscribe_();
}

// ---- reading the day -------------------------------------------------------------------------------

std::string SchoolDayPresenter::blocked_reason() const {
  // An empty text means that the day may be edited; the editing methods test for exactly that. The
  // missing result is answered first because the sheet check reads through it. After an empty
  // answer callers use the project's result without testing it again.
  const auto* result = project_.result();
  if (!result) return t("app.needs_file");
  if (!result->source.sheets.contains(std::string(sd::PERIODS))) return t("catalog.blocked_no_sheet");
  if (project_.solving()) return t("export_view.blocked_solving");
  return {};
}

Levels SchoolDayPresenter::levels() const {
  Levels out;
  const auto* data = project_.data();
  if (!data) return out;
  // The set drops duplicates and sorts by the enum's order, so the levels come out in the same
  // order whatever the order of the sections.
  std::set<Level> present;
  for (const auto& section : data->sections) present.insert(section->level);
  return Levels(present.begin(), present.end());
}

// A held draft hides the stored day from everything that reads the rows through here. Methods that
// must start from what is written call sd::drafts on the project's data instead.
std::vector<Draft> SchoolDayPresenter::rows() const {
  if (draft_) return *draft_;
  const auto* data = project_.data();
  return data ? sd::drafts(*data) : std::vector<Draft>{};
}

// Checks the given rows, or those on screen, for the levels in use. Rows with an unreadable time
// cannot be checked as they stand, so they are replaced in a copy and reported as BAD_TIME
// whatever else was found for them. The result is keyed by position in the rows passed in.
Problems SchoolDayPresenter::problems(const std::optional<std::vector<Draft>>& given) const {
  const std::vector<Draft> shown = given ? *given : rows();
  std::vector<Draft> checked = shown;
  std::vector<int> marked;
  for (const auto& [index, column] : bad_) {
    // The marks belong to the rows last submitted, while the caller may pass a shorter list; a
    // mark beyond its end is skipped.
    if (index < 0 || static_cast<std::size_t>(index) >= checked.size()) continue;
    Draft& row = checked[static_cast<std::size_t>(index)];
    // The row is replaced and not removed, so that the positions of the rows after it, by which
    // problems are reported, stay the same. Its times now read, and its empty level list stands
    // for all levels.
    row = Draft{row.id, row.label, "00:00", "00:01", row.is_break, {}};
    marked.push_back(index);
  }
  Problems out;
  for (const auto& [index, problem] : sd::problems(checked, levels()))
    if (std::find(marked.begin(), marked.end(), index) == marked.end()) out.insert(index, problem);
  for (int index : marked) out.insert(index, Problem{std::string(BAD_TIME)});
  return out;
}

// ---- what the screen shows ------------------------------------------------------------------------

ReloadPlan SchoolDayPresenter::reload_plan() {
  // Collects the state of the header and the choices for one reload. It is not a mere query:
  // refresh_levels may drop the chosen level, so the fields that depend on the level are filled
  // after that call, and the rows should be asked for after the plan.
  ReloadPlan plan;
  plan.blocked = blocked_reason();
  const bool editable = plan.blocked.empty();
  if (const auto* data = project_.data()) plan.school_days = data->config.school_days;
  plan.days = editable;
  const bool shared_recesses = is_shared();
  plan.add_remove = editable && shared_recesses;
  // Gated on the level the choice leaves: one dropped because it has gone shows the whole day.
  plan.choice = refresh_levels();
  // Generating and templates replace the whole day, so they are offered only while no single level
  // is chosen; generate_periods refuses on the same condition.
  plan.generate_template = editable && !level;
  const Levels present = levels();
  const bool others = std::any_of(present.begin(), present.end(), [&](Level l) { return !level || l != *level; });
  // Copying needs a level to copy to and at least one other level in use to copy from.
  plan.copy = editable && shared_recesses && level && others;
  // Undo and redo follow the project's history alone and are not tied to the blocked reason.
  plan.undo = project_.can_undo_data();
  plan.redo = project_.can_redo_data();
  plan.scheme = scheme_state(editable);
  return plan;
}

// The length shown for a row, for example 40 for 07:00 to 07:40. A marked row or a time that
// sd::minutes rejects gives an empty cell instead of an error.
std::string SchoolDayPresenter::minutes_text(const Draft& row, int index) const {
  if (bad_.contains(index)) return {};
  try {
    return std::to_string(sd::minutes(row.end) - sd::minutes(row.start));
  } catch (const std::invalid_argument&) {
    return {};
  }
}

std::vector<Line> SchoolDayPresenter::lines(const std::vector<Draft>& rows, const Problems& found) const {
  std::vector<Line> out;
  // With a level chosen, only its rows are listed, but the index and the item name keep the row's
  // place in the full list. Edits address rows by that place, so a counter of listed lines here
  // would change the wrong row.
  for (std::size_t i : sd::of_level(rows, level)) {
    const Draft& row = rows[i];
    const int index = static_cast<int>(i);
    Line line;
    line.index = index;
    line.item = item_of(index);
    line.name = row_name(row);
    // The levels text must stay the last value: the short form below is compared with back() and
    // stored at the back of the shorter texts.
    line.values = {row.start, row.end, minutes_text(row, index), std::string(), levels_text(row)};
    line.shorter.resize(line.values.size());
    // The short form is added only where it differs from the full text; a row for all levels reads
    // the same in both.
    if (std::string brief = levels_text(row, true); brief != line.values.back())
      line.shorter.back().push_back(std::move(brief));
    line.error = found.contains(index);
    line.is_break = row.is_break;
    out.push_back(std::move(line));
  }
  return out;
}

// ---- editing the day ------------------------------------------------------------------------------

bool SchoolDayPresenter::add_period() {
  // Appends a teaching period that starts when the day ends and is as long as the last teaching
  // period of the level shown. If the last one runs 12:20 to 13:00 and nothing ends later, the new
  // one is 13:00 to 13:40. With a level chosen, the new row applies to that level alone.
  if (!blocked_reason().empty()) return false;
  std::vector<Draft> all = rows();
  // Marked rows hold texts that are no times: neither the end of the day nor a length.
  std::vector<Draft> mine;
  for (std::size_t i : sd::of_level(all, level))
    if (!bad_.contains(static_cast<int>(i))) mine.push_back(all[i]);
  // The length used when the level has no readable teaching period to copy it from.
  std::int64_t length = 40;
  std::optional<Draft> last;
  // Goes through the rows in the order of the day and keeps the last one that is no break, so a
  // closing break does not lend its length.
  for (const Draft& row : sd::ordered(mine))
    if (!row.is_break) last = row;
  if (last) {
    try {
      length = sd::minutes(last->end) - sd::minutes(last->start);
    } catch (const std::invalid_argument&) {
    }
  }
  // The start is the latest end among the rows of all levels, not only the level shown. The ends
  // are compared as text, which agrees with the order of time as long as hours and minutes have
  // two digits each.
  std::string start;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (!bad_.contains(static_cast<int>(i)) && all[i].end > start) start = all[i].end;
  if (start.empty()) start = "07:00";
  // The same seven o'clock as the text used for an empty day, kept if the start cannot be read as
  // minutes.
  std::int64_t from = 7 * 60;
  try {
    from = sd::minutes(start);
  } catch (const std::invalid_argument&) {
  }
  Draft added{std::nullopt, "", start, sd::clock(from + length), false, level ? Levels{*level} : Levels{}};
  all.push_back(std::move(added));
  // The row was added at the end of the list, so the existing marks still point at their rows and
  // are passed on unchanged.
  return submit(std::move(all), std::nullopt, bad_);
}

// With a level chosen, a row that other levels use too only loses that level; otherwise the row
// itself goes. No index, a position outside the rows or a blocked day is refused without a change.
bool SchoolDayPresenter::remove_row(std::optional<int> index) {
  std::vector<Draft> all = rows();
  if (!index || !blocked_reason().empty() || *index < 0 || static_cast<std::size_t>(*index) >= all.size()) return false;
  const std::size_t at = static_cast<std::size_t>(*index);
  const Draft row = all[at];
  // The level can be read here because shared() is false when none is chosen. An empty remainder
  // leads to the removal below; it must not be stored, as an empty list means all levels.
  const Levels remaining = shared(row) ? sd::without_level(row.applies_to, *level, levels()) : Levels{};
  if (!remaining.empty()) {
    all[at].applies_to = remaining;
    return submit(std::move(all), std::nullopt, bad_);
  }
  all.erase(all.begin() + static_cast<std::ptrdiff_t>(at));
  // Marks go by position, so those after the removed row move up by one and its own is dropped:
  // with marks on rows 2, 3 and 5, removing row 3 leaves marks on 2 and 4.
  Marks moved;
  for (const auto& [i, column] : bad_) {
    if (i == *index) continue;
    moved.insert(i < *index ? i : i - 1, column);
  }
  return submit(std::move(all), std::nullopt, moved);
}

// Puts new rows in place of the chosen level's day, or of the whole day when no level is chosen.
// It works from the stored day, so a draft is given up. The positions in by_level name the
// teaching periods that are to become recesses of the levels.
bool SchoolDayPresenter::apply_level(const std::vector<Draft>& new_rows,
                                     const std::optional<std::vector<std::string>>& days, const Follow& follow,
                                     const std::vector<int>& by_level) {
  const auto* data = project_.data();
  const auto* result = project_.result();
  if (!data || !result) return false;
  const sd::LevelDay day = sd::for_level(sd::drafts(*data), level, new_rows, levels());
  // New rows need their ids before the write: the moves and the recess map below refer to periods
  // by id.
  const std::vector<Draft> all = sd::with_ids(*result, day.rows);
  draft_.reset();
  bad_.clear();
  std::vector<sd::PeriodMove> moves;
  // Pairs each old period with the row that takes its place, so that what is tied to the old
  // period can follow. A move whose target has no id is left out.
  for (const sd::Move& m : day.moves)
    if (m.index < all.size() && all[m.index].id) moves.push_back({m.level, m.old_id, *all[m.index].id});
  std::optional<RecessMap> recess;
  if (!by_level.empty()) {
    // Found by their place among the day's periods, as `follow` finds them once the day is written.
    std::vector<std::string> ids;
    for (const Draft& row : sd::ordered(all))
      if (!row.is_break && row.id) ids.push_back(*row.id);
    std::vector<std::string> picked;
    for (int position : by_level)
      if (position >= 0 && static_cast<std::size_t>(position) < ids.size()) picked.push_back(ids[static_cast<std::size_t>(position)]);
    // The positions count teaching periods only, in the order of the day, starting at 0. With
    // periods P1, P2 and P3, position 1 picks P2, and each level gets the same list.
    recess.emplace();
    for (Level l : recess_levels()) (*recess)[l] = picked;
  }
  // The recess map lets submit compute the change with the recesses already in view, while the
  // follow step writes them once the new day has been read back.
  return submit(all, days, std::nullopt, moves, follow, recess);
}

bool SchoolDayPresenter::set_levels(int index, const Levels& ticked) {
  std::vector<Draft> all = rows();
  // Ticking no level is refused, because an empty list would be stored as all levels. The refill
  // puts the menu's row back as it was.
  if (ticked.empty() || index < 0 || static_cast<std::size_t>(index) >= all.size()) {
    port_.fill();
    return false;
  }
  // When every level in use is ticked the row is stored with an empty list, which stands for all
  // levels, instead of naming them one by one.
  const Levels present = levels();
  const bool every = std::all_of(present.begin(), present.end(), [&](Level l) {
    return std::find(ticked.begin(), ticked.end(), l) != ticked.end();
  });
  // The levels are collected in a fixed order, not in the order ticked, so that the comparison
  // below does not see a change where only the order of the clicks differs.
  Levels wanted;
  if (!every)
    for (Level l : {Level::PREPRIMARY, Level::PRIMARY, Level::LOWER_SECONDARY, Level::UPPER_SECONDARY})
      if (std::find(ticked.begin(), ticked.end(), l) != ticked.end()) wanted.push_back(l);
  Draft& row = all[static_cast<std::size_t>(index)];
  if (row.applies_to == wanted) return false;
  row.applies_to = wanted;
  // The marks go along: a row with a time that does not read stays in the draft, unwritten.
  return submit(std::move(all), std::nullopt, bad_);
}

// Takes the days ticked after the click and writes the stored day's rows with them. A last day
// unticked is reported through none_left, with the draft untouched; otherwise a draft is given up,
// even if the write is then refused.
DayToggle SchoolDayPresenter::toggle_day(const std::vector<std::string>& ticked) {
  DayToggle out;
  const auto* data = project_.data();
  if (!blocked_reason().empty() || !data) return out;
  std::vector<std::string> days;
  // Walking the full list of days gives the week's own order, whatever order the boxes were passed
  // in, and drops names that are no day.
  for (std::string_view day : core::DAYS)
    if (std::find(ticked.begin(), ticked.end(), day) != ticked.end()) days.emplace_back(day);
  if (days.empty()) {
    out.none_left = true;
    return out;
  }
  const std::vector<Draft> stored = sd::drafts(*data);
  draft_.reset();
  bad_.clear();
  out.written = submit(stored, days);
  // Refused (the week beyond the timetable's limits, a declined question): the boxes show the
  // stored days again.
  if (!out.written) port_.reload();
  return out;
}

// ---- editing in place -------------------------------------------------------------------------------

bool is_editable(std::string_view column) {
  return std::find(EDITABLE.begin(), EDITABLE.end(), column) != EDITABLE.end();
}

// Where a label lies over a cell: two pixels inside the box on each side, and no lower than the
// table's foot. In a table 200 high, a box at 100,24 of 80 by 24 gives 102,26 of 76 by 20; as a
// name cell with a mark 20 wide it gives 122,26 of 56 by 20.
std::optional<Rect> field_rect(const std::optional<Rect>& box, int tree_height, bool name_column, bool editable,
                               int mark_room) {
  // The height left below the cell's top edge. For the same box moved to y 180 that is 18, less
  // than the 22 asked for, so no label is placed there.
  const int room = tree_height - (box ? box->y : 0) - 2;
  // Only over a row the table shows whole: a label cut by the table's foot would show a sliver of
  // its text, where the table's own text is cut as any table's is.
  if (!box || !editable || room < std::max(box->height - 2, palette::px(14))) return std::nullopt;
  Rect cell = *box;
  if (name_column) {
    cell.x += mark_room;
    cell.width -= mark_room;
  }
  return Rect{cell.x + 2, cell.y + 2, cell.width - 4, std::min(cell.height - 4, room - 2)};
}

// The middle of the break box's cell, or none where the cell runs past the table's foot. A box at
// 300,48 of 60 by 24 gives 330,60.
std::optional<std::pair<int, int>> check_centre(const std::optional<Rect>& box, int tree_height) {
  if (!box || box->y + box->height > tree_height) return std::nullopt;
  return std::pair{box->x + box->width / 2, box->y + box->height / 2};
}

// Three answers: false shows the table's own texts, true leaves them to the labels, and none, for
// a row without a box at the moment, asks for no change.
std::optional<bool> cells_covered(const std::optional<Rect>& row_box, int tree_height, bool editable) {
  if (!editable) return false;
  if (!row_box) return std::nullopt;
  // The same rule as the labels': every editable column's label shows or none does.
  return field_rect(row_box, tree_height, false, true).has_value();
}

std::string SchoolDayPresenter::field_text(const Draft& row, int index, std::string_view column) const {
  if (column == NAME) return row_name(row);
  if (column == MINUTES) return minutes_text(row, index);
  return column == START ? row.start : row.end;
}

// The name editor starts from the stored label and not from the name shown in the table. set_value
// compares the typed text with that label, so leaving the editor untouched counts as no edit.
std::string SchoolDayPresenter::editor_text(const Draft& row, int index, std::string_view column) const {
  if (column == NAME) return row.label;
  return field_text(row, index, column);
}

// A write may put the day in another order, so a row is found again by its id. A row without an
// id, or whose id is no longer there, falls back to the position given.
int SchoolDayPresenter::row_again(int index, const std::optional<std::string>& id) const {
  if (!id) return index;
  const std::vector<Draft> all = rows();
  const auto it = std::find_if(all.begin(), all.end(), [&](const Draft& r) { return r.id == id; });
  return it != all.end() ? static_cast<int>(it - all.begin()) : index;
}

// The cell to edit after this one. Down keeps the column and goes to the next row; otherwise the
// next editable column follows, and coming round to the name moves to the next row. Past the last
// row there is none.
std::optional<Cell> SchoolDayPresenter::next_cell(int index, std::string_view column,
                                                  const std::optional<std::string>& id, bool down) const {
  const std::vector<Draft> all = rows();
  const int position = row_again(index, id);
  Cell target{position + 1, column};
  if (!down) {
    const auto at = std::find(EDITABLE.begin(), EDITABLE.end(), column);
    // A column that is not editable counts as the first, so the step still leads to an editable
    // one.
    const std::size_t place = at == EDITABLE.end() ? 0 : static_cast<std::size_t>(at - EDITABLE.begin());
    const std::string_view next = EDITABLE[(place + 1) % EDITABLE.size()];
    target = next == NAME ? Cell{position + 1, next} : Cell{position, next};
  }
  if (target.index < 0 || static_cast<std::size_t>(target.index) >= all.size()) return std::nullopt;
  return target;
}

// ---- the one write road --------------------------------------------------------------------------

bool SchoolDayPresenter::set_value(int index, std::string_view column, const std::optional<std::string>& text_in) {
  // Stores one edited cell. The change is made on copies of the row and the marks, compared with
  // what is there, and only then handed to submit; true means that the workbook was written.
  std::vector<Draft> all = rows();
  if (index < 0 || static_cast<std::size_t>(index) >= all.size() || !blocked_reason().empty()) return false;
  const std::string text = text_in.value_or("");
  const Draft row = all[static_cast<std::size_t>(index)];
  Marks bad = bad_;
  Draft next = row;
  if (column == NAME) {
    // A one-line label: pasted tabs and line breaks are blanks. The label left as the editor
    // showed it is no edit, whatever it holds.
    if (text != row.label) next.label = core::text::strip(core::text::one_line(text));
  } else if (column == BREAK) {
    // For the break column the text is ignored: each call switches the row between break and
    // period.
    next = sd::toggled_break(row);
  } else if (column == START || column == END) {
    const bool start = column == START;
    std::string& time = start ? next.start : next.end;
    // A readable time is stored in the form parse_time returns. A row holds one mark, so when both
    // of its times were unreadable, mending one moves the mark to the other instead of clearing
    // it.
    if (const auto value = sd::parse_time(text)) {
      time = *value;
      const std::string& other = start ? row.end : row.start;
      if (time_reads(other))
        bad.erase(index);
      else
        bad[index] = std::string(start ? END : START);
    } else {
      // The unreadable text is kept as typed and the row marked. submit then holds the day as a
      // draft, so the user finds the text again instead of the old time.
      bad[index] = std::string(column);
      time = core::text::strip(text);
    }
  } else {
    // The remaining column is the length in minutes. It needs a positive number and a start that
    // reads, on a row without a mark; anything else refills the table, which brings the old length
    // back.
    const int length = read_length(text).value_or(0);
    std::optional<std::int64_t> from;
    if (length > 0 && !bad.contains(index)) {
      try {
        from = sd::minutes(row.start);
      } catch (const std::invalid_argument&) {
      }
    }
    if (!from) {
      port_.fill();
      return false;
    }
    // A length is not stored: it moves the end. A start of 08:00 and a length of 45 give an end of
    // 08:45.
    next.end = sd::clock(*from + length);
  }
  // The marks are compared too, because an edit can leave the row's texts alike and still move its
  // mark from one time to the other.
  if (next == row && marks_alike(bad, bad_)) return false;
  all[static_cast<std::size_t>(index)] = next;
  return submit(std::move(all), std::nullopt, bad);
}

// Either writes the given rows or holds them. Problems keep them as a draft, a refused or declined
// change returns to the stored day, and true comes back only when the project took the edit.
// Without days given, the stored school days stay; a follow step sends the write through
// apply_chained.
bool SchoolDayPresenter::submit(std::vector<Draft> rows, const std::optional<std::vector<std::string>>& days,
                                const std::optional<Marks>& bad, const std::vector<sd::PeriodMove>& moves,
                                const Follow& follow, const std::optional<RecessMap>& recess) {
  // Every unreadable time is marked, whatever the caller says: written as it stands, it would make
  // its period vanish when the workbook is read again.
  Marks marks = bad.value_or(Marks{});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int index = static_cast<int>(i);
    // A mark from the caller is kept, as it may name the end while the start is unreadable as
    // well. For the rest the start is looked at first.
    if (marks.contains(index)) continue;
    if (!time_reads(rows[i].start))
      marks[index] = std::string(START);
    else if (!time_reads(rows[i].end))
      marks[index] = std::string(END);
  }
  // Must be set before problems() is called, which reads the marks from here and not from an
  // argument.
  bad_ = marks;
  if (!problems(rows).empty()) {
    // Marked rows are held in the order given, since sorting would part the marks from their rows;
    // a draft without marks can be sorted by time.
    draft_ = bad_.empty() ? sd::ordered(rows) : rows;
    port_.fill();
    return false;
  }
  const auto* result = project_.result();
  const auto* data = project_.data();
  if (!result || !data) {
    draft_.reset();
    bad_.clear();
    port_.fill();
    return false;
  }
  // From here on no row is marked, since a mark would have counted as a problem above, so sorting
  // can no longer misplace one.
  rows = sd::ordered(rows);
  // The blocks that have a place in the timetable now; sd::change takes them to tell which would
  // lose it.
  std::set<std::string> placed;
  for (const auto& placement : project_.placements()) placed.insert(placement->block_id);
  std::optional<Change> found;
  try {
    found = sd::change(*result, project_.aliases(), days ? *days : data->config.school_days, rows, placed, moves,
                       recess);
  } catch (const core::problem::ProblemTooLargeError& e) {
    // A week beyond the timetable's limits is refused outright: no draft, the stored day again.
    draft_.reset();
    bad_.clear();
    port_.inform(t(e.message_key, e.params));
    port_.fill();
    return false;
  }
  // The draft goes before the question is asked, so a declined question returns to the stored day
  // and not to the edited rows.
  draft_.reset();
  bad_.clear();
  if (!found) {
    port_.fill();
    return false;
  }
  if (const std::string question = leaving_text(*found); !question.empty() && !port_.confirm(question)) {
    // A full reload and not just a refill, because the day boxes may show the refused choice as
    // well.
    port_.reload();
    return false;
  }
  if (follow) return apply_chained(found->edits, follow, found->moved);
  return apply(found->edits, found->moved);
}

// Counts what is overloaded after the change and was not before, so that the user is not asked
// about shortages that already existed. If teacher A was over before, and A and B are over after,
// the answer is one teacher.
Overloads overloads_made(const core::SchoolData& before, const core::SchoolData& after) {
  namespace feas = core::audit_feasibility;
  // Collects the overloaded entities of one state as pairs of kind and id; the pair keeps equal
  // ids of different kinds apart. An entity without demand is passed over.
  const auto over = [](const core::SchoolData& data) {
    std::set<std::pair<std::string, std::string>> out;
    for (const auto& [kind, figures] : feas::capacity(data))
      for (const feas::Capacity& f : figures)
        if (f.demand > 0 && f.demand > f.supply) out.emplace(kind, f.entity_id);
    for (const auto& issue : feas::check_feasibility(data, [](std::string_view, const void*) { return std::nullopt; }))
      if (issue.code == "AUD-E13" && issue.params.contains("lesson"))
        out.emplace("lessons", issue.params["lesson"].get<std::string>());
    return out;
  };
  const auto was = over(before);
  Overloads out;
  for (const auto& entry : over(after)) {
    if (was.contains(entry)) continue;
    const std::string& kind = entry.first;
    // The kind "lessons", filed above from the feasibility check, matches none of the three named
    // kinds and so is counted under doubles.
    ++(kind == feas::SECTIONS ? out.sections : kind == feas::TEACHERS ? out.teachers : kind == feas::ROOMS ? out.rooms : out.doubles);
  }
  return out;
}

// A change that carries no resulting data has nothing to compare and counts as free of new
// overloads.
Overloads SchoolDayPresenter::overloads_of(const Change& found) const {
  const auto* data = project_.data();
  return data && found.data ? overloads_made(*data, *found.data) : Overloads{};
}

// Builds the question put before a write, one line for each sort of loss. An empty result means
// that nothing is lost, and the callers then write without asking.
std::string SchoolDayPresenter::leaving_text(const Change& found) const {
  std::vector<std::string> lines;
  if (!found.shelved.empty()) {
    std::vector<std::string> names;
    if (const auto* data = project_.data()) {
      for (const std::string& id : found.grades) {
        // An id without a section is left out of the names; the number of classes comes from the
        // shelved list and does not depend on it.
        const auto it = std::find_if(data->sections.begin(), data->sections.end(),
                                     [&](const auto& section) { return section->id == id; });
        if (it != data->sections.end()) names.push_back(core::short_names::label(**it));
      }
    }
    std::string grades;
    // Up to two names are written out; beyond that the first two and a count of the rest. With
    // five names the count is 3.
    if (names.size() >= 3)
      grades = tn("school_day.leave.grades_more", static_cast<std::int64_t>(names.size() - 2),
                  {{"first", names[0]}, {"second", names[1]}});
    else if (names.size() == 2)
      grades = t("assign.joined", {{"first", names[0]}, {"last", names[1]}});
    else if (names.size() == 1)
      grades = names[0];
    lines.push_back(tn("school_day.leave.classes", static_cast<std::int64_t>(found.shelved.size()), {{"grades", grades}}));
    // Pinned lessons are mentioned only together with the shelved ones, as an addition to that
    // line.
    if (!found.pinned.empty())
      lines.push_back(tn("school_day.leave.pinned", static_cast<std::int64_t>(found.pinned.size())));
  }
  if (found.availability > 0) lines.push_back(tn("school_day.leave.availability", found.availability));
  if (found.blocks > 0) lines.push_back(tn("school_day.leave.blocks", found.blocks));
  // Lessons the new week has no room for stay as they are: the workbook shows them as errors.
  const Overloads over = overloads_of(found);
  if (over.sections > 0) lines.push_back(tn("school_day.leave.over_sections", over.sections));
  if (over.teachers > 0) lines.push_back(tn("school_day.leave.over_teachers", over.teachers));
  if (over.rooms > 0) lines.push_back(tn("school_day.leave.over_rooms", over.rooms));
  if (over.doubles > 0) lines.push_back(tn("school_day.leave.over_doubles", over.doubles));
  if (over.any()) lines.push_back(t("school_day.leave.over_note"));
  return day_joined(lines, "\n");
}

bool SchoolDayPresenter::apply(std::vector<core::workbook_fixes::RawEdit> edits,
                               const std::vector<sd::MovedBlock>& moved) {
  // No edits means nothing to write: false, and without a reload.
  if (edits.empty()) return false;
  std::vector<project::PeriodMove> moves;
  for (const sd::MovedBlock& m : moved) moves.emplace_back(m.block_id, m.old_id, m.new_id);
  bool done = false;
  bool changed_outside = false;
  {
    // The project's notices during the write reach on_project, which ignores them while this flag
    // is set. The flag ends with the block, before the reload below, so that it covers the write
    // and the answer to an outside change and nothing more.
    const core::ScopedFlag scope(busy_);
    try {
      done = project_.apply_data_edit(std::move(edits), {}, {}, std::move(moves));
    } catch (const project::WorkbookChangedError&) {
      changed_outside = true;
      port_.changed_outside();
    }
  }
  if (changed_outside) {
    after_changed_outside();
    return false;
  }
  // The screen is brought into line before after_data_edit may warn. The reload also comes when
  // the project did not take the edit, which clears what the screen had shown of it.
  port_.reload();
  if (done) port_.after_data_edit();
  return done;
}

// As apply, but with a second step: the project calls follow on the workbook read again after the
// first edits and writes what it returns. Empty first edits are not refused here, since the second
// step may still have something to write.
bool SchoolDayPresenter::apply_chained(RawEdits first, const Follow& follow, const std::vector<sd::MovedBlock>& moved) {
  std::vector<project::PeriodMove> moves;
  for (const sd::MovedBlock& m : moved) moves.emplace_back(m.block_id, m.old_id, m.new_id);
  bool done = false;
  bool changed_outside = false;
  {
    const core::ScopedFlag scope(busy_);
    try {
      done = project_.apply_chained_edit(std::move(first), follow, std::move(moves));
    } catch (const project::WorkbookChangedError&) {
      changed_outside = true;
      port_.changed_outside();
    }
  }
  if (changed_outside) {
    after_changed_outside();
    return false;
  }
  port_.reload();
  if (done) port_.after_data_edit();
  return done;
}

void SchoolDayPresenter::after_changed_outside() {
  // Whatever the user answered, the rows on screen may belong to the file as it was: edits go to
  // rows by position, so the screen shows the project's rows again before anything else.
  draft_.reset();
  bad_.clear();
  port_.reload();
}

void SchoolDayPresenter::discard() {
  // Marks exist only together with a draft, as submit holds a day with an unreadable time, so
  // without a draft there is nothing to drop.
  if (!draft_) return;
  draft_.reset();
  bad_.clear();
  port_.fill();
}

// ---- the project ---------------------------------------------------------------------------------

void SchoolDayPresenter::on_project(const project::Changes& changes) {
  // A remembered grouping belongs to one workbook, so another file clears it, and this happens
  // even while a write of this screen is running.
  if (changes.count(project::FILE)) groups.reset();
  if (!changes.count(project::FILE) && !changes.count(project::DATA) && !changes.count(project::SOLVER)) {
    if (changes.count(project::SAVED)) port_.history_changed();
    return;
  }
  // During the presenter's own write the draft is already gone and the reload follows the write,
  // so reacting here would do the work in the middle of it.
  if (busy_) return;
  draft_.reset();
  bad_.clear();
  // The level chosen in another workbook is checked against this one.
  if (changes.count(project::FILE)) check_level();
  port_.project_changed();
}

bool SchoolDayPresenter::undo() { return step(false); }
bool SchoolDayPresenter::redo() { return step(true); }

// The busy flag is not set here, unlike in apply: a data change announced by the project goes
// through on_project, which drops the draft and tells the view. That is why no reload is asked for
// after a successful step.
bool SchoolDayPresenter::step(bool forward) {
  bool done = false;
  try {
    done = forward ? project_.redo_data() : project_.undo_data();
  } catch (const project::WorkbookChangedError&) {
    port_.changed_outside();
    after_changed_outside();
    return false;
  }
  if (done) port_.after_data_edit();
  return done;
}

// ---- texts and the level choice ------------------------------------------------------------------

std::string SchoolDayPresenter::row_name(const Draft& row) const { return day_preview::row_name(row); }

std::string SchoolDayPresenter::levels_text(const Draft& row, bool short_names) const {
  // An empty list means all levels. A single level is worded as "only for", and several are listed
  // with the separator.
  if (row.applies_to.empty()) return t("school_day.all_levels");
  std::vector<std::string> names;
  for (Level l : row.applies_to)
    names.push_back(short_names ? t("level_short." + std::string(core::to_text(l))) : day_level_name(l));
  const std::string text = day_joined(names, t("assign.separator"));
  if (names.size() == 1) return t("school_day.only_for", {{"levels", text}});
  return text;
}

// Whether removing the row from the chosen level would leave it to others. A row for all levels
// counts as shared, one for just the chosen level does not, and without a chosen level nothing
// does.
bool SchoolDayPresenter::shared(const Draft& row) const {
  if (!level) return false;
  return !(row.applies_to.size() == 1 && row.applies_to[0] == *level);
}

day_preview::ClosedMap SchoolDayPresenter::closed_periods() const {
  day_preview::ClosedMap out;
  const auto* data = project_.data();
  if (!data) return out;
  // Collects the closing notes by period and by entity, the school as a whole under the wildcard,
  // so that each pair ends up with one text of one line per note.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> lines;
  for (const auto& entry : core::school_blocks::entries(*data)) {
    std::vector<std::string> periods;
    // A wildcard period is spread over every period of the day, and a wildcard day below over the
    // school days in use, so that the preview can look up plain period ids.
    if (entry->period_id == core::WILDCARD)
      for (const auto& p : data->periods) periods.push_back(p->id);
    else
      periods.push_back(entry->period_id);
    std::vector<std::string> days;
    if (entry->day == core::WILDCARD)
      days = data->config.school_days;
    else
      days.push_back(entry->day);
    std::string scope, key;
    if (entry->entity_type == core::EntityType::SCHOOL) {
      scope = t("school_day.preview.school");
      key = std::string(core::WILDCARD);
    } else {
      const auto lvl = core::from_text<Level>(entry->entity_id);
      // An id that names no level is shown as it stands instead of dropping the entry.
      scope = lvl ? day_level_name(*lvl) : entry->entity_id;
      key = entry->entity_id;
    }
    const std::string reason = entry->reason.empty() ? t("school_day.preview.no_reason") : entry->reason;
    for (const std::string& period : periods) {
      auto& list = lines[{period, key}];
      for (const std::string& day : days) {
        std::string line =
            t("school_day.preview.closed", {{"day", t("day_header." + day)}, {"scope", scope}, {"reason", reason}});
        // A wildcard entry and a single-day entry can give the same line, which is then listed
        // once.
        if (std::find(list.begin(), list.end(), line) == list.end()) list.push_back(std::move(line));
      }
    }
  }
  for (auto& [key, list] : lines) out[key] = day_joined(list, "\n");
  return out;
}

// Drops a chosen level that the project no longer has, so that the screen falls back to the whole
// day.
void SchoolDayPresenter::check_level() {
  if (!level) return;
  const Levels present = levels();
  // A day with no rows is set up whole, from the start panel: there is no level's day to show.
  if (std::find(present.begin(), present.end(), *level) == present.end() || rows().empty()) level.reset();
}

LevelChoice SchoolDayPresenter::refresh_levels() {
  check_level();
  const Levels present = levels();
  LevelChoice choice;
  choice.options.emplace_back(std::string(ALL_LEVELS), t("school_day.all_levels_short"));
  for (Level l : present) choice.options.emplace_back(std::string(core::to_text(l)), day_level_name(l));
  // A choice makes sense only with two or more levels that share their recesses. Where it is not
  // shown the level is cleared as well, since otherwise the table would stay filtered with no way
  // to change it.
  choice.shown = present.size() >= 2 && is_shared();
  if (!choice.shown) level.reset();
  choice.value = level ? std::string(core::to_text(*level)) : std::string(ALL_LEVELS);
  return choice;
}

// A text that names no level leaves none chosen, as the all-levels option does. The draft is given
// up, and the reload then brings the other controls into line with the new level.
void SchoolDayPresenter::choose_level(std::string_view value) {
  level = value == ALL_LEVELS ? std::nullopt : core::from_text<Level>(value);
  discard();
  port_.reload();
}

PreviewArgs SchoolDayPresenter::preview(std::optional<int> selected, const std::optional<std::vector<Draft>>& given,
                                        const std::optional<Problems>& found) const {
  PreviewArgs args;
  args.rows = given ? *given : rows();
  const Problems problems_found = found ? *found : problems(args.rows);
  args.levels = levels();
  // Problems with a negative index belong to the day and not to a row, so the preview, which marks
  // rows, does not get them.
  for (const auto& [index, problem] : problems_found)
    if (index >= 0) args.problems.push_back(index);
  args.closed = closed_periods();
  args.selected = selected;
  args.focus = level;
  args.recess = recess();
  return args;
}

// ---- the foot ------------------------------------------------------------------------------------

std::string SchoolDayPresenter::held_problem() const {
  // The foot's text for the draft, or empty when the day is stored. commit_pending passes it on to
  // tell that typed changes have not been written.
  if (!draft_) return {};
  return foot(*draft_, problems(*draft_)).problem;
}

// The cell to open for the first faulty row of the draft. A problem of the day as a whole has no
// row, and if there is no other the answer is none.
std::optional<Cell> SchoolDayPresenter::fault_cell() const {
  if (!draft_) return std::nullopt;
  std::optional<int> first;
  std::string kind;
  for (const auto& [index, problem] : problems(*draft_))
    if (index >= 0 && (!first || index < *first)) {
      first = index;
      kind = problem.kind;
    }
  if (!first) return std::nullopt;
  // A marked row opens at its unreadable time. Otherwise the end is opened when it lies before the
  // start, and the start for the other problems, such as an overlap.
  if (bad_.contains(*first)) return Cell{*first, bad_.at(*first) == END ? END : START};
  return Cell{*first, kind == sd::END_BEFORE_START ? END : START};
}

Foot SchoolDayPresenter::foot(const std::vector<Draft>& rows, const Problems& found) const {
  Foot out;
  const auto teaching = static_cast<std::int64_t>(
      std::count_if(rows.begin(), rows.end(), [](const Draft& r) { return !r.is_break; }));
  const auto breaks = static_cast<std::int64_t>(rows.size()) - teaching;
  const auto* data = project_.data();
  const auto days = data ? static_cast<std::int64_t>(data->config.school_days.size()) : 0;
  // With an unreadable time there is no summary at all, because the first start, the last end and
  // the counts would be taken from texts that are no times.
  if (!rows.empty() && bad_.empty()) {
    if (!is_shared()) {
      out.summary = groups_summary_text(rows);
    } else {
      // The rows may overlap between levels, so the last row need not end last; both bounds are
      // searched over all rows.
      std::string first = rows.front().start, last = rows.front().end;
      for (const Draft& r : rows) {
        first = std::min(first, r.start);
        last = std::max(last, r.end);
      }
      // The weekly figure multiplies the teaching periods by the school days: 7 periods on 5 days
      // give 35.
      const std::string day = t("school_day.summary", {{"periods", tn("school_day.periods", teaching)},
                                                       {"breaks", tn("school_day.breaks", breaks)},
                                                       {"start", first},
                                                       {"end", last},
                                                       {"week", tn("school_day.week", teaching * days)}});
      out.summary = t("recess.summary.line", {{"day", day}, {"breaks", recess_summary_text()}});
    }
  }
  if (!found.empty()) {
    // The problem with the lowest index is shown, which puts one of the day as a whole, with its
    // negative index, before those of the rows.
    int first = found.begin()->first;
    for (const auto& [index, problem] : found) first = std::min(first, index);
    out.problem = problem_text(rows, first, found.at(first));
    out.image = true;
    out.color = "danger";
  } else {
    // Without problems, the foot explains why the recess scheme cannot be switched, if that is so;
    // an empty day gets no text at all.
    const std::string note = is_shared() && blocked_reason().empty() ? scheme_blocker() : std::string();
    out.problem = !note.empty() ? note : rows.empty() ? std::string() : t("school_day.no_problems");
    out.color = "text_muted";
  }
  return out;
}

std::string SchoolDayPresenter::problem_text(const std::vector<Draft>& rows, int index, const Problem& problem) const {
  // Answered before a row is looked up, as this problem may come with an index that names none.
  if (problem.kind == sd::NO_TEACHING)
    return t("school_day.problem.no_teaching", {{"level", problem.level ? day_level_name(*problem.level) : std::string()}});
  // Guards both lookups below: a missing or outside position gives a null pointer, and the text is
  // then left empty.
  const auto row_at = [&](std::optional<int> i) -> const Draft* {
    if (!i || *i < 0 || static_cast<std::size_t>(*i) >= rows.size()) return nullptr;
    return &rows[static_cast<std::size_t>(*i)];
  };
  const Draft* row = row_at(index);
  if (!row) return {};
  const std::string name = row_name(*row);
  if (problem.kind == BAD_TIME) return t("school_day.problem.bad_time", {{"name", name}});
  if (problem.kind == sd::END_BEFORE_START)
    return t("school_day.problem.end_before_start", {{"name", name}, {"start", row->start}, {"end", row->end}});
  const Draft* other = row_at(problem.other);
  if (!other) return {};
  if (problem.kind == sd::OTHER_LEVEL)
    return t("school_day.problem.other_level", {{"name", name},
                                                {"levels", levels_text(*row)},
                                                {"other", row_name(*other)},
                                                {"other_levels", levels_text(*other)},
                                                {"start", other->start},
                                                {"end", other->end}});
  const std::string lvl = problem.level ? day_level_name(*problem.level) : t("school_day.all_levels");
  return t("school_day.problem.overlap",
           {{"name", name}, {"other", row_name(*other)}, {"start", other->start}, {"end", other->end}, {"level", lvl}});
}

// A faulty row explains its problem over any of its columns; only a row without one gives the hint
// of the break column.
std::optional<std::string> SchoolDayPresenter::table_tip(std::optional<int> index,
                                                         std::optional<std::string_view> column) const {
  if (!index) return std::nullopt;
  const std::vector<Draft> shown = rows();
  const Problems found = problems(shown);
  if (const Problem* problem = found.find(*index)) return problem_text(shown, *index, *problem);
  if (column && *column == BREAK) return t("school_day.break_tip");
  return std::nullopt;
}

// ---- recesses and level groups -------------------------------------------------------------------

Levels SchoolDayPresenter::recess_levels() const {
  const auto* data = project_.data();
  Levels in_use = data ? core::recesses::levels_in_use(*data) : Levels{};
  // A project in which no level is in use is treated as having all four, so that recesses can be
  // set up before the sections are.
  if (in_use.empty()) in_use = {Level::PREPRIMARY, Level::PRIMARY, Level::LOWER_SECONDARY, Level::UPPER_SECONDARY};
  return in_use;
}

RecessMap SchoolDayPresenter::recess() const {
  const auto* data = project_.data();
  return data ? core::recesses::by_level(*data) : RecessMap{};
}

// The scheme is not stored as a setting of its own: recesses are shared exactly when no level has
// recesses of its own.
bool SchoolDayPresenter::is_shared() const { return recess().empty(); }

// Why the scheme cannot be switched from its present state, or empty when it can. Shared recesses
// are tested for splitting and the levels' own for joining, and both tests use the stored day,
// since the switch starts from it.
std::string SchoolDayPresenter::scheme_blocker() const {
  const auto* data = project_.data();
  if (!data) return {};
  const Levels in_use = recess_levels();
  const RecessMap map = recess();
  if (map.empty()) {
    const std::vector<Draft> stored = sd::drafts(*data);
    if (in_use.size() < 2) return t("school_day.scheme.one_level");
    if (std::none_of(stored.begin(), stored.end(), [](const Draft& r) { return r.is_break; }))
      return t("school_day.scheme.no_break");
    if (sd::split_blocker(stored)) return t("school_day.scheme.split_off");
    return {};
  }
  if (sd::join_blocker(map, in_use)) return t("school_day.scheme.join_off");
  return {};
}

// Breaks common to the school come first, then each level's own recesses with their hours. A
// recess whose period no longer exists is left out.
std::string SchoolDayPresenter::recess_summary_text() const {
  const auto* data = project_.data();
  if (!data) return {};
  std::vector<std::string> items;
  for (const auto& p : data->ordered_periods())
    if (p->is_break) items.push_back(t("recess.summary.shared", {{"start", p->start_time}, {"end", p->end_time}}));
  const std::string separator = t("assign.separator");
  for (const auto& [lvl, ids] : recess()) {
    std::vector<std::string> hours;
    for (const std::string& id : ids) {
      const auto it = std::find_if(data->periods.begin(), data->periods.end(), [&](const auto& p) { return p->id == id; });
      if (it != data->periods.end())
        hours.push_back(t("recess.summary.hours", {{"start", (*it)->start_time}, {"end", (*it)->end_time}}));
    }
    items.push_back(t("recess.summary.level", {{"level", t("level_short." + std::string(core::to_text(lvl)))},
                                               {"periods", day_joined(hours, separator)}}));
  }
  if (items.empty()) return t("recess.summary.none");
  return day_joined(items, separator);
}

SchemeState SchoolDayPresenter::scheme_state(bool editable) const {
  SchemeState out;
  out.shared = is_shared();
  const std::string blocker = scheme_blocker();
  // The same blocker serves as the check's tooltip and as a second line of the note, so a disabled
  // check says why.
  out.check_enabled = editable && blocker.empty();
  out.check_tip = blocker.empty() ? t("school_day.scheme.shared_tip") : blocker;
  out.info = t("school_day.scheme.note");
  if (!blocker.empty()) out.info += "\n" + blocker;
  out.groups_enabled = !out.shared && editable && recess_levels().size() > 1;
  return out;
}

std::vector<Levels> SchoolDayPresenter::current_groups() const {
  const Levels in_use = recess_levels();
  const std::vector<Draft> shown = rows();
  const RecessMap map = recess();
  // The grouping remembered from the last choice wins over one derived from the day, but only
  // while it still fits: it must cover exactly the levels in use, and the levels of each group
  // must follow one scheme.
  if (groups && !groups->empty()) {
    std::vector<std::string> held, wanted;
    for (const Levels& g : *groups)
      for (Level l : g) held.emplace_back(core::to_text(l));
    for (Level l : in_use) wanted.emplace_back(core::to_text(l));
    // Both lists are sorted so that the order of groups and levels does not matter. A level
    // missing or held twice makes them differ.
    std::sort(held.begin(), held.end());
    std::sort(wanted.begin(), wanted.end());
    bool alike = held == wanted;
    for (const Levels& g : *groups) {
      if (!alike) break;
      for (Level l : g)
        if (sd::scheme(shown, map, l) != sd::scheme(shown, map, g.front())) alike = false;
    }
    if (alike) return *groups;
  }
  return sd::groups(shown, map, in_use);
}

std::vector<GroupCount> SchoolDayPresenter::group_counts(const std::vector<Draft>& rows) const {
  const RecessMap map = recess();
  std::vector<GroupCount> out;
  for (const Levels& group : current_groups()) {
    GroupCount count{group};
    // A row with a number counts as a period and a row without one as a break, as seen by this
    // group; a recess of one group can be a period of another. An empty group stays listed with
    // zero counts.
    if (!group.empty())
      for (const auto& [index, number] : sd::group_numbers(rows, map, group)) (number ? count.periods : count.breaks)++;
    out.push_back(std::move(count));
  }
  return out;
}

std::string SchoolDayPresenter::groups_summary_text(const std::vector<Draft>& rows) const {
  const auto* data = project_.data();
  const std::int64_t week = data ? static_cast<std::int64_t>(data->config.school_days.size()) : 0;
  std::vector<std::string> parts;
  const std::string separator = t("assign.separator");
  for (const GroupCount& c : group_counts(rows)) {
    std::vector<std::string> names;
    for (Level l : c.group) names.push_back(day_level_name(l));
    parts.push_back(t("school_day.group_summary", {{"levels", day_joined(names, separator)},
                                                   {"periods", tn("school_day.periods", c.periods)},
                                                   {"breaks", tn("school_day.breaks", c.breaks)},
                                                   {"week", tn("school_day.group_week", c.periods * week)}}));
  }
  return day_joined(parts, t("school_day.preview.separator"));
}

std::vector<Draft> SchoolDayPresenter::drawn_rows() const {
  const std::vector<Draft> shown = rows();
  std::vector<int> order;
  for (const auto& r : day_preview::readable(shown)) order.push_back(r.index);
  // The preview's entries are put back in the order of the table by their row index, so that the
  // result is the rows shown without those that cannot be drawn.
  std::sort(order.begin(), order.end());
  std::vector<Draft> out;
  out.reserve(order.size());
  for (const int i : order) out.push_back(shown[static_cast<std::size_t>(i)]);
  return out;
}

std::vector<StatusCheck> SchoolDayPresenter::status_checks() const {
  // Without data there are no checks. Those returned below are functions that read the presenter
  // when called, so they follow later edits, and the presenter must outlive them.
  if (!project_.data()) return {};
  // The periods counted are those the preview draws: the rows the table shows, a draft while one
  // is under way, whose times read.
  const auto teaching_of = [](const std::vector<Draft>& rows) {
    return static_cast<std::int64_t>(std::count_if(rows.begin(), rows.end(), [](const Draft& r) { return !r.is_break; }));
  };
  // While the table shows rows that are not stored (a time that does not read, a day with a
  // problem), the count is no good news: it does not pass.
  StatusCheck periods = [this, teaching_of]() -> Check {
    const bool drafted = draft_.has_value() || !bad_.empty();
    const std::vector<Draft> drawn = drawn_rows();
    if (is_shared()) {
      const std::int64_t teaching = teaching_of(drawn);
      const std::string text = tn("school_day.check_periods", teaching);
      // An empty day that is not being edited is told apart from a failing one by the third value;
      // once a draft is under way it fails like any other day without periods.
      if (teaching == 0 && !drafted) return {text, false, true};
      return {text, teaching > 0 && !drafted};
    }
    std::vector<std::string> texts;
    // Every group must have a period of its own; one without any makes the check fail even if the
    // others have many.
    bool all_teach = true;
    for (const GroupCount& c : group_counts(drawn)) {
      all_teach = all_teach && c.periods > 0;
      std::vector<std::string> shorts;
      for (Level l : c.group) shorts.push_back(t("level_short." + std::string(core::to_text(l))));
      texts.push_back(t("school_day.check_group", {{"levels", day_joined(shorts, "/")}, {"count", c.periods}}));
    }
    return {t("school_day.check_groups", {{"groups", day_joined(texts, t("school_day.preview.separator"))}}),
            all_teach && !drafted};
  };
  // The problems of the rows the table shows, every unreadable time among them.
  StatusCheck problems_check = [this, teaching_of]() -> Check {
    const auto all = static_cast<std::int64_t>(problems().size());
    const std::string text = tn("school_day.check_problems", all);
    if (teaching_of(drawn_rows()) == 0 && all == 0) return {text, false, true};
    return {text, all == 0};
  };
  return {periods, problems_check};
}

// ---- whole days: generated, from a template, copied ------------------------------------------------

Setting SchoolDayPresenter::setting_now() const {
  // Derives the generate dialog's starting values from the stored day of the chosen level, or of
  // the school. Without a teaching period the defaults are used.
  const auto* data = project_.data();
  const auto* result = project_.result();
  std::vector<Draft> kept;
  if (data)
    for (const Draft& row : sd::drafts(*data))
      if (!level || row.applies(*level)) kept.push_back(row);
  kept = sd::ordered(kept);
  const auto first = std::find_if(kept.begin(), kept.end(), [](const Draft& r) { return !r.is_break; });
  if (first == kept.end()) return Setting{};
  // `generate` labels lunch in the workbook's language, the user reads the interface's: either
  // word marks a lunch.
  std::set<std::string> lunch_words{core::text::casefold(t("school_day.lunch_word"))};
  if (result && !result->source.language.empty())
    lunch_words.insert(core::text::casefold(core::i18n::translate(result->source.language, "school_day.lunch_word")));
  const auto length_of = [](const Draft& row) -> std::int64_t {
    try {
      return sd::minutes(row.end) - sd::minutes(row.start);
    } catch (const std::invalid_argument&) {
      return 0;
    }
  };
  Setting out;
  // The defaults may bring recesses of their own, which must not mix with those read from the day.
  out.recesses.clear();
  int n = 0;
  for (const Draft& row : kept) {
    if (!row.is_break) {
      ++n;
      continue;
    }
    // A recess is described by the number of periods before it, so a break ahead of the first
    // period has no place here and is left out. Two periods, a break of 20 minutes and two more
    // periods give one recess after period 2.
    if (n == 0) continue;
    const bool lunch = lunch_words.contains(core::text::casefold(core::text::strip(row.label)));
    out.recesses.push_back(sd::Recess{n, static_cast<int>(length_of(row)), lunch});
  }
  out.start = first->start;
  // One length serves for the whole generated day, so the first period's stands for all, even
  // where the stored lengths differ.
  out.length = static_cast<int>(length_of(*first));
  out.count = n;
  return out;
}

bool SchoolDayPresenter::generate_periods(const std::optional<sd::Template>& day) {
  // Tested before the gate and again after it, since the gate may write, reload or change what is
  // chosen while it commits the typed text.
  if (!blocked_reason().empty() || level) return false;
  // What is typed goes in first: the dialog starts from the day as it stands.
  if (!port_.pass_gate() || !blocked_reason().empty() || level) return false;
  // A template brings its own setting and perhaps its days; without one the dialog starts from the
  // day as it is, and the school days stay.
  const Setting initial = day ? Setting{day->start, day->length, day->count, day->recesses} : setting_now();
  const std::optional<std::vector<std::string>> days = day ? day->days : std::nullopt;
  const std::string language = project_.result()->source.language;
  const auto accepted =
      port_.ask_generate(t("generate.title", {{"level", t("school_day.all_levels")}}), initial,
                         [this, days, language](const Setting& s) { return generate_preview(s, days, language); });
  // The project can have changed while the dialog was open, for example by a solve starting, so
  // the reason is asked for again before anything is written.
  if (!accepted || !blocked_reason().empty()) return false;
  // The dialog refuses such a day; an answer from elsewhere is held to the same limit before
  // anything is generated.
  const std::int64_t rows_wanted = generate_periods::day_rows(*accepted);
  // A length or a count of zero or less is turned away with the same message as a day of too many
  // rows.
  if (rows_wanted > core::MAX_DAY_ROWS || accepted->length <= 0 || accepted->count <= 0) {
    port_.inform(t("problem.too_many_day_rows",
                   {{"rows", rows_wanted}, {"max", static_cast<std::int64_t>(core::MAX_DAY_ROWS)}}));
    return false;
  }
  std::vector<Draft> rows;
  try {
    rows = sd::generate(accepted->start, accepted->length, accepted->count, accepted->recesses, language);
  } catch (const std::invalid_argument&) {
    return false;
  }
  // Without recesses by level the list is empty, follow stays unset and the day goes through the
  // plain write.
  const std::vector<int> positions = sd::by_level_positions(accepted->count, accepted->recesses);
  Follow follow;
  if (!positions.empty()) {
    // The periods that by-level recesses added, found again by their place among the new day's
    // periods, become recesses of every level in use: written with the day, as one undo step.
    follow = [this, positions](const core::excel_io::LoadResult& reread) {
      // The ids are taken from the workbook as read back and not from the rows generated here, and
      // the positions are matched in the order of that day.
      std::vector<std::string> ids;
      for (const auto& period : reread.data.ordered_periods())
        if (!period->is_break) ids.push_back(period->id);
      std::vector<std::string> picked;
      for (int position : positions)
        if (position >= 0 && static_cast<std::size_t>(position) < ids.size()) picked.push_back(ids[static_cast<std::size_t>(position)]);
      Levels in_use = core::recesses::levels_in_use(reread.data);
      if (in_use.empty()) in_use = {Level::PREPRIMARY, Level::PRIMARY, Level::LOWER_SECONDARY, Level::UPPER_SECONDARY};
      RecessMap wanted;
      for (Level l : in_use) wanted[l] = picked;
      return core::recesses::set_level_recesses(reread, project_.aliases(), wanted);
    };
  }
  return apply_level(rows, days, follow, positions);
}

// The dialog's summary of a setting and, as the second text, a warning. Both empty means that the
// setting gives no day; an empty summary with a warning means that the workbook cannot take it.
// Nothing is written.
std::pair<std::string, std::string> SchoolDayPresenter::generate_preview(
    const Setting& setting, const std::optional<std::vector<std::string>>& days, std::string_view language) const {
  std::vector<Draft> generated;
  try {
    generated = sd::generate(setting.start, setting.length, setting.count, setting.recesses, language);
  } catch (const std::invalid_argument&) {
    return {};
  }
  if (generated.empty()) return {};
  const auto periods = static_cast<std::int64_t>(
      std::count_if(generated.begin(), generated.end(), [](const Draft& r) { return !r.is_break; }));
  const auto breaks = static_cast<std::int64_t>(generated.size()) - periods;
  std::string summary = t("generate.result", {{"start", generated.front().start},
                                              {"end", generated.back().end},
                                              {"periods", tn("school_day.periods", periods)},
                                              {"breaks", tn("school_day.breaks", breaks)}});
  const auto* data = project_.data();
  const auto* result = project_.result();
  if (!data || !result) return {summary, {}};
  // The write as apply_level and submit will make it, with the same placements, so that the
  // warning is the question the write then asks.
  const sd::LevelDay day = sd::for_level(sd::drafts(*data), level, generated, levels());
  const std::vector<Draft> all = sd::with_ids(*result, day.rows);
  std::vector<sd::PeriodMove> moves;
  for (const sd::Move& m : day.moves)
    if (m.index < all.size() && all[m.index].id) moves.push_back({m.level, m.old_id, *all[m.index].id});
  std::set<std::string> placed;
  for (const auto& placement : project_.placements()) placed.insert(placement->block_id);
  std::optional<Change> found;
  try {
    // An absent or empty list of days stands for the stored school days.
    found = sd::change(*result, project_.aliases(), days && !days->empty() ? *days : data->config.school_days,
                       sd::ordered(all), placed, moves);
  } catch (const core::UserError& e) {
    // A week beyond the timetable's slots (or a day the workbook cannot take): nothing to generate.
    return {std::string(), t(e.message_key, e.params)};
  }
  // No change found means the day is already as generated, so there is a summary but nothing to
  // warn of.
  return {summary, found ? leaving_text(*found) : std::string()};
}

std::vector<TemplateEntry> SchoolDayPresenter::template_menu() const {
  std::vector<TemplateEntry> out;
  for (const sd::Template& day : sd::TEMPLATES) out.push_back({t("school_day.template." + day.key), day});
  return out;
}

std::vector<CopyEntry> SchoolDayPresenter::copy_menu() const {
  std::vector<CopyEntry> out;
  if (!level) return out;
  for (Level l : levels())
    if (l != *level) out.push_back({day_level_name(l), l});
  return out;
}

// Copies the source level's rows from the stored day, not from a draft, and lets apply_level put
// them in place of the chosen level's. A level copied onto itself is refused.
bool SchoolDayPresenter::copy_from(Level source) {
  const auto* data = project_.data();
  if (!level || source == *level || !blocked_reason().empty() || !data) return false;
  const std::vector<Draft> stored = sd::drafts(*data);
  std::vector<Draft> copied;
  for (std::size_t i : sd::of_level(stored, source)) copied.push_back(stored[i]);
  return apply_level(copied);
}

// ---- the recess scheme -------------------------------------------------------------------------------

void SchoolDayPresenter::scheme_toggled(bool wanted) {
  // Compares with the project and not with the check box, so a call that asks for the present
  // scheme does nothing.
  if (wanted == is_shared()) return;
  if (wanted)
    join_levels();
  else
    split_levels();
}

// Goes from shared recesses to recesses by level. Every level starts with the same list of ids
// from split_rows, so the levels' days are still alike afterwards and can then be changed group by
// group.
bool SchoolDayPresenter::split_levels() {
  if (!blocked_reason().empty() || !is_shared() || !scheme_blocker().empty()) return false;
  const auto* data = project_.data();
  const auto* result = project_.result();
  auto [rows, ids] = sd::split_rows(sd::drafts(*data));
  RecessMap wanted;
  for (Level l : recess_levels()) wanted[l] = ids;
  std::set<std::string> placed;
  for (const auto& placement : project_.placements()) placed.insert(placement->block_id);
  const std::optional<Change> found = sd::change(*result, project_.aliases(), data->config.school_days, rows, placed,
                                                 {}, wanted);
  // The remembered grouping was made for another scheme, so current_groups has to derive it
  // afresh.
  groups.reset();
  const Follow follow = [this, wanted](const core::excel_io::LoadResult& reread) {
    return core::recesses::set_level_recesses(reread, project_.aliases(), wanted);
  };
  // Without a change of the rows the first step is empty, and the recesses are still written by
  // the follow step.
  return apply_chained(found ? found->edits : RawEdits{}, follow, found ? found->moved : std::vector<sd::MovedBlock>{});
}

// Goes back to recesses shared by all levels. The question leaves out the entries that exist only
// as the levels' own recesses, and a declined question returns before anything is written.
bool SchoolDayPresenter::join_levels() {
  if (!blocked_reason().empty() || is_shared() || !scheme_blocker().empty()) return false;
  const auto* data = project_.data();
  const auto* result = project_.result();
  const RecessMap map = recess();
  const std::vector<Draft> stored = sd::drafts(*data);
  const std::vector<Draft> rows = sd::join_rows(stored, map, recess_levels());
  std::set<std::string> placed;
  for (const auto& placement : project_.placements()) placed.insert(placement->block_id);
  const std::optional<Change> found =
      sd::change(*result, project_.aliases(), data->config.school_days, rows, placed);
  groups.reset();
  if (!found) return false;
  // The levels' own recess blocks go with the periods that become breaks again, as they should;
  // anything else that would go (lessons, other availability) is asked about first.
  std::set<std::string> turned;
  // Compares the rows by position, which relies on join_rows keeping the order of the stored day,
  // and collects the periods that become breaks.
  for (std::size_t i = 0; i < rows.size() && i < stored.size(); ++i)
    if (rows[i].is_break && !stored[i].is_break && rows[i].id) turned.insert(*rows[i].id);
  // Level and period together, because a period can be the recess of one level while another
  // level's entry on it is an ordinary closure that has to be asked about.
  std::set<std::pair<Level, std::string>> own;
  for (const auto& [l, ids] : map)
    for (const std::string& id : ids) own.insert({l, id});
  std::int64_t own_levels = 0, own_sections = 0;
  for (const auto& entry : data->availability) {
    if (!turned.contains(entry->period_id)) continue;
    // Entries of a level are taken off the count of blocks and entries of a section off that of
    // availability, to match the two figures in the question.
    if (entry->entity_type == core::EntityType::LEVEL) {
      const auto l = core::from_text<Level>(entry->entity_id);
      if (l && own.contains({*l, entry->period_id})) ++own_levels;
    } else if (entry->entity_type == core::EntityType::SECTION) {
      const auto it = std::find_if(data->sections.begin(), data->sections.end(),
                                   [&](const auto& section) { return section->id == entry->entity_id; });
      if (it != data->sections.end() && own.contains({(*it)->level, entry->period_id})) ++own_sections;
    }
  }
  // Only the question uses the lowered figures; the edits written come from the change as found.
  // With 5 blocks lost, 4 of them own recesses, the user is asked about 1.
  Change asked = *found;
  asked.blocks = std::max<std::int64_t>(0, found->blocks - own_levels);
  asked.availability = std::max<std::int64_t>(0, found->availability - own_sections);
  if (const std::string question = leaving_text(asked); !question.empty() && !port_.confirm(question)) return false;
  return apply(found->edits, found->moved);
}

// ---- level groups ----------------------------------------------------------------------------------

bool SchoolDayPresenter::choose_groups() {
  // Lets the user divide the levels into groups with recesses of their own. Tested again after the
  // gate and once more after the dialog, as both can leave time for the project to change.
  if (!blocked_reason().empty() || is_shared()) return false;
  // What is typed goes in first: the dialog starts from the day as it stands.
  if (!port_.pass_gate() || !blocked_reason().empty() || is_shared()) return false;
  const auto* data = project_.data();
  const auto* result = project_.result();
  const Levels in_use = recess_levels();
  const Grouping current = current_groups();
  const auto chosen = port_.ask_groups(in_use, current);
  if (!chosen || *chosen == current || !blocked_reason().empty()) return false;
  // An answer with an empty group is refused whole; its levels would have no first member for the
  // other methods to read.
  if (std::any_of(chosen->begin(), chosen->end(), [](const Levels& g) { return g.empty(); })) return false;
  const auto regrouped = sd::regroup(sd::drafts(*data), recess(), *chosen, in_use);
  const std::vector<Draft>& rows = regrouped.first;
  const RecessMap map = regrouped.second;
  std::set<std::string> placed;
  for (const auto& placement : project_.placements()) placed.insert(placement->block_id);
  const std::optional<Change> found = sd::change(*result, project_.aliases(), data->config.school_days, rows, placed,
                                                 {}, map);
  // The question comes only when lessons lose their place or something is newly overloaded. Other
  // losses are listed in it but do not call for it alone.
  if (found && (!found->shelved.empty() || overloads_of(*found).any()) && !port_.confirm(leaving_text(*found)))
    return false;
  // Remembered before the write, so that the reload inside it already shows the chosen groups;
  // current_groups drops the choice if the day does not fit it.
  groups = *chosen;
  const Follow follow = [this, map](const core::excel_io::LoadResult& reread) {
    return core::recesses::set_level_recesses(reread, project_.aliases(), map);
  };
  // True only when the regrouped day was written: a refused or failed write is no success.
  return apply_chained(found ? found->edits : RawEdits{}, follow, found ? found->moved : std::vector<sd::MovedBlock>{});
}

bool SchoolDayPresenter::toggle_group_break(const Levels& group, const std::string& period_id) {
  // Turns a period into a recess of the group or back. The stored recesses of the group's first
  // level stand for the whole group, and the new list is given to all its levels.
  if (!blocked_reason().empty() || group.empty()) return false;
  RecessMap map = recess();
  const auto at = map.find(group.front());
  const std::vector<std::string> current = at == map.end() ? std::vector<std::string>{} : at->second;
  const bool held = std::find(current.begin(), current.end(), period_id) != current.end();
  if (held && current.size() <= 1) {
    // A group keeps its last recess: the box shows ticked again.
    port_.fill();
    return false;
  }
  std::vector<std::string> next;
  if (held) {
    for (const std::string& id : current)
      if (id != period_id) next.push_back(id);
  } else if (current.size() == 1) {
    // A group with one recess moves it: with P3 held, choosing P5 leaves P5 alone. With none or
    // with several the chosen one is added, so P3 and P5 become P3, P5 and P7.
    next = {period_id};
  } else {
    next = current;
    next.push_back(period_id);
  }
  for (Level l : group) map[l] = next;
  // Fixed while the project still holds the old recesses, so that the group stays together on
  // screen even if its new scheme matches another group's.
  groups = current_groups();
  // A level with an empty list is left out of the map, which is how a level without recesses of
  // its own is expressed.
  RecessMap wanted;
  for (const auto& [l, ids] : map)
    if (!ids.empty()) wanted[l] = ids;
  // The day's labels follow: each level's automatic labels number its own periods.
  const auto* data = project_.data();
  const std::optional<Change> labels =
      sd::change(*project_.result(), project_.aliases(), data->config.school_days, sd::drafts(*data), {}, {}, wanted);
  // When the labels change, they and the recesses go in one chained edit; otherwise the recess
  // edits alone are written.
  if (labels) {
    const Follow follow = [this, wanted](const core::excel_io::LoadResult& reread) {
      return core::recesses::set_level_recesses(reread, project_.aliases(), wanted);
    };
    return apply_chained(labels->edits, follow);
  }
  return apply(core::recesses::set_level_recesses(*project_.result(), project_.aliases(), wanted));
}

bool SchoolDayPresenter::add_to_group(const Levels& group) {
  if (!blocked_reason().empty() || group.empty()) return false;
  // The present grouping is remembered before the day changes, so that the editors keep the same
  // groups after the reload.
  groups = current_groups();
  // Starts from the stored day, so a draft is replaced. Submitting without marks lets submit find
  // unreadable times by itself.
  return submit(sd::group_added(sd::drafts(*project_.data()), group, recess_levels()));
}

bool SchoolDayPresenter::remove_from_group(const Levels& group) {
  if (!blocked_reason().empty() || group.empty()) return false;
  groups = current_groups();
  const std::vector<Draft> before = sd::drafts(*project_.data());
  std::vector<Draft> after = sd::group_removed(before, group, recess_levels());
  // Nothing was taken from the group, so there is nothing to write or to ask.
  if (after == before) return false;
  return submit(std::move(after));
}

}  // namespace ui::views::school_day
