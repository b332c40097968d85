/*
 * Runs excel_io against small schools built in memory and files made in a temporary folder, from
 * hashing through value conversion to opening a workbook. The hash tests build a document from
 * SchoolData and compare it with fixed text, fixed digests or a digest that Python computes, which
 * ties the current and the legacy format to an outside reference. The value tests carry single
 * fields between records and neutral FieldValue forms through the schema's columns. The last tests
 * choose a workbook's language from its sheet titles, then check which paths open and which
 * WorkbookError a refused path gives.
 */
#include "core/workbook/excel_io.hpp"

#include <unistd.h>

#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/xlsx/errors.hpp"
#include "tests/support/support.hpp"

namespace excel_io_test {

using namespace core;
namespace io = core::excel_io;
namespace schema = core::excel_schema;

// The fixed digests below depend on the days and on the period's id and order. The label and times
// can change without touching them, since the current document writes this period as ["P1", 1,
// false, []], but the legacy hash does count the label.
SchoolData two_days_one_period() {
  SchoolData data;
  data.config.school_days = {"mon", "tue"};
  data.periods = {make_ref(Period{.id = "P1", .order = 1, .label = "First", .start_time = "08:00", .end_time = "08:45"})};
  return data;
}

// The section, subject and teacher it names need not exist: the first hash test adds it to a
// school with none of them, and the hash is still computed. Its ids match the rows that base()
// builds further down.
Ref<Lesson> lesson_l1() {
  return make_ref(Lesson{.id = "L1", .section_id = "1A", .subject_id = "MAT", .teacher_id = "T1", .weekly_periods = 5});
}

// Fixes the exact form of the hashed text: keys in alphabetical order, a space after each comma
// and colon, and empty tables written as [] rather than left out. A saved workbook carries such a
// hash in its meta, so a change in this form would make stored hashes disagree with an unchanged
// school.
TEST(InputHash, ReferenceDocuments) {
  SchoolData data = two_days_one_period();
  EXPECT_EQ(io::input_hash_text(data),
            R"({"availability": [], "config": {"school_days": ["mon", "tue"]}, "lessons": [], )"
            R"("periods": [["P1", 1, false, []]], "rooms": [], "sections": [], "subjects": [], "teachers": []})");
  EXPECT_EQ(io::compute_input_hash(data), "sha256:b34e3e18c04f846c34998de098076348e72a71ed1faf3498234a5557a4c28f50");
  data.lessons = {lesson_l1()};
  EXPECT_EQ(io::compute_input_hash(data), "sha256:5011e6622a43e65c64b253d126fa21897767034c5e610951d907f8316d3ccff6");
}

// A school whose rows sort differently as text than as values, hold non-ASCII and control
// characters, and repeat a row; Python builds the expected document from the rows as given.
TEST(InputHash, AgreesWithPythonOnTextOrderNonAsciiAndDuplicates) {
  // The school name is not part of the current document but is part of the legacy one, where "Él"
  // must reach the digest as UTF-8 and not as an escape.
  SchoolData data;
  data.config.school_days = {"fri", "mon"};
  data.config.school_name = "Escuela Él";
  // By order P9 comes before P10, but as text "P10" comes first, because '1' sorts before '9'. The
  // tab and the control character need JSON escapes, and the negative order shows that the sign is
  // kept.
  data.periods = {
      make_ref(Period{.id = "P9", .order = 9, .label = "", .start_time = "", .end_time = ""}),
      make_ref(Period{.id = "P10", .order = 10, .label = "", .start_time = "", .end_time = "", .is_break = true}),
      make_ref(Period{.id = "Élan", .order = 2, .label = "", .start_time = "", .end_time = "",
                      .applies_to = {Level::PRIMARY, Level::PREPRIMARY}}),
      make_ref(Period{.id = "Z\t\x01", .order = -1, .label = "", .start_time = "", .end_time = ""}),
  };
  // The quote and the backslash in the id must be escaped. The gap limit of 0 has to appear as 0
  // and not as null, which stands for no limit given. The notes "n" appear in neither expected
  // document.
  data.teachers = {make_ref(Teacher{.id = "T\"1\\", .name = "Ana", .abbreviation = "AN", .max_gaps_day = 0,
                                    .subjects_taught = {"M1", "M2"}, .notes = "n"})};
  data.rooms = {make_ref(Room{.id = "R1", .name = "Lab", .abbreviation = "L", .room_type = RoomType::LAB})};
  // The two equal entries are separate records and both must be hashed. The expected documents
  // list the level entry between them, so the digests agree only if both sides sort the rows.
  data.availability = {
      make_ref(Availability{.entity_type = EntityType::TEACHER, .entity_id = "T\"1\\", .day = "mon", .period_id = "*"}),
      make_ref(Availability{.entity_type = EntityType::TEACHER, .entity_id = "T\"1\\", .day = "mon", .period_id = "*"}),
      make_ref(Availability{.entity_type = EntityType::LEVEL, .entity_id = "primary", .day = "*", .period_id = "P9",
                            .reason = "r"}),
  };

  // A period row holds id, order, break flag and levels; a room row holds its id and the number of
  // simultaneous groups, here the default 1. Keys and rows stand unsorted, since the script sorts
  // them.
  const std::string current = R"json({
    "config": {"school_days": ["fri", "mon"]},
    "periods": [["P9", 9, false, []], ["P10", 10, true, []], ["Élan", 2, false, ["primary", "preprimary"]],
                ["Z\t\u0001", -1, false, []]],
    "teachers": [["T\"1\\", null, null, 0]],
    "subjects": [], "rooms": [["R1", 1]], "sections": [], "lessons": [],
    "availability": [["teacher", "T\"1\\", "mon", "*"], ["level", "primary", "*", "P9"],
                     ["teacher", "T\"1\\", "mon", "*"]]})json";
  // The legacy rows also hold names, times and reasons. An empty text in a row becomes null here,
  // while an empty text in the config stays "".
  const std::string legacy = R"json({
    "config": {"school_name": "Escuela Él", "city": "", "school_year": "", "principal": "", "logo_path": "",
               "school_days": ["fri", "mon"]},
    "periods": [["P9", 9, null, null, null, false, []], ["P10", 10, null, null, null, true, []],
                ["Élan", 2, null, null, null, false, ["primary", "preprimary"]],
                ["Z\t\u0001", -1, null, null, null, false, []]],
    "teachers": [["T\"1\\", "Ana", "AN", null, null, 0, null, null, ["M1", "M2"], null, null, null]],
    "subjects": [], "rooms": [["R1", "Lab", "L", "lab", null, 1]], "sections": [], "lessons": [],
    "availability": [["teacher", "T\"1\\", "mon", "*", null], ["level", "primary", "*", "P9", "r"],
                     ["teacher", "T\"1\\", "mon", "*", null]]})json";

  // Rows are ordered by their own JSON text, the rule the C++ side has to reproduce. The config is
  // skipped because it is an object and not a list of rows, so its school days keep the order
  // given. With ensure_ascii off, accented letters are hashed as UTF-8 bytes.
  const std::string script = R"(
import hashlib, json, sys
for arg in sys.argv[1:]:
    doc = json.loads(arg)
    for key, rows in doc.items():
        if key != "config":
            rows.sort(key=lambda row: json.dumps(row, sort_keys=True, ensure_ascii=False))
    text = json.dumps(doc, sort_keys=True, ensure_ascii=False)
    print("sha256:" + hashlib.sha256(text.encode("utf-8")).hexdigest())
)";
  const auto r = test_support::run_python(script, {current, legacy});
  ASSERT_EQ(r.status, 0) << r.err;
  // The script prints one digest per argument with a newline after it, so the current hash must
  // come first, as in the argument list.
  EXPECT_EQ(r.out, io::compute_input_hash(data) + "\n" + io::legacy_input_hash(data) + "\n");
  // The text order puts "P10" before "P9" and the accented id after every ASCII one.
  const std::string text = io::input_hash_text(data);
  // The search has to start at the periods table: "P9" also occurs in an availability row, and
  // that table comes earlier in the text, so a search from the start would find "P9" before "P10"
  // and fail.
  const std::string periods = text.substr(text.find("\"periods\""));
  EXPECT_LT(periods.find("\"P10\""), periods.find("\"P9\""));
  EXPECT_LT(periods.find("\"Z\\t\\u0001\""), periods.find("\"Élan\""));
}

// Applies one change at a time to a fresh school and states for both hashes whether they must
// move. In this table no change moves the current hash while the legacy one stays.
TEST(InputHash, CoversOnlyTheColumnsATimetableDependsOn) {
  // Built anew for each case, so that one change can't carry over into the next.
  const auto base = [] {
    SchoolData d = two_days_one_period();
    d.teachers = {make_ref(Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN", .email = "a@x"})};
    d.subjects = {make_ref(Subject{.id = "MAT", .name = "Maths", .abbreviation = "M"})};
    d.rooms = {make_ref(Room{.id = "R1", .name = "Room", .abbreviation = "R"})};
    d.sections = {make_ref(Section{.id = "1A", .level = Level::PRIMARY, .grade_name = "First", .section = "A",
                                   .homeroom_id = "R1"})};
    d.lessons = {lesson_l1()};
    d.availability = {make_ref(Availability{.entity_type = EntityType::TEACHER, .entity_id = "T1", .day = "mon",
                                            .period_id = "P1"})};
    return d;
  };
  const SchoolData original = base();
  const std::string hash = io::compute_input_hash(original);
  const std::string legacy = io::legacy_input_hash(original);

  struct Change {
    const char* what;
    std::function<void(SchoolData&)> apply;
    bool current;  // changes the current hash
    bool legacy;   // changes the legacy hash
  };
  // Some rows mark the finer points: a gap limit of 0 differs from none, a duplicated row counts,
  // the order of the school days counts, and an optional text set to "" equals one never set.
  // Teacher and subject notes are in neither hash, while lesson notes still move the legacy one.
  const Change changes[] = {
      {"teacher name", [](SchoolData& d) { d.teachers[0] = modified(d.teachers[0], [](Teacher& t) { t.name = "B"; }); }, false, true},
      {"teacher notes", [](SchoolData& d) { d.teachers[0] = modified(d.teachers[0], [](Teacher& t) { t.notes = "x"; }); }, false, false},
      {"teacher subjects", [](SchoolData& d) { d.teachers[0] = modified(d.teachers[0], [](Teacher& t) { t.subjects_taught = {"MAT"}; }); }, false, true},
      {"teacher gap-run limit", [](SchoolData& d) { d.teachers[0] = modified(d.teachers[0], [](Teacher& t) { t.max_consecutive_gaps = 2; }); }, false, true},
      {"teacher daily maximum", [](SchoolData& d) { d.teachers[0] = modified(d.teachers[0], [](Teacher& t) { t.max_periods_day = 4; }); }, true, true},
      {"teacher gap limit 0", [](SchoolData& d) { d.teachers[0] = modified(d.teachers[0], [](Teacher& t) { t.max_gaps_day = 0; }); }, true, true},
      {"subject notes", [](SchoolData& d) { d.subjects[0] = modified(d.subjects[0], [](Subject& s) { s.notes = "x"; }); }, false, false},
      {"subject load", [](SchoolData& d) { d.subjects[0] = modified(d.subjects[0], [](Subject& s) { s.cognitive_load = CognitiveLoad::HIGH; }); }, true, true},
      {"period label", [](SchoolData& d) { d.periods[0] = modified(d.periods[0], [](Period& p) { p.label = "x"; }); }, false, true},
      {"period levels", [](SchoolData& d) { d.periods[0] = modified(d.periods[0], [](Period& p) { p.applies_to = {Level::PRIMARY}; }); }, true, true},
      {"room type", [](SchoolData& d) { d.rooms[0] = modified(d.rooms[0], [](Room& r) { r.room_type = RoomType::LAB; }); }, false, true},
      {"room groups", [](SchoolData& d) { d.rooms[0] = modified(d.rooms[0], [](Room& r) { r.simultaneous_groups = 2; }); }, true, true},
      {"section count", [](SchoolData& d) { d.sections[0] = modified(d.sections[0], [](Section& s) { s.student_count = 30; }); }, false, true},
      {"section homeroom", [](SchoolData& d) { d.sections[0] = modified(d.sections[0], [](Section& s) { s.homeroom_id = "R2"; }); }, true, true},
      {"lesson notes", [](SchoolData& d) { d.lessons[0] = modified(d.lessons[0], [](Lesson& l) { l.notes = "x"; }); }, false, true},
      {"lesson split", [](SchoolData& d) { d.lessons[0] = modified(d.lessons[0], [](Lesson& l) { l.is_split = true; }); }, true, true},
      {"availability reason", [](SchoolData& d) { d.availability[0] = modified(d.availability[0], [](Availability& a) { a.reason = "x"; }); }, false, true},
      {"availability duplicated", [](SchoolData& d) { d.availability.push_back(d.availability[0]); }, true, true},
      {"record removed", [](SchoolData& d) { d.rooms.clear(); }, true, true},
      {"school days reordered", [](SchoolData& d) { d.config.school_days = {"tue", "mon"}; }, true, true},
      {"school name", [](SchoolData& d) { d.config.school_name = "X"; }, false, true},
      {"logo path", [](SchoolData& d) { d.config.logo_path = "/a/logo.png"; }, false, true},
      {"motto", [](SchoolData& d) { d.config.motto = "X"; }, false, false},
      {"meta", [](SchoolData& d) { d.meta.global_max_periods_day = 3; }, false, false},
      {"text emptied equals absent", [](SchoolData& d) { d.subjects[0] = modified(d.subjects[0], [](Subject& s) { s.required_room_id = ""; }); }, false, false},
  };
  for (const auto& c : changes) {
    SchoolData changed = base();
    c.apply(changed);
    // Comparing the outcome with the flag tests both directions: an expected change that does not
    // happen fails, and so does an unexpected one.
    EXPECT_EQ(io::compute_input_hash(changed) != hash, c.current) << c.what;
    EXPECT_EQ(io::legacy_input_hash(changed) != legacy, c.legacy) << c.what;
  }

  // The order of rows in any table does not count.
  SchoolData shuffled = base();
  // The base has a single period, and reversing one row would prove nothing, so a second is added
  // first.
  shuffled.periods.push_back(make_ref(Period{.id = "P0", .order = 0, .label = "", .start_time = "", .end_time = ""}));
  SchoolData reversed = shuffled;
  std::reverse(reversed.periods.begin(), reversed.periods.end());
  EXPECT_EQ(io::compute_input_hash(shuffled), io::compute_input_hash(reversed));
  EXPECT_EQ(io::legacy_input_hash(shuffled), io::legacy_input_hash(reversed));
}

TEST(InputHash, LegacyKeepsEmptyIdentityTextsAsText) {
  SchoolData data = two_days_one_period();
  // The row is needed to show the contrast: the same kind of empty text is "" in the config but
  // null in a table row.
  data.teachers = {make_ref(Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN"})};
  const std::string text = io::legacy_input_hash_text(data);
  EXPECT_NE(text.find(R"("config": {"city": "", "logo_path": "", "principal": "", "school_days": ["mon", "tue"], )"
                      R"("school_name": "", "school_year": ""})"),
            std::string::npos)
      << text;
  // An empty e-mail is null; no subjects taught is null in the legacy hash.
  EXPECT_NE(text.find(R"("teachers": [["T1", "Ana", "AN", null, null, null, null, null, null, null, null, null]])"),
            std::string::npos)
      << text;
}

// Reads record fields as plain values: enums as their schema words, empty texts as no value. The
// two list columns differ: a period without levels gives an empty list, while a teacher without
// subjects gives no value at all.
TEST(ModelValues, EntityValueIsNeutral) {
  const auto& rooms = schema::sheet("rooms");
  const auto& periods = schema::sheet("periods");
  const auto& teachers = schema::sheet("teachers");
  const auto& subjects = schema::sheet("subjects");
  const Room room{.id = "R1", .name = "Lab", .abbreviation = "L"};
  EXPECT_EQ(io::entity_value(room, rooms.column("type")), FieldValue{std::string("standard")});
  // The column's key is room_id but the record's field is id, so the lookup cannot go by the key.
  EXPECT_EQ(io::entity_value(room, rooms.column("room_id")), FieldValue{std::string("R1")});
  EXPECT_EQ(io::entity_value(room, rooms.column("capacity")), FieldValue{});
  const Period period{.id = "P1", .order = 1, .label = "", .start_time = "", .end_time = "",
                      .applies_to = {Level::PRIMARY}};
  EXPECT_EQ(io::entity_value(period, periods.column("applies_to")), FieldValue{std::vector<std::string>{"primary"}});
  EXPECT_EQ(io::entity_value(period, periods.column("label")), FieldValue{});
  const Period all_levels{.id = "P1", .order = 1, .label = "", .start_time = "", .end_time = ""};
  EXPECT_EQ(io::entity_value(all_levels, periods.column("applies_to")), FieldValue{std::vector<std::string>{}});
  const Teacher teacher{.id = "T1", .name = "Ana", .abbreviation = "AN", .max_gaps_day = 0};
  EXPECT_EQ(io::entity_value(teacher, teachers.column("email")), FieldValue{});
  EXPECT_EQ(io::entity_value(teacher, teachers.column("subjects_taught")), FieldValue{});
  // Zero is a value of its own and must not turn into the empty value that an unset limit gives.
  EXPECT_EQ(io::entity_value(teacher, teachers.column("max_gaps_day")), FieldValue{std::int64_t{0}});
  const Subject subject{.id = "M", .name = "Maths", .abbreviation = "M"};
  EXPECT_EQ(io::entity_value(subject, subjects.column("color_hex")), FieldValue{});
  // A column from another sheet names a field the record lacks: an error of the schema.
  EXPECT_THROW(io::entity_value(subject, rooms.column("simultaneous_groups")), std::logic_error);
}

// Goes the other way from entity_value. An empty cell becomes an empty list for list columns, ""
// for a teacher's name and false for a flag, but it stays empty for a room's id, optional numbers
// and words such as the cognitive load.
TEST(ModelValues, ToModelFillsTheRecordsForms) {
  const auto col = [](const char* sheet, const char* key) { return schema::sheet(sheet).column(key); };
  using List = std::vector<std::string>;
  struct Case {
    schema::ColumnSpec column;
    FieldValue in;
    FieldValue out;
  };
  const Case cases[] = {
      {col("periods", "applies_to"), {}, List{}},
      {col("periods", "applies_to"), List{"primary"}, List{"primary"}},
      {col("teachers", "subjects_taught"), {}, List{}},
      {col("teachers", "name"), {}, std::string()},
      {col("teachers", "name"), std::string("Ana"), std::string("Ana")},
      {col("teachers", "max_periods_day"), {}, {}},
      {col("teachers", "color_hex"), {}, {}},
      {col("rooms", "room_id"), {}, {}},
      {col("rooms", "type"), std::string("lab"), std::string("lab")},
      {col("subjects", "cognitive_load"), {}, {}},
      {col("lessons", "is_split"), {}, false},
      {col("lessons", "is_split"), true, true},
      {col("availability", "day"), std::string("*"), std::string("*")},
  };
  for (const auto& c : cases) EXPECT_EQ(io::to_model(c.column, c.in), c.out) << c.column.key;
  // A word outside the column's set is refused, and in a list one wrong word is enough: "primary"
  // is valid, yet the list fails because "all" is not a level.
  EXPECT_THROW(io::to_model(col("rooms", "type"), std::string("garage")), std::invalid_argument);
  EXPECT_THROW(io::to_model(col("periods", "applies_to"), List{"primary", "all"}), std::invalid_argument);

  // The model form goes into the record by the column's attribute.
  Room room{.id = "", .name = "", .abbreviation = ""};
  // The column's key is "type" and the record's field is room_type; attribute() bridges the two,
  // and set_field reports whether the record took the value.
  ASSERT_TRUE(set_field(room, col("rooms", "type").attribute(), io::to_model(col("rooms", "type"), std::string("lab"))));
  EXPECT_EQ(room.room_type, RoomType::LAB);
}

}  // namespace excel_io_test

namespace excel_io_test {

// A supported stored language decides alone. Otherwise the language matching the most sheets wins;
// a tie goes to English if it takes part, and between de and fr to de. The mixed flag is separate
// from the choice: in these cases it is set where the recognised sheets share no language.
TEST(WorkbookLanguage, DecidedByStoredLanguageThenTitles) {
  using Sets = std::map<std::string, std::set<std::string>>;
  const std::vector<std::string> supported{"de", "en", "es", "fr"};
  Sets all_spanish;
  for (const auto key : schema::DATA_SHEETS) all_spanish[std::string(key)] = {"es"};
  // Two titles that fit both languages leave Spanish ahead with all sheets against two, and
  // Spanish is common to all of them, so nothing is mixed.
  all_spanish["config"] = {"en", "es"};
  all_spanish["rooms"] = {"en", "es"};
  Sets all_english;
  for (const auto key : schema::DATA_SHEETS) all_english[std::string(key)] = {"en"};
  struct Case {
    const char* what;
    Sets sheets;
    std::string stored;
    std::string language;
    bool mixed;
  };
  // Counting decides when nothing is stored: with teachers {en, fr}, rooms {fr} and config {fr},
  // French has three sheets and English one. A sheet without any language makes the result mixed,
  // while no sheets at all does not.
  const Case cases[] = {
      {"stored language wins over English titles", all_english, "es", "es", false},
      {"stored language not supported", all_english, "pt", "en", false},
      {"Spanish titles, two also English", all_spanish, "", "es", false},
      {"tie between de and fr", {{"teachers", {"de"}}, {"rooms", {"fr"}}}, "", "de", true},
      {"tie between en and de", {{"teachers", {"de"}}, {"rooms", {"en"}}}, "", "en", true},
      {"en alone at the top", {{"teachers", {"en", "fr"}}, {"rooms", {"en"}}}, "", "en", false},
      {"fr alone at the top", {{"teachers", {"en", "fr"}}, {"rooms", {"fr"}}, {"config", {"fr"}}}, "", "fr", false},
      {"no recognised sheet", {}, "", "en", false},
      {"sheets without languages", {{"teachers", {}}}, "", "en", true},
      {"one English, one Spanish", {{"teachers", {"en"}}, {"rooms", {"es"}}}, "", "en", true},
      {"mixed even when the stored language decides", {{"teachers", {"en"}}, {"rooms", {"es"}}}, "es", "es", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(io::detect_language(c.sheets, c.stored, supported), std::pair(c.language, c.mixed)) << c.what;
}

class OpenWorkbook : public ::testing::Test {
 protected:
  test_support::TempDir tmp;

  // Returns the error by value so that a test can check its key, parameters and cause. If the path
  // opens after all, the failure is recorded and an empty error returned, so the test runs on.
  io::WorkbookError open_error(const std::filesystem::path& path) {
    try {
      io::open_workbook(path);
    } catch (const io::WorkbookError& e) {
      return e;
    }
    ADD_FAILURE() << path << " opened";
    return io::WorkbookError("", {});
  }
};

TEST_F(OpenWorkbook, AcceptsOnlyXlsxNamesBeforeTouchingTheFile) {
  struct Case {
    const char* name;
    const char* suffix;
  };
  // None of these files exists: the name alone refuses them.
  const Case refused[] = {{"plan.xlsm", ".xlsm"}, {"plan.xls", ".xls"}, {"plan", "?"}, {".xlsx", "?"},
                          {"plan.", "?"}, {"plan.xlsx.bak", ".bak"}};
  // Getting error.unsupported_format for a file that does not exist, and not error.file_not_found,
  // proves the name is checked first. The suffix shown is "?" where there is none to name: ".xlsx"
  // is a whole file name without extension to std::filesystem, and "plan." ends in a bare dot.
  for (const auto& c : refused) {
    const auto e = open_error(tmp / c.name);
    EXPECT_EQ(e.message_key, "error.unsupported_format") << c.name;
    EXPECT_EQ(e.params, (Params{{"file", c.name}, {"suffix", c.suffix}})) << c.name;
  }

  // Capitals in the suffix don't matter, and only the last suffix counts, so "plan.pelantro.xlsx"
  // is accepted.
  for (const char* name : {"Plan.XLSX", "plan.pelantro.xlsx"}) {
    auto book = xlsx::Workbook::create();
    book->sheet_at(0).set_value(1, 1, xlsx::Value{std::string("hello")});
    book->save(tmp / name);
    const auto opened = io::open_workbook(tmp / name);
    EXPECT_EQ(opened->sheet_at(0).value(1, 1), xlsx::Value{std::string("hello")}) << name;
  }
}

TEST_F(OpenWorkbook, FailuresBecomeWorkbookErrors) {
  // The parameters carry the file name without its folder, and the cause keeps the exception from
  // below.
  const auto missing = open_error(tmp / "sub" / "gone.xlsx");
  EXPECT_EQ(missing.message_key, "error.file_not_found");
  EXPECT_EQ(missing.params, (Params{{"file", "gone.xlsx"}}));
  EXPECT_STREQ(missing.what(), "error.file_not_found {'file': 'gone.xlsx'}");
  EXPECT_TRUE(missing.cause);

  // The name passes the check here, so the refusal comes from the content.
  test_support::write_file(tmp / "notes.xlsx", "just some text\n");
  const auto unreadable = open_error(tmp / "notes.xlsx");
  EXPECT_EQ(unreadable.message_key, "error.unreadable_workbook");
  ASSERT_TRUE(unreadable.params.find("detail"));
  try {
    // The cause must be the reader's own XlsxError, since its detail is what the message shows. An
    // exception of another type would leave this block and fail the test.
    std::rethrow_exception(unreadable.cause);
  } catch (const xlsx::XlsxError& e) {
    EXPECT_EQ(unreadable.params, (Params{{"file", "notes.xlsx"}, {"detail", e.detail()}}));
    EXPECT_FALSE(e.detail().empty());
  }

  // A named pipe or a folder is refused at once: nothing is read from it, nobody waits for a writer.
  ASSERT_EQ(::mkfifo((tmp / "pipe.xlsx").c_str(), 0600), 0);
  std::filesystem::create_directory(tmp / "folder.xlsx");
  for (const char* name : {"pipe.xlsx", "folder.xlsx"}) {
    const auto refused = open_error(tmp / name);
    EXPECT_EQ(refused.message_key, "error.unreadable_workbook") << name;
    EXPECT_EQ(refused.params.find("file")->as_text(), name);
  }

  // Root may read a file whatever its permission bits say, so the locked case can only be produced
  // as another user.
  if (::geteuid() != 0) {
    auto book = xlsx::Workbook::create();
    book->save(tmp / "locked.xlsx");
    std::filesystem::permissions(tmp / "locked.xlsx", std::filesystem::perms::none);
    EXPECT_EQ(open_error(tmp / "locked.xlsx").message_key, "error.workbook_locked");
  }
}

}  // namespace excel_io_test
