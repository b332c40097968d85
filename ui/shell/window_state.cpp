/*
 * Decides where the window opens and writes that back at close. planned() reads the settings and
 * returns the saved geometry, fitted, if its display is still there, or else a default one.
 * WindowState applies the plan in its constructor, before show() maps the window, and then follows
 * configure events so that normal_ holds the last unmaximised geometry. save() stores normal_ with
 * the maximised flag and the display's box, which the next planned() compares.
 */
#include "ui/shell/window_state.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "core/base/logging.hpp"
#include "core/base/numbers.hpp"
#include "core/project/app_config.hpp"

namespace ui::window_state {

namespace app_config = core::app_config;
using core::numbers::floor_div;

namespace {

// One or more ASCII digits from `at`, with a leading minus when `sign`; advances `at`.
std::optional<int> number(std::string_view text, std::size_t& at, bool sign) {
  const std::size_t start = at;
  if (sign && at < text.size() && text[at] == '-') ++at;
  const std::size_t digits = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at == digits) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + at, value);
  // Digits that overflow an int, such as 99999999999, make the whole geometry unreadable instead
  // of being cut.
  if (error != std::errc() || end != text.data() + at) return std::nullopt;
  return value;
}

bool expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

std::optional<Monitor> monitor_of(const std::vector<Monitor>& found, const Geometry& g) {
  return platform::monitor_of(found, g.width, g.height, g.x, g.y);
}

Size minimum_size(const Monitor& monitor, Size wanted) {
  // A 1280 x 680 work area lowers a wanted 1280 x 680 to 1264 x 641, leaving room for the frame.
  return {std::min(wanted.first, monitor.width() - FRAME_X), std::min(wanted.second, monitor.height() - FRAME_Y)};
}

Geometry default_geometry(const Monitor& monitor, Size min_size) {
  const int w = std::max(min_size.first, static_cast<int>(monitor.width() * DEFAULT_FRACTION));
  const int h = std::max(min_size.second, static_cast<int>(monitor.height() * DEFAULT_FRACTION));
  // The position passed in is a placeholder, as centring replaces it. A 1920 x 1040 work area at
  // 0,0 gives 1536 x 832 at 184,84.
  return fit(monitor, {w, h, monitor.left, monitor.top}, min_size, true);
}

Geometry fit(const Monitor& m, const Geometry& g, Size min_size, bool center) {
  Geometry out = g;
  // The size is settled first because centring and the edge limits below use it. The outer max
  // lets the minimum win over the work area.
  out.width = std::max(min_size.first, std::min(g.width, m.width() - FRAME_X));
  out.height = std::max(min_size.second, std::min(g.height, m.height() - FRAME_Y));
  if (center) {
    out.x = static_cast<int>(m.left + floor_div(m.width() - out.width - FRAME_X, 2));
    out.y = static_cast<int>(m.top + floor_div(m.height() - out.height - FRAME_Y, 2));
  }
  // The right limit is applied before the left one, so the left edge wins when the two cross. With
  // a work area from 0 to 1920 and a width of 1536, an x of 600 becomes 368.
  out.x = std::max(m.left, std::min(out.x, m.right - out.width - FRAME_X));
  out.y = std::max(m.top, std::min(out.y, m.bottom - out.height - FRAME_Y));
  return out;
}

std::optional<Geometry> parse(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::size_t at = 0;
  const auto width = number(text, at, false);
  if (!width || !expect(text, at, 'x')) return std::nullopt;
  const auto height = number(text, at, false);
  if (!height || !expect(text, at, '+')) return std::nullopt;
  const auto x = number(text, at, true);
  // The plus is required even before a negative offset: "1280x680+-8+0" gives x = -8, while
  // "1280x680-8+0" is refused.
  if (!x || !expect(text, at, '+')) return std::nullopt;
  const auto y = number(text, at, true);
  if (!y || at != text.size()) return std::nullopt;
  return Geometry{*width, *height, *x, *y};
}

std::string geometry_text(const Geometry& g) {
  // A negative offset comes out as "+-8", which Tk measures from the left or top edge; a bare "-8"
  // would count from the opposite edge.
  return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) + "+" +
         std::to_string(g.y);
}

Plan planned(const std::vector<Monitor>& found, Size min_size) {
  if (found.empty()) throw std::invalid_argument("no display to plan the window on");
  const app_config::Value values = app_config::get_many({"window_geometry", "window_zoomed", "window_monitor"});
  const std::optional<Geometry> saved = parse(values["window_geometry"].get<std::string>());
  const bool zoomed = values["window_zoomed"].get<bool>();
  const app_config::Value& wanted = values["window_monitor"];
  std::optional<Monitor> monitor;
  // save() writes an empty array when it finds no display, which fails this test and leads to the
  // default geometry.
  if (wanted.size() == 4)
    for (const Monitor& m : found) {
      const auto box = m.box();
      if (wanted[0] == box[0] && wanted[1] == box[1] && wanted[2] == box[2] && wanted[3] == box[3]) {
        monitor = m;
        break;
      }
    }
  if (saved && monitor) {
    const std::optional<Monitor> holder = monitor_of(found, *saved);
    // The display must have the same box as at the last close and also hold the saved geometry's
    // centre. A changed resolution or a removed display therefore falls through to the default on
    // the first display, with the maximised flag kept.
    if (holder && *holder == *monitor)
      return {fit(*monitor, *saved, minimum_size(*monitor, min_size)), zoomed, *monitor};
  }
  const Monitor& first = found.front();
  return {default_geometry(first, minimum_size(first, min_size)), zoomed, first};
}

WindowState::WindowState(std::shared_ptr<WindowHost> host, Size min_size) : host_(std::move(host)) {
  const Plan plan = planned(host_->monitors(), min_size);
  zoomed_ = plan.zoomed;
  min_size_ = minimum_size(plan.monitor, min_size);
  normal_ = geometry_text(plan.geometry);
  host_->set_minsize(min_size_);
  host_->set_geometry(normal_);
  // The host may outlive this object and still deliver events. The handler holds a weak pointer to
  // alive_, which expires with the object, and tests it before touching `this`.
  host_->on_configure([this, alive = std::weak_ptr<bool>(alive_)](bool own) {
    if (alive.lock()) remember(own);
  });
}

void WindowState::remember(bool own) {
  // Sizes taken while maximised or minimised are skipped, so leaving the maximised state after a
  // restart returns to the user's own size.
  if (own && host_->state() == "normal") normal_ = host_->geometry();
}

void WindowState::show() {
  host_->update_idletasks();
  if (zoomed_)
    host_->show_zoomed();
  else
    host_->deiconify();
}

void WindowState::save() {
  try {
    const std::string current = host_->state();
    const std::optional<Geometry> geometry = parse(normal_);
    std::optional<Monitor> monitor;
    if (geometry) monitor = monitor_of(host_->monitors(), *geometry);
    app_config::Value values = app_config::Value::object();
    values["window_geometry"] = normal_;
    // A minimised window does not tell whether it was maximised before, so the value it opened
    // with is kept.
    values["window_zoomed"] = current == "iconic" ? zoomed_ : current == "zoomed";
    values["window_monitor"] = monitor ? app_config::Value(monitor->box()) : app_config::Value::array();
    app_config::update(values);
  } catch (const std::runtime_error& e) {
    // Operating-system errors (the settings file) and window errors; the close goes on.
    core::logging::get("ui.window_state")->debug("Window state not saved: {}", e.what());
  }
}

}  // namespace ui::window_state
