/*
 * Turns teacher proposals into the rows of the dialog, and the values of its choices back into an
 * answer, without touching a widget. assign_rows() looks up names and works out loads, then
 * choice_options() and start_value() prepare a row's drop-down. NONE stands for "no teacher"
 * inside the drop-down, while rows and answers use an empty id, and the functions here convert
 * between the two.
 */
#include "ui/views/grades_classes/assign_teachers_logic.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/i18n/i18n.hpp"

namespace ui::views::assign_teachers {

using core::i18n::t;
using core::i18n::tn;

std::vector<AssignRow> assign_rows(const core::SchoolData& data,
                                   const std::vector<core::teacher_assign::Proposal>& proposals,
                                   const core::catalog_stats::Counts& loads, const GradeLabel& grade_label) {
  // The first record of an id, as the rosters show it.
  std::unordered_map<std::string, const core::Teacher*> teachers;
  // emplace() does not overwrite, so the first of several records with one id wins. The maps hold
  // plain pointers into data, which are used only during this call.
  for (const auto& teacher : data.teachers) teachers.emplace(teacher->id, teacher.get());
  std::unordered_map<std::string, const core::Subject*> subjects;
  for (const auto& subject : data.subjects) subjects.emplace(subject->id, subject.get());

  std::vector<AssignRow> rows;
  rows.reserve(proposals.size());
  for (const auto& proposal : proposals) {
    AssignRow row;
    row.key = {proposal.section_id, proposal.subject_id};
    const auto subject = subjects.find(proposal.subject_id);
    // A subject id with no record is shown as the id itself, so the row still has a label.
    row.label = t("assign_teachers.row", {{"grade", grade_label(proposal.section_id)},
                                          {"subject", subject == subjects.end() ? proposal.subject_id
                                                                                : subject->second->name}});
    row.teacher_id = proposal.teacher_id;
    row.options.reserve(proposal.candidates.size());
    for (const auto& id : proposal.candidates) {
      const auto found = teachers.find(id);
      const core::Teacher* teacher = found == teachers.end() ? nullptr : found->second;
      const auto load = loads.find(id);
      // A teacher with 18 periods now and a row of 4 is offered with 22. A second row of 4 also
      // shows 22, because the rows are not added up.
      const std::int64_t total = (load ? *load : 0) + proposal.periods;
      const std::string name = teacher ? teacher->name : id;
      // Without a teacher record or contract hours there is nothing to compare the load with, so
      // the text names only the load, in the plural form that fits it.
      if (teacher && teacher->contract_hours)
        row.options.emplace_back(id, t("assign_teachers.option",
                                       {{"name", name}, {"load", total}, {"contract", *teacher->contract_hours}}));
      else
        row.options.emplace_back(id, tn("assign_teachers.option_free", total, {{"name", name}}));
    }
    // The reason is the last part of a translation key, so a new reason needs a text under
    // "assign_teachers.reason.".
    if (!proposal.reason.empty()) row.problem = t("assign_teachers.reason." + proposal.reason);
    rows.push_back(std::move(row));
  }
  return rows;
}

widgets::ChoiceOptions choice_options(const AssignRow& row) {
  widgets::ChoiceOptions out;
  out.reserve(row.options.size() + 1);
  // The no-teacher option has a value of its own and comes first, so the drop-down holds at least
  // one option even when the row has no candidates.
  out.push_back({std::string(NONE), t("assign_teachers.unassigned")});
  for (const auto& [id, text] : row.options) out.push_back({id, text});
  return out;
}

std::string start_value(const AssignRow& row) { return row.teacher_id.empty() ? std::string(NONE) : row.teacher_id; }

std::string summary(const std::vector<AssignRow>& rows) {
  const auto assigned = std::count_if(rows.begin(), rows.end(), [](const AssignRow& r) { return !r.teacher_id.empty(); });
  return t("assign_teachers.summary",
           {{"assigned", static_cast<std::int64_t>(assigned)}, {"total", static_cast<std::int64_t>(rows.size())}});
}

Answer answer(const std::vector<AssignRow>& rows, const std::map<Key, std::optional<std::string>>& values) {
  Answer out;
  for (const auto& row : rows) {
    const auto value = values.find(row.key);
    // The order of the tests matters: the entry must exist and hold a value before it is compared
    // with NONE.
    const bool none = value == values.end() || !value->second || *value->second == NONE;
    // Each row key gets an entry, also when no teacher was chosen, so a caller can tell an emptied
    // row from one that was not in the dialog.
    out[row.key] = none ? std::string() : *value->second;
  }
  return out;
}

}  // namespace ui::views::assign_teachers
