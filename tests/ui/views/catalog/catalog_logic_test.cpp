// The display-free side of the catalog screens: declarations and their defaults, the default hooks
// over the school data, the roster's search, sort keys, row admission and selection keeping.
#include "ui/views/catalog/catalog_logic.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "ui/look/palette.hpp"

namespace catalog_logic_test {

using namespace ui::views::catalog;
using core::EntityType;
using core::make_ref;
namespace ts = ui::widgets::tree_sort;

TEST(CatalogModel, DeclarationsDefaultAsTheBaseScreen) {
  const Field field{"x"};
  EXPECT_EQ(field.kind, "text");
  EXPECT_EQ(field.enum_, "");
  EXPECT_EQ(field.target, "");
  EXPECT_EQ(field.span, 1);
  EXPECT_EQ(field.hint, "");
  EXPECT_EQ(field.default_, "");
  EXPECT_EQ(field, (Field{"x", "text"}));
  EXPECT_NE(field, (Field{"x", "integer"}));

  const Col col{"id", 120};
  EXPECT_FALSE(col.stretch);
  EXPECT_EQ(col.anchor, "w");

  const CatalogSettings s;
  EXPECT_EQ(s.SHEET, "");
  EXPECT_EQ(s.NAME, "");
  EXPECT_EQ(s.ICON, "database");
  EXPECT_EQ(s.FIRST, (Col{"id", 120}));
  EXPECT_TRUE(s.COLUMNS.empty());
  EXPECT_TRUE(s.FIELDS.empty());
  EXPECT_EQ(s.FORM_COLUMNS, 4);
  EXPECT_TRUE(s.MORE.empty());
  EXPECT_EQ(s.MORE_TAB_TEXT, "catalog.tab.more");
  EXPECT_FALSE(s.HAS_AVAILABILITY);
  EXPECT_FALSE(s.WEEK_ONLY);
  EXPECT_EQ(s.WEEK_TITLE, "availability.title");
  EXPECT_FALSE(s.CENTER);
  EXPECT_EQ(s.CENTER_WEIGHTS, (std::array<int, 3>{7, 4, 9}));
  EXPECT_EQ(TWO_PANE_WEIGHTS, (std::array<int, 2>{11, 9}));
  EXPECT_EQ(s.HEADING_PAD, 18);
  EXPECT_TRUE(s.WHOLE_HEADINGS.empty());
  EXPECT_FALSE(s.MULTI);
  EXPECT_TRUE(s.hidden_columns.empty());

  EXPECT_EQ(EXPORT_KIND().keys(), (std::vector<std::string>{"rooms", "teachers", "sections"}));
  EXPECT_EQ(EXPORT_KIND().at("sections"), "grade");
  EXPECT_EQ(MATRIX_VIEW().at("rooms"), "by_classroom");
  EXPECT_EQ(MATRIX_VIEW().at("teachers"), "by_teacher");
  EXPECT_FALSE(EXPORT_KIND().contains("subjects"));
  EXPECT_FALSE(MATRIX_VIEW().contains("subjects"));
  EXPECT_EQ(view_key("teachers", ".count"), "catalog.teachers.count");
}

// Common blocks: the school closed on Monday P1 (no reason), the primary level on Tuesday P2
// ("Sport").
class CatalogHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "closed": {"school": "School closed", "school_named": "School closed: {reason}",
             "level": "Level closed", "level_named": "Level closed: {reason}"},
  "catalog": {"hint": {"name": "Full name"}}
})");
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
    data.config.school_days = {"mon", "tue"};
    data.periods = {make_ref(core::Period{.id = "P1", .order = 1, .label = "", .start_time = "", .end_time = ""}),
                    make_ref(core::Period{.id = "P2", .order = 2, .label = "", .start_time = "", .end_time = ""})};
    data.availability = {
        make_ref(core::Availability{.entity_type = EntityType::SCHOOL, .entity_id = "*", .day = "mon", .period_id = "P1"}),
        make_ref(core::Availability{.entity_type = EntityType::LEVEL, .entity_id = "primary", .day = "tue",
                                    .period_id = "P2", .reason = "Sport"})};
    data.teachers = {make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN"})};
    data.sections = {make_ref(core::Section{
        .id = "1A", .level = core::Level::PRIMARY, .grade_name = "", .section = "", .homeroom_id = ""})};
  }
  void TearDown() override { core::i18n::reset_for_tests(); }

  test_support::TempDir dir;
  core::SchoolData data;
};

TEST_F(CatalogHooks, ClosedSlotsAddTheLevelOnlyForSections) {
  const Entity section = data.sections[0];
  const SlotTexts closed = closed_slots(data, "sections", section);
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed.at({"mon", "P1"}), "School closed");
  EXPECT_EQ(closed.at({"tue", "P2"}), "Level closed: Sport");

  const SlotTexts teacher = closed_slots(data, "teachers", Entity(data.teachers[0]));
  EXPECT_EQ(teacher.keys(), (std::vector<Slot>{{"mon", "P1"}}));
  // A section shown on another sheet's screen reads no level.
  EXPECT_EQ(closed_slots(data, "rooms", section).size(), 1u);
}

TEST_F(CatalogHooks, EntitiesPreviewsAndHints) {
  EXPECT_TRUE(entities(nullptr, "teachers").empty());
  EXPECT_TRUE(entities(&data, "lessons").empty());
  const std::vector<Entity> teachers = entities(&data, "teachers");
  ASSERT_EQ(teachers.size(), 1u);
  EXPECT_EQ(entity_id(teachers[0]), "T1");
  EXPECT_EQ(entity_name(teachers[0]), "Ana");
  EXPECT_EQ(entity_name(Entity(data.sections[0])), std::nullopt);

  EXPECT_EQ(preview_texts(teachers[0]), (std::pair<std::string, std::string>{"AN", ""}));
  EXPECT_EQ(preview_texts(Entity(data.sections[0])), (std::pair<std::string, std::string>{"", ""}));

  const std::string muted = ui::palette::TOKENS.text_muted;
  EXPECT_EQ(field_hint(Field{"name", "text", "", "", 1, "catalog.hint.name"}),
            (std::pair<std::string, std::string>{"Full name", muted}));
  EXPECT_EQ(field_hint(Field{"name"}), (std::pair<std::string, std::string>{"", muted}));
}

TEST(CatalogSearch, MatchesFoldedSubstringsWithoutNormalising) {
  struct Case {
    const char* search;
    std::vector<std::string> cells;
    bool found;
  };
  const Case cases[] = {
      {"", {"Ana"}, true},
      {"   \u00A0", {"Ana"}, true},        // blanks only: every row
      {" an ", {"Juana"}, true},           // blanks around the query are dropped
      {"STRASSE", {"Hauptstraße"}, true},  // full case folding: ß is ss
      {"e", {"\u00E9"}, false},            // no accent folding
      {"e", {"e\u0301"}, true},            // no normalisation either
      {"30", {"Room", "30"}, true},        // any cell
      {"a b", {"a  b"}, false},            // blanks inside stay as they are
      {"xyz", {}, false},
      // Characters that draw nothing are not searched for, in the cells or in the query.
      {"DB", {"Dorian", "D\u200bB"}, true},
      {"Oakhurst", {"Celia Oak\u00adhurst"}, true},
      {"oak\u200bhurst", {"Celia Oakhurst"}, true},
      {"DOC_B05", {"DOC_B0\u2060\u200e5"}, true},
      {"\u200b", {"Ana"}, true},  // nothing that reads: every row
      {"DC", {"D\u200bB"}, false},
      {"Wales \U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F",
       {"Wales \U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"}, false},  // Scotland's flag
  };
  for (const Case& c : cases) EXPECT_EQ(matches(fold_query(c.search), c.cells), c.found) << c.search;
}

TEST(CatalogSearch, AdmissionCountsAndKeepsTheFirstOfAnId) {
  // The id is searched too, although the first cell shows the name.
  RowAdmission by_id(fold_query("t7"));
  EXPECT_EQ(by_id.admit("T7", {"Ana"}), RowAdmission::Verdict::Admitted);
  EXPECT_EQ(by_id.admit("T8", {"Luis"}), RowAdmission::Verdict::NoMatch);

  RowAdmission all(fold_query(""));
  EXPECT_EQ(all.admit("T1", {"Ana"}), RowAdmission::Verdict::Admitted);
  EXPECT_EQ(all.admit("T1", {"Ana again"}), RowAdmission::Verdict::Duplicate);
  EXPECT_EQ(all.admit("", {"Nameless"}), RowAdmission::Verdict::EmptyId);
  EXPECT_EQ(all.shown(), 1);  // two entities share T1: one row

  EXPECT_TRUE(shows_first_hint(0, true));
  EXPECT_FALSE(shows_first_hint(0, false));
  EXPECT_FALSE(shows_first_hint(2, true));
}

// The order a stable sort by the keys gives, ascending and descending.
std::vector<std::string> catalog_sorted(const std::vector<std::pair<std::string, std::vector<std::string>>>& rows,
                                        const std::string& column, bool reverse) {
  const std::vector<Col> columns{{"capacity", 80}, {"name", 80}};
  std::vector<std::string> ids;
  std::vector<ts::TextKey> keys;
  for (const auto& [id, full] : rows) {
    ids.push_back(id);
    keys.push_back(sort_key(&full, id, column, columns));
  }
  return ts::sorted_rows(ids, keys, reverse);
}

TEST(CatalogSort, FirstColumnSortsAsTextOthersByNumber) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> rows{
      {"a", {"10", "9", "item 10"}}, {"b", {"9", "10", "item 2"}}, {"c", {"b", "", ""}},
      {"d", {"B", "10", "item 2"}},  {"e", {"x", "", "other"}}};
  EXPECT_EQ(catalog_sorted(rows, "#0", false), (std::vector<std::string>{"a", "b", "c", "d", "e"}));  // "10" < "9"; b, B tie
  EXPECT_EQ(catalog_sorted(rows, "#0", true), (std::vector<std::string>{"e", "c", "d", "b", "a"}));
  // "9" before "10", ties (b, d) in workbook order both ways, empty texts last ascending.
  EXPECT_EQ(catalog_sorted(rows, "capacity", false), (std::vector<std::string>{"a", "b", "d", "c", "e"}));
  EXPECT_EQ(catalog_sorted(rows, "capacity", true), (std::vector<std::string>{"c", "e", "b", "d", "a"}));
  EXPECT_EQ(catalog_sorted(rows, "name", false), (std::vector<std::string>{"b", "d", "a", "e", "c"}));  // item 2 < item 10

  // A row without texts sorts by its id in the first column and as empty elsewhere.
  const std::vector<Col> columns{{"capacity", 80}};
  EXPECT_EQ(sort_key(nullptr, "Zed", "#0", columns).folded, "zed");
  EXPECT_EQ(sort_key(nullptr, "Zed", "capacity", columns).rank, 2);
  const std::vector<std::string> short_row{"Ana"};
  EXPECT_EQ(sort_key(&short_row, "T1", "capacity", columns).rank, 2);

  // Characters that draw nothing do not sort: DOC_B0\u200b5 is DOC_B05, after DOC_B01.
  const std::vector<std::pair<std::string, std::vector<std::string>>> ids{
      {"DOC_B0\u200b5", {"Oak\u00adhurst", "", "DOC_B0\u200b5"}},
      {"DOC_B01", {"Oakland", "", "DOC_B01"}},
      {"DOC_B02", {"\u200eOak", "", "DOC_B02"}}};
  EXPECT_EQ(catalog_sorted(ids, "name", false), (std::vector<std::string>{"DOC_B01", "DOC_B02", "DOC_B0\u200b5"}));
  EXPECT_EQ(catalog_sorted(ids, "#0", false), (std::vector<std::string>{"DOC_B02", "DOC_B0\u200b5", "DOC_B01"}));
}

TEST(CatalogFill, SelectionKeptAcrossARefill) {
  const std::set<std::string> held{"a", "b", "d"};
  const auto holds = [&](const std::string& id) { return held.contains(id); };
  // Several remembered rows still there: exactly those, not scrolled to.
  EXPECT_EQ(restore_selection({"a", "b", "c"}, "a", holds), (SelectionRestore{{"a", "b"}, false}));
  // Only one of them left: the selected entity's row alone, scrolled to.
  EXPECT_EQ(restore_selection({"a", "c"}, "d", holds), (SelectionRestore{{"d"}, true}));
  EXPECT_EQ(restore_selection({}, "b", holds), (SelectionRestore{{"b"}, true}));
  // The selected entity filtered out, or nothing selected: no selection.
  EXPECT_EQ(restore_selection({}, "c", holds), SelectionRestore{});
  EXPECT_EQ(restore_selection({}, std::nullopt, holds), SelectionRestore{});
}

TEST(CatalogFocus, FocusKeptWhileShown) {
  struct Case {
    std::optional<std::string> focus;
    std::vector<std::string> visible;
    std::optional<std::string> list;
    Focus expected;
  };
  const Case cases[] = {
      {"A", {"A", "B"}, "A", {"A", false}},
      {"A", {"A", "B"}, "B", {"A", true}},
      {"A", {"A", "B"}, std::nullopt, {"A", true}},
      {"C", {"A", "B"}, "A", {std::nullopt, false}},  // filtered out or gone
      {std::nullopt, {"A"}, "A", {std::nullopt, false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keep_focus(c.focus, c.visible, c.list), c.expected) << c.focus.value_or("-") << c.list.value_or("-");
}

}  // namespace catalog_logic_test
