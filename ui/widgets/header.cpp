#include "ui/widgets/header.hpp"

#include <algorithm>
#include <string_view>

#include "core/base/app_info.hpp"
#include "core/base/version.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/logo.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

namespace {

// A command that calls `fn` when the owner gave one.
std::function<void()> maybe(const std::function<void()>& fn) {
  return [fn] {
    if (fn) fn();
  };
}

}  // namespace

Header::Header(const tk::Widget& parent, Callbacks callbacks) : callbacks_(std::move(callbacks)) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.bg}, {"-padx", px(16)}, {"-pady", px(10)}});

  logo_ = logo::photo(40);
  const tk::Widget emblem = tk::Widget::create(frame_, "label", {{"-image", logo_.name()}, {"-bg", TOKENS.bg}, {"-bd", 0}});
  emblem.pack({.side = tk::Side::Left});

  tk::Widget title = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.bg}});
  title.pack({.side = tk::Side::Left, .padx = {px(10), px(28)}});
  tk::Widget name_row = tk::Widget::create(title, "frame", {{"-bg", TOKENS.bg}});
  name_row.pack({.anchor = "w"});
  const auto [head, tail] = header::split_name(core::app_info::APP_NAME);
  theme::make_label(name_row, {.role = "brand"}, {{"-text", head}}).pack({.side = tk::Side::Left});
  theme::make_label(name_row, {.role = "brand", .color = TOKENS.primary}, {{"-text", tail}})
      .pack({.side = tk::Side::Left});
  theme::make_label(name_row, {.role = "h2", .color = TOKENS.text_muted}, {{"-text", std::string(core::version::YEAR)}})
      .pack({.side = tk::Side::Left, .padx = {px(6), 0}, .pady = {0, px(3)}, .anchor = "s"});
  bind_text(theme::make_label(title, {.role = "small", .color = TOKENS.text_muted}), "app.subtitle")
      .pack({.anchor = "w"});

  file_chip = tk::make<ChipButton>(frame_, maybe(callbacks_.on_file));
  tk::Widget file_icon = file_chip->add_icon("file-spreadsheet", TOKENS.success);
  file_label_ = file_chip->add_text({}, "body_bold");
  dirty_label_ = file_chip->add_text({}, "body_bold", TOKENS.warning);
  // As wide without the unsaved mark as with it: an edit moves nothing after the chip.
  dirty_label_.configure("-width", 1);
  tk::Widget chevron = file_chip->add_icon("chevron-down", TOKENS.text_muted, 14);
  file_chip->widget().pack({.side = tk::Side::Left});
  for (const tk::Widget& w : {file_chip->widget(), file_icon, file_label_, dirty_label_, chevron})
    attach(w, [this] { return file_tip_; });

  new_icon_ = icons::icon("file-plus", 16, TOKENS.text);
  new_button = theme_layer::themed(frame_, "ttk::button", "info-outline",
                                   {{"-image", new_icon_.name()}, {"-compound", "left"}});
  new_button.set_command(maybe(callbacks_.on_new));
  bind_text(new_button, "header.new_timetable");
  new_button.pack({.side = tk::Side::Left, .padx = {px(8), 0}});

  save_as_icon_ = icons::icon("save", 16, TOKENS.text);
  save_as_button = theme_layer::themed(frame_, "ttk::button", "info-outline",
                                       {{"-image", save_as_icon_.name()}, {"-compound", "left"}});
  save_as_button.set_command(maybe(callbacks_.on_save_as));
  bind_text(save_as_button, "header.save_as");
  save_as_button.pack({.side = tk::Side::Left, .padx = {px(8), 0}});
  attach(save_as_button, [this] { return header::save_as_tip(save_as_on_); });

  save_button_ = theme_layer::themed(frame_, "ttk::button", "primary");
  save_button_.set_command(maybe(callbacks_.on_save));
  bind_text(save_button_, "header.save_changes");

  seed_chip = tk::make<ChipButton>(frame_, maybe(callbacks_.on_seed));
  seed_icon_ = seed_chip->add_icon("lock", TOKENS.success, 16);
  seed_label_ = seed_chip->add_text({}, "body_bold");
  seed_chip->widget().pack({.side = tk::Side::Left, .padx = {px(12), 0}});
  for (const tk::Widget& w : {seed_chip->widget(), seed_icon_, seed_label_})
    attach(w, [this] { return seed_tooltip(); });

  set_file(std::nullopt);
  set_seed(std::nullopt, false);

  settings_chip = tk::make<ChipButton>(frame_, maybe(callbacks_.on_settings));
  tk::Widget gear = settings_chip->add_icon("settings", TOKENS.text, 20);
  // Packed before everything else: the packer gives the first its room, so the gear stays whole.
  settings_chip->widget().pack({.side = tk::Side::Right, .before = &emblem});
  for (const tk::Widget& w : {settings_chip->widget(), gear}) attach(w, [] { return core::i18n::t("settings.title"); });
  frame_.bind("<Configure>", [this](const tk::Event&) { fit_name(); }, tk::Bind::Add);
}

namespace {

// The width a packing frame asks for its slaves side by side, one of them left out: their requested
// widths and paddings and the frame's own padding, border and focus ring.
int packed_width(const tk::Widget& frame, const tk::Widget& left_out) {
  tk::Interp& in = frame.interp();
  int used = 2 * static_cast<int>(frame.cget("-padx").to_int() + frame.cget("-bd").to_int() +
                                  frame.cget("-highlightthickness").to_int());
  for (const std::string& path : in.call({"pack", "slaves", frame.path()}).to_strings()) {
    if (path == left_out.path()) continue;
    const tk::Widget slave(in, path);
    used += slave.reqwidth() + slave.pack_padding("-padx");
  }
  return used;
}

}  // namespace

int Header::name_limit() const {
  const int limit = px(header::MAX_NAME_WIDTH);
  if (!frame_.exists() || frame_.width() <= 1) return limit;
  // The bar's width less what every other widget in it takes, the file chip's own parts besides
  // the name, the name's padding and a gap before the settings chip. Save changes counts while
  // hidden too: the name keeps its room, and New timetable and Save as their places, when an edit
  // shows the button.
  const int save = save_button_.managed() ? 0 : save_button_.reqwidth() + px(8);
  const int used = packed_width(frame_, file_chip->widget()) + packed_width(file_chip->widget(), file_label_) +
                   2 * static_cast<int>(file_label_.cget("-padx").to_int()) + px(12) + save;
  return std::clamp(frame_.width() - used, px(40), limit);
}

void Header::fit_name() {
  if (!file_name_) return;
  const tk::Font font = theme::font("body_bold");
  const std::string label = header::fit(*file_name_, [&font](std::string_view text) { return font.measure(text); },
                                        name_limit());
  if (label != file_label_.cget_str("-text")) set_file(file_name_, dirty_, tip_);
}

void Header::set_file(const std::optional<std::string>& name, bool dirty, const std::string& tip) {
  const tk::Font font = theme::font("body_bold");
  file_name_ = name;
  dirty_ = dirty;
  tip_ = tip;
  // The Save changes button first: its room counts in the name's.
  const bool show_save = dirty && name.has_value();
  if (show_save && !save_button_.managed())
    save_button_.pack({.side = tk::Side::Left, .padx = {px(8), 0}, .before = &seed_chip->widget()});
  else if (!show_save && save_button_.managed())
    save_button_.pack_forget();
  const header::FileView view = header::file_view(
      name, dirty, tip, [&font](std::string_view text) { return font.measure(text); }, name_limit());
  file_tip_ = view.tip;
  file_label_.configure("-text", view.label);
  dirty_label_.configure("-text", view.mark);
  // Fitted again once the widths the widgets ask for have settled (a frame takes in the new width
  // of what it holds only at idle).
  if (!refit_.pending()) refit_ = frame_.after_idle([this] { fit_name(); });
}

void Header::set_save_as(bool enabled) {
  save_as_on_ = enabled;
  save_as_button.set_state(enabled ? "normal" : "disabled");
}

void Header::set_seed(std::optional<std::int64_t> seed, bool locked, bool enabled) {
  seed_ = seed;
  seed_locked_ = locked;
  seed_enabled_ = enabled;
  const header::SeedView view = header::seed_view(seed, locked, enabled);
  seed_chip->set_enabled(enabled);
  seed_chip->set_border(view.border);
  seed_label_.configure({{"-fg", view.color}, {"-text", view.text}});
  seed_icon_.configure_changed({{"-image", icons::icon("lock", 16, view.icon).name()}});
  fit_name();
}

std::string Header::file_text() const { return file_label_.cget_str("-text") + dirty_label_.cget_str("-text"); }

std::string Header::seed_text() const { return seed_label_.cget_str("-text"); }

void Header::retranslate() {
  Translatable::retranslate();
  set_file(file_name_, !dirty_label_.cget_str("-text").empty());
  seed_label_.configure("-text", header::seed_text(seed_));
}

}  // namespace ui::widgets
