#pragma once
// The display-free side of a catalog screen's week panel: the lesson cells the week grid draws for
// the inspected entity, the words that describe one cell of it (what, when, with whom, where,
// pinned or not, who placed it, blocked or free), the detail line's wrap length, and what an
// availability preset would write.
//
// Texts come from a translator (the interface language's `t` by default), so that the same words
// can be rendered in another language or recorded by a test.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/params.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/school/entity_week.hpp"
#include "core/school/models.hpp"
#include "ui/widgets/availability_grid_logic.hpp"

namespace ui::views::catalog_week {

namespace ag = widgets::availability_grid;

// The inspected entity's week: start slot -> the lesson groups it has there, as entity_week gives it.
using Week = std::map<core::entity_week::Slot, std::vector<core::entity_week::Occupant>>;
// Renders a catalogue key with named parameters.
using Translate = std::function<std::string(std::string_view key, const core::Params& params)>;

// The interface language's texts (core::i18n::t).
Translate interface_texts();
// The texts of `language`, falling back to English.
Translate language_texts(std::string language);

// Design pixels around the detail line: the gap kept beside its neighbour frame, and the narrowest
// wrap length worth applying.
inline constexpr int DETAIL_GAP = 12;
inline constexpr int DETAIL_MIN_WRAP = 120;

// ---- lesson cells -------------------------------------------------------------------------------

// How a lesson cell names a grade section: the id itself when no section has it; with full names
// "availability.grade_full" {grade, section}; else the section's short label.
std::string grade_text(const core::SchoolData* data, const std::string& section_id, bool full_names,
                       const Translate& t = interface_texts());

// One cell per slot of the week, in the week's order: one part per occupant (the subject's name or
// abbreviation, else its id; the secondary text is the teacher on the sections sheet, else the
// grade section, with its id as the short form where that is not what shows; the subject's
// colour; the occupant's own periods as its span), the span of the
// longest occupant, split when any occupant is split.
ag::Cells grid_cells(const core::SchoolData* data, const Week& week, std::string_view sheet, bool full_names,
                     const Translate& t = interface_texts());

// ---- describing a cell --------------------------------------------------------------------------

// The long name of a grade section: "availability.grade_whole" {grade, section, id}, or where its
// short label is not its id "availability.grade_whole_named" {grade, section, label, id}; the id
// itself when no section has it.
std::string grade_whole(const core::SchoolData* data, const std::string& section_id,
                        const Translate& t = interface_texts());

// The day and period(s) of a slot, or of the lesson that starts there: "catalog.week.when" for one
// period, "catalog.week.when_range" over several, each with {day, first, last, start, end}.
std::string when(const core::SchoolData& data, const Week& week, const ag::Slot& slot,
                 const Translate& t = interface_texts());

// The lines that describe one slot, joined by "\n": the lesson (three lines), several lessons (a
// head line and one line each) or the time alone, then whether the slot is blocked, or free when
// no lesson is there. Empty without data or for a period the school no longer has.
std::string describe_cell(const core::SchoolData* data, const Week& week, const ag::SlotTexts& blocked,
                          const ag::Slot& slot, const Translate& t = interface_texts());

// ---- the detail line ----------------------------------------------------------------------------

// The wrap length of the detail line in a row `width` px wide beside a frame `frame_width` px wide
// (0 where no frame stands): none when it would be px(DETAIL_MIN_WRAP) or less, or equal to
// `current`, which then stays.
std::optional<int> detail_wrap(int width, int frame_width, int current, double scale);

// ---- presets ------------------------------------------------------------------------------------

// The grid's blocked map as the catalog edits take it, and back.
core::catalog_edits::Blocked to_blocked(const ag::SlotTexts& blocked);
ag::SlotTexts to_slot_texts(const core::catalog_edits::Blocked& blocked);

// Whether two blocked maps hold the same slots with the same reasons, order aside.
bool same_blocked(const ag::SlotTexts& a, const ag::SlotTexts& b);

// The blocked map `preset` gives over the editable slots, or none when it equals `blocked` (the
// preset would write nothing).
std::optional<ag::SlotTexts> preset_change(const core::SchoolData& data, const ag::SlotTexts& blocked,
                                           std::string_view preset, const ag::SlotSet& editable);

}  // namespace ui::views::catalog_week
