#pragma once
// The rules tab: on the left the fixed hard rules (locked lines), the four school-wide limits and
// the weights of the four quality rules; on the right the blocked slots above the test run. Every
// edit goes through RulesModel as one undoable batch; the tab refreshes from the project on every
// notification that can change what it shows, and after a language change.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/project/project.hpp"
#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/rules/rules_logic.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::widgets {
class AvailabilityGrid;
class Segmented;
class SectionPanel;
class ScrollFrame;
}

namespace ui::views {

// Made with tk::make: the interpreter keeps it for as long as its frame exists.
class RulesView : public tk::Object, public Translatable, public std::enable_shared_from_this<RulesView> {
 public:
  RulesView(const tk::Widget& parent, core::project::Project& project, rules_logic::RulesDelegate& host);

  const tk::Widget& widget() const { return frame_; }
  rules_logic::RulesModel& model() { return model_; }

  // Writes the project's values into every control.
  void reload();
  // Re-applies the bound texts, then reloads (the composed texts follow the language).
  void retranslate() override;
  // The project's listener.
  void on_project(const core::project::Changes& changes);
  // The tab shows: draws what changed while it did not.
  void on_show();
  // "undo" and "redo" while this tab is current; true when a change was undone or redone.
  bool handle_key(const std::string& key);

  // ---- the panels' actions ----
  bool commit_limit(const std::string& key);
  // Commits every limit's typed text, as leaving its box does, before the window saves or lets
  // unsaved work go: the problem of the first one refused (shown under it), "" when none was.
  std::string commit_pending();
  // The one commit of a limit's box, from leaving it or (`keep`) from the window's gate. A refused
  // text left shows the stored value again; one the gate commits stays typed, with the focus.
  rules_logic::RulesModel::LimitCommit limit_commit(const std::string& key, bool keep = false);
  // Shows why the typed text of a limit was refused under its box; an empty text hides it.
  void show_limit_problem(const std::string& key, const std::string& problem);
  bool commit_weight(const std::string& rule);
  bool restore_defaults();
  // Acts as a move of the rule's scale to `weight` and its release.
  bool set_weight(const std::string& rule, double weight);
  // Writes the grid's slots as the chosen scope's blocked slots (asking first when placed blocks
  // would lose their slot); true when the project took them.
  bool set_blocks(const widgets::availability_grid::SlotTexts& blocked);
  // The test run button: starts a test run, or stops the one under way; true when one started.
  bool run_trial();

  // ---- widgets, for the window and tests ----
  tk::Widget left_column, right_column;
  // The left column's panels scroll when they need more height than the window leaves.
  std::shared_ptr<widgets::ScrollFrame> left_scroll;
  std::map<std::string, tk::Widget, std::less<>> fixed_labels;
  std::map<std::string, tk::Variable, std::less<>> limit_vars;
  // The text each limit's box was last filled with: what differs from it was typed.
  std::map<std::string, std::string, std::less<>> limit_loaded;
  std::map<std::string, tk::Widget, std::less<>> limit_boxes, limit_labels, limit_notes, limit_hints;
  tk::Widget gaps_note;
  std::map<std::string, tk::Variable, std::less<>> weight_vars;
  std::map<std::string, tk::Widget, std::less<>> weight_scales, weight_values;
  tk::Widget defaults_button;
  std::shared_ptr<widgets::Segmented> scope_switch;
  std::shared_ptr<widgets::AvailabilityGrid> grid_widget;
  tk::Widget blocks_hint;
  tk::Widget trial_button, trial_text;
  std::shared_ptr<widgets::SectionPanel> fixed_panel, limits_panel, quality_panel, blocks_panel, trial_panel;
  int reload_count = 0;

 private:
  std::shared_ptr<widgets::SectionPanel> build_fixed(const tk::Widget& parent);
  std::shared_ptr<widgets::SectionPanel> build_limits(const tk::Widget& parent);
  std::shared_ptr<widgets::SectionPanel> build_quality(const tk::Widget& parent);
  std::shared_ptr<widgets::SectionPanel> build_blocks(const tk::Widget& parent);
  std::shared_ptr<widgets::SectionPanel> build_trial(const tk::Widget& parent);
  // Escape in a limit's box: its stored value shown again, the refusal's hint gone.
  void revert_limit(const std::string& key);
  void weight_moved(const std::string& rule);
  void key_released(const std::string& rule, const tk::Event& event);
  std::optional<double> position(const std::string& rule) const;
  void scope_chosen();
  void on_reason(const std::vector<widgets::availability_grid::Slot>& slots);
  void trial_done(const core::project::Solution* solution);

  rules_logic::RulesModel model_;
  // The scope whose week the grid shows.
  std::optional<std::string> grid_scope_;
  tk::Widget frame_;
  tk::Photo lock_;
  std::map<std::string, rules_logic::ReleaseFilter, std::less<>> releases_;
  std::map<std::string, tk::Timer, std::less<>> release_jobs_;
};

}  // namespace ui::views
