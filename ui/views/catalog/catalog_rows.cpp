// The catalog screen's row commands: adding one entity, the add menu, pasting rows copied from a
// spreadsheet and deleting an entity with what refers to it. Each is one data edit through the
// edit path; a refused add or delete puts the selection back where it was.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/catalog/bulk.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/school/subject_colors.hpp"
#include "ui/dialogs/delete_entity.hpp"
#include "ui/dialogs/paste_rows.hpp"
#include "ui/look/theme.hpp"
#include "ui/views/catalog/catalog_base.hpp"
#include "ui/views/catalog/catalog_rows_logic.hpp"
#include "ui/widgets/message.hpp"

namespace ui::views {

namespace pj = core::project;
namespace ci = catalog_inspector;
namespace cr = catalog_rows;
namespace edits = core::catalog_edits;
namespace bulk = core::bulk;
namespace paste_dialog = dialogs::paste_rows;
using core::i18n::t;
using core::i18n::tn;
using theme::TOKENS;

namespace {

// The sheet's title in the user's workbook, its key when the workbook does not have it.
std::string workbook_title(const core::excel_io::LoadResult& result, std::string_view sheet) {
  const auto* source = result.source.sheets.find(std::string(sheet));
  return source ? source->title : std::string(sheet);
}

}  // namespace

// ---- adding -------------------------------------------------------------------------------------

bool CatalogView::add() {
  if (block_code() != ci::Block::None) return false;
  // What is typed goes into its record first: the new record then takes the form.
  if (!_pass_gate()) return false;
  const std::optional<core::OrderedMap<std::string, std::string>> fields = new_fields();
  if (!fields) return false;
  const core::OrderedMap<std::string, core::FieldValue> row = cr::new_row(s_.SHEET, new_id(), *fields);
  const std::optional<std::string> previous = selected_id;
  search_var_.set("");
  // The reload that the project's notice triggers selects the new row, which then exists.
  selected_id = cr::new_row_id(s_.SHEET, row);
  bool applied = false;
  try {
    applied = _apply(edits::add_entity(*_project.result(), s_.SHEET, row, _project.aliases()));
  } catch (...) {
    selected_id = previous;
    throw;
  }
  if (!applied) {
    // Nothing was added: the inspector keeps the entity it showed, and its fields stay editable.
    selected_id = previous;
    reload();
    return false;
  }
  // The added record alone is selected, whatever rows were before, and its form shows.
  if (selected_id && tree_.exists_item(*selected_id) && tree_.selection() != std::vector<std::string>{*selected_id})
    _select_now(selected_id);
  added();
  const auto name = _widgets.find("name");
  if (name == _widgets.end()) return true;
  const tk::Widget& entry = name->second.widget;
  // The name field shows, whichever tab was shown, so that what the user types next goes into it.
  const std::string& more = _more.path();
  const bool on_more = entry.path().compare(0, more.size() + 1, more + ".") == 0;
  show_tab(std::string(on_more ? catalog::MORE_TAB : catalog::MAIN_TAB));
  entry.interp().update_idletasks();
  entry.focus_set();
  entry.call("selection", {"range", 0, "end"});
  entry.call("icursor", {"end"});
  return true;
}

void CatalogView::add_menu_items(const tk::Menu& menu) {
  menu.add_command(t("bulk.menu.add_single"), [this] { add(); });
  menu.add_command(t("bulk.menu.paste"), [this] { paste_rows(); }, {{"-accelerator", "Ctrl+V"}});
}

void CatalogView::base_file_items(const tk::Menu& menu) {
  menu.add_separator();
  menu.add_command(t("bulk.menu.base_download"), [this] { _host.download_base(); });
  menu.add_command(t("bulk.menu.base_import"), [this] { _host.import_base(s_.SHEET); });
}

void CatalogView::_add_menu() {
  if (block_code() != ci::Block::None) return;
  // Made anew at each opening, so that its texts are in the current language.
  if (!add_menu_.is_null() && add_menu_.exists()) add_menu_.destroy();
  add_menu_ = theme::make_menu(frame_);
  add_menu_.configure({{"-activebackground", TOKENS.hover()},
                       {"-activeforeground", TOKENS.text},
                       {"-font", theme::font("body").name()}});
  add_menu_items(add_menu_);
  base_file_items(add_menu_);
  // Below the add button, although the "▾" beside it opens it.
  add_menu_.popup(add_button_.rootx(), add_button_.rooty() + add_button_.height());
}

// ---- pasting ------------------------------------------------------------------------------------

std::optional<paste_dialog::Paste> CatalogView::_clipboard_rows() {
  bulk::Rows rows = bulk::read(frame_.interp().clipboard_get().value_or(""));
  if (rows.empty()) {
    widgets::message::inform(frame_.toplevel(), t("bulk.title." + s_.SHEET), t("bulk.empty"), t("dialog.ok"));
    return std::nullopt;
  }
  std::vector<std::string> languages;
  for (const auto& [code, name] : core::i18n::available_languages()) languages.push_back(code);
  bulk::Guess guess =
      bulk::guess_columns(s_.SHEET, rows, _project.aliases(), cr::shown_names(s_.SHEET, s_.FIRST.key, languages));
  return paste_dialog::Paste{std::move(rows), std::move(guess.columns), guess.header};
}

void CatalogView::paste_rows() { paste(); }

bool CatalogView::paste() {
  if (block_code() != ci::Block::None || !_project.data()) return false;
  // What is typed goes in first: the dialog checks the rows against the school as it stands.
  if (!_pass_gate()) return false;
  std::optional<paste_dialog::Paste> first = _clipboard_rows();
  if (!first) return false;
  paste_dialog::PasteModel model;
  model.sheet = s_.SHEET;
  model.rows = std::move(first->rows);
  model.columns = std::move(first->columns);
  model.header = first->header;
  // Reads the model's rows and header at each call: after a second paste it checks the new rows.
  model.check = [this, &model](const paste_dialog::Columns& columns, bool create_rooms) {
    return bulk::check(*_project.result(), s_.SHEET, model.rows, columns, model.header, _project.aliases(),
                       cr::enum_text, create_rooms);
  };
  model.reread = [this] { return _clipboard_rows(); };
  const std::optional<paste_dialog::Answer> answer = paste_dialog::ask(frame_.toplevel(), model);
  if (!answer) return false;
  const auto& [columns, create_rooms] = *answer;
  const bulk::Check found = model.check(columns, create_rooms);
  std::string palette;
  if (const auto stored = core::app_config::get("subject_palette"); stored.is_string()) palette = stored.get<std::string>();
  if (palette.empty()) palette = std::string(core::subject_colors::DEFAULT_PALETTE);
  auto [changes, added] = bulk::edits(*_project.result(), s_.SHEET, found, _project.aliases(), create_rooms, palette);
  if (added.empty() || !_apply(std::move(changes))) return false;

  const cr::Toast toast =
      cr::paste_toast(s_.SHEET, static_cast<std::int64_t>(added.size()), cr::skipped(found, model.rows.size(), model.header));
  _host.toast(toast.text, toast.level);
  const std::vector<std::string> shown =
      cr::paste_selection(added, s_.MULTI, [this](const std::string& id) { return tree_.exists_item(id); });
  if (shown.empty()) return true;
  if (shown.size() == 1) {
    select(shown.front());
    return true;
  }
  selected_id = shown.front();
  {
    ci::ScopedFlag loading(_loading);
    tree_.selection_set(shown);
    tree_.see(shown.front());
    _own_selection = shown;
  }
  _load_inspector();
  return true;
}

// ---- deleting -----------------------------------------------------------------------------------

void CatalogView::_delete_refused(const std::string& title, const std::string& message) {
  widgets::message::inform(frame_.toplevel(), title, message, t("dialog.ok"));
}

bool CatalogView::delete_entity() {
  const std::string refused_title = t("catalog.delete.button");
  if (const std::string reason = blocked_reason(); !reason.empty()) {
    _delete_refused(refused_title, t("catalog.delete.blocked", {{"reason", reason}}));
    return false;
  }
  // The Delete key reaches here with several rows selected, which the inspector does not delete.
  if (const std::vector<std::string> ids = selected_ids(); ids.size() > 1) {
    _delete_refused(refused_title, tn("catalog.delete.several", static_cast<std::int64_t>(ids.size())));
    return false;
  }
  // What is typed in the form goes in first: the question takes the focus from the field, and a
  // commit while it is open would change the workbook under the answer.
  if (!_pass_gate()) return false;
  const std::optional<Entity> entity = selected();
  if (!entity) {
    _delete_refused(refused_title, t("catalog.delete.none_selected"));
    return false;
  }
  const std::string id = catalog::entity_id(*entity);
  const std::string name = cr::display_name(*entity);
  const std::string title = t("catalog.delete.title", {{"name", name}});
  edits::Dependents found;
  std::string message, kept;
  // The placed lessons a mode takes off the timetable, as the project will when the edit is made.
  const auto lost = [this, id](std::string_view mode, const std::optional<std::string>& replacement) {
    std::set<std::string> displaced;
    for (const auto& placement : _project.displaced()) displaced.insert(placement->block_id);
    return static_cast<std::int64_t>(
        edits::placements_lost(*_project.result(), s_.SHEET, id, mode, replacement, displaced)
            .size());
  };
  const std::vector<std::string_view> allowed = [&] {
    // Not kept past the question: any edit made while it is open replaces the project's workbook.
    const core::excel_io::LoadResult& result = *_project.result();
    found = edits::dependents(result, s_.SHEET, id);
    const std::vector<std::string_view> deletable = edits::modes(s_.SHEET, found);
    // With one way to delete, the question says what it removes; with several, each says it.
    const std::int64_t placed = deletable.size() == 1 ? lost(deletable.front(), std::nullopt) : 0;
    message = cr::joined(cr::delete_lines(name, id, found, workbook_title(result, edits::LESSONS),
                                          workbook_title(result, edits::AVAILABILITY), placed));
    // The split classes a cascade keeps, and what each then needs.
    kept = cr::kept_split_text(result.data, s_.SHEET, found.changed);
    if (!kept.empty() && deletable.size() == 1 && deletable.front() == edits::CASCADE) message += "\n" + kept;
    return deletable;
  }();
  if (!found.safe()) {
    widgets::message::inform(frame_.toplevel(), title, message, t("dialog.ok"));
    return false;
  }
  // A way of deleting that would break a split class is refused before it is offered as done.
  const auto refused = [this, id](const std::string& way, const std::optional<std::string>& to) -> std::string {
    const core::excel_io::LoadResult* now = _project.result();
    if (!now) return {};
    try {
      edits::delete_entity(*now, s_.SHEET, id, _project.aliases(), way, to);
    } catch (const core::class_plan::GroupsError& error) {
      return t(error.message_key, error.params);
    }
    return {};
  };
  std::string mode(edits::CASCADE);
  std::optional<std::string> replacement;
  if (allowed.size() > 1) {
    const auto deleted = static_cast<std::int64_t>(found.lessons.size());
    const std::optional<dialogs::delete_entity::Answer> answer = dialogs::delete_entity::ask(
        frame_.toplevel(), title, message, cr::mode_texts(allowed, s_.NAME), cr::candidates(entities(), id),
        [this, id](const std::string& candidate) { return reassign_warning(id, candidate); },
        [lost, deleted, kept](const std::string& way, const std::optional<std::string>& to) {
          const bool cascade = way == edits::CASCADE;
          return cr::outcome_text(cascade ? deleted : 0, lost(way, to), cascade ? kept : std::string());
        },
        refused);
    if (!answer) return false;
    mode = answer->first;
    replacement = answer->second;
  } else {
    if (const std::string reason = refused(mode, std::nullopt); !reason.empty()) {
      _delete_refused(title, t("catalog.delete.blocked", {{"reason", reason}}));
      return false;
    }
    const std::optional<std::string> answer = widgets::message::ask(
        frame_.toplevel(), title, message,
        {{"cancel", t("dialog.cancel"), "secondary"}, {"delete", t("catalog.delete.confirm"), "danger"}}, "cancel");
    if (answer != "delete") return false;
  }

  // The question ran events: read the project again, and delete only what the question named.
  if (const std::string reason = blocked_reason(); !reason.empty()) {
    _delete_refused(title, t("catalog.delete.blocked", {{"reason", reason}}));
    return false;
  }
  const std::optional<Entity> still = selected();
  const core::excel_io::LoadResult* now = _project.result();
  if (!now || !still || catalog::entity_id(*still) != id || !edits::row_of(*now, s_.SHEET, id)) {
    _delete_refused(title, t("catalog.delete.gone", {{"name", name}, {"id", id}}));
    return false;
  }
  if (!cr::same_dependents(edits::dependents(*now, s_.SHEET, id), found)) {
    _delete_refused(title, t("catalog.delete.changed", {{"name", name}}));
    reload();
    return false;
  }
  if (const std::optional<edits::Refusal> refused = edits::delete_refusal(*now, s_.SHEET, id, mode, replacement)) {
    _delete_refused(title, t("catalog.delete.blocked", {{"reason", t(refused->key, refused->params)}}));
    return false;
  }
  std::vector<pj::RawEdit> changes;
  // The classes the deletion gives to another (or empties a cell of) take their slots last, so
  // that the replacement's own classes keep theirs, as the question counted.
  std::set<std::string> moved;
  try {
    changes = edits::delete_entity(*now, s_.SHEET, id, _project.aliases(), mode, replacement);
    moved = edits::moved_blocks(*now, s_.SHEET, id, mode, replacement);
  } catch (const core::class_plan::GroupsError& error) {
    // The deletion would break a split class: the school could no longer be scheduled.
    _delete_refused(title, t("catalog.delete.blocked", {{"reason", t(error.message_key, error.params)}}));
    return false;
  }
  if (changes.empty()) {
    _delete_refused(title, t("catalog.delete.nothing", {{"name", name}, {"id", id}}));
    return false;
  }
  // The reload that the project's notice triggers selects the roster's first row.
  const std::optional<std::string> previous = selected_id;
  // A workbook changed on disk makes the edit path ask its own question about the file.
  const bool outside = _project.changed_on_disk();
  selected_id.reset();
  bool applied = false;
  try {
    applied = _apply(std::move(changes), std::nullopt, std::move(moved));
  } catch (...) {
    selected_id = previous;
    throw;
  }
  if (!applied) {
    // Nothing was deleted: the inspector keeps the entity it showed, and its fields stay editable.
    selected_id = previous;
    reload();
    if (!outside) {
      const std::string reason = blocked_reason();
      _delete_refused(title, reason.empty() ? t("catalog.delete.not_applied")
                                            : t("catalog.delete.blocked", {{"reason", reason}}));
    }
  }
  return applied;
}

}  // namespace ui::views
