#include "ui/widgets/subject_badge.hpp"

#include "core/i18n.hpp"
#include "ui/colors.hpp"
#include "ui/theme.hpp"

namespace ui::widgets::subject_badge {

using theme::px;
using theme::TOKENS;

namespace {

// One canvas item in one call: type, position, option pairs and tags as separate values.
void create(const tk::Canvas& canvas, std::string_view type, double x, double y,
            std::initializer_list<std::pair<std::string_view, tk::Obj>> options, const std::vector<tk::Tag>& tags) {
  std::vector<tk::Obj> words{tk::Obj(type), tk::Obj(x), tk::Obj(y)};
  for (const auto& [name, value] : options) {
    words.emplace_back(name);
    words.push_back(value);
  }
  if (!tags.empty()) {
    std::vector<tk::Obj> list(tags.begin(), tags.end());
    words.emplace_back("-tags");
    words.push_back(tk::Obj::list(std::span<const tk::Obj>(list)));
  }
  canvas.call("create", std::span<const tk::Obj>(words));
}

}  // namespace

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
  create(canvas_, "image", box.x0, box.y0, {{"-anchor", "nw"}, {"-image", photo.name()}}, tags);
}

void BadgePainter::draw_badge(const Box& box, const Badge& badge) {
  const int w = box.width(), h = box.height();
  const BadgeLook look = badge_look(badge.color, badge.split_text, badge.split_color);
  const tk::Photo& chip = image(Key{"badge", w, h, look.color, look.second}, [&] {
    return flatten(render_badge(w, h, look.color, radius_, look.second), TOKENS.surface);
  });
  const std::string main_font = theme::font("badge").name();
  const std::string fill = colors::text_color_for(look.color);
  create(canvas_, "image", box.x0, box.y0, {{"-anchor", "nw"}, {"-image", chip.name()}}, badge.shape_tags);
  if (!look.split) {
    const double cx = (box.x0 + box.x1) / 2.0;
    create(canvas_, "text", cx, box.y0 + 0.34 * h, {{"-font", main_font}, {"-fill", fill}, {"-text", badge.text}},
           badge.text_tags);
    const auto key = std::make_tuple(badge.secondary, badge.secondary_short, w - px(6));
    auto fitted = fitted_.find(key);
    if (fitted == fitted_.end())
      fitted = fitted_.emplace(key, fit(badge.secondary, badge.secondary_short, w - px(6))).first;
    create(canvas_, "text", cx, box.y0 + 0.7 * h,
           {{"-font", theme::font("badge_small").name()}, {"-fill", fill}, {"-text", fitted->second}}, badge.text_tags);
  } else {
    create(canvas_, "text", box.x0 + px(5), box.y0 + px(5),
           {{"-anchor", "nw"}, {"-font", main_font}, {"-fill", fill}, {"-text", badge.text}}, badge.text_tags);
    create(canvas_, "text", box.x1 - px(5), box.y1 - px(5),
           {{"-anchor", "se"},
            {"-font", main_font},
            {"-fill", colors::text_color_for(*look.second)},
            {"-text", *badge.split_text}},
           badge.text_tags);
  }
  if (badge.pinned) {
    const int size = px(14);
    const tk::Photo& lock = image(Key{"lock", size, size, "", std::nullopt}, [size] {
      return render_lock(size, colors::WHITE, colors::blend(TOKENS.bg, colors::WHITE, 0.08));
    });
    create(canvas_, "image", box.x1 + px(1), box.y0 - px(1), {{"-anchor", "ne"}, {"-image", lock.name()}},
           badge.overlay_tags);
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
