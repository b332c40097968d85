#include "ui/views/import_audit/import_audit.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/audit/audit_feasibility.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/palette.hpp"
#include "ui/look/relayout_host.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/host/screen.hpp"
#include "ui/views/import_audit/capacity.hpp"
#include "ui/views/import_audit/triage_table_logic.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/file_gate.hpp"
#include "ui/widgets/scroll_frame.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

namespace {

namespace ia = import_audit;
namespace pj = core::project;
namespace at = core::audit_types;
using theme::px;

std::string color(std::string_view role) { return palette::TOKENS.get(role); }

std::size_t button_index(std::string_view name) {
  const auto it = std::find(ia::BUTTONS.begin(), ia::BUTTONS.end(), name);
  if (it == ia::BUTTONS.end()) throw std::out_of_range("no toolbar button " + std::string(name));
  return static_cast<std::size_t>(it - ia::BUTTONS.begin());
}

}  // namespace

ImportAuditView::ImportAuditView(const tk::Widget& parent, pj::Project& project, ImportAuditDelegate& host)
    : project_(project), host_(host) {
  const int gap = px(8);
  const std::string bg = color("bg");
  const std::string surface = color("surface");
  // The page scrolls where the window is too short for it (the guide strip open over a small
  // window): it asks for the height its parts need, the bottom area at its smallest usable height,
  // and takes all the height there is beyond that.
  scroll_ = tk::make<widgets::ScrollFrame>(parent, bg);
  page_ = tk::Widget::create(scroll_->body(), "frame", {{"-bg", bg}, {"-padx", px(16)}, {"-pady", px(4)}});
  page_.pack({.fill = tk::Fill::Both, .expand = true});
  page_.pack_propagate(false);

  // The toolbar: four file buttons on the left, save and rerun on the right.
  tk::Widget toolbar = tk::Widget::create(page_, "frame", {{"-bg", bg}});
  toolbar.pack({.fill = tk::Fill::X});
  const std::array<std::string_view, 6> styles{"secondary-outline", "primary", "secondary-outline",
                                               "secondary-outline", "primary", "secondary-outline"};
  const std::array<std::function<void()>, 6> commands{
      [this] { host_.download_template(); }, [this] { host_.open_dialog(); }, [this] { host_.download_base(); },
      [this] { host_.import_base(); },       [this] { host_.save(); },        [this] { rerun(); }};
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i] = theme_layer::themed(toolbar, "ttk::button", styles[i]);
    buttons_[i].set_command(commands[i]);
    const bool right = i >= 4;
    buttons_[i].pack({.side = right ? tk::Side::Right : tk::Side::Left,
                      .padx = right ? tk::Pad(gap, 0) : tk::Pad(0, gap)});
    bind_text(buttons_[i], "audit_view.button." + std::string(ia::BUTTONS[i]));
    // Template, load and the base lists download work without an open workbook.
    if (i < 3) file_gate::set_needs_file(buttons_[i], false);
  }
  // Tab follows the stacking order: rerun, packed from the right edge inward after save, comes
  // before save at the right edge.
  buttons_[4].raise();

  // The card row: health, workbook, sheets, stored timetable.
  tk::Widget row = tk::Widget::create(page_, "frame", {{"-bg", bg}});
  row.pack({.fill = tk::Fill::X, .pady = {gap, px(6)}});
  for (int c = 0; c < 4; ++c) row.grid_columnconfigure(c, {.weight = 1});
  tk::Widget health = card(row, 0, "audit_view.health.title");
  donut_ = tk::make<widgets::DonutChart>(health, 72, 8, std::string_view{}, true);
  donut_->widget().pack({.side = tk::Side::Left, .padx = {0, px(14)}});
  tk::Widget counts = tk::Widget::create(health, "frame", {{"-bg", surface}});
  counts.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  const int dot = px(10);
  for (std::size_t i = 0; i < ia::COUNTERS.size(); ++i) {
    tk::Widget line = tk::Widget::create(counts, "frame", {{"-bg", surface}});
    line.pack({.pady = px(1), .anchor = "w"});
    tk::Canvas canvas = tk::Canvas::create(
        line, {{"-width", dot}, {"-height", dot}, {"-bg", surface}, {"-bd", 0}, {"-highlightthickness", 0}});
    canvas.create_oval(0, 0, dot - 1, dot - 1, {{"-width", 0}, {"-fill", color(ia::COUNTERS[i].second)}});
    canvas.pack({.side = tk::Side::Left, .padx = {0, gap}});
    dots_[i] = canvas;
    counters_[i] = theme::make_label(line, {.role = "body", .color = color("text"), .bg = surface});
    counters_[i].pack({.side = tk::Side::Left});
  }
  file_lines_ = lines(card(row, 1, "audit_view.file.title"));
  // The workbook's name on one line, cut in its middle where the card is too narrow (wrapped, a
  // long name broke anywhere, even inside its extension).
  file_lines_[0].configure("-wraplength", 0);
  widgets::elided::make(file_lines_[0], true, widgets::elided::Cut::Middle);
  sheets_frame_ = card(row, 2, "audit_view.sheets.title");
  tk::Widget embedded = card(row, 3, "audit_view.embedded.title", &embedded_title_);
  embedded_border_ = embedded.parent();
  embedded_lines_ = lines(embedded);

  // The head of the findings.
  tk::Widget head = tk::Widget::create(page_, "frame", {{"-bg", bg}});
  head.pack({.fill = tk::Fill::X, .pady = {0, px(4)}});
  bind_text(theme::make_label(head, {.role = "h2", .color = {}, .bg = bg}), "audit_view.triage.title")
      .pack({.side = tk::Side::Left});
  triage_count_ = theme::make_label(head, {.role = "small", .color = color("text_muted"), .bg = bg});
  triage_count_.pack({.side = tk::Side::Left, .padx = px(10)});
  solver_note_ = theme::make_label(head, {.role = "small", .color = color("danger"), .bg = bg});
  solver_note_.pack({.side = tk::Side::Right});

  table_ = tk::make<TriageTable>(
      page_, [this](at::AuditIssue issue, at::Value value) { apply_fix(issue, value); });
  table_->choice_labels = [this](const at::AuditIssue& issue) {
    return triage_table::choice_labels(issue, project_.is_open() ? project_.data() : nullptr);
  };

  // The all-clear block, shown for a short clean report.
  clean_block_ = theme::make_panel(page_, surface);
  tk::Widget inner = tk::Widget::create(clean_block_, "frame", {{"-bg", surface}, {"-padx", px(16)}, {"-pady", px(6)}});
  inner.pack({.fill = tk::Fill::X});
  clean_icon_ = icons::icon("check-circle", 24, color("success"));
  empty_icon_ = icons::icon("info", 24, color("primary"));
  clean_image_ = tk::Widget::create(inner, "label", {{"-image", clean_icon_.name()}, {"-bg", surface}, {"-bd", 0}});
  clean_image_.pack({.side = tk::Side::Left, .padx = {0, px(12)}});
  // The all-clear text, or what to enter first while the school has nothing to place.
  clean_text_ = theme::make_label(inner, {.role = "body_bold", .color = {}, .bg = surface},
                                  {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(760)}});
  clean_text_.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  clean_ = theme_layer::themed(inner, "ttk::button", "success");
  clean_.set_command([this] { host_.generate(); });
  bind_text(clean_, "audit_view.clean_generate");

  // The bottom area: capacity summary and the log.
  bottom_ = tk::Widget::create(page_, "frame", {{"-bg", bg}});
  bottom_.grid_rowconfigure(0, {.weight = 1});
  capacity_ = tk::make<CapacitySummary>(
      bottom_, [this](const std::string& kind, const std::string& id) { open_entity(kind, id); },
      [this] { show_errors(); }, [this] { show_capacity(); });
  capacity_->widget().grid({.row = 0, .column = 0, .sticky = "nsew", .padx = {0, gap}});
  widgets::LogConsole::Options options;
  options.height = ia::LOG_LINES;
  options.controls = {"copy", "clear"};
  options.narrow = true;
  log_ = tk::make<widgets::LogConsole>(bottom_, "audit_view.log.title", options);
  log_->widget().grid({.row = 0, .column = 1, .sticky = "nsew"});
  bottom_.grid_columnconfigure(0, {.weight = 1});
  bottom_.grid_columnconfigure(1, {.weight = 0});

  layout_ = std::make_unique<relayout::Relayout>(relayout::widget_host(page_), "audit.layout", [this] { fit(); },
                                                  [this] { return relayout::Size{page_.width(), page_.height()}; });
  const auto request = layout_->requester();
  // Descriptions wrapped onto more lines make the table's rows taller.
  table_->on_row_height = request;
  bottom_.bind("<Configure>", [request](const tk::Event&) { request(); }, tk::Bind::Add);
  page_.bind("<Configure>", [request](const tk::Event&) { request(); }, tk::Bind::Add);

  retranslate();
  // Made with a school open, the page logs the opening it was not there to hear.
  if (project_.is_open()) log_plan(ia::plan_log(catch_up_changes(), project_));
  unsubscribe_ = project_.subscribe([this](const pj::Changes& changes) { on_project(changes); });
}

ImportAuditView::~ImportAuditView() {
  if (unsubscribe_) unsubscribe_();
}

const tk::Widget& ImportAuditView::button(std::string_view name) const { return buttons_[button_index(name)]; }

tk::Widget ImportAuditView::card(const tk::Widget& row, int column, const std::string& title_key, tk::Widget* title) {
  const std::string surface = color("surface");
  tk::Widget panel = theme::make_panel(row, surface);
  panel.grid({.row = 0, .column = column, .sticky = "nsew", .padx = column == 0 ? tk::Pad(0) : tk::Pad(px(8), 0)});
  const tk::Widget label = bind_text(
      theme::make_label(panel, {.role = "body_bold", .color = color("text_muted"), .bg = surface}, {{"-anchor", "w"}}),
      title_key);
  label.pack({.padx = px(12), .pady = {px(8), px(2)}, .anchor = "w"});
  if (title) *title = label;
  tk::Widget body = tk::Widget::create(panel, "frame", {{"-bg", surface}, {"-padx", px(12)}});
  body.pack({.fill = tk::Fill::Both, .expand = true, .pady = {0, px(8)}});
  return body;
}

std::array<tk::Widget, 4> ImportAuditView::lines(const tk::Widget& body) {
  std::array<tk::Widget, 4> out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = theme::make_label(
        body,
        {.role = i == 0 ? "body_bold" : "small", .color = color(i == 0 ? "text" : "text_muted"), .bg = color("surface")},
        {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(260)}});
    out[i].pack({.fill = tk::Fill::X, .anchor = "w"});
  }
  return out;
}

void ImportAuditView::on_project(const pj::Changes& changes) {
  // An editor left open could later apply a finding of an older reading.
  table_->close_editor();
  log_plan(ia::plan_log(changes, project_));
  // An audit that changed nothing leaves the page as it is drawn.
  if (pj::only_audit_kept(changes)) return;
  school_changed_ = true;
  if (host_.audit_page_in_view())
    retranslate();
  else
    redraw_pending_ = true;
}

void ImportAuditView::log_plan(const ia::LogPlan& plan) {
  if (plan.clear) log_->clear();
  for (const auto& line : plan.lines) log_->log(line.key, line.level, line.params);
}

void ImportAuditView::on_show() {
  if (!redraw_pending_) return;
  redraw_pending_ = false;
  retranslate();
}

void ImportAuditView::retranslate() {
  // The area that holds the page and the window each ask for it once it is made: what it drew
  // then still stands (the findings and the capacity figures are worth a school's every name).
  const std::uint64_t texts = core::i18n::texts_revision();
  if (!std::exchange(school_changed_, false) && drawn_texts_ == texts) return;
  drawn_texts_ = texts;
  Translatable::retranslate();
  ++redraws_;
  const ia::PageModel m = ia::page(project_);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const auto& state = m.buttons[i];
    if (state.enabled) buttons_[i].set_state(*state.enabled ? "!disabled" : "disabled");
    if (state.style) buttons_[i].configure("-style", theme_layer::style_name(*state.style, "TButton"));
  }
  table_->set_enabled(m.table_enabled);
  donut_->set_segments(m.segments);
  donut_->set_center(m.center_value, m.center_caption, color(m.center_color));
  for (std::size_t i = 0; i < counters_.size(); ++i) counters_[i].configure("-text", m.counters[i].text);
  solver_note_.configure({{"-text", m.note}, {"-fg", color(m.note_color)}});
  clean_text_.configure("-text", m.empty.empty() ? core::i18n::t("audit_view.clean_text") : m.empty);
  clean_image_.configure("-image", (m.empty.empty() ? clean_icon_ : empty_icon_).name());
  render_cards();
  table_->retranslate_headings();
  table_->set_issues(m.listed);
  triage_count_.configure("-text", m.triage_count);
  const core::SchoolData* data = project_.is_open() ? project_.data() : nullptr;
  capacity_summary::Names labels;
  if (data) labels = core::short_names::labels(*data);
  capacity_->set_figures(m.blocked || !data ? nullptr
                                            : std::make_shared<const capacity_summary::Figures>(
                                                  core::audit_feasibility::capacity(*data)),
                         labels, false);
  arrange(static_cast<int>(m.listed.size()), m.clean);
  layout_->request();
  // Renders the figures set above.
  capacity_->retranslate();
  log_->retranslate();
}

void ImportAuditView::render_cards() {
  const ia::Cards c = ia::cards(project_, project_.aliases());
  for (std::size_t i = 0; i < file_lines_.size(); ++i) widgets::elided::set_text(file_lines_[i], c.file_lines[i]);

  // The cells made by an earlier render take the new texts, marks and places; the marks they
  // showed are let go once the new ones are in.
  std::vector<tk::Photo> marks;
  const std::string surface = color("surface");
  for (std::size_t i = 0; i < c.sheets.size(); ++i) {
    const ia::SheetCell& s = c.sheets[i];
    if (i == sheet_cells_.size()) {
      SheetCellWidgets made;
      made.cell = tk::Widget::create(sheets_frame_, "frame", {{"-bg", surface}});
      made.mark = tk::Widget::create(made.cell, "label", {{"-bg", surface}, {"-bd", 0}});
      made.mark.pack({.side = tk::Side::Left, .padx = {0, px(6)}});
      made.name = theme::make_label(made.cell, {.role = "small", .color = color(s.name_color), .bg = surface}, {});
      made.name.pack({.side = tk::Side::Left});
      made.tip = std::make_shared<std::string>();
      widgets::attach(made.name, [tip = made.tip] { return *tip; });
      sheet_cells_.push_back(std::move(made));
    }
    SheetCellWidgets& cell = sheet_cells_[i];
    marks.push_back(icons::icon(s.icon, 14, color(s.icon_color)));
    cell.cell.configure("-bg", surface);
    cell.mark.configure({{"-image", marks.back().name()}, {"-bg", surface}});
    cell.name.configure({{"-text", s.name}, {"-fg", color(s.name_color)}, {"-bg", surface}});
    *cell.tip = s.tooltip;
    cell.cell.grid({.row = s.row, .column = s.column, .sticky = "w", .padx = {0, px(10)}});
  }
  for (std::size_t i = c.sheets.size(); i < sheet_cells_.size(); ++i) sheet_cells_[i].cell.grid_forget();
  sheet_marks_ = std::move(marks);

  embedded_title_.configure("-text", c.embedded_title);
  embedded_border_.configure(
      {{"-highlightbackground", color(c.embedded_color)}, {"-highlightcolor", color(c.embedded_color)}});
  for (std::size_t i = 0; i < embedded_lines_.size(); ++i) embedded_lines_[i].configure("-text", c.embedded_lines[i]);
  embedded_lines_[0].configure("-fg", color(c.embedded_first_color));
  const bool managed = clean_.managed();
  if (c.generate_wanted && !managed)
    clean_.pack({.side = tk::Side::Right});
  else if (!c.generate_wanted && managed)
    clean_.pack_forget();
}

void ImportAuditView::arrange(int issues, bool clean) {
  const auto plan = ia::arrange_plan(issues, clean, layout_key_);
  if (!plan) return;
  layout_key_ = plan->key;
  many_ = plan->many;
  const int gap = px(8);
  table_->widget().pack_forget();
  clean_block_.pack_forget();
  bottom_.pack_forget();
  bottom_.grid_propagate(plan->bottom_propagates);
  if (plan->bottom_at_foot) bottom_.pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {gap, 0}});
  if (plan->tree_height) {
    table_->tree().configure("-height", *plan->tree_height);
    table_->widget().pack({.fill = plan->table_expands ? tk::Fill::Both : tk::Fill::X, .expand = plan->table_expands});
  }
  if (plan->clean_block) clean_block_.pack({.fill = tk::Fill::X, .pady = {plan->clean_pady_top, 0}});
  if (!plan->bottom_at_foot) bottom_.pack({.fill = tk::Fill::Both, .expand = true, .pady = {gap, 0}});
}

void ImportAuditView::fit() {
  // Laid out once the page has its size, shown or behind another screen (hidden, it is laid out
  // but not drawn).
  if (page_.width() <= 1 && page_.height() <= 1) return;
  ia::Measures m;
  m.page_width = page_.width();
  // The height in view: the page itself is taller while it scrolls.
  m.page_height = scroll_->canvas().height();
  m.table_y = table_->widget().y();
  m.issues = static_cast<int>(table_->issues().size());
  m.many = many_;
  m.bottom_height = bottom_.height();
  m.bottom_configured = bottom_.pixels(bottom_.cget("-height"));
  m.log_header_width = log_->header_width();
  m.log_header_height = log_->header_height();
  m.log_minsize = bottom_.pixels(bottom_.interp().call({"grid", "columnconfigure", bottom_.path(), 1, "-minsize"}));
  m.capacity_width = capacity_->widget().width();
  m.chrome = capacity_->chrome_height();
  m.row = capacity_->row_height();
  m.table_row = table_->row_height();
  const ia::FitResult r = ia::fit(m);
  if (r.log_minsize_changed) bottom_.grid_columnconfigure(1, {.weight = 0, .minsize = r.log_minsize});
  if (r.bottom_height_changed) bottom_.configure("-height", r.bottom_height);
  capacity_->set_shape(r.compact, r.tabbed, r.shape_rows);
  ask_height(r.bottom_height);
}

void ImportAuditView::ask_height(int bottom_height) {
  // What every part above the bottom area asks for, with its padding.
  int need = 2 * static_cast<int>(page_.cget("-pady").to_int());
  for (const std::string& path : page_.interp().call({"pack", "slaves", page_.path()}).to_strings()) {
    if (path == bottom_.path()) continue;
    const tk::Widget part(page_.interp(), path);
    need += part.reqheight() + part.pack_padding("-pady");
  }
  // The bottom area: its fitted height while many findings pin it to the foot, else the log with
  // its lines or the capacity summary at its fewest rows, whichever is taller (the summary's rows
  // follow the height it gets, so its present height is no measure).
  const int bottom = many_ ? bottom_height
                           : std::max(log_->widget().reqheight(),
                                      capacity_->chrome_height() + capacity_summary::MIN_ROWS * capacity_->row_height());
  need += bottom + px(8);
  if (page_.pixels(page_.cget("-height")) == need) return;
  page_.configure("-height", need);
  if (!reflow_.pending()) reflow_ = page_.after_idle([scroll = scroll_] { scroll->refresh(); });
}

void ImportAuditView::apply_fix(const at::AuditIssue& issue, const at::Value& value) {
  // What is typed goes in first, and the fix is then carried out only if the report still holds
  // its finding.
  if (!host_.pass_gate()) return;
  std::optional<ia::LogLine> line;
  try {
    line = ia::apply_fix(project_, issue, value);
  } catch (const pj::WorkbookChangedError&) {
    host_.changed_outside();
    return;
  }
  if (line) log_->log(line->key, line->level, line->params);
}

void ImportAuditView::rerun() {
  if (project_.is_open() && !project_.solving()) project_.rerun_audit();
}

void ImportAuditView::show_errors() {
  const auto rows = table_->tree().children();
  const auto issues = table_->issues();
  for (std::size_t i = 0; i < rows.size() && i < issues.size(); ++i) {
    if (issues[i].severity != at::ERROR) continue;
    table_->tree().selection_set({rows[i]});
    table_->tree().see(rows[i]);
    table_->tree().focus_set();
    return;
  }
}

bool ImportAuditView::show_capacity() {
  return capacity::show(
      page_.toplevel(), capacity_->figures(),
      [this](const std::string& kind, const std::string& id) { open_entity(kind, id); }, capacity_->names());
}

void ImportAuditView::open_entity(const std::string& kind, const std::string& id) {
  if (kind == core::audit_feasibility::SECTIONS)
    host_.show_entity("grades_classes", id);
  else if (kind == core::audit_feasibility::TEACHERS)
    host_.show_entity("teachers", id);
  else if (kind == core::audit_feasibility::ROOMS)
    host_.show_entity("classrooms", id);
  else
    throw std::invalid_argument("no screen for the kind " + kind);
}

}  // namespace ui::views
