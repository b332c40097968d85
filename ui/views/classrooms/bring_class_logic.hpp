#pragma once
// The bring-class picker without its window: the offers of a room (every class of the plan held
// elsewhere or nowhere, in subject and section order) and the search over them. Display-free;
// ui/views/classrooms/bring_class is the dialog and ui/views/classrooms/classrooms the command that opens it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/school/models.hpp"

namespace ui::views::bring_class {

// One offer: the key returned when it is chosen, the three cells shown, and further words the
// search matches but that are never shown.
struct Option {
  std::string key;
  std::string subject;
  std::string grade;
  std::string room;
  std::string search{};
  bool operator==(const Option&) const = default;
};

// The rows the table shows.
inline constexpr int ROWS = 12;

// Every class whose room is not `target_room`, stable-sorted by case-folded subject name, then the
// section's place in the sections list (unknown sections last, by id); plan order breaks ties.
std::vector<Option> bring_offers(const core::SchoolData& data, std::string_view target_room);
// The positions of the offers the search text finds: the text stripped and case-folded as a
// substring of the folded subject, grade and search words (never the room); all for a blank text.
std::vector<std::size_t> filter_offers(const std::vector<Option>& options, std::string_view query);
// The picker's title for the room: its name, else its id.
std::string title(const core::SchoolData& data, std::string_view target_room);

}  // namespace ui::views::bring_class
