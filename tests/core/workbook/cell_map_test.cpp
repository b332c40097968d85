/*
 * Checks a map from column keys to cell values that keeps insertion order and shares its storage
 * between copies until one of them changes. Tables of awkward values are put in and read back
 * through iteration, at() and find(), with doubles compared by their bits. Further tests cover
 * texts viewed in place, replacing and erasing, filling a reserved map, and equality. The same
 * checks run for field values, raw workbook values and, in the round trip, plain strings.
 */
#include "core/workbook/cell_map.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/school/models.hpp"

namespace cell_map_test {

using core::CellMap;
using core::ColumnKey;
using core::Date;
using core::FieldValue;
namespace xlsx = core::xlsx;

using namespace std::string_literals;
using namespace std::string_view_literals;

// Ordinary comparison will not do here: -0.0 == 0.0 is true and a NaN is unequal even to itself.
// Copying the bytes gives the exact pattern without breaking aliasing rules.
std::uint64_t bits(double d) {
  std::uint64_t out = 0;
  std::memcpy(&out, &d, sizeof d);
  return out;
}

// Equal as values, and doubles equal bit for bit (so that -0.0 and NaN payloads count).
void expect_exact(const std::string& got, const std::string& want, const std::string& what) {
  // Plain strings have no index(), so they need this overload beside the one for variants.
  EXPECT_EQ(got, want) << what;
}
template <class V>
void expect_exact(const V& got, const V& want, const std::string& what) {
  // The kinds must agree first, since std::get<double> would throw on another alternative. A
  // failure here leaves this helper only; the caller goes on.
  ASSERT_EQ(got.index(), want.index()) << what;
  if (const auto* d = std::get_if<double>(&want)) EXPECT_EQ(bits(std::get<double>(got)), bits(*d)) << what;
  else EXPECT_EQ(got, want) << what;
}

// The s suffix keeps zero bytes inside a text, which a plain literal would cut off. The texts also
// include bytes that are not UTF-8, and the first date has a month 13 and a day -1, so the map
// must store values without checking or tidying them.
const std::vector<std::pair<std::string, FieldValue>>& field_cases() {
  static const std::vector<std::pair<std::string, FieldValue>> cases = {
      {"absent", FieldValue{}},
      {"true", true},
      {"false", false},
      {"int_min", std::numeric_limits<std::int64_t>::min()},
      {"int_max", std::numeric_limits<std::int64_t>::max()},
      {"minus_zero", -0.0},
      {"denormal", std::numeric_limits<double>::denorm_min()},
      {"nan", std::numeric_limits<double>::quiet_NaN()},
      {"empty_text", std::string()},
      {"nul_text", "a\0b\0"s},
      {"long_text", std::string(300, 'x') + "\xff\xfe"},
      {"empty_list", std::vector<std::string>{}},
      {"list", std::vector<std::string>{"", "a\0b"s, std::string(70, 'y'), ""}},
      {"date", Date{-4712, 13, -1}},
      {"date2", Date{2026, 12, 17}},
  };
  return cases;
}

const std::vector<std::pair<std::string, xlsx::Value>>& stored_cases() {
  static const std::vector<std::pair<std::string, xlsx::Value>> cases = {
      {"empty", xlsx::Value{}},
      {"text", "Ana\0Pérez"s},
      {"blank_text", std::string()},
      {"integer", std::int64_t{-7}},
      {"double", 0.1 + 0.2},
      {"flag", true},
      {"datetime", xlsx::DateTime{1900, 2, 29, 23, 59, 59, 999999}},
      {"time", xlsx::Time{0, 0, 0, 1}},
      {"duration", xlsx::Duration{-5'000'000'000'000}},
      {"error", xlsx::ErrorValue{"#DIV/0!"}},
      {"empty_error", xlsx::ErrorValue{""}},
  };
  return cases;
}

// Needs distinct keys, because insert returns false for one already present, and different first
// and last values, because the copy is changed by giving the first key the last value.
template <class V>
void expect_round_trip(const std::vector<std::pair<std::string, V>>& cases) {
  CellMap<V> map;
  for (const auto& [key, value] : cases) EXPECT_TRUE(map.insert(key, value)) << key;
  // The loop below indexes the cases by position, so the sizes have to match first.
  ASSERT_EQ(map.size(), cases.size());
  std::size_t i = 0;
  for (const auto& [key, value] : map) {
    EXPECT_EQ(key.str(), cases[i].first);
    expect_exact(value, cases[i].second, cases[i].first + " (iterated)");
    ++i;
  }
  for (const auto& [key, value] : cases) {
    expect_exact(map.at(key), value, key + " (at)");
    const std::optional<V> found = map.find(key);
    ASSERT_TRUE(found) << key;
    expect_exact(*found, value, key + " (find)");
  }
  // A copy that changes keeps the original as it was, and both still read back exactly.
  CellMap<V> copy = map;
  // Copying alone duplicates nothing; the first write to the copy gives it storage of its own.
  EXPECT_TRUE(copy.shares_with(map));
  copy.insert_or_assign(cases.front().first, cases.back().second);
  EXPECT_FALSE(copy.shares_with(map));
  expect_exact(map.at(cases.front().first), cases.front().second, "original after the copy changed");
  expect_exact(copy.at(cases.front().first), cases.back().second, "changed copy");
  for (std::size_t k = 1; k < cases.size(); ++k) expect_exact(copy.at(cases[k].first), cases[k].second, cases[k].first);
}

TEST(CellMap, EveryKindOfValueReadsBackExactly) {
  expect_round_trip(field_cases());
  expect_round_trip(stored_cases());
  // The type is spelled out because the template cannot deduce it from a braced list.
  expect_round_trip(std::vector<std::pair<std::string, std::string>>{{"a", ""}, {"b", "range"}, {"c", "x\0y"s}});
}

TEST(CellMap, TellsAnEmptyValueFromAnAbsentKey) {
  CellMap<FieldValue> map;
  EXPECT_FALSE(map.find("k"));
  EXPECT_TRUE(map.empty());
  map.insert("k", FieldValue{});
  map.insert("t", std::string());
  ASSERT_TRUE(map.find("k"));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(*map.find("k")));
  // The index is that of the variant's alternative, and 0 is the "no value" kind. A key holding it
  // is present all the same.
  EXPECT_EQ(map.index_at(0), 0u);
  EXPECT_EQ(map.at("t"), FieldValue{std::string()});
  EXPECT_FALSE(map.contains("missing"));
  EXPECT_FALSE(map.find("missing"));
  // at() throws for a missing key where find() returns an empty optional.
  EXPECT_THROW(static_cast<void>(map.at("missing")), std::out_of_range);
  // A key is found by its text too, not only by the key object it was inserted with.
  const std::string text = "t";
  EXPECT_TRUE(map.contains(std::string_view(text)));
}

// Texts are read where the map holds them, whichever alternative holds a text in the value type;
// anything else, a list of texts and an error value included, is no text.
TEST(CellMap, HandsOutTextsWithoutCopies) {
  CellMap<FieldValue> values{{ColumnKey("name"), FieldValue{"Ana \0 M"s}},
                             {ColumnKey("empty"), FieldValue{""s}},
                             {ColumnKey("count"), FieldValue{std::int64_t{4}}},
                             {ColumnKey("list"), FieldValue{std::vector<std::string>{"a"}}},
                             {ColumnKey("none"), FieldValue{}}};
  // The view covers all 7 characters, the zero byte in the middle included.
  EXPECT_EQ(values.find_text("name"), std::optional<std::string_view>("Ana \0 M"sv));
  EXPECT_EQ(values.find_text("empty"), std::optional<std::string_view>(""sv));
  for (const char* key : {"count", "list", "none", "absent"}) EXPECT_FALSE(values.find_text(key)) << key;
  EXPECT_EQ(values.text_at(0), std::optional<std::string_view>("Ana \0 M"sv));
  // Place 2 holds the integer under "count", so there is a value there but no text.
  EXPECT_FALSE(values.text_at(2));

  CellMap<xlsx::Value> raw{{ColumnKey("text"), xlsx::Value{"x"s}},
                           {ColumnKey("error"), xlsx::Value{xlsx::ErrorValue{"#N/A"}}},
                           {ColumnKey("flag"), xlsx::Value{true}}};
  EXPECT_EQ(raw.find_text("text"), std::optional<std::string_view>("x"sv));
  // An error value carries characters of its own, yet it must not be taken for a text.
  EXPECT_FALSE(raw.find_text("error"));
  EXPECT_FALSE(raw.find_text("flag"));
  // A copy holds the same bytes; a change of it leaves the original's text as it was.
  CellMap<xlsx::Value> copy = raw;
  copy.insert_or_assign(ColumnKey("text"), xlsx::Value{"changed"s});
  EXPECT_EQ(raw.find_text("text"), std::optional<std::string_view>("x"sv));
  EXPECT_EQ(copy.find_text("text"), std::optional<std::string_view>("changed"sv));
}

TEST(CellMap, InsertsReplacesAndErasesInOrder) {
  CellMap<xlsx::Value> map;
  EXPECT_TRUE(map.insert("id", "L1"s));
  EXPECT_TRUE(map.insert("notes", std::string(40, 'n')));
  EXPECT_TRUE(map.insert("periods", std::int64_t{3}));
  EXPECT_FALSE(map.insert("id", "other"s));  // an existing key is left alone
  EXPECT_EQ(map.at("id"), xlsx::Value{"L1"s});
  EXPECT_TRUE(map.insert_or_assign("room", "R1"s));
  // Replacing texts again and again, longer and shorter, leaves every other entry as it was.
  for (int n = 0; n < 200; ++n) {
    // The length jumps between 0 and 96 and the letter changes with each round, so the new text is
    // sometimes longer and sometimes shorter than the one it replaces.
    const std::string notes(static_cast<std::size_t>(n * 7 % 97), static_cast<char>('a' + n % 26));
    EXPECT_FALSE(map.insert_or_assign("notes", notes));
    if (n % 3 == 0) map.insert_or_assign("periods", std::int64_t{n});
  }
  // The last round is n = 199: 1393 % 97 = 35 characters, each 'a' + 17 = 'r'. The last multiple
  // of 3 is 198, which is what "periods" keeps.
  EXPECT_EQ(map.at("notes"), xlsx::Value{std::string(199 * 7 % 97, static_cast<char>('a' + 199 % 26))});
  EXPECT_EQ(map.at("periods"), xlsx::Value{std::int64_t{198}});
  EXPECT_EQ(map.at("id"), xlsx::Value{"L1"s});
  EXPECT_EQ(map.at("room"), xlsx::Value{"R1"s});
  // Replacing a value leaves its key in place, so the order is still that of the first insertions.
  EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "notes", "periods", "room"}));

  EXPECT_TRUE(map.erase("notes"));
  EXPECT_FALSE(map.erase("notes"));
  EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "periods", "room"}));
  EXPECT_EQ(map.at("room"), xlsx::Value{"R1"s});
  EXPECT_EQ(map.at("periods"), xlsx::Value{std::int64_t{198}});
  map.insert("notes", "back"s);  // an erased key comes back at the end
  EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "periods", "room", "notes"}));
  EXPECT_EQ(map.at("notes"), xlsx::Value{"back"s});
}

TEST(CellMap, AReservedMapFilledByAppendingHoldsItsEntries) {
  std::vector<FieldValue> values = {std::string(20, 'a'), std::int64_t{5}, std::vector<std::string>{"x", "yz"},
                                    Date{2027, 1, 2}, FieldValue{}};
  std::size_t bytes = 0;
  // Adds up the room each value needs for its text, so that entries and text bytes can both be
  // reserved before filling.
  for (const FieldValue& v : values) bytes += CellMap<FieldValue>::text_bytes(v);
  CellMap<FieldValue> map;
  map.reserve(values.size(), bytes);
  const std::vector<std::string> keys = {"a", "b", "c", "d", "e"};
  for (std::size_t i = 0; i < keys.size(); ++i) map.push_back(keys[i], values[i]);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(map.key_at(i).str(), keys[i]);
    EXPECT_EQ(map.value_at(i), values[i]);
    // place() gives the position of a key, here the order in which it was appended.
    EXPECT_EQ(map.place(keys[i]), i);
  }
  // Growing past the reserved room keeps what was there.
  map.insert("f", std::string(100, 'f'));
  EXPECT_EQ(map.at("a"), values[0]);
  EXPECT_EQ(map.at("c"), values[2]);
  EXPECT_EQ(map.at("f"), FieldValue{std::string(100, 'f')});
}

TEST(CellMap, ComparesByContent) {
  const CellMap<FieldValue> a{{"id", "T1"}, {"hours", std::int64_t{4}}, {"list", std::vector<std::string>{"a", "b"}}};
  CellMap<FieldValue> b;
  // Equality has to look at the live contents, since b got its "T1" by a different route than a.
  b.insert("id", std::string(50, 'z'));  // leaves replaced bytes behind in b's texts
  b.insert_or_assign("id", "T1"s);
  b.insert("hours", std::int64_t{4});
  b.insert("list", std::vector<std::string>{"a", "b"});
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, CellMap<FieldValue>(core::OrderedMap<std::string, FieldValue>{
                   {"id", "T1"}, {"hours", std::int64_t{4}}, {"list", std::vector<std::string>{"a", "b"}}}));

  // Each change is made to a fresh copy of a and compared from both sides, so inequality has to be
  // symmetric.
  const auto differs = [&](const char* what, auto change) {
    CellMap<FieldValue> c = a;
    change(c);
    EXPECT_NE(a, c) << what;
    EXPECT_NE(c, a) << what;
  };
  differs("a value", [](auto& c) { c.insert_or_assign("hours", std::int64_t{5}); });
  // The integer 4 and the double 4.0 are equal as numbers but differ in kind, and the kind counts.
  differs("a kind", [](auto& c) { c.insert_or_assign("hours", 4.0); });
  // {"a", "b"} and {"ab"} have the same letters in a row, so the lengths of the items must be
  // compared too.
  differs("a list", [](auto& c) { c.insert_or_assign("list", std::vector<std::string>{"ab"}); });
  differs("a key", [](auto& c) {
    c.erase("hours");
    c.insert("other", std::int64_t{4});
  });
  // Erasing and inserting again moves "id" to the end; the same entries in another order are not
  // equal.
  differs("the order", [](auto& c) {
    c.erase("id");
    c.insert("id", "T1"s);
  });
  // A key with an absent value is still an entry and makes the map larger.
  differs("the size", [](auto& c) { c.insert("more", FieldValue{}); });
  EXPECT_NE(a, CellMap<FieldValue>());
}

}  // namespace cell_map_test
