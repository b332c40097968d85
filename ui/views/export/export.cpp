/*
 * Lays out the export tab (packages, preview and options side by side over a log) and keeps its
 * widgets, the view model and the export controller in step. User input goes from a widget into
 * model_, and the example, the button states and the preview are then refreshed from the model.
 * Changes of the project and news from the controller arrive through subscriptions and end in the
 * same refresh functions. Preview requests go through one delayed job, so a burst of changes costs
 * one drawing. The widgets are built before anything is subscribed, and the first retranslate and
 * reload_entities then fill in their texts and lists.
 */
#include "ui/views/export/export.hpp"

#include <algorithm>
#include <chrono>

#include "core/base/logging.hpp"
#include "core/exporter/preview.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/log_console.hpp"
#include "ui/widgets/scroll_frame.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

namespace {

namespace em = export_logic;
namespace fs = std::filesystem;
namespace pj = core::project;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

auto log_of_view() { return core::logging::get("ui.views.export"); }

// Options with their values but no labels yet, for choices built before their texts are known;
// retranslate or refresh_example sets the labelled options later.
widgets::ChoiceOptions blank_labels(const auto& values) {
  widgets::ChoiceOptions out;
  for (const auto& v : values) out.push_back({std::string(v), ""});
  return out;
}

// The text key is the prefix with the value appended: "page" under "export_view.preview.zoom_"
// looks up "export_view.preview.zoom_page". A value added to such a list therefore needs a text of
// that name.
widgets::ChoiceOptions labelled(const auto& values, const std::string& prefix) {
  widgets::ChoiceOptions out;
  for (const auto& v : values) out.push_back({std::string(v), t(prefix + std::string(v))});
  return out;
}

tk::Widget muted_heading(const tk::Widget& parent) {
  return theme::make_label(parent, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface}, {{"-anchor", "w"}});
}

// A check of the kit on the panels' surface (not the window's background).
tk::Widget check_button(const tk::Widget& parent, const tk::Variable& var) {
  // The style is configured again for each check, with the same values, so repeating it changes
  // nothing. The "active" mapping keeps the panel's colour under the pointer, where the theme
  // could otherwise use another one.
  tk::Style style(parent.interp());
  style.configure("Surface.TCheckbutton", {{"-background", TOKENS.surface}});
  style.map("Surface.TCheckbutton", "-background", {{"active", tk::Obj(TOKENS.surface)}});
  tk::Widget check = tk::Widget::create(parent, "ttk::checkbutton", {{"-style", "Surface.TCheckbutton"}});
  // These two values are what ticked() and the "1" and "0" written elsewhere rely on.
  check.configure({{"-variable", var.name()}, {"-onvalue", "1"}, {"-offvalue", "0"}});
  return check;
}

bool ticked(const tk::Variable& var) { return var.get() == "1"; }

}  // namespace

ExportView::ExportView(const tk::Widget& parent, pj::Project& project, ExportRun& controller,
                       ExportDelegate& host)
    : project_(project), controller_(controller), host_(host), model_(project, controller) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.bg}, {"-padx", px(16)}, {"-pady", px(8)}});

  widgets::LogConsole::Options log_options;
  log_options.height = em::LOG_LINES;
  log_options.icon_name = "terminal";
  log_options.controls = {"copy", "clear", "toggle"};
  log_ = tk::make<widgets::LogConsole>(frame_, "export_view.console", log_options);
  log_->set_collapsed(true);
  // Packed before the body: the packer hands out space in packing order, so a small window takes
  // height from the body first and the log stays visible.
  log_->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {px(8), 0}});

  tk::Widget body = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.bg}});
  body.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  build_packages(body).pack({.side = tk::Side::Left, .fill = tk::Fill::Y});
  build_options(body).pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  // Packed after both side panels, so the preview gets the width they leave and is the part that
  // grows with the window.
  build_preview(body).pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true, .padx = px(8)});
  // Tab follows the stacking order, which is put in reading order: the packages, the preview, the
  // options at the right, then the log under them.
  options_panel_->widget().raise();
  log_->widget().raise();

  // The controller outlives no screen of the window, but may call after this view is gone.
  controller_.on_event.push_back([this, alive = std::weak_ptr<int>(alive_)](const em::pk::ExportEvent& e) {
    if (!alive.expired()) on_export_event(e);
  });
  controller_.on_printed.push_back([this, alive = std::weak_ptr<int>(alive_)](int sheets) {
    // The frame can be destroyed before this object is, so the log is written only while the frame
    // exists. The other two callbacks lead to on_export_event and refresh_state, which make this
    // test themselves.
    if (!alive.expired() && frame_.exists()) log_->log("export_view.log.printed", "OK", {{"count", sheets}});
  });
  controller_.on_state.push_back([this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired()) refresh_state();
  });
  unsubscribe_ = project_.subscribe([this](const pj::Changes& changes) { on_project(changes); });

  // The order fills the labels first and the entity list second. Both calls may ask for a preview;
  // the second request cancels the first, so the page is drawn once.
  retranslate();
  reload_entities();
}

// The controller keeps its callbacks after this object is gone; dropping alive_ turns them into
// no-ops. The two timers and the project subscription capture `this` as well, so they are
// cancelled here.
ExportView::~ExportView() {
  alive_.reset();
  job_.cancel();
  ahead_job_.cancel();
  if (unsubscribe_) unsubscribe_();
}

// ---- building ------------------------------------------------------------------------------------

tk::Widget ExportView::build_packages(const tk::Widget& parent) {
  // Builds the panel and returns its widget unpacked; the constructor places it. The same holds
  // for build_options and build_preview.
  packages_panel_ = tk::make<widgets::SectionPanel>(parent, "layers");
  const tk::Widget& panel = packages_panel_->widget();
  panel.configure("-width", px(em::PACKAGES_WIDTH));
  // Without this the panel would take the size its children ask for and the fixed width set above
  // would be lost.
  panel.pack_propagate(false);
  bind_text(packages_panel_->title_label(), "export_view.packages.title");
  bind_text(packages_panel_->subtitle_label(), "export_view.packages.subtitle");

  // The packages and the page's contents scroll where the panel is too short for them.
  packages_scroll_ = tk::make<widgets::ScrollFrame>(packages_panel_->body(), TOKENS.surface);
  packages_scroll_->widget().pack({.fill = tk::Fill::Both, .expand = true});
  tk::Widget inner =
      tk::Widget::create(packages_scroll_->body(), "frame", {{"-bg", TOKENS.surface}, {"-padx", px(12)}, {"-pady", px(2)}});
  inner.pack({.fill = tk::Fill::Both, .expand = true});
  for (const auto id : em::PACKAGE_ORDER) {
    const std::string key(id);
    // The ticks start from the model, so building the checks changes no option. A key of
    // PACKAGE_ORDER that is missing from model_.packages would throw here.
    const tk::Variable var = tk::Variable::create(inner, model_.packages.at(key) ? "1" : "0");
    package_vars[key] = var;
    tk::Widget check = check_button(inner, var);
    check.set_command([this] { options_changed(); });
    check.pack({.pady = {px(2), 0}, .anchor = "w"});
    package_checks[key] = check;
    tk::Widget hint = theme::make_label(inner, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                        {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(em::SIDE_WIDTH - 54)}});
    bind_text(hint, "export_view.packages." + key + "_hint");
    hint.pack({.padx = {px(24), 0}, .anchor = "w"});
  }
  count_label = theme::make_label(inner, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface}, {{"-anchor", "w"}});
  count_label.pack({.pady = {px(2), 0}, .anchor = "w"});

  tk::Widget heading = tk::Widget::create(inner, "frame", {{"-bg", TOKENS.surface}});
  heading.pack({.fill = tk::Fill::X, .pady = {px(3), 0}});
  bind_text(theme::make_label(heading, {.role = "small_bold", .color = {}, .bg = TOKENS.surface}, {{"-anchor", "w"}}),
            "export_view.content.title")
      .pack({.side = tk::Side::Left});
  all_link = theme_layer::themed(heading, "ttk::button", "primary-link", {{"-cursor", "hand2"}});
  all_link.set_command([this] { toggle_all_content(); });
  theme::make_compact(all_link, {0, 0});
  all_link.pack({.side = tk::Side::Right});

  tk::Widget grid = tk::Widget::create(inner, "frame", {{"-bg", TOKENS.surface}});
  grid.pack({.fill = tk::Fill::X});
  tk::Style(frame_.interp()).configure("Content.TCheckbutton", {{"-font", theme::font("small").name()},
                                                                {"-background", TOKENS.surface}});
  tk::Style(frame_.interp()).map("Content.TCheckbutton", "-background", {{"active", tk::Obj(TOKENS.surface)}});
  // Rounded up, so an odd count puts the extra check in the left column: 7 keys give 4 rows, with
  // indexes 0 to 3 on the left and 4 to 6 on the right. lay_out_content may change this first
  // layout once the real width is known.
  const int rows = static_cast<int>((core::excel_schema::PRINT_KEYS.size() + 1) / 2);
  for (std::size_t i = 0; i < core::excel_schema::PRINT_KEYS.size(); ++i) {
    const std::string key(core::excel_schema::PRINT_KEYS[i]);
    const int index = static_cast<int>(i);
    grid.grid_columnconfigure(index / rows, {.weight = 1});
    // Defaults are read by position, so PRINT_DEFAULTS must run in the same order as PRINT_KEYS.
    // The value serves as a start; sync_content then writes what the model has stored.
    const bool fallback = core::excel_schema::PRINT_DEFAULTS[i].second;
    const tk::Variable var = tk::Variable::create(grid, fallback ? "1" : "0");
    content_vars[key] = var;
    tk::Widget check = tk::Widget::create(grid, "ttk::checkbutton",
                                          {{"-style", "Content.TCheckbutton"}, {"-variable", var.name()},
                                           {"-onvalue", "1"}, {"-offvalue", "0"}});
    check.set_command([this, key] { content_changed(key); });
    check.grid({.row = index % rows, .column = index / rows, .sticky = "w"});
    // The text key is the print key without its first six characters. A key shorter than that
    // would make substr throw.
    bind_text(check, "export_view.content." + key.substr(6));
    content_checks[key] = check;
  }
  // Two columns where the longest text fits in half the width, else one.
  grid.bind("<Configure>", [this, grid](const tk::Event&) { lay_out_content(grid); }, tk::Bind::Add);

  school_link = theme_layer::themed(inner, "ttk::button", "primary-link", {{"-cursor", "hand2"}});
  school_link.set_command([this] { host_.show_school(); });
  bind_text(school_link, "export_view.content.edit_school");
  theme::make_compact(school_link, {0, 0});
  school_link.pack({.anchor = "w"});
  return panel;
}

tk::Widget ExportView::build_options(const tk::Widget& parent) {
  options_panel_ = tk::make<widgets::SectionPanel>(parent, "sliders");
  const tk::Widget& panel = options_panel_->widget();
  panel.configure("-width", px(em::SIDE_WIDTH));
  panel.pack_propagate(false);
  bind_text(options_panel_->title_label(), "export_view.options.title");
  bind_text(options_panel_->subtitle_label(), "export_view.options.subtitle");

  // The options scroll where the panel is too short for them (a small window with the log open).
  options_scroll_ = tk::make<widgets::ScrollFrame>(options_panel_->body(), TOKENS.surface);
  options_scroll_->widget().pack({.fill = tk::Fill::Both, .expand = true});
  tk::Widget body =
      tk::Widget::create(options_scroll_->body(), "frame", {{"-bg", TOKENS.surface}, {"-padx", px(12)}, {"-pady", px(6)}});
  body.pack({.fill = tk::Fill::Both, .expand = true});

  // Formats: PDF ticked, the workbook not, on every build.
  tk::Widget formats = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface}});
  formats.pack({.pady = {px(4), 0}, .anchor = "w"});
  bind_text(muted_heading(formats), "export_view.options.format").pack({.side = tk::Side::Left, .padx = {0, px(10)}});
  for (const auto id : em::FORMATS) {
    const std::string key(id);
    format_vars[key] = tk::Variable::create(formats, model_.formats.at(key) ? "1" : "0");
    tk::Widget check = check_button(formats, format_vars[key]);
    check.set_command([this] { options_changed(); });
    format_checks[key] = check;
    check.pack({.side = tk::Side::Left, .padx = {0, px(14)}});
    bind_text(check, "export_view.options.format_" + key);
  }

  // The colour travels as the strings "true" and "false", which color_chosen compares against. The
  // labels are empty until retranslate sets them.
  color_switch = tk::make<widgets::Segmented>(body, widgets::ChoiceOptions{{"true", ""}, {"false", ""}},
                                              std::string(model_.color ? "true" : "false"), [this] { color_chosen(); });
  color_switch->widget().pack({.pady = {px(6), 0}, .anchor = "w"});
  for (const auto& [value, button] : color_switch->buttons()) {
    const std::string key = value == "true" ? "export_view.options.color_tip_on" : "export_view.options.color_tip_off";
    // The lambda keeps the key and not the text, so the tip is translated when it is asked for and
    // follows a change of language.
    widgets::attach(button, [key] { return t(key); });
  }

  grayscale_var = tk::Variable::create(body, model_.grayscale ? "1" : "0");
  grayscale_check = check_button(body, grayscale_var);
  grayscale_check.set_command([this] { options_changed(); });
  grayscale_check.pack({.pady = {px(4), 0}, .anchor = "w"});
  bind_text(grayscale_check, "export_view.options.grayscale");
  // The check can be used only while colour is on. Disabling it leaves its tick alone, so the
  // earlier choice is back when colour returns.
  grayscale_check.set_state(model_.color ? "normal" : "disabled");
  widgets::attach(grayscale_check, [this] {
    return t(model_.color ? "export_view.options.grayscale_tip" : "export_view.options.grayscale_off_tip");
  });

  tk::Widget pair = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface}});
  pair.pack({.fill = tk::Fill::X});
  pair.grid_columnconfigure(0, {.weight = 1, .uniform = "pair"});
  pair.grid_columnconfigure(1, {.weight = 1, .uniform = "pair"});
  bind_text(muted_heading(pair), "export_view.options.paper").grid({.row = 0, .column = 0, .sticky = "w", .pady = {px(6), 1}});
  bind_text(muted_heading(pair), "export_view.options.language")
      .grid({.row = 0, .column = 1, .sticky = "w", .pady = {px(6), 1}});
  paper_choice = tk::make<widgets::Choice>(pair, blank_labels(em::PAPERS), model_.paper, 12, [this] { options_changed(); });
  paper_choice->widget().grid({.row = 1, .column = 0, .sticky = "ew", .padx = {0, px(6)}});
  widgets::ChoiceOptions languages;
  for (const auto& [code, name] : core::i18n::available_languages()) languages.push_back({code, name});
  language_choice = tk::make<widgets::Choice>(pair, languages, model_.language, 12, [this] {
    // Set before options_changed, so the model already knows of the pick when the options are
    // stored.
    model_.language_picked = true;
    options_changed();
  });
  language_choice->widget().grid({.row = 1, .column = 1, .sticky = "ew"});
  // Reads back what the choice holds, so that the model and the widget start out agreeing. If the
  // choice has no value, the model's own language stays.
  model_.language = language_choice->value().value_or(model_.language);

  tk::Widget folder_row = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface}});
  folder_row.pack({.fill = tk::Fill::X, .pady = {px(6), 1}});
  bind_text(muted_heading(folder_row), "export_view.options.folder").pack({.side = tk::Side::Left});
  browse_button = theme_layer::themed(folder_row, "ttk::button", "info-outline");
  browse_button.set_command([this] { browse(); });
  browse_button.pack({.side = tk::Side::Right});
  bind_text(browse_button, "settings.browse");
  theme::make_compact(browse_button, {6, 1});
  folder_var = tk::Variable::create(body, "");
  folder_label = theme::make_label(body, {.role = "body", .color = {}, .bg = TOKENS.surface_alt},
                                   {{"-anchor", "w"}, {"-padx", px(6)}, {"-pady", px(3)}});
  folder_label.pack({.fill = tk::Fill::X});
  widgets::attach(folder_label, [this] { return folder_var.get(); });
  // Writes from browse, a project change, saved settings or a retranslation all come through here,
  // so the model's text and the shortened label follow the variable. The trace is added after the
  // empty first value, so building does not put an empty folder into the model.
  folder_var.on_write([this] {
    model_.folder_text = folder_var.get();
    show_folder();
  });
  // The shortened text depends on the label's width, so it is worked out again on each resize.
  folder_label.bind("<Configure>", [this](const tk::Event&) { show_folder(); });

  bind_text(muted_heading(body), "export_view.options.pattern").pack({.pady = {px(6), 1}, .anchor = "w"});
  widgets::ChoiceOptions patterns = blank_labels(em::pk::PATTERNS);
  patterns.push_back({std::string(em::CUSTOM), ""});
  pattern_choice = tk::make<widgets::Choice>(body, patterns, model_.start_choice(), 12, [this] { pattern_chosen(); });
  pattern_choice->widget().pack({.fill = tk::Fill::X});
  // The trace comes after the first value: building stores nothing.
  pattern_var = tk::Variable::create(body, em::ExportViewModel::shown_pattern(model_.pattern));
  pattern_var.on_write([this] { pattern_typed(); });
  pattern_entry = theme_layer::themed(body, "ttk::entry", "", {{"-textvariable", pattern_var.name()}});
  example = theme::make_label(body, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                              {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(em::SIDE_WIDTH - 30)}});
  // The entry and the example exist from the start but stay unpacked; show_pattern_box places them
  // when the custom pattern is in use.
  if (model_.start_choice() == em::CUSTOM) show_pattern_box(true);

  // Widgets packed to the bottom stack upwards in packing order: this row is lowest, the generate
  // button stands above it and the blocked message above that. Changing the order of the pack
  // calls would change the order on screen.
  tk::Widget actions = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface}});
  actions.pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {px(6), 0}});
  open_button = theme_layer::themed(actions, "ttk::button", "info-outline");
  open_button.set_command([this] { controller_.open_folder(); });
  open_button.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  bind_text(open_button, "export_view.open_folder");
  // Held in a member because the button refers to the image by name; the picture has to live as
  // long as the button shows it.
  print_icon_ = icons::icon("printer", 16, TOKENS.text);
  print_button = theme_layer::themed(actions, "ttk::button", "info-outline",
                                     {{"-image", print_icon_.name()}, {"-compound", "left"}});
  print_button.set_command([this] { print_now(); });
  print_button.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true, .padx = {px(6), 0}});
  bind_text(print_button, "export_view.print");
  widgets::attach(print_button, [] { return t("export_view.print_tip"); });
  theme::make_compact(open_button, {4, 4});
  theme::make_compact(print_button, {4, 4});

  generate_button = theme_layer::themed(body, "ttk::button", "primary");
  generate_button.set_command([this] { generate(); });
  generate_button.pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});

  blocked = theme::make_label(body, {.role = "small", .color = TOKENS.warning, .bg = TOKENS.surface},
                              {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(em::SIDE_WIDTH - 30)}});
  blocked.pack({.side = tk::Side::Bottom, .pady = {0, px(4)}, .anchor = "w"});
  return panel;
}

tk::Widget ExportView::build_preview(const tk::Widget& parent) {
  preview_panel_ = tk::make<widgets::SectionPanel>(parent, "file-text", widgets::SectionPanel::Options{.subtitle = false});
  bind_text(preview_panel_->title_label(), "export_view.preview.title");
  const tk::Widget& body = preview_panel_->body();

  toolbar_ = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface}, {"-padx", px(8)}});
  toolbar_.pack({.fill = tk::Fill::X, .pady = {px(6), 0}});
  // One rendered chevron, turned a quarter each way, serves both arrows: the first picture goes to
  // the previous button and the second to the next button. Both are members so that they outlive
  // this function.
  const auto chevron = icons::render("chevron-down", px(14), TOKENS.text);
  nav_icons_ = {tk::Photo::from_rgba(frame_.interp(), em::turn_quarter(chevron, true)),
                tk::Photo::from_rgba(frame_.interp(), em::turn_quarter(chevron, false))};

  // Two groups: what is previewed, and how it is shown with the export of it. They stand on one
  // line where the preview is wide enough for both whole, else one under the other.
  toolbar_picks_ = tk::Widget::create(toolbar_, "frame", {{"-bg", TOKENS.surface}});
  toolbar_actions_ = tk::Widget::create(toolbar_, "frame", {{"-bg", TOKENS.surface}});
  this_button = theme_layer::themed(toolbar_actions_, "ttk::button", "info");
  this_button.set_command([this] { export_this(); });
  this_button.pack({.side = tk::Side::Right});
  bind_text(this_button, "export_view.export_this");

  // Starts with a single kind so that the choice has a valid value; retranslate puts in all three
  // kinds with their labels.
  kind_choice = tk::make<widgets::Choice>(toolbar_picks_, widgets::ChoiceOptions{{std::string(em::pk::GRADE), ""}},
                                          std::string(em::pk::GRADE), 10, [this] { kind_changed(); });
  kind_choice->widget().pack({.side = tk::Side::Left, .padx = {0, px(6)}});
  tk::Widget previous =
      theme_layer::themed(toolbar_picks_, "ttk::button", "secondary-outline", {{"-image", nav_icons_[0].name()}});
  previous.set_command([this] { step_entity(-1); });
  previous.pack({.side = tk::Side::Left});
  entity_choice = tk::make<widgets::Choice>(toolbar_picks_, widgets::ChoiceOptions{{"", ""}}, std::string(), 18,
                                            [this] { entity_picked(); });
  entity_choice->widget().pack({.side = tk::Side::Left, .padx = px(4)});
  tk::Widget next = theme_layer::themed(toolbar_picks_, "ttk::button", "secondary-outline", {{"-image", nav_icons_[1].name()}});
  next.set_command([this] { step_entity(1); });
  next.pack({.side = tk::Side::Left});
  zoom_choice = tk::make<widgets::Choice>(toolbar_actions_, blank_labels(em::ZOOMS), std::string("page"), 16,
                                          [this] { schedule_preview(); });
  zoom_choice->widget().pack({.side = tk::Side::Left, .padx = {0, px(8)}});
  // The export button, at the right, comes after the zoom left of it.
  this_button.raise();
  toolbar_.bind("<Configure>", [this](const tk::Event&) { fit_toolbar(); });
  // Called once directly because the two groups have not been packed yet; the first call packs
  // them whatever the width is.
  fit_toolbar();

  // Created but not packed: show_omitted places it above the preview area while there is something
  // to say.
  notice = theme::make_label(body, {.role = "small", .color = TOKENS.warning, .bg = TOKENS.surface}, {{"-anchor", "w"}});
  preview_area = tk::Widget::create(body, "frame", {{"-bg", TOKENS.bg}});
  preview_area.pack({.fill = tk::Fill::Both, .expand = true, .padx = px(8), .pady = px(8)});
  // The canvas asks for one pixel each way and grows by fill and expand. With Tk's larger default
  // request it would compete with its neighbours for space.
  canvas = tk::Canvas::create(preview_area, {{"-bg", TOKENS.surface_alt},
                                             {"-bd", 0},
                                             {"-highlightthickness", 0},
                                             {"-width", 1},
                                             {"-height", 1}});
  vbar_ = tk::make<widgets::FlatScrollbar>(preview_area, "vertical");
  hbar_ = tk::make<widgets::FlatScrollbar>(preview_area, "horizontal");
  vbar_->attach(canvas);
  hbar_->attach(canvas);
  // Both scrollbars are packed before the canvas, so they keep their room when the area gets
  // small.
  vbar_->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  hbar_->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});
  canvas.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});

  // Three canvas items are created once and afterwards only reconfigured: the page picture, the
  // paper's outline and a message. Later items lie on top, so the outline is drawn over the
  // picture. A drawn page blanks the message, and message_state blanks the page and hides the
  // outline.
  image_item = canvas.call("create", {"image", 0, 0, "-anchor", "nw"}).to_int();
  paper_edge = canvas.create_rectangle(0, 0, 0, 0, {{"-outline", TOKENS.border}, {"-width", 1}, {"-state", "hidden"}});
  message_item = canvas.create_text(0, 0, "", {{"-fill", TOKENS.text_muted},
                                              {"-font", theme::font("body").name()},
                                              {"-width", px(360)},
                                              {"-justify", "center"}});
  canvas.bind("<Configure>", [this](const tk::Event& e) { on_canvas_resize(e); }, tk::Bind::Add);
  canvas.bind_wheel(tk::EventHandler([this](const tk::Event& e) {
    canvas.yview_scroll(em::wheel_units(e.delta), "units");
    return tk::Flow::Continue;
  }));
  return preview_panel_->widget();
}

void ExportView::lay_out_content(const tk::Widget& grid) {
  // A width of 1 means the grid has not been laid out yet; deciding then would always give one
  // column.
  if (!grid.exists() || grid.width() <= 1) return;
  int widest = 0;
  for (const auto& [key, check] : content_checks) widest = std::max(widest, check.reqwidth());
  // Example with a gap of 8: if the widest check asks for 90 pixels, two columns need 188, so a
  // grid of 200 gets two and a grid of 180 gets one.
  const int columns = 2 * widest + px(8) <= grid.width() ? 2 : 1;
  // Placing the checks again can itself cause a Configure event, so an unchanged column count ends
  // here.
  if (columns == content_columns_) return;
  content_columns_ = columns;
  const int count = static_cast<int>(core::excel_schema::PRINT_KEYS.size());
  const int rows = (count + columns - 1) / columns;
  // Both columns are set each time: an unused second column must drop to weight 0, or it would go
  // on taking half of the width.
  for (int c = 0; c < 2; ++c) grid.grid_columnconfigure(c, {.weight = c < columns ? 1 : 0});
  for (int i = 0; i < count; ++i) {
    const tk::Widget& check = content_checks.at(std::string(core::excel_schema::PRINT_KEYS[static_cast<std::size_t>(i)]));
    check.grid({.row = i % rows, .column = i / rows, .sticky = "w"});
  }
  // The column grew or shrank inside a scroll area whose own size stays: its scroll region follows.
  if (packages_scroll_) packages_scroll_->refresh();
}

// ---- options -------------------------------------------------------------------------------------

void ExportView::pull_options() {
  // Copies the ticks and choices into the model. Colour, pattern and folder are not read here:
  // color_chosen, pattern_typed and the folder variable's trace put those in the model. A choice
  // without a value leaves the model's value as it is.
  for (const auto& [id, var] : package_vars) model_.packages[id] = ticked(var);
  for (const auto& [id, var] : format_vars) model_.formats[id] = ticked(var);
  model_.grayscale = ticked(grayscale_var);
  if (auto value = paper_choice->value()) model_.paper = *value;
  if (auto value = language_choice->value()) model_.language = *value;
}

// The common end of most option handlers. The widgets are read first, because storing the options,
// the example, the button states and the preview all work from the model.
void ExportView::options_changed() {
  pull_options();
  model_.store_options();
  grayscale_check.set_state(model_.color ? "normal" : "disabled");
  refresh_example();
  refresh_state();
  schedule_preview();
}

void ExportView::color_chosen() {
  // Set before options_changed, since pull_options does not read the colour switch.
  model_.color = color_switch->value() == "true";
  options_changed();
}

void ExportView::browse() {
  const std::string initial = folder_var.get();
  std::optional<std::string> chosen;
  // A folder_chooser that has been set replaces the dialog, so a folder can be chosen without
  // opening a window.
  if (folder_chooser) {
    chosen = folder_chooser(initial);
  } else {
    // The export folder may not exist yet: the dialog starts in its nearest existing folder.
    const std::string answer =
        widgets::file_dialog::ask_folder(frame_, {.title = t("export_view.options.folder"), .initial_dir = initial});
    if (!answer.empty()) chosen = answer;
  }
  // A cancelled dialog, or an empty answer from either source, leaves the folder as it was.
  if (!chosen || chosen->empty()) return;
  // The path is tidied as text without touching the disk: "a/./b/../c" becomes "a/c". A folder
  // that does not exist yet therefore passes.
  const std::string text = fs::path(*chosen).lexically_normal().string();
  folder_var.set(text);
  model_.choose_folder(text);
}

void ExportView::show_folder() {
  // The room inside the label's padding and borders; before the label is laid out, the column's.
  const int chrome = 2 * (folder_label.pixels(folder_label.cget("-padx")) + folder_label.pixels(folder_label.cget("-bd")) +
                          folder_label.pixels(folder_label.cget("-highlightthickness")));
  // Example: a label 300 pixels wide with padding 6, border 1 and no highlight has a chrome of 14,
  // which leaves 286 for the text.
  const int width = (folder_label.width() > 1 ? folder_label.width() : px(em::SIDE_WIDTH - 30)) - chrome;
  const std::string text = widgets::elide_left(folder_var.get(), theme::font("body"), width, t("format.ellipsis"));
  // Configuring the label may raise another Configure event, which calls this function again;
  // skipping an unchanged text ends that loop.
  if (folder_label.cget_str("-text") != text) folder_label.configure("-text", text);
}

void ExportView::pattern_chosen() {
  const auto value = pattern_choice->value().value_or(std::string(em::CUSTOM));
  if (value != em::CUSTOM) {
    // Writing the variable runs pattern_typed through its trace, and that does the storing and
    // refreshing. A ready-made pattern thus takes the same path as typed text.
    pattern_var.set(em::ExportViewModel::shown_pattern(value));
    return;
  }
  // Choosing the custom entry changes no pattern; it opens the box with the current text and puts
  // the cursor in it.
  show_pattern_box(true);
  pattern_entry.focus_set();
}

void ExportView::pattern_typed() {
  // Runs for typing as well as for writes by pattern_chosen and retranslate. The focus and the
  // current choice are passed along so that the model can tell these apart when it decides which
  // entry to select and whether the box is shown.
  const std::string focused = frame_.interp().call({"focus"}).str();
  const auto choice = model_.pattern_typed(pattern_var.get(), pattern_choice->value() == em::CUSTOM,
                                           focused == pattern_entry.path());
  pattern_choice->set_value(choice.choice);
  show_pattern_box(choice.custom);
  refresh_example();
  refresh_state();
}

void ExportView::show_pattern_box(bool shown) {
  const bool placed = pattern_entry.managed();
  // Does nothing when the box is already in place. The `after` options put the entry right under
  // the choice and the example under the entry; a plain pack would append them behind the widgets
  // packed later.
  if (shown && !placed) {
    pattern_entry.pack({.fill = tk::Fill::X, .pady = {px(3), 0}, .after = &pattern_choice->widget()});
    example.pack({.anchor = "w", .after = &pattern_entry});
  } else if (!shown) {
    pattern_entry.pack_forget();
    example.pack_forget();
  }
}

void ExportView::refresh_example() {
  example.configure("-text", model_.example_text());
  // The options are set again along with the example, and the current value is passed back so that
  // the selection survives.
  pattern_choice->set_options(model_.pattern_options(), pattern_choice->value());
}

// ---- state ---------------------------------------------------------------------------------------

bool ExportView::entity_shown() const { return model_.entity && !model_.entity->empty(); }

// The one place that turns the model's state into button texts, styles and enabled states. It is
// safe to call at any time after building: it returns once the frame is destroyed, and it changes
// nothing in the project.
void ExportView::refresh_state() {
  if (!frame_.exists()) return;
  const auto state = model_.state(entity_shown());
  // Text, style and state change together because the same button starts an export and, during a
  // run, stops it (see generate).
  generate_button.configure({{"-text", state.generate_text},
                             {"-style", theme_layer::style_name(state.generate_style, "TButton")},
                             {"-state", state.generate_enabled ? "normal" : "disabled"}});
  blocked.configure("-text", state.blocked);
  count_label.configure("-text", state.count_text);
  // Labels and checks are matched by position, so the model must supply one label for each entry
  // of PACKAGE_ORDER, in that order.
  for (std::size_t i = 0; i < em::PACKAGE_ORDER.size(); ++i)
    package_checks.at(std::string(em::PACKAGE_ORDER[i])).configure("-text", state.package_labels[i]);
  open_button.set_state(state.open_enabled ? "normal" : "disabled");
  this_button.set_state(state.this_enabled ? "normal" : "disabled");
  print_button.set_state(state.print_enabled ? "normal" : "disabled");
  sync_content();
}

void ExportView::on_project(const pj::Changes& changes) {
  if (!frame_.exists()) return;
  // Asked before the test for the current tab, so the model hears of changes made while another
  // tab is shown. on_show then finds out from its stale flag whether there is anything to reload.
  const bool relevant = model_.project_changed(changes);
  if (changes.count(pj::FILE)) folder_var.set(model_.folder_for_file_change());
  if (model_.starts_afresh(changes)) log_->clear();
  if (!host_.export_tab_current()) {
    // The sheets of a new timetable are made on a thread of their own meanwhile, once a burst of
    // changes is over, so that showing the tab does not wait for them.
    if (relevant) {
      // Each relevant change restarts the delay, so a burst of them leads to one build after the
      // last.
      ahead_job_.cancel();
      ahead_job_ = frame_.after(AHEAD_DELAY_MS, [this] {
        // Tested again when the timer fires: in the meantime the timetable may have gone, or the
        // tab may have been opened and need no work ahead.
        if (project_.has_timetable() && !host_.export_tab_current()) model_.build_ahead();
      });
    }
    return;
  }
  // A save under another name changes only the folder, set above: the files planned and the
  // buttons stay as they are.
  if (relevant) on_show();
  if (relevant || (changes.count(pj::FILE) && !changes.count(pj::SAVED))) refresh_state();
}

void ExportView::settings_saved() {
  if (frame_.exists()) folder_var.set(model_.folder_for_file_change());
}

void ExportView::on_show() {
  // Makes showing the tab cheap when nothing has changed; the entity list and the preview are
  // renewed only after a change that made the model stale.
  if (!model_.stale) return;
  model_.stale = false;
  reload_entities();
  refresh_state();
}

void ExportView::fit_toolbar() {
  if (!toolbar_.exists()) return;
  // The toolbar's own padding comes off on both sides. Example with px(8) as 8: a width of 600
  // leaves 584, so groups asking for 380 and 190 (578 with the gap) share a line, while 380 and
  // 200 (588) are stacked.
  const int room = toolbar_.width() - 2 * px(8);
  const bool one_line = toolbar_.width() <= 1 ||
                        toolbar_picks_.reqwidth() + px(8) + toolbar_actions_.reqwidth() <= room;
  // An unchanged arrangement is left alone, which avoids needless packing on every resize. The
  // test for managed() lets the first call through, when nothing is packed yet.
  if (toolbar_picks_.managed() && one_line == toolbar_one_line_) return;
  toolbar_one_line_ = one_line;
  toolbar_picks_.pack_forget();
  toolbar_actions_.pack_forget();
  if (one_line) {
    toolbar_actions_.pack({.side = tk::Side::Right});
    toolbar_picks_.pack({.side = tk::Side::Left});
  } else {
    toolbar_picks_.pack({.side = tk::Side::Top, .anchor = "w"});
    toolbar_actions_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {px(4), 0}});
  }
}

void ExportView::retranslate() {
  // Renews the texts registered with bind_text; the rest of the function handles what that cannot
  // reach: the labels of the choices, the switch, the log and texts made by the model.
  Translatable::retranslate();
  kind_choice->set_options(labelled(std::array<std::string_view, 3>{em::pk::GRADE, em::pk::TEACHER, em::pk::ROOM},
                                    "export_view.preview.kind_"),
                           kind_choice->value());
  zoom_choice->set_options(labelled(em::ZOOMS, "export_view.preview.zoom_"), zoom_choice->value());
  // New labels can change the width the groups ask for without the toolbar itself being resized,
  // so no Configure event would do this.
  fit_toolbar();
  paper_choice->set_options(labelled(em::PAPERS, "export_view.options.paper_"), paper_choice->value());
  const std::string shown = em::ExportViewModel::shown_pattern(model_.pattern);
  // Written only when different, because a write runs the trace and with it pattern_typed.
  if (pattern_var.get() != shown) pattern_var.set(shown);
  color_switch->set_options({{"true", t("export_view.options.color_on")}, {"false", t("export_view.options.color_off")}});
  // Kept in a variable because the answer is needed twice: for the language choice here and for
  // the preview at the end.
  const bool language_changed = model_.interface_language_changed();
  if (language_changed) language_choice->set_value(model_.language);
  // A demo's default folder is named in the interface's language: the files go where it now says.
  if (const std::string folder = model_.folder_for_file_change(); folder_var.get() != folder) folder_var.set(folder);
  refresh_example();
  refresh_state();
  log_->retranslate();
  // The page is drawn again only if there is none yet or the export language has moved; translated
  // labels around it do not alter the picture.
  if (photo_.is_null() || language_changed) schedule_preview();
}

// ---- entities ------------------------------------------------------------------------------------

void ExportView::apply_entities() { entity_choice->set_options(model_.entity_options(), model_.entity); }

void ExportView::reload_entities() {
  // The model reloads first: the choice, the example and the preview all depend on the entity it
  // settles on.
  model_.reload_entities();
  apply_entities();
  refresh_example();
  schedule_preview();
}

void ExportView::kind_changed() {
  // The kind has to be in the model before its kind_changed runs, and the entity list is applied
  // after that, so the choice never offers entities of the previous kind.
  model_.kind = kind_choice->value().value_or(std::string(em::pk::GRADE));
  model_.kind_changed();
  apply_entities();
  refresh_example();
  schedule_preview();
}

void ExportView::entity_picked() {
  // This can leave no entity at all; entity_shown is then false and the preview shows a message
  // instead of a page.
  model_.entity = entity_choice->value();
  refresh_example();
  schedule_preview();
}

void ExportView::step_entity(int step) {
  // When the model reports no step, the selection, the example and the preview stay untouched.
  if (!model_.step_entity(step)) return;
  entity_choice->set_value(model_.entity);
  refresh_example();
  schedule_preview();
}

bool ExportView::show_entity(const std::string& kind, const std::string& key) {
  // Read before the call below, which may alter the flag. If the model was stale, the choice and
  // the preview are renewed even when the requested entity is not found.
  const bool was_stale = model_.stale;
  const bool shown = model_.show_entity(kind, key);
  if (!shown) {
    if (was_stale) {
      apply_entities();
      schedule_preview();
    }
    return false;
  }
  // The kind is shown first and the entity list after it, so the two choices agree. The return
  // value tells the caller whether the entity could be shown.
  kind_choice->set_value(model_.kind);
  apply_entities();
  refresh_example();
  schedule_preview();
  return true;
}

// ---- print content -------------------------------------------------------------------------------

std::vector<std::pair<std::string, bool>> ExportView::content_ticks() const {
  // Built in the order of PRINT_KEYS rather than that of the map holding the variables, so the
  // model receives the ticks in the document's order.
  std::vector<std::pair<std::string, bool>> out;
  for (const auto key : core::excel_schema::PRINT_KEYS) out.emplace_back(std::string(key), ticked(content_vars.at(std::string(key))));
  return out;
}

void ExportView::content_changed(const std::string& key) {
  model_.content_changed(key, ticked(content_vars.at(std::string(key))));
  // The ticks show what the document holds: a change the gate stopped leaves the tick as it was.
  sync_content();
  schedule_preview();
}

void ExportView::toggle_all_content() {
  // The model gets the ticks as they stand and decides which way to switch them; sync_content then
  // shows the outcome.
  model_.toggle_all(content_ticks());
  sync_content();
  schedule_preview();
}

void ExportView::refresh_all_link() { all_link.configure("-text", t(export_logic::ExportViewModel::all_link_key(content_ticks()))); }

// Makes the checks mirror the stored content and locks them while no project is open. Setting a
// variable does not run a check's command, so this does not lead back into content_changed. Each
// stored key must have a check, since at() throws for an unknown one.
void ExportView::sync_content() {
  const std::string state = project_.is_open() ? "normal" : "disabled";
  for (const auto& [key, value] : model_.stored_content()) {
    content_vars.at(key).set(value ? "1" : "0");
    content_checks.at(key).set_state(state);
  }
  all_link.set_state(state);
  refresh_all_link();
}

// ---- actions -------------------------------------------------------------------------------------

void ExportView::log_started(const fs::path& folder) {
  // Unfolded before the line is written, so the start of the run is visible at once if there is
  // room.
  unfold_log();
  log_->log("export_view.log.started", "INFO", {{"folder", folder.string()}});
}

bool ExportView::export_this() {
  // settled() comes last, so the host is asked only when nothing else stands in the way.
  // entity_shown() also guarantees the value that is dereferenced below.
  if (controller_.running() || !entity_shown() || !host_.settled()) return false;
  auto options = model_.options();
  // Narrows the run to the entity in the preview; the remaining options are those of a full
  // export.
  options.only = std::make_pair(model_.kind, *model_.entity);
  const bool started = controller_.start(options, false, model_.sheets_for_export());
  if (started) log_started(options.folder);
  return started;
}

bool ExportView::generate() {
  // During a run the button means stop. The result is false because no export was started.
  if (controller_.running()) {
    controller_.stop();
    return false;
  }
  if (!controller_.blocked_reason().empty() || model_.planned_files() == 0 || !host_.settled()) return false;
  // The options and the summary are taken before the question is put, so the run uses the options
  // that the user was shown and agreed to. The log line appears only if the controller really
  // started.
  const auto options = model_.options();
  const auto s = model_.summary();
  const export_summary::Summary shown{.packages = s.packages, .total = s.total, .formats = s.formats,
                                               .paper = s.paper, .color = s.color, .folder = s.folder,
                                               .warnings = s.warnings};
  if (!export_summary::ask(frame_.toplevel(), shown)) return false;
  const bool started = controller_.start(options, true, model_.sheets_for_export());
  if (started) log_started(options.folder);
  return started;
}

int ExportView::print_now() {
  if (!host_.settled()) return 0;
  // Stays empty when no entity is shown; the controller then gets the options alone. A result of 0
  // also stands for a host that is not settled.
  std::optional<std::pair<std::string, std::string>> shown;
  if (entity_shown()) shown = std::make_pair(model_.kind, *model_.entity);
  return controller_.print_now(model_.options(), shown);
}

void ExportView::unfold_log() {
  // The log is opened according to the spare height of the packages column. Example: a frame 500
  // pixels high whose contents ask for 380 has 120 to spare, and should_unfold weighs that against
  // the height the log's body needs.
  const tk::Widget host = school_link.parent();
  if (em::should_unfold(log_->collapsed(), host.height() - host.reqheight(), log_->body_height(em::LOG_LINES)))
    log_->set_collapsed(false);
}

void ExportView::on_export_event(const em::pk::ExportEvent& event) {
  if (!frame_.exists()) return;
  // One event can yield several log lines, or none.
  for (const auto& line : em::log_lines(event)) log_->log(line.key, line.level, line.params);
}

// ---- preview -------------------------------------------------------------------------------------

void ExportView::schedule_preview() {
  // Cancelling the pending job restarts the delay, so quick changes in a row lead to one drawing
  // after the last of them.
  job_.cancel();
  job_ = frame_.after(em::DEBOUNCE_MS, [this] { render_preview(); });
}

void ExportView::message_state(const std::string& text) {
  // An empty photo_ also tells retranslate that no page is shown, so it asks for a new drawing.
  photo_ = {};
  canvas.itemconfigure(image_item, {{"-image", ""}});
  canvas.itemconfigure(paper_edge, {{"-state", "hidden"}});
  canvas.itemconfigure(message_item, {{"-text", text}});
  canvas.coords(message_item, {canvas.width() / 2.0, canvas.height() / 2.0});
  // Shrinks the scroll region so that the message cannot be scrolled away, and the size reset
  // below marks that no page has been drawn for this canvas.
  canvas.set_scrollregion(0, 0, 1, 1);
  preview_size = {0, 0};
}

bool ExportView::render_preview() {
  // The timer that led here has fired, so its handle is dropped.
  job_ = {};
  ++render_count;
  // A run keeps the page of the school it runs on; without an open school there is none to draw.
  const bool school = project_.is_open() && project_.state() != nullptr;
  // While the solver runs on an open school the blocking reason is ignored and the page stays
  // visible. In other cases a reason replaces the page; without a reason, a missing entity gives
  // the "empty" text.
  const std::string reason = project_.solving() && school ? std::string() : controller_.blocked_reason();
  if (!reason.empty() || !entity_shown()) {
    message_state(reason.empty() ? t("export_view.preview.empty") : reason);
    return false;
  }
  const auto begun = std::chrono::steady_clock::now();
  core::image::Rgba image;
  try {
    const auto options = model_.pdf_options();
    const auto sheet = model_.preview_sheet();
    // Thrown so that a missing sheet ends in the same handler as a failed drawing. The entity can
    // be dereferenced because entity_shown() was tested above.
    if (!sheet) throw std::runtime_error("no sheet for " + model_.kind + " " + *model_.entity);
    const std::string zoom = zoom_choice->value().value_or("page");
    image = core::exporter::preview::render_page(*sheet, options,
                                                 em::preview_scale(zoom, canvas.width(), canvas.height(), options));
    // Must be set before show_omitted, which reads it to decide on the notice.
    small_type = em::pdf::table_text_size(*sheet, options) < em::pdf::SMALL_TEXT;
    show_omitted(em::pdf::omitted_parts(*sheet, options));
  } catch (const std::exception& e) {
    // A sheet that cannot be drawn (an unreadable logo, say): said once, and in the preview.
    if (!preview_failed_) log_of_view()->error("Could not draw the preview: {}", e.what());
    preview_failed_ = true;
    message_state(t("export_view.preview.failed"));
    return false;
  }
  // A success clears the flag, so a later failure is logged again.
  preview_failed_ = false;
  // The new picture first, then the old one goes with its handle.
  tk::Photo photo = tk::Photo::from_rgba(frame_.interp(), image);
  canvas.itemconfigure(image_item, {{"-image", photo.name()}});
  photo_ = std::move(photo);
  canvas.itemconfigure(message_item, {{"-text", ""}});
  const int width = canvas.width();
  const auto place = em::place_page(width, image.width, image.height);
  canvas.coords(image_item, {static_cast<double>(place.x), static_cast<double>(place.y)});
  canvas.coords(paper_edge, {static_cast<double>(place.edge[0]), static_cast<double>(place.edge[1]),
                             static_cast<double>(place.edge[2]), static_cast<double>(place.edge[3])});
  canvas.itemconfigure(paper_edge, {{"-state", "normal"}});
  canvas.set_scrollregion(place.region[0], place.region[1], place.region[2], place.region[3]);
  // The canvas size this page was drawn for; on_canvas_resize hands it to resize_renders to decide
  // whether a new drawing is due.
  preview_size = {width, canvas.height()};
  last_preview_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
  return true;
}

void ExportView::show_omitted(const std::vector<std::string>& omitted) {
  const auto lines = em::notice_lines(omitted, small_type);
  // With nothing to report the notice gives its height back to the preview.
  if (lines.empty()) {
    notice.pack_forget();
    return;
  }
  std::string text;
  // Joins the lines without a leading break: "a" and "b" become "a", a line break, "b".
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  notice.configure("-text", text);
  notice.pack({.padx = px(10), .pady = {px(4), 0}, .anchor = "w", .before = &preview_area});
}

void ExportView::on_canvas_resize(const tk::Event& event) {
  const std::string zoom = zoom_choice->value().value_or("page");
  // Whether a resize needs a new page depends on the zoom and on the size last drawn for. The
  // request is delayed like the others, so dragging the window's edge does not draw a page at each
  // step.
  if (em::resize_renders(zoom, {event.width, event.height}, preview_size)) schedule_preview();
  // Centred on every resize, even when no page is redrawn, since the message may be what is
  // showing.
  canvas.coords(message_item, {event.width / 2.0, event.height / 2.0});
}

}  // namespace ui::views
