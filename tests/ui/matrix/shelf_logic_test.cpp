// The shelf of unplaced blocks without its widgets: items, texts, filters and chip layout.
#include <gtest/gtest.h>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/matrix/shelf_logic.hpp"

namespace shelf_logic_test {

using namespace ui::matrix::shelf_logic;
using core::make_ref;
using core::i18n::t;
using core::i18n::tn;
using core::solver::Cause;
using core::timetable_view::ShelfEntry;

// Checks the shelf's logic as plain functions from data to data. Shelf entries are joined with the
// school's lessons, subjects, sections and teachers into items, and those items feed the filters,
// the search and the texts. The render plan then works from counts alone and says which chip goes
// in which row and column, or which message replaces them. The fixture sets English before each
// test because several expectations are literal sentences or translated strings. Its school holds
// broken references on purpose, so that joins can fail in different ways.
class MatrixShelfModel : public ::testing::Test {
 protected:
  void SetUp() override { core::i18n::set_language("en"); }

  static core::SchoolData school() {
    core::SchoolData d;
    d.teachers = {make_ref(core::Teacher{.id = "T1", .name = "Ana Pérez", .abbreviation = "APZ"}),
                  make_ref(core::Teacher{.id = "T2", .name = "Bruno", .abbreviation = "BRU"})};
    // The id MAT appears twice, and the item expected for L1#2 carries the name and colour of the
    // later one: the last duplicate wins.
    d.subjects = {make_ref(core::Subject{.id = "MAT", .name = "Old", .abbreviation = "MAT"}),
                  make_ref(core::Subject{.id = "MAT", .name = "Matemáticas", .abbreviation = "MAT", .color_hex = "#336699"}),
                  make_ref(core::Subject{.id = "ART", .name = "Arte", .abbreviation = "ART"})};
    d.sections = {make_ref(core::Section{.id = "S1", .level = core::Level::PRIMARY, .grade_name = "", .section = "",
                                         .homeroom_id = "", .short_name = "1.º A"}),
                  make_ref(core::Section{.id = "S2", .level = core::Level::PRIMARY, .grade_name = "", .section = "",
                                         .homeroom_id = ""})};
    const auto lesson = [](std::string id, std::string section, std::string subject, std::string teacher,
                           std::int64_t weekly, std::int64_t length) {
      return make_ref(core::Lesson{.id = id, .section_id = section, .subject_id = subject, .teacher_id = teacher,
                                   .weekly_periods = weekly, .block_length = length});
    };
    // L1 has two weekly periods in blocks of one, hence a block L1#2, while L2 fits its two
    // periods in one block of length 2. L3 to L7 each have a reference that names no teacher,
    // section or subject of this school.
    d.lessons = {lesson("L1", "S1", "MAT", "T1", 2, 1), lesson("L2", "S2", "ART", "T2", 2, 2),
                 lesson("L3", "S1", "ART", "*", 1, 1),  lesson("L4", "S9", "ART", "T1", 1, 1),
                 lesson("L5", "S1", "GEO", "T1", 1, 1), lesson("L6", "S1", "MAT", "T9", 1, 1),
                 lesson("L7", "S2", "MAT", "", 1, 1)};
    return d;
  }
};

TEST_F(MatrixShelfModel, ItemsOfTheEntriesThatJoin) {
  const std::vector<Cause> causes{{"teacher_busy", "Ana Pérez", 3, 10}};
  const std::vector<Cause> none{{"no_teacher", "", 0, 0}};
  const std::vector<ShelfEntry> entries{
      {"L2#1", 0, causes}, {"L3#1", 0, none},  // the any-teacher id
      {"L1#2", 1, {}},     {"L9#1", 1, {}},    // unknown block
      {"L5#1", 2, {}},                        // unknown subject
      {"L6#1", 2, none},                      // unknown teacher
      {"L7#1", 0, none},                      // no teacher at all
      {"L4#1", 3, {}},                        // unknown section
  };
  const auto items = shelf_items(school(), entries);
  // Of eight entries, L9#1 has no lesson and L5#1 no subject, so both are dropped; the other six
  // keep the order of the entries. A missing teacher or section does not drop a block.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0], (ShelfItem{"L2#1", "S2", "ART", "Arte", std::nullopt, "T2", "Bruno", "BRU", 2, 0, causes, "S2"}));
  EXPECT_EQ(items[2], (ShelfItem{"L1#2", "S1", "MAT", "Matemáticas", "#336699", "T1", "Ana Pérez", "APZ", 1, 1, {},
                                 "1.º A"}));
  // A block without a teacher is on the shelf, named so, with the solver's cause.
  const std::string no_teacher = t("matrix.shelf.no_teacher");
  EXPECT_EQ(items[1], (ShelfItem{"L3#1", "S1", "ART", "Arte", std::nullopt, "", no_teacher, no_teacher, 1, 0, none,
                                 "1.º A"}));
  EXPECT_EQ(items[3].block_id, "L6#1");
  // The unknown id T9 is cleared rather than kept, so this block falls under the same filter
  // choice as those that never had a teacher.
  EXPECT_EQ(items[3].teacher_id, "");
  EXPECT_EQ(items[4].block_id, "L7#1");
  EXPECT_EQ(chip_detail(items[4]), t("matrix.shelf.chip_periods_one", {{"teacher", no_teacher}, {"count", 1}}));
  EXPECT_EQ(items[5].block_id, "L4#1");
  // An unknown section still leaves its id to show as the label.
  EXPECT_EQ(items[5].section_label, "S9");
  // The teacher filter lists them once, apart from every teacher.
  EXPECT_EQ(filter_options(items).teachers,
            (ui::widgets::ChoiceOptions{{"T1", "Ana Pérez"}, {"T2", "Bruno"}, {"", no_teacher}}));
  // L3#1, L6#1 and L7#1. Asking for blocks without a teacher must stay distinct from leaving the
  // teacher filter unset, which lets every item through.
  EXPECT_EQ(visible_items(items, {.teacher = ""}).size(), 3u);
  EXPECT_TRUE(shelf_items(school(), {}).empty());
}

TEST_F(MatrixShelfModel, CauseTexts) {
  ShelfItem item{"L2#1", "S2", "ART", "Arte", std::nullopt, "T2", "Bruno", "BRU", 2};
  item.causes = {{"teacher_busy", "Bruno", 3, 10}, {"no_slot", "", 0, 0}};
  struct Case {
    std::int64_t targets;
    const char* key;
  };
  // Zero takes the plural wording, like two; only one has its own form.
  for (const Case c : {Case{0, "matrix.shelf.targets_other"}, Case{1, "matrix.shelf.targets_one"},
                       Case{2, "matrix.shelf.targets_other"}}) {
    item.targets = c.targets;
    // Named by section and subject, never by the block's id.
    EXPECT_EQ(cause_text(item), "S2 · Arte: teacher Bruno is busy at 3 of 10 possible starts.\n"
                                "S2 · Arte: the school day has no period where this lesson can start.\n" +
                                    t(c.key, {{"count", c.targets}}));
  }
  item.causes.clear();
  item.targets = 1;
  EXPECT_EQ(cause_text(item), tn("matrix.shelf.targets", 1));
  // With no causes the count stands alone, without a leading line break.
  EXPECT_EQ(cause_text(item).find('\n'), std::string::npos);
  EXPECT_NE(tn("matrix.shelf.targets", 1), tn("matrix.shelf.targets", 2));
}

TEST_F(MatrixShelfModel, FiltersAndSearch) {
  const std::vector<ShelfItem> items{
      {"L1#1", "S1", "MAT", "Matemáticas", std::nullopt, "T1", "Ana Pérez", "APZ", 1, 0, {}, "1.º A"},
      {"L2#1", "S2", "ART", "Arte", std::nullopt, "T2", "Bruno", "BRU", 2, 0, {}, "S2"},
      {"L3#1", "S1", "ART", "Arte", std::nullopt, "T1", "Ana Pérez", "APZ", 1, 0, {}, "1.º A"},
  };
  struct Case {
    Filters filters;
    std::vector<std::string> blocks;
  };
  // The search is trimmed, ignores case (accented letters too) and looks for one substring in the
  // label, subject name and teacher name joined by spaces. A blank search matches everything, and
  // the filters and the search must all hold at once.
  const Case cases[] = {
      {{}, {"L1#1", "L2#1", "L3#1"}},
      {{.search = " MAT "}, {"L1#1"}},
      {{.search = "   "}, {"L1#1", "L2#1", "L3#1"}},
      {{.search = "1.º a ar"}, {"L3#1"}},  // across the space after the section label
      {{.search = "PÉREZ"}, {"L1#1", "L3#1"}},
      {{.search = "apz"}, {}},   // the abbreviation is not searched
      {{.search = "L2#1"}, {}},  // nor the block id
      {{.search = "s2"}, {"L2#1"}},
      {{.grade = "S1"}, {"L1#1", "L3#1"}},
      {{.grade = "S1", .subject = "ART"}, {"L3#1"}},
      {{.grade = "S2", .teacher = "T1"}, {}},
      {{.teacher = "T1", .search = "arte"}, {"L3#1"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> blocks;
    for (const auto& item : visible_items(items, c.filters)) blocks.push_back(item.block_id);
    EXPECT_EQ(blocks, c.blocks) << c.filters.grade << "/" << c.filters.subject << "/" << c.filters.teacher << "/"
                                << c.filters.search;
  }
}

TEST_F(MatrixShelfModel, FilterOptionsAndWidths) {
  const std::vector<ShelfItem> items{
      {"a#1", "S2", "Z", "Arte", std::nullopt, "T2", "bea", "B", 1, 0, {}, ""},
      {"b#1", "S1", "M", "Música", std::nullopt, "T1", "Ana", "A", 1, 0, {}, "1A"},
      {"c#1", "S2", "A", "Arte", std::nullopt, "T3", "Ana", "A", 1, 0, {}, ""},
      {"d#1", "S1", "M", "Música", std::nullopt, "T1", "Ana", "A", 1, 0, {}, "1A"},
  };
  const auto o = filter_options(items);
  using Opts = ui::widgets::ChoiceOptions;
  // Repeated ids give one choice, and choices are ordered by label: S1 comes first as 1A although
  // S2 was met first. An item without a label falls back to its section id.
  EXPECT_EQ(o.grades, (Opts{{"S1", "1A"}, {"S2", "S2"}}));
  EXPECT_EQ(o.subjects, (Opts{{"Z", "Arte"}, {"A", "Arte"}, {"M", "Música"}}));  // equal names: first met first
  EXPECT_EQ(o.teachers, (Opts{{"T1", "Ana"}, {"T3", "Ana"}, {"T2", "bea"}}));    // capitals first

  // Capitals twice as wide as the rest, "0" included: the widest label in pixels sets the room, at
  // most MAX_FILTER_CHARS widths of "0" (32 pixels), but the first label, the filter's "every …",
  // always whole.
  const auto measure = [](std::string_view text) {
    int width = 0;
    for (const char32_t c : core::text::decode(text)) width += (c >= U'A' && c <= U'Z') || c == U'0' ? 2 : 1;
    return width;
  };
  const std::string forty(40, 'a');
  // One capital at 2 and twenty other characters at 1 make 22.
  EXPECT_EQ(filter_room({{"*", "Todas las asignaturas"}, {"x", "ab"}}, measure), 22);
  // Both labels have 11 characters, but ten capitals and a space measure 21 against 12, so
  // counting characters would not find the wider one.
  EXPECT_EQ(filter_room({{"*", "ALL CLASSES"}, {"x", "All classes"}}, measure), 21);
  EXPECT_EQ(filter_room({{"*", "All"}, {"x", forty}}, measure), 32);  // a class or subject cut
  EXPECT_EQ(filter_room({{"*", forty}, {"x", "ab"}}, measure), 40);   // the filter's own state never
  EXPECT_EQ(filter_room({}, measure), 0);
}

TEST_F(MatrixShelfModel, ChipTexts) {
  ShelfItem item{"L1#1", "S1", "MAT", "Matemáticas", std::nullopt, "T1", "Ana", "APZ", 1, 0, {}, ""};
  // The item has no section label, so the title falls back to the section id.
  EXPECT_EQ(chip_title(item), t("matrix.shelf.chip_title", {{"section", "S1"}, {"subject", "Matemáticas"}, {"periods", 1}}));
  EXPECT_EQ(chip_detail(item), t("matrix.shelf.chip_periods_one", {{"teacher", "APZ"}, {"count", 1}}));
  item.duration = 2;
  // A block of two periods switches to the wording for doubles, which takes no count.
  EXPECT_EQ(chip_detail(item), t("matrix.shelf.chip_double", {{"teacher", "APZ"}}));
}

TEST_F(MatrixShelfModel, RenderPlans) {
  // Messages when nothing is visible.
  EXPECT_EQ(render_plan(0, 0, Held::UNPLACED, 2).message_key, "matrix.shelf.empty");
  EXPECT_EQ(render_plan(0, 0, Held::UNKNOWN, 2).message_key, "matrix.empty_errors");
  EXPECT_EQ(render_plan(0, 0, Held::NOTHING, 2).message_key, "matrix.shelf.nothing");
  // Blocks that cannot be listed are not counted as none.
  EXPECT_EQ(title(0, Held::UNKNOWN), t("matrix.shelf.title", {{"count", t("format.empty")}}));
  EXPECT_EQ(title(3, Held::UNPLACED), t("matrix.shelf.title", {{"count", 3}}));
  // Once blocks exist but the filters hide them all, the message is about the filters, whatever
  // the held state says.
  EXPECT_EQ(render_plan(4, 0, Held::UNKNOWN, 2).message_key, "matrix.shelf.no_match");
  EXPECT_TRUE(render_plan(4, 0, Held::UNPLACED, 2).chips.empty());

  const auto five = render_plan(5, 5, Held::UNPLACED, 2);
  EXPECT_FALSE(five.message_key);
  // Chips fill a column from top to bottom before the next one starts: with two rows, chip 3 lands
  // in row 3 % 2 = 1 and column 3 / 2 = 1.
  EXPECT_EQ(five.chips, (std::vector<ChipCell>{{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 2}}));
  EXPECT_EQ(five.hidden, 0u);
  const auto one_row = render_plan(5, 5, Held::UNPLACED, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(one_row.chips[static_cast<std::size_t>(i)], (ChipCell{static_cast<std::size_t>(i), 0, i}));
  // Zero or negative rows count as one.
  EXPECT_EQ(render_plan(5, 5, Held::UNPLACED, 0).chips, one_row.chips);
  EXPECT_EQ(render_plan(5, 5, Held::UNPLACED, -3).chips, one_row.chips);

  struct Case {
    std::size_t visible;
    int rows;
    std::size_t chips, hidden;
    int note_column;
  };
  // At most 60 chips are drawn. The hidden count is taken from the visible blocks, not the total
  // of 100: 75 - 60 = 15. The note takes the first column after the chips, 60 / 2 = 30 with two
  // rows and 60 with one.
  const Case cases[] = {{60, 2, 60, 0, 30}, {61, 2, 60, 1, 30}, {75, 2, 60, 15, 30}, {75, 1, 60, 15, 60}};
  for (const auto& c : cases) {
    const auto plan = render_plan(100, c.visible, Held::UNPLACED, c.rows);
    EXPECT_EQ(plan.chips.size(), c.chips) << c.visible;
    EXPECT_EQ(plan.hidden, c.hidden) << c.visible;
    if (c.hidden) {
      EXPECT_EQ(plan.note_column, c.note_column) << c.visible;
    }
    // Chip 59 closes the grid at row 59 % 2 = 1, column 29, or at column 59 when there is a single
    // row.
    EXPECT_EQ(plan.chips.back(), (ChipCell{59, c.rows == 2 ? 1 : 0, c.rows == 2 ? 29 : 59}));
  }
  EXPECT_EQ(render_plan(75, 75, Held::UNPLACED, 2).chips[30], (ChipCell{30, 0, 15}));
}

TEST_F(MatrixShelfModel, WheelSteps) {
  struct Case {
    int delta, steps;
  };
  // A step needs a full 120 of delta and has the opposite sign. Division cuts toward zero, so -119
  // gives no step; rounding down would make small movements scroll in one direction only.
  for (const Case c : {Case{120, -1}, Case{-240, 2}, Case{60, 0}, Case{-60, 0}, Case{-119, 0}, Case{360, -3}})
    EXPECT_EQ(wheel_steps(c.delta), c.steps) << c.delta;
}

}  // namespace shelf_logic_test
