#pragma once
// What a sub-view of the School setup area is and may ask of the area, and how one is made, so
// that the screens the area shows need not know the area, nor the area the screens.
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/views/host/edit_keys_logic.hpp"
#include "ui/widgets/status_bar.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::views {

class ScreenHost;

// One sub-view of the School setup area (the school form, the school day, the import check and
// the catalogs, each in its own folder). Every operation but `frame` and `retranslate` has an empty default,
// which stands for a sub-view that lacks it.
class SetupSubview : public Translatable, public edit_keys::EditHistory {
 public:
  virtual const tk::Widget& frame() const = 0;
  virtual void on_show() {}
  // Does, while the sub-view is hidden, the next piece of the work its first showing would do;
  // false once nothing is left. A school just opened is made ready this way, a piece at a time.
  virtual bool prepare_step() { return false; }
  // True when the sub-view, made while a school is open, already shows that school as it stands:
  // it need not hear the opening it missed.
  virtual bool made_current() const { return false; }
  virtual std::vector<widgets::StatusBar::Check> status_checks() { return {}; }
  // Selects an entity of the sub-view's list; false when it lists no such entity.
  virtual bool select_entity(const std::string& /*entity_id*/) { return false; }
  // Commits what is being typed in the sub-view, as PendingEditTarget::commit_pending does: the
  // reason a value was refused or is held unstored, "" when nothing stands in the way.
  virtual std::string commit_pending() { return {}; }
};

// A sub-view's routing target: the class rows of the grades sub-view. What only one sub-view
// answers is a target of its own, which the area reaches with `subview_target_of`, so that the
// interface every sub-view implements stays what they all answer.
class ClassRowsSubview {
 public:
  virtual ~ClassRowsSubview() = default;
  // Focuses the class row of `key` in the sub-view's centre list; false when it shows no such row.
  virtual bool focus_class_row(const std::string& key) = 0;
  // Runs the sub-view's command that assigns teachers to its classes; false when nothing was
  // assigned.
  virtual bool assign_teachers() = 0;
};

// The sub-views' routing targets above.
template <class T>
concept SubviewTarget = std::same_as<T, ClassRowsSubview>;

// The routing target that `subview` also is; null when it is none (or there is no sub-view).
template <SubviewTarget Target>
Target* subview_target_of(SetupSubview* subview) {
  return dynamic_cast<Target*>(subview);
}

// What a sub-view may ask of the School setup area that holds it.
class SetupArea {
 public:
  virtual ~SetupArea() = default;
  // Whether the sub-tab is what the user sees: the school-setup tab is current and its pill
  // selected.
  virtual bool showing(std::string_view subtab) const = 0;
};

// Makes the sub-view of one sub-tab in the area's body frame. Each sub-view's folder has its
// adapter (`<folder>_subview`), which makes the view and is its delegate, answering it from the
// window's `host` and the `area`.
using SubviewFactory =
    std::function<std::unique_ptr<SetupSubview>(const tk::Widget& body, ScreenHost& host, SetupArea& area)>;
using SubviewTable = std::map<std::string, SubviewFactory, std::less<>>;

}  // namespace ui::views
