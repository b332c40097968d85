/*
 * Builds the split dialog's window and relays between it and the SplitPresenter, which holds the
 * model, the groups and the result. The constructor creates the presenter, then the widgets, and
 * calls fill() last; from then on typing, picks and buttons go to the presenter, and the private
 * View methods write its output into the widgets. The group fields live in fields_ under (key,
 * group). ask() builds the dialog, lets the responder or the user operate it and returns the
 * answer.
 */
#include "ui/views/class_editing/split_class.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views::split_class {

namespace logic = split_class_logic;
using core::i18n::t;
using theme::px;
using theme::TOKENS;
using theme_layer::button_style;

SplitDialog::SplitDialog(const tk::Widget& parent, SplitModel model) : Modal(parent, model.title) {
  presenter_ = std::make_unique<logic::SplitPresenter>(std::move(model), static_cast<logic::View&>(*this));
  // The base class took the title before the body moved model into the presenter; from here on the
  // model has to be read through m.
  const SplitModel& m = presenter_->model();
  const tk::Widget& b = body();
  for (int column : {1, 2}) b.grid_columnconfigure(column, {.weight = 1, .uniform = "group"});
  const auto muted = [](const tk::Widget& parent, const std::string& text) {
    return theme::make_label(parent, {.color = TOKENS.text_muted}, {{"-text", text}});
  };

  theme::make_label(b, {.color = TOKENS.text_muted}, {{"-text", m.intro}, {"-wraplength", px(560)}, {"-justify", "left"}})
      .grid({.row = 0, .column = 0, .columnspan = 3, .sticky = "w", .pady = {0, px(12)}});

  const tk::Widget names = muted(b, t("split.names"));
  names.grid({.row = 1, .column = 0, .sticky = "w", .padx = {0, px(12)}});
  widgets::attach(names, [] { return t("split.names_tip"); });
  label_1_ = tk::Variable::create(widget(), m.groups.label_1);
  label_2_ = tk::Variable::create(widget(), m.groups.label_2);
  int column = 1;
  for (const tk::Variable* var : {&label_1_, &label_2_}) {
    tk::Widget::create(b, "ttk::entry", {{"-textvariable", var->name()}, {"-width", 1}})
        .grid({.row = 1, .column = column++, .sticky = "ew", .padx = {0, px(8)}});
    // Attached after the variable got its starting text, so that text does not count as a change.
    var->on_write([this] { presenter_->changed(); });
  }

  const tk::Widget presets = tk::Widget::create(b, "frame", {{"-bg", TOKENS.bg}});
  presets.grid({.row = 2, .column = 1, .columnspan = 2, .sticky = "w", .pady = {px(2), px(10)}});
  for (const auto& [first, second] : m.presets) {
    const tk::Widget button = tk::Widget::create(
        presets, "ttk::button",
        {{"-text", t("split.preset", {{"first", first}, {"second", second}})},
         {"-style", button_style("primary-link")}, {"-cursor", "hand2"}});
    button.pack({.side = tk::Side::Left, .padx = {0, px(12)}});
    theme::make_compact(button, {0, 0});
    button.set_command([this, a = first, z = second] { presenter_->use_names(a, z); });
    preset_buttons_.push_back(button);
  }

  for (int group : {1, 2}) {
    // Group 1 is pushed first because set_header finds group g at index g - 1. The headers have no
    // text until it is called.
    headers_.push_back(theme::make_label(b, {.role = "body_bold"}));
    headers_.back().grid({.row = 3, .column = group, .sticky = "w", .pady = {0, px(4)}});
  }

  // The three keys fill rows 4 to 6, and the preview and the buttons sit at the fixed rows 7 and
  // 8, so a fourth key needs those two moved.
  int row = 4;
  for (std::string_view key : {logic::SUBJECT, logic::TEACHER, logic::ROOM}) {
    const std::string k(key);
    muted(b, t("split." + k)).grid({.row = row, .column = 0, .sticky = "w", .padx = {0, px(12)}, .pady = {px(4), 0}});
    for (int group : {1, 2}) {
      Field f;
      // Decided per group, not per key. In a read-only group list stays null, which pick_list()
      // passes on, while label is set in both cases so that the grid call and field() need no
      // distinction.
      if (presenter_->is_pick_list(group)) {
        f.list = tk::make<PickList>(
            b, [this, k, group] { presenter_->picked(k, group); }, [k] { return t("split." + k + "_tip"); });
        f.label = f.list->widget();
      } else {
        f.label = theme::make_label(b, {}, {{"-anchor", "w"}});
      }
      f.label.grid({.row = row, .column = group, .sticky = "ew", .padx = {0, px(8)}, .pady = {px(4), 0}});
      fields_[{k, group}] = std::move(f);
    }
    ++row;
  }

  const tk::Widget preview = tk::Widget::create(b, "frame", {{"-bg", TOKENS.bg}});
  preview.grid({.row = 7, .column = 0, .columnspan = 3, .sticky = "ew", .pady = {px(12), 0}});
  warning_image_ = icons::icon("alert-triangle", 16, TOKENS.warning);
  // The label refers to its image by name, so the member holds the photo as long as the dialog
  // object exists. The mark is left unpacked here; show_preview places it when needed.
  mark_ = tk::Widget::create(preview, "label", {{"-image", warning_image_.name()}, {"-bg", TOKENS.bg}, {"-bd", 0}});
  message_ = theme::make_label(preview, {}, {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(560)}});
  message_.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});

  const tk::Widget actions = tk::Widget::create(b, "frame", {{"-bg", TOKENS.bg}});
  actions.grid({.row = 8, .column = 0, .columnspan = 3, .sticky = "ew", .pady = {px(16), 0}});
  if (m.editing) {
    swap_button_ = tk::Widget::create(actions, "ttk::button",
                                      {{"-text", t("split.swap")}, {"-style", button_style("info-outline")}});
    swap_button_->set_command([this] { presenter_->swap_groups(); });
    swap_button_->pack({.side = tk::Side::Left});
    widgets::attach(*swap_button_, [] { return t("split.swap_tip"); });
    join_button_ = tk::Widget::create(actions, "ttk::button",
                                      {{"-text", t("split.join")}, {"-style", button_style("danger-outline")}});
    join_button_->set_command([this] { presenter_->finish(std::string(JOIN)); });
    join_button_->pack({.side = tk::Side::Left, .padx = {px(8), 0}});
    widgets::attach(*join_button_, [] { return t("split.join_tip"); });
  }
  const bool editing = m.editing;
  ok_button_ = tk::Widget::create(actions, "ttk::button",
                                  {{"-text", t(editing ? "split.save" : "split.ok")}, {"-style", button_style("primary")}});
  ok_button_.set_command([this, editing] { presenter_->finish(std::string(editing ? SAVE : SPLIT)); });
  set_default(ok_button_);
  // Packed to the right before Cancel, so OK takes the outer edge and Cancel sits to its left.
  ok_button_.pack({.side = tk::Side::Right});
  const tk::Widget cancel = tk::Widget::create(
      actions, "ttk::button", {{"-text", t("dialog.cancel")}, {"-style", button_style("secondary")}});
  cancel.set_command([this] { presenter_->finish(std::nullopt); });
  cancel.pack({.side = tk::Side::Right, .padx = {0, px(8)}});

  try {
    // Needs the finished window: the view methods look up headers_ and fields_ with at(), which
    // throws for an entry not yet made.
    presenter_->fill();
  } catch (...) {
    // No dialog comes of it: the caller's callback failed before anything was shown.
    destroy();
    throw;
  }
}

const SplitDialog::Field& SplitDialog::field_of(std::string_view key, int group) const {
  return fields_.at({std::string(key), group});
}

PickList* SplitDialog::pick_list(std::string_view key, int group) const {
  return field_of(key, group).list.get();
}

tk::Widget SplitDialog::field(std::string_view key, int group) const { return field_of(key, group).label; }

// Two separate writes: going from X, Y to A, B passes through A, Y, which a handler run by the
// first write would read from names().
void SplitDialog::set_names(const std::string& first, const std::string& second) {
  label_1_.set(first);
  label_2_.set(second);
}

std::pair<std::string, std::string> SplitDialog::names() const { return {label_1_.get(), label_2_.get()}; }

void SplitDialog::set_options(std::string_view key, int group, const logic::Options& options, const logic::Value& value,
                              const logic::Legend* legend) {
  // Only for a group shown as pick lists, as list is null in a read-only one. A null legend keeps
  // the current lines, while an empty one clears them.
  PickList& list = *field_of(key, group).list;
  list.set_options(options, value);
  if (legend) list.legend = *legend;
}

void SplitDialog::set_label(std::string_view key, int group, const std::string& text) {
  field_of(key, group).label.configure("-text", text);
}

logic::Value SplitDialog::picked(std::string_view key, int group) const { return field_of(key, group).list->value(); }

void SplitDialog::set_header(int group, const std::string& text) {
  headers_.at(static_cast<std::size_t>(group - 1)).configure("-text", text);
}

void SplitDialog::show_preview(const logic::Preview& p) {
  message_.configure({{"-text", p.message}, {"-fg", TOKENS.get(p.colour)}});
  // Packing before message_ puts the mark left of the text even though message_ was packed first;
  // anchor n holds it at the top of a wrapped message.
  if (p.mark) {
    mark_.pack({.side = tk::Side::Left, .padx = {0, px(6)}, .anchor = "n", .before = &message_});
  } else if (mark_.managed()) {
    mark_.pack_forget();
  }
  ok_button_.set_state(p.ok_enabled ? "normal" : "disabled");
}

Answer ask(const tk::Widget& parent, SplitModel model) {
  auto dialog = tk::make<SplitDialog>(parent, std::move(model));
  if (responder) {
    Answer answer = responder(*dialog);
    if (dialog->widget().exists()) dialog->destroy();
    return answer;
  }
  dialog->show();
  // The result belongs to the presenter inside the dialog object, so it outlives the window and is
  // copied out before dialog is released.
  return dialog->result();
}

}  // namespace ui::views::split_class
