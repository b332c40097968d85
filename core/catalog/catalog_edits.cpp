/*
 * Turns catalogue changes (fields, rows, ids, deletions, settings, blocked slots) into lists of
 * raw workbook edits, leaving the read workbook as it is. Rows are found by the id text of their
 * key cell, and Columns turns column keys into positions, emitting the edits that create a missing
 * sheet or column ahead of the cells that use them. Calls whose edits go into one batch share a
 * ColumnPlan, which remembers what earlier calls added. References between sheets drive renaming
 * and deletion. A deletion is worked out twice by the same rules, as edits in delete_entity and as
 * an in-memory school in deleted_school, so a change to one needs the same change in the other.
 * The refusal functions at the end of that path answer why a change cannot be made, without
 * producing edits.
 */
#include "core/catalog/catalog_edits.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <type_traits>

#include "core/base/text.hpp"
#include "core/catalog/catalog_rules.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/problem.hpp"
#include "core/workbook/excel_values.hpp"

namespace core::catalog_edits {

namespace {

namespace schema = excel_schema;
using workbook_fixes::RowCells;

// A cell value that is neither text nor a whole number becomes an empty value, which blanks the
// cell when written.
xlsx::Value to_value(const excel_values::CellValue& cell) {
  if (const auto* s = std::get_if<std::string>(&cell)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&cell)) return *i;
  return {};
}

RawEdit set_cell(const std::string& title, std::int64_t row, std::int64_t column, xlsx::Value value) {
  return RawEdit{std::string(workbook_fixes::SET_CELL), title, row, column, std::move(value)};
}

// Null when the workbook as read has no such sheet; callers take that as "no rows" or "sheet still
// to be created".
const SheetSource* find_source(const LoadResult& result, std::string_view sheet_key) {
  return result.source.sheets.find(std::string(sheet_key));
}

// The table is built on the first call and not changed afterwards, so the returned reference stays
// valid for the whole run. A sheet whose spec has no key column throws std::out_of_range.
const std::string& pk_of(std::string_view sheet_key) {
  static const std::map<std::string, std::string, std::less<>> keys = [] {
    std::map<std::string, std::string, std::less<>> out;
    for (const auto& spec : schema::SHEETS)
      if (spec.pk) out.emplace(std::string(spec.key), std::string(*spec.pk));
    return out;
  }();
  schema::sheet(sheet_key);  // an unknown sheet is a programming error
  const auto it = keys.find(sheet_key);
  if (it == keys.end()) throw std::out_of_range("sheet without a key column: " + std::string(sheet_key));
  return it->second;
}

// Reads the raw cell and not the parsed value, so ids are compared as they stand in the sheet,
// even on a row that built no record. A missing cell gives an empty text.
std::string cell_id(const RowSource& row, const std::string& column) {
  const std::optional<xlsx::Value> raw = row.raw.find(column);
  return raw ? id_text(*raw) : std::string();
}

// A fresh layout of one sheet from the workbook as read.
SheetColumns layout(const LoadResult& result, std::string_view sheet_key, const ExcelAliases& aliases) {
  const schema::SheetSpec& spec = schema::sheet(sheet_key);
  SheetColumns out;
  out.key = std::string(sheet_key);
  if (const SheetSource* source = find_source(result, sheet_key)) {
    out.title = source->title;
    out.positions = source->columns;
    out.last_row = source->last_row;
    // The next free column lies past both the sheet's last used column and the last recognised
    // one, so a new column never lands on a column whose header was not recognised. With
    // last_column 7 and known columns up to 5, next is 8.
    std::int64_t last = source->last_column;
    for (const auto& [key, column] : source->columns) last = std::max(last, column);
    out.next = last + 1;
    return out;
  }
  // A missing sheet is laid out as it will be created: the schema's columns from 1 on in schema
  // order, and row 1 taken by the headers, so the first data row becomes row 2.
  out.exists = false;
  out.title = aliases.sheets.alias(sheet_key, result.source.language);
  std::int64_t position = 0;
  for (const auto& column : spec.columns) out.positions.insert(std::string(column.key), ++position);
  out.last_row = 1;
  out.next = position + 1;
  return out;
}

// The items of an identifier-list field of the record a row built; none without a record.
std::vector<std::string> list_items(const RowSource& row, std::string_view attribute) {
  return std::visit(
      [&](const auto& entity) -> std::vector<std::string> {
        // A row without a record holds std::monostate, which has neither a null test nor fields,
        // so this branch must be settled at compile time.
        if constexpr (std::is_same_v<std::decay_t<decltype(entity)>, std::monostate>) {
          return {};
        } else {
          if (!entity) return {};
          const auto field = get_field(*entity, attribute);
          if (!field) return {};
          if (const auto* items = std::get_if<std::vector<std::string>>(&*field)) return *items;
          return {};
        }
      },
      row.entity);
}

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

}  // namespace

// None for a sheet whose entities have no availability rows of their own; callers use that to skip
// or refuse availability work.
std::optional<EntityType> entity_type(std::string_view sheet_key) {
  for (const auto& [key, type] : ENTITY_TYPE)
    if (key == sheet_key) return type;
  return std::nullopt;
}

// ---- rows and identifiers -------------------------------------------------------------------------

const schema::ColumnSpec& spec_column(std::string_view sheet_key, std::string_view column_key) {
  return schema::sheet(sheet_key).column(column_key);
}

std::vector<const RowSource*> data_rows(const LoadResult& result, std::string_view sheet_key) {
  const SheetSource* source = find_source(result, sheet_key);
  return source ? source->data_rows() : std::vector<const RowSource*>{};
}

std::string id_text(const xlsx::Value& raw) { return excel_values::parse_text(raw); }

// A scan in row order, so of two rows with the same id the first one is found and edited. Null
// when no row has the id.
const RowSource* row_of(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id) {
  const std::string& pk = pk_of(sheet_key);
  for (const RowSource* row : data_rows(result, sheet_key))
    if (cell_id(*row, pk) == entity_id) return row;
  return nullptr;
}

// Blank keys are left out, but an id written on two rows appears twice; suggest_id folds these
// into a set.
std::vector<std::string> ids(const LoadResult& result, std::string_view sheet_key) {
  const std::string& pk = pk_of(sheet_key);
  std::vector<std::string> out;
  for (const RowSource* row : data_rows(result, sheet_key)) {
    std::string id = cell_id(*row, pk);
    if (!id.empty()) out.push_back(std::move(id));
  }
  return out;
}

// ---- column addressing ----------------------------------------------------------------------------

const SheetColumns& ColumnPlan::sheet(std::string_view sheet_key) {
  // A sheet is laid out from the workbook on its first request and answered from the plan
  // afterwards, so later calls see the columns and the sheet that committed calls have added.
  const std::string key(sheet_key);
  if (const SheetColumns* found = sheets_.find(key)) return *found;
  sheets_.insert(key, layout(*result_, sheet_key, *aliases_));
  return sheets_.at(key);
}

Columns::Columns(const LoadResult& result, std::string_view sheet_key, const ExcelAliases& aliases, ColumnPlan* plan)
    : result_(&result), aliases_(&aliases), plan_(plan) {
  // Compared by address, not content: positions and row numbers in a plan hold for the very load
  // result it was made from.
  if (plan && &plan->result() != &result) throw std::logic_error("a column plan serves the workbook it was made for");
  // This is a working copy. Columns added through it stay unknown to the plan until commit().
  state_ = plan ? plan->sheet(sheet_key) : layout(result, sheet_key, aliases);
  if (!state_.exists) {
    edits_.push_back(RawEdit{std::string(workbook_fixes::CREATE_SHEET), state_.key});
    // Marked as existing straight away, so that once this state is committed the next Columns on
    // the same plan does not create the sheet a second time.
    state_.exists = true;
  }
}

const std::string& Columns::language() const { return result_->source.language; }

// Gives the position of a column, adding the column when the sheet lacks it. Since that may append
// an edit, callers ask for all their columns first and copy edits() afterwards; a copy taken
// earlier would miss the new header.
std::int64_t Columns::index(std::string_view column_key) {
  spec_column(state_.key, column_key);
  const std::string key(column_key);
  if (const std::int64_t* at = state_.positions.find(key)) return *at;
  // The header goes into row 1 in the workbook's language. The position is remembered below, so
  // asking again for the same key gives the same number and no second edit.
  const std::int64_t at = state_.next++;
  const std::string header = aliases_->column_table(state_.key).alias(column_key, language());
  edits_.push_back(RawEdit{std::string(workbook_fixes::ADD_COLUMN), state_.title, 1, at, xlsx::Value{header}});
  state_.positions.insert(key, at);
  return at;
}

xlsx::Value Columns::cell(std::string_view column_key, const FieldValue& value) const {
  return to_value(excel_values::format_cell(spec_column(state_.key, column_key), value, *aliases_, language()));
}

// Hands the added columns over to the plan. Without this step a later call on the same plan would
// take the same free position for another column, or emit the same header again. Without a plan
// there is nothing to hand over.
void Columns::commit() {
  if (plan_) plan_->sheets_.insert_or_assign(state_.key, state_);
}

// ---- field edits ---------------------------------------------------------------------------------

std::vector<RawEdit> set_field(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                               std::string_view column_key, const FieldValue& value, const ExcelAliases& aliases,
                               ColumnPlan* plan) {
  // The row is looked up before Columns is built, so an unknown id gives no edits at all, not even
  // one that adds the column.
  const RowSource* row = row_of(result, sheet_key, entity_id);
  if (!row) return {};
  Columns columns(result, sheet_key, aliases, plan);
  const std::int64_t column = columns.index(column_key);
  // The column edits come first, so the sheet and the header exist by the time the cell edit
  // addresses them.
  std::vector<RawEdit> out = columns.edits();
  out.push_back(set_cell(columns.title(), row->number, column, columns.cell(column_key, value)));
  columns.commit();
  return out;
}

std::vector<RawEdit> set_field_many(const LoadResult& result, std::string_view sheet_key,
                                    std::string_view column_key, const OrderedMap<std::string, FieldValue>& values_by_id,
                                    const ExcelAliases& aliases, ColumnPlan* plan) {
  Columns columns(result, sheet_key, aliases, plan);
  const std::int64_t column = columns.index(column_key);
  std::vector<RawEdit> out = columns.edits();
  // Ids without a row are passed over in silence. The column itself was requested before this
  // loop, so it is added even if no id matches.
  for (const auto& [id, value] : values_by_id)
    if (const RowSource* row = row_of(result, sheet_key, id))
      out.push_back(set_cell(columns.title(), row->number, column, columns.cell(column_key, value)));
  // An empty list means that no column was added and no cell written, so the plan has nothing to
  // learn.
  if (!out.empty()) columns.commit();
  return out;
}

// ---- new rows and identifiers ----------------------------------------------------------------------

std::vector<RawEdit> add_entity(const LoadResult& result, std::string_view sheet_key,
                                const OrderedMap<std::string, FieldValue>& fields, const ExcelAliases& aliases,
                                std::int64_t offset, ColumnPlan* plan) {
  Columns columns(result, sheet_key, aliases, plan);
  RowCells cells;
  for (const auto& [key, value] : fields) {
    // An unset field is skipped before its column is asked for, so it does not make a missing
    // column appear in the sheet.
    if (std::holds_alternative<std::monostate>(value)) continue;
    const std::int64_t at = columns.index(key);
    cells.emplace_back(at, columns.cell(key, value));
  }
  // Fields arrive in the caller's order and added columns sit at the far right, so the cells are
  // put in ascending column order for the row edit.
  std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<RawEdit> out = columns.edits();
  // Adding a row does not advance last_row, even through a shared plan, so a caller adding several
  // rows in one batch has to count them by offset. With last_row 12, offsets 0 and 1 give rows 13
  // and 14; the same offset twice would write both to one row.
  out.push_back(RawEdit{std::string(workbook_fixes::SET_ROW), columns.title(), columns.last_row() + 1 + offset, 0,
                        std::move(cells)});
  columns.commit();
  return out;
}

namespace {

// The leading part up to and including the first "_", "-" or "."; none when a line feed comes
// first, as a pattern's "." never crosses one.
std::optional<std::string> id_prefix(const std::string& id) {
  // "MAT_12" gives "MAT_" and "LAB-A_3" gives "LAB-", while "1A" has no separator and gives none.
  const std::size_t at = id.find_first_of("_-.\n");
  if (at == std::string::npos || id[at] == '\n') return std::nullopt;
  return id.substr(0, at + 1);
}

// The prefix used while no id of the sheet shows one of its own. Sections get none, so their
// suggestions start as plain numbers. Sheets other than these four throw std::invalid_argument.
std::string_view default_prefix(std::string_view sheet_key) {
  if (sheet_key == SUBJECTS) return "MAT_";
  if (sheet_key == ROOMS) return "AULA_";
  if (sheet_key == TEACHERS) return "DOC_";
  if (sheet_key == SECTIONS) return "";
  throw std::invalid_argument("no identifiers are suggested for the sheet " + std::string(sheet_key));
}

}  // namespace

// Continues the sheet's own naming: the most frequent prefix, then a number one above the count of
// distinct ids, raised until the id is free. With MAT_1, MAT_2 and LAB-1 the prefix is "MAT_" (2
// against 1) and the number starts at 4, giving MAT_4.
std::string suggest_id(const LoadResult& result, std::string_view sheet_key) {
  const std::string fallback(default_prefix(sheet_key));
  const std::vector<std::string> taken_ids = ids(result, sheet_key);
  std::set<std::string> taken;
  std::map<std::string, std::int64_t> counts;  // by code point, so the first of a tie wins below
  for (const auto& id : taken_ids) {
    // Ids are folded on both sides of the test, so an existing "mat_4" also rules out the
    // suggestion "MAT_4".
    taken.insert(text::casefold(id));
    if (auto prefix = id_prefix(id)) ++counts[*prefix];
  }
  std::string prefix = fallback;
  std::int64_t best = 0;
  for (const auto& [candidate, count] : counts)
    if (count > best) {
      best = count;
      prefix = candidate;
    }
  auto number = static_cast<std::int64_t>(taken.size()) + 1;
  while (taken.count(text::casefold(prefix + std::to_string(number)))) ++number;
  return prefix + std::to_string(number);
}

// ---- references and renaming -----------------------------------------------------------------------

std::vector<Reference> references(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id) {
  schema::sheet(sheet_key);
  // Within a table the single-id columns are reported before the list columns, and availability
  // rows come last. A row naming the entity in two columns gives two references, as each cell has
  // to be rewritten on its own; reference_counts folds them back into one row.
  std::vector<Reference> out;
  for (std::string_view table : schema::TABLE_SHEETS) {
    const SheetSource* source = find_source(result, table);
    if (!source) continue;
    const schema::SheetSpec& spec = schema::sheet(table);
    const std::string pk = spec.pk ? std::string(*spec.pk) : std::string();
    const std::vector<const RowSource*> rows = source->data_rows();
    const auto owner = [&](const RowSource& row) { return pk.empty() ? std::string() : cell_id(row, pk); };
    // A column the sheet lacks holds no reference that could be rewritten.
    const auto refers = [&](const schema::ColumnSpec& column, schema::ColumnType type) {
      return column.type == type && column.fk == sheet_key && source->columns.contains(std::string(column.key));
    };
    for (const auto& column : spec.columns) {
      if (!refers(column, schema::ColumnType::FK)) continue;
      const std::string key(column.key);
      for (const RowSource* row : rows)
        if (cell_id(*row, key) == entity_id)
          out.push_back(Reference{std::string(table), row->number, key, column.required, owner(*row)});
    }
    for (const auto& column : spec.columns) {
      if (!refers(column, schema::ColumnType::ID_LIST)) continue;
      for (const RowSource* row : rows) {
        // List items come from the parsed record, so a row that built no record reports no list
        // references. The whole list travels with the reference, because rewriting the cell must
        // keep the other items.
        std::vector<std::string> items = list_items(*row, column.attribute());
        if (std::find(items.begin(), items.end(), entity_id) != items.end())
          out.push_back(Reference{std::string(table), row->number, std::string(column.key), false, owner(*row),
                                  std::move(items)});
      }
    }
  }
  // Availability rows point at an entity by a type and an id together, so both must match: a
  // teacher and a room sharing an id do not catch each other's rows. These references carry no
  // owner.
  if (const auto type = entity_type(sheet_key)) {
    const std::string wanted(to_text(*type));
    for (const RowSource* row : data_rows(result, AVAILABILITY)) {
      const std::optional<FieldValue> read = row->values.find("entity_type");
      const auto* text = read ? std::get_if<std::string>(&*read) : nullptr;
      if (text && *text == wanted && cell_id(*row, "entity_id") == entity_id)
        out.push_back(Reference{std::string(AVAILABILITY), row->number, "entity_id", true, ""});
    }
  }
  return out;
}

// Counts distinct rows for each sheet, not references: a lesson naming a teacher in both of its
// teacher columns counts once.
OrderedMap<std::string, std::int64_t> reference_counts(const std::vector<Reference>& found) {
  OrderedMap<std::string, std::set<std::int64_t>> rows;
  for (const auto& reference : found) rows[reference.sheet].insert(reference.row);
  OrderedMap<std::string, std::int64_t> out;
  for (const auto& [sheet, numbers] : rows) out.insert(sheet, static_cast<std::int64_t>(numbers.size()));
  return out;
}

// The new text of a list cell, with one item replaced or, without a replacement, removed. For the
// list A, B, C, replacing A by B gives "B, C", as the second B is a repeat and dropped; removing A
// gives the same. None when nothing is left, which callers write as an empty cell.
std::optional<std::string> listed(const Reference& reference, std::string_view old,
                                  const std::optional<std::string>& replacement) {
  std::vector<std::optional<std::string>> items;
  for (const auto& item : reference.listed) {
    std::optional<std::string> now = item == old ? replacement : std::optional<std::string>(item);
    if (std::find(items.begin(), items.end(), now) == items.end()) items.push_back(std::move(now));
  }
  std::vector<std::string> kept;
  for (auto& item : items)
    if (item && !item->empty()) kept.push_back(std::move(*item));
  if (kept.empty()) return std::nullopt;
  return join(kept);
}

namespace {

// Where a reference's cell stands in the workbook.
std::pair<const std::string*, std::int64_t> cell_of(const LoadResult& result, const Reference& reference) {
  // Both lookups throw if the sheet or column is absent, so this is meant for references found in
  // this same result. The title pointer points into the result and must not outlive it.
  const SheetSource& source = result.source.sheets.at(reference.sheet);
  return {&source.title, source.columns.at(reference.column)};
}

xlsx::Value optional_cell(const std::optional<std::string>& text) {
  return text ? xlsx::Value{*text} : xlsx::Value{};
}

}  // namespace

std::vector<RawEdit> rename_id(const LoadResult& result, std::string_view sheet_key, std::string_view old,
                               std::string_view new_id, const ExcelAliases& /*aliases*/) {
  const RowSource* row = row_of(result, sheet_key, old);
  // An unknown id, an empty new id and an unchanged one all give no edits. Whether the new id is
  // free is not asked here; that is the task of rename_refusal.
  if (!row || new_id.empty() || new_id == old) return {};
  const SheetSource& own = result.source.sheets.at(std::string(sheet_key));
  const std::string replacement(new_id);
  std::vector<RawEdit> out{set_cell(own.title, row->number, own.columns.at(pk_of(sheet_key)), replacement)};
  // The references are searched by the old id in the workbook as read, which the key edit above
  // has not altered. Single cells take the new id, list cells keep their other items and order.
  for (const Reference& reference : references(result, sheet_key, old)) {
    const auto [title, column] = cell_of(result, reference);
    out.push_back(set_cell(*title, reference.row, column,
                           reference.listed.empty() ? xlsx::Value{replacement}
                                                    : optional_cell(listed(reference, old, replacement))));
  }
  return out;
}

// ---- dependents and deletion ----------------------------------------------------------------------

bool second_group_column(std::string_view column_key) {
  // The columns that describe the second group of a split lesson. A lesson naming an entity in
  // these alone survives a cascade with the cells blanked, whereas a mention in any other column
  // deletes its row.
  return column_key == "aux_teacher_id" || column_key == "aux_subject_id" || column_key == "aux_room_id";
}

namespace {

// The lessons rows a cascade deletes: those naming the entity outside the second group's columns.
std::set<std::int64_t> lesson_rows_deleted(const std::vector<Reference>& found) {
  // A set of rows, since one lesson can name the entity several times: a row naming a teacher as
  // both main and second teacher is in the set through the main column, and a row naming them as
  // second teacher alone is not.
  std::set<std::int64_t> out;
  for (const Reference& reference : found)
    if (reference.sheet == LESSONS && !second_group_column(reference.column)) out.insert(reference.row);
  return out;
}

// Throws the fault of the first split lesson of `after` that split_fault refuses while the lesson it
// was made from (the same record, or the one of the same row as read) was sound.
void refuse_broken_splits(const LoadResult& result, const SchoolData& after) {
  std::map<std::string, std::vector<const Lesson*>> before;  // by id: a repeated id keeps every row
  for (const auto& lesson : result.data.lessons) before[lesson->id].push_back(lesson.get());
  for (const auto& lesson : after.lessons) {
    if (!lesson->is_split) continue;
    std::optional<class_plan::GroupsError> fault = class_plan::split_fault(after, *lesson);
    if (!fault) continue;
    const auto was = before.find(lesson->id);
    // A split that was already faulty before the change does not stand in the way of it; what is
    // refused is a sound lesson that this change would break. With a repeated id one sound row is
    // enough, and a lesson with an id not seen before counts as sound.
    const bool sound_before =
        was == before.end() || std::any_of(was->second.begin(), was->second.end(), [&](const Lesson* old) {
          return !class_plan::split_fault(result.data, *old);
        });
    if (sound_before) throw std::move(*fault);
  }
}

}  // namespace

Dependents dependents(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id) {
  Dependents out;
  std::vector<Reference> found = references(result, sheet_key, entity_id);
  // Worked out before the loop, because the loop moves references out of the list.
  const std::set<std::int64_t> deleted = lesson_rows_deleted(found);
  for (Reference& reference : found) {
    if (reference.sheet == LESSONS) {
      // A lesson whose row the cascade deletes goes under lessons even when the reference at hand
      // is a second-group one; the others lose a cell and go under changed. Each list names a
      // lesson id once, however many of its cells refer to the entity.
      auto& list = deleted.count(reference.row) ? out.lessons : out.changed;
      if (std::find(list.begin(), list.end(), reference.owner) == list.end()) list.push_back(reference.owner);
    } else if (reference.sheet == AVAILABILITY) {
      ++out.availability;
    } else if (reference.required) {
      // Outside lessons and availability, a required cell can be neither blanked nor have its row
      // deleted along, so it blocks the deletion; an optional one is simply blanked.
      out.blocking.push_back(std::move(reference));
    } else {
      out.optional.push_back(std::move(reference));
    }
  }
  return out;
}

// The ways a deletion may go, in the order they are offered. None while something blocks it. With
// no lesson involved there is nothing to hand over, so a plain cascade is the one way. Otherwise
// teachers can be replaced or their lessons deleted, and rooms can be replaced or cleared.
std::vector<std::string_view> modes(std::string_view sheet_key, const Dependents& found) {
  if (!found.safe()) return {};
  if (found.lessons.empty() && found.changed.empty()) return {CASCADE};
  if (sheet_key == TEACHERS) return {REASSIGN, CASCADE};
  if (sheet_key == ROOMS) return {REASSIGN, CLEAR};
  return {CASCADE};
}

std::vector<RawEdit> delete_entity(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                                   const ExcelAliases& /*aliases*/, std::string_view mode,
                                   const std::optional<std::string>& replacement) {
  const RowSource* row = row_of(result, sheet_key, entity_id);
  if (!row) return {};
  const std::vector<std::string_view> allowed = modes(sheet_key, dependents(result, sheet_key, entity_id));
  // A mode that modes() does not offer, or a reassignment without a replacement, yields an empty
  // edit list and not an error; delete_refusal gives the reason in words.
  if (std::find(allowed.begin(), allowed.end(), mode) == allowed.end()) return {};
  const bool reassign = mode == REASSIGN;
  if (reassign && (!replacement || replacement->empty())) return {};
  // Judged on the school as it would be afterwards and before any edit is built, so a deletion
  // that would break a sound split lesson throws and leaves no partial list.
  refuse_broken_splits(result, deleted_school(result, sheet_key, entity_id, mode, replacement));

  // Row numbers to delete, by sheet key. Sets, because several references may condemn the same
  // row, which must be deleted once.
  OrderedMap<std::string, std::set<std::int64_t>> doomed;
  doomed[std::string(sheet_key)].insert(row->number);
  std::vector<RawEdit> cells;
  const std::vector<Reference> found = references(result, sheet_key, entity_id);
  const std::set<std::int64_t> cascaded = lesson_rows_deleted(found);
  for (const Reference& reference : found) {
    if (reference.sheet == AVAILABILITY) {
      doomed[reference.sheet].insert(reference.row);
      continue;
    }
    const auto [title, column] = cell_of(result, reference);
    // Lists are handled ahead of the modes: the item is swapped on a reassignment and taken out in
    // the other modes, and the row stays.
    if (!reference.listed.empty()) {
      const std::optional<std::string> item = reassign ? replacement : std::nullopt;
      cells.push_back(set_cell(*title, reference.row, column, optional_cell(listed(reference, entity_id, item))));
    } else if (reassign) {
      cells.push_back(set_cell(*title, reference.row, column, xlsx::Value{*replacement}));
    } else if (reference.sheet == LESSONS && (mode == CASCADE ? cascaded.count(reference.row) != 0 : reference.required)) {
      // In a cascade these are the rows found by lesson_rows_deleted; in the clearing mode, a
      // lesson goes if the cell that names the entity is a required one.
      doomed[reference.sheet].insert(reference.row);
    } else {
      // What remains is a cell that may stand empty, such as the second teacher of a lesson that
      // is kept.
      cells.push_back(set_cell(*title, reference.row, column, xlsx::Value{}));
    }
  }

  std::vector<RawEdit> out;
  // A row may be condemned by one reference and have a cell rewritten by another. Such a cell edit
  // is dropped, as its row is going away.
  const auto lands_on_doomed = [&](const RawEdit& edit) {
    for (const auto& [key, rows] : doomed)
      if (result.source.sheets.at(key).title == edit.sheet && rows.count(edit.row)) return true;
    return false;
  };
  for (RawEdit& edit : cells)
    if (!lands_on_doomed(edit)) out.push_back(std::move(edit));
  for (const auto& [key, rows] : doomed) {
    const std::string& title = result.source.sheets.at(key).title;
    // Rows go from the bottom up, after all cell edits, so the numbers of the rows still to be
    // handled do not shift. Deleting row 5 before row 9 would leave the old row 9 at number 8.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
      out.push_back(RawEdit{std::string(workbook_fixes::DELETE_ROW), title, *it});
  }
  return out;
}

// The school as delete_entity's edits would leave it, built in memory from the same references.
// The mode is not checked here, and an unknown id gives the school unchanged.
SchoolData deleted_school(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                          std::string_view mode, const std::optional<std::string>& replacement) {
  // The copy shares its records with the loaded data, which is why records can be matched by
  // address below and must not be altered in place.
  SchoolData out = result.data;
  const RowSource* row = row_of(result, sheet_key, entity_id);
  if (!row) return out;
  const bool reassign = mode == REASSIGN;
  // Records by identity: those deleted, and the fields each other one gets (as delete_entity
  // writes the cells; the first reference of a cell wins, as the cell edits are applied in order
  // and a row deleted takes its cell edits with it).
  std::set<const void*> gone{excel_io::entity_address(row->entity)};
  std::map<const void*, std::vector<std::pair<std::string, FieldValue>>> fields;
  const std::vector<Reference> found = references(result, sheet_key, entity_id);
  const std::set<std::int64_t> cascaded = lesson_rows_deleted(found);
  for (const Reference& reference : found) {
    const RowSource* referring = nullptr;
    for (const RowSource& candidate : result.source.sheets.at(reference.sheet).rows)
      if (candidate.number == reference.row) referring = &candidate;
    const void* record = referring ? excel_io::entity_address(referring->entity) : nullptr;
    // A row that was read but built no record has no counterpart in the school, so there is
    // nothing to change here.
    if (!record) continue;
    const std::string field(spec_column(reference.sheet, reference.column).attribute());
    if (reference.sheet == AVAILABILITY) {
      gone.insert(record);
    } else if (!reference.listed.empty()) {
      std::vector<std::string> items;
      for (const auto& item : reference.listed) {
        // An empty text stands for "removed" and is dropped on the next line, together with
        // repeats, so the list comes out as listed() would write it.
        const std::string now = item == entity_id ? (reassign && replacement ? *replacement : std::string()) : item;
        if (!now.empty() && std::find(items.begin(), items.end(), now) == items.end()) items.push_back(now);
      }
      fields[record].emplace_back(field, FieldValue{std::move(items)});
    } else if (reassign) {
      fields[record].emplace_back(field, FieldValue{*replacement});
    } else if (reference.sheet == LESSONS && (mode == CASCADE ? cascaded.count(reference.row) != 0 : reference.required)) {
      gone.insert(record);
    } else {
      fields[record].emplace_back(field, FieldValue{});
    }
  }
  // Drops the deleted records, replaces changed ones with altered copies and keeps all others as
  // the very same objects. rewritten_blocks relies on that: it recognises an untouched lesson by
  // its address.
  const auto rebuild = [&](auto& list) {
    using Record = std::remove_const_t<typename std::decay_t<decltype(list)>::value_type::element_type>;
    std::vector<Ref<Record>> kept;
    kept.reserve(list.size());
    for (const auto& record : list) {
      if (gone.count(record.get())) continue;
      const auto changed = fields.find(record.get());
      if (changed == fields.end()) {
        kept.push_back(record);
        continue;
      }
      Record copy = *record;
      for (const auto& [name, value] : changed->second) core::set_field(copy, name, value);
      kept.push_back(make_ref(std::move(copy)));
    }
    list = std::move(kept);
  };
  // Placements are not rebuilt, so the copy may still hold some whose lesson is gone;
  // placements_lost looks for exactly those.
  rebuild(out.teachers);
  rebuild(out.subjects);
  rebuild(out.rooms);
  rebuild(out.sections);
  rebuild(out.lessons);
  rebuild(out.availability);
  return out;
}

namespace {

// The blocks of the lessons of `after` that are not records of `before` (kept, but rewritten), and
// of those that meet in another room there (a homeroom or a subject's room given to another).
std::set<std::string> rewritten_blocks(const SchoolData& before, const SchoolData& after) {
  std::set<const Lesson*> same;
  for (const auto& lesson : before.lessons) same.insert(lesson.get());
  std::set<std::string> out;
  for (const auto& lesson : after.lessons) {
    // The address alone is not enough: a lesson record can be untouched while its room changes,
    // because the room came from its section or subject. The effective rooms are therefore
    // compared in both schools.
    const bool moved = !same.count(lesson.get()) || before.effective_room_id(*lesson) != after.effective_room_id(*lesson) ||
                       before.effective_aux_room_id(*lesson) != after.effective_aux_room_id(*lesson);
    if (moved)
      for (auto& id : class_plan::blocks(lesson->id, lesson->block_count())) out.insert(std::move(id));
  }
  return out;
}

}  // namespace

std::set<std::string> moved_blocks(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                                   std::string_view mode, const std::optional<std::string>& replacement) {
  if (!row_of(result, sheet_key, entity_id)) return {};
  return rewritten_blocks(result.data, deleted_school(result, sheet_key, entity_id, mode, replacement));
}

std::set<std::string> placements_lost(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                                      std::string_view mode, const std::optional<std::string>& replacement,
                                      const std::set<std::string>& displaced_now) {
  // Placements already displaced today are left out from the start, so the result names what this
  // deletion costs and not what was lost before it.
  std::set<std::string> placed;
  for (const auto& placement : result.data.placements)
    if (!displaced_now.count(placement->block_id)) placed.insert(placement->block_id);
  std::set<std::string> out;
  if (placed.empty() || !row_of(result, sheet_key, entity_id)) return out;
  const SchoolData school = deleted_school(result, sheet_key, entity_id, mode, replacement);
  std::set<std::string> existing;
  for (const auto& block : school.blocks()) existing.insert(block.id);
  // First kind of loss: the block itself no longer exists, because its lesson was deleted.
  for (const auto& id : placed)
    if (!existing.count(id)) out.insert(id);
  const std::set<std::string> last = rewritten_blocks(result.data, school);
  try {
    // Second kind of loss: the block still exists but its placement no longer fits when the
    // timetable is loaded for the new school. If loading throws, the losses of the first kind
    // found above are still returned.
    for (const auto& placement : constraints::load_state(school, std::nullopt, last).displaced)
      if (placed.count(placement->block_id)) out.insert(placement->block_id);
  } catch (const problem::ProblemTooLargeError&) {
    // A school beyond the limits has no timetable to keep a placement on.
  }
  return out;
}

// ---- what the window refuses ------------------------------------------------------------------------

std::optional<Refusal> id_refusal(const LoadResult& result, std::string_view sheet_key, std::string_view id,
                                  const std::optional<std::string>& own) {
  const auto key = excel_schema::sheet(sheet_key).pk;
  if (!key) return std::nullopt;
  std::vector<std::string> others;
  // The entity's own id is taken out of the comparison, so that a rename does not clash with
  // itself. When no own id is given the test holds for every id, and all of them count as taken.
  for (std::string& other : ids(result, sheet_key))
    if (other != own) others.push_back(std::move(other));
  const auto problem = catalog_rules::check(sheet_key, *key, id, others);
  // Findings below the error level do not refuse the id.
  if (!problem || problem->severity != catalog_rules::ERROR) return std::nullopt;
  return Refusal{problem->key, problem->params, std::string(*key)};
}

std::optional<Refusal> rename_refusal(const LoadResult& result, std::string_view sheet_key, std::string_view old,
                                      std::string_view new_id) {
  // Has to be asked first: id_refusal leaves the old id out of the taken ones and so would not see
  // the unchanged id as a clash.
  if (new_id == old) return Refusal{"catalog.refused.same_id", {{"id", std::string(old)}}};
  return id_refusal(result, sheet_key, new_id, std::string(old));
}

std::optional<Refusal> add_refusal(const LoadResult& result, std::string_view sheet_key,
                                   const OrderedMap<std::string, FieldValue>& fields) {
  const excel_schema::SheetSpec& sheet = excel_schema::sheet(sheet_key);
  // Walks the sheet's columns and not the given fields, so a required column that was not given at
  // all is noticed, and the first offending column in schema order is the one reported.
  for (const excel_schema::ColumnSpec& column : sheet.columns) {
    const std::string key(column.key);
    const FieldValue* value = fields.find(key);
    const bool empty = !value || std::holds_alternative<std::monostate>(*value);
    if (empty) {
      if (column.required) return Refusal{"bulk.reason.required", {{"column", key}}, key};
      continue;
    }
    const bool texts = column.type == excel_schema::ColumnType::TEXT || column.type == excel_schema::ColumnType::ID ||
                       column.type == excel_schema::ColumnType::FK || column.type == excel_schema::ColumnType::HEX;
    const auto* text = std::get_if<std::string>(value);
    if (texts && !text) return Refusal{"catalog.refused.not_text", {{"column", key}}, key};
    // Past the check above, a value that is not text belongs to a column of another type, and the
    // text rules do not apply to it.
    if (!text) continue;
    if (sheet.pk && key == *sheet.pk) {
      // The key goes through id_refusal because its check also needs the ids already taken.
      if (auto refused = id_refusal(result, sheet_key, *text)) return refused;
      continue;
    }
    const auto problem = catalog_rules::check(sheet_key, key, *text);
    if (problem && problem->severity == catalog_rules::ERROR) return Refusal{problem->key, problem->params, key};
  }
  return std::nullopt;
}

std::optional<Refusal> delete_refusal(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                                      std::string_view mode, const std::optional<std::string>& replacement) {
  const Dependents found = dependents(result, sheet_key, entity_id);
  if (!found.safe()) {
    // The set names each owner once and in sorted order, while the count below is of references:
    // one owner with two blocking cells gives a count of 2 and a single name.
    std::set<std::string> named;
    for (const Reference& reference : found.blocking) named.insert(reference.owner);
    std::string owners;
    for (const std::string& owner : named) owners += (owners.empty() ? "" : ", ") + owner;
    return Refusal{"catalog.delete.blocking",
                   {{"count", static_cast<std::int64_t>(found.blocking.size())}, {"owners", owners}}};
  }
  const std::vector<std::string_view> allowed = modes(sheet_key, found);
  if (std::find(allowed.begin(), allowed.end(), mode) == allowed.end()) {
    std::string offered;
    for (const std::string_view way : allowed) offered += (offered.empty() ? "" : ", ") + std::string(way);
    return Refusal{"catalog.refused.mode", {{"mode", std::string(mode)}, {"modes", offered}}};
  }
  // The replacement matters to this mode alone; in the others it is not looked at.
  if (mode == REASSIGN) {
    if (!replacement || replacement->empty()) return Refusal{"catalog.refused.no_replacement"};
    if (*replacement == entity_id) return Refusal{"catalog.refused.replacement_itself", {{"id", *replacement}}};
  }
  return std::nullopt;
}

// ---- settings and logo -----------------------------------------------------------------------------

std::vector<RawEdit> set_config(const LoadResult& result, std::string_view key, const FieldValue& value,
                                const ExcelAliases& aliases, std::int64_t offset, ColumnPlan* plan) {
  const schema::ConfigKeySpec& spec = schema::config_key(key);
  const std::string& language = result.source.language;
  // A text that is no whole number cannot be an integer setting (the cell writer would keep it as text).
  if (const auto* typed = std::get_if<std::string>(&value);
      typed && spec.kind == schema::CONFIG_INTEGER && !typed->empty() && !text::parse_int(*typed))
    throw std::invalid_argument("not a whole number for " + std::string(key) + ": " + *typed);
  const xlsx::Value cell = to_value(excel_values::format_config(spec, value, aliases, language));
  const std::string key_text = aliases.config_keys.alias(key, language);

  // A settings sheet whose "key" or "value" header is missing gets it, as saving does.
  Columns columns(result, CONFIG, aliases, plan);
  const std::int64_t key_column = columns.index("key");
  const std::int64_t value_column = columns.index("value");
  std::vector<RawEdit> out = columns.edits();
  // A setting already in the sheet has just its value cell rewritten. One that is missing gets a
  // whole new row with key and value, placed after the last row by offset as in add_entity.
  const std::int64_t* row = find_source(result, CONFIG) ? result.source.config.rows.find(std::string(key)) : nullptr;
  if (row) {
    out.push_back(set_cell(columns.title(), *row, value_column, cell));
  } else {
    RowCells cells{{key_column, xlsx::Value{key_text}}, {value_column, cell}};
    // The value column may stand to the left of the key column, so the two cells are sorted by
    // position.
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.push_back(RawEdit{std::string(workbook_fixes::SET_ROW), columns.title(), columns.last_row() + 1 + offset, 0,
                          std::move(cells)});
  }
  columns.commit();
  return out;
}

std::vector<RawEdit> set_logo(const std::optional<assets::Logo>& logo) {
  // Without a logo the edit carries an empty set of rows for the same asset, so setting and
  // removing share one kind of edit.
  workbook_fixes::AssetRows rows = logo ? assets::to_rows(assets::LOGO, *logo) : workbook_fixes::AssetRows{};
  return {RawEdit{std::string(workbook_fixes::SET_ASSET), std::string(assets::LOGO), 0, 0, std::move(rows)}};
}

// ---- availability ----------------------------------------------------------------------------------

std::vector<std::string> school_days(const SchoolData& data) {
  std::vector<std::string> out;
  for (const auto& day : data.config.school_days) out.emplace_back(day);
  return out;
}

std::vector<std::string> teaching_period_ids(const SchoolData& data) {
  std::vector<std::string> out;
  for (const auto& period : data.ordered_periods())
    if (!period->is_break) out.push_back(period->id);
  return out;
}

// Spreads the owner's availability records over the school's days and teaching periods: a record
// covering several slots gives one entry for each. Breaks and days outside the school week do not
// appear. A sheet without an entity type throws std::invalid_argument.
Blocked blocked_slots(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id) {
  const auto kind = entity_type(sheet_key);
  if (!kind) throw std::invalid_argument("no availability rows belong to the sheet " + std::string(sheet_key));
  const std::vector<std::string> days = school_days(result.data), periods = teaching_period_ids(result.data);
  Blocked out;
  for (const auto& record : result.data.availability) {
    if (record->entity_type != *kind || record->entity_id != entity_id) continue;
    for (const auto& day : days)
      for (const auto& period : periods)
        if (record->covers(day, period)) out.insert(Slot{day, period}, record->reason);
  }
  return out;
}

// Writes blocked slots as few rows, using the wildcard for a whole week, day or period. Reasons
// are treated apart, as a row holds one reason. With days mon, tue and periods 1, 2, blocking mon
// 1, mon 2 and tue 1 for one reason gives (mon, any) and (tue, 1).
std::vector<CompactRow> compact(const Blocked& blocked, const std::vector<std::string>& days,
                                const std::vector<std::string>& periods) {
  const auto position = [](const std::vector<std::string>& list, const std::string& item) -> std::ptrdiff_t {
    const auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : it - list.begin();
  };
  // Reason -> open[day][period], over the positions in `days` and `periods`.
  std::map<std::string, std::vector<std::vector<bool>>> by_reason;
  for (const auto& [slot, reason] : blocked) {
    const auto d = position(days, slot.day), p = position(periods, slot.period_id);
    // A slot whose day or period is not in the given lists has no place in the grid and yields no
    // row.
    if (d < 0 || p < 0) continue;
    auto& open = by_reason[reason];
    if (open.empty()) open.assign(days.size(), std::vector<bool>(periods.size(), false));
    open[static_cast<std::size_t>(d)][static_cast<std::size_t>(p)] = true;
  }
  const std::string any(WILDCARD);
  std::vector<CompactRow> out;
  for (auto& entry : by_reason) {
    const std::string& reason = entry.first;
    auto& open = entry.second;
    const auto day_whole = [&](std::size_t d) {
      // Without periods all_of would be true on an empty row and every day would look whole, hence
      // the extra test.
      return !periods.empty() && std::all_of(open[d].begin(), open[d].end(), [](bool b) { return b; });
    };
    const auto period_whole = [&](std::size_t p) {
      return std::all_of(open.begin(), open.end(), [&](const auto& row) { return static_cast<bool>(row[p]); });
    };
    bool week = !days.empty() && !periods.empty();
    for (std::size_t d = 0; week && d < days.size(); ++d) week = day_whole(d);
    if (week) {
      out.push_back({any, any, reason});
      continue;
    }
    for (std::size_t d = 0; d < days.size(); ++d)
      if (day_whole(d)) {
        out.push_back({days[d], any, reason});
        // Slots already written are cleared so that no later step writes them again. It also means
        // that once one day was whole, no period can be whole any more, so day rows and period
        // rows do not mix within a reason.
        std::fill(open[d].begin(), open[d].end(), false);
      }
    // With a single day, "any day" would say no more than the day's own name, so its slots are
    // left to the last step.
    if (days.size() >= 2)
      for (std::size_t p = 0; p < periods.size(); ++p)
        if (period_whole(p)) {
          out.push_back({any, periods[p], reason});
          for (auto& row : open) row[p] = false;
        }
    for (std::size_t d = 0; d < days.size(); ++d)
      for (std::size_t p = 0; p < periods.size(); ++p)
        if (open[d][p]) out.push_back({days[d], periods[p], reason});
  }
  return out;
}

namespace {

std::string value_text(const RowSource& row, const char* column) {
  const std::optional<FieldValue> value = row.values.find(column);
  const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
  return text ? text::strip(*text) : std::string();
}

// The blocked slots with each day and period named as the school names it where it differs only
// in letter case or blanks around it ("Mon" is the day "mon"); the others as given.
Blocked on_grid_names(const Blocked& blocked, const std::vector<std::string>& days,
                      const std::vector<std::string>& periods) {
  const auto named = [](const std::string& item, const std::vector<std::string>& list) {
    // An exact name wins before the folded comparison, so days or periods differing just in letter
    // case keep their own slots. A name that matches nothing is passed on as it is.
    if (std::find(list.begin(), list.end(), item) != list.end()) return item;
    const std::string folded = text::casefold(text::strip(item));
    for (const std::string& known : list)
      if (text::casefold(known) == folded) return known;
    return item;
  };
  Blocked out;
  for (const auto& [slot, reason] : blocked) {
    const Slot at{slot.day == WILDCARD ? slot.day : named(slot.day, days),
                  slot.period_id == WILDCARD ? slot.period_id : named(slot.period_id, periods)};
    // Two spellings may fall on the same slot, such as "Mon" and "mon"; the first one met keeps
    // its reason.
    if (!out.find(at)) out.insert_or_assign(at, reason);
  }
  return out;
}

}  // namespace

// Replaces the availability rows of the owners with the compact form of their blocked slots. Old
// rows are pooled over all owners and overwritten first; what does not fit is appended, and what
// is left over is deleted. With old rows 4, 7, 9 and two new ones, 4 and 7 are rewritten and 9 is
// deleted; with four new ones the last goes after the sheet's last row.
std::vector<RawEdit> set_blocks_many(const LoadResult& result, const std::vector<Owner>& owners,
                                     const ExcelAliases& aliases, ColumnPlan* plan) {
  const std::vector<std::string> days = school_days(result.data), periods = teaching_period_ids(result.data);
  // Old rows naming a day or period the school does not have are not pooled, so they stay in the
  // sheet untouched.
  const auto on_grid = [&](const std::string& item, const std::vector<std::string>& list) {
    return item == WILDCARD || std::find(list.begin(), list.end(), item) != list.end();
  };
  Columns columns(result, AVAILABILITY, aliases, plan);
  static constexpr std::array<const char*, 5> KEYS{"entity_type", "entity_id", "day", "period_id", "reason"};
  std::array<std::int64_t, 5> at{};
  for (std::size_t i = 0; i < KEYS.size(); ++i) at[i] = columns.index(KEYS[i]);

  std::set<std::int64_t> pooled;  // a set, so an owner listed twice never frees another's row
  std::vector<RowCells> wanted;
  const std::vector<const RowSource*> rows = data_rows(result, AVAILABILITY);
  for (const Owner& owner : owners) {
    const std::string kind(to_text(owner.kind));
    for (const RowSource* row : rows)
      if (value_text(*row, "entity_type") == kind && value_text(*row, "entity_id") == owner.entity_id &&
          on_grid(value_text(*row, "day"), days) && on_grid(value_text(*row, "period_id"), periods))
        pooled.insert(row->number);
    for (const CompactRow& r : compact(on_grid_names(owner.blocked, days, periods), days, periods)) {
      // The owner is matched by entity_id but written as written_id; for a level the latter is its
      // name in the workbook's language.
      RowCells cells{{at[0], columns.cell("entity_type", FieldValue{kind})},
                     {at[1], xlsx::Value{owner.written_id}},
                     {at[2], columns.cell("day", FieldValue{r.day})},
                     {at[3], xlsx::Value{r.period_id}},
                     {at[4], r.reason.empty() ? xlsx::Value{} : xlsx::Value{r.reason}}};
      std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      wanted.push_back(std::move(cells));
    }
  }

  std::vector<RawEdit> out = columns.edits();
  const std::vector<std::int64_t> reused(pooled.begin(), pooled.end());
  const std::string& title = columns.title();
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // The pool is in ascending order, so the upper rows are reused first. The first row past the
    // pool lands at last_row + 1.
    const std::int64_t row = i < reused.size() ? reused[i] : columns.last_row() + static_cast<std::int64_t>(i - reused.size()) + 1;
    out.push_back(RawEdit{std::string(workbook_fixes::SET_ROW), title, row, 0, std::move(wanted[i])});
  }
  // The surplus is the highest pooled rows, deleted from the bottom up and after all rewrites, so
  // no row number used here shifts before its turn. Appending and deleting never occur in the same
  // call.
  for (std::size_t i = reused.size(); i > wanted.size(); --i)
    out.push_back(RawEdit{std::string(workbook_fixes::DELETE_ROW), title, reused[i - 1]});
  if (!out.empty()) columns.commit();
  return out;
}

std::vector<RawEdit> set_availability(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                                      const Blocked& blocked, const ExcelAliases& aliases, ColumnPlan* plan) {
  const auto kind = entity_type(sheet_key);
  if (!kind) throw std::invalid_argument("no availability rows belong to the sheet " + std::string(sheet_key));
  return set_blocks_many(result, {Owner{*kind, std::string(entity_id), std::string(entity_id), blocked}}, aliases, plan);
}

std::vector<RawEdit> set_common_blocks(const LoadResult& result, std::optional<Level> level, const Blocked& blocked,
                                       const ExcelAliases& aliases, ColumnPlan* plan) {
  // Blocks for the whole school are stored under the school type with "*" as id, for matching as
  // well as writing.
  if (!level) return set_blocks_many(result, {Owner{EntityType::SCHOOL, "*", "*", blocked}}, aliases, plan);
  const std::string key(to_text(*level));
  const std::string written = aliases.enum_table("level").alias(key, result.source.language);
  return set_blocks_many(result, {Owner{EntityType::LEVEL, key, written, blocked}}, aliases, plan);
}

// ---- presets ---------------------------------------------------------------------------------------

namespace {

// Hours and minutes of "H:M" (ASCII digits, no bound; a part longer than nine digits counts as
// 999999999); 0 for anything else.
std::int64_t minutes(std::string_view text) {
  // "08:45" gives 525. "08:45:00" gives 0, as the part after the first colon is not all digits.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return 0;
  const auto number = [](std::string_view part) -> std::optional<std::int64_t> {
    if (part.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      // Capped at each digit, so neither this product nor the later one by 60 can overflow,
      // however long the text is.
      value = std::min<std::int64_t>(value * 10 + (c - '0'), 999999999);
    }
    return value;
  };
  const auto hours = number(text.substr(0, colon)), mins = number(text.substr(colon + 1));
  return hours && mins ? *hours * 60 + *mins : 0;
}

}  // namespace

// The teaching periods before the longest break, or, when no break lies between two periods, the
// first half of them. With inner breaks of 15 and 60 minutes the day is divided at the second.
std::vector<std::string> morning_periods(const SchoolData& data) {
  const std::vector<Ref<Period>> periods = data.ordered_periods();
  const std::size_t n = periods.size();
  std::optional<std::size_t> divider;
  std::int64_t longest = 0;
  // The first and last periods are not considered, as a break there divides nothing. Writing p + 1
  // < n keeps the test right for an empty list, where n - 1 would wrap around.
  for (std::size_t p = 1; p + 1 < n; ++p) {
    if (!periods[p]->is_break) continue;
    const std::int64_t length = minutes(periods[p]->end_time) - minutes(periods[p]->start_time);
    // The first inner break is taken whatever its length, so breaks with unreadable times, which
    // count as 0, still divide the day. Of equally long ones the earliest stays.
    if (!divider || length > longest) {
      divider = p;
      longest = length;
    }
  }
  std::vector<std::string> out;
  if (divider) {
    for (std::size_t p = 0; p < *divider; ++p)
      if (!periods[p]->is_break) out.push_back(periods[p]->id);
    return out;
  }
  std::vector<std::string> teaching;
  for (const auto& period : periods)
    if (!period->is_break) teaching.push_back(period->id);
  // Rounded up, so the odd period belongs to the morning: of 7 teaching periods the first 4 are
  // kept.
  teaching.resize((teaching.size() + 1) / 2);
  return teaching;
}

// Applies a preset to the editable slots; blocked slots outside them are carried over in every
// case.
Blocked preset_availability(const SchoolData& data, const Blocked& blocked, std::string_view preset,
                            const std::vector<Slot>& editable) {
  const std::set<Slot> slots(editable.begin(), editable.end());
  if (preset == ALL_FREE || preset == INVERT) {
    Blocked out;
    for (const auto& [slot, reason] : blocked)
      if (!slots.count(slot)) out.insert(slot, reason);
    // Inverting blocks the editable slots that were free, with no reason, and frees the others,
    // whose reasons are dropped with them.
    if (preset == INVERT)
      for (const Slot& slot : editable)
        if (!blocked.contains(slot)) out.insert(slot, std::string());
    return out;
  }
  const std::vector<std::string> mornings = morning_periods(data);
  // Any preset other than the three named ones blocks the editable slots outside the morning.
  // Unlike the branch above, both variants add to what is already blocked and free nothing.
  const bool want_morning = preset == MORNINGS;
  Blocked out = blocked;
  for (const Slot& slot : editable) {
    const bool morning = std::find(mornings.begin(), mornings.end(), slot.period_id) != mornings.end();
    if (morning == want_morning) out.insert(slot, std::string());
  }
  return out;
}

}  // namespace core::catalog_edits
