/*
 * Builds the modal form in which a palette, a scope and a variant are picked, and hands them back
 * as one ColorChoice. The radio buttons write straight into two Tk variables, while the variant is
 * a plain counter that _again raises before it repaints the previews through _draw. Only _accept
 * fills the result, so closing in another way leaves it empty. ask shows the dialog and reads that
 * result afterwards.
 */
#include "ui/views/subjects/subject_colors.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"

namespace ui::views::subject_colors {

using core::i18n::t;
using theme::px;
using theme::TOKENS;
using theme_layer::button_style;

SubjectColorsDialog::SubjectColorsDialog(const tk::Widget& parent, const ColorChoice& choice, std::int64_t bare,
                                         std::int64_t total)
    : Modal(parent, t("colors.title")), variant_(choice.variant) {
  const std::string bold = theme::font("body_bold").name();
  // Made before the radio buttons, which are tied to them by name. Tk marks the button whose
  // -value equals the variable's text, so the palette and scope of the initial choice come up
  // picked.
  palette_var_ = tk::Variable::create(widget(), choice.palette);
  scope_var_ = tk::Variable::create(widget(), choice.scope);
  tk::Widget::create(body(), "ttk::label", {{"-text", t("colors.palette")}, {"-font", bold}}).pack({.anchor = "w"});
  for (const auto palette : core::subject_colors::PALETTES) {
    const std::string id(palette);
    tk::Widget row = tk::Widget::create(body(), "ttk::frame");
    row.pack({.fill = tk::Fill::X, .pady = {px(2), px(2)}});
    tk::Widget::create(row, "ttk::radiobutton",
                       {{"-text", t("colors.palette_" + id)}, {"-value", id}, {"-variable", palette_var_.name()},
                        {"-width", 16}})
        .pack({.side = tk::Side::Left});
    // Room for _SAMPLE cells of px(22), the cell width that _draw hands to swatch_rects: the two
    // must change together, or swatches are cut off or leave a gap.
    tk::Canvas canvas = tk::Canvas::create(row, {{"-width", px(22) * _SAMPLE},
                                                 {"-height", px(18)},
                                                 {"-bg", TOKENS.surface},
                                                 {"-highlightthickness", 0},
                                                 {"-bd", 0}});
    canvas.pack({.side = tk::Side::Left, .padx = {px(8), 0}});
    _samples.insert(id, canvas);
  }
  tk::Widget::create(body(), "ttk::label", {{"-text", t("colors.scope")}, {"-font", bold}})
      .pack({.pady = {px(12), 0}, .anchor = "w"});
  tk::Widget::create(body(), "ttk::radiobutton",
                     {{"-text", t("colors.scope_bare", {{"count", bare}})},
                      {"-value", std::string(ONLY_BARE)},
                      {"-variable", scope_var_.name()}})
      .pack({.anchor = "w"});
  tk::Widget::create(body(), "ttk::radiobutton",
                     {{"-text", t("colors.scope_all", {{"count", total}})},
                      {"-value", std::string(ALL)},
                      {"-variable", scope_var_.name()}})
      .pack({.anchor = "w"});
  tk::Widget buttons = tk::Widget::create(body(), "ttk::frame");
  buttons.pack({.fill = tk::Fill::X, .pady = {px(16), 0}});
  again_ = tk::Widget::create(buttons, "ttk::button", {{"-text", t("colors.again")}, {"-style", button_style("info-outline")}});
  again_.set_command([this] { _again(); });
  again_.pack({.side = tk::Side::Left});
  cancel_ = tk::Widget::create(buttons, "ttk::button", {{"-text", t("dialog.cancel")}, {"-style", button_style("secondary")}});
  cancel_.set_command([this] { destroy(); });
  cancel_.pack({.side = tk::Side::Right});
  ok_ = tk::Widget::create(buttons, "ttk::button", {{"-text", t("colors.ok")}, {"-style", button_style("primary")}});
  ok_.set_command([this] { _accept(); });
  set_default(ok_);
  ok_.pack({.side = tk::Side::Right, .padx = {0, px(8)}});
  // Comes last because it walks _samples, which the palette loop above fills.
  _draw();
}

void SubjectColorsDialog::_draw() {
  const int cell = px(22);
  for (const auto& [palette, canvas] : _samples) {
    // Without this, each variant would pile its rectangles on top of those of the one before.
    canvas.delete_all();
    for (const SwatchRect& r : swatch_rects(palette, variant_, cell, px(17)))
      canvas.create_rectangle(r.x0, r.y0, r.x1, r.y1, {{"-fill", r.fill}, {"-outline", TOKENS.border}});
  }
}

void SubjectColorsDialog::_again() {
  ++variant_;
  _draw();
}

void SubjectColorsDialog::_accept() {
  // Kept in the C++ object, not in the window, so that ask can still read it once destroy has
  // taken the widgets away.
  result_ = ColorChoice{palette_var_.get(), scope_var_.get(), variant_};
  destroy();
}

std::optional<ColorChoice> ask(const tk::Widget& parent, const ColorChoice& choice, std::int64_t bare, std::int64_t total) {
  if (responder) return responder(choice);
  auto dialog = tk::make<SubjectColorsDialog>(parent, choice, bare, total);
  dialog->show();
  return dialog->result();
}

}  // namespace ui::views::subject_colors
