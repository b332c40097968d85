/*
 * Draws badges and hatched boxes on a canvas as ready-made pictures with text items above them.
 * Pictures are cached by kind, size and colours, so boxes that look alike share one photo, and
 * fitted texts and text colours are remembered too. Canvas items refer to a photo only by name, so
 * the cache has to hold it for as long as an item shows it; drop_unused() asks Tk before letting
 * one go.
 */
#include "ui/widgets/subject_badge.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/theme.hpp"

namespace ui::widgets::subject_badge {

using theme::px;
using theme::TOKENS;

// The batch is built from the member because the parameter has already been moved from, so canvas_
// must be declared before batch_.
BadgePainter::BadgePainter(tk::Canvas canvas, int radius) : canvas_(std::move(canvas)), batch_(canvas_), radius_(radius) {}

// An empty main_font_ marks the fonts as not loaded yet. The order of the roles matters: the first
// name fills main_font_, the second small_font_.
void BadgePainter::load_fonts() {
  if (!main_font_.empty()) return;
  for (const char* role : {"badge", "badge_small"}) {
    const tk::Font font = theme::font(role);
    loaded_fonts_.push_back(font.load());
    (main_font_.empty() ? main_font_ : small_font_) = font.name();
  }
}

const std::string& BadgePainter::text_color(const std::string& background) {
  auto it = text_colors_.find(background);
  if (it == text_colors_.end()) it = text_colors_.emplace(background, colors::text_color_for(background)).first;
  return it->second;
}

// The factory runs only when the key is new, so a repeated badge costs a lookup and no rendering.
template <class F>
const tk::Photo& BadgePainter::image(const Key& key, F factory) {
  auto it = images_.find(key);
  if (it != images_.end()) return it->second;
  const core::image::Rgba picture = factory();
  return images_.emplace(key, tk::Photo::from_rgba(canvas_.interp(), picture)).first->second;
}

// Measures in the font that load_fonts() names small_font_; with another one the width found here
// would not match the text drawn.
std::string BadgePainter::fit(const std::string& text, const std::string& shorter, int room) {
  const tk::Font font = theme::font("badge_small");
  return subject_badge::fit(
      text, shorter, room, [&font](std::string_view s) { return font.measure(s); },
      [] { return core::i18n::t("format.ellipsis"); });
}

void BadgePainter::draw_hatch(const Box& box, const std::vector<tk::Tag>& tags) {
  const int w = box.width(), h = box.height();
  const tk::Photo& photo = image(Key{"hatch", w, h, "", std::nullopt}, [w, h] {
    const std::string background = TOKENS.surface_alt;
    return flatten(render_hatch(w, h, background, colors::blend(background, TOKENS.text_muted, 0.45), px(7)),
                   background);
  });
  batch_.item("image").at(box.x0).at(box.y0).option("-anchor", "nw").option("-image", photo.name()).tags(tags).create();
}

void BadgePainter::draw_badge(const Box& box, const Badge& badge) {
  const int w = box.width(), h = box.height();
  const BadgeLook look = badge_look(badge.color, badge.split_text, badge.split_color);
  const tk::Photo& chip = image(Key{"badge", w, h, look.color, look.second}, [&] {
    return flatten(render_badge(w, h, look.color, radius_, look.second), TOKENS.surface);
  });
  // Must come before the text items, as both font names are empty until the first call.
  load_fonts();
  const std::string fill = text_color(look.color);
  // The picture is created first because Tk stacks later canvas items above earlier ones.
  batch_.item("image").at(box.x0).at(box.y0).option("-anchor", "nw").option("-image", chip.name());
  batch_.tags(badge.shape_tags).create();
  if (!look.split) {
    const double cx = (box.x0 + box.x1) / 2.0;
    // The two lines are centred at fixed shares of the height: with y0 = 10 and h = 50 they sit at
    // 27 and 45.
    batch_.item("text").at(cx).at(box.y0 + 0.34 * h).option("-font", main_font_).option("-fill", fill);
    batch_.option("-text", badge.text).tags(badge.text_tags).create();
    // The room is part of the key, so the same text is fitted anew for another badge width.
    const auto key = std::make_tuple(badge.secondary, badge.secondary_short, w - px(6));
    auto fitted = fitted_.find(key);
    if (fitted == fitted_.end())
      fitted = fitted_.emplace(key, fit(badge.secondary, badge.secondary_short, w - px(6))).first;
    batch_.item("text").at(cx).at(box.y0 + 0.7 * h).option("-font", small_font_).option("-fill", fill);
    batch_.option("-text", fitted->second).tags(badge.text_tags).create();
  } else {
    // A split badge has its texts in opposite corners, each coloured for its own part; look.split
    // must imply that split_text and look.second are set, as both are dereferenced below.
    batch_.item("text").at(box.x0 + px(5)).at(box.y0 + px(5)).option("-anchor", "nw").option("-font", main_font_);
    batch_.option("-fill", fill).option("-text", badge.text).tags(badge.text_tags).create();
    batch_.item("text").at(box.x1 - px(5)).at(box.y1 - px(5)).option("-anchor", "se").option("-font", main_font_);
    batch_.option("-fill", text_color(*look.second)).option("-text", *badge.split_text).tags(badge.text_tags).create();
  }
  if (badge.pinned) {
    const int size = px(14);
    const tk::Photo& lock = image(Key{"lock", size, size, "", std::nullopt}, [size] {
      return render_lock(size, colors::WHITE, colors::blend(TOKENS.bg, colors::WHITE, 0.08));
    });
    // Created last to lie over the chip, and reaching px(1) past its top-right corner.
    batch_.item("image").at(box.x1 + px(1)).at(box.y0 - px(1)).option("-anchor", "ne").option("-image", lock.name());
    batch_.tags(badge.overlay_tags).create();
  }
}

// Returns how many photos left the cache; a dropped picture is rendered again when next needed.
std::size_t BadgePainter::drop_unused() {
  std::size_t dropped = 0;
  for (auto it = images_.begin(); it != images_.end();) {
    if (!canvas_.interp().call({"image", "inuse", it->second.name()}).to_bool()) {
      it = images_.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

}  // namespace ui::widgets::subject_badge
