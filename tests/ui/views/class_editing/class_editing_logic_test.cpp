// The class editor's decisions without a display, over small schools built here and a key-echo
// catalogue: every text renders as its key followed by its parameters (sorted by name), so the
// tests read which key a text comes from and with what.
#include "ui/views/class_editing/class_editing_logic.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/core/school_fixtures.hpp"
#include "tests/core/workbook_fixture.hpp"
#include "tests/support/support.hpp"

// A named namespace: the test programs join translation units in batches.
namespace class_editing_logic_test {

namespace ce = ui::views::class_editing;
namespace plan = core::class_plan;
namespace ag = ui::widgets::availability_grid;
using core::entity_week::Occupant;
using plan::SchoolClass;

// The shipped English catalogue with every text replaced by "key p1={p1} p2={p2}" (a separator
// keeps its own text), naming the parameters a text may use whether the English one does or not.
class ClassEditingLogic : public ::testing::Test {
 protected:
  // Builds the echo catalogue in the temporary folder and makes it the active one. A text that
  // uses name, load and contract under classes.teacher_load becomes "classes.teacher_load
  // contract={contract} load={load} name={name}", and the lookup then fills the braces as usual.
  void SetUp() override {
    const auto en = nlohmann::ordered_json::parse(test_support::read_file(std::string(PELANTRO_SOURCE_DIR) + "/i18n/en.json"));
    nlohmann::ordered_json echo = nlohmann::ordered_json::object();
    const std::regex field(R"(\{(\w+)\})");
    for (const auto& [key, value] : core::i18n::flatten(en)) {
      // Entries that are not strings cannot be echoed, and the _meta block describes the language
      // rather than a text, so its name is set by hand further down.
      if (!value.is_string() || key.rfind("_meta", 0) == 0) continue;
      const std::string text = value.get<std::string>();
      // A set gives the parameters in alphabetical order and keeps a repeated one once, which is
      // the order the expected strings in the tests rely on.
      std::set<std::string> names;
      for (auto it = std::sregex_iterator(text.begin(), text.end(), field); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
      // A counted form always has its count; a load tooltip always both differences to the contract.
      if (key.ends_with("_one") || key.ends_with("_other")) names.insert("count");
      if (key.rfind("classes.load_tip_", 0) == 0 && names.count("contract")) names.insert({"over", "left"});
      // Separators keep their text, so that joined lists read as lists.
      std::string out = key.size() >= 9 && key.compare(key.size() - 9, 9, "separator") == 0 ? text : key;
      for (const std::string& name : names) out += " " + name + "={" + name + "}";
      // Rebuilds the nesting from the dotted key. For "classes.day.mon" the loop steps into
      // "classes" and then "day", creating each object on first use, and leaves start at "mon" for
      // the assignment after it.
      nlohmann::ordered_json* node = &echo;
      std::size_t start = 0;
      for (std::size_t dot = key.find('.'); dot != std::string::npos; start = dot + 1, dot = key.find('.', start))
        node = &(*node)[key.substr(start, dot - start)];
      (*node)[key.substr(start)] = out;
    }
    echo["_meta"]["language_name"] = "Echo";
    // The file has to exist before the catalogue is pointed at this folder and English is chosen
    // from it.
    test_support::write_file(dir.path() / "en.json", echo.dump(2));
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
  }
  void TearDown() override {
    // The catalogue is shared by the whole process, so it goes back to the shipped texts; tests
    // that run later would otherwise read echoed keys.
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
  }
  // Lives until the fixture is destroyed, which is after TearDown has pointed the catalogue away
  // from it.
  test_support::TempDir dir;
};

// Builds a class the way the plan would hold it, with periods as the weekly total and doubles as
// the number of two-period blocks in it. Five periods with one double leave three singles and set
// both row fields; four with two doubles set doubles_row alone; four with none set singles_row
// alone.
SchoolClass whole(std::string section, std::string subject, std::string row, std::int64_t periods,
                  std::int64_t doubles = 0, std::string teacher = "T1", std::optional<std::string> room = std::nullopt) {
  SchoolClass item{.section_id = std::move(section), .subject_id = std::move(subject), .teacher_id = std::move(teacher),
                   .room_id = std::move(room), .periods = periods, .doubles = doubles};
  if (doubles > 0) item.doubles_row = row;
  if (periods - 2 * doubles > 0) item.singles_row = row;
  item.first_row = row;
  return item;
}

// The same class as one group of a split lesson. Both groups of a lesson share the row id and
// differ in the group number, which is how the tests below tell them apart.
SchoolClass group(std::string section, std::string subject, std::string row, int which, std::int64_t periods) {
  SchoolClass item = whole(std::move(section), std::move(subject), std::move(row), periods);
  item.group = which;
  return item;
}

// Makes a screen row that maps each section to its classes. The subject stays MAT whatever the
// classes hold, and a section given twice keeps its later list.
ce::ClassRow row_of(std::string key, std::vector<std::pair<std::string, std::vector<SchoolClass>>> entries) {
  ce::ClassRow row{.key = std::move(key), .label = "", .subject_id = "MAT"};
  for (auto& [section, list] : entries) row.plan_classes.insert_or_assign(section, list);
  return row;
}

// Mon to Fri; a break between the first and the second teaching period.
core::SchoolData week_school() {
  using namespace fixtures;
  core::SchoolData data;
  data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  data.periods = {period("P1", 1), period("BR", 2, true), period("P2", 3), period("P3", 4), period("P4", 5),
                  period("P5", 6)};
  data.teachers = {make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN"}),
                   make_ref(core::Teacher{.id = "T2", .name = "Luis", .abbreviation = "LU"})};
  data.subjects = {subject("MAT"), subject("LEN")};
  // LAB has an empty abbreviation on purpose: labels that want the short form have to fall back on
  // the id.
  data.rooms = {room("R1"), make_ref(core::Room{.id = "LAB", .name = "Lab", .abbreviation = ""})};
  data.sections = {section("1A", core::Level::PRIMARY, "R1"), section("1B", core::Level::PRIMARY, "R1")};
  // L1 has four single periods, of which three are placed below. L2 has two periods in blocks of
  // two, so its one block L2#1 covers two periods.
  data.lessons = {make_ref(lesson("L1", "1A", "MAT", "T1", 4)), make_ref(lesson("L2", "1A", "LEN", "T2", 2, 2)),
                  make_ref(lesson("L3", "1B", "MAT", "T1", 1))};
  const auto place = [](std::string block, std::string day, std::string period) {
    return make_ref(core::Placement{.block_id = std::move(block), .day = std::move(day), .period_id = std::move(period),
                                    .room_id = "R1"});
  };
  // The blocks of L1 are out of week order: #1 stands on Tuesday, #2 on Monday P4 and #3 on Monday
  // P2. A text that lists them by block number instead of by slot would show it.
  data.placements = {place("L1#1", "tue", "P1"), place("L1#2", "mon", "P4"), place("L1#3", "mon", "P2"),
                     place("L2#1", "wed", "P2"), place("L3#1", "thu", "P5")};
  return data;
}

// Fills in what the week functions are tested on: block, lesson, group and length. The length is
// carried by the number of period ids, whose values do not matter here.
Occupant occupant(std::string block, std::string lesson, int group_no = 0, std::size_t length = 1) {
  return Occupant{.block_id = std::move(block), .lesson_id = std::move(lesson), .day = "", .period_id = "",
                  .period_ids = std::vector<std::string>(length, "P"), .subject_id = "", .section_id = "",
                  .teacher_id = "", .room_id = "", .group = group_no, .group_label = ""};
}

// The state comes from the load after adding the new periods, set against the contract. Each case
// checks the list label, the tooltip and the short text together, as all three change with it.
TEST_F(ClassEditingLogic, TeacherOptionsCompareTheLoadWithTheContract) {
  const core::catalog_stats::Counts load{{"T1", 18}, {"T2", 1}};
  const core::Teacher contract20{.id = "T1", .name = "Ana", .abbreviation = "", .contract_hours = 20};
  const core::Teacher free{.id = "T2", .name = "Luis", .abbreviation = ""};
  // A contract of zero hours is a contract, unlike a missing one: zero load already fills it.
  const core::Teacher zero{.id = "T3", .name = "Eva", .abbreviation = "", .contract_hours = 0};
  struct Case {
    const core::Teacher* teacher;
    std::int64_t added;
    const char* state;
    const char* label;
    const char* tip;
    const char* short_text;
  };
  // With a contract of 20 and a load of 18, adding 2 gives 20 and "full", adding 3 gives 21 and
  // "over", and adding nothing leaves 2 hours and no state. The teacher without a contract never
  // gets a state here, and his short text is the bare name.
  const Case cases[] = {
      {&contract20, 2, "full", "classes.teacher_load_to_full after=20 contract=20 load=18 name=Ana",
       "classes.load_tip_to_full after=20 contract=20 left=0 load=18 over=0", "classes.teacher_short contract=20 load=20 name=Ana"},
      {&contract20, 3, "over", "classes.teacher_load_to after=21 contract=20 load=18 name=Ana",
       "classes.load_tip_to_over after=21 contract=20 left=-1 load=18 over=1", "classes.teacher_short contract=20 load=21 name=Ana"},
      {&contract20, 0, "", "classes.teacher_load contract=20 load=18 name=Ana",
       "classes.load_tip_left contract=20 left=2 load=18 over=-2", "classes.teacher_short contract=20 load=18 name=Ana"},
      {&free, 0, "", "classes.teacher_load_free_one count=1 name=Luis", "classes.load_tip_free_one count=1", "Luis"},
      {&free, 4, "", "classes.teacher_load_to_free_other count=5 load=1 name=Luis", "classes.load_tip_to_free after=5 load=1", "Luis"},
      {&zero, 0, "full", "classes.teacher_load_full contract=0 load=0 name=Eva",
       "classes.load_tip_full contract=0 left=0 load=0 over=0", "classes.teacher_short contract=0 load=0 name=Eva"},
  };
  for (const Case& c : cases) {
    const ce::PickOption option = ce::teacher_option(*c.teacher, load, c.added);
    EXPECT_EQ(option.value, c.teacher->id);
    EXPECT_EQ(option.state, c.state) << c.label;
    EXPECT_EQ(option.label, c.label);
    EXPECT_EQ(option.tip, c.tip) << c.label;
    EXPECT_EQ(option.short_text, c.short_text) << c.label;
  }
  // The legend explains the two coloured states; the empty state has no entry.
  EXPECT_EQ(ce::load_legend(), (ui::views::pick_list::Legend{{"full", "classes.legend_full"}, {"over", "classes.legend_over"}}));
}

// The link has one text, an enabled flag and a tooltip for each situation. Several targets or a
// mixed class disable it, a class that is already split turns it into an edit link, and one plain
// class leaves it open for splitting.
TEST_F(ClassEditingLogic, SplitLinkStates) {
  const SchoolClass single = whole("1A", "MAT", "L1", 4);
  const SchoolClass mixed = [] {
    // Five periods with one double leave three singles, so the helper puts both shapes on L1;
    // moving the doubles to another row is what makes the class mixed.
    SchoolClass c = whole("1A", "MAT", "L1", 5, 1);
    c.doubles_row = "L9";  // a singles row and a doubles row
    return c;
  }();
  const SchoolClass split = group("1A", "MAT", "L1", plan::GROUP_1, 2);
  struct Case {
    std::vector<SchoolClass> targets;
    ce::SplitState expected;
  };
  const Case cases[] = {
      {{single, single}, {"classes.split", false, "split.one_grade_tip"}},
      {{split}, {"split.edit_link", true, "split.edit_link_tip"}},
      {{mixed}, {"classes.split", false, "split.mixed_tip"}},
      {{single}, {"classes.split", true, "split.link_tip"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ce::split_state(c.targets), c.expected) << c.expected.tip;
}

// Words are compared without regard to case, and the last word of either label is never dropped,
// so a label cannot shrink to nothing.
TEST_F(ClassEditingLogic, ApartDropsTheLeadingWordsBothLabelsShare) {
  struct Case {
    std::string label, other, expected;
  };
  // "A B" beside "A B" may lose only its first word and reads "B". "Boys B" beside "Boys" loses
  // none, because the other label has just one word. A no-break space separates words too, sharp s
  // matches SS, and a label of blanks comes back as it was.
  const Case table[] = {
      {"Group B", "group a", "B"},
      {"A B C", "A B D", "C"},
      {"A B", "A B", "B"},
      {"Boys B", "Boys", "Boys B"},
      {"G2", "G1", "G2"},
      {"  \u00A0 ", "Group A", "  \u00A0 "},
      {"\u00A0A\u00A0B", "a c", "B"},
      {"Stra\u00DFe  Nord", "STRASSE S\u00FCd", "Nord"},
  };
  for (const Case& c : table) EXPECT_EQ(ce::_apart(c.label, c.other), c.expected) << c.label << " / " << c.other;
}

// A screen's centre shows the classes of the selected ids that its own sheet holds: an id gone
// from the sheet, or one of another sheet's records, is left out.
TEST_F(ClassEditingLogic, ClassEntitiesAreTheSelectedIdsOfTheScreensSheet) {
  namespace edits = core::catalog_edits;
  using Strings = std::vector<std::string>;
  const core::SchoolData data = week_school();
  struct Case {
    std::string_view sheet;
    Strings selected, expected;
  };
  // The result follows the order of the selection, not that of the sheet: LAB comes before R1, and
  // 1B before 1A. The lessons sheet gives an empty list even for a lesson id that exists.
  const std::vector<Case> cases{
      {edits::ROOMS, {"gone", "LAB", "1A", "R1"}, {"LAB", "R1"}},
      {edits::SUBJECTS, {"LEN", "T1", "MAT"}, {"LEN", "MAT"}},
      {edits::TEACHERS, {"T2", "MAT", "T1"}, {"T2", "T1"}},
      {edits::SECTIONS, {"1B", "R1", "1A", "1C"}, {"1B", "1A"}},
      {edits::SECTIONS, {}, {}},
      {edits::LESSONS, {"L1", "1A"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ce::class_entities(&data, c.sheet, c.selected), c.expected) << c.sheet;
  // Without a school loaded the answer is an empty list, whatever is selected.
  EXPECT_EQ(ce::class_entities(nullptr, edits::SECTIONS, {"1A"}), Strings{});
}

// The function returns either the classes to act on or the text that says why there are none, so
// the tests pick the variant's alternative they expect; the wrong one would throw.
TEST_F(ClassEditingLogic, TargetsOfTheFocusedRow) {
  const core::SchoolData data = week_school();
  // b1 and b2 are both classes of 1B, which makes a row holding them ambiguous for that section.
  const SchoolClass a = whole("1A", "MAT", "L1", 4), b1 = whole("1B", "MAT", "L3", 1), b2 = whole("1B", "MAT", "L7", 2);
  const SchoolClass c = whole("1C", "MAT", "L8", 3);
  // The last row has an empty key and a class in it. An empty focus must still count as no row, or
  // this one would be found.
  const std::vector<ce::ClassRow> rows{row_of("empty", {}), row_of("two", {{"1A", {a}}, {"1B", {b1, b2}}}),
                                       row_of("three", {{"1B", {b1}}, {"1A", {a}}, {"1C", {c}}}), row_of("", {{"1A", {a}}})};
  // Stands for the screen's own explanation of an empty row. It is used when the focused row
  // exists but holds no class; an empty function gives the general text instead.
  const auto unticked = [] { return std::string("screen's own"); };
  EXPECT_EQ(std::get<std::string>(ce::class_targets(&data, rows, std::nullopt, unticked)), "classes.select_row");
  EXPECT_EQ(std::get<std::string>(ce::class_targets(&data, rows, std::string(), unticked)), "classes.select_row");
  EXPECT_EQ(std::get<std::string>(ce::class_targets(&data, rows, std::string("gone"), unticked)), "classes.select_row");
  EXPECT_EQ(std::get<std::string>(ce::class_targets(&data, rows, std::string("empty"), unticked)), "screen's own");
  EXPECT_EQ(std::get<std::string>(ce::class_targets(&data, rows, std::string("empty"), {})), "classes.mark_to_add");
  EXPECT_EQ(std::get<std::string>(ce::class_targets(&data, rows, std::string("two"), unticked)),
            "classes.several_classes grade=1B");
  // Targets come in the order in which the row lists its sections, here 1B, 1A, 1C, not sorted by
  // id.
  EXPECT_EQ(std::get<std::vector<SchoolClass>>(ce::class_targets(&data, rows, std::string("three"), unticked)),
            (std::vector<SchoolClass>{b1, a, c}));
  // Checks the lookup itself: the empty key finds nothing although a row carries it.
  EXPECT_FALSE(ce::class_row(rows, std::string()));
  EXPECT_FALSE(ce::class_row(rows, std::nullopt));
}

TEST_F(ClassEditingLogic, PartnerRowsAndLabels) {
  core::SchoolData data = week_school();
  // A split lesson whose groups take different subjects, with labels that share a first word apart
  // from its case. This gives the pair labels below something to shorten.
  core::Lesson split = fixtures::lesson("L5", "1A", "MAT", "T1", 2);
  split.is_split = true;
  split.aux_subject_id = "LEN";
  split.group_1_label = "Group A";
  split.group_2_label = "group B";
  data.lessons.push_back(core::make_ref(split));
  const SchoolClass g1 = group("1A", "MAT", "L5", plan::GROUP_1, 2), g2 = group("1A", "LEN", "L5", plan::GROUP_2, 2);
  // The row "again" also holds group 2 of L5, after r2 and under another section. The partner of
  // r1 is still r2.
  const std::vector<ce::ClassRow> rows{row_of("r1", {{"1A", {g1}}}), row_of("r2", {{"1A", {g2}}}),
                                       row_of("again", {{"1B", {g2}}}), row_of("whole", {{"1A", {whole("1A", "MAT", "L1", 4)}}})};
  EXPECT_EQ(ce::partner_of(rows, std::string("r1")), "r2");
  EXPECT_EQ(ce::partner_of(rows, std::string("r2")), "r1");
  EXPECT_EQ(ce::partner_of(rows, std::string("whole")), std::nullopt);
  // A row is not its own partner, so with the other group's row absent there is none.
  EXPECT_EQ(ce::partner_of({rows[0]}, std::string("r1")), std::nullopt);

  // The label names the class's own group in full and its partner's by the part that differs:
  // "group B" beside "Group A" is cut to "B". Seen from group 2, the roles turn round.
  EXPECT_EQ(ce::class_label(&data, g1, 1),
            "classes.pair label=classes.qualified detail=Group A subject=MAT pair=classes.paired_with group=B subject=LEN");
  EXPECT_EQ(ce::class_label(&data, g2, 1),
            "classes.pair label=classes.qualified detail=group B subject=LEN pair=classes.paired_with group=A subject=MAT");
  // Alone in its section: the subject's name, a room of its own or not; with a sibling, its shape
  // and the room's abbreviation, or its id when the abbreviation is empty.
  EXPECT_EQ(ce::class_label(&data, whole("1A", "MAT", "L1", 4, 0, "T1", "LAB"), 1), "MAT");
  EXPECT_EQ(ce::class_label(&data, whole("1A", "MAT", "L1", 4, 0, "T1", "LAB"), 2),
            "classes.qualified detail=classes.qualified detail=LAB subject=classes.singles_other count=4 subject=MAT");
  // A subject missing from the catalogue reads as its id. Three periods with one double come out
  // as one double and one single.
  EXPECT_EQ(ce::class_label(&data, whole("1A", "XYZ", "L1", 3, 1), 2),
            "classes.qualified detail=classes.mixed_text doubles=classes.doubles_count_one count=1 "
            "singles=classes.singles_one count=1 subject=XYZ");
}

// The panel's content is worked out from one or several classes. A value they share is shown as
// such; a value that differs is left open and listed class by class under its name in several.
TEST_F(ClassEditingLogic, DetailOfTheFocusedClasses) {
  const core::SchoolData data = week_school();
  const SchoolClass a = whole("1A", "MAT", "L1", 4, 0, "T1", std::string());
  const SchoolClass b = whole("1B", "MAT", "L3", 4, 0, "T1", std::nullopt);
  // One target: its own values and no listing; "" as its room is the usual room.
  ui::views::class_panel::Detail one = ce::class_detail(data, "Title", {a}, {.other_value = std::string("T1")});
  EXPECT_EQ(one.title, "Title");
  EXPECT_EQ(one.periods, 4);
  EXPECT_EQ(one.form, "singles");
  EXPECT_EQ(one.summary, "classes.singles_other count=4");
  EXPECT_EQ(one.room_value, std::string(ce::ROOM_DEFAULT));
  EXPECT_EQ(one.other_value, std::string("T1"));
  EXPECT_TRUE(one.several.empty());
  EXPECT_EQ(one.forms, ui::views::class_panel::FORMS);
  // The default entry comes first, followed by the two rooms of the school.
  ASSERT_EQ(one.rooms.size(), 3u);
  // The default names the room it stands for, since a single class in 1A has a known homeroom.
  EXPECT_EQ(one.rooms[0], (std::pair<ui::views::pick_list::Value, std::string>{"__default__", "classes.room_base room=Room R1"}));
  EXPECT_EQ(one.room_tip, "classes.room_base_tip");
  // "" and no room are one usual room: not several rooms.
  ui::views::class_panel::Detail same = ce::class_detail(data, "T", {a, b});
  EXPECT_EQ(same.room_value, std::string(ce::ROOM_DEFAULT));
  EXPECT_TRUE(same.several.empty());
  // With classes of two sections the default entry names no room and only says that each keeps its
  // usual one.
  EXPECT_EQ(same.rooms[0].second, "classes.room_default_many");
  EXPECT_EQ(same.split_tip, "split.one_grade_tip");

  // Differs from the first class in periods, teacher and room. The next one is in 1A again and has
  // no teacher, so the listing meets a named teacher, the any-teacher mark and an empty teacher.
  SchoolClass c = whole("1B", "MAT", "L3", 3, 0, std::string(core::ANY_TEACHER), "LAB");
  SchoolClass d = whole("1A", "MAT", "L1", 3, 0, "", std::nullopt);
  ui::views::class_panel::Detail differ = ce::class_detail(data, "T", {a, c, d});
  // Without a common number of periods there is neither a value nor a summary to show.
  EXPECT_EQ(differ.periods, std::nullopt);
  EXPECT_EQ(differ.summary, "");
  EXPECT_EQ(differ.room_value, std::string(ui::views::class_panel::SEVERAL));
  // One note per class in the order of the targets. Section 1A appears twice because its two
  // classes are not merged.
  EXPECT_EQ(differ.several.at("periods"), "classes.note_grade grade=1A periods=4, classes.note_grade grade=1B periods=3, "
                                          "classes.note_grade grade=1A periods=3");
  EXPECT_EQ(differ.several.at("other"),
            "classes.note_grade grade=1A periods=Ana, classes.note_grade grade=1B periods=classes.any_teacher, "
            "classes.note_grade grade=1A periods=classes.no_teacher");
  EXPECT_EQ(differ.several.at("room"),
            "classes.note_grade grade=1A periods=classes.room_usual, classes.note_grade grade=1B periods=Lab, "
            "classes.note_grade grade=1A periods=classes.room_usual");
  // All three classes consist of singles, so the form is common to them and needs no listing
  // although their periods differ.
  EXPECT_FALSE(differ.several.contains("form"));

  const SchoolClass g = group("1A", "MAT", "L1", plan::GROUP_2, 2);
  ui::views::class_panel::Detail split = ce::class_detail(data, "T", {g});
  // A group of a split lesson is all singles or all doubles, so the mixed form is not offered.
  EXPECT_EQ(split.forms, (std::vector<std::string>{"singles", "doubles"}));
  EXPECT_EQ(split.note, "classes.split_note");
  // For group 2 the default room is the one of group 1, not simply the homeroom; both are Room R1
  // here.
  EXPECT_EQ(split.rooms[0].second, "classes.room_group_1 room=Room R1");
  EXPECT_EQ(split.room_tip, "classes.room_group_1_tip");
}

TEST_F(ClassEditingLogic, LeavingTextNamesEachClassAndSlot) {
  core::SchoolData data = week_school();
  // A period is named by its label, as the timetable names it; one without a label by its id.
  core::Period labelled = *data.periods[2];
  labelled.label = "Period 2";
  // The list holds shared records, so the edited copy takes the old one's place and leaves the
  // record itself untouched.
  data.periods[2] = make_ref(labelled);
  // The blocks are passed as #1, #2, #3 but named in week order: Monday P2, Monday P4, Tuesday P1.
  // Monday's first slot shows the new label, while the others, without one, show their ids.
  EXPECT_EQ(ce::leaving_text(data, {"L1#1", "L1#2", "L1#3"}),
            "classes.removed_other count=3 grade=1A slots=classes.slot day=classes.day.mon period=Period 2; "
            "classes.slot day=classes.day.mon period=P4; classes.slot day=classes.day.tue period=P1 subject=MAT");
  // The second argument holds blocks that go to the shelf and gets its own wording. L2#1 covers
  // two periods, so both its first and its second are named.
  EXPECT_EQ(ce::leaving_text(data, {}, {"L2#1"}),
            "classes.shelved_one count=1 grade=1A slots=classes.slot_double day=classes.day.wed first=Period 2 "
            "second=P3 subject=LEN");
  EXPECT_EQ(ce::leaving_text(data, {"L3#1"}),
            "classes.removed_one count=1 grade=1B slots=classes.slot day=classes.day.thu period=P5 subject=MAT");
  // Two classes: one sentence each, by their earliest slots; both paragraphs, unplaced blocks skipped.
  EXPECT_EQ(ce::leaving_text(data, {"L3#1", "L1#1", "L9#1"}, {"L2#1"}),
            "classes.removed_one count=1 grade=1A slots=classes.slot day=classes.day.tue period=P1 subject=MAT "
            "classes.removed_one count=1 grade=1B slots=classes.slot day=classes.day.thu period=P5 "
            "subject=MAT\nclasses.shelved_one count=1 grade=1A slots=classes.slot_double day=classes.day.wed "
            "first=Period 2 second=P3 subject=LEN");
  // A break is not among the teaching periods passed in, yet a single slot on it still gets its
  // name.
  EXPECT_EQ(ce::_slot_text(data, "mon", "BR", 1, {"P1", "P2"}), "classes.slot day=classes.day.mon period=BR");
  EXPECT_EQ(ce::joined({}), "");
  EXPECT_EQ(ce::joined({"A"}), "A");
  // Commas join all but the last item, which the catalogue text attaches in its own way; one item
  // or none never reaches that text.
  EXPECT_EQ(ce::joined({"A", "B", "C"}), "assign.joined first=A, B last=C");
}

// Covers both directions between the rows and the timetable: which parts of a cell light up for
// the focused class, and which row a click on a part of a cell selects.
TEST_F(ClassEditingLogic, GlowAndPicksOverTheWeek) {
  const SchoolClass g1 = group("1A", "MAT", "L5", plan::GROUP_1, 2);
  // Monday's slot holds five occupants, all of L5. Tuesday's has two different lessons, with L5
  // there as group 2. Wednesday's lies in a period that the filter below hides.
  const ce::Week week{
      {{"mon", "P1"},
       {occupant("L5#1", "L5", 1), occupant("L5#1", "L5", 0), occupant("L5#2", "L5", 1), occupant("L5#3", "L5", 1),
        occupant("L5#4", "L5", 1)}},
      {{"tue", "P1"}, {occupant("L6#1", "L6"), occupant("L5#2", "L5", 2)}},
      {{"wed", "P9"}, {occupant("L5#5", "L5", 1)}}};
  const auto shown = [](const core::entity_week::Slot& slot) { return slot.second != "P9"; };
  const ag::Highlight glow = ce::highlight_cells(week, std::vector<SchoolClass>{g1}, 1, shown);
  ASSERT_EQ(glow.size(), 1u);
  // Parts are positions in the slot, and the set stops at 2 although the slot has five occupants.
  // Tuesday is absent because its L5 occupant belongs to the other group.
  EXPECT_EQ(glow.at({"mon", "P1"}), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(ce::highlight_cells(week, std::vector<SchoolClass>{g1}, 1).size(), 2u);  // P9 glows without the filter
  // A glow needs exactly one class and a count of 1. A count of 2, two classes, or an explanation
  // in place of the classes each give an empty map.
  EXPECT_TRUE(ce::highlight_cells(week, std::vector<SchoolClass>{g1}, 2, shown).empty());
  EXPECT_TRUE(ce::highlight_cells(week, std::vector<SchoolClass>{g1, g1}, 1, shown).empty());
  EXPECT_TRUE(ce::highlight_cells(week, std::string("classes.select_row"), 1, shown).empty());

  const std::vector<ce::ClassRow> rows{row_of("six", {{"1A", {whole("1A", "LEN", "L6", 1)}}}),
                                       row_of("g2", {{"1A", {group("1A", "MAT", "L5", plan::GROUP_2, 2)}}})};
  // A part number past the end is taken as the last occupant: 4 becomes the second one, L5 as
  // group 2. The match needs the lesson and the group, not the lesson alone.
  EXPECT_EQ(ce::pick_row(rows, week, {"tue", "P1"}, 4), "g2");  // part 4 of two: the second
  EXPECT_EQ(ce::pick_row(rows, week, {"tue", "P1"}, 0), "six");
  EXPECT_EQ(ce::pick_row(rows, week, {"mon", "P1"}, 0), std::nullopt);  // group 1: no row holds it
  EXPECT_EQ(ce::pick_row(rows, week, {"fri", "P1"}, 0), std::nullopt);

  // Monday's slot starts with a block that is not asked for, then two that are, of lengths 2 and
  // 1.
  const ce::Week cells{{{"mon", "P1"}, {occupant("X#1", "X"), occupant("L1#1", "L1", 0, 2), occupant("L1#2", "L1")}},
                       {{"tue", "P2"}, {occupant("L1#3", "L1")}}};
  // Both wanted blocks on Monday share one slot and give one cell of length 2, so nothing is
  // flashed twice.
  EXPECT_EQ(ce::_cells_of(cells, {"L1#1", "L1#2", "L1#3"}),
            (std::vector<ag::FlashCell>{{"mon", "P1", 2}, {"tue", "P2", 1}}));
  // A class made up of doubles moves by two periods, from 4 to 6, because one more would leave a
  // single over. As soon as it has singles it moves by one: 4 with one double goes to 5, and 4
  // singles go down to 3.
  EXPECT_EQ(ce::stepped_periods(whole("1A", "MAT", "L1", 4, 2), 1), 6);
  EXPECT_EQ(ce::stepped_periods(whole("1A", "MAT", "L1", 4, 1), 1), 5);
  EXPECT_EQ(ce::stepped_periods(whole("1A", "MAT", "L1", 4), -1), 3);
}

// A port that records what apply_class_change does and answers the question as told.
struct Recorder {
  bool answer = true;
  std::vector<std::string> questions;
  // Keeps the set of blocks to be placed last for each write; the edits themselves are not
  // recorded.
  std::vector<std::set<std::string>> applied;
  std::vector<std::string> toasts;
  std::vector<std::vector<ag::FlashCell>> flashes;
  // The four functions hold a pointer to this recorder, so it has to outlive the port; each case
  // below therefore keeps its own as a local variable.
  ce::ApplyPort port() {
    return {.ask = [this](const std::string& title, const std::string& text, const std::string& ok) {
              questions.push_back(title + "|" + text + "|" + ok);
              return answer;
            },
            .apply = [this](std::vector<plan::RawEdit>, std::set<std::string> late) {
              applied.push_back(std::move(late));
              // Reports every write as successful, so a false result from apply_class_change in
              // these tests comes from the question or from a missing change.
              return true;
            },
            .toast = [this](const std::string& text) { toasts.push_back(text); },
            .flash = [this](std::vector<ag::FlashCell> cells) { flashes.push_back(std::move(cells)); }};
  }
};

// The steps run in order: ask when placed blocks are lost, write, then toast and flash. What has
// been told in the question is not toasted again, and a refusal stops everything after it.
TEST_F(ClassEditingLogic, ApplyingAChangeAsksWritesToastsAndFlashes) {
  const core::SchoolData data = week_school();
  // The second member holds the displaced blocks. It is empty here and filled in the last case.
  const ce::ProjectView project{data, {}};
  // This week puts L1#1 and L1#3 together on Monday P2, unlike the placements in the school. The
  // question's text is built from the placements, the flashed cells from this week.
  const ce::Week week{{{"mon", "P4"}, {occupant("L1#2", "L1")}},
                      {{"mon", "P2"}, {occupant("L1#3", "L1"), occupant("L1#1", "L1")}},
                      {{"thu", "P5"}, {occupant("L3#1", "L3")}}};
  // L3#1 is late but not lost. It belongs in the set that is written, and neither in the question
  // nor among the flashes.
  plan::Change loses{.edits = {}, .lost = {"L1#1", "L1#2", "L1#3"}, .late = {"L3#1"}};
  loses.deleted = {"L1"};
  // Pairs of teacher and subject. Their order decides the order of the lines in the question and
  // in the toast.
  loses.kept = {{"T1", "MAT"}, {"T2", "LEN"}};
  // L1 is deleted, so its blocks are expected under the wording for removed blocks and not under
  // the one for shelved ones.
  const std::string lost_text = ce::leaving_text(data, {"L1#1", "L1#2", "L1#3"});

  {  // lost blocks and two kept pairs: one question, the lost text then the kept lines; no toast
    Recorder r;
    EXPECT_TRUE(ce::apply_class_change(project, week, loses, false, r.port()));
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(r.questions[0], "classes.lose_title|" + lost_text +
                                  "\nclasses.kept_capability subject=MAT teacher=Ana"
                                  "\nclasses.kept_capability subject=LEN teacher=Luis|classes.lose_ok");
    // The kept lines already stood in the question.
    EXPECT_TRUE(r.toasts.empty());
    // Placed last: the change's late blocks and its lost ones, the set the question came from.
    ASSERT_EQ(r.applied.size(), 1u);
    EXPECT_EQ(r.applied[0], (std::set<std::string>{"L1#1", "L1#2", "L1#3", "L3#1"}));
    ASSERT_EQ(r.flashes.size(), 1u);
    // Three lost blocks give two cells, as two of them share Monday P2, and the cells follow the
    // order of the slots. Thursday's L3#1 was only late and does not flash.
    EXPECT_EQ(r.flashes[0], (std::vector<ag::FlashCell>{{"mon", "P2", 1}, {"mon", "P4", 1}}));
  }
  {  // declined: nothing written, shown or flashed
    Recorder r;
    r.answer = false;
    EXPECT_FALSE(ce::apply_class_change(project, week, loses, false, r.port()));
    EXPECT_EQ(r.questions.size(), 1u);
    EXPECT_TRUE(r.applied.empty());
    EXPECT_TRUE(r.toasts.empty());
    EXPECT_TRUE(r.flashes.empty());
  }
  {  // already asked: no question, one cell flashed per slot
    Recorder r;
    EXPECT_TRUE(ce::apply_class_change(project, week, loses, true, r.port()));
    EXPECT_TRUE(r.questions.empty());
    ASSERT_EQ(r.flashes.size(), 1u);
    EXPECT_EQ(r.flashes[0].size(), 2u);
    // With the question skipped, nobody has read the kept lines yet, so they appear in one toast,
    // joined by a line break.
    EXPECT_EQ(r.toasts, (std::vector<std::string>{"classes.kept_capability subject=MAT teacher=Ana\n"
                                                  "classes.kept_capability subject=LEN teacher=Luis"}));
  }
  {  // nothing lost and one kept pair: no question, the kept line as a toast, nothing flashed
    Recorder r;
    plan::Change keeps{.edits = {}};
    keeps.kept = {{"T2", "MAT"}};
    EXPECT_TRUE(ce::apply_class_change(project, week, keeps, false, r.port()));
    EXPECT_TRUE(r.questions.empty());
    EXPECT_EQ(r.toasts, (std::vector<std::string>{"classes.kept_capability subject=MAT teacher=Luis"}));
    EXPECT_TRUE(r.flashes.empty());
  }
  {  // no change: false at once; a displaced block does not count as lost
    Recorder r;
    EXPECT_FALSE(ce::apply_class_change(project, week, std::nullopt, false, r.port()));
    EXPECT_TRUE(r.applied.empty());
    // L3#1 has a placement in the school and would normally raise the question. The project lists
    // it as displaced, so nothing that still stands in the week is lost.
    plan::Change drops{.edits = {}, .lost = {"L3#1"}};
    drops.deleted = {"L3"};
    const ce::ProjectView displaced{data, {"L3#1"}};
    EXPECT_TRUE(ce::apply_class_change(displaced, week, drops, false, r.port()));
    EXPECT_TRUE(r.questions.empty());
  }
}


// ---- splitting, handing over by grade and centre ticks --------------------------------------------

namespace commands {

using workbook_fixture::I;
using workbook_fixture::S;

// A loaded workbook over Monday and Tuesday, two periods: Maths (MAT) and Language (LEN); Ana (T1,
// declares MAT), Bea (T2, declares LEN), Cid (T3, declares "LEN, MAT, foo": out of catalogue order,
// with an entry that names no subject); "Room one" (R1, one group at a time, the homeroom of 1A)
// and "Hall" (R2, two groups, the homeroom of 1B). Lessons: L1 Maths in 1A (Ana, 2 singles), L2
// Language in 1B (Bea, 1), L3 Maths in 1B split with Bea's Language as group 2, L4 Maths in 1B
// (Ana, 1). L1#1 and L2#1 are placed on Monday's first period.
// The workbook's headers and vocabulary are read from the shipped catalogue, not the echo.
struct Plan {
  // Folder of the echo catalogue, kept so that shipped() can return to it after each switch.
  std::filesystem::path echo;
  // A pointer, because the book must be constructed inside shipped() and not while the members are
  // being initialised under the echo catalogue.
  std::unique_ptr<workbook_fixture::Book> made;
  core::excel_io::LoadResult result;
  // Not owned: it points at the aliases that the workbook fixture hands out by reference.
  const core::excel_aliases::ExcelAliases* vocabulary = nullptr;

  // The order counts: the book and the vocabulary are made under the shipped texts, then the
  // filled book is loaded, which gives result its first content.
  explicit Plan(std::filesystem::path echo_dir) : echo(std::move(echo_dir)) {
    shipped([this] {
      made = std::make_unique<workbook_fixture::Book>();
      vocabulary = &workbook_fixture::aliases();
      fill(*made);
    });
    reload();
  }

  // Runs a step with the shipped English catalogue active and then puts the echo back. The
  // catalogue is global, so anything that reads or writes workbook headers goes through here,
  // while the tests themselves keep seeing echoed keys.
  template <class F>
  void shipped(F run) const {
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    run();
    core::i18n::reset_for_tests(echo);
    core::i18n::set_language("en");
  }

  // Writes the school described above cell by cell. Data rows start at 2 on every sheet, and
  // columns that are not named stay unwritten.
  static void fill(workbook_fixture::Book& book) {
    book.setting("school_days", S("mon, tue"));
    for (int i = 0; i < 2; ++i) {
      const std::string id = "P" + std::to_string(i + 1);
      // The leading zero is fixed, so this works for hours up to 9: the two periods run from 08:00
      // to 08:45 and from 09:00 to 09:45.
      const std::string start = "0" + std::to_string(8 + i) + ":00", end = "0" + std::to_string(8 + i) + ":45";
      book.row("periods", 2 + i, {{"period_id", S(id.c_str())}, {"order", I(i + 1)}, {"label", S(id.c_str())},
                                  {"start_time", S(start.c_str())}, {"end_time", S(end.c_str())},
                                  {"is_break", S("No")}, {"applies_to", S("All levels")}});
    }
    book.row("subjects", 2, {{"subject_id", S("MAT")}, {"name", S("Maths")}, {"abbreviation", S("MA")}});
    book.row("subjects", 3, {{"subject_id", S("LEN")}, {"name", S("Language")}, {"abbreviation", S("LE")}});
    book.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")}, {"subjects_taught", S("MAT")}});
    book.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Bea")}, {"abbreviation", S("BE")}, {"subjects_taught", S("LEN")}});
    book.row("teachers", 4, {{"teacher_id", S("T3")}, {"name", S("Cid")}, {"abbreviation", S("CI")},
                             {"subjects_taught", S("LEN, MAT, foo")}});
    book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room one")}, {"abbreviation", S("R1")}, {"type", S("Standard")},
                          {"simultaneous_groups", I(1)}});
    book.row("rooms", 3, {{"room_id", S("R2")}, {"name", S("Hall")}, {"abbreviation", S("R2")}, {"type", S("Standard")},
                          {"simultaneous_groups", I(2)}});
    book.row("sections", 2, {{"section_id", S("1A")}, {"level", S("Primary")}, {"grade_name", S("First")},
                             {"section", S("A")}, {"homeroom_id", S("R1")}});
    book.row("sections", 3, {{"section_id", S("1B")}, {"level", S("Primary")}, {"grade_name", S("First")},
                             {"section", S("B")}, {"homeroom_id", S("R2")}});
    // Writes an unsplit lesson of single periods. The split one is made by writing to its row
    // again afterwards.
    const auto lesson = [&book](std::uint32_t row, const char* id, const char* section, const char* subject,
                               const char* teacher, std::int64_t periods) {
      book.row("lessons", row, {{"lesson_id", S(id)}, {"section_id", S(section)}, {"subject_id", S(subject)},
                                {"teacher_id", S(teacher)}, {"weekly_periods", I(periods)}, {"block_length", I(1)},
                                {"is_split", S("No")}});
    };
    lesson(2, "L1", "1A", "MAT", "T1", 2);
    lesson(3, "L2", "1B", "LEN", "T2", 1);
    lesson(4, "L3", "1B", "MAT", "T1", 1);
    // The second write to row 4 turns L3 into a split lesson: is_split changes to Yes and the
    // columns of group 2 and the room are added, while Ana and Maths stay as group 1.
    book.row("lessons", 4, {{"is_split", S("Yes")}, {"aux_teacher_id", S("T2")}, {"aux_subject_id", S("LEN")},
                            {"room_id", S("R2")}});
    lesson(5, "L4", "1B", "MAT", "T1", 1);
  }

  // Loads the book again with the given edits and replaces the whole result. References into the
  // previous data must not be used after this call, so tests take copies or look records up again.
  void reload(const std::vector<core::workbook_fixes::RawEdit>& edits = {}) {
    shipped([&] { result = made->load(edits); });
    // A fresh load has to be given its placements again. Both stand on Monday's first period,
    // which keeps Ana busy there with L1 and Bea with L2.
    result.data.placements = {fixtures::placed("L1#1", "mon", "P1"), fixtures::placed("L2#1", "mon", "P1")};
  }
  const core::excel_aliases::ExcelAliases& aliases() const { return *vocabulary; }
  const core::SchoolData& data() const { return result.data; }
  // Finds a class by its key: the lesson id for a whole class, such as "L1", or the id with the
  // group after a slash, such as "L3/2". A wrong key throws with a message, so a mistyped test
  // fails clearly instead of reading an empty optional.
  SchoolClass item(const std::string& key) const {
    const std::optional<SchoolClass> found = plan::find(result.data, key);
    if (!found) throw std::out_of_range("no class " + key + " among " + std::to_string(result.data.lessons.size()) + " lessons");
    return *found;
  }
  // The lookup gives a null pointer for an unknown id and it is dereferenced here, so the id must
  // be one of the workbook's.
  const core::Teacher& teacher(const std::string& id) const { return *ce::_teacher(result.data, id); }
};

std::vector<std::string> values(const std::vector<ce::PickOption>& options) {
  std::vector<std::string> out;
  for (const auto& option : options) out.push_back(option.value.value_or("<none>"));
  return out;
}

}  // namespace commands

// Names are compared with their case folded: "emile" comes before "Zoë", but "Émile" comes after
// both because the accented letter is not reduced to a plain one. The two teachers named Ana are
// ordered by id, t2 before t9.
TEST_F(ClassEditingLogic, SplitTeachersSortByFoldedNameThenIdWithoutFoldingAccents) {
  core::SchoolData data = week_school();
  data.teachers.clear();
  for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
           {"t3", "Émile"}, {"t1", "emile"}, {"t2", "Zoë"}, {"t9", "Ana"}, {"t2", "Ana"}})
    data.teachers.push_back(fixtures::make_ref(core::Teacher{.id = id, .name = name, .abbreviation = "", .subjects_taught = {"MAT"}}));
  // All of them declare Maths, so the list is one part without a separator, closed by the empty
  // choice for no teacher.
  const std::vector<ce::PickOption> options = ce::_split_teachers(data, whole("1A", "MAT", "L1", 4), "MAT", "", {});
  std::vector<std::string> names;
  for (const auto& option : options) names.push_back(option.short_text);
  EXPECT_EQ(commands::values(options), (std::vector<std::string>{"t2", "t9", "t1", "t2", "t3", ""}));
  EXPECT_EQ(names, (std::vector<std::string>{"Ana", "Ana", "emile", "Zoë", "Émile", ""}));
}

// The list starts with those who declare the subject, then offers no teacher, then a separator and
// the others. The load shown is what the teacher would have afterwards, so a teacher who already
// has the class gets nothing added.
TEST_F(ClassEditingLogic, SplitTeachersSeparateTheOthersAndAddTheClassPeriods) {
  const commands::Plan plan(dir.path());
  const core::catalog_stats::Counts loads{{"T1", 4}, {"T2", 2}, {"T3", 0}};
  const ce::PickOption none{.value = std::string(), .label = "classes.no_teacher", .tip = "classes.no_teacher_option_tip"};
  // Separators keep their own text in the echo catalogue.
  const ce::PickOption separator{.value = std::string(ce::SEPARATOR_VALUE), .label = core::i18n::t("classes.other_separator"),
                                 .state = std::string(ui::views::pick_list::SEPARATOR)};
  const auto option = [&](const char* id, std::int64_t added) { return ce::teacher_option(plan.teacher(id), loads, added); };
  struct Case {
    const char* key;
    const char* subject;
    const char* other;
    std::vector<ce::PickOption> expected;
  };
  // The key names the class the dialog was opened from, the subject is the one chosen for the
  // group, and other is the teacher already picked for the opposite group. The option built with 0
  // or 2 added periods tells whether that teacher's load grows.
  const Case cases[] = {
      // Ana teaches the class: her load stays; Cid would take its two periods on.
      {"L1", "MAT", "", {option("T1", 0), option("T3", 2), none, separator, option("T2", 2)}},
      // The other group's teacher is in neither part.
      {"L1", "MAT", "T3", {option("T1", 0), none, separator, option("T2", 2)}},
      // Everyone can teach it: no separator.
      {"L1", "LEN", "T1", {option("T2", 2), option("T3", 2), none}},
      // Bea already teaches group 2 of the split lesson: her load stays too.
      {"L3/1", "MAT", "", {option("T1", 0), option("T3", 1), none, separator, option("T2", 0)}},
      // Opened from group 2, group 1's list: Ana teaches group 1 and keeps her load.
      {"L3/2", "MAT", "T2", {option("T1", 0), option("T3", 1), none}},
  };
  // Writes the options out as text, so that a failed comparison shows which option and which of
  // its fields differ.
  const auto text = [](const std::vector<ce::PickOption>& options) {
    std::string out;
    for (const auto& o : options)
      out += o.value.value_or("-") + ": " + o.label + " [" + o.state + "] " + o.tip + " / " + o.short_text + "\n";
    return out;
  };
  for (const Case& c : cases)
    EXPECT_EQ(text(ce::_split_teachers(plan.data(), plan.item(c.key), c.subject, c.other, loads)), text(c.expected))
        << c.key << " " << c.subject << " " << c.other;
}

// The result is a pair: what the split would cost, or a warning that stands in its place. At most
// one of the two is filled in these cases.
TEST_F(ClassEditingLogic, SplitPreviewWarnsOrListsWhatTheChangeCosts) {
  const commands::Plan plan(dir.path());
  const ce::SplitSource source{plan.result, plan.aliases()};
  // Both groups take Maths and group 1 names no room, so it meets in the section's homeroom. Group
  // 2 without a room joins group 1 there.
  const auto groups = [](std::string label_2, std::string teacher_1, std::string teacher_2, std::optional<std::string> room_2) {
    return plan::Groups{.label_1 = "G-A", .label_2 = std::move(label_2), .subject_1 = "MAT", .teacher_1 = std::move(teacher_1),
                        .subject_2 = "MAT", .teacher_2 = std::move(teacher_2), .room_2 = std::move(room_2)};
  };
  struct Case {
    const char* key;
    plan::Groups groups;
    std::pair<std::string, std::string> expected;
  };
  // Same teacher twice is reported first, before any room. A clash names the second group by its
  // label, or by the default name when the label is empty. In the last case group 2 moves to R2,
  // so there is no clash and the costs appear: the block that must leave and the subject Bea would
  // be granted.
  const Case cases[] = {
      {"L1", groups("G-B", "T1", "T1", "R2"), {"", "split.same_teacher"}},
      // Both groups in 1A's homeroom, which holds one group at a time.
      {"L1", groups("G-B", "T1", "", std::nullopt), {"", "split.room_clash group=G-B room=Room one"}},
      {"L1", groups("", "T1", "", std::nullopt), {"", "split.room_clash group=split.group_2 room=Room one"}},
      {"L1", groups("", "", "", std::nullopt), {"", "split.room_clash group=split.group_2 room=Room one"}},
      // 1B's homeroom holds two groups: nothing to warn about, nothing lost, nothing granted.
      {"L4", groups("G-B", "T1", "", std::nullopt), {"", ""}},
      // Bea is busy on Monday's first period, where L1#1 stands, and does not teach Maths yet.
      {"L1", groups("G-B", "T1", "T2", "R2"),
       {ce::leaving_text(plan.data(), {}, {"L1#1"}) + "\nsplit.grant subject=Maths teacher=Bea", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(ce::_split_preview(source, plan.item(c.key), c.groups), c.expected) << c.key;
  // Guards the last case above: if this text were empty, the expected value would no longer prove
  // that a block was named.
  ASSERT_FALSE(ce::leaving_text(plan.data(), {}, {"L1#1"}).empty());
}

// An empty room means something different for each group: the homeroom for group 1, the room of
// group 1 for group 2. Changing places without spelling the rooms out would send a group to
// another room.
TEST_F(ClassEditingLogic, SwappingMakesAnImplicitRoomExplicit) {
  const commands::Plan plan(dir.path());
  const SchoolClass item = plan.item("L1");  // 1A: its usual room is R1
  struct Case {
    std::optional<std::string> room_1, room_2;
    std::optional<std::string> swapped_1, swapped_2;
  };
  // In the second case group 1 sat in R1 without saying so and group 2 in R2; swapped, the rooms
  // read R2 and R1. An empty string counts as no room. When both share the homeroom, the new group
  // 1 names R1 and the new group 2 still follows it.
  const Case cases[] = {
      {std::nullopt, std::nullopt, "R1", std::nullopt},  // still sharing one room
      {std::nullopt, "R2", "R2", "R1"},
      {"", "R2", "R2", "R1"},
      {"R2", "R1", "R1", "R2"},
  };
  for (const Case& c : cases) {
    const plan::Groups groups{.label_1 = "A", .label_2 = "B", .subject_1 = "MAT", .teacher_1 = "T1", .room_1 = c.room_1,
                              .subject_2 = "LEN", .teacher_2 = "T2", .room_2 = c.room_2};
    const plan::Groups expected{.label_1 = "B", .label_2 = "A", .subject_1 = "LEN", .teacher_1 = "T2", .room_1 = c.swapped_1,
                                .subject_2 = "MAT", .teacher_2 = "T1", .room_2 = c.swapped_2};
    EXPECT_EQ(ce::_swapped(plan.data(), item, groups), expected) << c.room_1.value_or("-") << " " << c.room_2.value_or("-");
  }
}

TEST_F(ClassEditingLogic, SplitStartRoomsTipAndJoinText) {
  commands::Plan plan(dir.path());
  const SchoolClass l1 = plan.item("L1");
  // No split lesson names both groups: the default labels; group 2 with no teacher and no room.
  EXPECT_EQ(ce::split_start(plan.data(), l1),
            (plan::Groups{.label_1 = "split.default_1", .label_2 = "split.default_2", .subject_1 = "MAT", .teacher_1 = "T1",
                          .subject_2 = "MAT"}));
  // For a lesson that is already split, the dialog starts from the stored groups, the same
  // whichever group it was opened from.
  const plan::Groups stored = *ce::split_start(plan.data(), plan.item("L3/2"));
  EXPECT_EQ(stored, *plan::groups_of(plan.data(), plan.item("L3/2")));
  // The text names the group it was opened from, here group 2 with Bea's Language, which is what
  // joining would give up.
  EXPECT_EQ(ce::join_text(plan.data(), plan.item("L3/2"), stored),
            "split.join_text grade=" + ce::grade_name_of(&plan.data(), "1B") +
                " group=split.group_2 subject=Language teacher=Bea");
  // A mixed class cannot be split.
  SchoolClass mixed = l1;
  // L1 keeps its singles on its own row; a second row for doubles is enough to make the class
  // mixed.
  mixed.doubles_row = "L9";
  EXPECT_EQ(ce::split_start(plan.data(), mixed), std::nullopt);

  // Group 1 without a room meets in the homeroom (the subject needs none); group 2 in group 1's.
  const plan::Groups groups{.subject_1 = "MAT", .room_1 = "R2", .subject_2 = "MAT"};
  EXPECT_EQ(ce::_split_rooms(plan.data(), l1, 1, groups).front().label, "classes.room_base room=Room one");
  // The default entry of group 2 follows the room picked for group 1, R2, while group 1's own
  // default above still names the homeroom.
  EXPECT_EQ(ce::_split_rooms(plan.data(), l1, 2, groups).front().label, "classes.room_group_1 room=Hall");
  // The default carries no value at all, unlike a room id, and comes before the rooms.
  EXPECT_EQ(commands::values(ce::_split_rooms(plan.data(), l1, 2, groups)), (std::vector<std::string>{"<none>", "R1", "R2"}));

  // A split class explains both groups, a class without a teacher says so, and a whole class with
  // a teacher or the any-teacher mark has no tip.
  EXPECT_EQ(ce::row_tip(plan.data(), plan.item("L3/2")),
            "classes.split_tip group_1=G1 group_2=G2 subject_1=Maths subject_2=Language");
  EXPECT_EQ(ce::row_tip(plan.data(), l1), "");
  SchoolClass any = l1, nobody = l1;
  any.teacher_id = "*";
  nobody.teacher_id = "";
  EXPECT_EQ(ce::row_tip(plan.data(), any), "");
  EXPECT_EQ(ce::row_tip(plan.data(), nobody), "classes.no_teacher_tip");

  // Gives the teacher of the opposite group, and an empty string for a class that is not split.
  EXPECT_EQ(ce::_other_group(plan.data(), plan.item("L3/1")), "T2");
  EXPECT_EQ(ce::_other_group(plan.data(), plan.item("L3/2")), "T1");
  EXPECT_EQ(ce::_other_group(plan.data(), l1), "");
}

// A section's rank is the position of its first appearance, with repeats not counted: 2A is 0, 1A
// is 1, and 3A is 4.
TEST_F(ClassEditingLogic, SectionOrderKeepsFirstPositionsAndPutsUnknownIdsLast) {
  core::SchoolData data;
  for (const char* id : {"2A", "1A", "1B", "2B", "3A", "1A"}) data.sections.push_back(fixtures::section(id, core::Level::PRIMARY, ""));
  std::vector<std::string> ids{"Z9", "3A", "A0", "1B", "2A", "2B", "1A"};
  ce::_section_order(data).sort(ids);
  EXPECT_EQ(ids, (std::vector<std::string>{"2A", "1A", "1B", "2B", "3A", "A0", "Z9"}));
  // The second 1A in the list does not move it from rank 1. Unknown ids share rank 5, one past the
  // last known section, and sort among themselves by id, so A0 comes before Z9.
  EXPECT_EQ(ce::_section_order(data)("1A"), (ce::SectionKey{1, "1A"}));
  EXPECT_EQ(ce::_section_order(data)("Z9"), (ce::SectionKey{5, "Z9"}));
}

// The sections where a teacher could take a subject over, grouped by what that would mean: the
// current one, those with a class but no teacher, those taught by someone else, and those without
// such a class.
TEST_F(ClassEditingLogic, GradeChoicesLabelsAndOptions) {
  core::SchoolData data = week_school();
  data.sections.clear();
  for (const char* id : {"1A", "1B", "2A", "2B", "3A", "3B"}) data.sections.push_back(fixtures::section(id, core::Level::PRIMARY, "R1"));
  // One lesson for each situation: 1A is the teacher's own, 1B has no teacher, 2A belongs to Luis,
  // 3A takes any teacher and 3B names an unknown id. 2B has no lesson at all.
  data.lessons = {fixtures::make_ref(fixtures::lesson("M1", "1A", "MAT", "T1", 2)),
                  fixtures::make_ref(fixtures::lesson("M2", "1B", "MAT", "", 2)),
                  fixtures::make_ref(fixtures::lesson("M3", "2A", "MAT", "T2", 2)),
                  fixtures::make_ref(fixtures::lesson("M4", "3A", "MAT", "*", 2)),
                  fixtures::make_ref(fixtures::lesson("M5", "3B", "MAT", "TX", 2))};
  const auto grade = [&data](const std::string& id) { return ce::grade_name_of(&data, id); };
  // The last argument is the section the class is in now. It heads the list; the own sections are
  // otherwise left out.
  const std::vector<ce::PickOption> options = ce::_grade_options(data, "T1", "MAT", std::string("1A"));
  // The groups come before the section order: 2B ends up behind 3B because it has no class to
  // take, and its muted state shows that.
  const std::vector<ce::PickOption> expected{
      {.value = "1A", .label = grade("1A"), .tip = "classes.grade_current_tip"},
      {.value = "1B", .label = "classes.grade_free grade=" + grade("1B"), .tip = "classes.grade_free_tip grade=" + grade("1B")},
      {.value = "2A", .label = "classes.grade_taken grade=" + grade("2A") + " teacher=Luis",
       .tip = "classes.grade_taken_tip grade=" + grade("2A")},
      // The any-teacher mark reads as such; an id that names no teacher stands as it is.
      {.value = "3A", .label = "classes.grade_taken grade=" + grade("3A") + " teacher=classes.any_teacher",
       .tip = "classes.grade_taken_tip grade=" + grade("3A")},
      {.value = "3B", .label = "classes.grade_taken grade=" + grade("3B") + " teacher=TX",
       .tip = "classes.grade_taken_tip grade=" + grade("3B")},
      {.value = "2B", .label = "classes.grade_missing grade=" + grade("2B"), .state = "muted",
       .tip = "classes.grade_missing_tip grade=" + grade("2B")},
  };
  EXPECT_EQ(options, expected);
  // Without a current grade the list starts with the choices; the own section is never offered.
  EXPECT_EQ(commands::values(ce::_grade_options(data, "T1", "MAT", std::string())),
            (std::vector<std::string>{"1B", "2A", "3A", "3B", "2B"}));
  // Neither an empty id nor one missing from the catalogue has a record; the caller gets a null
  // pointer and must check it.
  EXPECT_EQ(ce::_teacher(data, ""), nullptr);
  EXPECT_EQ(ce::_teacher(data, "TX"), nullptr);
  EXPECT_EQ(ce::_teacher(data, "T2")->name, "Luis");
}

// Taking a class from another teacher always asks, losing placed blocks asks too, and when both
// happen one question covers them. If neither does, there is none.
TEST_F(ClassEditingLogic, TheHandOverQuestion) {
  const core::SchoolData data = week_school();
  const plan::Leaving none;
  const plan::Leaving lost{.removed = {}, .shelved = {"L1#1"}};
  const std::string lost_text = ce::leaving_text(data, {}, {"L1#1"});
  ASSERT_FALSE(lost_text.empty());
  // The wording names the teacher who loses the class as other, Luis, and the one who takes it,
  // Ana.
  const std::string replace = "catalog.teachers.replace grade=" + ce::grade_name_of(&data, "1B") + " other=Luis teacher=Ana";
  struct Case {
    std::optional<std::string> replaced;
    const plan::Leaving* leaving;
    std::optional<ce::Question> expected;
  };
  // When a teacher is replaced, the title and button stay those of the replacement and the lost
  // blocks are added to its text. With nobody to replace, an empty optional and an empty id are
  // treated alike, and lost blocks alone bring the general question about losing them.
  const Case cases[] = {
      {"T2", &none, ce::Question{"catalog.teachers.replace_title", replace, "catalog.teachers.replace_ok"}},
      {"T2", &lost,
       ce::Question{"catalog.teachers.replace_title",
                    "catalog.teachers.without_placed placed=" + lost_text + " text=" + replace, "catalog.teachers.replace_ok"}},
      // A class without teacher is taken from nobody.
      {"", &none, std::nullopt},
      {std::nullopt, &none, std::nullopt},
      {std::nullopt, &lost, ce::Question{"classes.lose_title", lost_text, "classes.lose_ok"}},
  };
  for (const Case& c : cases) {
    plan::Change change;
    change.replaced = c.replaced;
    EXPECT_EQ(ce::take_question(data, change, "T1", "1B", *c.leaving), c.expected) << c.replaced.value_or("none");
  }
}

TEST_F(ClassEditingLogic, ClassesLeftWithoutTeacherTakeTheColumnOfTheTeacher) {
  core::SchoolData data = week_school();
  // Group 1 has Maths, and the last argument is the subject of group 2. Empty or absent, it means
  // that group 2 has the lesson's own subject.
  const auto split = [](std::string id, std::string teacher, std::string aux, std::optional<std::string> aux_subject) {
    core::Lesson lesson = fixtures::lesson(std::move(id), "1A", "MAT", std::move(teacher), 2);
    lesson.is_split = true;
    lesson.aux_teacher_id = std::move(aux);
    lesson.aux_subject_id = std::move(aux_subject);
    return fixtures::make_ref(lesson);
  };
  // B has two teachers with different subjects, C and D share Maths between their groups, and D
  // has Ana in both, so every combination of column and subject source occurs.
  data.lessons = {fixtures::make_ref(fixtures::lesson("A", "1A", "MAT", "T1", 2)), split("B", "T1", "T2", "LEN"),
                  split("C", "T2", "T1", ""), split("D", "T1", "T1", std::nullopt),
                  fixtures::make_ref(fixtures::lesson("E", "1B", "LEN", "T1", 2))};
  struct Case {
    std::vector<std::string> ids;
    std::set<std::string> subjects;
    std::vector<std::string> expected;
  };
  // Each match names the lesson and the column to be emptied. D appears twice for Ana, once per
  // column. B gives only its first column for Maths, since its second group learns Language.
  const Case cases[] = {
      {{"T1"}, {"MAT"}, {"A teacher_id", "B teacher_id", "C aux_teacher_id", "D teacher_id", "D aux_teacher_id"}},
      {{"T2"}, {"LEN"}, {"B aux_teacher_id"}},
      {{"T2"}, {"MAT"}, {"C teacher_id"}},
      {{"T1", "T2"}, {"LEN"}, {"B aux_teacher_id", "E teacher_id"}},
      {{"T3"}, {"MAT", "LEN"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const ce::Affected& entry : ce::_classes(data, c.ids, c.subjects)) got.push_back(entry.lesson->id + " " + entry.column);
    EXPECT_EQ(got, c.expected) << c.ids.front();
  }
}

// One teacher with one subject gets a question that names both. Several teachers or several
// subjects get one that counts entries, and placed blocks wrap either text in a further sentence.
TEST_F(ClassEditingLogic, TheWithoutTeacherQuestionCountsSectionsOrEntries) {
  core::SchoolData data = week_school();
  // A second Maths class in 1A, taught by Luis. It makes the number of entries differ from the
  // number of sections in the case of two teachers.
  data.lessons.push_back(fixtures::make_ref(fixtures::lesson("L4", "1A", "MAT", "T2", 3)));
  const auto grade = [&data](const char* id) { return ce::grade_name_of(&data, id); };
  // In lesson order L3 (1B) comes after L1 (1A); the sections are named in section order anyway.
  const std::vector<ce::Affected> one = ce::_classes(data, {"T1"}, {"MAT"});
  ASSERT_EQ(one.size(), 2u);
  // L1 has 4 periods and L3 has 1, which gives the 5 in the text. Of their blocks, one is passed
  // as placed.
  const ce::WithoutText mat = ce::without_text(data, {"T1"}, {"MAT"}, one, {"L3#1"});
  EXPECT_EQ(mat.key, "catalog.teachers.without_one");
  EXPECT_EQ(mat.count, 2);
  EXPECT_EQ(mat.placed, 1);
  const std::string sections = ce::joined({grade("1A"), grade("1B")});
  EXPECT_EQ(mat.text(), "catalog.teachers.without_placed placed=catalog.teachers.placed_one count=1 "
                        "text=catalog.teachers.without_one_other count=2 periods=5 sections=" +
                            sections + " subject=MAT teacher=Ana");
  // Not placed: not wrapped. The any-teacher mark has a name.
  EXPECT_EQ(ce::without_text(data, {"*"}, {"MAT"}, {one.front()}, {}).text(),
            "catalog.teachers.without_one_one count=1 periods=4 sections=" + grade("1A") +
                " subject=MAT teacher=classes.any_teacher");
  // Two teachers, or two subjects: counted in entries.
  const std::vector<ce::Affected> both = ce::_classes(data, {"T1", "T2"}, {"MAT"});
  // Three classes, L1, L3 and L4, with 4, 1 and 3 periods make 8. They lie in two sections, and
  // each section is named once.
  EXPECT_EQ(ce::without_text(data, {"T1", "T2"}, {"MAT"}, both, {}).text(),
            "catalog.teachers.without_many_other count=3 periods=8 sections=" + sections + " teachers=2");
  // Two subjects are enough for the general wording even with a single teacher, and the one entry
  // selects its singular form.
  EXPECT_EQ(ce::without_text(data, {"T1"}, {"MAT", "LEN"}, {one.front()}, {}).text(),
            "catalog.teachers.without_many_one count=1 periods=4 sections=" + grade("1A") + " teachers=1");
}

// Ticks become edits for the teachers' subject cells. A cell that already says what the tick asks
// for must give no edit, so that a repeated tick leaves the workbook alone.
TEST_F(ClassEditingLogic, TicksWriteOnlyWhatChanges) {
  commands::Plan plan(dir.path());
  // Returns a copy of the list and looks the teacher up at each call, so it can be used again
  // after a reload.
  const auto taught = [&plan](const char* id) { return plan.teacher(id).subjects_taught; };
  // Collects the unticked subjects first, because only those can leave classes without a teacher;
  // the affected classes are passed along with the ticks.
  const auto edits = [&plan](core::OrderedMap<std::string, bool> changes, std::vector<std::string> ids) {
    std::set<std::string> removed;
    for (const auto& [subject, ticked] : changes)
      if (!ticked) removed.insert(subject);
    return ce::center_edits(plan.result, plan.aliases(), changes, ids, ce::_classes(plan.data(), ids, removed));
  };
  using Ticks = core::OrderedMap<std::string, bool>;
  // Cid declares both already: ticking either (in whatever order he typed them) writes nothing.
  EXPECT_TRUE(edits(Ticks{{"LEN", true}}, {"T3"}).empty());
  EXPECT_TRUE(edits(Ticks{{"MAT", true}, {"LEN", true}}, {"T3"}).empty());
  // A subject nobody declares or teaches, unticked: nothing.
  EXPECT_TRUE(edits(Ticks{{"LEN", false}}, {"T1"}).empty());

  // Ticked for both, Language is written for Ana alone, after Maths (catalogue order); Cid,
  // unticked Maths, keeps "foo" last.
  std::vector<core::workbook_fixes::RawEdit> written = edits(Ticks{{"LEN", true}}, {"T3", "T1"});
  // Cid already declares Language, so of the two teachers only Ana gets an edit.
  EXPECT_EQ(written.size(), 1u);
  // The two changes touch the cells of different teachers, so they can be loaded in one go.
  for (auto& edit : edits(Ticks{{"MAT", false}}, {"T3"})) written.push_back(std::move(edit));
  plan.reload(written);
  EXPECT_EQ(taught("T1"), (std::vector<std::string>{"MAT", "LEN"}));
  // The entry that names no subject is kept when Maths goes.
  EXPECT_EQ(taught("T3"), (std::vector<std::string>{"LEN", "foo"}));
  EXPECT_EQ(taught("T2"), (std::vector<std::string>{"LEN"}));
}

TEST_F(ClassEditingLogic, AnUntickEmptiesTheTeacherCellsItLeaves) {
  commands::Plan plan(dir.path());
  // Copies the lesson out of the current data, so the checks below read the state after the
  // reload. The id has to exist, as the result is dereferenced unchecked.
  const auto lesson = [&plan](const char* id) { return *plan::lesson_of(plan.data(), std::string(id)); };
  // Bea teaches Language in L2 and as group 2 of L3; unticked, she keeps nothing of it.
  const std::vector<ce::Affected> affected = ce::_classes(plan.data(), {"T2"}, {"LEN"});
  // L2 holds her as its main teacher and L3 as the teacher of group 2, so two different columns
  // have to be emptied.
  ASSERT_EQ(affected.size(), 2u);
  // The affected classes are worked out from the data before the reload, and the edits built from
  // them then replace that data.
  plan.reload(ce::center_edits(plan.result, plan.aliases(), {{"LEN", false}}, {"T2"}, affected));
  EXPECT_TRUE(plan.teacher("T2").subjects_taught.empty());  // an empty cell
  EXPECT_EQ(lesson("L2").teacher_id, "");
  // Only the cell of group 2 is emptied: Ana keeps group 1, and the lesson stays split with its
  // second group waiting for a teacher.
  EXPECT_EQ(lesson("L3").teacher_id, "T1");
  EXPECT_EQ(lesson("L3").aux_teacher_id.value_or(""), "");
  EXPECT_TRUE(lesson("L3").is_split);
}

// Giving a class to a teacher who does not declare its subject has to be confirmed.
TEST_F(ClassEditingLogic, TheCapabilityQuestion) {
  const commands::Plan plan(dir.path());
  const SchoolClass l2 = plan.item("L2");  // Language
  EXPECT_EQ(ce::capability_question(plan.data(), l2, "T1"),
            (ce::Question{"classes.capability_title", "classes.capability_text subject=Language teacher=Ana",
                          "classes.capability_ok"}));
  // Cid declares Language, so nothing is asked. The empty id and the any-teacher mark name nobody
  // whose subjects could be extended.
  EXPECT_EQ(ce::capability_question(plan.data(), l2, "T3"), std::nullopt);
  EXPECT_EQ(ce::capability_question(plan.data(), l2, ""), std::nullopt);
  EXPECT_EQ(ce::capability_question(plan.data(), l2, "*"), std::nullopt);
}

}  // namespace class_editing_logic_test
