// The developer tool's view of the school-day screen on the basic demo, checked against the periods
// sheet as openpyxl reads it, before and after a typed start time is written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/school/models.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/support/support.hpp"

namespace day_screen_test {

using OrderedJson = nlohmann::ordered_json;

// Every sheet the user sees (the program's hidden sheets left out) as rows of cell texts, times as
// HH:MM; and the periods sheet as {id, label, start, end} in period order.
constexpr const char* READ_BOOK = R"PY(
import datetime, json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def text(v):
    if v is None: return ""
    if isinstance(v, datetime.time): return v.strftime("%H:%M")
    if isinstance(v, datetime.datetime): return v.strftime("%H:%M") if v.year < 1901 else v.isoformat()
    return str(v)
sheets = {ws.title: [[text(c) for c in row] for row in ws.iter_rows(values_only=True)]
          for ws in wb.worksheets if ws.sheet_state == "visible"}
ws = wb[sys.argv[2]]
rows = list(ws.iter_rows(values_only=True))
head = [text(h) for h in rows[0]]
col = {name: head.index(name) for name in ("Period ID", "Order", "Label", "Start time", "End time")}
periods = [r for r in rows[1:] if r[col["Period ID"]] not in (None, "")]
periods.sort(key=lambda r: (int(r[col["Order"]]), text(r[col["Period ID"]])))
print(json.dumps({"sheets": sheets, "periods": [
    {"id": text(r[col["Period ID"]]), "label": text(r[col["Label"]]),
     "start": text(r[col["Start time"]]), "end": text(r[col["End time"]])} for r in periods]}))
)PY";

// Gives each test its own temporary directory and points PELANTRO_DATA_DIR inside it, so that
// tests don't share data. The tests drive the tool through dev() and read the resulting workbooks
// through book(), which relies on openpyxl and not on the program's own reader.
class DayScreenTool : public ::testing::Test {
 protected:
  // Runs the tool and parses its output as JSON. EXPECT is used because a fatal ASSERT needs a
  // function returning void; after a failed run, or with empty output, the caller gets a JSON null
  // instead of a parse exception.
  OrderedJson dev(std::vector<std::string> args) {
    const auto r = test_support::run_dev(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 && !r.out.empty() ? OrderedJson::parse(r.out) : OrderedJson(nullptr);
  }
  // The second argument names the sheet to read as periods, so the book must have its sheet titles
  // in English.
  OrderedJson book(const std::filesystem::path& path) {
    const auto r = test_support::run_python(READ_BOOK, {path.string(), "Periods"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? OrderedJson::parse(r.out) : OrderedJson(nullptr);
  }
  test_support::TempDir dir;
  // Must stay below dir: members are initialised in declaration order and this one reads dir's
  // path. Destruction runs in reverse, so this guard goes before the directory does.
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
};

TEST_F(DayScreenTool, ShowsThePeriodsSheetAndWritesATypedStart) {
  const auto wb = dir.path() / "basic.pelantro.xlsx";
  dev({"project", "--demo", "basic", "--save-copy", wb.string()});
  const OrderedJson before = book(wb);
  const OrderedJson& periods = before["periods"];
  ASSERT_GE(periods.size(), 2u);

  const OrderedJson shown = dev({"day-screen", wb.string()});
  ASSERT_EQ(shown["rows"].size(), periods.size());
  for (std::size_t i = 0; i < periods.size(); ++i) {
    const OrderedJson& row = shown["rows"][i];
    EXPECT_EQ(row["item"], "r" + std::to_string(i));
    EXPECT_EQ(row["name"], periods[i]["label"]) << i;
    EXPECT_EQ(row["start"], periods[i]["start"]) << i;
    EXPECT_EQ(row["end"], periods[i]["end"]) << i;
  }
  EXPECT_FALSE(shown["written"].get<bool>());
  EXPECT_EQ(shown["foot"]["color"], "text_muted");
  EXPECT_EQ(shown["checks"].size(), 2u);
  EXPECT_TRUE(shown["checks"][1]["passed"].get<bool>());

  const auto out = dir.path() / "changed.pelantro.xlsx";
  // --set takes the row's position, the field and the text as typed. 7.20 is read as a time and
  // shown as 07:20, and --apply names the file to write.
  const OrderedJson changed = dev({"day-screen", wb.string(), "--set", "0", "start", "7.20", "--answer", "go", "--apply",
                            out.string()});
  EXPECT_TRUE(changed["written"].get<bool>());
  EXPECT_EQ(changed["rows"][0]["start"], "07:20");
  const OrderedJson after = book(out);
  EXPECT_EQ(after["periods"][0]["start"], "07:20");
  // Every other cell the user sees is as it was.
  OrderedJson expected = before["sheets"];
  // Turns the copy of the first reading into what the write should give: in the row whose first
  // cell is the period's id, the old start text becomes 07:20. Comparing whole sheets afterwards
  // then catches a change in any other visible cell.
  for (auto& row : expected["Periods"]) {
    if (!row.empty() && row[0] == periods[0]["id"])
      for (auto& cell : row)
        if (cell == periods[0]["start"]) cell = "07:20";
  }
  EXPECT_EQ(after["sheets"], expected);
}

TEST_F(DayScreenTool, HoldsAnUnreadableTimeAsADraft) {
  const auto wb = dir.path() / "basic.pelantro.xlsx";
  dev({"project", "--demo", "basic", "--save-copy", wb.string()});
  // Row 1 is the second row. 9:5x can't be read as a time, so the row keeps the typed text, has no
  // minutes and is tagged as an error, and the edit is not written.
  const OrderedJson shown = dev({"day-screen", wb.string(), "--set", "1", "end", "9:5x"});
  EXPECT_FALSE(shown["written"].get<bool>());
  EXPECT_EQ(shown["rows"][1]["end"], "9:5x");
  EXPECT_EQ(shown["rows"][1]["minutes"], "");
  EXPECT_EQ(shown["rows"][1]["tags"], OrderedJson::array({"error"}));
  EXPECT_EQ(shown["foot"]["color"], "danger");
  EXPECT_EQ(shown["foot"]["summary"], "");
}

TEST_F(DayScreenTool, AddsRemovesSetsLevelsAndWritesSchoolDays) {
  const auto wb = dir.path() / "basic.pelantro.xlsx";
  dev({"project", "--demo", "basic", "--save-copy", wb.string()});
  const OrderedJson before = dev({"day-screen", wb.string()});
  const std::size_t count = before["rows"].size();
  ASSERT_GE(count, 2u);

  // A period after the last row, as long as the last teaching period.
  const OrderedJson added = dev({"day-screen", wb.string(), "--add", "--answer", "go"});
  ASSERT_EQ(added["rows"].size(), count + 1);
  EXPECT_EQ(added["rows"][count]["start"], before["rows"][count - 1]["end"]);
  EXPECT_TRUE(added["written"].get<bool>());
  // Starts again from the same workbook: the result is count - 1 and not count, because the add
  // above had no --apply and so left the file as it was. written is therefore true for an accepted
  // edit even when no output file is named.
  const OrderedJson removed = dev({"day-screen", wb.string(), "--remove", "0", "--answer", "go"});
  EXPECT_EQ(removed["rows"].size(), count - 1);
  // The only level of the school ticked is every level: nothing to write.
  EXPECT_FALSE(dev({"day-screen", wb.string(), "--levels", "0", "all"})["written"].get<bool>());
  // Called directly because dev() expects status 0. One unknown day is enough to refuse the list,
  // though mon is valid.
  const auto bad = test_support::run_dev({"day-screen", wb.string(), "--days", "mon,funday"});
  EXPECT_NE(bad.status, 0);

  const auto out = dir.path() / "days.pelantro.xlsx";
  // The days are given out of order; the Settings sheet must hold them in week order.
  const OrderedJson days = dev({"day-screen", wb.string(), "--days", "wed,mon,tue", "--answer", "go", "--apply", out.string()});
  EXPECT_TRUE(days["written"].get<bool>());
  const auto read = test_support::run_python(R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Settings"]
print([r[1] for r in ws.iter_rows(values_only=True) if r and r[0] == "School days"][0])
)PY",
                                             {out.string()});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "Mon,Tue,Wed\n");
}

// Follows one small book through a chain of files: generate, split and join each read the file
// that the step before wrote. The template and refusal cases go back to the first book.
TEST_F(DayScreenTool, GeneratesSplitsJoinsRegroupsAndTakesTemplates) {
  core::SchoolData data;
  data.config.school_name = "Escuela";
  data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  data.periods = {core::make_ref(core::Period{.id = "P1", .order = 1, .label = "", .start_time = "08:00", .end_time = "08:45"})};
  data.rooms = {core::make_ref(core::Room{.id = "R1", .name = "Room 1", .abbreviation = "R1"})};
  // Two sections of different levels, as the split below needs a level for each of its two groups.
  for (const auto& [id, level] : {std::pair{"S1", core::Level::PRIMARY}, {"S2", core::Level::LOWER_SECONDARY}})
    data.sections.push_back(core::make_ref(
        core::Section{.id = id, .level = level, .grade_name = "Grade", .section = "A", .homeroom_id = "R1"}));
  const auto wb = dir.path() / "two.pelantro.xlsx";
  // Written in English so that book() finds the sheet named Periods.
  core::excel_io::create_workbook(data, wb, "en");
  const auto setting = dir.path() / "setting.json";
  // Starting at 07:00 with 45-minute periods, the third ends at 09:15; the recess after it runs to
  // 10:00 and is row 3. Six periods and one recess make the 7 rows checked below.
  test_support::write_file(setting, R"({"start": "07:00", "length": 45, "count": 6, "recesses": [{"after": 3, "length": 45}]})");

  const auto generated = dir.path() / "generated.pelantro.xlsx";
  const OrderedJson gen = dev({"day-screen", wb.string(), "--generate", setting.string(), "--answer", "go", "--apply",
                               generated.string()});
  EXPECT_TRUE(gen["written"].get<bool>());
  EXPECT_EQ(gen["rows"].size(), 7u);
  ASSERT_EQ(gen["generated"].size(), 1u);
  EXPECT_NE(gen["generated"][0][0], "");
  // The whole generation counts as one undo step, though it turns one row into seven.
  EXPECT_EQ(gen["undo_depth"], 1);
  const OrderedJson periods = book(generated)["periods"];
  ASSERT_EQ(periods.size(), 7u);
  EXPECT_EQ(periods[3]["start"], "09:15");
  EXPECT_EQ(periods[3]["end"], "10:00");

  // The 45-minute recess becomes a period of each level's own, the levels apart, then shared again.
  const auto split = dir.path() / "split.pelantro.xlsx";
  // --groups takes a JSON list of lists, each inner list holding the levels of one group. With the
  // groups apart the view still has 7 rows, not 14.
  const OrderedJson apart = dev({"day-screen", generated.string(), "--split", "--groups",
                                 R"([["primary"], ["lower_secondary"]])", "--apply", split.string()});
  EXPECT_TRUE(apart["written"].get<bool>());
  EXPECT_FALSE(apart["scheme"]["shared"].get<bool>());
  EXPECT_EQ(apart["rows"].size(), 7u);
  const OrderedJson joined = dev({"day-screen", split.string(), "--join"});
  EXPECT_TRUE(joined["written"].get<bool>());
  EXPECT_TRUE(joined["scheme"]["shared"].get<bool>());
  EXPECT_EQ(joined["undo_depth"], 1);

  const OrderedJson weekend = dev({"day-screen", wb.string(), "--template", "weekend", "--answer", "go"});
  EXPECT_TRUE(weekend["written"].get<bool>());
  EXPECT_EQ(weekend["rows"].size(), 13u);
  // A count no day can hold is refused as the dialog refuses it: nothing is generated.
  test_support::write_file(setting, R"({"count": 1000000000, "recesses": []})");
  // This refusal is an ordinary answer: the tool exits with 0, as dev() expects, and puts a
  // message naming 64 in generated. The bad option values further down end with a non-zero status
  // instead.
  const OrderedJson huge = dev({"day-screen", wb.string(), "--generate", setting.string()});
  EXPECT_FALSE(huge["written"].get<bool>());
  EXPECT_NE(huge["generated"][0][0].get<std::string>().find("64"), std::string::npos);
  // Each inner list is one option with a value the tool must refuse; bad[0] names the option when
  // a check fails.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--template", "night"}, {"--groups", R"([["nowhere"]])"}, {"--copy-from", "college"}}) {
    std::vector<std::string> args{"day-screen", wb.string()};
    args.insert(args.end(), bad.begin(), bad.end());
    EXPECT_NE(test_support::run_dev(args).status, 0) << bad[0];
  }
}

}  // namespace day_screen_test
