// The display-free side of a catalog screen's edit path: the commit decision over typed values,
// the values a typed text must not repeat, the hint of a problem, the problem of a proposed
// identifier and the lines of the rename question.
#include "ui/views/catalog/catalog_commands_logic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "ui/look/palette.hpp"

namespace catalog_commands_logic_test {

using namespace ui::views::catalog_commands;
using core::FieldValue;
using core::make_ref;
using ui::views::catalog::Entity;

// Runs the pure functions behind a catalog edit on tables of input and compares whole results, so
// no widget is needed. For a commit, the typed text goes through core::catalog_rules::check where
// the case calls for it, the problem found is put in a CommitInput, and decide_commit answers
// NoChange, Set, Rename or Refuse. The other tests cover the list of taken values, the hint and
// identifier texts, and the rename question. Their wording comes from i18n, which is shared state:
// the fixture points it at a small English catalogue before each test and resets it afterwards.
class CatalogCommandsLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir.path() / "en.json", R"json({
  "_meta": {"language_name": "English"},
  "format": {"ellipsis": "\u2026"},
  "catalog": {"rule": {"required": "Required", "case_id": "Like {other}", "duplicate_id": "Taken: {value}",
                       "too_long": "Long", "duplicate_abbreviation": "Used: {value}"},
              "rename": {"intro": "Rename {old} to {new}?", "rows_one": "{count} row in {sheet}",
                         "rows_other": "{count} rows in {sheet}"}}
})json");
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
  }
  // Resetting here stops a later test from reading texts of a directory that belongs to this
  // fixture; dir itself is destroyed only after TearDown.
  void TearDown() override { core::i18n::reset_for_tests(); }
  test_support::TempDir dir;
};

struct CommitCase {
  const char* what;
  std::string sheet;
  Field field;
  // A default FieldValue{} stands for an empty cell, which is distinct from a cell holding an
  // empty string.
  FieldValue stored;
  std::string typed;
  // Used by the enum, reference and colour rows, which leave typed empty. Both nullopt and an
  // empty string mean that nothing is chosen, and both end as an empty FieldValue.
  std::optional<std::string> picked;
  // Rows fill this by position: kind, value to store, new identifier, restore. Restore asks the
  // field to show the stored value again, and is false when left out.
  CommitDecision expected;
};

TEST_F(CatalogCommandsLogic, CommitTable) {
  const Field name{.column = "name"};
  const Field email{.column = "email"};
  const Field hours{.column = "contract_hours", .kind = "integer"};
  // On an empty cell the default counts as the current value: typing 7 changes nothing, while 8 is
  // stored as the integer 8.
  const Field hours_7{.column = "contract_hours", .kind = "integer", .default_ = "7"};
  const Field load{.column = "cognitive_load", .kind = "enum", .enum_ = "cognitive_load", .default_ = "normal"};
  const Field optional_load{.column = "cognitive_load", .kind = "enum", .enum_ = "cognitive_load"};
  // The key column of teachers, so a changed text gives Rename with the new identifier in place of
  // Set with a value.
  const Field key{.column = "teacher_id"};
  const Field colour{.column = "color_hex", .kind = "color_button"};
  const Field room{.column = "required_room_id", .kind = "reference", .target = "rooms"};
  using K = CommitKind;
  // Typed text is compared after it is read as the column's kind, not letter by letter. "05" over
  // a stored 5 reads as 5, so nothing is written, but restore is true because the field must go
  // back to showing 5. Colours work alike: "#1e88e5" becomes "#1E88E5" before it is compared or
  // stored.
  const std::vector<CommitCase> cases{
      {"equal text", "teachers", name, std::string("Ana"), " Ana ", {}, {K::NoChange, {}, {}, true}},
      {"text with what draws nothing round it", "teachers", name, std::string("Celia Oakhurst"), "Celia Oakhurst\u200b", {},
       {K::NoChange, {}, {}, true}},
      {"equal integer", "teachers", hours, std::int64_t{5}, "05", {}, {K::NoChange, {}, {}, true}},
      {"blank on an empty cell", "teachers", email, FieldValue{}, "  ", {}, {K::NoChange, {}, {}, true}},
      {"blank clears an optional value", "teachers", email, std::string("a@b"), "", {}, {K::Set, FieldValue{}}},
      {"new text", "teachers", name, std::string("Ana"), "Ana María", {}, {K::Set, std::string("Ana María")}},
      {"new integer", "teachers", hours, std::int64_t{5}, "6", {}, {K::Set, std::int64_t{6}}},
      {"integer default on an empty cell", "teachers", hours_7, FieldValue{}, "7", {}, {K::NoChange}},
      {"other integer on an empty cell", "teachers", hours_7, FieldValue{}, "8", {}, {K::Set, std::int64_t{8}}},
      {"enum default on an empty cell", "subjects", load, FieldValue{}, "", std::string("normal"), {K::NoChange}},
      {"enum other value", "subjects", load, FieldValue{}, "", std::string("high"), {K::Set, std::string("high")}},
      {"enum equal by key text", "subjects", optional_load, std::string("high"), "", std::string("high"), {K::NoChange}},
      {"enum to the blank option", "subjects", optional_load, std::string("high"), "", std::string(""),
       {K::Set, FieldValue{}}},
      {"reference to none", "subjects", room, std::string("R1"), "", std::nullopt, {K::Set, FieldValue{}}},
      {"colour as parse stores it", "teachers", colour, FieldValue{}, "", std::string("#1e88e5"),
       {K::Set, std::string("#1E88E5")}},
      {"colour unchanged", "teachers", colour, std::string("#1E88E5"), "", std::string("#1e88e5"), {K::NoChange}},
      {"key renames", "teachers", key, std::string("T1"), " T9 ", {}, {K::Rename, {}, "T9"}},
      {"key unchanged", "teachers", key, std::string("T1"), "T1", {}, {K::NoChange}},
  };
  for (const CommitCase& c : cases) {
    // CommitInput takes the field by pointer, so the row has to outlive it. No problem is set
    // here: these rows test the comparison alone, without the rules' verdict.
    const CommitInput in{.sheet = c.sheet, .field = &c.field, .stored = c.stored, .typed = c.typed, .picked = c.picked};
    EXPECT_EQ(decide_commit(in), c.expected) << c.what;
  }

  // The rules' error refuses (a blank required name); their warning does not (too long).
  const Field abbreviation{.column = "abbreviation"};
  CommitInput refused{.sheet = "teachers", .field = &name, .stored = std::string("Ana"), .typed = " "};
  refused.problem = core::catalog_rules::check("teachers", "name", refused.typed);
  // An ASSERT, because the next line dereferences the optional. The refusal below expects restore
  // to be false, which leaves the blank text in the field.
  ASSERT_TRUE(refused.problem);
  EXPECT_EQ(refused.problem->key, "catalog.rule.required");
  EXPECT_EQ(decide_commit(refused), (CommitDecision{.kind = CommitKind::Refuse, .restore = false}));
  // A text no cell holds is refused, and the field shows the stored name again.
  CommitInput huge{.sheet = "teachers", .field = &name, .stored = std::string("Ana"), .typed = std::string(40'000, 'x')};
  huge.problem = core::catalog_rules::check("teachers", "name", huge.typed);
  ASSERT_TRUE(huge.problem);
  EXPECT_EQ(huge.problem->key, core::catalog_rules::CELL_LIMIT_RULE);
  EXPECT_EQ(decide_commit(huge), (CommitDecision{.kind = CommitKind::Refuse, .restore = true}));
  // A pasted tab and line break are blanks: the name that comes of them is the one stored.
  CommitInput pasted{.sheet = "teachers", .field = &name, .stored = std::string("Ana María"), .typed = "Ana\nMaría"};
  // Only the kind is compared, so this case says nothing about restore.
  EXPECT_EQ(decide_commit(pasted).kind, CommitKind::NoChange);
  // A field left as it was loaded writes nothing, whatever its stored value holds; the one-line
  // rule applies to what the user types or pastes.
  const Field notes{.column = "notes"};
  struct Untouched {
    const Field* field;
    std::string stored;
    std::string typed;
    CommitDecision expected;
  };
  // Three outcomes by closeness to the stored text. Typed text equal to it, either exactly or with
  // breaks and tabs shown as blanks, is no edit. The same text with extra blanks round it is no
  // edit either, but restore is true. Anything else is stored on one line, with "\r\n" giving a
  // single blank: "pasted\r\nover it" becomes "pasted over it".
  const std::vector<Untouched> untouched{
      {&notes, "Line one\nLine two", "Line one\nLine two", {K::NoChange}},
      {&notes, "a\tb", "a\tb", {K::NoChange}},
      {&notes, "a\u2028b", "a\u2028b", {K::NoChange}},
      {&key, "T\n1", "T\n1", {K::NoChange}},
      {&notes, " padded ", " padded ", {K::NoChange}},
      {&notes, "Line one\nLine two", "Line one\nLine two, then", {K::Set, std::string("Line one Line two, then")}},
      {&notes, "a\tb", "a\tb\tc", {K::Set, std::string("a b c")}},
      {&notes, "a\u2028b", "pasted\r\nover it", {K::Set, std::string("pasted over it")}},
      {&key, "T\n1", "T\n2", {K::Rename, {}, "T 2"}},
      // As the field shows it: its breaks and tabs as blanks.
      {&notes, "Line one\nLine two", "Line one Line two", {K::NoChange}},
      {&notes, "a\tb\r\nc", "a b c", {K::NoChange}},
      {&key, "T\n1", "T 1", {K::NoChange}},
      // Blanks or what draws nothing round the text as shown: no edit, the field shows it again.
      {&notes, "Line one\nLine two", "Line one Line two ", {K::NoChange, {}, {}, true}},
      {&notes, "Line one\nLine two", " Line one Line two\u200b", {K::NoChange, {}, {}, true}},
      {&key, "T\n1", "T 1 ", {K::NoChange, {}, {}, true}},
      {&notes, "Line one\nLine two", "Line one Line two!", {K::Set, std::string("Line one Line two!")}},
  };
  for (const Untouched& c : untouched) {
    CommitInput in{.sheet = "teachers", .field = c.field, .stored = c.stored, .typed = c.typed};
    // The check sees the raw text, breaks included, and its answer is passed on. The rows
    // therefore also require that no problem found this way turns an expected NoChange, Set or
    // Rename into a Refuse.
    in.problem = core::catalog_rules::check("teachers", c.field->column, c.typed);
    EXPECT_EQ(decide_commit(in), c.expected) << c.stored << " / " << c.typed;
  }
  CommitInput warned{.sheet = "teachers", .field = &abbreviation, .stored = std::string("AN"), .typed = "ANABEL"};
  warned.problem = core::catalog_rules::check("teachers", "abbreviation", warned.typed);
  ASSERT_TRUE(warned.problem);
  EXPECT_EQ(warned.problem->key, "catalog.rule.too_long");
  // Severity decides: a too_long problem is only a warning, so all six letters of "ANABEL" are
  // stored even though a problem is set.
  EXPECT_EQ(decide_commit(warned), (CommitDecision{CommitKind::Set, std::string("ANABEL")}));
  EXPECT_TRUE(is_key_column("rooms", "room_id"));
  EXPECT_FALSE(is_key_column("rooms", "name"));
}

TEST_F(CatalogCommandsLogic, OthersLeaveOutTheSelectedEntity) {
  const std::vector<Entity> teachers{
      make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN"}),
      make_ref(core::Teacher{.id = "T2", .name = "Luis", .abbreviation = ""}),
      make_ref(core::Teacher{.id = "T3", .name = "Eva", .abbreviation = "EV"})};
  // T1 is listed twice on purpose: with T1 selected both copies must go, or an entity would clash
  // with its own identifier.
  const std::vector<std::string> ids{"T1", "T2", "T1", "T3"};
  EXPECT_EQ(others("teachers", "teacher_id", "T1", ids, teachers), (std::vector<std::string>{"T2", "T3"}));
  // Abbreviations are read from the entities, not from ids, and the empty one of T2 stays in the
  // list.
  EXPECT_EQ(others("teachers", "abbreviation", "T1", ids, teachers), (std::vector<std::string>{"", "EV"}));
  // The name column yields an empty list, so names are not held against each other.
  EXPECT_EQ(others("teachers", "name", "T1", ids, teachers), std::vector<std::string>{});
  // With nothing selected there is no one to leave out, so the list comes back whole, repeated T1
  // included.
  EXPECT_EQ(others("teachers", "teacher_id", std::nullopt, ids, teachers), ids);
}

TEST_F(CatalogCommandsLogic, HintsAndIdentifierProblems) {
  const auto& tokens = ui::palette::TOKENS;
  // The severity picks the colour and the parameters fill the text. The second argument is the
  // hint to fall back on, returned unchanged when there is no problem.
  EXPECT_EQ(hint_of(Problem{"error", "catalog.rule.duplicate_id", {{"value", "T2"}}}, {}),
            (Hint{"Taken: T2", tokens.danger}));
  EXPECT_EQ(hint_of(Problem{"warning", "catalog.rule.too_long"}, {}), (Hint{"Long", tokens.warning}));
  EXPECT_EQ(hint_of(std::nullopt, {"Full name", tokens.text_muted}), (Hint{"Full name", tokens.text_muted}));

  const std::vector<std::string> ids{"T1", "T2"};
  // An exact match is reported as taken, while a match that differs only in letter case names the
  // existing identifier: "t2" gives "Like T2". An empty result means the identifier can be used.
  EXPECT_EQ(id_problem("teachers", "t2", ids, "T1"), "Like T2");
  EXPECT_EQ(id_problem("teachers", "T2", ids, "T1"), "Taken: T2");
  EXPECT_EQ(id_problem("teachers", "", ids, "T1"), "Required");
  EXPECT_EQ(id_problem("teachers", "t1", ids, "T1"), "");  // its own id in other letter case
  EXPECT_EQ(id_problem("teachers", "T9", ids, "T1"), "");
}

// The room a field keeps for its problem is measured on the problems it can raise: every problem
// the check gives for a column is among them, and a quoted text is cut to what that room holds.
TEST_F(CatalogCommandsLogic, TheProblemsAFieldCanRaiseHoldEveryOneTheCheckGives) {
  const std::string huge(40000, 'x');
  const struct {
    const char* sheet;
    const char* column;
    std::string typed;
    std::vector<std::string> others;
  } cases[] = {{"rooms", "capacity", "abc", {}},
               {"rooms", "capacity", "-3", {}},
               {"rooms", "capacity", "99999999999999999999999", {}},
               {"rooms", "name", huge, {}},
               {"rooms", "room_id", "", {}},
               {"rooms", "room_id", "A,B", {}},
               {"rooms", "room_id", "LAB", {"LAB"}},
               {"rooms", "room_id", "lab", {"LAB"}},
               {"rooms", "abbreviation", "GYMNASIUM", {}},
               {"rooms", "abbreviation", "Gim", {"GIM"}},
               {"lessons", "block_length", "3", {}},
               {"lessons", "block_length", "0", {}}};
  for (const auto& c : cases) {
    // The typed text is cut to 24 characters so that the 40000-character case does not flood a
    // failure message.
    SCOPED_TRACE(std::string(c.sheet) + "." + c.column + ": " + c.typed.substr(0, 24));
    const auto problem = core::catalog_rules::check(c.sheet, c.column, c.typed, c.others);
    ASSERT_TRUE(problem.has_value());
    std::vector<std::string> keys;
    // Only keys are compared, since possible_problems is not given the typed text. The test works
    // in one direction: a listed problem that no case raises goes unnoticed.
    for (const Problem& p : possible_problems(c.sheet, c.column)) keys.push_back(p.key);
    EXPECT_NE(std::find(keys.begin(), keys.end(), problem->key), keys.end()) << problem->key;
  }
  const Problem taken{"error", "catalog.rule.duplicate_id", {{"value", std::string(30, 'a')}}};
  // The ellipsis comes on top of the QUOTED_MOST characters kept, so a cut text is one character
  // longer than that limit.
  EXPECT_EQ(quoted_short(taken).params.find("value")->as_text(), std::string(QUOTED_MOST, 'a') + "\u2026");
  const Problem short_one{"error", "catalog.rule.duplicate_id", {{"value", std::string("LAB")}}};
  EXPECT_EQ(quoted_short(short_one), short_one);
}

TEST_F(CatalogCommandsLogic, RenameQuestionHasOneLinePerSheetInOrder) {
  // Insertion order matters: the lines follow counts, not titles and not the alphabet, so lessons
  // comes before availability.
  core::OrderedMap<std::string, std::int64_t> counts;
  counts.insert_or_assign("lessons", 2);
  counts.insert_or_assign("availability", 1);
  counts.insert_or_assign("subjects", 1);
  // Availability is left without a title on purpose; its line then shows the sheet's own key.
  core::OrderedMap<std::string, std::string> titles;
  titles.insert_or_assign("lessons", "Clases");
  titles.insert_or_assign("subjects", "Materias");
  // The count picks the plural form: 2 uses rows_other and 1 uses rows_one. The question itself is
  // the first line.
  EXPECT_EQ(rename_lines("R1", "LAB1", counts, titles),
            (std::vector<std::string>{"Rename R1 to LAB1?", "2 rows in Clases", "1 row in availability",
                                      "1 row in Materias"}));
}

}  // namespace catalog_commands_logic_test
