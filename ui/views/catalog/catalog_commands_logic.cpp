#include "ui/views/catalog/catalog_commands_logic.hpp"

#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "ui/look/palette.hpp"
#include "ui/views/catalog/catalog_inspector_logic.hpp"

namespace ui::views::catalog_commands {

namespace rules = core::catalog_rules;
using core::i18n::t;
using core::i18n::tn;

namespace {

bool text_kind(std::string_view kind) { return kind == catalog::TEXT || kind == catalog::INTEGER; }

bool color_kind(std::string_view kind) {
  for (std::string_view k : catalog::COLOR_KINDS)
    if (k == kind) return true;
  return false;
}

bool is_none(const core::FieldValue& value) { return std::holds_alternative<std::monostate>(value); }

}  // namespace

bool is_key_column(std::string_view sheet, std::string_view column) {
  const auto& spec = core::excel_schema::sheet(sheet);
  return spec.pk && *spec.pk == column;
}

CommitDecision decide_commit(const CommitInput& in) {
  const Field& field = *in.field;
  core::FieldValue value;
  if (text_kind(field.kind)) {
    // The text the field was loaded with is no edit: a stored value keeps what the one-line rule
    // would change in it (a line break written in a spreadsheet) until the user changes the text.
    if (in.typed == catalog_inspector::value_text(in.stored)) return {CommitKind::NoChange};
    if (in.problem && in.problem->severity == rules::ERROR)
      return {.kind = CommitKind::Refuse, .restore = in.problem->key == rules::CELL_LIMIT_RULE};
    value = rules::parse(in.sheet, field.column, in.typed);
  } else if (color_kind(field.kind)) {
    if (in.picked && !in.picked->empty()) value = rules::parse(in.sheet, field.column, *in.picked);
  } else if (in.picked && !in.picked->empty()) {
    value = *in.picked;
  }
  if (value == in.stored) return {CommitKind::NoChange};
  if (is_none(in.stored) && !field.default_.empty() && value == rules::parse(in.sheet, field.column, field.default_))
    return {CommitKind::NoChange};
  if (is_key_column(in.sheet, field.column)) {
    // A key is never cleared: the check refuses an empty key before this point.
    if (is_none(value)) return {CommitKind::Refuse};
    return {CommitKind::Rename, {}, catalog_inspector::value_text(value)};
  }
  return {CommitKind::Set, value};
}

std::vector<std::string> others(std::string_view sheet, std::string_view column,
                                const std::optional<std::string>& selected_id, const std::vector<std::string>& ids,
                                const std::vector<catalog::Entity>& entities) {
  std::vector<std::string> out;
  if (is_key_column(sheet, column)) {
    for (const std::string& id : ids)
      if (id != selected_id) out.push_back(id);
  } else if (column == "abbreviation") {
    for (const catalog::Entity& entity : entities)
      if (catalog::entity_id(entity) != selected_id) out.push_back(catalog::entity_abbreviation(entity).value_or(""));
  }
  return out;
}

Hint hint_of(const std::optional<Problem>& problem, const std::pair<std::string, std::string>& standing) {
  if (!problem) return {standing.first, standing.second};
  const auto& tokens = palette::TOKENS;
  return {t(problem->key, problem->params), problem->severity == rules::ERROR ? tokens.danger : tokens.warning};
}

std::string id_problem(std::string_view sheet, std::string_view text, const std::vector<std::string>& ids,
                       const std::optional<std::string>& selected_id) {
  const auto& spec = core::excel_schema::sheet(sheet);
  const std::string key(spec.pk.value_or(""));
  const std::optional<Problem> problem = rules::check(sheet, key, text, others(sheet, key, selected_id, ids, {}));
  if (!problem || problem->severity != rules::ERROR) return {};
  return t(problem->key, problem->params);
}

std::vector<std::string> rename_lines(const std::string& old_id, const std::string& new_id,
                                      const core::OrderedMap<std::string, std::int64_t>& counts,
                                      const core::OrderedMap<std::string, std::string>& titles) {
  std::vector<std::string> lines{t("catalog.rename.intro", {{"old", old_id}, {"new", new_id}})};
  for (const auto& [sheet, count] : counts) {
    const std::string* title = titles.find(sheet);
    lines.push_back(tn("catalog.rename.rows", count, {{"sheet", title ? *title : sheet}}));
  }
  return lines;
}

}  // namespace ui::views::catalog_commands
