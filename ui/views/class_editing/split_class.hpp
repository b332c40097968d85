#pragma once
// The split-class dialog: splits one class into two groups, edits the groups of a split class or
// joins them again. The caller describes the class in a SplitModel (its options and preview come
// from the caller's callbacks); the dialog shows both groups side by side (name, subject, teacher
// and room), a preview line whose warning blocks OK, and returns the action with the final groups.
// It changes no data itself. All behaviour is split_class_logic::SplitPresenter's; this is the
// window. The `responder` hook, unset by default, answers in place of the shown dialog (tests): it
// gets the built, hidden dialog, may operate it, and its answer is returned unchanged.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/class_editing/pick_list.hpp"
#include "ui/views/class_editing/split_class_logic.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::views::split_class {

using split_class_logic::Answer;
using split_class_logic::Groups;
using split_class_logic::JOIN;
using split_class_logic::SAVE;
using split_class_logic::SPLIT;
using split_class_logic::SplitModel;

class SplitDialog;
using Responder = std::function<Answer(SplitDialog& dialog)>;
inline Responder responder;

class SplitDialog : public widgets::Modal, private split_class_logic::View {
 public:
  SplitDialog(const tk::Widget& parent, SplitModel model);

  split_class_logic::SplitPresenter& presenter() { return *presenter_; }
  const Groups& groups() const { return presenter_->groups(); }
  const Answer& result() const { return presenter_->result(); }
  const std::string& blocked() const { return presenter_->blocked(); }

  const tk::Variable& label_1() const { return label_1_; }
  const tk::Variable& label_2() const { return label_2_; }
  const std::vector<tk::Widget>& preset_buttons() const { return preset_buttons_; }
  const std::vector<tk::Widget>& headers() const { return headers_; }
  // The pick list of a field, or null for a read-only one.
  PickList* pick_list(std::string_view key, int group) const;
  // The widget of a field: the pick list's frame, or the read-only label.
  tk::Widget field(std::string_view key, int group) const;
  const tk::Widget& mark() const { return mark_; }
  const tk::Widget& message() const { return message_; }
  const std::optional<tk::Widget>& swap_button() const { return swap_button_; }
  const std::optional<tk::Widget>& join_button() const { return join_button_; }
  const tk::Widget& ok_button() const { return ok_button_; }

 private:
  // The view.
  void set_names(const std::string& first, const std::string& second) override;
  std::pair<std::string, std::string> names() const override;
  void set_options(std::string_view key, int group, const split_class_logic::Options& options,
                   const split_class_logic::Value& value, const split_class_logic::Legend* legend) override;
  void set_label(std::string_view key, int group, const std::string& text) override;
  split_class_logic::Value picked(std::string_view key, int group) const override;
  void set_header(int group, const std::string& text) override;
  void show_preview(const split_class_logic::Preview& preview) override;
  void close() override { destroy(); }

  struct Field {
    std::shared_ptr<PickList> list;
    tk::Widget label;
  };
  const Field& field_of(std::string_view key, int group) const;

  std::unique_ptr<split_class_logic::SplitPresenter> presenter_;
  tk::Variable label_1_, label_2_;
  std::vector<tk::Widget> preset_buttons_;
  std::vector<tk::Widget> headers_;
  std::map<std::pair<std::string, int>, Field> fields_;
  tk::Photo warning_image_;
  tk::Widget mark_, message_;
  std::optional<tk::Widget> swap_button_, join_button_;
  tk::Widget ok_button_;
};

// Shows the dialog over `parent` and returns what the user chose: (SPLIT or SAVE, groups) for OK,
// (JOIN, groups) for join, (none, none) for cancel, Escape and the close control.
Answer ask(const tk::Widget& parent, SplitModel model);

}  // namespace ui::views::split_class
