/*
 * Works out a card's look from plain values and keeps nothing between calls. One branch sets
 * background, ring and text, tested in the order running, filled, disabled, outlined; the shared
 * tail then adds icon, cursor and link state. Since running is tested first, a disabled card that
 * runs still gets the normal text colour.
 */
#include "ui/widgets/step_card_logic.hpp"

#include "ui/look/colors.hpp"
#include "ui/look/palette.hpp"

namespace ui::widgets::step_card {

namespace {

using palette::TOKENS;

// The ring and icon colour of an outlined state.
std::string state_color(std::string_view state) {
  if (state == DONE) return TOKENS.success;
  if (state == PROBLEM) return TOKENS.warning;
  if (state == ERROR) return TOKENS.danger;
  // Empty means no colour of its own, which look() replaces with the border colour for the ring
  // and the text colour for the icon.
  return {};
}

}  // namespace

bool filled(std::string_view state) { return state == PRIMARY || state == SUCCESS; }

std::string_view icon_name(std::string_view state) {
  for (const auto& [s, icon] : ICONS)
    if (s == state) return icon;
  return "minus";
}

Look look(std::string_view state, bool enabled, bool hover, bool running) {
  Look out;
  if (running) {
    out.background = TOKENS.surface_alt;
    out.ring = TOKENS.primary;
    out.text = TOKENS.text;
  } else if (filled(state)) {
    const std::string accent = state == PRIMARY ? TOKENS.primary : TOKENS.success;
    if (!enabled) {
      const std::string dimmed = colors::blend(accent, TOKENS.bg, DIM);
      out.background = out.ring = dimmed;
      out.text = TOKENS.text_muted;
    } else {
      const std::string lit = colors::blend(accent, colors::WHITE, 0.12);
      out.background = hover ? lit : accent;
      out.ring = lit;
      // Chosen against the accent, not the lit shade, so the text keeps its colour when the hover
      // starts.
      out.text = colors::text_color_for(accent);
    }
  } else if (!enabled) {
    out.background = TOKENS.surface_alt;
    out.ring = TOKENS.border;
    out.text = TOKENS.text_muted;
  } else {
    const std::string ring = state_color(state);
    out.background = hover ? TOKENS.hover() : TOKENS.surface_alt;
    out.ring = ring.empty() ? TOKENS.border : ring;
    out.text = TOKENS.text;
  }
  const std::string own = state_color(state);
  out.icon = std::string(icon_name(state));
  // Needs out.text from the branches above: an enabled PRIMARY card has no state colour, so its
  // icon matches its text.
  out.icon_color = !enabled ? TOKENS.text_muted : own.empty() ? out.text : own;
  out.icon_shown = !running;
  out.cursor = enabled && !running ? "hand2" : "";
  out.link_state = enabled ? "normal" : "disabled";
  return out;
}

}  // namespace ui::widgets::step_card
