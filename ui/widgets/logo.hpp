#pragma once
// The emblem on screen: as a Tk photo for the header, and as the icon of every window.
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/widgets/logo_logic.hpp"

namespace ui::widgets::logo {

// The emblem in the brand colour as a photo of px(size) pixels square.
tk::Photo photo(int size = 36);

// Makes the emblem the icon of `window` and the default of every window opened later: the photos
// at PHOTO_SIZES (not scaled) through `wm iconphoto -default`. The window holds the photos for as
// long as it exists. (Tk on X11 takes no .ico file as a window's bitmap, so no icon file is used.)
void apply_window_icon(const tk::Toplevel& window);
// The same with the pictures window_pictures() drew (on another thread, say).
void apply_window_icon(const tk::Toplevel& window, const std::vector<core::image::Rgba>& pictures);

// The icon photos that apply_window_icon left on `window`, largest first (none when it was not
// called for it).
std::vector<tk::TkPhoto> window_icons(const tk::Toplevel& window);

}  // namespace ui::widgets::logo
