/*
 * These tests run the split dialog's presenter without a display. A harness builds a model whose
 * callbacks log each call, hands it to the presenter together with a fake view, and fills it once.
 * A test then acts as the user, through the view's pick() or straight on the presenter, and checks
 * the call log, the stored groups and what the view was given. The view and the presenter point at
 * each other, so the view's pointer has to be set before the first fill.
 */
#include "ui/views/class_editing/split_class_logic.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"

namespace split_class_logic_test {

namespace sc = ui::views::split_class_logic;
using sc::Groups;
using sc::Options;
using sc::Value;

// A view that keeps what the presenter wrote. Writing a name reaches `changed` at once, as the
// entries' write notifications do.
struct FakeView : sc::View {
  // Has to be set before anything writes the names, because set_names() and pick() call through it
  // without a null check.
  sc::SplitPresenter* presenter = nullptr;
  std::string first, second;
  // Keyed by list name and group number, for example {"teacher", 2}. A list that was never offered
  // has no entry, which is how a test can tell a pick list from a read-only label.
  std::map<std::pair<std::string, int>, std::pair<Options, Value>> lists;
  std::map<std::pair<std::string, int>, bool> legends;
  std::map<std::pair<std::string, int>, std::string> labels;
  std::string headers[2];
  sc::Preview preview;
  int closed = 0;

  void set_names(const std::string& a, const std::string& b) override {
    // The presenter is told after each name, so at the first call the view holds the new first
    // name beside the old second one. A presenter that took this halfway state as typing would
    // store a wrong pair.
    first = a;
    presenter->changed();
    second = b;
    presenter->changed();
  }
  std::pair<std::string, std::string> names() const override { return {first, second}; }
  void set_options(std::string_view key, int group, const Options& options, const Value& value,
                   const sc::Legend* legend) override {
    // Like the pick list: the value is kept only when an option has it.
    Value kept;
    // A value that no option carries becomes nullopt. With rooms nullopt is also a real option,
    // "Usual room", so an unknown room and the usual room look the same here.
    for (const auto& o : options)
      if (o.value == value) kept = value;
    lists[{std::string(key), group}] = {options, kept};
    legends[{std::string(key), group}] = legend != nullptr;
  }
  void set_label(std::string_view key, int group, const std::string& text) override {
    labels[{std::string(key), group}] = text;
  }
  // at() throws when the list was never offered, so a presenter that reads a read-only field fails
  // the test instead of getting an empty value.
  Value picked(std::string_view key, int group) const override { return lists.at({std::string(key), group}).second; }
  // Groups count from 1, the array from 0.
  void set_header(int group, const std::string& text) override { headers[group - 1] = text; }
  void show_preview(const sc::Preview& p) override { preview = p; }
  void close() override { ++closed; }
  // The user picks a value in a pick list, which then tells the presenter.
  void pick(const std::string& key, int group, const Value& value) {
    // Sets the value without looking at the options, so a test may pick something the list does
    // not offer. It is stored before the presenter is told, because the presenter may read it back
    // through picked().
    lists[{key, group}].second = value;
    presenter->picked(key, group);
  }
};

// Owns the model's callbacks, the view and the presenter. The callbacks capture this, so a harness
// has to stay where it was built. The presenter is declared last and is therefore destroyed first,
// while the view and the log it refers to still exist.
struct Harness {
  std::vector<std::string> calls;
  // The note and the warning that the preview callback returns, in that order.
  std::pair<std::string, std::string> answer{"", ""};
  bool fail_rooms = false;
  FakeView view;
  std::unique_ptr<sc::SplitPresenter> presenter;

  // The groups are listed as both names, then subject, teacher and room of group 1, then the same
  // three of group 2. By default both groups have Mathematics, with t1 and t2, and no room of
  // their own.
  explicit Harness(bool editing, Groups groups = {"A", "B", "mat", "t1", std::nullopt, "mat", "t2", std::nullopt}) {
    sc::SplitModel m;
    m.title = "Split";
    m.editing = editing;
    m.groups = std::move(groups);
    m.subjects = {{"mat", "Mathematics"}, {"art", "Art"}};
    // The second argument is the teacher of the other group, so with the default groups the list
    // for group 1 is asked for with t2.
    m.teachers = [this](const std::string& subject, const std::string& other) {
      calls.push_back("teachers(" + subject + "," + other + ")");
      return Options{{"", "No teacher"}, {"t1", "Ann"}, {"t2", "Bob"}};
    };
    m.rooms = [this](int group, const Groups&) {
      // Logged before the throw, so a failed call still shows in the log.
      calls.push_back("rooms(" + std::to_string(group) + ")");
      if (fail_rooms) throw std::runtime_error("rooms failed");
      return Options{{std::nullopt, "Usual room"}, {"r1", "Lab"}};
    };
    m.preview = [this](const Groups&) {
      calls.push_back("preview");
      // Read at the time of the call: a test changes the answer after construction and sees it at
      // the next refill.
      return answer;
    };
    m.presets = {{"Boys", "Girls"}};
    m.swap = [this](const Groups& g) {
      calls.push_back("swap");
      return Groups{g.label_2, g.label_1, g.subject_2, g.teacher_2, g.room_2, g.subject_1, g.teacher_1, g.room_1};
    };
    m.legend = {{"full", "Full"}};
    presenter = std::make_unique<sc::SplitPresenter>(std::move(m), view);
    // The pointer goes in between construction and fill(), since filling writes to the view and
    // the view calls back through it.
    view.presenter = presenter.get();
    presenter->fill();
  }
  // Returns the log and leaves it empty, so each check sees just the calls made since the one
  // before.
  std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// The calls of one complete refill with the default groups: teachers for group 1 and group 2,
// rooms for both, and the preview last.
const std::vector<std::string> REFILL{"teachers(mat,t2)", "teachers(mat,t1)", "rooms(1)", "rooms(2)", "preview"};

TEST(SplitPresenter, EveryRefillAsksTheCallerInOrder) {
  Harness h(true);
  // These calls come from the fill() in the harness constructor.
  EXPECT_EQ(h.take(), REFILL);
  h.view.pick("teacher", 1, "t2");
  // With t2 now in group 1 as well, both teacher lists are asked for with t2 as the other teacher.
  EXPECT_EQ(h.take(), (std::vector<std::string>{"teachers(mat,t2)", "teachers(mat,t2)", "rooms(1)", "rooms(2)", "preview"}));
  h.presenter->use_names("Boys", "Girls");
  EXPECT_EQ(h.take().size(), REFILL.size());
  h.presenter->swap_groups();
  const auto swapped = h.take();
  // The swap itself and then the five calls of a full refill.
  ASSERT_EQ(swapped.size(), 6u);
  EXPECT_EQ(swapped[0], "swap");
  // Typing a name asks nothing.
  h.view.first = "Team A";
  h.presenter->changed();
  EXPECT_TRUE(h.take().empty());
  // The teacher lists carry the legend, the others do not.
  EXPECT_TRUE(h.view.legends.at({"teacher", 1}));
  EXPECT_TRUE(h.view.legends.at({"teacher", 2}));
  EXPECT_FALSE(h.view.legends.at({"room", 2}));
  EXPECT_FALSE(h.view.legends.at({"subject", 1}));
}

TEST(SplitPresenter, PickingASubjectClearsThatGroupsRoom) {
  // Both groups start in room r1, so the check shows that group 1 keeps its room while group 2
  // loses its own. Teacher t2 stays although the subject changed.
  Harness h(true, {"A", "B", "mat", "t1", "r1", "mat", "t2", "r1"});
  h.view.pick("subject", 2, "art");
  EXPECT_EQ(h.presenter->groups(), (Groups{"A", "B", "mat", "t1", "r1", "art", "t2", std::nullopt}));
  EXPECT_EQ(h.take().back(), "preview");
  // The same subject again clears the room too.
  h.presenter->choose("room", 1, "r1");
  // Goes straight to the presenter with the subject group 1 already has. A shortcut for an
  // unchanged value would leave r1 in place.
  h.presenter->choose("subject", 1, "mat");
  EXPECT_EQ(h.presenter->groups().room_1, std::nullopt);
  // "No teacher" is the empty text.
  h.view.pick("teacher", 2, "");
  EXPECT_EQ(h.presenter->groups().teacher_2, "");
}

TEST(SplitPresenter, PreviewMessageColourAndBlocking) {
  struct Case {
    std::string note, warning;
    sc::Preview shown;
  };
  // The warning comes before the note, on a line of its own, and sets the colour. A note alone
  // keeps the text colour; a warning flips both flags.
  const Case cases[] = {
      {"", "", {"", "text", false, true}},
      {"Grants Art", "", {"Grants Art", "text", false, true}},
      {"", "Same teacher", {"Same teacher", "warning", true, false}},
      {"Grants Art", "Same teacher", {"Same teacher\nGrants Art", "warning", true, false}},
  };
  for (const Case& c : cases) {
    Harness h(true);
    h.answer = {c.note, c.warning};
    // The constructor's fill saw the empty answer, so a second refill is needed to bring in this
    // one.
    h.presenter->use_names("A", "B");
    EXPECT_EQ(h.view.preview, c.shown) << c.note << "|" << c.warning;
    EXPECT_EQ(h.presenter->blocked(), c.warning);
  }
}

TEST(SplitPresenter, FinishRefusesSplitWhileBlocked) {
  // A fresh split under a warning: split and save are refused and leave the view open with an
  // empty result, while joining goes through, since it does not depend on the preview.
  Harness h(false);
  h.answer = {"", "Same teacher"};
  h.presenter->use_names("A", "B");
  EXPECT_FALSE(h.presenter->finish(std::string(sc::SPLIT)));
  EXPECT_FALSE(h.presenter->finish(std::string(sc::SAVE)));
  EXPECT_EQ(h.view.closed, 0);
  EXPECT_EQ(h.presenter->result(), sc::Answer{});
  EXPECT_TRUE(h.presenter->finish(std::string(sc::JOIN)));
  EXPECT_EQ(h.view.closed, 1);
  EXPECT_EQ(h.presenter->result().first, "join");

  Harness cancel(true);
  // Finishing without a choice is the cancel path: it is accepted, and the result stays empty.
  EXPECT_TRUE(cancel.presenter->finish(std::nullopt));
  EXPECT_EQ(cancel.presenter->result(), sc::Answer{});
}

// Follows a name through its three forms: as typed in the view, with blanks evened out in the
// header, and trimmed in the groups.
TEST(SplitPresenter, NamesShowUntrimmedAndComeBackTrimmed) {
  Harness h(true);
  h.view.first = "  A  ";
  h.presenter->changed();
  EXPECT_EQ(h.view.headers[0], "  A  ");
  EXPECT_EQ(h.presenter->groups().label_1, "A");
  // Pasted tabs and line breaks are blanks: the names are one line.
  h.view.first = "First\tgroup\nmorning\r\n";
  h.view.second = "\u2028Second\u2029group";
  h.presenter->changed();
  EXPECT_EQ(h.presenter->groups().label_1, "First group morning");
  // The tab, the line break and the closing pair of carriage return and line feed each turn into
  // one blank. The header keeps the last one, because trimming it while the user types would
  // swallow the blank before the next word.
  EXPECT_EQ(h.view.headers[0], "First group morning ");
  EXPECT_EQ(h.presenter->groups().label_2, "Second group");
  h.view.second = "";
  h.presenter->changed();
  // An empty name leaves the header with the catalogue's text for group 2.
  EXPECT_EQ(h.view.headers[1], core::i18n::t("split.group_2"));
  // A preset goes in as given; the answer trims it.
  h.presenter->use_names(" Boys ", "Girls");
  EXPECT_EQ(h.presenter->groups().label_1, " Boys ");
  ASSERT_TRUE(h.presenter->finish(std::string(sc::SAVE)));
  EXPECT_EQ(h.presenter->result().second->label_1, "Boys");
}

TEST(SplitPresenter, FreshSplitShowsGroupOneAsLabels) {
  // Subject "bio" is missing from the model's subjects on purpose, and group 2 starts with the
  // empty text as its teacher.
  Harness h(false, {"A", "B", "bio", "t1", std::nullopt, "mat", "", std::nullopt});
  EXPECT_EQ(h.view.labels.at({"subject", 1}), "bio");  // an id without a name shows itself
  EXPECT_EQ(h.view.labels.at({"teacher", 1}), "Ann");
  EXPECT_EQ(h.view.labels.at({"room", 1}), "Usual room");
  // Group 1 is fixed in a fresh split, so no teacher list was offered for it.
  EXPECT_FALSE(h.view.lists.count({"teacher", 1}));
  EXPECT_TRUE(h.view.legends.at({"teacher", 2}));
  // Writing the names during the refill changed nothing.
  EXPECT_EQ(h.presenter->groups().label_1, "A");
}

TEST(SplitPresenter, AFailedRefillBlocksOkUntilOneSucceeds) {
  Harness h(true);
  h.answer = {"", ""};
  h.fail_rooms = true;
  // The exception passes through the presenter to whoever made the pick. By then the pick is
  // stored but the lists and the preview are not all renewed, so OK has to stay off.
  EXPECT_THROW(h.view.pick("teacher", 1, "t2"), std::runtime_error);
  // The refill counts as ended although it threw.
  EXPECT_FALSE(h.presenter->loading());
  EXPECT_FALSE(h.presenter->blocked().empty());
  EXPECT_FALSE(h.view.preview.ok_enabled);
  EXPECT_FALSE(h.presenter->finish(std::string(sc::SAVE)));
  // Names typed afterwards are still taken.
  h.view.first = "New";
  h.presenter->changed();
  EXPECT_EQ(h.presenter->groups().label_1, "New");
  h.fail_rooms = false;
  // The next pick runs a whole refill, and its success is what lifts the block.
  h.view.pick("teacher", 1, "t1");
  EXPECT_TRUE(h.presenter->blocked().empty());
  EXPECT_TRUE(h.view.preview.ok_enabled);
  EXPECT_TRUE(h.presenter->finish(std::string(sc::SAVE)));
}

TEST(SplitPresenter, SwapWithoutCallbackDoesNothing) {
  FakeView view;
  sc::SplitModel m;
  m.editing = true;
  int asked = 0;
  // The comma counts the call and then returns an empty list.
  m.teachers = [&](const std::string&, const std::string&) { return ++asked, Options{}; };
  m.rooms = [&](int, const Groups&) { return ++asked, Options{}; };
  m.preview = [&](const Groups&) { return ++asked, std::pair<std::string, std::string>{}; };
  sc::SplitPresenter p(std::move(m), view);
  view.presenter = &p;
  p.fill();
  // The fill has already asked the callbacks, so the count starts again here. The model has no
  // swap callback, and swap_groups() must then not even refill.
  asked = 0;
  p.swap_groups();
  EXPECT_EQ(asked, 0);
}

}  // namespace split_class_logic_test
