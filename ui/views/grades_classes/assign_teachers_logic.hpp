#pragma once
// What the assign-teachers dialog shows and answers, without a display: one row per proposal of the
// teacher-proposal service (the label, the proposed teacher, every able teacher with the load the
// row would give them, and why nobody was proposed), the summary line, the answer the dialog gives
// for its choices (core::teacher_assign keeps the teachers it may write).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/teacher_assign.hpp"
#include "core/school/models.hpp"
#include "ui/widgets/choice_logic.hpp"

namespace ui::views::assign_teachers {

// The value of the no-teacher option that heads every row's choices.
inline constexpr std::string_view NONE = "__none__";
// Rows the list shows at once; more rows scroll.
inline constexpr int VISIBLE = 12;
// Height of one row, in design pixels.
inline constexpr int ROW_HEIGHT = 32;

// (section id, subject id) of a row.
using Key = core::teacher_assign::Pair;

// One row of the dialog.
struct AssignRow {
  Key key;
  std::string label;
  std::string teacher_id;                                    // the proposed teacher, "" for none
  std::vector<std::pair<std::string, std::string>> options;  // (teacher id, text), in the order shown
  std::string problem{};  // shown in the danger colour behind the choice when not empty

  bool operator==(const AssignRow&) const = default;
};

// The dialog's answer: one teacher id per row key, "" for a row left without a teacher.
using Answer = std::map<Key, std::string>;

// The label a row gives its section (the class editor's grade label).
using GradeLabel = std::function<std::string(const std::string& section_id)>;

// One row per proposal, in the proposals' order. Each able teacher is offered with its current
// load (`loads`, absent counts 0) plus the row's periods, and its contract when it has one; what
// other rows propose is not counted. A proposal without a teacher gives its reason as the problem.
std::vector<AssignRow> assign_rows(const core::SchoolData& data,
                                   const std::vector<core::teacher_assign::Proposal>& proposals,
                                   const core::catalog_stats::Counts& loads, const GradeLabel& grade_label);

// The choices of a row: the no-teacher option, then the row's options.
widgets::ChoiceOptions choice_options(const AssignRow& row);
// The value a row's choice starts on: its proposed teacher, else NONE.
std::string start_value(const AssignRow& row);
// The summary line: rows with a proposed teacher among all rows.
std::string summary(const std::vector<AssignRow>& rows);
// The answer for the values of the rows' choices (a missing or NONE value answers "").
Answer answer(const std::vector<AssignRow>& rows, const std::map<Key, std::optional<std::string>>& values);

}  // namespace ui::views::assign_teachers
