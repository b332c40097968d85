// The language question before a template: the catalogue languages offered with the interface
// language preselected, Continue answers the picked code, Escape and Cancel answer nothing.
#include "ui/dialogs/new_project.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"

namespace new_project_test {

using gui_test::KitTest;
using gui_test::when_shown;
namespace tk = ui::tk;
namespace new_project = ui::dialogs::new_project;

class LanguageQuestion : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // A fatal failure or a skip inside the base SetUp returns only from that function, so both are
    // asked about here before the fixture goes on.
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
  }
  void TearDown() override {
    // The hook is a variable outside the fixture: left set, it would answer the next test's
    // question before a window opens.
    new_project::responder = nullptr;
    KitTest::TearDown();
  }
};

TEST_F(LanguageQuestion, ContinueAnswersTheChosenLanguage) {
  const auto languages = core::i18n::available_languages();
  ASSERT_GE(languages.size(), 2u);
  // The second key in the map's order, which is what position 1 of the box must stand for: the box
  // has to list the languages in that same order.
  const std::string second = std::next(languages.begin())->first;
  // Handed over before the question is asked, since ask_language returns only once there is an
  // answer: the callback drives the window while that call waits.
  when_shown([&](const tk::Toplevel& d) {
    auto boxes = gui_test::descendants(d, "TCombobox");
    ASSERT_EQ(boxes.size(), 1u);
    tk::Combobox box(boxes[0]);
    EXPECT_EQ(box.get(), languages.at("en")) << "the interface language comes preselected";
    EXPECT_EQ(box.values().size(), languages.size());
    box.set_current(1);
    // Setting the current entry from code does not raise this event in Tk, so it is sent by hand,
    // as a user's pick would.
    box.event_generate("<<ComboboxSelected>>");
    auto buttons = gui_test::descendants(d, "TButton");
    ASSERT_EQ(buttons.size(), 2u);
    // Packed from the right: Cancel first, then Continue to its left.
    EXPECT_EQ(buttons[1].cget("-text").str(), core::i18n::t("dialog.continue"));
    EXPECT_LT(buttons[1].rootx(), buttons[0].rootx());
    gui_test::interp().call({buttons[1].path(), "invoke"});
  });
  EXPECT_EQ(new_project::ask_language(top, "Template"), second);
}

TEST_F(LanguageQuestion, EscapeAndCancelAnswerNothing) {
  when_shown([](const tk::Toplevel& d) {
    ASSERT_TRUE(gui_test::focus_for_keys(d));
    d.event_generate("<Key-Escape>");
  });
  EXPECT_EQ(new_project::ask_language(top, "Template"), std::nullopt);

  when_shown([](const tk::Toplevel& d) {
    auto buttons = gui_test::descendants(d, "TButton");
    ASSERT_EQ(buttons.size(), 2u);
    // Position 0 is Cancel; the test above finds Continue at position 1.
    gui_test::interp().call({buttons[0].path(), "invoke"});
  });
  EXPECT_EQ(new_project::ask_language(top, "Template"), std::nullopt);
}

TEST_F(LanguageQuestion, TheResponderAnswersWithoutAWindow) {
  new_project::responder = [] { return std::optional<std::string>("es"); };
  EXPECT_EQ(new_project::ask_language(top, "Template"), "es");
  // No grab is held after the answer, as a modal window would have needed one.
  EXPECT_FALSE(gui_test::interp().grab_current());
}

}  // namespace new_project_test
