#pragma once
// The dialog that chooses which classes, teachers or classrooms a timetable view shows: All and
// None buttons, the entities as check buttons in groups, Cancel and Apply. The `responder` hook,
// unset by default, answers in place of the dialog when set (tests): it gets every entry of the
// dialog in display order and returns the chosen ids, or none as for Cancel.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/school/models.hpp"
#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/timetable/entity_filter_logic.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::views::entity_filter {

using Entry = entity_filter_logic::Entry;
using Responder = std::function<std::optional<std::set<std::string>>(const std::vector<Entry>& entries)>;
inline Responder responder;

class EntityFilterDialog : public widgets::Modal {
 public:
  EntityFilterDialog(const tk::Widget& parent, const core::SchoolData& data, std::string_view view,
                     const std::optional<std::set<std::string>>& visible);

  // The ids ticked when Apply was pressed; none until then.
  const std::optional<std::set<std::string>>& result() const { return result_; }
  // Every check button's variable by entity id, in the order built.
  const std::vector<std::pair<std::string, tk::Variable>>& variables() const { return variables_; }
  const tk::Widget& apply_button() const { return apply_; }
  void set_all(bool value);
  void accept();

 private:
  std::optional<std::set<std::string>> result_;
  std::vector<std::pair<std::string, tk::Variable>> variables_;
  tk::Widget apply_;
};

// The chosen ids, or none when the dialog was cancelled or closed.
std::optional<std::set<std::string>> ask(const tk::Widget& parent, const core::SchoolData& data, std::string_view view,
                                         const std::optional<std::set<std::string>>& visible);

}  // namespace ui::views::entity_filter
