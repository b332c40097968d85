/*
 * Shows capacity figures as sortable lists, one tree per kind, under a head that changes with the
 * situation. The constructor builds the widgets once; place_lists then arranges the boxes, and
 * render chooses between the blocked notice, the one-line digest and the filled lists. set_figures
 * stores the data and names that render reads. For each tree, items_ maps row ids to the items
 * behind them. Sorting and opening both go through that map, so it has to be refilled together
 * with the rows.
 */
#include "ui/views/import_audit/capacity_summary.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/host/saved_sorts_logic.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/tab_stop.hpp"
#include "ui/widgets/table_fit.hpp"
#include "ui/widgets/tree_sort.hpp"

namespace ui::views {

namespace cs = capacity_summary;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

namespace {

// The state column's width (design pixels) without a longer state, and the most it takes for one.
constexpr int STATE_WIDTH = 100;
constexpr int STATE_MAX_WIDTH = 170;

// The lists' look on the shared style database; every summary sets the same values, so two alive at
// once look alike.
void configure_summary_style(tk::Interp& interp) {
  tk::Style style(interp);
  const std::string name(cs::STYLE);
  const std::string small = theme::font("small").name();
  style.configure(name, {{"-rowheight", px(cs::ROW_HEIGHT)},
                         {"-background", TOKENS.surface},
                         {"-fieldbackground", TOKENS.surface},
                         {"-foreground", TOKENS.text},
                         {"-borderwidth", 0},
                         {"-font", small}});
  style.configure(name + ".Heading",
                  {{"-background", TOKENS.surface_alt}, {"-foreground", TOKENS.text_muted}, {"-font", small}, {"-relief", "flat"}});
  // The figures sit flush right beside the states flush left: room on each side keeps them apart.
  style.configure(name + ".Cell", {{"-padding", tk::Obj::list({px(4), 0})}});
  // Selection shows as a change of background alone: the foreground is mapped to the normal text
  // colour, so that a selected colour inherited from the base theme does not apply.
  style.map(name, "-background", {{"selected", tk::Obj(TOKENS.hover())}});
  style.map(name, "-foreground", {{"selected", tk::Obj(TOKENS.text)}});
}

tk::Widget link_button(const tk::Widget& parent, tk::Command command) {
  tk::Widget button = theme_layer::themed(parent, "ttk::button", "primary-link", {{"-cursor", "hand2"}});
  button.set_command(std::move(command));
  theme::make_compact(button, {0, 0});
  return button;
}


}  // namespace

// The widgets for every look are created here, whichever look comes first. The trees and sorters
// must exist before the closing calls, because place_lists arranges the boxes and retranslate
// works on each tree with its sorter.
CapacitySummary::CapacitySummary(const tk::Widget& parent, OnOpen on_open, std::function<void()> on_errors,
                                 std::function<void()> on_digest)
    : on_open_(std::move(on_open)),
      on_errors_(std::move(on_errors)),
      on_digest_(std::move(on_digest)),
      kind_(cs::KINDS[0]) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface},
                                                {"-bd", 0},
                                                {"-highlightthickness", 1},
                                                {"-highlightbackground", TOKENS.border},
                                                {"-highlightcolor", TOKENS.border}});
  // One image per state, kept for the life of the summary because rows refer to it by name. render
  // finds it with at(), so each state an item can report needs an entry in ICONS.
  for (const cs::StateIcon& state : cs::ICONS)
    images_.emplace(std::string(state.state), icons::icon(state.icon, cs::ICON_SIZE, TOKENS.get(state.color)));

  head_ = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.surface}, {"-padx", px(12)}, {"-pady", px(2)}});
  head_.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  const tk::Widget title = theme::make_label(head_, {.role = "body_bold", .color = {}, .bg = TOKENS.surface});
  bind_text(title, "capacity.title");
  title.pack({.side = tk::Side::Left});
  // The notice, the two links and the tabs are created without being packed; render decides which
  // of them the head shows.
  blocked_text_ = theme::make_label(head_, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface});
  errors_link_ = link_button(head_, [this] {
    if (on_errors_) on_errors_();
  });
  bind_text(blocked_text_, "capacity.blocked");
  bind_text(errors_link_, "capacity.see_errors");
  digest_link_ = link_button(head_, [this] {
    if (on_digest_) on_digest_();
  });
  widgets::ChoiceOptions options;
  // The labels are left empty here, since retranslate fills them at the end of the constructor and
  // again at each change of language.
  for (const std::string_view kind : cs::KINDS) options.push_back({std::string(kind), ""});
  tabs_ = tk::make<widgets::Segmented>(head_, options, std::string(cs::KINDS[0]), [this] { tab_chosen(); }, "small");

  configure_summary_style(frame_.interp());
  lists_ = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.surface}, {"-padx", px(8)}});
  lists_.grid_rowconfigure(0, {.weight = 1});

  for (std::size_t k = 0; k < cs::KINDS.size(); ++k) {
    const std::string kind(cs::KINDS[k]);
    // Its one-pixel ring shows, in the focus colour, that its list holds the keyboard's focus.
    tk::Widget box = tk::Widget::create(lists_, "frame", {{"-bg", TOKENS.surface}, {"-highlightthickness", 1}});
    boxes_[k] = box;
    box.grid_rowconfigure(0, {.weight = 1});
    box.grid_columnconfigure(0, {.weight = 1});
    tk::Treeview tree = tk::Treeview::create(box, {{"-columns", tk::Obj::list({"figures", "state"})},
                                                   {"-show", "tree headings"},
                                                   {"-height", shape_.rows},
                                                   {"-selectmode", "browse"},
                                                   {"-style", std::string(cs::STYLE)}});
    // The name column is the one that stretches. The other two keep their set widths, so extra
    // room goes to the names, and a wider state column takes its room from them.
    tree.column("#0", {{"-width", px(140)}, {"-minwidth", px(110)}, {"-stretch", true}});
    tree.column("figures", {{"-width", px(80)}, {"-minwidth", px(80)}, {"-stretch", false}, {"-anchor", "e"}});
    tree.column("state", {{"-width", px(STATE_WIDTH)}, {"-minwidth", px(STATE_WIDTH)}, {"-stretch", false}, {"-anchor", "w"}});
    widgets::table_fit::watch(tree, theme::font("small").name());
    widgets::table_fit::tip_cut_cells(tree);
    auto vbar = tk::make<widgets::FlatScrollbar>(box, "vertical", tk::ArgsCommand{}, TOKENS.surface);
    auto hbar = tk::make<widgets::FlatScrollbar>(box, "horizontal", tk::ArgsCommand{}, TOKENS.surface);
    vbar->attach(tree);
    hbar->attach(tree);
    tree.grid({.row = 0, .column = 0, .sticky = "nsew"});
    vbar->widget().grid({.row = 0, .column = 1, .sticky = "ns", .padx = {px(2), 0}});
    hbar->widget().grid({.row = 1, .column = 0, .sticky = "ew", .pady = {px(2), 0}});
    // An opened entity may take the list away (a dialog closing itself): then the class bindings
    // must not run on the destroyed tree.
    const tk::EventHandler open = [this, kind, tree](const tk::Event&) {
      open_selected(kind);
      return tree.exists() ? tk::Flow::Continue : tk::Flow::Break;
    };
    tree.bind("<Double-Button-1>", open);
    tree.bind("<Return>", open);
    widgets::ring_while_focused(box, tree, TOKENS.surface);
    trees_[k] = tree;
    // The sorter asks for keys by row id and column, and sort_key looks the item up at that
    // moment. The callback therefore needs items_ to be up to date whenever a sort is applied.
    sorters_[k] = widgets::tree_sort::TreeSort::create(
        tree, "capacity." + kind, [this, k](const std::string& row, const std::string& column) { return sort_key(k, row, column); },
        saved_sorts::settings());
  }
  place_lists();
  retranslate();
}

// An unknown kind throws instead of falling back to a list, so tree, box, sorter and the other
// callers can use the result as an index unchecked.
std::size_t CapacitySummary::index_of(std::string_view kind) const {
  for (std::size_t k = 0; k < cs::KINDS.size(); ++k)
    if (cs::KINDS[k] == kind) return k;
  throw std::invalid_argument("no capacity kind \"" + std::string(kind) + "\"");
}

const tk::Treeview& CapacitySummary::tree(std::string_view kind) const { return trees_[index_of(kind)]; }
const tk::Widget& CapacitySummary::box(std::string_view kind) const { return boxes_[index_of(kind)]; }
widgets::tree_sort::TreeSort& CapacitySummary::sorter(std::string_view kind) const { return *sorters_[index_of(kind)]; }

void CapacitySummary::retranslate() {
  Translatable::retranslate();
  for (std::size_t k = 0; k < cs::KINDS.size(); ++k) {
    const tk::Treeview& tree = trees_[k];
    tree.heading("#0", {{"-text", t("capacity.list." + std::string(cs::KINDS[k]))}, {"-anchor", "w"}});
    tree.heading("figures", {{"-text", t("capacity.column.figures")}, {"-anchor", "e"}});
    tree.heading("state", {{"-text", t("capacity.column.state")}, {"-anchor", "w"}});
    // The order matters: the new texts are set first, the sorter then decorates those headings,
    // and the fitting comes last so that it works on their final form.
    sorters_[k]->decorate();
    widgets::table_fit::fit_headings(tree, theme::font("small").name());
  }
  widgets::ChoiceOptions options;
  for (const std::string_view kind : cs::KINDS) options.push_back({std::string(kind), t("capacity.tab." + std::string(kind))});
  tabs_->set_options(options);
  // Rows hold the texts they were inserted with, so they are built anew to follow the language.
  render();
}

// ---- shape -------------------------------------------------------------------------------------

void CapacitySummary::set_shape(bool compact, bool tabbed, int rows) {
  // The helper updates shape_ in place and reports which part changed. A new row count alters just
  // the trees' height and keeps their rows, while a change of the flags needs both a new placement
  // and a new rendering. An unchanged shape costs nothing.
  const cs::ShapeChange change = cs::set_shape(shape_, compact, tabbed, rows);
  if (change.rows)
    for (const tk::Treeview& tree : trees_) tree.configure("-height", shape_.rows);
  if (change.flags) {
    place_lists();
    render();
  }
}

void CapacitySummary::place_lists() {
  // Each box leaves the grid first; one that the new plan does not use would otherwise stay where
  // the last placement put it.
  for (const tk::Widget& box : boxes_) box.grid_forget();
  const cs::ListPlacement plan = cs::place_lists(shape_.tabbed, kind_);
  // The grid keeps a column's settings after its content is gone. An unused column is therefore
  // reset to weight 0 and taken out of the uniform group, or it would go on claiming an equal
  // share of the width.
  for (std::size_t c = 0; c < plan.used.size(); ++c)
    lists_.grid_columnconfigure(static_cast<int>(c), plan.used[c] ? tk::GridWeight{.weight = 1, .minsize = 0, .uniform = "capacity"}
                                                                  : tk::GridWeight{.weight = 0, .minsize = 0, .uniform = ""});
  for (const cs::Placement& p : plan.boxes)
    boxes_[index_of(p.kind)].grid(
        {.row = 0, .column = p.column, .sticky = "nsew", .padx = {p.padx_before, 0}, .pady = {0, px(4)}});
}

void CapacitySummary::tab_chosen() {
  // Without a chosen value the last kind stays. No rendering is needed, because render fills the
  // trees of all kinds, including those no tab shows, and a change of tab merely swaps boxes.
  if (const auto& value = tabs_->value()) kind_ = *value;
  place_lists();
}

int CapacitySummary::chrome_height() const {
  // The head counts as tall as its tallest look (the tabs, a link), whichever it shows now: the
  // rows that a height holds do not change with the look those rows choose, so that choosing it
  // cannot undo itself.
  int head = head_.reqheight();
  // The head's requested height includes its own padding but a child's does not, so the padding
  // above and below is added before comparing. With a pady of 2 pixels, a link 20 high needs a
  // head of 24.
  const int pad = 2 * head_.pixels(head_.cget("-pady"));
  for (const tk::Widget* w : {&blocked_text_, &errors_link_, &digest_link_, &tabs_->widget()})
    head = std::max(head, w->reqheight() + pad);
  return cs::chrome_height(head);
}

int CapacitySummary::row_height() const { return cs::row_height(); }

// ---- content -----------------------------------------------------------------------------------

void CapacitySummary::set_figures(std::shared_ptr<const Figures> figures, Names names, bool render_now) {
  figures_ = std::move(figures);
  names_ = std::move(names);
  if (render_now) render();
}

std::vector<CapacitySummary::Capacity> CapacitySummary::shown(std::string_view kind) const {
  return cs::shown(figures_.get(), kind);
}

std::string CapacitySummary::name_of(const Capacity& item) const { return cs::name_of(item, names_); }

std::string CapacitySummary::digest() const { return cs::digest(figures_.get()); }

// Takes the changing parts out of the head, then shows one of three looks: blocked, compact or
// lists. Blocked is tested first and so wins over compact. Both return before the trees are
// touched, which leaves the old rows and their items_ in place, still matching each other, until
// the lists are shown again.
void CapacitySummary::render() {
  blocked_text_.pack_forget();
  errors_link_.pack_forget();
  digest_link_.pack_forget();
  tabs_->widget().pack_forget();
  if (blocked()) {
    lists_.pack_forget();
    blocked_text_.pack({.side = tk::Side::Left, .padx = {px(12), 0}});
    errors_link_.pack({.side = tk::Side::Left, .padx = {px(8), 0}});
    return;
  }
  if (shape_.compact) {
    lists_.pack_forget();
    digest_link_.configure("-text", digest());
    digest_link_.pack({.side = tk::Side::Left, .padx = {px(12), 0}});
    return;
  }
  if (shape_.tabbed) tabs_->widget().pack({.side = tk::Side::Right});
  // Packed just when absent, so refilling visible lists does not pack them again.
  if (!lists_.managed()) lists_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  for (std::size_t k = 0; k < cs::KINDS.size(); ++k) {
    const tk::Treeview& tree = trees_[k];
    // The tree, the table_fit data and items_ are emptied together, as all three are keyed by row
    // ids that stop being valid here.
    tree.delete_all();
    widgets::table_fit::clear(tree);
    items_[k].clear();
    // The state column takes its longest text ("35 periodos libres") with the room its padded
    // cells leave around it, up to a cap past which its cells are cut with their tips; the names'
    // column gives up the room.
    const tk::Font font = theme::font("small");
    const int inset = widgets::table_fit::cell_inset(tree);
    const auto items = shown(cs::KINDS[k]);
    std::vector<std::string> states;
    states.reserve(items.size());
    // STATE_WIDTH is the floor and STATE_MAX_WIDTH the cap. Unscaled, a text of 130 pixels with an
    // inset of 12 gives 142, one of 60 stays at 100, and one of 200 is held to 170.
    int widest = px(STATE_WIDTH);
    for (const Capacity& item : items) {
      states.push_back(cs::state_text(item));
      widest = std::max(widest, font.measure(states.back()) + inset);
    }
    widest = std::min(widest, px(STATE_MAX_WIDTH));
    // Width and minimum move together, so the column cannot be squeezed below the width just
    // worked out; an unchanged width is not set again.
    if (tree.column_cget("state", "-width").to_int() != widest) tree.column("state", {{"-width", widest}, {"-minwidth", widest}});
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Capacity& item = items[i];
      const std::string figures = cs::figures_text(item);
      // The leading space keeps the name off the icon, and row_values strips it again. The
      // returned id is the link between the row and its item, and it stays valid when sorting
      // moves the row.
      const std::string id = tree.insert("", -1, " " + name_of(item), {figures, states[i]},
                                         {{"-image", images_.at(std::string(item.state())).name()}});
      widgets::table_fit::set_row(tree, id, {figures, states[i]});
      items_[k].emplace(id, item);
    }
    // Applied after the loop because the sort keys come from items_: rows sorted earlier would
    // lack their items.
    sorters_[k]->apply();
  }
}

widgets::tree_sort::TextKey CapacitySummary::sort_key(std::size_t kind, const std::string& row, const std::string& column) const {
  const auto it = items_[kind].find(row);
  // A row without an item passes null to the helper instead of failing.
  return cs::sort_key(it == items_[kind].end() ? nullptr : &it->second, names_, column);
}

// Reads the rows back from the tree itself, in the order now displayed, as name, figures and
// state. Values a row does not have come out as empty strings.
std::vector<std::array<std::string, 3>> CapacitySummary::row_values(std::string_view kind) const {
  const tk::Treeview& list = tree(kind);
  std::vector<std::array<std::string, 3>> out;
  for (const std::string& row : list.children("")) {
    const std::vector<std::string> values = list.item_cget(row, "-values").to_strings();
    out.push_back({core::text::strip(list.item_cget(row, "-text").str()), values.size() > 0 ? values[0] : "",
                   values.size() > 1 ? values[1] : ""});
  }
  return out;
}

// Returns false when nothing is selected or the row has no item. Otherwise it returns true, even
// with no callback set, so the result tells that a row was found, not that something opened. No
// member may be used after the callback.
bool CapacitySummary::open_selected(const std::string& kind) {
  const std::size_t k = index_of(kind);
  const std::vector<std::string> selected = trees_[k].selection();
  if (selected.empty()) return false;
  const auto it = items_[k].find(selected.front());
  if (it == items_[k].end()) return false;
  // Copies: the callback may destroy this summary (a dialog that closes itself).
  const std::string kind_copy = kind, id = it->second.entity_id;
  const OnOpen open = on_open_;
  if (open) open(kind_copy, id);
  return true;
}

void CapacitySummary::select_row(std::string_view kind, int index) {
  const tk::Treeview& list = tree(kind);
  const std::vector<std::string> rows = list.children("");
  // The index counts rows as displayed, after sorting: with three rows, 0 to 2 are valid. The
  // negative test comes before the cast, which would turn -1 into a huge number.
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size())
    throw std::out_of_range("the " + std::string(kind) + " list has no row " + std::to_string(index));
  list.selection_set({rows[static_cast<std::size_t>(index)]});
}

}  // namespace ui::views
