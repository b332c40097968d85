/*
 * Checks the texts, colour and button states that content() builds for the inspector from a
 * project, a badge and a place, with no widgets involved. Names and the pinned flag come from the
 * badge and the time from the place, while notes, block totals and the permission to edit come
 * from the project. The tests therefore pair hand-made badges with a school opened afresh for each
 * test. Language and stderr logging are process-wide, so the fixture sets them before a test and
 * puts them back after it. note_lines() is also driven directly, with school data built in memory.
 */
#include "ui/matrix/inspector_logic.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/solver/history.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/matrix/editing_fixture.hpp"

namespace ui::matrix::inspector_logic {
namespace inspector_logic_test {

using core::timetable_view::SoftNote;
using view_logic::BadgeSpec;

class InspectorLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::logging::set_stderr_enabled(false);
    // The expected texts are English literals, so the language must be fixed before any content is
    // built.
    core::i18n::set_language("en");
    project.open(editing_fixture::write_school(dir / "school.xlsx"));
    ASSERT_TRUE(project.can_edit());
  }
  void TearDown() override {
    core::i18n::set_language("en");
    core::logging::set_stderr_enabled(true);
  }
  // The names are fixed whatever the block id, so a test that needs other teachers or rooms
  // overwrites them on the returned badge.
  static BadgeSpec badge(const std::string& block_id, bool pinned = false, std::string origin = "solver") {
    BadgeSpec b;
    b.block_id = block_id;
    b.pinned = pinned;
    b.origin = std::move(origin);
    b.section = "1 A";
    b.subjects = {"Maths"};
    b.teachers = {"Ana"};
    b.rooms = {"Room 1"};
    return b;
  }
  // Returns a reference into `c`, so the content must outlive its use. A missing key throws, which
  // fails the test with the key as its message instead of reading a row that is not there.
  static const Row& row(const Content& c, std::string_view key) {
    for (const auto& r : c.rows)
      if (r.key == key) return r;
    throw std::out_of_range(std::string(key));
  }

  // Declared before the project so that it is destroyed after it: members go in reverse order, and
  // the workbook's folder outlasts the project opened from it.
  test_support::TempDir dir;
  core::project::Project project;
  // The default place is passed for blocks that stand elsewhere too; the time row repeats it
  // without looking the block up.
  const Where where{"mon", "08:00", "08:45"};
};

TEST_F(InspectorLogicTest, EmptyWithoutChipOrPlace) {
  // Either half missing is enough for the empty state: a badge without a place, a place without a
  // badge, or neither.
  for (const auto& c : {content(project, std::nullopt, where), content(project, badge("L1#1"), std::nullopt),
                        content(project, std::nullopt, std::nullopt)}) {
    EXPECT_TRUE(c.empty);
    EXPECT_EQ(c.empty_text, "Select a block in the timetable to see its details here.");
    EXPECT_TRUE(c.rows.empty());
  }
}

TEST_F(InspectorLogicTest, RowsOfAPlacedBlock) {
  const Content c = content(project, badge("L1#2", false, "manual"), Where{"tue", "08:00", "08:45"});
  ASSERT_FALSE(c.empty);
  std::vector<std::string> keys;
  for (const auto& r : c.rows) keys.push_back(r.key);
  // Compares order as well as presence, since the keys are collected in the order of the rows.
  EXPECT_EQ(keys, (std::vector<std::string>{"subject", "section", "teacher", "room", "time", "block", "state"}));
  EXPECT_EQ(row(c, "subject").value, "Maths");
  EXPECT_EQ(row(c, "section").value, "1 A");
  EXPECT_EQ(row(c, "teacher").caption, "Teacher");
  EXPECT_EQ(row(c, "time").value, "Tuesday, 08:00 to 08:45");
  EXPECT_EQ(row(c, "block").value, "Block 2 of 2");
  EXPECT_EQ(row(c, "state").value, "Placed by hand");
  // Maths is also on Monday: the day key of the note arrives as the day's name.
  EXPECT_EQ(c.notes, "Also on the neighbouring day, Monday.");
  EXPECT_EQ(c.notes_color, "warning");
  EXPECT_EQ(c.pin, (Button{"Pin here", true}));
  EXPECT_EQ(c.unassign, (Button{"Send to the shelf", true}));
}

TEST_F(InspectorLogicTest, BlockNumberAndTotal) {
  struct Case {
    const char* block_id;
    const char* expected;
  };
  // L5 has 4 weekly periods in blocks of 1, hence 4 blocks. An id with no "#" is shown whole as
  // the number.
  const Case cases[] = {
      {"L5#2", "Block 2 of 4"},   // the text after the last "#" and the lesson's block count
      {"X#9#3", "Block 3 of 1"},  // a lesson the data lacks counts one block
      {"plain", "Block plain of 1"},
  };
  // The temporary content lives until the end of the full expression, so the reference that row()
  // returns is still valid during the comparison.
  for (const auto& c : cases)
    EXPECT_EQ(row(content(project, badge(c.block_id), where), "block").value, c.expected) << c.block_id;
}

TEST_F(InspectorLogicTest, TwoTeachersAndNoRoomTakeTheOtherForm) {
  BadgeSpec split = badge("L1#1");
  split.teachers = {"Ana", "Luis"};
  // An empty list takes the plural caption just as two names do; one name gives the singular, as
  // "Teacher" in the test of the placed block.
  split.rooms = {};
  const Content c = content(project, split, where);
  EXPECT_EQ(row(c, "teacher").caption, "Teachers");
  EXPECT_EQ(row(c, "teacher").value, "Ana, Luis");
  EXPECT_EQ(row(c, "room").caption, "Rooms");
  EXPECT_EQ(row(c, "room").value, "");
}

TEST_F(InspectorLogicTest, ButtonsFollowPinAndEditing) {
  // Pinned: the state says so whatever the origin; unpin offered; unassign disabled.
  Content c = content(project, badge("L1#1", true, "manual"), where);
  EXPECT_EQ(row(c, "state").value, "Pinned: stays where it is");
  EXPECT_EQ(c.pin, (Button{"Unpin", true}));
  EXPECT_FALSE(c.unassign.enabled);

  // The block is unpinned here, so the running solve alone disables both buttons. It is ended
  // before the project is closed, so that the next case has a different cause.
  project.begin_solve();
  c = content(project, badge("L1#1"), where);
  EXPECT_FALSE(c.pin.enabled);
  EXPECT_FALSE(c.unassign.enabled);
  project.end_solve();

  project.close();
  project.open(project_fixture::write_school(dir / "broken.xlsx", {{"L1#1", "mon", "P1", "R1"}}, true));
  // Precondition of this case: the school opens without a timetable state. The content must still
  // be built, with both buttons off, and must not read the absent state.
  ASSERT_EQ(project.state(), nullptr);
  c = content(project, badge("L2#1"), where);
  EXPECT_FALSE(c.pin.enabled);
  EXPECT_FALSE(c.unassign.enabled);
  EXPECT_EQ(c.notes_color, "success");  // no state: no notes
}

TEST_F(InspectorLogicTest, NotesOfABlockThatLeavesGaps) {
  // Sport moved to the last period leaves Marta two free periods on Monday.
  const auto before = project.snapshot("L5#1");
  // The snapshot is the old side of the change applied next, so the block has to be placed at this
  // point.
  ASSERT_TRUE(before);
  ASSERT_TRUE(project
                  .apply_edit(core::history::Action{
                      "move", {core::history::Change{"L5#1", before, core::history::Snapshot{"mon", "P6"}}}})
                  .applied());
  const auto notes = core::timetable_view::block_notes(*project.state(), "L5#1");
  ASSERT_FALSE(notes.empty());
  // The place passed is still 08:00 although the block now stands at P6: the notes are found by
  // block id in the project's state. Art fills P2-P3 and Sport P6, so P4 and P5 are the 2 free
  // periods.
  const Content c = content(project, badge("L5#1"), where);
  EXPECT_EQ(c.notes_color, "warning");
  EXPECT_NE(c.notes.find("Marta has 2 free periods"), std::string::npos) << c.notes;
  EXPECT_EQ(c.notes.find('['), std::string::npos) << c.notes;  // every note key exists
}

TEST_F(InspectorLogicTest, NoteParameters) {
  struct Case {
    const char* name;
    SoftNote note;
    const char* expected;
  };
  // Shows how each kind of parameter reaches the text: `count` picks the singular or plural
  // wording, even when given as the text "2", while day keys and section ids are replaced by
  // readable names.
  const Case cases[] = {
      {"no count: the _one text", {"same_day", {}}, "1 lesson of this subject on the same day."},
      {"count is only the plural count", {"same_day", {{"count", 3}}}, "3 lessons of this subject on the same day."},
      {"a day key arrives translated", {"consecutive_days", {{"day_key", "day.tue"}}},
       "Also on the neighbouring day, Tuesday."},
      {"a section id arrives as its label",
       {"section_conflict", {{"section", "S7"}, {"count", 2}, {"maximum", 1}}},
       "Section 7 B has 2 free periods this day, more than 1."},
      {"an unknown section keeps its id",
       {"section_conflict", {{"section", "ZZ"}, {"count", 1}, {"maximum", 0}}},
       "Section ZZ has 1 free period this day, more than 0."},
      {"a count given as text", {"teacher_gap", {{"teacher", "Ana"}, {"count", "2"}, {"maximum", 3}}},
       "Ana has 2 free periods this day (at most 3)."},
  };
  // Holds a single section, so S7 resolves to its short name "7 B" and ZZ finds no match and stays
  // as it is.
  core::SchoolData data;
  core::Section section;
  section.id = "S7";
  section.short_name = "7 B";
  data.sections.push_back(std::make_shared<const core::Section>(section));
  for (const auto& c : cases) {
    // Each case passes one note and must get one line back; the assertion on the size guards the
    // access to the first line.
    const auto lines = note_lines(&data, {c.note});
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0], c.expected) << c.name;
  }
}

TEST_F(InspectorLogicTest, LanguageChangeRebuildsEveryText) {
  core::i18n::set_language("es");
  // Built after the switch because a content holds finished strings, which a later change of
  // language would not alter.
  const Content c = content(project, badge("L2#1"), where);
  // rfind with position 0 tests for a prefix: the text must begin with the Spanish day name.
  EXPECT_EQ(row(c, "time").value.rfind("lunes", 0), 0u) << row(c, "time").value;
  EXPECT_EQ(c.pin.text, "Fijar aquí");
  EXPECT_EQ(c.notes, "Este bloque no incumple ninguna regla blanda.");
}

}  // namespace inspector_logic_test
}  // namespace ui::matrix::inspector_logic
