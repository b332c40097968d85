#pragma once
// What the inspector beside the timetable grid shows for the selected block: the captions and
// values of its rows, the soft-rule notes with their colour role, and the texts and states of its
// pin and unassign buttons, all rebuilt from the chip record and the project on every call.
// Display-free; ui/matrix/inspector is the panel that shows it.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/project/project.hpp"
#include "core/school/models.hpp"
#include "core/solver/timetable_view.hpp"
#include "ui/matrix/view_logic.hpp"

namespace ui::matrix::inspector_logic {

inline constexpr int WIDTH = 260;        // design pixels
inline constexpr int WRAP = WIDTH - 28;  // design pixels at which values and notes wrap
// The keys of the panel's rows, in display order.
inline constexpr std::array<std::string_view, 7> FIELDS{"subject", "section", "teacher", "room",
                                                        "time",    "block",   "state"};

// The shown block's day key and the start and end times ("HH:MM") of its first and last period.
struct Where {
  std::string day;
  std::string start;
  std::string end;
  bool operator==(const Where&) const = default;
};

struct Row {
  std::string key;
  std::string caption;
  std::string value;
  bool operator==(const Row&) const = default;
};

struct Button {
  std::string text;
  bool enabled = false;
  bool operator==(const Button&) const = default;
};

// The whole panel. An empty panel shows only `empty_text`.
struct Content {
  bool empty = true;
  std::string empty_text;
  std::vector<Row> rows{};  // one per key of FIELDS, in that order
  std::string notes{};
  std::string notes_color{};  // a colour role of the palette: "warning" with notes, else "success"
  Button pin{};
  Button unassign{};
};

// One text line per soft-rule note, in the notes' order: "_key" parameters arrive translated under
// their name without that ending, a "section" parameter as the section's label (its id when no
// section has it), and the "count" parameter only as the plural count (1 without one).
std::vector<std::string> note_lines(const core::SchoolData* data, const std::vector<core::timetable_view::SoftNote>& notes);

// The panel for a chip and its place, either of which may be missing (the empty panel then).
Content content(const core::project::Project& project, const std::optional<view_logic::BadgeSpec>& badge,
                const std::optional<Where>& where);

}  // namespace ui::matrix::inspector_logic
