#include "ui/matrix/subject_badge.hpp"

#include <algorithm>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/theme.hpp"

namespace ui::matrix::subject_badge {

using theme::px;
using theme::TOKENS;

BadgePainter::BadgePainter(tk::Canvas canvas, int radius) : canvas_(std::move(canvas)), batch_(canvas_), radius_(radius) {}

void BadgePainter::set_canvas(const tk::Canvas& canvas) {
  if (canvas.path() == canvas_.path()) return;
  // Each canvas keeps its batch, with the colours it holds for that canvas's items.
  other_batches_.insert_or_assign(canvas_.path(), std::move(batch_));
  auto kept = other_batches_.find(canvas.path());
  if (kept == other_batches_.end()) {
    batch_ = tk::ItemBatch(canvas);
  } else {
    batch_ = std::move(kept->second);
    other_batches_.erase(kept);
  }
  canvas_ = canvas;
}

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

template <class F>
const tk::Photo& BadgePainter::image(const Key& key, F factory) {
  auto it = images_.find(key);
  if (it != images_.end()) return it->second;
  const core::image::Rgba picture = factory();
  return images_.emplace(key, tk::Photo::from_rgba(canvas_.interp(), picture)).first->second;
}

std::string BadgePainter::fit(const std::string& text, const std::string& shorter, int room, std::string_view role,
                              bool keep_end, const std::vector<std::string>& beside,
                              const std::vector<std::string>& near) {
  const tk::Font font = theme::font(role);
  return subject_badge::fit(
      text, shorter, room, [&font](std::string_view s) { return font.measure(s); },
      [] { return core::i18n::t("format.ellipsis"); }, keep_end, beside, near);
}

const std::string& BadgePainter::fitted(const std::string& text, const std::string& shorter, int room,
                                        std::string_view role, bool keep_end, const std::vector<std::string>& beside,
                                        const std::vector<std::string>& near) {
  std::string kind(role);
  if (keep_end) {
    kind += "|apart";
    // The texts beside, each closed by a unit separator, then the nearest by a record separator,
    // which no name holds.
    for (const std::string& other : beside) kind += "\x1f" + other;
    for (const std::string& other : near) kind += "\x1e" + other;
  }
  const auto key = std::make_tuple(std::move(kind), text, shorter, room);
  auto it = fitted_.find(key);
  if (it == fitted_.end()) it = fitted_.emplace(key, fit(text, shorter, room, role, keep_end, beside, near)).first;
  return it->second;
}

int BadgePainter::line_height(std::string_view role) {
  auto it = line_heights_.find(role);
  if (it == line_heights_.end())
    it = line_heights_.emplace(std::string(role), theme::font(role).metrics().linespace).first;
  return it->second;
}

int BadgePainter::width(const std::string& text, std::string_view role) {
  const auto key = std::make_pair(std::string(role), text);
  auto it = widths_.find(key);
  if (it == widths_.end()) it = widths_.emplace(key, theme::font(role).measure(text)).first;
  return it->second;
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

namespace {

// The chip's text sizes: the lock's size, the inset of the texts and the lock's room on the first line.
constexpr int LOCK_SIZE = 14;
constexpr int TEXT_INSET = 3;

// The pixels a line beside the lock leaves at the chip's right: up to a pixel short of the lock,
// which reaches a pixel past the chip's edge (its plate keeps the text off the edge).
int beside_lock() { return px(LOCK_SIZE); }

}  // namespace

BadgePainter::Texts BadgePainter::texts(const Box& box, const Badge& badge, const BadgeLook& look) {
  const int w = box.width();
  const int inset = px(TEXT_INSET);
  const int lock_room = badge.pinned ? px(LOCK_SIZE) - px(1) : 0;
  if (!look.split) {
    // The lock keeps to the first line's corner while the subject shows whole beside it; else it
    // moves to the second line's where the teacher or class shows whole beside it there, and the
    // subject gets the chip's whole width. Where neither line shows whole beside the lock, the
    // subject gives way: its chip's colour names it, while nothing else tells the teacher's code
    // or the class apart.
    // A split class's group tag ("PE(A)") goes before the subject's code is cut: the chip's tip
    // names the group.
    const int room = w - 2 * inset;
    const std::string code(without_group_tag(badge.text));
    if (!badge.pinned) return {&fitted(badge.text, code, room, "badge"), &second_line(badge, room)};
    const int beside_room = w - inset - beside_lock();
    const std::string& beside = fitted(badge.text, code, beside_room, "badge");
    const std::string& second_beside = second_line(badge, beside_room);
    const bool second_whole = second_beside == badge.secondary || second_beside == badge.secondary_short;
    if (beside == badge.text || fitted(badge.text, code, room, "badge") != badge.text || !second_whole)
      return {&beside, &second_line(badge, room)};
    return {&fitted(badge.text, code, room, "badge"), &second_beside, true};
  }
  // The two halves share the chip along its diagonal: each text keeps to its own side. A half too
  // narrow for its code and group tag ("Ing(A)") shows the code alone, and when even that is cut,
  // the code in the small font, which keeps more of it; a code cut even so reaches across the
  // diagonal as far as the chip's inset, its own line being free of the other half's text.
  const int room = w - px(5) - w / 3;
  const int across = w - px(5) - inset;
  Texts out{};
  const auto half = [&](const std::string& text, int half_room, int whole_room, bool& small) -> const std::string* {
    const std::string code(without_group_tag(text));
    const std::string& shown = fitted(text, code, half_room, "badge");
    if (shown == text || shown == code) return &shown;
    const std::string& smaller = fitted(code, "", half_room, "badge_small");
    if (smaller == code) {
      small = true;
      return &smaller;
    }
    const std::string& wider = fitted(code, "", whole_room, "badge_small");
    const std::string& best = wider == code || core::text::length(wider) > core::text::length(smaller) ? wider : smaller;
    if (core::text::length(best) <= core::text::length(shown)) return &shown;
    small = true;
    return &best;
  };
  out.main = half(badge.text, room - lock_room, across - lock_room, out.main_small);
  out.second = half(*badge.split_text, room, across, out.second_small);
  // The halves sit in opposite corners and meet on a chip too short to stack them and too narrow
  // to set them side by side: then both take the small font, and where even so they meet, they
  // move to the chip's top and bottom edges; the second half gives way last, cut to the room the
  // first leaves it (the chip's tip names both).
  const int h = box.height();
  const int edge = px(5);
  const auto line = [this](bool small) { return line_height(small ? "badge_small" : "badge"); };
  const auto wide = [this](const std::string& s, bool small) { return width(s, small ? "badge_small" : "badge"); };
  const auto apart = [&] {
    if (out.main->empty() || out.second->empty()) return true;
    // Lines of one font's height touch by their leading, not their glyphs, while they share no
    // more than half the lower one's height.
    const int top = line(out.main_small), bottom = line(out.second_small);
    const int shared = top + bottom - (h - 2 * (out.to_edges ? px(1) : edge));
    if (2 * shared <= std::min(top, bottom)) return true;
    return wide(*out.main, out.main_small) + wide(*out.second, out.second_small) + px(3) <= w - 2 * edge;
  };
  if (apart()) return out;
  const auto smaller = [&](const std::string& text, int half_room, int whole_room) -> const std::string* {
    const std::string code(without_group_tag(text));
    const std::string& shown = fitted(text, code, half_room, "badge_small");
    if (shown == text || shown == code) return &shown;
    return &fitted(code, "", whole_room, "badge_small");
  };
  out.main = smaller(badge.text, room - lock_room, across - lock_room);
  out.second = smaller(*badge.split_text, room, across);
  out.main_small = out.second_small = true;
  if (apart()) return out;
  out.to_edges = true;
  if (apart()) return out;
  const int left = w - 2 * edge - px(3) - wide(*out.main, true);
  out.second = &fitted(std::string(without_group_tag(*badge.split_text)), "", std::max(left, 0), "badge_small");
  return out;
}

const tk::Photo& BadgePainter::chip_image(const Box& box, const BadgeLook& look, bool* made) {
  const int w = box.width(), h = box.height();
  return image(Key{"badge", w, h, look.color, look.second}, [&] {
    if (made) *made = true;
    return flatten(render_badge(w, h, look.color, radius_, look.second), TOKENS.surface);
  });
}

const tk::Photo& BadgePainter::lock_image(bool* made) {
  const int size = px(LOCK_SIZE);
  return image(Key{"lock", size, size, "", std::nullopt}, [size, made] {
    if (made) *made = true;
    return render_lock(size, colors::WHITE, colors::blend(TOKENS.bg, colors::WHITE, 0.08));
  });
}

bool BadgePainter::prepare(const Box& box, const Badge& badge) {
  bool made = false;
  const BadgeLook look = badge_look(badge.color, badge.split_text, badge.split_color);
  chip_image(box, look, &made);
  if (badge.pinned) lock_image(&made);
  texts(box, badge, look);
  return made;
}

void BadgePainter::draw_badge(const Box& box, const Badge& badge) {
  const int w = box.width(), h = box.height();
  const BadgeLook look = badge_look(badge.color, badge.split_text, badge.split_color);
  const tk::Photo& chip = chip_image(box, look);
  load_fonts();
  const std::string fill = text_color(look.color);
  batch_.item("image").at(box.x0).at(box.y0).option("-anchor", "nw").option("-image", chip.name());
  batch_.tags(badge.shape_tags).create();
  // Texts stay inside the chip, cut with an ellipsis when too long; the pin lock reaches into the
  // top-right or the bottom-right corner, and the line beside it keeps clear of it.
  const Texts shown = texts(box, badge, look);
  const int inset = px(TEXT_INSET);
  if (!look.split) {
    // Each line is centred in the room it has: the whole chip, or the part left of the lock.
    const double cx = (box.x0 + box.x1) / 2.0;
    const double beside_x = box.x0 + inset + (w - inset - beside_lock()) / 2.0;
    const bool lock_above = badge.pinned && !shown.lock_below;
    batch_.item("text").at(lock_above ? beside_x : cx).at(box.y0 + 0.34 * h);
    batch_.option("-font", main_font_).option("-fill", fill);
    batch_.option("-text", *shown.main).tags(badge.text_tags).create();
    batch_.item("text").at(shown.lock_below ? beside_x : cx).at(box.y0 + 0.7 * h);
    batch_.option("-font", small_font_).option("-fill", fill);
    batch_.option("-text", *shown.second).tags(badge.text_tags).create();
  } else {
    const int down = shown.to_edges ? px(1) : px(5);
    batch_.item("text").at(box.x0 + px(5)).at(box.y0 + down).option("-anchor", "nw");
    batch_.option("-font", shown.main_small ? small_font_ : main_font_).option("-fill", fill).option("-text", *shown.main);
    batch_.tags(badge.text_tags).create();
    batch_.item("text").at(box.x1 - px(5)).at(box.y1 - down).option("-anchor", "se");
    batch_.option("-font", shown.second_small ? small_font_ : main_font_);
    batch_.option("-fill", text_color(*look.second)).option("-text", *shown.second);
    batch_.tags(badge.text_tags).create();
  }
  if (badge.pinned) {
    const tk::Photo& lock = lock_image();
    if (shown.lock_below)
      batch_.item("image").at(box.x1 + px(1)).at(box.y1 + px(1)).option("-anchor", "se");
    else
      batch_.item("image").at(box.x1 + px(1)).at(box.y0 - px(1)).option("-anchor", "ne");
    batch_.option("-image", lock.name()).tags(badge.overlay_tags).create();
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

}  // namespace ui::matrix::subject_badge
