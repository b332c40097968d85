#pragma once
// The display-free side of a catalog screen's inspector: where each form field goes in its tab's
// grid and which rows the extra frame and the week panel take; the wrap length of a field's hint;
// the options of a choice field and the labels that tell entities apart in them; the text an entry
// shows for a stored value; why editing is blocked; what the inspector shows for a selection; and
// what a project change asks of the screen.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/base/scoped_flag.hpp"
#include "core/project/project.hpp"
#include "core/school/models.hpp"
#include "ui/views/catalog/catalog_logic.hpp"
#include "ui/widgets/choice_logic.hpp"

namespace ui::views::catalog_inspector {

using catalog::Entity;
using catalog::Field;

using core::ScopedFlag;

// ---- form layout --------------------------------------------------------------------------------

// Where one field goes: on the "more" tab or the main one, at a cell of that tab's grid.
struct FieldPlace {
  bool more = false;
  int row = 0;
  int column = 0;
  int span = 1;
  bool operator==(const FieldPlace&) const = default;
};

// The fields' cells, in FIELDS order, and the rows of the main tab below them: the extra frame,
// then (on screens with a week) the week's header row, its grid and its foot row.
struct FormLayout {
  std::vector<FieldPlace> places;
  int last_row = 0;  // the main tab's cursor row after its last field; 0 without main fields
  int extra_row() const { return last_row + 1; }
  int week_header_row() const { return last_row + 2; }
  int grid_row() const { return last_row + 3; }
  int foot_row() const { return last_row + 4; }
};

// Each tab places its fields left to right with a cursor of its own; a field whose span does not
// fit in what is left of the row starts the next row.
FormLayout place_fields(const std::vector<Field>& fields, const std::vector<std::string>& more, int form_columns);

// The wrap length of a field's hint, in design px: 540 shared by the form's columns, times the
// columns the field spans (the division first).
int hint_wraplength(int form_columns, int span);

// ---- values and choices -------------------------------------------------------------------------

// The text an entry shows for a stored value: "" for none, an integer in decimal digits, a real
// as the shortest text that reads back the same (with ".0" on a whole value), a text as it is.
std::string value_text(const core::FieldValue& value);
// The text a form's entry shows for a stored value and takes as unchanged: value_text on one line
// (a line break or tab stored in the cell reads as a blank, as an entry has one line).
std::string entry_text(const core::FieldValue& value);
// The stored value as a choice's value: a text as it is, "" for none.
std::optional<std::string> choice_value(const core::FieldValue& value);

// Entity id -> the label a reference choice shows: the entity's name (its id when it has none or
// an empty one), or "catalog.reference" with name and id for a name shown more than once.
core::OrderedMap<std::string, std::string> reference_labels(const std::vector<Entity>& entities);

// The options of an ENUM or REFERENCE field of `sheet`. ENUM: the column's enumeration values
// labelled "<enum>.<value>", behind the empty choice ("format.empty") unless the column is
// required or the field has a default. Any other kind: the entities of the field's target in
// stored order (none without data), behind the empty choice unless the column is required.
widgets::ChoiceOptions choices(const Field& field, std::string_view sheet, const core::SchoolData* data);

// The options with one more for a stored reference that none of them has (an entity deleted
// meanwhile), labelled "catalog.reference_unknown": the field then shows what is stored, and
// picking it changes nothing. Other kinds and values are returned unchanged.
widgets::ChoiceOptions with_stored(widgets::ChoiceOptions options, const Field& field,
                                   const std::optional<std::string>& stored);

// ---- editing and what the inspector shows -------------------------------------------------------

// Why the screen's sheet cannot be edited now; the first that applies.
enum class Block { None, NoFile, NoSheet, Solving };
Block block_of(bool project_open, bool sheet_present, bool solving);
// The translation key of the reason ("" for None).
std::string_view block_key(Block block);
// The reason's text, "" for None.
std::string block_text(Block block);

// The title of one entity: its name when it has a non-empty one, else its id.
std::string entity_title(const Entity& entity);

enum class Shown { Several, Nothing, One };

// What the inspector is loaded from.
struct LookInput {
  std::string name;                // the screen's NAME (its view keys)
  bool multi = false;              // MULTI
  std::size_t selected_count = 0;  // ids selected in the roster
  const Entity* entity = nullptr;  // the selected entity, null for none
  Block block = Block::None;
  bool can_undo = false;
  bool can_redo = false;
  bool week_only = false;       // WEEK_ONLY
  std::string several_title{};  // the title of a multiple selection
};

// Each widget's state after a load. Texts are translated; a notice or add button is shown exactly
// when `blocked_shown`/`empty_add_shown` hold. Undo and redo show whether the screen has an undo or
// a redo, whatever is selected.
struct InspectorLook {
  Shown shown = Shown::Nothing;
  bool editable = false;
  bool form_shown = false;
  bool blocked_shown = false;
  std::string blocked_text{};
  bool empty_add_shown = false;
  std::string empty_add_text{};
  std::string title{};
  std::string id_text{};
  bool id_link_enabled = false;
  bool delete_enabled = false;
  bool add_enabled = false;
  bool undo_enabled = false;
  bool redo_enabled = false;
  // The form of one entity: entry and choice states, colour widgets, the week grid.
  std::string entry_state = "disabled";   // "normal" or "disabled"
  std::string choice_state = "disabled";  // "readonly" or "disabled"
  bool colors_enabled = false;
  bool grid_enabled = false;
  bool edit_mode_enabled = false;  // the mode switch's EDIT segment
  bool force_view = false;         // a switch left on EDIT goes back to VIEW
};
InspectorLook look(const LookInput& in);

// ---- project changes and visibility -------------------------------------------------------------

// What one notification asks: forget the selection, the grid's cell and the search (a file was
// opened or closed); reload now (shown) or later (hidden); set the undo and redo buttons by the
// data's history now, shown or not (a save ends the history and changes nothing else they show).
struct ChangeDecision {
  bool clear_selection = false;
  bool reload = false;
  bool pending = false;
  bool history = false;
  bool operator==(const ChangeDecision&) const = default;
};
ChangeDecision decide_project_change(const core::project::Changes& changes, bool in_view);

// Whether the screen of sub-tab `name` is shown: the setup tab is current and shows that sub-tab.
bool in_view(const std::optional<std::string>& current_tab, const std::optional<std::string>& current_subtab,
             std::string_view name);

}  // namespace ui::views::catalog_inspector
