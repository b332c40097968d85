#pragma once
// The shelf of unplaced blocks without its widgets: the items it shows, their cause texts, the
// filters and the search, the filter choices and the layout of its chips. Display-free.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/school/models.hpp"
#include "core/solver/solver.hpp"
#include "core/solver/timetable_view.hpp"
#include "ui/widgets/choice_logic.hpp"

namespace ui::matrix::shelf_logic {

inline constexpr std::string_view ALL = "*";  // the filter value that lets every item through
inline constexpr int CHIP_WIDTH = 190;        // requested chip width, design pixels
inline constexpr std::size_t MAX_FILTER_CHARS = 16;
// The count the shelf's header keeps room for in its title, whatever it holds.
inline constexpr std::size_t WIDEST_COUNT = 9999;
inline constexpr std::size_t MAX_CHIPS = 60;

// One unplaced block as the shelf shows it.
struct ShelfItem {
  std::string block_id;
  std::string section_id;
  std::string subject_id;
  std::string subject_name;
  std::optional<std::string> color;
  std::string teacher_id;
  std::string teacher_name;
  std::string teacher_abbreviation;
  std::int64_t duration;
  std::int64_t targets = 0;
  std::vector<core::solver::Cause> causes{};
  std::string section_label{};
  bool operator==(const ShelfItem&) const = default;
};

// One item per entry whose block, lesson and subject are known, in entry order. A lesson without a
// known teacher (none, "*" or an unknown id) gives an item of teacher id "" whose name and
// abbreviation read "matrix.shelf.no_teacher".
std::vector<ShelfItem> shelf_items(const core::SchoolData& data,
                                   const std::vector<core::timetable_view::ShelfEntry>& entries);

// The chip's tooltip: one line per cause, then in how many slots the block could go now.
std::string cause_text(const ShelfItem& item);

// The section label, or the section id when the label is empty.
std::string section_text(const ShelfItem& item);

// The three filter values (ALL or an id) and the search text as typed.
struct Filters {
  std::string grade = std::string(ALL);
  std::string subject = std::string(ALL);
  std::string teacher = std::string(ALL);
  std::string search{};
};

// The items that pass the filters and whose section id, section label, subject and teacher names
// hold the trimmed search text, all compared case-folded; in held order.
std::vector<ShelfItem> visible_items(const std::vector<ShelfItem>& items, const Filters& filters);

// The choices of the three filters without their ALL entry: classes by (id, label), subjects and
// teachers by name (equal names in the order first met), each pair once.
struct FilterOptions {
  widgets::ChoiceOptions grades;
  widgets::ChoiceOptions subjects;
  widgets::ChoiceOptions teachers;
};
FilterOptions filter_options(const std::vector<ShelfItem>& items);

// The pixels a filter box keeps for its text, as `measure` gives them: its widest label, at most
// MAX_FILTER_CHARS times the width of "0" (a longer class, subject or teacher is cut with an
// ellipsis), but never less than its first label, the "every …" entry the filter shows at first,
// which always reads whole.
int filter_room(const widgets::ChoiceOptions& options, const std::function<int(std::string_view)>& measure);

// The pixels a filter box keeps whatever the shelf lists: as filter_room gives them for a label of
// more than MAX_FILTER_CHARS characters beside `first`, its "every …" entry. The filters keep their
// widths, and so their places, from an empty shelf to a full one.
int widest_filter_room(std::string_view first, const std::function<int(std::string_view)>& measure);

// The chip's two lines.
std::string chip_title(const ShelfItem& item);
std::string chip_detail(const ShelfItem& item);

// What the chip strip shows: a message (no visible items), or up to MAX_CHIPS chips filling each
// column from top to bottom, and a note counting the visible items beyond them.
struct ChipCell {
  std::size_t item;  // index among the visible items
  int row;
  int column;
  bool operator==(const ChipCell&) const = default;
};
struct RenderPlan {
  std::optional<std::string> message_key{};
  std::vector<ChipCell> chips{};
  std::size_t hidden = 0;  // visible items without a chip; the note shows when above 0
  int note_column = 0;     // the note's column, spanning every row
};
// What the items given to the shelf stand for, which chooses its message when none shows.
enum class Held {
  UNPLACED,  // the unplaced blocks of a school with blocks to place: none means every block is placed
  UNKNOWN,   // a project is open but its unplaced blocks cannot be listed (the workbook's errors)
  NOTHING,   // there is no block to place: no file, or a school without lessons or periods yet
};
// The shelf's title: how many blocks it holds, a dash while they cannot be listed.
std::string title(std::size_t held, Held what);
// `rows` below 1 counts as 1.
RenderPlan render_plan(std::size_t held, std::size_t visible, Held what, int rows);

// The number of chip rows actually used for a requested count.
int clamp_rows(int rows);

// Horizontal scroll units for a wheel delta: up (positive) towards the start, a notch per 120.
int wheel_steps(int delta);

}  // namespace ui::matrix::shelf_logic
