#include "ui/views/timetable/timetable_screen.hpp"

namespace ui::views {

TimetableScreen::TimetableScreen(const tk::Widget& content, ScreenHost& host)
    : host_(host), view_(tk::make<TimetableView>(content, host.project(), *this, &host.solver(), host.screens_hear_the_open())) {}

bool TimetableScreen::handle_key(const std::string& key) {
  return view_->handle_key(key);
}

std::unique_ptr<Screen> make_timetable_screen(const tk::Widget& content, ScreenHost& host, std::string_view,
                                             std::string_view) {
  return std::make_unique<TimetableScreen>(content, host);
}

}  // namespace ui::views
