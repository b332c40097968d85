#pragma once
// The classrooms screen without its window: the screen's settings; the roster's occupancy figures,
// cells, "warn" tag and shared-room tooltip; the inspector's occupancy sentence; a new room's
// values; the status checks and the capacity warning of a reassignment; and the centre pane: the
// classes held in the selected room with their locks, capacity warnings, notes and tips, the usage
// label and the change an untick makes. Plain data in (the
// school data, placements, ids), plain data out; ui/views/classrooms/classrooms only executes it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/school/models.hpp"
#include "ui/views/catalog/catalog_logic.hpp"
#include "ui/views/class_editing/assign_list_logic.hpp"
#include "ui/views/class_editing/class_editing_logic.hpp"
#include "ui/widgets/status_bar_logic.hpp"

namespace ui::views::classrooms {

using class_editing::ClassRow;
using core::catalog_stats::Occupancy;
using core::class_plan::SchoolClass;
// Room id -> its week's occupancy, one entry per room of the data.
using Occupancies = core::OrderedMap<std::string, Occupancy>;

// The rooms sheet, its roster columns and form fields, a week grid and a centre pane; one room
// selected at a time.
const catalog::CatalogSettings& settings();

// ---- the roster --------------------------------------------------------------------------------------

// 100 x the occupancy's fraction, to the nearest whole number with an exact half going to the even
// neighbour: 1 of 8 gives 12, 3 of 8 gives 38; at most 100, 0 when nothing is available.
std::int64_t percent(const Occupancy& occupancy);
// The occupancy of every room, from the placements on the timetable (or, without any, from the
// class plan); empty without data.
Occupancies fill_roster(const core::SchoolData* data, const std::vector<core::Ref<core::Placement>>& placements);
// Uses more periods than its week has available.
bool over(const Occupancy& occupancy);
// The five cells after the name: id, type, capacity, shared badge, occupancy.
std::vector<std::string> row_cells(const Occupancies& occupancy, const core::Room& room);
// {"warn"} for a room with a record that is over, else none.
std::vector<std::string> row_tags(const Occupancies& occupancy, const core::Room& room);
// The occupancy cell's tooltip of a room holding several groups at once; none where the base's
// tooltip stands (another column, no data, no such room or record, one group at a time).
std::optional<std::string> cell_tooltip(const core::SchoolData* data, const Occupancies& occupancy,
                                        const std::string& row, const std::string& column);
// The inspector's occupancy sentence of a room ("placed" or "demand"); "" without a room or record.
std::string occupancy_sentence(const Occupancies& occupancy, const core::Room* room);
// The week grid's idle text: the sentence above the base's text, or the base's text alone.
std::string idle_detail(const std::string& sentence, const std::string& base);
// "name", "abbreviation", "type" of a new room.
core::OrderedMap<std::string, std::string> new_fields();
// Rooms (always ok) and over-full rooms (ok at 0). Both figures are fixed here, when the list is
// made: the status bar may render the checks again after the project closed.
std::vector<widgets::status_bar::Check> status_checks(const core::SchoolData& data,
                                                      const std::vector<core::Ref<core::Placement>>& placements);
// The caution line of a deletion that hands room `old_id`'s references to `new_id`: when the
// biggest section of the lessons naming `old_id` in their own room columns outnumbers the new
// room's capacity; "" otherwise (no such room, no capacity, fits).
std::string reassign_warning(const core::SchoolData& data, const std::string& old_id, const std::string& new_id);

// ---- the centre --------------------------------------------------------------------------------------

// What the centre takes from the class-editing layer: a class's label among its siblings (the
// listed classes of the same subject and section, itself included) and its hover tip.
struct ClassTexts {
  std::function<std::string(const SchoolClass& item, const std::vector<SchoolClass>& siblings)> class_label;
  std::function<std::string(const SchoolClass& item)> row_tip;
};
// The class-editing layer's own texts over `data`.
ClassTexts default_texts(const core::SchoolData& data);

// Why a locked class is in this room: the first group's room, the subject's required room or the
// section's homeroom.
std::string usual_here(const core::SchoolData& data, const SchoolClass& item);
// The subject's abbreviation, its id, and the grade label of every class of the row.
std::string search_text(const core::SchoolData& data, const ClassRow& row);

// Everything a centre refresh shows. Without data or a room `active` is false and the lists are
// empty; the list is enabled when `enabled`, else `reason` tells why.
struct Pane {
  std::string title;
  bool enabled = false;
  std::string reason;
  bool active = false;
  std::string usage;
  std::vector<ClassRow> rows;
  std::vector<assign_list::Element> elements;
  std::map<std::string, std::string> states;
  std::map<std::string, assign_list::Note> notes;
  std::vector<std::string> warnings;
  std::vector<std::string> locked;
  std::map<std::string, std::string> tips;
};
// The classes held in the first of `rooms` (room_of), by case-folded subject name, section order
// and key. `blocked_reason` is the screen's ("" when editing is allowed).
Pane room_pane(const core::SchoolData* data, const std::vector<core::Ref<core::Placement>>& placements,
               const std::vector<std::string>& rooms, const std::string& blocked_reason, const ClassTexts& texts);

// The class an untick of row `key` sends back to its usual room: none for a tick request, an
// unknown row, no room, or a class whose usual room is the room itself or none.
std::optional<SchoolClass> untick_item(const core::SchoolData& data, const std::vector<ClassRow>& rows,
                                       const std::vector<std::string>& rooms, const std::string& key, bool ticked);
// The change of that untick: the class's own room emptied; none when nothing is to change. Throws
// class_plan::GroupsError when the groups of a split class would end up together in a room that
// holds one group at a time.
std::optional<core::class_plan::Change> untick_change(const core::excel_io::LoadResult& result,
                                                      const core::excel_aliases::ExcelAliases& aliases,
                                                      const std::vector<ClassRow>& rows,
                                                      const std::vector<std::string>& rooms, const std::string& key,
                                                      bool ticked);

}  // namespace ui::views::classrooms
