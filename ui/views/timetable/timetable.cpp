/*
 * Builds the timetable screen's widgets and joins them to a presenter. Toolbar, menu, filter and
 * right-click events go to the presenter, drags go through the matrix interaction, and the
 * presenter answers by calling the surface methods here, which update the widgets. The grid is
 * made at the first show_grid() and then reused, so code that touches it must allow for its
 * absence. Heights are kept without the shelf header's extra lines, which are added or taken off
 * at each use. Project and solver callbacks hold a pointer to the view and are removed in the
 * destructor.
 */
#include "ui/views/timetable/timetable.hpp"

#include <algorithm>
#include <any>
#include <chrono>
#include <utility>

#include "core/i18n/i18n.hpp"
#include "core/solver/manual_edit.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/relayout_host.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/matrix/view_logic.hpp"
#include "ui/views/timetable/entity_filter.hpp"
#include "ui/views/timetable/move_to.hpp"
#include "ui/widgets/elided.hpp"

namespace ui::views {

namespace mp = timetable_logic;
namespace vm = ui::matrix::view_logic;
using theme::px;
using theme::TOKENS;

// What the drag-and-drop interaction asks of the screen.
class TimetableView::InteractionScreen : public ui::matrix::interaction_logic::Screen {
 public:
  explicit InteractionScreen(TimetableView& view) : view_(view) {}
  // Null until the first show_grid(), which makes the grid and its port together.
  ui::matrix::interaction_logic::Grid* grid() override { return view_.grid_ ? view_.grid_port_.get() : nullptr; }
  std::string current_view() const override { return view_.presenter_->current_view(); }
  const vm::GridModel& model() const override { return view_.presenter_->model(); }
  void select_block(const std::optional<std::string>& block_id) override { view_.presenter_->select_block(block_id); }
  bool over_shelf(int x_root, int y_root) override { return view_.over_shelf(x_root, y_root); }
  bool unassign(const std::string& block_id) override { return view_.presenter_->unassign(block_id); }
  void refused(const std::string& block, const std::string& reason) override {
    view_.presenter_->drop_refused(block, reason);
  }

 private:
  // A plain reference: the view owns this object and so outlives it.
  TimetableView& view_;
};

// The screen's entries in the solver controller's lists; found again by their type and screen.
struct TimetableView::LogEntry {
  // A named type is used instead of a lambda because std::function can give back its target only
  // to code that can name the target's type. The view pointer then tells one screen's entry from
  // another's.
  TimetableView* view;
  void operator()(const core::solver::SolverEvent& event) const { view->presenter_->on_solver_log(event); }
};
struct TimetableView::ProgressEntry {
  TimetableView* view;
  void operator()(const std::optional<SolverProgress>& p) const {
    view->presenter_->on_solver_progress(p);
  }
};

// The order of construction matters. The shelf, log and inspector come first, then the
// interaction, then the presenter, and retranslate() only after that, since it reads the
// presenter. Callbacks set up earlier name presenter_ before it exists, which works because they
// look it up when an event arrives. The solver may be null, in which case no entries are added to
// its lists.
TimetableView::TimetableView(const tk::Widget& parent, core::project::Project& project, mp::Delegate& host,
                             SolverRun* solver, bool told_the_open)
    : project_(project), solver_(solver) {
  frame_ = tk::Widget::create(parent, "frame",
                              {{"-bg", TOKENS.bg}, {"-padx", px(16)}, {"-pady", px(mp::PAD)}, {"-bd", 0},
                               {"-highlightthickness", 0}});
  build_toolbar();
  toolbar_.pack({.side = tk::Side::Top, .fill = tk::Fill::X});

  bottom_height_ = px(mp::BOTTOM_HEIGHT[0]);
  bottom_ = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.bg}, {"-height", bottom_height_}});
  // Keeps the strip at the height configured for it. With propagation on, the shelf and the log
  // would impose their own heights and the later changes of -height would have no effect.
  bottom_.pack_propagate(false);
  bottom_.grid_propagate(false);
  bottom_.pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {px(mp::GAP), 0}});
  bottom_.grid_rowconfigure(0, {.weight = 1});
  // The uniform group holds the two columns to a strict 3 to 2 split whatever they contain: a
  // strip 1000 pixels wide gives 600 to the shelf's column and 400 to the log's.
  bottom_.grid_columnconfigure(0, {.weight = 3, .uniform = "bottom"});
  bottom_.grid_columnconfigure(1, {.weight = 2, .uniform = "bottom"});
  shelf_ = tk::make<matrix::Shelf>(bottom_);
  shelf_->widget().grid({.row = 0, .column = 0, .sticky = "nsew", .padx = {0, px(mp::GAP)}});
  // A shelf header on two lines makes the strip that much taller, taken from the grid, so that the
  // shelf keeps room for its chips.
  shelf_->on_header_lines = [this] {
    // What the strip gains, the rows lose: if the header grows by 18 pixels, a strip of 200
    // becomes 218 and rows fitted to 500 are fitted to 482. Both figures start from the stored
    // base, so repeated calls do not add up.
    bottom_.configure("-height", bottom_height_ + shelf_->header_extra());
    if (grid_ && grid_available_) grid_->fit_rows(*grid_available_ - shelf_->header_extra());
  };
  widgets::LogConsole::Options options;
  options.height = mp::LOG_LINES[0];
  options.icon_name = "file-text";
  options.controls = {"clear"};
  options.highlight = true;
  log_ = tk::make<widgets::LogConsole>(bottom_, "matrix.log.title", options);
  log_->widget().grid({.row = 0, .column = 1, .sticky = "nsew"});

  body_ = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.bg}});
  body_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true, .pady = {px(mp::GAP), 0}});
  // Created but not packed; toggle_inspector() shows it. The callbacks go to the presenter, which
  // knows the selected block.
  inspector_ = tk::make<matrix::Inspector>(
      body_, project_, [this] { presenter_->toggle_pin(); }, [this] { presenter_->unassign_selected(); });
  grid_area_ = tk::Widget::create(body_, "frame", {{"-bg", TOKENS.bg}});
  grid_area_.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});
  menu_ = theme::make_menu(frame_);
  // Tab follows the stacking order, which is put in reading order: the toolbar, the grid, the
  // inspector at its right, then the shelf and the log under them.
  inspector_->widget().raise();
  bottom_.raise();
  empty_ = theme::make_label(grid_area_, {.role = "body", .color = TOKENS.text_muted});
  empty_.place({.relx = 0.5, .rely = 0.5, .anchor = "center"});

  // This panel has no place yet; set_ungenerated() puts it over the middle of the grid area or
  // takes it away.
  ungenerated_ = theme::make_panel(grid_area_);
  tk::Widget content = tk::Widget::create(ungenerated_, "frame",
                                          {{"-bg", TOKENS.surface}, {"-padx", px(24)}, {"-pady", px(16)}});
  content.pack();
  // The label refers to the icon by name only, so the image object is kept in images_ for the life
  // of the view.
  images_.push_back(icons::icon("info", 24, TOKENS.primary));
  tk::Widget::create(content, "label", {{"-image", images_.back().name()}, {"-bg", TOKENS.surface}, {"-bd", 0}})
      .pack();
  bind_text(theme::make_label(content, {.role = "h2", .bg = TOKENS.surface}), "matrix.ungenerated.title")
      .pack({.pady = {px(6), 0}});
  bind_text(theme::make_label(content, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface}),
            "matrix.ungenerated.hint")
      .pack();
  generate_button_ = tk::Widget::create(content, "ttk::button", {{"-style", style("success")}});
  generate_button_.set_command([this] { presenter_->on_run_solver(); });
  bind_text(generate_button_, "matrix.toolbar.run").pack({.pady = {px(10), 0}});
  // Left unpacked, so that an empty reason takes no room under the button.
  generate_reason_ = theme::make_label(content, {.role = "small", .color = TOKENS.warning, .bg = TOKENS.surface},
                                       {{"-wraplength", px(360)}, {"-justify", "center"}});

  // Made before the interaction, which is handed a reference to it.
  interaction_screen_ = std::make_unique<InteractionScreen>(*this);
  interaction_ = std::make_unique<matrix::MatrixInteraction>(project_, *interaction_screen_, frame_);
  shelf_->on_chip_press = [this](const matrix::shelf_logic::ShelfItem& item, int x_root, int y_root) {
    on_chip_press(item, x_root, y_root);
  };
  shelf_->on_chip_motion = [this](int x_root, int y_root) { interaction_->pointer_moved(x_root, y_root); };
  shelf_->on_chip_release = [this](int x_root, int y_root) { interaction_->pointer_released(x_root, y_root); };

  mp::Surface& surface = *this;
  presenter_ = std::make_unique<mp::TimetablePresenter>(project_, host, surface);
  log_->on_target = [this](const std::any& target) {
    // The pointer form of any_cast gives null for a line without a target or with one of another
    // type, so following such a line does nothing.
    if (const auto* t = std::any_cast<mp::Target>(&target)) presenter_->follow_log(*t);
  };
  if (solver_) {
    solver_->on_log.push_back(LogEntry{this});
    solver_->on_progress.push_back(ProgressEntry{this});
  }
  // The height is read when the fit runs, not when it is requested, so a fit that runs late still
  // uses the current size.
  fit_ = std::make_unique<relayout::Relayout>(
      relayout::widget_host(frame_), "matrix.fit", [this] { presenter_->fit_height(frame_.height()); },
      [this] { return relayout::Size{frame_.width(), frame_.height()}; });
  // Gives the toolbar its translated texts and the run button its state. It has to follow the
  // presenter's creation, as it asks it for the filter text.
  retranslate();
  unsubscribe_ = project_.subscribe([this](const core::project::Changes& changes) { presenter_->on_project(changes); });
  frame_.bind("<Configure>", [this](const tk::Event& e) { on_configure(e); }, tk::Bind::Add);
  // With told_the_open set nothing is loaded here, and the first content has to come from a later
  // call.
  if (!told_the_open) presenter_->reload();
}

// Pending work and callbacks are cut off first, because they hold a bare pointer to this view,
// while the project and the solver controller are not owned by it and may go on calling.
TimetableView::~TimetableView() {
  later_.cancel();
  fit_.reset();
  if (unsubscribe_) unsubscribe_();
  if (solver_) {
    // An entry must match in both type and view, so callbacks of other listeners, and of another
    // timetable screen on the same controller, stay in the list.
    std::erase_if(solver_->on_log, [this](const auto& f) {
      const auto* entry = f.template target<LogEntry>();
      return entry && entry->view == this;
    });
    std::erase_if(solver_->on_progress, [this](const auto& f) {
      const auto* entry = f.template target<ProgressEntry>();
      return entry && entry->view == this;
    });
  }
}

std::string TimetableView::style(std::string_view keyword) const { return theme_layer::button_style(keyword); }

// Runs before the presenter exists, so nothing here may call it directly; only the callbacks use
// it. Widgets packed on the right are laid out from the edge inwards, which makes the run button,
// packed first, the rightmost.
void TimetableView::build_toolbar() {
  const int gap = px(mp::GAP);
  toolbar_ = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.bg}});
  widgets::ChoiceOptions views;
  // The keys serve as labels for the moment; retranslate() replaces them with translated texts
  // before the constructor ends.
  for (auto v : vm::VIEWS) views.push_back({std::string(v), std::string(v)});
  switch_ = tk::make<widgets::Segmented>(toolbar_, views, std::string(vm::BY_GRADE), [this] {
    if (switch_->value()) presenter_->on_view_selected(*switch_->value());
  });
  switch_->widget().pack({.side = tk::Side::Left, .padx = {0, 2 * gap}});
  filter_button_ = tk::Widget::create(toolbar_, "ttk::button", {{"-style", style("info-outline")}});
  filter_button_.set_command([this] { open_filter(); });
  filter_button_.pack({.side = tk::Side::Left, .padx = {0, 2 * gap}});
  for (const char* name : {"undo", "redo"}) {
    images_.push_back(icons::icon(name, 16, TOKENS.text));
    tk::Widget b = tk::Widget::create(
        toolbar_, "ttk::button", {{"-image", images_.back().name()}, {"-style", style("secondary-outline")}});
    b.set_state("disabled");
    b.pack({.side = tk::Side::Left, .padx = {0, px(4)}});
    (std::string_view(name) == "undo" ? undo_button_ : redo_button_) = b;
  }
  undo_button_.set_command([this] { presenter_->undo(); });
  redo_button_.set_command([this] { presenter_->redo(); });
  tk::Widget zoom = tk::Widget::create(toolbar_, "frame", {{"-bg", TOKENS.bg}});
  zoom.pack({.side = tk::Side::Left, .padx = {2 * gap, 2 * gap}});
  images_.push_back(icons::icon("minus", 16, TOKENS.text_muted));
  zoom_.push_back(tk::Widget::create(zoom, "ttk::button",
                                     {{"-image", images_.back().name()}, {"-style", style("secondary-outline")}}));
  zoom_.push_back(theme::make_label(zoom, {.color = TOKENS.text_muted}, {{"-padx", px(8)}}));
  bind_text(zoom_.back(), "format.percent", "-text", {{"value", 100}});
  images_.push_back(icons::icon("plus", 16, TOKENS.text_muted));
  zoom_.push_back(tk::Widget::create(zoom, "ttk::button",
                                     {{"-image", images_.back().name()}, {"-style", style("secondary-outline")}}));
  for (auto& w : zoom_) {
    if (w.winfo_class() == "TButton") w.set_state("disabled");
    w.pack({.side = tk::Side::Left});
  }
  bind_text(theme::make_label(toolbar_, {.color = TOKENS.text_muted}), "matrix.toolbar.days")
      .pack({.side = tk::Side::Left});
  days_button_ = tk::Widget::create(toolbar_, "ttk::menubutton", {});
  days_button_.set_state("disabled");
  bind_text(days_button_, "matrix.toolbar.all_days").pack({.side = tk::Side::Left, .padx = {gap, 0}});

  run_button_ = tk::Widget::create(toolbar_, "ttk::button", {{"-style", style("success")}});
  run_button_.set_command([this] { presenter_->on_run_solver(); });
  run_button_.pack({.side = tk::Side::Right});
  // The tip comes from the first source that has something to say: the presenter's tooltip key,
  // then the long form of the hint, then the hint itself.
  run_tooltip_ = widgets::attach(run_button_, [this] {
    const std::string key = presenter_->run_tooltip_key();
    if (!key.empty()) return core::i18n::t(key);
    const mp::RunControl control = presenter_->run_control();
    return control.hint_tip.empty() ? control.hint : control.hint_tip;
  });
  run_hint_ = theme::make_label(toolbar_, {.role = "small", .color = TOKENS.warning}, {{"-anchor", "e"}});
  // A long reason is cut to the room the toolbar leaves it; its tip has it whole, and so has the
  // tip of a reason shown in its short form.
  widgets::elided::make(run_hint_, false);
  widgets::attach(run_hint_, [this] {
    if (!shown_control_.hint_tip.empty()) return shown_control_.hint_tip;
    return widgets::elided::cut(run_hint_) ? widgets::elided::full_text(run_hint_) : std::string();
  });
  run_hint_.pack({.side = tk::Side::Right, .fill = tk::Fill::X, .expand = true, .padx = {0, gap}});
  // The progress text and bar are made here but not packed; set_run_control() swaps them with the
  // hint, as the two share the room beside the run button.
  progress_text_ = theme::make_label(toolbar_, {.role = "small", .color = TOKENS.text_muted});
  progress_ = tk::make<widgets::ProgressBar>(toolbar_, 140);
  images_.push_back(icons::icon("panel-right", 16, TOKENS.text));
  inspector_button_ = tk::Widget::create(
      toolbar_, "ttk::button", {{"-image", images_.back().name()}, {"-style", style("secondary-outline")}});
  inspector_button_.set_command([this] { toggle_inspector(); });
  inspector_button_.pack({.side = tk::Side::Right, .padx = {0, gap}});
  // Tab follows the stacking order: the run button, at the right edge, comes after the inspector
  // button left of it.
  run_button_.raise();
}

bool TimetableView::ungenerated_shown() const { return ungenerated_.managed(); }

// The base class is called first; what follows are the texts that depend on the screen's state,
// such as the filter count, the empty message and the run button.
void TimetableView::retranslate() {
  Translatable::retranslate();
  widgets::ChoiceOptions views;
  for (auto v : vm::VIEWS) views.push_back({std::string(v), core::i18n::t("matrix.toolbar." + std::string(v))});
  // Passing the current view keeps the selection while the labels change.
  switch_->set_options(views, current_view());
  const auto [key, count] = presenter_->filter_text();
  set_filter_text(key, count);
  // The key is kept rather than the text so that the message can be translated again. It is empty
  // while a grid is shown.
  if (!empty_key_.empty()) empty_.configure("-text", core::i18n::t(empty_key_));
  if (grid_) grid_->retranslate();
  inspector_->retranslate();
  shelf_->retranslate();
  log_->retranslate();
  presenter_->refresh_run_button();
}

void TimetableView::open_filter() {
  // Needed because the project's data is dereferenced below.
  if (!project_.is_open()) return;
  const auto answer = entity_filter::ask(frame_.toplevel(), *project_.data(), current_view(),
                                                   presenter_->visible_keys());
  // No answer means the dialog was cancelled and the filter stays as it was. An empty set is an
  // answer and is passed on.
  if (answer) presenter_->set_visible_keys(*answer);
}

void TimetableView::on_configure(const tk::Event& event) {
  // Size changes of other widgets are ignored; the fit depends on the outer frame alone.
  if (event.widget != frame_.path()) return;
  fit_->request();
}

// ---- Surface -----------------------------------------------------------------------------------

void TimetableView::log(const mp::LogLine& line) {
  // Stays empty for a line without a target. Otherwise the type stored must be the one the
  // constructor's on_target handler casts to, as std::any matches exact types only.
  std::any target;
  if (line.target) target = *line.target;
  log_->log(line.key, line.level, line.params, std::nullopt, std::move(target));
}

void TimetableView::clear_log() { log_->clear(); }

void TimetableView::cancel_interaction() { interaction_->cancel(); }

bool TimetableView::over_shelf(int x_root, int y_root) const {
  const tk::Widget& shelf = shelf_->widget();
  const int x = shelf.rootx(), y = shelf.rooty();
  // Screen coordinates, with the right and bottom edges left out: a shelf at x = 100 that is 50
  // wide covers 100 to 149, and 150 is outside.
  return x <= x_root && x_root < x + shelf.width() && y <= y_root && y_root < y + shelf.height();
}

// A chip on the shelf has no badge in the grid, so one is put together from the shelf item for the
// drag. Motion and release then reach the interaction through the callbacks set in the
// constructor.
void TimetableView::on_chip_press(const matrix::shelf_logic::ShelfItem& item, int x_root, int y_root) {
  vm::BadgeSpec badge;
  badge.block_id = item.block_id;
  badge.text = item.section_id;
  badge.secondary = "";
  badge.color = item.color;
  badge.span = item.duration;
  interaction_->press_chip(item.block_id, badge, x_root, y_root);
}

void TimetableView::show_empty(std::string_view key) {
  empty_key_ = std::string(key);
  // The grid is hidden, not destroyed, so its port, its bindings and the attached interaction are
  // still there when show_grid() packs it again.
  if (grid_) grid_->widget().pack_forget();
  empty_.configure("-text", core::i18n::t(empty_key_));
  empty_.place({.relx = 0.5, .rely = 0.5, .anchor = "center"});
}

// Needs an open project, as its data is dereferenced. The first call builds the grid, its port and
// its bindings, and later calls only give the existing grid a new model. Without an available
// height the stored one is left as it was and the grid is given none.
void TimetableView::show_grid(const mp::GridModel& model, std::optional<int> available_height) {
  empty_key_.clear();
  empty_.place_forget();
  const core::SchoolData& data = *project_.data();
  const std::string title(mp::title_key(model.view));
  const auto shared = shared_model(model);
  if (available_height) {
    // Stored before the deduction, so that a later change of the shelf header can start from the
    // full height: with 600 available and an extra of 18, 600 is kept and the grid gets 582.
    grid_available_ = available_height;
    available_height = *available_height - shelf_->header_extra();
  }
  if (!grid_) {
    grid_ = tk::make<matrix::MatrixGrid>(grid_area_, data.config.school_days, data.ordered_periods(), shared, title,
                                         std::string(), 1.0, available_height);
    grid_port_ = std::make_unique<matrix::GridPort>(grid_);
    interaction_->attach(*grid_);
    // A grid laid out again for a new width while drop targets are shown ends the gesture.
    grid_->on_relayout = [this] { interaction_->cancel(); };
    // Added to the bindings the grid's body already has instead of replacing them.
    grid_->body.bind("<Button-3>", [this](const tk::Event& e) { on_right_click(e); }, tk::Bind::Add);
  } else
    grid_->set_model(data.config.school_days, data.ordered_periods(), shared, title, std::string(), available_height);
  grid_->widget().pack({.fill = tk::Fill::Both, .expand = true});
}

namespace {

// How long the presenter's later work waits before it looks again whether the grid is still drawing.
constexpr int DRAWING_WAIT_MS = 10;
// How long one turn of making chip pictures ahead may take.
constexpr std::chrono::milliseconds PREPARE_TURN{6};

}  // namespace

bool TimetableView::prepare(const std::shared_ptr<const mp::GridModel>& model) {
  // Without a grid there is nothing to prepare, so the answer is true at once. Otherwise the time
  // limit keeps one call from holding up the event loop.
  return !grid_ || grid_->prepare(model, PREPARE_TURN);
}

// At most one piece of work is pending: a new request cancels the one before it, whose work is
// then dropped.
void TimetableView::later(std::function<void()> work) {
  later_.cancel();
  wait_then(std::move(work));
}

// Reschedules itself while the grid is drawing, and does not cancel as later() does. Each stage
// stores its handle in later_, so a cancel reaches whichever stage is waiting.
void TimetableView::wait_then(std::function<void()> work) {
  // Once the loop is idle and the grid has drawn all its rows, on a timer's turn of its own: the
  // repaint, the grid's slices and the work never hold the loop together.
  later_ = frame_.interp().after_idle([this, work = std::move(work)] {
    if (grid_ && grid_->slicing()) {
      // Goes back through the idle step after each wait. A grid that needs 25 ms to draw is waited
      // for about three times at 10 ms each.
      later_ = frame_.interp().after(DRAWING_WAIT_MS, [this, work] { wait_then(work); }, frame_.path());
      return;
    }
    later_ = frame_.interp().after(0, [work] { work(); }, frame_.path());
  }, frame_.path());
}

void TimetableView::apply_model(const mp::GridModel& model) {
  // Before the first show_grid() there is no grid to update, and the call does nothing.
  if (grid_) grid_->apply_model(shared_model(model));
}

std::shared_ptr<const mp::GridModel> TimetableView::shared_model(const mp::GridModel& model) const {
  // The presenter's model is handed over as it is, without a copy.
  const auto& shown = presenter_->shared_model();
  // The test compares addresses, not contents. A model from elsewhere is copied, because the
  // reference gives no ownership to share.
  return shown.get() == &model ? shown : std::make_shared<const mp::GridModel>(model);
}

void TimetableView::set_shelf_items(const std::vector<matrix::shelf_logic::ShelfItem>& items,
                                    matrix::shelf_logic::Held what) {
  shelf_->set_items(items, what);
}

// Key and count are kept because size_filter() is also called from set_run_control(), which knows
// neither.
void TimetableView::set_filter_text(const std::string& key, std::optional<std::int64_t> count) {
  filter_key_ = key;
  filter_count_ = count;
  size_filter();
}

void TimetableView::size_filter() {
  // The button keeps the room of its widest text in any view, filtered or not (a count of three
  // digits), so that undo and what follows it stay where they are from view to view; while the run
  // button's hint says what to enter first the hint needs that room more, and the button takes its
  // own text's. Measured in the font the button's style draws its text in.
  int room = 0;
  if (shown_control_.hint.empty()) {
    std::string font_name = filter_button_.interp().call({"ttk::style", "lookup", style("info-outline"), "-font"}).str();
    // The lookup gives an empty text when the style names no font.
    if (font_name.empty()) font_name = "TkDefaultFont";
    const tk::Font font = tk::Font::named(filter_button_.interp(), font_name);
    int widest = 0;
    for (const char* noun : {"grades", "teachers", "rooms"}) {
      widest = std::max(widest, font.measure(core::i18n::t(std::string("matrix.toolbar.all_") + noun)));
      widest = std::max(widest, font.measure(core::i18n::tn(std::string("matrix.toolbar.some_") + noun, 888)));
    }
    // At least 1, so that the division below cannot be by zero.
    const int digit = std::max(1, font.measure("0"));
    // Rounded up to whole digits, the unit of the button's width: a widest text of 103 pixels with
    // digits of 8 gives 13, which is 104 pixels, where rounding down would give 96 and be too
    // narrow.
    room = (widest + digit - 1) / digit;
  }
  // A negative width is a minimum for a ttk button, so a longer text can still widen it. Zero,
  // used while a hint is shown, lets the button take its natural size.
  filter_button_.configure(
      {{"-text", filter_count_ ? core::i18n::tn(filter_key_, *filter_count_) : core::i18n::t(filter_key_)}, {"-width", -room}});
}

void TimetableView::select(const std::optional<std::string>& block_id, const std::set<std::string>& related) {
  if (!grid_) return;
  // The related blocks are set before the selection, so that the new selection is not applied with
  // the relations of the old one.
  grid_->set_related(related);
  grid_->select(block_id);
}

void TimetableView::redraw_selection() {
  // Selects the same block again; the selection itself does not change.
  if (grid_) grid_->select(grid_->selected());
}

void TimetableView::set_history(bool undo, bool redo) {
  undo_button_.set_state(undo ? "normal" : "disabled");
  redo_button_.set_state(redo ? "normal" : "disabled");
}

// Shows either the hint or the progress bar with its text, never both. The managed() checks leave
// widgets that are already in place alone, so frequent calls do not pack them again.
void TimetableView::set_run_control(const mp::RunControl& control) {
  run_button_.configure("-text", core::i18n::t(control.text_key));
  run_button_.configure("-style", style(control.style));
  run_button_.set_state(control.enabled ? "normal" : "disabled");
  if (control.hint_shown) {
    progress_->widget().pack_forget();
    progress_text_.pack_forget();
    // Beside the run button, where the toolbar first had it.
    if (!run_hint_.managed())
      run_hint_.pack({.side = tk::Side::Right, .fill = tk::Fill::X, .expand = true, .padx = {0, px(8)}, .after = &run_button_});
  } else {
    run_hint_.pack_forget();
    if (!progress_->widget().managed()) {
      // Placed right after the run button in the packing order, which puts the bar next to it and
      // ahead of the inspector button; the text then follows the bar.
      progress_->widget().pack({.side = tk::Side::Right, .padx = {0, px(8)}, .after = &run_button_});
      progress_text_.pack({.side = tk::Side::Right, .padx = {0, px(8)}, .after = &progress_->widget()});
    }
  }
  widgets::elided::set_text(run_hint_, control.hint);
  // Compared before shown_control_ is overwritten, and size_filter() runs after, as it reads the
  // new value. Only a change between no hint and some hint matters to the filter's width; one hint
  // replacing another does not. An empty filter key means that the button has no text to set yet.
  const bool hint_changed = control.hint.empty() != shown_control_.hint.empty();
  shown_control_ = control;
  if (hint_changed && !filter_key_.empty()) size_filter();
}

void TimetableView::set_progress(double fraction, const std::string& text) {
  progress_->set_fraction(fraction);
  progress_text_.configure("-text", text);
}

void TimetableView::set_ungenerated(bool shown, const mp::RunControl& control) {
  generate_button_.set_state(control.enabled ? "normal" : "disabled");
  // The long form of the reason is preferred here, as this label wraps and has more room than the
  // toolbar.
  const std::string& reason = control.hint_tip.empty() ? control.hint : control.hint_tip;
  generate_reason_.configure("-text", control.enabled ? std::string() : reason);
  if (control.enabled || reason.empty())
    generate_reason_.pack_forget();
  else if (!generate_reason_.managed())
    generate_reason_.pack({.pady = {px(6), 0}});
  if (shown) {
    ungenerated_.place({.relx = 0.5, .rely = 0.5, .anchor = "center"});
    // The grid is created after this panel in the same parent and so lies above it in Tk's
    // stacking order; without the raise it would cover the panel.
    ungenerated_.interp().call({"raise", ungenerated_.path()});
  } else {
    ungenerated_.place_forget();
  }
}

void TimetableView::apply_mode(bool /*compact*/, int bottom_height, int shelf_rows, int log_lines) {
  // The base height is stored without the header's extra, which on_header_lines adds afresh when
  // the header changes.
  bottom_height_ = bottom_height;
  bottom_.configure("-height", bottom_height_ + shelf_->header_extra());
  shelf_->set_rows(shelf_rows);
  log_->set_visible_lines(log_lines);
}

void TimetableView::fit_rows(int available) {
  // Stored even when there is no grid, and without the shelf's share taken off, as in show_grid().
  grid_available_ = available;
  if (grid_) grid_->fit_rows(available - shelf_->header_extra());
}

void TimetableView::set_switch(std::string_view view) { switch_->set_value(std::string(view)); }

bool TimetableView::highlight(const std::string& key, const std::string& day, const std::string& period_id) {
  // False also when no grid has been made yet.
  return grid_ && grid_->highlight(key, day, period_id);
}

// The requested height is used because it does not depend on the toolbar having been laid out at
// its final size.
int TimetableView::toolbar_height() { return toolbar_.reqheight(); }

// ---- selection, inspector and editing commands -------------------------------------------------

void TimetableView::toggle_inspector() {
  inspector_shown_ = !inspector_shown_;
  if (inspector_shown_)
    inspector_->widget().pack(
        {.side = tk::Side::Right, .fill = tk::Fill::Y, .padx = {px(mp::GAP), 0}, .before = &grid_area_});
  else
    inspector_->widget().pack_forget();
  // The inspector is refreshed after either change, so it has current content as soon as it
  // appears.
  refresh_inspector();
}

void TimetableView::refresh_inspector() { inspector_->show(presenter_->selected_badge(), presenter_->inspector_place()); }

std::optional<core::manual_edit::SlotKey> TimetableView::ask_move(const mp::MoveRequest& request) {
  // The dialog gets its descriptions from the presenter through this callback, and the slot it
  // returns is passed on as it is; none means no move was chosen.
  return move_to::ask(
      frame_.toplevel(), request.title, request.days, request.periods, request.targets,
      [this](const core::manual_edit::Target& target) { return presenter_->describe(target); }, request.current);
}

// Rebuilds the menu from scratch each time. Empty rows leave it empty and show nothing.
void TimetableView::fill_menu(const std::vector<mp::MenuRow>& rows, int x_root, int y_root) {
  menu_.delete_all();
  if (rows.empty()) return;
  for (const auto& row : rows) {
    if (row.separator) {
      menu_.add_separator();
      continue;
    }
    // Copied for the callback, which runs when the item is picked, at a time when the rows may be
    // gone.
    const mp::MenuCommand command = row.command;
    menu_.add_command(core::i18n::t("matrix.menu." + row.key), [this, command] { presenter_->run_menu(command); },
                      {{"-state", row.state}, {"-accelerator", row.accelerator}});
  }
  // A negative x fills the menu without opening it.
  if (x_root >= 0) menu_.popup(x_root, y_root);
}

std::string TimetableView::focus_class() {
  const auto focus = frame_.interp().focus();
  // An empty text stands for no focused widget.
  return focus ? focus->winfo_class() : std::string();
}

void TimetableView::on_right_click(const tk::Event& event) {
  if (!grid_) return;
  std::optional<std::string> block;
  // Event positions are relative to the window, cells to the whole canvas, so scrolling has to be
  // added: a click at y = 40 in a grid scrolled down by 200 is at 240. A click on an empty cell or
  // outside the cells leaves the block unset, and the presenter is told all the same.
  if (const auto cell = grid_->cell_at(grid_->body.canvasx(event.x), grid_->body.canvasy(event.y)))
    if (const vm::BadgeSpec* badge = grid_->badge_at(*cell)) block = badge->block_id;
  presenter_->on_right_click(block, event.x_root, event.y_root);
}

}  // namespace ui::views
