// The capacity summary's lists, texts, sort keys and shape arithmetic, without a display.
#include <gtest/gtest.h>

#include <limits>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "ui/views/import_audit/capacity_summary_logic.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace capacity_summary_logic_test {

using namespace ui::views::capacity_summary;
namespace af = core::audit_feasibility;

// Checks the summary's display-free functions on hand-made capacities: which rows are listed and
// in what order, their texts and sort keys, the digest, and the arithmetic of shapes and row
// counts. The fixture swaps the catalogue for one of short marker texts, so a result such as
// "free1 1" shows which key and which plural form was chosen. The small builders below fill in one
// capacity for each kind, and the tests pass them on alone or grouped by kind in a Figures map.
class CapacitySummaryModel : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir_.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "capacity": {
    "figures": "{demand} of {limit}", "figures_open": "{demand} open",
    "state": {"free_one": "free1 {count}", "free_other": "free {count}", "spare": "spare", "short_one": "short1 {count}",
              "short_other": "short {count}", "over": "over", "tight": "tight", "no_contract": "no contract",
              "complete": "complete"},
    "digest_fine": "fine", "digest": "{over}; {look}",
    "digest_over_one": "1 over", "digest_over_other": "{count} over",
    "digest_look_one": "1 look", "digest_look_other": "{count} look"
  }
})");
    // The catalogue must be written before the lookup is pointed at its folder.
    core::i18n::reset_for_tests(dir_.path());
    core::i18n::set_language("en");
  }
  // Returns the shared translations to their usual folder before dir_ is destroyed.
  void TearDown() override { core::i18n::reset_for_tests(); }
  test_support::TempDir dir_;
};

// A contract, when given, is the limit the demand is measured against; nullopt means there is
// none. The name differs from the id so that a test can tell which of them was used.
Capacity teacher(std::string id, std::int64_t demand, std::int64_t supply, std::optional<std::int64_t> contract) {
  return {std::string(af::TEACHERS), id, "T " + id, demand, supply, contract};
}
// Name and id are the same text here, and the contract and the special flag keep their defaults.
Capacity section(std::string id, std::int64_t demand, std::int64_t supply) {
  return {std::string(af::SECTIONS), id, id, demand, supply};
}
// The nullopt fills the contract's place so that the special flag can be given after it.
Capacity room(std::string id, std::int64_t demand, std::int64_t supply, bool special) {
  return {std::string(af::ROOMS), id, "R " + id, demand, supply, std::nullopt, special};
}

// Keeps the order, so one comparison checks both what was filtered out and how the rest was
// sorted.
std::vector<std::string> ids(const std::vector<Capacity>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.entity_id);
  return out;
}

TEST_F(CapacitySummaryModel, ListsFilterAndOrderByStateThenPressure) {
  Figures figures;
  figures[std::string(af::TEACHERS)] = {
      teacher("idle", 0, 30, std::nullopt),  // neither demand nor contract: not listed
      teacher("waiting", 0, 30, 5),          // short by its whole contract
      teacher("half", 10, 30, 20),           // short, pressure 0.5
      teacher("nearly", 18, 30, 20),         // short, pressure 0.9
      teacher("over", 25, 30, 20),
      teacher("open", 12, 30, std::nullopt),
  };
  figures[std::string(af::SECTIONS)] = {
      section("a", 20, 30), section("b", 20, 30),  // equal keys keep the figures' order
      section("none", 4, 0),                       // no supply: infinite pressure, first of the over ones
      section("c", 31, 30), section("full", 30, 30)};
  figures[std::string(af::ROOMS)] = {room("std", 5, 30, false), room("lab", 5, 30, true)};

  // State decides before pressure: "open" comes last although its demand is 12 and that of
  // "waiting" is 0. Among the short ones 18/20 comes before 10/20 and 0/5.
  EXPECT_EQ(ids(shown(&figures, af::TEACHERS)), (std::vector<std::string>{"over", "nearly", "half", "waiting", "open"}));
  // 31 of 30 is over, 30 of 30 is complete and comes before the free ones, and a and b tie at
  // 20/30.
  EXPECT_EQ(ids(shown(&figures, af::SECTIONS)), (std::vector<std::string>{"none", "c", "full", "a", "b"}));
  // Both rooms have 5 of 30; the standard one is left out because it is not special.
  EXPECT_EQ(ids(shown(&figures, af::ROOMS)), std::vector<std::string>{"lab"});
  // Missing figures and a kind the map does not hold both give an empty list, so a caller needs no
  // check first.
  EXPECT_TRUE(shown(nullptr, af::ROOMS).empty());
  EXPECT_TRUE(shown(&figures, "unknown").empty());

  const Capacity waiting = teacher("waiting", 0, 30, 5);
  EXPECT_EQ(waiting.state(), af::SHORT);
  // The count is the contract less the demand, 5 - 0.
  EXPECT_EQ(state_text(waiting), "short 5");
  // The digest counts what the lists show: over = c, none, over; look = three short teachers.
  EXPECT_EQ(digest(&figures), "3 over; 3 look");
}

TEST_F(CapacitySummaryModel, RowTextsByKindAndState) {
  struct Case {
    Capacity item;
    const char* figures;
    const char* state;
  };
  // The rows sit on both sides of the limits. A section with 29 of 30 has one free and takes the
  // singular text, and 31 is over. A teacher with a contract of 20 is over at 21 although the
  // supply is 30; without a contract, 30 of 30 reads as tight. A special room with periods left
  // says "spare" without a number.
  const Case cases[] = {
      {section("a", 29, 30), "29 of 30", "free1 1"},
      {section("a", 20, 30), "20 of 30", "free 10"},
      {section("a", 31, 30), "31 of 30", "over"},
      {room("lab", 20, 30, true), "20 of 30", "spare"},
      {room("lab", 30, 30, true), "30 of 30", "complete"},
      {teacher("t", 12, 30, std::nullopt), "12 open", "no contract"},
      {teacher("t", 30, 30, std::nullopt), "30 open", "tight"},
      {teacher("t", 19, 30, 20), "19 of 20", "short1 1"},
      {teacher("t", 20, 30, 20), "20 of 20", "complete"},
      {teacher("t", 21, 30, 20), "21 of 20", "over"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(figures_text(c.item), c.figures) << c.item.kind << " " << c.item.demand;
    EXPECT_EQ(state_text(c.item), c.state) << c.item.kind << " " << c.item.demand;
  }
}

TEST_F(CapacitySummaryModel, DigestNamesBothCountsOnceAnyIsThere) {
  Figures figures;
  EXPECT_EQ(digest(&figures), "fine");
  EXPECT_EQ(digest(nullptr), "fine");
  figures[std::string(af::SECTIONS)] = {section("a", 31, 30)};
  // A standard room over capacity is not listed, so not counted.
  figures[std::string(af::ROOMS)] = {room("std", 40, 30, false)};
  // Once one count is above zero the other is named too, and zero takes the plural form.
  EXPECT_EQ(digest(&figures), "1 over; 0 look");
}

TEST_F(CapacitySummaryModel, SectionsTakeTheirNamesFromTheLabelsOnly) {
  const Names names{{"s1", "1.º A"}, {"t1", "Not a teacher name"}};
  // The map is consulted for sections alone: t1 has an entry in it, yet the teacher keeps the name
  // in its record. A section without a label falls back to its own text.
  EXPECT_EQ(name_of(section("s1", 1, 2), names), "1.º A");
  EXPECT_EQ(name_of(section("s2", 1, 2), names), "s2");
  EXPECT_EQ(name_of(teacher("t1", 1, 2, std::nullopt), names), "T t1");
}

TEST_F(CapacitySummaryModel, SortKeysPutRowsWithoutRecordLast) {
  const Names names{{"s1", "Straße"}, {"s2", "strasse B"}};
  const Capacity a = section("s1", 10, 30), b = section("s2", 30, 30), c = section("s3", 10, 20);
  // Case folding turns "ß" into "ss", so "Straße" becomes "strasse" and sorts just before "strasse
  // B".
  EXPECT_EQ(sort_key(&a, names, "#0").folded, "strasse");
  EXPECT_LT(sort_key(&a, names, "#0"), sort_key(&b, names, "#0"));
  for (const char* column : {"#0", "figures", "state"}) {
    // A null capacity stands for a row without a record and comes after real ones in all three
    // columns.
    EXPECT_LT(sort_key(&a, names, column), sort_key(nullptr, names, column)) << column;
    EXPECT_LT(sort_key(&b, names, column), sort_key(nullptr, names, column)) << column;
  }
  // Figures: demand, then limit.
  EXPECT_LT(sort_key(&c, names, "figures"), sort_key(&a, names, "figures"));
  // Both limits are 30, so demand 10 against 30 decides. The pair above ties on demand 10 and
  // falls to the limits, 20 before 30.
  EXPECT_LT(sort_key(&a, names, "figures"), sort_key(&b, names, "figures"));
  // State: complete (b) before free; among the free ones the higher pressure (c) first.
  EXPECT_LT(sort_key(&b, names, "state"), sort_key(&c, names, "state"));
  // Pressure 10/20 = 0.5 against 10/30, about 0.33.
  EXPECT_LT(sort_key(&c, names, "state"), sort_key(&a, names, "state"));
}

TEST_F(CapacitySummaryModel, ShapesChangeOnlyWhatDiffers) {
  Shape shape;
  // set_shape updates the shape in place and returns which parts changed. Here -3 is raised to the
  // least count, 2, which the shape already has, so nothing is reported.
  ShapeChange change = set_shape(shape, false, false, -3);
  EXPECT_EQ(shape.rows, 2);
  EXPECT_FALSE(change.rows || change.flags);
  change = set_shape(shape, false, false, 12);
  EXPECT_TRUE(change.rows);
  EXPECT_FALSE(change.flags);
  EXPECT_EQ(shape.rows, 12);
  change = set_shape(shape, false, true, 12);
  EXPECT_TRUE(change.flags);
  EXPECT_FALSE(change.rows);
  change = set_shape(shape, false, true, 12);
  EXPECT_FALSE(change.rows || change.flags);
  // 0 is raised to MIN_ROWS, which still differs from 12, and the first flag turns on, so both
  // parts are reported.
  change = set_shape(shape, true, true, 0);
  EXPECT_TRUE(change.rows && change.flags);
  EXPECT_EQ(shape.rows, MIN_ROWS);
}

TEST_F(CapacitySummaryModel, ListsStandSideBySideOrAloneUnderTabs) {
  const ListPlacement all = place_lists(false, af::TEACHERS);
  ASSERT_EQ(all.boxes.size(), 3u);
  EXPECT_EQ(all.boxes[0].kind, af::SECTIONS);
  EXPECT_EQ(all.boxes[0].padx_before, 0);
  EXPECT_EQ(all.boxes[2].kind, af::ROOMS);
  EXPECT_EQ(all.boxes[2].column, 2);
  EXPECT_EQ(all.boxes[2].padx_before, 8);
  // Marks the grid columns that hold a list. Under tabs the chosen list moves to column 0 without
  // padding, whatever its place among the three, and the other two columns are reported as unused.
  EXPECT_EQ(all.used, (std::array<bool, 3>{true, true, true}));
  const ListPlacement one = place_lists(true, af::TEACHERS);
  ASSERT_EQ(one.boxes.size(), 1u);
  EXPECT_EQ(one.boxes[0].kind, af::TEACHERS);
  EXPECT_EQ(one.boxes[0].column, 0);
  EXPECT_EQ(one.boxes[0].padx_before, 0);
  EXPECT_EQ(one.used, (std::array<bool, 3>{true, false, false}));
}

TEST_F(CapacitySummaryModel, HostsFitRowsIntoTheirHeight) {
  // At scale 1 a head requesting 30 px.
  const int chrome = chrome_height(30);
  EXPECT_EQ(chrome, 78);
  EXPECT_EQ(row_height(), 22);
  struct Case {
    int height;
    int rows;
  };
  // Rounded down, also below the chrome (-24 / 22 is -2, not -1).
  const Case cases[] = {{144, 3}, {100, 1}, {78, 0}, {54, -2}, {30, -3}, {466, 17}};
  // Each count is the height less the chrome, divided by the row height: (144 - 78) / 22 = 3, and
  // (466 - 78) / 22 = 17.6 gives 17. For 30 the result is -48 / 22, rounded down to -3, where C++
  // integer division would give -2. Negative counts are allowed here; set_shape raises them to its
  // minimum.
  for (const auto& c : cases) EXPECT_EQ(rows_fitting(c.height, chrome, row_height()), c.rows) << c.height;
}

}  // namespace capacity_summary_logic_test
