#pragma once
// The catalog screen: the base of the classrooms, subjects, teachers and grades screens. On the
// left a roster of the sheet's entities with search, sort and fitted columns; in the middle an
// optional pane of the screen's own; on the right the inspector of the selected entity. A screen
// declares itself with a CatalogSettings record and adapts the shared behaviour by overriding the
// hooks below; everything else is shared.
//
// A screen is made only through make_screen<T>(parent, project, host): the constructor creates the
// frame and the state, then build() lays out the panes, subscribes to the project, translates and
// fills the screen, so that the hooks called while building already reach the derived screen.
//
//   class RoomsView : public CatalogView {
//    public:
//     RoomsView(Key key, const tk::Widget& parent, core::project::Project& project, CatalogDelegate& host)
//         : CatalogView(key, parent, project, host, SETTINGS()) {}
//     static const CatalogSettings& SETTINGS();  // a function-local static
//    protected:
//     FirstCell first_cell(const Entity& entity) override;
//     ...
//   };
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog/catalog_rules.hpp"
#include "core/project/project.hpp"
#include "core/school/entity_week.hpp"
#include "ui/look/relayout.hpp"
#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/catalog/catalog_commands_logic.hpp"
#include "ui/views/catalog/catalog_inspector_logic.hpp"
#include "ui/views/catalog/catalog_logic.hpp"
#include "ui/widgets/availability_grid_logic.hpp"
#include "ui/widgets/scroll_frame.hpp"
#include "ui/widgets/status_bar.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::widgets {
class SectionPanel;
class FlatScrollbar;
class Tooltip;
class Segmented;
class Choice;
class AvailabilityGrid;
namespace tree_sort {
class TreeSort;
}
}  // namespace ui::widgets

namespace ui::views {
class ColorPicker;
class ColorButton;
}  // namespace ui::views

namespace ui::dialogs::paste_rows {
struct Paste;
}

namespace ui::views {

using catalog::CatalogDelegate;
using catalog::CatalogSettings;
using catalog::Col;
using catalog::Entity;
using catalog::Field;
using catalog::Slot;

class CatalogView;
template <class T>
std::shared_ptr<T> make_screen(const tk::Widget& parent, core::project::Project& project, CatalogDelegate& host);

// A colour square of `size` design px for the roster's first cell: the icon cache's swatch of
// `color`, or of the theme's neutral colour for none or "".
tk::Photo swatch_image(const std::optional<std::string>& color, int size = 20);

class CatalogView : public tk::Object, public Translatable {
 protected:
  // Only make_screen can make one: a screen's constructor receives it and passes it on.
  class Key {
    Key() = default;
    template <class T>
    friend std::shared_ptr<T> make_screen(const tk::Widget&, core::project::Project&, CatalogDelegate&);
  };

 public:
  // The first cell of a roster row: its text and, optionally, an image.
  struct FirstCell {
    std::string text;
    std::optional<tk::Photo> image{};
    // An image still to be drawn, with the width it will have: the fill draws it for a row in view
    // and leaves the others to a few short turns of the event loop after it.
    std::function<tk::Photo()> draw{};
    int draw_width = 0;
  };

  ~CatalogView() override;
  CatalogView(const CatalogView&) = delete;
  CatalogView& operator=(const CatalogView&) = delete;

  const tk::Widget& widget() const { return frame_; }
  const CatalogSettings& settings() const { return s_; }

  // ---- what the host and other screens call ----
  // The entities of the sheet in stored order; empty while no project is open.
  virtual std::vector<Entity> entities() const;
  // Shows the entity's record in the form, once what is typed went in through the window's gate.
  void select(std::optional<std::string> id);
  std::optional<Entity> selected() const;
  std::vector<std::string> selected_ids() const;
  virtual std::vector<widgets::StatusBar::Check> status_checks();
  void on_show();
  // While the screen is hidden, does the next piece of what its showing would do (the reload
  // owed, then the first row selected and inspected, then the inspector laid out); false once
  // nothing is left. Its showing finishes what is left.
  bool prepare_step();
  // The window's edit keys "undo" and "redo" (Ctrl+Z, Ctrl+Y), left alone while a field being typed
  // in has the keyboard focus; true when the screen acted on the key.
  bool handle_key(const std::string& name);
  // Commits what is typed in the form's text fields, as leaving them does, before the window saves
  // or lets unsaved work go: the problem of the first text refused (shown under its field), "" when
  // none was.
  virtual std::string commit_pending();
  void retranslate() override;
  void reload();
  bool in_view() const;
  // Why the sheet cannot be edited now, as a code and as the text the inspector shows ("" when
  // editing is allowed). Editing follows the code, never the text.
  catalog_inspector::Block block_code() const;
  std::string blocked_reason() const;
  // Shows the form tab `tab` (any value but MAIN_TAB is the "more" tab); nothing without a tab switch.
  void show_tab(const std::string& tab);
  // Shows the centre pane's title, cut to its header (again once the window is idle).
  void set_center_title(std::string text);

  // ---- state shared with the derived screens ----
  std::optional<std::string> selected_id;
  double last_edit_ms = 0.0;

  // ---- widgets (built once) ----
  const tk::Treeview& tree() const { return tree_; }
  const tk::Variable& search_var() const { return search_var_; }
  const tk::Widget& first_hint() const { return first_hint_; }
  const tk::Widget& count_label() const { return count_; }
  const tk::Widget& add_button() const { return add_button_; }
  const tk::Widget& add_menu_button() const { return add_menu_button_; }
  // The add menu last opened (a null handle before the first); each opening makes it anew.
  const tk::Menu& add_menu() const { return add_menu_; }
  const tk::Widget& undo_button() const { return undo_button_; }
  const tk::Widget& redo_button() const { return redo_button_; }
  const tk::Widget& search_entry() const { return search_entry_; }
  widgets::SectionPanel& roster_panel() const { return *roster_panel_; }
  widgets::SectionPanel* center_panel() const { return center_panel_.get(); }
  widgets::SectionPanel& inspector_panel() const { return *inspector_panel_; }
  widgets::FlatScrollbar& x_bar() const { return *x_bar_; }
  widgets::tree_sort::TreeSort& sorter() const { return *sorter_; }
  const tk::Widget& center() const { return center_; }
  // The full cell texts of each row of the last fill (first cell first) and its image widths.
  const std::map<std::string, std::vector<std::string>>& full_texts() const { return _full; }
  const std::map<std::string, int>& image_widths() const { return _image_width; }
  bool loading() const { return _loading; }
  const std::map<std::string, int>& user_widths() const { return _user_widths; }
  widgets::Tooltip& tree_tip() const { return *_tree_tip; }
  const std::string& title_full() const { return _title_full; }
  const std::string& center_title_full() const { return _center_title_full; }
  bool pending_reload() const { return _pending_reload; }
  // The inspector.
  const tk::Widget& delete_button() const { return delete_button_; }
  const tk::Widget& id_link() const { return id_link_; }
  const tk::Widget& id_label() const { return id_label_; }
  const tk::Widget& blocked_label() const { return _blocked; }
  const tk::Widget& empty_add() const { return empty_add_; }
  const tk::Widget& form() const { return _form; }
  const tk::Widget& main_tab() const { return _main; }
  const tk::Widget& more_tab() const { return _more; }
  const tk::Widget& extra_frame() const { return extra_; }
  widgets::Segmented* tab_switch() const { return tab_switch_.get(); }
  // The input of each field, by column; exactly one of the typed handles is set for its kind.
  struct FieldInput {
    tk::Widget widget;  // the entry, the choice's field or the colour widget's frame
    std::shared_ptr<widgets::Choice> choice{};
    std::shared_ptr<ColorPicker> picker{};
    std::shared_ptr<ColorButton> button{};
  };
  const FieldInput& field_input(const std::string& column) const { return _widgets.at(column); }
  const tk::Widget& field_label(const std::string& column) const { return _labels.at(column); }
  const tk::Widget& field_hint_label(const std::string& column) const { return _hints.at(column); }
  // The label that shows a typed field's problem, on the strip under its row.
  const tk::Widget& field_problem_label(const std::string& column) const;
  const tk::Variable& field_var(const std::string& column) const { return _vars.at(column); }
  // The week panel; null on screens without a week.
  widgets::AvailabilityGrid* availability_grid() const { return availability.get(); }
  widgets::Segmented* mode_switch() const { return mode_switch_.get(); }
  widgets::Segmented* names_choice() const { return names_choice_.get(); }
  const tk::Widget& week_header() const { return week_header_; }
  const tk::Widget& week_foot() const { return week_foot_; }
  const tk::Widget& matrix_button() const { return matrix_button_; }
  const tk::Widget& export_button() const { return export_button_; }
  const tk::Widget& detail_buttons() const { return _detail_buttons; }
  const tk::Widget& preset_frame() const { return _preset_buttons; }
  const core::OrderedMap<std::string, tk::Widget>& preset_buttons() const { return preset_buttons_; }
  const tk::Widget& detail_label() const { return _detail; }
  const widgets::ScrollFrame* detail_scroll() const { return detail_scroll_.get(); }
  using Week = std::map<core::entity_week::Slot, std::vector<core::entity_week::Occupant>>;
  const Week& week() const { return _week; }

 protected:
  CatalogView(Key key, const tk::Widget& parent, core::project::Project& project, CatalogDelegate& host,
              const CatalogSettings& settings);

  // ---- hooks, in declaration order ----
  virtual FirstCell first_cell(const Entity& entity);
  virtual std::vector<std::string> row_cells(const Entity& entity);
  virtual std::optional<core::OrderedMap<std::string, std::string>> new_fields();
  // Once the row of the fields new_fields gave was added (and selected).
  virtual void added();
  virtual void build_extra(const tk::Widget& parent);
  // Returns the centre widget, made in `parent`; the screen keeps its own typed handle to it.
  virtual tk::Widget build_center(const tk::Widget& parent);
  virtual void refresh_center();
  virtual void refresh_extra(const Entity* entity);
  virtual std::set<Slot> locked_slots(const Entity& entity);
  virtual catalog::SlotTexts closed_slots(const Entity& entity);
  virtual std::pair<std::string, std::string> preview_texts(const Entity& entity);
  virtual std::string field_tooltip(const Field& field);
  virtual std::pair<std::string, std::string> field_hint(const Field& field, const Entity* entity);
  virtual std::optional<std::string> default_color(const Entity& entity);
  virtual std::string new_id();
  virtual std::vector<std::string> row_tags(const Entity& entity);
  virtual void _fill_roster();
  virtual std::string cell_tooltip(const std::string& row, const std::string& column);
  virtual bool apply_center(const core::OrderedMap<std::string, bool>& changes, const std::vector<std::string>& ids);
  // The lesson cells of the week grid, from `_week` and the names switch.
  virtual widgets::availability_grid::Cells _grid_cells();
  virtual void refresh_highlight();
  virtual void cell_selected(const Slot& slot, int part);
  virtual std::string idle_detail();
  virtual std::optional<core::catalog_rules::Problem> _live_check(const Field& field);
  virtual void build_search_tools(const tk::Widget& row);
  virtual void add_menu_items(const tk::Menu& menu);
  virtual std::string reassign_warning(const std::string& old_id, const std::string& new_id);
  virtual void _fit_center_title();

  // ---- roster ----
  bool _matches(const std::vector<std::string>& cells) const;
  void _search_changed();
  bool _select_first();
  widgets::tree_sort::TextKey _sort_key(const std::string& row, const std::string& column) const;
  // ---- column fitting and clipped cells ----
  void _fit_headings();
  void _fit_roster();
  int _room_for(const std::string& row, std::size_t index) const;
  void fit_cells();
  std::string full_text(const std::string& row, const std::string& column = "#0") const;
  std::string shown_text(const std::string& row, const std::string& column = "#0") const;
  std::string column_name(const std::string& key) const;
  void _x_scrolled(const std::string& first, const std::string& last);

  // ---- pointer and selection ----
  void _on_tree_press(const tk::Event& event);
  void _on_tree_release(const tk::Event& event);
  void _on_tree_motion(const tk::Event& event);
  void _on_select();
  // Selects `rows` in the roster as the screen's own change, not the user's.
  void _put_selection(const std::vector<std::string>& rows);
  // select() past the gate.
  void _select_now(std::optional<std::string> id);
  std::string center_target_text(const std::vector<std::string>& ids) const;

  // ---- inspector and project ----
  void _load_inspector();
  void _on_project(const core::project::Changes& changes);
  // The undo and redo buttons set by the data's history as it stands (a save ends it).
  void _sync_history();
  // The week grid asks for the reason of blocked slots (the first one's reason is offered).
  void _on_reason(const std::vector<widgets::availability_grid::Slot>& slots);
  // The options of an ENUM or REFERENCE field in the current data and language.
  widgets::ChoiceOptions _choices(const Field& field) const;
  static core::OrderedMap<std::string, std::string> reference_labels(const std::vector<Entity>& entities) {
    return catalog_inspector::reference_labels(entities);
  }
  // The value the entity stores in `column` of the screen's sheet (none for an empty cell).
  core::FieldValue value_of(const Entity& entity, const std::string& column) const;

  // ---- titles ----
  void _set_title(std::string text);
  void _fit_title();
  // The horizontal padding of a pack -padx value (a Tcl list): one number counts twice.
  static int _padding(const tk::Obj& value);
  // Shows `full` in `label`, cut to the room `header` leaves beside the packed children of
  // `actions` and an icon `icon` px wide. With a `panel`, a title that does not fit beside the
  // actions sends them to their own line under it first, and is cut only where the whole header
  // is too narrow.
  // The width the packed children of a header's `actions` take, with their padding.
  static int _actions_width(const tk::Widget& actions);
  // The roster's actions beside its title where the whole title fits there, else on their own line.
  void _fit_roster_title();
  // `still`: the buttons' line is judged without the title (header_actions_below), so that what is
  // under the header keeps its place whatever the title says.
  static void _fit_header_title(const tk::Widget& label, const std::string& full, const tk::Widget& header,
                                const tk::Widget& actions, int icon, widgets::SectionPanel* panel = nullptr,
                                bool still = false);

  // ---- editing commands ----
  // Adding, the add menu and pasting rows.
  bool add();
  void _add_menu();
  virtual void paste_rows();
  // The base lists file's entries of the add menu, after the screen's own (add_menu_items).
  void base_file_items(const tk::Menu& menu);
  // The clipboard's rows with their guessed columns; none (the user told) when it holds no rows.
  std::optional<dialogs::paste_rows::Paste> _clipboard_rows();
  // What paste_rows runs on a catalog sheet: true when new rows were added.
  bool paste();
  // Undo, redo and deleting. Undo and redo take back, or do again, the project's last data edit
  // (made on any screen); false when there is none, the project takes no edits now, or the
  // workbook changed on disk (the host's file question then runs).
  bool undo();
  bool redo();
  bool _undo(const std::function<bool()>& action);
  // Deletes the selected entity after its question; a refused or empty delete says why in a
  // message and changes nothing.
  bool delete_entity();
  void _delete_refused(const std::string& title, const std::string& message);
  // The week panel: grid mode, names, cell detail, presets and the way to the matrix and export.
  // A preset answers true when it wrote something; show_in_matrix answers true once it asked the
  // window, export_timetable gives the window's answer.
  void set_grid_mode(const std::string& mode);
  void _names_changed();
  void _on_availability(const widgets::availability_grid::SlotTexts& blocked);
  void _show_cell_detail(const std::optional<widgets::availability_grid::Slot>& slot);
  std::string describe_cell(const widgets::availability_grid::Slot& slot);
  void _wrap_detail(const tk::Event& event);
  // Shows `text` in `color` in the detail under the week, scrolled to its start.
  void _set_detail(const std::string& text, const std::string& color);
  void _fit_detail(int width);
  bool apply_preset(const std::string& preset);
  bool show_in_matrix();
  bool export_timetable();
  std::string grade_text(const std::string& section_id);

  // ---- the edit path and the form's commands ----
  // Hands the edits to the project as one undoable data edit (a classroom's id change with its
  // room pair, blocks to place again last); true when the project took it. The time the project
  // took is kept in last_edit_ms. A workbook changed on disk goes to the host's file question.
  bool _apply(std::vector<core::project::RawEdit> edits,
              std::optional<std::pair<std::string, std::string>> renamed_room = std::nullopt,
              std::set<std::string> late = {});
  // Commits one field of the form (the entry's text, the picked option, or `value` from a colour
  // widget) with every other typed in: the one commit path of the form. Refused while loading or
  // busy, without a selection or while editing is blocked; true when the document changed.
  bool commit(const Field& field, std::optional<std::string> value);
  struct FormCommit {
    bool applied = false;
    std::string reason;  // why something typed was refused: "" when nothing stood in the way
  };
  // The form's one commit: every field typed since it was loaded, and `chosen` with `value`, judged
  // together and written in one edit into the record the form was loaded for, or none. `bring`
  // shows the field a refusal names (not while the field is being left).
  FormCommit _commit_form(const Field* chosen, std::optional<std::string> value, bool bring);
  // Shows `text` in the field as what the form holds loaded.
  void _show_stored(const Field& field, const std::string& text);
  // The window's gate (the screen's own commit without a window): true once nothing typed stands in
  // the way of a command or of the form showing another record.
  bool _pass_gate();
  // The entity the form shows and was loaded for; none while the form is hidden or it is gone.
  std::optional<Entity> form_entity() const;
  // Whether the user changed the text of a typed field (or the colour's hex field) since the form
  // was loaded.
  bool typed_since_load(const Field& field) const;
  // Commits what is typed in the form's text fields, as leaving them does: a question opened next
  // takes the focus from them, and its answer is then not read against a workbook that changed.
  void _show_field(const Field& field);
  // The values the typed text of a field must not repeat.
  std::vector<std::string> _others(const Field& field) const;
  void _revert(const Field& field);
  void _show_hint(const Field& field, const std::optional<core::catalog_rules::Problem>& problem);
  // The strip kept under a row of the form for its typed fields' problems: as tall as the longest
  // problem one of them can raise needs, wrapped across the row; it shows the problem last raised.
  struct ProblemStrip {
    tk::Widget frame, label, gauge;  // the gauge, never shown, measures texts
    std::vector<std::string> columns;
    std::string shown;  // the column whose problem the label shows, "" for none
  };
  ProblemStrip& _problem_strip(const tk::Widget& tab, int row);
  void _fit_strip(ProblemStrip& strip);
  std::string field_text(const std::string& column);
  // The identifier change: the message of a proposed id's error ("" when acceptable), the rename
  // dialog, judging its answer, and the change everywhere after the question.
  std::string id_problem(const std::string& text);
  bool change_id();
  bool set_id(const std::string& proposed);
  bool rename(const std::string& old_id, const std::string& new_id);

  core::project::Project& _project;
  CatalogDelegate& _host;

  // Draws the images still undrawn of the rows in view, then of the next rows in order while a
  // turn lasts, and leaves the rest to the next turn of the loop.
  void _draw_images(bool in_view_only);
  std::vector<std::string> _rows_in_view() const;

  // State of the last fill.
  std::vector<tk::Photo> _images;
  std::map<std::string, std::function<tk::Photo()>> _undrawn;
  tk::Timer _undrawn_turn;
  std::map<std::string, std::vector<std::string>> _full;
  // Each row's texts as last cut to its cells' rooms (kept while the row's full texts, the
  // ellipsis and the fonts stay the same): a fit at the same widths measures nothing again.
  struct Clipped {
    std::vector<int> rooms;
    std::vector<std::string> shown;
  };
  std::map<std::string, Clipped> _clipped;
  std::string _clipped_ellipsis;
  std::uint64_t _clipped_fonts = 0;
  std::map<std::string, int> _image_width;
  std::map<std::string, int> _user_widths;
  // The selection the screen itself gave the tree last: Tk reports every selection change later,
  // as a queued event, and the event that only repeats this one is not the user's.
  std::optional<std::vector<std::string>> _own_selection;
  std::optional<std::string> _resizing;
  bool _loading = false;
  bool _busy = false;
  // The entity the form was last loaded for, none while the form is hidden (nothing selected, several
  // rows, editing blocked), and the text each typed field was loaded with: a field commits only a
  // text typed since, and only into that entity.
  std::optional<std::string> _form_id;
  std::map<std::string, std::string> _loaded;
  bool _pending_reload = false;
  // Pieces of a preparation still owed: the first row's selection and inspection, the layout of
  // the inspector's scroll area.
  bool _pending_inspector = false;
  bool _pending_layout = false;
  bool _layout_later = false;  // the inspector being loaded leaves its layout to _pending_layout

  // The inspector's form: caption, input, text variable (text and integer fields) and hint of each
  // field, by column; built once.
  std::map<std::string, tk::Widget> _labels;
  std::map<std::string, tk::Variable> _vars;
  std::map<std::string, FieldInput> _widgets;
  std::map<std::string, tk::Widget> _hints;
  // The problem each typed field shows, by column (none without one), and the strips under the
  // form's rows, by tab and row.
  std::map<std::string, catalog_commands::Hint> _problems;
  std::map<std::string, std::shared_ptr<ProblemStrip>> _strip_rows;
  // The week grid (screens with a week) and the inspected entity's week, empty until one is loaded.
  std::shared_ptr<widgets::AvailabilityGrid> availability;
  Week _week;
  // The id of the entity whose week the grid shows (none before the first or after a file change):
  // the grid's range, selection and hover belong to it.
  std::optional<std::string> _week_owner;

 private:
  template <class T>
  friend std::shared_ptr<T> make_screen(const tk::Widget&, core::project::Project&, CatalogDelegate&);
  // Lays out and fills the screen; run once, by make_screen.
  void build();
  std::shared_ptr<widgets::SectionPanel> _build_roster();
  std::shared_ptr<widgets::SectionPanel> _build_center();
  std::shared_ptr<widgets::SectionPanel> _build_inspector();
  void _build_week(int first_row);
  void _build_field(const tk::Widget& parent, const Field& field, int row, int column);
  void _load_field(const Field& field, const Entity& entity, const catalog_inspector::InspectorLook& look);
  void _load_week(const Entity& entity, const catalog_inspector::InspectorLook& look);
  std::string view_key(std::string_view ending) const { return catalog::view_key(s_.NAME, ending); }

  const CatalogSettings& s_;
  bool built_ = false;
  bool empty_id_logged_ = false;
  tk::Widget frame_;
  std::shared_ptr<widgets::SectionPanel> roster_panel_;
  std::shared_ptr<widgets::SectionPanel> center_panel_;
  std::shared_ptr<widgets::SectionPanel> inspector_panel_;
  tk::Widget center_;
  std::vector<tk::Photo> _toolbar_icons;
  tk::Widget add_menu_button_, add_button_, search_entry_, search_icon_, redo_button_, undo_button_;
  tk::Menu add_menu_;
  tk::Variable search_var_;
  tk::Widget table_frame_;
  tk::Treeview tree_;
  std::shared_ptr<widgets::FlatScrollbar> y_bar_;
  std::shared_ptr<widgets::FlatScrollbar> x_bar_;
  tk::Widget first_hint_;
  tk::Widget count_;
  std::shared_ptr<widgets::tree_sort::TreeSort> sorter_;
  std::unique_ptr<relayout::Relayout> _cells_fit;
  std::unique_ptr<widgets::Tooltip> _tree_tip;
  std::string _center_title_full;
  std::unique_ptr<relayout::Relayout> _center_title_fit;
  tk::Timer _center_title_idle;
  std::string _title_full;
  std::unique_ptr<relayout::Relayout> _title_fit;
  std::unique_ptr<relayout::Relayout> _roster_title_fit;
  tk::Widget delete_button_, id_link_, id_label_;
  tk::Widget _blocked, empty_add_, _form, _main, _more, extra_;
  // Holds the form: it scrolls where the window is too short for the fields and the week grid.
  std::shared_ptr<widgets::ScrollFrame> form_scroll_;
  // The detail line's lines under the week: DETAIL_LINES high, scrolled where a cell holds more.
  std::shared_ptr<widgets::ScrollFrame> detail_scroll_;
  std::shared_ptr<widgets::Segmented> tab_switch_;
  std::shared_ptr<widgets::Segmented> mode_switch_, names_choice_;
  tk::Widget week_header_, week_title_, week_foot_, matrix_button_, export_button_, _detail_buttons, _preset_buttons,
      _detail;
  core::OrderedMap<std::string, tk::Widget> preset_buttons_;
  core::project::Unsubscribe unsubscribe_;
};

// Makes a catalog screen: constructs it, hands it to the interpreter (which keeps it for as long
// as its frame exists) and builds it once.
template <class T>
std::shared_ptr<T> make_screen(const tk::Widget& parent, core::project::Project& project, CatalogDelegate& host) {
  auto screen = std::make_shared<T>(CatalogView::Key{}, parent, project, host);
  const tk::Widget& frame = screen->widget();
  frame.interp().adopt(frame.path(), screen);
  screen->build();
  return screen;
}

}  // namespace ui::views
