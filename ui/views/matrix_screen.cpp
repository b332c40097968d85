#include "ui/views/matrix_screen.hpp"

#include <array>
#include <algorithm>

namespace ui::views {

namespace {

// Widget classes whose keys belong to the text typed into them.
constexpr std::array<std::string_view, 4> TEXT_CLASSES{"Entry", "TEntry", "TCombobox", "Text"};

bool text_has_focus(tk::Interp& interp) {
  const auto focused = interp.focus();
  return focused && std::find(TEXT_CLASSES.begin(), TEXT_CLASSES.end(), focused->winfo_class()) != TEXT_CLASSES.end();
}

}  // namespace

MatrixScreen::MatrixScreen(const tk::Widget& content, app::App& app)
    : app_(app), view_(tk::make<MatrixView>(content, app.project, *this, app.solver.get())) {}

MatrixScreen::~MatrixScreen() {
  if (view_->widget().exists()) view_->widget().destroy();
  view_.reset();
}

bool MatrixScreen::handle_key(const std::string& key) {
  if (key != "undo" && key != "redo") return false;
  if (text_has_focus(view_->widget().interp())) return false;
  return key == "undo" ? view_->undo() : view_->redo();
}

std::unique_ptr<app::Screen> make_matrix_screen(const tk::Widget& content, app::App& app, std::string_view,
                                                std::string_view) {
  return std::make_unique<MatrixScreen>(content, app);
}

}  // namespace ui::views
