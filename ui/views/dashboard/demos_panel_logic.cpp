/*
 * Works out what the demos panel shows and where, and returns it as plain values without touching
 * a widget. Figures pass through count_of() into tile texts and feature chips; measured text
 * widths pass through chip_width() into flow_chips(), which gives the positions. Unknown demo or
 * figure keys throw, except in step(), which falls back to the first demo.
 */
#include "ui/views/dashboard/demos_panel_logic.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/i18n/i18n.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::demos_panel {

namespace demos = core::demos;
using core::i18n::t;
using core::i18n::tn;
using palette::px;
using palette::TOKENS;

// The panel looks up every id of demos::ORDER here, so each needs an entry in LEVELS.
const Level& level_of(std::string_view demo) {
  for (const Level& level : LEVELS)
    if (level.demo == demo) return level;
  throw std::out_of_range("no demo \"" + std::string(demo) + "\"");
}

// A key added to FEATURES or TILES needs an entry here too; "time" is the exception, handled in
// tile_texts().
std::int64_t count_of(const demos::Figures& f, std::string_view key) {
  const std::pair<std::string_view, std::int64_t> counts[] = {
      {"teachers", f.teachers}, {"subjects", f.subjects},         {"sections", f.sections}, {"rooms", f.rooms},
      {"classes", f.classes},   {"periods", f.periods},           {"doubles", f.doubles},   {"splits", f.splits},
      {"hourly", f.hourly},     {"shared_rooms", f.shared_rooms}, {"closed", f.closed},     {"errors", f.errors},
      {"warnings", f.warnings}};
  for (const auto& [name, count] : counts)
    if (name == key) return count;
  throw std::out_of_range("no figure \"" + std::string(key) + "\"");
}

std::vector<Chip> feature_texts(const demos::Figures& figures, bool compact) {
  std::vector<Chip> out;
  for (const Feature& feature : FEATURES) {
    const std::int64_t count = count_of(figures, feature.key);
    if (count == 0) continue;
    std::string text = tn("demos.feature." + std::string(feature.key), count);
    // Made before text is moved into the chip. A count of 12 shows as "12" when compact, with the
    // full text kept for the tooltip.
    std::string shown = compact ? std::to_string(count) : text;
    Chip chip{std::string(feature.key), std::string(feature.icon), std::move(text), std::move(shown),
              feature.key == "errors"};
    out.push_back(std::move(chip));
  }
  return out;
}

std::vector<Chip> chips(const std::optional<demos::Figures>& figures, bool compact) {
  std::vector<Chip> out;
  if (figures) out = feature_texts(*figures, compact);
  // Missing figures and figures without any feature both end in the one "none" chip.
  if (out.empty()) {
    const std::string text = t("demos.feature.none");
    out.push_back(Chip{"none", "check", text, text, false});
  }
  return out;
}

std::array<std::string, 6> tile_texts(const std::optional<demos::Figures>& figures) {
  std::array<std::string, 6> out;
  for (std::size_t i = 0; i < TILES.size(); ++i) {
    const std::string_view key = TILES[i].key;
    if (!figures)
      out[i] = t("format.empty");
    else if (key == "time")
      out[i] = figures->errors != 0      ? t("format.empty")
               : figures->estimate() < 0.5 ? t("demos.seconds_under")
                                           : t("demos.seconds", {{"seconds", figures->seconds()}});
    else
      out[i] = std::to_string(count_of(*figures, key));
  }
  return out;
}

std::string card_tooltip(std::string_view demo, bool compact) {
  if (!compact) return {};
  const std::string prefix = "demos." + std::string(demo) + ".";
  return t(prefix + "tagline") + "\n" + t(prefix + "description") + "\n" + t(prefix + "rules");
}

std::string step(std::string_view selected, int offset) {
  const auto it = std::find(demos::ORDER.begin(), demos::ORDER.end(), selected);
  // No wrapping round: from the last of six, index 5, a step of 1 is clamped back to 5.
  const int at = it == demos::ORDER.end() ? 0 : static_cast<int>(it - demos::ORDER.begin());
  const int last = static_cast<int>(demos::ORDER.size()) - 1;
  return std::string(demos::ORDER[static_cast<std::size_t>(std::clamp(at + offset, 0, last))]);
}

CardColors card_colors(bool selected, bool hovered) {
  // Tested first, so a selected card keeps its colours under the pointer.
  if (selected) return {TOKENS.selection(), TOKENS.primary};
  if (hovered) return {TOKENS.hover(), TOKENS.border};
  return {TOKENS.surface_alt, TOKENS.border};
}

std::vector<Segment> meter_segments(std::string_view demo) {
  const Level& level = level_of(demo);
  // Unscaled, the segments span 0 to 11, 14 to 25 and so on; level 2 colours the first two.
  const int s = px(11), gap = px(3), h = px(8);
  std::vector<Segment> out;
  for (int i = 0; i < SEGMENTS; ++i)
    out.push_back({i * (s + gap), i * (s + gap) + s, h, i < level.level ? TOKENS.get(level.color) : TOKENS.border});
  return out;
}

int chip_height(int linespace) { return std::max(linespace, px(14)) + px(6) + 2; }

// Icon, its gap, padding on both sides and the border, as draw_tags() builds the chip: a text of
// 50 gives 82 unscaled.
int chip_width(int text_width) { return text_width + px(14) + px(4) + 2 * px(6) + 2; }

ChipFlow flow_chips(const std::vector<int>& widths, int room, int height) {
  ChipFlow flow;
  const int gap = px(4);
  int x = 0, y = 0, line = 0;
  for (const int w : widths) {
    // Widths 60, 60, 60 in a room of 130 put the third chip on a new line. A chip wider than the
    // room stays at x = 0 instead of leaving an empty line.
    if (x != 0 && x + w > room) {
      x = 0;
      y += line + gap;
      line = 0;
    }
    flow.positions.emplace_back(x, y);
    x += w + gap;
    line = std::max(line, height);
  }
  // At least 1, because a Tk frame takes a height of 0 as no request.
  flow.height = std::max(1, y + line);
  return flow;
}

std::optional<int> wrap_width(int info_width) {
  const int width = info_width - px(18);
  // Unscaled, an area of 138 leaves 120 and gives nothing, while 139 gives 121.
  if (width <= px(120)) return std::nullopt;
  return width;
}

int chip_room(int info_width) { return wrap_width(info_width).value_or(px(280)); }

}  // namespace ui::views::demos_panel
