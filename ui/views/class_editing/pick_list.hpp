#pragma once
// The pick list: a flat one-line field that shows the chosen option (its state mark, its state
// colour, its text cut to the field) with a chevron, and a popup list of every option that opens
// under the field (above it when there is no room below). The user cannot type into it; the
// owner fills it with `set_options` (never heard back) and hears of the user's picks through
// `on_change`. Everything it decides comes from pick_list::PickListModel and the popup arithmetic
// beside it. Made with tk::make<PickList>(...).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/views/class_editing/pick_list_logic.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

class PickList : public tk::Object {
 public:
  using PickOption = pick_list::PickOption;
  using Value = pick_list::Value;

  PickList(const tk::Widget& parent, std::function<void()> on_change = {}, std::function<std::string()> tip = {});

  const tk::Widget& widget() const { return frame_; }

  void set_options(pick_list::Options options, const Value& value = std::nullopt, std::string text = {});
  pick_list::Options options() const { return model_.options(); }
  const Value& value() const { return model_.value(); }
  const PickOption* chosen() const { return model_.chosen(); }
  std::string get() const { return model_.get(); }
  bool enabled() const { return model_.enabled(); }
  void set_enabled(bool enabled);
  // Takes the option with `value` (closing the popup first) and calls on_change; false, changing
  // nothing, when the model refuses.
  bool choose(const Value& value);
  void toggle();

  // The legend lines of the popup; owners assign it (texts already translated).
  pick_list::Legend legend;

  // ---- the popup ----
  void open();
  void close();
  bool is_open() const { return popup_.has_value(); }
  const std::optional<tk::Toplevel>& popup() const { return popup_; }
  const tk::Canvas& list() const { return list_; }
  int hot() const { return hot_; }

  // The field's parts.
  const tk::Widget& mark() const { return mark_; }
  const tk::Widget& text() const { return text_; }
  const tk::Widget& arrow() const { return arrow_; }
  const widgets::Tooltip& field_tip() const { return *field_tip_; }
  const pick_list::PickListModel& model() const { return model_; }

 private:
  void show();
  void enter(const tk::Event& e);
  void draw_list();
  void hover(const tk::Event& e);
  void click(const tk::Event& e);
  void outside(const tk::Event& e);
  void move(int step);
  void choose_hot();
  void see(int index);
  void focus_gone();
  int rows() const { return static_cast<int>(model_.items().size()); }

  std::function<void()> on_change_;
  std::function<std::string()> tip_;
  pick_list::PickListModel model_;
  tk::Widget frame_, mark_, text_, arrow_;
  tk::Photo chevron_;
  std::optional<tk::Photo> mark_image_;
  std::unique_ptr<widgets::Tooltip> field_tip_;

  std::optional<tk::Toplevel> popup_;
  tk::Canvas list_;
  std::optional<tk::Widget> legend_frame_;
  std::unique_ptr<widgets::Tooltip> list_tip_;
  int hot_ = -1;
  std::vector<tk::Photo> images_;
  std::optional<tk::Widget> previous_grab_;
};

}  // namespace ui::views
