// The display-free side of a catalog screen's row commands: the values of a new row, the header
// names of pasted columns, the toast and the selection after a paste, and the delete question.
#include "ui/views/catalog/catalog_rows_logic.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"

namespace catalog_rows_logic_test {

using namespace ui::views::catalog_rows;
using core::FieldValue;
using core::make_ref;
namespace edits = core::catalog_edits;
namespace bulk = core::bulk;

class CatalogRowsLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir.path() / "en.json", R"json({
  "_meta": {"language_name": "English"},
  "catalog": {
    "field": {"name": "Name", "abbreviation": "Abbreviation", "grade_name": "Grade"},
    "column": {"id": "Teacher", "name": "Full name", "grade_name": "Year"},
    "reference": "{name} ({id})",
    "delete": {"intro": "Delete {name} ({id})?", "intro_plain": "Delete {name}?", "lessons_one": "{count} class in {sheet}",
               "lessons_other": "{count} classes in {sheet}", "placed_one": "{count} placed",
               "placed_other": "{count} placed", "availability_one": "{count} slot in {sheet}",
               "availability_other": "{count} slots in {sheet}", "optional_one": "{count} optional",
               "optional_other": "{count} optional", "blocking_one": "{count} block: {owners}",
               "blocking_other": "{count} blocks: {owners}", "cascade": "Cascade", "clear": "Clear",
               "reassign_teachers": "To another teacher", "reassign_classrooms": "To another room",
               "outcome_deleted_one": "{count} deleted.", "outcome_deleted_other": "{count} deleted.",
               "outcome_placed_one": "{count} leaves.", "outcome_placed_other": "{count} leave.",
               "outcome_none": "None leaves.", "class": "{section} / {subject}",
               "kept_split_teachers_one": "Kept {classes}: needs a teacher.",
               "kept_split_teachers_other": "{count} kept {classes}: need teachers.",
               "kept_split_subjects_one": "Kept {classes}: own subject.",
               "kept_split_subjects_other": "{count} kept {classes}: own subject."}
  },
  "cognitive_load": {"high": "Heavy"},
  "bulk": {"done": {"teachers_one": "{count} teacher added", "teachers_other": "{count} teachers added",
                    "skipped": "{text}, {skipped}", "rows_one": "{count} row skipped",
                    "rows_other": "{count} rows skipped"}}
})json");
    test_support::write_file(dir.path() / "es.json", R"json({
  "_meta": {"language_name": "Espa\u00F1ol"},
  "catalog": {"field": {"name": "Nombre", "grade_name": "Grado"}, "column": {"id": "Docente", "grade_name": "Curso"}}
})json");
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
  }
  void TearDown() override { core::i18n::reset_for_tests(); }
  test_support::TempDir dir;
};

TEST_F(CatalogRowsLogic, NewRowTakesTheSuggestionUnlessTheScreenGivesTheKey) {
  // The suggestion alone.
  auto row = new_row("teachers", "T3", {});
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(*row.find("teacher_id"), FieldValue{std::string("T3")});
  EXPECT_EQ(new_row_id("teachers", row), "T3");

  // The screen's key wins and keeps the first place; numbers are stored as numbers, an empty text
  // as nothing.
  core::OrderedMap<std::string, std::string> fields;
  fields.insert_or_assign("contract_hours", "4");
  fields.insert_or_assign("teacher_id", " X9 ");
  fields.insert_or_assign("name", "");
  row = new_row("teachers", "T3", fields);
  std::vector<std::string> keys;
  for (const auto& [key, value] : row) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"teacher_id", "contract_hours", "name"}));
  EXPECT_EQ(new_row_id("teachers", row), "X9");
  EXPECT_EQ(*row.find("contract_hours"), FieldValue{std::int64_t{4}});
  EXPECT_EQ(*row.find("name"), FieldValue{});

  EXPECT_EQ(new_row_id("sections", new_row("sections", "1A", {})), "1A");
}

TEST_F(CatalogRowsLogic, ShownNamesGiveEveryLanguageAndTheFirstHeading) {
  const std::vector<std::string> languages{"en", "es"};
  const bulk::ShownNames teachers = shown_names("teachers", "id", languages);
  std::vector<std::string> keys;
  for (const auto& [key, texts] : teachers) keys.push_back(key);
  const auto columns = bulk::columns("teachers");
  EXPECT_EQ(keys, std::vector<std::string>(columns.begin(), columns.end()));
  // Field, then column, per language (a language without a text takes English's); then the
  // roster's first heading in each language.
  EXPECT_EQ(*teachers.find("name"),
            (std::vector<std::string>{"Name", "Full name", "Nombre", "Full name", "Teacher", "Docente"}));
  EXPECT_EQ(teachers.find("abbreviation")->front(), "Abbreviation");

  // On sections the first heading names the grade; the headings of earlier versions follow the
  // language's own.
  const bulk::ShownNames sections = shown_names("sections", "id", {"es"});
  EXPECT_EQ(*sections.find("grade_name"), (std::vector<std::string>{"Grado", "Curso", "Year", "Grado", "Docente"}));
  EXPECT_EQ(sections.find("name"), nullptr);
  EXPECT_EQ(enum_text("cognitive_load", "high"), "Heavy");
}

TEST_F(CatalogRowsLogic, SkippedRowsIncludeThoseNeverChecked) {
  struct Case {
    std::size_t rows;
    bool header;
    std::int64_t unexamined;
  };
  for (const Case& c : std::vector<Case>{{0, false, 0}, {0, true, 0}, {500, false, 0}, {501, true, 0},
                                         {502, false, 2}, {502, true, 1}, {1500, false, 1000}})
    EXPECT_EQ(unexamined(c.rows, c.header), c.unexamined) << c.rows << " rows, header " << c.header;

  bulk::Check found;
  for (std::string_view status : {bulk::NEW, bulk::REPEATED, bulk::ERROR, bulk::NEW, bulk::REPEATED})
    found.rows.push_back(bulk::Row{.status = std::string(status)});
  EXPECT_EQ(skipped(found, 5, false), 3);
  EXPECT_EQ(skipped(found, 503, true), 5);

  EXPECT_EQ(paste_toast("teachers", 3, 0), (Toast{"3 teachers added", "OK"}));
  EXPECT_EQ(paste_toast("teachers", 1, 0), (Toast{"1 teacher added", "OK"}));
  EXPECT_EQ(paste_toast("teachers", 2, 1), (Toast{"2 teachers added, 1 row skipped", "WARN"}));
  EXPECT_EQ(paste_toast("teachers", 500, 2), (Toast{"500 teachers added, 2 rows skipped", "WARN"}));
}

TEST_F(CatalogRowsLogic, PasteSelectsTheShownRows) {
  const std::set<std::string> shown{"T4", "T5", "T7"};
  const auto in_roster = [&](const std::string& id) { return shown.count(id) > 0; };
  const std::vector<std::string> added{"T3", "T4", "T5", "T6", "T7"};
  EXPECT_EQ(paste_selection(added, true, in_roster), (std::vector<std::string>{"T4", "T5", "T7"}));
  EXPECT_EQ(paste_selection(added, false, in_roster), (std::vector<std::string>{"T4"}));
  EXPECT_TRUE(paste_selection({"T3", "T6"}, true, in_roster).empty());
  EXPECT_TRUE(paste_selection({}, false, in_roster).empty());
}

// A cascade keeps the split classes that name the entity only for their second group: the line
// under it names them as the screens do (section label, subject name, the id of what is unknown)
// and says what each then needs; the other modes and sheets say nothing of them.
TEST_F(CatalogRowsLogic, ACascadeNamesTheSplitClassesItKeeps) {
  core::SchoolData data;
  data.sections = {make_ref(core::Section{.id = "9A", .level = {}, .grade_name = "Ninth", .section = "A",
                                          .homeroom_id = "R1", .short_name = "9.º A"}),
                   make_ref(core::Section{.id = "9B", .level = {}, .grade_name = "Ninth", .section = "B", .homeroom_id = "R1"})};
  data.subjects = {make_ref(core::Subject{.id = "PE", .name = "Phys. ed.", .abbreviation = "PE"}),
                   make_ref(core::Subject{.id = "ART", .name = "", .abbreviation = ""})};
  data.lessons = {make_ref(core::Lesson{.id = "L1", .section_id = "9A", .subject_id = "PE", .teacher_id = "T1", .weekly_periods = 2}),
                  make_ref(core::Lesson{.id = "L2", .section_id = "9B", .subject_id = "ART", .teacher_id = "T1", .weekly_periods = 2})};
  const std::string one = kept_split_text(data, "teachers", {"L1"});
  EXPECT_EQ(one, "Kept 9.º A / Phys. ed.: needs a teacher.");
  EXPECT_EQ(kept_split_text(data, "teachers", {"L1", "L2", "L9"}), "3 kept 9.º A / Phys. ed., 9B / ART, L9: need teachers.");
  EXPECT_EQ(kept_split_text(data, "subjects", {"L2"}), "Kept 9B / ART: own subject.");
  EXPECT_EQ(kept_split_text(data, "rooms", {"L1"}), "");
  EXPECT_EQ(kept_split_text(data, "teachers", {}), "");
  EXPECT_EQ(outcome_text(4, 0, one), "4 deleted. Kept 9.º A / Phys. ed.: needs a teacher. None leaves.");
  EXPECT_EQ(outcome_text(4, 2), "4 deleted. 2 leave.");
  EXPECT_EQ(outcome_text(0, 1), "1 leaves.");
}

TEST_F(CatalogRowsLogic, DeleteQuestionLines) {
  // Nothing refers to it: the intro alone.
  EXPECT_EQ(delete_lines("Ana", "T1", {}, "Class plan", "Availability"),
            (std::vector<std::string>{"Delete Ana (T1)?"}));
  // A name that is its key is named once.
  EXPECT_EQ(delete_lines("6.B", "6.B", {}, "Class plan", "Availability"), (std::vector<std::string>{"Delete 6.B?"}));

  edits::Dependents found;
  found.lessons = {"L1", "L2"};
  found.changed = {"L5"};
  found.availability = 1;
  found.optional = {edits::Reference{.sheet = "subjects", .column = "", .owner = "MAT"}};
  for (const char* owner : {"C", "A", "C", "B"})
    found.blocking.push_back(edits::Reference{.sheet = "sections", .column = "", .required = true, .owner = owner});
  EXPECT_EQ(blocking_owners(found.blocking), "A, B, C");
  const std::vector<std::string> lines = delete_lines("Room 1", "R1", found, "Class plan", "Availability");
  EXPECT_EQ(lines, (std::vector<std::string>{"Delete Room 1 (R1)?", "3 classes in Class plan", "1 slot in Availability",
                                             "1 optional", "4 blocks: A, B, C"}));
  EXPECT_EQ(joined(lines).back(), 'C');
  // Placed lessons that leave the timetable come after the classes; none gives no line.
  EXPECT_EQ(delete_lines("Ana", "T1", found, "Class plan", "Availability", 4)[2], "4 placed");
  EXPECT_EQ(delete_lines("Ana", "T1", found, "Class plan", "Availability", 0).size(), lines.size());
  EXPECT_EQ(joined({"a", "b"}), "a\nb");

  // A nameless entity goes by its id; a section always does.
  EXPECT_EQ(display_name(make_ref(core::Teacher{.id = "T9", .name = "", .abbreviation = ""})), "T9");
  EXPECT_EQ(display_name(make_ref(core::Teacher{.id = "T9", .name = "Bo", .abbreviation = ""})), "Bo");
  EXPECT_EQ(display_name(make_ref(
                core::Section{.id = "1A", .level = {}, .grade_name = "", .section = "", .homeroom_id = ""})),
            "1A");
  // The name goes into one-line places (the question's title): its line breaks and tabs read as
  // blanks, and an emoji stays whole.
  EXPECT_EQ(display_name(make_ref(core::Teacher{.id = "T9", .name = "English\nLanguage", .abbreviation = ""})),
            "English Language");
  EXPECT_EQ(display_name(make_ref(core::Teacher{.id = "T9", .name = "Ana\r\n\tRu\u00edz \U0001F600", .abbreviation = ""})),
            "Ana  Ru\u00edz \U0001F600");
}

// Blocks count by the lesson before their last "#": an id that only starts like a deleted lesson's,
// or has no number, is not one of its blocks.
TEST_F(CatalogRowsLogic, PlacedBlocksOfTheDeletedLessons) {
  const auto at = [](const char* block) {
    core::Placement placement;
    placement.block_id = block;
    return make_ref(placement);
  };
  const std::vector<core::Ref<core::Placement>> placed{at("L1#1"), at("L1#2"), at("L10#1"), at("L2#1"),
                                                        at("L#3#1"),  at("L1")};
  struct Case {
    std::vector<std::string> lessons;
    std::int64_t count;
  };
  for (const Case& c : {Case{{}, 0}, Case{{"L1"}, 2}, Case{{"L1", "L2"}, 3}, Case{{"L#3"}, 1}, Case{{"L9"}, 0}})
    EXPECT_EQ(placed_blocks(placed, c.lessons), c.count) << ::testing::PrintToString(c.lessons);
}

// A finding that differs in any of its parts is another finding.
TEST_F(CatalogRowsLogic, SameDependentsComparesEveryPart) {
  edits::Dependents base;
  base.lessons = {"L1"};
  base.availability = 2;
  EXPECT_TRUE(same_dependents(base, base));
  std::vector<edits::Dependents> others(5, base);
  others[0].lessons.push_back("L2");
  others[1].changed = {"L3"};
  others[2].availability = 3;
  others[3].optional = {edits::Reference{.sheet = "subjects", .column = "teacher_id", .owner = "MAT"}};
  others[4].blocking = {edits::Reference{.sheet = "sections", .column = "homeroom_id", .required = true, .owner = "A"}};
  for (std::size_t i = 0; i < others.size(); ++i) EXPECT_FALSE(same_dependents(base, others[i])) << i;
}

TEST_F(CatalogRowsLogic, ModesAndCandidates) {
  using Modes = ui::dialogs::delete_entity::Modes;
  EXPECT_EQ(mode_texts({edits::REASSIGN, edits::CASCADE}, "teachers"),
            (Modes{{"reassign", "To another teacher"}, {"cascade", "Cascade"}}));
  EXPECT_EQ(mode_texts({edits::REASSIGN, edits::CLEAR}, "classrooms"),
            (Modes{{"reassign", "To another room"}, {"clear", "Clear"}}));
  EXPECT_EQ(mode_texts({edits::CASCADE}, "subjects"), (Modes{{"cascade", "Cascade"}}));

  // Every other entity in order; a shared name is told apart by the id.
  const std::vector<Entity> teachers{make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = ""}),
                                     make_ref(core::Teacher{.id = "T2", .name = "Ana", .abbreviation = ""}),
                                     make_ref(core::Teacher{.id = "T3", .name = "", .abbreviation = ""}),
                                     make_ref(core::Teacher{.id = "T4", .name = "Bo", .abbreviation = ""})};
  EXPECT_EQ(candidates(teachers, "T1"),
            (ui::dialogs::delete_entity::Candidates{{"T2", "Ana (T2)"}, {"T3", "T3"}, {"T4", "Bo"}}));
}

}  // namespace catalog_rows_logic_test
