/*
 * Turns an audit finding into what the triage table needs without touching a widget: cell texts,
 * the action behind a fix cell, the labels of a choice list, and pixel measures. Values pass
 * through one conversion, so a current value and a proposed one read alike. The functions keep no
 * state of their own; texts come from the translation lookup at the time of the call, so the table
 * must ask again after a language change.
 */
#include "ui/views/import_audit/triage_table_logic.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/base/numbers.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/i18n/message_format.hpp"
#include "core/school/short_names.hpp"
#include "core/workbook/workbook_fixes.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::triage_table {

namespace at = core::audit_types;
using core::i18n::t;
using palette::px;

namespace {

// A finding's value as a message parameter, converted as the finding's own parameters are.
core::ParamValue param_of(const at::Value& value) {
  // The resolver works on a whole parameter object, so the value goes in under a key of our own
  // and is read back under the same key.
  at::Value wrapper = at::Value::object();
  wrapper["value"] = value;
  const core::Params params = at::resolve_params(wrapper, [](std::string_view, const core::Params&) { return std::string(); });
  const core::ParamValue* found = params.find("value");
  return found ? *found : core::ParamValue();
}

bool is_one_of(std::string_view kind, const auto& kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

std::string row_id(std::size_t index) { return "issue" + std::to_string(index); }

std::string value_text(const at::Value& value) {
  if (value.is_null()) return {};
  return core::message_format::to_text(param_of(value));
}

std::string location_text(const at::AuditIssue& issue) {
  if (!issue.sheet) return t("audit_view.location_workbook");
  std::string name = *issue.sheet;
  if (issue.params.is_object() && issue.params.contains("sheet_name")) name = value_text(issue.params["sheet_name"]);
  if (!issue.row) return name;
  return t("audit_view.location_row", {{"sheet_name", name}, {"row", *issue.row}});
}

std::string fix_text(const at::AuditIssue& issue) {
  // This test must come first: the lines below dereference the fix and rely on it having turned
  // down a finding without one.
  if (!core::workbook_fixes::can_fix(issue)) return t("audit_view.fix.none");
  const std::string& kind = issue.fix->kind;
  if (kind == at::FIX_ACCEPT || kind == at::FIX_SUGGEST)
    return t("audit_view.fix.apply_value", {{"value", param_of(issue.fix->value)}});
  return t("audit_view.fix." + kind);
}

std::array<std::string, 6> row_texts(const at::AuditIssue& issue) {
  return {t("audit.severity." + issue.severity), issue.code,         location_text(issue),
          at::render(issue),                     value_text(issue.current_value), fix_text(issue)};
}

FixAction fix_action(const at::AuditIssue& issue, bool enabled) {
  if (!enabled || !core::workbook_fixes::can_fix(issue)) return FixAction::None;
  const std::string& kind = issue.fix->kind;
  // Button kinds are matched first, then the choice; any other fixable kind falls through to the
  // text entry.
  if (is_one_of(kind, core::workbook_fixes::BUTTON_FIXES)) return FixAction::ApplyNow;
  return kind == at::FIX_CHOOSE ? FixAction::Choose : FixAction::Edit;
}

// The result keeps the order and number of the options, because the table turns the chosen list
// position back into an option by index.
std::vector<std::string> choice_labels(const at::AuditIssue& issue, const core::SchoolData* data) {
  if (!issue.fix) return {};
  const std::vector<std::string>& options = issue.fix->options;
  if (!data) return options;
  // Each list's names by id; the options are ids of one list, the one that knows most of them.
  std::vector<std::unordered_map<std::string, std::string>> lists(4);
  for (const auto& r : data->rooms) lists[0].emplace(r->id, r->name);
  for (const auto& te : data->teachers) lists[1].emplace(te->id, te->name);
  for (const auto& su : data->subjects) lists[2].emplace(su->id, su->name);
  for (const auto& se : data->sections) lists[3].emplace(se->id, core::short_names::label(*se));
  const std::unordered_map<std::string, std::string>* names = nullptr;
  std::size_t best = 0;
  for (const auto& list : lists) {
    const auto known = static_cast<std::size_t>(
        std::count_if(options.begin(), options.end(), [&list](const std::string& o) { return list.count(o) > 0; }));
    // The strict comparison lets the earlier list win a tie, in the order rooms, teachers,
    // subjects, sections. If no list knows an option, names stays null and the options show as
    // they are.
    if (known > best) {
      best = known;
      names = &list;
    }
  }
  std::vector<std::string> labels;
  labels.reserve(options.size());
  for (const std::string& option : options) {
    const std::string* name = nullptr;
    if (names)
      if (const auto it = names->find(option); it != names->end() && !core::text::strip(it->second).empty())
        name = &it->second;
    labels.push_back(name ? *name : option);
  }
  // Labels are counted ignoring case, so "Lab" and "lab" count as two of the same and both get
  // their id added. A label that is still its bare option is left alone.
  std::unordered_map<std::string, int> seen;
  for (const std::string& label : labels) ++seen[core::text::casefold(label)];
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i] != options[i] && seen[core::text::casefold(labels[i])] > 1)
      labels[i] = t("audit_view.fix.choice_with_id", {{"name", labels[i]}, {"id", options[i]}});
  return labels;
}

bool commit_accepts(std::string_view text) { return !core::text::strip(text).empty(); }

int editor_width(int cell_width) { return std::max(cell_width, px(EDITOR_MIN_WIDTH)); }

// With a scale of 1, three lines at a linespace of 16 give 24 + 2 * 16 = 56.
int row_height(int lines, int linespace) { return px(ROW_HEIGHT) + std::max(0, lines - 1) * std::max(0, linespace); }

int visible_rows(int height, std::optional<int> first_row_top, int row) {
  if (row <= 0) row = px(ROW_HEIGHT);
  const int top = first_row_top.value_or(px(ROW_HEIGHT));
  // A height of 100 with top and row at 24 gives 76 / 24, so 3 rows. A tree shorter than its top
  // offset gives a negative quotient, which is raised to 0.
  return static_cast<int>(std::max<std::int64_t>(0, core::numbers::floor_div(height - top, row)));
}

}  // namespace ui::views::triage_table
