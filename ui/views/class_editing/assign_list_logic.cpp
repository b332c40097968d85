/*
 * Decides which rows of a tick list are shown, which one is focused and what a press or a key asks
 * of the owner, and turns the shown rows into drawing operations. Elements, states, search text
 * and filter all end in fill, which rebuilds the shown keys, drops a focus no longer among them
 * and has the host resize and draw. Ticks go the other way: toggle and remove_all only report a
 * wish through the callbacks, and a stored state changes only in load. Elements have to be set
 * before load, which keeps states for known keys alone.
 */
#include "ui/views/class_editing/assign_list_logic.hpp"

#include <algorithm>
#include <cmath>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/palette.hpp"
#include "ui/widgets/elide.hpp"

namespace ui::views::assign_list {

using palette::px;
using palette::TOKENS;

namespace {

// A mixed row counts as assigned: it passes the assigned filter, gets the band and can be removed,
// though foot leaves it out of the chosen number.
bool assigned(const std::string& state) { return state == ON || state == MIXED; }

}  // namespace

ListModel::ListModel(Callbacks callbacks, int row_height, Host host)
    : callbacks_(std::move(callbacks)), row_(row_height), host_(std::move(host)) {}

void ListModel::redraw() const {
  if (host_.draw) host_.draw();
}

void ListModel::tell_focus() {
  if (callbacks_.on_focus) {
    // The callback gets a reference to this copy: the owner may select a row or load while it
    // runs, and that would change focused_ under the reference.
    const std::optional<std::string> key = focused_;
    callbacks_.on_focus(key);
  }
}

int ListModel::row_px() const { return px(row_); }

void ListModel::set_elements(std::vector<Element> elements) {
  elements_ = std::move(elements);
  // A row is one line: a line break or tab stored in a name reads as a blank.
  for (Element& element : elements_) element.label = core::text::one_line(element.label);
  fill();
}

// Replaces everything given by the load before. A known element missing from states becomes off
// and a state for an unknown key is dropped; toggle refuses a key that got no state here.
void ListModel::load(const std::map<std::string, std::string>& states, const std::map<std::string, Note>& notes,
                     const std::vector<std::string>& warnings, const std::vector<std::string>& quiet,
                     const std::map<std::string, std::string>& tips, const std::vector<std::string>& locked) {
  state_.clear();
  for (const auto& e : elements_) {
    const auto it = states.find(e.key);
    state_[e.key] = it == states.end() ? std::string(OFF) : it->second;
  }
  notes_ = notes;
  warnings_ = {warnings.begin(), warnings.end()};
  quiet_ = {quiet.begin(), quiet.end()};
  tips_ = tips;
  locked_ = {locked.begin(), locked.end()};
  fill();
}

void ListModel::set_search(std::string text) {
  search_ = std::move(text);
  fill();
}

void ListModel::set_filter(std::string value) {
  filter_ = std::move(value);
  fill();
}

// Keeps the order of elements_. The query and the row text pass through the same as_read and
// casefold, so they are compared in one form, and the query may match the label or the extra
// search words. A blank query lets every row through.
void ListModel::fill() {
  const std::string query = core::text::casefold(core::text::as_read(core::text::strip(search_)));
  const bool assigned_only = filter_ == ASSIGNED;
  shown_.clear();
  for (const auto& e : elements_) {
    if (!query.empty() &&
        core::text::casefold(core::text::as_read(e.label + " " + e.search)).find(query) == std::string::npos)
      continue;
    if (assigned_only) {
      const auto it = state_.find(e.key);
      if (it == state_.end() || !assigned(it->second)) continue;
    }
    shown_.push_back(e.key);
  }
  // The lost focus is cleared before the host draws, but the owner is told last, when rows, height
  // and foot agree again, because its callback may call back into the model.
  const bool lost = focused_ && std::find(shown_.begin(), shown_.end(), *focused_) == shown_.end();
  if (lost) focused_.reset();
  // At least 1, so an empty list still gives a positive height; 12 rows of 30 pixels give 360.
  if (host_.scroll_height) host_.scroll_height(std::max(1, static_cast<int>(shown_.size()) * row_px()));
  if (host_.refresh_foot) host_.refresh_foot();
  redraw();
  if (lost) tell_focus();
}

void ListModel::set_partner(const std::optional<std::string>& key) {
  if (key == partner_) return;
  partner_ = key;
  redraw();
}

// A key that the search or the filter hides leaves the focus where it was; no key at all clears
// it. A caller that needs a hidden row has to bring it back into view first.
void ListModel::select_key(const std::optional<std::string>& key) {
  if (key) {
    const auto it = std::find(shown_.begin(), shown_.end(), *key);
    if (it != shown_.end()) move_to(static_cast<int>(it - shown_.begin()));
  } else if (focused_) {
    focused_.reset();
    redraw();
    tell_focus();
  }
}

void ListModel::set_enabled(bool enabled, std::string reason) {
  enabled_ = enabled;
  reason_ = std::move(reason);
  if (host_.refresh_foot) host_.refresh_foot();
  redraw();
}

std::string ListModel::state(const std::string& key) const {
  const auto it = state_.find(key);
  return it == state_.end() ? std::string(OFF) : it->second;
}

Note ListModel::note(const std::string& key) const {
  const auto it = notes_.find(key);
  return it == notes_.end() ? Note{} : it->second;
}

// An on row asks for false, an off or mixed one for true. The result tells that the tick was
// allowed, not that the owner carried it out.
bool ListModel::toggle(const std::optional<std::string>& key) {
  if (!key || !enabled_ || !state_.count(*key) || locked_.count(*key)) return false;
  if (callbacks_.on_change) callbacks_.on_change({{*key, state_.at(*key) != ON}});
  return true;
}

// Only shown rows are gathered, so a search or the filter narrows what the owner is asked to
// remove.
void ListModel::remove_all() {
  std::vector<std::string> keys;
  for (const auto& key : shown_)
    if (assigned(state(key))) keys.push_back(key);
  if (enabled_ && !keys.empty() && callbacks_.on_remove_all) callbacks_.on_remove_all(keys);
}

void ListModel::move(int step) {
  if (shown_.empty()) return;
  const auto it = focused_ ? std::find(shown_.begin(), shown_.end(), *focused_) : shown_.end();
  // Without a focus the index is -1, so a step down lands on row 0 and a step up gives -2, held to
  // 0. Of 5 rows, index 3 and a step of 10 stop at 4.
  const long index = it == shown_.end() ? -1 : it - shown_.begin();
  const long last = static_cast<long>(shown_.size()) - 1;
  move_to(static_cast<int>(std::max(0L, std::min(last, index + step))));
}

void ListModel::move_to(int index) {
  if (shown_.empty()) return;
  const std::optional<std::string> before = focused_;
  const int last = static_cast<int>(shown_.size()) - 1;
  focused_ = shown_[static_cast<std::size_t>(std::max(0, std::min(index, last)))];
  if (host_.see) host_.see(*focused_);
  redraw();
  // Moving to the row already focused still scrolls and draws, but the owner is not told again.
  if (focused_ != before) tell_focus();
}

void ListModel::click(double x, double canvas_y) {
  const auto key = row_at(canvas_y);
  if (!key) return;
  const std::optional<std::string> before = focused_;
  focused_ = key;
  redraw();
  // The focus is reported before the tick, so the owner is already on this row when the change
  // arrives. The key is a copy and toggle looks it up anew, in case the owner reloaded the list in
  // between.
  if (focused_ != before) tell_focus();
  if (in_box(x)) toggle(key);
}

// In the box zone a double press does nothing here. Elsewhere a row with a note is opened if the
// owner listens for that; otherwise the row is ticked when double_toggles allows it.
void ListModel::double_click(double x, double canvas_y) {
  const auto key = row_at(canvas_y);
  if (!key || in_box(x)) return;
  if (!note(*key).first.empty() && callbacks_.on_open)
    callbacks_.on_open(*key);
  else if (double_toggles)
    toggle(key);
}

void ListModel::focus_list() {
  if (!shown_.empty() && !focused_) move_to(0);
}

std::optional<std::string> ListModel::row_at(double canvas_y) const {
  // Floor keeps a y just above the list out: with rows of 30 pixels, -1 gives index -1 and no row,
  // where truncation would give row 0. 59 gives index 1 and 60 index 2.
  const double i = std::floor(canvas_y / row_px());
  if (i < 0 || i >= static_cast<double>(shown_.size())) return std::nullopt;
  return shown_[static_cast<std::size_t>(i)];
}

bool ListModel::in_box(double x) { return x <= px(PAD + BOX + 4); }

// Ten rows of 30 with the view at 0 to 0.5: index 6 spans 0.6 to 0.7, so the view moves to 0.7 -
// 0.5 = 0.2 and the row sits at its lower edge. A row above the view is put at the upper edge.
std::optional<double> ListModel::see_fraction(const std::string& key, double top, double bottom) const {
  const auto it = std::find(shown_.begin(), shown_.end(), key);
  if (it == shown_.end()) return std::nullopt;
  const double i = static_cast<double>(it - shown_.begin());
  const double r = row_px();
  const double total = std::max(1.0, static_cast<double>(shown_.size()) * r);
  const double a = i * r / total, b = (i + 1) * r / total;
  if (a < top) return a;
  if (b > bottom) return std::max(0.0, b - (bottom - top));
  return std::nullopt;
}

bool ListModel::label_cut(const std::string& key, const std::string& label, int width, const Measure& measure) const {
  const int w = std::max(1, width);
  const std::string n = note(key).first;
  int nw = 0;
  if (!n.empty()) nw = measure("small_bold", n) + px(8) + (warnings_.count(key) ? px(18) : 0);
  // The same sums as in layout_rows, so that the tip gives the full label when the drawing cuts
  // it; change both together. At scale 1, width 200 and a note 40 wide with a warning leave 200 -
  // 32 - 66 - 8 = 94.
  const int room = w - px(32) - nw - px(8);
  const bool bold = state(key) == ON && enabled_;
  return !widgets::fits_whole(label, [&](std::string_view t) { return measure(bold ? "body_bold" : "body", t); },
                              room);
}

std::string ListModel::tip_text(double canvas_y, int width, const Measure& measure) const {
  const auto key = row_at(canvas_y);
  if (!key) return {};
  std::string text = note(*key).second;
  std::string label;
  for (const auto& e : elements_)
    if (e.key == *key) {
      label = e.label;
      break;
    }
  if (!label.empty() && label_cut(*key, label, width, measure)) text = text.empty() ? label : label + "\n" + text;
  const auto tip = tips_.find(*key);
  if (tip != tips_.end() && !tip->second.empty()) text = text.empty() ? tip->second : text + "\n" + tip->second;
  return text;
}

Foot ListModel::foot() const {
  int chosen = 0;
  bool any = false;
  for (const auto& key : shown_) {
    const std::string s = state(key);
    // Rows on, mixed and off give 1 chosen of 3 with the button enabled, since the mixed row can
    // be removed too.
    chosen += s == ON;
    any = any || assigned(s);
  }
  return {core::i18n::t("assign.count", {{"chosen", chosen}, {"total", static_cast<std::int64_t>(shown_.size())}}),
          enabled_ && any};
}

std::string ListModel::cut_label(std::string_view text, const std::function<int(std::string_view)>& measure, int room) {
  const std::string ell = core::i18n::t("format.ellipsis");
  // The head loses its trailing blanks, so the ellipsis follows the last word directly.
  return core::text::rstrip(widgets::cut_right(text, measure, room, ell).head) + ell;
}

std::vector<Op> ListModel::layout_rows(int width, const Measure& measure, double scale, bool has_focus) const {
  const auto p = [scale](double v) { return palette::px_at(v, scale); };
  const auto& tokens = TOKENS;
  const double w = std::max(1, width);
  const int r = p(row_);
  std::map<std::string, std::string> labels;
  for (const auto& e : elements_) labels[e.key] = e.label;
  std::vector<Op> out;
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    const std::string& key = shown_[i];
    const double y = static_cast<double>(i) * r;
    const double mid = y + r / 2;
    const std::string s = state(key);
    const bool on = assigned(s) && enabled_;
    const bool chosen = focused_ == key && static_cast<bool>(callbacks_.on_focus);
    // The focused row gets its own band only if the owner listens for the focus, and that band
    // then wins over the assigned colour.
    if (chosen || on)
      out.push_back({"band", {0, y + 1, w, y + r - 1}, chosen ? tokens.chosen_row() : tokens.assigned()});
    // The lock shows only in an enabled list; a disabled one draws every box off, whatever the
    // stored state.
    const std::string box = locked_.count(key) && enabled_ ? "lock" : enabled_ ? s : std::string(OFF);
    out.push_back({"image", {double(p(PAD)), mid}, {}, box, {}, {}, "w"});
    const std::string n = note(key).first;
    int nw = 0;
    if (!n.empty()) {
      nw = measure("small_bold", n) + p(8);
      out.push_back({"text", {w - p(PAD), mid}, quiet_.count(key) ? tokens.text_muted : tokens.teal, {}, n,
                     "small_bold", "e"});
      if (warnings_.count(key)) {
        nw += p(18);
        out.push_back({"image", {w - nw + p(4), mid}, {}, "warning", {}, {}, "w"});
      }
    }
    const double room = w - p(PAD + BOX + 8) - nw - p(8);
    const std::string font = s == ON && enabled_ ? "body_bold" : "body";
    const std::string color = on || chosen ? tokens.text : tokens.text_muted;
    const auto label = labels.find(key);
    std::string text = label == labels.end() ? key : label->second;
    const auto m = [&](std::string_view t) { return measure(font, t); };
    if (room > 0 && !widgets::fits_whole(text, m, static_cast<int>(room)))
      text = cut_label(text, m, static_cast<int>(room));
    else if (room <= 0)
      // Not laid out yet: a label longer than any row shows is cut by its length alone, so that the
      // canvas does not lay out the whole of it (the list draws again at its width).
      text = widgets::at_most(text, widgets::FIRST_PROBE, core::i18n::t("format.ellipsis"));
    out.push_back({"text", {double(p(PAD + BOX + 8)), mid}, color, {}, text, font, "w"});
    // The partner's dashed outline needs a focused row to belong to, so it goes when the focus is
    // cleared.
    if (focused_ == key)
      out.push_back({"outline", {1, y + 1, w - 1, y + r - 1},
                     has_focus || callbacks_.on_focus ? tokens.primary : tokens.border});
    else if (partner_ == key && focused_)
      out.push_back({"outline", {1, y + 1, w - 1, y + r - 1}, tokens.primary, {}, {}, {}, {}, true});
  }
  return out;
}

}  // namespace ui::views::assign_list
