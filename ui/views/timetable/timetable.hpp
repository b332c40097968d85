#pragma once
// The timetable screen: toolbar (view switch, entity filter, undo and redo, zoom and days, run
// control), the grid area (the grid, an empty-state message or the no-timetable notice) and the
// bottom strip with the shelf of unplaced blocks and the log console. Its decisions are the
// presenter's (ui/views/timetable/timetable_logic); this class owns the widgets and carries them out.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/project/project.hpp"
#include "ui/look/relayout.hpp"
#include "ui/matrix/canvas_grid.hpp"
#include "ui/matrix/inspector.hpp"
#include "ui/matrix/interaction.hpp"
#include "ui/matrix/shelf.hpp"
#include "ui/tk/tk.hpp"
#include "ui/views/host/solver_run_logic.hpp"
#include "ui/views/timetable/timetable_logic.hpp"
#include "ui/widgets/log_console.hpp"
#include "ui/widgets/progress_bar.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/tooltip.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::views {

class TimetableView : public tk::Object, public Translatable, private timetable_logic::Surface {
 public:
  // `solver` may be null (no run control events then); its log and progress lists get one entry
  // each, removed again when the screen goes. A view that is told every kind of change an opening
  // tells right after it is made (`told_the_open`) shows the school then, not first here too.
  TimetableView(const tk::Widget& parent, core::project::Project& project, timetable_logic::Delegate& host,
                SolverRun* solver = nullptr, bool told_the_open = false);
  ~TimetableView() override;
  TimetableView(const TimetableView&) = delete;
  TimetableView& operator=(const TimetableView&) = delete;

  const tk::Widget& widget() const { return frame_; }
  timetable_logic::TimetablePresenter& presenter() { return *presenter_; }

  const std::string& current_view() const { return presenter_->current_view(); }
  void set_view(std::string_view view) { presenter_->set_view(view); }
  bool show_cell(std::string_view view, const std::string& key, const std::string& day, const std::string& period_id) {
    return presenter_->show_cell(view, key, day, period_id);
  }
  void on_show() { presenter_->on_show(); }
  void reload(bool shelf = true) { presenter_->reload(shelf); }
  bool undo() { return presenter_->undo(); }
  bool redo() { return presenter_->redo(); }
  void fit_height(int height) { presenter_->fit_height(height); }
  bool ungenerated_shown() const;
  void retranslate() override;

  // Widgets that tests and the main window read.
  matrix::MatrixGrid* grid_widget() const { return grid_.get(); }
  matrix::Shelf& shelf() const { return *shelf_; }
  widgets::LogConsole& log() const { return *log_; }
  widgets::Segmented& view_switch() const { return *switch_; }
  const tk::Widget& empty_label() const { return empty_; }
  const tk::Widget& generate_button() const { return generate_button_; }
  const tk::Widget& generate_reason() const { return generate_reason_; }
  const tk::Widget& filter_button() const { return filter_button_; }
  const tk::Widget& run_button() const { return run_button_; }
  const tk::Widget& run_hint() const { return run_hint_; }
  const tk::Widget& progress_text() const { return progress_text_; }
  const widgets::ProgressBar& progress() const { return *progress_; }
  const tk::Widget& history_button(bool redo) const { return redo ? redo_button_ : undo_button_; }
  const std::vector<tk::Widget>& zoom_widgets() const { return zoom_; }
  const tk::Widget& days_button() const { return days_button_; }
  const tk::Widget& bottom() const { return bottom_; }
  const tk::Widget& toolbar() const { return toolbar_; }
  // The entity filter, as the filter button opens it.
  void open_filter();

  // The press, drag and drop of chips on the grid and from the shelf.
  matrix::MatrixInteraction& interaction() const { return *interaction_; }
  // The screen point lies on the shelf (left and top edges included, right and bottom not).
  bool over_shelf(int x_root, int y_root) const;
  // ---- selection, inspector and editing commands
  void select_block(const std::optional<std::string>& block_id) { presenter_->select_block(block_id); }
  // Packs the inspector at the right of the grid area, or unpacks it; refreshes it either way.
  void toggle_inspector();
  bool inspector_shown() const { return inspector_shown_; }
  matrix::Inspector& inspector() const { return *inspector_; }
  const tk::Widget& inspector_button() const { return inspector_button_; }
  const tk::Menu& menu() const { return menu_; }
  bool toggle_pin() { return presenter_->toggle_pin(); }
  bool unassign(const std::string& block_id) { return presenter_->unassign(block_id); }
  bool unassign_selected() { return presenter_->unassign_selected(); }
  bool move_selected() { return presenter_->move_selected(); }
  bool show_selected_in(std::string_view view) { return presenter_->show_selected_in(view); }
  std::vector<std::pair<std::string, std::string>> open_menu(int x_root, int y_root) {
    return presenter_->open_menu(x_root, y_root);
  }
  bool handle_key(std::string_view name) { return presenter_->handle_key(name); }

 private:
  struct LogEntry;
  struct ProgressEntry;
  class InteractionScreen;

  void build_toolbar();
  void on_configure(const tk::Event& event);
  // A press on a shelf chip arms a drag of its block.
  void on_chip_press(const matrix::shelf_logic::ShelfItem& item, int x_root, int y_root);
  std::string style(std::string_view keyword) const;
  // The model as the grid keeps it: the presenter's own when it is that one.
  std::shared_ptr<const timetable_logic::GridModel> shared_model(const timetable_logic::GridModel& model) const;

  // ---- Surface
  void log(const timetable_logic::LogLine& line) override;
  void clear_log() override;
  void show_empty(std::string_view key) override;
  void show_grid(const timetable_logic::GridModel& model, std::optional<int> available_height) override;
  void apply_model(const timetable_logic::GridModel& model) override;
  void set_shelf_items(const std::vector<matrix::shelf_logic::ShelfItem>& items, matrix::shelf_logic::Held what) override;
  void cancel_interaction() override;
  void set_filter_text(const std::string& key, std::optional<std::int64_t> count) override;
  // Sizes the filter button to its text and, while no hint needs the room, to its widest text.
  void size_filter();
  void select(const std::optional<std::string>& block_id, const std::set<std::string>& related) override;
  void redraw_selection() override;
  void set_history(bool undo, bool redo) override;
  void set_run_control(const timetable_logic::RunControl& control) override;
  void set_progress(double fraction, const std::string& text) override;
  void set_ungenerated(bool shown, const timetable_logic::RunControl& control) override;
  void apply_mode(bool compact, int bottom_height, int shelf_rows, int log_lines) override;
  void fit_rows(int available) override;
  void set_switch(std::string_view view) override;
  bool highlight(const std::string& key, const std::string& day, const std::string& period_id) override;
  int toolbar_height() override;
  bool prepare(const std::shared_ptr<const timetable_logic::GridModel>& model) override;
  void later(std::function<void()> work) override;
  void wait_then(std::function<void()> work);
  void refresh_inspector() override;
  std::optional<core::manual_edit::SlotKey> ask_move(const timetable_logic::MoveRequest& request) override;
  void fill_menu(const std::vector<timetable_logic::MenuRow>& rows, int x_root, int y_root) override;
  std::string focus_class() override;
  void on_right_click(const tk::Event& event);

  core::project::Project& project_;
  SolverRun* solver_;
  tk::Widget frame_;
  tk::Widget toolbar_;
  tk::Widget bottom_;
  tk::Widget body_;
  tk::Widget grid_area_;
  tk::Widget empty_;
  tk::Widget ungenerated_;
  tk::Widget generate_button_;
  tk::Widget generate_reason_;  // why the panel's button is disabled, under it
  tk::Widget filter_button_;
  // The filter button's text, kept to size the button again as the run button's hint comes and goes.
  std::string filter_key_;
  std::optional<std::int64_t> filter_count_;
  tk::Widget undo_button_;
  tk::Widget redo_button_;
  std::vector<tk::Widget> zoom_;
  tk::Widget days_button_;
  tk::Widget run_button_;
  tk::Widget run_hint_;
  tk::Widget progress_text_;
  std::shared_ptr<widgets::Segmented> switch_;
  std::shared_ptr<widgets::ProgressBar> progress_;
  std::shared_ptr<widgets::Tooltip> run_tooltip_;
  std::shared_ptr<matrix::Shelf> shelf_;
  int bottom_height_ = 0;                // the bottom strip's height for a one-line shelf header
  std::optional<int> grid_available_;  // the height the screen last gave the grid, shelf header aside
  std::shared_ptr<widgets::LogConsole> log_;
  std::shared_ptr<matrix::MatrixGrid> grid_;
  std::vector<tk::Photo> images_;  // held as long as the widgets show them
  std::string empty_key_;
  timetable_logic::RunControl shown_control_;
  std::unique_ptr<InteractionScreen> interaction_screen_;
  std::unique_ptr<matrix::GridPort> grid_port_;
  std::unique_ptr<matrix::MatrixInteraction> interaction_;
  std::unique_ptr<relayout::Relayout> fit_;
  std::shared_ptr<matrix::Inspector> inspector_;
  bool inspector_shown_ = false;
  tk::Widget inspector_button_;
  tk::Menu menu_;
  std::unique_ptr<timetable_logic::TimetablePresenter> presenter_;
  // The presenter's work for a later turn: waits for the loop to be idle, then for a timer's turn.
  tk::Timer later_;
  core::project::Unsubscribe unsubscribe_;
};

}  // namespace ui::views
