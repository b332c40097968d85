#include "ui/views/import_audit/triage_table_logic.hpp"

#include <algorithm>

#include "core/base/numbers.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/i18n/message_format.hpp"
#include "core/workbook/workbook_fixes.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::triage_table {

namespace at = core::audit_types;
using core::i18n::t;
using palette::px;

namespace {

// A finding's value as a message parameter, converted as the finding's own parameters are.
core::ParamValue param_of(const at::Value& value) {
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
  if (is_one_of(kind, core::workbook_fixes::BUTTON_FIXES)) return FixAction::ApplyNow;
  return kind == at::FIX_CHOOSE ? FixAction::Choose : FixAction::Edit;
}

bool commit_accepts(std::string_view text) { return !core::text::strip(text).empty(); }

int editor_width(int cell_width) { return std::max(cell_width, px(EDITOR_MIN_WIDTH)); }

int visible_rows(int height, std::optional<int> first_row_top) {
  const int top = first_row_top.value_or(px(ROW_HEIGHT));
  return static_cast<int>(std::max<std::int64_t>(0, core::numbers::floor_div(height - top, px(ROW_HEIGHT))));
}

}  // namespace ui::views::triage_table
