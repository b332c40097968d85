/*
 * Shows the proposed teachers as a scrolling list of choices and collects what the user picked.
 * The constructor takes over the finished rows and builds one line of widgets per row, with the
 * choices kept by row key. OK reads the choices into the result and closes the window, while
 * Cancel closes it with the result still empty. ask() waits for the window to close and returns
 * that result.
 */
#include "ui/views/grades_classes/assign_teachers.hpp"

#include <algorithm>
#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/scroll_frame.hpp"

namespace ui::views::assign_teachers {

using core::i18n::t;
using theme::px;
using theme::TOKENS;
using theme_layer::button_style;

namespace {
// Width of a row's choice, in characters.
constexpr int CHOICE_WIDTH = 34;
// The width (design pixels) at which a row's problem wraps.
constexpr int PROBLEM_WRAP = 300;
}  // namespace

AssignTeachersDialog::AssignTeachersDialog(const tk::Widget& parent, std::vector<AssignRow> rows)
    : Modal(parent, t("assign_teachers.title")), rows_(std::move(rows)) {
  tk::Widget::create(body(), "ttk::label",
                     {{"-text", t("assign_teachers.intro")}, {"-wraplength", px(620)}, {"-justify", "left"}})
      .pack({.pady = {0, px(10)}, .anchor = "w"});

  tk::Widget area = tk::Widget::create(body(), "ttk::frame");
  area.pack({.fill = tk::Fill::Both, .expand = true});
  // The height fits between 1 and VISIBLE rows: 0 rows give 1, 5 give 5 and 40 give 12. The lower
  // bound keeps the canvas from having no height when the list is empty.
  const int shown = std::min(VISIBLE, std::max(1, static_cast<int>(rows_.size())));
  canvas_ = tk::Canvas::create(area, {{"-background", TOKENS.surface},
                                      {"-highlightthickness", 0},
                                      {"-borderwidth", 0},
                                      {"-width", px(640)},
                                      {"-height", px(ROW_HEIGHT) * shown}});
  // The bar starts with an empty command and is tied to the canvas by attach(). It exists even for
  // a short list, where it is not packed and so stays hidden.
  bar_ = tk::make<widgets::FlatScrollbar>(area, "vertical", tk::ArgsCommand{}, TOKENS.surface);
  bar_->attach(canvas_);
  // The bar is packed before the canvas, because the packer serves widgets in order and the
  // expanding canvas takes what is left.
  if (static_cast<int>(rows_.size()) > VISIBLE) bar_->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  canvas_.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});
  inner_ = tk::Widget::create(canvas_, "frame", {{"-background", TOKENS.surface}});
  canvas_.create_window(0, 0, inner_, {{"-anchor", "nw"}});
  // The inner frame, at the origin, is the canvas's only item: its size is the scroll region.
  // The list is as wide as its rows (within the screen): it scrolls down only.
  inner_.bind("<Configure>", [this](const tk::Event& e) {
    canvas_.set_scrollregion(0, 0, e.width, e.height);
    // With a scale of 1 and a screen 1920 wide, the width stays between 640 and 1760: rows 500
    // wide give 640, rows 900 wide give 900. The screen limit is applied last, so on a screen
    // narrower than 800 it wins over the 640.
    const int wanted = std::min(std::max(px(640), e.width), canvas_.screenwidth() - px(160));
    // The width is set only when it changes, so a resize of the rows that needs no new width does
    // not configure the canvas again.
    if (canvas_.cget("-width").to_int() != wanted) canvas_.configure("-width", wanted);
  });
  // The wheel over any row (its label, its closed drop-down) scrolls the list.
  widgets::ScrollFrame::route_wheel(canvas_, [this](int delta) {
    // A movement that comes to 0 units scrolls nothing.
    if (const int units = widgets::wheel_units(delta)) canvas_.yview_scroll(units, "units");
  });

  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const AssignRow& row = rows_[i];
    const int r = static_cast<int>(i);
    theme::make_label(inner_, {.role = "body", .bg = TOKENS.surface}, {{"-text", row.label}, {"-anchor", "w"}})
        .grid({.row = r, .column = 0, .sticky = "w", .padx = {px(6), px(12)}, .pady = {px(2), px(2)}});
    auto choice = tk::make<widgets::Choice>(inner_, choice_options(row), start_value(row), CHOICE_WIDTH);
    choice->widget().grid({.row = r, .column = 1, .sticky = "w", .pady = {px(2), px(2)}});
    // The pointer is moved into the map, so the choice must be placed in the grid before this
    // line. emplace() keeps the first entry of a key, so the rows need distinct keys for _accept()
    // to read each choice.
    choices_.emplace(row.key, std::move(choice));
    if (!row.problem.empty()) {
      tk::Widget problem = theme::make_label(inner_, {.role = "small", .color = TOKENS.danger, .bg = TOKENS.surface},
                                             {{"-text", row.problem}, {"-anchor", "w"}, {"-justify", "left"},
                                              {"-wraplength", px(PROBLEM_WRAP)}});
      problem.grid({.row = r, .column = 2, .sticky = "w", .padx = {px(10), px(6)}});
      problems_.emplace(row.key, problem);
    }
  }

  // The count comes from the proposals in rows_, not from the choices, so changing a choice leaves
  // this line as it is.
  summary_ = tk::Widget::create(body(), "ttk::label",
                                {{"-text", summary(rows_)}, {"-font", theme::font("body_bold").name()}});
  summary_.pack({.pady = {px(10), 0}, .anchor = "w"});

  tk::Widget buttons = tk::Widget::create(body(), "ttk::frame");
  buttons.pack({.fill = tk::Fill::X, .pady = {px(14), 0}});
  cancel_ = tk::Widget::create(buttons, "ttk::button",
                               {{"-text", t("dialog.cancel")}, {"-style", button_style("secondary")}});
  cancel_.set_command([this] { destroy(); });
  cancel_.pack({.side = tk::Side::Right});
  ok_ = tk::Widget::create(buttons, "ttk::button",
                           {{"-text", t("assign_teachers.ok")}, {"-style", button_style("primary")}});
  ok_.set_command([this] { _accept(); });
  set_default(ok_);
  ok_.pack({.side = tk::Side::Right, .padx = {0, px(8)}});
}

AssignTeachersDialog::~AssignTeachersDialog() = default;

void AssignTeachersDialog::_accept() {
  std::map<Key, std::optional<std::string>> values;
  // The values are read while the choice widgets still exist; destroy() comes last for that
  // reason.
  for (const auto& [key, choice] : choices_) values.emplace(key, choice->value());
  result_ = answer(rows_, values);
  destroy();
}

std::optional<Answer> ask(const tk::Widget& parent, const std::vector<AssignRow>& rows) {
  if (responder) return responder(rows);
  auto dialog = tk::make<AssignTeachersDialog>(parent, rows);
  dialog->show();
  // The result is copied out before the local dialog pointer goes.
  return dialog->result();
}

}  // namespace ui::views::assign_teachers
