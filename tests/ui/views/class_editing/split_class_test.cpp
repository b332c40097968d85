// The split-class dialog with its real widgets, answered through its responder.
#include "ui/views/class_editing/split_class.hpp"

#include <stdexcept>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"

namespace split_class_test {

namespace tk = ui::tk;
namespace sc = ui::views::split_class;
using core::i18n::t;
using gui_test::KitTest;
using sc::Groups;

// Runs the whole dialog through ask(). The responder takes the user's place: it gets the built
// dialog, works its widgets and returns the result, which ask() hands back to the test.
class SplitClassTest : public KitTest {
 protected:
  void TearDown() override {
    // The responder is shared by the whole program and captures locals of the test by reference,
    // so it must not outlive the test that set it.
    sc::responder = nullptr;
    KitTest::TearDown();
  }

  // The model of a new split or of one being edited. They differ in the editing flag and in group
  // 2's teacher, which is "t2" when editing and the empty text, "No teacher", otherwise.
  sc::SplitModel model(bool editing) {
    sc::SplitModel m;
    m.title = "Split Mathematics";
    m.intro = "Divide the class.";
    m.editing = editing;
    m.groups = {"A", "B", "mat", "t1", std::nullopt, "mat", editing ? "t2" : "", std::nullopt};
    m.subjects = {{"mat", "Mathematics"}, {"art", "Art"}};
    m.teachers = [this](const std::string&, const std::string&) {
      // Looked up at each call, so a test can make the callback fail while the dialog is open and
      // let it work again later.
      if (fail) throw std::runtime_error("teacher list failed");
      return ui::views::split_class_logic::Options{{"", "No teacher"}, {"t1", "Ann"}, {"t2", "Bob"}};
    };
    m.rooms = [](int, const Groups&) {
      return ui::views::split_class_logic::Options{{std::nullopt, "Usual room"}, {"r1", "Lab"}};
    };
    m.preview = [](const Groups&) { return std::pair<std::string, std::string>{"Ann keeps group A.", ""}; };
    m.presets = {{"Boys", "Girls"}};
    m.swap = [](const Groups& g) {
      return Groups{g.label_2, g.label_1, g.subject_2, g.teacher_2, g.room_2, g.subject_1, g.teacher_1, g.room_1};
    };
    m.legend = {{"full", "Full"}};
    return m;
  }

  bool fail = false;
};

TEST_F(SplitClassTest, AFreshSplitShowsGroupOneReadOnly) {
  // Without this flag a responder that never ran would leave its checks unmade and unnoticed.
  bool checked = false;
  sc::responder = [&](sc::SplitDialog& d) {
    for (std::string_view key : {"subject", "teacher", "room"}) {
      EXPECT_EQ(d.pick_list(key, 1), nullptr) << key;
      EXPECT_EQ(d.field(key, 1).winfo_class(), "Label") << key;
      EXPECT_NE(d.pick_list(key, 2), nullptr) << key;
    }
    EXPECT_EQ(d.field("subject", 1).cget_str("-text"), "Mathematics");
    EXPECT_EQ(d.field("teacher", 1).cget_str("-text"), "Ann");
    EXPECT_FALSE(d.swap_button());
    EXPECT_FALSE(d.join_button());
    EXPECT_EQ(d.ok_button().cget_str("-text"), t("split.ok"));
    EXPECT_EQ(d.pick_list("teacher", 2)->legend.size(), 1u);
    EXPECT_EQ(d.headers()[0].cget_str("-text"), "A");
    // The preview gives a note and an empty warning, so the message is the note alone.
    EXPECT_EQ(d.message().cget_str("-text"), "Ann keeps group A.");
    // The names' variables are the program's own, and a typed name reaches the groups.
    EXPECT_EQ(d.label_1().get(), "A");
    // Setting the variable stands for typing. The header shows the blanks at once; the answer
    // checked below has the trimmed "Team B".
    d.label_2().set("  Team B ");
    EXPECT_EQ(d.headers()[1].cget_str("-text"), "  Team B ");
    d.pick_list("teacher", 2)->choose("t2");
    // Tk's invoke runs the button's command as a click would, and does nothing on a disabled
    // button.
    d.ok_button().call("invoke");
    checked = true;
    return d.result();
  };
  const sc::Answer answer = sc::ask(top, model(false));
  EXPECT_TRUE(checked);
  EXPECT_EQ(answer.first, "split");
  ASSERT_TRUE(answer.second);
  EXPECT_EQ(answer.second->label_2, "Team B");
  EXPECT_EQ(answer.second->teacher_2, "t2");
}

TEST_F(SplitClassTest, AnEditedSplitOffersEveryListSwapAndJoin) {
  sc::responder = [&](sc::SplitDialog& d) {
    for (std::string_view key : {"subject", "teacher", "room"})
      for (int group : {1, 2}) EXPECT_NE(d.pick_list(key, group), nullptr) << key << group;
    EXPECT_TRUE(d.swap_button());
    EXPECT_TRUE(d.join_button());
    EXPECT_EQ(d.ok_button().cget_str("-text"), t("split.save"));
    EXPECT_EQ(d.pick_list("teacher", 1)->value(), "t1");
    d.swap_button()->call("invoke");
    // The swap callback crosses the groups, so group 1 now shows t2 and the name "B".
    EXPECT_EQ(d.pick_list("teacher", 1)->value(), "t2");
    EXPECT_EQ(d.label_1().get(), "B");
    d.preset_buttons().at(0).call("invoke");
    EXPECT_EQ(d.headers()[0].cget_str("-text"), "Boys");
    d.join_button()->call("invoke");
    return d.result();
  };
  const sc::Answer answer = sc::ask(top, model(true));
  // Joining still hands back the groups as they stood last: the preset's name over the swapped
  // teacher.
  EXPECT_EQ(answer.first, "join");
  ASSERT_TRUE(answer.second);
  EXPECT_EQ(answer.second->label_1, "Boys");
  EXPECT_EQ(answer.second->teacher_1, "t2");
}

TEST_F(SplitClassTest, ACallbackThatThrowsDuringAPickLeavesTheDialogUsable) {
  sc::responder = [&](sc::SplitDialog& d) {
    EXPECT_EQ(d.ok_button().cget_str("-state"), "normal");
    // The program's own handling: with no handler of its own the interpreter logs the failure.
    core::logging::Capture log;
    // The fixture's own handler would record the error as a test error; it is put back as soon as
    // the pick is done.
    in().set_error_handler({});
    // Switched on after the dialog was built, so the first fill succeeded and OK starts out
    // enabled.
    fail = true;
    // A pick made by the user: the field's change callback runs from a Tk event.
    auto* list = d.pick_list("subject", 2);
    list->open();
    EXPECT_TRUE(list->is_open());
    // From "mat", the chosen row, one row down and Return, as the keys reach the popup.
    list->popup()->focus_force();
    in().update();
    list->popup()->event_generate("<Down>");
    list->popup()->event_generate("<Return>");
    in().update();
    EXPECT_FALSE(list->is_open());
    // The list keeps the user's pick although the refill behind it failed.
    EXPECT_EQ(list->value(), "art");
    in().set_error_handler(&gui_test::record_error);
    EXPECT_EQ(log.count("Unhandled error"), 1);
    EXPECT_EQ(d.ok_button().cget_str("-state"), "disabled");
    EXPECT_FALSE(d.blocked().empty());
    EXPECT_EQ(d.message().cget_str("-text"), t("split.refill_failed"));
    // Still usable: a name typed is taken, and once the callback works again OK comes back.
    d.label_1().set("Team A");
    EXPECT_EQ(d.groups().label_1, "Team A");
    fail = false;
    // A second pick starts a new refill, which clears the failure text's block.
    d.pick_list("subject", 2)->choose("mat");
    EXPECT_EQ(d.ok_button().cget_str("-state"), "normal");
    d.ok_button().call("invoke");
    return d.result();
  };
  const sc::Answer answer = sc::ask(top, model(true));
  EXPECT_EQ(answer.first, "save");
}

}  // namespace split_class_test
