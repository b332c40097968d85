/*
 * Turns an import plan into the texts, column widths and rows that the preview displays, without
 * touching any widget. For one sheet, sheet_view() picks the columns, writes the state texts,
 * sizes everything through the caller's measuring function and then builds the rows in that same
 * column order. The counts are layered: counts_text() serves records_text(), which serves both the
 * line about one sheet and the overall summary. The functions keep no state between calls, so a
 * new plan simply means calling them again.
 */
#include "ui/dialogs/base_file_logic.hpp"

#include <algorithm>

#include "core/i18n/i18n.hpp"
#include "ui/dialogs/paste_rows_logic.hpp"
#include "ui/look/palette.hpp"

namespace ui::dialogs::base_file {

namespace bulk = core::bulk;
using core::i18n::t;
using core::i18n::tn;
using palette::px;

// Zero repeated rows or errors are left out, but zero new rows are still stated: 3 new, 0 repeated
// and 2 errors give two parts, the new and the errors.
std::string counts_text(const bulk::Check& found, std::string_view sheet) {
  const std::string key(sheet);
  std::string out = tn("base_import.new." + key, found.count(bulk::NEW));
  const std::string separator = t("bulk.count.separator");
  if (const auto repeated = found.count(bulk::REPEATED); repeated > 0)
    out += separator + tn("base_import.repeated." + key, repeated);
  if (const auto errors = found.count(bulk::ERROR); errors > 0) out += separator + tn("base_import.errors", errors);
  return out;
}

std::string records_text(const SheetImport& item, bool named) {
  const std::string separator = t("bulk.count.separator");
  // Classrooms made for homerooms count even when the list itself is left out. With 3 new rows and
  // 2 made elsewhere, the text says 5 new when included and 2 when left out, and then names the 2
  // as homerooms. Repeated and error rows are mentioned only for an included list.
  if (item.made_elsewhere > 0) {
    // The classrooms made for new grades and sections are new classrooms too.
    const std::int64_t own = item.included ? item.found.count(bulk::NEW) : 0;
    std::string out = tn("base_import.new." + item.sheet, own + item.made_elsewhere) + separator +
                      tn("base_import.homerooms", item.made_elsewhere);
    if (item.included) {
      if (const auto repeated = item.found.count(bulk::REPEATED); repeated > 0)
        out += separator + tn("base_import.repeated." + item.sheet, repeated);
      if (const auto errors = item.found.count(bulk::ERROR); errors > 0) out += separator + tn("base_import.errors", errors);
    }
    return out;
  }
  std::string out = counts_text(item.found, item.sheet);
  // The short form gives just the number of granted subjects, which suits the overall summary
  // where several lists share one line; the long form spells out each teacher and subject.
  if (!item.granted.empty() && !named) {
    out += separator + tn("base_import.granted_count", static_cast<std::int64_t>(item.granted.size()));
  } else if (!item.granted.empty()) {
    std::string list;
    for (const core::base_file::Granted& granted : item.granted)
      list += (list.empty() ? std::string() : t("base_import.list_separator")) +
              t("base_import.granted_item", {{"teacher", granted.teacher}, {"subject", granted.subject}});
    out += separator + tn("base_import.granted", static_cast<std::int64_t>(item.granted.size()), {{"list", list}});
  }
  return out;
}

// Columns empty in every row are dropped to leave room for the others. Keys are tested in the
// sheet's own order, so the result keeps it whatever the order of the cells in a row.
std::vector<std::string> shown_columns(std::string_view sheet, const bulk::Check& found) {
  std::vector<std::string> shown;
  const auto keys = bulk::columns(sheet);
  for (const std::string_view key : keys) {
    const std::string column(key);
    const bool filled = std::any_of(found.rows.begin(), found.rows.end(), [&](const bulk::Row& row) {
      const std::string* cell = row.cells.find(column);
      return cell && !cell->empty();
    });
    if (filled) shown.push_back(column);
  }
  if (shown.empty())
    for (std::size_t i = 0; i < keys.size() && i < 2; ++i) shown.emplace_back(keys[i]);
  return shown;
}

int table_room() { return px(TABLE_WIDTH) - px(NUMBER_WIDTH); }

core::OrderedMap<std::string, int> widths(const std::vector<std::string>& shown, const std::vector<bulk::Row>& rows,
                                          const std::vector<std::string>& states, const Measure& measure, int room) {
  // At a scale of one, a widest text of 100 pixels wants 118 with the margin, and one of 300 is
  // capped at 240 in a data column.
  const auto wanted = [&](const std::string& heading, const std::vector<const std::string*>& texts, int limit) {
    int widest = measure(heading);
    for (const std::string* text : texts) widest = std::max(widest, measure(*text));
    return std::min(px(limit), widest + px(MARGIN));
  };
  const std::string empty;
  std::vector<int> columns;
  columns.reserve(shown.size());
  for (const std::string& key : shown) {
    std::vector<const std::string*> texts;
    texts.reserve(rows.size());
    for (const bulk::Row& row : rows) {
      const std::string* cell = row.cells.find(key);
      texts.push_back(cell ? cell : &empty);
    }
    columns.push_back(wanted(t("catalog.field." + key), texts, CELL_MAX));
  }
  std::vector<const std::string*> state_texts;
  for (const std::string& state : states) state_texts.push_back(&state);
  const int state_wanted = wanted(t("bulk.state_heading"), state_texts, STATE_MAX);

  long long sum = 0;
  for (const int w : columns) sum += w;
  // A state column under a third of the room keeps its wish and the data columns absorb the whole
  // cut; a wider one shrinks along with them. At a scale of one with 1120 of room, six columns of
  // 240 and a state of 300 give a factor of 820/1440, so each column becomes 136. With 600 of
  // room, two columns of 240 and the same state give 600/780, so each becomes 184.
  if (sum + state_wanted > room) {
    // Exact quotients: a column's share is cut to whole pixels only at the end.
    const double scale = state_wanted < room / 3.0
                             ? static_cast<double>(room - state_wanted) / static_cast<double>(std::max<long long>(1, sum))
                             : static_cast<double>(room) / static_cast<double>(sum + state_wanted);
    for (int& w : columns) w = std::max(px(CELL_MIN), static_cast<int>(static_cast<double>(w) * scale));
  }
  core::OrderedMap<std::string, int> out;
  long long used = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    out.insert_or_assign(shown[i], columns[i]);
    used += columns[i];
  }
  // The state column takes what is left, including the pixels lost to rounding: 1120 less six
  // times 136 leaves 304. When everything fits it widens to fill the table. The floors win over
  // the room, so many narrow columns can add up to more than it.
  out.insert_or_assign("state", static_cast<int>(std::max<long long>(px(STATE_MIN), room - used)));
  return out;
}

std::string row_tip(const bulk::Row& row, const std::vector<std::string>& shown, const std::string& state) {
  std::string cells;
  const std::string separator = t("bulk.count.separator");
  for (const std::string& key : shown) {
    const std::string* cell = row.cells.find(key);
    if (!cell || cell->empty()) continue;
    cells += (cells.empty() ? std::string() : separator) + *cell;
  }
  return t("base_import.row_tip", {{"row", cells}, {"state", state}});
}

// For a list left out that still gets homeroom classrooms, both facts are given: its own counts as
// left out, then what is written anyway.
std::string sheet_summary(const SheetImport& item) {
  if (item.made_elsewhere > 0) {
    const std::string made = records_text(item);
    if (item.included || item.found.rows.empty()) return made;
    return t("base_import.left_out", {{"counts", counts_text(item.found, item.sheet)}}) + t("bulk.count.separator") + made;
  }
  if (item.found.rows.empty()) return t("base_import.none");
  const std::string counts = records_text(item);
  return item.included ? counts : t("base_import.left_out", {{"counts", counts}});
}

// The states are computed once and used three times, for measuring, for the tips and for the last
// cell, so states[i] must stay in step with row i. Each row's values follow the order of
// view.columns: the shown keys, then the state.
SheetView sheet_view(const SheetImport& item, const Measure& measure) {
  SheetView view;
  const std::vector<std::string> shown = shown_columns(item.sheet, item.found);
  std::vector<std::string> states;
  states.reserve(item.found.rows.size());
  for (const bulk::Row& row : item.found.rows) states.push_back(paste_rows::state_text(row));
  const auto sized = widths(shown, item.found.rows, states, measure);
  for (const auto& [key, width] : sized) {
    view.columns.push_back(key);
    view.headings.push_back(key == "state" ? t("bulk.state_heading") : t("catalog.field." + key));
    view.widths.push_back(width);
  }
  view.rows.reserve(item.found.rows.size());
  for (std::size_t i = 0; i < item.found.rows.size(); ++i) {
    const bulk::Row& row = item.found.rows[i];
    SheetView::Row out{" " + std::to_string(row.number), paste_rows::row_mark(row), {}, row_tip(row, shown, states[i])};
    for (const std::string& key : shown) {
      const std::string* cell = row.cells.find(key);
      // A missing cell becomes an empty string rather than being skipped, as skipping it would
      // shift the later values one column to the left.
      out.values.push_back(cell ? *cell : std::string());
    }
    out.values.push_back(states[i]);
    view.rows.push_back(std::move(out));
  }
  view.summary = sheet_summary(item);
  return view;
}

// The preferred sheet is ignored when it is not in the plan or has no rows; a plan without sheets
// gives an empty string.
std::string first_tab(const ImportPlan& plan, const std::optional<std::string>& first) {
  std::vector<std::string> with_rows;
  for (const SheetImport& item : plan.sheets)
    if (!item.found.rows.empty()) with_rows.push_back(item.sheet);
  if (first && std::find(with_rows.begin(), with_rows.end(), *first) != with_rows.end()) return *first;
  if (!with_rows.empty()) return with_rows.front();
  return plan.sheets.empty() ? std::string() : plan.sheets.front().sheet;
}

std::string tab_label(const SheetImport& item) {
  return t("base_import.tab", {{"sheet", t("base_file.sheet." + item.sheet)},
                               {"count", static_cast<std::int64_t>(item.found.rows.size())}});
}

Overall overall(const ImportPlan& plan) {
  Overall out;
  // Every row the import writes: the lists' new rows and the classrooms made for new homerooms.
  std::int64_t added = plan.count(bulk::NEW);
  std::string lists;
  const std::string separator = t("base_import.list_separator");
  for (const SheetImport& item : plan.sheets) {
    added += item.made_elsewhere;
    // A list left out or without rows is passed over, unless homerooms make classrooms in it,
    // since those are written regardless of its tick.
    if (item.made_elsewhere == 0 && (!item.included || item.found.rows.empty())) continue;
    lists += (lists.empty() ? std::string() : separator) + records_text(item, false);
  }
  out.summary = lists.empty() ? t("base_import.nothing_chosen") : t("base_import.summary", {{"lists", lists}});
  out.ok_text = tn("base_import.ok", added);
  out.ok_enabled = added > 0;
  return out;
}

std::set<std::string> ticked(const std::vector<std::pair<std::string, bool>>& ticks) {
  std::set<std::string> out;
  for (const auto& [sheet, on] : ticks)
    if (on) out.insert(sheet);
  return out;
}

// An empty set counts as a refusal and never reaches the re-plan. A ReplanFailed thrown by the
// callable passes through to the caller.
std::optional<ImportPlan> answer_plan(const PreviewAnswer& answer, ImportPlan offered, const Replan& replan) {
  if (const bool* flag = std::get_if<bool>(&answer)) {
    if (*flag) return offered;
    return std::nullopt;
  }
  const auto& sheets = std::get<std::set<std::string>>(answer);
  if (sheets.empty()) return std::nullopt;
  return replan(sheets);
}

}  // namespace ui::dialogs::base_file
