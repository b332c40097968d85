// The delete-entity and blocked-slot reason dialogs on a real display: the layout the user reads
// (replacement choice under the reassign option, confirm left of cancel, the warning's colour), the
// answers of confirm, Return, Escape and the window's close control, and the two responder hooks.
#include "ui/dialogs/delete_entity.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/inputs.hpp"

namespace delete_entity_test {

using gui_test::KitTest;
using gui_test::when_shown;
namespace tk = ui::tk;
namespace de = ui::dialogs::delete_entity;

class DeleteEntityDialogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    de::responder = nullptr;
    de::reason_responder = nullptr;
    KitTest::TearDown();
  }

  const de::Modes modes{{"reassign", "Give the lessons to"}, {"cascade", "Delete the lessons too"}};
  // Two candidates share a label: the pick is by position.
  const de::Candidates candidates{{"T2", "Ana"}, {"T3", "Ana"}, {"T4", "Luis"}};
  std::vector<std::string> warned;
  de::Warn warn = [this](const std::string& id) {
    warned.push_back(id);
    return "Careful with " + id;
  };
};

TEST_F(DeleteEntityDialogTest, LayoutAndAReassignment) {
  bool checked = false;
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<de::DeleteDialog>(window.path());
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->radios().size(), 2u);
    ASSERT_TRUE(dialog->candidate());
    const tk::Combobox& choice = dialog->candidate()->widget();
    EXPECT_LT(dialog->radios()[0].y(), choice.y());
    EXPECT_LT(choice.y(), dialog->radios()[1].y());
    EXPECT_EQ(dialog->ok().winfo_class(), "TButton");
    EXPECT_EQ(dialog->ok().x() + dialog->ok().width() + 8, dialog->cancel().x());
    EXPECT_EQ(dialog->caution().cget_str("-foreground"), "#FACC15");
    // Opened on the first candidate with its warning.
    EXPECT_EQ(dialog->caution().cget_str("-text"), "Careful with T2");
    EXPECT_TRUE(dialog->ok().instate("!disabled"));
    EXPECT_EQ(choice.cget_str("-state"), "readonly");

    choice.set_current(1);
    choice.event_generate("<<ComboboxSelected>>");
    EXPECT_EQ(dialog->caution().cget_str("-text"), "Careful with T3");
    checked = true;
    dialog->ok().call("invoke");
  });
  EXPECT_EQ(de::ask(top, "Delete teacher", "Ana still has lessons.", modes, candidates, warn),
            (std::optional<de::Answer>(de::Answer{"reassign", "T3"})));
  EXPECT_TRUE(checked);
  EXPECT_EQ(warned, (std::vector<std::string>{"T2", "T3"}));
}

TEST_F(DeleteEntityDialogTest, AnotherModeDisablesTheChoiceAndClearsTheWarning) {
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<de::DeleteDialog>(window.path());
    ASSERT_TRUE(dialog);
    dialog->radios()[1].call("invoke");
    EXPECT_EQ(dialog->candidate()->widget().cget_str("-state"), "disabled");
    EXPECT_EQ(dialog->caution().cget_str("-text"), "");
    EXPECT_TRUE(dialog->ok().instate("!disabled"));
    dialog->ok().call("invoke");
  });
  EXPECT_EQ(de::ask(top, "Delete teacher", "Ana still has lessons.", modes, candidates, warn),
            (std::optional<de::Answer>(de::Answer{"cascade", std::nullopt})));

  // Reassigning without candidates cannot be confirmed; the window's close control answers none.
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<de::DeleteDialog>(window.path());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->ok().instate("disabled"));
    dialog->accept();
    EXPECT_TRUE(window.exists());
    // The close control runs the window's protocol handler, or destroys it when there is none.
    const std::string handler = window.interp().call({"wm", "protocol", window.path(), "WM_DELETE_WINDOW"}).str();
    if (handler.empty())
      window.destroy();
    else
      window.interp().call({"eval", handler});
  });
  EXPECT_EQ(de::ask(top, "Delete room", "Lab still has lessons.", {{"reassign", "Move"}, {"clear", "Clear"}}, {}),
            std::nullopt);
}

// The entry is the window's focus widget as the dialog comes up; once it holds the keyboard focus
// (as a window manager gives it), Return confirms, from the entry or the Cancel button, and Escape
// cancels.
TEST_F(DeleteEntityDialogTest, TheReasonDialogConfirmsWithReturnAndEscapeCancels) {
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<de::ReasonDialog>(window.path());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->prompt().cget_str("-text"), core::i18n::t("availability.reason_prompt_many", {{"count", 3}}));
    EXPECT_EQ(dialog->entry().get(), "  staff meeting ");
    ASSERT_TRUE(gui_test::wait_focus_widget(window, dialog->entry().path()));
    ASSERT_TRUE(gui_test::focus_for_keys(dialog->entry()));
    dialog->entry().event_generate("<Key-Return>");
  });
  EXPECT_EQ(de::ask_reason(top, "  staff meeting ", 3), (std::optional<std::string>("staff meeting")));

  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<de::ReasonDialog>(window.path());
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(gui_test::focus_for_keys(dialog->cancel()));
    dialog->cancel().event_generate("<Key-Return>");
  });
  EXPECT_EQ(de::ask_reason(top, "meeting"), (std::optional<std::string>("meeting")));

  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<de::ReasonDialog>(window.path());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->prompt().cget_str("-text"), core::i18n::t("availability.reason_prompt", {{"count", 1}}));
    dialog->entry().set("changed");
    ASSERT_TRUE(gui_test::focus_for_keys(dialog->entry()));
    dialog->entry().event_generate("<Key-Escape>");
  });
  EXPECT_EQ(de::ask_reason(top, "old"), std::nullopt);

  // An empty entry confirms the empty text, not a cancel.
  when_shown([&](const tk::Toplevel& window) {
    window.interp().owner<de::ReasonDialog>(window.path())->ok().call("invoke");
  });
  EXPECT_EQ(de::ask_reason(top, ""), (std::optional<std::string>("")));
}

TEST_F(DeleteEntityDialogTest, TheRespondersAnswerUnchangedWithoutAWindow) {
  const auto before = in().root().children().size();
  std::vector<std::string> keys;
  de::Candidates given;
  de::responder = [&](const std::vector<std::string>& k, de::Candidates c) {
    keys = k;
    given = c;
    c.clear();  // a copy: the caller's list stays whole
    return std::optional<de::Answer>(de::Answer{"bogus", "x"});
  };
  EXPECT_EQ(de::ask(top, "t", "m", {{"reassign", "A"}, {"clear", "B"}}, candidates, warn),
            (std::optional<de::Answer>(de::Answer{"bogus", "x"})));
  EXPECT_EQ(keys, (std::vector<std::string>{"reassign", "clear"}));
  EXPECT_EQ(given, candidates);
  EXPECT_EQ(candidates.size(), 3u);
  EXPECT_TRUE(warned.empty());

  std::vector<std::string> currents;
  de::reason_responder = [&](const std::string& current) {
    currents.push_back(current);
    return std::optional<std::string>("  x ");
  };
  EXPECT_EQ(de::ask_reason(top, "now", 5), (std::optional<std::string>("  x ")));
  EXPECT_EQ(currents, (std::vector<std::string>{"now"}));
  EXPECT_EQ(in().root().children().size(), before);
}

}  // namespace delete_entity_test
