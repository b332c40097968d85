#include "ui/views/school_day/period_groups_logic.hpp"

#include <stdexcept>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"

namespace ui::views::period_groups {

namespace sd = core::school_day;
using core::i18n::t;

std::string title(const Levels& group) {
  std::string out;
  const std::string separator = t("assign.separator");
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (i) out += separator;
    out += t("level." + std::string(core::to_text(group[i])));
  }
  return out;
}

std::vector<Line> lines(const std::vector<Draft>& rows, const RecessMap& recess, const Levels& group,
                        const std::set<int>& problems) {
  std::vector<Line> out;
  if (group.empty()) return out;
  const std::string break_text = t(sd::BREAK_LABEL_KEY);
  for (const auto& [index, number] : sd::group_numbers(rows, recess, group)) {
    const Draft& row = rows.at(index);
    const bool recess_line = !number.has_value();
    Line line;
    line.index = index;
    if (!sd::is_auto_label(row.label) && !(recess_line && core::text::strip(row.label) == break_text))
      line.name = row.label;
    else if (recess_line)
      line.name = break_text;
    else
      // Named as the workbook, the preview and the other screens name it: by the number its
      // automatic label carries; a row not written yet by its place in the group's day.
      line.name = t(sd::PERIOD_LABEL_KEY, {{"number", sd::auto_label_number(row.label).value_or(*number)}});
    line.start = row.start;
    line.end = row.end;

    bool problem = problems.count(static_cast<int>(index)) > 0;
    if (!problem) {
      // A time that does not read counts as a problem, even when the caller did not list it.
      try {
        line.minutes = std::to_string(sd::minutes(row.end) - sd::minutes(row.start));
      } catch (const std::invalid_argument&) {
        problem = true;
      }
    }
    line.color = problem ? "danger" : recess_line ? "text_muted" : "text";
    line.has_check = !row.is_break;
    line.checked = line.has_check && recess_line;
    line.period_id = row.id.value_or("");
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace ui::views::period_groups
