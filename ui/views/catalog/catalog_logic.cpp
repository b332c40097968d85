/*
 * Turns school data into what a catalog screen displays, without touching a widget. A roster fill
 * takes the sheet's records from entities(), passes each one's id and texts through
 * RowAdmission::admit, which searches them with matches(), and orders rows by sort_key(). The
 * query has to go through fold_query() first, since matches() folds the cells but not the query.
 * The only state kept between calls is the two constant lookup maps and, per admission object, the
 * ids already taken and their count.
 */
#include "ui/views/catalog/catalog_logic.hpp"

#include <algorithm>

#include "core/base/text.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/palette.hpp"
#include "ui/matrix/canvas_grid_logic.hpp"
#include "ui/matrix/view_logic.hpp"

namespace ui::views::catalog {

namespace edits = core::catalog_edits;

const core::OrderedMap<std::string, std::string>& EXPORT_KIND() {
  // Built once, on the first call, and alive until the program ends, so callers may keep the
  // returned reference.
  static const core::OrderedMap<std::string, std::string> kinds = [] {
    core::OrderedMap<std::string, std::string> m;
    m.insert_or_assign(std::string(edits::ROOMS), "room");
    m.insert_or_assign(std::string(edits::TEACHERS), "teacher");
    m.insert_or_assign(std::string(edits::SECTIONS), "grade");
    return m;
  }();
  return kinds;
}

const core::OrderedMap<std::string, std::string>& MATRIX_VIEW() {
  namespace vm = matrix::view_logic;
  static const core::OrderedMap<std::string, std::string> views = [] {
    core::OrderedMap<std::string, std::string> m;
    m.insert_or_assign(std::string(edits::ROOMS), std::string(vm::BY_CLASSROOM));
    m.insert_or_assign(std::string(edits::TEACHERS), std::string(vm::BY_TEACHER));
    m.insert_or_assign(std::string(edits::SECTIONS), std::string(vm::BY_GRADE));
    return m;
  }();
  return views;
}

// The ending brings its own dot: "classrooms" with ".title" gives "catalog.classrooms.title".
std::string view_key(std::string_view name, std::string_view ending) {
  std::string key = "catalog.";
  key += name;
  key += ending;
  return key;
}

// ---- entities -----------------------------------------------------------------------------------

const std::string& entity_id(const Entity& entity) {
  // The explicit reference return type matters: a deduced one would copy the id, and the function
  // would return a reference to a dead temporary.
  return std::visit([](const auto& record) -> const std::string& { return record->id; }, entity);
}

std::optional<std::string> entity_name(const Entity& entity) {
  // Settled before the visit, so a section answers none whatever members its record has.
  if (std::holds_alternative<core::Ref<core::Section>>(entity)) return std::nullopt;
  return std::visit(
      [](const auto& record) -> std::optional<std::string> {
        // The test is made at compile time for each record type, so a type without the member
        // still compiles and yields none.
        if constexpr (requires { record->name; }) return record->name;
        return std::nullopt;
      },
      entity);
}

std::optional<std::string> entity_abbreviation(const Entity& entity) {
  return std::visit(
      [](const auto& record) -> std::optional<std::string> {
        if constexpr (requires { record->abbreviation; }) return record->abbreviation;
        return std::nullopt;
      },
      entity);
}

namespace {

template <class T>
void append(std::vector<Entity>& out, const std::vector<core::Ref<T>>& records) {
  out.reserve(records.size());
  for (const auto& record : records) out.emplace_back(record);
}

}  // namespace

std::vector<Entity> entities(const core::SchoolData* data, std::string_view sheet) {
  std::vector<Entity> out;
  if (!data) return out;
  if (sheet == edits::ROOMS) append(out, data->rooms);
  else if (sheet == edits::SUBJECTS) append(out, data->subjects);
  else if (sheet == edits::TEACHERS) append(out, data->teachers);
  else if (sheet == edits::SECTIONS) append(out, data->sections);
  return out;
}

SlotTexts closed_slots(const core::SchoolData& data, std::string_view sheet, const Entity& entity) {
  std::optional<core::Level> level;
  // Both the sheet and the held type must say section; on a mismatch the level stays unset and
  // only school-wide blocks apply.
  if (sheet == edits::SECTIONS)
    if (const auto* section = std::get_if<core::Ref<core::Section>>(&entity)) level = (*section)->level;
  const auto blocks = level ? core::school_blocks::for_level(data, level) : core::school_blocks::school_wide(data);
  SlotTexts out;
  for (const auto& [slot, block] : blocks)
    out.insert_or_assign(slot, matrix::canvas_grid_logic::closed_text(block.scope, block.reason));
  return out;
}

std::pair<std::string, std::string> preview_texts(const Entity& entity) {
  return {entity_abbreviation(entity).value_or(std::string()), std::string()};
}

std::pair<std::string, std::string> field_hint(const Field& field) {
  return {field.hint.empty() ? std::string() : core::i18n::t(field.hint), palette::TOKENS.text_muted};
}

std::string new_id(const core::excel_io::LoadResult& result, std::string_view sheet) {
  return edits::suggest_id(result, sheet);
}

// ---- search and sort ----------------------------------------------------------------------------

std::string fold_query(std::string_view search_text) {
  // Apart from the strip, these are the steps matches() applies to each cell, in the same order;
  // changing one side alone would make equal texts miss each other.
  return core::text::casefold(core::text::as_read(core::text::strip(search_text)));
}

bool matches(std::string_view folded_query, const std::vector<std::string>& cells) {
  if (folded_query.empty()) return true;
  // Cells are searched one at a time, so a query never matches across two of them: "ab" does not
  // find the cells "a" and "b".
  for (const auto& cell : cells)
    if (core::text::casefold(core::text::as_read(cell)).find(folded_query) != std::string::npos) return true;
  return false;
}

widgets::tree_sort::TextKey sort_key(const std::vector<std::string>* full, const std::string& row_id,
                                     const std::string& column, const std::vector<Col>& columns) {
  if (column == "#0") {
    // Plain case-insensitive text: the same rank for every row, no numbers.
    widgets::tree_sort::TextKey key;
    key.rank = 0;
    // The row id stands in only when there are no texts; a first text that is present but empty
    // sorts as empty.
    key.folded = core::text::casefold(core::text::as_read(full && !full->empty() ? full->front() : row_id));
    return key;
  }
  std::string text;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].key != column) continue;
    // Entry 0 is the first cell, so column i reads entry i + 1: the column at index 2 needs at
    // least four texts. A short row or an unknown column leaves the text empty.
    if (full && full->size() > i + 1) text = (*full)[i + 1];
    break;
  }
  return widgets::tree_sort::text_key(text);
}

// ---- filling the roster -------------------------------------------------------------------------

RowAdmission::Verdict RowAdmission::admit(const std::string& id, const std::vector<std::string>& texts) {
  // Searching comes before the id is recorded, so a row that fails the query does not block a
  // later, matching one with the same id.
  if (!query_.empty()) {
    std::vector<std::string> cells;
    cells.reserve(texts.size() + 1);
    cells.push_back(id);
    cells.insert(cells.end(), texts.begin(), texts.end());
    if (!matches(query_, cells)) return Verdict::NoMatch;
  }
  if (id.empty()) return Verdict::EmptyId;
  // The insertion both tests and records the id, which keeps the count equal to the number of
  // distinct ids admitted.
  if (!ids_.insert(id).second) return Verdict::Duplicate;
  ++shown_;
  return Verdict::Admitted;
}

bool shows_first_hint(std::size_t total, bool project_open) { return total == 0 && project_open; }

Focus keep_focus(const std::optional<std::string>& focus_key, const std::vector<std::string>& visible,
                 const std::optional<std::string>& list_focused) {
  if (!focus_key || std::find(visible.begin(), visible.end(), *focus_key) == visible.end()) return {};
  // A list without focus also differs from the key, so it is told to select. With key "a" visible,
  // a list focused on "b" must move, one on "a" need not.
  return {focus_key, focus_key != list_focused};
}

}  // namespace ui::views::catalog
