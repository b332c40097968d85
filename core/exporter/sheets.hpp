#pragma once
// Printable timetables as plain data: one TimetableSheet per grade section, teacher or classroom,
// with its rows, day columns, lesson cells, unavailable and closed slots, pending lessons and the
// facts its page header prints, and the building of sheets from the school data and placements.
// Every writer of timetables (PDF pages, previews, workbooks) works from finished sheets only.
// Building reads no files, translates nothing and keeps nothing; a finished sheet is never changed,
// so sheets are handed out as shared constant objects that any thread may read.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/school/models.hpp"
#include "core/school/school_blocks.hpp"

namespace core::exporter::sheets {

// ---- kinds -------------------------------------------------------------------------------------

enum class SheetKind { GRADE, TEACHER, ROOM };
inline constexpr std::array<SheetKind, 3> KINDS{SheetKind::GRADE, SheetKind::TEACHER, SheetKind::ROOM};

// "grade", "teacher", "room".
std::string_view to_text(SheetKind kind);
std::optional<SheetKind> kind_from_text(std::string_view text);
// The entity type under which the availability entries of a sheet's entity are filed.
EntityType entity_of(SheetKind kind);

// ---- records -----------------------------------------------------------------------------------

// A grid position of a sheet: (day key, period id).
using Slot = school_blocks::Slot;
using SlotHash = school_blocks::SlotHash;

// One group of one placed lesson as a sheet shows it.
struct CellPart {
  std::string title;        // subject name, and for a split lesson " (label)"
  std::string short_title;  // subject abbreviation, and for a split lesson " (first letter of label)"
  std::string line2{};
  std::string line3{};
  std::optional<std::string> color{};  // the subject's colour text, absent when it has none

  bool operator==(const CellPart&) const = default;
  auto operator<=>(const CellPart&) const = default;
};

// What occupies `span` consecutive rows of one day, from the row of its key.
struct Cell {
  std::int64_t span;
  std::vector<CellPart> parts;

  bool operator==(const Cell&) const = default;
  auto operator<=>(const Cell&) const = default;
};

// One row of the grid: a period or a break.
struct Row {
  std::string period_id;
  std::string label;
  std::string start;
  std::string end;
  bool is_break;

  bool operator==(const Row&) const = default;
  auto operator<=>(const Row&) const = default;
};

// The facts that the letterhead, the titles and the signatures print.
struct School {
  std::string name;
  std::string city;
  std::string year;
  std::string principal;
  std::optional<std::filesystem::path> logo;
  std::optional<std::vector<std::uint8_t>> logo_png{};
  std::string motto{};
  std::string address{};
  std::string establishment_code{};
  std::string shift{};
  std::string principal_position{};
  std::optional<Date> valid_from{};
  std::string country{};
  std::string code_label{};

  bool operator==(const School&) const = default;
};

// Switches for the optional blocks of a page; the project keeps each under "print_" + its name.
struct PrintContent {
  bool logo = true;
  bool motto = true;
  bool school_data = true;
  bool principal_signature = true;
  bool stamp_box = true;
  bool date_line = true;
  bool homeroom = true;
  bool teacher_contact = false;
  bool valid_from = true;
  bool footer = true;

  // Each switch from the option "print_" + name when present, else its default; other keys are
  // ignored.
  static PrintContent from_options(const PrintOptions& options);

  bool operator==(const PrintContent&) const = default;
  auto operator<=>(const PrintContent&) const = default;
};

// The switch names in declaration order.
inline constexpr std::array<std::string_view, 10> PRINT_CONTENT_FIELDS{
    "logo",     "motto",    "school_data",     "principal_signature", "stamp_box",
    "date_line", "homeroom", "teacher_contact", "valid_from",          "footer"};

// One printable timetable.
struct TimetableSheet {
  SheetKind kind;
  std::string key;
  std::string name;
  School school;
  std::vector<std::string> days;  // the columns, in the school's order
  std::vector<Row> rows;          // every period and break of the day (a section's: of its level's day)
  // Cells keyed by their first row's slot, in the order writers draw them: merged cells by block
  // id, then single cells by slot.
  OrderedMap<Slot, Cell, SlotHash> cells{};
  std::set<Slot> unavailable{};
  OrderedMap<Slot, std::string, SlotHash> closed{};  // closed slot -> reason (may be empty)
  std::vector<std::pair<std::string, std::int64_t>> pending{};  // (subject name, periods), by name
  std::string grade_name{};
  std::string section_label{};
  std::string homeroom_teacher{};
  std::string homeroom_room{};
  std::int64_t assigned_periods = 0;
  std::optional<std::int64_t> contract_hours{};
  std::string email{};
  std::string phone{};
  std::optional<std::int64_t> capacity{};

  // Every slot some cell occupies (its first row and the rows below it). Throws std::out_of_range
  // for a cell whose period or span lies outside the rows.
  std::set<Slot> covered() const;

  bool operator==(const TimetableSheet&) const = default;
};

using SheetRef = std::shared_ptr<const TimetableSheet>;

// ---- operations --------------------------------------------------------------------------------

// `text` alone for an empty label, else `text (label)`.
std::string group(std::string_view text, std::string_view label);

// The entities of the kind that get a sheet, as (key, display name), in sheet order: every
// section; the teachers that some lesson names (as main teacher, or second teacher of a split
// lesson) by (name, id); the rooms that some lesson's planned rooms reach, in data order.
std::vector<std::pair<std::string, std::string>> entity_keys(const SchoolData& data, SheetKind kind);

// The sheet of one entity. `base_dir` resolves a relative logo path.
//
// A placement whose block, lesson or subject is unknown, whose start period is no period, whose
// start row is a break, or whose day is not a school day is passed over and its block not counted
// as placed, so its periods show as pending: no page could draw such a cell.
SheetRef build_sheet(const SchoolData& data, const std::vector<Ref<Placement>>& placements, SheetKind kind,
                     std::string_view key, const std::optional<std::filesystem::path>& base_dir = std::nullopt);

// The sheets of every entity that entity_keys lists for the kind, in that order.
std::vector<SheetRef> build_sheets(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                                   SheetKind kind, const std::optional<std::filesystem::path>& base_dir = std::nullopt);

// The sheets of each kind, as build_sheets gives them, made from one set of look-ups: much cheaper
// than building each sheet alone when all or most of them are needed.
std::vector<std::vector<SheetRef>> build_sheets(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                                                std::span<const SheetKind> kinds,
                                                const std::optional<std::filesystem::path>& base_dir = std::nullopt);

}  // namespace core::exporter::sheets
