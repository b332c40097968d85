#include "ui/views/school_day/school_day.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "core/catalog/school_day.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/models.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/school_day/day_preview.hpp"
#include "ui/views/school_day/generate_periods.hpp"
#include "ui/views/school_day/level_groups.hpp"
#include "ui/views/school_day/period_groups.hpp"
#include "ui/widgets/click_once.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/table_fit.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

namespace sd = core::school_day;
namespace sdp = school_day;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

namespace {

// The data columns with their widths and anchors; only the levels column stretches.
struct DayColumn {
  std::string_view key;
  int width;
  std::string_view anchor;
};
constexpr std::array<DayColumn, 5> DAY_COLUMNS{{{sdp::START, 70, "center"},
                                                {sdp::END, 70, "center"},
                                                {sdp::MINUTES, 50, "center"},
                                                {sdp::BREAK, 70, "center"},
                                                {sdp::LEVELS, 200, "w"}}};
// The room a heading keeps clear beside its text, in design pixels.
constexpr int HEADING_PAD = 16;
// The data columns that field labels lie over (with the name in the tree column).
constexpr std::array<std::string_view, 3> COVERED_COLUMNS{sdp::START, sdp::END, sdp::MINUTES};

std::vector<std::string> covered_columns() { return {COVERED_COLUMNS.begin(), COVERED_COLUMNS.end()}; }

// A data column's place among the values of a row.
std::size_t column_index(std::string_view key) {
  for (std::size_t i = 0; i < DAY_COLUMNS.size(); ++i)
    if (DAY_COLUMNS[i].key == key) return i;
  return DAY_COLUMNS.size();
}

tk::Widget day_frame(const tk::Widget& parent, int padx = 0, int pady = 0) {
  return tk::Widget::create(parent, "frame",
                            {{"-bg", TOKENS.surface}, {"-bd", 0}, {"-highlightthickness", 0}, {"-padx", padx}, {"-pady", pady}});
}

const char* state_of(bool enabled) { return enabled ? "normal" : "disabled"; }

// A label's wrap length follows its width, never below 1.
void wrap_to_width(const tk::Widget& label, int less = 0) {
  label.bind("<Configure>", [label, less](const tk::Event& e) {
    const int wrap = std::max(1, e.width - less);
    if (label.exists()) label.configure("-wraplength", wrap);
  });
}

}  // namespace

SchoolDayView::SchoolDayView(const tk::Widget& parent, core::project::Project& project, SchoolDayDelegate& host)
    : presenter(project, *this), project_(project), host_(host) {
  frame_ = tk::Widget::create(parent, "frame",
                              {{"-bg", TOKENS.bg}, {"-padx", px(16)}, {"-pady", px(4)}, {"-bd", 0}, {"-highlightthickness", 0}});
  error_image = icons::icon("alert-triangle", 16, TOKENS.danger);
  blank_image = tk::EmptyImage::create(frame_.interp(), px(16), px(16));

  panel = tk::make<widgets::SectionPanel>(frame_, "clock", widgets::SectionPanel::Options{.subtitle = false});
  panel->widget().pack({.fill = tk::Fill::Both, .expand = true});
  bind_text(panel->title_label(), "school_day.title");
  build_header();

  tk::Widget body = day_frame(panel->body(), px(12), px(6));
  body.pack({.fill = tk::Fill::Both, .expand = true});
  build_days(body);

  shared_var = tk::Variable::create(frame_, "1");
  shared_check = theme_layer::themed(panel->actions(), "ttk::checkbutton", "", {{"-variable", shared_var.name()}});
  shared_check.set_command([this] { scheme_toggled(); });
  shared_check.pack({.side = tk::Side::Right, .padx = {0, px(14)}});
  // The header is packed from the right edge inward; Tab follows the stacking order, raised here
  // as the header reads, from left to right.
  for (const tk::Widget* b : {&shared_check, &generate_button, &copy_button, &template_button, &add_button,
                              &remove_button, &undo_button, &redo_button})
    b->raise();
  widgets::attach(shared_check, [this] {
    const std::string blocker = presenter.scheme_blocker();
    return blocker.empty() ? t("school_day.scheme.shared_tip") : blocker;
  });

  build_foot(body);
  build_split(body);
  build_table();
  blocked = theme::make_label(body, {.role = "body", .color = TOKENS.text_muted, .bg = TOKENS.surface}, {{"-anchor", "w"}});
  build_start_panel();
  retranslate();
}

SchoolDayView::~SchoolDayView() {
  for (tk::Timer& timer : timers_) timer.cancel();
}

void SchoolDayView::build_header() {
  const tk::Widget& actions = panel->actions();
  const auto button = [&](std::string_view keyword, tk::Pad padx) {
    tk::Widget b = theme_layer::themed(actions, "ttk::button", keyword);
    b.pack({.side = tk::Side::Right, .padx = padx});
    return b;
  };
  redo_button = button("secondary-outline", {});
  redo_button.configure("-image", icons::icon("redo", 16, TOKENS.text).name());
  redo_button.set_command([this] { presenter.redo(); });
  undo_button = button("secondary-outline", {0, px(6)});
  undo_button.configure("-image", icons::icon("undo", 16, TOKENS.text).name());
  undo_button.set_command([this] { presenter.undo(); });
  for (const tk::Widget* b : {&redo_button, &undo_button}) theme::make_compact(*b, {6, 3});
  widgets::attach(undo_button, [] { return t("school_day.undo_tip"); });
  widgets::attach(redo_button, [] { return t("school_day.redo_tip"); });

  remove_button = button("danger-outline", {0, px(12)});
  bind_text(remove_button, "school_day.remove");
  remove_button.set_command([this] { remove_selected(); });
  add_button = button("primary", {0, px(6)});
  bind_text(add_button, "school_day.add");
  add_button.set_command([this] { add_period(); });
  template_button = button("info-outline", {0, px(12)});
  bind_text(template_button, "school_day.template_button");
  template_button.set_command([this] { template_menu(); });
  widgets::attach(template_button,
                  [this] { return t(presenter.level ? "school_day.whole_day_tip" : "school_day.template_tip"); });
  copy_button = button("info-outline", {0, px(6)});
  bind_text(copy_button, "school_day.copy");
  copy_button.set_command([this] { copy_menu(); });
  widgets::attach(copy_button, [this] { return t(presenter.level ? "school_day.copy_tip" : "school_day.copy_off_tip"); });
  generate_button = button("info-outline", {0, px(6)});
  bind_text(generate_button, "school_day.generate");
  generate_button.set_command([this] {
    // A time typed in the table goes in before the periods are generated over the day; one the day
    // cannot take stays open in its row with its note.
    if (commit_pending().empty()) presenter.generate_periods();
  });
  widgets::attach(generate_button,
                  [this] { return t(presenter.level ? "school_day.whole_day_tip" : "school_day.generate_tip"); });
  for (const tk::Widget* b : {&remove_button, &add_button, &template_button, &copy_button, &generate_button})
    theme::make_compact(*b, {10, 3});
  // One period added or removed per click, however fast the clicks.
  for (const tk::Widget* b : {&remove_button, &add_button}) widgets::once_per_click(*b);
}

void SchoolDayView::build_days(const tk::Widget& body) {
  tk::Widget days = day_frame(body);
  days.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {0, px(2)}});
  days_label = theme::make_label(days, {.role = "body_bold", .bg = TOKENS.surface});
  days_label.pack({.side = tk::Side::Left, .padx = {0, px(12)}});
  for (std::string_view day_view : core::DAYS) {
    const std::string day(day_view);
    tk::Variable var = tk::Variable::create(frame_, "0");
    tk::Widget box = theme_layer::themed(days, "ttk::checkbutton", "", {{"-variable", var.name()}});
    box.set_command([this, day] { toggle_day(day); });
    box.pack({.side = tk::Side::Left, .padx = {0, px(12)}});
    day_vars[day] = var;
    day_buttons[day] = box;
  }
  days_hint = theme::make_label(days, {.role = "small", .color = TOKENS.danger, .bg = TOKENS.surface});
  days_hint.pack({.side = tk::Side::Left});
  level_choice = tk::make<widgets::Segmented>(days, widgets::ChoiceOptions{{std::string(sdp::ALL_LEVELS), ""}},
                                              std::string(sdp::ALL_LEVELS), [this] { level_changed(); });
  level_choice->widget().pack({.side = tk::Side::Right});
  level_label = theme::make_label(days, {.role = "body_bold", .bg = TOKENS.surface});
  level_label.pack({.side = tk::Side::Right, .padx = {0, px(8)}});
}

void SchoolDayView::build_foot(const tk::Widget& body) {
  tk::Widget foot = day_frame(body);
  foot.pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {px(6), 0}});
  problem_label = tk::Widget::create(foot, "label",
                                     {{"-bg", TOKENS.surface},
                                      {"-fg", TOKENS.danger},
                                      {"-font", theme::font("small").name()},
                                      {"-compound", "left"},
                                      {"-anchor", "w"},
                                      {"-justify", "left"},
                                      {"-padx", 0},
                                      {"-bd", 0},
                                      {"-highlightthickness", 0}});
  problem_label.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  wrap_to_width(problem_label, px(24));
  summary = theme::make_label(foot, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                              {{"-anchor", "w"}, {"-justify", "left"}});
  summary.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  wrap_to_width(summary);
}

void SchoolDayView::build_split(const tk::Widget& body) {
  split = day_frame(body);
  split.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  split.grid_rowconfigure(0, {.weight = 1});
  split.grid_columnconfigure(0, {.weight = 7, .uniform = "day"});
  split.grid_columnconfigure(1, {.weight = 5, .uniform = "day"});
  table = day_frame(split);
  table.grid({.row = 0, .column = 0, .sticky = "nsew", .padx = {0, px(12)}});
  preview = tk::make<DayPreview>(split, [this](int index) { pick_row(index); });
  preview->widget().grid({.row = 0, .column = 1, .sticky = "nsew"});

  groups_box = day_frame(split);
  groups_head = day_frame(groups_box);
  groups_head.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {0, px(6)}});
  groups_button = theme_layer::themed(groups_head, "ttk::button", "info-outline");
  groups_button.set_command([this] { presenter.choose_groups(); });
  groups_button.pack({.side = tk::Side::Right, .anchor = "n"});
  theme::make_compact(groups_button, {10, 3});
  widgets::attach(groups_button, [] { return t("school_day.groups.tip"); });
  scheme_info = theme::make_label(groups_head, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                  {{"-anchor", "w"}, {"-justify", "left"}});
  scheme_info.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  wrap_to_width(scheme_info);
  Actions actions;
  actions.set_value = [this](std::size_t index, std::string_view column, const std::string& text) {
    return presenter.set_value(static_cast<int>(index), column, text);
  };
  actions.toggle_break = [this](const core::school_day::Levels& group, const std::string& period_id) {
    return presenter.toggle_group_break(group, period_id);
  };
  actions.add = [this](const core::school_day::Levels& group) { return presenter.add_to_group(group); };
  actions.remove = [this](const core::school_day::Levels& group) { return presenter.remove_from_group(group); };
  group_editors = tk::make<PeriodGroups>(groups_box, std::move(actions));
  group_editors->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  groups_box.grid({.row = 0, .column = 0, .sticky = "nsew", .padx = {0, px(12)}});
  frame_.interp().call({"grid", "remove", groups_box.path()});
}

void SchoolDayView::build_table() {
  const tk::Style style(frame_.interp());
  const std::string name(STYLE);
  style.configure(name, {{"-rowheight", px(ROW_HEIGHT)},
                         {"-background", TOKENS.surface},
                         {"-fieldbackground", TOKENS.surface},
                         {"-foreground", TOKENS.text},
                         {"-borderwidth", 0},
                         {"-font", theme::font("body").name()}});
  style.configure(name + ".Heading", {{"-background", TOKENS.surface_alt},
                                      {"-foreground", TOKENS.text_muted},
                                      {"-relief", "flat"},
                                      {"-font", theme::font("body_bold").name()}});
  // The cells' and headings' texts fill their boxes, so a least width in characters changes nothing
  // drawn; without one, Tk does not measure a "0" for every cell on each redraw of the table.
  for (const char* part : {".Cell", ".Heading"}) style.configure(name + part, {{"-width", ""}});
  // Listed with and without the focus, so that the selected row looks the same either way.
  style.map(name, "-background",
            std::vector<tk::Style::StateValue>{{"selected focus", tk::Obj(TOKENS.hover())},
                                               {"selected !focus", tk::Obj(TOKENS.hover())},
                                               {"selected", tk::Obj(TOKENS.hover())}});
  style.map(name, "-foreground",
            std::vector<tk::Style::StateValue>{{"selected focus", tk::Obj(TOKENS.text)},
                                               {"selected !focus", tk::Obj(TOKENS.text)},
                                               {"selected", tk::Obj(TOKENS.text)}});

  edit_hint = theme::make_label(table, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface}, {{"-anchor", "w"}});
  edit_hint.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {0, px(2)}});
  std::vector<std::string> keys;
  for (const DayColumn& c : DAY_COLUMNS) keys.emplace_back(c.key);
  tree = tk::Treeview::create(table, {{"-columns", tk::Obj::list_of(keys)},
                                      {"-show", "tree headings"},
                                      {"-selectmode", "browse"},
                                      {"-style", name}});
  tree.column("#0", {{"-width", px(190)}, {"-minwidth", px(150)}, {"-stretch", false}});
  // A long list of levels is cut with an ellipsis (whole in the row's tip).
  widgets::table_fit::watch(tree, theme::font("body").name());
  for (const DayColumn& c : DAY_COLUMNS)
    tree.column(c.key, {{"-width", px(c.width)},
                        {"-minwidth", px(c.width)},
                        {"-anchor", c.anchor},
                        {"-stretch", c.key == sdp::LEVELS}});
  bar = tk::make<widgets::FlatScrollbar>(table, "vertical", tk::ArgsCommand{}, TOKENS.surface);
  bar->set_command([tree = tree](std::span<const tk::Obj> args) {
    std::vector<tk::Obj> words{tk::Obj(tree.path()), tk::Obj("yview")};
    words.insert(words.end(), args.begin(), args.end());
    tree.interp().call(std::span<const tk::Obj>(words));
  });
  tk::Style(frame_.interp()).configure("Break.TCheckbutton", {{"-background", TOKENS.surface}});
  // The boxes move with their rows on every scroll step: pictures laid over their own background
  // draw without Tk reading the window back first.
  if (auto* engine = theme_layer::StyleEngine::instance()) engine->opaque_check_layout("Break.TCheckbutton", TOKENS.surface);
  // The overlays follow every scroll step at once.
  tree.set_command(tk::ArgsCommand([this](std::span<const tk::Obj> args) {
                     if (args.size() >= 2) bar->set(args[0].str(), args[1].str());
                     place_overlays();
                   }),
                   "-yscrollcommand");
  tree.bind("<Configure>", [this](const tk::Event&) {
    schedule_overlays();
    // The levels column stretches when the table draws at its new size, after this change: its
    // texts are fitted again to the width it then has.
    refit_later();
    if (start_panel.exists() && start_panel.managed()) place_start_panel();
  }, tk::Bind::Add);
  bar->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  tree.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});
  tree.call("tag", {"configure", "error", "-foreground", TOKENS.danger});
  tree.call("tag", {"configure", "break", "-foreground", TOKENS.text_muted});

  // A table filled while hidden lays its columns out only when it draws, once it shows.
  tree.bind("<Expose>", [this](const tk::Event&) { refit_later(); }, tk::Bind::Add);
  tree.bind("<Double-Button-1>", tk::EventHandler([this](const tk::Event& e) { return on_double(e); }));
  tree.bind("<Button-1>", tk::EventHandler([this](const tk::Event& e) {
              on_click(e);
              return tk::Flow::Continue;
            }),
            tk::Bind::Add);
  tree.bind("<<TreeviewSelect>>", [this](const tk::Event&) {
    refresh_preview();
    refresh_strips();
  }, tk::Bind::Add);
  for (std::string_view key : {"<Return>", "<F2>"})
    tree.bind(key, tk::EventHandler([this](const tk::Event&) { return edit_selected(sdp::NAME); }));
  tree.bind("<Delete>", tk::EventHandler([this](const tk::Event&) {
              remove_selected();
              return tk::Flow::Break;
            }));
  tree.bind("<Escape>", tk::EventHandler([this](const tk::Event&) {
              presenter.discard();
              return tk::Flow::Break;
            }));
  tree.bind("<Motion>", [this](const tk::Event& e) { on_motion(e); });
  tip = std::make_unique<widgets::Tooltip>(tree);
  tree.bind("<Leave>", [this](const tk::Event&) { tip->hide(); });
}

void SchoolDayView::build_start_panel() {
  start_panel = day_frame(table);
  start_hint = theme::make_label(start_panel, {.role = "body", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                 {{"-justify", "center"}, {"-wraplength", px(420)}});
  start_hint.pack({.pady = {0, px(8)}});
  start_own = theme_layer::themed(start_panel, "ttk::button", "info");
  start_own.set_command([this] { presenter.generate_periods(); });
  start_own.pack({.fill = tk::Fill::X, .pady = {0, px(8)}});
  start_or = theme::make_label(start_panel, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface});
  start_or.pack({.pady = {0, px(4)}});
  start_templates = day_frame(start_panel);
  start_templates.pack({.fill = tk::Fill::X});
  for (const sd::Template& tpl : sd::TEMPLATES) {
    tk::Widget b = theme_layer::themed(start_templates, "ttk::button", "info-outline");
    b.set_command([this, tpl] { presenter.generate_periods(tpl); });
    start_buttons.emplace_back(tpl.key, b);
  }
  lay_out_start_buttons(1);
}

void SchoolDayView::lay_out_start_buttons(int columns) {
  if (columns == start_columns) return;
  start_columns = columns;
  for (int c = 0; c < 2; ++c)
    start_templates.grid_columnconfigure(c, {.weight = c < columns ? 1 : 0, .uniform = c < columns ? "start" : ""});
  for (std::size_t i = 0; i < start_buttons.size(); ++i) {
    const int column = static_cast<int>(i) % columns;
    start_buttons[i].second.grid({.row = static_cast<int>(i) / columns,
                                  .column = column,
                                  .sticky = "ew",
                                  .padx = {column > 0 ? px(4) : 0, 0},
                                  .pady = {0, px(4)}});
  }
}

// ---- texts and reloading ---------------------------------------------------------------------------

void SchoolDayView::retranslate() {
  if (!frame_.exists()) return;
  Translatable::retranslate();
  days_label.configure("-text", t("school_day.days"));
  edit_hint.configure("-text", t("school_day.edit_hint"));
  shared_check.configure("-text", t("school_day.scheme.shared"));
  groups_button.configure("-text", t("school_day.groups.button"));
  level_label.configure("-text", t("school_day.level"));
  preview->title.configure("-text", t("school_day.preview.title"));
  for (const auto& [day, box] : day_buttons) box.configure("-text", t("day_header." + day));
  tree.heading("#0", {{"-text", t("school_day.column.name")}, {"-anchor", "w"}});
  // A column is never narrower than its heading in this language, with room on either side.
  const tk::Font bold = theme::font("body_bold");
  for (const DayColumn& c : DAY_COLUMNS) {
    const std::string heading = t("school_day.column." + std::string(c.key));
    tree.heading(c.key, {{"-text", heading}, {"-anchor", c.key == sdp::LEVELS ? "w" : "center"}});
    const int width = std::max(px(c.width), bold.measure(heading) + px(HEADING_PAD));
    tree.column(c.key, {{"-width", width}, {"-minwidth", width}});
  }
  reload();
}

void SchoolDayView::project_changed() {
  // A hidden screen catches up when it is shown (its showing reloads it): its table and overlays
  // are not redrawn meanwhile for nothing, at a solver run's end or an edit on another screen.
  if (!host_.in_view()) {
    reload_left_ = true;
    return;
  }
  reload();
}

void SchoolDayView::history_changed() {
  if (!frame_.exists()) return;
  undo_button.set_state(state_of(project_.can_undo_data()));
  redo_button.set_state(state_of(project_.can_redo_data()));
}

bool SchoolDayView::prepare_step() {
  if (!reload_left_) return false;
  reload();
  return true;
}

void SchoolDayView::reload() {
  if (!frame_.exists()) return;
  reload_left_ = false;
  ++reloads;
  ++reloads_everywhere;
  close_editor(false);
  const sdp::ReloadPlan plan = presenter.reload_plan();
  const bool editable = plan.blocked.empty();
  for (const auto& [day, var] : day_vars) {
    const bool ticked = std::find(plan.school_days.begin(), plan.school_days.end(), day) != plan.school_days.end();
    var.set(ticked ? "1" : "0");
    day_buttons.at(day).set_state(state_of(plan.days));
  }
  days_hint.configure("-text", "");
  add_button.set_state(state_of(plan.add_remove));
  remove_button.set_state(state_of(plan.add_remove));
  generate_button.set_state(state_of(plan.generate_template));
  template_button.set_state(state_of(plan.generate_template));
  apply_choice(plan.choice);
  copy_button.set_state(state_of(plan.copy));
  undo_button.set_state(state_of(plan.undo));
  redo_button.set_state(state_of(plan.redo));
  apply_scheme(plan.scheme);
  groups_button.set_state(state_of(plan.scheme.groups_enabled));
  if (!editable) {
    blocked.configure("-text", plan.blocked);
    blocked.pack({.side = tk::Side::Top, .anchor = "w", .before = &split});
  } else {
    blocked.pack_forget();
  }
  fill();
}

void SchoolDayView::apply_choice(const sdp::LevelChoice& choice) {
  widgets::ChoiceOptions options;
  for (const auto& [value, label] : choice.options) options.push_back({value, label});
  level_choice->set_options(std::move(options), choice.value);
  const tk::Widget& box = level_choice->widget();
  if (choice.shown) {
    if (!box.managed()) box.pack({.side = tk::Side::Right});
    if (!level_label.managed()) level_label.pack({.side = tk::Side::Right, .padx = {0, px(8)}});
  } else {
    if (box.managed()) box.pack_forget();
    if (level_label.managed()) level_label.pack_forget();
  }
}

void SchoolDayView::apply_scheme(const sdp::SchemeState& scheme) {
  shared_var.set(scheme.shared ? "1" : "0");
  shared_check.set_state(state_of(scheme.check_enabled));
  scheme_info.configure("-text", scheme.info);
  tk::Interp& interp = frame_.interp();
  const tk::Widget& shown = scheme.shared ? table : groups_box;
  const tk::Widget& hidden = scheme.shared ? groups_box : table;
  if (hidden.managed()) interp.call({"grid", "remove", hidden.path()});
  if (!shown.managed()) interp.call({"grid", shown.path()});
}

void SchoolDayView::fill() {
  if (!tree.exists()) return;
  const std::vector<sd::Draft> rows = presenter.rows();
  const sdp::Problems problems = presenter.problems(rows);
  if (!presenter.is_shared()) {
    std::set<int> marked;
    for (const auto& [index, problem] : problems)
      if (index >= 0) marked.insert(index);
    group_editors->show(rows, presenter.recess(), presenter.current_groups(), marked, presenter.blocked_reason().empty());
  } else {
    fill_table(rows, problems);
  }
  refresh_foot(rows, problems);
  refresh_preview(rows, problems);
  // The status bar's checks tell of the rows shown, a draft that is not stored included.
  if (frame().ismapped()) host_.refresh_status_checks();
}

void SchoolDayView::fill_table(const std::vector<sd::Draft>& rows, const sdp::Problems& problems) {
  std::optional<int> selected = selected_index();
  // The row selected is found again by its id: a commit or a click elsewhere acts on it.
  if (selected && *selected >= 0 && static_cast<std::size_t>(*selected) < listed_ids_.size())
    if (const std::optional<std::string>& id = listed_ids_[static_cast<std::size_t>(*selected)]) {
      const auto found = std::find_if(rows.begin(), rows.end(), [&](const sd::Draft& r) { return r.id == id; });
      if (found != rows.end()) selected = static_cast<int>(found - rows.begin());
    }
  listed_ids_.clear();
  for (const sd::Draft& row : rows) listed_ids_.push_back(row.id);
  tree.delete_all();
  widgets::table_fit::clear(tree);
  covered_.clear();
  const tk::Obj error_tags = tk::Obj::list({"error"});
  const tk::Obj break_tags = tk::Obj::list({"break"});
  const tk::Obj no_tags = tk::Obj::list({});
  // While the day may be edited, rows come in with their editable cells empty: the labels laid over
  // them show the texts, and the overlay pass gives the texts back to a row in view without labels.
  const bool covered = presenter.blocked_reason().empty();
  for (const sdp::Line& line : presenter.lines(rows, problems)) {
    std::vector<std::string> shown = line.values;
    if (covered)
      for (std::string_view column : COVERED_COLUMNS) shown[column_index(column)].clear();
    tree.call("insert", {"", "end", "-id", line.item, "-text", covered ? std::string() : line.name, "-image",
                         line.error ? error_image.name() : blank_image.name(), "-values", tk::Obj::list_of(shown),
                         "-tags", line.error ? error_tags : line.is_break ? break_tags : no_tags});
    widgets::table_fit::set_row(tree, line.item, line.values, covered ? covered_columns() : std::vector<std::string>{},
                                line.shorter);
    covered_[line.item] = covered;
  }
  schedule_overlays();
  refit_later();
  if (selected && tree.exists_item(sdp::item_of(*selected))) {
    const std::string item = sdp::item_of(*selected);
    tree.selection_set({item});
    tree.see(item);
  }
  show_start_panel(presenter.start_panel_shown(rows));
}

void SchoolDayView::show_start_panel(bool shown) {
  if (!shown) {
    start_panel.place_forget();
    return;
  }
  start_hint.configure("-text", t("school_day.start_hint"));
  for (const auto& [key, button] : start_buttons) button.configure("-text", t("school_day.template." + key));
  start_own.configure("-text", t("school_day.start_own"));
  start_or.configure("-text", t("school_day.start_or"));
  place_start_panel();
}

int SchoolDayView::heading_height() const {
  // The table tells its regions, not its headings' height: the first line below them.
  const int height = std::min(tree.height(), px(120));
  const int x = std::max(1, std::min(tree.width() / 2, px(40)));
  int below = 0;
  for (int y = 0; y < height; ++y) {
    if (tree.call("identify", {"region", x, y}).str() == "heading")
      below = y + 1;
    else if (below > 0)
      break;
  }
  return below;
}

void SchoolDayView::place_start_panel() {
  const int height = tree.height();
  if (height <= 1) {
    // Not laid out yet: the table's first size change places it.
    frame_.interp().call({"place", start_panel.path(), "-in", tree.path(), "-relx", 0.5, "-rely", 0.45, "-x", 0, "-y", 0,
                          "-anchor", "center"});
    return;
  }
  const int gap = px(8);
  const int headings = heading_height();
  // The table lays its headings out only when it first draws (after this size change): until then
  // the panel keeps a row's height clear for them, and is placed once more after the drawing. One
  // try only: a table that is not drawn (a hidden screen) keeps the idle loop free.
  if (headings > 0) {
    start_retried_ = false;
  } else if (!start_retried_) {
    start_retried_ = true;
    later([this] {
      if (start_panel.exists() && start_panel.managed()) place_start_panel();
    });
  }
  const int top = (headings > 0 ? headings : px(ROW_HEIGHT)) + gap;
  const int bottom = height - gap;
  // The panel's height with the template buttons one under the other and two side by side.
  const int fixed = start_hint.reqheight() + px(8) + start_own.reqheight() + px(8) + start_or.reqheight() + px(4);
  int single = 0, paired = 0;
  for (std::size_t i = 0; i < start_buttons.size(); ++i) {
    const int h = start_buttons[i].second.reqheight() + px(4);
    single += h;
    if (i % 2 == 0) paired += std::max(h, i + 1 < start_buttons.size() ? start_buttons[i + 1].second.reqheight() + px(4) : 0);
  }
  const int columns = fixed + single <= bottom - top ? 1 : 2;
  lay_out_start_buttons(columns);
  const int panel = fixed + (columns == 1 ? single : paired);
  // Centred at 45 % of the table's height where that keeps it whole below the headings; nearer
  // the headings where it does not; never over them.
  int y = static_cast<int>(height * 0.45) - panel / 2;
  y = std::min(y, bottom - panel);
  y = std::max(y, top);
  frame_.interp().call({"place", start_panel.path(), "-in", tree.path(), "-relx", 0.5, "-rely", 0, "-x", 0, "-y", y,
                        "-anchor", "n"});
}

void SchoolDayView::refresh_foot(const std::vector<sd::Draft>& rows, const sdp::Problems& problems) {
  const sdp::Foot foot = presenter.foot(rows, problems);
  problem_label.configure({{"-text", foot.problem},
                           {"-image", foot.image ? error_image.name() : std::string()},
                           {"-fg", TOKENS.get(foot.color.empty() ? "text_muted" : foot.color)}});
  summary.configure("-text", foot.summary);
}

void SchoolDayView::refresh_preview(const std::optional<std::vector<sd::Draft>>& rows,
                                    const std::optional<sdp::Problems>& problems) {
  if (!preview || !preview->widget().exists()) return;
  const sdp::PreviewArgs args = presenter.preview(selected_index(), rows, problems);
  preview->show(args.rows, args.levels, args.problems, args.closed, args.selected, args.focus, args.recess);
}

// ---- the level choice and the scheme --------------------------------------------------------------

void SchoolDayView::level_changed() {
  const std::string value = level_choice->value().value_or(std::string(sdp::ALL_LEVELS));
  // The switch takes no focus: the open editor is committed before the other level shows.
  if (editor_) close_editor(true);
  // A draft held with a problem is not dropped by another level's showing: the switch stays, and
  // says why.
  if (const std::string problem = presenter.held_problem(); !problem.empty()) {
    level_choice->set_value(presenter.level ? std::string(core::to_text(*presenter.level)) : std::string(sdp::ALL_LEVELS));
    inform(t("file.typed_refused", {{"reason", problem}}));
    return;
  }
  presenter.choose_level(value);
}

void SchoolDayView::show_level(std::optional<core::Level> level) {
  const std::string value = level ? std::string(core::to_text(*level)) : std::string(sdp::ALL_LEVELS);
  level_choice->set_value(value);
  level_changed();
}

void SchoolDayView::scheme_toggled() {
  // The box keeps showing the stored scheme; a written switch reloads the screen, which sets it.
  const bool wanted = shared_var.get() == "1";
  shared_var.set(presenter.is_shared() ? "1" : "0");
  presenter.scheme_toggled(wanted);
}

// ---- the table ------------------------------------------------------------------------------------

std::optional<int> SchoolDayView::selected_index() const {
  if (!tree.exists()) return std::nullopt;
  const std::vector<std::string> items = tree.selection();
  if (items.empty()) return std::nullopt;
  return sdp::index_of(items.front());
}

std::optional<std::string_view> SchoolDayView::column_at(int x) const {
  const std::string column = tree.call("identify", {"column", x, 0}).str();
  if (column == "#0") return sdp::NAME;
  int n = 0;
  if (column.size() >= 2 && std::all_of(column.begin() + 1, column.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      column.size() < 6)
    n = std::stoi(column.substr(1));
  if (n >= 1 && n <= static_cast<int>(DAY_COLUMNS.size())) return DAY_COLUMNS[static_cast<std::size_t>(n - 1)].key;
  return std::nullopt;
}

void SchoolDayView::pick_row(int index) {
  const std::string item = sdp::item_of(index);
  if (!tree.exists() || !tree.exists_item(item)) return;
  tree.selection_set({item});
  tree.see(item);
  tree.focus_item(item);
}

void SchoolDayView::on_motion(const tk::Event& e) {
  const std::string item = tree.identify_row(e.y);
  const auto column = column_at(e.x);
  auto text = presenter.table_tip(item.empty() ? std::nullopt : sdp::index_of(item), column);
  // A cell shown in a shorter form or cut shows its whole text.
  if (!text && !item.empty() && column && *column == sdp::LEVELS) {
    const std::string whole = widgets::table_fit::full_text(tree, item, std::string(*column));
    if (!whole.empty() && tree.value(item, std::string(*column)) != whole) text = whole;
  }
  if (text)
    tip->schedule(*text, e.x_root, e.y_root);
  else
    tip->hide();
}

void SchoolDayView::later(tk::Command fn) {
  std::erase_if(timers_, [](const tk::Timer& timer) { return !timer.pending(); });
  timers_.push_back(tree.after_idle(std::move(fn)));
}

void SchoolDayView::refit_later() {
  later([this] {
    if (tree.exists()) widgets::table_fit::refit(tree);
  });
}

void SchoolDayView::schedule_overlays() {
  later([this] { place_overlays(); });
}

// ---- overlays -------------------------------------------------------------------------------------

std::optional<sdp::Rect> SchoolDayView::cell_box(const std::string& item, std::string_view column) const {
  const auto box = tree.call("bbox", {item, column == sdp::NAME ? std::string("#0") : std::string(column)}).to_strings();
  if (box.size() != 4) return std::nullopt;
  return sdp::Rect{std::stoi(box[0]), std::stoi(box[1]), std::stoi(box[2]), std::stoi(box[3])};
}

// The table's rows all stand at the top level, so a cell's box is its row's vertical span with its
// column's horizontal one (Tk indents no top-level item): a pass asks the table for each visible
// row once and for each column once, not for every cell. The table's items and height are asked
// once for the whole pass too.
class SchoolDayView::PassBoxes {
 public:
  explicit PassBoxes(const tk::Treeview& tree)
      : items(tree.children()), present(items.begin(), items.end()), height(tree.height()), tree_(tree) {}

  const std::vector<std::string> items;
  const std::set<std::string> present;
  const int height;

  std::optional<sdp::Rect> cell(const std::string& item, std::string_view column) {
    auto row = rows_.find(item);
    if (row == rows_.end()) row = rows_.emplace(item, ask(item, {})).first;
    if (!row->second) return std::nullopt;
    const std::string key = column == sdp::NAME ? std::string("#0") : std::string(column);
    auto span = columns_.find(key);
    if (span == columns_.end()) span = columns_.emplace(key, ask(item, key)).first;
    if (!span->second) return std::nullopt;
    return sdp::Rect{span->second->x, row->second->y, span->second->width, row->second->height};
  }

 private:
  std::optional<sdp::Rect> ask(const std::string& item, const std::string& column) const {
    const auto box = (column.empty() ? tree_.call("bbox", {item}) : tree_.call("bbox", {item, column})).to_strings();
    if (box.size() != 4) return std::nullopt;
    return sdp::Rect{std::stoi(box[0]), std::stoi(box[1]), std::stoi(box[2]), std::stoi(box[3])};
  }

  const tk::Treeview& tree_;
  std::map<std::string, std::optional<sdp::Rect>> rows_;
  std::map<std::string, std::optional<sdp::Rect>> columns_;
};

void SchoolDayView::place_overlays() {
  if (!frame_.exists() || !tree.exists()) return;
  // After a scroll step the table has just drawn itself: the display draws that while the
  // overlays are worked out.
  frame_.interp().flush_display();
  const std::vector<sd::Draft> rows = presenter.rows();
  PassBoxes boxes(tree);
  const bool blocked_now = !presenter.blocked_reason().empty();
  place_break_checks(rows, boxes, blocked_now);
  place_fields(rows, boxes, !blocked_now);
}

void SchoolDayView::forward_to_tree(const tk::Widget& overlay) {
  // X11 gives the wheel and the pointer to the window under the pointer: without these, neither
  // scrolling nor the problem tips would work over most of the table.
  for (const auto& [sequence, units] : {std::pair{"<Button-4>", -5}, std::pair{"<Button-5>", 5}}) {
    overlay.bind(sequence, tk::EventHandler([this, units = units](const tk::Event&) {
                   if (tree.exists()) tree.call("yview", {"scroll", units, "units"});
                   return tk::Flow::Break;
                 }));
  }
}

void SchoolDayView::place_fields(const std::vector<sd::Draft>& rows, PassBoxes& boxes, bool editable) {
  const sdp::Problems problems = presenter.problems(rows);
  for (auto it = fields.begin(); it != fields.end();) {
    if (boxes.present.contains(it->first.first)) {
      ++it;
      continue;
    }
    if (it->second.exists()) it->second.destroy();
    fields_shown_.erase(it->first);
    it = fields.erase(it);
  }
  for (auto it = field_strips.begin(); it != field_strips.end();) {
    if (boxes.present.contains(it->first)) {
      ++it;
      continue;
    }
    if (it->second.exists()) it->second.destroy();
    strips_shown_.erase(it->first);
    it = field_strips.erase(it);
  }
  const std::vector<std::string> selected = tree.selection();
  // The strips that move, with their new boxes: moved after the labels are set, in the order in
  // which none passes over another on its way.
  std::vector<std::pair<std::string, sdp::Rect>> moves;
  bool upwards = false;
  for (const std::string& item : boxes.items) {
    const auto index = sdp::index_of(item);
    if (!index || static_cast<std::size_t>(*index) >= rows.size()) continue;
    const sd::Draft& row = rows[static_cast<std::size_t>(*index)];
    cover_cells(item, presenter.field_text(row, *index, sdp::NAME),
                sdp::cells_covered(boxes.cell(item, sdp::START), boxes.height, editable));
    if (!mark_room_) measure_mark(item, boxes.cell(item, sdp::NAME));
    std::array<std::optional<sdp::Rect>, sdp::EDITABLE.size()> places;
    std::optional<sdp::Rect> span;
    for (std::size_t c = 0; c < sdp::EDITABLE.size(); ++c) {
      const std::string_view column = sdp::EDITABLE[c];
      places[c] = sdp::field_rect(editable ? boxes.cell(item, column) : std::nullopt, boxes.height, column == sdp::NAME,
                                  editable, mark_room());
      if (!places[c]) continue;
      if (!span) {
        span = places[c];
        continue;
      }
      const int right = std::max(span->x + span->width, places[c]->x + places[c]->width);
      span->x = std::min(span->x, places[c]->x);
      span->width = right - span->x;
    }
    auto strip = field_strips.find(item);
    if (!span) {
      for (std::string_view column : sdp::EDITABLE) {
        const std::pair key{item, std::string(column)};
        if (const auto found = fields.find(key); found != fields.end()) {
          FieldShown& shown = fields_shown_[key];
          if (shown.at) found->second.place_forget();
          shown.at.reset();
        }
      }
      if (strip != field_strips.end()) {
        StripShown& shown = strips_shown_[item];
        if (shown.at) strip->second.place_forget();
        shown.at.reset();
      }
      continue;
    }
    const std::string& background =
        std::find(selected.begin(), selected.end(), item) != selected.end() ? TOKENS.hover() : TOKENS.surface;
    if (strip == field_strips.end()) {
      tk::Widget made = tk::Widget::create(tree, "frame",
                                           {{"-bg", background}, {"-bd", 0}, {"-highlightthickness", 0}});
      forward_pointer(made);
      strip = field_strips.emplace(item, made).first;
      strips_shown_[item] = StripShown{std::nullopt, background};
    }
    StripShown& strip_shown = strips_shown_[item];
    if (strip_shown.background != background) {
      strip->second.configure("-bg", background);
      strip_shown.background = background;
    }
    for (std::size_t c = 0; c < sdp::EDITABLE.size(); ++c) {
      const std::string_view column = sdp::EDITABLE[c];
      const std::pair key{item, std::string(column)};
      auto found = fields.find(key);
      if (!places[c]) {
        if (found != fields.end()) {
          FieldShown& shown = fields_shown_[key];
          if (shown.at) found->second.place_forget();
          shown.at.reset();
        }
        continue;
      }
      if (found == fields.end()) found = fields.emplace(key, make_field(strip->second, key)).first;
      const tk::Widget& label = found->second;
      FieldShown& shown = fields_shown_[key];
      const std::string& color = problems.contains(*index) ? TOKENS.danger : row.is_break ? TOKENS.text_muted : TOKENS.text;
      std::string text = presenter.field_text(row, *index, column);
      if (text != shown.text || color != shown.color || !shown.at) {
        label.configure({{"-text", text}, {"-fg", color}});
        shown.text = std::move(text);
        shown.color = color;
      }
      // Within its strip: a label keeps its place there while the strip moves with the row.
      const sdp::Rect inside{places[c]->x - span->x, 0, places[c]->width, places[c]->height};
      if (shown.at != inside) {
        label.place({.x = inside.x, .y = inside.y, .width = inside.width, .height = inside.height});
        shown.at = inside;
      }
    }
    if (strip_shown.at != span) {
      if (strip_shown.at && span->y < strip_shown.at->y) upwards = true;
      moves.emplace_back(item, *span);
    }
  }
  // Up the table from the top down, down it from the bottom up.
  std::sort(moves.begin(), moves.end(), [upwards](const auto& a, const auto& b) {
    return upwards ? a.second.y < b.second.y : a.second.y > b.second.y;
  });
  for (const auto& [item, at] : moves) {
    field_strips.at(item).place({.x = at.x, .y = at.y, .width = at.width, .height = at.height});
    strips_shown_[item].at = at;
  }
}

int SchoolDayView::mark_room() const { return mark_room_.value_or(px(24)); }

void SchoolDayView::measure_mark(const std::string& item, const std::optional<sdp::Rect>& cell) {
  if (!cell || cell->width <= 0) return;
  // Every row shows a mark of the same size (the problem icon or a blank as large), where the
  // table's style puts it: the name's label begins a little right of its last pixel.
  const int y = cell->y + cell->height / 2;
  std::optional<int> last;
  for (int x = cell->x; x < cell->x + cell->width; ++x) {
    const std::string element = tree.call("identify", {"element", x, y}).str();
    if (element.ends_with("image")) last = x;
    else if (last) break;
  }
  if (last && tree.call("identify", {"item", *last, y}).str() == item) mark_room_ = *last + 1 - cell->x + px(2);
}

tk::Widget SchoolDayView::make_field(const tk::Widget& strip, const std::pair<std::string, std::string>& key) {
  tk::Widget label = tk::Widget::create(strip, "label",
                                        {{"-bg", TOKENS.surface_alt},
                                         {"-highlightthickness", 1},
                                         {"-highlightbackground", TOKENS.border},
                                         {"-highlightcolor", TOKENS.border},
                                         {"-bd", 0},
                                         {"-font", theme::font("body").name()},
                                         {"-cursor", "xterm"},
                                         {"-padx", px(4)},
                                         {"-pady", 0},
                                         {"-anchor", key.second == sdp::NAME ? "w" : "center"}});
  label.bind("<Enter>", [label](const tk::Event&) {
    label.configure({{"-highlightbackground", TOKENS.primary}, {"-bg", TOKENS.hover()}});
  });
  label.bind("<Leave>", [label](const tk::Event&) {
    label.configure({{"-highlightbackground", TOKENS.border}, {"-bg", TOKENS.surface_alt}});
  });
  label.bind("<Button-1>", [this, key](const tk::Event&) {
    if (tree.exists() && tree.exists_item(key.first))
      if (const auto i = sdp::index_of(key.first)) edit(*i, key.second);
  });
  forward_to_tree(label);
  label.bind("<Motion>", [this, label, strip](const tk::Event& e) {
    tk::Event moved = e;
    moved.x = e.x + label.x() + strip.x();
    moved.y = e.y + label.y() + strip.y();
    on_motion(moved);
  });
  return label;
}

void SchoolDayView::forward_pointer(const tk::Widget& strip) {
  // The gaps between a row's labels show the row under them: the pointer there acts on the table.
  forward_to_tree(strip);
  for (const char* sequence : {"<ButtonPress-1>", "<ButtonRelease-1>", "<Motion>"}) {
    const std::string type = sequence;
    strip.bind(sequence, tk::EventHandler([this, strip, type](const tk::Event& e) {
                 if (!tree.exists() || !strip.exists()) return tk::Flow::Break;
                 tree.event_generate(type, {.x = e.x + strip.x(),
                                            .y = e.y + strip.y(),
                                            .x_root = e.x_root,
                                            .y_root = e.y_root,
                                            .button = type == "<Motion>" ? std::nullopt : std::optional<int>(1),
                                            .state = e.state,
                                            .time = e.time});
                 return tk::Flow::Break;
               }));
  }
}

void SchoolDayView::refresh_strips() {
  if (!tree.exists()) return;
  const std::vector<std::string> selected = tree.selection();
  for (auto& [item, strip] : field_strips) {
    const std::string& background =
        std::find(selected.begin(), selected.end(), item) != selected.end() ? TOKENS.hover() : TOKENS.surface;
    StripShown& shown = strips_shown_[item];
    if (shown.background == background || !strip.exists()) continue;
    strip.configure("-bg", background);
    shown.background = background;
  }
}

void SchoolDayView::cover_cells(const std::string& item, const std::string& name, std::optional<bool> covered) {
  auto known = covered_.find(item);
  if (!covered || known == covered_.end() || known->second == *covered) return;
  widgets::table_fit::cover(tree, item, *covered ? covered_columns() : std::vector<std::string>{});
  tree.call("item", {item, "-text", *covered ? std::string() : name});
  known->second = *covered;
}

void SchoolDayView::place_break_checks(const std::vector<sd::Draft>& rows, PassBoxes& boxes, bool blocked_now) {
  for (auto it = break_checks.begin(); it != break_checks.end();) {
    if (boxes.present.contains(it->first)) {
      ++it;
      continue;
    }
    if (it->second.first.exists()) it->second.first.destroy();
    checks_shown_.erase(it->first);
    it = break_checks.erase(it);
  }
  for (const std::string& item : boxes.items) {
    auto found = break_checks.find(item);
    if (found == break_checks.end()) {
      tk::Widget box = theme_layer::themed(tree, "ttk::checkbutton", "", {{"-style", "Break.TCheckbutton"}, {"-takefocus", 0}});
      const tk::Variable var = tk::Variable::create(box, "0");
      box.configure("-variable", var.name());
      box.set_command([this, item] { toggle_break(item); });
      // One change per gesture: the second press of a double click flips no box again, this one
      // or the one a redrawing of the table puts in its place.
      widgets::once_per_click(box);
      widgets::keep_out_of_gesture(box);
      box.bind("<Motion>", [this](const tk::Event& e) { tip->schedule(t("school_day.break_tip"), e.x_root, e.y_root); });
      box.bind("<Leave>", [this](const tk::Event&) { tip->hide(); });
      forward_to_tree(box);
      found = break_checks.emplace(item, std::pair{box, var}).first;
      checks_shown_[item] = CheckShown{};
    }
    const auto& [box, var] = found->second;
    const auto index = sdp::index_of(item);
    const bool is_break = index && static_cast<std::size_t>(*index) < rows.size() && rows[static_cast<std::size_t>(*index)].is_break;
    CheckShown& shown = checks_shown_[item];
    // The box flips its own variable on a click: bring it back on every pass where it differs.
    if (const char* wanted = is_break ? "1" : "0"; var.get() != wanted) var.set(wanted);
    // A new box starts enabled, as its record says; a box out of view keeps its state unasked.
    if (shown.disabled != blocked_now) {
      box.set_state(blocked_now ? "disabled" : "normal");
      shown.disabled = blocked_now;
    }
    const auto centre = sdp::check_centre(boxes.cell(item, sdp::BREAK), boxes.height);
    if (centre == shown.at) continue;
    if (centre)
      box.place({.x = centre->first, .y = centre->second, .anchor = "center"});
    else
      box.place_forget();
    shown.at = centre;
  }
}

bool SchoolDayView::toggle_break(const std::string& item) {
  if (!presenter.blocked_reason().empty() || !tree.exists() || !tree.exists_item(item)) return false;
  const auto index = sdp::index_of(item);
  if (!index) return false;
  // The box takes no focus: the open editor is committed here, before the row is turned.
  const auto at = commit_before(*index);
  return at && presenter.set_value(*at, sdp::BREAK, std::nullopt);
}

std::optional<int> SchoolDayView::commit_before(int index) {
  if (!editor_) return index;
  const std::vector<sd::Draft> before = presenter.rows();
  std::optional<std::string> id;
  if (index >= 0 && static_cast<std::size_t>(index) < before.size()) id = before[static_cast<std::size_t>(index)].id;
  close_editor(true);
  if (!presenter.blocked_reason().empty()) return std::nullopt;
  const int at = presenter.row_again(index, id);
  if (at < 0 || static_cast<std::size_t>(at) >= presenter.rows().size()) return std::nullopt;
  return at;
}

// ---- editing ------------------------------------------------------------------------------------

bool SchoolDayView::add_period() {
  const bool ok = presenter.add_period();
  const std::string last = sdp::item_of(static_cast<int>(presenter.rows().size()) - 1);
  if (tree.exists() && tree.exists_item(last)) {
    tree.selection_set({last});
    tree.see(last);
  }
  return ok;
}

bool SchoolDayView::remove_selected() {
  // The open editor is committed first; the row removed is the one selected, wherever it is now.
  std::optional<int> index = selected_index();
  if (index)
    index = commit_before(*index);
  else
    close_editor(true);
  return presenter.remove_row(index);
}

bool SchoolDayView::toggle_day(const std::string& day) {
  // A time typed in the table goes in first, and the week changes over the day as it then stands;
  // one the day cannot take stays open in its row with its note, and the box shows the stored days.
  if (!commit_pending().empty() || !presenter.blocked_reason().empty()) {
    tk::Variable& box = day_vars.at(day);
    box.set(box.get() == "1" ? "0" : "1");
    return false;
  }
  std::vector<std::string> ticked;
  for (const auto& [d, var] : day_vars)
    if (var.get() == "1") ticked.push_back(d);
  if (!ticked.empty()) days_hint.configure("-text", "");
  const sdp::DayToggle done = presenter.toggle_day(ticked);
  if (done.none_left) {
    day_vars.at(day).set("1");
    days_hint.configure("-text", t("school.rule.one_day"));
  }
  return done.written;
}

void SchoolDayView::on_click(const tk::Event& e) {
  const std::string item = tree.identify_row(e.y);
  const auto index = sdp::index_of(item);
  const auto column = column_at(e.x);
  if (!index || !column || !presenter.blocked_reason().empty()) return;
  if (*column != sdp::BREAK && *column != sdp::LEVELS) return;
  // The open editor is committed first, which may put the day in another order: the click acts
  // on the row clicked, wherever that row is now.
  const auto at = commit_before(*index);
  if (!at) return;
  // After the table's own handling of the click has selected the row at the pointer.
  later([this, i = *at, is_break = *column == sdp::BREAK, x = e.x_root, y = e.y_root] {
    if (!tree.exists() || !tree.exists_item(sdp::item_of(i))) return;
    tree.selection_set({sdp::item_of(i)});
    if (is_break)
      presenter.set_value(i, sdp::BREAK, std::nullopt);
    else
      levels_menu(i, x, y);
  });
}

tk::Flow SchoolDayView::on_double(const tk::Event& e) {
  const auto index = sdp::index_of(tree.identify_row(e.y));
  const auto column = column_at(e.x);
  if (index && column && sdp::is_editable(*column)) edit(*index, *column);
  return tk::Flow::Break;
}

tk::Flow SchoolDayView::edit_selected(std::string_view column) {
  if (const auto index = selected_index()) edit(*index, column);
  return tk::Flow::Break;
}

bool SchoolDayView::edit(int index, std::string_view column_in) {
  if (!presenter.blocked_reason().empty() || !sdp::is_editable(column_in)) return false;
  const std::string_view column = *std::find(sdp::EDITABLE.begin(), sdp::EDITABLE.end(), column_in);
  if (editor_) {
    // A click into another cell commits the open editor as Tab does; the row clicked is found again
    // by its id, since the commit may put the day in another order or hold it as a draft.
    if (editing_ && *editing_ == sdp::Cell{index, column}) return true;
    const std::vector<sd::Draft> before = presenter.rows();
    std::optional<std::string> id;
    if (index >= 0 && static_cast<std::size_t>(index) < before.size()) id = before[static_cast<std::size_t>(index)].id;
    close_editor(true);
    if (!presenter.blocked_reason().empty()) return false;
    index = presenter.row_again(index, id);
  }
  const std::string item = sdp::item_of(index);
  if (!tree.exists_item(item)) return false;
  tree.selection_set({item});
  tree.see(item);
  frame_.interp().update_idletasks();
  const auto box = cell_box(item, column);
  if (!box) return false;
  const std::vector<sd::Draft> rows = presenter.rows();
  if (static_cast<std::size_t>(index) >= rows.size()) return false;
  const std::string text = presenter.editor_text(rows[static_cast<std::size_t>(index)], index, column);
  int x = box->x, width = box->width;
  if (column == sdp::NAME) {
    x += px(24);
    width -= px(24);
  }
  const tk::Entry entry(theme_layer::themed(tree, "ttk::entry", "", {{"-justify", column == sdp::NAME ? "left" : "center"}}));
  editor_ = entry;
  entry.call("insert", {0, text});
  entry.call("selection", {"range", 0, "end"});
  entry.place({.x = x, .y = box->y, .width = width, .height = box->height});
  entry.focus_set();
  editing_ = sdp::Cell{index, column};
  entry.bind("<Return>", tk::EventHandler([this](const tk::Event&) { return next(true); }));
  entry.bind("<Tab>", tk::EventHandler([this](const tk::Event&) { return next(false); }));
  // Escape drops what is not stored: the text typed here and a draft the table holds with a
  // problem (only a day without problems is stored).
  entry.bind("<Escape>", tk::EventHandler([this](const tk::Event&) {
               close_editor(false);
               presenter.discard();
               if (tree.exists()) tree.focus_set();
               return tk::Flow::Break;
             }));
  entry.bind("<FocusOut>", [this](const tk::Event&) { close_editor(true); });
  return true;
}

tk::Flow SchoolDayView::next(bool down) {
  if (!editing_) return tk::Flow::Break;
  const sdp::Cell cell = *editing_;
  const std::vector<sd::Draft> before = presenter.rows();
  std::optional<std::string> id;
  if (static_cast<std::size_t>(cell.index) < before.size()) id = before[static_cast<std::size_t>(cell.index)].id;
  close_editor(true);
  if (const auto target = presenter.next_cell(cell.index, cell.column, id, down))
    edit(target->index, target->column);
  else if (tree.exists())
    tree.focus_set();
  return tk::Flow::Break;
}

std::string SchoolDayView::commit_pending() {
  close_editor(true);
  if (group_editors) group_editors->commit_typed();
  const std::string problem = presenter.held_problem();
  // The command stopped tells the user to correct the value or to press Escape in it: the field
  // at fault opens with the value held, where Escape puts back what the workbook has. A hidden
  // screen is brought to the front by the command's stop, and its showing reloads it: the field
  // opens then.
  open_fault_on_show_ = false;
  if (!problem.empty() && presenter.is_shared()) {
    if (!frame_.viewable())
      open_fault_on_show_ = true;
    else if (const auto cell = presenter.fault_cell())
      edit(cell->index, cell->column);
  }
  return problem;
}

void SchoolDayView::on_show() {
  reload();
  if (!std::exchange(open_fault_on_show_, false) || presenter.held_problem().empty() || !presenter.is_shared()) return;
  if (const auto cell = presenter.fault_cell()) edit(cell->index, cell->column);
}

void SchoolDayView::close_editor(bool commit) {
  if (!editor_) return;
  // Forgotten first: the focus-out that destroying the editor raises finds nothing to commit.
  const tk::Entry entry = *editor_;
  const std::optional<sdp::Cell> cell = editing_;
  editor_.reset();
  editing_.reset();
  std::string text;
  if (entry.exists()) {
    text = entry.get();
    entry.destroy();
  }
  if (commit && cell) presenter.set_value(cell->index, cell->column, text);
}

void SchoolDayView::levels_menu(int index, int x_root, int y_root) {
  const std::vector<sd::Draft> rows = presenter.rows();
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return;
  // Before the school has a level there is nothing to choose: a menu without entries would be an
  // empty sliver that takes the next click.
  if (presenter.levels().empty()) return;
  const sd::Draft& row = rows[static_cast<std::size_t>(index)];
  if (!last_menu.is_null() && last_menu.exists()) last_menu.destroy();
  level_vars.clear();
  last_menu = tk::Menu::create(frame_, {{"-tearoff", 0},
                                        {"-bg", TOKENS.surface_alt},
                                        {"-fg", TOKENS.text},
                                        {"-activebackground", TOKENS.hover()},
                                        {"-activeforeground", TOKENS.text},
                                        {"-selectcolor", TOKENS.primary},
                                        {"-bd", 0},
                                        {"-font", theme::font("body").name()}});
  for (core::Level level : presenter.levels()) {
    const tk::Variable var = tk::Variable::create(last_menu, row.applies(level) ? "1" : "0");
    level_vars.emplace_back(level, var);
    last_menu.add_checkbutton(
        t("level." + std::string(core::to_text(level))),
        [this, index] {
          core::school_day::Levels ticked;
          for (const auto& [l, v] : level_vars)
            if (v.exists() && v.get() == "1") ticked.push_back(l);
          presenter.set_levels(index, ticked);
        },
        {{"-variable", var.name()}, {"-onvalue", "1"}, {"-offvalue", "0"}});
  }
  last_menu.popup(x_root, y_root);
}

void SchoolDayView::popup_under(const tk::Widget& button,
                                const std::vector<std::pair<std::string, tk::Command>>& entries) {
  if (!last_popup.is_null() && last_popup.exists()) last_popup.destroy();
  last_popup = theme::make_menu(frame_);
  for (const auto& [label, command] : entries) last_popup.add_command(label, command);
  last_popup.popup(button.rootx(), button.rooty() + button.height());
}

void SchoolDayView::template_menu() {
  std::vector<std::pair<std::string, tk::Command>> entries;
  for (const sdp::TemplateEntry& entry : presenter.template_menu())
    entries.emplace_back(entry.label, [this, day = entry.day] { presenter.generate_periods(day); });
  popup_under(template_button, entries);
}

void SchoolDayView::copy_menu() {
  const std::vector<sdp::CopyEntry> found = presenter.copy_menu();
  if (!presenter.level) return;
  std::vector<std::pair<std::string, tk::Command>> entries;
  for (const sdp::CopyEntry& entry : found)
    entries.emplace_back(entry.label, [this, level = entry.level] { presenter.copy_from(level); });
  popup_under(copy_button, entries);
}

// ---- the Port ---------------------------------------------------------------------------------------

std::optional<sdp::Setting> SchoolDayView::ask_generate(const std::string& title, const sdp::Setting& setting,
                                                        const generate_periods::Preview& preview) {
  return generate_periods::ask(frame_.toplevel(), title, setting, preview);
}

std::optional<sdp::Grouping> SchoolDayView::ask_groups(const sdp::Levels& levels, const sdp::Grouping& current) {
  return level_groups::ask(frame_.toplevel(), levels, current);
}

bool SchoolDayView::confirm(const std::string& message) {
  const auto answer = widgets::message::ask(frame_.toplevel(), t("school_day.leave.title"), message,
                                            {{"cancel", t("dialog.cancel"), "secondary"},
                                             {"go", t("school_day.leave.ok"), "primary"}},
                                            std::string("cancel"));
  return answer == "go";
}

void SchoolDayView::changed_outside() { host_.changed_outside(); }

void SchoolDayView::after_data_edit() { host_.after_data_edit(); }

void SchoolDayView::inform(const std::string& text) {
  widgets::message::inform(frame_.toplevel(), t("school_day.title"), text, t("dialog.ok"));
}

std::vector<widgets::StatusBar::Check> SchoolDayView::status_checks() {
  std::vector<widgets::StatusBar::Check> out;
  for (sdp::StatusCheck check : presenter.status_checks())
    out.emplace_back([check = std::move(check)]() -> widgets::status_bar::CheckResult {
      const sdp::Check c = check();
      return c.unchecked ? widgets::status_bar::unchecked(c.text) : widgets::status_bar::CheckResult(c.text, c.passed);
    });
  return out;
}

}  // namespace ui::views
