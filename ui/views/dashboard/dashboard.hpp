#pragma once
// The dashboard, the program's start screen: four figure cards (kpi_card), the three step cards
// (load, review, solve) with a running solver's progress, and a middle area with the activity panel
// above the log console, the health panel (ring chart, two counters and the gap warnings or, before
// a timetable, the sections with free periods) and the demos panel (demos_panel). What it shows is
// read from the project at every redraw (see ui/views/dashboard/dashboard_logic); a change while
// another tab is shown only marks the screen stale. Its heights follow the view through three
// debounced layout runners. The main window holds it through dashboard_screen.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/project/project.hpp"
#include "core/solver/timetable_view.hpp"
#include "ui/look/relayout.hpp"
#include "ui/look/theme.hpp"
#include "ui/tk/tk.hpp"
#include "ui/views/dashboard/dashboard_logic.hpp"
#include "ui/views/host/screen_host.hpp"
#include "ui/views/host/solver_run_logic.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::widgets {
class DonutChart;
class LogConsole;
class ScrollFrame;
class SectionPanel;
class StepCard;
}  // namespace ui::widgets

namespace ui::views {
class DemosPanel;
class KpiCard;
}  // namespace ui::views

namespace ui::views {


// What the dashboard asks of the main window.
class DashboardDelegate {
 public:
  using LogListener = std::function<void(const core::solver::SolverEvent& event)>;
  using ProgressListener = std::function<void(const std::optional<SolverProgress>& progress)>;

  virtual ~DashboardDelegate() = default;
  // The selected top-level tab; none before the first one is selected.
  virtual std::optional<std::string> current_tab() const = 0;
  virtual std::string needs_file_reason() const = 0;
  virtual std::string solver_blocked_reason() const = 0;
  virtual bool result_unseen() const = 0;
  virtual void run_solver() = 0;
  virtual void stop_solver() = 0;
  virtual void select_tab(const std::string& tab) = 0;
  virtual void show_shelf() = 0;
  virtual void show_import_audit() = 0;
  virtual void show_in_matrix(const std::string& view, const std::string& key, const std::string& day,
                              const std::string& period_id) = 0;
  virtual void show_entity(const std::string& subtab, const std::string& id) = 0;
  // The file actions; their answers are not needed.
  virtual void open_dialog() = 0;
  virtual void new_timetable() = 0;
  virtual void open_demo(const std::string& demo) = 0;
  // Looked up at each click: null while the window has no guide.
  virtual GuideOffer* guide() = 0;
  // The solver run controller: its log and progress lists, its stop flag and its test-run flag.
  virtual void listen_solver(LogListener on_log, ProgressListener on_progress) = 0;
  virtual bool solver_stopping() const = 0;
  virtual bool solver_trial() const = 0;
};

// Keeps the label's wrap length at the room the container's width leaves inside its own border
// and padding and the label's (when that room is at least 80 design pixels); one handler
// per container, bound once, serves every label given for it while the label lives.
void wrap_to_width(const tk::Widget& container, const tk::Widget& label);
// A one-line label packed to fill the width of `parent`, its text cut with an ellipsis (and shown
// whole as its tip) when the width is short.
tk::Widget line_label(const tk::Widget& parent, const theme::LabelOptions& look, const std::string& text);

// Made with tk::make: the interpreter keeps it for as long as its frame exists.
class DashboardView : public tk::Object, public Translatable {
 public:
  DashboardView(const tk::Widget& parent, core::project::Project& project, DashboardDelegate& host);
  ~DashboardView() override;

  const tk::Widget& widget() const { return view_; }

  // The full redraw, from the project as it is now.
  void retranslate() override;
  // The tab was selected: redraws when a change came in while it was hidden.
  void on_show();
  // The step cards again, as the window's result-unseen mark now says (the rest is as it was).
  void refresh_steps();
  // Hides the activity entries shown now (the project's log stays as it is).
  void clear_activity();
  // Opens the matrix at a gap warning.
  void resolve(const core::timetable_view::GapWarning& warning);
  // The page's requested height once Tk's pending geometry work is done.
  int required_height();
  // Fits the log console's lines to an available height.
  void fit_height(int available);

  // ---- parts and state, for the main window and tests ------------------------------------------
  DemosPanel& demos() { return *demos_; }
  widgets::LogConsole& log() { return *log_; }
  widgets::DonutChart& donut() { return *donut_; }
  KpiCard& kpi(std::size_t index) { return *kpis_.at(index); }
  widgets::StepCard& action_card(const std::string& step) { return *action_cards_.at(step); }
  const tk::Widget& page() const { return page_; }
  const tk::Widget& kpi_row() const { return kpi_row_; }
  const tk::Widget& steps_row() const { return steps_; }
  const tk::Widget& middle() const { return middle_; }
  const tk::Widget& left() const { return left_; }
  const tk::Widget& health_panel() const;
  const tk::Widget& activity_panel() const;
  const tk::Widget& clear_link() const { return clear_link_; }
  const tk::Widget& activity_frame() const { return activity_frame_; }
  const tk::Widget& warnings_frame() const { return warnings_frame_; }
  const tk::Widget& warn_head() const { return warn_head_; }
  const tk::Widget& warn_title() const { return warn_title_; }
  const tk::Widget& warn_count() const { return warn_count_; }
  const tk::Widget& conflict_value() const { return conflict_value_; }
  const tk::Widget& soft_value() const { return soft_value_; }
  const tk::Canvas& conflict_dot() const { return conflict_dot_; }
  const tk::Canvas& soft_dot() const { return soft_dot_; }
  relayout::Relayout& fit_runner() { return *fit_; }
  relayout::Relayout& activity_runner() { return *activity_fit_; }
  relayout::Relayout& warnings_runner() { return *warnings_fit_; }
  const std::vector<core::timetable_view::GapWarning>& warnings() const { return warnings_; }
  std::int64_t activity_capacity() const { return activity_capacity_; }
  std::int64_t warning_capacity() const { return warning_capacity_; }
  bool stale() const { return stale_; }
  int fit_floor() const { return fit_floor_; }
  // How many full redraws and screen fits ran so far, and how many times the project was read.
  int redraws() const { return redraws_; }
  int views_read() const { return views_read_; }
  // How long after a run starts the warnings rows are made ahead.
  static constexpr int ROWS_AHEAD_MS = 40;
  int fits() const { return fits_; }

 private:
  // construction
  std::shared_ptr<widgets::SectionPanel> build_actions(const tk::Widget& parent);
  std::shared_ptr<widgets::SectionPanel> build_health(const tk::Widget& parent);
  std::pair<tk::Widget, tk::Canvas> counter_row(const tk::Widget& parent, int column, const std::string& title_key,
                                                const std::string& hint_key);
  // project and solver
  // The project as the last change left it, read once: the redraw of a change and the step cards'
  // refreshes that follow it (a run's end clears its progress and marks its result unseen) share
  // it until the next change or the loop's next idle turn.
  const dashboard::ProjectView& project_view();
  void on_project(const core::project::Changes& changes);
  void on_solver_log(const core::solver::SolverEvent& event);
  void on_solver_progress(const std::optional<SolverProgress>& progress);
  // steps and figures
  void redraw(const dashboard::ProjectView& view);
  void refresh_actions(const dashboard::ProjectView& view);
  void run_action(const std::string& step);
  void perform(dashboard::StepAction action);
  void no_file_figures();
  void show_figures(const dashboard::ProjectView& view);
  // health panel and free periods
  void health_figures(const dashboard::ProjectView& view);
  void no_timetable_health();
  void fit_warnings();
  void render_warnings();
  void render_free_periods();
  void draw_free_rows(const dashboard::FreeList& free);
  void show_warn_head();
  // The rows of the warnings frame are kept from one redraw to the next and given their new texts:
  // making and taking down Tk windows is slow. A list of the other kind keeps each row's frame,
  // number and link and makes its texts anew; a new look (colours, scale, language) makes all anew.
  enum class ListKind { NONE, WARNINGS, FREE };
  struct ListRow {
    tk::Widget line, row, number, link;  // no line above the first row
    tk::Widget inner;                    // the texts, made for the list's kind
    tk::Widget tag, title, detail;       // the tag: a warning that is a conflict only
    bool shown = false;                  // false: made ahead, blank and without its line
  };
  void clear_list_rows();
  // Keeps `count` rows for a list of `kind` drawn with `look`, every row's texts still to be set.
  void keep_list_rows(ListKind kind, const std::string& look, std::size_t count);
  // The row at `index`, made if need be; a row to show gets its line and its link's text.
  ListRow& list_row(std::size_t index, bool show = true);
  // The warnings list's look: what, when it changes, makes its rows anew.
  std::string warnings_look() const;
  // While a run goes on, the warnings rows its result will fill, and the activity row of its entry,
  // are made blank in an idle turn, so that the run's end, which already redraws the whole screen,
  // only gives them their texts.
  void make_rows_ahead();
  void on_row_link(std::size_t index);
  // activity panel
  struct ActivityWidgets {
    tk::Widget line, row, time, icon, chip, box, text, detail;  // no line above the first row
    bool shown = false;                                         // false: made ahead, blank and without its line
  };
  void fit_activity();
  void render_activity();
  void clear_activity_rows();
  // The row at `index`, made if need be; a row to show gets its line.
  ActivityWidgets& activity_widgets(std::size_t index, bool show = true);
  void render_empty_state();
  // height fitting
  void on_configure(const tk::Event& event);
  void fit_now();
  relayout::Size view_size() const;

  core::project::Project& project_;
  DashboardDelegate& host_;
  dashboard::Texts texts_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  core::project::Unsubscribe unsubscribe_;

  bool stale_ = false;
  std::optional<dashboard::Figures> logged_;
  std::uint64_t activity_cleared_ = 0;  // sequence number of the newest entry hidden by the clear
  std::int64_t activity_capacity_ = dashboard::ACTIVITY_ROWS;
  std::int64_t warning_capacity_ = dashboard::WARNING_ROWS;
  // What the warnings list and the activity list show now, as one text each: a redraw after a
  // change that would draw the same rows keeps the widgets it drew (making and taking down Tk
  // windows is slow); retranslate draws them anew.
  std::string warnings_shown_, activity_shown_;
  ListKind list_kind_ = ListKind::NONE;
  std::string list_look_, activity_look_;
  std::vector<ListRow> list_rows_;
  std::vector<core::timetable_view::GapWarning> row_warnings_;  // what each warning row's link resolves
  std::vector<std::string> row_sections_;                       // what each free row's link shows
  std::vector<ActivityWidgets> activity_rows_;
  std::vector<core::project::ActivityEntry> activity_entries_;  // the entry of each activity row
  int warning_row_height_ = 0;
  int activity_row_height_ = 0;
  int activity_width_ = 0;  // the activity frame's width its rows were last wrapped at
  std::optional<std::pair<int, int>> fit_for_;
  int fit_floor_ = 0;
  std::vector<core::timetable_view::GapWarning> warnings_;
  int redraws_ = 0;
  int fits_ = 0;
  int views_read_ = 0;
  std::optional<dashboard::ProjectView> project_view_;
  tk::Timer project_view_drop_;
  tk::Timer rows_ahead_;

  tk::Widget view_;
  std::unique_ptr<relayout::Relayout> fit_, activity_fit_, warnings_fit_;
  std::shared_ptr<widgets::ScrollFrame> scroll_;
  tk::Widget page_, kpi_row_, steps_, middle_, left_;
  std::vector<std::shared_ptr<KpiCard>> kpis_;
  std::map<std::string, std::shared_ptr<widgets::StepCard>, std::less<>> action_cards_;
  std::shared_ptr<widgets::SectionPanel> activity_panel_, health_;
  std::shared_ptr<widgets::LogConsole> log_;
  std::shared_ptr<DemosPanel> demos_;
  tk::Widget clear_link_, activity_frame_;
  std::shared_ptr<widgets::DonutChart> donut_;
  tk::Widget conflict_value_, soft_value_;
  tk::Canvas conflict_dot_, soft_dot_;
  tk::Widget warn_head_, warn_icon_label_, warn_title_, warn_count_, warnings_frame_;
  tk::Photo warn_icon_;
};

}  // namespace ui::views
