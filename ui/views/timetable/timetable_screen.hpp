#pragma once
// The timetable tab in the main window's screen table: the screen of the "matrix" tab, made at the
// school's first change so that its log misses none, and the routing target of a cell to show.
#include "ui/views/host/screen.hpp"

namespace ui::views {

// The factory of the "matrix" entry of the screen table.
ScreenFactory timetable_screen();

}  // namespace ui::views
