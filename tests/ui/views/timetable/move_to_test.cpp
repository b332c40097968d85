// The move-to dialog on a real display: the status line and OK button follow the picks, Return
// confirms only a droppable slot, Escape answers none, and the responder hook answers unchanged.
#include "ui/views/timetable/move_to.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"

namespace move_to_test {

using gui_test::KitTest;
using gui_test::when_shown;
namespace tk = ui::tk;
namespace me = core::manual_edit;
namespace mt = ui::views::move_to;

core::Ref<core::Period> period(const char* id, bool is_break = false) {
  return std::make_shared<const core::Period>(core::Period{id, 1, id, "08:00", "08:45", is_break});
}

class MoveToDialogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    // The hook belongs to the namespace and outlives the test. Left set, it would answer the next
    // test's ask without a window, through a lambda whose captured locals are gone.
    mt::responder = nullptr;
    KitTest::TearDown();
  }
  // Picks the option at `index` of a list as the user does.
  static void pick(ui::widgets::Choice& choice, int index) {
    // Tk does not raise the selection event when the index is set from code, so it is generated by
    // hand for the dialog to notice the pick.
    choice.widget().set_current(index);
    choice.widget().event_generate("<<ComboboxSelected>>");
  }
  static std::string colour(const tk::Widget& label) { return label.cget_str("-foreground"); }

  // The recess is second here but is not offered, so an index in the dialog's list is not an index
  // in this vector: P1 is 0, P2 is 1 and P3 is 2.
  const mt::Periods periods{period("P1"), period("R", true), period("P2"), period("P3")};
  const mt::Targets targets{
      {{"mon", "P1"}, me::Target{"origin"}}, {{"mon", "R"}, me::Target{"blocked"}},
      {{"mon", "P2"}, me::Target{"worse"}},  {{"mon", "P3"}, me::Target{"blocked"}},
      {{"tue", "P1"}, me::Target{"valid"}},  {{"tue", "R"}, me::Target{"blocked"}},
      {{"tue", "P2"}, me::Target{"swap"}},   {{"tue", "P3"}, me::Target{"blocked"}},
  };
  const mt::Describe describe = [](const me::Target& t) { return "about " + t.kind; };
};

TEST_F(MoveToDialogTest, PicksDriveTheStatusAndReturnConfirmsADroppableSlot) {
  // A failed ASSERT inside the callback leaves just the callback, so this flag shows the test body
  // that the checks were run to their end.
  bool checked = false;
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<mt::MoveToDialog>(window.path());
    ASSERT_TRUE(dialog);
    // Opened on the block's own slot; breaks are not offered.
    EXPECT_EQ(dialog->period().model().options().size(), 3u);
    EXPECT_EQ(dialog->status().cget_str("-text"), core::i18n::t("move_to.same_place"));
    EXPECT_EQ(colour(dialog->status()), ui::theme::TOKENS.text_muted);
    EXPECT_TRUE(dialog->ok().instate("disabled"));

    pick(dialog->period(), 1);  // P2: worse
    EXPECT_EQ(dialog->status().cget_str("-text"), "about worse");
    EXPECT_EQ(colour(dialog->status()), ui::theme::TOKENS.text);
    EXPECT_TRUE(dialog->ok().instate("!disabled"));

    pick(dialog->period(), 2);  // P3: blocked
    EXPECT_EQ(dialog->status().cget_str("-text"), "about blocked");
    EXPECT_EQ(colour(dialog->status()), ui::theme::TOKENS.danger);
    EXPECT_TRUE(dialog->ok().instate("disabled"));
    // Tk hands key events to the window with the focus, so without this step an ignored Return
    // would prove nothing about the blocked slot.
    ASSERT_TRUE(gui_test::focus_for_keys(window));
    window.event_generate("<Key-Return>");
    in().update();
    EXPECT_TRUE(window.exists());  // Return does nothing on a blocked slot
    EXPECT_FALSE(dialog->result());

    pick(dialog->day(), 1);     // tue P3: still blocked
    pick(dialog->period(), 0);  // tue P1: valid
    EXPECT_EQ(dialog->chosen(), (std::pair<std::optional<std::string>, std::optional<std::string>>{"tue", "P1"}));
    EXPECT_TRUE(dialog->ok().instate("!disabled"));
    checked = true;
    // This Return confirms the slot and ends ask, so the checks on the dialog's widgets have to
    // come before it.
    window.event_generate("<Key-Return>");
  });
  const auto answer = mt::ask(top, "Move", {"mon", "tue"}, periods, targets, describe, mt::SlotKey{"mon", "P1"});
  EXPECT_TRUE(checked);
  EXPECT_EQ(answer, (std::optional<mt::SlotKey>(mt::SlotKey{"tue", "P1"})));
}

TEST_F(MoveToDialogTest, EscapeAndCancelAnswerNone) {
  when_shown([&](const tk::Toplevel& window) {
    ASSERT_TRUE(gui_test::focus_for_keys(window));
    window.event_generate("<Key-Escape>");
  });
  // The dialog opens on tue P2, a swap that Return would confirm, so an empty answer comes from
  // the Escape and not from a slot that cannot be accepted.
  EXPECT_EQ(mt::ask(top, "Move", {"mon", "tue"}, periods, targets, describe, mt::SlotKey{"tue", "P2"}), std::nullopt);

  when_shown([&](const tk::Toplevel& window) {
    for (const auto& b : gui_test::descendants(window, "TButton"))
      if (b.cget_str("-text") == core::i18n::t("dialog.cancel")) {
        // Pressing the button closes the dialog, so the loop stops at once instead of asking the
        // remaining buttons, which went with the window, for their text.
        b.call("invoke");
        break;
      }
  });
  EXPECT_EQ(mt::ask(top, "Move", {"mon", "tue"}, periods, targets, describe, mt::SlotKey{"tue", "P2"}), std::nullopt);
}

TEST_F(MoveToDialogTest, ABreakOrMissingPeriodStartsOnTheFirstTeachingPeriod) {
  // R is a period but a break, and P9 is no period at all. Both fall back on P1, while the day
  // asked for, tue, is kept.
  for (const char* current : {"R", "P9"}) {
    auto dialog = tk::make<mt::MoveToDialog>(top, "Move", std::vector<std::string>{"mon", "tue"}, periods, targets,
                                             describe, mt::SlotKey{"tue", current});
    EXPECT_EQ(dialog->chosen(), (std::pair<std::optional<std::string>, std::optional<std::string>>{"tue", "P1"}))
        << current;
    dialog->destroy();
  }
}

TEST_F(MoveToDialogTest, TheResponderAnswersUnchangedWithoutAWindow) {
  int calls = 0;
  mt::responder = [&](const mt::Targets& given) {
    ++calls;
    EXPECT_EQ(given, targets);
    return std::optional<mt::SlotKey>(mt::SlotKey{"mon", "P3"});  // a blocked slot, returned as it is
  };
  EXPECT_EQ(mt::ask(top, "Move", {"mon", "tue"}, periods, targets, describe, std::nullopt),
            (std::optional<mt::SlotKey>(mt::SlotKey{"mon", "P3"})));
  EXPECT_EQ(calls, 1);
  // A modal window would hold the grab, so its absence confirms that none was left open.
  EXPECT_FALSE(in().grab_current());
}

}  // namespace move_to_test
