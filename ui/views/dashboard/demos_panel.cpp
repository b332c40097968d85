/*
 * Builds its widgets once, in the constructor, and afterwards reconfigures, packs or places them;
 * only the feature chips are destroyed and made anew. A new selection is stored by select(), shown
 * on the cards by paint() and spelled out in the info area by describe(). The figures come either
 * from a direct read or, after read_ahead(), from a background reader that a timer polls through
 * take_read(). Width changes arrive as Configure events and end in wrap(), while fit_info()
 * settles the height. The widget arrays run parallel to demos::ORDER or dp::TILES, so one index
 * finds a demo's or a tile's parts.
 */
#include "ui/views/dashboard/demos_panel.hpp"

#include <stdexcept>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/relayout_host.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/tooltip.hpp"
#include "ui/widgets/window_path_logic.hpp"

namespace ui::views {

namespace dp = demos_panel;
namespace demos = core::demos;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

namespace {

// Walks the whole subtree with a stack of its own. The widget itself is left out, and the order is
// not that of creation, so callers must not rely on it.
std::vector<tk::Widget> descendants(const tk::Widget& w) {
  std::vector<tk::Widget> out;
  std::vector<tk::Widget> stack = w.children();
  while (!stack.empty()) {
    tk::Widget next = stack.back();
    stack.pop_back();
    out.push_back(next);
    for (const tk::Widget& child : next.children()) stack.push_back(child);
  }
  return out;
}

}  // namespace

// The selection starts on the first demo and select() refuses unknown ids, so selected_ is always
// an id of the catalogue. The lookups that throw on an unknown demo rely on that.
DemosPanel::DemosPanel(const tk::Widget& parent, OnOpen on_open)
    : panel_(std::make_shared<widgets::SectionPanel>(parent, "layers", widgets::SectionPanel::Options{.subtitle = false})),
      on_open_(std::move(on_open)),
      selected_(demos::ORDER[0]) {
  bind_text(panel_->title_label(), "demos.title");
  const tk::Widget& body = panel_->body();

  // The frame can take the keyboard focus, which the key bindings below need. Its highlight ring
  // has the surface colour until the focus arrives, then the primary colour.
  list_ = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface},
                                             {"-takefocus", 1},
                                             {"-highlightthickness", 1},
                                             {"-highlightbackground", TOKENS.surface},
                                             {"-highlightcolor", TOKENS.primary}});
  list_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .padx = px(8), .pady = {px(2), 0}});
  list_.bind("<Up>", [this](const tk::Event&) { return step(-1); });
  list_.bind("<Down>", [this](const tk::Event&) { return step(1); });
  list_.bind("<Return>", [this](const tk::Event&) { open_selected(); });

  for (std::size_t i = 0; i < demos::ORDER.size(); ++i) {
    const std::string id(demos::ORDER[i]);
    const dp::Level& level = dp::level_of(id);
    const std::string color = TOKENS.get(level.color);
    const std::string& alt = TOKENS.surface_alt;
    tk::Widget card = tk::Widget::create(list_, "frame", {{"-bg", alt},
                                                          {"-highlightthickness", 1},
                                                          {"-highlightbackground", TOKENS.border},
                                                          {"-highlightcolor", TOKENS.border},
                                                          {"-padx", px(8)},
                                                          {"-pady", px(dp::CARD_PAD)},
                                                          {"-cursor", "hand2"}});
    card.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {0, px(1)}});
    // The label is given just the image's name; the panel holds the Photo itself in card_icons_.
    card_icons_[i] = icons::icon(level.icon, 16, color);
    tk::Widget icon = tk::Widget::create(card, "label", {{"-image", card_icons_[i].name()}, {"-bg", alt}, {"-bd", 0}});
    icon.pack({.side = tk::Side::Left, .padx = {0, px(8)}});
    levels_[i] = theme::make_label(card, {.role = "small", .color = color, .bg = alt});
    // Packed before the column: the packer hands out space in packing order, so the level keeps
    // its width and the expanding column gets what is left.
    levels_[i].pack({.side = tk::Side::Right, .anchor = "n"});
    tk::Widget column = tk::Widget::create(card, "frame", {{"-bg", alt}});
    column.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
    names_[i] = theme::make_label(column, {.role = "small_bold", .color = {}, .bg = alt}, {{"-anchor", "w"}});
    names_[i].pack({.side = tk::Side::Top, .anchor = "w"});
    taglines_[i] = theme::make_label(column, {.role = "small", .color = TOKENS.text_muted, .bg = alt}, {{"-anchor", "w"}});
    // Created without a geometry manager, so it stays invisible until paint() places it on the
    // selected card.
    bars_[i] = tk::Widget::create(card, "frame", {{"-bg", TOKENS.primary}, {"-width", px(4)}});
    // Every handler holds its own card's id.
    for (const tk::Widget& w : {card, icon, levels_[i], column, names_[i], taglines_[i]}) {
      // Tk reports a pointer event to the innermost widget, so a binding on the card alone would
      // miss clicks on its labels.
      w.bind("<Button-1>", [this, id](const tk::Event&) { click(id); }, tk::Bind::Add);
      // The first press of a double click runs click() and the second runs this more specific
      // binding, so the card is already selected when it opens.
      w.bind("<Double-Button-1>", [this, id](const tk::Event&) { double_click(id); }, tk::Bind::Add);
      w.bind("<Enter>", [this, id](const tk::Event&) { set_hover(id); }, tk::Bind::Add);
      w.bind("<Leave>", [this, id](const tk::Event&) { leave(id); }, tk::Bind::Add);
      widgets::attach(w, [this, id] { return card_tooltip(id); });
    }
    rows_[i] = card;
  }

  info_ = tk::Widget::create(body, "frame",
                             {{"-bg", TOKENS.surface}, {"-padx", px(8)}, {"-pady", px(2)}, {"-height", px(dp::COMPACT_INFO)}});
  // With propagation off the frame keeps its configured height whatever is packed in it. That is
  // why fit_info() has to compute and set the height itself.
  info_.pack_propagate(false);
  info_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});

  // The wrap length of 200 is a starting value, replaced by wrap() once the area has a usable
  // width.
  description_ = theme::make_label(info_, {.role = "small", .color = {}, .bg = TOKENS.surface},
                                   {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(200)}});
  tiles_frame_ = tk::Widget::create(info_, "frame", {{"-bg", TOKENS.surface}});
  for (std::size_t i = 0; i < dp::TILES.size(); ++i) {
    const dp::Tile& tile = dp::TILES[i];
    const std::string& alt = TOKENS.surface_alt;
    // Three tiles to a row: tile 4 lands in row 1, column 1. The gaps go on the left and top of
    // inner cells only, which keeps the outer edges flush with the area.
    const int row = static_cast<int>(i / 3), col = static_cast<int>(i % 3);
    tk::Widget cell = tk::Widget::create(tiles_frame_, "frame", {{"-bg", alt}, {"-padx", px(6)}, {"-pady", px(2)}});
    cell.grid({.row = row, .column = col, .sticky = "nsew", .padx = {col == 0 ? 0 : px(4), 0}, .pady = {i < 3 ? 0 : px(4), 0}});
    tiles_frame_.grid_columnconfigure(col, {.weight = 1, .minsize = 0, .uniform = "tile"});
    tk::Widget top = tk::Widget::create(cell, "frame", {{"-bg", alt}});
    top.pack({.side = tk::Side::Top, .anchor = "w"});
    tile_icons_[i] = icons::icon(tile.icon, 16, TOKENS.get(tile.color));
    tk::Widget::create(top, "label", {{"-image", tile_icons_[i].name()}, {"-bg", alt}, {"-bd", 0}})
        .pack({.side = tk::Side::Left, .padx = {0, px(5)}});
    tile_values_[i] = theme::make_label(top, {.role = "body_bold", .color = {}, .bg = alt});
    tile_values_[i].pack({.side = tk::Side::Left});
    tile_labels_[i] = theme::make_label(cell, {.role = "small", .color = TOKENS.text_muted, .bg = alt}, {{"-anchor", "w"}});
    // The tiles share the width equally: a long caption is cut with an ellipsis.
    widgets::elided::make(tile_labels_[i]);
    tile_labels_[i].pack({.side = tk::Side::Top, .fill = tk::Fill::X, .anchor = "w"});
  }

  foot_ = tk::Widget::create(info_, "frame", {{"-bg", TOKENS.surface}});
  open_button_ = theme_layer::themed(foot_, "ttk::button", "primary");
  open_button_.set_command([this] { open_selected(); });
  open_button_.pack({.side = tk::Side::Right});
  theme::make_compact(open_button_, {10, 2});
  bind_text(open_button_, "demos.open");
  // The tooltip asks for reason_ when it is needed, so set_enabled() has only to change the
  // string.
  widgets::attach(open_button_, [this] { return reason_; });
  meter_label_ = theme::make_label(foot_, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface});
  meter_label_.pack({.side = tk::Side::Left});
  bind_text(meter_label_, "demos.complexity");
  // Each segment takes 11 units and a gap of 3, as laid out by dp::meter_segments(); the 14 here
  // has to follow any change there.
  meter_ = tk::Canvas::create(foot_, {{"-width", px(dp::SEGMENTS * 14)},
                                      {"-height", px(8)},
                                      {"-bg", TOKENS.surface},
                                      {"-bd", 0},
                                      {"-highlightthickness", 0}});
  meter_.pack({.side = tk::Side::Left, .padx = {px(6), 0}});

  tags_frame_ = tk::Widget::create(info_, "frame", {{"-bg", TOKENS.surface}});
  rules_ = theme::make_label(info_, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                             {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(200)}});

  // The size reported pairs the width with a 1 or 0 for the arrangement, so switching between
  // compact and full counts as a change even at the same width.
  wrapping_ = std::make_unique<relayout::Relayout>(
      relayout::widget_host(panel_->widget()), "demos.wrap", [this] { wrap(); },
      [this] { return relayout::Size{info_.width(), compact_ ? 1 : 0}; });
  // The handler dereferences wrapping_, which therefore has to exist before the binding is made.
  info_.bind("<Configure>", [this](const tk::Event&) { wrapping_->request(); }, tk::Bind::Add);

  // Both calls touch nearly every widget, so they come last: arrange() packs the parts of the info
  // area, then retranslate() fills in the texts and paints the cards.
  arrange();
  retranslate();
}

const tk::Widget& DemosPanel::widget() const { return panel_->widget(); }

// Throws for an unknown id, unlike select(), which ignores it.
std::size_t DemosPanel::index_of(const std::string& demo) const {
  for (std::size_t i = 0; i < demos::ORDER.size(); ++i)
    if (demos::ORDER[i] == demo) return i;
  throw std::out_of_range("no demo \"" + demo + "\"");
}

const tk::Widget& DemosPanel::card(const std::string& demo) const { return rows_[index_of(demo)]; }
const tk::Widget& DemosPanel::name_label(const std::string& demo) const { return names_[index_of(demo)]; }
const tk::Widget& DemosPanel::tagline(const std::string& demo) const { return taglines_[index_of(demo)]; }
const tk::Widget& DemosPanel::bar(const std::string& demo) const { return bars_[index_of(demo)]; }

const tk::Widget& DemosPanel::tile_value(std::string_view key) const {
  for (std::size_t i = 0; i < dp::TILES.size(); ++i)
    if (dp::TILES[i].key == key) return tile_values_[i];
  throw std::out_of_range("no tile \"" + std::string(key) + "\"");
}

// ---- commands ----------------------------------------------------------------------------------

void DemosPanel::select(const std::string& demo) {
  // Selecting the current demo again is not cut short: it repaints and describes once more, which
  // also repeats the request for figures that are not known yet.
  if (std::find(demos::ORDER.begin(), demos::ORDER.end(), demo) == demos::ORDER.end()) return;
  selected_ = demo;
  paint();
  describe();
}

// The focus moves to the list as well, so the arrow keys carry on from the clicked card.
void DemosPanel::click(const std::string& demo) {
  focus_list();
  select(demo);
}

void DemosPanel::double_click(const std::string& demo) {
  select(demo);
  open_selected();
}

// dp::step() stops at both ends of the list. Break keeps the key from reaching further bindings.
tk::Flow DemosPanel::step(int offset) {
  select(dp::step(selected_, offset));
  return tk::Flow::Break;
}

void DemosPanel::open_selected() {
  // Return and a double click do not pass through the button, so its disabled state alone would
  // not stop them.
  if (!enabled_ || !on_open_) return;
  // The callback may change the selection or replace the panel's state while it runs. It therefore
  // works on local copies, and no member is touched after the call.
  const OnOpen open = on_open_;
  const std::string demo = selected_;
  open(demo);
}

void DemosPanel::focus_list() { list_.focus_set(); }

void DemosPanel::set_enabled(bool enabled, const std::string& reason) {
  enabled_ = enabled;
  reason_ = enabled ? std::string() : reason;
  open_button_.set_state(enabled ? "normal" : "disabled");
}

void DemosPanel::set_compact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  arrange();
  // The chips read differently in the two arrangements, a bare count against the full text, so
  // they have to be drawn again.
  describe();
}

// Any standard exception ends as an empty result, which describe() shows as empty tiles, so one
// unreadable demo does not stop the panel from being built or used.
std::optional<demos::Figures> DemosPanel::figures_of(const std::string& demo) {
  try {
    return demos::figures(demo, core::i18n::current_language());
  } catch (const std::exception& e) {
    core::logging::get("ui.widgets.demos_panel")->error("Could not read the demo {}: {}", demo, e.what());
    return std::nullopt;
  }
}

std::string DemosPanel::card_tooltip(const std::string& demo) const { return dp::card_tooltip(demo, compact_); }

void DemosPanel::retranslate() {
  // The base class comes first and renews the texts registered with bind_text(). The texts below
  // have keys made from a demo or tile id and are set by hand.
  Translatable::retranslate();
  for (std::size_t i = 0; i < demos::ORDER.size(); ++i) {
    const std::string id(demos::ORDER[i]);
    names_[i].configure("-text", t("demos." + id + ".name"));
    levels_[i].configure("-text", t("demos.level." + id));
    taglines_[i].configure("-text", t("demos." + id + ".tagline"));
  }
  for (std::size_t i = 0; i < dp::TILES.size(); ++i)
    widgets::elided::set_text(tile_labels_[i], t("demos.tile." + std::string(dp::TILES[i].key)));
  paint();
  // Figures are kept by language, so they are looked up afresh. With a reader at work only the
  // selected demo is asked for in the new language; the others follow when they are selected.
  describe();
}

void DemosPanel::read_ahead(std::unique_ptr<demos::FiguresReader> started) {
  // A reader is taken on once. Later calls change nothing, and a reader passed to them is dropped.
  if (reader_) return;
  reader_ = started ? std::move(started) : std::make_unique<demos::FiguresReader>();
  const std::string language = core::i18n::current_language();
  // Each request goes to the front: the last asked is read first.
  for (auto it = demos::ORDER.rbegin(); it != demos::ORDER.rend(); ++it)
    if (*it != selected_ && !demos::known_figures(*it, language)) reader_->request(*it, language);
  // Asked last and so read first. With the third demo selected and nothing known, the requests go
  // 6, 5, 4, 2, 1, 3 and the reading goes 3, 1, 2, 4, 5, 6.
  if (!demos::known_figures(selected_, language)) reader_->request(selected_, language);
  // A reader that was started earlier may have results waiting. This call collects them at once
  // and starts the polling if more are due.
  take_read();
}

void DemosPanel::take_read() {
  // This may be called directly as well as by the timer; cancelling first keeps a single poll
  // running.
  reader_poll_.cancel();
  if (!reader_) return;
  const std::string language = core::i18n::current_language();
  bool selected_came = false;
  for (const demos::FiguresReader::Result& result : reader_->take()) {
    if (!result.figures)
      core::logging::get("ui.widgets.demos_panel")->error("Could not read the demo {}: {}", result.demo, result.error);
    // The result only signals that something came; describe() fetches the figures through
    // known_figures(). A result in a language since left does not redraw anything.
    if (result.demo == selected_ && result.language == language) selected_came = true;
  }
  if (selected_came) describe();
  bool waiting = false;
  // Only requests in the current language keep the timer going, so polling ends by itself once
  // they are all answered.
  for (const auto demo : demos::ORDER) waiting = waiting || reader_->pending(demo, language);
  if (waiting) reader_poll_ = list_.after(dp::READ_POLL_MS, [this] { take_read(); });
}

// Description, rules and meter need no figures and appear at once. The tiles get the figures when
// they are there and the empty mark otherwise.
void DemosPanel::describe() {
  std::optional<demos::Figures> figures;
  bool reading = false;
  const std::string language = core::i18n::current_language();
  if (!reader_) {
    figures = figures_of(selected_);
  } else if (auto known = demos::known_figures(selected_, language)) {
    figures = std::move(known);
  } else {
    // Read next (first asked again when it waits, or when a reading failed), shown once read.
    reader_->request(selected_, language);
    reading = true;
    // A poll already under way is left alone; restarting it on each selection would keep pushing
    // it back while the user steps through the list.
    if (!reader_poll_.pending()) reader_poll_ = list_.after(dp::READ_POLL_MS, [this] { take_read(); });
  }
  description_.configure("-text", t("demos." + selected_ + ".description"));
  rules_.configure("-text", t("demos." + selected_ + ".rules"));
  draw_meter(selected_);
  const std::array<std::string, 6> texts = dp::tile_texts(figures);
  for (std::size_t i = 0; i < texts.size(); ++i) tile_values_[i].configure("-text", texts[i]);
  // While the figures are being read no chip is shown at all. draw_tags() without figures would
  // put up the "none" chip, a statement about the demo that is not known yet. drawn_chips_ is
  // emptied too, to stay in step with tags_.
  if (reading) {
    for (const tk::Widget& chip : tags_) chip.destroy();
    tags_.clear();
    tag_texts_.clear();
    tag_icons_.clear();
    drawn_chips_.clear();
  } else {
    draw_tags(figures);
  }
}

// ---- layout and painting -----------------------------------------------------------------------

void DemosPanel::arrange() {
  const int gap = px(4);
  // The packer stacks parts in the order they are packed. All of them are taken out first, since a
  // description packed on its own later would end up below the rules.
  for (const tk::Widget& w : {description_, tiles_frame_, foot_, tags_frame_, rules_}) w.pack_forget();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (compact_)
      taglines_[i].pack_forget();
    else
      taglines_[i].pack({.side = tk::Side::Top, .anchor = "w"});
    rows_[i].configure("-pady", px(compact_ ? 2 : 5));
  }
  info_.configure("-height", px(compact_ ? dp::COMPACT_INFO : dp::FULL_INFO));
  // The compact arrangement leaves out description, rules and taglines; the card's tooltip carries
  // them instead.
  if (!compact_) description_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {0, gap}, .anchor = "w"});
  tiles_frame_.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  foot_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {gap, 0}});
  tags_frame_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {gap, 0}});
  if (!compact_) rules_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {gap, 0}, .anchor = "w"});
  fit_info();
}

void DemosPanel::set_hover(const std::optional<std::string>& demo) {
  // Enter arrives again for each part of a card the pointer crosses, so the cards are repainted
  // only when the hovered card really changes.
  if (demo == hover_) return;
  hover_ = demo;
  paint();
}

// Leave also fires when the pointer passes from the card to one of its own labels. The hover is
// cleared only if the widget now under the pointer lies outside the card, or there is none;
// otherwise the card would flicker.
void DemosPanel::leave(const std::string& demo) {
  const tk::Widget& card = rows_[index_of(demo)];
  const auto [x, y] = card.pointerxy();
  const std::optional<tk::Widget> under = card.interp().containing(x, y);
  if (!under || !widgets::path_within(under->path(), card.path())) set_hover(std::nullopt);
}

void DemosPanel::paint() {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::string id(demos::ORDER[i]);
    const bool selected = id == selected_;
    const dp::CardColors colors = dp::card_colors(selected, hover_ == id);
    const tk::Widget& card = rows_[i];
    card.configure({{"-bg", colors.bg}, {"-highlightbackground", colors.border}, {"-highlightcolor", colors.border}});
    // Tk widgets do not inherit a background, so every part is recoloured with the card. The bar
    // keeps its own colour.
    for (const tk::Widget& w : descendants(card))
      if (!(w == bars_[i])) w.configure("-bg", colors.bg);
    // Placing starts inside the card's padding, so the negative offsets move the bar out to the
    // edge. The fixed height is added to the relative one and covers the padding above and below.
    if (selected)
      bars_[i].place({.x = -px(8),
                      .y = -px(dp::CARD_PAD),
                      .width = px(4),
                      .height = 2 * px(dp::CARD_PAD + 1),
                      .relheight = 1.0});
    else
      bars_[i].place_forget();
  }
}

void DemosPanel::wrap() {
  const std::optional<int> width = dp::wrap_width(info_.width());
  // Before the area has a usable width, the labels and chips stay as they are.
  if (!width) return;
  // The length is written only when it differs, which spares a needless new layout.
  for (const tk::Widget& label : {description_, rules_})
    if (label.cget("-wraplength").to_int() != *width) label.configure("-wraplength", *width);
  flow_tags(*width);
}

// Needs tags_ and tag_texts_ to match index by index. Placed children do not stretch their parent,
// so the frame's height has to be set from the computed flow.
void DemosPanel::flow_tags(int room) {
  const tk::Font font = theme::font("small");
  const int height = dp::chip_height(font.metrics().linespace);
  std::vector<int> widths;
  for (const std::string& text : tag_texts_) widths.push_back(dp::chip_width(font.measure(text)));
  const dp::ChipFlow flow = dp::flow_chips(widths, room, height);
  for (std::size_t i = 0; i < tags_.size(); ++i)
    tags_[i].place({.x = flow.positions[i].first, .y = flow.positions[i].second, .height = height});
  tags_frame_.configure("-height", flow.height);
  fit_info();
}

void DemosPanel::fit_info() {
  // The parts shown, one gap between each two, inside the area's own padding. The fixed height
  // keeps the panel still from one demo to the next; a demo whose parts need more gets more.
  int need = 2 * info_.pixels(info_.cget("-pady"));
  int shown = 0;
  for (const tk::Widget& w : {description_, tiles_frame_, foot_, tags_frame_, rules_})
    if (w.managed()) need += w.reqheight(), ++shown;
  // The compact arrangement shows three parts and counts two gaps; the full one shows five and
  // counts four.
  need += std::max(0, shown - 1) * px(4);
  const int height = std::max(px(compact_ ? dp::COMPACT_INFO : dp::FULL_INFO), need);
  // Setting the height causes another Configure event on this frame, so an unchanged height is not
  // written.
  if (info_.pixels(info_.cget("-height")) != height) info_.configure("-height", height);
}

void DemosPanel::draw_meter(const std::string& demo) {
  meter_.delete_all();
  for (const dp::Segment& s : dp::meter_segments(demo))
    meter_.create_rectangle(s.x0, 0, s.x1, s.height, {{"-width", 0}, {"-fill", s.color}});
}

void DemosPanel::draw_tags(const std::optional<demos::Figures>& figures) {
  // dp::chips() returns at least one chip, so an empty tags_ below means that nothing is drawn,
  // not that the demo has no features.
  std::vector<dp::Chip> chips = dp::chips(figures, compact_);
  // The same chips again (the page drawn again): the ones shown stay.
  if (!tags_.empty() && chips == drawn_chips_) {
    flow_tags(dp::chip_room(info_.width()));
    return;
  }
  for (const tk::Widget& chip : tags_) chip.destroy();
  tags_.clear();
  tag_texts_.clear();
  tag_icons_.clear();
  drawn_chips_ = chips;
  for (const dp::Chip& entry : chips) {
    const std::string& alt = TOKENS.surface_alt;
    tk::Widget chip = tk::Widget::create(tags_frame_, "frame", {{"-bg", alt},
                                                                {"-highlightthickness", 1},
                                                                {"-highlightbackground", TOKENS.border},
                                                                {"-highlightcolor", TOKENS.border},
                                                                {"-padx", px(6)},
                                                                {"-pady", px(1)}});
    tag_icons_.push_back(icons::icon(entry.icon, 14, entry.danger ? TOKENS.danger : TOKENS.text_muted));
    tk::Widget::create(chip, "label", {{"-image", tag_icons_.back().name()}, {"-bg", alt}, {"-bd", 0}})
        .pack({.side = tk::Side::Left, .padx = {0, px(4)}});
    theme::make_label(chip, {.role = "small", .color = {}, .bg = alt}, {{"-text", entry.shown}}).pack({.side = tk::Side::Left});
    // The tooltip outlives the local chip list, so it holds its own copy of the text.
    const std::string text = entry.text;
    // In the full arrangement the chip already shows this text, and the tip is empty.
    const auto tip = [this, text] { return compact_ ? text : std::string(); };
    widgets::attach(chip, tip);
    // The icon and the label cover most of the chip and receive the pointer themselves, so they
    // need the tip too.
    for (const tk::Widget& child : chip.children()) widgets::attach(child, tip);
    tags_.push_back(chip);
    tag_texts_.push_back(entry.shown);
  }
  // chip_room() has a fallback width, so the chips get positions even before the area is laid out;
  // wrap() flows them again at the real width.
  flow_tags(dp::chip_room(info_.width()));
}

}  // namespace ui::views
