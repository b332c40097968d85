/*
 * Turns the class plan into the picker's offers and searches them. bring_offers gathers the
 * classes outside the target room with their sort keys, sorts them, then renders each one as
 * display cells plus hidden search words. filter_offers works on that finished list and answers
 * with positions, so the caller's list must keep its order for as long as the positions are in
 * use. Nothing is kept between calls.
 */
#include "ui/views/classrooms/bring_class_logic.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "core/base/text.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/views/class_editing/class_editing_logic.hpp"

namespace ui::views::bring_class {

namespace cp = core::class_plan;
namespace ce = class_editing;

std::vector<Option> bring_offers(const core::SchoolData& data, std::string_view target_room) {
  // Lookups by id: the first record of an id wins, as everywhere else on these screens.
  std::map<std::string, std::string, std::less<>> room_names;
  for (const auto& room : data.rooms) room_names.emplace(room->id, room->name);
  std::map<std::string, const core::Section*, std::less<>> sections;
  for (const auto& section : data.sections) sections.emplace(section->id, section.get());
  std::map<std::string, const core::Subject*, std::less<>> subjects;
  for (const auto& subject : data.subjects) subjects.emplace(subject->id, subject.get());

  struct Offer {
    std::string name;      // case-folded subject name
    ce::SectionKey order;  // the section's place
    cp::SchoolClass item;
    std::optional<std::string> room;
  };
  const ce::SectionOrder order = ce::_section_order(data);
  std::vector<Offer> offers;
  for (auto& item : cp::classes(data)) {
    std::optional<std::string> room = cp::room_of(data, item);
    // Only a class known to be in the target room is skipped; one without any room has no value to
    // compare and stays on offer.
    if (room && *room == target_room) continue;
    // The members of a braced list are evaluated from left to right, so the subject and section
    // ids are read before item is moved from. Keep the move after them.
    offers.push_back({core::text::casefold(ce::subject_name(&data, item.subject_id)),
                      order(item.section_id), std::move(item), std::move(room)});
  }
  std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) {
    return std::tie(a.name, a.order) < std::tie(b.name, b.order);
  });

  std::vector<Option> out;
  out.reserve(offers.size());
  for (const Offer& offer : offers) {
    const cp::SchoolClass& item = offer.item;
    std::string room;
    if (offer.room) {
      const auto found = room_names.find(*offer.room);
      // A room id without a record is shown as the id itself, and a class without a room gets an
      // empty cell.
      room = found == room_names.end() ? *offer.room : found->second;
    }
    std::vector<std::string> words;
    const auto subject = subjects.find(item.subject_id);
    if (subject != subjects.end()) words.push_back(subject->second->abbreviation);
    words.push_back(item.subject_id);
    words.push_back(item.section_id);
    const auto section = sections.find(item.section_id);
    if (section != sections.end()) words.push_back(section->second->grade_name);
    std::string search;
    for (const auto& word : words) {
      // Empty words are left out so that they add no double spaces, which a typed phrase would
      // fail to match.
      if (word.empty()) continue;
      if (!search.empty()) search += " ";
      search += word;
    }
    out.push_back({item.key(), ce::class_label(&data, item, 0), ce::grade_name_of(&data, item.section_id),
                   std::move(room), std::move(search)});
  }
  return out;
}

// The query is one substring, not a set of separate words, and it may run across the joined
// fields: with subject "Maths" and grade "5A", the query "hs 5" is found in "maths 5a". Both sides
// get the same reading and folding, or equal text could fail to match.
std::vector<std::size_t> filter_offers(const std::vector<Option>& options, std::string_view query) {
  const std::string folded = core::text::casefold(core::text::as_read(core::text::strip(query)));
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const Option& option = options[i];
    if (!folded.empty() &&
        core::text::casefold(core::text::as_read(option.subject + " " + option.grade + " " + option.search)).find(folded) ==
            std::string::npos)
      continue;
    out.push_back(i);
  }
  return out;
}

std::string title(const core::SchoolData& data, std::string_view target_room) {
  std::string name(target_room);
  for (const auto& room : data.rooms)
    if (room->id == target_room) {
      name = room->name;
      break;
    }
  return core::i18n::t("bring_class.title", {{"room", name}});
}

}  // namespace ui::views::bring_class
