#include "core/exporter/pdf_export.hpp"

#include "core/i18n.hpp"

namespace core::exporter::pdf_export {

using sheets::SheetKind;
using sheets::TimetableSheet;

std::vector<std::string> title_candidates(const TimetableSheet& sheet, std::string_view language) {
  auto title = [&](std::string_view key, const Params& params) {
    return i18n::translate(language, "report.title." + std::string(key), params);
  };
  if (sheet.kind == SheetKind::GRADE) {
    if (sheet.grade_name.empty()) return {title("grade_plain", {{"name", sheet.name}})};
    if (!sheet.section_label.empty())
      return {title("grade", {{"grade", sheet.grade_name}, {"section", sheet.section_label}})};
    return {title("grade_only", {{"grade", sheet.grade_name}, {"id", sheet.key}})};
  }
  return {title(sheets::to_text(sheet.kind), {{"name", sheet.name}})};
}

std::string sheet_title(const TimetableSheet& sheet, std::string_view language) {
  return title_candidates(sheet, language).front();
}

std::string load_line(const TimetableSheet& sheet, std::string_view language) {
  if (!sheet.contract_hours)
    return i18n::translate(language, "report.assigned", {{"assigned", sheet.assigned_periods}});
  return i18n::translate(language, "report.assigned_contract",
                         {{"assigned", sheet.assigned_periods}, {"contract", *sheet.contract_hours}});
}

std::string long_date(const Date& value, std::string_view language) {
  const std::string month = i18n::translate(language, "month." + std::to_string(value.month));
  return i18n::translate(language, "format.long_date",
                         {{"day", value.day}, {"month", month}, {"year", value.year}});
}

}  // namespace core::exporter::pdf_export
