/*
 * Builds the list of displays with their usable areas and finds which of them holds a window's
 * centre. With X11, monitors() reads whole rectangles through RandR, falls back to the screen size
 * when that list is empty, marks a primary display if none is set, then has work_areas() cut the
 * rectangles to what net_workarea() found and sort them. Cutting, sorting and the centre lookup
 * need no display connection. Without X11, or with a null display, the list is one primary entry
 * of zero size, which contains no point.
 */
#include "platform/monitors.hpp"

#include <algorithm>
#include <climits>
#include <tuple>

#include "core/base/logging.hpp"
#include "core/base/numbers.hpp"

#ifdef PELANTRO_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#endif

namespace platform {

std::vector<Monitor> sorted(std::vector<Monitor> monitors) {
  // False sorts before true, so the negated flag puts a primary display ahead even of one with a
  // smaller left edge.
  std::stable_sort(monitors.begin(), monitors.end(), [](const Monitor& a, const Monitor& b) {
    return std::tuple(!a.primary, a.left, a.top) < std::tuple(!b.primary, b.left, b.top);
  });
  return monitors;
}

std::vector<Monitor> work_areas(const std::vector<Monitor>& displays, const std::optional<Area>& workarea) {
  std::vector<Monitor> out;
  out.reserve(displays.size());
  for (Monitor m : displays) {
    if (workarea) {
      // The cut is made on a copy, so an empty overlap leaves the display whole. A display from
      // 0,0 to 1920,1080 with a work area from 0,27 to 3840,1080 becomes 0,27 to 1920,1080.
      Monitor cut = m;
      cut.left = std::max(m.left, workarea->left);
      cut.top = std::max(m.top, workarea->top);
      cut.right = std::min(m.right, workarea->right);
      cut.bottom = std::min(m.bottom, workarea->bottom);
      // A work area that misses this display entirely says nothing about it.
      if (cut.left < cut.right && cut.top < cut.bottom) m = cut;
    }
    out.push_back(m);
  }
  return sorted(std::move(out));
}

std::optional<Monitor> monitor_of(const std::vector<Monitor>& monitors, int width, int height, int x, int y) {
  // Summed in 64 bits, so that a large offset plus half the size cannot overflow int. A window 801
  // wide at x 100 has its centre at 500.
  const auto cx = static_cast<std::int64_t>(x) + core::numbers::floor_div(width, 2);
  const auto cy = static_cast<std::int64_t>(y) + core::numbers::floor_div(height, 2);
  for (const Monitor& m : monitors)
    if (m.left <= cx && cx < m.right && m.top <= cy && cy < m.bottom) return m;
  return std::nullopt;
}

#ifdef PELANTRO_HAVE_X11

namespace {

// The _NET_WORKAREA rectangle of the current desktop, when a window manager publishes one.
std::optional<Area> net_workarea(Display* display, Window root) {
  auto cardinals = [&](const char* name) {
    std::vector<long> values;
    Atom atom = XInternAtom(display, name, True);
    if (atom == None) return values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, atom, 0, LONG_MAX, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (type == XA_CARDINAL && format == 32) {
        // Xlib delivers format 32 items as C longs even where a long has 64 bits, so the buffer
        // must not be read as 32-bit integers.
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
      }
      XFree(data);
    }
    return values;
  };
  std::vector<long> area = cardinals("_NET_WORKAREA");
  if (area.size() < 4) return std::nullopt;
  std::vector<long> desktop = cardinals("_NET_CURRENT_DESKTOP");
  // The property holds four numbers per desktop: desktop 1 uses items 4 to 7. When the list is too
  // short for the current desktop, the first group is used.
  std::size_t index = desktop.empty() ? 0 : static_cast<std::size_t>(desktop[0]);
  if ((index + 1) * 4 > area.size()) index = 0;
  const long* r = &area[index * 4];
  if (r[2] <= 0 || r[3] <= 0) return std::nullopt;
  // Each group is left, top, width, height; the sums give the exclusive right and bottom edges.
  return Area{static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[0] + r[2]),
              static_cast<int>(r[1] + r[3])};
}

std::vector<Monitor> randr_monitors(Display* display, Window root) {
  std::vector<Monitor> out;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // XRRGetMonitors needs RandR 1.5. An empty result makes the caller use the screen size instead.
  if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
      major < 1 || (major == 1 && minor < 5))
    return out;
  int count = 0;
  XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
  if (!info) return out;
  for (int i = 0; i < count; ++i)
    if (info[i].width > 0 && info[i].height > 0)
      out.push_back({info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height, info[i].primary != 0});
  XRRFreeMonitors(info);
  return out;
}

}  // namespace

std::vector<Monitor> monitors(_XDisplay* display) {
  if (!display) return {Monitor{0, 0, 0, 0, true}};
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  std::vector<Monitor> displays = randr_monitors(display, root);
  if (displays.empty()) {
    core::logging::get("platform.monitors")->debug("Monitor list not available");
    displays.push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen), true});
  }
  // X leaves the primary output unset unless the user chose one; the display at the desktop's
  // origin, where X puts new windows, counts as primary then.
  if (std::none_of(displays.begin(), displays.end(), [](const Monitor& m) { return m.primary; })) {
    // Tested on the whole rectangles, before any cut: a panel along the top would take the point
    // 0,0 out of its display. If no display covers that point, the leftmost one is chosen, the
    // topmost among equals.
    auto origin = std::find_if(displays.begin(), displays.end(), [](const Monitor& m) { return m.contains(0, 0); });
    if (origin == displays.end())
      origin = std::min_element(displays.begin(), displays.end(), [](const Monitor& a, const Monitor& b) {
        return std::pair(a.left, a.top) < std::pair(b.left, b.top);
      });
    origin->primary = true;
  }
  return work_areas(displays, net_workarea(display, root));
}

#else

std::vector<Monitor> monitors(_XDisplay*) {
  core::logging::get("platform.monitors")->debug("Monitor list not available");
  return {Monitor{0, 0, 0, 0, true}};
}

#endif

}  // namespace platform
