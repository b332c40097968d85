/*
 * Works out where the fields of a catalog form stand, what they offer and display, and what the
 * inspector allows, all from plain arguments and without touching a widget or keeping state
 * between calls. The form's layout is computed when the pane is built. On each load, the project's
 * state is reduced to a Block, and that block and the selection become one InspectorLook for the
 * view to apply. Choice lists are made in two steps, the regular options and then a stored
 * reference missing from them. The last two functions decide whether a project change reloads the
 * screen now or later.
 */
#include "ui/views/catalog/catalog_inspector_logic.hpp"

#include <algorithm>
#include <map>

#include "core/base/numbers.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"

namespace ui::views::catalog_inspector {

namespace pj = core::project;
using core::i18n::t;
using core::i18n::tn;

// The setup area's tab, which hosts the catalog screens.
constexpr std::string_view SETUP_TAB = "school_setup";

// ---- form layout --------------------------------------------------------------------------------

FormLayout place_fields(const std::vector<Field>& fields, const std::vector<std::string>& more, int form_columns) {
  // Each tab fills its rows independently, so fields of the two tabs may alternate in the list
  // without leaving gaps. A field that does not fit in the rest of a row opens the next one: with
  // three columns, spans of 2, 2 and 1 land at row 0 column 0, row 1 column 0 and row 1 column 2.
  struct Cursor {
    int row = 0;
    int column = 0;
  };
  Cursor main_cursor, more_cursor;
  FormLayout layout;
  for (const Field& field : fields) {
    const bool on_more = std::find(more.begin(), more.end(), field.column) != more.end();
    Cursor& cursor = on_more ? more_cursor : main_cursor;
    if (cursor.column + field.span > form_columns) {
      ++cursor.row;
      cursor.column = 0;
    }
    layout.places.push_back({on_more, cursor.row, cursor.column, field.span});
    cursor.column += field.span;
  }
  // Only the main tab's last row is kept, because the extra part and the week are placed below the
  // main fields.
  layout.last_row = main_cursor.row;
  return layout;
}

// The division comes first, so a span is a multiple of one column's whole width: three columns
// give 180 each, and a span of 2 gives 360. form_columns must not be 0.
int hint_wraplength(int form_columns, int span) { return 540 / form_columns * span; }

// ---- values and choices -------------------------------------------------------------------------

std::string value_text(const core::FieldValue& value) {
  // The final branch takes the list value and joins its items, so "a" and "b" become "a, b". No
  // value at all gives an empty text, which choice_value has to tell apart from a stored empty
  // string.
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) return {};
        else if constexpr (std::is_same_v<V, bool>) return v ? "true" : "false";
        else if constexpr (std::is_same_v<V, std::int64_t>) return std::to_string(v);
        else if constexpr (std::is_same_v<V, double>) return core::numbers::shortest(v);
        else if constexpr (std::is_same_v<V, std::string>) return v;
        else if constexpr (std::is_same_v<V, core::Date>) return v.iso();
        else {
          std::string joined;
          for (const auto& item : v) joined += (joined.empty() ? "" : ", ") + item;
          return joined;
        }
      },
      value);
}

std::string entry_text(const core::FieldValue& value) { return core::text::one_line(value_text(value)); }

std::optional<std::string> choice_value(const core::FieldValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  return value_text(value);
}

// Labels take two passes, since a name is known to be shared only after all have been counted. Two
// entities called "Lab" both get their id added, while a single "Gym" stays plain. Names are
// compared as shown, on one line, so two that differ only in a line break against a blank count as
// the same.
core::OrderedMap<std::string, std::string> reference_labels(const std::vector<Entity>& entities) {
  std::vector<std::string> shown;
  shown.reserve(entities.size());
  std::map<std::string, int> seen;
  for (const Entity& entity : entities) {
    const std::optional<std::string> name = catalog::entity_name(entity);
    // A choice shows one line: a line break or tab stored in the name reads as a blank.
    shown.push_back(core::text::one_line(name && !name->empty() ? *name : catalog::entity_id(entity)));
    ++seen[shown.back()];
  }
  core::OrderedMap<std::string, std::string> labels;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const std::string& id = catalog::entity_id(entities[i]);
    labels.insert_or_assign(id, seen[shown[i]] > 1 ? t("catalog.reference", {{"name", shown[i]}, {"id", id}})
                                                   : shown[i]);
  }
  return labels;
}

widgets::ChoiceOptions choices(const Field& field, std::string_view sheet, const core::SchoolData* data) {
  const core::excel_schema::ColumnSpec& spec = core::excel_schema::sheet(sheet).column(field.column);
  widgets::ChoiceOptions options;
  if (field.kind == catalog::ENUM) {
    // An enum with a default offers no empty option even when its column is optional, whereas a
    // reference below offers one whenever the column is not required.
    const bool empty_choice = !spec.required && field.default_.empty();
    if (empty_choice) options.push_back({"", t("format.empty")});
    for (std::string_view value : core::excel_schema::enum_values(spec.enum_.value_or("")))
      options.push_back({std::string(value), t(field.enum_ + "." + std::string(value))});
    return options;
  }
  if (!spec.required) options.push_back({"", t("format.empty")});
  for (const auto& [id, label] : reference_labels(catalog::entities(data, field.target))) options.push_back({id, label});
  return options;
}

widgets::ChoiceOptions with_stored(widgets::ChoiceOptions options, const Field& field,
                                   const std::optional<std::string>& stored) {
  // Only references can point at something that is gone. The unknown id is appended after the
  // regular options, and an empty or missing one adds nothing.
  if (field.kind != catalog::REFERENCE || !stored || stored->empty()) return options;
  const bool known = std::any_of(options.begin(), options.end(),
                                 [&](const widgets::ChoiceOption& option) { return option.value == *stored; });
  if (!known) options.push_back({*stored, t("catalog.reference_unknown", {{"id", *stored}})});
  return options;
}

// ---- editing and what the inspector shows -------------------------------------------------------

Block block_of(bool project_open, bool sheet_present, bool solving) {
  // The order sets which reason is told when several apply: without an open file the sheet is
  // missing too, but the user should hear about the file.
  if (!project_open) return Block::NoFile;
  if (!sheet_present) return Block::NoSheet;
  if (solving) return Block::Solving;
  return Block::None;
}

std::string_view block_key(Block block) {
  switch (block) {
    case Block::NoFile: return "app.needs_file";
    case Block::NoSheet: return "catalog.blocked_no_sheet";
    case Block::Solving: return "export_view.blocked_solving";
    case Block::None: break;
  }
  return {};
}

std::string block_text(Block block) {
  const std::string_view key = block_key(block);
  return key.empty() ? std::string() : t(key);
}

// Falls back to the id as reference_labels does, but leaves line breaks in the name as they are.
std::string entity_title(const Entity& entity) {
  const std::optional<std::string> name = catalog::entity_name(entity);
  return name && !name->empty() ? *name : catalog::entity_id(entity);
}

InspectorLook look(const LookInput& in) {
  InspectorLook out;
  out.editable = in.block == Block::None;
  out.add_enabled = out.editable;
  out.undo_enabled = in.can_undo;
  out.redo_enabled = in.can_redo;
  // Tested before the entity, so with two or more selected the single form is not shown even if
  // in.entity is set.
  if (in.multi && in.selected_count >= 2) {
    out.shown = Shown::Several;
    out.blocked_shown = true;
    out.blocked_text = tn(catalog::view_key(in.name, ".selected_many"), static_cast<std::int64_t>(in.selected_count));
    out.title = in.several_title;
    return out;
  }
  if (!in.entity) {
    out.shown = Shown::Nothing;
    out.blocked_shown = true;
    // An empty selection invites the user to pick or add only while editing is possible; otherwise
    // the same place explains the block.
    out.blocked_text = out.editable ? t(catalog::view_key(in.name, ".none_selected")) : block_text(in.block);
    out.empty_add_shown = out.editable;
    if (out.empty_add_shown) out.empty_add_text = t(catalog::view_key(in.name, ".add"));
    out.title = t("catalog.inspector");
    return out;
  }
  out.shown = Shown::One;
  out.form_shown = true;
  out.title = entity_title(*in.entity);
  out.id_text = t("catalog.id_text", {{"id", catalog::entity_id(*in.entity)}});
  out.id_link_enabled = out.delete_enabled = out.editable;
  out.entry_state = out.editable ? "normal" : "disabled";
  out.choice_state = out.editable ? "readonly" : "disabled";
  out.colors_enabled = out.grid_enabled = out.editable;
  // A week-only catalog can be editable and still have no edit mode. force_view follows the block
  // alone.
  out.edit_mode_enabled = out.editable && !in.week_only;
  out.force_view = !out.editable;
  return out;
}

// ---- project changes and visibility -------------------------------------------------------------

ChangeDecision decide_project_change(const pj::Changes& changes, bool in_view) {
  ChangeDecision out;
  // Set before the early return, so saving the same school under another name still reports the
  // history change while selection and form stay untouched.
  out.history = changes.contains(pj::SAVED);
  // The same school saved under another name: the same entities, the selection stays.
  if (pj::saved_as_same_school(changes)) return out;
  out.clear_selection = changes.contains(pj::FILE);
  bool reloading = false;
  for (std::string_view kind : {pj::FILE, pj::DATA, pj::SOLUTION, pj::SOLVER, pj::PLACEMENTS})
    reloading = reloading || changes.contains(kind);
  // At most one of the two is set. A DATA change with the screen in view reloads at once; the same
  // change with another tab in front leaves a pending reload for later.
  out.reload = reloading && in_view;
  out.pending = reloading && !in_view;
  return out;
}

bool in_view(const std::optional<std::string>& current_tab, const std::optional<std::string>& current_subtab,
             std::string_view name) {
  // An absent tab or subtab equals no name, so the answer is then false.
  return current_tab == SETUP_TAB && current_subtab == name;
}

}  // namespace ui::views::catalog_inspector
