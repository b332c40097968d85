// Number-aware sort keys, heading arrows, the saved sort state and stable row order (no display).
#include <gtest/gtest.h>

#include <cmath>

#include "ui/widgets/sort_key.hpp"

namespace sort_key_test {

using namespace ui::widgets::tree_sort;
using Json = nlohmann::ordered_json;

TEST(SortKey, NumbersInTextsAnyScriptCommaOrPoint) {
  struct Case {
    const char* text;
    std::vector<double> numbers;
  };
  const Case cases[] = {
      {"Room 12", {12.0}},
      {"3,5 h", {3.5}},
      {"1.234,5", {1.234, 5.0}},
      {"10:30", {10.0, 30.0}},
      {"2024-05-01", {2024.0, -5.0, -1.0}},  // a hyphen before digits reads as a minus sign
      {"3.", {3.0}},
      {"-x 4-", {4.0}},
      {"Aula \u0663\u066b\u0665 / \u0967\u0968", {3.0, 5.0, 12.0}},  // Arabic-Indic and Devanagari digits; U+066B separates nothing
      {"\u0663.\u0665", {3.5}},
      {"no digits", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(numbers_in(c.text), c.numbers) << c.text;
  EXPECT_TRUE(std::isinf(numbers_in(std::string(400, '9'))[0]));
}

TEST(SortKey, TextKeysOrderRoomsNaturallyAndEmptyCellsLast) {
  const std::vector<std::string> rows = {"Room 10", "Lab", "", "room 10", "lab B", "Room 2"};
  std::vector<TextKey> keys;
  for (const auto& r : rows) keys.push_back(text_key(r));
  EXPECT_EQ(sorted_rows(rows, keys, false),
            (std::vector<std::string>{"Room 2", "Room 10", "room 10", "Lab", "lab B", ""}));
  // Descending is not the ascending order reversed: equal keys keep their order.
  EXPECT_EQ(sorted_rows(rows, keys, true),
            (std::vector<std::string>{"", "lab B", "Lab", "Room 10", "room 10", "Room 2"}));

  struct Less {
    const char* a;
    const char* b;
  };
  const Less less[] = {
      {"Grade 1", "Grade 1-2"},  // a list of numbers that begins a longer one
      {"10a", "10B"},            // equal numbers: the folded texts
      {"1,5", "1.5"},            // equal numbers, "," before "." by code point
      {"Straße 2", "STRASSE 3"},
      {"apple", "Banana"},
      {"Zeta 9", "alpha"},       // texts with numbers first
  };
  for (const auto& c : less) EXPECT_LT(text_key(c.a), text_key(c.b)) << c.a << " < " << c.b;
  EXPECT_EQ(text_key("Straße"), text_key("STRASSE"));
  // As the text reads: what draws nothing holds no number and no letter.
  EXPECT_EQ(text_key("DOC_B0\u200b5"), text_key("DOC_B05"));
  EXPECT_LT(text_key("DOC_B01"), text_key("DOC_B0\u200b5"));
  EXPECT_EQ(text_key("Oak\u00adhurst"), text_key("Oakhurst"));
  EXPECT_EQ(text_key("\u200b").rank, 2);
  EXPECT_EQ(text_key(""), (TextKey{2, {}, ""}));
}

TEST(SortKey, HeadingArrowsComeAndGo) {
  EXPECT_EQ(plain("Name ▲"), "Name");
  EXPECT_EQ(plain("Name ▼"), "Name");
  EXPECT_EQ(plain("Name"), "Name");
  EXPECT_EQ(plain("▲"), "▲");
  EXPECT_EQ(decorated("Name", true, false), "Name ▲");
  EXPECT_EQ(decorated("Name ▲", true, true), "Name ▼");
  EXPECT_EQ(decorated("Name ▼", false, false), "Name");
  EXPECT_EQ(decorated(decorated("Año", true, false), true, false), "Año ▲");
}

TEST(SortKey, SavedStatesAndClicks) {
  struct Case {
    Json entry;
    std::optional<std::string> column;
    bool reverse;
  };
  const Case cases[] = {
      {Json::array({"capacity", true}), "capacity", true},
      {Json::array({"#0", false}), "#0", false},
      {Json::array({"name", 0}), "name", false},
      {Json::array({"name", ""}), "name", false},
      {Json::array({"name", Json::array()}), "name", false},
      {Json::array({"name", "yes"}), "name", true},
      {Json::array({"name", 2.5}), "name", true},
      {Json::array({nullptr, true}), std::nullopt, false},
      {Json::array({5, true}), std::nullopt, false},
      {Json::array({"name", true, 1}), std::nullopt, false},
      {Json("name"), std::nullopt, false},
      {Json::object(), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SortState s = parse_saved(&c.entry);
    EXPECT_EQ(s.column, c.column) << c.entry.dump();
    EXPECT_EQ(s.reverse, c.reverse) << c.entry.dump();
  }
  EXPECT_EQ(parse_saved(nullptr), SortState{});

  SortState s;
  s.toggle("name");
  EXPECT_EQ(s, (SortState{"name", false}));
  s.toggle("name");
  EXPECT_EQ(s, (SortState{"name", true}));
  s.toggle("name");
  EXPECT_EQ(s, (SortState{"name", false}));
  s.toggle("capacity");
  EXPECT_EQ(s, (SortState{"capacity", false}));
  EXPECT_EQ(saved_form(s), Json::array({"capacity", false}));
}

}  // namespace sort_key_test
