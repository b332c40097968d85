#include "ui/widgets/subject_badge.hpp"

#include "core/i18n.hpp"
#include "ui/colors.hpp"
#include "ui/theme.hpp"

namespace ui::widgets::subject_badge {

using theme::px;
using theme::TOKENS;

BadgePainter::BadgePainter(tk::Canvas canvas, int radius) : canvas_(std::move(canvas)), radius_(radius) {}

template <class F>
const tk::Photo& BadgePainter::image(const Key& key, F factory) {
  auto it = images_.find(key);
  if (it != images_.end()) return it->second;
  const core::image::Rgba picture = factory();
  return images_.emplace(key, tk::Photo::from_rgba(canvas_.interp(), picture)).first->second;
}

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
  canvas_.create_image(box.x0, box.y0, photo, {{"-anchor", "nw"}}, tags);
}

void BadgePainter::draw_badge(const Box& box, const Badge& badge) {
  const int w = box.width(), h = box.height();
  const BadgeLook look = badge_look(badge.color, badge.split_text, badge.split_color);
  const tk::Photo& chip = image(Key{"badge", w, h, look.color, look.second}, [&] {
    return flatten(render_badge(w, h, look.color, radius_, look.second), TOKENS.surface);
  });
  const std::string main_font = theme::font("badge").name();
  const std::string fill = colors::text_color_for(look.color);
  canvas_.create_image(box.x0, box.y0, chip, {{"-anchor", "nw"}}, badge.shape_tags);
  if (!look.split) {
    const double cx = (box.x0 + box.x1) / 2.0;
    canvas_.create_text(cx, box.y0 + 0.34 * h, badge.text, {{"-font", main_font}, {"-fill", fill}}, badge.text_tags);
    canvas_.create_text(cx, box.y0 + 0.7 * h, fit(badge.secondary, badge.secondary_short, w - px(6)),
                        {{"-font", theme::font("badge_small").name()}, {"-fill", fill}}, badge.text_tags);
  } else {
    canvas_.create_text(box.x0 + px(5), box.y0 + px(5), badge.text,
                        {{"-anchor", "nw"}, {"-font", main_font}, {"-fill", fill}}, badge.text_tags);
    canvas_.create_text(box.x1 - px(5), box.y1 - px(5), *badge.split_text,
                        {{"-anchor", "se"}, {"-font", main_font}, {"-fill", colors::text_color_for(*look.second)}},
                        badge.text_tags);
  }
  if (badge.pinned) {
    const int size = px(14);
    const tk::Photo& lock = image(Key{"lock", size, size, "", std::nullopt}, [size] {
      return render_lock(size, colors::WHITE, colors::blend(TOKENS.bg, colors::WHITE, 0.08));
    });
    canvas_.create_image(box.x1 + px(1), box.y0 - px(1), lock, {{"-anchor", "ne"}}, badge.overlay_tags);
  }
}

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
