/*
 * Exercises the workbook audit, first check by check and then as a whole run, on records and sheet
 * rows written by hand instead of loaded from a file. Book keeps the audit's inputs together:
 * school data, provenance and vocabulary. Its add() stores a record together with the row it came
 * from, so a finding can be led back to that row, while row() alone writes cells with no record
 * behind them. A test completes its Book, takes an auditor from it, calls a check and reads
 * issues() in recording order; run() and ea::audit also sort the findings.
 */
#include "core/audit/excel_auditor.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/problem.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/support/support.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace excel_auditor_test {

using namespace core;
namespace ea = core::excel_auditor;
using ea::Vocabulary;
using Table = Vocabulary::Table;
using Value = audit_types::Value;
using Values = OrderedMap<std::string, FieldValue>;

// A vocabulary holding the words the test gives it.
class Words final : public Vocabulary {
 public:
  // Collects one word per language under a table, scope and key, so repeated calls build up the
  // translations of one term. The same language given twice keeps the later word. Returning the
  // object lets the calls be chained.
  Words& add(Table table, std::string scope, std::string key, std::string language, std::string word) {
    words_[{table, scope, key}][language] = word;
    return *this;
  }
  // Looks for the language asked for, then English, then gives the key itself, so it returns some
  // text in every case. With just an English word for lessons, asking in Spanish gives "Lessons";
  // for periods, with no words at all, it gives "periods".
  std::string alias(Table table, std::string_view scope, std::string_view key,
                    std::string_view language) const override {
    const auto it = words_.find({table, std::string(scope), std::string(key)});
    if (it != words_.end()) {
      for (const std::string_view lang : {language, std::string_view("en")})
        if (const auto w = it->second.find(std::string(lang)); w != it->second.end()) return w->second;
    }
    return std::string(key);
  }
  // Returns every translation without any fallback, and an empty map for an unknown term. The map
  // is ordered by language code, which fixes the order in which the alternatives appear in a
  // message.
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

  // Returns the sheet of that key, creating it on first use with every schema column as a header
  // spelled like its key. The title counts only in the call that creates the sheet, so a test that
  // wants its own title must pass it before anything adds rows there.
  ea::SourceSheet& sheet(const std::string& key, std::string title = {}) {
    if (auto* s = source.sheets.find(key)) return *s;
    ea::SourceSheet s{title.empty() ? key : title};
    // A key the schema does not know yields a sheet without headers.
    if (const auto* spec = excel_schema::find_sheet(key))
      for (const auto& c : spec->columns) s.headers.insert(std::string(c.key), std::string(c.key));
    source.sheets.insert(key, std::move(s));
    // Looks the sheet up again after storing it, since the local one has been moved from and the
    // caller must change the stored copy.
    return *source.sheets.find(key);
  }
  // Appends a row (numbered on from 2) and returns its number.
  std::int64_t row(const std::string& key, Values values, ea::RecordId entity = nullptr, bool example = false) {
    // Row 1 holds the headers, so the first data row is 2. Example rows and rows without a key
    // take a number too, which is why expected rows below can be counted off the calls.
    auto& s = sheet(key);
    const std::int64_t number = static_cast<std::int64_t>(s.rows.size()) + 2;
    s.rows.push_back(ea::SourceRow{number, decltype(ea::SourceRow::values)(values), example, entity});
    return number;
  }
  // Appends a record to its list and the row it was read from (every column of the record).
  template <class R>
  Ref<R> add(const std::string& key, std::vector<Ref<R>>& list, R record) {
    // The record is created before its row, because the row keeps the address of the stored record
    // as its identity.
    auto ref = make_ref(std::move(record));
    Values values;
    // Empty fields are left out of the row, as a blank cell would be. A section without a short
    // name thus has no short_name value at all, not an empty one.
    for (const auto& c : excel_schema::sheet(key).columns)
      if (auto v = get_field(*ref, c.attribute()); v && !ea::is_empty_value(*v)) values.insert(std::string(c.key), *v);
    row(key, std::move(values), ref.get());
    list.push_back(ref);
    return ref;
  }
  // The change is applied before the record is stored, so the sheet row shows the changed values
  // as well.
  Ref<Teacher> teacher(std::string id, std::function<void(Teacher&)> change = {}) {
    Teacher t{.id = id, .name = "Name " + id, .abbreviation = ""};
    if (change) change(t);
    return add("teachers", data.teachers, std::move(t));
  }
  // Has no homeroom. Tests that need a room or a pupil count build the Section themselves.
  Ref<Section> section(std::string id, std::string short_name = {}) {
    return add("sections", data.sections,
               Section{.id = id, .level = Level::PRIMARY, .grade_name = "", .section = "", .homeroom_id = "",
                       .short_name = std::move(short_name)});
  }
  Ref<Subject> subject(std::string id, std::string name = {}, std::string abbreviation = {}) {
    return add("subjects", data.subjects, Subject{.id = id, .name = name, .abbreviation = abbreviation});
  }
  // Refers to section 1A and subject MAT whether or not the book has them. A test that runs the
  // reference check and wants no finding there must add both, or list their sheets as missing.
  Ref<Lesson> lesson(std::string id, std::string teacher, std::function<void(Lesson&)> change = {}) {
    Lesson l{.id = std::move(id), .section_id = "1A", .subject_id = "MAT", .teacher_id = std::move(teacher),
             .weekly_periods = 2};
    if (change) change(l);
    return add("lessons", data.lessons, std::move(l));
  }
  Ref<Availability> closed(EntityType type, std::string id, std::string day, std::string period) {
    return add("availability", data.availability,
               Availability{.entity_type = type, .entity_id = std::move(id), .day = std::move(day),
                            .period_id = std::move(period)});
  }

  // Gives a fresh auditor with an empty list of findings. It is handed the address of the book's
  // data, so the book must outlive it, and a book changed later deserves a new auditor.
  ea::Auditor auditor() const { return ea::Auditor(&data, source, words); }
};

// (code, row) of each finding, in order.
std::vector<std::pair<std::string, std::int64_t>> code_rows(const std::vector<ea::AuditIssue>& issues) {
  std::vector<std::pair<std::string, std::int64_t>> out;
  // Row 0 stands for a finding without a row. It cannot be mistaken for a real one, as sheet rows
  // start at 1.
  for (const auto& i : issues) out.emplace_back(i.code, i.row.value_or(0));
  return out;
}

// An empty list means either no fix or a fix without choices. Tests that need to tell the two
// apart look at the fix itself.
std::vector<std::string> options(const ea::AuditIssue& i) { return i.fix ? i.fix->options : std::vector<std::string>{}; }

// ---- keys ----------------------------------------------------------------------------------------

TEST(AuditKeys, RepeatedKeysAndKeysEqualButForCase) {
  // The suggestion is optional because a key that differs from another only in case gets a warning
  // without a proposed value.
  struct Expected { std::string code; std::int64_t row; Value params; std::optional<std::string> suggestion; };
  struct Case { std::vector<std::string> keys; std::vector<Expected> expected; };
  // Suggestions take the first free number from _2 on, and one given to an earlier row is taken:
  // three T1 yield T1_2 and T1_3. Whether a candidate is free is decided by exact text, so t1_2
  // does not stand in the way of T1_2. Likeness ignores case by full folding, which makes Straße
  // and STRASSE equal. In A, a, A the third row repeats the first exactly and is an error, not a
  // warning.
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
    // The renamed header shows that messages quote the column as the sheet writes it, while the
    // finding's column stays the internal name.
    book.sheet("teachers", "Docentes").headers.insert_or_assign("teacher_id", "Código");
    for (const auto& key : c.keys) book.row("teachers", {{"teacher_id", key}});
    auto auditor = book.auditor();
    // Calls the one check directly, so no other check can add findings and the counts can be
    // exact.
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
      // The frame adds the names of sheet and column to every finding placed on a sheet. They are
      // the same in all cases, so the table above leaves them out.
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

// A key has to be unique within its sheet alone: X may name a teacher and a room at the same time.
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
  // Occupies every candidate from R_2 to R_9999. The repeated R must still be reported, just
  // without a value to suggest, and the search for one has to end.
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
  // LAB1 is listed twice to show that a key repeated in the target sheet is offered once.
  for (const char* r : {"AULA", "LAB2", "LAB1", "LAB1"}) book.row("rooms", {{"room_id", r}});
  book.row("teachers", {{"teacher_id", "T1"}});
  book.row("sections", {{"section_id", "1A"}});
  book.row("subjects", {{"subject_id", "MAT"}});
  // "*" is accepted as a teacher and needs no target. The room lab1 differs from LAB1 in case
  // alone and is still unknown, because references match by exact text.
  book.row("lessons", {{"lesson_id", "L1"}, {"section_id", "1A"}, {"subject_id", "MAT"}, {"teacher_id", "*"},
                       {"room_id", "lab1"}});
  // An empty room is no reference and passes. The second teacher T9 is checked although the lesson
  // is not split, and LAB1 as second room exists.
  book.row("lessons", {{"lesson_id", "L2"}, {"section_id", "*"}, {"subject_id", "MAT"}, {"teacher_id", "T1"},
                       {"room_id", ""}, {"aux_teacher_id", "T9"}, {"aux_room_id", "LAB1"}});
  book.row("periods", {{"period_id", "P1"}});
  // Which sheet an entity_id points into depends on the entity type of the same row: here the
  // teachers, in the next row the rooms. A school entry has no target to look up, and a row
  // without a type cannot be checked.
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
  // Ranking ignores case: lab1 against LAB1 scores 1, against LAB2 three of four characters match
  // for 0.75, and against AULA the common "la" gives 0.5.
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

// All four references point to the rooms sheet with different texts. A ranking kept from the first
// one would put LAB1 at the head of every list.
TEST(AuditReferences, EachReferenceRanksTheKeysForItsOwnText) {
  // The choices of one target sheet serve every reference to it, each ranked for its own text.
  Book book;
  const std::vector<std::string> rooms = {"AULA", "LAB2", "LAB1", "LAB1", "GYM"};
  for (const auto& r : rooms) book.row("rooms", {{"room_id", r}});
  // Each text is close to a different key, and none equals a key exactly, so each row yields a
  // finding: lab1 for LAB1, aul for AULA, gy for GYM and LAB2x for LAB2.
  const std::vector<std::string> written = {"lab1", "aul", "gy", "LAB2x"};
  for (const auto& w : written) book.row("lessons", {{"room_id", w}});
  auto auditor = book.auditor();
  auditor.references();
  std::vector<std::vector<std::string>> got;
  for (const auto& i : auditor.issues())
    if (i.column == "room_id") got.push_back(options(i));
  // Stops here if a reference went unreported, as the lists are matched by position from now on.
  ASSERT_EQ(got.size(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i)
    EXPECT_EQ(got[i], ea::rank_candidates(written[i], rooms)) << written[i];
  EXPECT_EQ(got[0].front(), "LAB1");
  EXPECT_EQ(got[1].front(), "AULA");
  EXPECT_EQ(got[2].front(), "GYM");
  EXPECT_EQ(got[3].front(), "LAB2");
  // Five rooms are listed but four are offered.
  EXPECT_EQ(got[0].size(), 4u);  // LAB1 once
}

TEST(AuditReferences, OptionsAreCutAndTiesGoByText) {
  Book book;
  // Twenty different keys and one repeat give 21 rows, more than a list of choices may hold.
  for (int i = 1; i <= 20; ++i) book.row("rooms", {{"room_id", "ROOM" + std::to_string(i)}});
  book.row("rooms", {{"room_id", "ROOM1"}});
  // R12 stands before R10 in the sheet, so the expected order R10, R12 can come from the text
  // alone and not from the position.
  for (const char* r : {"R12", "R10"}) book.row("periods", {{"period_id", r}});
  // The key of an example row is no valid target, so naming EX further down is an unknown
  // reference and EX is not among the choices.
  book.row("periods", {{"period_id", "EX"}}, nullptr, true);
  // A sheet that exists but is empty still has its references checked. T1 is unknown and there is
  // nothing to offer.
  book.sheet("teachers");  // found, but without data rows
  book.row("lessons", {{"room_id", "XYZ"}, {"teacher_id", "T1"}});
  book.row("availability", {{"entity_type", "teacher"}, {"entity_id", "T"}, {"period_id", "R1x"}});
  book.row("availability", {{"entity_type", "section"}, {"entity_id", "1A"}, {"period_id", "EX"}});
  // A missing sheet is different from an empty one: references into it are skipped, so the entity
  // 1A gives no finding of its own.
  book.source.missing_sheets = {"sections"};
  auto auditor = book.auditor();
  auditor.references();
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].column, "teacher_id");
  EXPECT_EQ(options(got[0]), std::vector<std::string>{});  // teachers without data rows
  EXPECT_EQ(got[1].column, "room_id");
  EXPECT_EQ(options(got[1]).size(), 12u);  // of 20 distinct rooms
  EXPECT_EQ(got[2].column, "period_id");                 // a row's columns first, then its entity
  // Against r1x both keys share "r1", giving 2 x 2 / 6 each, so the tie is broken by text.
  EXPECT_EQ(options(got[2]), (std::vector<std::string>{"R10", "R12"}));
  EXPECT_EQ(got[3].column, "entity_id");
  // An example row names nothing; the entity of the missing sections sheet is not checked.
  EXPECT_EQ(got[4].current_value, "EX");
  EXPECT_EQ(options(got[4]), (std::vector<std::string>{"R10", "R12"}));
}

// A level is no row of a sheet but one of four fixed words. References to it are therefore checked
// against those words, and the finding has its own message.
TEST(AuditReferences, LevelEntriesNameALevel) {
  Book book;
  book.source.language = "es";
  const char* levels[][2] = {{"preprimary", "Preprimaria"}, {"primary", "Primaria"}, {"lower_secondary", "Básico"},
                             {"upper_secondary", "Diversificado"}};
  // The Spanish words are needed for the choices, which are offered as the workbook's user would
  // write them.
  for (const auto& l : levels) book.words.add(Table::ENUM, "level", l[0], "es", l[1]);
  book.row("availability", {{"entity_type", "level"}, {"entity_id", "primary"}, {"period_id", "*"}});
  // Primero is close to Primaria but names no level. The row after it leaves the entity out
  // altogether, and both are reported with the same four choices.
  book.row("availability", {{"entity_type", "level"}, {"entity_id", "Primero"}, {"period_id", "*"}});
  book.row("availability", {{"entity_type", "level"}, {"period_id", "*"}});
  auto auditor = book.auditor();
  auditor.references();
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), 2u);
  for (const auto& i : got) {
    EXPECT_EQ(i.code, "AUD-E04");
    EXPECT_EQ(i.message_key, "audit.E04.level");
    EXPECT_EQ(i.column, "entity_id");
    // The choices keep the order of the levels. They are not ranked by likeness, which would put
    // Primaria first for Primero.
    EXPECT_EQ(options(i), (std::vector<std::string>{"Preprimaria", "Primaria", "Básico", "Diversificado"}));
  }
  EXPECT_EQ(got[0].row, 3);
  EXPECT_EQ(got[0].current_value, "Primero");
  EXPECT_EQ(got[0].params["value"], "Primero");
  EXPECT_EQ(got[1].row, 4);
  // An empty cell is reported as null and not as empty text, both as the current value and in the
  // message.
  EXPECT_TRUE(got[1].current_value.is_null());
  EXPECT_TRUE(got[1].params["value"].is_null());
}

// Compares the ranking with Python's own difflib, run in a separate process, so the test needs a
// Python interpreter at hand.
TEST(AuditReferences, RankingEqualsPythonsDifflibThenText) {
  // The pool mixes texts that are equal after case folding with ones that differ by accents,
  // blanks or digits. Both kinds give many ties and near ties, where a ranking is most easily
  // wrong.
  const std::vector<std::string> pool{"Straße", "STRASSE", "strasse", "Strase", "Ñandú", "nandu", "Nandu", "Área 1",
                                      "AREA1", "area 10", "A1", "a1", "B7", "b7", "10", "9", "R10", "R12", "Lab 2",
                                      "LAB2", "lab-2", "Música", "MUSICA", "musica", "Física", "fisica", "ß", "ss"};
  const std::vector<std::string> values{"strasse", "STRAßE", "nandú", "area1", "r1x", "lab2", "música", "FISICA",
                                        "SS", "1", "b", ""};
  nlohmann::json cases = nlohmann::json::array();
  for (std::size_t v = 0; v < values.size(); ++v) {
    std::vector<std::string> candidates;
    // Leaves out a different part of the pool for each value so that the lists differ. For the
    // first value k = 0, 5, 10, 15, 20 and 25 drop out, which keeps 22 of 28 and is still above
    // the twelve that are offered.
    for (std::size_t k = 0; k < pool.size(); ++k)
      if ((k * 7 + v * 3) % 5 != 0) candidates.push_back(pool[k]);
    // Repeats a candidate in every list, so that the removal of duplicates is compared as well.
    candidates.push_back(candidates.front());  // a repeat
    cases.push_back({{"value", values[v]}, {"candidates", candidates}});
  }
  test_support::TempDir tmp;
  // The cases travel in a file and not on the command line, which keeps the accented letters in
  // UTF-8 on the way.
  test_support::write_file(tmp / "cases.json", cases.dump());
  // The script keeps the first of each repeated candidate, sorts by falling ratio and then by
  // text, and cuts at twelve. Python orders text by code point and std::string by bytes; for UTF-8
  // both give the same order, so the tie break can be compared directly.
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
  // If the script failed there is no JSON to parse, so the test stops here and shows what Python
  // wrote to its error output.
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
  // Names are looked up in steps: the title or header found in the workbook, then the vocabulary
  // in the workbook's language, then English, then the internal key. The book is set up so that
  // each step decides at least one name.
  Book book;
  book.source.language = "es";
  auto& teachers = book.sheet("teachers", "Profes");
  teachers.headers.insert_or_assign("name", "Nombre completo");
  // Without its header, email can no longer be quoted from the sheet and must come from the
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
  // In the settings sheet a "column" may be the name of a setting. That is why max_gaps_day is
  // found among the settings' words and value among the columns.
  EXPECT_EQ(a.column_name("config", "max_gaps_day"), "Máximo de huecos");
  EXPECT_EQ(a.column_name("config", "value"), "Valor");
  // The Spanish word is left out as the workbook's own. The rest follow in the order en, fr, gl,
  // pt, and Salas, which two languages share, is named once.
  EXPECT_EQ(a.other_aliases(Table::SHEETS, "", "rooms"), "Rooms, Salles, Salas");
  EXPECT_EQ(a.other_aliases(Table::SHEETS, "", "periods"), "");

  // add() completes a finding as it records it: sheet_name when there is a sheet, column_name when
  // there is also a column. AUD-W99 is used by no check, so just this completion is seen.
  auto b = book.auditor();
  b.add({"AUD-W99", "warning", "audit.W99.message", "teachers", 2, "name"});
  b.add({"AUD-W99", "warning", "audit.W99.message", "rooms", std::nullopt, std::nullopt});
  // Names the finding brings along are kept, so a check can word them differently.
  b.add({"AUD-W99", "warning", "audit.W99.message", "teachers", 2, "name",
         {{"sheet_name", "own"}, {"column_name", "mine"}}});
  // A column without a sheet cannot be named, because the same column name may occur on several
  // sheets. The parameters then stay an empty object and not null.
  b.add({"AUD-W99", "warning", "audit.W99.message", std::nullopt, std::nullopt, "name"});
  EXPECT_EQ(b.issues()[0].params, (Value{{"sheet_name", "Profes"}, {"column_name", "Nombre completo"}}));
  EXPECT_EQ(b.issues()[1].params, (Value{{"sheet_name", "Aulas"}}));
  EXPECT_EQ(b.issues()[2].params, (Value{{"sheet_name", "own"}, {"column_name", "mine"}}));
  EXPECT_EQ(b.issues()[3].params, Value::object());
}

TEST(AuditFrame, RowsIdsAndTheRowOfARecord) {
  Book book;
  const auto t1 = book.teacher("T1");
  // Two teachers with the same fields are still two rows. A lookup that compared fields instead of
  // addresses would answer 2 for both.
  const auto t1_again = book.teacher("T1");  // equal fields, its own row
  book.row("teachers", {{"name", "no key"}});
  book.row("teachers", {{"teacher_id", "EX"}}, nullptr, true);
  const auto s = book.section("1A");
  const auto a = book.auditor();
  EXPECT_EQ(a.row_of("teachers", t1.get()), 2);
  EXPECT_EQ(a.row_of("teachers", t1_again.get()), 3);
  EXPECT_EQ(a.row_of("teachers", s.get()), std::nullopt);  // read from another sheet
  // The row without a key is a row like any other. The example row is not, so three of the four
  // remain.
  EXPECT_EQ(a.rows("teachers").size(), 3u);                 // the example row left out
  // Pairs each row with its key and leaves out the row that has none, so the repeated T1 appears
  // twice here, with rows 2 and 3.
  const auto ids = a.ids("teachers");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[1].first->number, 3);
  EXPECT_EQ(ids[1].second, "T1");
  EXPECT_TRUE(a.rows("rooms").empty());
  EXPECT_TRUE(a.ids("rooms").empty());
  // The availability sheet has rows but no key column, and the settings sheet is no list of
  // records, so neither yields ids.
  book.closed(EntityType::SCHOOL, "*", "mon", "*");
  EXPECT_TRUE(book.auditor().ids("availability").empty());
  EXPECT_TRUE(book.auditor().ids("config").empty());
}

// Follows one school through three stages, each adding flaws, and checks the full list of
// findings. Sorting goes by severity, then by sheet with sheetless findings first, then by row and
// code.
TEST(AuditRun, SortsBySeveritySheetRowAndCodeAndSkipsCapacityAfterStructuralErrors) {
  Book book;
  // Claims both hidden sheets are there, so that AUD-I02 does not appear in the lists.
  book.source.has_meta = book.source.has_grid = true;
  book.data.config.school_days = {"mon"};
  book.data.periods = {make_ref(Period{.id = "P1", .order = 1, .label = "", .start_time = "07:00", .end_time = "07:45"})};
  book.data.meta.global_max_consecutive_gaps = 2;  // AUD-W16 without a row: the config sheet is missing
  book.section("1A", "X");
  book.section("1B", "x");                        // AUD-W19 on rows 2 and 3
  book.subject("MAT");
  // Without the colour column the subject's empty colour is no finding.
  book.sheet("subjects").headers.erase("color_hex");
  book.closed(EntityType::SCHOOL, "*", "*", "*");  // AUD-W15 on row 2
  // The contract of 2 equals the two weekly periods of L1, so the teacher has no finding besides
  // the one about supply.
  book.teacher("T1", [](Teacher& t) { t.contract_hours = 2; });
  book.lesson("L1", "T1");
  book.lesson("L2", "");                           // AUD-E14 on row 3
  // Every stage gets a new auditor, since findings pile up in the one that recorded them.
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
                                                                          {"AUD-W15", 2},
                                                                          {"AUD-I01", 0},
                                                                          {"AUD-I04", 0}}));
  // Two rows now share T1. Demand per teacher means nothing while keys are ambiguous, so AUD-E10
  // and AUD-E11 vanish from the list although the week is as closed as before.
  book.teacher("T1", [](Teacher& t) { t.contract_hours = 2; });  // a repeated key is structural: no capacity check
  EXPECT_EQ(run(book), (std::vector<std::pair<std::string, std::int64_t>>{{"AUD-E03", 3},
                                                                          {"AUD-E14", 3},
                                                                          {"AUD-W16", 0},
                                                                          {"AUD-W19", 2},
                                                                          {"AUD-W19", 3},
                                                                          {"AUD-W15", 2},
                                                                          {"AUD-I01", 0},
                                                                          {"AUD-I04", 0}}));
  // Every check runs whatever came before: a missing sheet, a period that ends before it starts,
  // a stored placement; the workbook-level findings still follow.
  book.source.missing_sheets = {"availability"};
  // Added to the data without a sheet row, so its finding is expected with row 0.
  book.data.periods.push_back(make_ref(Period{.id = "P2", .order = 2, .label = "", .start_time = "09:00", .end_time = "08:00"}));
  // The placement belongs to a lesson that does not exist, which brings AUD-W10. As there is a
  // timetable now, AUD-I01 goes.
  book.data.placements.push_back(make_ref(Placement{.block_id = "L9#1", .day = "mon", .period_id = "P1", .room_id = ""}));
  // AUD-E01 comes after the errors on teachers and lessons, because it is filed under the missing
  // availability sheet and sorted by that sheet's place.
  EXPECT_EQ(run(book), (std::vector<std::pair<std::string, std::int64_t>>{{"AUD-E06", 0},
                                                                          {"AUD-E03", 3},
                                                                          {"AUD-E14", 3},
                                                                          {"AUD-E01", 0},
                                                                          {"AUD-W10", 0},
                                                                          {"AUD-W16", 0},
                                                                          {"AUD-W19", 2},
                                                                          {"AUD-W19", 3},
                                                                          {"AUD-W15", 2},
                                                                          {"AUD-I04", 0}}));
}

TEST(AuditRun, EqualKeysKeepTheirRecordingOrder) {
  Book book;
  // Both teachers are absent, so one row yields two findings that agree in severity, sheet, row
  // and code. Only a stable sort keeps the main teacher before the second one.
  book.lesson("L1", "", [](Lesson& l) {
    l.is_split = true;  // AUD-E14 main, then aux, on one row
  });
  book.teacher("T1");
  // Listed as sections, then subjects, but reported the other way round: the order of the sheets
  // decides here, not the order of recording.
  book.source.missing_sheets = {"sections", "subjects"};  // their references go unchecked
  const auto report = ea::audit(&book.data, book.source, &book.words);
  ASSERT_GE(report.issues.size(), 4u);
  EXPECT_EQ(report.issues[0].code, "AUD-E01");
  EXPECT_EQ(report.issues[0].sheet, "subjects");
  EXPECT_EQ(report.issues[1].sheet, "sections");
  EXPECT_EQ(report.issues[2].code, "AUD-E14");
  EXPECT_EQ(report.issues[2].message_key, "audit.E14.main");
  EXPECT_EQ(report.issues[3].message_key, "audit.E14.aux");
  // A single error is enough to keep the solver from being started.
  EXPECT_TRUE(report.solver_blocked());
  // Without school data and sheets only the workbook itself is described.
  EXPECT_EQ(code_rows(ea::audit(nullptr, ea::Provenance{}).issues),
            (std::vector<std::pair<std::string, std::int64_t>>{{"AUD-I02", 0}, {"AUD-I04", 0}}));
}

// A flaw repeated in every row lists the first MAX_SAME_FINDINGS findings of its code on its sheet;
// one summary finding of the same code and severity counts the rest.
TEST(AuditRun, FindingsOfOneCodeOnOneSheetAreBoundedAndTheRestCounted) {
  Book book;
  book.sheet("rooms", "Aulas");
  // The first R is no finding, so N + 3 rows give N + 2 repeats: N are listed and 2 go into the
  // summary. The teachers have one row less and one finding left over, which needs the singular
  // message. N is MAX_SAME_FINDINGS.
  for (std::size_t i = 0; i < ea::MAX_SAME_FINDINGS + 3; ++i) book.row("rooms", {{"room_id", "R"}});
  for (std::size_t i = 0; i < ea::MAX_SAME_FINDINGS + 2; ++i) book.row("teachers", {{"teacher_id", "T"}});
  // One repeat stays far below the bound and must not get a summary.
  book.row("subjects", {{"subject_id", "S"}});
  book.row("subjects", {{"subject_id", "S"}});
  const auto report = ea::audit(&book.data, book.source, &book.words);
  struct Seen {
    std::size_t listed = 0;
    std::vector<const ea::AuditIssue*> summaries;
    std::int64_t last_row = 0;
  };
  std::map<std::string, Seen> seen;
  for (const auto& issue : report.issues) {
    if (issue.code != "AUD-E03") continue;
    Seen& s = seen[issue.sheet.value_or("")];
    // The row tells the two kinds apart: a listed finding points at a row, the summary covers many
    // and has none.
    if (issue.row) {
      ++s.listed;
      s.last_row = std::max(s.last_row, *issue.row);
    } else {
      s.summaries.push_back(&issue);
    }
  }
  struct Case {
    std::string sheet;
    std::size_t listed;
    std::optional<std::int64_t> more;
    std::string key;
  };
  // The bound is counted per sheet: rooms and teachers each list their full number for the same
  // code.
  const Case cases[] = {{"rooms", ea::MAX_SAME_FINDINGS, 2, "audit.more_findings_other"},
                        {"teachers", ea::MAX_SAME_FINDINGS, 1, "audit.more_findings_one"},
                        {"subjects", 1, std::nullopt, ""}};
  for (const auto& c : cases) {
    const Seen& s = seen[c.sheet];
    EXPECT_EQ(s.listed, c.listed) << c.sheet;
    // The first rows are the ones listed.
    EXPECT_EQ(s.last_row, static_cast<std::int64_t>(c.listed) + 2) << c.sheet;
    // The first repeat is on row 3, so the last listed one is on row N + 2. Reaching exactly that
    // row shows that the earliest findings were kept.
    ASSERT_EQ(s.summaries.size(), c.more ? 1u : 0u) << c.sheet;
    if (!c.more) continue;
    const ea::AuditIssue& summary = *s.summaries[0];
    EXPECT_EQ(summary.severity, "error");
    EXPECT_EQ(summary.message_key, c.key);
    EXPECT_EQ(summary.params["count"], *c.more);
    EXPECT_EQ(summary.params["code"], "AUD-E03");
    EXPECT_EQ(summary.params["sheet_name"], c.sheet == "rooms" ? "Aulas" : c.sheet);
    EXPECT_FALSE(summary.fix);
  }
  // The counts of the report tell of every finding, listed or not.
  std::int64_t told = 0;
  for (const auto& issue : report.issues)
    if (issue.code == "AUD-E03") told += core::audit_types::findings_told(issue);
  // N + 2 for the rooms, N + 1 for the teachers and 1 for the subjects make 2N + 4, the number
  // there would be without a bound.
  EXPECT_EQ(told, static_cast<std::int64_t>(2 * ea::MAX_SAME_FINDINGS + 4));
  ea::AuditReport listed_only = report;
  // Dropping the findings without a row takes out the two summaries. The report's count of errors
  // then falls by 2 + 1 = 3, not by 2, because a summary counts for all the findings it stands
  // for.
  std::erase_if(listed_only.issues, [](const ea::AuditIssue& i) { return !i.row; });
  EXPECT_EQ(report.errors() - listed_only.errors(), 3);
  EXPECT_TRUE(report.solver_blocked());
}

// ---- common blocks and lessons without a teacher -------------------------------------------------

TEST(AuditCommonBlocks, WholeDaysAndWeeksOfTheSchoolOrALevel) {
  // The entries take rows 2 to 10 in the order written, which is how the rows expected below are
  // counted.
  Book book;
  book.closed(EntityType::SCHOOL, "*", "*", "*");
  book.closed(EntityType::SCHOOL, "*", "tue", "*");
  // A school entry may name a level, and then blocks the week for that level alone. It keeps the
  // message for the school and adds the level to the parameters.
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
  // Rows 7, 8 and 9 give nothing: a word that is no level, a single period, and a teacher's
  // absence, which is not common to anyone. Row 10 repeats the Tuesday of row 3 and is reported
  // again, as entries are judged one at a time.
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
    // The warning is about a whole entry and not about one wrong cell, so no current value and no
    // remedy are offered.
    EXPECT_TRUE(got[i].current_value.is_null());
    EXPECT_FALSE(got[i].fix);
  }
}

// A lesson without a teacher is offered those who can teach its subject, either because they list
// it or because they already give it in some lesson. If nobody is left, every teacher is offered,
// except the one already in that lesson.
TEST(AuditLessons, LessonsWithoutATeacherOfferCapableTeachers) {
  Book book;
  book.section("1A", "1.º A");  // named by its short name, as the screens name it
  book.subject("MAT", "Matemáticas");
  // The subject exists but its name is empty, and the message shows that empty name. BIO below is
  // no subject at all, and there the message falls back to the id.
  book.subject("EF", "");
  book.subject("ART", "Arte");
  book.teacher("T1", [](Teacher& t) { t.subjects_taught = {"ART"}; });
  book.teacher("T2", [](Teacher& t) { t.subjects_taught = {"MAT"}; });
  book.teacher("T3");
  book.teacher("T4", [](Teacher& t) { t.subjects_taught = {"MAT"}; });
  book.lesson("L1", "");                                                  // MAT: T2, T4
  // "*" asks for any teacher, which has a message of its own. Nobody teaches BIO, so all four are
  // offered.
  book.lesson("L2", "*", [](Lesson& l) { l.subject_id = "BIO"; });       // nobody: every teacher
  // T1 is the one teacher of ART but already gives the main half and cannot be in both groups.
  // With no capable teacher left the list widens to T2, T3 and T4.
  book.lesson("L3", "T1", [](Lesson& l) {                                 // aux ART: only T1, excluded
    l.subject_id = "ART";
    l.is_split = true;
    l.aux_subject_id = "ART";
  });
  // Without a second subject the second group has the lesson's own, EF. T3 gives EF in this very
  // lesson and so would be capable, but is its main teacher, and the other three are offered.
  book.lesson("L4", "T3", [](Lesson& l) {  // aux: the lesson's EF, which T3 gives in L4 itself
    l.subject_id = "EF";
    l.is_split = true;
    l.aux_teacher_id = "";
  });
  // An empty second teacher matters only when the lesson is split.
  book.lesson("L5", "T2", [](Lesson& l) { l.aux_teacher_id = ""; });  // not split: fine
  auto auditor = book.auditor();
  auditor.lessons();
  struct Expected { std::int64_t row; const char* column; const char* key; std::vector<std::string> options; Value params; };
  const Expected expected[] = {
      {2, "teacher_id", "audit.E14.main", {"T2", "T4"}, {{"lesson", "L1"}, {"section", "1.º A"}, {"subject", "Matemáticas"}}},
      {3, "teacher_id", "audit.E14.any", {"T1", "T2", "T3", "T4"}, {{"lesson", "L2"}, {"section", "1.º A"}, {"subject", "BIO"}}},
      {4, "aux_teacher_id", "audit.E14.aux", {"T2", "T3", "T4"}, {{"lesson", "L3"}, {"section", "1.º A"}, {"subject", "Arte"}}},
      {5, "aux_teacher_id", "audit.E14.aux", {"T1", "T2", "T4"}, {{"lesson", "L4"}, {"section", "1.º A"}, {"subject", ""}}},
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
  // Runs both ways to the list: 20 teachers capable of MAT, and 20 who teach something else, where
  // the list falls back to everyone. The cut must hold in both.
  for (const bool capable : {true, false}) {
    Book book;
    for (int i = 1; i <= 20; ++i)
      book.teacher("T" + std::to_string(i), [&](Teacher& t) { t.subjects_taught = {capable ? "MAT" : "BIO"}; });
    book.subject("MAT");
    book.subject("BIO");
    const auto lesson = book.lesson("L", "");
    auto auditor = book.auditor();
    // Called directly with no row, which shows that the finding is recorded even for a lesson
    // whose row is unknown.
    auditor.without_teacher(*lesson, std::nullopt, "teacher_id", "MAT", "audit.E14.main");
    ASSERT_EQ(auditor.issues().size(), 1u);
    const auto got = options(auditor.issues()[0]);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(got.front(), "T1");
    // T12 at the end means the teachers keep the order of the data; sorted as text, T10 would
    // follow T1.
    EXPECT_EQ(got.back(), "T12");
    EXPECT_EQ(auditor.issues()[0].row, std::nullopt);
  }
  // With no teachers at all the lesson is still reported, with an empty list of choices.
  Book empty;
  const auto lesson = empty.lesson("L", "");
  auto auditor = empty.auditor();
  auditor.lessons();
  ASSERT_EQ(auditor.issues().size(), 1u);
  EXPECT_TRUE(options(auditor.issues()[0]).empty());
}

// ---- structure -----------------------------------------------------------------------------------

TEST(AuditStructure, MissingSheetsAndRequiredColumns) {
  Book book;
  book.source.language = "es";
  // French and Portuguese are given the same word on purpose, so the accepted names must list it
  // once.
  book.words.add(Table::SHEETS, "", "teachers", "es", "Docentes")
      .add(Table::SHEETS, "", "teachers", "en", "Teachers")
      .add(Table::SHEETS, "", "teachers", "fr", "Enseignants")
      .add(Table::SHEETS, "", "teachers", "pt", "Enseignants")
      .add(Table::COLUMNS, "lessons", "weekly_periods", "es", "Períodos semanales")
      .add(Table::COLUMNS, "lessons", "weekly_periods", "en", "Weekly periods")
      .add(Table::COLUMNS, "config", "value", "es", "Valor");
  book.source.missing_sheets = {"teachers", "rooms"};
  auto& lessons = book.sheet("lessons", "Clases");
  // Three columns go but two findings are expected, as room_id may be absent. They are removed out
  // of order to show that the findings follow the schema.
  for (const char* column : {"weekly_periods", "lesson_id", "room_id"}) lessons.headers.erase(column);
  book.sheet("config", "Ajustes").headers.erase("value");  // needed although no value is required
  // A sheet with all its columns, which must stay silent.
  book.sheet("periods");
  auto auditor = book.auditor();
  auditor.structure();
  const auto& got = auditor.issues();
  // A missing column is placed on row 1, the header row where it would be added. A missing sheet
  // has no row to point at.
  EXPECT_EQ(code_rows(got), (std::vector<std::pair<std::string, std::int64_t>>{
                                {"AUD-E01", 0}, {"AUD-E01", 0}, {"AUD-E02", 1}, {"AUD-E02", 1}, {"AUD-E02", 1}}));
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].sheet, "teachers");
  EXPECT_EQ(got[0].message_key, "audit.E01.message");
  EXPECT_EQ(got[0].detail_key, "audit.E01.detail");
  EXPECT_EQ(got[0].fix, (ea::Fix{"create_sheet"}));
  EXPECT_EQ(got[0].params, (Value{{"name", "Docentes"}, {"accepted", "Teachers, Enseignants"}, {"sheet_name", "Docentes"}}));
  // The vocabulary has no word for rooms, so the key serves as the name and the list of accepted
  // names is empty.
  EXPECT_EQ(got[1].params, (Value{{"name", "rooms"}, {"accepted", ""}, {"sheet_name", "rooms"}}));
  // Columns in schema order, sheets in the order found.
  EXPECT_EQ(got[2].column, "lesson_id");
  EXPECT_EQ(got[3].sheet, "lessons");
  EXPECT_EQ(got[3].column, "weekly_periods");
  EXPECT_EQ(got[3].detail_key, "audit.E02.detail");
  EXPECT_EQ(got[3].fix, (ea::Fix{"add_column"}));
  EXPECT_EQ(got[3].params, (Value{{"name", "Períodos semanales"}, {"accepted", "Weekly periods"},
                                  {"sheet_name", "Clases"}, {"column_name", "Períodos semanales"}}));
  EXPECT_EQ(got[4].sheet, "config");
  EXPECT_EQ(got[4].column, "value");
  EXPECT_EQ(got[4].params["name"], "Valor");
}

// ---- cell values ---------------------------------------------------------------------------------

TEST(AuditCellValues, TurnsTheReadersProblemsIntoFindings) {
  using Raw = xlsx::Value;
  // raw is the cell's content and problem the reader's verdict on it. The check has to word a
  // finding from these two, since a value that could not be read is not among the row's values.
  struct Case {
    const char* sheet;
    const char* column;
    Raw raw;
    const char* problem;  // nullptr: none
    Values values;        // besides the column's own value
    const char* key;      // nullptr: no finding
    Value params;         // besides sheet_name and column_name
    bool example = false;
  };
  // A blank colour is a finding for a subject but not for a teacher, and the subject is named by
  // its name or else its id. Ranges print both ends, 1–2, or just the lower one, ≥ 1, and 0.0
  // prints as 0. Choices use the vocabulary's words where there are any and the keys elsewhere. A
  // problem of an unknown kind and an example row both yield nothing.
  const Case cases[] = {
      {"teachers", "color_hex", Raw{"#12345G"}, "type", {{"name", "Ana"}}, "audit.W02.invalid", {{"value", "#12345G"}, {"name", "Ana"}}},
      {"teachers", "color_hex", Raw{}, nullptr, {{"name", "Ana"}}, nullptr, {}},
      {"subjects", "color_hex", Raw{"  "}, nullptr, {{"subject_id", "MAT"}, {"name", "Maths"}}, "audit.W02.empty", {{"name", "Maths"}}},
      {"subjects", "color_hex", Raw{}, nullptr, {{"subject_id", "MAT"}}, "audit.W02.empty", {{"name", "MAT"}}},
      {"teachers", "name", Raw{"   "}, "required", {}, "audit.E05.required", {{"value", ""}}},
      {"lessons", "weekly_periods", Raw{}, "formula", {}, "audit.E05.formula", {{"value", ""}}},
      {"lessons", "weekly_periods", Raw{"five"}, "type", {}, "audit.E05.type", {{"value", "five"}, {"expected_key", "audit.expected.integer"}}},
      {"periods", "start_time", Raw{"noon"}, "type", {}, "audit.E05.type", {{"value", "noon"}, {"expected_key", "audit.expected.time"}}},
      {"lessons", "block_length", Raw{std::int64_t{3}}, "range", {}, "audit.E05.range", {{"value", "3"}, {"range", "1\u20132"}}},
      {"periods", "order", Raw{0.0}, "range", {}, "audit.E05.range", {{"value", "0"}, {"range", "\u2265 1"}}},
      {"lessons", "is_split", Raw{"maybe"}, "enum", {}, "audit.E05.enum", {{"value", "maybe"}, {"options", "Yes, No"}}},
      {"periods", "applies_to", Raw{"Kinder"}, "enum", {}, "audit.E05.enum",
       {{"value", "Kinder"}, {"options", "All levels, preprimary, Primary, lower_secondary, upper_secondary"}}},
      {"rooms", "type", Raw{"Garage"}, "enum", {}, "audit.E05.enum", {{"value", "Garage"}, {"options", "standard, lab, sports, special"}}},
      {"teachers", "abbreviation", Raw{"ABCDE"}, nullptr, {}, "audit.W12.message", {{"value", "ABCDE"}, {"maximum", 4}}},
      {"teachers", "abbreviation", Raw{"Müll"}, nullptr, {}, nullptr, {}},  // four characters, five bytes
      {"sections", "short_name", Raw{"A very long name"}, nullptr, {}, "audit.W12.message", {{"value", "A very long name"}, {"maximum", 14}}},
      {"lessons", "weekly_periods", Raw{"x"}, "unknown", {}, nullptr, {}},
      {"lessons", "weekly_periods", Raw{"five"}, "type", {}, nullptr, {}, true},
  };
  for (const auto& c : cases) {
    Book book;
    // Gives a word to one level of four, so the choices for applies_to mix a translated name with
    // plain keys.
    book.words.add(Table::ENUM, "boolean", "true", "en", "Yes")
        .add(Table::ENUM, "boolean", "false", "en", "No")
        .add(Table::ENUM, "applies_to", "all", "en", "All levels")
        .add(Table::ENUM, "level", "primary", "en", "Primary");
    Values values = c.values;
    // A cell read without a problem also has a value. Adding it here keeps values and raw in
    // agreement; the length check on abbreviations would otherwise see an empty row.
    if (const auto* text = std::get_if<std::string>(&c.raw); text && !c.problem && !text::is_blank(*text))
      values.insert_or_assign(c.column, *text);
    ea::SourceRow row{2, decltype(ea::SourceRow::values)(values), c.example};
    row.raw.insert(c.column, c.raw);
    if (c.problem) row.problems.insert(c.column, c.problem);
    // The row is built by hand because Book::row has no way to pass raw cells and problems.
    book.sheet(c.sheet).rows.push_back(std::move(row));
    auto auditor = book.auditor();
    auditor.cell_values();
    const auto& got = auditor.issues();
    const std::string what = std::string(c.sheet) + "." + c.column + " " + (c.problem ? c.problem : "-");
    if (!c.key) {
      EXPECT_TRUE(got.empty()) << what;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << what;
    EXPECT_EQ(got[0].message_key, c.key) << what;
    // The code is derived from the message key: characters 6 to 8 of audit.W02.invalid are W02,
    // which makes AUD-W02.
    EXPECT_EQ(got[0].code, "AUD-" + std::string(c.key).substr(6, 3));
    EXPECT_EQ(got[0].sheet, c.sheet);
    EXPECT_EQ(got[0].row, 2);
    EXPECT_EQ(got[0].column, c.column);
    Value params = c.params;
    params["sheet_name"] = c.sheet;
    params["column_name"] = c.column;
    EXPECT_EQ(got[0].params, params) << what;
    // Every unreadable cell is an error that asks for an edit. The colour and length findings are
    // warnings without a remedy.
    if (got[0].code == "AUD-E05") {
      EXPECT_EQ(got[0].severity, "error");
      EXPECT_EQ(got[0].fix, (ea::Fix{"edit"}));
    } else {
      EXPECT_EQ(got[0].severity, "warning");
      EXPECT_FALSE(got[0].fix);
    }
  }
}

// The finding keeps the type of the cell: the current value is the number 0, while the message
// parameters hold text.
TEST(AuditCellValues, StoredValueAndColumnsOfTheSubjectsSheet) {
  Book book;
  ea::SourceRow row{4, {{"subject_id", "MAT"}}};
  row.raw.insert("weekly_periods", xlsx::Value{std::int64_t{0}});
  row.problems.insert("weekly_periods", "range");
  book.sheet("lessons").rows.push_back(row);
  // With no colour column there are no empty colours to complain about, so the subject's row adds
  // nothing.
  book.sheet("subjects").headers.erase("color_hex");  // no colour column: no empty colour
  book.sheet("subjects").rows.push_back(ea::SourceRow{2, {{"subject_id", "MAT"}}});
  auto auditor = book.auditor();
  auditor.cell_values();
  ASSERT_EQ(auditor.issues().size(), 1u);
  EXPECT_EQ(auditor.issues()[0].current_value, 0);
  EXPECT_EQ(auditor.issues()[0].params["range"], "\u2265 1");
}

// Settings are checked apart from the sheets' rows: a problem gives an error, an ignored value a
// warning. Each is placed on the row where the setting was found.
TEST(AuditCellValues, SettingsThatCannotBeUsed) {
  Book book;
  book.source.language = "es";
  const char* days[] = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
  // Pairs the Spanish names with DAYS by position, so both lists have to run from Monday to
  // Sunday.
  for (std::size_t i = 0; i < 7; ++i) book.words.add(Table::ENUM, "day", std::string(DAYS[i]), "es", days[i]);
  book.words.add(Table::CONFIG_KEYS, "", "school_days", "es", "Días de clase")
      .add(Table::CONFIG_KEYS, "", "solver_attempts", "es", "Intentos");
  book.sheet("config", "Configuración");
  // There is no row for school_name, because a setting that was never written has none. Its
  // finding is expected without a row.
  book.source.config_rows.insert("school_days", 5);
  book.source.config_rows.insert("solver_attempts", 9);
  // The raw text holds one good day and one bad one. The finding quotes the whole cell, since that
  // is what the user has to edit.
  book.source.config_raw.insert("school_days", xlsx::Value{"Lunes, Funday"});
  book.source.config_raw.insert("solver_attempts", xlsx::Value{std::int64_t{9}});
  book.source.config_problems.insert("school_name", "required");
  book.source.config_problems.insert("school_days", "enum");
  book.source.config_ignored.insert("solver_attempts", "range");
  auto auditor = book.auditor();
  auditor.cell_values();
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message_key, "audit.E05.required");
  EXPECT_EQ(got[0].sheet, "config");
  EXPECT_EQ(got[0].row, std::nullopt);
  EXPECT_EQ(got[0].column, "school_name");
  // With no raw cell the value is empty text, not null, so the message can still be filled in.
  EXPECT_EQ(got[0].params, (Value{{"value", ""}, {"column_name", "school_name"}, {"sheet_name", "Configuración"}}));
  EXPECT_EQ(got[1].message_key, "audit.E05.enum");
  EXPECT_EQ(got[1].row, 5);
  EXPECT_EQ(got[1].current_value, "Lunes, Funday");
  EXPECT_EQ(got[1].params, (Value{{"value", "Lunes, Funday"}, {"column_name", "Días de clase"},
                                  // Each day by the full name and the short one, both of which are read.
                                  {"options", "Lunes (Lun), Martes (Mar), Miércoles (Mié), Jueves (Jue), Viernes (Vie), "
                                              "Sábado (Sáb), Domingo (Dom)"},
                                  {"sheet_name", "Configuración"}}));
  EXPECT_EQ(got[2].code, "AUD-W14");
  // The warning carries the setting's readable name twice: as its own name parameter and as the
  // column name the frame adds.
  EXPECT_EQ(got[2].row, 9);
  EXPECT_EQ(got[2].column, "solver_attempts");
  EXPECT_EQ(got[2].current_value, 9);
  EXPECT_EQ(got[2].params, (Value{{"value", "9"}, {"name", "Intentos"}, {"sheet_name", "Configuración"},
                                  {"column_name", "Intentos"}}));

  book.sheet("config").headers.erase("key");  // a settings sheet without its key column says nothing
  auto without_keys = book.auditor();
  without_keys.cell_values();
  EXPECT_TRUE(without_keys.issues().empty());
}

// ---- periods and the size of the week ------------------------------------------------------------

TEST(AuditPeriods, TimesAndOrderOfPeriodsSeenByOneLevel) {
  struct P { const char* id; std::int64_t order; const char* start; const char* end; std::vector<Level> levels; };
  struct F { const char* key; std::int64_t row; const char* other; };
  struct Case { const char* what; std::vector<P> periods; std::vector<F> expected; };
  const auto primary = std::vector<Level>{Level::PRIMARY};
  const auto upper = std::vector<Level>{Level::UPPER_SECONDARY};
  // An empty list of levels means all, so such a period meets the primary one. A period may start
  // the minute another ends, 07:45 and 07:45. Three periods of one order make three pairs, so the
  // last row is reported against both earlier ones. A period that runs backwards is reported as
  // such and not compared for overlap.
  const Case cases[] = {
      {"ends when it starts", {{"P1", 1, "08:00", "08:00", {}}}, {{"end_before_start", 2, nullptr}}},
      {"ends before it starts", {{"P1", 1, "09:00", "08:15", {}}}, {{"end_before_start", 2, nullptr}}},
      {"touching", {{"P1", 1, "07:00", "07:45", {}}, {"P2", 2, "07:45", "08:30", {}}}, {}},
      {"overlapping", {{"P1", 1, "07:00", "07:45", {}}, {"P2", 2, "07:30", "08:15", {}}}, {{"overlap", 3, "P1"}}},
      {"other levels", {{"P1", 1, "07:00", "07:45", primary}, {"P2", 1, "07:00", "07:45", upper}}, {}},
      {"one for every level",
       {{"P1", 1, "07:00", "07:45", primary}, {"P2", 1, "07:00", "07:45", {}}},
       {{"duplicate_order", 3, "P1"}, {"overlap", 3, "P1"}}},
      {"three of one order",
       {{"P1", 1, "07:00", "07:45", {}}, {"P2", 1, "08:00", "08:45", {}}, {"P3", 1, "09:00", "09:45", {}}},
       {{"duplicate_order", 3, "P1"}, {"duplicate_order", 4, "P1"}, {"duplicate_order", 4, "P2"}}},
      {"backwards never overlaps",
       {{"P1", 1, "07:00", "09:00", {}}, {"P2", 1, "08:30", "08:00", {}}},
       {{"end_before_start", 3, nullptr}, {"duplicate_order", 3, "P1"}}},
  };
  for (const auto& c : cases) {
    Book book;
    for (const auto& p : c.periods)
      book.add("periods", book.data.periods,
               Period{.id = p.id, .order = p.order, .label = "", .start_time = p.start, .end_time = p.end,
                      .applies_to = p.levels});
    auto auditor = book.auditor();
    auditor.periods();
    const auto& got = auditor.issues();
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const auto& e = c.expected[i];
      EXPECT_EQ(got[i].code, "AUD-E06");
      EXPECT_EQ(got[i].message_key, std::string("audit.E06.") + e.key) << c.what;
      EXPECT_EQ(got[i].row, e.row) << c.what;
      EXPECT_EQ(got[i].fix, (ea::Fix{"edit"}));
      // The findings about a single period have no other one to name, so the parameter is looked
      // at only where one is expected.
      if (e.other) {
        EXPECT_EQ(got[i].params["other"], e.other) << c.what;
      }
    }
  }
  Book book;
  book.add("periods", book.data.periods, Period{.id = "P1", .order = 1, .label = "", .start_time = "07:00", .end_time = "07:45"});
  book.add("periods", book.data.periods, Period{.id = "P2", .order = 2, .label = "", .start_time = "07:30", .end_time = "08:15"});
  auto auditor = book.auditor();
  auditor.periods();
  ASSERT_EQ(auditor.issues().size(), 1u);
  // P2 starts at 07:30, before P1 ends at 07:45. The finding points at the start time of P2 and
  // carries the times of both, so the message can show the overlap without another lookup.
  const auto& overlap = auditor.issues()[0];
  EXPECT_EQ(overlap.column, "start_time");
  EXPECT_EQ(overlap.current_value, "07:30");
  EXPECT_EQ(overlap.params, (Value{{"id", "P2"}, {"start", "07:30"}, {"end", "08:15"}, {"other", "P1"},
                                   {"other_start", "07:00"}, {"other_end", "07:45"}, {"sheet_name", "periods"},
                                   {"column_name", "start_time"}}));
}

// The audit flags a week or a lesson beyond what a timetable holds exactly when compiling the
// problem would refuse it, so the project never builds a state the audit let through.
TEST(AuditPeriods, WeeksAndLessonsBeyondTheTimetablesLimits) {
  struct Case { int days; int rows; std::int64_t weekly; std::vector<std::string> keys; };
  // The limits are 64 rows a day, 256 slots a week and 256 blocks a lesson, each tried at the
  // limit or just past it: 4 x 64 = 256 and 5 x 51 = 255 pass, 5 x 52 = 260 does not. One day of
  // 65 rows breaks the row limit alone, seven such days break both.
  const Case cases[] = {
      {4, 64, 4, {}},
      {5, 51, 256, {}},
      {5, 52, 4, {"audit.E06.too_many_slots"}},
      {1, 65, 4, {"audit.E06.too_many_rows"}},
      {7, 65, 4, {"audit.E06.too_many_rows", "audit.E06.too_many_slots"}},
      {5, 6, 257, {"audit.E07.too_many_blocks"}},
  };
  for (const auto& c : cases) {
    Book book;
    book.data.config.school_days.assign(DAYS.begin(), DAYS.begin() + c.days);
    for (int i = 0; i < c.rows; ++i) {
      char start[16], end[16];
      // Starts every 15 minutes and lasts 10, so even the 65th period, 16:00 to 16:10, overlaps
      // nothing and no other period finding mixes in.
      std::snprintf(start, sizeof start, "%02d:%02d", i / 4, i % 4 * 15);
      std::snprintf(end, sizeof end, "%02d:%02d", i / 4, i % 4 * 15 + 10);
      book.add("periods", book.data.periods,
               Period{.id = "P" + std::to_string(i + 1), .order = i + 1, .label = "", .start_time = start, .end_time = end});
    }
    book.teacher("T1");
    book.add("rooms", book.data.rooms, Room{.id = "R1", .name = "R1", .abbreviation = "R1"});
    // The section has a homeroom and the lesson a known teacher, so that size is the one reason
    // build_problem could have to refuse the data.
    book.add("sections", book.data.sections,
             Section{.id = "1A", .level = Level::PRIMARY, .grade_name = "", .section = "", .homeroom_id = "R1"});
    book.lesson("L1", "T1", [&](Lesson& l) { l.weekly_periods = c.weekly; });
    auto auditor = book.auditor();
    auditor.periods();
    auditor.lessons();
    std::vector<std::string> keys;
    for (const auto& i : auditor.issues()) {
      keys.push_back(i.message_key);
      // Being structural, these findings also keep later checks from building a problem out of
      // such data.
      EXPECT_TRUE(ea::is_structural(i.code));
    }
    const std::string what = std::to_string(c.days) + "x" + std::to_string(c.rows) + " " + std::to_string(c.weekly);
    EXPECT_EQ(keys, c.keys) << what;
    bool refused = false;
    try {
      // Only the exception for size counts as a refusal. Any other one fails the test, as it would
      // mean that the data was wrong for another reason.
      problem::build_problem(book.data);
    } catch (const problem::ProblemTooLargeError&) {
      refused = true;
    }
    // Holds in both directions: the audit may neither let through what the compiler refuses nor
    // flag what it would accept.
    EXPECT_EQ(refused, !c.keys.empty()) << what;
  }
  // The periods have no usable times here, and the size finding must still be recorded, ahead of
  // everything else, with the figures 5 x 52 = 260 against 256.
  Book book;
  book.data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  for (int i = 0; i < 52; ++i)
    book.data.periods.push_back(make_ref(Period{.id = "P" + std::to_string(i), .order = i, .label = "",
                                                .start_time = "", .end_time = "x"}));
  auto auditor = book.auditor();
  auditor.periods();
  ASSERT_FALSE(auditor.issues().empty());
  EXPECT_EQ(auditor.issues()[0].sheet, "periods");
  EXPECT_EQ(auditor.issues()[0].row, std::nullopt);
  EXPECT_EQ(auditor.issues()[0].params, (Value{{"days", 5}, {"rows", 52}, {"slots", 260}, {"max", 256},
                                               {"sheet_name", "periods"}}));
}

// ---- lessons and loads ---------------------------------------------------------------------------

TEST(AuditLessons, BlocksSecondTeachersAndSharedRooms) {
  Book book;
  // Fifteen teachers, so that the twelve offered are a real cut. The repeated T3 would take a
  // second place if the list were not freed of duplicates.
  for (int i = 1; i <= 15; ++i) book.teacher("T" + std::to_string(i));
  book.teacher("T3");  // a repeated key is offered once, in its first place
  for (const auto& [id, groups] : {std::pair{"R1", 1}, {"R2", 2}, {"R3", 1}})
    book.add("rooms", book.data.rooms,
             Room{.id = id, .name = std::string("Room ") + id, .abbreviation = id, .simultaneous_groups = groups});
  // The returned function copies both rooms, as it is called after the arguments of split() are
  // gone.
  const auto split = [](std::optional<std::string> room, std::optional<std::string> aux_room) {
    return [=](Lesson& l) {
      l.is_split = true;
      l.aux_teacher_id = "T2";
      l.room_id = room;
      l.aux_room_id = aux_room;
    };
  };
  // Five periods cannot be cut into blocks of 2. The proposal keeps as much as it can: 4 periods
  // in blocks of 2 and a row with the 1 left over. The empty teacher adds a finding to the same
  // row.
  book.lesson("L1", "", [](Lesson& l) { l.weekly_periods = 5, l.block_length = 2; });  // row 2
  book.lesson("L2", "T1", [](Lesson& l) { l.weekly_periods = 4, l.block_length = 2; });
  book.lesson("L3", "T1", [](Lesson& l) { l.weekly_periods = 3; });
  // One person cannot teach both groups. R2 takes two groups at once, so the shared room is no
  // second finding.
  book.lesson("L4", "T1", [](Lesson& l) { l.is_split = true, l.aux_teacher_id = "T1", l.room_id = "R2"; });  // row 5
  // Without a second room both groups meet in R1, which holds one. L8 says the same by naming R1
  // twice, while L6 has room for two and L7 uses two rooms.
  book.lesson("L5", "T1", split("R1", std::nullopt));  // row 6
  book.lesson("L6", "T1", split("R2", std::nullopt));
  book.lesson("L7", "T1", split("R1", "R3"));
  book.lesson("L8", "T1", split("R1", "R1"));          // row 9
  // No room is named and section 1A is not in the data, so there is no homeroom either and nothing
  // to compare. The unknown R9 of the next lesson belongs to the reference check.
  book.lesson("L9", "T1", split(std::nullopt, std::nullopt));
  book.lesson("L10", "T1", split("R9", std::nullopt));
  // Same teacher twice, but the lesson is not split, so the second teacher is not used.
  book.lesson("L11", "T1", [](Lesson& l) { l.aux_teacher_id = "T1", l.room_id = "R1"; });
  auto auditor = book.auditor();
  auditor.lessons();
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), 5u) << ::testing::PrintToString(code_rows(got));
  EXPECT_EQ(code_rows(got), (std::vector<std::pair<std::string, std::int64_t>>{
                                {"AUD-E07", 2}, {"AUD-E14", 2}, {"AUD-E08", 5}, {"AUD-E09", 6}, {"AUD-E09", 9}}));
  EXPECT_EQ(got[0].column, "weekly_periods");
  EXPECT_EQ(got[0].current_value, 5);
  EXPECT_EQ(got[0].fix, (ea::Fix{"split_rows", {}, Value::parse("[[4, 2], [1, 1]]")}));
  EXPECT_EQ(got[0].params, (Value{{"weekly", 5}, {"block", 2}, {"sheet_name", "lessons"}, {"column_name", "weekly_periods"}}));
  EXPECT_EQ(got[1].message_key, "audit.E14.main");
  EXPECT_EQ(got[2].message_key, "audit.E08.same");
  EXPECT_EQ(got[2].column, "aux_teacher_id");
  EXPECT_EQ(got[2].current_value, "T1");
  // Starts at T2 because the main teacher is left out, and ends at T13 as the twelfth.
  EXPECT_EQ(options(got[2]), (std::vector<std::string>{"T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "T11",
                                                       "T12", "T13"}));
  // The teacher and the room as the screens name them; the options stay identifiers.
  EXPECT_EQ(got[2].params["teacher"], "Name T1");
  EXPECT_EQ(got[3].column, "aux_room_id");
  // An unset second room is reported as empty text. For L8, where R1 was written, the value is R1.
  EXPECT_EQ(got[3].current_value, "");
  // The room that is too small is not among its own alternatives.
  EXPECT_EQ(options(got[3]), (std::vector<std::string>{"R2", "R3"}));
  EXPECT_EQ(got[3].params["room"], "Room R1");
  EXPECT_EQ(got[3].params["lesson"], "L5");
  EXPECT_EQ(got[4].current_value, "R1");
}

TEST(AuditLessons, LoadsCountMainAndSecondTeachers) {
  Book book;
  for (const char* id : {"L1", "L2", "L3"}) book.lesson(id, "T1", [](Lesson& l) { l.weekly_periods = 4; });
  book.lesson("L4", "T2", [](Lesson& l) { l.is_split = true, l.aux_teacher_id = "T1", l.weekly_periods = 2; });
  book.lesson("L5", "*", [](Lesson& l) { l.weekly_periods = 6; });
  book.lesson("L6", "T3", [](Lesson& l) { l.aux_teacher_id = "T4"; });  // not split: no second teacher
  const auto loads = book.auditor().loads();
  // Three lessons of 4 periods as main teacher and one of 2 as second teacher: 3 x 4 + 2 = 14.
  EXPECT_EQ(loads.at("T1"), 14);
  EXPECT_EQ(loads.at("T2"), 2);
  // "*" is no person, so its periods are in nobody's load, and the key must be absent instead of
  // 0.
  EXPECT_EQ(loads.count("*"), 0u);
  EXPECT_EQ(loads.count("T4"), 0u);
}

// Period counts too large to add up (a workbook may hold any whole number of periods) stay at the
// largest number: the loads, a class's demand and the feasibility checks run through them.
TEST(AuditLessons, CountsTooLargeToAddUpStayAtTheLargestNumber) {
  // Equals 2 to the power of 62. Two of them are exactly one more than the largest 64-bit number,
  // the smallest sum of equal parts that overflows, and overflow of signed numbers is undefined in
  // C++.
  constexpr std::int64_t HUGE = std::numeric_limits<std::int64_t>::max() / 2 + 1;
  Book book;
  book.data.config.school_days = {"mon"};
  book.data.periods.push_back(make_ref(Period{.id = "P1", .order = 1, .label = "", .start_time = "", .end_time = ""}));
  book.teacher("T1", [](Teacher& t) { t.contract_hours = 10; });
  book.teacher("T2");
  book.section("1A");
  book.add("rooms", book.data.rooms, Room{.id = "R1", .name = "Room", .abbreviation = "R1", .capacity = 30});
  book.lesson("L1", "T1", [](Lesson& l) { l.weekly_periods = HUGE, l.room_id = "R1"; });
  book.lesson("L2", "T1", [](Lesson& l) { l.weekly_periods = HUGE, l.room_id = "R1"; });
  // Gives T1 a third such count through the second teacher's path, so the bound has to hold when
  // adding to a load that is already at the largest number.
  book.lesson("L3", "T2", [](Lesson& l) {
    l.is_split = true, l.aux_teacher_id = "T1", l.weekly_periods = HUGE, l.room_id = "R1";
  });
  const auto loads = book.auditor().loads();
  EXPECT_EQ(loads.at("T1"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(loads.at("T2"), HUGE);
  auto auditor = book.auditor();
  // The three checks add the same counts by teacher, by section and by room, each with sums of its
  // own that have to be bounded.
  auditor.teachers_and_subjects();
  auditor.sections();
  auditor.feasibility();
  bool contract = false;
  for (const auto& issue : auditor.issues())
    if (issue.code == "AUD-W03" && issue.params.at("teacher") == Value("Name T1")) {
      contract = true;
      EXPECT_EQ(issue.params.at("load"), Value(std::numeric_limits<std::int64_t>::max()));
    }
  EXPECT_TRUE(contract) << "no finding of T1's contract against its load";
}

// ---- teachers, subjects and sections -------------------------------------------------------------

TEST(AuditTeachers, ContractHoursLoadsAndAbbreviations) {
  Book book;
  // Builds the change that sets the contract, with no value for a teacher who has none stated.
  const auto hours = [](std::optional<std::int64_t> h) { return [h](Teacher& t) { t.contract_hours = h; }; };
  book.teacher("T1", hours(std::nullopt));  // load 14
  book.teacher("T2", hours(20));            // load 18
  book.teacher("T3", hours(20));            // load 20
  book.teacher("T4", hours(0));             // no lessons
  book.teacher("T5", hours(std::nullopt));  // no lessons
  book.teacher("T6", hours(5));             // no lessons
  book.teacher("T7", hours(2));             // second teacher only
  book.lesson("L1", "T1", [](Lesson& l) { l.weekly_periods = 14; });
  book.lesson("L2", "T2", [](Lesson& l) { l.weekly_periods = 18; });
  book.lesson("L3", "T3", [](Lesson& l) { l.weekly_periods = 20; });
  // A lesson of 0 periods adds nothing to T7's load but names them as second teacher. With the 2
  // periods of L5 the load equals the contract, so T7 has no finding.
  book.lesson("L4", "T3", [](Lesson& l) { l.is_split = true, l.aux_teacher_id = "T7", l.weekly_periods = 0; });
  // T9 is not among the teachers. The periods still count for T7, since each teacher of a lesson
  // is counted separately.
  book.lesson("L5", "T9", [](Lesson& l) { l.is_split = true, l.aux_teacher_id = "T7", l.weekly_periods = 2; });
  // Rows 4 and 6 repeat the Ma of row 2 when case is ignored, and both point to row 2, not to each
  // other. Empty abbreviations are not compared.
  for (const char* a : {"Ma", "", "MA", "x", "ma"}) book.row("subjects", {{"abbreviation", a}});
  // Neither the example row nor the teachers' MA counts: examples are skipped, and each sheet is
  // compared within itself.
  book.row("subjects", {{"abbreviation", "MA"}}, nullptr, true);
  book.row("teachers", {{"abbreviation", "MA"}});
  auto auditor = book.auditor();
  auditor.teachers_and_subjects();
  struct E { const char* code; std::int64_t row; Value params; };
  // T3 is absent because load and contract are both 20. T5 gets two findings, one for the contract
  // not stated and one for having no lessons. T6 gets two as well, as a load of 0 also falls short
  // of a contract of 5.
  const E expected[] = {
      {"AUD-W01", 2, {{"teacher", "Name T1"}, {"load", 14}}},
      {"AUD-W03", 3, {{"teacher", "Name T2"}, {"load", 18}, {"contract", 20}}},
      {"AUD-W05", 5, {{"teacher", "Name T4"}}},
      {"AUD-W01", 6, {{"teacher", "Name T5"}, {"load", 0}}},
      {"AUD-W05", 6, {{"teacher", "Name T5"}}},
      {"AUD-W03", 7, {{"teacher", "Name T6"}, {"load", 0}, {"contract", 5}}},
      {"AUD-W05", 7, {{"teacher", "Name T6"}}},
      {"AUD-W04", 4, {{"value", "MA"}, {"first_row", 2}}},
      {"AUD-W04", 6, {{"value", "ma"}, {"first_row", 2}}},
  };
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), std::size(expected)) << ::testing::PrintToString(code_rows(got));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, expected[i].code) << i;
    EXPECT_EQ(got[i].severity, "warning");
    EXPECT_EQ(got[i].row, expected[i].row) << i;
    Value params = expected[i].params;
    params["sheet_name"] = got[i].code == "AUD-W04" ? "subjects" : "teachers";
    params["column_name"] = *got[i].column;
    EXPECT_EQ(got[i].params, params) << i;
  }
  // The load itself is offered as the contract, even when it is 0 as for T5.
  EXPECT_EQ(got[0].fix, (ea::Fix{"accept_value", {}, 14}));
  EXPECT_EQ(got[3].fix, (ea::Fix{"accept_value", {}, 0}));
  EXPECT_EQ(got[1].current_value, 20);
  EXPECT_EQ(got[2].column, "teacher_id");
  EXPECT_EQ(got[2].current_value, "T4");

  // Without a lessons sheet only the abbreviations are compared.
  book.source.sheets.erase("lessons");
  auto without_lessons = book.auditor();
  without_lessons.teachers_and_subjects();
  EXPECT_EQ(code_rows(without_lessons.issues()),
            (std::vector<std::pair<std::string, std::int64_t>>{{"AUD-W04", 4}, {"AUD-W04", 6}}));
}

// Abbreviations compare as they read: one that differs from another only by characters that draw
// nothing is the same abbreviation; a flag's tags are part of it.
TEST(AuditTeachers, AbbreviationsThatReadAlikeAreRepeated) {
  Book book;
  // Both flags start with the same black flag and differ only in the tag characters after it,
  // which draw nothing by themselves. Dropping every invisible character would make the two equal.
  const std::string wales = "\U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F";
  const std::string scotland = "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F";
  // Rows 2 to 8 in this order. DB returns with a zero width space inside, and again in lower case
  // with a word joiner and a soft hyphen. The last one is Scotland behind a left-to-right mark.
  for (const std::string& a : {std::string("DB"), std::string("D\u200bB"), std::string("\u2060d\u00adb"),
                               std::string("D\u200bC"), wales, scotland, "\u200e" + scotland})
    book.row("teachers", {{"abbreviation", a}});
  auto auditor = book.auditor();
  auditor.teachers_and_subjects();
  std::vector<std::pair<std::int64_t, Value>> repeated;
  for (const auto& issue : auditor.issues())
    if (issue.code == "AUD-W04") repeated.emplace_back(issue.row.value_or(0), issue.params.at("first_row"));
  // Row 5 reads DC and is different, and row 7 is not a repeat of Wales. Row 8 repeats row 7 once
  // the mark is ignored.
  EXPECT_EQ(repeated, (std::vector<std::pair<std::int64_t, Value>>{{3, 2}, {4, 2}, {8, 7}}));
}

// A key that two teachers' rows hold gives the lessons' periods to neither row alone: the teacher
// without contract periods is told so, and the figure is offered once each row has a key of its own.
TEST(AuditTeachers, ContractFixWaitsForEachTeacherToHaveAKeyOfTheirOwn) {
  // The W01 findings of a list where the second teacher's key is `twin`.
  const auto w01 = [](const std::string& twin) {
    Book book;
    book.teacher("T1", [](Teacher& t) { t.contract_hours = 10; });
    // Its changed name lets the test see which of the two rows a finding is about, as the keys may
    // be equal.
    book.teacher(twin, [](Teacher& t) { t.name = "Name T1 2"; });
    book.teacher("T2");
    book.lesson("L1", "T1", [](Lesson& l) { l.weekly_periods = 10; });
    book.lesson("L2", "T2", [](Lesson& l) { l.weekly_periods = 4; });
    auto auditor = book.auditor();
    auditor.teachers_and_subjects();
    std::vector<ea::AuditIssue> out;
    for (const auto& issue : auditor.issues())
      if (issue.code == "AUD-W01") out.push_back(issue);
    return out;
  };
  // With the key T1 shared, the 10 periods of L1 could belong to either row. Offering 10 as the
  // second teacher's contract might give them hours that are not theirs.
  const auto repeated = w01("T1");
  ASSERT_EQ(repeated.size(), 2u);
  EXPECT_EQ(repeated[0].row, 3);
  EXPECT_EQ(repeated[0].fix, std::nullopt);
  EXPECT_EQ(repeated[0].message_key, "audit.W01.repeated_id");
  // The language is global to the process, so it is set for each rendering and put back to English
  // afterwards.
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    const std::string message = audit_types::render(repeated[0]);
    for (const char* part : {"Name T1 2", "10"}) EXPECT_NE(message.find(part), std::string::npos) << language << ": " << message;
    // A brace left in the text would mean that the translation uses a parameter the finding does
    // not carry.
    EXPECT_EQ(message.find('{'), std::string::npos) << language << ": " << message;
  }
  core::i18n::set_language("en");
  EXPECT_EQ(repeated[1].row, 4);  // a teacher with a key of their own is offered the figure
  EXPECT_EQ(repeated[1].fix, (ea::Fix{"accept_value", {}, 4}));

  // The repeated key fixed, the teacher's own figure is offered: no lesson names the new key.
  const auto fixed = w01("T1_2");
  ASSERT_EQ(fixed.size(), 2u);
  EXPECT_EQ(fixed[0].row, 3);
  // L1 still names T1, so the renamed teacher has no lessons, and 0 is the correct figure to
  // offer.
  EXPECT_EQ(fixed[0].fix, (ea::Fix{"accept_value", {}, 0}));
  EXPECT_EQ(fixed[0].message_key, "audit.W01.message");
}

TEST(AuditRooms, MoreGroupsAtOnceThanCanEverMeetInARoomAreNamedWithThatMostAsTheFix) {
  Book book;
  // On rows 2 to 5. With three classes GYM is at the most that can meet, and HALL one above it.
  for (const auto& [id, groups] : {std::pair{"R1", 1}, {"GYM", 3}, {"HALL", 4}, {"YARD", 1000000}})
    book.add("rooms", book.data.rooms,
             Room{.id = id, .name = std::string("Room ") + id, .abbreviation = id, .simultaneous_groups = groups});
  auto without_classes = book.auditor();
  // Without classes the most would be 0 and every room would look too generous, so the check stays
  // silent.
  without_classes.room_groups();
  EXPECT_TRUE(without_classes.issues().empty()) << "no classes: nothing to compare with";
  for (const char* id : {"1A", "1B", "1C"})
    book.add("sections", book.data.sections,
             Section{.id = id, .level = Level::PRIMARY, .grade_name = "", .section = "", .homeroom_id = "R1"});
  auto auditor = book.auditor();
  auditor.room_groups();
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), 2u) << "as many groups as classes is fine";
  EXPECT_EQ(got[0].row, 4);
  EXPECT_EQ(got[0].current_value, 4);
  const ea::AuditIssue& yard = got[1];
  EXPECT_EQ(yard.code, "AUD-W22");
  EXPECT_EQ(yard.severity, "warning");
  EXPECT_EQ(yard.sheet, "rooms");
  EXPECT_EQ(yard.row, 5);
  EXPECT_EQ(yard.column, "simultaneous_groups");
  EXPECT_EQ(yard.current_value, 1000000);
  // Three classes bring one group each, so 3 is offered whatever large number was written.
  EXPECT_EQ(yard.fix, (ea::Fix{"suggest_value", {}, 3}));
  EXPECT_EQ(yard.params, (Value{{"room", "Room YARD"}, {"value", 1000000}, {"most", 3}, {"sheet_name", "rooms"},
                                {"column_name", "simultaneous_groups"}}));
  // Renders with English named outright, so the wording compared does not depend on the language
  // that happens to be set.
  const auto english = [](std::string_view key, const Params& params) { return i18n::translate("en", key, params); };
  EXPECT_EQ(audit_types::render(yard, english),
            "Room Room YARD is set to hold 1000000 groups at once, but no more than 3 can ever meet there at once: "
            "one per section, two for a section with a lesson split in two groups.");

  // A class with a split lesson brings two groups: four can meet, the hall's four included.
  book.lesson("L1", "T1", [](Lesson& l) { l.section_id = "1A", l.is_split = true; });
  // Section 1A now counts twice: 2 + 1 + 1 = 4. HALL with 4 is fine, and the figure offered for
  // YARD rises from 3 to 4.
  auto with_split = book.auditor();
  with_split.room_groups();
  ASSERT_EQ(with_split.issues().size(), 1u);
  EXPECT_EQ(with_split.issues()[0].row, 5);
  EXPECT_EQ(with_split.issues()[0].fix, (ea::Fix{"suggest_value", {}, 4}));
}

TEST(AuditSections, ClassesLargerThanTheirRoomsAndFreePeriods) {
  Book book;
  book.data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  // The fourth of the seven periods is a break, so a day has 6 teaching periods and the week 5 x 6
  // = 30.
  for (int i = 1; i <= 7; ++i)
    book.data.periods.push_back(make_ref(Period{.id = "P" + std::to_string(i), .order = i, .label = "",
                                                .start_time = "", .end_time = "", .is_break = i == 4}));
  for (const auto& [id, capacity] : {std::pair{"HOME", 30}, {"LAB", 24}, {"GYM", 10}, {"BIG", 40}})
    book.add("rooms", book.data.rooms, Room{.id = id, .name = std::string("Room ") + id, .abbreviation = id, .capacity = capacity});
  const auto section = [&](const char* id, std::optional<std::int64_t> students) {
    // The short name is made to differ from the id, so the assertions can tell which of the two a
    // message uses.
    book.add("sections", book.data.sections,
             Section{.id = id, .level = Level::PRIMARY, .grade_name = "", .section = "", .homeroom_id = "HOME",
                     .student_count = students, .short_name = std::string("7") + id});
  };
  section("1A", 35);
  // Without a pupil count there is nothing to compare with a room, so the lesson of 1B in the
  // small GYM gives no finding.
  section("1B", std::nullopt);
  section("1C", 20);
  const auto lesson = [&](const char* id, const char* section_id, std::int64_t weekly, std::optional<std::string> room,
                          bool split = false) {
    book.lesson(id, "T1", [=](Lesson& l) {
      l.section_id = section_id, l.weekly_periods = weekly, l.room_id = room, l.is_split = split;
    });
  };
  // No room means the homeroom, which has 30 places for 35 pupils.
  lesson("L1", "1A", 20, std::nullopt);
  lesson("L2", "1A", 4, "LAB");
  // Second lesson of the same class in the same room. The pair of class and room is reported once,
  // so three findings are expected and not four.
  lesson("L3", "1A", 2, "LAB");
  lesson("L4", "1A", 2, "GYM", true);  // a group of a split lesson is smaller than the class
  lesson("L5", "1B", 30, "GYM");
  // Takes one slot from 1C, which then has 29 open.
  book.closed(EntityType::SECTION, "1C", "mon", "P1");
  auto auditor = book.auditor();
  auditor.sections();
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].code, "AUD-W08");
  EXPECT_EQ(got[0].row, 2);
  EXPECT_EQ(got[0].column, "student_count");
  EXPECT_EQ(got[0].current_value, 35);
  // The section named as the screens name it, not by its id.
  EXPECT_EQ(got[0].params, (Value{{"section", "71A"}, {"students", 35}, {"room", "Room HOME"}, {"capacity", 30},
                                  {"sheet_name", "sections"}, {"column_name", "student_count"}}));
  EXPECT_EQ(got[1].params["room"], "Room LAB");
  // 30 teaching slots: 1A needs 28, 1B all of them, 1C none of its 29 open ones.
  EXPECT_EQ(got[2].code, "AUD-I05");
  EXPECT_EQ(got[2].severity, "info");
  EXPECT_EQ(got[2].sheet, "sections");
  EXPECT_EQ(got[2].row, std::nullopt);
  // 1A needs 20 + 4 + 2 + 2 = 28 of 30 and has 2 free; 1C has no lessons and all 29 free. Together
  // that is 31 in 2 sections, and 1B, which is full, is not counted.
  EXPECT_EQ(got[2].params, (Value{{"count", 2}, {"sections", "1A, 1C"}, {"free", 31},
                                  {"detail_sections", Value::parse(R"([["1A", 2], ["1C", 29]])")},
                                  {"sheet_name", "sections"}}));

  // Free periods need both a week and lessons to subtract from it. With either one gone the
  // summary is left out, while the two findings about room size remain.
  for (const bool days : {false, true}) {
    Book none = book;
    if (days)
      none.source.sheets.erase("lessons");
    else
      none.data.config.school_days.clear();
    auto a = none.auditor();
    a.sections();
    EXPECT_EQ(a.issues().size(), 2u) << days;  // the rooms still, no free periods
  }
}

// ---- the workbook as a file ----------------------------------------------------------------------

// A school of one class and one teacher whose two lesson blocks fit on Monday.
Book stored_school() {
  Book book;
  book.data.config.school_days = {"mon"};
  for (const char* id : {"P1", "P2"})
    book.add("periods", book.data.periods,
             Period{.id = id, .order = id[1] - '0', .label = "", .start_time = id[1] == '1' ? "07:00" : "08:00",
                    .end_time = id[1] == '1' ? "07:45" : "08:45"});
  book.teacher("T1");
  book.add("rooms", book.data.rooms, Room{.id = "R1", .name = "R1", .abbreviation = "R1"});
  // The section goes into the data without a sheet row. That is enough for the checks of the
  // workbook, but the reference check of a whole audit would not find 1A among the rows.
  book.data.sections.push_back(make_ref(Section{.id = "1A", .level = Level::PRIMARY, .grade_name = "", .section = "",
                                                .homeroom_id = "R1"}));
  book.subject("MAT");
  // Two weekly periods in blocks of 1 give the blocks L1#1 and L1#2, which fill P1 and P2 of
  // Monday exactly.
  book.lesson("L1", "T1");
  book.source.has_meta = book.source.has_grid = true;
  return book;
}

// Tells three situations apart: a timetable made for this very data, one made for other data, and
// one that cannot be tried because the data has structural errors. The count holds the blocks
// known not to fit, and orphans the part of them whose lesson or block is gone.
TEST(AuditWorkbook, StoredTimetableAgainstTheCurrentData) {
  const auto placement = [](const char* block, const char* period) {
    return make_ref(Placement{.block_id = block, .day = "mon", .period_id = period, .room_id = "R1"});
  };
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> placements;
    bool same_hash;
    bool structural;
    std::optional<Value> expected;  // the parameters of AUD-W10; none: AUD-I01 or nothing
    const char* message = "audit.W10.message";
  };
  // Lesson L1 has two blocks, so L1#3 is an orphan, and so is L1#01, because a block number must
  // be written in its one proper form. Two blocks on P1 count as one that does not fit, since the
  // other can stay. After a structural error the clash is no longer counted: clash and orphan fall
  // from 2 to 1.
  const Case cases[] = {
      {"no timetable", {}, true, false, std::nullopt},
      {"made for this data", {{"L1#1", "P1"}, {"L1#2", "P2"}}, true, false, std::nullopt},
      {"made for other data, still fits", {{"L1#1", "P1"}, {"L1#2", "P2"}}, false, false,
       Value{{"count", 0}, {"placed", 2}, {"orphans", 0}}, "audit.W10.fits"},
      {"a block of a deleted lesson", {{"L1#1", "P1"}, {"L1#2", "P2"}, {"L9#1", "P1"}}, true, false,
       Value{{"count", 1}, {"placed", 3}, {"orphans", 1}}, "audit.W10.orphans"},
      {"a block number past the lesson's", {{"L1#1", "P1"}, {"L1#3", "P2"}, {"L1#01", "P2"}}, true, false,
       Value{{"count", 2}, {"placed", 3}, {"orphans", 2}}, "audit.W10.orphans"},
      {"a clash", {{"L1#1", "P1"}, {"L1#2", "P1"}}, false, false, Value{{"count", 1}, {"placed", 2}, {"orphans", 0}}},
      {"clash and orphan", {{"L1#1", "P1"}, {"L1#2", "P1"}, {"L9#1", "P2"}}, true, false,
       Value{{"count", 2}, {"placed", 3}, {"orphans", 1}}, "audit.W10.orphans"},
      // A structural error keeps the placements from being checked: only the blocks gone are known,
      // and the finding never says the others fit or how many do not.
      {"clash and orphan after a structural error", {{"L1#1", "P1"}, {"L1#2", "P1"}, {"L9#1", "P2"}}, true, true,
       Value{{"count", 1}, {"placed", 3}, {"orphans", 1}}, "audit.W10.unchecked_orphans"},
      {"a clash after a structural error", {{"L1#1", "P1"}, {"L1#2", "P1"}}, false, true,
       Value{{"count", 0}, {"placed", 2}, {"orphans", 0}}, "audit.W10.unchecked"},
      {"still fits after a structural error", {{"L1#1", "P1"}, {"L1#2", "P2"}}, false, true,
       Value{{"count", 0}, {"placed", 2}, {"orphans", 0}}, "audit.W10.unchecked"},
  };
  for (const auto& c : cases) {
    Book book = stored_school();
    for (const auto& [block, period] : c.placements) book.data.placements.push_back(placement(block, period));
    book.source.current_hash = excel_io::compute_input_hash(book.data);
    // The stored hash says which data the timetable was made for. Any text other than the current
    // hash stands for different data.
    book.data.meta.input_hash = c.same_hash ? book.source.current_hash : "sha256:other";
    auto auditor = book.auditor();
    // Recording one structural error by hand is enough to put the auditor in that state, without
    // spoiling the data itself.
    if (c.structural) auditor.add({"AUD-E05", "error", "audit.E05.type"});
    auditor.workbook();
    std::vector<std::string> codes;
    for (const auto& i : auditor.issues()) codes.push_back(i.code);
    std::vector<std::string> expected = {"AUD-I04"};
    // Each insert goes to the front, so the list is built from the back: AUD-I04 last, before it
    // AUD-W10 or AUD-I01, and the structural error first.
    if (c.expected) expected.insert(expected.begin(), "AUD-W10");
    if (c.placements.empty()) expected.insert(expected.begin(), "AUD-I01");
    if (c.structural) expected.insert(expected.begin(), "AUD-E05");
    EXPECT_EQ(codes, expected) << c.what;
    if (c.expected) {
      const auto w10 = std::find_if(auditor.issues().begin(), auditor.issues().end(),
                                    [](const auto& i) { return i.code == "AUD-W10"; });
      EXPECT_EQ(w10->params, *c.expected) << c.what;
      // The finding concerns the timetable as a whole, so it belongs to no sheet.
      EXPECT_EQ(w10->sheet, std::nullopt);
      EXPECT_EQ(w10->message_key, c.message) << c.what;
    }
  }
}

// The state the audit loaded while checking the stored timetable is the one load_state gives.
void expect_same_state(const constraints::LoadedState& got, const constraints::LoadedState& fresh,
                       const std::string& what) {
  // Compares what can be observed of the two states: placed and unplaced blocks, pins, reasons,
  // displaced placements and score. A difference in any of them would mean that a caller who takes
  // over the audit's state works with another timetable than one who loads it anew.
  EXPECT_EQ(got.state.assign(), fresh.state.assign()) << what;
  EXPECT_EQ(got.state.unplaced(), fresh.state.unplaced()) << what;
  EXPECT_EQ(got.state.pinned, fresh.state.pinned) << what;
  EXPECT_EQ(got.state.displaced_reasons, fresh.state.displaced_reasons) << what;
  EXPECT_EQ(got.displaced, fresh.displaced) << what;
  EXPECT_EQ(got.state.score().gaps(), fresh.state.score().gaps()) << what;
  EXPECT_EQ(got.state.score().spread(), fresh.state.score().spread()) << what;
  EXPECT_EQ(got.state.problem().blocks.size(), fresh.state.problem().blocks.size()) << what;
}

// Checking a stored timetable means loading it, and the caller can take that state instead of
// loading a second time.
TEST(AuditWorkbook, HandsOverTheStateItLoaded) {
  const auto placement = [](const char* block, const char* period, bool pinned = false) {
    return make_ref(
        Placement{.block_id = block, .day = "mon", .period_id = period, .room_id = "R1", .pinned = pinned});
  };
  struct Case {
    const char* what;
    std::vector<Ref<Placement>> placements;
    bool same_hash;
    // The blocks that are placed last and so lose their slot when two want the same one.
    std::vector<std::string> late;
    bool structural;
    bool loaded;  // whether the audit loads a state
  };
  // A state is loaded when the timetable was made for other data or has orphans. It is not loaded
  // for an unchanged timetable, for none at all, or after a structural error, where the data
  // cannot be compiled.
  const Case cases[] = {
      {"no timetable", {}, false, {}, false, false},
      {"made for this data", {placement("L1#1", "P1"), placement("L1#2", "P2")}, true, {}, false, false},
      {"made for other data", {placement("L1#1", "P2"), placement("L1#2", "P1", true)}, false, {}, false, true},
      {"clash and orphan", {placement("L1#1", "P1"), placement("L1#2", "P1"), placement("L9#1", "P2")}, true, {},
       false, true},
      {"clash with the first block late", {placement("L1#1", "P1"), placement("L1#2", "P1")}, false, {"L1#1"}, false,
       true},
      {"after a structural error", {placement("L1#1", "P1"), placement("L9#1", "P2")}, true, {}, true, false},
  };
  for (const auto& c : cases) {
    Book book = stored_school();
    book.data.placements = c.placements;
    book.source.current_hash = excel_io::compute_input_hash(book.data);
    book.data.meta.input_hash = c.same_hash ? book.source.current_hash : "sha256:other";
    ea::Auditor auditor(&book.data, book.source, book.words, c.late);
    if (c.structural) auditor.add({"AUD-E05", "error", "audit.E05.type"});
    auditor.workbook();
    auto loaded = auditor.take_loaded();
    ASSERT_EQ(loaded.has_value(), c.loaded) << c.what;
    // Taking the state leaves the auditor without one, so no two callers can end up with it.
    EXPECT_FALSE(auditor.take_loaded()) << c.what << ": handed over once";
    if (!loaded) continue;
    const auto fresh = constraints::load_state(book.data, std::nullopt, {c.late.begin(), c.late.end()});
    expect_same_state(*loaded, fresh, c.what);
    // The late block gives way: the other one keeps the start both wanted.
    if (!c.late.empty()) {
      // Listed first, L1#1 would normally keep P1. Being late it is placed after L1#2 and is the
      // one displaced. In the whole audit below, without late blocks, it is the other way round.
      EXPECT_EQ(loaded->displaced, std::vector<Ref<Placement>>{book.data.placements[0]});
    }
  }

  // Through the whole audit, which also clears what the caller held before. The class gets its row,
  // so that the lesson's reference to it holds.
  Book book = stored_school();
  // Replaces the section with one that has a sheet row. Without it the lesson's reference would be
  // a structural error, and no state would be loaded.
  book.data.sections.clear();
  book.add("sections", book.data.sections,
           Section{.id = "1A", .level = Level::PRIMARY, .grade_name = "", .section = "", .homeroom_id = "R1"});
  book.data.placements = {placement("L1#1", "P1"), placement("L1#2", "P1")};
  book.source.current_hash = excel_io::compute_input_hash(book.data);
  book.data.meta.input_hash = "sha256:other";
  std::optional<constraints::LoadedState> loaded;
  const auto report = ea::audit(&book.data, book.source, &book.words, {}, &loaded);
  std::string codes;
  // Collected for the failure message, so that a missing state shows which finding prevented it.
  for (const auto& i : report.issues) codes += i.code + " ";
  ASSERT_TRUE(loaded) << codes;
  expect_same_state(*loaded, constraints::load_state(book.data), "whole audit");
  EXPECT_EQ(loaded->displaced, std::vector<Ref<Placement>>{book.data.placements[1]});
  // The same clash, but the hash now says that the timetable belongs to this data, so nothing is
  // loaded. The state from the first audit has to be cleared, or the caller would take it for the
  // new result.
  book.data.meta.input_hash = book.source.current_hash;
  ea::audit(&book.data, book.source, &book.words, {}, &loaded);
  EXPECT_FALSE(loaded);
}

TEST(AuditWorkbook, LogoLanguagesHiddenSheetsAndHeaders) {
  test_support::TempDir dir;
  // The content is no picture on purpose: this check asks whether the file is there, while a
  // damaged logo is reported through the provenance.
  test_support::write_file(dir / "logo.png", "not even a picture");
  struct Case {
    const char* what;
    std::function<void(Book&)> change;
    std::vector<std::string> codes;
  };
  // Each case changes one thing in a workbook that otherwise gives AUD-I01 and AUD-I04. A stored
  // logo makes the path irrelevant even when the file is gone, a folder is no logo file, and two
  // hidden values that were cut give two findings.
  const Case cases[] = {
      {"nothing to say", [](Book&) {}, {"AUD-I01", "AUD-I04"}},
      {"damaged logo", [](Book& b) { b.source.logo_damaged = true; }, {"AUD-W13", "AUD-I01", "AUD-I04"}},
      {"hidden values cut to fit a cell", [](Book& b) { b.source.meta_cut = {"notes", "guide_step"}; },
       {"AUD-W20", "AUD-W20", "AUD-I01", "AUD-I04"}},
      {"malformed text", [](Book& b) { b.source.text_replaced = true; }, {"AUD-W21", "AUD-I01", "AUD-I04"}},
      {"logo file beside the workbook", [](Book& b) { b.data.config.logo_path = "logo.png"; }, {"AUD-I01", "AUD-I04"}},
      {"logo file missing", [](Book& b) { b.data.config.logo_path = "gone.png"; }, {"AUD-W07", "AUD-I01", "AUD-I04"}},
      {"logo folder", [&](Book& b) { b.data.config.logo_path = dir.path().string(); }, {"AUD-W07", "AUD-I01", "AUD-I04"}},
      {"logo stored", [](Book& b) {
         b.data.config.logo_path = "gone.png";
         b.data.logo = std::vector<std::uint8_t>{1, 2, 3};
       }, {"AUD-I01", "AUD-I04"}},
      {"no grid sheet", [](Book& b) { b.source.has_grid = false; }, {"AUD-I01", "AUD-I02", "AUD-I04"}},
      {"no hidden sheets", [](Book& b) { b.source.has_meta = b.source.has_grid = false; }, {"AUD-I01", "AUD-I02", "AUD-I04"}},
  };
  for (const auto& c : cases) {
    Book book = stored_school();
    // A relative logo path is looked up from the workbook's folder, so the book needs a path next
    // to the logo file.
    book.source.path = dir / "school.xlsx";
    book.source.config_rows.insert("logo_path", 12);
    c.change(book);
    auto auditor = book.auditor();
    auditor.workbook();
    std::vector<std::string> codes;
    for (const auto& i : auditor.issues()) codes.push_back(i.code);
    EXPECT_EQ(codes, c.codes) << c.what;
    for (const auto& i : auditor.issues()) {
      if (i.code == "AUD-W20") {
        EXPECT_TRUE(i.params["key"] == "notes" || i.params["key"] == "guide_step");
        // 32767 characters is the most an Excel cell can hold.
        EXPECT_EQ(i.params["maximum"], 32767);
      }
      if (i.code != "AUD-W07") continue;
      EXPECT_EQ(i.sheet, "config");
      EXPECT_EQ(i.row, 12);
      EXPECT_EQ(i.column, "logo_path");
      EXPECT_EQ(i.params["value"], *book.data.config.logo_path);
    }
  }

  Book book;
  book.source.has_meta = book.source.has_grid = true;
  book.source.language = "es";
  book.source.mixed_languages = true;
  // Two languages recognise these headers, and Spanish is among them, so the sheet agrees with the
  // workbook and is not listed.
  book.sheet("teachers", "Docentes").languages = {"es", "pt"};
  book.sheet("lessons", "Lessons").languages = {"en"};
  book.sheet("lessons").unknown_headers = {"Notas 2", "Extra"};
  book.sheet("rooms", "Rooms").languages = {"en", "fr"};
  // No language was recognised for this sheet, so it is named among the odd ones as well, by its
  // title.
  book.sheet("periods").unknown_headers = {"Color"};
  auto auditor = book.auditor();
  auditor.workbook();
  const auto& got = auditor.issues();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[1].code, "AUD-W11");
  EXPECT_EQ(got[1].params, (Value{{"names", "Lessons, Rooms, periods"}}));
  // Unknown headers in the order of the sheets, on their header row.
  EXPECT_EQ(got[2].code, "AUD-I03");
  EXPECT_EQ(got[2].sheet, "lessons");
  EXPECT_EQ(got[2].row, 1);
  EXPECT_EQ(got[2].params, (Value{{"columns", "Notas 2, Extra"}, {"sheet_name", "Lessons"}}));
  EXPECT_EQ(got[3].sheet, "periods");
  EXPECT_EQ(got[4].code, "AUD-I04");
  // The language's name as each language writes it inside a sentence.
  EXPECT_EQ(got[4].params, (Value{{"language", "es"}, {"language_name_key", "language_in_text.es"}}));
  // The rendering below changes the language of the whole process, so the current one is kept and
  // set again at the end.
  const std::string shown = i18n::current_language();
  i18n::set_language("es");
  EXPECT_EQ(core::audit_types::render(got[4]), "El libro está escrito en español (es).");
  i18n::set_language("en");
  EXPECT_EQ(core::audit_types::render(got[4]), "The workbook is written in Spanish (es).");
  i18n::set_language(shown);

  // Without a catalogue there is no translated name to refer to, so the finding carries the code
  // itself as language_name in place of the key.
  book.source.language = "xx";  // no catalogue of that language
  auto unknown = book.auditor();
  unknown.workbook();
  EXPECT_EQ(unknown.issues().back().params, (Value{{"language", "xx"}, {"language_name", "xx"}}));
}

// ---- gap limits, subjects taught, short names ----------------------------------------------------

TEST(AuditGapLimits, RunLimitAboveTheDailyLimit) {
  // An empty value means the teacher has no limit of their own and the school's applies,
  // separately for the run and for the day.
  struct Teach { std::optional<std::int64_t> run, total; };
  struct Case {
    const char* what;
    std::optional<std::int64_t> school_run;
    std::int64_t school_total;
    std::vector<Teach> teachers;
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> expected;  // name, run, total
  };
  // A run limit above the daily limit can have no effect, which is what is reported. With the
  // school at 1 and 1, a teacher whose own daily limit is 0 falls under it: run 1 above 0. A
  // teacher with no limits of their own is not named, since the finding about the school covers
  // them. Equal limits are fine.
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
    // Only the run limit has a row, so the finding about the school must point at that setting and
    // not at the daily one.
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
        // The first teacher is the one with a finding in every case that names one, hence row 2.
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
  // Arranged so that the ways of naming a subject collide: MATH is the id of one subject and the
  // abbreviation of another, and FIS and fis differ only in case.
  book.subject("MATH", "Mathematics", "MA");
  book.subject("FIS1", "Physics", "FIS");
  book.subject("FIS2", "Physics 2", "fis");
  book.subject("ART", "Art", "MATH");
  // Both spellings find the id MATH without regard to case. The id goes before the abbreviation of
  // Art, so neither is ambiguous.
  book.row("teachers", {{"teacher_id", "T1"}, {"name", "Ana"}, {"subjects_taught", std::vector<std::string>{"math", "Math"}}});
  // Fis fits the abbreviations of two subjects and is ambiguous. Physics is the name of a subject,
  // but names are not looked at, so it is unknown just like zz. With its name empty the teacher is
  // called by the id.
  book.row("teachers", {{"teacher_id", "T2"}, {"name", ""}, {"subjects_taught", std::vector<std::string>{"Fis", "Physics", "zz"}}});
  // Checked from the sheet's row and not from a record, so even a row without id and name is
  // reported, with an empty name.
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
  // The ids are offered, as the shared abbreviation is what made the text ambiguous.
  EXPECT_EQ(options(got[0]), (std::vector<std::string>{"FIS1", "FIS2"}));
  EXPECT_EQ(got[1].message_key, "audit.W17.message");
  EXPECT_FALSE(got[1].fix);
  EXPECT_FALSE(got[1].params.contains("count"));
}

TEST(AuditShortNames, SectionsSharingAShortName) {
  Book book;
  // Sections on rows 2 to 8 in the order written; the one added straight to the data further down
  // has none.
  book.section("1-A", "1A");
  book.section("1-B", "1a");
  book.section("2-A", "2A");
  book.section("1-C", "1A");
  book.section("2-B", "2A ");  // a trailing blank makes it another name
  book.section("3-A");
  book.section("3-B");          // empty names are never reported
  book.data.sections.push_back(make_ref(Section{.id = "1-D", .level = Level::PRIMARY, .grade_name = "", .section = "",
                                                .homeroom_id = "", .short_name = "1A"}));  // read from no row
  auto auditor = book.auditor();
  auditor.short_names();
  struct Expected { std::int64_t row; const char* value; const char* grade; const char* others; };
  // Every section of a group gets its own finding, which lists the others by id in the order of
  // the data. Four share 1A when case is ignored, so there are four findings, the last without a
  // row.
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

}  // namespace excel_auditor_test
