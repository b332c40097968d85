/*
 * Connects a Tk canvas to the grid model: pointer and key events go in as coordinates or steps,
 * and the model answers by calling back into draw() or by asking for a new canvas height. The
 * model works out its layout from sizes copied off the canvas, so handlers that pass a position
 * call sync_size() first; without it, a hit test could use a layout the canvas no longer has. A
 * repaint deletes the canvas content and replays the model's item list in order, so nothing drawn
 * here outlives the next draw().
 */
#include "ui/widgets/availability_grid.hpp"

#include "ui/look/theme.hpp"
#include "ui/widgets/click_once.hpp"

namespace ui::widgets {

namespace ag = availability_grid;
using theme::px;
using theme::TOKENS;

AvailabilityGrid::AvailabilityGrid(const tk::Widget& parent, ag::Callbacks callbacks, std::string_view bg)
    : canvas_(tk::Canvas::create(parent, {{"-bg", bg.empty() ? std::string_view(TOKENS.surface) : bg},
                                          {"-bd", 0},
                                          {"-highlightthickness", 0},
                                          {"-takefocus", 1},
                                          {"-height", px(ag::HEADER_HEIGHT)},
                                          {"-width", px(ag::MIN_LABEL + 280)}})),
      model_(std::move(callbacks),
             ag::Fonts{[](std::string_view role, std::string_view text) {
                         return theme::font(role).measure(text);
                       },
                       [](std::string_view role) { return theme::font(role).metrics().linespace; }},
             ag::Host{[this] { draw(); }, [this](int height) { canvas_.configure("-height", height); }}),
      tooltip_(canvas_) {
  const tk::Canvas& c = canvas_;
  c.bind("<Configure>", [this](const tk::Event&) { draw(); });
  c.bind("<ButtonPress-1>", [this](const tk::Event& e) {
    canvas_.focus_set();
    tooltip_.hide();
    sync_size();
    model_.press(e.x, e.y);
  });
  // One change per gesture: the second press of a double click neither blocks nor frees again.
  c.bind("<Double-Button-1>", [](const tk::Event&) { return tk::Flow::Break; });
  c.bind("<B1-Motion>", [this](const tk::Event& e) {
    sync_size();
    model_.drag(e.x, e.y);
  });
  c.bind("<ButtonRelease-1>", [this](const tk::Event&) { model_.release(); });
  // Escape with the button held cancels the stroke, as it cancels a lesson's drag.
  c.bind("<Escape>", [this](const tk::Event&) { model_.cancel_stroke(); });
  c.bind("<Button-3>", [this](const tk::Event& e) {
    sync_size();
    model_.right_click(e.x, e.y);
  });
  c.bind("<Motion>", [this](const tk::Event& e) {
    sync_size();
    const std::string text = model_.motion_text(e.x, e.y);
    if (text.empty())
      tooltip_.hide();
    else
      tooltip_.schedule(text, e.x_root, e.y_root);
  });
  c.bind("<Leave>", [this](const tk::Event&) { tooltip_.hide(); });
  // Its ring shows while it holds the keyboard's focus.
  c.bind("<FocusIn>", [this](const tk::Event&) { draw(); }, tk::Bind::Add);
  c.bind("<FocusOut>", [this](const tk::Event&) { draw(); }, tk::Bind::Add);
  c.bind("<Left>", [this](const tk::Event&) { model_.move_focus(-1, 0); });
  c.bind("<Right>", [this](const tk::Event&) { model_.move_focus(1, 0); });
  c.bind("<Up>", [this](const tk::Event&) { model_.move_focus(0, -1); });
  c.bind("<Down>", [this](const tk::Event&) { model_.move_focus(0, 1); });
  c.bind("<space>", [this](const tk::Event&) { model_.toggle_focused(); });
  c.bind("<F2>", [this](const tk::Event&) { model_.edit_reason(model_.focus()); });
}

// The pending timer's callback holds `this`, so it must not outlive the grid.
AvailabilityGrid::~AvailabilityGrid() { flash_job_.cancel(); }

void AvailabilityGrid::set_data(std::vector<std::string> days, ag::Rows rows, const ag::SlotTexts& blocked,
                                const ag::SlotSet& locked, const ag::Cells& cells, const ag::SlotTexts& closed) {
  model_.set_data(std::move(days), std::move(rows), blocked, locked, cells, closed);
}

// Neither this nor the model's part of it repaints; the new marks show with the set_data() that
// follows.
void AvailabilityGrid::forget_marks() {
  model_.forget_marks();
  tooltip_.hide();
}

void AvailabilityGrid::set_mode(std::string_view mode) {
  model_.set_mode(mode);
  canvas_.configure("-cursor", model_.cursor());
}

// An empty list takes the present outlines away at once and starts no timer.
void AvailabilityGrid::flash(std::vector<ag::FlashCell> cells, int ms) {
  flash_job_.cancel();
  const bool shown = !cells.empty();
  model_.set_flashing(std::move(cells));
  flash_job_ = {};
  if (shown)
    flash_job_ = canvas_.after(ms, [this] {
      // Cleared before the repaint, so flash_pending() already answers false while the outlines
      // go.
      flash_job_ = {};
      model_.end_flash(canvas_.exists());
    });
}

void AvailabilityGrid::sync_size() {
  if (!canvas_.exists()) return;
  // Both the real and the configured size are passed on, because Tk reports a width and height of
  // 1 until the canvas has been laid out; the model takes the larger of each pair.
  model_.size.width = canvas_.width();
  model_.size.height = canvas_.height();
  model_.size.configured_width = static_cast<int>(canvas_.cget("-width").to_int());
  model_.size.configured_height = static_cast<int>(canvas_.cget("-height").to_int());
}

bool AvailabilityGrid::focused() const {
  const auto f = canvas_.interp().focus();
  return f && f->path() == canvas_.path();
}

// Loads a role's font at its first use and keeps the loaded font beside its name in the cache. The
// returned reference stays valid while other roles are added, since an unordered_map does not move
// its elements.
const std::string& AvailabilityGrid::font_name(std::string_view role) {
  auto it = fonts_.find(std::string(role));
  if (it == fonts_.end()) {
    const tk::Font font = theme::font(role);
    it = fonts_.emplace(std::string(role), LoadedFont{font.name(), font.load()}).first;
  }
  return it->second.name;
}

// Option names, colours, fonts and tags go in as shared values; texts each as a value of its own.
void AvailabilityGrid::draw() {
  // The theme or an owner may ask for a repaint after Tk has destroyed the canvas; such a call is
  // not counted in draws_ either.
  if (!canvas_.exists()) return;
  ++draws_;
  sync_size();
  // Asked for after sync_size(), since the item coordinates follow from the sizes just copied.
  const std::vector<ag::Item> items = model_.draw_items(focused());
  canvas_.call("delete", {"all"});
  if (!batch_) batch_ = std::make_unique<tk::ItemBatch>(canvas_);
  std::vector<tk::Tag> tags;
  for (const ag::Item& item : items) {
    tk::ItemBatch& batch = batch_->item(item.type);
    for (double c : item.coords) batch.at(c);
    for (const auto& [name, value] : item.options) {
      if (name == "-text")
        batch.option_value(name, tk::Obj(value));
      else
        batch.option(name, value);
    }
    if (!item.font.empty()) batch.option("-font", font_name(item.font));
    tags.clear();
    if (!item.tag.empty()) tags.emplace_back(item.tag);
    batch.tags(tags).create();
  }
}

}  // namespace ui::widgets
