#include "ui/views/catalog/catalog_commands_logic.hpp"

#include <algorithm>

#include "core/base/text.hpp"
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
    // would change in it (a line break written in a spreadsheet, which the field shows as a blank)
    // until the user changes the text.
    if (in.typed == catalog_inspector::entry_text(in.stored) || in.typed == catalog_inspector::value_text(in.stored))
      return {CommitKind::NoChange};
    if (in.problem && in.problem->severity == rules::ERROR)
      return {.kind = CommitKind::Refuse, .restore = in.problem->key == rules::CELL_LIMIT_RULE};
    value = rules::parse(in.sheet, field.column, in.typed);
    // Blanks or invisible characters round the text as shown are no edit either: the stored value
    // keeps its breaks, and the field shows it again.
    if (value == rules::parse(in.sheet, field.column, catalog_inspector::entry_text(in.stored)))
      return {.kind = CommitKind::NoChange, .restore = true};
  } else if (color_kind(field.kind)) {
    if (in.picked && !in.picked->empty()) value = rules::parse(in.sheet, field.column, *in.picked);
  } else if (in.picked && !in.picked->empty()) {
    value = *in.picked;
  }
  // A typed text that stores as the value held (blanks or invisible characters round it): the field
  // shows what is stored, so that what is typed after it is not added to text that is not there.
  if (value == in.stored) return {.kind = CommitKind::NoChange, .restore = text_kind(field.kind)};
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

Problem quoted_short(Problem problem) {
  for (const char* name : {"value", "other", "shown"}) {
    const core::ParamValue* quoted = problem.params.find(name);
    if (!quoted || !quoted->is_text() || core::text::length(quoted->as_text()) <= QUOTED_MOST) continue;
    problem.params.set(name, core::text::left(quoted->as_text(), QUOTED_MOST) + t("format.ellipsis"));
  }
  return problem;
}

std::vector<Problem> possible_problems(std::string_view sheet, std::string_view column) {
  const auto& spec = core::excel_schema::sheet(sheet);
  const auto& col = spec.column(column);
  const auto make = [](std::string_view severity, std::string_view name, core::Params params = {}) {
    return Problem{std::string(severity), "catalog.rule." + std::string(name), std::move(params)};
  };
  // A quoted text as wide as one of its length gets: capitals.
  const std::string quoted(QUOTED_MOST, 'M');
  // A pasted text may be millions of characters long.
  std::vector<Problem> out{make(rules::ERROR, "cell_limit",
                                {{"maximum", static_cast<std::int64_t>(rules::CELL_LIMIT)},
                                 {"count", std::int64_t{99'999'999}}})};
  if (col.required) out.push_back(make(rules::ERROR, "required"));
  if (col.type == core::excel_schema::ColumnType::INTEGER) {
    out.push_back(make(rules::ERROR, "integer"));
    out.push_back(make(rules::ERROR, "out_of_range"));
    if (col.minimum) out.push_back(make(rules::ERROR, "minimum", {{"minimum", *col.minimum}}));
    if (col.maximum) out.push_back(make(rules::ERROR, "maximum", {{"maximum", *col.maximum}}));
  }
  if (col.type == core::excel_schema::ColumnType::HEX) out.push_back(make(rules::ERROR, "hex"));
  if (spec.pk && column == *spec.pk) {
    out.push_back(make(rules::ERROR, "reserved_id", {{"value", quoted}}));
    out.push_back(make(rules::ERROR, "invisible_id"));
    out.push_back(make(rules::ERROR, "duplicate_id", {{"value", quoted}}));
    out.push_back(make(rules::ERROR, "case_id", {{"other", quoted}}));
    out.push_back(make(rules::ERROR, "alike_id", {{"other", quoted}}));
  }
  if (col.max_length)
    out.push_back(make(rules::WARNING, "too_long",
                       {{"maximum", *col.max_length},
                        {"shown", std::string(std::min<std::size_t>(QUOTED_MOST, static_cast<std::size_t>(*col.max_length)), 'M')}}));
  if (column == "abbreviation") out.push_back(make(rules::WARNING, "duplicate_abbreviation", {{"value", quoted}}));
  return out;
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
