// The pick list on a display: opening and closing the popup with pointer and keys, the grab and
// the focus it takes and gives back, scrolling, its place near the screen's bottom, and its look.
#include "ui/views/class_editing/pick_list.hpp"

#include <chrono>
#include <filesystem>

#include "tests/ui/kit_fixture.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/widgets/modal.hpp"

namespace pick_list_test {

namespace tk = ui::tk;
namespace pl = ui::views::pick_list;
using gui_test::KitTest;
using ui::theme::TOKENS;
using ui::views::PickList;

core::image::Pixel row_pixel(std::string_view colour) {
  const auto rgb = ui::colors::hex_to_rgb(colour);
  return {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]), static_cast<std::uint8_t>(rgb[2]), 255};
}

std::string path_of(const std::optional<tk::Widget>& w) { return w ? w->path() : std::string("(none)"); }

class PickListTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // Without a window manager the application has the keyboard focus only when forced.
    in().root().focus_force();
    top.focus_force();
  }

  std::shared_ptr<PickList> make_field(const tk::Widget& parent, pl::Options options, pl::Value value = std::nullopt) {
    auto field = tk::make<PickList>(parent, [this] { ++changes; });
    field->set_options(std::move(options), value);
    field->widget().pack({.fill = tk::Fill::X, .padx = 10, .pady = 10});
    in().update();
    return field;
  }

  void press(const tk::Widget& w, int x = 5, int y = 5) {
    w.event_generate("<Button-1>", {.x = x, .y = y, .x_root = w.rootx() + x, .y_root = w.rooty() + y});
    in().update();
  }

  void key(const tk::Widget& w, std::string_view sequence) {
    w.event_generate(sequence);
    in().update();
  }

  int changes = 0;
};

const pl::Options ROWS{{"a", "Ann"}, {"s", "Others", "separator"}, {"b", "Bob"}, {"c", "Cy"}};

TEST_F(PickListTest, PressOpensAGrabbingPopupAndKeysPick) {
  auto field = make_field(top, ROWS);
  press(field->text());
  ASSERT_TRUE(field->is_open());
  const tk::Toplevel popup = *field->popup();
  EXPECT_EQ(in().call_str({"wm", "overrideredirect", popup.path()}), "1");
  ASSERT_TRUE(in().grab_current());
  EXPECT_EQ(path_of(in().grab_current()), popup.path());
  EXPECT_EQ(path_of(in().focus()), popup.path());

  key(popup, "<Down>");
  key(popup, "<Down>");
  EXPECT_EQ(field->hot(), 2);  // the separator was skipped
  key(popup, "<Return>");
  EXPECT_FALSE(field->is_open());
  EXPECT_EQ(field->value(), "b");
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(in().grab_current());
  EXPECT_EQ(path_of(in().focus()), field->widget().path());

  // A second press toggles: open, then closed by a press on the field's chevron.
  press(field->widget());
  ASSERT_TRUE(field->is_open());
  field->toggle();
  EXPECT_FALSE(field->is_open());
  // The field's keys open it and stop there.
  field->widget().focus_force();
  key(field->widget(), "<space>");
  EXPECT_TRUE(field->is_open());
  field->close();
  field->set_enabled(false);
  press(field->text());
  EXPECT_FALSE(field->is_open());
  EXPECT_EQ(field->widget().cget_str("-cursor"), "");
}

TEST_F(PickListTest, EscapeInsideAModalGivesTheGrabBack) {
  auto modal = tk::make<ui::widgets::Modal>(top, "Pick");
  auto field = make_field(modal->body(), ROWS, "c");
  bool checked = false;
  gui_test::when_shown([&](const tk::Toplevel& dialog) {
    // The dialog up with the keyboard focus, as a window manager gives it, before the first press:
    // on a loaded display its window and its focus come a while after its grab.
    ASSERT_TRUE(field->text().wait_viewable(std::chrono::seconds(10)));
    ASSERT_TRUE(gui_test::focus_for_keys(dialog));
    press(field->text());
    ASSERT_TRUE(field->is_open());
    EXPECT_EQ(path_of(in().grab_current()), field->popup()->path());
    ASSERT_TRUE(gui_test::pump_until([&] { return path_of(in().focus()) == field->popup()->path(); }))
        << "the popup never got the focus: " << path_of(in().focus());
    key(*field->popup(), "<Escape>");
    EXPECT_FALSE(field->is_open());
    EXPECT_EQ(field->value(), "c");
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(in().grab_current());
    EXPECT_EQ(path_of(in().grab_current()), dialog.path());
    ASSERT_TRUE(gui_test::pump_until([&] { return in().focus().has_value(); }));
    EXPECT_EQ(path_of(in().focus()), field->widget().path());
    checked = true;
    dialog.destroy();
  });
  modal->show();
  EXPECT_TRUE(checked);
}

TEST_F(PickListTest, PressOutsideClosesAndTheLegendKeepsItOpen) {
  auto field = make_field(top, ROWS);
  field->legend = {{"full", "Full load"}, {"over", "Over the contract"}};
  press(field->text());
  ASSERT_TRUE(field->is_open());
  const tk::Toplevel popup = *field->popup();
  // The legend's last line: inside the popup, so the popup's own press handler keeps it open.
  const auto lines = gui_test::descendants(popup, "Label");
  ASSERT_FALSE(lines.empty());
  press(lines.back(), 2, 2);
  EXPECT_TRUE(field->is_open());
  // While it holds the grab every press of the application reaches the popup: one outside it.
  popup.event_generate("<Button-1>", {.x = -20, .y = -20, .x_root = popup.rootx() - 20, .y_root = popup.rooty() - 20});
  in().update();
  EXPECT_FALSE(field->is_open());
  EXPECT_EQ(changes, 0);
}

TEST_F(PickListTest, ALegendWiderThanThePopupWrapsInsideIt) {
  top.set_geometry("220x120+40+40");
  auto field = make_field(top, ROWS);
  field->legend = {{"full", "Planned periods equal the contract periods of this teacher"},
                   {"over", "Planned periods above the contract periods of this teacher"}};
  field->open();
  ASSERT_TRUE(field->is_open());
  in().update();
  const tk::Toplevel popup = *field->popup();
  const auto lines = gui_test::descendants(popup, "Label");
  int texts = 0;
  for (const tk::Widget& line : lines) {
    if (line.cget_str("-text").empty()) continue;  // a state mark
    ++texts;
    SCOPED_TRACE(line.cget_str("-text"));
    EXPECT_GE(line.width(), line.reqwidth());
    EXPECT_GE(line.rootx(), popup.rootx());
    EXPECT_LE(line.rootx() + line.width(), popup.rootx() + popup.width());
    EXPECT_LE(line.rooty() + line.height(), popup.rooty() + popup.height());
    // Wrapped: taller than one line of its font.
    EXPECT_GT(line.reqheight(), ui::theme::font("small").metrics().linespace + 2);
  }
  EXPECT_EQ(texts, 2);
}

TEST_F(PickListTest, LongListsScrollToTheChosenRowAndWithTheWheel) {
  pl::Options rows;
  for (int i = 0; i < 20; ++i) rows.push_back({"v" + std::to_string(i), "Teacher " + std::to_string(i)});
  auto field = make_field(top, rows, "v12");
  field->open();
  ASSERT_TRUE(field->is_open());
  in().update();
  EXPECT_DOUBLE_EQ(field->list().yview().first, 0.25);
  EXPECT_EQ(field->list().height(), 14 * pl::row_height(ui::theme::scale()));
  field->list().event_generate("<Button-5>");
  in().update();
  const double down = field->list().yview().first;
  EXPECT_GT(down, 0.25);
  field->list().event_generate("<Button-4>");
  in().update();
  EXPECT_LT(field->list().yview().first, down);
  EXPECT_EQ(field->hot(), 12);
}

TEST_F(PickListTest, NearTheScreensBottomItOpensAbove) {
  const int screen = top.screenheight();
  top.set_geometry("300x400+40+" + std::to_string(screen - 400));
  auto field = tk::make<PickList>(top);
  field->set_options(ROWS);
  field->widget().place({.x = 0, .y = 360, .relwidth = 1.0});
  in().update();
  ASSERT_EQ(field->widget().rooty(), screen - 40);
  field->open();
  ASSERT_TRUE(field->is_open());
  const tk::Toplevel popup = *field->popup();
  in().update();
  EXPECT_EQ(popup.rooty() + popup.height(), field->widget().rooty());
  EXPECT_EQ(popup.rootx(), field->widget().rootx());
  field->close();
}

TEST_F(PickListTest, LookOfRowsAndField) {
  top.set_geometry("360x260+40+40");
  const pl::Options rows{{"p", "Plain teacher"},
                         {"f", "Full teacher", "full"},
                         {"s", "Other subjects", "separator"},
                         {"o", "Over teacher", "over"},
                         {"m", "Muted teacher", "muted"}};
  auto field = make_field(top, rows, "f");
  EXPECT_EQ(field->mark().cget_str("-image"), ui::icons::icon("check-circle", 14, TOKENS.success).name());
  EXPECT_EQ(field->text().cget_str("-fg"), TOKENS.success);
  field->open();
  ASSERT_TRUE(field->is_open());
  in().update();
  const tk::Canvas list = field->list();
  const int r = pl::row_height(ui::theme::scale());
  // A real pointer motion: the popup holds the grab, which a generated one does not pass.
  gui_test::warp_to(list, 40, 3 * r + r / 2);
  EXPECT_TRUE(gui_test::pump_until([&] { return field->hot() == 3; }));

  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  tk::capture_png(top, dir / "pick_list.png");
  const auto shot = tk::capture(list);
  const int right = list.width() - 3;
  EXPECT_EQ(shot.at(right, 3 * r + 3), row_pixel(TOKENS.hover()));
  EXPECT_EQ(shot.at(right, 1 * r + 3), row_pixel(TOKENS.selection()));
  EXPECT_EQ(shot.at(right, 0 * r + 3), row_pixel(TOKENS.surface_alt));
  EXPECT_EQ(shot.at(right - ui::theme::px(pl::PAD) - 2, 2 * r + r / 2), row_pixel(TOKENS.border));
  // The chosen row's label is bold, the others are not.
  int labels = 0;
  for (const tk::Obj& item : list.call("find", {"all"}).to_list()) {
    if (list.call("type", {item}).str() != "text") continue;
    const std::string text = list.itemcget(item.to_int(), "-text").str();
    const std::string font = list.itemcget(item.to_int(), "-font").str();
    if (text == "Full teacher") {
      EXPECT_EQ(font, ui::theme::font("body_bold").name());
    }
    if (text == "Plain teacher") {
      EXPECT_EQ(font, ui::theme::font("body").name());
    }
    ++labels;
  }
  EXPECT_EQ(labels, 5);
  field->close();
}

}  // namespace pick_list_test
