#pragma once
// The base lists file: a friendly workbook in the school's language with one sheet each for
// subjects, classrooms, teachers, grades with their sections and the class plan. Its vocabulary
// (sheet titles, headers, the names a column may go by in any language, form and enumeration
// texts, grade labels) and the project's current lists in its terms.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/bulk.hpp"
#include "core/models.hpp"
#include "core/ordered_map.hpp"

namespace core::base_file {

inline constexpr std::string_view SUBJECTS = bulk::SUBJECTS;
inline constexpr std::string_view ROOMS = bulk::ROOMS;
inline constexpr std::string_view TEACHERS = bulk::TEACHERS;
inline constexpr std::string_view SECTIONS = bulk::SECTIONS;
inline constexpr std::string_view PLAN = bulk::PLAN;
// The data sheets in the order they are written, read and imported.
inline constexpr std::array<std::string_view, 5> ORDER{SUBJECTS, ROOMS, TEACHERS, SECTIONS, PLAN};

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

}  // namespace core::base_file
