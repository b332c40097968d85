#include "ui/matrix/shelf.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/tab_stop.hpp"

namespace ui::matrix {

namespace sm = shelf_logic;
using theme::px;
using theme::TOKENS;

namespace {

widgets::ChoiceOptions with_all(std::string_view all_key, const widgets::ChoiceOptions& options) {
  widgets::ChoiceOptions out{{std::string(sm::ALL), core::i18n::t(all_key)}};
  out.insert(out.end(), options.begin(), options.end());
  return out;
}

}  // namespace

Shelf::Shelf(const tk::Widget& parent) {
  const std::string& surface = TOKENS.surface;
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", surface},
                                                {"-bd", 0},
                                                {"-highlightthickness", 1},
                                                {"-highlightbackground", TOKENS.border},
                                                {"-highlightcolor", TOKENS.border}});
  tooltip_ = std::make_unique<widgets::Tooltip>(frame_);

  // The header: the icon and the title on the left, the filters and the search on the right, or
  // under the title when one line cannot hold them all whole (see relayout_header).
  header_ = tk::Widget::create(frame_, "frame", {{"-bg", surface}, {"-padx", px(12)}, {"-pady", px(6)}});
  header_.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  icon_ = icons::icon("layers", 20, TOKENS.primary);
  header_icon_ = tk::Widget::create(header_, "label", {{"-image", icon_.name()}, {"-bg", surface}, {"-bd", 0}});
  header_icon_.grid({.row = 0, .column = 0, .sticky = "w", .padx = {0, px(8)}});
  title_ = theme::make_label(header_, {.role = "h2", .color = {}, .bg = surface}, {{"-anchor", "w"}});
  // Cut only when even a line of its own is too narrow for it.
  widgets::elided::make(title_);
  title_.grid({.row = 0, .column = 1, .sticky = "ew"});
  header_.grid_columnconfigure(1, {.weight = 1});
  tools_ = tk::Widget::create(header_, "frame", {{"-bg", surface}, {"-bd", 0}});

  search_var_ = tk::Variable::create(frame_);
  search_var_.on_write([this] { render(); });
  search_entry_ = tk::Entry::create(tools_, {{"-textvariable", search_var_.name()}, {"-width", 12}});
  search_entry_.pack({.side = tk::Side::Right});
  search_icon_ = icons::icon("search", 16, TOKENS.text_muted);
  tk::Widget::create(tools_, "label", {{"-image", search_icon_.name()}, {"-bg", surface}, {"-bd", 0}})
      .pack({.side = tk::Side::Right, .padx = px(6)});

  const widgets::ChoiceOptions only_all{{std::string(sm::ALL), ""}};
  const auto make_filter = [&](int width, bool first) {
    auto choice = tk::make<widgets::Choice>(tools_, only_all, std::string(sm::ALL), width, [this] { render(); });
    choice->widget().pack({.side = tk::Side::Right, .padx = {first ? 0 : px(6), 0}});
    return choice;
  };
  teacher_filter_ = make_filter(14, false);
  subject_filter_ = make_filter(14, false);
  grade_filter_ = make_filter(11, true);
  // Packed from the right edge inward; Tab follows the stacking order, which is put in reading
  // order: the class, subject and teacher filters, then the search.
  for (const tk::Widget& w : std::initializer_list<tk::Widget>{grade_filter_->widget(), subject_filter_->widget(),
                                                               teacher_filter_->widget(), search_entry_})
    w.raise();
  header_.bind("<Configure>", [this](const tk::Event&) { relayout_header(); });
  // The filters widen to their longest entry only once Tk lays them out again, after the title
  // was judged against their old width: their new width judges it again.
  tools_.bind("<Configure>", [this](const tk::Event&) { relayout_header(); });

  body_ = tk::Widget::create(frame_, "frame", {{"-bg", surface}, {"-padx", px(12)}});
  body_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true, .pady = {0, px(6)}});
  bar_ = tk::make<widgets::FlatScrollbar>(body_, "horizontal", tk::ArgsCommand{}, surface);
  canvas_ = tk::Canvas::create(body_, {{"-bg", surface},
                                       {"-bd", 0},
                                       {"-highlightthickness", 0},
                                       {"-width", 1},
                                       {"-height", 1}});
  bar_->attach(canvas_);
  bar_->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});
  canvas_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});

  chips_frame_ = tk::Widget::create(canvas_, "frame", {{"-bg", surface}});
  canvas_.create_window(0, 0, chips_frame_, {{"-anchor", "nw"}});
  chips_frame_.bind("<Configure>", [this](const tk::Event&) {
    // The bounding box of every item: the chip strip.
    const auto box = canvas_.call("bbox", {"all"}).to_list();
    if (box.size() == 4)
      canvas_.set_scrollregion(box[0].to_double(), box[1].to_double(), box[2].to_double(), box[3].to_double());
  });

  bind_wheel(canvas_);

  retranslate();
}

void Shelf::set_items(const std::vector<ShelfItem>& items, sm::Held what) {
  if (items == items_ && what == held_) return;
  items_ = items;
  held_ = what;
  retranslate();
}

sm::Filters Shelf::filters() const {
  return sm::Filters{grade_filter_->value().value_or(std::string(sm::ALL)),
                     subject_filter_->value().value_or(std::string(sm::ALL)),
                     teacher_filter_->value().value_or(std::string(sm::ALL)), search_var_.get()};
}

std::vector<ShelfItem> Shelf::visible_items() const { return sm::visible_items(items_, filters()); }

void Shelf::set_rows(int rows) {
  rows = sm::clamp_rows(rows);
  if (rows == rows_) return;
  rows_ = rows;
  render();
}

void Shelf::set_search(const std::string& text) { search_var_.set(text); }

void Shelf::set_grade_filter(const std::optional<std::string>& section_id) {
  grade_filter_->set_value(section_id && !section_id->empty() ? *section_id : std::string(sm::ALL));
  render();
}

void Shelf::retranslate() {
  Translatable::retranslate();
  widgets::elided::set_text(title_, sm::title(items_.size(), held_));
  tooltip_->hide();
  const auto options = sm::filter_options(items_);
  const std::pair<widgets::Choice*, widgets::ChoiceOptions> filters[] = {
      {grade_filter_.get(), with_all("matrix.shelf.all_grades", options.grades)},
      {subject_filter_.get(), with_all("matrix.shelf.all_subjects", options.subjects)},
      {teacher_filter_.get(), with_all("matrix.shelf.all_teachers", options.teachers)},
  };
  for (const auto& [choice, list] : filters) choice->set_options(list, choice->value());
  for (const auto& [choice, list] : filters) fit_filter(*choice, list);
  relayout_header();
  render();
}

void Shelf::fit_filter(widgets::Choice& choice, const widgets::ChoiceOptions& options) {
  const tk::Combobox& box = choice.widget();
  const tk::Font font = tk::Font::named(box.interp(), box.cget_str("-font"));
  // As wide as its longest entry may make it, whatever it lists now: the filters never move.
  const std::string first = options.empty() ? std::string() : options.front().label;
  const int room = sm::widest_filter_room(first, [&font](std::string_view s) { return font.measure(s); });
  // A width in characters counts the width of "0"; the field's padding and arrow come on top, as
  // wide as the theme draws them: the field widens until the room it leaves its text is enough.
  const int zero = std::max(1, font.measure("0"));
  int chars = std::max(1, (room + zero - 1) / zero);
  box.configure("-width", chars);
  for (int more = 0; more < 8 && box.reqwidth() - px(widgets::Choice::FIELD_CHROME) < room; ++more)
    box.configure("-width", ++chars);
  choice.refit();
}

void Shelf::relayout_header() {
  const tk::Font font = tk::Font::named(title_.interp(), title_.cget_str("-font"));
  const auto option = [](const tk::Widget& w, std::string_view name) { return w.cget(name).to_int(); };
  const int title_chrome = 2 * (option(title_, "-padx") + option(title_, "-bd") + option(title_, "-highlightthickness"));
  // Judged at their widest, whatever the shelf holds now: a title of a four-figure count and each
  // filter as wide as its longest entry may make it, so that the header keeps its lines (and the
  // shelf its size) from an empty shelf to a full one.
  const int title_width = std::max(font.measure(widgets::elided::full_text(title_)),
                                   font.measure(sm::title(sm::WIDEST_COUNT, sm::Held::UNPLACED))) +
                          title_chrome;
  int tools_width = tools_.reqwidth();
  for (const widgets::Choice* choice : {grade_filter_.get(), subject_filter_.get(), teacher_filter_.get()}) {
    const tk::Combobox& box = choice->widget();
    const tk::Font box_font = tk::Font::named(box.interp(), box.cget_str("-font"));
    const auto& options = choice->model().options();
    const std::string first = options.empty() ? std::string() : options.front().label;
    const int room = sm::widest_filter_room(first, [&box_font](std::string_view text) { return box_font.measure(text); });
    // The width fit_filter would give the box for that room: its characters' widths and the rest.
    const int zero = std::max(1, box_font.measure("0"));
    const int rest = box.reqwidth() - box.cget("-width").to_int() * zero;
    int chars = std::max(1, (room + zero - 1) / zero);
    for (int more = 0; more < 8 && chars * zero + rest - px(widgets::Choice::FIELD_CHROME) < room; ++more) ++chars;
    tools_width += std::max(0, chars * zero + rest - box.reqwidth());
  }
  const int inner = header_.width() - 2 * option(header_, "-padx");
  const int one_line = header_icon_.reqwidth() + px(8) + title_width + px(TOOLS_GAP) + tools_width;
  // Before the header is first laid out its width says nothing: one line until it is known.
  const bool wrap = header_.width() > 1 && one_line > inner;
  if (wrap == wrapped_ && tools_.managed()) return;
  wrapped_ = wrap;
  if (wrap)
    tools_.grid({.row = 1, .column = 0, .columnspan = 2, .sticky = "e", .pady = {px(TOOLS_GAP / 2), 0}});
  else
    tools_.grid({.row = 0, .column = 2, .sticky = "e", .padx = {px(TOOLS_GAP), 0}});
  if (on_header_lines) on_header_lines();
}

int Shelf::header_extra() const {
  if (!wrapped_) return 0;
  const int line = std::max(header_icon_.reqheight(), title_.reqheight());
  const int tools = tools_.reqheight();
  return line + px(TOOLS_GAP / 2) + tools - std::max(line, tools);
}

void Shelf::render() {
  ++render_count_;
  for (const auto& note : notes_)
    if (note.exists()) note.destroy();
  notes_.clear();
  const auto items = visible_items();
  chips_.clear();
  const sm::RenderPlan plan = sm::render_plan(items_.size(), items.size(), held_, rows_);
  std::size_t used = 0;
  if (plan.message_key) {
    tk::Widget message = theme::make_label(chips_frame_, {.role = "body", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                           {{"-text", core::i18n::t(*plan.message_key)}});
    message.grid({.row = 0, .column = 0, .sticky = "w", .pady = px(8)});
    notes_.push_back(message);
  } else {
    for (const auto& cell : plan.chips) place_chip(used++, items[cell.item], cell);
    if (plan.hidden > 0) {
      tk::Widget note = theme::make_label(chips_frame_, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                          {{"-text", core::i18n::tn("matrix.shelf.more", static_cast<std::int64_t>(plan.hidden))},
                                           {"-padx", px(10)}});
      note.grid({.row = 0, .column = plan.note_column, .rowspan = sm::clamp_rows(rows_), .sticky = "w"});
      notes_.push_back(note);
    }
  }
  for (std::size_t slot = used; slot < pool_.size(); ++slot)
    if (pool_[slot].frame.managed()) pool_[slot].frame.grid_forget();
  slot_items_.resize(used);
  if (!plan.message_key) canvas_.xview_moveto(0.0);
}

void Shelf::place_chip(std::size_t slot, const ShelfItem& item, const sm::ChipCell& cell) {
  const std::string color = item.color && !item.color->empty() ? *item.color : TOKENS.neutral();
  const std::string text_color = colors::text_color_for(color);
  if (slot >= slot_items_.size()) slot_items_.resize(slot + 1);
  slot_items_[slot] = item;
  if (slot >= pool_.size()) {
    Chip chip;
    chip.frame = tk::Widget::create(chips_frame_, "frame", {{"-bg", color}, {"-padx", px(10)}, {"-pady", px(5)}});
    chip.title = theme::make_label(chip.frame, {.role = "body_bold", .color = text_color, .bg = color}, {{"-anchor", "w"}});
    chip.title.pack({.anchor = "w"});
    chip.detail = theme::make_label(chip.frame, {.role = "small", .color = text_color, .bg = color}, {{"-anchor", "w"}});
    chip.detail.pack({.anchor = "w"});
    // The chip's item is read when the event comes: the chip shows another one after each render.
    for (const tk::Widget& w : {chip.frame, chip.title, chip.detail}) {
      w.configure("-cursor", "hand2");
      // On motion, not on entering: a chip that comes under a pointer at rest (the strip filled or
      // scrolled under it) shows no tip until the pointer moves. Scheduling the tip already pending or
      // shown changes nothing, so it stays put while the pointer moves over the chip.
      w.bind("<Motion>", [this, slot](const tk::Event& e) {
        if (slot < slot_items_.size()) tooltip_->schedule(sm::cause_text(slot_items_[slot]), e.x_root, e.y_root);
      }, tk::Bind::Add);
      w.bind("<Leave>", [this](const tk::Event&) { tooltip_->hide(); }, tk::Bind::Add);
      w.bind("<ButtonPress-1>", [this, slot](const tk::Event& e) {
        if (slot < slot_items_.size()) press(slot_items_[slot], e);
      }, tk::Bind::Add);
      w.bind("<B1-Motion>", [this](const tk::Event& e) {
        if (on_chip_motion) on_chip_motion(e.x_root, e.y_root);
      }, tk::Bind::Add);
      w.bind("<ButtonRelease-1>", [this](const tk::Event& e) {
        if (on_chip_release) on_chip_release(e.x_root, e.y_root);
      }, tk::Bind::Add);
      // A wheel turned over a chip scrolls the strip, as it does between the chips.
      bind_wheel(w);
    }
    // Tab reaches each chip, which shows a ring while it holds the focus and comes into sight;
    // Space or Return does what a click on it does: shows where its block may go.
    widgets::make_tab_stop(chip.frame, color, [this, slot] { click(slot); });
    chip.frame.bind("<FocusIn>", [this, slot](const tk::Event&) { show_chip(slot); }, tk::Bind::Add);
    pool_.push_back(chip);
  } else {
    pool_[slot].frame.configure({{"-bg", color}, {"-highlightbackground", color}});
  }
  const Chip& chip = pool_[slot];
  chip.title.configure({{"-text", sm::chip_title(item)}, {"-fg", text_color}, {"-bg", color}});
  chip.detail.configure({{"-text", sm::chip_detail(item)}, {"-fg", text_color}, {"-bg", color}});
  chip.frame.grid({.row = cell.row, .column = cell.column, .sticky = "nsew", .padx = {0, px(8)}, .pady = {0, px(6)}});
  chips_.insert_or_assign(item.block_id, chip.frame);
}

void Shelf::press(const ShelfItem& item, const tk::Event& event) {
  tooltip_->hide();
  if (on_chip_press) on_chip_press(item, event.x_root, event.y_root);
}

void Shelf::click(std::size_t slot) {
  if (slot >= slot_items_.size() || slot >= pool_.size()) return;
  const tk::Widget& frame = pool_[slot].frame;
  tk::Event at;
  at.x_root = frame.rootx() + frame.width() / 2;
  at.y_root = frame.rooty() + frame.height() / 2;
  press(slot_items_[slot], at);
  if (on_chip_release) on_chip_release(at.x_root, at.y_root);
}

void Shelf::show_chip(std::size_t slot) {
  if (slot >= pool_.size()) return;
  const tk::Widget& frame = pool_[slot].frame;
  const int total = chips_frame_.width();
  if (total <= 1) return;
  const int left = frame.interp().call({"winfo", "x", frame.path()}).to_int();
  const int right = left + frame.width();
  const int shown = static_cast<int>(canvas_.canvasx(0));
  const int room = canvas_.width();
  if (left < shown)
    canvas_.xview_moveto(static_cast<double>(left) / total);
  else if (right > shown + room)
    canvas_.xview_moveto(static_cast<double>(right - room) / total);
}

void Shelf::bind_wheel(const tk::Widget& w) {
  const auto wheel = [this](const tk::Event& e) {
    on_wheel(e);
    return tk::Flow::Continue;
  };
  w.bind_wheel(wheel, tk::Bind::Add);
  w.bind("<Shift-MouseWheel>", tk::EventHandler(wheel), tk::Bind::Add);
  for (const auto& [sequence, delta] : {std::pair{"<Shift-Button-4>", 120}, std::pair{"<Shift-Button-5>", -120}})
    w.bind(sequence, tk::EventHandler([this, delta = delta](const tk::Event& e) {
             tk::Event turned = e;
             turned.delta = delta;
             on_wheel(turned);
             return tk::Flow::Continue;
           }), tk::Bind::Add);
}

void Shelf::on_wheel(const tk::Event& event) {
  const int steps = sm::wheel_steps(event.delta);
  if (steps == 0) return;
  // The strip moves under the pointer: the tip of the chip it was over goes.
  tooltip_->hide();
  canvas_.xview_scroll(steps, "units");
}

}  // namespace ui::matrix
