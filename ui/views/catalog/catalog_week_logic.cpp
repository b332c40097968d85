/*
 * Turns the inspected entity's week, its blocked slots and the school's records into grid cells,
 * descriptive lines and preset results, without touching a widget or keeping state between calls.
 * Lessons are found by the slot they start in, and the names of subjects, teachers, rooms and
 * sections are looked up by id; an id with no record is shown as it is, so a week that is out of
 * step with the school data still gives readable output. Wording goes through the translator the
 * caller passes in. The preset path converts the grid's map to the form the catalog edits take,
 * lets them compute the result, converts it back and compares it with the start, so that a preset
 * without effect can be told from a real change.
 */
#include "ui/views/catalog/catalog_week_logic.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "core/catalog/school_day.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::catalog_week {

namespace ew = core::entity_week;
namespace edits = core::catalog_edits;

namespace {

// The map holds plain pointers into the records and owns nothing, so it must not outlive the
// school data it was built from. The callers here keep it as a local.
template <class T>
std::unordered_map<std::string, const T*> by_id(const std::vector<core::Ref<T>>& records) {
  std::unordered_map<std::string, const T*> out;
  // The first record of an id wins, as everywhere a sheet's id is looked up.
  for (const auto& record : records) out.emplace(record->id, record.get());
  return out;
}

// Missing data and an unknown id both give null, which callers turn into showing the id itself.
// The scan is linear and runs once per occupant when grid cells are built for a sheet other than
// the sections sheet.
const core::Section* find_section(const core::SchoolData* data, const std::string& id) {
  if (!data) return nullptr;
  for (const auto& section : data->sections)
    if (section->id == id) return section.get();
  return nullptr;
}

// A slot stored with an empty list counts as having no lesson, so a result that is not null has at
// least one occupant and callers may use front() unchecked. The pointer leads into `week` and
// lives no longer than it.
const std::vector<ew::Occupant>* occupants_at(const Week& week, const ag::Slot& slot) {
  auto it = week.find(ew::Slot{slot.day, slot.period});
  return it == week.end() || it->second.empty() ? nullptr : &it->second;
}

// The plural form of `key` for `count`, with `count` among the parameters.
std::string plural(const Translate& t, std::string_view key, std::int64_t count, core::Params params) {
  params.set("count", count);
  // Just two forms exist: a count of 1 takes the "_one" key, while 0, 2 or 21 take "_other",
  // whatever the language.
  return t(std::string(key) + (count == 1 ? "_one" : "_other"), params);
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace

Translate interface_texts() {
  return [](std::string_view key, const core::Params& params) { return core::i18n::t(key, params); };
}

Translate language_texts(std::string language) {
  // The closure owns its copy of the language name, so the translator can be kept after the
  // caller's string is gone.
  return [language = std::move(language)](std::string_view key, const core::Params& params) {
    return core::i18n::translate(language, key, params);
  };
}

// ---- lesson cells -------------------------------------------------------------------------------

std::string grade_text(const core::SchoolData* data, const std::string& section_id, bool full_names, const Translate& t) {
  const core::Section* section = find_section(data, section_id);
  // Tested before the name style is chosen: grid_cells compares the result with the id to see
  // whether a separate short form is worth setting.
  if (!section) return section_id;
  if (full_names) return t("availability.grade_full", {{"grade", section->grade_name}, {"section", section->section}});
  return core::short_names::label(*section);
}

ag::Cells grid_cells(const core::SchoolData* data, const Week& week, std::string_view sheet, bool full_names,
                     const Translate& t) {
  ag::Cells cells;
  if (week.empty()) return cells;
  std::unordered_map<std::string, const core::Subject*> subjects;
  std::unordered_map<std::string, const core::Teacher*> teachers;
  // Without data both maps stay empty, and the lookups below fall back to ids instead of failing.
  if (data) {
    subjects = by_id(data->subjects);
    teachers = by_id(data->teachers);
  }
  const bool sections = sheet == edits::SECTIONS;
  for (const auto& [slot, occupants] : week) {
    ag::GridCell cell;
    std::int64_t span = 0;
    for (const ew::Occupant& o : occupants) {
      ag::CellPart part;
      auto subject = subjects.find(o.subject_id);
      if (subject != subjects.end()) {
        part.text = full_names ? subject->second->name : subject->second->abbreviation;
        part.color = subject->second->color_hex;
      } else {
        // No colour is set for an unknown subject, so the part keeps its default one.
        part.text = o.subject_id;
      }
      if (sections) {
        // The any-teacher id and a second group's empty teacher name no teacher: shown as they are.
        auto teacher = teachers.find(o.teacher_id);
        part.secondary = teacher == teachers.end() ? o.teacher_id
                                                   : (full_names ? teacher->second->name : teacher->second->abbreviation);
      } else {
        // This is the bare id when no section has it, and the short label may equal the id too. In
        // both cases no short form is set, since it would repeat the same text.
        part.secondary = grade_text(data, o.section_id, full_names, t);
        // Where the class's name does not fit, its code.
        if (part.secondary != o.section_id) part.secondary_short = o.section_id;
      }
      // Each lesson over its own periods: those of one room may start or end apart.
      part.span = static_cast<int>(std::max<std::int64_t>(o.duration(), 1));
      cell.parts.push_back(std::move(part));
      // The cell must reach as far down as its longest lesson. With two groups of 1 and 2 periods
      // the parts get spans 1 and 2, and the cell gets 2.
      span = std::max(span, o.duration());
      cell.split = cell.split || o.is_split;
    }
    // Held at 1 or more, so a slot with an empty occupant list still gives a cell of one period,
    // with no parts.
    cell.span = static_cast<int>(std::max<std::int64_t>(span, 1));
    cells.insert_or_assign(ag::Slot{slot.first, slot.second}, std::move(cell));
  }
  return cells;
}

// ---- describing a cell --------------------------------------------------------------------------

std::string grade_whole(const core::SchoolData* data, const std::string& section_id, const Translate& t) {
  const core::Section* section = find_section(data, section_id);
  if (!section) return section_id;
  // The short label the week's cells show, where it is not the id, so that a cell's name cut
  // short is whole here.
  const std::string label = core::short_names::label(*section);
  // The label gets its own place in the text only where it adds something; otherwise the same word
  // would appear twice.
  if (label != section->id)
    return t("availability.grade_whole_named",
             {{"grade", section->grade_name}, {"section", section->section}, {"label", label}, {"id", section->id}});
  return t("availability.grade_whole",
           {{"grade", section->grade_name}, {"section", section->section}, {"id", section->id}});
}

std::string when(const core::SchoolData& data, const Week& week, const ag::Slot& slot, const Translate& t) {
  const auto periods = by_id(data.periods);
  const std::vector<ew::Occupant>* occupants = occupants_at(week, slot);
  // `ids` ends up with at least one entry, which front() and back() below rely on. Where several
  // groups start in the slot, the first one's periods decide the range. A lesson over p3 and p4
  // gives the start time of p3 and the end time of p4; a free slot p3 gives p3 for both ends.
  std::vector<std::string> ids;
  if (occupants && !occupants->front().period_ids.empty())
    ids = occupants->front().period_ids;
  else
    ids = {slot.period};
  const std::string& first_id = ids.front();
  const std::string& last_id = ids.back();
  const std::map<std::string, int> numbers = core::school_day::numbers(data);
  // A period that has no number in the school day is named by its id.
  const auto name = [&](const std::string& id) {
    auto number = numbers.find(id);
    return number == numbers.end() ? id : t("school_day.short", {{"number", number->second}});
  };
  // An unknown period gives an empty time, so the sentence is still built.
  const auto time = [&](const std::string& id, bool start) {
    auto period = periods.find(id);
    if (period == periods.end()) return std::string();
    return start ? period->second->start_time : period->second->end_time;
  };
  const core::Params params{{"day", t("day_header." + slot.day, {})},
                            {"first", name(first_id)},
                            {"last", name(last_id)},
                            {"start", time(first_id, true)},
                            {"end", time(last_id, false)}};
  return t(first_id == last_id ? "catalog.week.when" : "catalog.week.when_range", params);
}

std::string describe_cell(const core::SchoolData* data, const Week& week, const ag::SlotTexts& blocked,
                          const ag::Slot& slot, const Translate& t) {
  if (!data) return {};
  const bool known = std::any_of(data->periods.begin(), data->periods.end(),
                                 [&](const core::Ref<core::Period>& p) { return p->id == slot.period; });
  // A slot can outlive its period, for instance when the selection was made before the period was
  // removed; there is then nothing to describe.
  if (!known) return {};

  // One map of names: a later list takes over an id an earlier one has.
  std::unordered_map<std::string, std::string> names;
  for (const auto& s : data->subjects) names.insert_or_assign(s->id, s->name);
  for (const auto& p : data->teachers) names.insert_or_assign(p->id, p->name);
  for (const auto& r : data->rooms) names.insert_or_assign(r->id, r->name);
  // Ids found in none of the lists, such as one that stands for no particular teacher, come back
  // unchanged.
  const auto name = [&names](const std::string& id) {
    auto it = names.find(id);
    return it == names.end() ? id : it->second;
  };

  const std::vector<ew::Occupant>* occupants = occupants_at(week, slot);
  const std::string separator = t("catalog.week.separator", {});
  std::vector<std::string> lines;
  // A single lesson gets three lines: what and when, with whom and where, and then its state.
  if (occupants && occupants->size() == 1) {
    const ew::Occupant& o = occupants->front();
    lines.push_back(t("catalog.week.title", {{"subject", name(o.subject_id)},
                                             {"section", grade_whole(data, o.section_id, t)},
                                             {"when", when(*data, week, slot, t)}}));
    lines.push_back(t("catalog.week.people",
                      {{"teacher", name(o.teacher_id)}, {"room", name(o.room_id)}, {"index", o.index}, {"count", o.count}}));
    std::vector<std::string> state;
    if (o.is_split) state.push_back(t("catalog.week.split", {{"group", o.group_label}}));
    state.push_back(t(o.pinned ? "catalog.week.pinned" : "catalog.week.not_pinned", {}));
    // The key is put together from the origin's text form, so a new origin value also needs its
    // own "catalog.week.origin_" text in the catalogue.
    state.push_back(t("catalog.week.origin_" + std::string(core::to_text(o.origin)), {}));
    lines.push_back(join(state, separator));
  } else if (occupants) {
    // At least two occupants are left here, because an empty list was already turned into null and
    // a single one is handled above.
    lines.push_back(plural(t, "catalog.week.several", static_cast<std::int64_t>(occupants->size()),
                           {{"when", when(*data, week, slot, t)}}));
    for (const ew::Occupant& o : *occupants)
      lines.push_back(t(o.is_split ? "catalog.week.group_line" : "catalog.week.class_line",
                        {{"subject", name(o.subject_id)},
                         {"section", grade_whole(data, o.section_id, t)},
                         {"teacher", name(o.teacher_id)},
                         {"room", name(o.room_id)},
                         {"group", o.group_label},
                         {"index", o.index},
                         {"count", o.count}}));
  } else {
    lines.push_back(when(*data, week, slot, t));
  }

  // The periods the lesson covers (or the slot's own): blocked when any of them is.
  std::vector<std::string> looked{slot.period};
  // Takes the first occupant's periods, the same choice `when` makes, so the blocked line speaks
  // of the range the heading names.
  if (occupants && !occupants->front().period_ids.empty()) looked = occupants->front().period_ids;
  bool any = false;
  std::string reason;
  for (const std::string& period : looked) {
    const std::string* found = blocked.find(ag::Slot{slot.day, period});
    if (!found) continue;
    any = true;
    // A period may be blocked with an empty reason, so `any` is tracked apart from the text, and
    // the first reason that is not empty is shown. With p3 blocked without a reason and p4 blocked
    // for "Training", the line reads as blocked for "Training".
    if (reason.empty()) reason = *found;
  }
  // A lesson in a slot that is not blocked gets no closing line; "free" is said just where there
  // is neither a lesson nor a block.
  if (any)
    lines.push_back(reason.empty() ? t("availability.blocked", {}) : t("availability.blocked_reason", {{"reason", reason}}));
  else if (!occupants)
    lines.push_back(t("catalog.week.free", {}));
  return join(lines, "\n");
}

// ---- the detail line ----------------------------------------------------------------------------

std::optional<int> detail_wrap(int width, int frame_width, int current, double scale) {
  // With one screen pixel per design pixel, a row of 500 beside a frame of 150 leaves 500 - 150 -
  // 12 = 338.
  const int wrap = width - frame_width - palette::px_at(DETAIL_GAP, scale);
  // A row of 280 beside the same frame would leave 118, which is under the minimum of 120, so the
  // old wrap stays. Leaving out an equal value spares the label a needless new layout on each
  // resize event.
  if (wrap <= palette::px_at(DETAIL_MIN_WRAP, scale) || wrap == current) return std::nullopt;
  return wrap;
}

// ---- presets ------------------------------------------------------------------------------------

edits::Blocked to_blocked(const ag::SlotTexts& blocked) {
  edits::Blocked out;
  for (const auto& [slot, reason] : blocked) out.insert_or_assign(edits::Slot{slot.day, slot.period}, reason);
  return out;
}

// The two slot types name the period differently, `period` in the grid and `period_id` in the
// edits, so the fields are mapped by hand here and in to_blocked.
ag::SlotTexts to_slot_texts(const edits::Blocked& blocked) {
  ag::SlotTexts out;
  for (const auto& [slot, reason] : blocked) out.insert_or_assign(ag::Slot{slot.day, slot.period_id}, reason);
  return out;
}

bool same_blocked(const ag::SlotTexts& a, const ag::SlotTexts& b) {
  // Slots are unique within a map, so equal sizes together with every slot of `a` found in `b`
  // prove the two equal without a second pass over `b`.
  if (a.size() != b.size()) return false;
  for (const auto& [slot, reason] : a) {
    const std::string* other = b.find(slot);
    // A changed reason counts as a difference, even where the same slots are blocked.
    if (!other || *other != reason) return false;
  }
  return true;
}

std::optional<ag::SlotTexts> preset_change(const core::SchoolData& data, const ag::SlotTexts& blocked,
                                           std::string_view preset, const ag::SlotSet& editable) {
  // In a fixed order, so that the slots a preset adds come in the same order every time.
  std::vector<edits::Slot> slots;
  slots.reserve(editable.size());
  for (const ag::Slot& slot : editable) slots.push_back(edits::Slot{slot.day, slot.period});
  std::sort(slots.begin(), slots.end());
  // The whole current map goes in, including blocked slots outside `editable`; what becomes of
  // those is up to preset_availability.
  ag::SlotTexts next = to_slot_texts(edits::preset_availability(data, to_blocked(blocked), preset, slots));
  // An empty result tells the caller to store nothing, so a preset that is already in force makes
  // no data edit.
  if (same_blocked(next, blocked)) return std::nullopt;
  return next;
}

}  // namespace ui::views::catalog_week
