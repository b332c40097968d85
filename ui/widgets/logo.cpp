/*
 * Turns drawn emblem pictures into Tk photos and keeps the icon ones in a record under the
 * window's path, where window_icons looks them up again.
 */
#include "ui/widgets/logo.hpp"

#include "ui/look/theme.hpp"

namespace ui::widgets::logo {

namespace {

struct WindowIcons {
  std::vector<tk::TkPhoto> photos;
};

}  // namespace

tk::Photo photo(int size) {
  tk::Interp* interp = tk::Interp::instance();
  if (!interp) throw tk::Error("no Tk interpreter");
  return tk::Photo::from_rgba(*interp, render(theme::px(size)));
}

void apply_window_icon(const tk::Toplevel& window) { apply_window_icon(window, window_pictures()); }

void apply_window_icon(const tk::Toplevel& window, const std::vector<core::image::Rgba>& pictures) {
  std::vector<tk::TkPhoto> photos;
  for (const auto& picture : pictures) photos.push_back(tk::TkPhoto::from_rgba(window.interp(), picture));
  window.set_iconphoto(photos, true);
  // Stored only once the new set is in place, so photos from an earlier call stay held until the
  // window has its replacements.
  window.interp().attribute<WindowIcons>(window.path()).photos = std::move(photos);
}

std::vector<tk::TkPhoto> window_icons(const tk::Toplevel& window) {
  const WindowIcons* held = window.interp().find_attribute<WindowIcons>(window.path());
  return held ? held->photos : std::vector<tk::TkPhoto>{};
}

}  // namespace ui::widgets::logo
