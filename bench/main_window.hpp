#pragma once
// The program's main window for a benchmark that times a screen in its place: a data folder of its
// own, the themed interpreter in English, a 1366x768 window and the window's screens over `project`.
#include <memory>
#include <string_view>

#include "core/project/project.hpp"
#include "ui/shell/app.hpp"
#include "ui/views/school_day/school_day.hpp"
#include "ui/views/setup/setup.hpp"

#include "bench/demo_fixture.hpp"

namespace bench {

struct MainWindow : DemoWindow {
  core::project::Project project;
  std::unique_ptr<ui::app::App> app;

  explicit MainWindow(std::string_view name)
      : DemoWindow(name, "1366x768+0+0"), app(std::make_unique<ui::app::App>(window, &project)) {}
  // The window goes before the project it shows.
  ~MainWindow() { app.reset(); }

  // The School setup's sub-screen `id` ("school", "school_day", ...) as a V.
  template <class V>
  V* setup_page(std::string_view id) {
    auto* setup = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
    return dynamic_cast<V*>(setup->subview(id));
  }
  // The school-day sub-screen shown and drawn.
  ui::views::SchoolDayView* show_school_day() {
    app->show_periods();
    auto* day = setup_page<ui::views::SchoolDayView>("school_day");
    interp->update();
    return day;
  }
};

}  // namespace bench
