// The delete-entity and blocked-slot reason dialogs on a real display: the layout the user reads
// (replacement choice under the reassign option, confirm left of cancel, the warning's colour), the
// answers of confirm, Return, Escape and the window's close control, and the two responder hooks.
#include "ui/dialogs/delete_entity.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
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

// Choosing another way to delete through a real click on its radio button changes the lines the
// dialog shows, never its size: the Delete button stays where the pointer found it. Under each way
// a line tells what it removes, the reassigning one for the replacement chosen.
TEST_F(DeleteEntityDialogTest, KeepsItsSizeAndItsButtonsWhileTheChoiceChanges) {
  const de::Warn long_warn = [](const std::string& id) {
    return id + " is busy or unavailable in 17 periods of these classes.\n" + id + " would pass the contract.";
  };
  std::vector<std::pair<std::string, std::string>> asked;
  const de::Outcome outcome = [&asked](const std::string& mode, const std::optional<std::string>& to) {
    asked.emplace_back(mode, to.value_or(""));
    return mode == "cascade" ? std::string("25 placed lessons leave the timetable.")
                             : to.value_or("?") + ": 21 placed lessons leave the timetable.";
  };
  bool checked = false;
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<de::DeleteDialog>(window.path());
    ASSERT_TRUE(dialog);
    in().update();
    ASSERT_EQ(dialog->outcomes().size(), 2u);
    EXPECT_EQ(dialog->outcomes()[0].cget_str("-text"), "T2: 21 placed lessons leave the timetable.");
    EXPECT_EQ(dialog->outcomes()[1].cget_str("-text"), "25 placed lessons leave the timetable.");
    EXPECT_LT(dialog->candidate()->widget().y(), dialog->outcomes()[0].y());
    EXPECT_LT(dialog->outcomes()[0].y(), dialog->radios()[1].y());
    EXPECT_FALSE(dialog->caution().cget_str("-text").empty());
    const auto where = [&] {
      return std::vector<int>{dialog->ok().rootx(), dialog->ok().rooty(), dialog->ok().width(), dialog->ok().height(),
                              window.width(), window.height()};
    };
    const std::vector<int> before = where();
    // A click of the pointer on the second radio button, where it is drawn.
    const tk::Widget& radio = dialog->radios()[1];
    const int x = radio.width() / 4, y = radio.height() / 2;
    radio.event_generate("<Enter>", {.x = x, .y = y});
    radio.event_generate("<ButtonPress-1>", {.x = x, .y = y, .button = 1});
    radio.event_generate("<ButtonRelease-1>", {.x = x, .y = y, .button = 1, .state = 256});
    in().update();
    ASSERT_EQ(dialog->mode().get(), "cascade");
    EXPECT_EQ(dialog->caution().cget_str("-text"), "");
    EXPECT_EQ(where(), before);
    // And back: a warning of the same length again, the same place.
    dialog->radios()[0].event_generate("<ButtonPress-1>", {.x = 4, .y = 4, .button = 1});
    dialog->radios()[0].event_generate("<ButtonRelease-1>", {.x = 4, .y = 4, .button = 1, .state = 256});
    in().update();
    ASSERT_EQ(dialog->mode().get(), "reassign");
    EXPECT_EQ(where(), before);
    // Another replacement: its own line.
    dialog->candidate()->widget().set_current(2);
    dialog->candidate()->widget().event_generate("<<ComboboxSelected>>");
    in().update();
    EXPECT_EQ(dialog->outcomes()[0].cget_str("-text"), "T4: 21 placed lessons leave the timetable.");
    EXPECT_EQ(where(), before);
    checked = true;
    dialog->ok().call("invoke");
  });
  EXPECT_EQ(de::ask(top, "Delete teacher", "Ana still has lessons.", modes, candidates, long_warn, outcome),
            (std::optional<de::Answer>(de::Answer{"reassign", "T4"})));
  EXPECT_TRUE(checked);
  // The cascade's line is worked out once; the reassigning one for each replacement shown.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), std::pair<std::string, std::string>{"cascade", ""}), 1);
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::pair<std::string, std::string>{"reassign", "T4"}), asked.end());
}

// The entry is the window's focus widget as the dialog comes up; once it holds the keyboard focus
// (as a window manager gives it), Return in the entry confirms, Return on the focused Cancel button
// presses it, and Escape cancels.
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
    // Return presses the focused button, not the default.
    ASSERT_TRUE(gui_test::focus_for_keys(dialog->cancel()));
    dialog->cancel().event_generate("<Key-Return>");
  });
  EXPECT_EQ(de::ask_reason(top, "meeting"), std::nullopt);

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
