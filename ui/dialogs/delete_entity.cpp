/*
 * Builds two modal windows and turns what the user confirms into an optional value: ask and
 * ask_reason construct a dialog, show it and read its result afterwards. In the delete dialog the
 * widgets hold the selection, and a change of mode or replacement runs refresh, which passes it to
 * the free functions of the logic file and writes the returned state back. Its accept reads the
 * widgets again, stores result_ and destroys the window. Cancel only destroys it, so an unset
 * result_ means that nothing was confirmed.
 */
#include "ui/dialogs/delete_entity.hpp"

#include <algorithm>
#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/inputs.hpp"

namespace ui::dialogs::delete_entity {

using core::i18n::t;
using theme::px;
using theme::TOKENS;
using theme_layer::button_style;

namespace {

// The row of the confirm and cancel buttons at the bottom right, confirm on the left; packed
// first at the foot when `foot` is set, so that a window taller than its content keeps them there.
std::pair<tk::Widget, tk::Widget> button_row(const tk::Widget& body, const std::string& ok_text,
                                             std::string_view ok_style, bool foot = false) {
  tk::Widget row = tk::Widget::create(body, "ttk::frame");
  if (foot)
    row.pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {14, 0}});
  else
    row.pack({.fill = tk::Fill::X, .pady = {14, 0}});
  tk::Widget cancel = tk::Widget::create(
      row, "ttk::button", {{"-text", t("dialog.cancel")}, {"-style", button_style("secondary")}});
  // Of widgets packed to the right, the first takes the outermost place: cancel goes in before
  // confirm and ends up at the right edge.
  cancel.pack({.side = tk::Side::Right});
  tk::Widget ok = tk::Widget::create(row, "ttk::button", {{"-text", ok_text}, {"-style", button_style(ok_style)}});
  ok.pack({.side = tk::Side::Right, .padx = {0, 8}});
  return {ok, cancel};
}

}  // namespace

DeleteDialog::DeleteDialog(const tk::Widget& parent, std::string_view title, std::string_view message,
                           const Modes& modes, const Candidates& candidates, Warn warn, Outcome outcome,
                           Refuse refuse)
    : Modal(parent, title), warn_(std::move(warn)), outcome_(std::move(outcome)), refuse_(std::move(refuse)) {
  std::tie(ok_, cancel_) = button_row(body(), t("catalog.delete.confirm"), "danger", true);
  // As wide as the texts may wrap: a warning or a line for another replacement, longer or shorter,
  // never makes the window wider or narrower.
  tk::Widget::create(body(), "ttk::frame", {{"-width", px(460)}, {"-height", 1}}).pack({.anchor = "w"});
  tk::Widget::create(body(), "ttk::label", {{"-text", message}, {"-wraplength", px(460)}, {"-justify", "left"}})
      .pack({.anchor = "w"});
  // All radio buttons share this variable, so its first value decides which one starts selected.
  // With no modes, at(0) throws instead of reading past the end.
  mode_ = tk::Variable::create(widget(), modes.at(0).first);
  for (const auto& [key, label] : modes) {
    tk::Widget radio = tk::Widget::create(
        body(), "ttk::radiobutton", {{"-text", label}, {"-value", key}, {"-variable", mode_.name()}});
    // Tk writes the button's value to the variable before it runs the command, so refresh()
    // already reads the new mode.
    radio.set_command([this] { refresh(); });
    radio.pack({.pady = {10, 0}, .anchor = "w"});
    radios_.push_back(radio);
    keys_.push_back(key);
    // Made at most once, directly beneath the radio button it belongs to. Without a "reassign"
    // mode the pointer stays null, which is why the other methods test it.
    if (key == REASSIGN && !candidate_) {
      widgets::ChoiceOptions options;
      options.reserve(candidates.size());
      for (const auto& [id, shown] : candidates) options.push_back({id, shown});
      candidate_ = tk::make<widgets::Choice>(body(), std::move(options), std::nullopt, 36, [this] { refresh(); });
      candidate_->widget().pack({.padx = {24, 0}, .pady = {4, 0}, .anchor = "w"});
    }
    // The wrap width is the 460 of the message less the 24 of padding on the left: 460 - 24 = 436.
    tk::Widget line = tk::Widget::create(
        body(), "ttk::label",
        {{"-text", ""}, {"-wraplength", px(436)}, {"-justify", "left"}, {"-foreground", TOKENS.text_muted}});
    if (outcome_) line.pack({.padx = {24, 0}, .pady = {2, 0}, .anchor = "w"});
    // Stored even when it is not packed, so that index i means the same mode in keys_, radios_ and
    // outcomes_.
    outcomes_.push_back(line);
    // Worked out once: only the replacement changes what a mode removes, and only reassigning has one.
    if (outcome_ && key != REASSIGN) line.configure("-text", outcome_(key, std::nullopt));
  }
  caution_ = tk::Widget::create(
      body(), "ttk::label",
      {{"-text", ""}, {"-wraplength", px(460)}, {"-justify", "left"}, {"-foreground", TOKENS.warning}});
  caution_.pack({.pady = {10, 0}, .anchor = "w"});
  cancel_.set_command([this] { destroy(); });
  ok_.set_command([this] { accept(); });
  // Has to come last: it writes to the caution, the confirm button and the outcome lines made
  // above. It also sets the first minimum size, and turns the confirm button off if the dialog
  // opens on "reassign" with nothing chosen.
  refresh();
}

DeleteDialog::~DeleteDialog() = default;

// Gives none under any other mode, even while the choice still holds a value. After picking "b"
// and switching mode the answer is none; switching back gives "b" again, because the widget was
// never cleared.
std::optional<std::string> DeleteDialog::chosen() const {
  if (!candidate_ || mode_.get() != REASSIGN) return std::nullopt;
  return candidate_->value();
}

void DeleteDialog::refresh() {
  // The namespace is spelled out because the plain name would find this member function instead of
  // the free one.
  const DeleteState state = delete_entity::refresh(mode_.get(), chosen(), warn_, refuse_);
  if (candidate_) candidate_->widget().set_state(state.choice_state);
  caution_.configure("-text", state.caution);
  ok_.set_state(state.ok_enabled ? "normal" : "disabled");
  // The replacement in the choice, also while another mode is selected: its line says what
  // reassigning to it would remove.
  if (outcome_ && candidate_)
    for (std::size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i] == REASSIGN) {
        // Read from the widget itself, as chosen() would give none whenever another mode is
        // selected.
        const std::optional<std::string> replacement = candidate_->value();
        outcomes_[i].configure("-text", replacement && !replacement->empty() ? outcome_(keys_[i], replacement) : "");
      }
  // Measured after all texts are set, so that the new minimum covers them.
  keep_size();
}

void DeleteDialog::keep_size() {
  tk::Interp& in = widget().interp();
  // Tk works out requested sizes when idle. Without this the two queries below could still give
  // the size from before the new texts.
  in.update_idletasks();
  const auto wanted_width = static_cast<int>(in.call({"winfo", "reqwidth", widget().path()}).to_int());
  const auto wanted_height = static_cast<int>(in.call({"winfo", "reqheight", widget().path()}).to_int());
  // Only ever grows: wanted heights of 300, 340 and 310 in turn keep 300, 340 and 340.
  kept_width_ = std::max(kept_width_, wanted_width);
  kept_height_ = std::max(kept_height_, wanted_height);
  in.call({"wm", "minsize", widget().path(), kept_width_, kept_height_});
}

// Asks refuse_ again with the present selection, then the free accept(), which gives none while
// reassigning without a replacement. Either one leaves the window open and result_ untouched.
void DeleteDialog::accept() {
  // Return reaches here with the confirm button off too.
  if (refuse_ && !refuse_(mode_.get(), chosen()).empty()) return;
  if (auto answer = delete_entity::accept(mode_.get(), chosen())) {
    // Stored before the window goes, since ask() reads it once show() is over.
    result_ = std::move(answer);
    destroy();
  }
}

std::optional<Answer> ask(const tk::Widget& parent, std::string_view title, std::string_view message,
                          const Modes& modes, const Candidates& candidates, const Warn& warn, const Outcome& outcome,
                          const Refuse& refuse) {
  // The hook sees keys and candidates only; the warning, outcome and refusal callbacks are not
  // consulted on this path.
  if (responder) {
    std::vector<std::string> keys;
    keys.reserve(modes.size());
    for (const auto& mode : modes) keys.push_back(mode.first);
    return responder(keys, candidates);
  }
  auto dialog = tk::make<DeleteDialog>(parent, title, message, modes, candidates, warn, outcome, refuse);
  dialog->show();
  return dialog->result();
}

ReasonDialog::ReasonDialog(const tk::Widget& parent, std::string_view current, std::int64_t count)
    : Modal(parent, t("availability.reason_title")) {
  // The count serves twice: it selects the singular or plural text and fills that text's
  // placeholder.
  prompt_ = tk::Widget::create(body(), "ttk::label",
                               {{"-text", t(reason_prompt_key(count), {{"count", count}})},
                                {"-wraplength", px(380)},
                                {"-justify", "left"}});
  prompt_.pack({.anchor = "w"});
  // Entry and variable share one value, so accept() reads the variable and never has to ask the
  // entry.
  value_ = tk::Variable::create(widget(), current);
  entry_ = tk::Entry::create(body(), {{"-textvariable", value_.name()}, {"-width", 44}});
  entry_.pack({.pady = {8, 0}, .anchor = "w"});
  focus_on_show(entry_);
  std::tie(ok_, cancel_) = button_row(body(), t("dialog.ok"), "primary");
  cancel_.set_command([this] { destroy(); });
  ok_.set_command([this] { accept(); });
  // On the window itself, so that Return confirms wherever the focus is in the dialog.
  widget().bind("<Return>", [this](const tk::Event&) { accept(); });
}

// Closes the window in every case. An emptied entry gives "" here, which callers can tell from the
// unset result of a cancel.
void ReasonDialog::accept() {
  result_ = reason_answer(value_.get());
  destroy();
}

std::optional<std::string> ask_reason(const tk::Widget& parent, std::string_view current, std::int64_t count) {
  if (reason_responder) return reason_responder(std::string(current));
  auto dialog = tk::make<ReasonDialog>(parent, current, count);
  dialog->show();
  return dialog->result();
}

}  // namespace ui::dialogs::delete_entity
