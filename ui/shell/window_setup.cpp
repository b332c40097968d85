/*
 * Builds the root window hidden, then shows it at its remembered place. prepare() may start the
 * icon drawing early; create_root() takes that result or starts the drawing itself, and waits for
 * it near its end. The UI scale is worked out before the fonts and the scaled minimum size, which
 * depend on it. TkWindowHost is the link through which WindowState then reads and moves the
 * window.
 */
#include "ui/shell/window_setup.hpp"

#include <future>
#include <mutex>
#include <optional>

#include "platform/monitors.hpp"
#include "platform/screen.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/tavi.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/look/title_bar.hpp"
#include "ui/widgets/logo.hpp"
#include "ui/widgets/scroll_frame.hpp"

namespace ui::window_setup {

namespace {

using Pictures = std::vector<core::image::Rgba>;

std::mutex prepared_mutex;
// Empty when no drawing waits for the next create_root. A future from std::async blocks in its
// destructor, so one that is not taken holds up program exit until the drawing ends.
std::optional<std::future<Pictures>> prepared_pictures;

// The icon's pictures take a while to draw: on a thread of their own while the rest is set up.
std::future<Pictures> draw_pictures() {
  return std::async(std::launch::async, [] { return widgets::logo::window_pictures(); });
}

}  // namespace

void prepare() {
  std::lock_guard lock(prepared_mutex);
  if (!prepared_pictures) prepared_pictures = draw_pictures();
}

std::pair<int, int> min_size() { return {theme::px(MIN_SIZE.first), theme::px(MIN_SIZE.second)}; }

double ui_scale(tk::Interp& interp) {
  std::optional<std::pair<int, int>> work_area;
  for (const platform::Monitor& m : platform::monitors(interp.display()))
    if (m.primary) {
      work_area = std::pair{m.width(), m.height()};
      break;
    }
  // With no primary display the DPI alone decides. At 192 DPI on a 1920 x 1080 work area, 2.0 is
  // capped by 1920 / 1366 and becomes 1.41.
  return ui_scale(platform::system_dpi(interp.display()), work_area);
}

tk::Toplevel create_root(tk::Interp& interp, const std::string& title) {
  std::future<Pictures> icon_pictures;
  {
    std::lock_guard lock(prepared_mutex);
    if (prepared_pictures) icon_pictures = std::move(*prepared_pictures);
    // Moving the future out leaves the optional engaged; without the reset a later prepare() would
    // start nothing.
    prepared_pictures.reset();
  }
  if (!icon_pictures.valid()) icon_pictures = draw_pictures();
  theme::register_theme();
  const double scale = ui_scale(interp);
  tk::Toplevel root = interp.root();
  root.set_title(title);
  interp.call({"tk", "scaling", tk_scaling(scale)});
  root.set_minsize(MIN_SIZE.first, MIN_SIZE.second);
  root.withdraw();
  if (theme_layer::StyleEngine::instance() == nullptr)
    theme_layer::StyleEngine::create(interp, theme::THEME_NAME);
  else
    theme_layer::StyleEngine::instance()->theme_use(theme::THEME_NAME);
  theme::init(root, scale);
  widgets::ScrollFrame::install_wheel_routing(interp);
  // Asked after theme::init, because min_size() goes through theme::px and would be unscaled
  // before it.
  const auto [width, height] = min_size();
  root.set_minsize(width, height);
  icons::reset_cache();
  tavi::reset_cache();
  root.configure({{"-background", theme::TOKENS.bg}});
  widgets::logo::apply_window_icon(root, icon_pictures.get());
  title_bar::apply_dark(root);
  return root;
}

std::shared_ptr<window_state::WindowState> show_maximized(const tk::Toplevel& root) {
  auto state = std::make_shared<window_state::WindowState>(std::make_shared<TkWindowHost>(root), min_size());
  state->show();
  return state;
}

std::vector<window_state::Monitor> TkWindowHost::monitors() { return platform::monitors(window_.interp().display()); }

std::string TkWindowHost::state() {
  const std::string state = window_.state();
  // A maximised window can report "normal" here; passed on as such, its size would be remembered
  // as the normal geometry.
  return state == "normal" && window_.zoomed() ? "zoomed" : state;
}

void TkWindowHost::show_zoomed() {
  // Asked before the window is mapped, so the window manager maximises it as it appears.
  window_.set_zoomed(true);
  window_.deiconify();
}

void TkWindowHost::on_configure(std::function<void(bool own)> fn) {
  const std::string path = window_.path();
  // A toplevel's bindings also fire for the widgets inside it, so the event's path tells the
  // window's own changes apart.
  window_.bind(
      "<Configure>", [fn = std::move(fn), path](const tk::Event& e) { fn(e.widget == path); }, tk::Bind::Add);
}

}  // namespace ui::window_setup
