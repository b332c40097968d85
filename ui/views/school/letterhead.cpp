#include "ui/views/school/letterhead.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"

namespace ui::views::letterhead {

namespace {
using core::i18n::t;
using theme::px;
using theme::TOKENS;
}  // namespace

LetterheadDialog::LetterheadDialog(const tk::Widget& parent, const core::image::Rgba& picture)
    : Modal(parent, t("school.letterhead.title")) {
  photo_ = tk::Photo::from_rgba(widget().interp(), picture);
  tk::Widget::create(body(), "label",
                     {{"-image", photo_.name()},
                      {"-borderwidth", 0},
                      {"-highlightthickness", 1},
                      {"-highlightbackground", TOKENS.border},
                      {"-highlightcolor", TOKENS.border}})
      .pack();
  theme_layer::themed(body(), "ttk::label", "secondary",
                      {{"-text", t("school.letterhead.note")}, {"-wraplength", picture.width}, {"-justify", "left"}})
      .pack({.pady = {px(10), 0}, .anchor = "w"});
  tk::Widget row = theme_layer::themed(body(), "ttk::frame", "");
  row.pack({.fill = tk::Fill::X, .pady = {px(12), 0}});
  close_ = theme_layer::themed(row, "ttk::button", "primary", {{"-text", t("dialog.close")}});
  close_.set_command([this] { destroy(); });
  close_.pack({.side = tk::Side::Right});
  focus_on_show(close_);
  widget().bind("<Return>", [this](const tk::Event&) { destroy(); });
}

bool show(const tk::Widget& parent, const core::project::Project& project) {
  const auto image = picture(project, theme::px(WIDTH));
  if (!image) return false;
  if (presenter) {
    presenter(*image);
    return true;
  }
  auto dialog = tk::make<LetterheadDialog>(parent, *image);
  dialog->show();
  return true;
}

}  // namespace ui::views::letterhead
