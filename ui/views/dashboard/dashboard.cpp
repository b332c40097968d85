/*
 * Draws the start page (figure cards, step cards, activity, health panel, demos and log) and keeps
 * it in step with the project. A project change reaches on_project, which writes log lines and
 * then redraws, refreshes the steps alone, or marks the page stale until on_show. The two lists
 * remember the text behind their current rows and skip drawing when it is unchanged. Size changes
 * go through Relayout objects to the fit functions, which adjust row capacities and the log's
 * height. Figures and steps are computed from a project snapshot held until Tk is idle.
 */
#include "ui/views/dashboard/dashboard.hpp"

#include <algorithm>
#include <tuple>

#include "core/i18n/i18n.hpp"
#include "core/solver/constraints.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/palette.hpp"
#include "ui/look/relayout_host.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/dashboard/demos_panel.hpp"
#include "ui/views/dashboard/kpi_card.hpp"
#include "ui/views/host/timetable_state_logic.hpp"
#include "ui/widgets/donut_chart.hpp"
#include "ui/widgets/elide.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/log_console.hpp"
#include "ui/widgets/scroll_frame.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/step_card.hpp"
#include "ui/widgets/tab_stop.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

namespace {

namespace db = dashboard;
namespace pj = core::project;
using theme::px;

std::string color(std::string_view role) { return palette::TOKENS.get(role); }

// The labels that one container's width wraps, each with its least width.
struct WrapTargets {
  std::vector<std::pair<tk::Widget, int>> labels;
  // Set once the container has its Configure handler, so that adding a second label does not bind
  // a second one.
  bool bound = false;
};

struct CardSpec {
  const char* icon;
  const char* accent;
  const char* title_key;
};
// The order is that of the cards db::kpis returns: show_figures pairs the two by index, and
// no_file_figures takes index 0 for the lessons card.
constexpr CardSpec KPI_CARDS[] = {{"book-open", "success", "dashboard.kpi.lessons.title"},
                                  {"users", "primary", "dashboard.kpi.teachers.title"},
                                  {"graduation-cap", "accent", "dashboard.kpi.sections.title"},
                                  {"bar-chart", "success", "dashboard.kpi.quality.title"}};
// Shares of the middle area's width for the left column, the health panel and the demos: at 800
// pixels, 300, 300 and 200.
constexpr int COLUMNS[] = {3, 3, 2};

void destroy_children(const tk::Widget& frame) {
  for (const tk::Widget& child : frame.children()) child.destroy();
}

// Joins the texts that decide what a list draws into one comparable text.
void add_part(std::string& key, std::string_view part) {
  key.append(part);
  // The separator keeps the parts apart: "ab" then "c" and "a" then "bc" would otherwise give the
  // same key and hide a change.
  key.push_back('\x1f');
}

// Takes down the rows kept past the first `count`, each with the line beneath it.
template <class Row>
void drop_rows_past(std::vector<Row>& rows, std::size_t count) {
  // Works from the end, so the rows that stay keep their index, which the click and tooltip
  // handlers made in list_row and activity_widgets have captured.
  while (rows.size() > count) {
    Row& last = rows.back();
    // Row 0 is made without a line, so the handle can be empty.
    if (last.line.exists()) last.line.destroy();
    last.row.destroy();
    rows.pop_back();
  }
}

}  // namespace

// The text is set through elided::set_text, and later updates have to go the same way, as
// render_warnings does for its titles. The label packs itself across the parent; a caller that
// wants another side packs it again.
tk::Widget line_label(const tk::Widget& parent, const theme::LabelOptions& look, const std::string& text) {
  tk::Widget label = theme::make_label(parent, look, {{"-anchor", "w"}});
  widgets::elided::make(label);
  widgets::elided::set_text(label, text);
  label.pack({.fill = tk::Fill::X, .anchor = "w"});
  return label;
}

void wrap_to_width(const tk::Widget& container, const tk::Widget& label) {
  tk::Interp& interp = container.interp();
  // The list hangs on the interpreter under the container's path, so calls for the same container
  // share one list and one binding. render_empty_state relies on this: it adds a new hint to the
  // same frame each time it runs, and the hints destroyed before are removed here.
  auto& targets = interp.attribute<WrapTargets>(container.path());
  std::erase_if(targets.labels, [](const auto& entry) { return !entry.first.exists(); });
  targets.labels.emplace_back(label, px(80));
  if (targets.bound) return;
  targets.bound = true;
  const std::string path = container.path();
  container.bind(
      "<Configure>",
      [&interp, path](const tk::Event& event) {
        // Looked up by path at each event and not captured: the entry may be gone, or its labels
        // replaced, since the binding was made.
        auto* found = interp.find_attribute<WrapTargets>(path);
        if (found == nullptr) return;
        auto& labels = found->labels;
        std::erase_if(labels, [](const auto& entry) { return !entry.first.exists(); });
        if (labels.empty()) return;
        // The room inside the container's border and padding, then inside each label's own.
        const tk::Widget box(interp, path);
        const auto edge = [](const tk::Widget& w, const char* padding) {
          return w.pixels(w.cget(padding)) + w.pixels(w.cget("-bd")) + w.pixels(w.cget("-highlightthickness"));
        };
        // For a container 300 wide with a padding of 10 and no border, inner is 280; a label with
        // a padding of 2 then wraps at 276.
        const int inner = event.width - 2 * edge(box, "-padx");
        for (const auto& [target, minimum] : labels) {
          // Below its least width a label keeps its last wrap length, so a container that is not
          // laid out yet does not squeeze the text into a narrow column.
          if (inner < minimum) continue;
          const int wrap = inner - 2 * edge(target, "-padx");
          // Configured on a difference alone, as a new wrap length changes the size the label asks
          // for and can bring on another layout.
          if (wrap != target.pixels(target.cget("-wraplength"))) target.configure("-wraplength", wrap);
        }
      },
      tk::Bind::Add);
}

// Builds the widgets from top to bottom, attaches the solver listeners, draws for the first time
// and then subscribes and binds. The order matters: retranslate reaches the cards, the demos, the
// log and both lists, so they must exist before it runs.
DashboardView::DashboardView(const tk::Widget& parent, pj::Project& project, DashboardDelegate& host)
    : project_(project), host_(host), texts_(db::catalogue_texts()) {
  const int gap = px(8);
  const int half = gap / 2;
  const std::string bg = color("bg");
  view_ = tk::Widget::create(parent, "frame", {{"-bg", bg}});
  // Set before build_health, which sizes the warnings frame from it; activity_row_height_ must
  // likewise be set before build_actions. render_warnings may raise this one later.
  warning_row_height_ = px(46);

  auto size = [this] { return view_size(); };
  // There are three Relayouts so that a resized list frame can recount its own rows without the
  // page's height being fitted again. view_ must exist before them, being their host widget.
  fit_ = std::make_unique<relayout::Relayout>(relayout::widget_host(view_), "dashboard.fit", [this] { fit_now(); }, size);
  activity_fit_ = std::make_unique<relayout::Relayout>(relayout::widget_host(view_), "dashboard.activity",
                                                       [this] { fit_activity(); }, size);
  warnings_fit_ = std::make_unique<relayout::Relayout>(relayout::widget_host(view_), "dashboard.warnings",
                                                       [this] { fit_warnings(); }, size);
  activity_row_height_ = px(42);

  scroll_ = tk::make<widgets::ScrollFrame>(view_);
  scroll_->widget().pack({.fill = tk::Fill::Both, .expand = true});
  page_ = tk::Widget::create(scroll_->body(), "frame", {{"-bg", bg}, {"-padx", px(16)}, {"-pady", px(6)}});
  page_.pack({.fill = tk::Fill::Both, .expand = true});
  page_.grid_columnconfigure(0, {.weight = 1});
  // Row 2, the middle area, takes the page's spare height; the two rows of cards keep the height
  // they ask for.
  page_.grid_rowconfigure(2, {.weight = 1});

  // Figure cards.
  kpi_row_ = tk::Widget::create(page_, "frame", {{"-bg", bg}});
  kpi_row_.grid({.row = 0, .column = 0, .sticky = "ew"});
  for (int column = 0; column < 4; ++column) {
    const CardSpec& spec = KPI_CARDS[column];
    auto card = tk::make<KpiCard>(kpi_row_, spec.icon, color(spec.accent));
    kpi_row_.grid_columnconfigure(column, {.weight = 1, .uniform = "kpi"});
    card->widget().grid({.row = 0, .column = column, .sticky = "nsew", .padx = column == 0 ? tk::Pad(0) : tk::Pad(gap, 0)});
    bind_text(card->title_label, spec.title_key);
    kpis_.push_back(card);
  }

  // Step cards.
  steps_ = tk::Widget::create(page_, "frame", {{"-bg", bg}});
  steps_.grid({.row = 1, .column = 0, .sticky = "ew", .pady = {gap, 0}});
  for (int column = 0; column < static_cast<int>(db::STEPS.size()); ++column) {
    const std::string key(db::STEPS[static_cast<std::size_t>(column)]);
    // key is captured by value, since the loop's own copy is gone by the time of the click. The
    // number on the card starts at 1 while the columns start at 0.
    auto card = tk::make<widgets::StepCard>(steps_, column + 1, [this, key] { run_action(key); });
    steps_.grid_columnconfigure(column, {.weight = 1, .uniform = "step"});
    card->widget().grid({.row = 0, .column = column, .sticky = "nsew", .padx = column == 0 ? tk::Pad(0) : tk::Pad(gap, 0)});
    action_cards_[key] = card;
  }

  // Middle area: left column, health panel, demos panel.
  middle_ = tk::Widget::create(page_, "frame", {{"-bg", bg}});
  middle_.grid({.row = 2, .column = 0, .sticky = "nsew", .pady = {gap, 0}});
  for (int column = 0; column < 3; ++column)
    middle_.grid_columnconfigure(column, {.weight = COLUMNS[column], .uniform = "middle"});
  middle_.grid_rowconfigure(0, {.weight = 1});
  left_ = tk::Widget::create(middle_, "frame", {{"-bg", bg}});
  left_.grid({.row = 0, .column = 0, .sticky = "nsew", .padx = {0, half}});
  left_.grid_columnconfigure(0, {.weight = 1});
  left_.grid_rowconfigure(0, {.weight = 1});
  activity_panel_ = build_actions(left_);
  activity_panel_->widget().grid({.row = 0, .column = 0, .sticky = "nsew"});
  widgets::LogConsole::Options options;
  // Starts at the first line count in LOG_LINES; fit_height later measures the whole set to choose
  // another.
  options.height = db::LOG_LINES[0];
  options.level_label = false;
  options.narrow = true;
  options.stacked = true;
  log_ = tk::make<widgets::LogConsole>(left_, "dashboard.log.title", options);
  log_->widget().grid({.row = 1, .column = 0, .sticky = "ew", .pady = {gap, 0}});
  health_ = build_health(middle_);
  health_->widget().grid({.row = 0, .column = 1, .sticky = "nsew", .padx = {half, half}});
  demos_ = tk::make<DemosPanel>(middle_, [this](const std::string& demo) { host_.open_demo(demo); });
  demos_->widget().grid({.row = 0, .column = 2, .sticky = "nsew", .padx = {half, 0}});

  // Nothing in this class takes the solver listeners back, so they test this token first: alive_
  // dies with the view, the weak pointer expires, and a late event is dropped before this is
  // touched.
  const std::weak_ptr<int> alive = alive_;
  host_.listen_solver(
      [this, alive](const core::solver::SolverEvent& event) {
        if (!alive.expired()) on_solver_log(event);
      },
      [this, alive](const std::optional<SolverProgress>& progress) {
        if (!alive.expired()) on_solver_progress(progress);
      });
  retranslate();
  unsubscribe_ = project_.subscribe([this](const pj::Changes& changes) { on_project(changes); });
  // Both view_ and page_ ask for a fit: the view's height is the room there is, and the page's
  // size follows its content. Map is bound as well, because a hidden page can come back on view
  // without a change of size.
  view_.bind("<Configure>", [this](const tk::Event& e) { on_configure(e); }, tk::Bind::Add);
  page_.bind("<Configure>", [this](const tk::Event& e) { on_configure(e); }, tk::Bind::Add);
  view_.bind("<Map>", [this](const tk::Event& e) { on_configure(e); }, tk::Bind::Add);
}

DashboardView::~DashboardView() {
  // The subscription's callback holds a bare this, so it has to end here; the solver, idle and
  // timer callbacks are covered by alive_ instead.
  if (unsubscribe_) unsubscribe_();
}

const tk::Widget& DashboardView::health_panel() const { return health_->widget(); }
const tk::Widget& DashboardView::activity_panel() const { return activity_panel_->widget(); }

relayout::Size DashboardView::view_size() const { return {view_.width(), view_.height()}; }

// ---- project changes and the solver ------------------------------------------------------------------

const db::ProjectView& DashboardView::project_view() {
  // One snapshot serves the calls made within the same turn: the first reads the project and
  // counts it in views_read_, later ones return the kept copy. The reference is good until
  // project_view_ is reset, by a project change or at the next idle moment, so code that may run
  // into either takes a copy.
  if (!project_view_) {
    project_view_ = db::view_of(project_);
    ++views_read_;
    // A drop still pending from an earlier read covers this one too: on_project can reset the
    // snapshot and read it again before Tk goes idle.
    if (!project_view_drop_.pending())
      project_view_drop_ = view_.interp().after_idle([this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired()) project_view_.reset();
      });
  }
  return *project_view_;
}

void DashboardView::on_project(const pj::Changes& changes) {
  const std::set<std::string> kinds(changes.begin(), changes.end());
  if (pj::only_audit_kept(changes)) {
    // The audit before a run changed nothing: its lines are logged, what is drawn stands.
    const db::LogPlan plan = db::plan_log(kinds, project_view(), logged_);
    for (const auto& line : plan.lines) log_->log(line.key, line.level, line.params);
    logged_ = plan.logged;
    return;
  }
  // The kept snapshot may have been read before this change; without the reset the redraw would
  // show the old state.
  project_view_.reset();
  const db::ProjectView view = project_view();  // a copy: what the redraw calls may change the project
  const db::LogPlan plan = db::plan_log(kinds, view, logged_);
  // Cleared before the plan's lines are written, so that they survive as the first lines of the
  // emptied log. activity_cleared_ goes back to 0, which drops the mark an earlier clear_activity
  // left.
  if (plan.clear) {
    activity_cleared_ = 0;
    warnings_.clear();
    log_->clear();
  }
  for (const auto& line : plan.lines) log_->log(line.key, line.level, line.params);
  logged_ = plan.logged;
  if (!db::redraws_now(host_.current_tab())) {
    // The log lines above are written in either case; the drawing waits for on_show. A stale page
    // does not take the short path below either, as that would leave the earlier changes undrawn.
    stale_ = true;
  } else if (kinds == std::set<std::string>{std::string(pj::SOLVER)} && !stale_) {
    // A run began or ended, and nothing else changed: only what the solving state shows.
    refresh_actions(view);
    demos_->set_enabled(!project_.solving(), core::i18n::t("app.busy_generating"));
  } else {
    redraw(view);
  }
  // At most one timer is pending, however many changes a run reports. make_rows_ahead asks again
  // whether the project is solving, since the run may have ended by the time the timer fires.
  if (project_.solving() && !rows_ahead_.pending())
    rows_ahead_ = view_.interp().after(ROWS_AHEAD_MS, [this, alive = std::weak_ptr<int>(alive_)] {
      if (!alive.expired()) make_rows_ahead();
    });
}

void DashboardView::on_show() {
  // Goes through retranslate and not redraw, so the remembered list texts are dropped and a stale
  // page is drawn from scratch. A page that is up to date costs nothing.
  if (stale_) retranslate();
}

// Brings the step cards up to date when something other than the project has changed. If the page
// is not to be drawn now it is marked stale, and the next on_show redraws everything, not just the
// steps.
void DashboardView::refresh_steps() {
  if (db::redraws_now(host_.current_tab()))
    refresh_actions(project_view());
  else
    stale_ = true;
}

void DashboardView::on_solver_log(const core::solver::SolverEvent& event) {
  if (db::copies_solver_log(event.key)) log_->log(event.key, event.level, event.params);
}

void DashboardView::on_solver_progress(const std::optional<SolverProgress>& progress) {
  widgets::StepCard& card = *action_cards_.at("solve");
  // No progress means there is no run to show, and a trial run is not shown on this card. A card
  // still in its running look is put back; otherwise there is nothing to undo.
  if (!progress || host_.solver_trial()) {
    if (card.running()) {
      // Has to come before refresh_actions, which reads running() into solve_running: in the other
      // order the steps would be computed as if the run went on.
      card.set_running(false);
      refresh_actions(project_view());
    }
    return;
  }
  widgets::elided::set_text(card.title_label,
                            core::i18n::t("dashboard.steps.generating", {{"percent", db::percent(progress->fraction)}}));
  card.stop_button.configure("-text", core::i18n::t("solver_ui.stop"));
  // Read once, so that the progress text and the flag given to the card agree.
  const bool stopping = host_.solver_stopping();
  card.set_running(true, progress->fraction, progress_text(*progress, stopping, true),
                   [this] { host_.stop_solver(); }, !stopping);
}

// ---- steps ---------------------------------------------------------------------------------------------

void DashboardView::perform(db::StepAction action) {
  // Turns an action into a call on the host. The step buttons come here through run_action, the
  // step links and the empty state's guide button directly.
  switch (action) {
    case db::StepAction::NONE: break;
    case db::StepAction::OPEN_DIALOG: host_.open_dialog(); break;
    case db::StepAction::NEW_TIMETABLE: host_.new_timetable(); break;
    case db::StepAction::OFFER_GUIDE:
      // The guide may come after the screen: looked up at the click.
      if (GuideOffer* guide = host_.guide()) guide->offer();
      break;
    case db::StepAction::SHOW_IMPORT_AUDIT: host_.show_import_audit(); break;
    case db::StepAction::RUN_SOLVER: host_.run_solver(); break;
    case db::StepAction::SELECT_MATRIX: host_.select_tab("matrix"); break;
    case db::StepAction::SHOW_SHELF: host_.show_shelf(); break;
  }
}

void DashboardView::run_action(const std::string& step) {
  const bool open = project_.is_open();
  // The status is asked of an open project only; with none, TIMETABLE_NONE is used. The action is
  // worked out at the click, so it follows the project's state at that moment and not at the last
  // redraw.
  perform(db::action_for(step, open, open ? project_.timetable_status() : pj::TIMETABLE_NONE));
}

// Gathers what the project, the host and the solve card know into one input, lets db::steps decide
// and copies its answer to the cards. The action cards must exist by then, since at() throws when
// "solve" is missing.
void DashboardView::refresh_actions(const db::ProjectView& view) {
  db::StepsInput input;
  input.project = view;
  input.missing = host_.needs_file_reason();
  input.blocked = host_.solver_blocked_reason();
  if (project_.is_open()) input.sentence = ui::views::timetable_state::sentence(project_);
  input.empty = ui::views::timetable_state::first_to_enter(project_).value_or("");
  input.empty_short = ui::views::timetable_state::first_to_enter_short(project_).value_or("");
  input.result_unseen = host_.result_unseen();
  input.solve_running = action_cards_.at("solve")->running();
  const auto views = db::steps(input, texts_);
  for (std::size_t i = 0; i < db::STEPS.size(); ++i) {
    const db::StepView& v = views[i];
    // A card left alone keeps the title, tip, state and link it got from the last refresh or from
    // on_solver_progress.
    if (v.left_alone) continue;
    widgets::StepCard& card = *action_cards_.at(std::string(db::STEPS[i]));
    card.set_enabled(v.enabled, v.reason);
    widgets::elided::set_text(card.title_label, v.title);
    card.tip = v.tip;
    card.set_state(v.state, v.subtitle);
    if (i == 1) continue;  // the review card never has a link
    if (v.link.empty()) {
      card.set_link();
    } else {
      // Copied out of v, which belongs to the local list of views and is gone when the link is
      // clicked.
      const db::StepAction action = v.link_action;
      card.set_link(v.link, [this, action] { perform(action); }, v.generate);
    }
  }
}

// ---- the redraw ----------------------------------------------------------------------------------------

void DashboardView::retranslate() {
  // Drawn anew whole, the lists included.
  warnings_shown_.clear();
  // With these texts emptied, the comparisons in the render functions cannot match, so the rows
  // are made again even where they would read the same.
  activity_shown_.clear();
  list_look_.clear();
  activity_look_.clear();
  project_view_.reset();
  const db::ProjectView view = project_view();
  redraw(view);
}

// The steps come before the project check, as they are shown with no file as well. no_file_figures
// finishes the page by itself, lists and log included, hence the early return. With a timetable,
// health_figures must run before render_warnings, because it stores the warnings that
// render_warnings lists.
void DashboardView::redraw(const db::ProjectView& view) {
  ++redraws_;
  Translatable::retranslate();
  stale_ = false;
  refresh_actions(view);
  demos_->retranslate();
  demos_->set_enabled(!project_.solving(), core::i18n::t("app.busy_generating"));
  // New texts can change the height the page asks for, so the log's share of it is fitted again.
  fit_->request();
  if (!project_.is_open()) {
    no_file_figures();
    return;
  }
  show_figures(view);
  if (!project_.has_timetable()) {
    // render_warnings below then comes to render_free_periods a second time. If there are rows,
    // the remembered text matches by then and just the heading is set again.
    no_timetable_health();
  } else {
    health_figures(view);
  }
  render_activity();
  render_warnings();
  log_->retranslate();
}

// Accent, link and progress are applied when the view gives them; otherwise the card keeps those
// of the previous draw. An empty caption colour is passed on as an empty text and not looked up in
// the palette.
void DashboardView::show_figures(const db::ProjectView& view) {
  const auto cards = db::kpis(view, texts_);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const db::KpiView& k = cards[i];
    KpiCard& card = *kpis_[i];
    card.set_value(k.value);
    card.set_caption(k.caption, k.caption_color.empty() ? std::string() : color(k.caption_color), k.short_caption,
                     k.caption_break);
    if (k.accent) card.set_accent(color(*k.accent));
    if (k.link) card.set_link(*k.link, [this] { host_.show_shelf(); });
    if (k.progress_set) card.set_progress(k.progress);
  }
}

void DashboardView::no_file_figures() {
  // A default ProjectView goes through the same db::kpis as an open project, so the texts for no
  // file need no rules of their own here.
  const auto cards = db::kpis(db::ProjectView{}, texts_);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    KpiCard& card = *kpis_[i];
    card.set_value(cards[i].value);
    card.set_caption(cards[i].caption);
    card.set_progress(std::nullopt);
  }
  // show_figures sets an accent and a link when it is given one, so whatever the closed project
  // left on the first card is put back here.
  kpis_[0]->set_accent(color("success"));
  kpis_[0]->set_link("");
  no_timetable_health();
  render_activity();
  render_warnings();
  log_->retranslate();
}

// ---- the health panel ----------------------------------------------------------------------------------

std::shared_ptr<widgets::SectionPanel> DashboardView::build_health(const tk::Widget& parent) {
  // Packs the donut and the counters on top, the heading under them and the row frame last, so
  // that the rows get the height that remains. The heading and the row frame serve two lists: the
  // warnings of a timetable and, without a timetable, the free periods.
  const std::string surface = color("surface");
  const std::string alt = color("surface_alt");
  auto panel = tk::make<widgets::SectionPanel>(parent, "bar-chart");
  bind_text(panel->title_label(), "dashboard.health.title");
  bind_text(panel->subtitle_label(), "dashboard.health.subtitle");
  tk::Widget body = tk::Widget::create(panel->body(), "frame", {{"-bg", surface}, {"-padx", px(14)}, {"-pady", px(6)}});
  body.pack({.fill = tk::Fill::Both, .expand = true});
  tk::Widget top = tk::Widget::create(body, "frame", {{"-bg", surface}});
  top.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  donut_ = tk::make<widgets::DonutChart>(top, 112, 15);
  donut_->widget().pack({.side = tk::Side::Left, .padx = {px(2), px(14)}, .anchor = "n"});
  tk::Widget counters = tk::Widget::create(top, "frame", {{"-bg", surface}});
  counters.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  counters.grid_columnconfigure(0, {.weight = 1});
  std::tie(conflict_value_, conflict_dot_) =
      counter_row(counters, 0, "dashboard.health.conflicts", "dashboard.health.conflicts_hint");
  std::tie(soft_value_, soft_dot_) = counter_row(counters, 1, "dashboard.health.soft", "dashboard.health.soft_hint");

  warn_head_ = tk::Widget::create(body, "frame", {{"-bg", alt}, {"-padx", px(10)}, {"-pady", px(6)}});
  warn_head_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {px(8), 0}});
  // Kept in a member, as the label below is given the image's name and not the image itself.
  warn_icon_ = icons::icon("alert-triangle", 18, color("warning"));
  warn_icon_label_ = tk::Widget::create(warn_head_, "label", {{"-image", warn_icon_.name()}, {"-bg", alt}, {"-bd", 0}});
  warn_icon_label_.pack({.side = tk::Side::Left, .padx = {0, px(8)}});
  warn_title_ = theme::make_label(warn_head_, {.role = "body_bold", .color = color("warning"), .bg = alt},
                                  {{"-text", core::i18n::t("dashboard.health.warnings_title")}});
  warn_title_.pack({.side = tk::Side::Left});
  warn_count_ = theme::make_label(warn_head_, {.role = "small", .color = color("warning"), .bg = alt});
  warn_count_.pack({.side = tk::Side::Right});
  warnings_frame_ =
      tk::Widget::create(body, "frame", {{"-bg", surface}, {"-height", db::WARNING_ROWS * warning_row_height_}});
  // The frame keeps its own height whatever is packed into it. With propagation on, the number of
  // rows would set the height while the height sets the number of rows.
  warnings_frame_.pack_propagate(false);
  warnings_frame_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  warnings_frame_.bind(
      "<Configure>",
      [this](const tk::Event& e) {
        if (e.widget == warnings_frame_.path()) warnings_fit_->request();
      },
      tk::Bind::Add);
  return panel;
}

// Returns the figure label and the dot's canvas, which the health functions fill later. The number
// given as column is used as the grid row: the counters stand one above the other, 0 at the top
// and 1 below it, px(6) apart.
std::pair<tk::Widget, tk::Canvas> DashboardView::counter_row(const tk::Widget& parent, int column,
                                                             const std::string& title_key, const std::string& hint_key) {
  const std::string surface = color("surface");
  tk::Widget card = theme::make_panel(parent, surface);
  card.grid({.row = column, .column = 0, .sticky = "nsew", .pady = column != 0 ? tk::Pad(px(6), 0) : tk::Pad(0, 0)});
  tk::Widget row = tk::Widget::create(card, "frame", {{"-bg", surface}, {"-padx", px(10)}, {"-pady", px(4)}});
  row.pack({.fill = tk::Fill::X});
  const int d = px(12);
  tk::Canvas dot = tk::Canvas::create(row, {{"-width", d}, {"-height", d}, {"-bg", surface}, {"-bd", 0}, {"-highlightthickness", 0}});
  // Drawn without a fill, so the dot cannot be seen until health_figures or no_timetable_health
  // colours it by its tag. With d = 12 the corners are 0 and 11, the first and the last pixel.
  dot.create_oval(0, 0, d - 1, d - 1, {{"-width", 0}, {"-fill", ""}}, {tk::Tag("dot")});
  dot.pack({.side = tk::Side::Left});
  // Wide enough for four digits: a large school can count hundreds of warnings.
  tk::Widget figure = theme::make_label(row, {.role = "kpi", .bg = surface}, {{"-width", 4}, {"-anchor", "e"}});
  figure.pack({.side = tk::Side::Left, .padx = px(4)});
  tk::Widget texts = tk::Widget::create(row, "frame", {{"-bg", surface}});
  texts.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  tk::Widget title = theme::make_label(texts, {.role = "body_bold", .bg = surface}, {{"-anchor", "w"}, {"-justify", "left"}});
  bind_text(title, title_key);
  title.pack({.fill = tk::Fill::X, .anchor = "w"});
  wrap_to_width(texts, title);
  tk::Widget hint = theme::make_label(texts, {.role = "small", .color = color("text_muted"), .bg = surface},
                                      {{"-anchor", "w"}, {"-justify", "left"}});
  bind_text(hint, hint_key);
  hint.pack({.fill = tk::Fill::X, .anchor = "w"});
  wrap_to_width(texts, hint);
  return {figure, dot};
}

void DashboardView::show_warn_head() {
  // A heading that is already packed is left alone. Otherwise it must name warnings_frame_ as its
  // successor, since a plain pack would add it at the end, below the rows.
  if (warn_head_.managed()) return;
  warn_head_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {px(8), 0}, .before = &warnings_frame_});
}

void DashboardView::health_figures(const db::ProjectView& view) {
  // Kept for render_warnings, which also runs from fit_warnings, where no view is at hand.
  warnings_ = view.warnings_list;
  const db::Health h = db::health(view, warning_capacity_, texts_);
  if (h.heading.empty())
    warn_head_.pack_forget();
  else
    show_warn_head();
  conflict_value_.configure("-text", h.conflicts);
  conflict_dot_.itemconfigure(tk::Tag("dot"), {{"-fill", color(h.conflict_dot)}});
  soft_value_.configure("-text", h.soft);
  soft_dot_.itemconfigure(tk::Tag("dot"), {{"-fill", color(h.soft_dot)}});
  donut_->set_segments(h.segments);
  donut_->set_center(h.center_value, h.center_caption, color(h.center_color));
}

// Serves a project without a timetable as well as no project at all: the figures come from an
// empty view in both cases.
void DashboardView::no_timetable_health() {
  const db::Health h = db::health(db::ProjectView{}, warning_capacity_, texts_);
  warnings_.clear();
  conflict_value_.configure("-text", h.conflicts);
  conflict_dot_.itemconfigure(tk::Tag("dot"), {{"-fill", color(h.conflict_dot)}});
  soft_value_.configure("-text", h.soft);
  soft_dot_.itemconfigure(tk::Tag("dot"), {{"-fill", color(h.soft_dot)}});
  donut_->set_segments({});
  donut_->set_center(h.center_value, h.center_caption, color(h.center_color));
  // Unpacked first; render_free_periods packs the heading again if it has free periods to list,
  // and with none it stays away.
  warn_head_.pack_forget();
  render_free_periods();
}

void DashboardView::fit_warnings() {
  // An unmapped frame has no settled height to count rows from, so the capacity stays as it was.
  if (!warnings_frame_.ismapped()) return;
  const std::int64_t fits = db::capacity(warnings_frame_.height(), warning_row_height_);
  // This also ends the calls back and forth with render_warnings: that function comes here after
  // finding a taller row, and draws a second time just when the new row height changes the count.
  if (fits == warning_capacity_) return;
  warning_capacity_ = fits;
  render_warnings();
}

std::string DashboardView::warnings_look() const {
  // Collects what is fixed into a row when it is made: the scale, seen in what px(100) gives, the
  // colours, and the texts of link and tag. When one of them changes, new texts alone would not
  // bring a kept row up to date, so keep_list_rows makes the rows anew. Anything else that
  // list_row fixes at creation belongs here too.
  std::string look = "warnings" + std::to_string(px(100));
  for (const std::string& part : {color("surface"), color("primary"), color("danger"), color("surface_alt"),
                                  color("text_muted"), core::i18n::t("dashboard.health.resolve"),
                                  core::i18n::t("dashboard.health.conflict_tag")})
    add_part(look, part);
  return look;
}

void DashboardView::make_rows_ahead() {
  // Only for a screen on view, whose windows Tk makes at once.
  if (!project_.solving() || !view_.ismapped()) return;
  // A warnings list that holds nothing yet.
  if (list_rows_.empty() && warnings_frame_.ismapped()) {
    // A count of 0 makes no rows yet but sets the look and the kind, by which render_warnings
    // later keeps these rows and does not destroy them. Rows it has no use for are dropped by its
    // own call of keep_list_rows.
    keep_list_rows(ListKind::WARNINGS, warnings_look(), 0);
    // Made with show false, a row has no line, no link text and no place in the tab order, so it
    // looks like empty surface until list_row is asked to show it.
    for (std::int64_t i = 0; i < warning_capacity_; ++i) list_row(static_cast<std::size_t>(i), false);
  }
  // The run's entry takes a row of its own while the activity list has room for one more.
  if (!activity_rows_.empty() && static_cast<std::int64_t>(activity_rows_.size()) < activity_capacity_ &&
      activity_rows_.back().shown)
    activity_widgets(activity_rows_.size(), false);
}

void DashboardView::render_warnings() {
  if (!project_.is_open() || !project_.has_timetable()) {
    render_free_periods();
    return;
  }
  // The rows of the warnings kept by the last redraw.
  db::ProjectView listed;
  // Of this view just the warnings list is real, so the heading, the count and the rows are taken
  // from h and its other figures are left unused.
  listed.open = true;
  listed.placed_blocks = 1;
  listed.warnings_list = warnings_;
  const db::Health h = db::health(listed, warning_capacity_, texts_);
  warn_title_.configure("-text", h.heading);
  warn_count_.configure("-text", h.count);
  const std::string look = warnings_look();
  std::string shown = look;
  // The warning's ids go in although no label shows them: a row that reads the same but leads to
  // another period still has to refill row_warnings_.
  for (const db::HealthRow& r : h.rows) {
    for (const std::string& part : {std::to_string(r.number), color(r.tone), std::string(r.conflict ? "c" : "-"), r.title,
                                    r.detail, r.warning.kind, r.warning.teacher_id, r.warning.day, r.warning.period_id})
      add_part(shown, part);
  }
  if (shown == warnings_shown_) return;
  // Set before the rows are drawn, since fit_warnings at the end may call this function again, and
  // that call compares with it.
  warnings_shown_ = std::move(shown);
  keep_list_rows(ListKind::WARNINGS, look, h.rows.size());
  row_warnings_.clear();
  // Same order as the drawn rows, so on_row_link can use its row index here.
  for (const db::HealthRow& r : h.rows) row_warnings_.push_back(r.warning);
  int tallest = 0;
  for (std::size_t i = 0; i < h.rows.size(); ++i) {
    const db::HealthRow& r = h.rows[i];
    ListRow& row = list_row(i);
    row.number.configure({{"-fg", color(r.tone)}, {"-text", std::to_string(r.number)}});
    // A kept row may have held a conflict before, or none, so the tag is made when needed and
    // destroyed when not.
    if (r.conflict && !row.tag.exists()) {
      row.tag = theme::make_label(row.title.parent(), {.role = "small", .color = color("danger"), .bg = color("surface_alt")},
                                  {{"-padx", px(6)}, {"-pady", px(1)}, {"-text", core::i18n::t("dashboard.health.conflict_tag")}});
      // Packed ahead of the title, which fills and expands: the packer serves widgets in order,
      // and behind the title the tag would get whatever was left.
      row.tag.pack({.side = tk::Side::Right, .padx = px(8), .before = &row.title});
    } else if (!r.conflict && row.tag.exists()) {
      row.tag.destroy();
    }
    widgets::elided::set_text(row.title, r.title);
    // Measured on one line, as a new label asks before its container's width wraps it.
    const tk::Obj wrap = row.detail.cget("-wraplength");
    // Without a wrap length the detail asks for the height of its unwrapped text, so a narrow
    // panel does not make the rows count as taller. The old wrap length is put back right after.
    row.detail.configure({{"-wraplength", 0}, {"-text", r.detail}});
    const int detail_height = row.detail.reqheight();
    row.detail.configure("-wraplength", wrap);
    // The row with its padding and the line above it.
    tallest = std::max(tallest, 2 * px(5) + row.title.reqheight() + detail_height + 1);
  }
  // Rows taller than foreseen (larger fonts) leave fewer of them room.
  if (tallest > warning_row_height_) {
    // Unscaled, a title of 20 and a detail of 16 give 10 + 20 + 16 + 1 = 47, more than the
    // starting 46: the height becomes 47 and the rows are counted again. That call may drop rows,
    // so no row reference may be used after it.
    warning_row_height_ = tallest;
    fit_warnings();
  }
}

// Destroys whatever the frame holds and forgets the rows with it. warnings_shown_ is left to the
// callers: on the way through keep_list_rows it already holds the text of the list about to be
// drawn, while a caller that leaves the list empty clears it itself.
void DashboardView::clear_list_rows() {
  destroy_children(warnings_frame_);
  list_rows_.clear();
  list_kind_ = ListKind::NONE;
  list_look_.clear();
}

// Prepares the kept rows for the next list. A new look throws them all away; with the same look,
// going from 5 rows to 3 destroys rows 3 and 4 and leaves 0 to 2 to be given new texts. The
// warnings and the free periods never share a look, since their looks begin with different words.
void DashboardView::keep_list_rows(ListKind kind, const std::string& look, std::size_t count) {
  if (look != list_look_) {
    clear_list_rows();
    list_look_ = look;
  }
  drop_rows_past(list_rows_, count);
  if (kind != list_kind_) {
    for (ListRow& row : list_rows_) {
      if (row.inner.exists()) row.inner.destroy();
      row.inner = row.tag = row.title = row.detail = tk::Widget();
    }
    list_kind_ = kind;
  }
}

// Returns the row at index, making it if it is the next one. Ask for indices in rising order
// without gaps, because a new row is appended whatever the index says. The reference points into a
// vector and is good until another row is added.
DashboardView::ListRow& DashboardView::list_row(std::size_t index, bool show) {
  const std::string surface = color("surface");
  if (index >= list_rows_.size()) {
    ListRow row;
    if (index > 0) {
      row.line = theme::make_line(warnings_frame_);
      if (show) row.line.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
    }
    row.shown = show;
    row.row = tk::Widget::create(warnings_frame_, "frame", {{"-bg", surface}, {"-pady", px(5)}});
    row.row.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
    row.number = theme::make_label(row.row, {.role = "body_bold", .bg = surface}, {{"-width", 3}});
    row.number.pack({.side = tk::Side::Left});
    row.link = theme::make_label(row.row, {.role = "small", .color = color("primary"), .bg = surface}, {{"-cursor", "hand2"}});
    row.link.pack({.side = tk::Side::Right, .padx = {px(10), 0}, .anchor = "n"});
    // The index is captured and not the content, so a reused row acts on what row_warnings_ or
    // row_sections_ holds at the click. It stays right because single rows are added and removed
    // at the end.
    row.link.bind("<Button-1>", [this, index](const tk::Event&) { on_row_link(index); });
    widgets::make_tab_stop(row.link, surface, [this, index] { on_row_link(index); });
    list_rows_.push_back(std::move(row));
  }
  ListRow& row = list_rows_[index];
  const bool warnings = list_kind_ == ListKind::WARNINGS;
  const auto link_text = [&] { return core::i18n::t(warnings ? "dashboard.health.resolve" : "dashboard.free.see"); };
  // First real use of a row made ahead: its line goes in directly above it, and its link gets a
  // text and joins the tab order.
  if (show && !row.shown) {
    row.shown = true;
    if (row.line.exists()) row.line.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .before = &row.row});
    if (row.inner.exists()) row.link.configure({{"-text", link_text()}, {"-takefocus", 1}});
  }
  // A kept row is complete; the caller fills in the new texts.
  if (row.inner.exists()) return row;
  // A blank row made ahead has no link to reach.
  row.link.configure({{"-text", show ? link_text() : std::string()}, {"-takefocus", show ? 1 : 0}});
  row.inner = tk::Widget::create(row.row, "frame", {{"-bg", surface}});
  row.inner.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  if (warnings) {
    tk::Widget head = tk::Widget::create(row.inner, "frame", {{"-bg", surface}});
    head.pack({.fill = tk::Fill::X, .anchor = "w"});
    row.title = line_label(head, {.role = "body_bold", .bg = surface}, "");
    // line_label has packed the title already. Packing it again moves it to the left side and
    // leaves the right one for the conflict tag.
    row.title.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  } else {
    row.title = theme::make_label(row.inner, {.role = "body_bold", .bg = surface}, {{"-anchor", "w"}});
    row.title.pack({.anchor = "w"});
  }
  row.detail = theme::make_label(row.inner, {.role = "small", .color = color("text_muted"), .bg = surface},
                                 {{"-anchor", "w"}, {"-justify", "left"}});
  row.detail.pack({.fill = tk::Fill::X, .anchor = "w"});
  wrap_to_width(row.inner, row.detail);
  return row;
}

void DashboardView::on_row_link(std::size_t index) {
  if (index >= list_rows_.size() || !list_rows_[index].shown) return;  // a blank row made ahead
  // Copied: the answer may redraw the list.
  if (list_kind_ == ListKind::WARNINGS && index < row_warnings_.size()) {
    const core::timetable_view::GapWarning warning = row_warnings_[index];
    resolve(warning);
  } else if (list_kind_ == ListKind::FREE && index < row_sections_.size()) {
    const std::string section = row_sections_[index];
    host_.show_entity("grades_classes", section);
  }
}

// A gap of the section kind opens the matrix by grade, one of any other kind by teacher; the id
// passed on is teacher_id in both cases.
void DashboardView::resolve(const core::timetable_view::GapWarning& warning) {
  const std::string view = warning.kind == core::constraints::GAPS_SECTION ? "by_grade" : "by_teacher";
  host_.show_in_matrix(view, warning.teacher_id, warning.day, warning.period_id);
}

// Lists the free periods in the frame, rows and heading that the warnings use, for a project that
// has no timetable. It shares warnings_shown_ with render_warnings too, so a switch between the
// two lists is seen as a change.
void DashboardView::render_free_periods() {
  if (!project_.is_open() || project_.data() == nullptr) {
    clear_list_rows();
    // The remembered text goes with the rows: left in place, it would match when the same list
    // comes back, and nothing would be drawn.
    warnings_shown_.clear();
    return;
  }
  const db::FreeList free = db::free_rows(project_.data(), warning_capacity_, texts_);
  if (free.total == 0) {
    clear_list_rows();
    warnings_shown_.clear();
    return;
  }
  const std::string surface = color("surface");
  std::string look = "free" + std::to_string(px(100));
  for (const std::string& part : {surface, color("warning"), color("primary"), color("text_muted"),
                                  core::i18n::t("dashboard.free.see")})
    add_part(look, part);
  std::string shown = look;
  // The section id is part of the text because the row's link needs it: two sections with the same
  // title and hint are still different rows.
  for (const db::FreeRow& r : free.rows)
    for (const std::string& part : {std::to_string(r.position), r.section_id, r.title, r.hint}) add_part(shown, part);
  if (shown != warnings_shown_) {
    warnings_shown_ = std::move(shown);
    keep_list_rows(ListKind::FREE, look, free.rows.size());
    draw_free_rows(free);
  }
  warn_title_.configure("-text", free.heading);
  warn_count_.configure("-text", free.count);
  // Packed outside the comparison above, since no_timetable_health unpacks the heading even when
  // the rows have not changed.
  warn_head_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {px(8), 0}, .before = &warnings_frame_});
}

void DashboardView::draw_free_rows(const db::FreeList& free) {
  // The section ids are kept in row order, so the link of row i finds its section at index i.
  row_sections_.clear();
  for (const db::FreeRow& r : free.rows) row_sections_.push_back(r.section_id);
  for (std::size_t i = 0; i < free.rows.size(); ++i) {
    const db::FreeRow& r = free.rows[i];
    ListRow& row = list_row(i);
    row.number.configure({{"-fg", color("warning")}, {"-text", std::to_string(r.position)}});
    row.title.configure("-text", r.title);
    row.detail.configure("-text", r.hint);
  }
}

// ---- the activity panel --------------------------------------------------------------------------------

std::shared_ptr<widgets::SectionPanel> DashboardView::build_actions(const tk::Widget& parent) {
  // Builds the panel with its clear link and an empty frame; the entries, the notice or the empty
  // state are put into that frame by render_activity.
  const std::string surface = color("surface");
  auto panel = tk::make<widgets::SectionPanel>(parent, "zap");
  bind_text(panel->title_label(), "dashboard.actions.title");
  bind_text(panel->subtitle_label(), "dashboard.actions.subtitle");
  clear_link_ = theme::make_label(panel->actions(), {.role = "small", .color = color("text_muted"), .bg = surface},
                                  {{"-cursor", "hand2"}});
  clear_link_.pack({.side = tk::Side::Right});
  // The mouse and the keyboard are wired separately to the same action: the click here, the tab
  // stop below.
  clear_link_.bind("<Button-1>", [this](const tk::Event&) { clear_activity(); });
  widgets::make_tab_stop(clear_link_, surface, [this] { clear_activity(); });
  bind_text(clear_link_, "dashboard.activity.clear");
  // The px(8) added to the height of the rows is the frame's own padding, px(4) above and below.
  // render_activity takes it off again to get the room for the entries.
  activity_frame_ = tk::Widget::create(panel->body(), "frame",
                                       {{"-bg", surface},
                                        {"-padx", px(14)},
                                        {"-pady", px(4)},
                                        {"-height", db::ACTIVITY_ROWS * activity_row_height_ + px(8)}});
  activity_frame_.pack_propagate(false);
  activity_frame_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  activity_frame_.bind(
      "<Configure>",
      [this](const tk::Event& e) {
        if (e.widget == activity_frame_.path()) activity_fit_->request();
      },
      tk::Bind::Add);
  return panel;
}

void DashboardView::fit_activity() {
  if (!activity_frame_.ismapped()) return;
  const std::int64_t fits = db::activity_capacity(activity_frame_.height(), px(8), activity_row_height_);
  // The entries wrap at the frame's width; the empty state's hint follows it by itself.
  if (fits == activity_capacity_ && (!project_.is_open() || activity_frame_.width() == activity_width_)) return;
  activity_capacity_ = fits;
  render_activity();
}

void DashboardView::clear_activity() {
  // The project's entries stay as they are. What is kept is a mark taken from the present list,
  // which visible_activity is given from now on.
  activity_cleared_ = db::clear_mark(project_.activity());
  render_activity();
}

void DashboardView::render_activity() {
  // With no project the frame asks for the room its texts and buttons take (a hint wrapped on
  // more lines at a narrow width); the entries fill as many rows as its fixed height holds.
  const bool empty = !project_.is_open();
  if (empty) {
    // The empty state has no comparison of its own: it is taken down and made again at each call.
    // activity_shown_ is emptied so that the entries are drawn when a project opens.
    clear_activity_rows();
    activity_shown_.clear();
    activity_frame_.pack_propagate(true);
    render_empty_state();
    return;
  }
  const std::string surface = color("surface");
  const std::string muted = color("text_muted");
  const auto visible = db::visible_activity(project_.activity(), activity_cleared_);
  const std::size_t shown = std::min<std::size_t>(visible.size(), static_cast<std::size_t>(activity_capacity_));
  std::string look = "activity" + std::to_string(px(100));
  for (const std::string& part : {surface, muted, core::i18n::t("dashboard.activity.empty")}) add_part(look, part);
  std::string drawn = look;
  std::vector<db::ActivityRow> rows;
  // With 10 visible entries and a capacity of 6, the loop starts at 10 - 6 = 4 and takes 4 to 9,
  // the end of the list.
  for (std::size_t i = visible.size() - shown; i < visible.size(); ++i) {
    rows.push_back(db::activity_row(visible[i], texts_));
    const db::ActivityRow& r = rows.back();
    // The dash marks an entry without a detail line, which is not the same as a detail with an
    // empty text: the latter still gets its second label.
    for (const std::string& part : {r.time, r.tooltip, r.icon, r.chip, color(r.chip_color), r.text,
                                    visible[i].detail_key.empty() ? std::string("-") : r.detail})
      add_part(drawn, part);
  }
  activity_frame_.pack_propagate(false);
  // Back to the fixed height (the frame keeps the height its content last asked for).
  activity_frame_.configure("-height", db::ACTIVITY_ROWS * activity_row_height_ + px(8));
  // The entries' texts wrap at the frame's width: another width draws them again.
  activity_width_ = activity_frame_.width();
  add_part(drawn, std::to_string(activity_width_));
  if (drawn == activity_shown_) return;
  activity_shown_ = std::move(drawn);
  if (visible.empty()) {
    // No rows are kept beside the notice. The next entry therefore finds activity_rows_ empty, and
    // the clearing done there takes the notice down too; make_rows_ahead adds nothing below it for
    // the same reason.
    clear_activity_rows();
    theme::make_label(activity_frame_, {.role = "body", .color = muted, .bg = surface},
                      {{"-text", core::i18n::t("dashboard.activity.empty")}})
        .pack({.pady = px(8), .anchor = "w"});
    return;
  }
  // The rows drawn last are given their new texts; a new look, or the empty notice, makes them anew.
  if (look != activity_look_ || activity_rows_.empty()) {
    clear_activity_rows();
    activity_look_ = look;
  }
  // An entry's sentence (the file it names) is read whole: it wraps onto more lines in its row, and
  // the oldest entries make room for the lines it takes beyond the one a row is made for.
  const int room = activity_frame_.height() - px(8);
  const tk::Font bold = theme::font("body_bold");
  const int line = std::max(1, bold.metrics().linespace);
  // Draws count entries, measures them and gives up the oldest until the rest fit. With a room of
  // 252, rows of 42 and lines of 18, six entries of which the newest takes two lines need 6 * 42 +
  // 18 = 270, so the loop runs again with five: 5 * 42 + 18 = 228 fits.
  for (std::size_t count = shown;; --count) {
    drop_rows_past(activity_rows_, count);
    // Holds the same entries as the rows, so the tooltip attached in activity_widgets finds its
    // entry by row index.
    activity_entries_.assign(visible.end() - static_cast<std::ptrdiff_t>(count), visible.end());
    int needed = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // rows holds all the entries first considered: with shown 6 and count 5, row 0 takes
      // rows[1], the oldest one still drawn.
      const db::ActivityRow& r = rows[shown - count + i];
      ActivityWidgets& row = activity_widgets(i);
      row.time.configure("-text", r.time);
      const tk::Photo icon = icons::icon(r.icon, 18, muted);
      row.icon.configure("-image", icon.name());
      const std::string level = color(r.chip_color);
      row.chip.configure({{"-text", r.chip}, {"-fg", level}, {"-highlightbackground", level}, {"-highlightcolor", level}});
      // The room beside the time, the icon with its padding and the chip.
      const int text_room = activity_width_ - 2 * px(14) - row.time.reqwidth() - row.icon.reqwidth() - 2 * px(12) -
                            row.chip.reqwidth();
      // Unscaled, at a width of 500 with a time of 40, an icon of 18 and a chip of 80, the text
      // gets 500 - 28 - 40 - 18 - 24 - 80 = 310. Tk reports a width of 1 before the first layout;
      // then, or with hardly any room left, the text is not wrapped at all.
      if (activity_width_ > 1 && text_room > px(40)) {
        theme::wrap_to(row.text, text_room);
        const int wrap = row.text.pixels(row.text.cget("-wraplength"));
        // Words are measured in body_bold, the font the label is made with; measured in another
        // font they would be broken at the wrong place.
        row.text.configure("-text", widgets::break_long_words(
                                         r.text, [&bold](std::string_view part) { return bold.measure(part); }, wrap));
      } else {
        row.text.configure({{"-wraplength", 0}, {"-text", r.text}});
      }
      // A kept row may have served an entry with a detail line or one without, so the label is
      // removed, refilled or made to match.
      if (activity_entries_[i].detail_key.empty()) {
        if (row.detail.exists()) row.detail.destroy();
      } else if (row.detail.exists()) {
        widgets::elided::set_text(row.detail, r.detail);
      } else {
        row.detail = line_label(row.box, {.role = "small", .color = muted, .bg = surface}, r.detail);
      }
      // The division drops the little the label adds around its text: with lines of 18, a height
      // of 20 counts as one line and 38 as two.
      const int lines = std::max(1, row.text.reqheight() / line);
      needed += activity_row_height_ + (lines - 1) * line;
    }
    // The last entry stays even if it is too tall. The test also ends the loop at a count of 0,
    // before --count could wrap round, and at a width not laid out yet, where the measured heights
    // say nothing.
    if (count <= 1 || activity_width_ <= 1 || needed <= room) break;
  }
}

// Takes down whatever the frame holds, be it entries, the notice or the empty state. Clearing the
// look makes the next draw with entries start from new rows. activity_shown_ is left to
// render_activity, which has set it by then or clears it itself.
void DashboardView::clear_activity_rows() {
  destroy_children(activity_frame_);
  activity_rows_.clear();
  activity_entries_.clear();
  activity_look_.clear();
}

// Like list_row, appends when the index is not there yet, expects no gaps, and returns a reference
// that is good until the next append. make_rows_ahead asks for the index just past the end with
// show false, which leaves out the line; the first real use packs that line above the row.
DashboardView::ActivityWidgets& DashboardView::activity_widgets(std::size_t index, bool show) {
  if (index < activity_rows_.size()) {
    ActivityWidgets& kept = activity_rows_[index];
    if (show && !kept.shown) {
      kept.shown = true;
      if (kept.line.exists()) kept.line.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .before = &kept.row});
    }
    return kept;
  }
  const std::string surface = color("surface");
  const std::string muted = color("text_muted");
  ActivityWidgets row;
  if (index > 0) {
    row.line = theme::make_line(activity_frame_);
    if (show) row.line.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  }
  row.shown = show;
  row.row = tk::Widget::create(activity_frame_, "frame", {{"-bg", surface}, {"-pady", px(3)}});
  row.row.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  row.time = theme::make_label(row.row, {.role = "small", .color = muted, .bg = surface});
  row.time.pack({.side = tk::Side::Left});
  // Reads the entry that is in this row when the callback runs, so a reused row needs no new
  // tooltip. A row made ahead has no entry and gives an empty text.
  widgets::attach(row.time, [this, index] {
    return index < activity_entries_.size() ? db::activity_row(activity_entries_[index], texts_).tooltip : std::string();
  });
  row.icon = tk::Widget::create(row.row, "label", {{"-bg", surface}, {"-bd", 0}});
  row.icon.pack({.side = tk::Side::Left, .padx = px(12)});
  // Its outline takes the entry's colour when drawn; until then a row made ahead shows nothing.
  row.chip = tk::Widget::create(row.row, "label",
                                {{"-font", theme::font("small").name()},
                                 {"-bg", surface},
                                 {"-bd", 0},
                                 {"-highlightthickness", 1},
                                 {"-highlightbackground", surface},
                                 {"-highlightcolor", surface},
                                 {"-padx", px(10)},
                                 {"-pady", px(2)}});
  row.chip.pack({.side = tk::Side::Right});
  row.box = tk::Widget::create(row.row, "frame", {{"-bg", surface}});
  row.box.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  // Wrapped at the row's room by render_activity.
  row.text = theme::make_label(row.box, {.role = "body_bold", .bg = surface}, {{"-anchor", "w"}, {"-justify", "left"}});
  row.text.pack({.fill = tk::Fill::X, .anchor = "w"});
  activity_rows_.push_back(std::move(row));
  return activity_rows_.back();
}

// Expects an empty frame with propagation on, as render_activity leaves it, so that the frame
// takes the height of what is packed here.
void DashboardView::render_empty_state() {
  const std::string surface = color("surface");
  tk::Widget head = tk::Widget::create(activity_frame_, "frame", {{"-bg", surface}});
  head.pack({.fill = tk::Fill::X, .pady = {px(6), 0}, .anchor = "w"});
  theme::make_label(head, {.role = "body_bold", .bg = surface}, {{"-anchor", "w"}, {"-text", core::i18n::t("dashboard.empty.title")}})
      .pack({.side = tk::Side::Left});
  tk::Widget hint = theme::make_label(activity_frame_, {.role = "small", .color = color("text_muted"), .bg = surface},
                                      {{"-anchor", "w"},
                                       {"-justify", "left"},
                                       {"-text", core::i18n::t("dashboard.empty.hint")},
                                       {"-wraplength", db::hint_wrap(activity_frame_.width())}});
  hint.pack({.fill = tk::Fill::X, .anchor = "w"});
  // Follows the frame's width from here on; the wrap length given at creation serves until the
  // next Configure event.
  wrap_to_width(activity_frame_, hint);
  tk::Widget buttons = tk::Widget::create(activity_frame_, "frame", {{"-bg", surface}});
  buttons.pack({.pady = {px(8), 0}, .anchor = "w"});
  // Each of these may open a project, whose redraw destroys the button: nothing is touched after.
  tk::Widget open = theme_layer::themed(buttons, "ttk::button", "primary", {{"-text", core::i18n::t("dashboard.empty.open")}});
  open.set_command([this] { host_.open_dialog(); });
  open.pack({.side = tk::Side::Left, .padx = {0, px(8)}});
  tk::Widget create = theme_layer::themed(buttons, "ttk::button", "secondary-outline",
                                          {{"-text", core::i18n::t("dashboard.empty.new")}});
  create.set_command([this] { host_.new_timetable(); });
  create.pack({.side = tk::Side::Left, .padx = {0, px(8)}});
  tk::Widget guide = theme_layer::themed(head, "ttk::button", "info-link", {{"-text", core::i18n::t("dashboard.empty.guide")}});
  // Goes through perform, which looks the guide up at the click and does nothing if there is none.
  guide.set_command([this] { perform(db::StepAction::OFFER_GUIDE); });
  theme::make_compact(guide, {4, 0});
  guide.pack({.side = tk::Side::Right});
}

// ---- height fitting ------------------------------------------------------------------------------------

void DashboardView::on_configure(const tk::Event& event) {
  // Serves the Configure events of the view and the page and the view's Map; events of other
  // widgets are ignored. It just files a request with fit_, whose work is fit_now.
  if (event.widget == view_.path() || event.widget == page_.path()) fit_->request();
}

void DashboardView::fit_now() {
  ++fits_;
  // Comes before fit_height, because the height the demos panel asks for goes into that sum and
  // may differ in the compact form. The scroll frame is refreshed last, once the log has its new
  // height.
  demos_->set_compact(view_.height() < px(db::TALL_VIEW));
  fit_height(view_.height());
  scroll_->refresh();
}

int DashboardView::required_height() {
  // Tk works out requested sizes when idle, so pending layout is run first; otherwise the answer
  // could be that of the old layout. Other idle callbacks run as well, the drop of project_view_
  // among them, so hold no reference to the snapshot across this call.
  view_.interp().update_idletasks();
  return page_.reqheight();
}

void DashboardView::fit_height(int available) {
  // Once user_toggled is set the log is no longer fitted, and a view lower than the least height
  // is not fitted either.
  if (log_->user_toggled() || available < px(db::MIN_FIT_HEIGHT)) return;
  db::FitInput in;
  in.available = available;
  in.size = {view_.width(), available};
  in.fit_for = fit_for_;
  in.floor = fit_floor_;
  const int current = log_->collapsed() ? 0 : log_->body_height(log_->visible_lines());
  // Called before left and right are read, as it brings the sizes they ask for up to date too.
  const int required = required_height();
  const int left = left_.reqheight();
  const int right = std::max(health_->widget().reqheight(), demos_->widget().reqheight());
  // Separates what depends on the log from what does not. With required 700, left 420, right 400
  // and a log body of 120, around is 700 - 420 = 280 and base is 420 - 120 = 300. plan_fit can
  // then weigh the heights in bodies without trying them on the screen.
  in.around = required - std::max(left, right);
  in.base = left - current;
  in.right = right;
  for (std::size_t i = 0; i < db::LOG_LINES.size(); ++i) in.bodies[i] = log_->body_height(db::LOG_LINES[i]);
  const db::FitResult result = db::plan_fit(in, px(db::MIN_FIT_HEIGHT));
  // Without a change the log is not touched, so the Configure events that a fit itself brings
  // about do not keep the fitting going. fit_for_ and fit_floor_ then stay as the last change left
  // them, ready for the next call.
  if (!result.changed) return;
  fit_for_ = result.fit_for;
  fit_floor_ = result.floor;
  if (result.lines) {
    log_->set_visible_lines(*result.lines);
    log_->set_collapsed(false);
  } else {
    log_->set_collapsed(true);
  }
}

}  // namespace ui::views
