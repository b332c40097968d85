// The developer tool's schoolday subcommand: times against an independent reading, generated days,
// one level's day, numbers and identifiers, level groups and the stored day of a workbook.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace schoolday_test {

using Json = nlohmann::ordered_json;

// Runs one schoolday subcommand that should succeed; the callers pass only what follows the word
// schoolday. A failure is recorded and gives a JSON null, so runs that should fail call run_dev
// directly.
Json dev_json(const std::vector<std::string>& args) {
  std::vector<std::string> full{"schoolday"};
  full.insert(full.end(), args.begin(), args.end());
  const auto r = test_support::run_dev(full);
  EXPECT_EQ(r.status, 0) << r.err;
  if (r.status != 0) return nullptr;
  return Json::parse(r.out);
}

// A rows file in the test's folder.
std::string rows_file(const test_support::TempDir& tmp, const std::string& name, const Json& rows) {
  const auto path = tmp / name;
  test_support::write_file(path, rows.dump());
  return path.string();
}

// Builds a row as the tool prints it. ordered_json compares members in order, so the keys must
// stay in this sequence for the equality checks to hold. A null id marks a row with no identifier
// yet, and an empty levels list stands for every level.
Json row(const Json& id, const char* start, const char* end, bool is_break = false, Json levels = Json::array(),
         const char* label = "") {
  return {{"id", id}, {"label", label}, {"start", start}, {"end", end}, {"is_break", is_break}, {"applies_to", levels}};
}

// The four steps of reading a typed time, written independently in Python.
const char* PARSE_TIME_REFERENCE = R"PY(
import json, random, re, sys, unicodedata

def trim(text):
    # White space and invisible format characters go at both ends.
    blank = lambda c: c.isspace() or unicodedata.category(c) == 'Cf'
    i, j = 0, len(text)
    while i < j and blank(text[i]):
        i += 1
    while j > i and blank(text[j - 1]):
        j -= 1
    return text[i:j]

def reference(text):
    t = trim(text).replace('.', ':').replace('h', ':')
    for pattern in (r'(\d{1,2})()', r'(\d{1,2})(\d{2})', r'(\d{1,2}):(\d{2})'):
        m = re.fullmatch(pattern, t)
        if m:
            hour, minute = int(m[1]), int(m[2] or 0)
            if hour > 23 or minute > 59:
                return None
            return '%02d:%02d' % (hour, minute)
    return None

random.seed(20261217)
ascii_digits = '0123456789'
zeros = [0x0660, 0x06F0, 0x0966, 0x09E6, 0x0E50, 0x0F20, 0x1040, 0xFF10, 0x1D7CE, 0x1D7F6, 0x104A0]
other_digits = ''.join(chr(z + d) for z in zeros for d in range(10))
not_digits = '\u00b2\u00bd\u2460\u216b\u0f2a\u00b9'
blanks = ' \t\u00a0\u2003\u3000\u200b\x1c\x1f\x85\u2028\u2029\x0b\x0c\r\u202f\ufeff'
marks = '.:hH-+_a'

def digit():
    r = random.random()
    if r < 0.75:
        return random.choice(ascii_digits)
    if r < 0.95:
        return random.choice(other_digits)
    return random.choice(not_digits)

def blank_run():
    return ''.join(random.choice(blanks) for _ in range(random.choice([0, 0, 0, 1, 2])))

def script(text):
    zero = random.choice([ord('0')] * 4 + zeros)
    return ''.join(chr(zero + int(c)) if c.isdigit() else c for c in text)

def shaped():
    kind = random.randrange(5)
    if kind == 4:
        hour, minute = random.randrange(30), random.randrange(70)
        core = script(random.choice(['%d', '%02d']) % hour + random.choice(['', ':', '.', 'h', 'H']) +
                      random.choice(['%02d', '%d']) % minute)
    elif kind == 0:
        core = ''.join(digit() for _ in range(random.randint(1, 5)))
    else:
        sep = random.choice('.:hH:.h' if kind < 3 else marks)
        core = ''.join(digit() for _ in range(random.randint(0, 3))) + sep + \
               ''.join(digit() for _ in range(random.randint(0, 3)))
    return blank_run() + core + blank_run()

def noise():
    alphabet = ascii_digits + other_digits[:40] + not_digits + blanks + marks
    return ''.join(random.choice(alphabet) for _ in range(random.randint(0, 7)))

cases = []
for i in range(20000):
    text = shaped() if i % 4 else noise()
    cases.append([text, reference(text)])
sys.stdout.write(json.dumps(cases, ensure_ascii=False))
)PY";

// Python makes the texts and the expected results, and the tool reads the same texts from standard
// input, one per line. For example 730 and 7h30 both give 07:30, 2460 gives null because hour 24
// is out of range, and 7H30 gives null because only a small h is a separator.
TEST(DevSchoolDay, ParseTimeAgreesWithAnIndependentReading) {
  const auto py = test_support::run_python(PARSE_TIME_REFERENCE);
  ASSERT_EQ(py.status, 0) << py.err;
  const Json cases = Json::parse(py.out);
  ASSERT_EQ(cases.size(), 20000u);
  std::string input;
  std::size_t times = 0;
  for (const auto& c : cases) {
    // A text may hold a carriage return or other separators but no newline, which the generator
    // leaves out, so one text is one line and result i belongs to case i.
    input += c[0].get<std::string>() + "\n";
    times += c[1].is_string();
  }
  EXPECT_GT(times, 2500u) << "the generator must reach many real times";
  const auto r = test_support::run({PELANTRO_DEV_PATH, "schoolday", "parse-time"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::size_t i = 0, wrong = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(i, cases.size());
    const Json got = Json::parse(line);
    if (got != cases[i][1] && ++wrong <= 10)
      ADD_FAILURE() << "'" << cases[i][0].get<std::string>() << "': " << got << " != " << cases[i][1];
    ++i;
  }
  // Too few lines would end the loop early with no mismatch found, so the number of lines is
  // checked on its own.
  EXPECT_EQ(i, cases.size());
  EXPECT_EQ(wrong, 0u);
}

TEST(DevSchoolDay, GeneratesTheTemplatesDays) {
  struct Case { const char* key; const char* first; const char* last; std::size_t rows;
                std::vector<std::pair<std::string, std::string>> breaks; };
  // The numbers of a case fit together: morning lasts 340 minutes, less a break of 20, which
  // leaves 320 for eight periods, 40 minutes each on average. Nine rows are the eight periods and
  // the break. Weekend has 560 - 65 = 495 minutes for eleven periods, 45 each.
  const Case cases[] = {
      {"morning", "07:00", "12:40", 9, {{"09:40", "10:00"}}},
      {"afternoon", "13:00", "18:40", 9, {{"15:40", "16:00"}}},
      {"extended", "07:30", "15:15", 12, {{"09:30", "09:50"}, {"12:30", "13:15"}}},
      {"weekend", "07:00", "16:20", 13, {{"09:15", "09:35"}, {"12:35", "13:20"}}},
  };
  for (const auto& c : cases) {
    const Json out = dev_json({"generate", "--template", c.key});
    const Json& rows = out["rows"];
    ASSERT_EQ(rows.size(), c.rows) << c.key;
    EXPECT_EQ(rows.front()["start"], c.first) << c.key;
    EXPECT_EQ(rows.back()["end"], c.last) << c.key;
    std::vector<std::pair<std::string, std::string>> breaks;
    for (const auto& r : rows)
      if (r["is_break"].get<bool>()) breaks.emplace_back(r["start"], r["end"]);
    EXPECT_EQ(breaks, c.breaks) << c.key;
    EXPECT_EQ(out["by_level_positions"], Json::array()) << c.key;
  }
  const Json weekend = dev_json({"generate", "--template", "weekend"})["rows"];
  // Rows count from 0 and include breaks: three periods, the break at 3, four periods, lunch at 8.
  // Row 9 is therefore the tenth row but the eighth period, hence Periodo 8 below.
  EXPECT_EQ(weekend[8]["label"], "Lunch");
  EXPECT_EQ(weekend[3]["label"], "Break");
  EXPECT_EQ(dev_json({"generate", "--template", "weekend", "--lang", "es"})["rows"][9]["label"], "Periodo 8");
  const Json templates = dev_json({"templates"});
  EXPECT_EQ(templates[3]["days"], Json::array({"sat"}));
  EXPECT_EQ(templates[0]["days"], nullptr);
  EXPECT_EQ(test_support::run_dev({"schoolday", "generate", "--template", "night"}).status, 2);
}

TEST(DevSchoolDay, PositionsOfByLevelRecessesAndLateDays) {
  // A recess is written as the period it follows, its minutes and an optional by_level, which
  // makes it a period of its own in the list. Eight periods and this one are 9 x 40 = 360 minutes,
  // from 07:00 to 13:00, and it starts after four of them, at 09:40.
  const Json one = dev_json({"generate", "--start", "07:00", "--length", "40", "--count", "8", "--recess", "4:40:by_level"});
  EXPECT_EQ(one["by_level_positions"], Json::array({4}));
  EXPECT_EQ(one["rows"].size(), 9u);
  EXPECT_EQ(one["rows"].back()["end"], "13:00");
  EXPECT_EQ(one["rows"][4]["start"], "09:40");
  // Positions count periods from 0 and leave out ordinary breaks. Two periods precede the first
  // by-level one, giving 2; before the second come five periods and that first one, giving 6. The
  // 15-minute break after period 3 adds nothing, and the result is sorted though 5 was given
  // before 2.
  const Json two = dev_json({"generate", "--start", "07:00", "--length", "40", "--count", "6", "--recess", "5:40:by_level",
                             "--recess", "2:40:by_level", "--recess", "3:15"});
  EXPECT_EQ(two["by_level_positions"], Json::array({2, 6}));
  EXPECT_EQ(dev_json({"by-level-positions", "--count", "6", "--recess", "5:40:by_level", "--recess", "2:40:by_level",
                      "--recess", "3:15"}),
            Json::array({2, 6}));
  // Recesses that make no period give no position: a repeated after, after 0.
  EXPECT_EQ(dev_json({"by-level-positions", "--count", "6", "--recess", "2:40:by_level", "--recess", "2:15", "--recess",
                      "0:40:by_level"}),
            Json::array());

  // Times do not run past midnight but stop at 23:59: the first row ends at 23:00 and the third
  // has no time left. Its start equals its end, which the problems command reports as
  // end_before_start under the row's index, 2.
  const Json late = dev_json({"generate", "--start", "22:00", "--length", "60", "--count", "3"})["rows"];
  ASSERT_EQ(late.size(), 3u);
  EXPECT_EQ(late[2]["start"], "23:59");
  EXPECT_EQ(late[2]["end"], "23:59");
  test_support::TempDir tmp;
  const Json problems = dev_json({"problems", "--rows", rows_file(tmp, "late.json", late), "--levels", "primary"});
  EXPECT_EQ(problems, Json({{"2", {{"kind", "end_before_start"}, {"other", nullptr}, {"level", nullptr}}}}));
}

TEST(DevSchoolDay, ValidatesADay) {
  test_support::TempDir tmp;
  // A and C share primary and overlap from 07:50, and the overlap is reported on the later row, C.
  // A and B overlap from 07:30 but share no level, so each names the other as other_level. C also
  // meets B, yet it gets one entry, that of its own level.
  const Json rows = {row("A", "07:00", "08:00", false, {"primary"}), row("B", "07:30", "08:30", false, {"lower_secondary"}),
                     row("C", "07:50", "08:40", false, {"primary"})};
  const Json expected = {{"0", {{"kind", "other_level"}, {"other", 1}, {"level", nullptr}}},
                         {"1", {{"kind", "other_level"}, {"other", 0}, {"level", nullptr}}},
                         {"2", {{"kind", "overlap"}, {"other", 0}, {"level", "primary"}}}};
  EXPECT_EQ(dev_json({"problems", "--rows", rows_file(tmp, "three.json", rows), "--levels", "lower_secondary,primary"}),
            expected);
  // An empty day has no row to blame, so the entry stands under -1 and names the level without
  // teaching. With no levels asked for, there is nothing to report.
  const std::string empty = rows_file(tmp, "empty.json", Json::array());
  EXPECT_EQ(dev_json({"problems", "--rows", empty, "--levels", "upper_secondary"}),
            Json({{"-1", {{"kind", "no_teaching"}, {"other", nullptr}, {"level", "upper_secondary"}}}}));
  EXPECT_EQ(dev_json({"problems", "--rows", empty}), Json::object());
}

TEST(DevSchoolDay, ReplacesOneLevelsDay) {
  test_support::TempDir tmp;
  const Json day = {row("P1", "07:00", "07:40"), row("P2", "07:40", "08:20", false, {"primary"}),
                    row("P3", "07:40", "08:25", false, {"lower_secondary"}),
                    row("REC_1", "08:20", "08:40", true, {"primary"}, "Break")};
  const Json fresh = {row(nullptr, "07:00", "07:40"), row(nullptr, "07:40", "08:25"),
                      row(nullptr, "08:25", "08:45", true, Json::array(), "Recess")};
  // The new second row has the times of P3, so primary joins that row: with both present levels on
  // it, its level list becomes empty, and P2 goes. The break keeps the id REC_1 and takes the new
  // times and label.
  const Json out = dev_json({"for-level", "primary", "--rows", rows_file(tmp, "day.json", day), "--new",
                             rows_file(tmp, "new.json", fresh), "--present", "primary,lower_secondary"});
  EXPECT_EQ(out["rows"], Json({row("P1", "07:00", "07:40"), row("P3", "07:40", "08:25"),
                               row("REC_1", "08:25", "08:45", true, {"primary"}, "Recess")}));
  // Each move gives a level, the old identifier and the index of the new row: what primary had in
  // P2 goes to row 1, which is P3.
  EXPECT_EQ(out["moves"], Json({{"primary", "P1", 0}, {"primary", "P2", 1}, {"primary", "REC_1", 2}}));
  // For all levels the whole day is replaced. Identifiers are handed on in order, so the second
  // period is called P2 although its times were those of P3, and no moves are needed.
  const Json all = dev_json({"for-level", "all", "--rows", rows_file(tmp, "day.json", day), "--new",
                             rows_file(tmp, "new.json", fresh)});
  EXPECT_EQ(all["rows"], Json({row("P1", "07:00", "07:40"), row("P2", "07:40", "08:25"),
                               row("REC_1", "08:25", "08:45", true, Json::array(), "Recess")}));
  EXPECT_EQ(all["moves"], Json::array());
}

TEST(DevSchoolDay, NumbersLabelsAndIdentifiers) {
  test_support::TempDir tmp;
  const Json abcd = {row(nullptr, "07:00", "07:40"), row(nullptr, "07:40", "08:00", true),
                     row(nullptr, "08:00", "08:40", false, {"primary"}), row(nullptr, "08:40", "09:20")};
  // The last row is third for primary, after the primary row's 2: no level's day numbers two alike.
  EXPECT_EQ(dev_json({"numbering", "--rows", rows_file(tmp, "abcd.json", abcd)}), Json({1, nullptr, 2, 3}));

  // P1 is kept. The second period becomes P2, the break is numbered in its own REC_ series, and
  // the third period skips P3, which --taken reserves, and becomes P4.
  const Json fresh = {row("P1", "07:00", "07:40"), row(nullptr, "07:40", "08:20"), row(nullptr, "08:20", "08:40", true),
                      row(nullptr, "08:40", "09:20")};
  const Json ids = dev_json({"new-ids", "--rows", rows_file(tmp, "new.json", fresh), "--taken", "P3"});
  std::vector<std::string> got;
  for (const auto& r : ids) got.push_back(r["id"]);
  EXPECT_EQ(got, (std::vector<std::string>{"P1", "P2", "REC_1", "P4"}));

  // The shipped Spanish period label.
  EXPECT_EQ(dev_json({"is-auto-label", " PERIODO 07 ", "Periodo x", "Period 3", "", "Mathematics"}),
            Json({true, false, true, true, false}));
  const Json labelled = dev_json({"labelled", "--rows", rows_file(tmp, "abcd.json", abcd), "--lang", "es"});
  std::vector<std::string> labels;
  for (const auto& r : labelled) labels.push_back(r["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"Periodo 1", "Receso", "Periodo 2", "Periodo 3"}));
}

TEST(DevSchoolDay, LevelGroups) {
  test_support::TempDir tmp;
  const std::string empty = rows_file(tmp, "empty.json", Json::array());
  EXPECT_EQ(dev_json({"group-add", "--rows", empty, "--group", "primary"}),
            Json::array({row(nullptr, "07:00", "07:40", false, {"primary"})}));
  // On an empty day a group starts with one period from 07:00 to 07:40. When primary is the only
  // level present, the group covers the whole school, so the level list is empty.
  EXPECT_EQ(dev_json({"group-add", "--rows", empty, "--group", "primary", "--present", "primary"}),
            Json::array({row(nullptr, "07:00", "07:40")}));

  const Json one = {row("P1", "07:00", "07:40", false, Json::array(), "Period 1"),
                    row("REC_1", "07:40", "08:00", true, Json::array(), "Break")};
  EXPECT_EQ(dev_json({"group-remove", "--rows", rows_file(tmp, "one.json", one), "--group", "primary"}), one);

  const Json day = {row("A", "07:00", "07:40", false, {"primary", "upper_secondary"}),
                    row("L", "07:00", "07:40", false, {"lower_secondary"})};
  const std::string day_file = rows_file(tmp, "day.json", day);
  const std::string recess = R"({"upper_secondary": ["A"], "primary": ["A"]})";
  EXPECT_EQ(dev_json({"groups", "--rows", day_file, "--recess", recess, "--levels", "primary,lower_secondary,upper_secondary"}),
            Json({{"primary", "upper_secondary"}, {"lower_secondary"}}));
  // A semicolon separates the chosen groups. lower_secondary joins primary and so takes on row A
  // and its recess, while upper_secondary keeps both.
  const Json regrouped = dev_json({"regroup", "--rows", day_file, "--recess", recess, "--chosen",
                                   "lower_secondary,primary;upper_secondary", "--present",
                                   "primary,lower_secondary,upper_secondary"});
  EXPECT_EQ(regrouped["rows"], Json({row("A", "07:00", "07:40"),  // now every present level
                                     row("L", "07:00", "07:40", false, {"lower_secondary"})}));
  EXPECT_EQ(regrouped["recess"], Json({{"primary", {"A"}}, {"lower_secondary", {"A"}}, {"upper_secondary", {"A"}}}));
  EXPECT_EQ(dev_json({"join-blocker", "--recess", recess, "--levels", "primary,lower_secondary"}), "different_breaks");
  // A pair is a row index and a number. Row 0 has none, as A is the recess of these levels, and
  // row 1 is left out because L belongs to another level.
  EXPECT_EQ(dev_json({"group-numbers", "--rows", day_file, "--recess", recess, "--group", "upper_secondary,primary"}),
            Json({{0, nullptr}}));
  EXPECT_EQ(test_support::run_dev({"schoolday", "regroup", "--rows", day_file, "--chosen", "primary;"}).status, 1)
      << "an empty group is refused";
  EXPECT_EQ(test_support::run_dev({"schoolday", "group-add", "--rows", day_file, "--group", "secondary"}).status, 2);
}

TEST(DevSchoolDay, ReadsTheStoredDayOfAWorkbook) {
  test_support::TempDir tmp;
  const auto wb = project_fixture::write_lab_school(tmp / "school.xlsx").string();
  const Json rows = dev_json({"drafts", "--wb", wb});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], row("P1", "08:00", "08:45", false, Json::array(), "Period 1"));
  EXPECT_EQ(dev_json({"numbers", "--wb", wb}), Json({{"P1", 1}, {"P2", 2}, {"P3", 3}}));
  EXPECT_EQ(dev_json({"problems", "--wb", wb, "--levels", "primary"}), Json::object());
  EXPECT_EQ(dev_json({"period-length", "--wb", wb}), 45);
  // The day may come from a workbook or from a rows file; both at once are refused as wrong
  // arguments.
  EXPECT_EQ(test_support::run_dev({"schoolday", "drafts", "--wb", wb, "--rows", wb}).status, 2);
}

}  // namespace schoolday_test
