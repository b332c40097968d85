#pragma once
// Timetable sheets as PDF pages: the sheet titles and the texts built for the page header.
#include <string>
#include <string_view>
#include <vector>

#include "core/exporter/sheets.hpp"
#include "core/models.hpp"

namespace core::exporter::pdf_export {

// ---- titles and header texts -------------------------------------------------------------------

// The sheet's titles in order of preference, in `language` (always exactly one).
std::vector<std::string> title_candidates(const sheets::TimetableSheet& sheet, std::string_view language);
// The first title, whole: the document title of a one-sheet PDF and the title of a workbook sheet.
std::string sheet_title(const sheets::TimetableSheet& sheet, std::string_view language);
// A teacher's load sentence: assigned periods, with the contract hours when the teacher has them.
std::string load_line(const sheets::TimetableSheet& sheet, std::string_view language);
// A date written out in words ("format.long_date" with the month's name).
std::string long_date(const Date& value, std::string_view language);

}  // namespace core::exporter::pdf_export
