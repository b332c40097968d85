/*
 * Checks the auditor that turns a school workbook into findings with a code, severity, cell and
 * sometimes a fix. Book plays the workbook: its helpers fill the school data and the source rows
 * together, and Words supplies the translations. A test usually builds a Book, takes an auditor
 * from it, runs one check or the whole audit, and compares the findings in order. Key and
 * reference checks work from source rows, so their tests add bare rows; checks on records need
 * both, tied by the record's address. The ranking of choices is compared with Python's difflib.
 */
#include "core/excel_auditor.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "core/excel_schema.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace core;
namespace ea = core::excel_auditor;
using ea::Vocabulary;
using Table = Vocabulary::Table;
using Value = audit_types::Value;
using Values = OrderedMap<std::string, FieldValue>;

// A vocabulary holding the words the test gives it.
class Words final : public Vocabulary {
 public:
  // Returns itself so calls can be chained; a second word for the same table, scope, key and
  // language replaces the first.
  Words& add(Table table, std::string scope, std::string key, std::string language, std::string word) {
    words_[{table, scope, key}][language] = word;
    return *this;
  }
  // Looks for the word in the asked language, then in English, and falls back to the key itself,
  // so a test has to add just the words it looks at.
  std::string alias(Table table, std::string_view scope, std::string_view key,
                    std::string_view language) const override {
    const auto it = words_.find({table, std::string(scope), std::string(key)});
    if (it != words_.end()) {
      for (const std::string_view lang : {language, std::string_view("en")})
        if (const auto w = it->second.find(std::string(lang)); w != it->second.end()) return w->second;
    }
    return std::string(key);
  }
  // There is no fallback here: a key without words gives an empty map. The map is sorted by
  // language code, which fixes the order in which the auditor receives the words.
  std::map<std::string, std::string> aliases(Table table, std::string_view scope, std::string_view key) const override {
    const auto it = words_.find({table, std::string(scope), std::string(key)});
    return it == words_.end() ? std::map<std::string, std::string>{} : it->second;
  }

 private:
  std::map<std::tuple<Table, std::string, std::string>, std::map<std::string, std::string>> words_;
};

// A workbook as found: school data plus the sheets its records were read from.
struct Book {
  SchoolData data;
  ea::Provenance source;
  Words words;

  // Finds the sheet or creates it on first use, with one header per schema column spelled as the
  // column's key. The title counts at creation alone, so a test wanting "Docentes" must call this
  // before adding the first row; later calls return the existing sheet unchanged.
  ea::SourceSheet& sheet(const std::string& key, std::string title = {}) {
    if (auto* s = source.sheets.find(key)) return *s;
    ea::SourceSheet s{title.empty() ? key : title};
    if (const auto* spec = excel_schema::find_sheet(key))
      for (const auto& c : spec->columns) s.headers.insert(std::string(c.key), std::string(c.key));
    source.sheets.insert(key, std::move(s));
    return *source.sheets.find(key);
  }
  // Appends a row (numbered on from 2) and returns its number.
  std::int64_t row(const std::string& key, Values values, ea::RecordId entity = nullptr, bool example = false) {
    auto& s = sheet(key);
    const std::int64_t number = static_cast<std::int64_t>(s.rows.size()) + 2;
    // entity is the address of the record read from this row, or null when the row gave none;
    // row_of relies on it to lead from a record back to its row.
    s.rows.push_back(ea::SourceRow{number, std::move(values), example, entity});
    return number;
  }
  // Appends a record to its list and the row it was read from (every column of the record).
  template <class R>
  Ref<R> add(const std::string& key, std::vector<Ref<R>>& list, R record) {
    // The record is made before its row, because the row stores ref.get() and the list must hold
    // that same object. A copy in either place would have another address, and row_of would not
    // find it.
    auto ref = make_ref(std::move(record));
    Values values;
    // Empty fields are left out, so an unset field looks like a blank cell and not like an empty
    // string in the row.
    for (const auto& c : excel_schema::sheet(key).columns)
      if (auto v = get_field(*ref, c.attribute()); v && !ea::is_empty_value(*v)) values.insert(std::string(c.key), *v);
    row(key, std::move(values), ref.get());
    list.push_back(ref);
    return ref;
  }
  // change runs before the record is stored, so the row written from it carries the changed fields
  // too.
  Ref<Teacher> teacher(std::string id, std::function<void(Teacher&)> change = {}) {
    Teacher t{.id = id, .name = "Name " + id, .abbreviation = ""};
    if (change) change(t);
    return add("teachers", data.teachers, std::move(t));
  }
  Ref<Section> section(std::string id, std::string short_name = {}) {
    return add("sections", data.sections,
               Section{.id = id, .level = Level::PRIMARY, .grade_name = "", .section = "", .homeroom_id = "",
                       .short_name = std::move(short_name)});
  }
  Ref<Subject> subject(std::string id, std::string name = {}, std::string abbreviation = {}) {
    return add("subjects", data.subjects, Subject{.id = id, .name = name, .abbreviation = abbreviation});
  }
  // Defaults to section 1A, subject MAT and two weekly periods without adding either record;
  // whether they exist is up to the test.
  Ref<Lesson> lesson(std::string id, std::string teacher, std::function<void(Lesson&)> change = {}) {
    Lesson l{.id = std::move(id), .section_id = "1A", .subject_id = "MAT", .teacher_id = std::move(teacher),
             .weekly_periods = 2};
    if (change) change(l);
    return add("lessons", data.lessons, std::move(l));
  }
  // A "*" as day or period covers all days or periods; for a school entry the id may be "*" or a
  // level.
  Ref<Availability> closed(EntityType type, std::string id, std::string day, std::string period) {
    return add("availability", data.availability,
               Availability{.entity_type = type, .entity_id = std::move(id), .day = std::move(day),
                            .period_id = std::move(period)});
  }

  // The auditor is given a pointer to data, so the Book must outlive it.
  ea::Auditor auditor() const { return ea::Auditor(&data, source, words); }
};

// (code, row) of each finding, in order.
std::vector<std::pair<std::string, std::int64_t>> code_rows(const std::vector<ea::AuditIssue>& issues) {
  // Row 0 stands for a finding without a row; it cannot be mistaken for a real one, since Book
  // numbers data rows from 2.
  std::vector<std::pair<std::string, std::int64_t>> out;
  for (const auto& i : issues) out.emplace_back(i.code, i.row.value_or(0));
  return out;
}

// Gives an empty list both for a finding without a fix and for a fix with no options.
std::vector<std::string> options(const ea::AuditIssue& i) { return i.fix ? i.fix->options : std::vector<std::string>{}; }

// ---- keys ----------------------------------------------------------------------------------------

TEST(AuditKeys, RepeatedKeysAndKeysEqualButForCase) {
  struct Expected { std::string code; std::int64_t row; Value params; std::optional<std::string> suggestion; };
  struct Case { std::vector<std::string> keys; std::vector<Expected> expected; };
  // A suggestion is the key plus the first free suffix from _2 on. Keys of the sheet count as
  // taken, as do suggestions made earlier: three T1 rows give T1_2 and T1_3, and an existing T1_2
  // moves the search to T1_3. Case matters there, so t1_2 does not block T1_2. Keys that differ in
  // case alone get a warning against the first spelling, with ß folded to ss; an exact repeat of A
  // after "a" is the error, not a second warning.
  const Case cases[] = {
      {{"T1", "T1", "T1"},
       {{"AUD-E03", 3, {{"value", "T1"}, {"first_row", 2}}, "T1_2"},
        {"AUD-E03", 4, {{"value", "T1"}, {"first_row", 2}}, "T1_3"}}},
      {{"T1", "T1", "T1_2"}, {{"AUD-E03", 3, {{"value", "T1"}, {"first_row", 2}}, "T1_3"}}},
      {{"T1", "T1", "t1_2"}, {{"AUD-E03", 3, {{"value", "T1"}, {"first_row", 2}}, "T1_2"}}},
      {{"A", "a"}, {{"AUD-W09", 3, {{"value", "a"}, {"other", "A"}, {"first_row", 2}}, std::nullopt}}},
      {{"A", "a", "A"},
       {{"AUD-W09", 3, {{"value", "a"}, {"other", "A"}, {"first_row", 2}}, std::nullopt},
        {"AUD-E03", 4, {{"value", "A"}, {"first_row", 2}}, "A_2"}}},
      {{"Straße", "STRASSE"}, {{"AUD-W09", 3, {{"value", "STRASSE"}, {"other", "Straße"}, {"first_row", 2}}, std::nullopt}}},
      {{"", "X", ""}, {}},  // rows without a key are left out
  };
  for (const auto& c : cases) {
    Book book;
    book.sheet("teachers", "Docentes").headers.insert_or_assign("teacher_id", "Código");
    // Bare rows without records are enough here: primary_keys compares the cells, and the school
    // data stays empty.
    for (const auto& key : c.keys) book.row("teachers", {{"teacher_id", key}});
    auto auditor = book.auditor();
    auditor.primary_keys();
    const auto& got = auditor.issues();
    const std::string what = ::testing::PrintToString(c.keys);
    ASSERT_EQ(got.size(), c.expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const auto& e = c.expected[i];
      EXPECT_EQ(got[i].code, e.code) << what;
      EXPECT_EQ(got[i].severity, e.code == "AUD-E03" ? "error" : "warning");
      EXPECT_EQ(got[i].message_key, e.code == "AUD-E03" ? "audit.E03.message" : "audit.W09.message");
      EXPECT_EQ(got[i].sheet, "teachers");
      EXPECT_EQ(got[i].row, e.row) << what;
      EXPECT_EQ(got[i].column, "teacher_id");
      EXPECT_EQ(got[i].current_value, e.params["value"]);
      Value params = e.params;
      params["sheet_name"] = "Docentes";
      params["column_name"] = "Código";
      EXPECT_EQ(got[i].params, params) << what;
      if (e.suggestion) {
        ASSERT_TRUE(got[i].fix) << what;
        EXPECT_EQ(got[i].fix->kind, "suggest_value");
        EXPECT_EQ(got[i].fix->value, *e.suggestion) << what;
      } else {
        EXPECT_FALSE(got[i].fix) << what;
      }
    }
  }
}

TEST(AuditKeys, SheetsAreComparedApartAndSuggestionsRunOut) {
  Book book;
  book.row("teachers", {{"teacher_id", "X"}});
  book.row("rooms", {{"room_id", "X"}});
  book.row("availability", {{"entity_id", "X"}});
  book.row("availability", {{"entity_id", "X"}});  // no key column: never compared
  auto auditor = book.auditor();
  auditor.primary_keys();
  EXPECT_TRUE(auditor.issues().empty());

  Book full;
  full.row("rooms", {{"room_id", "R"}});
  full.row("rooms", {{"room_id", "R"}});
  // R_2 to R_9999 are all taken, so the repeated R gets its error but no suggestion: the search
  // for a free suffix ends there instead of going on to R_10000.
  for (int n = 2; n <= 9999; ++n) full.row("rooms", {{"room_id", "R_" + std::to_string(n)}});
  auto exhausted = full.auditor();
  exhausted.primary_keys();
  ASSERT_EQ(exhausted.issues().size(), 1u);
  EXPECT_EQ(exhausted.issues()[0].code, "AUD-E03");
  EXPECT_FALSE(exhausted.issues()[0].fix);  // every candidate is a key of the sheet
}

// ---- references and levels -----------------------------------------------------------------------

TEST(AuditReferences, UnknownReferencesGetRankedChoices) {
  Book book;
  book.sheet("rooms", "Aulas");
  for (const char* r : {"AULA", "LAB2", "LAB1", "LAB1"}) book.row("rooms", {{"room_id", r}});
  book.row("teachers", {{"teacher_id", "T1"}});
  book.row("sections", {{"section_id", "1A"}});
  book.row("subjects", {{"subject_id", "MAT"}});
  // The "*" teacher passes without a match, while "lab1" fails against LAB1: references are
  // compared with case, unlike the ranking of the choices.
  book.row("lessons", {{"lesson_id", "L1"}, {"section_id", "1A"}, {"subject_id", "MAT"}, {"teacher_id", "*"},
                       {"room_id", "lab1"}});
  book.row("lessons", {{"lesson_id", "L2"}, {"section_id", "*"}, {"subject_id", "MAT"}, {"teacher_id", "T1"},
                       {"room_id", ""}, {"aux_teacher_id", "T9"}, {"aux_room_id", "LAB1"}});
  book.row("periods", {{"period_id", "P1"}});
  book.row("availability", {{"entity_type", "teacher"}, {"entity_id", "T2"}, {"day", "mon"}, {"period_id", "*"}});
  book.row("availability", {{"entity_type", "room"}, {"entity_id", "AULA"}, {"day", "mon"}, {"period_id", "P9"}});
  book.row("availability", {{"entity_type", "school"}, {"entity_id", "whatever"}, {"day", "mon"}, {"period_id", "P1"}});
  book.row("availability", {{"entity_id", "ZZ"}, {"day", "mon"}, {"period_id", "P1"}});  // no entity type
  auto auditor = book.auditor();
  auditor.references();
  const auto& got = auditor.issues();
  EXPECT_EQ(code_rows(got), (std::vector<std::pair<std::string, std::int64_t>>{
                                {"AUD-E04", 2}, {"AUD-E04", 3}, {"AUD-E04", 2}, {"AUD-E04", 3}}));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].sheet, "lessons");
  EXPECT_EQ(got[0].column, "room_id");
  EXPECT_EQ(got[0].message_key, "audit.E04.message");
  EXPECT_EQ(got[0].current_value, "lab1");
  EXPECT_EQ(got[0].fix->kind, "choose");
  // Similarity is twice the matched characters over the total, on case-folded text: lab1 to lab2
  // gives 6/8 = 0.75, and to aula, through "la", 4/8 = 0.5.
  EXPECT_EQ(options(got[0]), (std::vector<std::string>{"LAB1", "LAB2", "AULA"}));  // LAB1 once, similarity 1
  EXPECT_EQ(got[0].params, (Value{{"value", "lab1"}, {"target_name", "Aulas"}, {"sheet_name", "lessons"},
                                  {"column_name", "room_id"}}));
  EXPECT_EQ(got[1].column, "aux_teacher_id");
  EXPECT_EQ(options(got[1]), std::vector<std::string>{"T1"});
  EXPECT_EQ(got[2].sheet, "availability");
  EXPECT_EQ(got[2].column, "entity_id");
  EXPECT_EQ(got[3].column, "period_id");
  EXPECT_EQ(got[3].current_value, "P9");
}

TEST(AuditReferences, OptionsAreCutAndTiesGoByText) {
  Book book;
  for (int i = 1; i <= 20; ++i) book.row("rooms", {{"room_id", "ROOM" + std::to_string(i)}});
  book.row("rooms", {{"room_id", "ROOM1"}});
  for (const char* r : {"R12", "R10"}) book.row("periods", {{"period_id", r}});
  book.row("periods", {{"period_id", "EX"}}, nullptr, true);
  // A sheet that exists but is empty still makes T1 unknown, with no choices to offer; a sheet
  // listed as missing switches the check off.
  book.sheet("teachers");  // found, but without data rows
  book.row("lessons", {{"room_id", "XYZ"}, {"teacher_id", "T1"}});
  book.row("availability", {{"entity_type", "teacher"}, {"entity_id", "T"}, {"period_id", "R1x"}});
  book.row("availability", {{"entity_type", "section"}, {"entity_id", "1A"}, {"period_id", "EX"}});
  book.source.missing_sheets = {"sections"};
  auto auditor = book.auditor();
  auditor.references();
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), 5u);
  // The row names room_id first, yet teacher_id is reported first, so the order comes from the
  // auditor and not from the row.
  EXPECT_EQ(got[0].column, "teacher_id");
  EXPECT_EQ(options(got[0]), std::vector<std::string>{});  // teachers without data rows
  EXPECT_EQ(got[1].column, "room_id");
  EXPECT_EQ(options(got[1]).size(), 12u);  // of 20 distinct rooms
  EXPECT_EQ(got[2].column, "period_id");                 // a row's columns first, then its entity
  // Against r1x both r10 and r12 match two characters, 4/6, so the tie goes by text and R10 leads
  // although R12 was read first.
  EXPECT_EQ(options(got[2]), (std::vector<std::string>{"R10", "R12"}));
  EXPECT_EQ(got[3].column, "entity_id");
  // An example row names nothing; the entity of the missing sections sheet is not checked.
  EXPECT_EQ(got[4].current_value, "EX");
  EXPECT_EQ(options(got[4]), (std::vector<std::string>{"R10", "R12"}));
}

TEST(AuditReferences, LevelEntriesNameALevel) {
  Book book;
  book.source.language = "es";
  const char* levels[][2] = {{"preprimary", "Preprimaria"}, {"primary", "Primaria"}, {"lower_secondary", "Básico"},
                             {"upper_secondary", "Diversificado"}};
  // The options are these Spanish words in level order, not ranked: by similarity "Primero" would
  // put Primaria first.
  for (const auto& l : levels) book.words.add(Table::ENUM, "level", l[0], "es", l[1]);
  book.row("availability", {{"entity_type", "level"}, {"entity_id", "primary"}, {"period_id", "*"}});
  book.row("availability", {{"entity_type", "level"}, {"entity_id", "Primero"}, {"period_id", "*"}});
  // A level entry with no entity is still reported, with null as its value, whereas a blank room
  // on a lesson is not.
  book.row("availability", {{"entity_type", "level"}, {"period_id", "*"}});
  auto auditor = book.auditor();
  auditor.references();
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), 2u);
  for (const auto& i : got) {
    EXPECT_EQ(i.code, "AUD-E04");
    EXPECT_EQ(i.message_key, "audit.E04.level");
    EXPECT_EQ(i.column, "entity_id");
    EXPECT_EQ(options(i), (std::vector<std::string>{"Preprimaria", "Primaria", "Básico", "Diversificado"}));
  }
  EXPECT_EQ(got[0].row, 3);
  EXPECT_EQ(got[0].current_value, "Primero");
  EXPECT_EQ(got[0].params["value"], "Primero");
  EXPECT_EQ(got[1].row, 4);
  EXPECT_TRUE(got[1].current_value.is_null());
  EXPECT_TRUE(got[1].params["value"].is_null());
}

// The C++ ranking must agree with Python's difflib on words chosen for trouble: case, accents, ß
// against ss, digits and separators.
TEST(AuditReferences, RankingEqualsPythonsDifflibThenText) {
  const std::vector<std::string> pool{"Straße", "STRASSE", "strasse", "Strase", "Ñandú", "nandu", "Nandu", "Área 1",
                                      "AREA1", "area 10", "A1", "a1", "B7", "b7", "10", "9", "R10", "R12", "Lab 2",
                                      "LAB2", "lab-2", "Música", "MUSICA", "musica", "Física", "fisica", "ß", "ss"};
  const std::vector<std::string> values{"strasse", "STRAßE", "nandú", "area1", "r1x", "lab2", "música", "FISICA",
                                        "SS", "1", "b", ""};
  nlohmann::json cases = nlohmann::json::array();
  for (std::size_t v = 0; v < values.size(); ++v) {
    std::vector<std::string> candidates;
    // Drops a shifting fifth or so of the 28 pool words: k = 0, 5, 10 and so on for v = 0, and k =
    // 1, 6, 11 and so on for v = 1. At least 22 stay for each value, so the cut to twelve is
    // exercised.
    for (std::size_t k = 0; k < pool.size(); ++k)
      if ((k * 7 + v * 3) % 5 != 0) candidates.push_back(pool[k]);
    candidates.push_back(candidates.front());  // a repeat
    cases.push_back({{"value", values[v]}, {"candidates", candidates}});
  }
  test_support::TempDir tmp;
  test_support::write_file(tmp / "cases.json", cases.dump());
  // The value goes first and the candidate second, since SequenceMatcher's ratio can change when
  // they are swapped. Repeats are removed keeping the first, and ties sort by the candidate's own
  // text, not its folded form. Python compares code points, and comparing UTF-8 bytes gives the
  // same order.
  const auto r = test_support::run_python(R"(
import difflib, json, sys
out = []
for case in json.load(open(sys.argv[1], encoding="utf-8")):
    value = case["value"].casefold()
    unique = list(dict.fromkeys(case["candidates"]))
    ratio = lambda c: difflib.SequenceMatcher(None, value, c.casefold(), autojunk=False).ratio()
    out.append(sorted(unique, key=lambda c: (-ratio(c), c))[:12])
print(json.dumps(out))
)",
                                          {(tmp / "cases.json").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto expected = nlohmann::json::parse(r.out);
  ASSERT_EQ(expected.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(ea::rank_candidates(cases[i]["value"].get<std::string>(),
                                  cases[i]["candidates"].get<std::vector<std::string>>()),
              expected[i].get<std::vector<std::string>>())
        << cases[i]["value"];
}

// ---- the frame -----------------------------------------------------------------------------------

TEST(AuditFrame, NamesSheetsAndColumnsAsTheWorkbookSpellsThem) {
  Book book;
  book.source.language = "es";
  auto& teachers = book.sheet("teachers", "Profes");
  teachers.headers.insert_or_assign("name", "Nombre completo");
  // An erased header stands for a column the workbook lacks; its name then has to come from the
  // vocabulary.
  teachers.headers.erase("email");
  book.sheet("config", "Ajustes").headers.erase("value");
  book.words.add(Table::SHEETS, "", "rooms", "es", "Aulas")
      .add(Table::SHEETS, "", "rooms", "en", "Rooms")
      .add(Table::SHEETS, "", "rooms", "fr", "Salles")
      .add(Table::SHEETS, "", "rooms", "pt", "Salas")
      .add(Table::SHEETS, "", "rooms", "gl", "Salas")
      .add(Table::SHEETS, "", "lessons", "en", "Lessons")
      .add(Table::COLUMNS, "teachers", "email", "es", "Correo")
      .add(Table::CONFIG_KEYS, "", "max_gaps_day", "es", "Máximo de huecos")
      .add(Table::COLUMNS, "config", "value", "es", "Valor");
  const auto a = book.auditor();
  EXPECT_EQ(a.sheet_name("teachers"), "Profes");   // as found
  EXPECT_EQ(a.sheet_name("rooms"), "Aulas");       // missing: the workbook's language
  EXPECT_EQ(a.sheet_name("lessons"), "Lessons");   // else English
  EXPECT_EQ(a.sheet_name("periods"), "periods");   // else the key
  EXPECT_EQ(a.column_name("teachers", "name"), "Nombre completo");
  EXPECT_EQ(a.column_name("teachers", "email"), "Correo");
  // For config the column may be a setting's key: max_gaps_day is named from the config key words,
  // while value, a real column, is named from the column words.
  EXPECT_EQ(a.column_name("config", "max_gaps_day"), "Máximo de huecos");
  EXPECT_EQ(a.column_name("config", "value"), "Valor");
  // The workbook's own word, Aulas, is left out, and Salas, shared by gl and pt, appears once.
  // Sorting by language puts fr before both.
  EXPECT_EQ(a.other_aliases(Table::SHEETS, "", "rooms"), "Rooms, Salles, Salas");
  EXPECT_EQ(a.other_aliases(Table::SHEETS, "", "periods"), "");

  // add fills sheet_name and column_name from the finding's sheet and column. Values the caller
  // gave stay, a finding without a column gets no column name, and a column without a sheet gets
  // neither, as a heading is looked up within its sheet.
  auto b = book.auditor();
  b.add({"AUD-W99", "warning", "audit.W99.message", "teachers", 2, "name"});
  b.add({"AUD-W99", "warning", "audit.W99.message", "rooms", std::nullopt, std::nullopt});
  b.add({"AUD-W99", "warning", "audit.W99.message", "teachers", 2, "name",
         {{"sheet_name", "own"}, {"column_name", "mine"}}});
  b.add({"AUD-W99", "warning", "audit.W99.message", std::nullopt, std::nullopt, "name"});
  EXPECT_EQ(b.issues()[0].params, (Value{{"sheet_name", "Profes"}, {"column_name", "Nombre completo"}}));
  EXPECT_EQ(b.issues()[1].params, (Value{{"sheet_name", "Aulas"}}));
  EXPECT_EQ(b.issues()[2].params, (Value{{"sheet_name", "own"}, {"column_name", "mine"}}));
  EXPECT_EQ(b.issues()[3].params, Value::object());
}

TEST(AuditFrame, RowsIdsAndTheRowOfARecord) {
  Book book;
  const auto t1 = book.teacher("T1");
  const auto t1_again = book.teacher("T1");  // equal fields, its own row
  book.row("teachers", {{"name", "no key"}});
  book.row("teachers", {{"teacher_id", "EX"}}, nullptr, true);
  const auto s = book.section("1A");
  const auto a = book.auditor();
  EXPECT_EQ(a.row_of("teachers", t1.get()), 2);
  EXPECT_EQ(a.row_of("teachers", t1_again.get()), 3);
  EXPECT_EQ(a.row_of("teachers", s.get()), std::nullopt);  // read from another sheet
  EXPECT_EQ(a.rows("teachers").size(), 3u);                 // the example row left out
  // Three rows are left after the example, but the one with no teacher_id has no key, so ids pairs
  // two rows with their keys.
  const auto ids = a.ids("teachers");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[1].first->number, 3);
  EXPECT_EQ(ids[1].second, "T1");
  EXPECT_TRUE(a.rows("rooms").empty());
  EXPECT_TRUE(a.ids("rooms").empty());
  book.closed(EntityType::SCHOOL, "*", "mon", "*");
  EXPECT_TRUE(book.auditor().ids("availability").empty());
  EXPECT_TRUE(book.auditor().ids("config").empty());
}

// Errors come before warnings, then sheets in the auditor's own order, then rows and codes. Sheet
// order is not the order of creation: sections is created before teachers here, yet AUD-E10 on
// teachers leads. Among the warnings AUD-W15 ends last although its code is the smallest, because
// availability follows config and sections. 1B has no lessons, so the closed week costs it nothing
// and row 3 gets no AUD-E11.
TEST(AuditRun, SortsBySeveritySheetRowAndCodeAndSkipsCapacityAfterStructuralErrors) {
  Book book;
  book.data.config.school_days = {"mon"};
  book.data.periods = {make_ref(Period{.id = "P1", .order = 1, .label = "", .start_time = "", .end_time = ""})};
  book.data.meta.global_max_consecutive_gaps = 2;  // AUD-W16 without a row: the config sheet is missing
  book.section("1A", "X");
  book.section("1B", "x");                        // AUD-W19 on rows 2 and 3
  book.subject("MAT");
  book.closed(EntityType::SCHOOL, "*", "*", "*");  // AUD-W15 on row 2
  book.teacher("T1");
  book.lesson("L1", "T1");
  book.lesson("L2", "");                           // AUD-E14 on row 3
  // Builds a fresh auditor for each call, so findings of the first run do not carry into the
  // second and the added teacher is seen.
  const auto run = [](const Book& b) {
    auto a = b.auditor();
    return code_rows(a.run().issues);
  };
  // The whole week is closed: T1 (AUD-E10) and 1A (AUD-E11) have no supply.
  EXPECT_EQ(run(book), (std::vector<std::pair<std::string, std::int64_t>>{{"AUD-E10", 2},
                                                                          {"AUD-E11", 2},
                                                                          {"AUD-E14", 3},
                                                                          {"AUD-W16", 0},
                                                                          {"AUD-W19", 2},
                                                                          {"AUD-W19", 3},
                                                                          {"AUD-W15", 2}}));
  // AUD-E03 removes both capacity findings, while AUD-E14 stood beside them in the first run; so
  // that error does not hold the capacity check back.
  book.teacher("T1");  // a repeated key is structural: no capacity check
  EXPECT_EQ(run(book), (std::vector<std::pair<std::string, std::int64_t>>{{"AUD-E03", 3},
                                                                          {"AUD-E14", 3},
                                                                          {"AUD-W16", 0},
                                                                          {"AUD-W19", 2},
                                                                          {"AUD-W19", 3},
                                                                          {"AUD-W15", 2}}));
}

// Both findings share severity, sheet, row and code, so the sort has nothing to separate them by
// and must be stable; otherwise aux could come before main.
TEST(AuditRun, EqualKeysKeepTheirRecordingOrder) {
  Book book;
  book.lesson("L1", "", [](Lesson& l) {
    l.is_split = true;  // AUD-E14 main, then aux, on one row
  });
  book.teacher("T1");
  book.source.missing_sheets = {"sections", "subjects"};  // their references go unchecked
  const auto report = ea::audit(&book.data, book.source, &book.words);
  ASSERT_EQ(report.issues.size(), 2u);
  EXPECT_EQ(report.issues[0].message_key, "audit.E14.main");
  EXPECT_EQ(report.issues[1].message_key, "audit.E14.aux");
  EXPECT_TRUE(report.solver_blocked());
  // Nothing to audit without school data and sheets.
  EXPECT_TRUE(ea::audit(nullptr, ea::Provenance{}).issues.empty());
}

// ---- common blocks and lessons without a teacher -------------------------------------------------

TEST(AuditCommonBlocks, WholeDaysAndWeeksOfTheSchoolOrALevel) {
  Book book;
  // Day and period both "*" make a week block; "*" for the period alone makes a day block.
  book.closed(EntityType::SCHOOL, "*", "*", "*");
  book.closed(EntityType::SCHOOL, "*", "tue", "*");
  // A school entry may name a level: it keeps the school message key and adds level_key, while the
  // next entry, of the level type, gets a message key of its own.
  book.closed(EntityType::SCHOOL, "primary", "*", "*");
  book.closed(EntityType::LEVEL, "primary", "*", "*");
  book.closed(EntityType::LEVEL, "lower_secondary", "wed", "*");
  book.closed(EntityType::LEVEL, "Primero", "wed", "*");  // no level: the level check reports it
  book.closed(EntityType::SCHOOL, "*", "mon", "P1");       // one period only
  book.closed(EntityType::TEACHER, "T1", "*", "*");
  book.closed(EntityType::SCHOOL, "*", "tue", "*");        // the same day again
  auto auditor = book.auditor();
  auditor.common_blocks();
  struct Expected { std::int64_t row; const char* key; Value params; };
  // Day and level go out as keys such as day.tue, not as words, and the repeated Tuesday on row 10
  // is reported again, not merged with row 3.
  const Expected expected[] = {
      {2, "audit.W15.school_week", Value::object()},
      {3, "audit.W15.school_day", {{"day_key", "day.tue"}}},
      {4, "audit.W15.school_week", {{"level_key", "level.primary"}}},
      {5, "audit.W15.level_week", {{"level_key", "level.primary"}}},
      {6, "audit.W15.level_day", {{"day_key", "day.wed"}, {"level_key", "level.lower_secondary"}}},
      {10, "audit.W15.school_day", {{"day_key", "day.tue"}}},
  };
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), std::size(expected));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, "AUD-W15");
    EXPECT_EQ(got[i].severity, "warning");
    EXPECT_EQ(got[i].sheet, "availability");
    EXPECT_EQ(got[i].column, "period_id");
    EXPECT_EQ(got[i].row, expected[i].row);
    EXPECT_EQ(got[i].message_key, expected[i].key) << i;
    Value params = expected[i].params;
    params["sheet_name"] = "availability";
    params["column_name"] = "period_id";
    EXPECT_EQ(got[i].params, params) << i;
    EXPECT_TRUE(got[i].current_value.is_null());
    EXPECT_FALSE(got[i].fix);
  }
}

// A blank or "*" teacher counts as none. The options are the teachers who can give the subject,
// and for the aux part the lesson's main teacher is taken out; if nobody is left, the remaining
// teachers are offered whatever they teach.
TEST(AuditLessons, LessonsWithoutATeacherOfferCapableTeachers) {
  Book book;
  book.subject("MAT", "Matemáticas");
  book.subject("EF", "");
  book.subject("ART", "Arte");
  book.teacher("T1", [](Teacher& t) { t.subjects_taught = {"ART"}; });
  book.teacher("T2", [](Teacher& t) { t.subjects_taught = {"MAT"}; });
  book.teacher("T3");
  book.teacher("T4", [](Teacher& t) { t.subjects_taught = {"MAT"}; });
  book.lesson("L1", "");                                                  // MAT: T2, T4
  // BIO has neither a teacher nor a subject record, so the message key becomes audit.E14.any and
  // the raw id takes the place of the subject's name.
  book.lesson("L2", "*", [](Lesson& l) { l.subject_id = "BIO"; });       // nobody: every teacher
  // Taking out T1 leaves no ART teacher, so T2, T3 and T4 are offered; the aux part keeps its own
  // message key even then.
  book.lesson("L3", "T1", [](Lesson& l) {                                 // aux ART: only T1, excluded
    l.subject_id = "ART";
    l.is_split = true;
    l.aux_subject_id = "ART";
  });
  // Without an aux subject the lesson's own subject counts. EF has a record with an empty name, so
  // the subject param is empty and not the id.
  book.lesson("L4", "T3", [](Lesson& l) {  // aux: the lesson's EF, which T3 gives in L4 itself
    l.subject_id = "EF";
    l.is_split = true;
    l.aux_teacher_id = "";
  });
  book.lesson("L5", "T2", [](Lesson& l) { l.aux_teacher_id = ""; });  // not split: fine
  auto auditor = book.auditor();
  auditor.lessons();
  struct Expected { std::int64_t row; const char* column; const char* key; std::vector<std::string> options; Value params; };
  const Expected expected[] = {
      {2, "teacher_id", "audit.E14.main", {"T2", "T4"}, {{"lesson", "L1"}, {"section", "1A"}, {"subject", "Matemáticas"}}},
      {3, "teacher_id", "audit.E14.any", {"T1", "T2", "T3", "T4"}, {{"lesson", "L2"}, {"section", "1A"}, {"subject", "BIO"}}},
      {4, "aux_teacher_id", "audit.E14.aux", {"T2", "T3", "T4"}, {{"lesson", "L3"}, {"section", "1A"}, {"subject", "Arte"}}},
      {5, "aux_teacher_id", "audit.E14.aux", {"T1", "T2", "T4"}, {{"lesson", "L4"}, {"section", "1A"}, {"subject", ""}}},
  };
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), std::size(expected));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, "AUD-E14");
    EXPECT_EQ(got[i].severity, "error");
    EXPECT_EQ(got[i].sheet, "lessons");
    EXPECT_EQ(got[i].row, expected[i].row);
    EXPECT_EQ(got[i].column, expected[i].column);
    EXPECT_EQ(got[i].message_key, expected[i].key);
    EXPECT_EQ(got[i].fix->kind, "choose");
    EXPECT_EQ(options(got[i]), expected[i].options) << i;
    Value params = expected[i].params;
    params["sheet_name"] = "lessons";
    params["column_name"] = expected[i].column;
    EXPECT_EQ(got[i].params, params) << i;
    EXPECT_TRUE(got[i].current_value.is_null());
  }
}

TEST(AuditLessons, OptionsAreCutToTwelveInTeacherOrder) {
  // With capable true the twenty teach MAT; with false none does and the fallback list is used.
  // Both have to stop at twelve.
  for (const bool capable : {true, false}) {
    Book book;
    for (int i = 1; i <= 20; ++i)
      book.teacher("T" + std::to_string(i), [&](Teacher& t) { t.subjects_taught = {capable ? "MAT" : "BIO"}; });
    book.subject("MAT");
    book.subject("BIO");
    const auto lesson = book.lesson("L", "");
    auto auditor = book.auditor();
    // Called directly with no row, so the finding has none, though the lesson was read from row 2.
    auditor.without_teacher(*lesson, std::nullopt, "teacher_id", "MAT", "audit.E14.main");
    ASSERT_EQ(auditor.issues().size(), 1u);
    const auto got = options(auditor.issues()[0]);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(got.front(), "T1");
    // Teacher order gives T12 as the twelfth; sorting by text would give T1, T10 to T19 and then
    // T2.
    EXPECT_EQ(got.back(), "T12");
    EXPECT_EQ(auditor.issues()[0].row, std::nullopt);
  }
  // With no teachers the lesson is still reported, with nothing to choose.
  Book empty;
  const auto lesson = empty.lesson("L", "");
  auto auditor = empty.auditor();
  auditor.lessons();
  ASSERT_EQ(auditor.issues().size(), 1u);
  EXPECT_TRUE(options(auditor.issues()[0]).empty());
}

// ---- gap limits, subjects taught, short names ----------------------------------------------------

TEST(AuditGapLimits, RunLimitAboveTheDailyLimit) {
  // An unset limit falls back to the school's.
  struct Teach { std::optional<std::int64_t> run, total; };
  struct Case {
    const char* what;
    std::optional<std::int64_t> school_run;
    std::int64_t school_total;
    std::vector<Teach> teachers;
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> expected;  // name, run, total
  };
  // A finding needs a run limit above the daily total; equal limits pass. A teacher who merely
  // inherits the school's conflict is not reported again: in the fourth case 3 over 1 is the
  // school's alone. In the fifth, an inherited run of 1 meets an own daily limit of 0, so the
  // teacher is reported although the school's 1 and 1 is fine.
  const Case cases[] = {
      {"school 2 over 1", 2, 1, {}, {{"school", 2, 1}}},
      {"school 1 and 1", 1, 1, {}, {}},
      {"no run limit", std::nullopt, 0, {}, {}},
      {"teacher without own limits", 3, 1, {{std::nullopt, std::nullopt}}, {{"school", 3, 1}}},
      {"own daily 0, school run 1", 1, 1, {{std::nullopt, 0}}, {{"Name T1", 1, 0}}},
      {"own run 3, default daily", std::nullopt, 1, {{3, std::nullopt}}, {{"Name T1", 3, 1}}},
      {"own daily 2, no run anywhere", std::nullopt, 1, {{std::nullopt, 2}}, {}},
      {"own equal limits", 5, 1, {{2, 2}, {2, 3}}, {{"school", 5, 1}}},
  };
  for (const auto& c : cases) {
    Book book;
    book.data.meta.global_max_consecutive_gaps = c.school_run;
    book.data.meta.global_max_gaps_day = c.school_total;
    // The school's row comes from config_rows, by config key, and not from the rows of a sheet; 17
    // is what the finding must carry.
    book.source.config_rows.insert("max_consecutive_gaps", 17);
    for (const auto& t : c.teachers)
      book.teacher("T" + std::to_string(book.data.teachers.size() + 1), [&](Teacher& r) {
        r.max_consecutive_gaps = t.run;
        r.max_gaps_day = t.total;
      });
    auto auditor = book.auditor();
    auditor.gap_limits();
    const auto& got = auditor.issues();
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const auto& [name, run, total] = c.expected[i];
      EXPECT_EQ(got[i].code, "AUD-W16");
      EXPECT_EQ(got[i].column, "max_consecutive_gaps");
      // The value is the limit in effect, so a teacher who sets no run limit shows the school's, 1
      // in the fifth case.
      EXPECT_EQ(got[i].current_value, run) << c.what;
      if (name == "school") {
        EXPECT_EQ(got[i].message_key, "audit.W16.school");
        EXPECT_EQ(got[i].sheet, "config");
        EXPECT_EQ(got[i].row, 17);
        EXPECT_EQ(got[i].params, (Value{{"run", run}, {"total", total}, {"sheet_name", "config"},
                                        {"column_name", "max_consecutive_gaps"}}))
            << c.what;
      } else {
        EXPECT_EQ(got[i].message_key, "audit.W16.teacher");
        EXPECT_EQ(got[i].sheet, "teachers");
        EXPECT_EQ(got[i].row, 2);
        EXPECT_EQ(got[i].params, (Value{{"name", name}, {"run", run}, {"total", total}, {"sheet_name", "teachers"},
                                        {"column_name", "max_consecutive_gaps"}}))
            << c.what;
      }
    }
  }
}

TEST(AuditSubjectsTaught, UnknownAndAmbiguousWrittenSubjects) {
  Book book;
  // Ids and abbreviations are compared without case. "math" is the id MATH and also ART's
  // abbreviation, yet it is accepted: a match on an id settles it before abbreviations can make it
  // ambiguous.
  book.subject("MATH", "Mathematics", "MA");
  book.subject("FIS1", "Physics", "FIS");
  book.subject("FIS2", "Physics 2", "fis");
  book.subject("ART", "Art", "MATH");
  book.row("teachers", {{"teacher_id", "T1"}, {"name", "Ana"}, {"subjects_taught", std::vector<std::string>{"math", "Math"}}});
  // Fis fits the abbreviations of two subjects and is ambiguous. Physics is the name of FIS1, but
  // names are not matched, so it is as unknown as zz. With the name blank, the id T2 goes into the
  // params.
  book.row("teachers", {{"teacher_id", "T2"}, {"name", ""}, {"subjects_taught", std::vector<std::string>{"Fis", "Physics", "zz"}}});
  book.row("teachers", {{"subjects_taught", std::vector<std::string>{"qq"}}});  // no name, no id, no record
  book.row("teachers", {{"teacher_id", "T4"}, {"name", "Bea"}});
  book.row("teachers", {{"teacher_id", "EX"}, {"subjects_taught", std::vector<std::string>{"xx"}}}, nullptr, true);
  book.source.missing_sheets = {};
  auto auditor = book.auditor();
  auditor.subjects_taught();
  struct Expected { const char* code; std::int64_t row; const char* value; const char* name; };
  const Expected expected[] = {
      {"AUD-W18", 3, "Fis", "T2"}, {"AUD-W17", 3, "Physics", "T2"}, {"AUD-W17", 3, "zz", "T2"}, {"AUD-W17", 4, "qq", ""}};
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), std::size(expected));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, expected[i].code) << i;
    EXPECT_EQ(got[i].sheet, "teachers");
    EXPECT_EQ(got[i].row, expected[i].row) << i;
    EXPECT_EQ(got[i].column, "subjects_taught");
    EXPECT_EQ(got[i].current_value, expected[i].value);
    EXPECT_EQ(got[i].params["value"], expected[i].value);
    EXPECT_EQ(got[i].params["name"], expected[i].name) << i;
  }
  EXPECT_EQ(got[0].message_key, "audit.W18.message");
  EXPECT_EQ(got[0].params["count"], 2);
  EXPECT_EQ(options(got[0]), (std::vector<std::string>{"FIS1", "FIS2"}));
  EXPECT_EQ(got[1].message_key, "audit.W17.message");
  EXPECT_FALSE(got[1].fix);
  EXPECT_FALSE(got[1].params.contains("count"));
}

TEST(AuditShortNames, SectionsSharingAShortName) {
  Book book;
  // 1A and 1a count as one name because case is ignored, but blanks are not trimmed.
  book.section("1-A", "1A");
  book.section("1-B", "1a");
  book.section("2-A", "2A");
  book.section("1-C", "1A");
  book.section("2-B", "2A ");  // a trailing blank makes it another name
  book.section("3-A");
  book.section("3-B");          // empty names are never reported
  // This section still counts among those sharing the name and gets a finding of its own, with no
  // row to point to.
  book.data.sections.push_back(make_ref(Section{.id = "1-D", .level = Level::PRIMARY, .grade_name = "", .section = "",
                                                .homeroom_id = "", .short_name = "1A"}));  // read from no row
  auto auditor = book.auditor();
  auditor.short_names();
  struct Expected { std::int64_t row; const char* value; const char* grade; const char* others; };
  // grade shows the id, as these sections have an empty grade name and section; others lists the
  // remaining ids in list order, leaving out the section itself.
  const Expected expected[] = {{2, "1A", "1-A", "1-B, 1-C, 1-D"},
                               {3, "1a", "1-B", "1-A, 1-C, 1-D"},
                               {5, "1A", "1-C", "1-A, 1-B, 1-D"},
                               {0, "1A", "1-D", "1-A, 1-B, 1-C"}};
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), std::size(expected));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, "AUD-W19");
    EXPECT_EQ(got[i].message_key, "audit.W19.message");
    EXPECT_EQ(got[i].sheet, "sections");
    EXPECT_EQ(got[i].column, "short_name");
    EXPECT_EQ(got[i].row.value_or(0), expected[i].row) << i;
    EXPECT_EQ(got[i].current_value, expected[i].value);
    EXPECT_EQ(got[i].params, (Value{{"value", expected[i].value}, {"grade", expected[i].grade},
                                    {"others", expected[i].others}, {"sheet_name", "sections"},
                                    {"column_name", "short_name"}}))
        << i;
  }
}

}  // namespace
