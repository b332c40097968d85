/*
 * Turns cell texts into keys that compare numbers by value, orders rows by those keys, and handles
 * the heading arrow and the saved sort state. A text is first brought to the form in which it
 * reads, then its numbers are collected and its letters case-folded. Sorting works on ready-made
 * keys, so no text is parsed during comparisons. The functions share no state.
 */
#include "ui/widgets/sort_key.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "core/base/text.hpp"

namespace ui::widgets::tree_sort {

namespace {

bool digit_at(const std::u32string& s, std::size_t i) { return i < s.size() && core::text::is_decimal_digit(s[i]); }

double to_double(const std::string& ascii) {
  double value = 0.0;
  auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // On this error from_chars leaves the value untouched, so the result has to be chosen here.
  if (ec == std::errc::result_out_of_range) {
    // More digits than a double holds: a whole part of zeros underflows to 0, any other overflows.
    const bool negative = ascii[0] == '-';
    // Without a point, find gives npos and the whole text is taken.
    const std::string whole = ascii.substr(0, ascii.find('.'));
    if (whole.find_first_not_of("-0") == std::string::npos) return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  // numbers_in passes only an optional minus, ASCII digits and at most one point between digits,
  // so this marks a broken caller rather than odd user text.
  if (ec != std::errc() || end != ascii.data() + ascii.size()) throw std::logic_error("bad number text " + ascii);
  return value;
}

bool truthy(const nlohmann::ordered_json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  // is_number_integer is true for unsigned values too, so they are tested first and read in their
  // own type.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() != 0;
  if (v.is_number_integer()) return v.get<std::int64_t>() != 0;
  if (v.is_number_float()) return v.get<double>() != 0.0;
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  if (v.is_array() || v.is_object()) return !v.empty();
  return true;
}

bool ends_with_arrow(const std::u32string& text) {
  for (std::string_view arrow : {UP, DOWN}) {
    const std::u32string a = core::text::decode(arrow);
    if (text.size() >= a.size() && text.compare(text.size() - a.size(), a.size(), a) == 0) return true;
  }
  return false;
}

}  // namespace

std::vector<double> numbers_in(std::string_view text) {
  const std::u32string s = core::text::decode(text);
  std::vector<double> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::string ascii;
    std::size_t j = i;
    if (s[j] == U'-' && digit_at(s, j + 1)) {
      ascii += '-';
      ++j;
    }
    if (!digit_at(s, j)) {
      ++i;
      continue;
    }
    while (digit_at(s, j)) ascii += static_cast<char>('0' + core::text::digit_value(s[j++]));
    // A separator counts only before a digit, and once per number: "3." gives 3, and "1.234,5"
    // gives 1.234 and then 5.
    if (j < s.size() && (s[j] == U'.' || s[j] == U',') && digit_at(s, j + 1)) {
      ascii += '.';
      ++j;
      while (digit_at(s, j)) ascii += static_cast<char>('0' + core::text::digit_value(s[j++]));
    }
    out.push_back(to_double(ascii));
    i = j;
  }
  return out;
}

TextKey text_key(std::string_view shown) {
  // Sorted as it reads: "DOC_B0\u200b5" holds the number 5, not 0 and 5.
  const std::string read = core::text::as_read(shown);
  const std::string_view text = read;
  TextKey key;
  key.numbers = numbers_in(text);
  key.folded = text.empty() ? std::string() : core::text::casefold(text);
  // Rank is compared first, then numbers, then folded text: "Room 9" sorts before "Room 12" since
  // 9 < 12, and both come before "Room".
  key.rank = !key.numbers.empty() ? 0 : text.empty() ? 2 : 1;
  if (key.rank == 2) key.folded.clear();
  return key;
}

std::string plain(std::string_view heading) {
  const std::u32string text = core::text::decode(heading);
  if (!ends_with_arrow(text)) return std::string(heading);
  // Both arrows are two code points long, so cutting two from the decoded text fits either.
  return core::text::encode(std::u32string_view(text).substr(0, text.size() - 2));
}

std::string decorated(std::string_view heading, bool sorted_by_this, bool descending) {
  std::string base = plain(heading);
  if (sorted_by_this) base += descending ? DOWN : UP;
  return base;
}

void SortState::toggle(const std::string& clicked) {
  if (column && *column == clicked) {
    reverse = !reverse;
  } else {
    column = clicked;
    reverse = false;
  }
}

SortState parse_saved(const nlohmann::ordered_json* entry) {
  SortState state;
  if (!entry || !entry->is_array() || entry->size() != 2) return state;
  if (!(*entry)[0].is_string()) return state;
  state.column = (*entry)[0].get<std::string>();
  // A non-empty text counts as true, whatever it says: ["name", "no"] reads as descending.
  state.reverse = truthy((*entry)[1]);
  return state;
}

// An unsorted state is written with null as its column; parse_saved reads that back as unsorted
// and drops the direction.
nlohmann::ordered_json saved_form(const SortState& state) {
  return nlohmann::ordered_json::array({state.column ? nlohmann::ordered_json(*state.column) : nlohmann::ordered_json(),
                                        state.reverse});
}

std::vector<std::string> sorted_rows(const std::vector<std::string>& rows, const std::vector<TextKey>& keys,
                                     bool reverse) {
  if (rows.size() != keys.size()) throw std::invalid_argument("one key per row");
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Indexes are sorted so that rows and keys stay paired. Descending swaps the operands instead of
  // reversing the result: rows a, b, c with keys 2, 1, 2 give a, c, b, while a reversed ascending
  // order would give c, a, b.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return reverse ? keys[b] < keys[a] : keys[a] < keys[b];
  });
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (std::size_t i : order) out.push_back(rows[i]);
  return out;
}

}  // namespace ui::widgets::tree_sort
