// The triage table's texts and fix decisions, without a display.
#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "ui/views/import_audit/triage_table_logic.hpp"

namespace triage_table_logic_test {

using namespace ui::views::triage_table;
namespace at = core::audit_types;

// Every test reads its texts from a temporary folder holding one small language file, so the
// expected strings depend on nothing outside this file. Most fix texts are bare capitals, which
// makes it plain which key produced a cell. The language state outlives a test, so it is set up
// before each one and reset after it.
class TriageTableModel : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir_.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "audit": {"severity": {"error": "Error", "warning": "Warning", "info": "Info"}, "E05": {"type": "bad {value} in {sheet_name}"}},
  "audit_view": {
    "location_workbook": "WORKBOOK",
    "location_row": "{sheet_name}@{row}",
    "fix": {"none": "-", "apply_value": "use {value}", "choose": "CHOOSE", "edit": "EDIT", "create_sheet": "CREATE",
            "add_column": "ADD", "split_rows": "SPLIT", "choice_with_id": "{name} [{id}]"}
  }
})");
    // The file has to be written before the language layer is pointed at its folder, and the
    // language is chosen after that, since the reset comes first.
    core::i18n::reset_for_tests(dir_.path());
    core::i18n::set_language("en");
  }
  // The reset runs while dir_ still exists, because members are destroyed only after TearDown.
  void TearDown() override { core::i18n::reset_for_tests(); }
  test_support::TempDir dir_;
};

// Builds an error whose message key leads to "bad {value} in {sheet_name}" in the fixture's file.
// Current value and fix keep their defaults, so a test that needs them sets them on the returned
// issue.
at::AuditIssue finding(std::optional<std::string> sheet, std::optional<std::int64_t> row, at::Value params = at::Value::object()) {
  at::AuditIssue issue;
  issue.code = "AUD-E05";
  issue.severity = std::string(at::ERROR);
  issue.message_key = "audit.E05.type";
  issue.sheet = std::move(sheet);
  issue.row = row;
  issue.params = std::move(params);
  return issue;
}

TEST_F(TriageTableModel, LocationNamesTheWorkbookTheSheetAndTheRow) {
  struct Case {
    std::optional<std::string> sheet;
    std::optional<std::int64_t> row;
    at::Value params;
    const char* expected;
  };
  // The pattern "{sheet_name}@{row}" is filled from the parameters when they hold a sheet name and
  // from the sheet's key otherwise: "teachers" with row 4 gives "teachers@4", and with "Docentes"
  // and row 12 it gives "Docentes@12".
  const Case cases[] = {
      // No sheet: the workbook as a whole, even with a row.
      {std::nullopt, 7, at::Value::object(), "WORKBOOK"},
      {std::nullopt, std::nullopt, {{"sheet_name", "Teachers"}}, "WORKBOOK"},
      {"teachers", std::nullopt, at::Value::object(), "teachers"},
      {"teachers", 4, at::Value::object(), "teachers@4"},
      // The sheet's name as written wins over its key, with and without a row.
      {"teachers", std::nullopt, {{"sheet_name", "Docentes"}}, "Docentes"},
      {"teachers", 12, {{"sheet_name", "Docentes"}}, "Docentes@12"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(location_text(finding(c.sheet, c.row, c.params)), c.expected) << c.expected;
}

TEST_F(TriageTableModel, ValuesShowAsMessageParametersPrintThem) {
  struct Case {
    at::Value value;
    const char* expected;
  };
  // Null gives an empty cell, but zero must stay visible. The integer 3 and the real 3.0 keep
  // different texts, blanks are not trimmed, and braces inside a value are not taken for a
  // placeholder.
  const Case cases[] = {
      {nullptr, ""},  {0, "0"},          {3, "3"},          {3.0, "3.0"}, {2.5, "2.5"},
      {true, "True"}, {"  spaced ", "  spaced "}, {"{a b}", "{a b}"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_text(c.value), c.expected) << c.value.dump();
}

TEST_F(TriageTableModel, FixTextAndPressActionFollowTheFixKind) {
  struct Case {
    std::optional<at::Fix> fix;
    const char* text;
    FixAction action;
  };
  // The members of a fix are its kind, its options and its value, so the empty braces stand for no
  // options. An unknown kind reads and acts like no fix at all. Only the accept and suggest texts
  // show the value: the row pairs of a split do not appear in its cell.
  const Case cases[] = {
      {std::nullopt, "-", FixAction::None},
      {at::Fix{"rewrite_everything"}, "-", FixAction::None},
      {at::Fix{std::string(at::FIX_ACCEPT), {}, 3.0}, "use 3.0", FixAction::ApplyNow},
      {at::Fix{std::string(at::FIX_SUGGEST), {}, "08:00"}, "use 08:00", FixAction::ApplyNow},
      {at::Fix{std::string(at::FIX_CREATE_SHEET)}, "CREATE", FixAction::ApplyNow},
      {at::Fix{std::string(at::FIX_ADD_COLUMN)}, "ADD", FixAction::ApplyNow},
      {at::Fix{std::string(at::FIX_SPLIT_ROWS), {}, {{4, 2}, {1, 1}}}, "SPLIT", FixAction::ApplyNow},
      {at::Fix{std::string(at::FIX_CHOOSE), {"A", "B"}}, "CHOOSE", FixAction::Choose},
      {at::Fix{std::string(at::FIX_EDIT)}, "EDIT", FixAction::Edit},
  };
  for (const auto& c : cases) {
    at::AuditIssue issue = finding("teachers", 3);
    issue.fix = c.fix;
    const std::string kind = c.fix ? c.fix->kind : "none";
    // The text is asked for without the enabled flag: switching fixing off changes what a press
    // does, not what the cell says.
    EXPECT_EQ(fix_text(issue), c.text) << kind;
    EXPECT_EQ(fix_action(issue, true), c.action) << kind;
    // While fixing is off no press does anything.
    EXPECT_EQ(fix_action(issue, false), FixAction::None) << kind;
  }
}

TEST_F(TriageTableModel, RowTextsComeInColumnOrder) {
  // The one parameter "Staff" has to turn up twice, in the location and in the message, in place
  // of the key "teachers".
  at::AuditIssue issue = finding("teachers", 9, {{"sheet_name", "Staff"}, {"value", "x"}});
  issue.current_value = 0;
  issue.fix = at::Fix{std::string(at::FIX_EDIT)};
  const auto texts = row_texts(issue);
  // The order is severity, code, location, message, current value, fix. The current value 0 must
  // come out as "0" and not as an empty cell.
  EXPECT_EQ(texts, (std::array<std::string, 6>{"Error", "AUD-E05", "Staff@9", "bad x in Staff", "0", "EDIT"}));
  // The id holds the row's position counted from zero, so it belongs to a place in the list and
  // not to a finding.
  EXPECT_EQ(row_id(0), "issue0");
  EXPECT_EQ(row_id(12), "issue12");
}

// A choice of keys lists the names the screens show; the key is what the fix writes.
TEST_F(TriageTableModel, ChoicesOfKeysShowTheNamesOfTheListTheyComeFrom) {
  core::SchoolData data;
  const auto room = [](const char* id, const char* name) {
    core::Room r;
    r.id = id;
    r.name = name;
    return core::make_ref(std::move(r));
  };
  // The names are picked to collide: "Lab" and "lab" differ only in case, and R9's name is a
  // single blank. The teacher below shares the key LAB with a room.
  data.rooms = {room("AULA_4A", "Aula 4.A"), room("LAB", "Lab"), room("LAB_2", "lab"), room("R9", " ")};
  core::Teacher teacher;
  teacher.id = "LAB";
  teacher.name = "Lab Teacher";
  data.teachers = {core::make_ref(std::move(teacher))};
  core::Section section;
  section.id = "S1";
  section.level = core::Level::PRIMARY;
  section.short_name = "4.º A";
  data.sections = {core::make_ref(std::move(section))};

  // The finding sits on the lessons sheet in every case, so the sheet cannot tell which list the
  // options belong to; that has to come from the options themselves.
  const auto choose = [](std::vector<std::string> options) {
    at::AuditIssue issue = finding("lessons", 4);
    issue.fix = at::Fix{std::string(at::FIX_CHOOSE), std::move(options)};
    return issue;
  };
  // In the second case both options are room keys and just one is a teacher key, so the rooms win,
  // two to one. "Lab" carries no key there because LAB_2 is not on offer: names are compared among
  // the options, not across all rooms. "Primary" and "Secondary" are keys of no list here and stay
  // unchanged.
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> shown;
  } cases[] = {
      // Rooms: named; two names alike carry their keys; a blank name and an unknown key as they stand.
      {{"AULA_4A", "LAB", "LAB_2", "R9", "GONE"}, {"Aula 4.A", "Lab [LAB]", "lab [LAB_2]", "R9", "GONE"}},
      // "LAB" is a teacher's key too: the list most of the options come from decides.
      {{"LAB", "AULA_4A"}, {"Lab", "Aula 4.A"}},
      {{"S1"}, {"4.º A"}},
      {{"Primary", "Secondary"}, {"Primary", "Secondary"}},
  };
  for (const auto& c : cases) EXPECT_EQ(choice_labels(choose(c.options), &data), c.shown) << c.options.front();
  // With no school data there are no names to look up, so the key itself is shown; a finding
  // without a fix gives an empty list.
  EXPECT_EQ(choice_labels(choose({"AULA_4A"}), nullptr), std::vector<std::string>{"AULA_4A"});
  EXPECT_TRUE(choice_labels(finding("lessons", 4), &data).empty());
}

TEST_F(TriageTableModel, OnlyTextBeyondWhiteSpaceIsCommitted) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // The no-break space and the ideographic space count as blank too, so a check for ASCII blanks
  // alone would fail here. Blanks around real text do no harm, and "0" is text like any other.
  const Case cases[] = {{"", false},   {"   ", false}, {"\u00a0", false}, {"\t\u3000\n", false},
                        {" 7 ", true}, {"x", true},    {"0", true}};
  for (const auto& c : cases) EXPECT_EQ(commit_accepts(c.text), c.accepted) << '"' << c.text << '"';
}

TEST_F(TriageTableModel, EditorAndRowMeasures) {
  // The editor is as wide as its cell but not narrower than 150: a cell of 80 gives 150, one of
  // 170 keeps 170.
  EXPECT_EQ(editor_width(80), 150);
  EXPECT_EQ(editor_width(150), 150);
  EXPECT_EQ(editor_width(170), 170);
  // An unmapped tree (1 px high) fits no row, never a negative number.
  EXPECT_EQ(visible_rows(1, std::nullopt), 0);
  // With rows of 24 px, (1 - 25) / 24 is -1 in whole numbers, so the result has to be held at
  // zero.
  EXPECT_EQ(visible_rows(1, 25), 0);
  EXPECT_EQ(visible_rows(24 * 6, std::nullopt), 5);  // the heading taken as one row
  // The heading's 28 px come off first: (100 - 28) / 24 = 3.
  EXPECT_EQ(visible_rows(100, 28), 3);
}

}  // namespace triage_table_logic_test
