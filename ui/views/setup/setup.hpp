#pragma once
// The school setup area: the main window's school-setup screen. A bar of pills over seven
// sub-views stacked in one cell (the import-audit page, the school form, the school day and the
// catalogs), of which only the import-audit page can be reached while no project is open. It
// passes the window's requests (becoming visible, status checks, undo and redo, selecting an
// entity) on to the shown sub-view, and carries the guide's done marks on its pills. Made, it has
// the import-audit page; each other sub-view is made at its first need, or ahead, a few per step.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/project/project.hpp"
#include "ui/tk/tk.hpp"
#include "ui/views/host/screen_host.hpp"
#include "ui/views/host/setup_subview.hpp"
#include "ui/views/setup/setup_logic.hpp"
#include "ui/widgets/pill_tabs.hpp"

namespace ui::views {

// Sub-tab id -> factory: each sub-view's adapter (`<folder>_subview`) for the sub-tabs that have
// a view; the other sub-tabs show the placeholder page "setup.<id>".
SubviewTable default_subviews();

class SchoolSetupView : public Screen,
                        public SetupArea,
                        public SetupTarget,
                        public ClassRowTarget,
                        public SetupGuideTarget,
                        public PendingEditTarget {
 public:
  // `subviews` overrides entries of the sub-view table.
  SchoolSetupView(const tk::Widget& content, ScreenHost& host, SubviewTable subviews = {});
  ~SchoolSetupView() override;
  SchoolSetupView(const SchoolSetupView&) = delete;
  SchoolSetupView& operator=(const SchoolSetupView&) = delete;

  // ---- Screen ----
  const tk::Widget& frame() const override { return frame_; }
  void on_show() override;
  bool handle_key(const std::string& name) override;
  std::vector<widgets::StatusBar::Check> status_checks() override;
  void retranslate() override;
  // Made with a school open, the area drew it and logged its opening: it needs no catching up.
  bool made_current() const override { return made_open_; }
  // Makes the next group of sub-views still missing.
  bool make_ahead_step() override;

  // ---- SetupTarget ----
  // Shows the sub-tab when it exists and its pill is enabled; else does nothing.
  void select_subtab(const std::string& subtab) override;
  std::optional<std::string> current_subtab() const override;
  bool select_entity(const std::string& subtab, const std::string& entity_id) override;

  // ---- ClassRowTarget ----
  // Passed on to the grades screen.
  bool focus_class_row(const std::string& key) override;

  // ---- SetupGuideTarget ----
  void set_marks(const std::vector<std::string>& subtabs) override;
  // Selects the grades sub-tab and passes the command on to its screen.
  void assign_teachers() override;

  // ---- PendingEditTarget ----
  // Passed on to the shown sub-view.
  std::string commit_pending() override;

  // ---- SetupArea ----
  bool showing(std::string_view subtab) const override;

  // The sub-view of a sub-tab, made now if it is still missing; null for an unknown id.
  SetupSubview* subview(std::string_view subtab);
  const std::set<std::string>& marks() const { return marks_; }
  widgets::PillTabs& pills() const { return *pills_; }
  const tk::Widget& body() const { return body_; }

 private:
  SetupSubview* made_subview(std::string_view subtab) const;
  // Makes the sub-view in its place in the body and in the project's listeners (before the area),
  // with what the area's own making gave the others: texts, the file gate, the open school.
  SetupSubview* make_subview(std::string_view subtab);
  void on_project();
  void shown(const std::string& subtab);
  // One piece of the hidden sub-views' preparation per turn of the loop, once it is idle and
  // `wait_ms` later. The turns go once through the sub-views in the order of the sub-tabs, from
  // the one at `from` (an index into the sub-tabs): each is prepared whole before the next.
  void prepare_hidden(std::size_t from = 0, int wait_ms = 0);
  void label_pills();
  std::optional<edit_keys::Focus> focus() const;

  ScreenHost& host_;
  tk::Widget frame_;
  tk::Widget body_;
  std::shared_ptr<widgets::PillTabs> pills_;
  std::set<std::string> marks_;
  SubviewTable factories_;
  // The sub-views made so far, in the order of the sub-tabs.
  std::vector<std::pair<std::string, std::unique_ptr<SetupSubview>>> subviews_;
  core::project::Project::ListenerPlace subviews_place_;
  core::project::Unsubscribe unsubscribe_;
  tk::Timer prepare_turn_;
  bool made_open_ = false;
};

// The screen-table entry that makes the area, with `subviews` overriding entries of the sub-view
// table (setup_screen() in setup_screen.hpp, the window's, overrides none).
ScreenFactory setup_screen(SubviewTable subviews);

}  // namespace ui::views
