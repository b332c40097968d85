#pragma once
// Bulk entry by pasting rows: the column table of the five kinds of pasted rows, the clipboard
// text parser, the guess of what each pasted column holds, and for the four catalogs the check of
// the rows against the open project and the workbook edits that add the new ones. Nothing here
// keeps state or writes a workbook; equal arguments give equal results.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/base/params.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/school/models.hpp"
#include "core/school/subject_colors.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/workbook_fixes.hpp"

namespace core::bulk {

using catalog_edits::ROOMS;
using catalog_edits::SECTIONS;
using catalog_edits::SUBJECTS;
using catalog_edits::TEACHERS;
using excel_aliases::ExcelAliases;
using excel_io::LoadResult;
using workbook_fixes::RawEdit;

// The class plan's pasted rows; no sheet of the project workbook has this key.
inline constexpr std::string_view PLAN = "plan";

// Row statuses.
inline constexpr std::string_view NEW = "new";            // the row would add something
inline constexpr std::string_view REPEATED = "repeated";  // already in the project or earlier in the paste
inline constexpr std::string_view ERROR = "error";        // cannot be added as it stands

// The checks look at no more than this many data rows of one paste.
inline constexpr std::size_t MAX_ROWS = 500;

// The column keys pasted rows of a sheet may hold, in order (the order assumed without a header).
// Throws std::out_of_range for another sheet key.
std::span<const std::string_view> columns(std::string_view sheet);
// The column keys every pasted row of a sheet must fill, in order. Throws std::out_of_range.
std::span<const std::string_view> required(std::string_view sheet);
// The enumeration whose values a column holds; none for other columns.
std::optional<std::string_view> enum_of(std::string_view column);

// A message key with its parameters; the empty key means none.
using Reason = std::pair<std::string, Params>;
using Fields = OrderedMap<std::string, FieldValue>;

// One checked data row.
struct Row {
  std::int64_t number = 0;               // position among the checked data rows, from 1
  OrderedMap<std::string, std::string> cells{};  // column key -> the cell as pasted
  std::string status{NEW};
  Reason reason{};
  Fields fields{};                       // what adding the row writes, the new id first
  std::vector<std::string> filled{};     // columns the check filled in itself, in order
  std::vector<std::string> new_rooms{};  // homerooms to create for this row
  std::vector<Reason> warnings{};
};

// The outcome of checking one paste.
struct Check {
  std::vector<Row> rows{};
  std::vector<std::string> missing_rooms{};  // homerooms to create, one per folded form, first spelling
  bool truncated = false;                    // more than MAX_ROWS data rows were pasted
  std::int64_t count(std::string_view status) const;
};

using Rows = std::vector<std::vector<std::string>>;

// The rows of clipboard text as spreadsheet programs write it: cells split by tabs, rows by line
// breaks (CR LF and lone CR read as LF), a cell starting with a double quote may hold tabs, line
// breaks and doubled quotes; cells trimmed of white space; rows of empty cells dropped. Never
// fails: malformed UTF-8 reads as U+FFFD. With a `limit`, reading stops once that many rows are
// taken, so the text after them costs nothing.
Rows read(std::string_view text, std::optional<std::size_t> limit = std::nullopt);

// The comparison form of a text: compatibility decomposition, everything outside ASCII dropped,
// lower case, white space, "_", "-" and "." removed ("Teléfono" -> "telefono"). A text with letters
// or digits outside ASCII, or whose ASCII form is empty, takes instead its full case folding without
// white space, "_", "-" and "." ("Пётр" -> "пётр"), and a text of nothing but those its trimmed case
// folding; so only a blank text has the empty form, and callers never register or look it up.
std::string fold(std::string_view text);

// Column key -> the texts under which the user may know that column.
using ShownNames = OrderedMap<std::string, std::vector<std::string>>;

// One entry per pasted column of the widest row (a column key of the sheet, or none) and whether
// the first row is a header row.
struct Guess {
  std::vector<std::optional<std::string>> columns{};
  bool header = false;
  bool operator==(const Guess&) const = default;
};

// Guesses the columns from the first row (workbook header words of any language, then the shown
// names); when it names no column, the rows are taken as data in the order of columns(sheet).
Guess guess_columns(std::string_view sheet, const Rows& rows, const ExcelAliases& aliases, const ShownNames& shown_names);

// The display text of an enumeration value (enumeration name, value key) in the user's language.
using Shown = std::function<std::string(std::string_view, std::string_view)>;

// The value of an enumeration a written text stands for: a workbook word of any language, else a
// display text with the same comparison form; none otherwise.
std::optional<std::string> enum_value(const ExcelAliases& aliases, std::string_view enumeration, std::string_view text,
                                      const Shown& shown);
// The school level a written text stands for.
std::optional<Level> level_of(std::string_view text, const ExcelAliases& aliases, const Shown& shown);

// An abbreviation of a name not among `taken` (case-folded texts): the first letter of the first
// word and the start of the last word, or the start of a single word, first letter raised, in
// `length` characters. A name that ends in a number is abbreviated by the base's first letters and
// that number, its leading zeros left out as far as the result is free, in `length` characters and
// then up to `longest` ("Room X0001" -> "RX01" beside "RX00", "Lab 1000" -> "L1000" beside "L100"),
// the letters given up before a digit, and longer than `longest` where even the number alone has no
// room; a last word that starts with the first word's initial writes it once ("Teacher T0001" ->
// "T01"). Any other clash: the base's start followed by 2, 3, ... Adds the case-folded result to
// `taken`.
std::string initials(std::string_view name, std::set<std::string>& taken, std::size_t length = 3,
                     std::size_t longest = 0);

// Folded id, name and abbreviation -> id of the entities in list order (the first one wins); blank
// texts are left out.
template <class Entity>
std::unordered_map<std::string, std::string> named(const std::vector<Ref<Entity>>& entities) {
  std::unordered_map<std::string, std::string> out;
  for (const auto& entity : entities)
    for (const std::string* text : {&entity->id, &entity->name, &entity->abbreviation})
      if (std::string folded = fold(*text); !folded.empty()) out.emplace(std::move(folded), entity->id);
  return out;
}

// The id a text names in a map of named(); none for a blank text or an unknown one.
inline const std::string* lookup(const std::unordered_map<std::string, std::string>& names, std::string_view text) {
  const std::string folded = fold(text);
  if (folded.empty()) return nullptr;
  const auto it = names.find(folded);
  return it == names.end() ? nullptr : &it->second;
}

// A new id for an entity of a catalog sheet that is not among `taken` (case-folded ids): for a
// section, the prefix of a same-grade section's dotted id and its own section letter when free;
// otherwise the sheet's most frequent id prefix (or its default) and the first free number from
// the size of `taken` + 1. Does not add it to `taken`.
std::string new_id(const LoadResult& result, std::string_view sheet, const Fields& fields,
                   const std::set<std::string>& taken);

// Checks pasted catalog rows (the header row too when `header`) against the project: each row is
// NEW, REPEATED or ERROR with its reason; new rows get their parsed values, filled-in
// abbreviation, room type or short name, and a new id. `columns` gives the key of each pasted
// column (none or "" to ignore it). Only the first `most` data rows are checked (a paste's
// MAX_ROWS; the base lists file, read whole, has no such bound).
Check check(const LoadResult& result, std::string_view sheet, const Rows& rows,
            const std::vector<std::optional<std::string>>& columns, bool header, const ExcelAliases& aliases,
            const Shown& shown, bool create_rooms = true, std::size_t most = MAX_ROWS);

// The edits that append the NEW rows of a check below the sheet's last row (and, for sections with
// `create_rooms`, the missing homerooms as rooms first), with the ids of the written rows in
// order. New subjects without a colour get one from the palette.
std::pair<std::vector<RawEdit>, std::vector<std::string>> edits(const LoadResult& result, std::string_view sheet,
                                                                const Check& found, const ExcelAliases& aliases,
                                                                bool create_rooms,
                                                                std::string_view palette = subject_colors::DEFAULT_PALETTE);

}  // namespace core::bulk
