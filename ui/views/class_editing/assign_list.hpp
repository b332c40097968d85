#pragma once
// The assign list: a tick list (on, off, mixed) drawn on a canvas, with a filter (every row or the
// assigned ones) and a search entry above it and a foot with the count and a remove-all button.
// It tells its owner what the user asks for (a tick to flip, every tick to remove, a newly focused
// row, a row to open) and shows only the states the owner loads. Everything it decides comes from
// assign_list::ListModel. Made with tk::make<AssignList>(...).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/class_editing/assign_list_logic.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

class AssignList : public tk::Object {
 public:
  enum class RemoveAll { Text, Icon, Hidden };
  struct Options {
    int row_height = assign_list::ROW;
    bool one_row_header = false;
    RemoveAll remove_all = RemoveAll::Text;
    bool double_toggles = true;
    bool foot = true;
    // Further options of the frame; its background is always TOKENS.surface ("-bg" is refused).
    std::vector<std::pair<std::string, tk::Obj>> frame{};
  };

  AssignList(const tk::Widget& parent, assign_list::Callbacks callbacks, Options options);
  AssignList(const tk::Widget& parent, assign_list::Callbacks callbacks) : AssignList(parent, std::move(callbacks), Options{}) {}

  const tk::Widget& widget() const { return frame_; }
  assign_list::ListModel& model() { return *model_; }
  const assign_list::ListModel& model() const { return *model_; }

  void set_elements(std::vector<assign_list::Element> elements) { model_->set_elements(std::move(elements)); }
  void load(const std::map<std::string, std::string>& states, const std::map<std::string, assign_list::Note>& notes = {},
            const std::vector<std::string>& warnings = {}, const std::vector<std::string>& quiet = {},
            const std::map<std::string, std::string>& tips = {}, const std::vector<std::string>& locked = {}) {
    model_->load(states, notes, warnings, quiet, tips, locked);
  }
  void refill() { model_->refill(); }
  void set_partner(const std::optional<std::string>& key) { model_->set_partner(key); }
  void select_key(const std::optional<std::string>& key) { model_->select_key(key); }
  void set_enabled(bool enabled, std::string reason = {});
  void retranslate();

  widgets::Segmented& filter() { return *filter_; }
  const tk::Variable& search_var() const { return search_var_; }
  const tk::Entry& search() const { return search_; }
  const tk::Canvas& canvas() const { return canvas_; }
  const tk::Widget& remove_all_button() const { return remove_all_button_; }
  const tk::Widget& count() const { return count_; }
  const widgets::Tooltip& tip() const { return *tip_; }
  int draws() const { return draws_; }

 private:
  void draw();
  void refresh_foot();
  void see(const std::string& key);
  void focus_list();
  int measure(std::string_view role, std::string_view text);
  const tk::Font& font(std::string_view role);

  std::unique_ptr<assign_list::ListModel> model_;
  bool icon_button_ = false;
  tk::Widget frame_, top_, body_, foot_;
  std::shared_ptr<widgets::Segmented> filter_;
  tk::Variable search_var_;
  tk::Entry search_;
  tk::Canvas canvas_;
  tk::Widget remove_all_button_, count_;
  std::unique_ptr<widgets::Tooltip> tip_;
  std::map<std::string, tk::Photo> images_;
  // The row fonts, held loaded: Tk drops a font that no item uses, and finding it again costs
  // more than drawing with it.
  struct LoadedFont {
    tk::Font font;
    tk::Font::Loaded keep;
  };
  std::map<std::string, LoadedFont, std::less<>> fonts_;
  std::unique_ptr<tk::ItemBatch> batch_;
  std::vector<std::shared_ptr<widgets::Tooltip>> tips_;
  int draws_ = 0;
};

}  // namespace ui::views
