// The recess groups editor on a real display: committing fields, rebuilding from inside a callback,
// the variables of the recess boxes, the read-only state and the colours on screen.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/base/image.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/school_day/period_groups.hpp"

namespace period_groups_test {

using core::Level;
using core::i18n::t;
using core::image::Pixel;
using core::school_day::Draft;
namespace tk = ui::tk;
using core::school_day::Levels;
using ui::views::Actions;
using ui::views::PeriodGroups;

// P1 07:00-07:45, P2 to 08:30, a break to 08:50, P3 to 09:35; P2 is a recess of primary.
const std::vector<Draft> EDITOR_DAY{
    {"P3", "", "08:50", "09:35"},
    {"P1", "", "07:00", "07:45"},
    {"REC_1", "", "08:30", "08:50", true},
    {"P2", "", "07:45", "08:30"},
};
const core::school_day::RecessMap EDITOR_RECESS{{Level::PRIMARY, {"P2"}}};
const std::vector<Levels> EDITOR_GROUPS{{Level::PRIMARY}, {Level::LOWER_SECONDARY}};

class PeriodGroupsTest : public gui_test::KitTest {
 protected:
  using Call = std::tuple<std::size_t, std::string, std::string>;

  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    top.set_geometry("760x480+40+40");
    Actions actions;
    actions.set_value = [this](std::size_t index, std::string_view column, const std::string& text) {
      calls.emplace_back(index, std::string(column), text);
      if (rebuild_inside) show();
      return true;
    };
    actions.toggle_break = [this](const Levels&, const std::string& id) {
      toggled.push_back(id);
      return true;
    };
    // As the screen does: the editors are made again after a period is added.
    actions.add = [this](const Levels&) {
      ++adds;
      show();
      return true;
    };
    actions.remove = [this](const Levels& group) {
      removed.emplace_back(group, calls.size());
      show();
      return true;
    };
    groups = tk::make<PeriodGroups>(top, actions);
    groups->widget().pack({.fill = tk::Fill::Both, .expand = true});
    show();
    in().update();
  }

  void show(bool editable = true) { groups->show(EDITOR_DAY, EDITOR_RECESS, EDITOR_GROUPS, {}, editable); }

  tk::Entry field(std::size_t index, const std::string& column, std::size_t box = 0) const {
    return groups->editors().at(box)->entries.at({index, column}).entry;
  }

  // Types into a field and presses Return there, with a probe on the window's own Return.
  void type_and_return(const tk::Entry& entry, const std::string& text) {
    entry.call("delete", {0, "end"});
    entry.call("insert", {0, text});
    entry.focus_force();
    in().update();
    entry.event_generate("<Return>");
    in().update();
  }

  std::shared_ptr<PeriodGroups> groups;
  std::vector<Call> calls;
  std::vector<std::string> toggled;
  bool rebuild_inside = false;
  int adds = 0;
  std::vector<std::pair<Levels, std::size_t>> removed;  // each group removed from, with the commits made before
};

TEST_F(PeriodGroupsTest, ReturnCommitsAChangedFieldOnceAndStopsTheKey) {
  int probe = 0;
  top.bind("<Return>", [&](const tk::Event&) { ++probe; });
  ASSERT_EQ(groups->editors().size(), 2u);
  EXPECT_EQ(groups->editors()[0]->names,
            (std::vector<std::string>{t("school_day.label.period", {{"number", 1}}), t("school_day.label.break"),
                                      t("school_day.label.break"), t("school_day.label.period", {{"number", 2}})}));

  const tk::Entry start = field(1, "start");
  type_and_return(start, "  08:10  ");
  EXPECT_EQ(calls, (std::vector<Call>{{1, "start", "08:10"}}));
  EXPECT_EQ(probe, 0);
  // Leaving the field afterwards commits nothing more.
  field(1, "end").focus_force();
  in().update();
  EXPECT_EQ(calls.size(), 1u);

  // Return in a field whose text is unchanged calls nothing and lets the key go on.
  type_and_return(field(3, "minutes"), "45");
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(probe, 1);

  // Escape puts the field's text back; leaving it then commits nothing.
  const tk::Entry end = field(1, "end");
  const std::string shown = end.get();
  end.focus_force();
  in().update();
  end.call("delete", {0, "end"});
  end.call("insert", {0, "09:59"});
  end.event_generate("<Escape>");
  EXPECT_EQ(end.get(), shown);
  field(3, "minutes").focus_force();
  in().update();
  EXPECT_EQ(calls.size(), 1u);

  // A recess box hands its period id on.
  groups->editors()[0]->breaks.at("P2").first.call("invoke");
  EXPECT_EQ(toggled, (std::vector<std::string>{"P2"}));
  EXPECT_EQ(groups->editors()[0]->breaks.at("P2").second.get(), "0");
}

TEST_F(PeriodGroupsTest, AnOwnerThatRebuildsFromInsideTheCallbackRunsClean) {
  rebuild_inside = true;
  const auto first = groups->editors()[0];
  type_and_return(field(0, "name"), "Art");
  EXPECT_EQ(calls, (std::vector<Call>{{0, "name", "Art"}}));
  ASSERT_EQ(groups->editors().size(), 2u);
  EXPECT_NE(groups->editors()[0], first);
  EXPECT_FALSE(first->widget().exists());
  EXPECT_EQ(field(0, "name").get(), t("school_day.label.period", {{"number", 2}}));
  // The focus went with the old field; nothing is committed twice.
  field(1, "name").focus_force();
  in().update();
  EXPECT_EQ(calls.size(), 1u);
}

// Before a save or a close the field typed in and not left commits, once, though the owner
// rebuilds every box from inside the call; untouched fields commit nothing.
TEST_F(PeriodGroupsTest, TheFieldBeingTypedInCommitsOnceWhenAsked) {
  rebuild_inside = true;
  groups->commit_typed();
  EXPECT_TRUE(calls.empty());
  const tk::Entry name = field(0, "name");
  name.call("delete", {0, "end"});
  name.call("insert", {0, " Snack "});
  groups->commit_typed();
  EXPECT_EQ(calls, (std::vector<Call>{{0, "name", "Snack"}}));
  groups->commit_typed();
  EXPECT_EQ(calls.size(), 1u);
}

// A click on a box's Add or Remove while a field is being typed commits the field and then acts, in
// that one click, though the commit makes every box again; a field left by the keyboard commits
// as before.
TEST_F(PeriodGroupsTest, OneClickOnAddOrRemoveCommitsTheFieldBeingTypedAndActs) {
  rebuild_inside = true;  // as the screen does after every commit
  std::int64_t time = 1'000'000;
  // The press lands on the button shown; the release on the button shown then, where the pointer is.
  const auto click = [&](std::size_t box, bool add) {
    const auto button = [&] { return add ? groups->editors().at(box)->add_button : groups->editors().at(box)->remove_button; };
    for (const char* sequence : {"<ButtonPress-1>", "<ButtonRelease-1>"}) {
      const tk::Widget b = button();
      const int x = b.width() / 2, y = b.height() / 2;
      b.event_generate(sequence, {.x = x, .y = y, .x_root = b.rootx() + x, .y_root = b.rooty() + y, .button = 1, .time = time});
      in().update();
    }
    time += 2000;
  };
  const auto type = [&](std::size_t box, std::size_t index, const std::string& column, const std::string& text) {
    const tk::Entry entry = field(index, column, box);
    ASSERT_TRUE(gui_test::focus_for_keys(entry));
    entry.call("delete", {0, "end"});
    entry.call("insert", {0, text});
  };
  type(0, 0, "name", "Snack");
  click(0, false);
  EXPECT_EQ(calls, (std::vector<Call>{{0, "name", "Snack"}}));
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0], std::make_pair(EDITOR_GROUPS[0], std::size_t{1}));
  // Typed in one box, Remove of the other.
  type(0, 1, "start", "07:05");
  click(1, false);
  EXPECT_EQ(calls.size(), 2u);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[1], std::make_pair(EDITOR_GROUPS[1], std::size_t{2}));
  type(1, 0, "name", "Lunch");
  click(0, true);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(adds, 1);
  // Nothing typed: the click acts alone.
  click(0, false);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(removed.size(), 3u);
  // Left for a field, the field commits on leaving as it did.
  type(0, 0, "name", "Brunch");
  field(1, "start", 0).focus_force();
  in().update();
  EXPECT_EQ(calls.size(), 4u);
}

// One period per gesture: the second press of a double click on Add lands on the Add of the editor
// made again in its place, and adds nothing; a click after Tk's double-click time adds one more.
TEST_F(PeriodGroupsTest, ADoubleClickOnAddAddsOnePeriodThoughTheEditorsAreMadeAgain) {
  const auto click = [this](std::int64_t time) {
    const tk::Widget button = groups->editors().at(0)->add_button;
    const int x = button.width() / 2, y = button.height() / 2;
    for (const char* sequence : {"<ButtonPress-1>", "<ButtonRelease-1>"})
      button.event_generate(sequence, {.x = x, .y = y, .x_root = button.rootx() + x, .y_root = button.rooty() + y,
                                       .button = 1, .time = time});
    in().update();
  };
  const auto first = groups->editors().at(0);
  ASSERT_TRUE(gui_test::focus_for_keys(first->add_button));
  const std::int64_t start = 1'000'000;
  click(start);
  ASSERT_EQ(adds, 1);
  EXPECT_FALSE(first->widget().exists());
  click(start + 150);
  EXPECT_EQ(adds, 1);
  click(start + 2000);
  EXPECT_EQ(adds, 2);
}

TEST_F(PeriodGroupsTest, BoxesLeaveNoVariablesBehind) {
  const auto count = [&] { return in().call({"info", "vars"}).to_list().size(); };
  const std::size_t before = count();
  for (int i = 0; i < 10; ++i) show(i % 2 == 0);
  in().update();
  EXPECT_EQ(count(), before);
}

TEST_F(PeriodGroupsTest, ReadOnlyBoxesDisableEveryFieldAndButton) {
  show(false);
  in().update();
  for (const auto& editor : groups->editors()) {
    EXPECT_TRUE(editor->add_button.instate("disabled"));
    EXPECT_TRUE(editor->remove_button.instate("disabled"));
    for (const auto& [key, f] : editor->entries) EXPECT_EQ(f.entry.cget_str("-state"), "disabled");
    for (const auto& [id, check] : editor->breaks) EXPECT_TRUE(check.first.instate("disabled"));
  }
  EXPECT_EQ(groups->editors()[0]->breaks.size(), 3u);  // P1, P2, P3; the break row has none
}

TEST_F(PeriodGroupsTest, HeaderBandAndBoxColoursOnScreen) {
  const auto& editor = groups->editors()[0];
  const tk::Widget table = field(1, "name").parent();
  const auto band = in().call({"grid", "slaves", table.path(), "-row", 0, "-column", 5}).to_list();
  ASSERT_EQ(band.size(), 1u);
  const tk::Widget band_frame(in(), band[0].str());
  ASSERT_GT(band_frame.width(), 10);
  const core::image::Rgba shot = tk::capture(top);
  const auto at = [&](const tk::Widget& w, int x, int y) {
    return shot.at(w.rootx() - top.rootx() + x, w.rooty() - top.rooty() + y);
  };
  EXPECT_EQ(at(band_frame, band_frame.width() / 2, band_frame.height() / 2), (Pixel{28, 31, 38, 255}));
  EXPECT_EQ(at(editor->title, editor->title.width() + 6, 2), (Pixel{21, 23, 28, 255}));
  // The second box stands 10 pixels below the first.
  const auto& second = groups->editors()[1]->widget();
  EXPECT_EQ(second.y() - (editor->widget().y() + editor->widget().height()), ui::theme::px(10));
  EXPECT_EQ(field(2, "start").cget_str("-fg"), ui::theme::TOKENS.text_muted);
}

}  // namespace period_groups_test
