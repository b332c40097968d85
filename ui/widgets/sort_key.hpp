#pragma once
// Display-free parts of sortable list columns: the number-aware key of a cell text, the heading
// arrows, the sort state saved in the settings and the stable ordering of rows.
#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ui::widgets::tree_sort {

// Suffixes of the heading the list is sorted by: a space and a black triangle, two code points.
inline constexpr std::string_view UP = " \u25B2";
inline constexpr std::string_view DOWN = " \u25BC";

// The numbers in a text, left to right: an optional "-", decimal digits of any script, and
// optionally "." or "," with more digits ("3,5 h" gives 3.5, "2024-05-01" gives 2024, -5, -1).
std::vector<double> numbers_in(std::string_view text);

// The number-aware sort key of a cell text as it reads (text::as_read): texts with numbers first, ordered by their numbers
// (a shorter list that begins a longer one first), then by the case-folded text; then texts
// without numbers by their case-folded text, code point by code point; empty texts last.
struct TextKey {
  int rank = 2;  // 0: has numbers, 1: no numbers, 2: empty
  std::vector<double> numbers;
  std::string folded;
  std::partial_ordering operator<=>(const TextKey&) const = default;
  bool operator==(const TextKey&) const = default;
};
TextKey text_key(std::string_view text);

// The heading text without a trailing UP or DOWN.
std::string plain(std::string_view heading);
// The heading text with the arrow of its state: DOWN or UP when the list is sorted by this column
// (descending or not), none otherwise; an arrow it already carries is replaced.
std::string decorated(std::string_view heading, bool sorted_by_this, bool descending);

// The sort state of one list: the column it is sorted by (none: unsorted) and the direction.
struct SortState {
  std::optional<std::string> column;
  bool reverse = false;
  bool operator==(const SortState&) const = default;
  // A click on a heading: the same column flips the direction, another one sorts ascending.
  void toggle(const std::string& clicked);
};

// Where the sort state of a list is kept between sessions, by the list's name: `load` gives the
// state kept for a name (unsorted when none), `save` keeps a new one. The owner of the list gives it
// (the program keeps the states in its settings).
struct SortStore {
  std::function<SortState(const std::string& name)> load;
  std::function<void(const std::string& name, const SortState& state)> save;
};

// The state stored under a list's name in the setting "list_sort": a list of exactly two elements,
// [column, descending]. Anything else, or a column that is not a text, reads as unsorted; the
// direction is the truth value of the second element (false, null, 0, "", [] and {} are false).
SortState parse_saved(const nlohmann::ordered_json* entry);
// The stored form [column, descending] of a sorted state.
nlohmann::ordered_json saved_form(const SortState& state);

// The rows' order sorted by their keys (computed once per row), stable in both directions: rows
// with equal keys keep their relative order also when descending.
std::vector<std::string> sorted_rows(const std::vector<std::string>& rows, const std::vector<TextKey>& keys,
                                     bool reverse);

}  // namespace ui::widgets::tree_sort
