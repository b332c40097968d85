#pragma once
// What every screen of the main window is: the screen itself, the routing targets a screen may
// also be, and how a screen is made for a tab. A screen hears from the window only through its
// ScreenHost (screen_host.hpp); the window (ui/shell) holds the screens, never the reverse.
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/project/project.hpp"
#include "ui/tk/tk.hpp"
#include "ui/widgets/status_bar.hpp"
#include "ui/widgets/translatable.hpp"

namespace core::demos {
class FiguresReader;
}

namespace ui::views {

class ScreenHost;

// A top-level screen. Every operation but `frame` has an empty default.
class Screen : public Translatable {
 public:
  virtual const tk::Widget& frame() const = 0;
  virtual void on_show() {}
  // An edit key ("undo", "redo", "pin", "unassign"); true when the screen acted on it.
  virtual bool handle_key(const std::string& /*key*/) { return false; }
  virtual std::vector<widgets::StatusBar::Check> status_checks() { return {}; }
  // Makes the next of the views the screen left to be made later, when it was made ahead of its
  // first showing; false once nothing is left. A screen made for use at once is made whole by it.
  virtual bool make_ahead_step() { return false; }
  // True when the screen, made while a school is open, already shows that school as it stands:
  // it need not hear the opening it missed.
  virtual bool made_current() const { return false; }
};

// Routing target: a screen that holds the list of demo schools.
class DemoListTarget {
 public:
  virtual ~DemoListTarget() = default;
  virtual void focus_list() = 0;
  // Reads the demo schools' figures for the list in the background: on with `started`, a reading
  // begun before the screen was made, when there is one.
  virtual void read_ahead(std::unique_ptr<core::demos::FiguresReader> started) = 0;
};

// Routing target: a screen that shows the steps toward a timetable, each marked when it is done.
class StepsTarget {
 public:
  virtual ~StepsTarget() = default;
  // Marks the steps again, as the school, the solver's result and its seen mark now stand.
  virtual void refresh_steps() = 0;
};

// Routing target: the school setup screen's sub-tabs and the entities of its catalog sub-tabs.
class SetupTarget {
 public:
  virtual ~SetupTarget() = default;
  virtual void select_subtab(const std::string& subtab) = 0;
  virtual std::optional<std::string> current_subtab() const = 0;
  // Selects the entity in the sub-tab's list; false when it lists no such entity.
  virtual bool select_entity(const std::string& subtab, const std::string& entity_id) = 0;
};

// Routing target: the school setup screen's grades screen, whose centre lists class rows.
class ClassRowTarget {
 public:
  virtual ~ClassRowTarget() = default;
  // Focuses the class row of `key` in the grades screen's centre; false when no shown row has it.
  virtual bool focus_class_row(const std::string& key) = 0;
};

// Routing target: the school setup screen as the guide leads through it.
class SetupGuideTarget {
 public:
  virtual ~SetupGuideTarget() = default;
  // The sub-tabs whose pills carry the guide's done mark (order and repeats do not count).
  virtual void set_marks(const std::vector<std::string>& subtabs) = 0;
  // Shows the grades sub-tab and runs its command that assigns teachers to the classes.
  virtual void assign_teachers() = 0;
};

// Routing target: the timetable grid's views and cells.
class MatrixTarget {
 public:
  virtual ~MatrixTarget() = default;
  virtual void set_view(const std::string& view) = 0;
  virtual void show_cell(const std::string& view, const std::string& key, const std::string& day,
                         const std::string& period_id) = 0;
};

// Routing target: one timetable in the export preview.
class ExportTarget {
 public:
  virtual ~ExportTarget() = default;
  virtual bool show_entity(const std::string& kind, const std::string& key) = 0;
  // The settings were saved: the export folder they hold is taken at once.
  virtual void settings_saved() = 0;
};

// Routing target: the help screen's search field.
class HelpSearchTarget {
 public:
  virtual ~HelpSearchTarget() = default;
  virtual void focus_search() = 0;
};

// Routing target: a screen whose fields or cell editor may hold a value being typed.
class PendingEditTarget {
 public:
  virtual ~PendingEditTarget() = default;
  // Commits what is being typed as leaving its field with Tab does, before the window saves or
  // lets unsaved work go. The reason a value was refused or is held unstored (the screen shows it
  // too); "" when nothing stands in the way.
  virtual std::string commit_pending() = 0;
};

// The routing targets above: all the window may ask of a screen beyond what Screen offers.
template <class T>
concept RoutingTarget = std::same_as<T, DemoListTarget> || std::same_as<T, StepsTarget> || std::same_as<T, SetupTarget> ||
                        std::same_as<T, ClassRowTarget> || std::same_as<T, SetupGuideTarget> ||
                        std::same_as<T, MatrixTarget> || std::same_as<T, ExportTarget> ||
                        std::same_as<T, HelpSearchTarget> || std::same_as<T, PendingEditTarget>;

// The routing target that `screen` also is; null when it is none (or there is no screen). The
// window reaches into a screen only so, never through the screen's own class.
template <RoutingTarget Target>
Target* target_of(Screen* screen) {
  return dynamic_cast<Target*>(screen);
}

// What a view made while a school is open is told once it is made: every kind an opening tells,
// and the solver's, for a run under way.
const core::project::Changes& catch_up_changes();

// Makes the screen of one tab in the content area. Each tab's folder has its adapter
// (`<folder>_screen()`, giving one of these), which makes the screen, the view's delegate that
// answers it from the window's `host`. A screen is made when its tab is first shown or ahead of it,
// or, when the adapter says so, at the open school's first change.
class ScreenFactory {
 public:
  using Make = std::function<std::unique_ptr<Screen>(const tk::Widget& content, ScreenHost& host,
                                                     std::string_view tab, std::string_view icon)>;
  enum class Made {
    WHEN_NEEDED,
    // At the school's first change (the opening, a run, an edit), for a screen that keeps a log of
    // them: made later, it would miss some.
    AT_FIRST_CHANGE,
  };

  ScreenFactory() = default;
  template <class F>
    requires(!std::same_as<std::decay_t<F>, ScreenFactory> && std::constructible_from<Make, F>)
  ScreenFactory(F make, Made made = Made::WHEN_NEEDED) : make_(std::move(make)), made_(made) {}

  std::unique_ptr<Screen> operator()(const tk::Widget& content, ScreenHost& host, std::string_view tab,
                                     std::string_view icon) const {
    return make_(content, host, tab, icon);
  }
  bool made_at_first_change() const { return made_ == Made::AT_FIRST_CHANGE; }

 private:
  Make make_;
  Made made_ = Made::WHEN_NEEDED;
};

}  // namespace ui::views
