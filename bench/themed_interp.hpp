#pragma once
// The Tk interpreter of a drawing benchmark: its root window hidden, the program's theme registered,
// in use and initialised at the unscaled sizes, so that every benchmark draws with the same styles.
#include <memory>

#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/tk/interp.hpp"

inline std::unique_ptr<ui::tk::Interp> themed_interp() {
  ui::tk::Interp::Settings settings;
  settings.show_root = false;
  auto interp = std::make_unique<ui::tk::Interp>(settings);
  ui::theme::register_theme();
  ui::theme_layer::StyleEngine::create(*interp, ui::theme::THEME_NAME);
  ui::theme::init(interp->root());
  return interp;
}
