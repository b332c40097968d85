/*
 * Shows the classes picked in a list together with an editable detail under it.
 * ClassDetail::show() stores a snapshot in shown_, has cpl::present() turn it into a view and
 * writes that view into the widgets; the tooltips read shown_ when they are asked for. User input
 * goes the other way, out through cpl::Callbacks, and shown_ changes only when show() is called
 * again. While show() refills the controls, loading_ silences their change handlers. The number of
 * periods has an editor of its own, whose state sits in periods_editor_, declined_ and
 * notice_text_ and depends on the order of the calls. ClassPanel builds the list and the detail
 * and passes the callbacks on to them.
 */
#include "ui/views/class_editing/class_panel.hpp"

#include "core/base/scoped_flag.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/relayout_host.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/tab_stop.hpp"

namespace ui::views {

namespace cpl = class_panel;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

// ---- the detail -----------------------------------------------------------------------------------

ClassDetail::ClassDetail(const tk::Widget& parent, cpl::Callbacks callbacks, std::string other_icon,
                         std::function<std::string()> other_tip, std::string other_label, std::string info_label)
    : callbacks_(std::move(callbacks)),
      other_label_(std::move(other_label)),
      other_tip_(std::move(other_tip)),
      other_icon_(std::move(other_icon)),
      info_label_(std::move(info_label)) {
  // The images come before the widgets, which refer to them by name. step_button() looks its image
  // up with at(), which throws for a name not loaded here.
  for (const char* name : {"minus", "plus"}) images_[name] = icons::icon(name, 16, TOKENS.text);
  icons_["other"] = icons::icon(other_icon_, 16, TOKENS.text_muted);
  icons_["room"] = icons::icon("door-open", 16, TOKENS.text_muted);
  icons_["open"] = icons::icon("chevron-down", 16, TOKENS.text_muted);
  icons_["closed"] = icons::icon("chevron-up", 16, TOKENS.text_muted);
  // Loaded under the same condition that builds the info row further down, the one place that uses
  // it.
  if (!info_label_.empty()) icons_["info"] = icons::icon("graduation-cap", 16, TOKENS.text_muted);

  const std::string& bg = TOKENS.surface;
  const theme::LabelOptions plain{.bg = bg};
  const theme::LabelOptions muted{.color = TOKENS.text_muted, .bg = bg};
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", bg}});
  // The separator's one pixel is not scaled.
  tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.border}, {"-height", 1}})
      .pack({.fill = tk::Fill::X, .pady = {px(2), px(2)}});
  const tk::Widget head = tk::Widget::create(frame_, "frame", {{"-bg", bg}});
  head.pack({.fill = tk::Fill::X});
  // Starts with the icon of the open state; the end of the constructor swaps it when the stored
  // state is closed.
  fold_button_ = tk::Widget::create(head, "label",
                                    {{"-image", icons_["open"].name()}, {"-bd", 0}, {"-bg", bg}, {"-cursor", "hand2"}});
  // Packed before the title, so that the packer gives the button its space first and a long title
  // gets what is left.
  fold_button_.pack({.side = tk::Side::Right});
  title_ = theme::make_label(head, {.role = "body_bold", .bg = bg}, {{"-anchor", "w"}});
  title_.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});

  body_ = tk::Widget::create(frame_, "frame", {{"-bg", bg}});
  // Column 1 takes the spare width, so the stepper row grows with the panel and fit_form_rows()
  // can measure the summary's room from it.
  body_.grid_columnconfigure(1, {.weight = 1});

  // Row 0: the weekly periods.
  periods_label_ = theme::make_label(body_, muted, {{"-anchor", "w"}});
  periods_label_.grid({.row = 0, .column = 0, .sticky = "w", .padx = {0, px(8)}});
  const tk::Widget stepper = tk::Widget::create(body_, "frame", {{"-bg", bg}});
  stepper.grid({.row = 0, .column = 1, .sticky = "ew"});
  stepper_ = stepper;
  // The periods, doubles, form, other and room callbacks are called without a test, so the owner
  // has to supply them. The info, split and periods_to callbacks may be empty and are tested
  // before use.
  periods_minus_ = step_button(stepper, "minus", [this] { callbacks_.periods(-1); });
  periods_value_ = theme::make_label(stepper, {.role = "body_bold", .bg = bg}, {{"-padx", px(8)}});
  periods_value_.pack({.side = tk::Side::Left, .padx = px(2)});
  // Driven by hand through notice() and hide_notice(), apart from the hover tip attached to the
  // same label further down.
  notice_ = std::make_unique<widgets::Tooltip>(periods_value_, 0);
  periods_plus_ = step_button(stepper, "plus", [this] { callbacks_.periods(1); });
  summary_ = theme::make_label(stepper, plain, {{"-anchor", "w"}, {"-justify", "left"}});
  summary_.pack({.side = tk::Side::Left, .padx = {px(10), 0}});

  // Row 1: the form and the doubles, under their caption across the panel's whole width, so that
  // the form's buttons keep their size in a narrow panel.
  const tk::Widget form_row = tk::Widget::create(body_, "frame", {{"-bg", bg}});
  form_row.grid({.row = 1, .column = 0, .columnspan = 2, .sticky = "ew", .pady = {px(cpl::GAP), 0}});
  form_label_ = theme::make_label(form_row, muted, {{"-anchor", "w"}});
  form_label_.pack({.side = tk::Side::Top, .pady = {0, px(2)}, .anchor = "w"});
  const tk::Widget choice = tk::Widget::create(form_row, "frame", {{"-bg", bg}});
  choice.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  choice_ = choice;
  widgets::ChoiceOptions forms;
  // The captions stay empty here; retranslate(), called at the end of the constructor, fills them
  // in.
  for (const std::string& f : cpl::FORMS) forms.push_back({f, ""});
  form_ = tk::make<widgets::Segmented>(choice, forms, std::string(cpl::SINGLES), [this] { form_changed(); });
  form_->widget().grid({.row = 0, .column = 0, .sticky = "w"});
  // Created but not placed: fit_form_rows() decides whether it is shown, and whether beside the
  // form's buttons or under them.
  mixed_ = tk::Widget::create(choice, "frame", {{"-bg", bg}});
  // The doubles stepper says what it counts.
  doubles_label_ = theme::make_label(mixed_, muted, {{"-anchor", "w"}});
  doubles_label_.pack({.side = tk::Side::Left, .padx = {0, px(4)}});
  doubles_minus_ = step_button(mixed_, "minus", [this] { callbacks_.doubles(-1); });
  doubles_value_ = theme::make_label(mixed_, {.role = "body_bold", .bg = bg}, {{"-padx", px(6)}});
  doubles_value_.pack({.side = tk::Side::Left});
  doubles_plus_ = step_button(mixed_, "plus", [this] { callbacks_.doubles(1); });

  // Row 2: the info row, only with its caption.
  if (!info_label_.empty()) {
    const tk::Widget info = tk::Widget::create(body_, "frame", {{"-bg", bg}});
    info.grid({.row = 2, .column = 0, .columnspan = 2, .sticky = "ew", .pady = {px(3), 0}});
    tk::Widget::create(info, "label", {{"-image", icons_["info"].name()}, {"-bd", 0}, {"-bg", bg}})
        .pack({.side = tk::Side::Left, .padx = {0, px(4)}});
    info_caption_ = theme::make_label(info, muted);
    info_caption_->pack({.side = tk::Side::Left, .padx = {0, px(6)}});
    info_link_ = theme::make_label(info, {.color = TOKENS.primary, .bg = bg}, {{"-cursor", "hand2"}});
    info_link_->pack({.side = tk::Side::Right});
    info_value_ = theme::make_label(info, plain, {{"-anchor", "w"}});
    info_value_->pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
    // Shared by the mouse click and the keyboard stop. The link does nothing while there is no
    // info text or while a message stands in for the title.
    const auto open_info = [this] {
      if (callbacks_.info && !shown_.info.empty() && shown_.message.empty()) {
        // The callback is copied to a local first, so the function being run stays alive even if
        // the call replaces the callbacks or destroys this detail. The other handlers that copy a
        // callback rely on the same thing.
        const auto call = callbacks_.info;
        call();
      }
    };
    info_link_->bind("<Button-1>", [open_info](const tk::Event&) { open_info(); });
    widgets::make_tab_stop(*info_link_, bg, open_info);
    widgets::attach(*info_link_, [] { return cpl::info_link_tip(); }, widgets::TOOLTIP_QUICK_MS);
    widgets::attach(*info_caption_, [] { return cpl::info_caption_tip(); }, widgets::TOOLTIP_QUICK_MS);
  }

  // Rows 3 and 4: the teacher-or-other list and the room list.
  const tk::Widget other_row = selector_frame(3);
  other_icon_label_ = tk::Widget::create(other_row, "label", {{"-image", icons_["other"].name()}, {"-bd", 0}, {"-bg", bg}});
  other_icon_label_.pack({.side = tk::Side::Left, .padx = {0, px(4)}});
  other_caption_ = theme::make_label(other_row, muted);
  other_caption_.pack({.side = tk::Side::Left, .padx = {0, px(6)}});
  // Reads shown_ at the moment it is called, so one lambda serves the list, the icon and the
  // caption and stays current after each show(). An empty other_tip_ counts as an empty text.
  const auto other_tooltip = [this] { return cpl::other_tooltip(shown_, other_tip_ ? other_tip_() : std::string()); };
  other_ = tk::make<PickList>(other_row, [this] { picked(); }, other_tooltip);
  other_->widget().pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  widgets::attach(other_icon_label_, other_tooltip, widgets::TOOLTIP_QUICK_MS);
  widgets::attach(other_caption_, other_tooltip, widgets::TOOLTIP_QUICK_MS);

  const tk::Widget room_row = selector_frame(4);
  room_icon_ = tk::Widget::create(room_row, "label", {{"-image", icons_["room"].name()}, {"-bd", 0}, {"-bg", bg}});
  room_icon_.pack({.side = tk::Side::Left, .padx = {0, px(4)}});
  room_caption_ = theme::make_label(room_row, muted);
  room_caption_.pack({.side = tk::Side::Left, .padx = {0, px(6)}});
  const auto room_tooltip = [this] { return cpl::room_tooltip(shown_); };
  room_ = tk::make<PickList>(room_row, [this] { room_picked(); }, room_tooltip);
  room_->widget().pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  widgets::attach(room_icon_, room_tooltip, widgets::TOOLTIP_QUICK_MS);
  widgets::attach(room_caption_, room_tooltip, widgets::TOOLTIP_QUICK_MS);

  // Row 5: the links; screens put their own before the split link.
  links_ = tk::Widget::create(body_, "frame", {{"-bg", bg}});
  links_.grid({.row = 5, .column = 0, .columnspan = 2, .sticky = "ew", .pady = {px(cpl::GAP), 0}});
  split_link_ = tk::Widget::create(links_, "ttk::button",
                                   {{"-style", theme_layer::button_style("primary-link")}, {"-cursor", "hand2"}});
  split_link_.pack({.side = tk::Side::Left});
  theme_layer::match_parent_colour(split_link_);
  theme::make_compact(split_link_, {0, 0});
  split_link_.set_command([this] {
    if (callbacks_.split) {
      const auto call = callbacks_.split;
      call();
    }
  });

  // Bindings and tooltips.
  fold_button_.bind("<Button-1>", [this](const tk::Event&) { set_open(!is_open_); });
  widgets::make_tab_stop(fold_button_, bg, [this] { set_open(!is_open_); });
  widgets::attach(fold_button_, [this] { return cpl::fold_tip(is_open_); }, widgets::TOOLTIP_QUICK_MS);
  title_tip_ = widgets::attach(title_, [this] { return cpl::title_tip(shown_, title_cut()); });
  // Bind::Add keeps what is already bound to these events on the label; a plain bind would replace
  // it.
  periods_value_.bind("<Enter>", [this](const tk::Event&) { hover_periods(true); }, tk::Bind::Add);
  periods_value_.bind("<Leave>", [this](const tk::Event&) { hover_periods(false); }, tk::Bind::Add);
  periods_value_.bind("<Button-1>", [this](const tk::Event&) { edit_periods(); });
  // A number refused while out of sight is told when it comes back into sight.
  periods_value_.bind("<Map>", [this](const tk::Event&) {
    if (!periods_editor_ || notice_text_.empty()) return;
    // The copy is needed: notice() takes its text by reference and first calls hide_notice(),
    // which clears notice_text_. Passed directly, the text would be empty by the time it is stored
    // and shown.
    const std::string text = notice_text_;
    notice(text);
  }, tk::Bind::Add);
  widgets::attach(split_link_, [this] { return cpl::split_tip(shown_, static_cast<bool>(callbacks_.split)); });
  widgets::attach(periods_label_, [this] { return cpl::periods_label_tip(shown_); }, widgets::TOOLTIP_QUICK_MS);
  widgets::attach(periods_value_, [this] { return cpl::periods_value_tip(shown_, static_cast<bool>(callbacks_.periods_to)); },
         widgets::TOOLTIP_QUICK_MS);
  widgets::attach(summary_, [this] {
    const std::string tip = cpl::summary_tip(shown_);
    return summary_.cget_str("-text") == summary_full_ || tip.empty() ? tip : summary_full_ + "\n" + tip;
  }, widgets::TOOLTIP_QUICK_MS);
  widgets::attach(form_label_, [this] { return cpl::form_label_tip(shown_); }, widgets::TOOLTIP_QUICK_MS);
  for (const std::string& f : cpl::FORMS)
    widgets::attach(form_->button(f), [this, f] { return cpl::form_button_tip(shown_, f); }, widgets::TOOLTIP_QUICK_MS);
  for (const tk::Widget* w : {&doubles_label_, &doubles_minus_, &doubles_value_, &doubles_plus_})
    widgets::attach(*w, [] { return cpl::doubles_tip(); }, widgets::TOOLTIP_QUICK_MS);

  // Runs the width-dependent layout again when the frame changes size. The size it reports is the
  // width alone, since neither the title's cut nor the form rows are worked out from the frame's
  // height.
  title_fit_ = std::make_unique<relayout::Relayout>(
      relayout::widget_host(frame_), "classes.detail_title",
      [this] {
        show_title();
        fit_form_rows();
      },
      [this] { return relayout::Size{frame_.width()}; });
  // The handler captures the requester and not this, so it asks for a relayout without touching
  // the detail itself.
  frame_.bind("<Configure>", [request = title_fit_->requester()](const tk::Event&) { request(); }, tk::Bind::Add);

  const auto stored = core::app_config::get("class_detail_open");
  // A setting that is missing or not a boolean counts as open; a stored text "false", for example,
  // still opens the body.
  is_open_ = stored.is_boolean() ? stored.get<bool>() : true;
  if (is_open_)
    body_.pack({.fill = tk::Fill::X, .pady = {px(4), 0}});
  else
    fold_button_.configure("-image", icons_["closed"].name());
  // Has to come last: it ends in show(), which writes to the form, both lists, the links and the
  // info row, so all of them must exist by now. At this point shown_ is still a default Detail.
  retranslate();
}

// Tells cpl::present() what this instance can do, worked out from which optional callbacks and
// captions it was given. It is built anew for each show(), so the translated text follows the
// current language.
cpl::Context ClassDetail::context() const {
  return {static_cast<bool>(callbacks_.periods_to), static_cast<bool>(callbacks_.split), !info_label_.empty(),
          t("classes.several"), other_label_, other_icon_};
}

// The image must be a key of images_, "minus" or "plus". The button packs itself to the left, so
// the order of the calls in the constructor is the order on screen: minus, value, plus.
tk::Widget ClassDetail::step_button(const tk::Widget& parent, const std::string& image, std::function<void()> command) {
  const tk::Widget button = tk::Widget::create(
      parent, "ttk::button", {{"-image", images_.at(image).name()}, {"-style", theme_layer::button_style("secondary-outline")}});
  button.set_command(std::move(command));
  button.pack({.side = tk::Side::Left});
  theme::make_compact(button, {4, 1});
  return button;
}

// Makes an empty strip across both columns of body_ at the given grid row; the caller fills it
// with icon, caption and list.
tk::Widget ClassDetail::selector_frame(int row) {
  const tk::Widget frame = tk::Widget::create(body_, "frame", {{"-bg", TOKENS.surface}});
  frame.grid({.row = row, .column = 0, .columnspan = 2, .sticky = "ew", .pady = {px(cpl::GAP), 0}});
  return frame;
}

// Loads an icon on first use and keeps it in icons_, because a label holds just the image's name
// and the photo has to outlive the call. Later requests for the same name return the stored one.
const tk::Photo& ClassDetail::icon_named(const std::string& name) {
  auto it = icons_.find(name);
  if (it == icons_.end()) it = icons_.emplace(name, icons::icon(name, 16, TOKENS.text_muted)).first;
  return it->second;
}

// May be called with shown_ itself, as retranslate() and the refusal paths do, to put the stored
// values back into the controls. An editor open over the number is left alone, so a refresh does
// not lose text being typed.
void ClassDetail::show(const cpl::Detail& detail) {
  shown_ = detail;
  // Whatever happens while the controls are refilled, the handlers listen again afterwards.
  const core::ScopedFlag loading(loading_);
  const cpl::DetailView v = cpl::present(shown_, context());
  title_.configure_changed({{"-fg", TOKENS.get(v.title_colour)}});
  show_title();
  periods_value_.configure_changed({{"-text", v.periods}});
  periods_minus_.configure_changed({{"-state", v.steppers_enabled ? "normal" : "disabled"}});
  periods_plus_.configure_changed({{"-state", v.steppers_enabled ? "normal" : "disabled"}});
  // Also takes back a hover look left on the number, and follows a change in whether it can be
  // typed.
  paint_periods();
  summary_full_ = v.summary;
  if (v.form)
    form_->set_value(v.form);
  else
    form_->clear();
  form_->set_all_enabled(v.forms_enabled, v.forms_disabled);
  // mixed_shown_, summary_full_ and the doubles text are all set before fit_form_rows(), which
  // reads the first two and measures the label holding the third.
  mixed_shown_ = v.mixed_shown;
  if (v.mixed_shown) doubles_value_.configure_changed({{"-text", v.doubles}});
  fit_form_rows();
  other_->set_options(v.other.options, v.other.value, v.other.text);
  other_->legend = v.legend;
  other_caption_.configure_changed({{"-text", t(v.other_caption_key)}});
  // A detail may bring its own icon for this row; without one, the icon given to the constructor
  // is used.
  const tk::Photo& icon = shown_.other_icon.empty() ? icons_.at("other") : icon_named(shown_.other_icon);
  other_icon_label_.configure_changed({{"-image", icon.name()}});
  other_->set_enabled(v.other.enabled);
  room_->set_options(v.room.options, v.room.value, v.room.text);
  room_->set_enabled(v.room.enabled);
  // The caption, value and link of the info row are created together, so testing one of them
  // covers all three.
  if (info_value_) {
    info_value_->configure_changed({{"-text", v.info}});
    info_link_->configure_changed({{"-fg", TOKENS.get(v.info_colour)}});
  }
  split_link_.configure_changed({{"-text", v.split_text.empty() ? t("classes.split") : v.split_text}});
  widgets::set_hand_enabled(split_link_, v.split_enabled);
}

// Sets the fixed captions, then calls show() for the texts that depend on the data. Each entry of
// cpl::FORMS needs a translation under "classes.form_" followed by its name.
void ClassDetail::retranslate() {
  periods_label_.configure("-text", t("classes.periods"));
  form_label_.configure("-text", t("classes.form"));
  doubles_label_.configure("-text", t("classes.doubles_label"));
  widgets::ChoiceOptions forms;
  for (const std::string& f : cpl::FORMS) forms.push_back({f, t("classes.form_" + f)});
  // The options are replaced to change their captions, so the current choice is read and handed
  // back with them.
  form_->set_options(forms, form_->value());
  split_link_.configure("-text", t("classes.split"));
  other_caption_.configure("-text", t(other_label_));
  room_caption_.configure("-text", t("classes.label_room"));
  if (info_caption_) {
    info_caption_->configure("-text", t(info_label_));
    info_link_->configure("-text", t("classes.go_to_grade"));
  }
  show(shown_);
}

void ClassDetail::set_open(bool open) {
  // Leaving early when nothing changes also keeps the settings from being written for no reason.
  if (open == is_open_) return;
  is_open_ = open;
  if (open)
    body_.pack({.fill = tk::Fill::X, .pady = {px(4), 0}});
  else
    body_.pack_forget();
  fold_button_.configure("-image", icons_.at(open ? "open" : "closed").name());
  // The view has changed either way; a settings file that cannot be written is reported.
  try {
    core::app_config::update({{"class_detail_open", open}});
  } catch (...) {
    frame_.interp().report(std::current_exception());
  }
}

// Sends a newly chosen form to the owner, together with a number still in the editor. Text that is
// no number stops the change; otherwise one call carries both, so that the owner can check the
// form against the new number and not against the stored one.
void ClassDetail::form_changed() {
  // show() sets the form's value itself; without this test a refresh could come back as a user's
  // change.
  if (loading_) return;
  const auto value = form_->value();
  if (!value) return;
  // A number still being typed goes with the form, in one change: the form is applied to it.
  std::optional<int> periods;
  std::string typed;
  if (periods_editor_) {
    // An entry already destroyed is read as empty text, so its contents are not asked for.
    typed = periods_editor_->exists() ? periods_editor_->get() : std::string();
    const cpl::PeriodsOutcome outcome = cpl::typed_periods_outcome(typed, shown_.periods);
    if (outcome.not_number) {
      // Nothing changes: the form stored shows again, and the text stays to be corrected.
      show(shown_);
      reopen_periods(typed);
      notice(t("classes.periods_not_number"));
      return;
    }
    // Gone before the change: a question it asks takes the focus, which would commit the text alone.
    drop_periods_editor();
    if (outcome.limit) notice(t("classes.periods_limit", {{"periods", static_cast<std::int64_t>(*outcome.limit)}}));
    // Stays empty when the outcome holds no number to pass on; the form then goes alone.
    periods = outcome.call;
  }
  const auto call = callbacks_.form;
  // A false answer matters only when a number went along. With the form alone there is no typed
  // text to bring back, so the method ends here whatever the answer.
  if (call(*value, periods) || !periods) return;
  // Nothing was changed: the number is still there to correct, or to drop with Escape.
  show(shown_);
  // The editor was dropped before the call, so this opens a new one. The notice has to follow it,
  // because opening an editor hides the notice in sight.
  reopen_periods(typed);
  notice(core::i18n::tn("classes.periods_not_possible", static_cast<std::int64_t>(*periods)));
}

void ClassDetail::picked() {
  // show() refills this list too, and that must not be reported as a choice. A list without a
  // value reports nothing either.
  if (loading_) return;
  if (const auto value = other_->value()) {
    const auto call = callbacks_.other;
    call(*value);
  }
}

void ClassDetail::room_picked() {
  if (loading_) return;
  if (const auto value = room_->value()) {
    const auto call = callbacks_.room;
    call(*value);
  }
}

// Gives the width the title may take, in pixels, or 0 while it is unknown: Tk reports a width of 1
// for a frame not yet laid out. At a scale of 1, a 300-pixel frame leaves 276. A very narrow frame
// gives a negative result, which the callers treat like 0.
int ClassDetail::title_room() const {
  const int width = frame_.width();
  return width <= 1 ? 0 : width - px(24);
}

// Measures with the same "body_bold" font the title label uses. With no known room the text comes
// back whole, and the relayout cuts it once the frame has a width.
std::string ClassDetail::fit_title(const std::string& text) const {
  const tk::Font font = theme::font("body_bold");
  const int room = title_room();
  if (room <= 0 || font.measure(text) <= room) return text;
  return widgets::elide_right(text, font, room, t("format.ellipsis"));
}

void ClassDetail::fit_form_rows() {
  // The summary beside the steppers, whole: wrapped at its words to the room the row leaves it.
  const tk::Font font = tk::Font::named(frame_.interp(), summary_.cget_str("-font"));
  // The label's padding and border count on both sides, and neither is available to the text.
  const int pad = 2 * summary_.pixels(summary_.cget("-padx")) + 2 * summary_.pixels(summary_.cget("-bd"));
  const int room = stepper_.width() - summary_.x() - pad;
  // A wrap length of 0 means no wrapping in Tk, so a row with no room left is held at 1 or the
  // text would run on. With a row 300 wide, the summary starting at 120 and a pad of 4, the room
  // is 176: a text of 200 wraps at 176, one of 150 gets 0 and stays on one line.
  const int wrap = stepper_.width() > 1 && font.measure(summary_full_) > room ? std::max(room, 1) : 0;
  summary_.configure_changed({{"-text", summary_full_}, {"-wraplength", wrap}});

  // The doubles stepper: beside the form's buttons where both fit, else on a line of its own.
  if (!mixed_shown_) {
    if (mixed_.managed()) mixed_.grid_forget();
    return;
  }
  // Adds up the widths the parts ask for, with the gap packed after the caption. It uses requested
  // and not actual widths because the frame may not be placed yet.
  const int doubles = doubles_label_.reqwidth() + px(4) + doubles_minus_.reqwidth() + doubles_value_.reqwidth() +
                      doubles_plus_.reqwidth();
  const int width = choice_.width();
  // The px(8) is the gap used when the stepper stands beside the buttons. With buttons of 180, a
  // stepper of 110 and a gap of 8, the line needs 298: a width of 290 puts the stepper below, 300
  // leaves it beside. Before the first layout it goes beside.
  const bool below = width > 1 && form_->widget().reqwidth() + px(8) + doubles > width;
  // doubles_below_ describes the current place only while the frame is managed; after a
  // grid_forget() it has to be placed again even if the side is the same.
  if (mixed_.managed() && below == doubles_below_) return;
  doubles_below_ = below;
  if (below)
    mixed_.grid({.row = 1, .column = 0, .sticky = "w", .pady = {px(4), 0}});
  else
    mixed_.grid({.row = 0, .column = 1, .sticky = "w", .padx = {px(8), 0}});
}

void ClassDetail::show_title() {
  // A title (the names of the rows) is cut to its line, whole in its tip; a message tells what to
  // do, and wraps whole at its words.
  const bool message = !shown_.message.empty();
  const int room = title_room();
  title_.configure_changed({{"-text", message ? shown_.message : fit_title(shown_.title)},
                            {"-wraplength", message && room > 0 ? room : 0},
                            {"-justify", "left"}});
}

// Compares the label with the whole text. A message is written uncut, so this can be true only for
// a title.
bool ClassDetail::title_cut() const {
  return title_.cget_str("-text") != (shown_.message.empty() ? shown_.title : shown_.message);
}

// ---- the typeable number ----------------------------------------------------------------------------

bool ClassDetail::typeable() const { return cpl::typeable(shown_, static_cast<bool>(callbacks_.periods_to)); }

// Gives the number the look of an input field exactly when typeable() holds, the same test
// edit_periods() makes, so that look and behaviour agree.
void ClassDetail::paint_periods() {
  const bool on = typeable();
  periods_value_.configure_changed({{"-bg", on ? TOKENS.surface_alt : TOKENS.surface},
                                    {"-highlightthickness", on ? 1 : 0},
                                    {"-highlightbackground", TOKENS.border},
                                    {"-highlightcolor", TOKENS.border},
                                    {"-cursor", on ? "xterm" : ""}});
}

// Highlights the field under the pointer. A number that cannot be typed keeps the plain look from
// paint_periods().
void ClassDetail::hover_periods(bool inside) {
  if (!typeable()) return;
  periods_value_.configure({{"-highlightbackground", inside ? TOKENS.primary : TOKENS.border},
                            {"-bg", inside ? TOKENS.hover() : TOKENS.surface_alt}});
}

// Opens an entry over the number and returns true only if it made a new one. It refuses when the
// number cannot be typed or an editor is already open.
bool ClassDetail::edit_periods(bool focus) {
  if (!typeable() || periods_editor_) return false;
  hide_notice();
  // A new edit starts with no refusal remembered. close_periods() therefore has to set declined_
  // after it reopens the editor, not before.
  declined_.reset();
  const tk::Entry entry(tk::Widget::create(
      periods_value_.parent(), "entry",
      {{"-justify", "center"}, {"-font", theme::font("body_bold").name()}, {"-bg", TOKENS.surface_alt},
       {"-fg", TOKENS.text}, {"-insertbackground", TOKENS.text}, {"-relief", "flat"}, {"-bd", 0},
       {"-highlightthickness", 1}, {"-highlightbackground", TOKENS.primary}, {"-highlightcolor", TOKENS.primary}}));
  periods_editor_ = entry;
  // Without a single stored number the entry starts empty. The text is selected, so typing
  // replaces it.
  if (shown_.periods) entry.call("insert", {0, std::to_string(*shown_.periods)});
  entry.call("selection", {"range", 0, "end"});
  // Placed inside the label at its full relative size, the entry covers the number and follows the
  // label's size without moving the rest of the row.
  frame_.interp().call({"place", entry.path(), "-in", periods_value_.path(), "-x", 0, "-y", 0, "-relwidth", 1,
                        "-relheight", 1});
  // Left out when the editor comes back after a focus loss, so the focus is not pulled away from
  // where the user went.
  if (focus) entry.focus_set();
  // The entry is destroyed from inside these bindings; the dispatcher keeps them alive meanwhile.
  for (const char* key : {"<Return>", "<KP_Enter>"})
    entry.bind(key, tk::EventHandler([this](const tk::Event&) {
                 // The second argument keeps a refused text in the entry, since the user is still
                 // working there. A focus loss goes through leave_periods() and does not ask for
                 // that.
                 close_periods(true, true);
                 return tk::Flow::Break;
               }));
  entry.bind("<Escape>", tk::EventHandler([this](const tk::Event&) {
               close_periods(false);
               return tk::Flow::Break;
             }));
  entry.bind("<FocusOut>", [this](const tk::Event&) { leave_periods(); });
  return true;
}

void ClassDetail::leave_periods() {
  // The editor may already be gone, because drop_periods_editor() forgets it before destroying the
  // entry, and that raises this event.
  if (!periods_editor_) return;
  const std::string text = periods_editor_->exists() ? periods_editor_->get() : std::string();
  // No number, left out of sight (another tab chosen, say): the text stays in its entry with the notice,
  // shown again when the field is, for a save or a close to bring the user back to.
  if (cpl::typed_periods_outcome(text, shown_.periods).not_number && !periods_value_.viewable()) {
    notice(t("classes.periods_not_number"));
    return;
  }
  // A question the number asks holds a save asked for meanwhile; kept as it was, the number stays
  // typed for that save to refuse.
  const TypingGate::Question asking(callbacks_.gate);
  close_periods(true);
}

// Ends the edit and returns false when the typed text was refused. Without commit the text is just
// dropped. With keep_refused a refused text goes back into the entry, focused. For example, if 4
// is declined after Return, the entry returns with "4" and declined_ holds "4"; a second Return
// stops at that test, while "5" is asked about afresh.
bool ClassDetail::close_periods(bool commit, bool keep_refused) {
  if (!periods_editor_) return true;
  const std::string text = periods_editor_->exists() ? periods_editor_->get() : std::string();
  if (!commit) {
    drop_periods_editor();
    return true;
  }
  const cpl::PeriodsOutcome outcome = cpl::typed_periods_outcome(text, shown_.periods);
  if (outcome.not_number) {
    if (keep_refused) {
      reopen_periods(text);
    } else {
      drop_periods_editor();
    }
    notice(t("classes.periods_not_number"));
    return false;
  }
  // A number the user kept the classes from taking is not asked about again: it stays refused.
  if (declined_ && *declined_ == text) {
    // The comparison is on the text as typed, so "04" after a declined "4" is asked about again.
    // Without keep_refused the editor is not touched and stays open with its text.
    if (keep_refused) reopen_periods(text);
    notice(t("classes.periods_kept"));
    return false;
  }
  // Gone before the change: a question it asks takes the focus, which would commit the text again.
  drop_periods_editor();
  // Told before the change is asked for; a refusal further down replaces this notice with its own.
  if (outcome.limit) notice(t("classes.periods_limit", {{"periods", static_cast<std::int64_t>(*outcome.limit)}}));
  // With no number to pass on there is nothing to change, and the edit counts as finished.
  if (!outcome.call || !callbacks_.periods_to) return true;
  const auto call = callbacks_.periods_to;
  const cpl::PeriodsAnswer answer = call(*outcome.call);
  if (answer == cpl::PeriodsAnswer::TAKEN) return true;
  if (answer == cpl::PeriodsAnswer::DECLINED) {
    // Kept as they were: for the save that waits on the answer, or the one that asked, the number
    // stays typed and refused, to correct or to drop with Escape; left otherwise, it goes.
    if (!keep_refused && !(callbacks_.gate && callbacks_.gate->holding())) return true;
    // The focus comes back only when the user pressed Return. When the number is kept for a
    // waiting save, the entry reopens without taking it.
    reopen_periods(text, keep_refused);
    // Set after the reopening, because edit_periods() clears declined_; the other way round the
    // same number would be asked about again.
    declined_ = text;
    notice(t("classes.periods_kept"));
    return false;
  }
  // Reached for an answer that is neither TAKEN nor DECLINED. Without keep_refused the typed text
  // is gone and the label shows the stored number, with the notice to explain it.
  if (keep_refused) reopen_periods(text);
  notice(core::i18n::tn("classes.periods_not_possible", static_cast<std::int64_t>(*outcome.call)));
  return false;
}

// Discards the typed text and whatever was said about it, without asking or reporting. The notice
// is hidden separately, since dropping the editor leaves it in place.
void ClassDetail::drop_typed() {
  drop_periods_editor();
  hide_notice();
}

void ClassDetail::drop_periods_editor() {
  // Cleared even when no editor is open, so that no refusal carries over into a later edit.
  declined_.reset();
  if (!periods_editor_) return;
  // Forgotten first: the focus loss that destroying the entry raises finds nothing to commit.
  const tk::Entry entry = *periods_editor_;
  periods_editor_.reset();
  if (entry.exists()) entry.destroy();
}

// Puts the text into the editor, opening one if needed, and selects it. If the number can no
// longer be typed, edit_periods() refuses and the text is not brought back.
void ClassDetail::reopen_periods(const std::string& text, bool focus) {
  if (!periods_editor_ && !edit_periods(focus)) return;
  const tk::Entry& entry = *periods_editor_;
  entry.call("delete", {0, "end"});
  entry.call("insert", {0, text});
  entry.call("selection", {"range", 0, "end"});
  if (focus) entry.focus_set();
}

void ClassDetail::notice(const std::string& text) {
  // Also cancels the timer of the notice before, which would otherwise hide this one too early.
  hide_notice();
  notice_text_ = text;
  // A field out of sight shows its notice when it comes into sight again.
  if (!periods_value_.viewable()) return;
  // Screen coordinates of the label's lower left corner, so the notice opens just under the
  // number.
  notice_->schedule(text, periods_value_.rootx(), periods_value_.rooty() + periods_value_.height());
  notice_job_ = frame_.after(cpl::NOTICE_MS, [this] { hide_notice(); });
}

void ClassDetail::hide_notice() {
  notice_job_.cancel();
  notice_->hide();
  // Clearing the text marks the notice as done; otherwise the <Map> handler would show it again
  // when the field next appears.
  notice_text_.clear();
}

// ---- the panel ------------------------------------------------------------------------------------

ClassPanel::ClassPanel(const tk::Widget& parent, std::function<void(const std::map<std::string, bool>&)> on_change,
                       std::function<void(const std::optional<std::string>&)> on_focus, cpl::Callbacks callbacks,
                       std::string other_icon, std::function<std::string()> other_tip, Options options)
    : callbacks_(std::move(callbacks)) {
  // The handler from the options is a fallback for a callback left empty. It has to be filled in
  // before the detail is built, because ClassDetail takes its callbacks by value and would not see
  // a later change here.
  if (!callbacks_.info) callbacks_.info = std::move(options.info);
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface}});
  // Packed first, at the bottom: the detail keeps its height and the list takes what is left.
  detail_ = tk::make<ClassDetail>(frame_, callbacks_, std::move(other_icon), std::move(other_tip),
                                  std::move(options.other_label), std::move(options.info_label));
  detail_->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});
  // The list gets callbacks of its own; the on_change and on_focus arguments go to it alone, and
  // the detail works with callbacks_.
  assign_list::Callbacks list_callbacks{.on_change = std::move(on_change),
                                        .on_open = std::move(options.on_open),
                                        .on_remove_all = std::move(options.on_remove_all),
                                        .on_focus = std::move(on_focus)};
  list_ = tk::make<AssignList>(frame_, std::move(list_callbacks),
                               AssignList::Options{.row_height = cpl::LINE,
                                                   .one_row_header = true,
                                                   .remove_all = options.remove_all,
                                                   .double_toggles = false,
                                                   .foot = options.foot});
  list_->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  // Tab follows the stacking order: the list, above, before the detail under it.
  detail_->widget().raise();
}

void ClassPanel::retranslate() {
  list_->retranslate();
  detail_->retranslate();
}

}  // namespace ui::views
