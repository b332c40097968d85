/*
 * Checks the rules for a school's day plan: reading times, ordering and validating rows, numbering
 * and naming periods, generating whole days, and editing the day of one level or a group of
 * levels. Most tests build a list of Draft rows with small helpers, pass it to a function that
 * returns new rows, indexes or a map, and compare the whole result. Two conventions run through
 * it: an empty level list means every level, and a missing id marks a new row. Label texts come
 * from one process-wide catalogue, so tests that depend on wording load it first and reset it
 * afterwards.
 */
#include "core/catalog/school_day.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"

namespace catalog_school_day_test {

namespace fs = std::filesystem;
namespace sd = core::school_day;
using core::Level;
using sd::Draft;
using sd::Levels;
using sd::Problem;
constexpr Level PRE = Level::PREPRIMARY;
constexpr Level PRI = Level::PRIMARY;
constexpr Level LOW = Level::LOWER_SECONDARY;
constexpr Level UPP = Level::UPPER_SECONDARY;
// This is an optional without a value, which differs from an optional holding an empty string.
// Equality, ordering and id assignment are all tested with both forms, so the two cannot be
// swapped in the expectations.
const std::optional<std::string> NEW;  // a row not stored yet

// The label comes last here although it is the second field of Draft, because few rows need one.
// Leaving out the levels gives an empty list, so such a row applies to every level.
Draft row(std::optional<std::string> id, const char* start, const char* end, bool is_break = false, Levels levels = {},
          const char* label = "") {
  return Draft{std::move(id), label, start, end, is_break, std::move(levels)};
}
Draft teach(const char* id, const char* start, const char* end, Levels levels = {}) {
  return row(std::string(id), start, end, false, std::move(levels));
}
Draft brk(const char* id, const char* start, const char* end, Levels levels = {}) {
  return row(std::string(id), start, end, true, std::move(levels));
}
// Reduces rows to their ids for tests where only order or identity matters. The optionals are kept
// as they are, so a new row and a row with an empty id stay distinguishable in a comparison.
std::vector<std::optional<std::string>> ids_of(const std::vector<Draft>& rows) {
  std::vector<std::optional<std::string>> out;
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}

// Catalogues of our own, so that label tests do not depend on the shipped texts.
class SchoolDayLabels : public testing::Test {
 protected:
  test_support::TempDir tmp;
  // Counts the catalogue folders made by one test. SetUp takes folder 1 and a later call of use()
  // takes folder 2, so no language file of an earlier call is left in the folder being loaded.
  int folders = 0;
  // A fresh catalogue folder holding exactly these catalogues.
  void use(const std::vector<std::pair<std::string, std::string>>& catalogues) {
    const fs::path dir = tmp.path() / std::to_string(++folders);
    fs::create_directories(dir);
    for (const auto& [code, json] : catalogues) test_support::write_file(dir / (code + ".json"), json);
    // The reset has to come after the files are written, as it points the shared catalogue at this
    // folder. From here on, label functions in the process work with these texts until the next
    // reset.
    core::i18n::reset_for_tests(dir);
  }
  void SetUp() override {
    // Spanish has no "lunch" text on purpose: the generation test relies on the gap to show that
    // the English text is used instead.
    use({{"en", R"({"school_day": {"label": {"period": "Period {number}", "break": "Break", "lunch": "Lunch"}}})"},
         {"es", R"({"school_day": {"label": {"period": "Periodo {number}", "break": "Receso"}}})"}});
  }
  // Goes back to the default catalogues, so that a test outside this fixture does not inherit the
  // small ones whatever order the tests run in.
  void TearDown() override { core::i18n::reset_for_tests(); }
};

// ---- times -------------------------------------------------------------------------------------

TEST(SchoolDayTimes, ParsesTypedTimes) {
  struct Case { const char* text; std::optional<std::string> expected; };
  // The digit count decides how an unseparated text is split: one or two digits are an hour, three
  // are H and MM, four are HH and MM. So "730" gives 07:30, while "960" would be 9:60 and is
  // refused. With a separator the minutes need exactly two digits, which is why "7:5" fails.
  // Decimal digits of other scripts count as digits, but a superscript two does not.
  const Case cases[] = {
      {"7", "07:00"}, {"07", "07:00"}, {"730", "07:30"}, {"0730", "07:30"}, {"7.30", "07:30"},
      {"7h30", "07:30"}, {"07:30", "07:30"}, {" \t07:30\u00a0 ", "07:30"}, {"0", "00:00"}, {"000", "00:00"},
      {"2359", "23:59"}, {"23.59", "23:59"}, {"\u0667:\u0663\u0660", "07:30"}, {"\uff17\uff13\uff10", "07:30"},
      {"24", std::nullopt}, {"2400", std::nullopt}, {"12:60", std::nullopt}, {"1260", std::nullopt},
      {"960", std::nullopt}, {"7:5", std::nullopt}, {"7.5", std::nullopt}, {"123:45", std::nullopt},
      {"12345", std::nullopt}, {"7h", std::nullopt}, {"7H30", std::nullopt}, {"07:30:00", std::nullopt},
      {"-7", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt}, {"\u00b2", std::nullopt},
      {"7:3a", std::nullopt}, {":30", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sd::parse_time(c.text), c.expected) << "'" << c.text << "'";
}

TEST(SchoolDayTimes, ConvertsBetweenTextAndMinutes) {
  struct M { const char* text; std::int64_t minutes; };
  // Unlike parse_time, this conversion checks no clock range and no padding: "25:00" is 25 * 60 =
  // 1500 and "7:5" is 7 * 60 + 5 = 425. The minutes are added to a negative hour, so "-1:30" is
  // -60 + 30 = -30.
  for (const M& c : {M{"07:30", 450}, M{"00:00", 0}, M{"23:59", 1439}, M{"25:00", 1500}, M{"7:5", 425},
                     M{"-1:30", -30}})
    EXPECT_EQ(sd::minutes(c.text), c.minutes) << c.text;
  // Exactly one colon with a whole number on both sides is required. The last two texts fail on
  // size: the first hour does not fit 64 bits, and the second one fits but would overflow when
  // multiplied by 60. Both must surface as the same exception as a malformed text.
  for (const char* bad : {"", "7", "730", "7:30:00", "a:30", "7:", ":30", "7:3x", "99999999999999999999:00",
                          "9223372036854775807:00"})
    EXPECT_THROW(sd::minutes(bad), std::invalid_argument) << bad;

  struct C { std::int64_t total; const char* text; };
  // The way back clamps to the day instead of wrapping or throwing: anything below 0 becomes 00:00
  // and anything above 1439 becomes 23:59. Generated days that run past midnight depend on this.
  for (const C& c : {C{-5, "00:00"}, C{0, "00:00"}, C{450, "07:30"}, C{1439, "23:59"}, C{1440, "23:59"},
                     C{5000, "23:59"}, C{std::numeric_limits<std::int64_t>::min(), "00:00"}})
    EXPECT_EQ(sd::clock(c.total), c.text) << c.total;
}

// ---- rows and validation -----------------------------------------------------------------------

TEST(SchoolDayRows, DraftsFollowPeriodOrderWithTimesAsStored) {
  core::SchoolData data;
  // The second field is the period's place in the day. The periods are stored out of order, and
  // REC and P1 share place 1, yet P1 must come out first, so storage order does not settle the
  // tie. "8:40" has to survive without being padded.
  data.periods = {core::make_ref(core::Period{"P2", 2, "Second", "8:40", "09:20", false, {LOW, PRI}}),
                  core::make_ref(core::Period{"REC", 1, "Break", "08:20", "08:40", true}),
                  core::make_ref(core::Period{"P1", 1, "First", "07:40", "08:20"})};
  const std::vector<Draft> expected = {Draft{"P1", "First", "07:40", "08:20"},
                                       Draft{"REC", "Break", "08:20", "08:40", true},
                                       Draft{"P2", "Second", "8:40", "09:20", false, {LOW, PRI}}};
  EXPECT_EQ(sd::drafts(data), expected);
}

TEST(SchoolDayRows, DraftsAreValuesWithOrderedLevels) {
  const Draft a = teach("P1", "07:00", "07:40", {PRI, LOW});
  Draft b = a;
  EXPECT_EQ(a, b);
  // Equal drafts must hash equally for the set further down to work. There a, b, c and d differ in
  // level order or id, and the repeated a collapses, which leaves 4 entries.
  EXPECT_EQ(std::hash<Draft>{}(a), std::hash<Draft>{}(b));
  b.applies_to = {LOW, PRI};
  EXPECT_NE(a, b);
  Draft c = a;
  c.id = "";
  EXPECT_NE(a, c);
  Draft d = a;
  d.id.reset();
  EXPECT_NE(c, d);
  const std::unordered_set<Draft> set{a, b, c, d, a};
  EXPECT_EQ(set.size(), 4u);

  // An empty level list answers yes for every level and shares a level with any row. Code that
  // scans applies_to directly would treat such a row as serving nobody.
  EXPECT_TRUE(a.applies(PRI));
  EXPECT_FALSE(a.applies(PRE));
  EXPECT_TRUE(teach("X", "07:00", "07:40").applies(UPP));
  EXPECT_TRUE(a.shares_level(teach("X", "07:00", "07:40", {UPP, LOW})));
  EXPECT_FALSE(a.shares_level(teach("X", "07:00", "07:40", {UPP})));
  EXPECT_TRUE(a.shares_level(teach("X", "07:00", "07:40")));
}

TEST(SchoolDayRows, OrdersRowsCanonically) {
  struct Case { const char* what; std::vector<Draft> rows; std::vector<std::optional<std::string>> ids; };
  // The cases peel off one sort key at a time: start, end, teaching before breaks, level texts,
  // then id. The level key compares texts, so lower secondary sorts ahead of preprimary although
  // preprimary comes first in the usual level order. New rows and rows with an empty id go behind
  // stored ones such as "ZZ".
  const Case cases[] = {
      {"times first", {teach("B", "08:00", "08:40"), teach("A", "07:00", "07:40"), teach("C", "07:00", "07:30")},
       {"C", "A", "B"}},
      {"teaching before break", {brk("B", "07:00", "07:40"), teach("T", "07:00", "07:40")}, {"T", "B"}},
      {"every level before primary", {teach("A", "07:00", "07:40", {PRI}), teach("Z", "07:00", "07:40")}, {"Z", "A"}},
      {"level texts alphabetically", {teach("A", "07:00", "07:40", {PRE}), teach("Z", "07:00", "07:40", {LOW})},
       {"Z", "A"}},
      {"a prefix first", {teach("A", "07:00", "07:40", {PRI, UPP}), teach("Z", "07:00", "07:40", {PRI})}, {"Z", "A"}},
      {"new rows after stored ones",
       {row(NEW, "07:00", "07:40"), row(std::string(""), "07:00", "07:40"), teach("ZZ", "07:00", "07:40")},
       {"ZZ", NEW, ""}},
      {"stable for equal keys", {row(NEW, "07:00", "07:40", false, {}, "first"), row(NEW, "07:00", "07:40")}, {NEW, NEW}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids_of(sd::ordered(c.rows)), c.ids) << c.what;
  // The table compares ids only, and two new rows look the same there. Their labels are needed to
  // show that rows with equal keys keep their input order.
  const auto kept = sd::ordered({row(NEW, "07:00", "07:40", false, {}, "first"), row(NEW, "07:00", "07:40", false, {}, "second")});
  EXPECT_EQ(kept[0].label, "first");
}

TEST(SchoolDayRows, ValidatesADay) {
  using P = std::map<int, Problem>;
  const std::string EBS(sd::END_BEFORE_START), OV(sd::OVERLAP), OL(sd::OTHER_LEVEL), NT(sd::NO_TEACHING);
  struct Case { const char* what; std::vector<Draft> rows; Levels levels; P expected; };
  // Results are keyed by row index, and -1 holds a problem of the day as a whole. A problem
  // carries its code, the index of the other row and a level. With levels {LOW, PRI} the shared
  // overlap names primary, so the reported level follows level order and not list order. The
  // relation need not be mutual: in "the first overlapping row decides", A points to B, its first
  // overlap, while C points to A.
  const Case cases[] = {
      {"touching rows", {teach("A", "07:00", "07:40"), teach("B", "07:40", "08:20")}, {PRI, LOW, UPP}, {}},
      {"touching rows, no level", {teach("A", "07:00", "07:40"), teach("B", "07:40", "08:20")}, {}, {}},
      {"overlap on a shared level",
       {teach("A", "07:00", "07:45"), teach("B", "07:40", "08:20")}, {LOW, PRI},
       {{0, {OV, 1, PRI}}, {1, {OV, 0, PRI}}}},
      {"overlap of other levels",
       {teach("A", "07:00", "07:45", {PRI}), teach("B", "07:40", "08:20", {LOW})}, {PRI, LOW},
       {{0, {OL, 1, std::nullopt}}, {1, {OL, 0, std::nullopt}}}},
      {"overlap, nothing validated",
       {teach("A", "07:00", "07:45"), teach("B", "07:40", "08:20")}, {},
       {{0, {OV, 1, std::nullopt}}, {1, {OV, 0, std::nullopt}}}},
      {"end not after start", {teach("A", "08:00", "08:00"), teach("B", "23:00", "00:00")}, {},
       {{0, {EBS}}, {1, {EBS}}}},
      {"a reversed row is never overlapped",
       {teach("A", "08:00", "07:00"), teach("B", "06:00", "09:00")}, {PRI}, {{0, {EBS}}}},
      {"a reversed row still teaches", {teach("A", "08:00", "07:00", {PRI})}, {PRI}, {{0, {EBS}}}},
      {"the first overlapping row decides",
       {teach("A", "07:00", "08:00", {PRI}), teach("B", "07:30", "08:30", {LOW}), teach("C", "07:50", "08:40", {PRI})},
       {PRI, LOW},
       {{0, {OL, 1, std::nullopt}}, {1, {OL, 0, std::nullopt}}, {2, {OV, 0, PRI}}}},
      {"first level without teaching", {teach("A", "07:00", "07:40", {LOW})}, {LOW, PRI}, {{-1, {NT, std::nullopt, PRI}}}},
      {"only the first such level", {brk("A", "07:00", "07:40")}, {UPP, PRI, LOW}, {{-1, {NT, std::nullopt, PRI}}}},
      {"no rows, no levels", {}, {}, {}},
      {"no rows, one level", {}, {UPP}, {{-1, {NT, std::nullopt, UPP}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(sd::problems(c.rows, c.levels), c.expected) << c.what;
  // Because the map is sorted, the whole-day problem is found at begin(), ahead of the problems of
  // single rows.
  EXPECT_EQ(sd::problems({}, {UPP}).begin()->first, -1);
}

// ---- numbers, labels, identifiers --------------------------------------------------------------

TEST(SchoolDayNumbers, NumbersTeachingPeriodsPerLevel) {
  // A all levels, B a break, C primary, D all levels, none of them stored yet.
  const std::vector<Draft> day = {row(NEW, "07:00", "07:40"), row(NEW, "07:40", "08:00", true),
                                  row(NEW, "08:00", "08:40", false, {PRI}), row(NEW, "08:40", "09:20")};
  const sd::Numbering n = sd::numbering(day);
  std::vector<std::optional<int>> got;
  // A row without an id is looked up by its position, so the index passed here must be the one it
  // had in the list given to numbering().
  for (std::size_t i = 0; i < day.size(); ++i) got.push_back(n.number(day[i].id, i));
  // D is second for three levels but third for primary, after C: it comes after C's number, so
  // that primary's day never shows one number twice.
  EXPECT_EQ(got, (std::vector<std::optional<int>>{1, std::nullopt, 2, 3}));
  EXPECT_TRUE(n.by_id.empty());

  // Breaks leave no trace in the result: a day of breaks alone compares equal to the numbering of
  // an empty day.
  EXPECT_EQ(sd::numbering(std::vector<Draft>{}), sd::Numbering{});
  EXPECT_EQ(sd::numbering(std::vector<Draft>{brk("R", "07:00", "07:20")}), sd::Numbering{});

  // Third of primary, second of lower secondary: the tie would go to the smaller number, which
  // primary has had already.
  const auto tied = sd::numbering(std::vector<Draft>{teach("A", "07:00", "07:40", {PRI}), teach("B", "07:40", "08:20", {PRI}),
                                                     teach("C", "08:20", "09:00", {LOW}),
                                                     teach("D", "09:00", "09:40", {PRI, LOW})});
  // Primary counts A, B, D and arrives at 3, while lower secondary counts C, D and arrives at 2.
  // Giving D the number 2 would repeat B's number in primary's day, so 3 is the smallest candidate
  // that fits both.
  EXPECT_EQ(tied.by_id.at("D"), 3);
  // The three other levels count a row for every level first and would outvote primary, which
  // has had number 1 already.
  const auto outvoted = sd::numbering(std::vector<Draft>{teach("A", "07:00", "07:40", {PRI}), teach("B", "07:40", "08:20")});
  // Primary sees B as its second period and the other three levels see it as their first. A plain
  // majority would give 1, which A already shows to primary, so the result has to be 2.
  EXPECT_EQ(outvoted.by_id.at("B"), 2);
  // Periods of levels that share none keep their own counts: two periods 2 side by side.
  const auto apart = sd::numbering(std::vector<Draft>{teach("A", "07:00", "07:40"), teach("B", "07:40", "08:20", {PRI}),
                                                      teach("C", "07:40", "08:30", {LOW, UPP})});
  EXPECT_EQ(apart.by_id, (std::map<std::string, int>{{"A", 1}, {"B", 2}, {"C", 2}}));
  // However the levels' counts outvote each other, no level's day shows a number twice.
  const std::vector<Draft> mixed_day{teach("A", "07:00", "07:40"), teach("B", "07:40", "08:20", {PRI}),
                                     teach("C", "08:20", "09:00"), teach("D", "09:00", "09:40", {LOW, PRI}),
                                     teach("E", "09:40", "10:20")};
  const auto numbered = sd::numbering(mixed_day);
  // Primary attends all five rows, whereas B is missing from the other two levels checked and D
  // from upper secondary. Their own counts therefore drift apart, which makes this day a good test
  // of the shared numbers.
  for (Level level : {PRI, LOW, UPP}) {
    std::vector<int> seen;
    for (const Draft& d : mixed_day)
      if (d.applies(level)) seen.push_back(numbered.by_id.at(*d.id));
    // With greater_equal, adjacent_find stops at the first pair that does not strictly rise.
    // Reaching the end thus proves more than uniqueness: the numbers grow through the level's day,
    // though gaps are allowed.
    EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end(), std::greater_equal<>()) == seen.end())
        << core::to_text(level);
  }
  // An all-digit id and a position never meet.
  const auto mixed = sd::numbering(std::vector<Draft>{teach("1", "07:00", "07:40"), row(NEW, "07:40", "08:20")});
  // When an id is given, it decides and the position is ignored, so the 5 has no effect. Without
  // an id only positions of new rows are known: position 1 gives 2, and position 0 gives nothing
  // because that row was recorded under its id.
  EXPECT_EQ(mixed.number(std::string("1"), 5), 1);
  EXPECT_EQ(mixed.number(NEW, 1), 2);
  EXPECT_EQ(mixed.number(NEW, 0), std::nullopt);
}

TEST(SchoolDayNumbers, NumbersTheSchoolsPeriodsInPeriodOrder) {
  core::SchoolData data;
  // The periods are stored in reverse, so the numbers can only come from the place field. P2 is
  // the first period for the levels that skip P1, but the second for primary, and gets 2.
  data.periods = {core::make_ref(core::Period{"P2", 3, "", "08:40", "09:20"}),
                  core::make_ref(core::Period{"R", 2, "", "08:20", "08:40", true}),
                  core::make_ref(core::Period{"P1", 1, "", "07:40", "08:20", false, {PRI}})};
  EXPECT_EQ(sd::numbers(data), (std::map<std::string, int>{{"P1", 1}, {"P2", 2}}));
  // The map of numbers and the full numbering must agree, since both describe the same stored
  // periods. The periods are passed in day order here, because numbering() counts along the list
  // it is given.
  EXPECT_EQ(sd::numbering(data.ordered_periods()).by_id, sd::numbers(data));
}

TEST_F(SchoolDayLabels, RecognisesAutomaticLabelsOfEveryLanguage) {
  struct Case { const char* label; bool automatic; };
  // A label counts as automatic when it is blank or fits the period text of some loaded language,
  // ignoring case and outer blanks. The placeholder needs at least one digit and nothing but
  // digits, so "Periodo " and "Period -3" are taken as the user's own words.
  const Case cases[] = {
      {"", true}, {" \t ", true}, {"Period 3", true}, {" PERIODO 07 ", true}, {"periodo 12", true},
      {"Periodo \u0663", true}, {"Period 3 ", true}, {"Periodo x", false}, {"Periodo ", false},
      {"Periodo", false}, {"Period 3a", false}, {"Math", false}, {"Periodo 3 extra", false}, {"Period -3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sd::is_auto_label(c.label), c.automatic) << "'" << c.label << "'";
}

TEST_F(SchoolDayLabels, MatchesPiecesByCodePointAndDigitRunsAnywhere) {
  // Replaces the catalogues from SetUp for this test. The "xx" text puts a literal 1 right behind
  // the first number, and "zz" has no period label at all, so a language without that text is part
  // of the search.
  use({{"en", R"({"school_day": {"label": {"period": "Straße {number}"}}})"},
       {"xx", R"({"school_day": {"label": {"period": "P{number}1-{number}"}}})"},
       {"zz", R"({"other": "no period label"})"}});
  struct Case { const char* label; bool automatic; };
  // In "P121-3" the first digit run reads 121 and must return its last digit, leaving 12 for the
  // number and 1 for the literal. "P1-3" has a single digit there: once the literal takes it, the
  // number is empty and the match fails.
  const Case cases[] = {
      {"STRAẞE 4", true},       // simple case mapping: capital sharp s
      {"STRASSE 4", false},     // no full folding
      {"P121-3", true},         // the digit run gives back the "1" that follows it
      {"P11-3", true},
      {"P1-3", false},
      {"P12-", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sd::is_auto_label(c.label), c.automatic) << c.label;
  // Without a period label anywhere the missing-key text matches itself.
  use({{"en", "{}"}});
  EXPECT_TRUE(sd::is_auto_label("[school_day.label.period]"));
  EXPECT_FALSE(sd::is_auto_label("Period 1"));
}

TEST_F(SchoolDayLabels, WritesFinalLabelsInCanonicalOrder) {
  const std::vector<Draft> day = {
      row(std::string("P2"), "08:00", "08:40", false, {}, "Periodo 7"),  // automatic, renumbered in English
      row(std::string("R1"), "07:40", "08:00", true, {}, "  "),          // blank break: the break text
      row(NEW, "07:00", "07:40", false, {}, ""),                         // new and unlabelled: numbered
      row(std::string("R2"), "09:20", "09:40", true, {}, " Snack "),     // typed break label: trimmed
      row(std::string("P3"), "08:40", "09:20", false, {}, " Snack "),    // typed period label: kept as typed
  };
  // The output is sorted by time, so indexes into it differ from indexes into the input: P2 is
  // day[0] but out[2]. P3 keeps its own label and still counts as the third period.
  const auto out = sd::labelled(day, "en");
  std::vector<std::pair<std::optional<std::string>, std::string>> got;
  for (const auto& r : out) got.emplace_back(r.id, r.label);
  const std::vector<std::pair<std::optional<std::string>, std::string>> expected = {
      {NEW, "Period 1"}, {"R1", "Break"}, {"P2", "Period 2"}, {"P3", " Snack "}, {"R2", "Snack"}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(out[2].start, "08:00");
  EXPECT_EQ(sd::labelled(day, "es")[1].label, "Receso");
  EXPECT_EQ(sd::labelled(day, "es")[2].label, "Periodo 2");
  EXPECT_TRUE(day[0].label == "Periodo 7") << "the input is left alone";
}

// While breaks are kept per level, each level's automatic labels number its own periods: a
// period that is a recess of every level it serves is named as a break and numbers nothing.
TEST_F(SchoolDayLabels, EachLevelNumbersItsOwnPeriodsBesideItsRecesses) {
  // Row n runs from hour(n) to hour(n + 1) in steps of 40 minutes from 07:00. The ninth row
  // therefore ends at 420 + 360 = 780 minutes, which is 13:00.
  const auto hour = [](int n) { return sd::clock(7 * 60 + 40 * n); };
  // Eight periods and a recess period after the fourth, for every level or for primary alone.
  const auto day = [&](Levels levels) {
    std::vector<Draft> rows;
    for (int n = 0; n < 9; ++n) {
      // Index 4 is the recess, and the ids close up around it: indexes 0 to 3 become P1 to P4, and
      // 5 to 8 become P5 to P8. The expected label of each other row then carries the same number
      // as its id.
      const std::string id = n == 4 ? "REC_1" : "P" + std::to_string(n < 4 ? n + 1 : n);
      // The recess row is stored as a teaching row too. Only the recess map says that it is a
      // recess, and for which levels.
      rows.push_back(Draft{id, "", hour(n), hour(n + 1), false, levels});
    }
    return rows;
  };
  const std::vector<std::string> eight = {"Period 1", "Period 2", "Period 3", "Period 4", "Break",
                                          "Period 5", "Period 6", "Period 7", "Period 8"};
  // The levels in use decide what "every level it serves" means. With primary alone in use,
  // primary's entry is enough to name the shared row "Break". With lower secondary also in use,
  // the same entry is not enough and the row gets a number. A row restricted to primary needs
  // primary's entry only, whatever other levels are in use.
  const struct {
    const char* what;
    std::vector<Draft> rows;
    sd::RecessMap recess;
    Levels present;
    std::vector<std::string> labels;
  } cases[] = {
      {"a recess of both levels in use", day({}), {{PRI, {"REC_1"}}, {LOW, {"REC_1"}}}, {PRI, LOW}, eight},
      {"a recess of the only level in use", day({}), {{PRI, {"REC_1"}}}, {PRI}, eight},
      {"a recess of primary's own day", day({PRI}), {{PRI, {"REC_1"}}}, {PRI, LOW}, eight},
      {"no recesses", day({}), {}, {PRI, LOW},
       {"Period 1", "Period 2", "Period 3", "Period 4", "Period 5", "Period 6", "Period 7", "Period 8", "Period 9"}},
      // Lower secondary counts the period it teaches in: the one label of a shared row cannot number
      // both days, and no level's day shows a number twice.
      {"a recess of one of two levels sharing the rows", day({}), {{PRI, {"REC_1"}}}, {PRI, LOW},
       {"Period 1", "Period 2", "Period 3", "Period 4", "Period 5", "Period 6", "Period 7", "Period 8", "Period 9"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> labels;
    for (const Draft& r : sd::labelled(c.rows, "en", c.recess, c.present)) labels.push_back(r.label);
    EXPECT_EQ(labels, c.labels) << c.what;
  }
  // A recess period keeps the name the user gave it, and the break text follows the language.
  std::vector<Draft> named = day({});
  // The rows are built in time order already, so index 4 is REC_1 both before and after labelled()
  // sorts them, and index 5 is the period after it.
  named[4].label = "Recess";
  const sd::RecessMap both{{PRI, {"REC_1"}}, {LOW, {"REC_1"}}};
  EXPECT_EQ(sd::labelled(named, "en", both, {PRI, LOW})[4].label, "Recess");
  EXPECT_EQ(sd::labelled(day({}), "es", both, {PRI, LOW})[4].label, "Receso");
  EXPECT_EQ(sd::labelled(day({}), "es", both, {PRI, LOW})[5].label, "Periodo 5");
}

TEST(SchoolDayBreakBox, UntickingRenamesOnlyAutomaticBreakNames) {
  // The shipped catalogues: the words the program writes for a break in each language.
  core::i18n::reset_for_tests();
  // The "?" is only a placeholder, as each case writes its own break name over it before the row
  // is toggled.
  const std::vector<Draft> day = {
      row(std::string("P1"), "07:00", "07:40", false, {}, "Period 1"),
      row(std::string("P2"), "07:40", "08:20", false, {}, "Period 2"),
      row(std::string("REC_1"), "08:20", "08:40", true, {}, "?"),
      row(std::string("P3"), "08:40", "09:20", false, {}, "Period 3"),
  };
  struct Case { const char* name; const char* language; std::vector<std::string> labels; };
  // Toggling drops a name the program writes, and labelled() then fills the gap with the number 3,
  // which pushes the old "Period 3" to 4. The comparison ignores outer blanks but not case:
  // "BREAK" stays, although period labels are recognised in any case. A user's name stays on the
  // row while the row still counts, so the last period is number 4 there as well.
  const Case cases[] = {
      {"Break", "en", {"Period 1", "Period 2", "Period 3", "Period 4"}},         // written in English
      {"Receso", "es", {"Periodo 1", "Periodo 2", "Periodo 3", "Periodo 4"}},    // written in Spanish
      {"Receso", "en", {"Period 1", "Period 2", "Period 3", "Period 4"}},        // the other language's word
      {" Break ", "en", {"Period 1", "Period 2", "Period 3", "Period 4"}},
      {"", "en", {"Period 1", "Period 2", "Period 3", "Period 4"}},
      // Words the program does not write are the user's, however near a break text.
      {"Recess", "en", {"Period 1", "Period 2", "Recess", "Period 4"}},
      {"recreo", "es", {"Periodo 1", "Periodo 2", "recreo", "Periodo 4"}},
      {"BREAK", "en", {"Period 1", "Period 2", "BREAK", "Period 4"}},
      {"Assembly", "en", {"Period 1", "Period 2", "Assembly", "Period 4"}},      // a user's own name stays
      {"Break time", "en", {"Period 1", "Period 2", "Break time", "Period 4"}},
  };
  for (const auto& c : cases) {
    std::vector<Draft> rows = day;
    rows[2].label = c.name;
    rows[2] = sd::toggled_break(rows[2]);
    EXPECT_FALSE(rows[2].is_break) << c.name;
    std::vector<std::string> labels;
    for (const Draft& r : sd::labelled(rows, c.language)) labels.push_back(r.label);
    EXPECT_EQ(labels, c.labels) << "'" << c.name << "' in " << c.language;
  }
  // Ticking a numbered period makes it a break named by the program, and the numbering closes up.
  std::vector<Draft> rows = day;
  // The opposite direction: the row starts as the third period under its automatic name. Toggling
  // removes that name, labelling writes "Receso", and the following row falls from 4 to 3.
  rows[2] = teach("P9", "08:20", "08:40");
  rows[2].label = "Period 3";
  rows[3].label = "Period 4";
  rows[2] = sd::toggled_break(rows[2]);
  std::vector<std::string> labels;
  for (const Draft& r : sd::labelled(rows, "es")) labels.push_back(r.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Periodo 1", "Periodo 2", "Receso", "Periodo 3"}));
  // A period the user named keeps its name when it becomes a break.
  EXPECT_EQ(sd::toggled_break(row(std::string("P5"), "10:00", "10:40", false, {}, "Assembly")).label, "Assembly");
  // This test is not part of the fixture, so it has to reset the shared catalogue itself.
  core::i18n::reset_for_tests();
}

TEST(SchoolDayNumbers, GivesNewRowsFreeIdentifiers) {
  struct Case { const char* what; std::vector<Draft> rows; std::vector<std::string> taken;
                std::vector<std::optional<std::string>> ids; };
  // Teaching rows draw from P1, P2 and so on, breaks from REC_1, REC_2 and so on, and each takes
  // the lowest number that is free. In the first case P1 is in the day and P3 is taken, so the new
  // periods become P2 and P4. Ids that differ only in case count as the same, and an empty id is a
  // value and is not replaced.
  const Case cases[] = {
      {"gaps first", {teach("P1", "07:00", "07:40"), row(NEW, "07:40", "08:20"), row(NEW, "08:20", "08:40", true),
                      row(NEW, "08:40", "09:20")},
       {"P3"}, {"P1", "P2", "REC_1", "P4"}},
      {"case-folded", {row(NEW, "07:00", "07:40")}, {"p1"}, {"P2"}},
      {"row ids count too", {teach("rec_1", "07:00", "07:40"), row(NEW, "07:40", "08:00", true)}, {}, {"rec_1", "REC_2"}},
      {"an empty id stays", {row(std::string(""), "07:00", "07:40")}, {}, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids_of(sd::new_ids(c.rows, c.taken)), c.ids) << c.what;
}

// ---- generation --------------------------------------------------------------------------------

TEST_F(SchoolDayLabels, GeneratesDays) {
  using R = sd::Recess;
  // Writes a day as one line with breaks in brackets, so an expected day can be read at a glance.
  // Each row ends with a blank, which is why the expected texts do too.
  auto summary = [](const std::vector<Draft>& rows) {
    std::string out;
    for (const auto& r : rows) out += (r.is_break ? "[" : "") + r.start + "-" + r.end + (r.is_break ? "]" : "") + " ";
    return out;
  };
  // A recess names the period it follows and its length in minutes. Four periods of 40 minutes
  // from 07:00 end at 09:40, the break lasts until 10:00, and the fifth period starts there. The
  // break takes no number, so row 5 is "Period 5".
  const auto morning = sd::generate("07:00", 40, 8, {R{4, 20}}, "en");
  EXPECT_EQ(summary(morning), "07:00-07:40 07:40-08:20 08:20-09:00 09:00-09:40 [09:40-10:00] 10:00-10:40 10:40-11:20 "
                              "11:20-12:00 12:00-12:40 ");
  EXPECT_EQ(morning[4].label, "Break");
  EXPECT_EQ(morning[5].label, "Period 5");
  for (const auto& r : morning) {
    // Generated rows are proposals: they carry no id and no levels, and for_level() and new_ids()
    // are tested separately for supplying those.
    EXPECT_FALSE(r.id.has_value());
    EXPECT_TRUE(r.applies_to.empty());
  }
  // This template has recesses after periods 3 and 7. Rows 0 to 2 teach, row 3 is the break, rows
  // 4 to 7 are periods 4 to 7, row 8 is lunch and row 9 is period 8.
  const auto weekend_es = sd::generate("07:00", 45, 11, sd::TEMPLATES[3].recesses, "es");
  EXPECT_EQ(weekend_es[3].label, "Receso");
  EXPECT_EQ(weekend_es[8].label, "Lunch") << "a text missing in the language comes from English";
  EXPECT_EQ(weekend_es[9].label, "Periodo 8");

  struct Case { const char* what; int count; std::vector<R> recesses; const char* rows; std::vector<int> positions; };
  // A recess taken by level adds no break row. It adds a teaching period of the normal length, so
  // even the 90-minute one yields 07:40-08:20. Recesses before the first or after the last period
  // are dropped, and a later recess after the same period replaces the earlier one completely,
  // including its kind.
  const Case cases[] = {
      {"by level after 2", 4, {R{2, 40, false, true}}, "07:00-07:40 07:40-08:20 08:20-09:00 09:00-09:40 09:40-10:20 ", {2}},
      {"lunch and by level: a period", 2, {R{1, 90, true, true}}, "07:00-07:40 07:40-08:20 08:20-09:00 ", {1}},
      {"after the last period", 2, {R{2, 20, false, true}}, "07:00-07:40 07:40-08:20 ", {}},
      {"outside the day", 2, {R{0, 20, false, true}, R{-3, 20, false, true}, R{9, 20}}, "07:00-07:40 07:40-08:20 ", {}},
      {"the last of a repeated after wins", 3, {R{1, 10}, R{1, 30}}, "07:00-07:40 [07:40-08:10] 08:10-08:50 08:50-09:30 ", {}},
      {"a repeated after: by level replaced", 3, {R{1, 40, false, true}, R{1, 30}},
       "07:00-07:40 [07:40-08:10] 08:10-08:50 08:50-09:30 ", {}},
      {"a repeated after: by level last", 3, {R{1, 30}, R{1, 40, false, true}}, "07:00-07:40 07:40-08:20 08:20-09:00 09:00-09:40 ",
       {1}},
      {"shared recesses shift nothing", 6, {R{5, 40, false, true}, R{2, 40, false, true}, R{3, 15}},
       "07:00-07:40 07:40-08:20 08:20-09:00 09:00-09:40 [09:40-09:55] 09:55-10:35 10:35-11:15 11:15-11:55 11:55-12:35 ",
       {2, 6}},
      {"no periods", 0, {R{1, 20}}, "", {}},
  };
  for (const auto& c : cases) {
    const auto rows = sd::generate("07:00", 40, c.count, c.recesses, "en");
    EXPECT_EQ(summary(rows), c.rows) << c.what;
    // Positions count teaching rows only. In the six-period case the extra periods follow periods
    // 2 and 5: the first has two rows before it, the second has those five plus the first extra,
    // which gives {2, 6}. The shared 15-minute break in between is not counted.
    const auto positions = sd::by_level_positions(c.count, c.recesses);
    EXPECT_EQ(positions, c.positions) << c.what;
    // Every position names an extra period of the generated day.
    std::vector<const Draft*> teaching;
    for (const auto& r : rows)
      if (!r.is_break) teaching.push_back(&r);
    for (int p : positions) {
      // These checks stop the test at the first bad position, including a negative one that would
      // turn into a huge index after the cast.
      ASSERT_GE(p, 0) << c.what;
      ASSERT_LT(static_cast<std::size_t>(p), teaching.size()) << c.what;
    }
  }

  // Each end is held at 23:59. The second period shrinks to 59 minutes, and the third starts and
  // ends at 23:59, so generation itself reports nothing and it is validation that flags row 2.
  const auto late = sd::generate("22:00", 60, 3, {}, "en");
  EXPECT_EQ(summary(late), "22:00-23:00 23:00-23:59 23:59-23:59 ");
  EXPECT_EQ(sd::problems(late, {}), (std::map<int, Problem>{{2, Problem{std::string(sd::END_BEFORE_START)}}}));
  // The start must already be in clock form. "7" is fine as typed input for parse_time, but
  // generate() needs the text with a colon.
  EXPECT_THROW(sd::generate("7", 40, 2, {}, "en"), std::invalid_argument);
}

TEST(SchoolDayGeneration, TemplatesAreTheBuiltInDays) {
  // The size is asserted and not merely expected, because the lines below index the fourth
  // template directly.
  ASSERT_EQ(sd::TEMPLATES.size(), 4u);
  const sd::Template weekend{"weekend", "07:00", 45, 11, {{3, 20}, {7, 45, true}}, std::vector<std::string>{"sat"}};
  EXPECT_EQ(sd::TEMPLATES[3], weekend);
  EXPECT_EQ(std::hash<sd::Template>{}(sd::TEMPLATES[3]), std::hash<sd::Template>{}(weekend));
  std::vector<std::string> keys;
  for (const auto& t : sd::TEMPLATES) {
    keys.push_back(t.key);
    for (const auto& r : t.recesses) EXPECT_FALSE(r.by_level);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"morning", "afternoon", "extended", "weekend"}));
  EXPECT_FALSE(sd::TEMPLATES[0].days.has_value());
}

// ---- one level's day ---------------------------------------------------------------------------

TEST(SchoolDayLevels, WidensAndNarrowsLevelLists) {
  // Adding a level to an empty list changes nothing, as that list already covers every level. When
  // the result covers all the known levels it folds back to the empty list: {LOW} plus PRI with
  // {PRI, LOW} known becomes {}. Otherwise the levels are listed in level order, whatever the
  // order they came in.
  EXPECT_EQ(sd::with({}, PRI, {}), Levels{});
  EXPECT_EQ(sd::with({LOW, PRI}, PRE, {}), (Levels{PRE, PRI, LOW}));
  EXPECT_EQ(sd::with({LOW}, PRI, {PRI, LOW}), Levels{});
  EXPECT_EQ(sd::with({UPP}, PRI, {PRI, LOW}), (Levels{PRI, UPP})) << "levels outside the known ones stay";

  // Removing the last level gives no value at all, because an empty list would mean every level.
  // without_level() returns the empty list in that situation, so a caller that has to notice that
  // nobody is left needs without().
  EXPECT_EQ(sd::without({PRI}, PRI, {}), std::nullopt);
  EXPECT_EQ(sd::without_level({PRI}, PRI, {}), Levels{});
  EXPECT_EQ(sd::without({}, PRI, {PRI, LOW}), Levels{LOW});
  // To take one level from "every level", the list must first be written out. The known levels are
  // used for that, and when none are given, all four.
  EXPECT_EQ(sd::without({}, PRI, {}), (Levels{PRE, LOW, UPP}));
  EXPECT_EQ(sd::without({UPP, LOW, PRI}, PRI, {PRI, LOW}), Levels{LOW}) << "unknown levels drop out";
  EXPECT_EQ(sd::without({UPP}, PRI, {PRI, LOW}), std::nullopt);

  const std::vector<Draft> day = {teach("A", "07:00", "07:40"), teach("B", "07:40", "08:20", {LOW}),
                                  teach("C", "08:20", "09:00", {PRI, LOW})};
  EXPECT_EQ(sd::of_level(day, std::nullopt), (std::vector<std::size_t>{0, 1, 2}));
  // The result holds indexes into the day, not copies of rows. A appears for each level because
  // its list is empty.
  EXPECT_EQ(sd::of_level(day, PRI), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(sd::of_level(day, UPP), (std::vector<std::size_t>{0}));
}

TEST(SchoolDayLevels, ReplacesOneLevelsDay) {
  const Levels present{PRI, LOW};
  const std::vector<Draft> day = {teach("P1", "07:00", "07:40"), teach("P2", "07:40", "08:20", {PRI}),
                                  teach("P3", "07:40", "08:25", {LOW}), brk("REC_1", "08:20", "08:40", {PRI})};
  const std::vector<Draft> fresh = {row(NEW, "07:00", "07:40"), row(NEW, "07:40", "08:25"),
                                    row(NEW, "08:25", "08:45", true, {}, "Break")};
  // Equal times are matched first: P1 fits as it is, and the 07:40-08:25 row fits P3, which gains
  // primary and thereby covers both levels. The new break has no twin and takes over REC_1's id.
  // P2 served primary alone and is left unclaimed, so it disappears.
  const auto out = sd::for_level(day, PRI, fresh, present);
  const std::vector<Draft> expected = {teach("P1", "07:00", "07:40"), teach("P3", "07:40", "08:25"),
                                       row(std::string("REC_1"), "08:25", "08:45", true, {PRI}, "Break")};
  EXPECT_EQ(out.rows, expected);
  // A move tells where the content of a former period of this level goes: level, old id, and place
  // in the new day. P2 has a move to place 1 even though its row is gone, so whatever refers to it
  // can follow.
  EXPECT_EQ(out.moves, (std::vector<sd::Move>{{PRI, "P1", 0}, {PRI, "P2", 1}, {PRI, "REC_1", 2}}));
}

TEST(SchoolDayLevels, ClaimsEveryRowOnceAndSweepsTheRest) {
  // The default for the known levels is last, so only the case with a single known level has to
  // spell it out.
  struct Case { const char* what; std::vector<Draft> day; std::optional<Level> level; std::vector<Draft> fresh;
                std::vector<Draft> rows; std::vector<sd::Move> moves; Levels present = {PRI, LOW}; };
  // New rows are paired with old ids in day order, not in the order given. In "an id already
  // claimed is not inherited" the 08:00 row claims B by its times, while by place it pairs with A.
  // The 09:00 row pairs with B, which is gone, so it stays new and A is dropped. With no level
  // given, all rows are replaced, teaching and breaks are paired separately, and no moves are
  // reported.
  const Case cases[] = {
      {"identical new rows claim two rows",
       {teach("A", "07:00", "07:40", {PRI}), teach("B", "07:00", "07:40", {LOW})}, PRI,
       {row(NEW, "07:00", "07:40"), row(NEW, "07:00", "07:40")},
       {teach("A", "07:00", "07:40", {PRI}), teach("B", "07:00", "07:40")},
       {{PRI, "A", 0}}},
      {"a second identical row is added",
       {teach("A", "07:00", "07:40", {PRI})}, PRI, {row(NEW, "07:00", "07:40"), row(NEW, "07:00", "07:40")},
       {teach("A", "07:00", "07:40", {PRI}), row(NEW, "07:00", "07:40", false, {PRI})},
       {{PRI, "A", 0}}},
      {"an id already claimed is not inherited",
       {teach("A", "07:00", "07:40", {PRI}), teach("B", "08:00", "08:40", {PRI})}, PRI,
       {row(NEW, "09:00", "09:40"), row(NEW, "08:00", "08:40")},
       {teach("B", "08:00", "08:40", {PRI}), row(NEW, "09:00", "09:40", false, {PRI})},
       {{PRI, "A", 0}, {PRI, "B", 1}}},
      {"new rows inherit the level's own ids in turn",
       {teach("A", "07:00", "07:40", {PRI}), teach("B", "08:00", "08:40", {PRI}), teach("L", "07:00", "07:45", {LOW})},
       PRI, {row(NEW, "07:00", "07:30"), row(NEW, "07:30", "08:00")},
       {row(std::string("A"), "07:00", "07:30", false, {PRI}), row(std::string("B"), "07:30", "08:00", false, {PRI}),
        teach("L", "07:00", "07:45", {LOW})},
       {{PRI, "A", 0}, {PRI, "B", 1}}},
      {"unclaimed shared rows lose the level",
       {teach("A", "07:00", "07:40"), teach("B", "07:40", "08:20", {PRI, LOW}), teach("C", "08:20", "09:00", {LOW})}, PRI,
       {},
       {teach("A", "07:00", "07:40", {LOW}), teach("B", "07:40", "08:20", {LOW}), teach("C", "08:20", "09:00", {LOW})},
       {}},
      {"a row for every level with no other known level goes",
       {teach("A", "07:00", "07:40")}, LOW, {}, {}, {}, {LOW}},
      {"all levels: ids travel by position per kind",
       {brk("R", "08:20", "08:40", {PRI}), teach("B", "07:40", "08:20", {LOW}), teach("A", "07:00", "07:40")},
       std::nullopt,
       {row(NEW, "09:00", "09:40"), row(NEW, "07:00", "07:40", false, {PRI}), row(NEW, "08:00", "08:20", true),
        row(NEW, "10:00", "10:20", true), row(NEW, "11:00", "11:40")},
       {teach("A", "07:00", "07:40"), row(std::string("R"), "08:00", "08:20", true), teach("B", "09:00", "09:40"),
        row(NEW, "10:00", "10:20", true), row(NEW, "11:00", "11:40")},
       {}},
      {"all levels, nothing new", {teach("A", "07:00", "07:40")}, std::nullopt, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const auto out = sd::for_level(c.day, c.level, c.fresh, c.present);
    EXPECT_EQ(out.rows, c.rows) << c.what;
    EXPECT_EQ(out.moves, c.moves) << c.what;
  }
}

TEST(SchoolDayLevels, FindsTheUsualPeriodLength) {
  // Lengths of 45 and 40 minutes both occur twice, and the shorter one wins. The three breaks of
  // 10 minutes would be the most frequent length if breaks were counted. The single 50-minute
  // period has no influence.
  EXPECT_EQ(sd::period_length({teach("A", "07:00", "07:45"), teach("B", "07:45", "08:30"), teach("C", "08:30", "09:10"),
                               teach("D", "09:10", "09:50"), brk("R", "09:50", "10:00"), brk("S", "10:00", "10:10"),
                               brk("T", "10:10", "10:20"), teach("E", "10:20", "11:10")}),
            40);
  EXPECT_EQ(sd::period_length({brk("R", "09:50", "10:00")}), std::nullopt);
  // The length is the plain difference of the two times, so a reversed period gives a negative
  // result and not an error.
  EXPECT_EQ(sd::period_length({teach("A", "08:00", "07:00")}), -60);
}

// ---- recess schemes and level groups -----------------------------------------------------------

TEST(SchoolDaySchemes, TellsWhetherTheSchemeCanChange) {
  const std::string LEN(sd::SPLIT_BREAK_LENGTH), DIFF(sd::JOIN_DIFFERENT);
  const std::vector<Draft> mixed = {teach("A", "07:00", "07:40"), teach("B", "07:40", "08:20"),
                                    teach("C", "08:20", "09:05"), teach("D", "09:05", "09:50")};
  // In this day 40 and 45 minutes tie, which makes 40 the usual length. A break from 09:50 to
  // 10:30 is exactly that long and can become a period; one until 10:35 is as long as two of the
  // periods and still blocks the change.
  auto with_break = [&](const char* end) {
    auto rows = mixed;
    rows.push_back(brk("R", "09:50", end));
    return rows;
  };
  // Without a teaching period there is no usual length to compare with, so an empty day and a day
  // of breaks alone are both blocked.
  EXPECT_EQ(sd::split_blocker({}), LEN);
  EXPECT_EQ(sd::split_blocker({brk("R", "07:00", "07:40")}), LEN);
  EXPECT_EQ(sd::split_blocker(mixed), std::nullopt);
  EXPECT_EQ(sd::split_blocker(with_break("10:30")), std::nullopt);
  EXPECT_EQ(sd::split_blocker(with_break("10:35")), LEN);

  // The lists are compared without regard to order, so primary and lower secondary agree.
  // Preprimary has no entry, which counts as having no recesses and therefore differs from upper
  // secondary. One level alone, or none, has nothing to disagree with.
  const sd::RecessMap recess{{PRI, {"P3", "P6"}}, {LOW, {"P6", "P3"}}, {UPP, {"P3"}}};
  EXPECT_EQ(sd::join_blocker(recess, {PRI, LOW}), std::nullopt);
  EXPECT_EQ(sd::join_blocker(recess, {UPP, PRE}), DIFF);
  EXPECT_EQ(sd::join_blocker(recess, {PRE}), std::nullopt);
  EXPECT_EQ(sd::join_blocker({{PRI, {}}}, {PRI, PRE}), std::nullopt) << "an empty list is no entry";
  EXPECT_EQ(sd::join_blocker(recess, {}), std::nullopt);
}

TEST(SchoolDaySchemes, ConvertsBreaksAndRecessPeriods) {
  const std::vector<Draft> day = {teach("A", "07:00", "07:40"), row(std::string("R"), "07:40", "08:20", true, {PRI}, "Break"),
                                  row(NEW, "08:20", "09:00", true, {}, "Snack"), teach("B", "09:00", "09:40")};
  const auto [rows, ids] = sd::split_rows(day);
  // The break word makes way for the period's number; a label the user wrote stays.
  EXPECT_EQ(rows, (std::vector<Draft>{teach("A", "07:00", "07:40"), row(std::string("R"), "07:40", "08:20", false, {PRI}),
                                      row(NEW, "08:20", "09:00", false, {}, "Snack"), teach("B", "09:00", "09:40")}));
  // Both breaks become periods, but only R is reported: the other row has no id yet, so a recess
  // map could not refer to it.
  EXPECT_EQ(ids, std::vector<std::string>{"R"});
  EXPECT_EQ(sd::split_rows(rows).second, std::vector<std::string>{});

  const sd::RecessMap recess{{PRI, {"B", "R"}}, {LOW, {"A"}}};
  EXPECT_EQ(sd::join_rows(day, recess, {}), day);
  // The recesses of the first level listed are the ones applied: B turns into a break through
  // primary's entry, while A, named by lower secondary, stays a period. R already is a break and
  // only loses the program's word from its label.
  EXPECT_EQ(sd::join_rows(day, recess, {PRI, LOW}),
            (std::vector<Draft>{teach("A", "07:00", "07:40"), row(std::string("R"), "07:40", "08:20", true, {PRI}),
                                day[2], brk("B", "09:00", "09:40")}));
  // Upper secondary is listed first and has no entry, so there is nothing to convert, although
  // primary has one. Here the order of the list matters.
  EXPECT_EQ(sd::join_rows(day, recess, {UPP, PRI}), day);
}

// A label the user wrote is the school's: switching to per-level recesses and back keeps it, in
// any language of the program, while the words the program writes follow the row's kind.
TEST(SchoolDaySchemes, SplittingAndJoiningKeepTheLabelsTheUserWrote) {
  struct Case {
    const char* label;
    const char* split;   // the label as a recess period
    const char* joined;  // the label as a break again
  };
  for (const Case& c : {Case{"Morning recess", "Morning recess", "Morning recess"}, Case{"Recreo largo", "Recreo largo", "Recreo largo"},
                        Case{"Break", "", ""}, Case{"Receso", "", ""}, Case{"", "", ""}, Case{"  ", "", ""}}) {
    SCOPED_TRACE(c.label);
    const std::vector<Draft> day = {teach("P1", "07:00", "07:40"), row(std::string("REC_1"), "07:40", "08:20", true, {}, c.label),
                                    row(std::string("P2"), "08:20", "09:00", false, {}, "Period 3")};
    const auto [split, ids] = sd::split_rows(day);
    ASSERT_EQ(ids, std::vector<std::string>{"REC_1"});
    EXPECT_FALSE(split[1].is_break);
    EXPECT_EQ(split[1].label, c.split);
    // Only converted rows are relabelled. "Period 3" on the second period of the day is left
    // alone, since renumbering is the work of labelled().
    EXPECT_EQ(split[2], day[2]);
    // The ids returned by the split serve directly as the recess list for the join. That is what
    // makes the round trip possible without any other record of which rows were breaks.
    const std::vector<Draft> joined = sd::join_rows(split, {{PRI, ids}}, {PRI});
    EXPECT_TRUE(joined[1].is_break);
    EXPECT_EQ(joined[1].label, c.joined);
    EXPECT_EQ(joined[2], day[2]);
  }
  // An automatic period label on a recess period gives way to the break word when it joins.
  const std::vector<Draft> numbered = {teach("P1", "07:00", "07:40"), row(std::string("P2"), "07:40", "08:20", false, {}, "Periodo 2")};
  EXPECT_EQ(sd::join_rows(numbered, {{PRI, {"P2"}}}, {PRI})[1], row(std::string("P2"), "07:40", "08:20", true));
}

TEST(SchoolDaySchemes, GroupsLevelsWithEqualSchemes) {
  const std::vector<Draft> day = {teach("B", "08:00", "08:40"), teach("A", "07:00", "08:00", {PRI, UPP}),
                                  teach("L", "07:00", "08:00", {LOW}), row(NEW, "09:00", "09:40", false, {PRE})};
  const sd::RecessMap recess{{PRI, {"B", "A"}}, {UPP, {"A", "B"}}, {LOW, {}}};
  // A scheme pairs the ids of the level's rows in day order with its recess ids in a uniform
  // order. Primary lists its recesses as B, A and upper secondary as A, B, and the two schemes
  // must still be equal, because grouping relies on this equality.
  const sd::Scheme primary = sd::scheme(day, recess, PRI);
  EXPECT_EQ(primary, (sd::Scheme{{"A", "B"}, {"A", "B"}}));
  EXPECT_EQ(sd::scheme(day, recess, UPP), primary);
  EXPECT_EQ(sd::scheme(day, recess, PRE), (sd::Scheme{{"B", NEW}, {}}));
  EXPECT_EQ(sd::scheme(day, {}, LOW), sd::scheme(day, recess, LOW)) << "no entry equals an empty list";

  // Groups appear in the order in which their first level is listed, and the levels inside keep
  // that order too. Listing upper secondary first therefore changes the presentation but not who
  // belongs together.
  EXPECT_EQ(sd::groups(day, recess, {PRI, LOW, UPP}), (std::vector<Levels>{{PRI, UPP}, {LOW}}));
  EXPECT_EQ(sd::groups(day, recess, {UPP, LOW, PRI}), (std::vector<Levels>{{UPP, PRI}, {LOW}}));
  EXPECT_EQ(sd::groups(day, recess, {}), std::vector<Levels>{});
}

TEST(SchoolDaySchemes, RegroupsLevelsOntoTheLeadLevelsDay) {
  const Levels present{PRI, LOW, UPP};
  const std::vector<Draft> day = {teach("A", "07:00", "07:40", {PRI, UPP}), teach("B", "07:00", "07:45", {LOW}),
                                  teach("C", "07:40", "08:20", {PRI}), teach("D", "07:45", "08:30", {LOW, UPP}),
                                  teach("E", "08:30", "09:00")};
  const sd::RecessMap recess{{UPP, {"Z"}}, {PRI, {"C"}}};

  // Primary leads although it is listed second, as the lead is the earliest level of the group in
  // level order. Upper secondary joins C, which primary attends, and leaves D, which primary does
  // not. Its former recess Z is replaced by primary's C.
  const auto [rows, map] = sd::regroup(day, recess, {{UPP, PRI}}, present);
  EXPECT_EQ(ids_of(rows), ids_of(day)) << "no row added or removed";
  std::vector<Levels> levels;
  for (const auto& r : rows) levels.push_back(r.applies_to);
  EXPECT_EQ(levels, (std::vector<Levels>{{PRI, UPP}, {LOW}, {PRI, UPP}, {LOW}, {}}));
  EXPECT_EQ(map, (sd::RecessMap{{PRI, {"C"}}, {UPP, {"C"}}}));

  // Upper secondary joins lower secondary, which has no recesses: its entry goes.
  const auto [rows2, map2] = sd::regroup(day, recess, {{LOW, UPP}, {PRI}}, present);
  levels.clear();
  for (const auto& r : rows2) levels.push_back(r.applies_to);
  EXPECT_EQ(levels, (std::vector<Levels>{{PRI}, {LOW, UPP}, {PRI}, {LOW, UPP}, {}}));
  EXPECT_EQ(map2, (sd::RecessMap{{PRI, {"C"}}}));

  // A row that served the joining level alone stays with it.
  const std::vector<Draft> own = {teach("A", "07:00", "07:40", {PRI}), teach("X", "09:00", "09:40", {LOW})};
  // Lower secondary joins A, which then serves both known levels and gets the empty list. Taking
  // it off X would leave that row without any level, and since regrouping does not delete rows, X
  // remains as it was.
  EXPECT_EQ(sd::regroup(own, {}, {{PRI, LOW}}, {PRI, LOW}).first,
            (std::vector<Draft>{teach("A", "07:00", "07:40"), teach("X", "09:00", "09:40", {LOW})}));
  // A level not chosen keeps its rows and recesses; a group of one changes nothing.
  EXPECT_EQ(sd::regroup(day, recess, {{PRI}}, present), std::make_pair(day, recess));
  EXPECT_EQ(sd::regroup(day, recess, {}, present), std::make_pair(day, recess));
  // An empty group has no lead level, so the call is refused even though the other group is valid.
  EXPECT_THROW(sd::regroup(day, recess, {{PRI, UPP}, {}}, present), std::invalid_argument);
}

// ---- periods of a level group ------------------------------------------------------------------

TEST(SchoolDayGroups, NumbersAGroupsRows) {
  using N = std::vector<std::pair<std::size_t, std::optional<int>>>;
  // The rows are deliberately out of time order. Each pair in the results holds a row's index in
  // this list and its number, so A, stored third, comes first as {2, 1}. L belongs to another
  // level and does not appear.
  const std::vector<Draft> day = {teach("C", "09:00", "09:45"), brk("R", "08:45", "09:00"), teach("A", "08:00", "08:45"),
                                  teach("L", "07:00", "07:40", {LOW}), teach("D", "09:45", "10:30"),
                                  teach("E", "09:45", "10:30")};
  EXPECT_EQ(sd::group_numbers(day, {}, {PRI, UPP}), (N{{2, 1}, {1, std::nullopt}, {0, 2}, {4, 3}, {5, 4}}));
  // Primary's recesses speak for the whole group, even when primary is listed second: C loses its
  // number and the later ones close up. An entry for upper secondary alone has no effect, as the
  // next line shows.
  EXPECT_EQ(sd::group_numbers(day, {{PRI, {"C"}}}, {UPP, PRI}), (N{{2, 1}, {1, std::nullopt}, {0, std::nullopt}, {4, 2}, {5, 3}}));
  EXPECT_EQ(sd::group_numbers(day, {{UPP, {"C"}}}, {UPP, PRI}), (N{{2, 1}, {1, std::nullopt}, {0, 2}, {4, 3}, {5, 4}}));
  EXPECT_EQ(sd::group_numbers({teach("L", "07:00", "07:40", {LOW})}, {}, {PRI}), N{});
  EXPECT_THROW(sd::group_numbers(day, {}, {}), std::invalid_argument);
}

TEST(SchoolDayGroups, AddsAPeriodToAGroup) {
  struct Case { const char* what; std::vector<Draft> day; Levels group; Levels present; std::vector<Draft> expected; };
  // A teaching row of other levels that starts where the group's last row ends is joined and not
  // duplicated. Otherwise a new row is appended after the latest end of the whole day, with the
  // day's usual length: a break until 08:30 moves the start there, and lengths of 30, 45 and 45
  // give 07:30-08:15. An empty day starts with 07:00-07:40. The end is held at 23:59, so 23:30
  // plus 40 minutes is cut short.
  const Case cases[] = {
      {"an empty day, every present level", {}, {LOW, PRI}, {PRI, LOW}, {row(NEW, "07:00", "07:40")}},
      {"an empty day, some levels", {}, {UPP, PRI}, {}, {row(NEW, "07:00", "07:40", false, {PRI, UPP})}},
      {"joins the row at the group end",
       {teach("A", "07:00", "07:40", {PRI}), teach("L", "07:40", "08:20", {LOW}), teach("M", "07:50", "08:30", {UPP})},
       {PRI}, {},
       {teach("A", "07:00", "07:40", {PRI}), teach("L", "07:40", "08:20", {PRI, LOW}), teach("M", "07:50", "08:30", {UPP})}},
      {"joining covers every present level",
       {teach("A", "07:00", "07:40", {PRI}), teach("L", "07:40", "08:20", {LOW})}, {PRI}, {PRI, LOW},
       {teach("A", "07:00", "07:40", {PRI}), teach("L", "07:40", "08:20")}},
      {"a group without rows takes the earliest",
       {teach("M", "08:00", "08:40", {LOW}), teach("L", "07:00", "07:40", {LOW})}, {PRI}, {},
       {teach("M", "08:00", "08:40", {LOW}), teach("L", "07:00", "07:40", {PRI, LOW})}},
      {"the group end is the last row in day order",
       {teach("A", "08:00", "10:00", {PRI}), teach("B", "09:00", "09:40", {PRI}), teach("L", "09:40", "10:20", {LOW})},
       {PRI}, {},
       {teach("A", "08:00", "10:00", {PRI}), teach("B", "09:00", "09:40", {PRI}), teach("L", "09:40", "10:20", {PRI, LOW})}},
      {"breaks are never joined, but end the day",
       {teach("A", "07:00", "07:40", {PRI}), brk("R", "07:40", "08:30", {LOW}), teach("L", "07:30", "08:10", {LOW})},
       {PRI}, {},
       {teach("A", "07:00", "07:40", {PRI}), brk("R", "07:40", "08:30", {LOW}), teach("L", "07:30", "08:10", {LOW}),
        row(NEW, "08:30", "09:10", false, {PRI})}},
      {"stops at the last minute",
       {teach("A", "22:50", "23:30", {PRI})}, {PRI}, {PRI}, {teach("A", "22:50", "23:30", {PRI}), row(NEW, "23:30", "23:59")}},
      {"the length of the whole day",
       {teach("A", "07:00", "07:30", {PRI}), teach("L", "06:00", "06:45", {LOW}), teach("M", "06:45", "07:30", {LOW})},
       {PRI}, {},
       {teach("A", "07:00", "07:30", {PRI}), teach("L", "06:00", "06:45", {LOW}), teach("M", "06:45", "07:30", {LOW}),
        row(NEW, "07:30", "08:15", false, {PRI})}},
  };
  for (const auto& c : cases) EXPECT_EQ(sd::group_added(c.day, c.group, c.present), c.expected) << c.what;
  // Without a level there is nobody to add the period for. An empty list is refused here and not
  // read as every level.
  EXPECT_THROW(sd::group_added({}, {}, {}), std::invalid_argument);
}

TEST(SchoolDayGroups, RemovesAGroupsLastPeriod) {
  struct Case { const char* what; std::vector<Draft> day; Levels group; Levels present; std::vector<Draft> expected; };
  // A group keeps its last remaining teaching period. The break does not count towards that, so
  // this day comes back unchanged.
  const std::vector<Draft> one = {teach("A", "07:00", "07:40", {PRI}), brk("R", "07:40", "08:00")};
  // The last teaching period is chosen even when a break follows it, and the group's levels are
  // taken off it. If nobody is left, the row goes. A row for every level is first written out with
  // the known levels, so removing PRI from {PRI, LOW, UPP} leaves {LOW, UPP}. Of two rows with
  // equal times, the first in order goes, which is B.
  const Case cases[] = {
      {"one teaching period: an equal copy", one, {PRI}, {}, one},
      {"no rows", {}, {PRI}, {}, {}},
      {"a row of the group alone goes",
       {teach("B", "07:40", "08:20", {PRI, UPP}), teach("A", "07:00", "07:40"), brk("R", "08:20", "08:40")},
       {UPP, PRI}, {PRI, LOW, UPP},
       {teach("A", "07:00", "07:40"), brk("R", "08:20", "08:40")}},
      {"a shared row stays for the others",
       {teach("A", "07:00", "07:40"), teach("B", "07:40", "08:20", {PRI, LOW})}, {PRI}, {},
       {teach("A", "07:00", "07:40"), teach("B", "07:40", "08:20", {LOW})}},
      {"a row for every level stays for the rest",
       {teach("A", "07:00", "07:40"), teach("B", "07:40", "08:20")}, {PRI}, {PRI, LOW, UPP},
       {teach("A", "07:00", "07:40"), teach("B", "07:40", "08:20", {LOW, UPP})}},
      {"the first of equal last rows",
       {teach("A", "07:00", "07:40", {PRI}), teach("B", "07:40", "08:20", {PRI}), teach("C", "07:40", "08:20", {PRI})},
       {PRI}, {},
       {teach("A", "07:00", "07:40", {PRI}), teach("C", "07:40", "08:20", {PRI})}},
  };
  for (const auto& c : cases) EXPECT_EQ(sd::group_removed(c.day, c.group, c.present), c.expected) << c.what;
  EXPECT_THROW(sd::group_removed(one, {}, {}), std::invalid_argument);
}

}  // namespace catalog_school_day_test
