/*
 * Builds the matrix view with this screen as its host and passes key presses on to it.
 */
#include "ui/views/matrix_screen.hpp"

namespace ui::views {

// app_ is declared before view_, so it is bound before the view receives *this.
MatrixScreen::MatrixScreen(const tk::Widget& content, app::App& app)
    : app_(app), view_(tk::make<MatrixView>(content, app.project, *this, app.solver.get(), app.screens_hear_the_open())) {}

bool MatrixScreen::handle_key(const std::string& key) {
  return view_->handle_key(key);
}

std::unique_ptr<app::Screen> make_matrix_screen(const tk::Widget& content, app::App& app, std::string_view,
                                                std::string_view) {
  return std::make_unique<MatrixScreen>(content, app);
}

}  // namespace ui::views
