/*
 * Checks the behaviour of the school records: ordering of periods, splitting of lessons into
 * blocks, room fallbacks, availability wildcards, enumeration texts, printed forms, access to
 * fields by name, and copying. Most tests build small records with just the fields they need and
 * compare results with literal values, often from a table of cases. The field tests also tie the
 * records to the workbook schema, so renaming a field or a column fails here. The last test fixes
 * the sharing rule: copies of a school hold the same records, and a change is made by putting a
 * new record in place of the old.
 */
#include "core/school/models.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "core/school/excel_schema.hpp"

namespace models_test {

using namespace core;

// An empty levels list stands for a period that applies to every level, so the default is the
// unrestricted period. The times are fixed because the ordering test does not depend on them.
Ref<Period> period(std::string id, std::int64_t order, bool is_break = false, std::vector<Level> levels = {}) {
  return make_ref(Period{.id = std::move(id), .order = order, .label = "", .start_time = "08:00",
                         .end_time = "08:45", .is_break = is_break, .applies_to = std::move(levels)});
}

// Reduces periods to their ids in the order given, so that an order can be compared with a literal
// list.
std::vector<std::string> ids(const std::vector<Ref<Period>>& periods) {
  std::vector<std::string> out;
  for (const auto& p : periods) out.push_back(p->id);
  return out;
}

TEST(SchoolData, OrderedPeriodsByOrderThenIdAsText) {
  SchoolData data;
  // The stored order is deliberately not the sorted one. B is a break and still takes its place by
  // its order of 1, so breaks are not filtered out.
  data.periods = {period("P2", 2), period("P10", 2), period("B", 1, true), period("P1", 3), period("A", 2)};
  // Equal orders fall back to the id compared as text: "P10" sorts before "P2".
  EXPECT_EQ(ids(data.ordered_periods()), (std::vector<std::string>{"B", "A", "P10", "P2", "P1"}));
  EXPECT_EQ(data.periods.front()->id, "P2");  // the stored list keeps its order
}

TEST(Lesson, BlockCountAndBlocks) {
  struct Case { std::int64_t weekly, length, count; };
  // The count is weekly divided by length, rounded down: 5 periods in blocks of 2 give 2 blocks,
  // with one period left over, and -3 gives -2, where plain C++ division would give -1. A length
  // of zero or less gives 0 instead of dividing.
  const Case cases[] = {{5, 2, 2}, {6, 2, 3}, {5, 1, 5}, {0, 1, 0}, {4, 0, 0}, {4, -1, 0}, {-3, 2, -2}, {-4, 2, -2}};
  for (const auto& c : cases) {
    Lesson l{.id = "L7", .section_id = "S", .subject_id = "M", .teacher_id = "T", .weekly_periods = c.weekly,
             .block_length = c.length};
    EXPECT_EQ(l.block_count(), c.count) << c.weekly << "/" << c.length;
    const auto blocks = l.blocks();
    // A negative count is returned by block_count as it is but yields no blocks. The size is
    // asserted first, because the loop below checks only the blocks that exist.
    ASSERT_EQ(static_cast<std::int64_t>(blocks.size()), std::max<std::int64_t>(0, c.count));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      // Blocks are numbered from 1, and the number forms part of the id, so the first block of L7
      // is L7#1. Each block carries the full block length.
      EXPECT_EQ(blocks[i].id, "L7#" + std::to_string(i + 1));
      EXPECT_EQ(blocks[i].lesson_id, "L7");
      EXPECT_EQ(blocks[i].index, static_cast<std::int64_t>(i + 1));
      EXPECT_EQ(blocks[i].duration, c.length);
    }
  }
}

TEST(SchoolData, BlocksLessonByLessonAndEqualOnEveryCall) {
  SchoolData data;
  // B stands before A to show that blocks follow the stored order of the lessons, not their ids. B
  // gives 4 / 2 = 2 blocks, and A one block with its default length.
  data.lessons = {make_ref(Lesson{.id = "B", .section_id = "S", .subject_id = "M", .teacher_id = "T",
                                  .weekly_periods = 4, .block_length = 2}),
                  make_ref(Lesson{.id = "A", .section_id = "S", .subject_id = "M", .teacher_id = "T",
                                  .weekly_periods = 1})};
  const auto blocks = data.blocks();
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].id, "B#1");
  EXPECT_EQ(blocks[2].id, "A#1");
  // The second call builds its blocks anew, so this compares them by value. The hash has to agree
  // with that equality for blocks to serve as keys.
  EXPECT_EQ(blocks, data.blocks());
  EXPECT_EQ(std::hash<Block>{}(blocks[0]), std::hash<Block>{}(data.blocks()[0]));
  std::unordered_set<Block> set(blocks.begin(), blocks.end());
  // An equal block from another call must be found as already present, so the set stays at 3.
  set.insert(data.blocks()[1]);
  EXPECT_EQ(set.size(), 3u);
}

// Holds a small school for the room fallback tests. googletest makes a new fixture object for each
// test and calls SetUp first, so changes to the data in one test do not reach another.
class EffectiveRooms : public ::testing::Test {
 protected:
  void SetUp() override {
    // The id LAB appears twice with different rooms to fix that the first match decides. EMPTY and
    // NONE separate a required room that is an empty text from one that is absent.
    data.subjects = {
        make_ref(Subject{.id = "LAB", .name = "", .abbreviation = "", .required_room_id = "R_LAB"}),
        make_ref(Subject{.id = "LAB", .name = "", .abbreviation = "", .required_room_id = "R_OTHER"}),
        make_ref(Subject{.id = "EMPTY", .name = "", .abbreviation = "", .required_room_id = ""}),
        make_ref(Subject{.id = "NONE", .name = "", .abbreviation = ""}),
    };
    data.sections = {
        make_ref(Section{.id = "S1", .level = Level::PRIMARY, .grade_name = "", .section = "", .homeroom_id = "H1"}),
        make_ref(Section{.id = "S0", .level = Level::PRIMARY, .grade_name = "", .section = "", .homeroom_id = ""}),
    };
  }
  // The lesson is not added to the school. The room lookups take it as an argument and use the
  // school only to find its subject and section.
  Lesson lesson(std::string section, std::string subject, std::optional<std::string> room) const {
    return Lesson{.id = "L", .section_id = std::move(section), .subject_id = std::move(subject), .teacher_id = "T",
                  .weekly_periods = 1, .room_id = std::move(room)};
  }
  SchoolData data;
};

TEST_F(EffectiveRooms, FallsBackFromLessonToSubjectToHomeroom) {
  // The search goes from the lesson's room to the subject's required room and then to the
  // section's homeroom. Empty texts are skipped in the first two steps but returned in the last,
  // so a caller can get an empty text as well as an absent value.
  struct Case { const char* section; const char* subject; std::optional<std::string> room; std::optional<std::string> expected; };
  const Case cases[] = {
      {"S1", "LAB", "OWN", "OWN"},              // the lesson's own room first
      {"S1", "LAB", "", "R_LAB"},               // an empty own room counts as absent; the first subject decides
      {"S1", "LAB", std::nullopt, "R_LAB"},
      {"S1", "EMPTY", std::nullopt, "H1"},      // a subject whose required room is empty
      {"S1", "NONE", std::nullopt, "H1"},       // ... or absent
      {"S1", "MISSING", std::nullopt, "H1"},    // a subject that does not exist is passed over
      {"S0", "NONE", std::nullopt, ""},         // an empty homeroom is returned as it is
      {"SX", "NONE", std::nullopt, std::nullopt},  // no section: absent
      {"SX", "LAB", std::nullopt, "R_LAB"},
  };
  // The section is needed only when the first two steps find nothing, which is why SX with LAB
  // still gives R_LAB.
  for (const auto& c : cases)
    EXPECT_EQ(data.effective_room_id(lesson(c.section, c.subject, c.room)), c.expected)
        << c.section << " " << c.subject << " " << c.room.value_or("<none>");
}

TEST_F(EffectiveRooms, SecondGroupRoom) {
  // The lesson has its own room and a subject without one, so each later expectation can be traced
  // to a single step of the fallback.
  Lesson l = lesson("S1", "NONE", "OWN");
  l.aux_room_id = "AUX";
  EXPECT_EQ(data.effective_aux_room_id(l), std::nullopt);  // not split: absent whatever aux_room_id holds
  l.is_split = true;
  EXPECT_EQ(data.effective_aux_room_id(l), "AUX");
  l.aux_room_id = "";
  EXPECT_EQ(data.effective_aux_room_id(l), "OWN");  // shares group 1's room
  l.aux_room_id.reset();
  l.room_id.reset();
  // With neither an auxiliary nor an own room, the second group goes through the same chain as the
  // first: NONE requires no room, so the homeroom H1 is left.
  EXPECT_EQ(data.effective_aux_room_id(l), "H1");
}

TEST(Availability, CoversWithWildcardsOnTheEntrySideOnly) {
  struct Case { const char* entry_day; const char* entry_period; const char* day; const char* period; bool covers; };
  // A "*" in the entry matches any day or period, but a "*" in the question is an ordinary text
  // that only an entry's "*" matches. Day and period must both match, and letter case counts.
  const Case cases[] = {
      {"*", "*", "mon", "P1", true},   {"*", "*", "sun", "whatever", true}, {"mon", "*", "mon", "P9", true},
      {"mon", "*", "tue", "P1", false}, {"*", "P1", "fri", "P1", true},    {"*", "P1", "fri", "P2", false},
      {"mon", "P1", "*", "P1", false},  {"*", "P1", "*", "P1", true},      {"mon", "P1", "Mon", "P1", false},
      {"mon", "P1", "mon", "p1", false},
  };
  for (const auto& c : cases) {
    Availability a{.entity_type = EntityType::TEACHER, .entity_id = "T", .day = c.entry_day, .period_id = c.entry_period};
    EXPECT_EQ(a.covers(c.day, c.period), c.covers) << c.entry_day << "/" << c.entry_period << " at " << c.day << "/"
                                                   << c.period;
  }
}

TEST(Records, DerivedLabelsLevelsAndLoads) {
  Period all{.id = "P", .order = 1, .label = "", .start_time = "", .end_time = ""};
  Period prim = all;
  prim.applies_to = {Level::PRIMARY, Level::UPPER_SECONDARY};
  // An empty applies_to means every level, not none. Clearing the list therefore widens a period
  // instead of switching it off.
  for (Level l : members<Level>()) EXPECT_TRUE(all.applies_to_level(l));
  // from_text returns an optional, and dereferencing it is valid only because "primary" is a known
  // text.
  EXPECT_TRUE(prim.applies_to_level(*from_text<Level>("primary")));
  EXPECT_FALSE(prim.applies_to_level(Level::LOWER_SECONDARY));

  Lesson l{.id = "L", .section_id = "", .subject_id = "", .teacher_id = "", .weekly_periods = 1};
  EXPECT_EQ(l.effective_group_1_label(), "G1");
  EXPECT_EQ(l.effective_group_2_label(), "G2");
  // Only an empty label falls back to G1 or G2. A single space counts as a label and is not
  // trimmed away.
  l.group_1_label = " ";
  l.group_2_label = "B";
  EXPECT_EQ(l.effective_group_1_label(), " ");
  EXPECT_EQ(l.effective_group_2_label(), "B");

  Subject s{.id = "M", .name = "", .abbreviation = ""};
  // An absent load reads as NORMAL, while the field itself can still tell absent from a stated
  // NORMAL.
  EXPECT_EQ(s.effective_cognitive_load(), CognitiveLoad::NORMAL);
  s.cognitive_load = CognitiveLoad::HIGH;
  EXPECT_EQ(s.effective_cognitive_load(), CognitiveLoad::HIGH);
}

TEST(Enumerations, ValueTextsBothWays) {
  EXPECT_EQ(to_text(Level::LOWER_SECONDARY), "lower_secondary");
  // A level can be compared directly with its text. The match is exact, so "Primary" is not equal,
  // and from_text gives nothing for "Teacher".
  EXPECT_TRUE(Level::PRIMARY == "primary");
  EXPECT_FALSE(Level::PRIMARY == "Primary");
  EXPECT_EQ(from_text<RoomType>("lab"), RoomType::LAB);
  EXPECT_EQ(from_text<EntityType>("Teacher"), std::nullopt);
  EXPECT_EQ(from_text<Origin>("manual"), Origin::MANUAL);
  const auto levels = members<Level>();
  // The list of members runs from PREPRIMARY to UPPER_SECONDARY, so code that shows or loops over
  // levels can depend on these ends.
  EXPECT_EQ(levels.front(), Level::PREPRIMARY);
  EXPECT_EQ(levels.back(), Level::UPPER_SECONDARY);
  EXPECT_EQ(value_texts<CognitiveLoad>()[0], "high");
}

TEST(ProjectMeta, DefaultsAreFreshCopies) {
  ProjectMeta a;
  ProjectMeta b;
  EXPECT_EQ(a.soft_weights.keys(), (std::vector<std::string>{"soft_01", "soft_02", "soft_03", "soft_04"}));
  EXPECT_EQ(a.soft_weights.at("soft_02"), 90);
  ASSERT_EQ(a.print_options.size(), 10u);
  EXPECT_FALSE(a.print_options.at("print_teacher_contact"));
  EXPECT_TRUE(a.print_options.at("print_logo"));
  EXPECT_EQ(a.global_max_periods_day, 6);
  EXPECT_EQ(a.global_max_gaps_day, 1);
  // Changes to one project's weights and options must not reach another existing project, a
  // project made later or the shared default table, as the next checks show in turn.
  a.soft_weights.at("soft_01") = 0;
  a.print_options.at("print_logo") = false;
  EXPECT_EQ(b.soft_weights.at("soft_01"), 85);
  EXPECT_TRUE(b.print_options.at("print_logo"));
  EXPECT_EQ(ProjectMeta{}.soft_weights.at("soft_01"), 85);
  EXPECT_EQ(DEFAULT_SOFT_WEIGHTS[0].second, 85);
}

TEST(ProjectMeta, PrintedFormLeavesOutTheGuideButEqualityDoesNot) {
  ProjectMeta a;
  ProjectMeta b;
  b.guide.insert_or_assign("guide_step", "3");
  // The guide takes part in equality but not in the printed form, so equal printed texts do not
  // prove that two projects are equal.
  EXPECT_NE(a, b);
  EXPECT_EQ(printed(a), printed(b));
  EXPECT_EQ(printed(a).find("guide"), std::string::npos);
  // rfind with position 0 can match only at the start, so this tests for a prefix without
  // searching the whole text.
  EXPECT_EQ(printed(a).rfind("ProjectMeta(schema_version=''", 0), 0u);
  // Reals keep full precision, so close qualities stay distinct.
  a.quality_score = 86.93548387096774;
  // nextafter gives the closest larger double, the hardest pair to keep apart. Printing with too
  // few digits would make the two texts the same.
  b.quality_score = std::nextafter(*a.quality_score, 100.0);
  EXPECT_NE(printed(a), printed(b));
  EXPECT_NE(printed(a).find("quality_score=86.93548387096774"), std::string::npos);
  b.guide.clear();
  b.seed = 7;
  EXPECT_NE(printed(a), printed(b));
}

TEST(Records, PrintedFormListsEveryFieldInOrder) {
  Room r{.id = "R1", .name = "It's", .abbreviation = "LAB", .room_type = RoomType::LAB};
  // Fields left at their defaults are printed as well: the absent capacity as None and the default
  // group count as 1. Texts are quoted and their quotes escaped, while enumeration values appear
  // as bare text.
  EXPECT_EQ(printed(r),
            "Room(id='R1', name='It\\'s', abbreviation='LAB', room_type=lab, capacity=None, simultaneous_groups=1)");
  Period p{.id = "P1", .order = 2, .label = "x", .start_time = "08:00", .end_time = "08:45",
           .applies_to = {Level::PRIMARY}};
  EXPECT_EQ(printed(p),
            "Period(id='P1', order=2, label='x', start_time='08:00', end_time='08:45', is_break=False, "
            "applies_to=(primary))");
}

TEST(Records, FieldsByName) {
  Teacher t{.id = "T1", .name = "Ana", .abbreviation = "AN", .subjects_taught = {"M1", "M2"}};
  EXPECT_EQ(get_field(t, "id"), FieldValue(std::string("T1")));
  // A known field without a value gives a monostate, while an unknown name, as in the teacher_id
  // check below, gives no value at all. Callers can tell the two apart.
  EXPECT_EQ(get_field(t, "max_gaps_day"), FieldValue(std::monostate{}));
  EXPECT_EQ(get_field(t, "subjects_taught"), FieldValue(std::vector<std::string>{"M1", "M2"}));
  EXPECT_EQ(get_field(t, "teacher_id"), std::nullopt);
  // Zero is a real limit and differs from absent. Setting a monostate is what clears an optional
  // field.
  EXPECT_TRUE(set_field(t, "max_gaps_day", std::int64_t{0}));
  EXPECT_EQ(t.max_gaps_day, 0);
  EXPECT_TRUE(set_field(t, "max_gaps_day", std::monostate{}));
  EXPECT_EQ(t.max_gaps_day, std::nullopt);
  EXPECT_TRUE(set_field(t, "notes", std::monostate{}));  // absent text is the empty text
  EXPECT_EQ(t.notes, "");
  // An unknown name is reported by returning false, but a value of the wrong kind for a known
  // field throws, so callers have two outcomes to handle.
  EXPECT_FALSE(set_field(t, "nope", std::string("x")));
  EXPECT_THROW(set_field(t, "name", std::int64_t{3}), std::invalid_argument);

  // Enumeration fields are given and read back as their texts, so a record can be built from cell
  // values without knowing the enumeration types.
  Room r = make_record<Room>({{"id", std::string("R")}, {"name", std::string("Gym")}, {"abbreviation", std::string("G")},
                              {"room_type", std::string("sports")}});
  EXPECT_EQ(r.room_type, RoomType::SPORTS);
  EXPECT_EQ(r.simultaneous_groups, 1);  // a field not named keeps its default
  EXPECT_EQ(get_field(r, "room_type"), FieldValue(std::string("sports")));

  Period p = make_record<Period>({{"id", std::string("P")}, {"order", std::int64_t{1}}, {"label", std::string("")},
                                  {"start_time", std::string("08:00")}, {"end_time", std::string("08:45")},
                                  {"applies_to", std::vector<std::string>{"primary", "upper_secondary"}}});
  EXPECT_EQ(p.applies_to, (std::vector<Level>{Level::PRIMARY, Level::UPPER_SECONDARY}));

  SchoolConfig c;
  EXPECT_TRUE(set_field(c, "valid_from", Date{2027, 2, 1}));
  EXPECT_EQ(get_field(c, "valid_from"), FieldValue(Date{2027, 2, 1}));
  ProjectMeta m;
  // An integer is accepted for a field of reals and converted, so 90 is stored as 90.0.
  EXPECT_TRUE(set_field(m, "quality_score", std::int64_t{90}));
  EXPECT_EQ(m.quality_score, 90.0);
  // The weights are a map, which does not fit a field value. The name is known, so this throws
  // instead of giving the empty result of an unknown name.
  EXPECT_THROW(get_field(m, "soft_weights"), std::invalid_argument);
}

TEST(Records, MakeRecordRefusesMissingRequiredAndUnknownValues) {
  using V = std::vector<std::pair<std::string, FieldValue>>;
  // No abbreviation is given. A required field that is missing is refused, not filled with an
  // empty text.
  EXPECT_THROW(make_record<Room>(V{{"id", std::string("R")}, {"name", std::string("x")}}), std::invalid_argument);
  EXPECT_THROW(make_record<Section>(V{{"id", std::string("S")},
                                      {"level", std::string("Primary")},
                                      {"grade_name", std::string("")},
                                      {"section", std::string("")},
                                      {"homeroom_id", std::string("")}}),
               std::invalid_argument);
  // colour is not a field of Room. make_record throws on an unknown name, where set_field only
  // returns false.
  EXPECT_THROW(make_record<Room>(V{{"id", std::string("R")}, {"name", std::string("x")},
                                   {"abbreviation", std::string("x")}, {"colour", std::string("x")}}),
               std::invalid_argument);
  // "all" is not a level text. A period for every level is written as an empty list, so one
  // unknown entry refuses the whole record.
  EXPECT_THROW(make_record<Period>(V{{"id", std::string("P")}, {"order", std::int64_t{1}}, {"label", std::string("")},
                                     {"start_time", std::string("")}, {"end_time", std::string("")},
                                     {"applies_to", std::vector<std::string>{"all"}}}),
               std::invalid_argument);
}

// Every column of every table sheet fills a field of its record, and every configuration key a
// field of SchoolConfig: the reader, the writer and the input hash rely on the names matching.
template <class R>
void expect_columns_are_fields(std::string_view sheet_key) {
  // A blank record is enough, because only the names and kinds of the fields matter here, not
  // their values.
  const R blank{};
  for (const auto& column : excel_schema::sheet(sheet_key).columns) {
    const auto names = field_names<R>();
    // A column's attribute may differ from its key, so the message shows both.
    EXPECT_NE(std::find(names.begin(), names.end(), column.attribute()), names.end())
        << sheet_key << "." << column.key << " -> " << column.attribute();
    // A name in the list is not enough: a field such as a map has a name but throws when read, so
    // each column's field is also read once.
    EXPECT_NO_THROW(get_field(blank, column.attribute())) << sheet_key << "." << column.key;
  }
}

TEST(Records, SchemaColumnsNameRecordFields) {
  expect_columns_are_fields<Period>("periods");
  expect_columns_are_fields<Teacher>("teachers");
  expect_columns_are_fields<Subject>("subjects");
  expect_columns_are_fields<Room>("rooms");
  expect_columns_are_fields<Section>("sections");
  expect_columns_are_fields<Lesson>("lessons");
  expect_columns_are_fields<Availability>("availability");
  const SchoolConfig config;
  // has_value tells only that the name is known. A field that is merely absent still gives a
  // monostate and passes.
  for (const auto& key : excel_schema::CONFIG_KEYS)
    EXPECT_TRUE(get_field(config, key.key).has_value()) << key.key;
  // The loop shows that each key has a field. Equal counts add the other direction, as long as no
  // key is repeated: a new field of SchoolConfig without a key fails here.
  EXPECT_EQ(field_names<SchoolConfig>().size(), excel_schema::CONFIG_KEYS.size());
  const ProjectMeta meta;
  // Each limit pairs a configuration key with a ProjectMeta field, and both ends must exist under
  // exactly these names.
  for (const auto& [key, field] : excel_schema::GLOBAL_LIMITS) {
    EXPECT_TRUE(get_field(meta, field).has_value()) << field;
    EXPECT_TRUE(get_field(config, key).has_value()) << key;
  }
}

TEST(SchoolData, CopiesShareRecordsDeepCopiesDoNot) {
  SchoolData data;
  data.placements = {make_ref(Placement{.block_id = "L#1", .day = "mon", .period_id = "P1", .room_id = "R"})};
  data.teachers = {make_ref(Teacher{.id = "T", .name = "N", .abbreviation = "A"})};
  data.logo = std::vector<std::uint8_t>{1, 2, 3};

  SchoolData shallow = data;
  // Copying a school copies the references, not the records, so both schools point to the same
  // placement. That is why a record must be replaced, not changed in place.
  EXPECT_EQ(shallow.placements[0].get(), data.placements[0].get());

  SchoolData deep = data.deep_copy();
  EXPECT_NE(deep.placements[0].get(), data.placements[0].get());
  EXPECT_NE(deep.teachers[0].get(), data.teachers[0].get());
  // The addresses differ but the contents are equal, and the equality of whole schools compares
  // contents as well.
  EXPECT_EQ(*deep.placements[0], *data.placements[0]);
  EXPECT_EQ(deep.logo, data.logo);
  EXPECT_TRUE(deep == data);

  const auto before = data.placements[0];
  // modified applies the change to a copy and returns it as a new record. The old one stays
  // unpinned for those who still hold it, here `before` and the shallow copy.
  data.placements[0] = modified(data.placements[0], [](Placement& p) { p.pinned = true; });
  EXPECT_FALSE(before->pinned);
  EXPECT_TRUE(data.placements[0]->pinned);
  EXPECT_NE(before.get(), data.placements[0].get());
  EXPECT_FALSE(deep == data);
  // An equal replacement is still another record.
  const auto same = modified(data.placements[0], [](Placement&) {});
  // Even a change that does nothing makes a new record, so differing addresses do not mean
  // differing contents.
  EXPECT_EQ(*same, *data.placements[0]);
  EXPECT_NE(same.get(), data.placements[0].get());
}

}  // namespace models_test
