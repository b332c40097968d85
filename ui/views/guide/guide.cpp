/*
 * Builds the guide's two modal dialogs and the clickable cards of the first. A card remembers
 * where it was pressed and runs its command; the start dialog's command stores the choice, copies
 * that point and closes the window. Only then does the opening function read both, so they must be
 * set before the window is destroyed. A responder, when set, answers in place of either dialog.
 */
#include "ui/views/guide/guide.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/look/tavi.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/click_once.hpp"

namespace ui::views::guide {

using core::i18n::t;
using theme::px;
using theme::TOKENS;

namespace {

// The dialogs' row: the mascot (when its picture loads) at the left of a text column. Returns the
// column.
tk::Widget mascot_row(const tk::Widget& body, std::string_view pose, bool top) {
  const tk::Widget row = tk::Widget::create(body, "frame", {{"-bg", TOKENS.bg}});
  row.pack({.fill = tk::Fill::Both, .expand = true});
  // Without a picture no label is made and the column takes the whole row. With one, the mascot
  // must be packed before the column, because both go to the left side and pack order decides who
  // stands outermost.
  if (const auto picture = tavi::image(pose, TAVI_HEIGHT)) {
    const tk::Widget mascot =
        tk::Widget::create(row, "label", {{"-image", picture->name()}, {"-bg", TOKENS.bg}, {"-bd", 0}});
    mascot.pack({.side = tk::Side::Left, .padx = {0, px(16)}, .anchor = top ? "n" : ""});
  }
  const tk::Widget column = tk::Widget::create(row, "frame", {{"-bg", TOKENS.bg}});
  column.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});
  return column;
}

}  // namespace

// ---- the option card ----

OptionCard::OptionCard(const tk::Widget& parent, const std::string& title, const std::string& phrase,
                       std::function<void()> command)
    : command_(std::move(command)) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface},
                                                {"-highlightthickness", 1},  // the ring never scales
                                                {"-highlightbackground", TOKENS.border},
                                                {"-highlightcolor", TOKENS.primary},
                                                {"-padx", px(14)},
                                                {"-pady", px(8)},
                                                {"-cursor", "hand2"},
                                                {"-takefocus", 1}});
  title_label = theme::make_label(frame_, {.role = "body_bold", .color = TOKENS.text, .bg = TOKENS.surface},
                                  {{"-anchor", "w"}, {"-text", title}});
  title_label.pack({.fill = tk::Fill::X, .anchor = "w"});
  phrase_label = theme::make_label(frame_, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                   {{"-anchor", "w"},
                                    {"-justify", "left"},
                                    {"-wraplength", px(TEXT_WIDTH)},
                                    {"-text", phrase}});
  phrase_label.pack({.fill = tk::Fill::X, .anchor = "w"});
  // A choice by key has no pointer position, so a point left by an earlier click is cleared and no
  // gesture is held for it later.
  const auto choose = [this](const tk::Event&) {
    pressed_at_.reset();
    command_();
  };
  // The point is stored before the command runs, because the start dialog reads it during the
  // command. A click at screen position 400, 300 stores {400, 300}, which ends up in
  // `hold_gesture`. The command may close the dialog, so nothing here touches the card after it.
  const auto press = [this](const tk::Event& e) {
    pressed_at_ = std::pair{e.x_root, e.y_root};
    command_();
  };
  // The labels cover most of the frame and Tk delivers a click to the widget under the pointer, so
  // all three need the bindings. Moving from the frame onto a label sends a leave and then an
  // enter, which ends with the card lit.
  for (const tk::Widget* w : {&frame_, &title_label, &phrase_label}) {
    w->bind("<Button-1>", press);
    w->bind("<Enter>", [this](const tk::Event&) { hover(true); }, tk::Bind::Add);
    w->bind("<Leave>", [this](const tk::Event&) { hover(false); }, tk::Bind::Add);
  }
  // Keys are bound on the frame alone, as it is the part of the card set to take the focus.
  for (const char* key : {"<Return>", "<KP_Enter>", "<space>"}) frame_.bind(key, choose);
  frame_.bind("<FocusIn>", [this](const tk::Event&) { hover(true); }, tk::Bind::Add);
  frame_.bind("<FocusOut>", [this](const tk::Event&) { hover(false); }, tk::Bind::Add);
}

void OptionCard::hover(bool inside) const {
  const OptionLook look = option_look(inside);
  const std::string fill = TOKENS.get(look.fill);
  // Tk draws the ring in `-highlightcolor` while the frame has the focus and in
  // `-highlightbackground` otherwise, so only the latter changes here.
  frame_.configure({{"-bg", fill}, {"-highlightbackground", TOKENS.get(look.ring)}});
  // The labels paint their own background and would stand out as patches if they did not follow
  // the frame.
  title_label.configure("-bg", fill);
  phrase_label.configure("-bg", fill);
}

// ---- the start dialog ----

StartDialog::StartDialog(const tk::Widget& parent) : Modal(parent, t("guide.start.title")) {
  const tk::Widget column = mascot_row(body(), tavi::WAVING, true);
  theme::make_label(column, {.role = "h2"}, {{"-anchor", "w"}, {"-text", t("guide.start.question")}})
      .pack({.anchor = "w"});
  for (const Card& card : cards()) {
    // The value is captured by copy because the click comes long after the loop variable is gone.
    auto option = tk::make<OptionCard>(column, t(card.title_key), t(card.phrase_key),
                                       [this, value = card.value] { choose(value); });
    option->widget().pack({.fill = tk::Fill::X, .pady = {px(8), 0}});
    options_[card.value] = option;
  }
  theme::make_label(column, {.role = "small", .color = TOKENS.text_muted},
                    {{"-anchor", "w"},
                     {"-justify", "left"},
                     {"-wraplength", px(NOTE_WIDTH)},
                     {"-text", t("guide.start.last_year")}})
      .pack({.pady = {px(12), 0}, .anchor = "w"});
  // The first card gets the focus, so Return or space can choose at once. This needs `cards()` to
  // hold at least one entry.
  focus_on_show(options_.at(cards().front().value)->widget());
}

void StartDialog::choose(const std::string& value) {
  // Qualified, since the member of the same name would otherwise hide the free function. Closing
  // the dialog without a card never comes through here, so `choice_` then keeps its initial value.
  choice_ = guide::choose(value);
  if (const auto found = options_.find(value); found != options_.end()) pressed_at_ = found->second->pressed_at();
  destroy();
}

// ---- the end dialog ----

EndDialog::EndDialog(const tk::Widget& parent, const EndNote& note) : Modal(parent, note.title) {
  const tk::Widget column = mascot_row(body(), note.built ? tavi::CELEBRATING : tavi::EXPLAINING, false);
  heading_label = theme::make_label(column, {.role = "h1"}, {{"-anchor", "w"}, {"-text", note.heading}});
  heading_label.pack({.anchor = "w"});
  text_label = theme::make_label(column, {.role = "body", .color = TOKENS.text_muted},
                                 {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(TEXT_WIDTH)}, {"-text", note.text}});
  text_label.pack({.pady = {px(6), 0}, .anchor = "w"});
  close_button = theme_layer::themed(column, "ttk::button", "info", {{"-text", t("dialog.close")}});
  close_button.set_command([this] { destroy(); });
  close_button.pack({.pady = {px(16), 0}, .anchor = "e"});
  focus_on_show(close_button);
  // Bound on the dialog's widget rather than on the button, so that closing by Return does not
  // hang on the button's own bindings.
  widget().bind("<Return>", [this](const tk::Event&) { destroy(); });
}

// ---- opening ----

std::optional<std::string> ask_start(const tk::Widget& parent) {
  if (start_responder) return start_responder();
  // The shared pointer keeps the dialog object, with its choice and point, readable after its
  // window has been destroyed.
  auto dialog = tk::make<StartDialog>(parent);
  dialog->show();
  // The rest of a double click on a card goes to none of what the choice brings under the pointer.
  if (const auto at = dialog->pressed_at()) widgets::hold_gesture(parent, at->first, at->second);
  return dialog->choice();
}

void show_end(const tk::Widget& parent, const EndNote& note) {
  if (end_responder) {
    end_responder();
    return;
  }
  auto dialog = tk::make<EndDialog>(parent, note);
  dialog->show();
}

}  // namespace ui::views::guide
