// The catalog screen's week panel and its history commands: undo and redo, the availability the
// user paints on the grid and the presets, the grid's modes and name length, the lesson cells, the
// detail line under the grid, and the ways from a lesson to the matrix and to the export screen.
#include <functional>
#include <optional>
#include <string>

#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "ui/look/palette.hpp"
#include "ui/look/theme.hpp"
#include "ui/views/catalog/catalog_base.hpp"
#include "ui/views/catalog/catalog_week_logic.hpp"
#include "ui/views/host/edit_keys_logic.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/scroll_frame.hpp"
#include "ui/widgets/segmented.hpp"

namespace ui::views {

namespace pj = core::project;
namespace ag = widgets::availability_grid;
namespace ci = catalog_inspector;
namespace cw = catalog_week;
namespace edits = core::catalog_edits;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

// ---- undo and redo ------------------------------------------------------------------------------

bool CatalogView::undo() {
  return _undo([this] { return _project.undo_data(); });
}

bool CatalogView::redo() {
  return _undo([this] { return _project.redo_data(); });
}

bool CatalogView::_undo(const std::function<bool()>& action) {
  bool done = false;
  try {
    done = action();
  } catch (const pj::WorkbookChangedError&) {
    // Nothing was taken back: the file question decides what happens to the file.
    _host.changed_outside();
    return false;
  }
  if (done) _host.after_data_edit();
  return done;
}

bool CatalogView::handle_key(const std::string& name) {
  std::optional<edit_keys::Focus> focus;
  tk::Interp& interp = frame_.interp();
  if (const std::string path = interp.call({"focus"}).str(); !path.empty()) {
    try {
      edit_keys::Focus held{.widget_class = interp.call({"winfo", "class", path}).str()};
      if (held.widget_class == "TCombobox") held.readonly = interp.call({path, "instate", "readonly"}).str() == "1";
      focus = held;
    } catch (const tk::Error&) {
      // A window that is gone by now holds no text being typed.
    }
  }
  if (!edit_keys::key_reaches_subview(name, focus)) return false;
  return name == "undo" ? undo() : redo();
}

// ---- availability -------------------------------------------------------------------------------

void CatalogView::_on_availability(const ag::SlotTexts& blocked) {
  const std::optional<Entity> entity = selected();
  if (!entity || s_.WEEK_ONLY || !_project.result()) return;
  const bool applied = _apply(edits::set_availability(*_project.result(), s_.SHEET, catalog::entity_id(*entity),
                                                      cw::to_blocked(blocked), _project.aliases()));
  // Refused (a file changed on disk and the question cancelled, a solver run started): the grid
  // shows what the workbook holds again, not the change that was not stored.
  if (!applied) _load_inspector();
}

bool CatalogView::apply_preset(const std::string& preset) {
  const std::optional<Entity> entity = selected();
  if (!entity || !availability || s_.WEEK_ONLY || block_code() != ci::Block::None) return false;
  if (mode_switch_->value() != std::string(ag::EDIT)) return false;
  const ag::GridModel& grid = availability->model();
  const std::optional<ag::SlotTexts> next = cw::preset_change(*_project.data(), grid.blocked(), preset, grid.editable());
  if (!next) return false;
  return _apply(edits::set_availability(*_project.result(), s_.SHEET, catalog::entity_id(*entity), cw::to_blocked(*next),
                                        _project.aliases()));
}

// ---- modes, names and cells ---------------------------------------------------------------------

void CatalogView::set_grid_mode(const std::string& mode) {
  if (!availability) return;
  const bool edit = mode == ag::EDIT && !s_.WEEK_ONLY && block_code() == ci::Block::None;
  const std::string chosen(edit ? ag::EDIT : ag::VIEW);
  mode_switch_->set_value(chosen);
  availability->set_mode(chosen);
  _show_cell_detail(availability->model().selected());
  // The foot under the grid swapped its buttons: the form asks for another height, and the week
  // keeps every row whole only once the scrolled form follows it (as after a load).
  if (_layout_later)
    _pending_layout = true;
  else if (form_scroll_)
    form_scroll_->refresh();
}

void CatalogView::_names_changed() {
  const std::string names = names_choice_->value().value_or(std::string(catalog::SHORT));
  try {
    core::app_config::update(core::app_config::Value{{"grid_names", names}});
  } catch (...) {
    // The grid follows the switch even when the setting could not be stored.
    _load_inspector();
    throw;
  }
  _load_inspector();
}

widgets::availability_grid::Cells CatalogView::_grid_cells() {
  return cw::grid_cells(_project.data(), _week, s_.SHEET, names_choice_ && names_choice_->value() == catalog::FULL);
}

std::string CatalogView::grade_text(const std::string& section_id) {
  return cw::grade_text(_project.data(), section_id, names_choice_ && names_choice_->value() == catalog::FULL);
}

// ---- the detail line ----------------------------------------------------------------------------

std::string CatalogView::idle_detail() { return t("catalog.week.select_hint"); }

std::string CatalogView::describe_cell(const ag::Slot& slot) {
  static const ag::SlotTexts none;
  return cw::describe_cell(_project.data(), _week, availability ? availability->model().blocked() : none, slot);
}

void CatalogView::_show_cell_detail(const std::optional<ag::Slot>& slot) {
  if (!availability) return;
  const bool editing = mode_switch_->value() == std::string(ag::EDIT);
  if (!s_.WEEK_ONLY) {
    const tk::Widget& shown = editing ? _preset_buttons : _detail_buttons;
    const tk::Widget& hidden = editing ? _detail_buttons : _preset_buttons;
    if (!shown.managed()) {
      hidden.pack_forget();
      shown.pack({.side = tk::Side::Right, .padx = {px(8), 0}, .anchor = "n", .before = &detail_scroll_->widget()});
      _fit_detail(week_foot_.width());
    }
  }
  if (editing) {
    _set_detail(t("availability.legend"), TOKENS.text_muted);
    matrix_button_.set_state("disabled");
    return;
  }
  if (!slot) {
    _set_detail(idle_detail(), TOKENS.text_muted);
    matrix_button_.set_state("disabled");
    return;
  }
  _set_detail(describe_cell(*slot), TOKENS.text);
  auto lessons = _week.find(core::entity_week::Slot{slot->day, slot->period});
  matrix_button_.set_state(lessons != _week.end() && !lessons->second.empty() ? "normal" : "disabled");
}

void CatalogView::_set_detail(const std::string& text, const std::string& color) {
  if (_detail.cget_str("-text") == text && _detail.cget_str("-fg") == color) return;
  _detail.configure({{"-text", text}, {"-fg", color}});
  // A new text is read from its first line.
  if (detail_scroll_) {
    detail_scroll_->new_content();
    detail_scroll_->refresh();
    detail_scroll_->canvas().call("yview", {"moveto", 0});
  }
}

void CatalogView::_wrap_detail(const tk::Event& event) { _fit_detail(event.width); }

void CatalogView::_fit_detail(int width) {
  int frame = 0;
  if (!s_.WEEK_ONLY) frame = (_preset_buttons.managed() ? _preset_buttons : _detail_buttons).reqwidth();
  // The detail's bar, where its lines need it, stands at their right.
  frame += px(widgets::FlatScrollbar::THICKNESS);
  const int current = static_cast<int>(_detail.cget("-wraplength").to_int());
  if (const std::optional<int> wrap = cw::detail_wrap(width, frame, current, palette::scale()))
    _detail.configure("-wraplength", *wrap);
}

// ---- the way to the matrix and to the export screen ---------------------------------------------

bool CatalogView::show_in_matrix() {
  if (!availability) return false;
  const std::optional<ag::Slot> slot = availability->model().selected();
  const std::optional<Entity> entity = selected();
  if (!slot || !entity) return false;
  auto lessons = _week.find(core::entity_week::Slot{slot->day, slot->period});
  if (lessons == _week.end() || lessons->second.empty()) return false;
  const std::string* view = catalog::MATRIX_VIEW().find(s_.SHEET);
  if (!view) return false;
  // The window may refuse to switch tabs; the request was made all the same.
  _host.show_in_matrix(*view, catalog::entity_id(*entity), slot->day, slot->period);
  return true;
}

bool CatalogView::export_timetable() {
  const std::optional<Entity> entity = selected();
  if (!entity || !_project.has_timetable()) return false;
  const std::string* kind = catalog::EXPORT_KIND().find(s_.SHEET);
  if (!kind) return false;
  return _host.show_export(*kind, catalog::entity_id(*entity));
}

}  // namespace ui::views
