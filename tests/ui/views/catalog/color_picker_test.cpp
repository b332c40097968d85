// The colour picker and the colour button on a real display: sizes at 96 dpi, swatch clicks and
// the hex entry, the swatch outline on screen (build/test-artifacts/color_picker.png), and the
// button's popup: where it opens, Escape, a choice that closes it before the callback, disabling.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/colors.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/catalog/color_picker.hpp"

namespace color_picker_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::theme::TOKENS;
using ui::views::ColorButton;
using ui::views::ColorPicker;

using Calls = std::vector<std::optional<std::string>>;

TEST_F(KitTest, ColorPickerChoosesBySwatchAndByHex) {
  top.set_geometry("520x120+40+40");
  Calls calls;
  auto picker = tk::make<ColorPicker>(top, [&](const std::optional<std::string>& c) { calls.push_back(c); });
  picker->widget().pack({.anchor = "w"});
  in().update();
  EXPECT_EQ(picker->swatches().reqwidth(), 252);
  EXPECT_EQ(picker->swatches().reqheight(), 42);
  EXPECT_EQ(picker->preview().reqwidth(), 46);
  EXPECT_EQ(picker->preview().reqheight(), 40);

  picker->swatches().event_generate("<Button-1>", {.x = 30, .y = 25});
  picker->swatches().event_generate("<Button-1>", {.x = 30, .y = 25});
  EXPECT_EQ(calls, (Calls{"#EC4899"}));
  picker->set("#2563eb", "MAT");
  EXPECT_EQ(picker->hex_var().get(), "#2563EB");
  EXPECT_EQ(calls.size(), 1u);

  picker->hex_var().set("red");
  EXPECT_FALSE(picker->commit_hex());
  EXPECT_EQ(picker->hint().cget_str("-text"), core::i18n::t("catalog.rule.hex"));
  picker->hex_var().set(" 1e88e5 ");
  picker->entry().focus_force();
  in().update();
  picker->entry().event_generate("<Return>");
  EXPECT_EQ(calls.back(), "#1E88E5");
  EXPECT_EQ(picker->hint().cget_str("-text"), "");
  // A wrong text, then the colour already chosen typed again: the hint goes though nothing changes.
  picker->hex_var().set("#12");
  EXPECT_FALSE(picker->commit_hex());
  picker->hex_var().set("#1E88E5");
  EXPECT_TRUE(picker->commit_hex());
  EXPECT_EQ(picker->hint().cget_str("-text"), "");
  EXPECT_EQ(calls.size(), 2u);
  picker->set_enabled(false);
  picker->swatches().event_generate("<Button-1>", {.x = 5, .y = 5});
  EXPECT_EQ(calls.size(), 2u);
  picker->set_enabled(true);

  // Escape puts the stored colour back in the field, a refusal's hint goes with it, and the focus
  // leaving after it stores nothing.
  picker->entry().focus_force();
  in().update();
  for (const char* typed : {"#123456", "#12"}) {
    picker->hex_var().set(typed);
    if (std::string(typed) == "#12") {
      EXPECT_FALSE(picker->commit_hex());
    }
    picker->entry().event_generate("<Key-Escape>");
    EXPECT_EQ(picker->hex_var().get(), "#1E88E5") << typed;
    EXPECT_EQ(picker->hint().cget_str("-text"), "") << typed;
  }
  top.focus_force();
  in().update();
  EXPECT_EQ(calls.size(), 2u);

  picker->set("#EC4899", "MAT", "7A");
  in().update();
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  tk::capture_png(top, dir / "color_picker.png");
  const core::image::Rgba shot = tk::capture(top);
  const tk::Widget& s = picker->swatches();
  const auto at = [&](int x, int y) { return shot.at(s.rootx() - top.rootx() + x, s.rooty() - top.rooty() + y); };
  const auto rgb = [](const core::image::Pixel& p) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", p[0], p[1], p[2]);
    return std::string(text);
  };
  EXPECT_EQ(rgb(at(30, 30)), "#EC4899");  // swatch 13 spans 22..39
  // Its 2-pixel outline in the text colour, on each side.
  const std::string text = rgb({static_cast<std::uint8_t>(ui::colors::hex_to_rgb(TOKENS.text)[0]),
                                static_cast<std::uint8_t>(ui::colors::hex_to_rgb(TOKENS.text)[1]),
                                static_cast<std::uint8_t>(ui::colors::hex_to_rgb(TOKENS.text)[2]), 255});
  const auto outlined = [&](std::initializer_list<std::pair<int, int>> points) {
    for (auto [x, y] : points)
      if (rgb(at(x, y)) == text) return true;
    return false;
  };
  EXPECT_TRUE(outlined({{21, 30}, {22, 30}, {23, 30}}));
  EXPECT_TRUE(outlined({{30, 38}, {30, 39}, {30, 40}}));
  EXPECT_FALSE(outlined({{9, 9}, {9, 1}, {1, 9}}));  // swatch 0 is not outlined in it
}

// The hex field's hint takes room kept for it: in either language what lies under the picker
// stays where it was when the hint comes and goes, and the hint shows whole in that room.
TEST_F(KitTest, ColorPickerHintMovesNothingBelowIt) {
  top.set_geometry("520x200+40+40");
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    const tk::Widget holder = tk::Widget::create(top, "frame");
    holder.pack({.anchor = "w"});
    auto picker = tk::make<ColorPicker>(holder, [](const std::optional<std::string>&) {});
    picker->widget().pack({.anchor = "w"});
    const tk::Widget below = tk::Widget::create(holder, "label", {{"-text", "Notes"}});
    below.pack({.anchor = "w"});
    in().update();
    const int y = below.rooty();
    picker->hex_var().set("#12");
    EXPECT_FALSE(picker->commit_hex());
    in().update();
    EXPECT_FALSE(picker->hint().cget_str("-text").empty()) << language;
    EXPECT_EQ(below.rooty(), y) << language << ": the hint moved what lies below the picker";
    const tk::Widget room = picker->hint().parent();
    EXPECT_LE(picker->hint().reqheight(), room.height()) << language;
    EXPECT_LE(picker->hint().reqwidth(), room.width()) << language;
    EXPECT_LE(picker->hint().rooty() + picker->hint().height(), below.rooty()) << language;
    picker->set("#1E88E5");
    in().update();
    EXPECT_EQ(below.rooty(), y) << language;
    holder.destroy();
  }
  core::i18n::set_language("en");
}

TEST_F(KitTest, ColorButtonOpensItsPopupBelowAndClosesBeforeTheCallback) {
  top.set_geometry("300x300+40+40");
  Calls calls;
  std::string popup_path;
  bool popup_gone_in_callback = false;
  auto button = tk::make<ColorButton>(top, [&](const std::optional<std::string>& c) {
    calls.push_back(c);
    popup_gone_in_callback = !popup_path.empty() && !tk::Widget(in(), popup_path).exists();
  });
  button->widget().pack({.anchor = "w"});
  auto avatar = tk::make<ColorButton>(top, [](const std::optional<std::string>&) {}, "", true);
  avatar->widget().pack({.anchor = "w"});
  in().update();
  gui_test::park_pointer_away_from(top);
  const tk::Canvas& c = button->canvas();
  EXPECT_EQ(c.cget_str("-width"), "46");
  EXPECT_EQ(c.cget_str("-height"), "26");
  EXPECT_EQ(c.reqwidth(), 48);  // a one-pixel ring around
  EXPECT_EQ(c.cget_str("-highlightbackground"), TOKENS.border);
  EXPECT_EQ(avatar->canvas().reqwidth(), 34);
  EXPECT_EQ(avatar->canvas().reqheight(), 34);
  EXPECT_EQ(avatar->canvas().cget_str("-highlightthickness"), "0");

  c.event_generate("<Button-1>", {.x = 5, .y = 5});
  ASSERT_TRUE(button->popup());
  const tk::Toplevel popup = *button->popup();
  ASSERT_TRUE(popup.wait_viewable(std::chrono::seconds(2)));
  in().update();
  EXPECT_EQ(popup.rootx(), c.rootx());
  EXPECT_EQ(popup.rooty(), c.rooty() + c.height() + 2);
  c.event_generate("<Button-1>", {.x = 5, .y = 5});  // one popup at a time
  EXPECT_EQ(*button->popup(), popup);

  const auto focus = in().focus();
  ASSERT_TRUE(focus);
  focus->event_generate("<Escape>");
  in().update();
  EXPECT_FALSE(button->popup());
  EXPECT_FALSE(popup.exists());
  EXPECT_TRUE(calls.empty());

  // A swatch chosen: the popup (with the picker that calls) is gone when the callback runs.
  button->open();
  ASSERT_TRUE(button->picker());
  popup_path = button->popup()->path();
  std::weak_ptr<ColorPicker> picker = button->picker();
  in().update();
  ASSERT_TRUE(button->picker());
  button->picker()->swatches().event_generate("<Button-1>", {.x = 30, .y = 25});
  EXPECT_EQ(calls, (Calls{"#EC4899"}));
  EXPECT_TRUE(popup_gone_in_callback);
  EXPECT_TRUE(picker.expired());
  EXPECT_EQ(button->color(), "#EC4899");
  EXPECT_EQ(button->shown_color(), "#EC4899");

  // Disabling closes an open popup and drops the hand cursor.
  button->open();
  ASSERT_TRUE(button->popup());
  button->set_enabled(false);
  EXPECT_FALSE(button->popup());
  EXPECT_EQ(c.cget_str("-cursor"), "");
  button->open();
  EXPECT_FALSE(button->popup());
}

// The popup holds the keyboard focus while open; Escape or a choice hands it back to the field
// that had it, so that typing reaches that field again.
TEST_F(KitTest, ColorButtonPopupGivesTheFocusBack) {
  top.set_geometry("300x300+40+40");
  auto button = tk::make<ColorButton>(top, [](const std::optional<std::string>&) {});
  button->widget().pack({.anchor = "w"});
  const tk::Widget entry = tk::Widget::create(top, "ttk::entry");
  entry.pack();
  in().update();
  const auto focused = [&] {
    const auto f = in().focus();
    return f ? f->path() : std::string("(none)");
  };
  for (const char* close : {"escape", "swatch"}) {
    SCOPED_TRACE(close);
    entry.focus_force();
    ASSERT_TRUE(gui_test::pump_until([&] { return focused() == entry.path(); }));
    button->open();
    ASSERT_TRUE(button->popup());
    const std::string popup = button->popup()->path();
    ASSERT_TRUE(gui_test::pump_until([&] { return focused().starts_with(popup); }));
    if (std::string_view(close) == "escape")
      in().focus()->event_generate("<Escape>");
    else
      button->picker()->swatches().event_generate("<Button-1>", {.x = 30, .y = 25});
    in().update();
    EXPECT_FALSE(button->popup());
    EXPECT_EQ(focused(), entry.path());
  }
}

// A button at the screen's bottom right corner opens its popup whole on the screen: right-aligned
// with the button and above it, its hex field within reach.
TEST_F(KitTest, ColorButtonPopupStaysOnTheScreenAtItsEdges) {
  auto button = tk::make<ColorButton>(top, [](const std::optional<std::string>&) {});
  button->widget().pack();
  in().update();
  const int sw = top.screenwidth(), sh = top.screenheight();
  const int w = button->widget().reqwidth(), h = button->widget().reqheight();
  top.set_geometry(std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(sw - w) + "+" + std::to_string(sh - h));
  ASSERT_TRUE(gui_test::pump_until([&] { return top.rootx() == sw - w && top.rooty() == sh - h && top.width() == w; }));
  gui_test::park_pointer_away_from(top);
  button->open();
  ASSERT_TRUE(button->popup());
  const tk::Toplevel popup = *button->popup();
  ASSERT_TRUE(popup.wait_viewable(std::chrono::seconds(2)));
  in().update();
  const tk::Canvas& c = button->canvas();
  EXPECT_LE(popup.rootx() + popup.width(), sw);
  EXPECT_LE(popup.rooty() + popup.height(), sh);
  EXPECT_GE(popup.rootx(), 0);
  EXPECT_EQ(popup.rooty() + popup.height() + 2, c.rooty());  // flipped above the button
  EXPECT_EQ(popup.rootx() + popup.width(), c.rootx() + c.width());
  const tk::Widget& entry = button->picker()->entry();
  EXPECT_LE(entry.rootx() + entry.width(), sw);
  button->close();
}

}  // namespace color_picker_test
