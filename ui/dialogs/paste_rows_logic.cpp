/*
 * Turns a checked paste into the texts and flags on screen, and the drop-downs' values into a
 * column choice. refresh runs the model's check once and builds the table, counts and button text
 * from that result, passing each row through row_mark and state_text. The View it returns carries
 * the check, whose count of new rows decides whether accept gives an answer. Nothing is kept
 * between calls, so a changed choice, flag or paste needs another refresh.
 */
#include "ui/dialogs/paste_rows_logic.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/i18n/message_format.hpp"
#include "ui/look/palette.hpp"

namespace ui::dialogs::paste_rows {

namespace bulk = core::bulk;
using core::i18n::t;
using core::i18n::tn;

namespace {

// A value the check filled in, as a message parameter.
core::ParamValue parameter(const core::FieldValue& value) {
  return std::visit(
      [](const auto& v) -> core::ParamValue {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, bool> || std::is_same_v<V, std::int64_t> ||
                      std::is_same_v<V, double>) {
          return v;
        } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
          std::string joined;
          for (const std::string& item : v) joined += (joined.empty() ? "" : ", ") + item;
          return joined;
        } else {
          // Any other kind of value becomes an empty text, so the message still gets its
          // parameter.
          return std::string();
        }
      },
      value);
}

}  // namespace

widgets::ChoiceOptions column_options(std::string_view sheet) {
  widgets::ChoiceOptions options{{std::string(UNUSED), t("bulk.unused")}};
  for (const std::string_view key : bulk::columns(sheet))
    options.push_back({std::string(key), t("catalog.field." + std::string(key))});
  return options;
}

int choice_width(const widgets::ChoiceOptions& options) {
  std::size_t longest = 0;
  for (const widgets::ChoiceOption& option : options) longest = std::max(longest, core::text::length(option.label));
  return static_cast<int>(std::min<std::size_t>(MAX_CHOICE_WIDTH, longest + 2));
}

std::string start_value(const std::optional<std::string>& guessed) {
  return guessed && !guessed->empty() ? *guessed : std::string(UNUSED);
}

Columns chosen_columns(const std::vector<std::optional<std::string>>& values) {
  Columns out;
  out.reserve(values.size());
  for (const std::optional<std::string>& value : values) {
    // Looks in `out`, not `values`, so the leftmost use of a key wins: "name", UNUSED, "name"
    // gives "name", none, none. A refused entry still takes its place, which keeps the result
    // lined up with the pasted columns.
    const bool taken = value && std::find(out.begin(), out.end(), value) != out.end();
    if (!value || *value == UNUSED || taken)
      out.emplace_back(std::nullopt);
    else
      out.push_back(value);
  }
  return out;
}

std::string row_mark(const bulk::Row& row) {
  return row.status == bulk::NEW && !row.warnings.empty() ? std::string(WARNED) : row.status;
}

std::string state_text(const bulk::Row& row) {
  if (row.status == bulk::NEW) {
    std::vector<std::string> notes;
    for (const std::string& key : row.filled) {
      // A key listed as filled may have no field; its note then shows an empty value.
      const core::FieldValue* field = row.fields.find(key);
      notes.push_back(t("bulk.filled." + key, {{"value", field ? parameter(*field) : core::ParamValue("")}}));
    }
    for (const std::string& room : row.new_rooms) notes.push_back(t("bulk.filled.room", {{"value", room}}));
    for (const auto& [key, params] : row.warnings) notes.push_back(t(key, params));
    std::string out = t("bulk.state.new");
    for (const std::string& note : notes) out += t("bulk.state.note", {{"note", note}});
    return out;
  }
  const auto& [key, params] = row.reason;
  std::string column;
  if (const core::ParamValue* named = params.find("column"))
    column = t("catalog.field." + core::message_format::to_text(*named));
  // The parameter "column" holds a key; this copy gets the translated heading instead, since the
  // row itself is const.
  core::Params given = params;
  if (params.contains("column")) given.set("column", column);
  std::string reason = t(key, given);
  if (!column.empty() && !key.starts_with("bulk."))
    reason = t("bulk.state.column_reason", {{"column", column}, {"reason", reason}});
  const std::string state = t(row.status == bulk::REPEATED ? "bulk.state.repeated" : "bulk.state.error");
  return t("bulk.state.with_reason", {{"state", state}, {"reason", reason}});
}

std::string counts_text(const bulk::Check& found) {
  const std::string joined = tn("bulk.count.new", found.count(bulk::NEW)) + t("bulk.count.separator") +
                             tn("bulk.count.repeated", found.count(bulk::REPEATED)) + t("bulk.count.separator") +
                             tn("bulk.count.error", found.count(bulk::ERROR));
  if (!found.truncated) return joined;
  return tn("bulk.count.truncated", static_cast<std::int64_t>(bulk::MAX_ROWS), {{"text", joined}});
}

View refresh(const PasteModel& model, const Columns& chosen, bool create_rooms) {
  View view;
  view.found = model.check(chosen, create_rooms);
  // Ignored columns drop out here. The headings and every row's values both follow this list, so
  // its order must not change between the two loops.
  std::vector<std::string> shown;
  for (const auto& key : chosen)
    if (key) shown.push_back(*key);
  for (const std::string& key : shown) view.columns.push_back({key, t("catalog.field." + key), CELL_WIDTH, true});
  view.columns.push_back({"state", t("bulk.state_heading"), STATE_WIDTH, true});

  view.rows.reserve(view.found.rows.size());
  for (const bulk::Row& row : view.found.rows) {
    TableRow out{" " + std::to_string(row.number), row_mark(row), {}, state_text(row)};
    for (const std::string& key : shown) {
      // The cell as it will be stored: a quoted tab or line break is a blank, as in every field.
      const std::string* cell = row.cells.find(key);
      // Line breaks and tabs become blanks first, so that strip also removes those at either end.
      out.values.push_back(cell ? core::text::strip(core::text::one_line(*cell)) : std::string());
    }
    out.values.push_back(out.state);
    view.rows.push_back(std::move(out));
  }
  view.summary = counts_text(view.found);

  const auto& missing = view.found.missing_rooms;
  if (!missing.empty() && model.sheet == bulk::SECTIONS) {
    std::string rooms;
    // Only the first ROOMS_NAMED rooms are named, but the message counts them all: six missing
    // rooms give four names and the number 6.
    for (std::size_t i = 0; i < missing.size() && i < ROOMS_NAMED; ++i)
      rooms += (i ? t("assign.separator") : std::string()) + missing[i];
    view.create_rooms = tn("bulk.create_rooms", static_cast<std::int64_t>(missing.size()), {{"rooms", rooms}});
  }
  const std::int64_t added = view.found.count(bulk::NEW);
  view.ok_text = tn("bulk.ok." + model.sheet, added);
  view.ok_enabled = added > 0;
  return view;
}

int row_height(int lines, int linespace) {
  // The first line is covered by ROW_HEIGHT, so 3 lines of 15 pixels add 30. The max calls keep
  // zero lines or a negative line space from shrinking the row.
  return palette::px(ROW_HEIGHT) + std::max(0, lines - 1) * std::max(0, linespace);
}

TableRows table_rows(int needed) {
  const int one = palette::px(ROW_HEIGHT);
  const int total = ROWS * one;
  if (needed <= one) return {ROWS, one};
  // If px(ROW_HEIGHT) is 24, the total is 288. A need of 39 starts at 288 / 39 = 7 rows, which
  // leaves a remainder, and settles on 6 rows of 48.
  for (int rows = std::min(ROWS, total / needed); rows >= MIN_ROWS; --rows)
    if (total % rows == 0) return {rows, total / rows};
  // Reached only when fewer than MIN_ROWS rows of that height fit: with a total of 288, a need of
  // 90 gives 4 rows of 90.
  return {MIN_ROWS, std::max(needed, total / MIN_ROWS)};
}

std::optional<Answer> accept(const bulk::Check& found, const Columns& chosen, bool create_rooms) {
  // `found` must come from a check made with this same choice and flag; nothing here compares
  // them.
  if (found.count(bulk::NEW) == 0) return std::nullopt;
  return Answer{chosen, create_rooms};
}

}  // namespace ui::dialogs::paste_rows
