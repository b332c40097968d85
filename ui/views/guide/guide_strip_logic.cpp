/*
 * Works out what the guide strip displays without touching a widget. plan_show turns a step's view
 * into rows, texts and buttons, while layout_dots turns its dots into shapes and the pointer spans
 * that dot_at searches. DotHover keeps the key under the pointer between calls; the other
 * functions depend on their arguments and the translated texts alone.
 */
#include "ui/views/guide/guide_strip_logic.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/i18n/i18n.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::guide_strip {

using core::i18n::t;

void require_complete(const Callbacks& callbacks) {
  const std::pair<const char*, bool> given[] = {
      {"back", bool(callbacks.back)}, {"next", bool(callbacks.next)},     {"exit", bool(callbacks.exit)},
      {"jump", bool(callbacks.jump)}, {"action", bool(callbacks.action)}, {"fold", bool(callbacks.fold)}};
  // An empty std::function converts to false; the first one found, in the order listed above, is
  // named in the exception.
  for (const auto& [name, set] : given)
    if (!set) throw std::invalid_argument(std::string("guide strip callback missing: ") + name);
}

ShowPlan plan_show(const StripView& view, bool folded) {
  ShowPlan plan;
  plan.pose = view.pose;
  plan.mascot_height = folded ? TAVI_FOLDED : TAVI_OPEN;
  if (folded) {
    plan.rows.push_back(ROW_LINE);
    if (!view.missing.empty()) plan.rows.push_back(ROW_LINE_MISSING);
    plan.line_text = t("guide.folded_line",
                       {{"counter", view.counter}, {"name", view.name}, {"text", view.short_text}});
  } else {
    plan.rows = {ROW_HEAD, ROW_TEXT};
    // What is missing takes precedence over the note; when both are empty the row is left out and
    // plan.extra stays unset.
    const bool missing = !view.missing.empty();
    const std::string& extra = missing ? view.missing : view.note;
    if (!extra.empty()) {
      plan.rows.push_back(ROW_EXTRA);
      plan.extra = Extra{extra, missing ? "warning" : "text_muted", missing ? "alert-triangle" : "info"};
    }
    // Filled only when open, so a folded plan carries no actions although STEP_BUTTONS is still
    // among its buttons.
    plan.actions = view.actions;
  }
  plan.back_text = t("guide.back");
  plan.back_enabled = view.can_back;
  plan.next_text = view.next_text.empty() ? t("guide.next") : view.next_text;
  plan.next_enabled = view.can_next;
  plan.exit_text = t("guide.exit");
  plan.fold_icon = folded ? "chevron-down" : "chevron-up";
  if (folded)
    plan.buttons = {STEP_BUTTONS, NEXT, FOLD};
  else
    plan.buttons = {STEP_BUTTONS, BACK, NEXT, EXIT, FOLD};
  return plan;
}

std::string_view fold_tip_key(bool folded) { return folded ? "guide.unfold" : "guide.fold"; }

DotLayout layout_dots(std::span<const Dot> dots, double scale) {
  const int dot = palette::px_at(DOT, scale);
  const int big = palette::px_at(DOT_CURRENT, scale);
  const int gap = palette::px_at(DOT_GAP, scale);
  const int line = std::max(1, palette::px_at(1.5, scale));
  const double cy = big / 2 + 1;
  DotLayout out;
  out.height = palette::px_at(DOT_CURRENT + 2, scale);
  int x = 1;
  // Every dot takes the room of the current one, the smaller ones centred in it: a dot stays where
  // it is whichever step is current, so that a click on the same spot picks the same step.
  for (std::size_t i = 0; i < dots.size(); ++i) {
    const std::string& state = dots[i].state;
    const int size = state == CURRENT ? big : dot;
    const double half = size / 2.0;
    // With big 14 and size 10 the dot starts 2 pixels into its room.
    const double left = x + (big - size) / 2.0;
    std::vector<double> box{left, cy - half, left + size, cy + half};
    if (state == DONE) {
      out.items.push_back(DotItem{i, true, std::move(box), "success", "success", 0});
      out.items.push_back(DotItem{i,
                                  false,
                                  {left + 0.28 * size, cy, left + 0.45 * size, cy + 0.2 * size, left + 0.74 * size,
                                   cy - 0.22 * size},
                                  "bg",
                                  "",
                                  line});
    } else if (state == CURRENT) {
      out.items.push_back(DotItem{i, true, std::move(box), "teal", "text", line});
    } else {
      out.items.push_back(DotItem{i, true, std::move(box), "guide", "text_muted", line});
    }
    // Each span takes half the gap on both sides: with big 14 and gap 6 the first is -2 to 18 and
    // the next 18 to 38.
    out.spans.push_back(DotSpan{x - gap / 2, x + big + gap / 2});
    x += big + gap;
  }
  // x already stands one gap past the last dot, so that gap comes off; with no dots the maximum
  // keeps the width positive.
  out.width = std::max(1, x - gap + 1);
  return out;
}

std::optional<std::size_t> dot_at(std::span<const DotSpan> spans, int x) {
  // The right edge is exclusive, so a shared edge belongs to the later dot.
  for (std::size_t i = 0; i < spans.size(); ++i)
    if (spans[i].left <= x && x < spans[i].right) return i;
  return std::nullopt;
}

DotHover::Cmd DotHover::on_motion(const std::optional<std::string>& key) {
  // Motion within one dot, or between dots, must not restart the tooltip.
  if (key == under) return {};
  under = key;
  return Cmd{true, key.has_value()};
}

DotHover::Cmd DotHover::on_leave() {
  // Forgetting the key makes a return to the same dot count as a change, which schedules its tip
  // again.
  under.reset();
  return Cmd{true, false};
}

std::optional<int> text_wrap_length(int width, double scale) {
  // Tk reports a width of 1 before a widget is laid out, too early to wrap by.
  if (width <= 1) return std::nullopt;
  return std::max(palette::px_at(MIN_WRAP, scale), width - palette::px_at(4, scale));
}

int extra_wrap_length(int width, double scale) { return std::max(palette::px_at(MIN_EXTRA_WRAP, scale), width); }

}  // namespace ui::views::guide_strip
