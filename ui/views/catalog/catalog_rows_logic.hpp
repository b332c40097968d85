#pragma once
// The display-free side of a catalog screen's row commands: the values of a new row, the names
// under which a pasted header may name each column, what the toast says after a paste and which
// rows it selects, and what the delete question shows (its lines, the texts of the delete modes
// and the entities that may take over the references).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/catalog/bulk.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/school/models.hpp"
#include "ui/dialogs/delete_entity_logic.hpp"
#include "ui/views/catalog/catalog_logic.hpp"

namespace ui::views::catalog_rows {

using catalog::Entity;

// ---- adding -------------------------------------------------------------------------------------

// The values of a new row of `sheet`: its key column holding `suggested`, then every entry of the
// screen's own map laid over it (a key-column entry there replaces the suggestion). Each text is
// stored as the column stores typed text (numbers in number columns, nothing for an empty text).
core::OrderedMap<std::string, core::FieldValue> new_row(std::string_view sheet, const std::string& suggested,
                                                        const core::OrderedMap<std::string, std::string>& fields);
// The identifier a new row gets: the text under the sheet's key column ("" without one).
std::string new_row_id(std::string_view sheet, const core::OrderedMap<std::string, core::FieldValue>& row);

// ---- pasting ------------------------------------------------------------------------------------

// The names a pasted header may give each paste column of `sheet`: per column, in every language
// given (in order), "catalog.field." + key then "catalog.column." + key; then, per language, the
// roster's first heading ("catalog.column." + `first_key`) joins "name" ("grade_name" on sections).
core::bulk::ShownNames shown_names(std::string_view sheet, std::string_view first_key,
                                   const std::vector<std::string>& languages);

// The text of an enumeration value in the interface language: the enumeration's key prefix, a full
// stop and the value.
std::string enum_text(std::string_view enumeration, std::string_view value);

// The pasted data rows the check never looked at: those beyond core::bulk::MAX_ROWS (the header
// row, when there is one, is no data row).
std::int64_t unexamined(std::size_t rows, bool header);
// The rows a paste leaves out: the repeated and wrong rows of the check and the unexamined ones.
std::int64_t skipped(const core::bulk::Check& found, std::size_t rows, bool header);

struct Toast {
  std::string text;
  std::string level;  // "OK" or "WARN"
  bool operator==(const Toast&) const = default;
};
// The toast after `added` rows of `sheet` were added and `skipped` left out.
Toast paste_toast(std::string_view sheet, std::int64_t added, std::int64_t skipped);

// The rows to select after a paste: of the added ids (in order) those the roster shows, every one
// of them on screens with several selected rows, else the first; empty when it shows none.
std::vector<std::string> paste_selection(const std::vector<std::string>& added, bool multi,
                                         const std::function<bool(const std::string&)>& shown);

// ---- deleting -----------------------------------------------------------------------------------

// The name a question gives an entity: its name when it has a non-empty one, else its id.
std::string display_name(const Entity& entity);

// The distinct referring rows of the blocking references, sorted, joined by ", ".
std::string blocking_owners(const std::vector<core::catalog_edits::Reference>& blocking);

// How many of the placements belong to blocks of the lessons given (a block id is its lesson's id,
// "#" and a number): the placed lessons that leave the timetable when those lessons are deleted.
std::int64_t placed_blocks(const std::vector<core::Ref<core::Placement>>& placements,
                           const std::vector<std::string>& lessons);

// Whether two findings of what refers to an entity name the same lessons, availability rows and
// references.
bool same_dependents(const core::catalog_edits::Dependents& a, const core::catalog_edits::Dependents& b);

// The lines of the delete question: the intro, then a line for the lessons, the `placed` lessons of
// the timetable that deleting them takes off it, the availability rows, the optional references
// and (when the deletion is blocked) the blocking references, each only when there are some. The
// sheet titles are those of the user's workbook.
std::vector<std::string> delete_lines(const std::string& name, const std::string& id,
                                      const core::catalog_edits::Dependents& found, const std::string& lessons_title,
                                      const std::string& availability_title, std::int64_t placed = 0);
// What a cascade does to the split classes that name the entity only for their second group
// (`changed`): they are kept, named as the screens name a class (section and subject), and a
// teacher's each then needs a teacher for that group, a subject's has the class's own subject there.
// "" without such classes and for the other sheets.
std::string kept_split_text(const core::SchoolData& data, std::string_view sheet,
                            const std::vector<std::string>& changed);
// The line under a delete mode saying what it removes: the `deleted` classes deleted with the
// entity (none said for 0), what becomes of the split classes kept (`kept`, see kept_split_text),
// then the `placed` lessons that leave the timetable, or that none does.
std::string outcome_text(std::int64_t deleted, std::int64_t placed, const std::string& kept = {});
// The lines joined by line feeds.
std::string joined(const std::vector<std::string>& lines);

// (mode, text) of the modes allowed, in their order; reassigning is worded by the screen's name.
dialogs::delete_entity::Modes mode_texts(const std::vector<std::string_view>& modes, std::string_view view_name);

// (id, label) of every entity but the deleted one, in the order given, labelled as references are.
dialogs::delete_entity::Candidates candidates(const std::vector<Entity>& entities, const std::string& deleted_id);

}  // namespace ui::views::catalog_rows
