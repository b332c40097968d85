/*
 * Builds and runs one catalog screen: a roster table, an optional centre panel and an inspector,
 * shaped by a settings object and by hooks whose defaults stand here. Project changes and search
 * text lead to _fill_roster, which inserts the rows and stores their uncut texts in _full;
 * _fit_roster then sets column widths and fit_cells cuts the texts to them. A click goes through
 * _on_select and _pass_gate to _select_now, which sets selected_id and loads the inspector, while
 * _loading and _own_selection mark selections the screen made itself. Work that comes while the
 * screen is out of view waits in the _pending_ flags for on_show or prepare_step. build() must run
 * once, before anything that uses the panels or the table.
 */
#include "ui/views/catalog/catalog_base.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>
#include <utility>

#include <spdlog/spdlog.h>

#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/relayout_host.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/catalog/catalog_fit_logic.hpp"
#include "ui/views/host/saved_sorts_logic.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/click_once.hpp"
#include "ui/widgets/elide.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/tab_stop.hpp"
#include "ui/widgets/tooltip.hpp"
#include "ui/widgets/tree_sort.hpp"

namespace ui::views {

namespace pj = core::project;
using core::i18n::t;
using core::i18n::tn;
using theme::px;
using theme::TOKENS;

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logging::get("ui.catalog"); }

}  // namespace

// ---- construction -------------------------------------------------------------------------------

CatalogView::CatalogView(Key, const tk::Widget& parent, pj::Project& project, CatalogDelegate& host,
                         const CatalogSettings& settings)
    : _project(project), _host(host), s_(settings) {
  // Only the outer frame exists after construction; the panels, the project subscription and the
  // first fill are left to build().
  frame_ = tk::Widget::create(parent, "frame",
                              {{"-bg", TOKENS.bg},
                               {"-padx", px(16)},
                               {"-pady", px(4)},
                               {"-bd", 0},
                               {"-highlightthickness", 0}});
}

// unsubscribe_ is set near the end of build(), so a screen destroyed before that point has no
// listener to give back and the test skips the call.
CatalogView::~CatalogView() {
  if (unsubscribe_) unsubscribe_();
  // The table may outlive the screen: its next drawing turn must not call the screen.
  _undrawn_turn.cancel();
}

// Makes the panels first and subscribes and fills last, because both the listener and
// retranslate() use the table, the sorter and the buttons. built_ is set before the work starts,
// so a build that throws part way cannot be tried again on the same object.
void CatalogView::build() {
  if (built_) throw std::logic_error("a catalog screen is built once");
  built_ = true;
  // The roster displays every column: the pointer's columns are mapped to keys without hidden
  // ones, which holds only while there are none.
  if (!s_.hidden_columns.empty()) throw std::logic_error("a catalog screen cannot hide roster columns");
  frame_.grid_rowconfigure(0, {.weight = 1});
  if (s_.CENTER) {
    // Columns of one uniform group keep their widths in strict proportion to their weights,
    // whatever the panels inside ask for: weights of 3, 4 and 3 would give 30, 40 and 30 percent
    // of the room.
    for (int i = 0; i < 3; ++i)
      frame_.grid_columnconfigure(i, {.weight = s_.CENTER_WEIGHTS[static_cast<std::size_t>(i)], .uniform = "catalog"});
    roster_panel_ = _build_roster();
    roster_panel_->widget().grid({.row = 0, .column = 0, .sticky = "nsew", .padx = {0, px(8)}});
    center_panel_ = _build_center();
    center_panel_->widget().grid({.row = 0, .column = 1, .sticky = "nsew", .padx = {0, px(8)}});
    inspector_panel_ = _build_inspector();
    inspector_panel_->widget().grid({.row = 0, .column = 2, .sticky = "nsew"});
  } else {
    frame_.grid_columnconfigure(0, {.weight = catalog::TWO_PANE_WEIGHTS[0], .uniform = "catalog"});
    frame_.grid_columnconfigure(1, {.weight = catalog::TWO_PANE_WEIGHTS[1], .uniform = "catalog"});
    roster_panel_ = _build_roster();
    roster_panel_->widget().grid({.row = 0, .column = 0, .sticky = "nsew", .padx = {0, px(8)}});
    inspector_panel_ = _build_inspector();
    inspector_panel_->widget().grid({.row = 0, .column = 1, .sticky = "nsew"});
  }
  // The token is kept and given back in the destructor: a listener must not outlive the screen.
  unsubscribe_ = _project.subscribe([this](const pj::Changes& changes) { _on_project(changes); });
  // The texts, then the rows and the inspector: the empty roster is filled by the retranslation.
  retranslate();
}

// Makes the roster from its header down to the count line and wires its events. It inserts no rows
// and sets no heading texts: both come from retranslate() at the end of build().
std::shared_ptr<widgets::SectionPanel> CatalogView::_build_roster() {
  auto panel = tk::make<widgets::SectionPanel>(
      frame_, s_.ICON, widgets::SectionPanel::Options{.subtitle = !s_.CENTER, .elide_title = true});
  bind_text(panel->title_label(), view_key(".title"));
  bind_text(panel->subtitle_label(), view_key(".subtitle"));
  // While the title is cut, its own tip shows the whole title instead.
  if (s_.CENTER)
    widgets::attach(panel->title_label(), [key = view_key(".subtitle"), title = panel->title_label()] {
      return widgets::elided::cut(title) ? std::string() : t(key);
    });

  // The widgets below receive only the images' names, so these handles are what the screen itself
  // holds of them. The order matters, as they are picked by index: 0 is undo, 1 is redo, 2 is
  // search.
  _toolbar_icons = {icons::icon("undo", 16, TOKENS.text), icons::icon("redo", 16, TOKENS.text),
                    icons::icon("search", 16, TOKENS.text_muted)};
  const tk::Widget& actions = panel->actions();

  add_menu_button_ = theme_layer::themed(actions, "ttk::button", "primary", {{"-text", "\u25BE"}, {"-width", 2}});
  add_menu_button_.set_command([this] { _add_menu(); });
  add_menu_button_.pack({.side = tk::Side::Right});
  theme::make_compact(add_menu_button_, {3, 2});
  widgets::attach(add_menu_button_, [] { return t("bulk.menu_tip"); });

  add_button_ = theme_layer::themed(actions, "ttk::button", "primary");
  add_button_.set_command([this] { add(); });
  widgets::once_per_click(add_button_);
  add_button_.pack({.side = tk::Side::Right, .padx = {0, px(1)}});
  bind_text(add_button_, view_key(".add"));

  // The listener sits on the variable and not on the entry, so a change made by code, such as the
  // emptying in _on_project, filters the list just as typing does.
  search_var_ = tk::Variable::create(frame_, "");
  search_var_.on_write([this] { _search_changed(); });

  // Without a centre panel the search field stands among the header's actions with a fixed width
  // of 16 characters; with one it has its own row above the table and grows with it.
  // build_search_tools() is called only in the second case.
  if (!s_.CENTER) {
    search_entry_ = theme_layer::themed(actions, "ttk::entry", "", {{"-textvariable", search_var_.name()}, {"-width", 16}});
    search_entry_.pack({.side = tk::Side::Right, .padx = {px(8), px(8)}});
    search_icon_ = tk::Widget::create(
        actions, "label", {{"-image", _toolbar_icons[2].name()}, {"-bg", TOKENS.surface}, {"-bd", 0}, {"-highlightthickness", 0}});
    search_icon_.pack({.side = tk::Side::Right});
  } else {
    tk::Widget row = tk::Widget::create(panel->body(), "frame", {{"-bg", TOKENS.surface}, {"-bd", 0}, {"-highlightthickness", 0}});
    row.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .padx = {px(8), px(8)}, .pady = {px(8), 0}});
    search_icon_ = tk::Widget::create(
        row, "label", {{"-image", _toolbar_icons[2].name()}, {"-bg", TOKENS.surface}, {"-bd", 0}, {"-highlightthickness", 0}});
    search_icon_.pack({.side = tk::Side::Left, .padx = {0, px(6)}});
    // The packer hands out space in packing order, so the tools take theirs first and the
    // expanding field, packed after them, gets what is left.
    build_search_tools(row);
    search_entry_ = theme_layer::themed(row, "ttk::entry", "", {{"-textvariable", search_var_.name()}});
    search_entry_.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
    // Tab follows the stacking order: the field, left, before the tools at its right.
    search_entry_.lower();
  }

  redo_button_ = theme_layer::themed(actions, "ttk::button", "secondary-outline", {{"-image", _toolbar_icons[1].name()}});
  redo_button_.set_command([this] { redo(); });
  redo_button_.pack({.side = tk::Side::Right, .padx = {0, px(12)}});
  undo_button_ = theme_layer::themed(actions, "ttk::button", "secondary-outline", {{"-image", _toolbar_icons[0].name()}});
  undo_button_.set_command([this] { undo(); });
  undo_button_.pack({.side = tk::Side::Right, .padx = {0, px(4)}});
  theme::make_compact(redo_button_, {6, 4});
  theme::make_compact(undo_button_, {6, 4});
  // Packed from the right edge inward; Tab follows the stacking order, raised here as the bar
  // reads, from left to right.
  for (const tk::Widget* w : {&undo_button_, &redo_button_, &search_entry_, &add_button_, &add_menu_button_})
    if (w->parent().path() == actions.path()) w->raise();
  const tk::Widget header = panel->header();
  // The fit depends on the header's width alone. The size function answers 0 once the header is
  // destroyed, because asking Tk for the width of a missing window is an error.
  _roster_title_fit = std::make_unique<relayout::Relayout>(
      relayout::widget_host(header), view_key(".roster_title"), [this] { _fit_roster_title(); },
      [header] { return relayout::Size{header.exists() ? header.width() : 0}; });
  header.bind("<Configure>", [request = _roster_title_fit->requester()](const tk::Event&) { request(); }, tk::Bind::Add);

  // ttk styles belong to the interpreter and not to one widget: what is set here holds for any
  // tree that names TABLE_STYLE, and a change shows in all of them.
  const tk::Style style(frame_.interp());
  const std::string table_style(catalog::TABLE_STYLE);
  style.configure(table_style, {{"-rowheight", px(catalog::ROW_HEIGHT)},
                                {"-background", TOKENS.surface},
                                {"-fieldbackground", TOKENS.surface},
                                {"-foreground", TOKENS.text},
                                {"-borderwidth", 0},
                                {"-font", theme::font("body").name()}});
  style.configure(table_style + ".Heading", {{"-background", TOKENS.surface_alt},
                                             {"-foreground", TOKENS.text_muted},
                                             {"-relief", "solid"},
                                             {"-borderwidth", 1},
                                             {"-bordercolor", TOKENS.border},
                                             {"-lightcolor", TOKENS.surface_alt},
                                             {"-darkcolor", TOKENS.border},
                                             {"-font", theme::font("body_bold").name()}});
  // Borderless, so that columns fitted to the tree's width fill it exactly: the stock layout's
  // field keeps a few pixels of border inside the tree, and the fitted columns would overflow
  // them (and show the horizontal bar for good). A plain background fills the area instead.
  style.layout(table_style, tk::Obj::list({"Treeview.background", "-sticky", "nswe", "-children",
                                           tk::Obj::list({"Treeview.treearea", "-sticky", "nswe"})}));
  // While a row is selected, these mapped values take precedence over the plain ones configured
  // above.
  style.map(table_style, "-background", std::vector<tk::Style::StateValue>{{"selected", tk::Obj(TOKENS.hover())}});
  style.map(table_style, "-foreground", std::vector<tk::Style::StateValue>{{"selected", tk::Obj(TOKENS.text)}});

  // Its one-pixel ring shows, in the focus colour, that the table holds the keyboard's focus (the
  // table's own layout has no room for one).
  table_frame_ = tk::Widget::create(panel->body(), "frame", {{"-bg", TOKENS.surface}, {"-bd", 0}});
  table_frame_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true, .padx = px(8), .pady = px(8)});

  // Only the data columns are declared, since "#0" is the tree's own built-in column. In the
  // stored texts of a row, index 0 therefore belongs to "#0" and index i + 1 to COLUMNS[i];
  // fitting, sorting and tooltips count on this order.
  std::vector<std::string> keys;
  for (const Col& col : s_.COLUMNS) keys.push_back(col.key);
  tree_ = tk::Treeview::create(table_frame_, {{"-columns", tk::Obj::list_of(keys)},
                                              {"-show", "tree headings"},
                                              {"-style", table_style},
                                              {"-selectmode", s_.MULTI ? "extended" : "browse"},
                                              {"-height", catalog::TREE_HEIGHT_ROWS}});
  // The widths and -stretch values given here and below are starting values: once _fit_roster has
  // targets for a table with a real width, it sets its own widths and turns stretching off.
  tree_.column("#0", {{"-width", px(s_.FIRST.width)}, {"-stretch", s_.FIRST.stretch}, {"-anchor", "w"}});
  for (const Col& col : s_.COLUMNS)
    tree_.column(col.key, {{"-width", px(col.width)},
                           {"-stretch", col.stretch},
                           {"-anchor", col.anchor},
                           {"-minwidth", px(catalog::DATA_COLUMN_MINWIDTH)}});

  y_bar_ = tk::make<widgets::FlatScrollbar>(table_frame_, "vertical", tk::ArgsCommand{}, TOKENS.surface);
  y_bar_->attach(tree_);
  // The horizontal bar is wired by hand in both directions: its command drives the table's xview,
  // and the table reports back through _x_scrolled, which also shows or hides the bar.
  x_bar_ = tk::make<widgets::FlatScrollbar>(table_frame_, "horizontal", tk::ArgsCommand{}, TOKENS.surface);
  // The bar's arguments are passed on unchanged behind the table's path and "xview", so "moveto
  // 0.25" from the bar becomes the table's own "xview moveto 0.25". The tree handle is copied, so
  // this command does not need the screen.
  x_bar_->set_command([tree = tree_](std::span<const tk::Obj> args) {
    std::vector<tk::Obj> words{tk::Obj(tree.path()), tk::Obj("xview")};
    words.insert(words.end(), args.begin(), args.end());
    tree.interp().call(std::span<const tk::Obj>(words));
  });
  tree_.set_command(
      tk::ArgsCommand([this](std::span<const tk::Obj> args) {
        if (args.size() >= 2) _x_scrolled(args[0].str(), args[1].str());
      }),
      "-xscrollcommand");
  x_bar_->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});
  // The bar starts hidden; _x_scrolled packs it again when the columns no longer fit.
  x_bar_->widget().pack_forget();
  // Packed ahead of the table, so that the bar keeps its width in a narrow window and the table
  // takes the remaining room.
  y_bar_->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  tree_.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});

  // A row gets this colour when row_tags() returns "warn" for its entity.
  tree_.call("tag", {"configure", "warn", "-foreground", TOKENS.warning});
  // _user_widths holds the widths the user dragged, by column key, and _resizing the column being
  // dragged between the press and the release of the button.
  _user_widths.clear();
  _resizing.reset();
  tree_.bind("<ButtonPress-1>", [this](const tk::Event& e) { _on_tree_press(e); }, tk::Bind::Add);
  tree_.bind("<ButtonRelease-1>", [this](const tk::Event& e) { _on_tree_release(e); }, tk::Bind::Add);

  first_hint_ = theme::make_label(table_frame_, {.role = "body", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                  {{"-justify", "center"}, {"-wraplength", px(catalog::FIRST_HINT_WRAP)}});

  for (std::string_view sequence : {"<Control-v>", "<Control-V>"})
    tree_.bind(sequence, tk::EventHandler([this](const tk::Event&) {
                 // Both cases of the letter are bound because Caps Lock makes Tk report an
                 // upper-case V. Break ends the event here, so the tree's later bindings do not
                 // see it.
                 paste_rows();
                 return tk::Flow::Break;
               }));

  // Sorting asks _sort_key, which reads the uncut texts in _full. Two long names that look alike
  // once cut are still compared by their whole texts.
  sorter_ = widgets::tree_sort::TreeSort::create(
      tree_, "catalog." + s_.NAME, [this](const std::string& row, const std::string& column) { return _sort_key(row, column); },
      saved_sorts::settings());

  widgets::ring_while_focused(table_frame_, tree_, TOKENS.surface);
  tree_.bind("<<TreeviewSelect>>", [this](const tk::Event&) { _on_select(); });
  tree_.bind("<Delete>", [this](const tk::Event&) { delete_entity(); });

  _cells_fit = std::make_unique<relayout::Relayout>(
      relayout::widget_host(tree_), view_key(".cells"), [this] { _fit_roster(); },
      [tree = tree_] { return relayout::Size{tree.exists() ? tree.width() : 0}; });
  tree_.bind("<Configure>", [request = _cells_fit->requester()](const tk::Event&) { request(); }, tk::Bind::Add);
  tree_.bind("<Motion>", [this](const tk::Event& e) { _on_tree_motion(e); }, tk::Bind::Add);
  // _tree_tip is made on the next line; this binding and the one above run only from the event
  // loop, so the pointer is set by the time either of them uses it.
  tree_.bind("<Leave>", [this](const tk::Event&) { _tree_tip->hide(); }, tk::Bind::Add);
  _tree_tip = std::make_unique<widgets::Tooltip>(tree_);

  count_ = theme::make_label(panel->body(), {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface});
  count_.pack({.side = tk::Side::Top, .padx = {px(10), px(10)}, .pady = {0, px(6)}, .anchor = "w"});
  return panel;
}

// Makes the centre panel around whatever build_center() returns. The default hook returns a null
// widget, which leaves the body empty and is not packed. The title is fitted and given its tip by
// the screen here, from _center_title_full.
std::shared_ptr<widgets::SectionPanel> CatalogView::_build_center() {
  auto panel = tk::make<widgets::SectionPanel>(frame_, "", widgets::SectionPanel::Options{.subtitle = false});
  _center_title_full.clear();
  const tk::Widget title = panel->title_label();
  // The title label sits two levels below the header. _fit_title and _fit_center_title take the
  // same path, so a change to the panel's nesting has to be followed in all three places.
  const tk::Widget header = title.parent().parent();
  _center_title_fit = std::make_unique<relayout::Relayout>(
      relayout::widget_host(header), view_key(".center_title"), [this] { _fit_center_title(); },
      [header] { return relayout::Size{header.exists() ? header.width() : 0}; });
  header.bind("<Configure>", [request = _center_title_fit->requester()](const tk::Event&) { request(); }, tk::Bind::Add);
  // The tip shows the whole title only while the label shows something else, that is, a cut one.
  // Until set_center_title() has stored a title, _center_title_full is empty and so is the tip.
  widgets::attach(title, [this, title] {
    if (!title.exists()) return std::string();
    return title.cget_str("-text") != _center_title_full ? _center_title_full : std::string();
  });
  bind_text(title, view_key(".center_title"));
  center_panel_ = panel;  // build_center may place widgets in the panel's header
  center_ = build_center(panel->body());
  if (!center_.is_null())
    center_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true, .padx = px(8), .pady = px(8)});
  return panel;
}

// ---- hook defaults ------------------------------------------------------------------------------

std::vector<Entity> CatalogView::entities() const { return catalog::entities(_project.data(), s_.SHEET); }

// By default the first column shows the entity's id and carries no image.
CatalogView::FirstCell CatalogView::first_cell(const Entity& entity) { return {catalog::entity_id(entity)}; }
// A row may have fewer cells than there are columns: fit_cells and cell_tooltip stop at the texts
// that exist. The default gives none, which leaves the first column alone filled.
std::vector<std::string> CatalogView::row_cells(const Entity&) { return {}; }
std::optional<core::OrderedMap<std::string, std::string>> CatalogView::new_fields() {
  return core::OrderedMap<std::string, std::string>{};
}
void CatalogView::added() {}
void CatalogView::build_extra(const tk::Widget&) {}
tk::Widget CatalogView::build_center(const tk::Widget&) { return {}; }
void CatalogView::refresh_center() {}
void CatalogView::refresh_extra(const Entity*) {}
std::set<Slot> CatalogView::locked_slots(const Entity&) { return {}; }
// With no project data there is nothing to work the slots out from, and the answer is an empty set
// of texts instead of a null dereference.
catalog::SlotTexts CatalogView::closed_slots(const Entity& entity) {
  const core::SchoolData* data = _project.data();
  return data ? catalog::closed_slots(*data, s_.SHEET, entity) : catalog::SlotTexts{};
}
std::pair<std::string, std::string> CatalogView::preview_texts(const Entity& entity) {
  return catalog::preview_texts(entity);
}
std::string CatalogView::field_tooltip(const Field&) { return {}; }
std::pair<std::string, std::string> CatalogView::field_hint(const Field& field, const Entity*) {
  return catalog::field_hint(field);
}
std::optional<std::string> CatalogView::default_color(const Entity&) { return std::nullopt; }
// Empty when the project has no result. A caller must check for that, since a row with an empty id
// is left out of the roster.
std::string CatalogView::new_id() {
  const auto* result = _project.result();
  return result ? catalog::new_id(*result, s_.SHEET) : std::string();
}
std::vector<widgets::StatusBar::Check> CatalogView::status_checks() { return {}; }
std::vector<std::string> CatalogView::row_tags(const Entity&) { return {}; }
bool CatalogView::apply_center(const core::OrderedMap<std::string, bool>&, const std::vector<std::string>&) {
  return false;
}
void CatalogView::refresh_highlight() {}
void CatalogView::cell_selected(const Slot&, int) {}
void CatalogView::build_search_tools(const tk::Widget&) {}
std::string CatalogView::reassign_warning(const std::string&, const std::string&) { return {}; }

// ---- filling, search and sort -------------------------------------------------------------------

bool CatalogView::_matches(const std::vector<std::string>& cells) const {
  // Folds the query anew on each call, which suits a test of one row; _fill_roster folds it once
  // for the whole list.
  return catalog::matches(catalog::fold_query(search_var_.get()), cells);
}

// Rebuilds the whole table: notes the selection, deletes the rows, inserts the admitted ones, then
// sorts, fits, selects again, counts and draws the images in view. It does not load the inspector;
// reload() and _search_changed() do that afterwards where needed. _loading stays up throughout, so
// that _on_select ignores a selection event handled during the fill.
void CatalogView::_fill_roster() {
  catalog_inspector::ScopedFlag loading(_loading);
  const std::vector<std::string> shown = tree_.selection();
  // A press on another row whose selection event is still queued while the commit of what was
  // typed fills the list again: that row, neither the one the form shows nor one the screen
  // selected itself, is the user's choice, and stays selected for its event. (A command that
  // renames or adds a record names it in `selected_id` before the list is filled.)
  const bool chosen_meanwhile = shown.size() == 1 && _form_id && *_form_id != shown.front() &&
                                !(_own_selection && *_own_selection == shown);
  // In a single-selection list nothing is remembered in the normal case, so the row to select
  // comes from selected_id. That is how a changed selected_id moves the highlight on the next
  // fill.
  const std::vector<std::string> remembered = s_.MULTI || chosen_meanwhile ? shown : std::vector<std::string>{};
  // The rows go before the photos they display, so no row is left naming an image whose handle has
  // just been dropped.
  tree_.delete_all();
  _images.clear();
  _undrawn.clear();
  _undrawn_turn.cancel();
  // The rows whose texts stay the same keep their cut texts.
  const std::map<std::string, std::vector<std::string>> previous = std::exchange(_full, {});
  _image_width.clear();

  const std::vector<Entity> list = entities();
  catalog::RowAdmission admission(catalog::fold_query(search_var_.get()));
  int empty_ids = 0;
  std::vector<tk::Obj> words;
  const std::string ellipsis = t("format.ellipsis");
  for (const Entity& entity : list) {
    FirstCell first = first_cell(entity);
    std::vector<std::string> cells = row_cells(entity);
    // A row is one line high: a line break or tab stored in a name reads as a blank.
    first.text = core::text::one_line(first.text);
    for (std::string& cell : cells) cell = core::text::one_line(cell);
    std::vector<std::string> texts;
    texts.reserve(cells.size() + 1);
    texts.push_back(first.text);
    texts.insert(texts.end(), cells.begin(), cells.end());
    const std::string& id = catalog::entity_id(entity);
    // The full texts are tested, ahead of the shortening below, so a search also finds words that
    // the column has no room to show. Of the refused rows only those with an empty id are counted,
    // for the warning; the others are skipped silently.
    const auto verdict = admission.admit(id, texts);
    if (verdict == catalog::RowAdmission::Verdict::EmptyId) ++empty_ids;
    if (verdict != catalog::RowAdmission::Verdict::Admitted) continue;
    // The cells are cut to their columns once the roster is fitted; until then no text longer than
    // any column shows goes to the table.
    for (std::string& cell : cells) cell = widgets::at_most(cell, widgets::FIRST_PROBE, ellipsis);
    // The row's id in the table is the entity's own id, which the selection, _full and _undrawn
    // rely on. The first text gets one leading blank; fit_cells writes it the same way and
    // shown_text takes it off again, so the three must change together.
    words.assign({tk::Obj(""), tk::Obj("end"), tk::Obj("-id"), tk::Obj(id), tk::Obj("-text"),
                  tk::Obj(" " + widgets::at_most(first.text, widgets::FIRST_PROBE, ellipsis)), tk::Obj("-values"),
                  tk::Obj::list_of(cells), tk::Obj("-tags"), tk::Obj::list_of(row_tags(entity))});
    // The hook gives either a finished image or a function that draws one later. In the second
    // case it also states the width, so the text can be cut with room for an image that does not
    // exist yet.
    if (first.image) {
      _image_width[id] = first.image->width();
      words.push_back(tk::Obj("-image"));
      words.push_back(tk::Obj(first.image->name()));
      _images.push_back(*first.image);
    } else if (first.draw) {
      _image_width[id] = first.draw_width;
      _undrawn.emplace(id, std::move(first.draw));
    }
    // Dropping the entry makes fit_cells cut this row afresh; a row with equal texts keeps its
    // cuts. The comparison has to come before the next line, which moves the texts away.
    if (auto before = previous.find(id); before == previous.end() || before->second != texts) _clipped.erase(id);
    _full[id] = std::move(texts);
    tree_.call("insert", std::span<const tk::Obj>(words));
  }
  // Rows that are no longer listed, including those the search has just hidden, lose their stored
  // cuts, so the cache does not outgrow the table.
  std::erase_if(_clipped, [this](const auto& entry) { return !_full.contains(entry.first); });
  // Logged once in the life of the screen: a fill runs at every change of the search text and
  // would otherwise repeat the warning.
  if (empty_ids > 0 && !empty_id_logged_) {
    empty_id_logged_ = true;
    log()->warn("{} row(s) of the {} sheet have no identifier and are left out of the list", empty_ids, s_.SHEET);
  }

  // The hint goes by the number of entities and not of rows shown, so a search that matches
  // nothing is not mistaken for an empty catalog.
  if (catalog::shows_first_hint(list.size(), _project.is_open())) {
    first_hint_.configure("-text", t(view_key(".first")));
    frame_.interp().call({"place", first_hint_.path(), "-in", tree_.path(), "-relx", catalog::FIRST_HINT_RELX,
                          "-rely", catalog::FIRST_HINT_RELY, "-anchor", "center"});
  } else {
    first_hint_.place_forget();
  }
  // Sorting comes before the selection is restored and the images are drawn: scrolling to a row
  // and working out which rows are in view both need the final order.
  sorter_->apply();
  _fit_roster();

  // The predicate asks the table itself, because a remembered row may have been deleted or hidden
  // by the search since.
  const catalog::SelectionRestore restore =
      catalog::restore_selection(remembered, chosen_meanwhile ? shown.front() : selected_id,
                                 [this](const std::string& id) { return tree_.exists_item(id); });
  if (!restore.rows.empty()) {
    tree_.selection_set(restore.rows);
    // The rows are new: the keys move on from the selected one.
    tree_.call("focus", {restore.rows.front()});
    if (restore.see) tree_.see(restore.rows.front());
  }
  // The user's choice is not the screen's own: its event loads the form.
  if (chosen_meanwhile)
    _own_selection.reset();
  else
    _own_selection = restore.rows;
  // The count text gets two numbers: the size of the whole list and, as "shown", the rows the
  // search let through.
  count_.configure("-text", tn(view_key(".count"), static_cast<std::int64_t>(list.size()),
                               {{"shown", static_cast<std::int64_t>(admission.shown())}}));
  _draw_images(true);
}

// Estimates which rows are visible from the scroll position and the fixed row height, without
// asking Tk about single rows. It may name a few too many, which costs _draw_images a little early
// work but leaves no gap on screen.
std::vector<std::string> CatalogView::_rows_in_view() const {
  const std::vector<std::string> rows = tree_.children("");
  if (rows.empty()) return rows;
  const auto view = tree_.call("yview").to_strings();
  const double top = view.size() == 2 ? std::stod(view[0]) : 0.0;
  // Before the table has its size, as many rows as its window could show.
  int height = tree_.height();
  // Tk reports a height of 1 for a window that has not been laid out. The toplevel's height stands
  // in, and the screen's if that one is not known either.
  if (height <= 1)
    height = static_cast<int>(
        tree_.interp().call({"winfo", "height", tree_.interp().call({"winfo", "toplevel", tree_.path()}).str()}).to_int());
  if (height <= 1) height = tree_.screenheight();
  // With 200 rows and a view starting at 0.25, the first row is 50. The minimum keeps the index
  // inside the list even if the fraction were 1.
  const std::size_t first = std::min(rows.size(), static_cast<std::size_t>(std::floor(top * static_cast<double>(rows.size()))));
  // At a height of 300 and rows of 30 pixels this gives 10 + 2 = 12 rows; the two extra cover rows
  // partly visible at the edges. The maximum with 1 keeps a row height of 0 from dividing by zero.
  const std::size_t count = static_cast<std::size_t>(height / std::max(1, px(catalog::ROW_HEIGHT))) + 2;
  return {rows.begin() + static_cast<std::ptrdiff_t>(first),
          rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), first + count))};
}

// Draws waiting images, the rows in view first, and then, unless in_view_only is set, the others
// in table order until the time for one turn is used up. What remains is left to a later turn, so
// a long roster fills in without freezing the window. Cancelling first keeps a direct call from
// leaving two turns waiting.
void CatalogView::_draw_images(bool in_view_only) {
  _undrawn_turn.cancel();
  if (_undrawn.empty()) return;
  const auto draw = [this](const std::string& row) {
    auto it = _undrawn.find(row);
    if (it == _undrawn.end()) return;
    // The function is taken out and its entry erased before it runs, so a row is drawn at most
    // once per fill and nothing here still uses the iterator while the drawing code is at work.
    const std::function<tk::Photo()> make = std::move(it->second);
    _undrawn.erase(it);
    if (!tree_.exists_item(row)) return;
    const tk::Photo photo = make();
    tree_.item(row, {{"-image", photo.name()}});
    _images.push_back(photo);
  };
  for (const std::string& row : _rows_in_view()) draw(row);
  if (!in_view_only) {
    using Clock = std::chrono::steady_clock;
    // The clock is read between rows, so one slow drawing can overrun the limit by its own length.
    // Each turn starts again at the top of the table; rows already drawn are passed over with a
    // map lookup.
    const auto until = Clock::now() + catalog::IMAGE_TURN;
    const std::vector<std::string> rows = tree_.children("");
    std::size_t i = 0;
    for (; i < rows.size() && !_undrawn.empty() && Clock::now() < until; ++i) draw(rows[i]);
    // Rows gone from the table since the fill keep nothing waiting.
    if (i == rows.size()) _undrawn.clear();
  }
  // With nothing waiting the chain of turns ends. Otherwise _undrawn_turn holds first the idle
  // call and then the timer it starts, so a single cancel() stops whichever of the two is due.
  if (_undrawn.empty()) return;
  // The next turn comes once the loop is idle (what is waiting has been drawn and served), and runs
  // as a timer, so that the idle work after it is not held up either.
  _undrawn_turn = tree_.after_idle([this] { _undrawn_turn = tree_.after(0, [this] { _draw_images(false); }); });
}

// If the selected row is still listed, or none was selected, the form stays as it is. If the
// search has hidden it, the first remaining row takes over, and with no rows left the inspector is
// loaded for no selection.
void CatalogView::_search_changed() {
  _fill_roster();
  if (!selected_id || tree_.exists_item(*selected_id)) return;
  selected_id.reset();
  _select_first();
  _load_inspector();
}

// Returns false and changes nothing when the table is empty. On success it sets selected_id and
// the highlight but leaves the inspector to the caller. _own_selection is recorded so that the
// event Tk delivers later is not taken for a click.
bool CatalogView::_select_first() {
  const std::vector<std::string> rows = tree_.children("");
  if (rows.empty()) return false;
  selected_id = rows.front();
  catalog_inspector::ScopedFlag loading(_loading);
  tree_.selection_set({rows.front()});
  tree_.see(rows.front());
  _own_selection = std::vector<std::string>{rows.front()};
  return true;
}

// A row without stored texts is handed on as a null pointer, so catalog::sort_key has to accept
// one.
widgets::tree_sort::TextKey CatalogView::_sort_key(const std::string& row, const std::string& column) const {
  auto it = _full.find(row);
  return catalog::sort_key(it == _full.end() ? nullptr : &it->second, row, column, s_.COLUMNS);
}

// ---- selection ----------------------------------------------------------------------------------

void CatalogView::_on_select() {
  // Two guards are needed: _loading covers an event handled while the screen's own code is
  // changing the selection, and _own_selection covers one that arrives after that flag is down
  // again.
  if (_loading) return;
  const std::vector<std::string> chosen = tree_.selection();
  if (_own_selection) {
    // Tk reports the screen's own selection changes later, as queued events: not the user's.
    if (*_own_selection == chosen) return;
    // Forgotten once the user has chosen something else. If the screen selected A and the user
    // goes to B and back to A, the return to A counts as a choice and loads the form.
    _own_selection.reset();
  }
  // What is typed goes into the record the form was loaded for before the form shows another, or
  // several, or none: a Ctrl- or Shift-click leaves the focus where it was, so no field is left.
  if (!_pass_gate()) {
    // Held with its note: the form's record stays the one selected.
    _put_selection(_form_id && tree_.exists_item(*_form_id) ? std::vector<std::string>{*_form_id}
                                                             : std::vector<std::string>{});
    return;
  }
  // The commit may have loaded the list again: the rows the user chose are the ones selected.
  std::vector<std::string> kept;
  for (const std::string& row : chosen)
    if (tree_.exists_item(row)) kept.push_back(row);
  if (tree_.selection() != kept) _put_selection(kept);
  // With several rows selected, selected_id is the first of them and selected_ids() gives the
  // whole set. _select_now is bypassed because it would reduce the highlight to that one row.
  if (s_.MULTI && kept.size() > 1) {
    selected_id = kept.front();
    _load_inspector();
    return;
  }
  _select_now(kept.empty() ? std::nullopt : std::optional<std::string>(kept.front()));
}

void CatalogView::_put_selection(const std::vector<std::string>& rows) {
  catalog_inspector::ScopedFlag loading(_loading);
  tree_.selection_set(rows);
  _own_selection = rows;
}

// Selecting from code passes the same gate as a click. If the gate refuses, the selection and the
// form stay as they were and the caller is not told, so it must not assume that selected_id has
// changed.
void CatalogView::select(std::optional<std::string> id) {
  if (!_pass_gate()) return;
  _select_now(std::move(id));
}

// Callers must have passed the gate already, as the inspector is loaded here without asking.
void CatalogView::_select_now(std::optional<std::string> id) {
  selected_id = std::move(id);
  if (selected_id) {
    const std::vector<std::string> current = tree_.selection();
    if (tree_.exists_item(*selected_id)) {
      // After a click the table already shows this row, so it is neither selected nor scrolled to
      // a second time and no further selection event is queued.
      if (current != std::vector<std::string>{*selected_id}) {
        catalog_inspector::ScopedFlag loading(_loading);
        tree_.selection_set({*selected_id});
        tree_.see(*selected_id);
        _own_selection = std::vector<std::string>{*selected_id};
      }
    } else if (!current.empty()) {
      // An entity the roster does not show: no other row stays highlighted beside it.
      catalog_inspector::ScopedFlag loading(_loading);
      tree_.selection_set({});
      _own_selection = std::vector<std::string>{};
    }
  }
  _load_inspector();
}

// Searches the project's current entities and not the table, so an entity hidden by the search is
// still found. No value comes back when the id has gone from the data, which is how reload()
// notices a stale selection. Each call walks the list.
std::optional<Entity> CatalogView::selected() const {
  if (!selected_id) return std::nullopt;
  for (const Entity& entity : entities())
    if (catalog::entity_id(entity) == *selected_id) return entity;
  return std::nullopt;
}

// In a single-selection list the table is not consulted: held stays empty and the answer rests on
// selected_id.
std::vector<std::string> CatalogView::selected_ids() const {
  std::vector<std::string> held;
  if (s_.MULTI)
    for (const std::string& row : tree_.selection())
      if (tree_.exists_item(row)) held.push_back(row);
  return catalog_fit::selected_ids(s_.MULTI, held, selected_id);
}

// ---- pointer events ----------------------------------------------------------------------------

void CatalogView::_on_tree_press(const tk::Event& event) {
  // A drag whose release never reached the table is dropped first. Then only a press on the line
  // between two headings starts a new one; a press elsewhere leaves _resizing empty and the
  // release handler idle.
  _resizing.reset();
  if (tree_.call("identify", {"region", event.x, event.y}).str() != "separator") return;
  // Tk answers with a display position, "#0" for the tree column and "#2" for the second data
  // column, which is translated to a column key here.
  _resizing = catalog_fit::column_at(tree_.call("identify", {"column", event.x, event.y}).str(),
                                     catalog_fit::column_keys(s_.COLUMNS));
}

// Tk has already changed the width during the drag; it is read back and kept as the user's own,
// for later fits to take into account. Only the cells are cut again here, so the other columns do
// not move under the pointer.
void CatalogView::_on_tree_release(const tk::Event&) {
  if (!_resizing) return;
  _user_widths[*_resizing] = static_cast<int>(tree_.column_cget(*_resizing, "-width").to_int());
  _resizing.reset();
  fit_cells();
}

void CatalogView::_on_tree_motion(const tk::Event& event) {
  const catalog_fit::MotionInput input{tree_.call("identify", {"region", event.x, event.y}).str(),
                                       tree_.identify_row(event.y),
                                       tree_.call("identify", {"column", event.x, event.y}).str()};
  const catalog_fit::MotionHooks hooks{
      .cell_tooltip = [this](const std::string& row, const std::string& key) { return cell_tooltip(row, key); },
      .column_name = [this](const std::string& key) { return column_name(key); },
      .full = [this](const std::string& row) -> const std::vector<std::string>* {
        auto it = _full.find(row);
        return it == _full.end() ? nullptr : &it->second;
      },
      .hidden_line = [](const std::string& name, const std::string& value) {
        return t("catalog.hidden_cell", {{"name", name}, {"value", value}});
      }};
  const catalog_fit::MotionPlan plan = catalog_fit::motion_plan(input, s_, hooks);
  // Motion events come in quick succession, so the cursor is written only when it differs from the
  // present one.
  if (tree_.cget_str("-cursor") != plan.cursor) tree_.configure("-cursor", plan.cursor);
  if (plan.tip.empty())
    _tree_tip->hide();
  else
    _tree_tip->schedule(plan.tip, event.x_root, event.y_root);
}

// ---- column fitting and clipped cells -----------------------------------------------------------

void CatalogView::_fit_headings() {
  // Works out each column's minimum width from its heading in the current language. It must run
  // before _fit_roster, which reads -minwidth as one of its inputs; retranslate() keeps that
  // order.
  const tk::Font bold = theme::font("body_bold");
  const auto measure = [&bold](std::string_view text) { return bold.measure(text); };
  for (const std::string& key : catalog_fit::column_keys(s_.COLUMNS)) {
    const catalog_fit::HeadingFit fit =
        catalog_fit::fit_heading(tree_.heading_cget(key, "-text").str(),
                                 static_cast<int>(tree_.column_cget(key, "-width").to_int()), s_.HEADING_PAD, measure);
    tree_.column(key, {{"-minwidth", fit.minwidth}});
    if (fit.width) tree_.column(key, {{"-width", *fit.width}});
  }
}

// Shares the table's width among the columns and then cuts the cells to the result. The input
// holds pointers to members of the screen, so it is good for this call only.
void CatalogView::_fit_roster() {
  const std::vector<std::string> keys = catalog_fit::column_keys(s_.COLUMNS);
  catalog_fit::FitInput input{.keys = keys,
                              .minwidths = {},
                              .full = &_full,
                              .image_widths = &_image_width,
                              .user_widths = &_user_widths,
                              .stretch = catalog_fit::stretch_target(s_.FIRST, s_.COLUMNS),
                              .tree_width = tree_.width()};
  // Tk reports a width of 1 before the first layout, and fitting to that would be meaningless. The
  // cells are still cut to the widths the columns have, and the Configure event asks for a proper
  // fit later.
  if (input.tree_width > 1) {
    for (const std::string& key : keys) input.minwidths.push_back(static_cast<int>(tree_.column_cget(key, "-minwidth").to_int()));
    const tk::Font body = theme::font("body");
    const auto targets = catalog_fit::fit_targets(input, [&body](std::string_view text) { return body.measure(text); });
    // No column stretches once fitted: the table would take a scrolled table's excess out of a
    // stretching column down to its heading.
    for (std::size_t i = 0; targets && i < keys.size(); ++i)
      if (tree_.column_cget(keys[i], "-width").to_int() != (*targets)[i] || tree_.column_cget(keys[i], "-stretch").to_bool())
        tree_.column(keys[i], {{"-width", (*targets)[i]}, {"-stretch", false}});
  }
  fit_cells();
}

// The room for one cell's text in pixels. An index past the last column gives 0, and a row without
// an image counts as having one of width 0.
int CatalogView::_room_for(const std::string& row, std::size_t index) const {
  const std::vector<std::string> keys = catalog_fit::column_keys(s_.COLUMNS);
  if (index >= keys.size()) return 0;
  auto image = _image_width.find(row);
  return catalog_fit::room_for(static_cast<int>(tree_.column_cget(keys[index], "-width").to_int()), index,
                               image == _image_width.end() ? 0 : image->second);
}

// Cuts the texts in _full to the present column widths and writes the differences to the table.
// _clipped remembers for each cell the room it was cut for and the result, so measuring text, the
// costly part, is done only where the room changed. Because it starts from the full text, a cell
// grows back when its column widens.
void CatalogView::fit_cells() {
  const tk::Font body = theme::font("body");
  const auto measure = [&body](std::string_view text) { return body.measure(text); };
  const std::string ellipsis = t("format.ellipsis");
  const std::vector<std::string> keys = catalog_fit::column_keys(s_.COLUMNS);
  std::vector<int> widths;
  for (const std::string& key : keys) widths.push_back(static_cast<int>(tree_.column_cget(key, "-width").to_int()));
  // A new ellipsis or a changed font makes the stored cuts wrong even where the room is the same,
  // so the whole cache goes.
  if (_clipped_ellipsis != ellipsis || _clipped_fonts != tk::Font::changes()) {
    _clipped.clear();
    _clipped_ellipsis = ellipsis;
  }
  for (const auto& [row, texts] : _full) {
    if (!tree_.exists_item(row)) continue;
    auto image = _image_width.find(row);
    const int image_width = image == _image_width.end() ? 0 : image->second;
    std::vector<int> rooms;
    // Stops at the shorter of the two lists: texts beyond the last column are not shown, and
    // columns a row has no text for are left alone.
    for (std::size_t i = 0; i < texts.size() && i < keys.size(); ++i)
      rooms.push_back(catalog_fit::room_for(widths[i], i, image_width));
    // Only the cells whose room changed are cut again.
    Clipped& clipped = _clipped[row];
    clipped.shown.resize(rooms.size());
    // New entries get a room no real column has, so the comparison below fails and they are cut.
    // Existing entries survive the resize: if one of five columns shrinks from 120 to 100 pixels,
    // a row has one cell cut again and four kept.
    clipped.rooms.resize(rooms.size(), std::numeric_limits<int>::min());  // not cut yet
    for (std::size_t i = 0; i < rooms.size(); ++i) {
      if (clipped.rooms[i] == rooms[i]) continue;
      clipped.shown[i] = catalog_fit::clip(texts[i], rooms[i], measure, ellipsis);
      clipped.rooms[i] = rooms[i];
    }
    const std::vector<std::string>& shown = clipped.shown;
    if (shown.empty()) continue;
    const std::string text = " " + shown.front();
    // Compared with what the table holds, not with the cache: after a fill a row carries its
    // longer text again although its cuts are unchanged, and it must still be rewritten.
    if (tree_.item_cget(row, "-text").str() != text) tree_.item(row, {{"-text", text}});
    const std::vector<std::string> values(shown.begin() + 1, shown.end());
    if (tree_.item_cget(row, "-values").to_strings() != values) tree_.item(row, {{"-values", tk::Obj::list_of(values)}});
  }
  // A measurement notices the changes of fonts since the last one: the count after this fit.
  _clipped_fonts = tk::Font::changes();
}

std::string CatalogView::full_text(const std::string& row, const std::string& column) const {
  auto it = _full.find(row);
  return it == _full.end() ? std::string() : catalog_fit::full_text(it->second, column, s_.COLUMNS);
}

// For "#0" this takes off the leading blank added on insertion, so " Room 4" gives "Room 4". The
// test for an empty text matters because substr(1) throws on one.
std::string CatalogView::shown_text(const std::string& row, const std::string& column) const {
  if (column == "#0") {
    const std::string text = tree_.item_cget(row, "-text").str();
    return text.empty() ? text : text.substr(1);
  }
  return tree_.value(row, column);
}

// Returns the whole text of a cell only while the table shows something different, so an uncut
// cell has no tip. An unknown row or column gives an empty text as well.
std::string CatalogView::cell_tooltip(const std::string& row, const std::string& column) {
  auto it = _full.find(row);
  if (it == _full.end()) return {};
  // A column the row has no text for shows nothing (the row cells may be fewer than the columns).
  std::size_t index = 0;
  if (column != "#0") {
    auto col = std::find_if(s_.COLUMNS.begin(), s_.COLUMNS.end(), [&](const Col& c) { return c.key == column; });
    if (col == s_.COLUMNS.end()) return {};
    index = static_cast<std::size_t>(col - s_.COLUMNS.begin()) + 1;
  }
  if (index >= it->second.size()) return {};
  const std::string& full = it->second[index];
  return full != shown_text(row, column) ? full : std::string();
}

// A column listed in WHOLE_HEADINGS has a second text for use outside the table: the key "size"
// would then read "catalog.column_whole.size" instead of "catalog.column.size".
std::string CatalogView::column_name(const std::string& key) const {
  const bool whole = std::find(s_.WHOLE_HEADINGS.begin(), s_.WHOLE_HEADINGS.end(), key) != s_.WHOLE_HEADINGS.end();
  return t((whole ? "catalog.column_whole." : "catalog.column.") + key);
}

void CatalogView::_x_scrolled(const std::string& first, const std::string& last) {
  // The bar must get the new fractions before needed() is asked, as the answer depends on them.
  // Fractions of 0 and 1 mean that the whole width is visible.
  x_bar_->set(first, last);
  switch (catalog_fit::x_bar_change(x_bar_->needed(), x_bar_->widget().managed())) {
    case catalog_fit::BarChange::Show:
      // Packed ahead of the table in the packing order. Behind it the bar would get no room,
      // because the table fills what is left.
      x_bar_->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .before = &tree_});
      break;
    case catalog_fit::BarChange::Hide:
      x_bar_->widget().pack_forget();
      break;
    case catalog_fit::BarChange::Keep:
      break;
  }
}

// ---- titles -------------------------------------------------------------------------------------

int CatalogView::_padding(const tk::Obj& value) { return catalog_fit::padding_total(value.to_strings()); }

// Adds up what the header's actions take, from their requested widths, so the result does not
// shrink when the buttons are squeezed. Children not managed by the packer take no part. A button
// asking for 60 pixels with 12 of padding counts as 72.
int CatalogView::_actions_width(const tk::Widget& actions) {
  int used = 0;
  for (const tk::Widget& child : actions.children()) {
    if (child.interp().call({"winfo", "manager", child.path()}).str() != "pack") continue;
    // "pack info" answers with options and values in turn, hence the step of two and the test that
    // a value follows.
    const std::vector<tk::Obj> info = child.interp().call({"pack", "info", child.path()}).to_list();
    int padding = 0;
    for (std::size_t i = 0; i + 1 < info.size(); i += 2)
      if (info[i].str() == "-padx") padding = _padding(info[i + 1]);
    used += child.reqwidth() + padding;
  }
  return used;
}

void CatalogView::_fit_roster_title() {
  // A fit can be asked for while _build_roster is still running, when roster_panel_ is not yet
  // set, or after the header has been destroyed.
  if (!roster_panel_ || !roster_panel_->header().exists()) return;
  const tk::Font h2 = theme::font("h2");
  const auto measure = [&h2](std::string_view s) { return h2.measure(s); };
  // The roster's title elides itself; it keeps the actions beside it only when it shows whole there.
  const std::string full = widgets::elided::full_text(roster_panel_->title_label());
  roster_panel_->set_actions_below(!catalog_fit::header_title_fits(
      full, roster_panel_->header().width(), _actions_width(roster_panel_->actions()), px(catalog_fit::INSPECTOR_ICON),
      measure));
}

// Fits a title for the inspector and the centre panel alike. It first decides whether the actions
// move to a line below and only then cuts the text, because the decision changes the room: with
// actions 150 wide, the text is fitted with 150 taken beside them, or with 0 taken when they are
// below.
void CatalogView::_fit_header_title(const tk::Widget& label, const std::string& full, const tk::Widget& header,
                                    const tk::Widget& actions, int icon, widgets::SectionPanel* panel, bool still) {
  const int used = _actions_width(actions);
  const tk::Font h2 = theme::font("h2");
  const auto measure = [&h2](std::string_view s) { return h2.measure(s); };
  const std::string ellipsis = t("format.ellipsis");
  // Beside the actions only when it fits there whole; else the title has the whole line. Held
  // still, the actions' line depends on the room alone.
  const bool below = panel && (still ? catalog_fit::header_actions_below(header.width(), used, icon,
                                                                         px(catalog_fit::TITLE_LEAST))
                                     : !catalog_fit::header_title_fits(full, header.width(), used, icon, measure));
  if (panel) panel->set_actions_below(below);
  const std::string text = catalog_fit::fit_header_title(full, header.width(), below ? 0 : used, icon, measure, ellipsis);
  // Written only on a change, as a new text can alter the label's requested size and set off
  // another round of layout.
  if (label.cget_str("-text") != text) label.configure("-text", text);
}

// The whole title is kept in _title_full and each fit starts from it. Fitting the shown text
// instead would lose more at each narrowing and could not restore the title when the header
// widens.
void CatalogView::_set_title(std::string text) {
  // The inspector's title is one line: a line break stored in a name reads as a blank.
  _title_full = core::text::one_line(text);
  _fit_title();
}

void CatalogView::_fit_title() {
  const tk::Widget& title = inspector_panel_->title_label();
  // The form under the inspector's header holds still from one entity's name to the next.
  _fit_header_title(title, _title_full, title.parent().parent(), inspector_panel_->actions(),
                    px(catalog_fit::INSPECTOR_ICON), inspector_panel_.get(), true);
}

void CatalogView::set_center_title(std::string text) {
  _center_title_full = std::move(text);
  _fit_center_title();
  // Once more when the window is idle: the header may not have its final width yet.
  _center_title_idle.cancel();
  // Since the earlier call was cancelled, several titles set in a row leave one idle fit waiting,
  // and it reads the newest text.
  _center_title_idle = frame_.after_idle([this] { _fit_center_title(); });
}

void CatalogView::_fit_center_title() {
  // On a screen without a centre panel this is null; set_center_title() then only stores the text.
  if (!center_panel_) return;
  const tk::Widget& title = center_panel_->title_label();
  _fit_header_title(title, _center_title_full, title.parent().parent(), center_panel_->actions(), 0, center_panel_.get());
}

std::string CatalogView::center_target_text(const std::vector<std::string>& ids) const {
  return catalog_fit::center_target_text(ids, entities(), s_.NAME);
}

// ---- inspector, reload and visibility -----------------------------------------------------------

void CatalogView::_on_project(const pj::Changes& changes) {
  // The listener stays subscribed until the destructor runs, and the window may be destroyed
  // before that.
  if (!frame_.exists()) return;
  const catalog_inspector::ChangeDecision decision = catalog_inspector::decide_project_change(changes, in_view());
  if (decision.clear_selection) {
    // Must happen before the reload below: if the newly opened project has an entity with the same
    // id, the old selection would otherwise be carried over to it.
    selected_id.reset();
    // Another file's entities: nothing made on the last week stays, even under the same id.
    _week_owner.reset();
    if (availability) {
      availability->forget_marks();
      availability->clear_selection();
    }
    // Writing the variable runs _search_changed and with it a complete fill, so it is skipped when
    // the field is already empty.
    if (!search_var_.get().empty()) search_var_.set("");
  }
  if (decision.reload)
    reload();
  else if (decision.pending)
    _pending_reload = true;
  if (decision.history && !decision.reload) _sync_history();
}

void CatalogView::_sync_history() {
  undo_button_.set_state(_project.can_undo_data() ? "normal" : "disabled");
  redo_button_.set_state(_project.can_redo_data() ? "normal" : "disabled");
}

// Drops a selected_id whose entity has gone, before the fill uses it to restore the highlight. A
// first row is chosen only in view; otherwise on_show or prepare_step makes that choice later. The
// inspector is loaded at the end in any case, which is why a pending load is cancelled at the
// start.
void CatalogView::reload() {
  _pending_inspector = false;
  if (selected_id && !selected()) selected_id.reset();
  _fill_roster();
  if (!selected_id && in_view()) _select_first();
  _load_inspector();
}

bool CatalogView::in_view() const { return _host.in_view(s_.NAME); }

// Does the work put off while the screen was hidden. A pending reload includes the inspector, so
// the two are alternatives. A screen with rows but no selection then gets its first row, and the
// form's layout comes last, after the loads that can change it.
void CatalogView::on_show() {
  if (_pending_reload) {
    _pending_reload = false;
    reload();
  } else if (_pending_inspector) {
    _pending_inspector = false;
    if (!selected_id) _select_first();
    _load_inspector();
  }
  if (!selected_id && _select_first()) _load_inspector();
  if (_pending_layout) {
    _pending_layout = false;
    form_scroll_->refresh();
  }
}

// Does one piece of the waiting work per call, so a hidden screen can be made ready in short
// turns: first the rows, then the inspector, then the form's layout. True means a piece was done
// and another call may find more; false means nothing is left, or the screen is in view or
// destroyed.
bool CatalogView::prepare_step() {
  if (!frame_.exists() || in_view()) return false;
  if (_pending_reload) {
    _pending_reload = false;
    // Splits what reload() does in one go: the rows now, the inspector at the next call.
    _pending_inspector = true;
    if (selected_id && !selected()) selected_id.reset();
    _fill_roster();
    return true;
  }
  // Rows without a selection count as waiting work too. _select_first then sets selected_id, so
  // the same condition does not hold again at the next call.
  if (_pending_inspector || (!selected_id && !tree_.children("").empty())) {
    _pending_inspector = false;
    if (!selected_id) _select_first();
    // Laid out by the loop's own idle pass before the next piece.
    catalog_inspector::ScopedFlag later(_layout_later);
    _load_inspector();
    return true;
  }
  if (_pending_layout) {
    _pending_layout = false;
    form_scroll_->refresh();
    return true;
  }
  return false;
}

void CatalogView::retranslate() {
  Translatable::retranslate();
  tree_.heading("#0", {{"-text", t("catalog.column." + s_.FIRST.key)}, {"-anchor", "w"}});
  for (const Col& col : s_.COLUMNS) tree_.heading(col.key, {{"-text", t("catalog.column." + col.key)}, {"-anchor", col.anchor}});
  // Setting the headings replaced their texts, so the sorter's marks are put on again here, and
  // before _fit_headings, which measures the headings as they now stand.
  sorter_->decorate();
  _fit_headings();
  _fit_roster();
  _fit_roster_title();
  // at() throws for a column that has no label, so the inspector must have made one for each entry
  // of FIELDS before the first retranslation.
  for (const Field& field : s_.FIELDS) widgets::elided::set_text(_labels.at(field.column), t("catalog.field." + field.column));
  // The rows and the form are filled again, as they may hold texts of the old language. Rows still
  // in the table after the project was closed are left alone, for there is no open project to
  // refill them from.
  if (_project.is_open() || tree_.children("").empty()) reload();
  if (tab_switch_)
    tab_switch_->set_options({{std::string(catalog::MAIN_TAB), t("catalog.tab.main")},
                              {std::string(catalog::MORE_TAB), t(s_.MORE_TAB_TEXT)}});
  if (s_.HAS_AVAILABILITY) {
    names_choice_->set_options({{std::string(catalog::FULL), t("availability.names_full")},
                                {std::string(catalog::SHORT), t("availability.names_short")}});
    mode_switch_->set_options({{std::string(widgets::availability_grid::VIEW), t("availability.mode_view")},
                               {std::string(widgets::availability_grid::EDIT), t("availability.mode_edit")}});
    // The grid and the detail of its selected cell are redrawn after the switches, since they too
    // display translated text.
    availability->draw();
    _show_cell_detail(availability->model().selected());
  }
}

}  // namespace ui::views
