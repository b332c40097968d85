#pragma once
// The base lists file: a friendly workbook in the school's language with one sheet each for
// subjects, classrooms, teachers, grades with their sections and the class plan. Its vocabulary
// (sheet titles, headers, the names a column may go by in any language, form and enumeration
// texts, grade labels) and the project's current lists in its terms.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/bulk.hpp"
#include "core/models.hpp"
#include "core/ordered_map.hpp"
#include "core/xlsx/value.hpp"

namespace core::base_file {

inline constexpr std::string_view SUBJECTS = bulk::SUBJECTS;
inline constexpr std::string_view ROOMS = bulk::ROOMS;
inline constexpr std::string_view TEACHERS = bulk::TEACHERS;
inline constexpr std::string_view SECTIONS = bulk::SECTIONS;
inline constexpr std::string_view PLAN = bulk::PLAN;
// The data sheets in the order they are written, read and imported.
inline constexpr std::array<std::string_view, 5> ORDER{SUBJECTS, ROOMS, TEACHERS, SECTIONS, PLAN};

// The mark that identifies a base lists workbook, and its format version (a reader compares the
// part before the first ".").
inline constexpr std::string_view KIND = "pelantro-base";
inline constexpr std::string_view FORMAT_VERSION = "1.0";
inline constexpr std::string_view MARK_SHEET = "_PELANTRO_BASE";
inline constexpr std::string_view LISTS_SHEET = "_PELANTRO_LISTS";
// The hidden sheet of a project workbook: a workbook holding it is never a base lists workbook.
inline constexpr std::string_view TIMETABLE_MARK = "_PELANTRO_META";
inline constexpr std::uint32_t NOTE_ROW = 1;
inline constexpr std::uint32_t HEADER_ROW = 3;  // data from the row below
// Data rows the drop-down lists cover.
inline constexpr std::uint32_t MAX_ROWS = static_cast<std::uint32_t>(bulk::MAX_ROWS);
// Leading rows in which a reader looks for a sheet's header row.
inline constexpr std::uint32_t HEADER_SCAN = 10;

// ---- vocabulary ------------------------------------------------------------------------------------

// The header of a column in a language ("catalog.field." + column).
std::string header(std::string_view language, std::string_view column);
// The headers of a sheet's columns in order. Throws std::out_of_range for another sheet key.
std::vector<std::string> headers(std::string_view sheet, std::string_view language);
// The title of a data sheet in a language ("base_file.sheet." + sheet).
std::string sheet_title(std::string_view sheet, std::string_view language);
// Per column of the sheet, in order: its field and column captions in every available language,
// two per language, neither folded nor de-duplicated. Throws std::out_of_range for another sheet key.
bulk::ShownNames shown_names(std::string_view sheet);
// The text of an enumeration value in a language (enumeration + "." + value).
std::string shown(std::string_view language, std::string_view enumeration, std::string_view value);
// The text of a lesson form in a language ("classes.form_" + form).
std::string form_name(std::string_view language, std::string_view form);
// "grade section" with every run of white space one blank and none at the ends.
std::string grade_label(std::string_view grade_name, std::string_view section);

// ---- the project's rows ----------------------------------------------------------------------------

using Table = std::vector<std::vector<std::string>>;
// Sheet key -> rows of texts, every key of ORDER present.
using SheetRows = OrderedMap<std::string, Table>;

// The project's lists as the base lists file holds them in `language`: references by name,
// enumeration values, levels and forms by their texts, the class plan by grade label. Split classes
// and classes of unknown sections are left out. A teacher's subject whose name holds "," or ";" is
// written by its abbreviation, or by its id when the abbreviation holds one too or is empty.
SheetRows current_rows(const SchoolData& data, std::string_view language);

// ---- writing -----------------------------------------------------------------------------------

// The Excel table of a data sheet ("PN_Subjects", ..., "PN_Grades" for the sections).
std::string_view table_name(std::string_view sheet);
// The width of a column: its base width, or its header's length plus 4 when larger.
double column_width(std::string_view column, std::string_view header);

// What a data cell holds: nothing, a whole number or a text.
using CellValue = std::variant<std::monostate, std::int64_t, std::string>;
// The cell a text of a column becomes: "" nothing; in a numeric column (capacity, simultaneous
// groups, contract hours, student count, periods) a number of 1 to 9 digits in its canonical form
// ("7", not "0042") a number; anything else the text as given, so leading zeros survive.
CellValue cell_value(std::string_view column, std::string_view text);

// A reference to a column of a table: the table's name and the header between brackets, with
// "'", "#", "[" and "]" in the header escaped by an apostrophe ("PN_Rooms[Room '[main']]").
std::string structured(std::string_view table, std::string_view header);
// The reference to a column of a data sheet's table in a workbook of that language.
std::string structured(std::string_view sheet, std::string_view language, std::string_view column);

// A time of writing: the local time, and the offset from UTC in minutes when known.
struct Moment {
  xlsx::DateTime time;
  std::optional<int> offset_minutes{};
};
// The current local time, without an offset.
Moment now_local();
// "2025-03-01T08:30:15", with "+HH:MM" or "-HH:MM" when the offset is known; fractions dropped.
std::string moment_text(const Moment& moment);

// Writes a base lists workbook in `language` to `path` (folders made, an existing file replaced
// only once the new one is complete): the five data sheets with their notes, headers, tables and
// rows, the hidden lists sheet with its defined names and drop-down validations (levels: those
// listed, all four when none), the hidden mark sheet; the subjects sheet active. Throws
// std::filesystem::filesystem_error when the file cannot be written and xlsx_writer::InvalidContent
// when the catalogue texts make an invalid workbook (a bad or repeated title or header, a list
// formula too long). Returns `path`.
std::filesystem::path write(const std::filesystem::path& path, std::string_view language,
                            const std::vector<Level>& levels, const SheetRows* rows = nullptr,
                            const std::optional<Moment>& now = std::nullopt);

}  // namespace core::base_file
