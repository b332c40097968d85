// Texts bound to translation keys, re-applied when the language changes.
#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "core/i18n/language_switch.hpp"
#include "tests/ui/gui_test.hpp"
#include "ui/widgets/translatable.hpp"

namespace translatable_test {

using gui_test::GuiTest;
using ui::tk::Widget;

// Checks that widget options bound to translation keys follow the language and their parameters.
// The fixture writes a small English and a small Spanish catalogue to a temporary directory,
// points i18n at it and starts in English. The tests then bind options through a Screen, change
// the language or the parameters, and read the options back from Tk. The language state is shared
// by the whole process, so it is reset after each test.
class TranslatableTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A fatal failure or a skip in the base SetUp returns only from that function, so it has to be
    // checked here before going on.
    if (HasFatalFailure() || IsSkipped()) return;
    test_support::write_file(dir_ / "en.json", R"({
  "_meta": {"language_name": "English"},
  "demo": {"hello": "Hello", "count": "{n} rows", "title": "Title {name}", "other": "Other"}
})");
    // "demo.other" is left out here on purpose of the tests: it shows what a text missing in one
    // language falls back to.
    test_support::write_file(dir_ / "es.json", R"({
  "_meta": {"language_name": "Español"},
  "demo": {"hello": "Hola", "count": "{n} filas", "title": "Título {name}"}
})");
    core::i18n::reset_for_tests(dir_.path());
    core::i18n::set_language("en");
  }
  void TearDown() override {
    // Done while dir_ still exists, so that i18n no longer points at the directory when the
    // fixture's members are destroyed.
    core::i18n::reset_for_tests();
    GuiTest::TearDown();
  }
  test_support::TempDir dir_;
};

struct Screen : ui::Translatable {};

TEST_F(TranslatableTest, BindingsFollowTheLanguage) {
  auto screen = std::make_shared<Screen>();
  // The subscription makes the switch call retranslate, so this test never calls it itself.
  auto token = core::language_switch::subscribe(std::shared_ptr<ui::Translatable>(screen), &ui::Translatable::retranslate);
  Widget label = Widget::create(top, "label");
  const Widget& same = screen->bind_text(label, "demo.hello");
  EXPECT_EQ(same, label);
  EXPECT_EQ(label.cget_str("-text"), "Hello");
  Widget button = Widget::create(top, "ttk::button");
  // The parameters are kept with the binding: the 3 given here fills "{n} rows" now and "{n}
  // filas" after the switch.
  screen->bind_text(button, "demo.count", "-text", {{"n", 3}});
  EXPECT_EQ(button.cget_str("-text"), "3 rows");

  core::language_switch::set_language("es");
  EXPECT_EQ(label.cget_str("-text"), "Hola");
  EXPECT_EQ(button.cget_str("-text"), "3 filas");
  core::language_switch::unsubscribe(token);
}

TEST_F(TranslatableTest, ParamsAreReplacedWholeOnEveryBindingOfTheWidget) {
  Screen screen;
  Widget check = Widget::create(top, "ttk::checkbutton");
  Widget other = Widget::create(top, "label");
  screen.bind_text(check, "demo.title", "-text", {{"name", "A"}});
  screen.bind_text(check, "demo.count", "-onvalue", {{"n", 1}});
  EXPECT_EQ(check.cget_str("-text"), "Title A");
  EXPECT_EQ(check.cget_str("-onvalue"), "1 rows");
  screen.set_text_params(other, {{"name", "unused"}});  // no binding: nothing
  EXPECT_EQ(other.cget_str("-text"), "");
  // One set of parameters serves both bindings, and each text takes the names it contains: "Title
  // {name}" uses B and "{n} rows" uses 2.
  screen.set_text_params(check, {{"name", "B"}, {"n", 2}});
  EXPECT_EQ(check.cget_str("-text"), "Title B");
  EXPECT_EQ(check.cget_str("-onvalue"), "2 rows");
  screen.set_text_params(check, {{"name", "C"}});  // "n" is gone: that text stays unfilled
  EXPECT_EQ(check.cget_str("-text"), "Title C");
  EXPECT_EQ(check.cget_str("-onvalue"), "{n} rows");
  check.destroy();
  // A destroyed widget that still has bindings is an error here, whereas retranslate drops such
  // bindings quietly.
  EXPECT_THROW(screen.set_text_params(check, {{"name", "D"}}), ui::tk::Error);
}

TEST_F(TranslatableTest, RetranslateDropsGoneWidgetsAndRefusedOptions) {
  Screen screen;
  screen.retranslate();  // nothing bound: nothing happens
  EXPECT_EQ(screen.binding_count(), 0u);
  Widget a = Widget::create(top, "label");
  Widget b = Widget::create(top, "label");
  Widget c = Widget::create(top, "label");
  screen.bind_text(a, "demo.hello");
  screen.bind_text(a, "demo.other");  // the later binding of one option wins
  screen.bind_text(b, "demo.hello");
  EXPECT_THROW(screen.bind_text(c, "demo.hello", "-no-such-option"), ui::tk::Error);
  screen.bind_text(c, "demo.missing");
  // Two bindings for a, one for b and two for c.
  EXPECT_EQ(screen.binding_count(), 5u);  // the refused binding was recorded
  b.destroy();
  core::i18n::set_language("es");
  screen.retranslate();
  // The binding of the destroyed b and the refused option of c are dropped, which leaves two for a
  // and one for c.
  EXPECT_EQ(screen.binding_count(), 3u);
  EXPECT_EQ(a.cget_str("-text"), "Other");  // missing in "es": the fallback
  // A key found in neither language shows itself in brackets.
  EXPECT_EQ(c.cget_str("-text"), "[demo.missing]");
}

}  // namespace translatable_test
