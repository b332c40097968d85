// The class editor's decisions without a display, over small schools built here and a key-echo
// catalogue: every text renders as its key followed by its parameters (sorted by name), so the
// tests read which key a text comes from and with what.
#include "ui/views/class_editing_logic.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/core/school_fixtures.hpp"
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
  // Builds the echo catalogue from the shipped one, so a key added there is covered without a
  // change here. The texts are flattened to dotted keys, rewritten, nested again and written to a
  // temporary folder that the translation module then reads.
  void SetUp() override {
    const auto en = nlohmann::ordered_json::parse(test_support::read_file(std::string(PELANTRO_SOURCE_DIR) + "/i18n/en.json"));
    nlohmann::ordered_json echo = nlohmann::ordered_json::object();
    // Captures the name inside a placeholder: "{count}" gives "count".
    const std::regex field(R"(\{(\w+)\})");
    for (const auto& [key, value] : core::i18n::flatten(en)) {
      // The _meta entries describe the catalogue and are no texts. The one needed is put back
      // after the loop.
      if (!value.is_string() || key.rfind("_meta", 0) == 0) continue;
      const std::string text = value.get<std::string>();
      // A set sorts the names and drops repeats, so the expected strings do not depend on the
      // order in the English sentence.
      std::set<std::string> names;
      for (auto it = std::sregex_iterator(text.begin(), text.end(), field); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
      // A counted form always has its count; a load tooltip always both differences to the contract.
      if (key.ends_with("_one") || key.ends_with("_other")) names.insert("count");
      if (key.rfind("classes.load_tip_", 0) == 0 && names.count("contract")) names.insert({"over", "left"});
      // Separators keep their text, so that joined lists read as lists.
      std::string out = key.size() >= 9 && key.compare(key.size() - 9, 9, "separator") == 0 ? text : key;
      // A text with {name} and {count} under key k becomes "k count={count} name={name}", and the
      // placeholders are filled in as in the real text.
      for (const std::string& name : names) out += " " + name + "={" + name + "}";
      // Walks down the dotted key and creates the objects on the way: "classes.day.mon" goes
      // through "classes" and "day" and stores the text under "mon".
      nlohmann::ordered_json* node = &echo;
      std::size_t start = 0;
      for (std::size_t dot = key.find('.'); dot != std::string::npos; start = dot + 1, dot = key.find('.', start))
        node = &(*node)[key.substr(start, dot - start)];
      (*node)[key.substr(start)] = out;
    }
    echo["_meta"]["language_name"] = "Echo";
    test_support::write_file(dir.path() / "en.json", echo.dump(2));
    // The folder has to be set before the language, so that the English texts come from the echo
    // file.
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
  }
  void TearDown() override {
    // Back to the default catalogue, since the translation state is shared and later tests in the
    // same program would otherwise read echoed keys.
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
  }
  test_support::TempDir dir;
};

// A class taught to the whole section. The periods include the doubles: 5 periods with 1 double
// are one double and three singles.
SchoolClass whole(std::string section, std::string subject, std::string row, std::int64_t periods,
                  std::int64_t doubles = 0, std::string teacher = "T1", std::optional<std::string> room = std::nullopt) {
  SchoolClass item{.section_id = std::move(section), .subject_id = std::move(subject), .teacher_id = std::move(teacher),
                   .room_id = std::move(room), .periods = periods, .doubles = doubles};
  // A row is named just for the shapes that exist: 4 periods with 2 doubles leave no singles, so
  // singles_row stays unset, and with no doubles doubles_row does.
  if (doubles > 0) item.doubles_row = row;
  if (periods - 2 * doubles > 0) item.singles_row = row;
  item.first_row = row;
  return item;
}

// One half of a split class, built without doubles.
SchoolClass group(std::string section, std::string subject, std::string row, int which, std::int64_t periods) {
  SchoolClass item = whole(std::move(section), std::move(subject), std::move(row), periods);
  item.group = which;
  return item;
}

// A table row with its classes by section. The subject is MAT for every row, whatever classes it
// holds, and a section given twice keeps the later list.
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
  // The break sits second in the list, so a period's place in the list and its number among the
  // teaching periods differ: P4 is fifth in the list but the fourth teaching period.
  data.periods = {period("P1", 1), period("BR", 2, true), period("P2", 3), period("P3", 4), period("P4", 5),
                  period("P5", 6)};
  data.teachers = {make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN"}),
                   make_ref(core::Teacher{.id = "T2", .name = "Luis", .abbreviation = "LU"})};
  data.subjects = {subject("MAT"), subject("LEN")};
  // LAB has an empty abbreviation, for the labels that have to fall back to the id.
  data.rooms = {room("R1"), make_ref(core::Room{.id = "LAB", .name = "Lab", .abbreviation = ""})};
  data.sections = {section("1A", core::Level::PRIMARY, "R1"), section("1B", core::Level::PRIMARY, "R1")};
  // L1 has four periods but only three placed blocks below, so part of it is not in the timetable.
  data.lessons = {make_ref(lesson("L1", "1A", "MAT", "T1", 4)), make_ref(lesson("L2", "1A", "LEN", "T2", 2, 2)),
                  make_ref(lesson("L3", "1B", "MAT", "T1", 1))};
  const auto place = [](std::string block, std::string day, std::string period) {
    return make_ref(core::Placement{.block_id = std::move(block), .day = std::move(day), .period_id = std::move(period),
                                    .room_id = "R1"});
  };
  // The blocks of L1 are listed out of week order, Tuesday first, so a text in week order proves
  // that it was sorted.
  data.placements = {place("L1#1", "tue", "P1"), place("L1#2", "mon", "P4"), place("L1#3", "mon", "P2"),
                     place("L2#1", "wed", "P2"), place("L3#1", "thu", "P5")};
  return data;
}

// The period ids are all the same filler; their number gives the block's length.
Occupant occupant(std::string block, std::string lesson, int group_no = 0, std::size_t length = 1) {
  return Occupant{.block_id = std::move(block), .lesson_id = std::move(lesson),
                  .period_ids = std::vector<std::string>(length, "P"), .group = group_no};
}

TEST_F(ClassEditingLogic, TeacherOptionsCompareTheLoadWithTheContract) {
  // T3 is left out on purpose: a teacher without an entry has a load of 0.
  const core::catalog_stats::Counts load{{"T1", 18}, {"T2", 1}};
  const core::Teacher contract20{.id = "T1", .name = "Ana", .abbreviation = "", .contract_hours = 20};
  const core::Teacher free{.id = "T2", .name = "Luis", .abbreviation = ""};
  // A contract of 0 hours is a contract, unlike the missing one above.
  const core::Teacher zero{.id = "T3", .name = "Eva", .abbreviation = "", .contract_hours = 0};
  struct Case {
    const core::Teacher* teacher;
    std::int64_t added;
    const char* state;
    const char* label;
    const char* tip;
    const char* short_text;
  };
  // With 18 of 20 hours, adding 2 reaches the contract and is "full", and adding 3 gives 21 and is
  // "over", with over=1 and left=-1. Without a contract there is no state and the short text is
  // the bare name. A contract of 0 with no load already counts as full.
  const Case cases[] = {
      {&contract20, 2, "full", "classes.teacher_load_to_full after=20 contract=20 load=18 name=Ana",
       "classes.load_tip_to_full after=20 contract=20 left=0 load=18 over=0", "classes.teacher_short contract=20 load=20 name=Ana"},
      {&contract20, 3, "over", "classes.teacher_load_to after=21 contract=20 load=18 name=Ana",
       "classes.load_tip_to_over after=21 contract=20 left=-1 load=18 over=1", "classes.teacher_short contract=20 load=21 name=Ana"},
      {&contract20, 0, "", "classes.teacher_load contract=20 load=18 name=Ana",
       "classes.load_tip_left contract=20 left=2 load=18 over=-2", "classes.teacher_short contract=20 load=18 name=Ana"},
      {&free, 0, "", "classes.teacher_load_free_one count=1 name=Luis", "classes.load_tip_free_one count=1", "Luis"},
      {&free, 4, "", "classes.teacher_load_to_free after=5 load=1 name=Luis", "classes.load_tip_to_free after=5 load=1", "Luis"},
      {&zero, 0, "full", "classes.teacher_load_full contract=0 load=0 name=Eva",
       "classes.load_tip_full contract=0 left=0 load=0 over=0", "classes.teacher_short contract=0 load=0 name=Eva"},
  };
  for (const Case& c : cases) {
    // The third argument is what the teacher would get on top of the present load; 0 selects the
    // texts without an "after" value.
    const ce::PickOption option = ce::teacher_option(*c.teacher, load, c.added);
    EXPECT_EQ(option.value, c.teacher->id);
    EXPECT_EQ(option.state, c.state) << c.label;
    EXPECT_EQ(option.label, c.label);
    EXPECT_EQ(option.tip, c.tip) << c.label;
    EXPECT_EQ(option.short_text, c.short_text) << c.label;
  }
  // The legend explains the two states that teacher_option() can set.
  EXPECT_EQ(ce::load_legend(), (ui::widgets::pick_list::Legend{{"full", "classes.legend_full"}, {"over", "classes.legend_over"}}));
}

TEST_F(ClassEditingLogic, SplitLinkStates) {
  const SchoolClass single = whole("1A", "MAT", "L1", 4);
  const SchoolClass mixed = [] {
    // Five periods with one double fill both row fields with L1. Moving the doubles to L9 spreads
    // the class over two rows, which is what bars it from being split.
    SchoolClass c = whole("1A", "MAT", "L1", 5, 1);
    c.doubles_row = "L9";  // a singles row and a doubles row
    return c;
  }();
  const SchoolClass split = group("1A", "MAT", "L1", plan::GROUP_1, 2);
  struct Case {
    std::vector<SchoolClass> targets;
    ce::SplitState expected;
  };
  // Several classes at once and a class over two rows turn the link off, each with its own tip. A
  // class already split gets the edit text instead, and a plain single class the split text.
  const Case cases[] = {
      {{single, single}, {"classes.split", false, "split.one_grade_tip"}},
      {{split}, {"split.edit_link", true, "split.edit_link_tip"}},
      {{mixed}, {"classes.split", false, "split.mixed_tip"}},
      {{single}, {"classes.split", true, "split.link_tip"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ce::split_state(c.targets), c.expected) << c.expected.tip;
}

TEST_F(ClassEditingLogic, ApartDropsTheLeadingWordsBothLabelsShare) {
  struct Case {
    std::string label, other, expected;
  };
  // Words are compared whole and without regard to case, so "G2" and "G1" share nothing. The last
  // word of either label is never dropped: "A B" against itself leaves "B", and "Boys B" against
  // "Boys" stays as it is. A no-break space separates words like a blank, a label of blanks alone
  // comes back unchanged, and the German sharp s equals "SS".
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

TEST_F(ClassEditingLogic, TargetsOfTheFocusedRow) {
  const core::SchoolData data = week_school();
  const SchoolClass a = whole("1A", "MAT", "L1", 4), b1 = whole("1B", "MAT", "L3", 1), b2 = whole("1B", "MAT", "L7", 2);
  const SchoolClass c = whole("1C", "MAT", "L8", 3);
  // Four rows: one without classes, one with two classes in section 1B, one with a class in each
  // of three sections, and one whose key is empty.
  const std::vector<ce::ClassRow> rows{row_of("empty", {}), row_of("two", {{"1A", {a}}, {"1B", {b1, b2}}}),
                                       row_of("three", {{"1B", {b1}}, {"1A", {a}}, {"1C", {c}}}), row_of("", {{"1A", {a}}})};
  // Gives the text for a row without classes; the caller may also pass no function at all.
  const auto unticked = [] { return std::string("screen's own"); };
  // The result is either a text saying why there is nothing to act on or the list of classes. No
  // focus, an empty key and an unknown key all ask for a row to be selected.
  EXPECT_EQ(std::get<std::string>(ce::class_targets(&data, rows, std::nullopt, unticked)), "classes.select_row");
  EXPECT_EQ(std::get<std::string>(ce::class_targets(&data, rows, std::string(), unticked)), "classes.select_row");
  EXPECT_EQ(std::get<std::string>(ce::class_targets(&data, rows, std::string("gone"), unticked)), "classes.select_row");
  EXPECT_EQ(std::get<std::string>(ce::class_targets(&data, rows, std::string("empty"), unticked)), "screen's own");
  // Without the caller's function a general text takes its place.
  EXPECT_EQ(std::get<std::string>(ce::class_targets(&data, rows, std::string("empty"), {})), "classes.mark_to_add");
  // Section 1B has two classes in this row, so it is unclear which one is meant, and the text
  // names that grade.
  EXPECT_EQ(std::get<std::string>(ce::class_targets(&data, rows, std::string("two"), unticked)),
            "classes.several_classes grade=1B");
  // The classes come in the order the row holds its sections, 1B first, and not sorted by name.
  EXPECT_EQ(std::get<std::vector<SchoolClass>>(ce::class_targets(&data, rows, std::string("three"), unticked)),
            (std::vector<SchoolClass>{b1, a, c}));
  // A row with an empty key does exist here, yet the empty key must not find it: it stands for no
  // focus.
  EXPECT_FALSE(ce::class_row(rows, std::string()));
  EXPECT_FALSE(ce::class_row(rows, std::nullopt));
}

TEST_F(ClassEditingLogic, PartnerRowsAndLabels) {
  core::SchoolData data = week_school();
  core::Lesson split = fixtures::lesson("L5", "1A", "MAT", "T1", 2);
  // Both halves of the split live in lesson L5: group 1 has the lesson's own subject, MAT, and
  // group 2 the auxiliary subject, LEN.
  split.is_split = true;
  split.aux_subject_id = "LEN";
  split.group_1_label = "Group A";
  split.group_2_label = "group B";
  data.lessons.push_back(core::make_ref(split));
  const SchoolClass g1 = group("1A", "MAT", "L5", plan::GROUP_1, 2), g2 = group("1A", "LEN", "L5", plan::GROUP_2, 2);
  // Row "again" holds group 2 as well, but under section 1B and further down, so r1 has to be
  // paired with r2.
  const std::vector<ce::ClassRow> rows{row_of("r1", {{"1A", {g1}}}), row_of("r2", {{"1A", {g2}}}),
                                       row_of("again", {{"1B", {g2}}}), row_of("whole", {{"1A", {whole("1A", "MAT", "L1", 4)}}})};
  EXPECT_EQ(ce::partner_of(rows, std::string("r1")), "r2");
  EXPECT_EQ(ce::partner_of(rows, std::string("r2")), "r1");
  EXPECT_EQ(ce::partner_of(rows, std::string("whole")), std::nullopt);
  // The partner is looked for among the given rows alone; with r2 absent there is none.
  EXPECT_EQ(ce::partner_of({rows[0]}, std::string("r1")), std::nullopt);

  // The class's own group name is given in full, and the partner's without the word they share:
  // "Group A" against "group B" leaves "B".
  EXPECT_EQ(ce::class_label(&data, g1, 1),
            "classes.pair label=classes.qualified detail=Group A subject=MAT pair=classes.paired_with group=B subject=LEN");
  EXPECT_EQ(ce::class_label(&data, g2, 1),
            "classes.pair label=classes.qualified detail=group B subject=LEN pair=classes.paired_with group=A subject=MAT");
  // Alone in its section: the subject's name, a room of its own or not; with a sibling, its shape
  // and the room's abbreviation, or its id when the abbreviation is empty.
  EXPECT_EQ(ce::class_label(&data, whole("1A", "MAT", "L1", 4, 0, "T1", "LAB"), 1), "MAT");
  // The last argument is now 2, a sibling in the section, so the label adds the shape and the
  // room.
  EXPECT_EQ(ce::class_label(&data, whole("1A", "MAT", "L1", 4, 0, "T1", "LAB"), 2),
            "classes.qualified detail=classes.qualified detail=LAB subject=classes.singles_other count=4 subject=MAT");
  // Three periods with one double give one double and one single. XYZ is not among the school's
  // subjects, so its id stands in for the name.
  EXPECT_EQ(ce::class_label(&data, whole("1A", "XYZ", "L1", 3, 1), 2),
            "classes.qualified detail=classes.mixed_text doubles=classes.doubles_count_one count=1 "
            "singles=classes.singles_one count=1 subject=XYZ");
}

TEST_F(ClassEditingLogic, DetailOfTheFocusedClasses) {
  const core::SchoolData data = week_school();
  // One class has an empty text as its room and the other no room at all; both mean the usual
  // room.
  const SchoolClass a = whole("1A", "MAT", "L1", 4, 0, "T1", std::string());
  const SchoolClass b = whole("1B", "MAT", "L3", 4, 0, "T1", std::nullopt);
  // One target: its own values and no listing; "" as its room is the usual room.
  ui::widgets::class_panel::Detail one = ce::class_detail(data, "Title", {a}, {.other_value = std::string("T1")});
  EXPECT_EQ(one.title, "Title");
  EXPECT_EQ(one.periods, 4);
  EXPECT_EQ(one.form, "singles");
  EXPECT_EQ(one.summary, "classes.singles_other count=4");
  EXPECT_EQ(one.room_value, std::string(ce::ROOM_DEFAULT));
  // The other_value given by the caller comes back as it was passed.
  EXPECT_EQ(one.other_value, std::string("T1"));
  EXPECT_TRUE(one.several.empty());
  EXPECT_EQ(one.forms, ui::widgets::class_panel::FORMS);
  // The usual room first, then the school's two rooms.
  ASSERT_EQ(one.rooms.size(), 3u);
  EXPECT_EQ(one.rooms[0], (std::pair<ui::widgets::pick_list::Value, std::string>{"__default__", "classes.room_base room=Room R1"}));
  EXPECT_EQ(one.room_tip, "classes.room_base_tip");
  // "" and no room are one usual room: not several rooms.
  ui::widgets::class_panel::Detail same = ce::class_detail(data, "T", {a, b});
  EXPECT_EQ(same.room_value, std::string(ce::ROOM_DEFAULT));
  EXPECT_TRUE(same.several.empty());
  // With several classes the usual room may differ from one to the next, so the entry names no
  // room.
  EXPECT_EQ(same.rooms[0].second, "classes.room_default_many");
  EXPECT_EQ(same.split_tip, "split.one_grade_tip");

  // These two cover the remaining teacher cases: any teacher, and an empty id for no teacher.
  SchoolClass c = whole("1B", "MAT", "L3", 3, 0, std::string(core::ANY_TEACHER), "LAB");
  SchoolClass d = whole("1A", "MAT", "L1", 3, 0, "", std::nullopt);
  ui::widgets::class_panel::Detail differ = ce::class_detail(data, "T", {a, c, d});
  // The classes have 4, 3 and 3 periods. With no common value the field is empty and the listing
  // below tells them apart.
  EXPECT_EQ(differ.periods, std::nullopt);
  EXPECT_EQ(differ.summary, "");
  EXPECT_EQ(differ.room_value, std::string(ui::widgets::class_panel::SEVERAL));
  // One note per class, in the order given, so 1A appears twice. The teacher and room notes below
  // use the same text and pass their value in its "periods" parameter.
  EXPECT_EQ(differ.several.at("periods"), "classes.note_grade grade=1A periods=4, classes.note_grade grade=1B periods=3, "
                                          "classes.note_grade grade=1A periods=3");
  EXPECT_EQ(differ.several.at("other"),
            "classes.note_grade grade=1A periods=Ana, classes.note_grade grade=1B periods=classes.any_teacher, "
            "classes.note_grade grade=1A periods=classes.no_teacher");
  EXPECT_EQ(differ.several.at("room"),
            "classes.note_grade grade=1A periods=classes.room_usual, classes.note_grade grade=1B periods=Lab, "
            "classes.note_grade grade=1A periods=classes.room_usual");
  // All three classes are singles, and a value they agree on gets no listing.
  EXPECT_FALSE(differ.several.contains("form"));

  // A group of a split class can choose between two forms, and its usual room is described by the
  // text for groups.
  const SchoolClass g = group("1A", "MAT", "L1", plan::GROUP_2, 2);
  ui::widgets::class_panel::Detail split = ce::class_detail(data, "T", {g});
  EXPECT_EQ(split.forms, (std::vector<std::string>{"singles", "doubles"}));
  EXPECT_EQ(split.note, "classes.split_note");
  EXPECT_EQ(split.rooms[0].second, "classes.room_group_1 room=Room R1");
  EXPECT_EQ(split.room_tip, "classes.room_group_1_tip");
}

TEST_F(ClassEditingLogic, LeavingTextNamesEachClassAndSlot) {
  const core::SchoolData data = week_school();
  // The slots follow the week, Monday's second and fourth period before Tuesday's first. The first
  // three teaching periods have texts of their own; from the fourth on the number is passed, and
  // the break is not counted.
  EXPECT_EQ(ce::leaving_text(data, {"L1#1", "L1#2", "L1#3"}),
            "classes.removed_other count=3 grade=1A slots=classes.slot day=classes.day.mon period=classes.period_2; "
            "classes.slot day=classes.day.mon period=classes.period_n number=4; classes.slot day=classes.day.tue "
            "period=classes.period_1 subject=MAT");
  // The second list holds blocks that are shelved rather than removed. L2#1 is a double that
  // starts in P2, so it is named by its two periods.
  EXPECT_EQ(ce::leaving_text(data, {}, {"L2#1"}),
            "classes.shelved_one count=1 grade=1A slots=classes.slot_double day=classes.day.wed first=classes.period_2 "
            "second=classes.period_3 subject=LEN");
  EXPECT_EQ(ce::leaving_text(data, {"L3#1"}),
            "classes.removed_one count=1 grade=1B slots=classes.slot day=classes.day.thu "
            "period=classes.period_n number=5 subject=MAT");
  // Two classes: one sentence each, by their earliest slots; both paragraphs, unplaced blocks skipped.
  EXPECT_EQ(ce::leaving_text(data, {"L3#1", "L1#1", "L9#1"}, {"L2#1"}),
            "classes.removed_one count=1 grade=1A slots=classes.slot day=classes.day.tue period=classes.period_1 subject=MAT "
            "classes.removed_one count=1 grade=1B slots=classes.slot day=classes.day.thu period=classes.period_n number=5 "
            "subject=MAT\nclasses.shelved_one count=1 grade=1A slots=classes.slot_double day=classes.day.wed "
            "first=classes.period_2 second=classes.period_3 subject=LEN");
  // A break is not among the teaching periods handed over, and a period that is not found gets
  // number 0.
  EXPECT_EQ(ce::_slot_text("mon", "BR", 1, {"P1", "P2"}), "classes.slot day=classes.day.mon period=classes.period_n number=0");
  EXPECT_EQ(ce::joined({}), "");
  EXPECT_EQ(ce::joined({"A"}), "A");
  // The last item is joined by a text of its own, and those before it by the plain separator.
  EXPECT_EQ(ce::joined({"A", "B", "C"}), "assign.joined first=A, B last=C");
}

TEST_F(ClassEditingLogic, GlowAndPicksOverTheWeek) {
  const SchoolClass g1 = group("1A", "MAT", "L5", plan::GROUP_1, 2);
  // Five occupants in Monday's slot, more than the parts a cell is highlighted in; the others hold
  // one block of group 2 and one in a period that the filter hides.
  const ce::Week week{
      {{"mon", "P1"},
       {occupant("L5#1", "L5", 1), occupant("L5#1", "L5", 0), occupant("L5#2", "L5", 1), occupant("L5#3", "L5", 1),
        occupant("L5#4", "L5", 1)}},
      {{"tue", "P1"}, {occupant("L6#1", "L6"), occupant("L5#2", "L5", 2)}},
      {{"wed", "P9"}, {occupant("L5#5", "L5", 1)}}};
  // Hides P9, as a screen would that has no line for that period.
  const auto shown = [](const core::entity_week::Slot& slot) { return slot.second != "P9"; };
  const ag::Highlight glow = ce::highlight_cells(week, std::vector<SchoolClass>{g1}, 1, shown);
  // One cell is left: P9 is filtered out, and L5#2 on Tuesday belongs to group 2 while the focused
  // class is group 1.
  ASSERT_EQ(glow.size(), 1u);
  // Five occupants, but no part above 2 appears.
  EXPECT_EQ(glow.at({"mon", "P1"}), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(ce::highlight_cells(week, std::vector<SchoolClass>{g1}, 1).size(), 2u);  // P9 glows without the filter
  EXPECT_TRUE(ce::highlight_cells(week, std::vector<SchoolClass>{g1}, 2, shown).empty());
  // Two classes in focus light nothing, even when they are the same one.
  EXPECT_TRUE(ce::highlight_cells(week, std::vector<SchoolClass>{g1, g1}, 1, shown).empty());
  // The targets may also be the text from class_targets(), and then there is no class to
  // highlight.
  EXPECT_TRUE(ce::highlight_cells(week, std::string("classes.select_row"), 1, shown).empty());

  const std::vector<ce::ClassRow> rows{row_of("six", {{"1A", {whole("1A", "LEN", "L6", 1)}}}),
                                       row_of("g2", {{"1A", {group("1A", "MAT", "L5", plan::GROUP_2, 2)}}})};
  EXPECT_EQ(ce::pick_row(rows, week, {"tue", "P1"}, 4), "g2");  // part 4 of two: the second
  // The part is the occupant's place in the slot, and part 0 is L6#1, held by row "six".
  EXPECT_EQ(ce::pick_row(rows, week, {"tue", "P1"}, 0), "six");
  EXPECT_EQ(ce::pick_row(rows, week, {"mon", "P1"}, 0), std::nullopt);  // group 1: no row holds it
  // Nothing is placed in this slot.
  EXPECT_EQ(ce::pick_row(rows, week, {"fri", "P1"}, 0), std::nullopt);

  const ce::Week cells{{{"mon", "P1"}, {occupant("X#1", "X"), occupant("L1#1", "L1", 0, 2), occupant("L1#2", "L1")}},
                       {{"tue", "P2"}, {occupant("L1#3", "L1")}}};
  // One cell per slot, however many of the blocks lie in it: L1#1 and L1#2 share Monday P1, and
  // the length is that of the first match, 2. The block of lesson X is passed over.
  EXPECT_EQ(ce::_cells_of(cells, {"L1#1", "L1#2", "L1#3"}),
            (std::vector<ag::FlashCell>{{"mon", "P1", 2}, {"tue", "P2", 1}}));
  // Four periods in two doubles are all doubles, so a step adds a whole double and gives 6. With
  // one double and two singles, or with singles alone, a step is one period.
  EXPECT_EQ(ce::stepped_periods(whole("1A", "MAT", "L1", 4, 2), 1), 6);
  EXPECT_EQ(ce::stepped_periods(whole("1A", "MAT", "L1", 4, 1), 1), 5);
  EXPECT_EQ(ce::stepped_periods(whole("1A", "MAT", "L1", 4), -1), 3);
}

// A port that records what apply_class_change does and answers the question as told.
struct Recorder {
  // The reply to every question.
  bool answer = true;
  std::vector<std::string> questions;
  // Only the set of blocks to place last is kept from each call; the edits themselves are not
  // checked here.
  std::vector<std::set<std::string>> applied;
  std::vector<std::string> toasts;
  std::vector<std::vector<ag::FlashCell>> flashes;
  // The functions write into this recorder, so it has to outlive the port. Writing always succeeds
  // here.
  ce::ApplyPort port() {
    return {.ask = [this](const std::string& title, const std::string& text, const std::string& ok) {
              questions.push_back(title + "|" + text + "|" + ok);
              return answer;
            },
            .apply = [this](std::vector<plan::RawEdit>, std::set<std::string> late) {
              applied.push_back(std::move(late));
              return true;
            },
            .toast = [this](const std::string& text) { toasts.push_back(text); },
            .flash = [this](std::vector<ag::FlashCell> cells) { flashes.push_back(std::move(cells)); }};
  }
};

TEST_F(ClassEditingLogic, ApplyingAChangeAsksWritesToastsAndFlashes) {
  const core::SchoolData data = week_school();
  const ce::ProjectView project{data, {}, {}};
  // The week that the flash reads. It differs from the placements in the school, where L1#1 is on
  // Tuesday, so the tests can tell which of the two a result came from. Monday P2 holds two of the
  // lost blocks.
  const ce::Week week{{{"mon", "P4"}, {occupant("L1#2", "L1")}},
                      {{"mon", "P2"}, {occupant("L1#3", "L1"), occupant("L1#1", "L1")}},
                      {{"thu", "P5"}, {occupant("L3#1", "L3")}}};
  // Three blocks lose their place and a fourth, L3#1, is merely placed late.
  plan::Change loses{.edits = {}, .lost = {"L1#1", "L1#2", "L1#3"}, .late = {"L3#1"}};
  loses.deleted = {"L1"};
  // Pairs of teacher id and subject id that stay although the change no longer needs them; the
  // texts show both by name.
  loses.kept = {{"T1", "MAT"}, {"T2", "LEN"}};
  // Built by the function tested above, so the checks below concern how the question is put
  // together and not its wording.
  const std::string lost_text = ce::leaving_text(data, {"L1#1", "L1#2", "L1#3"});

  {  // lost blocks and two kept pairs: one question, the lost text then the kept lines; no toast
    Recorder r;
    EXPECT_TRUE(ce::apply_class_change(project, week, loses, false, r.port()));
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(r.questions[0], "classes.lose_title|" + lost_text +
                                  "\nclasses.kept_capability subject=MAT teacher=Ana"
                                  "\nclasses.kept_capability subject=LEN teacher=Luis|classes.lose_ok");
    EXPECT_TRUE(r.toasts.empty());
    // Placed last: the change's late blocks and its lost ones, the set the question came from.
    ASSERT_EQ(r.applied.size(), 1u);
    EXPECT_EQ(r.applied[0], (std::set<std::string>{"L1#1", "L1#2", "L1#3", "L3#1"}));
    ASSERT_EQ(r.flashes.size(), 1u);
    // The lost blocks flash where the week has them, one cell for the two in Monday P2. L3#1 does
    // not flash, since it was late but not lost.
    EXPECT_EQ(r.flashes[0], (std::vector<ag::FlashCell>{{"mon", "P2", 1}, {"mon", "P4", 1}}));
  }
  {  // declined: nothing written, shown or flashed
    Recorder r;
    r.answer = false;
    // A refusal returns false, and the question has to come before the write for this to hold.
    EXPECT_FALSE(ce::apply_class_change(project, week, loses, false, r.port()));
    EXPECT_EQ(r.questions.size(), 1u);
    EXPECT_TRUE(r.applied.empty());
    EXPECT_TRUE(r.toasts.empty());
    EXPECT_TRUE(r.flashes.empty());
  }
  {  // already asked: no question, one cell flashed per slot
    Recorder r;
    // The fourth argument says that the user has already agreed.
    EXPECT_TRUE(ce::apply_class_change(project, week, loses, true, r.port()));
    EXPECT_TRUE(r.questions.empty());
    ASSERT_EQ(r.flashes.size(), 1u);
    EXPECT_EQ(r.flashes[0].size(), 2u);
    // No question carried the kept lines this time, so they appear as one toast, a line for each
    // pair.
    EXPECT_EQ(r.toasts, (std::vector<std::string>{"classes.kept_capability subject=MAT teacher=Ana\n"
                                                  "classes.kept_capability subject=LEN teacher=Luis"}));
  }
  {  // nothing lost and one kept pair: no question, the kept line as a toast, nothing flashed
    Recorder r;
    // A change that loses no block, so there is nothing to ask about.
    plan::Change keeps{.edits = {}};
    keeps.kept = {{"T2", "MAT"}};
    EXPECT_TRUE(ce::apply_class_change(project, week, keeps, false, r.port()));
    EXPECT_TRUE(r.questions.empty());
    EXPECT_EQ(r.toasts, (std::vector<std::string>{"classes.kept_capability subject=MAT teacher=Luis"}));
    EXPECT_TRUE(r.flashes.empty());
  }
  {  // no change: false at once; a displaced block does not count as lost
    Recorder r;
    // Without a change the port is not used for writing at all.
    EXPECT_FALSE(ce::apply_class_change(project, week, std::nullopt, false, r.port()));
    EXPECT_TRUE(r.applied.empty());
    plan::Change drops{.edits = {}, .lost = {"L3#1"}};
    drops.deleted = {"L3"};
    // L3#1 is in the project's set of displaced blocks, so its loss in the change is no reason to
    // ask, and the change goes through at once.
    const ce::ProjectView displaced{data, {"L3#1"}, {}};
    EXPECT_TRUE(ce::apply_class_change(displaced, week, drops, false, r.port()));
    EXPECT_TRUE(r.questions.empty());
  }
}

}  // namespace class_editing_logic_test
