#pragma once
// The Export tab: the package checklist with the print-content ticks on the left, a live preview of
// one printable timetable in the middle, the export options and actions on the right, and a folded
// log below. It shows what ExportViewModel works out and hands every user action to the model or
// the export controller.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/project/project.hpp"
#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/export/export_logic.hpp"
#include "ui/views/export/export_summary.hpp"
#include "ui/views/host/export_run_logic.hpp"
#include "ui/widgets/choice_logic.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::widgets {
class Choice;
class FlatScrollbar;
class LogConsole;
class Segmented;
class SectionPanel;
class ScrollFrame;
}  // namespace ui::widgets

namespace ui::views {

// What the tab asks of the main window.
class ExportDelegate {
 public:
  virtual ~ExportDelegate() = default;
  // Whether the export tab is the one shown now.
  virtual bool export_tab_current() const = 0;
  // Opens the school form.
  virtual void show_school() = 0;
  // Commits what is being typed in the window before an export reads the document; false when
  // something typed stands in the way (told).
  virtual bool settled() { return true; }
};

// How long after the last of a burst of project changes the hidden tab starts making its sheets.
inline constexpr int AHEAD_DELAY_MS = 100;

// Made with tk::make: the interpreter keeps it for as long as its frame exists.
class ExportView : public tk::Object, public Translatable {
 public:
  ExportView(const tk::Widget& parent, core::project::Project& project,
             ExportRun& controller, ExportDelegate& host);
  ~ExportView() override;

  const tk::Widget& widget() const { return frame_; }
  void retranslate() override;
  // Reloads the entities and the state when a relevant change came since the last showing.
  void on_show();
  bool show_entity(const std::string& kind, const std::string& key);
  // Shows the export folder the settings now hold (the open workbook's default without one).
  void settings_saved();
  void step_entity(int step);

  // ---- actions ----
  bool export_this();
  bool generate();
  int print_now();
  void browse();
  void toggle_all_content();

  // ---- preview ----
  void schedule_preview();
  bool render_preview();
  bool preview_pending() const { return job_.pending(); }
  int render_count = 0;
  double last_preview_ms = 0.0;
  std::pair<int, int> preview_size{0, 0};
  bool small_type = false;

  // Picks a folder for `browse` (initial folder, "" for none); nothing when cancelled. Replaceable;
  // the default is the toolkit's folder dialog.
  std::function<std::optional<std::string>(const std::string& initial)> folder_chooser;

  export_logic::ExportViewModel& model() { return model_; }
  widgets::LogConsole& log() { return *log_; }

  // The widgets, for the main window and tests.
  std::map<std::string, tk::Variable, std::less<>> package_vars, format_vars, content_vars;
  std::map<std::string, tk::Widget, std::less<>> package_checks, format_checks, content_checks;
  tk::Variable grayscale_var, folder_var, pattern_var;
  tk::Widget grayscale_check, folder_label, pattern_entry, example, browse_button;
  tk::Widget open_button, print_button, generate_button, blocked, count_label, all_link, school_link;
  tk::Widget this_button, notice, preview_area;
  tk::Canvas canvas;
  long long image_item = 0, paper_edge = 0, message_item = 0;
  std::shared_ptr<widgets::Choice> kind_choice, entity_choice, zoom_choice, paper_choice, language_choice,
      pattern_choice;
  std::shared_ptr<widgets::Segmented> color_switch;
  const tk::Photo& photo() const { return photo_; }

 private:
  // Puts the toolbar's two groups on one line or on two, as the preview's width allows.
  void fit_toolbar();
  tk::Widget build_packages(const tk::Widget& parent);
  tk::Widget build_options(const tk::Widget& parent);
  tk::Widget build_preview(const tk::Widget& parent);

  void pull_options();
  void options_changed();
  // Lays the page's content checks out in two columns where they fit, else in one.
  void lay_out_content(const tk::Widget& grid);
  void color_chosen();
  void show_folder();
  void pattern_chosen();
  void pattern_typed();
  void show_pattern_box(bool shown);
  void refresh_example();
  void refresh_state();
  void reload_entities();
  void kind_changed();
  void entity_picked();
  void apply_entities();
  void content_changed(const std::string& key);
  std::vector<std::pair<std::string, bool>> content_ticks() const;
  void refresh_all_link();
  void sync_content();
  void on_project(const core::project::Changes& changes);
  void on_export_event(const export_logic::pk::ExportEvent& event);
  void on_canvas_resize(const tk::Event& event);
  void message_state(const std::string& text);
  void show_omitted(const std::vector<std::string>& omitted);
  void unfold_log();
  void log_started(const std::filesystem::path& folder);
  bool entity_shown() const;

  core::project::Project& project_;
  ExportRun& controller_;
  ExportDelegate& host_;
  export_logic::ExportViewModel model_;
  tk::Widget frame_;
  std::shared_ptr<widgets::LogConsole> log_;
  std::shared_ptr<widgets::SectionPanel> packages_panel_, options_panel_, preview_panel_;
  std::shared_ptr<widgets::ScrollFrame> options_scroll_, packages_scroll_;
  int content_columns_ = 2;
  std::shared_ptr<widgets::FlatScrollbar> vbar_, hbar_;
  std::array<tk::Photo, 2> nav_icons_;
  // The preview's toolbar: the choice of what is previewed and, beside it or under it, the zoom
  // with the export of the previewed timetable.
  tk::Widget toolbar_, toolbar_picks_, toolbar_actions_;
  bool toolbar_one_line_ = true;
  tk::Photo print_icon_;
  tk::Photo photo_;
  tk::Timer job_;
  tk::Timer ahead_job_;
  bool preview_failed_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  core::project::Unsubscribe unsubscribe_;
};

}  // namespace ui::views
