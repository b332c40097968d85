#pragma once
// The school-day screen: the setup area's sub-view on which the coordinator edits the rows of the
// school day (periods and breaks, their times and levels) in a table edited in place, ticks the
// school days, chooses which level's day to look at, and reads the day's problems and a timeline
// preview. A thin Tk view: what it shows and every change of the day is decided by the
// display-free presenter (ui/views/school_day/school_day_logic), which this view serves as its Port.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/project/project.hpp"
#include "ui/tk/photo.hpp"
#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/host/setup_subview.hpp"
#include "ui/views/school_day/school_day_logic.hpp"

namespace ui::views {
class DayPreview;
class PeriodGroups;
}  // namespace ui::views

namespace ui::widgets {
class FlatScrollbar;
class SectionPanel;
class Segmented;
class Tooltip;
}  // namespace ui::widgets

namespace ui::views {

// What the school-day screen asks of the main window.
class SchoolDayDelegate {
 public:
  virtual ~SchoolDayDelegate() = default;
  // Whether the screen may be in front; while it is not, a change of the project leaves the reload
  // to the next showing.
  virtual bool in_view() const = 0;
  // The status bar's checks asked again, after a reload of the shown screen.
  virtual void refresh_status_checks() = 0;
  // The workbook changed on disk since it was read: ask what to do.
  virtual void changed_outside() = 0;
  // After the screen's data edit: a warning when placements no longer fit.
  virtual void after_data_edit() = 0;
  // The window's gate: true once what is typed on every screen went in.
  virtual bool pass_gate() { return true; }
};

// Made by its adapter (school_day_subview), which answers its host from the window.
class SchoolDayView : public SetupSubview, private school_day::Port {
 public:
  // The ttk style of the period table; its headings take this name and ".Heading".
  static constexpr std::string_view STYLE = "SchoolDay.Treeview";
  // The table's row height, design pixels.
  static constexpr int ROW_HEIGHT = 24;

  SchoolDayView(const tk::Widget& parent, core::project::Project& project, SchoolDayDelegate& host);
  ~SchoolDayView() override;
  SchoolDayView(const SchoolDayView&) = delete;
  SchoolDayView& operator=(const SchoolDayView&) = delete;

  // Reloads of every school-day screen together (a test hook: a destroyed screen must see none).
  static inline std::size_t reloads_everywhere = 0;
  // Reloads of this screen so far.
  int reloads = 0;

  // ---- SetupSubview ----
  const tk::Widget& frame() const override { return frame_; }
  // Reloads, and so catches up with what changed while the screen was hidden; opens the field at
  // fault that a command stopped while the screen was hidden could not open.
  void on_show() override;
  // A reload left while the screen was hidden is done in an idle turn after an opening, so that
  // the first showing finds the table and its overlays made.
  bool prepare_step() override;
  std::vector<widgets::StatusBar::Check> status_checks() override;
  // Sets every text that is not bound to a key, then reloads.
  void retranslate() override;
  bool undo() override { return presenter.undo(); }
  bool redo() override { return presenter.redo(); }
  // The open cell editor commits as Tab does; then the problem of a day held unstored, if any.
  std::string commit_pending() override;

  // Brings the whole screen into line with the project: day boxes, buttons, level choice, scheme,
  // the blocked notice, then the table.
  void reload() override;
  // Refills the table (or the group editors), the foot and the preview from the rows.
  void fill() override;

  // The index of the selected row, none without a selection.
  std::optional<int> selected_index() const;
  // The column key under a horizontal position of the table; none outside the columns.
  std::optional<std::string_view> column_at(int x) const;
  // Selects the row's line when the table lists it, scrolls to it and makes it the focus item.
  void pick_row(int index);
  // Shows one level's day (none: all levels), as a click on its option would.
  void show_level(std::optional<core::Level> level);
  // The preview's refresh with the rows and problems shown (none: read them again).
  void refresh_preview(const std::optional<std::vector<core::school_day::Draft>>& rows = std::nullopt,
                       const std::optional<school_day::Problems>& problems = std::nullopt);

  // ---- editing ----
  // Appends a period after the end of the day; removes the selected row (or takes the chosen
  // level off it); true when the day was written.
  bool add_period();
  bool remove_selected();
  // A day box was clicked (its variable already flipped); true when the school days were written.
  bool toggle_day(const std::string& day);
  // Turns the row of a break box's item into a break or back; false while blocked or for an item
  // that has gone.
  bool toggle_break(const std::string& item);
  // Opens the editor over a cell (one of the editable columns) of a listed row; false when refused.
  bool edit(int index, std::string_view column);
  // Pops up the levels menu of a row at a screen position.
  void levels_menu(int index, int x_root, int y_root);
  // Pop up the template menu under the template button and the copy menu (the other levels) under
  // the copy button; the copy menu only while a level is chosen.
  void template_menu();
  void copy_menu();

  // The open cell editor and its cell, if any.
  const std::optional<tk::Entry>& editor() const { return editor_; }
  const std::optional<school_day::Cell>& editing() const { return editing_; }
  // The field labels over the editable cells, (item, column) -> label, and the break boxes,
  // item -> (box, its variable).
  std::map<std::pair<std::string, std::string>, tk::Widget> fields;
  std::map<std::string, std::pair<tk::Widget, tk::Variable>> break_checks;
  // The strip each row's field labels stand on, item -> strip, in the row's colour: a scroll step
  // moves one window per row, and the labels on it are not redrawn.
  std::map<std::string, tk::Widget> field_strips;
  // The levels menu posted last (kept until the next one) and its variables, in menu order.
  tk::Menu last_menu;
  std::vector<std::pair<core::Level, tk::Variable>> level_vars;
  // The template or copy menu posted last (kept until the next one).
  tk::Menu last_popup;

  school_day::SchoolDayPresenter presenter;

  // ---- widgets ----
  std::shared_ptr<widgets::SectionPanel> panel;
  tk::Widget redo_button, undo_button, remove_button, add_button, template_button, copy_button, generate_button;
  tk::Widget days_label, days_hint, level_label;
  std::shared_ptr<widgets::Segmented> level_choice;
  std::map<std::string, tk::Variable, std::less<>> day_vars;
  std::map<std::string, tk::Widget, std::less<>> day_buttons;
  tk::Variable shared_var;
  tk::Widget shared_check;
  tk::Widget problem_label, summary;
  tk::Widget split, table, groups_box, groups_head, groups_button, scheme_info;
  std::shared_ptr<DayPreview> preview;
  std::shared_ptr<PeriodGroups> group_editors;
  tk::Widget blocked;
  tk::Widget edit_hint;
  tk::Treeview tree;
  std::shared_ptr<widgets::FlatScrollbar> bar;
  std::unique_ptr<widgets::Tooltip> tip;
  tk::Widget start_panel, start_hint, start_own, start_or, start_templates;
  std::vector<std::pair<std::string, tk::Widget>> start_buttons;  // template key -> button, in order
  int start_columns = 0;                                          // template buttons side by side on the start panel
  tk::Photo error_image;
  // Holds the error icon's room on the rows without one.
  tk::EmptyImage blank_image;
  // The part of a name cell, from its left edge, that the row's mark takes (measured on the first
  // row shown, a default before).
  int mark_room() const;

 private:
  // ---- Port ----
  bool confirm(const std::string& message) override;
  void changed_outside() override;
  void after_data_edit() override;
  void inform(const std::string& text) override;
  std::optional<school_day::Setting> ask_generate(const std::string& title, const school_day::Setting& setting,
                                                  const generate_periods::Preview& preview) override;
  std::optional<school_day::Grouping> ask_groups(const school_day::Levels& levels,
                                                 const school_day::Grouping& current) override;
  bool pass_gate() override { return host_.pass_gate(); }
  // A new popup menu under a button's bottom-left corner.
  void popup_under(const tk::Widget& button, const std::vector<std::pair<std::string, tk::Command>>& entries);

  void build_header();
  void build_days(const tk::Widget& body);
  void build_foot(const tk::Widget& body);
  void build_split(const tk::Widget& body);
  void build_table();
  void build_start_panel();
  void apply_choice(const school_day::LevelChoice& choice);
  void apply_scheme(const school_day::SchemeState& scheme);
  void fill_table(const std::vector<core::school_day::Draft>& rows, const school_day::Problems& problems);
  void show_start_panel(bool shown);
  // Places the shown start panel inside the table's body, under its headings: one template button
  // under the other where that fits, else two side by side.
  void place_start_panel();
  void lay_out_start_buttons(int columns);
  int heading_height() const;
  void refresh_foot(const std::vector<core::school_day::Draft>& rows, const school_day::Problems& problems);
  void level_changed();
  void scheme_toggled();
  void on_motion(const tk::Event& e);
  void on_click(const tk::Event& e);
  tk::Flow on_double(const tk::Event& e);
  tk::Flow edit_selected(std::string_view column);
  void close_editor(bool commit);
  // Commits the open editor, if any, before a click elsewhere acts on the row at `index` as it
  // was listed: where that row is now (found again by its id), none when the day may no longer
  // be edited.
  std::optional<int> commit_before(int index);
  tk::Flow next(bool down);
  // The cell boxes of one overlay pass, each row's and each column's span asked of the table once.
  class PassBoxes;
  void place_fields(const std::vector<core::school_day::Draft>& rows, PassBoxes& boxes, bool editable);
  void place_break_checks(const std::vector<core::school_day::Draft>& rows, PassBoxes& boxes, bool blocked_now);
  // A field label on a row's strip, and the pointer on a strip's gaps passed to the table.
  tk::Widget make_field(const tk::Widget& strip, const std::pair<std::string, std::string>& key);
  void forward_pointer(const tk::Widget& strip);
  // Measures where the mark of the row `item` ends in its name cell, once.
  void measure_mark(const std::string& item, const std::optional<school_day::Rect>& cell);
  // The strips in the colour of their rows, after a change of the selection.
  void refresh_strips();
  // Leaves a row's editable cells empty in the table (covered) or shows their texts; none leaves them.
  void cover_cells(const std::string& item, const std::string& name, std::optional<bool> covered);
  std::optional<school_day::Rect> cell_box(const std::string& item, std::string_view column) const;
  // The wheel and the pointer over an overlay go to the table underneath.
  void forward_to_tree(const tk::Widget& overlay);
  void schedule_overlays();
  // Fits the table's texts again once the table has drawn (its stretching column then has its width).
  void refit_later();
  // The overlays over the table's cells; placed after every scroll step, size change and fill.
  void place_overlays();
  // A call from the idle loop, dropped with the screen.
  void later(tk::Command fn);

  void project_changed() override;
  void history_changed() override;

  core::project::Project& project_;
  SchoolDayDelegate& host_;
  bool reload_left_ = false;
  // A command was stopped by the day held unstored while the screen was hidden: its showing opens
  // the field at fault.
  bool open_fault_on_show_ = false;
  tk::Widget frame_;
  std::vector<tk::Timer> timers_;
  std::optional<tk::Entry> editor_;
  // What each overlay was last given, so that a pass after a scroll step only moves them.
  struct FieldShown {
    std::string text, color;
    std::optional<school_day::Rect> at;  // the label's box on its row's strip
  };
  struct CheckShown {
    bool ticked = false, disabled = false;
    std::optional<std::pair<int, int>> at;
  };
  struct StripShown {
    std::optional<school_day::Rect> at;
    std::string background;
  };
  std::map<std::pair<std::string, std::string>, FieldShown> fields_shown_;
  std::map<std::string, StripShown> strips_shown_;
  std::map<std::string, CheckShown> checks_shown_;
  std::optional<int> mark_room_;
  // Item -> whether the table leaves its editable cells empty (field labels lie over them).
  std::map<std::string, bool> covered_;
  // The ids of the rows the table lists, in its order: the selection follows its row when a
  // write puts the day in another order.
  std::vector<std::optional<std::string>> listed_ids_;
  std::optional<school_day::Cell> editing_;
  // The start panel was placed before the table drew its headings and placed again after.
  bool start_retried_ = false;
};

}  // namespace ui::views
