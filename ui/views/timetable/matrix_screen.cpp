/*
 * Wraps a MatrixView as a screen: the view does the work, and keys are passed straight to it.
 */
#include "ui/views/timetable/matrix_screen.hpp"

namespace ui::views {

MatrixScreen::MatrixScreen(const tk::Widget& content, ScreenHost& host)
    : host_(host), view_(tk::make<MatrixView>(content, host.project(), *this, &host.solver(), host.screens_hear_the_open())) {}

bool MatrixScreen::handle_key(const std::string& key) {
  return view_->handle_key(key);
}

// The two text arguments are ignored; this screen has no use for them.
std::unique_ptr<Screen> make_matrix_screen(const tk::Widget& content, ScreenHost& host, std::string_view,
                                                std::string_view) {
  return std::make_unique<MatrixScreen>(content, host);
}

}  // namespace ui::views
