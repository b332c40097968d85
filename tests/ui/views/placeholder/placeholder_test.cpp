// The placeholder page on screen: the presenter's texts, a language change, the centred card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/i18n/language_switch.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/views/placeholder/placeholder.hpp"
#include "ui/views/placeholder/placeholder_logic.hpp"

namespace placeholder_test {

using gui_test::KitTest;
using ui::tk::Widget;

TEST_F(KitTest, PlaceholderPageShowsTheTabCentredAndFollowsTheLanguage) {
  test_support::TempDir dir;
  test_support::write_file(dir.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "nav": {"rules": "Rules"},
  "placeholder": {"coming_soon": "Coming soon"}
})");
  test_support::write_file(dir.path() / "es.json", R"({
  "_meta": {"language_name": "Español"},
  "nav": {"rules": "Reglas"},
  "placeholder": {"coming_soon": "Muy pronto"}
})");
  core::i18n::reset_for_tests(dir.path());
  // English must be active before the view is built, because its first texts are checked below.
  core::i18n::set_language("en");

  auto view = std::make_shared<ui::views::PlaceholderView>(top, "nav.rules", "book-open");
  // The weights give the page's cell all the spare room and the sticky sides stretch the page to
  // fill it. Without them the page would not follow the window and the wait for its size below
  // would fail.
  top.grid_rowconfigure(0, {.weight = 1});
  top.grid_columnconfigure(0, {.weight = 1});
  view->widget().grid({.row = 0, .column = 0, .sticky = "nsew"});
  auto token = core::language_switch::subscribe(std::shared_ptr<ui::Translatable>(view), &ui::Translatable::retranslate);

  // These handles are read again after the language change, so the view has to update its labels
  // in place and not build new ones.
  const std::vector<Widget> labels = gui_test::descendants(view->widget(), "Label");
  ASSERT_EQ(labels.size(), 3u);  // icon, title, notice
  const std::string icon = labels[0].cget_str("-image");
  EXPECT_FALSE(icon.empty());
  EXPECT_EQ(labels[1].cget_str("-text"), "Rules");
  EXPECT_EQ(labels[2].cget_str("-text"), "Coming soon");

  // Goes through language_switch, where the view is subscribed, so that retranslate is called.
  core::language_switch::set_language("es");
  EXPECT_EQ(labels[1].cget_str("-text"), "Reglas");
  EXPECT_EQ(labels[2].cget_str("-text"), "Muy pronto");
  EXPECT_EQ(labels[0].cget_str("-image"), icon);

  // The card keeps its natural size with its centre at half the width and 45 % of the height. (Tk
  // lays out a page that requests no size of its own once its window changes size.)
  for (auto [width, height] : {std::pair{600, 400}, std::pair{900, 700}}) {
    const std::string geometry = std::to_string(width) + "x" + std::to_string(height);
    top.set_geometry(geometry);
    // A new geometry takes effect only as events are processed, so the test pumps them until the
    // page has the requested size.
    ASSERT_TRUE(gui_test::pump_until([&, width = width, height = height] {
      return view->widget().width() == width && view->widget().height() == height;
    })) << geometry;
    // Finishes pending layout, so the card's position belongs to the new size.
    in().update();
    const Widget page = view->widget();
    const Widget card = page.children().front();
    // For 600x400 the centre should be at 300, 180. The tolerance of one pixel covers the halves
    // lost in integer division.
    const int cx = card.x() + card.width() / 2;
    const int cy = card.y() + card.height() / 2;
    EXPECT_LE(std::abs(cx - page.width() / 2), 1) << geometry;
    EXPECT_LE(std::abs(cy - static_cast<int>(page.height() * 0.45)), 1) << geometry;
    // reqwidth is what the card's contents ask for, so equality means that the page has not
    // stretched it.
    EXPECT_EQ(card.width(), card.reqwidth()) << geometry;
  }

  // The subscription ends while the view still exists, and the i18n state is then reset because it
  // outlives this test.
  core::language_switch::unsubscribe(token);
  core::i18n::reset_for_tests();
  core::i18n::set_language("en");
}

}  // namespace placeholder_test
