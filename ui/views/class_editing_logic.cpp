/*
 * Turns the school data and the planned classes into what a class-editing screen shows, and sends
 * a change out through a port. A focused row becomes either its classes or a message to show
 * instead; those targets then feed the detail panel, the room list, the split button and the lit
 * cells of the week grid, while a slot of the week leads back to a row. The write path words the
 * lessons a change takes away, asks, applies, and only then reports. Nothing is kept between
 * calls: each function works from the data, rows and week it is handed.
 */
#include "ui/views/class_editing_logic.hpp"

#include <algorithm>
#include <tuple>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"

namespace ui::views::class_editing {

namespace cp = core::class_plan;
namespace ag = widgets::availability_grid;
using core::i18n::t;
using core::i18n::tn;

namespace {

// Lookups keep the first record of a repeated id, everywhere in this module.
template <class T>
const T* first_with(const std::vector<core::Ref<T>>& list, const std::string& id) {
  // The pointer is borrowed from the list's own reference, so it must not outlive the data; null
  // means that no record has the id.
  for (const auto& item : list)
    if (item->id == id) return item.get();
  return nullptr;
}

// The room's name when a room has the id and a name; else none.
std::optional<std::string> room_name(const core::SchoolData& data, const std::string& id) {
  const core::Room* room = first_with(data.rooms, id);
  if (!room) return std::nullopt;
  return room->name;
}

// No room of its own, whether stored as "" or as no value: the usual room either way.
std::optional<std::string> own_room(const SchoolClass& item) {
  if (!item.room_id || item.room_id->empty()) return std::nullopt;
  return item.room_id;
}

// The value shared by all targets, or none when two differ or the list is empty. Periods of 4, 4
// and 3 give none at the third class; 4 and 4 give 4.
template <class T, class F>
std::optional<T> common(const std::vector<SchoolClass>& targets, F value) {
  std::optional<T> first;
  for (const SchoolClass& item : targets) {
    T v = value(item);
    if (!first)
      first = v;
    else if (!(*first == v))
      return std::nullopt;
  }
  return first;
}

// Cuts a block id at its last '#', so "a#b#2" gives "a#b": a '#' inside the lesson id survives. An
// id without one is returned whole.
std::string block_lesson(const std::string& block_id) {
  const std::size_t hash = block_id.rfind('#');
  return hash == std::string::npos ? block_id : block_id.substr(0, hash);
}

}  // namespace

// ---- shared lookups --------------------------------------------------------------------------------

std::string grade_name_of(const core::SchoolData* data, const std::string& section_id) {
  // Without data, or for an unknown section, the id itself is shown, so the text still points at
  // something.
  if (data)
    if (const core::Section* section = first_with(data->sections, section_id)) return core::short_names::label(*section);
  return section_id;
}

std::string teacher_of(const core::SchoolData* data, const std::string& teacher_id) {
  // Unlike the grade and subject lookups, an unknown teacher gives an empty text, not the id.
  if (data)
    if (const core::Teacher* teacher = first_with(data->teachers, teacher_id)) return teacher->name;
  return {};
}

std::string subject_name(const core::SchoolData* data, const std::string& subject_id) {
  if (data)
    if (const core::Subject* subject = first_with(data->subjects, subject_id)) return subject->name;
  return subject_id;
}

// ---- rows, labels and targets -------------------------------------------------------------------

std::string shape_words(const SchoolClass& item) {
  const std::string singles = tn("classes.singles", item.singles());
  const std::string doubles = tn("classes.doubles_count", item.doubles);
  // A pure form names only its own count; both counts appear only when neither pure form applies.
  if (item.form() == cp::SINGLES) return singles;
  if (item.form() == cp::DOUBLES) return doubles;
  return t("classes.mixed_text", {{"doubles", doubles}, {"singles", singles}});
}

std::string class_label(const core::SchoolData* data, const SchoolClass& item, std::size_t siblings) {
  const std::string subject = subject_name(data, item.subject_id);
  if (item.is_split()) {
    const std::vector<std::string> rows = item.rows();
    // The group labels and the other group's subject live on the lesson, which is found through
    // the class's first row id. Without data or rows there is no lesson, and the plain labels G1
    // and G2 stand in.
    const core::Ref<core::Lesson> lesson =
        data ? cp::lesson_of(*data, rows.empty() ? std::nullopt : std::optional(rows.front())) : nullptr;
    std::string own = lesson ? lesson->effective_group_1_label() : "G1";
    std::string other = lesson ? lesson->effective_group_2_label() : "G2";
    std::string other_subject = lesson ? lesson->aux_subject_id.value_or("") : item.subject_id;
    // An unset second subject means that both groups have the lesson's own subject.
    if (lesson && other_subject.empty()) other_subject = lesson->subject_id;
    // The values above are set as seen from group 1. For group 2 the labels change places, and the
    // partner's subject is the lesson's main one.
    if (item.group == cp::GROUP_2) {
      std::swap(own, other);
      other_subject = lesson ? lesson->subject_id : item.subject_id;
    }
    const std::string paired = t("classes.paired_with", {{"subject", subject_name(data, other_subject)},
                                                         {"group", _apart(other, own)}});
    return t("classes.pair", {{"label", t("classes.qualified", {{"subject", subject}, {"detail", own}})}, {"pair", paired}});
  }
  // A lone class needs only its subject. Among siblings the shape tells them apart, followed by
  // the class's own room, if it has one that the data knows, by abbreviation or else by id.
  if (siblings <= 1) return subject;
  std::string detail = shape_words(item);
  if (data && item.room_id && !item.room_id->empty())
    if (const core::Room* room = first_with(data->rooms, *item.room_id))
      detail = t("classes.qualified", {{"subject", detail}, {"detail", room->abbreviation.empty() ? room->id : room->abbreviation}});
  return t("classes.qualified", {{"subject", subject}, {"detail", detail}});
}

// Drops the leading words that a label shares with the other one, ignoring case, so that only the
// telling part is left. "Group B" against "Group A" has two words each, so the bound is 1: "Group"
// is dropped and "B" remains. The bound keeps at least the last word, so two equal labels do not
// shrink to nothing. Where words are left, they are joined by single blanks.
std::string _apart(const std::string& label, const std::string& other) {
  const std::vector<std::string> words = core::text::split_whitespace(label);
  const std::vector<std::string> others = core::text::split_whitespace(other);
  // Signed: a label without words must not wrap the bound round.
  const std::ptrdiff_t bound = static_cast<std::ptrdiff_t>(std::min(words.size(), others.size())) - 1;
  std::ptrdiff_t n = 0;
  while (n < bound && core::text::casefold(words[static_cast<std::size_t>(n)]) ==
                          core::text::casefold(others[static_cast<std::size_t>(n)]))
    ++n;
  std::string out;
  for (std::size_t i = static_cast<std::size_t>(n); i < words.size(); ++i) out += (out.empty() ? "" : " ") + words[i];
  return out.empty() ? label : out;
}

std::optional<ClassRow> class_row(const std::vector<ClassRow>& rows, const std::optional<std::string>& key) {
  // An empty key counts as no focus, so it cannot match a row whose own key is empty.
  if (!key || key->empty()) return std::nullopt;
  for (const ClassRow& row : rows)
    if (row.key == *key) return row;
  return std::nullopt;
}

std::optional<std::string> partner_of(const std::vector<ClassRow>& rows, const std::optional<std::string>& key) {
  const std::optional<ClassRow> row = class_row(rows, key);
  if (!row) return std::nullopt;
  std::vector<SchoolClass> held;
  for (const auto& [section, list] : row->plan_classes) held.insert(held.end(), list.begin(), list.end());
  // A partner is defined only for a row that stands for exactly one class, and that one split; a
  // row covering several sections gives none.
  if (held.size() != 1 || !held.front().is_split()) return std::nullopt;
  const std::string own = held.front().key();
  // The two halves of a split have keys that differ only after the last '/', so the partner's key
  // is the same stem with the other group's number. It is then looked for in all rows, as the
  // halves may sit in different ones.
  const std::string partner =
      own.substr(0, own.rfind('/')) + "/" + std::to_string(held.front().group == cp::GROUP_2 ? cp::GROUP_1 : cp::GROUP_2);
  for (const ClassRow& other : rows)
    for (const auto& [section, list] : other.plan_classes)
      for (const SchoolClass& item : list)
        if (item.key() == partner) return other.key;
  return std::nullopt;
}

std::string default_unticked_message() { return t("classes.mark_to_add"); }

Targets class_targets(const core::SchoolData* data, const std::vector<ClassRow>& rows,
                      const std::optional<std::string>& focus_key, const std::function<std::string()>& unticked_message) {
  const std::optional<ClassRow> row = class_row(rows, focus_key);
  // Yields either the classes to edit or a message saying why there are none. The checks run from
  // no row, through a row without classes, to a section with two or more classes, where it would
  // be unclear which one is meant. What passes holds at most one class per section.
  if (!row) return t("classes.select_row");
  if (row->plan_classes.empty()) return unticked_message ? unticked_message() : default_unticked_message();
  for (const auto& [section, list] : row->plan_classes)
    if (list.size() >= 2) return t("classes.several_classes", {{"grade", grade_name_of(data, section)}});
  std::vector<SchoolClass> out;
  for (const auto& [section, list] : row->plan_classes)
    if (!list.empty()) out.push_back(list.front());
  return out;
}

// ---- the detail of the focused classes ------------------------------------------------------------

Detail class_detail(const core::SchoolData& data, const std::string& title, const std::vector<SchoolClass>& targets,
                    const DetailExtras& extras) {
  Detail d;
  d.title = title;
  // These stay unset when the targets differ; with more than one target, the differing values are
  // then listed by grade further down.
  d.periods = common<std::int64_t>(targets, [](const SchoolClass& c) { return c.periods; });
  d.form = common<std::string>(targets, [](const SchoolClass& c) { return std::string(c.form()); });
  d.doubles = common<std::int64_t>(targets, [](const SchoolClass& c) { return c.doubles; });
  const bool split = std::any_of(targets.begin(), targets.end(), [](const SchoolClass& c) { return c.is_split(); });
  // One split class among the targets is enough to limit the forms for the whole selection.
  d.forms = split ? std::vector<std::string>{std::string(cp::SINGLES), std::string(cp::DOUBLES)}
                  : widgets::class_panel::FORMS;
  // Written only when periods, form and doubles are all shared, so the first target's words can
  // stand for the rest.
  if (d.periods && d.form && d.doubles && !targets.empty()) d.summary = shape_words(targets.front());
  d.rooms = room_options(data, targets);
  d.room_tip = room_meaning(data, targets);
  // "" and no value are the same usual room: they must not read as two rooms.
  std::vector<std::optional<std::string>> rooms;
  for (const SchoolClass& item : targets)
    if (std::find(rooms.begin(), rooms.end(), own_room(item)) == rooms.end()) rooms.push_back(own_room(item));
  // One entry means one shared choice, even if that entry is "no room of its own". That case
  // becomes ROOM_DEFAULT, the value of the first entry in room_options, so the pick list can show
  // it.
  if (rooms.size() == 1)
    d.room_value = rooms.front() ? *rooms.front() : std::string(ROOM_DEFAULT);
  else
    d.room_value = std::string(widgets::class_panel::SEVERAL);
  const SplitState state = split_state(targets);
  d.split_text = state.text;
  d.split_enabled = state.enabled;
  d.split_tip = state.tip;
  d.note = split ? t("classes.split_note") : std::string();

  if (targets.size() > 1) {
    // Writes one text per target, each with its grade, in target order. It is used only for the
    // values that differ, so an absent key in `several` means there is nothing to explain.
    const auto listing = [&](const std::function<std::string(const SchoolClass&)>& text) {
      std::string out;
      const std::string separator = t("assign.separator");
      for (const SchoolClass& item : targets)
        out += (out.empty() ? "" : separator) +
               t("classes.note_grade", {{"grade", grade_name_of(&data, item.section_id)}, {"periods", text(item)}});
      return out;
    };
    if (!d.periods) d.several["periods"] = listing([](const SchoolClass& c) { return std::to_string(c.periods); });
    // Form and doubles share one entry, because the shape's words cover both: two mixed classes
    // with different doubles must be listed too.
    if (!d.form || !d.doubles) d.several["form"] = listing([](const SchoolClass& c) { return shape_words(c); });
    std::set<std::string> teachers;
    for (const SchoolClass& item : targets) teachers.insert(item.teacher_id);
    if (teachers.size() > 1)
      d.several["other"] = listing([&data](const SchoolClass& c) {
        // ANY_TEACHER is a choice in its own right and is tested before the lookup, so it does not
        // end up worded as "no teacher".
        if (c.teacher_id == core::ANY_TEACHER) return t("classes.any_teacher");
        const core::Teacher* teacher = first_with(data.teachers, c.teacher_id);
        return teacher && !teacher->name.empty() ? teacher->name : t("classes.no_teacher");
      });
    if (rooms.size() > 1)
      d.several["room"] = listing([&data](const SchoolClass& c) {
        const std::optional<std::string> name = room_name(data, c.room_id.value_or(""));
        return name && !name->empty() ? *name : t("classes.room_usual");
      });
  }

  d.message = extras.message;
  d.other = extras.other;
  d.other_value = extras.other_value;
  d.legend = extras.legend;
  d.other_only = extras.other_only;
  d.other_prompt = extras.other_prompt;
  d.other_label = extras.other_label;
  d.other_icon = extras.other_icon;
  d.info = extras.info;
  return d;
}

// The first entry is the usual room, with a label that tells where that room comes from; the
// data's rooms follow in their own order. For a single class the source is the other group's room
// for group 2, else the subject's required room, else the section's homeroom. Several classes can
// have different usual rooms, so they get a general label.
std::vector<std::pair<widgets::pick_list::Value, std::string>> room_options(const core::SchoolData& data,
                                                                            const std::vector<SchoolClass>& targets) {
  // Gives "" for an unset id. For an id without a room record, the caller decides whether the bare
  // id is better than nothing.
  const auto name_or = [&data](const std::optional<std::string>& id, bool id_fallback) {
    if (!id || id->empty()) return std::string();
    const std::optional<std::string> name = room_name(data, *id);
    return name ? *name : (id_fallback ? *id : std::string());
  };
  std::string usual;
  if (targets.size() == 1) {
    const SchoolClass& item = targets.front();
    const std::vector<std::string> rows = item.rows();
    const core::Subject* subject = first_with(data.subjects, item.subject_id);
    if (item.group == cp::GROUP_2) {
      const core::Ref<core::Lesson> lesson =
          cp::lesson_of(data, rows.empty() ? std::nullopt : std::optional(rows.front()));
      usual = t("classes.room_group_1", {{"room", lesson ? name_or(data.effective_room_id(*lesson), false) : ""}});
    } else if (subject && subject->required_room_id && !subject->required_room_id->empty()) {
      usual = t("classes.room_required", {{"room", name_or(subject->required_room_id, true)}});
    } else {
      const core::Section* section = first_with(data.sections, item.section_id);
      usual = t("classes.room_base", {{"room", section ? name_or(section->homeroom_id, true) : ""}});
    }
  } else {
    usual = t("classes.room_default_many");
  }
  std::vector<std::pair<widgets::pick_list::Value, std::string>> out{{std::string(ROOM_DEFAULT), usual}};
  for (const auto& room : data.rooms) out.emplace_back(room->id, room->name);
  return out;
}

std::string room_meaning(const core::SchoolData& data, const std::vector<SchoolClass>& targets) {
  // Takes the same branches in the same order as the label in room_options. Change both together,
  // or the tip will explain another room than the label names.
  if (targets.size() != 1) return t("classes.room_default_many_tip");
  const SchoolClass& item = targets.front();
  if (item.group == cp::GROUP_2) return t("classes.room_group_1_tip");
  const core::Subject* subject = first_with(data.subjects, item.subject_id);
  if (subject && subject->required_room_id && !subject->required_room_id->empty()) return t("classes.room_required_tip");
  return t("classes.room_base_tip");
}

// Words a teacher's load as it would be once `added` periods are taken on. With a load of 22, 4
// added and a contract of 25, the load after is 26: the state is OVER and the tip gets 1 as
// `over`. With a contract of 26 the state is FULL, and with 28 it stays empty with 2 left. A
// teacher without contract hours has no state, as there is nothing to measure against.
PickOption teacher_option(const core::Teacher& teacher, const core::catalog_stats::Counts& load, std::int64_t added) {
  // A teacher missing from the counts has a load of 0.
  const std::int64_t* found = load.find(teacher.id);
  const std::int64_t current = found ? *found : 0;
  const std::int64_t after = current + added;
  const std::optional<std::int64_t>& contract = teacher.contract_hours;
  std::string state;
  if (contract && after == *contract)
    state = std::string(FULL);
  else if (contract && after > *contract)
    state = std::string(OVER);
  PickOption option{.value = teacher.id, .label = {}};
  option.state = state;
  // The state's text also ends the translation keys of the tips, so a new value for FULL or OVER
  // needs tips under matching keys.
  const std::string ending = state.empty() ? std::string("left") : state;
  if (!contract) {
    if (added != 0) {
      option.label = t("classes.teacher_load_to_free", {{"name", teacher.name}, {"load", current}, {"after", after}});
      option.tip = t("classes.load_tip_to_free", {{"load", current}, {"after", after}});
    } else {
      option.label = tn("classes.teacher_load_free", current, {{"name", teacher.name}});
      option.tip = tn("classes.load_tip_free", current);
    }
    option.short_text = teacher.name;
    return option;
  }
  const std::int64_t reference = added != 0 ? after : current;
  const core::Params tip_params{{"load", current}, {"after", after}, {"contract", *contract},
                                {"over", reference - *contract}, {"left", *contract - reference}};
  // With nothing added, the before-and-after wording would repeat one number, so a plain form is
  // used. Only FULL has a label of its own; OVER shares the general one and shows in the state and
  // the tip.
  if (added != 0) {
    option.label = t(state == FULL ? "classes.teacher_load_to_full" : "classes.teacher_load_to",
                     {{"name", teacher.name}, {"load", current}, {"after", after}, {"contract", *contract}});
    option.tip = t("classes.load_tip_to_" + ending, tip_params);
  } else {
    option.label = t(state == FULL ? "classes.teacher_load_full" : "classes.teacher_load",
                     {{"name", teacher.name}, {"load", current}, {"contract", *contract}});
    option.tip = t("classes.load_tip_" + ending,
                   {{"load", current}, {"contract", *contract}, {"over", reference - *contract}, {"left", *contract - reference}});
  }
  // The short text carries the load after the change, not the current one.
  option.short_text = t("classes.teacher_short", {{"name", teacher.name}, {"load", after}, {"contract", *contract}});
  return option;
}

widgets::pick_list::Legend load_legend() {
  // The keys are the states that teacher_option sets, so a new state needs an entry here as well.
  return {{std::string(FULL), t("classes.legend_full")}, {std::string(OVER), t("classes.legend_over")}};
}

SplitState split_state(const std::vector<SchoolClass>& targets) {
  if (targets.size() != 1) return {t("classes.split"), false, t("split.one_grade_tip")};
  // Tested before can_split, so an existing split stays open to editing whatever that check would
  // say of it.
  if (targets.front().is_split()) return {t("split.edit_link"), true, t("split.edit_link_tip")};
  if (!cp::can_split(targets.front())) return {t("classes.split"), false, t("split.mixed_tip")};
  return {t("classes.split"), true, t("split.link_tip")};
}

// ---- the lessons a change takes away ---------------------------------------------------------------

std::string _ordinal(std::int64_t number) {
  // The first three periods have texts of their own; every other number, 0 included, goes through
  // the general one.
  if (number >= 1 && number <= 3) return t("classes.period_" + std::to_string(number));
  return t("classes.period_n", {{"number", number}});
}

std::string _slot_text(const std::string& day, const std::string& period_id, std::int64_t length,
                       const std::vector<std::string>& teaching) {
  const auto it = std::find(teaching.begin(), teaching.end(), period_id);
  // Counts from 1 among the teaching periods only. With a lesson period, a break and another
  // lesson period, the last one is number 2. 0 means that the id is not a teaching period.
  const std::int64_t n = it == teaching.end() ? 0 : static_cast<std::int64_t>(it - teaching.begin()) + 1;
  const std::string day_text = t("classes.day." + day);
  // A double is named by its first period and the next teaching number. Without a known start it
  // falls back to the single-slot text.
  if (length == 2 && n != 0)
    return t("classes.slot_double", {{"day", day_text}, {"first", _ordinal(n)}, {"second", _ordinal(n + 1)}});
  return t("classes.slot", {{"day", day_text}, {"period", _ordinal(n)}});
}

// Builds one sentence per subject and section, listing the slots of its blocks in week order.
// `key` must be a plural text that takes the subject, the grade and the slots, and is chosen by
// the number of slots.
std::string _blocks_line(const core::SchoolData& data, const std::string& key, const std::set<std::string>& blocks) {
  if (blocks.empty()) return {};
  std::vector<std::string> teaching;
  std::map<std::string, std::int64_t> position;
  const auto ordered = data.ordered_periods();
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    // Positions include the breaks, as they serve only for sorting; the number shown to the user
    // comes from `teaching`.
    position.emplace(ordered[i]->id, static_cast<std::int64_t>(i));
    if (!ordered[i]->is_break) teaching.push_back(ordered[i]->id);
  }
  std::map<std::string, std::int64_t> day_index;
  for (std::size_t i = 0; i < data.config.school_days.size(); ++i)
    day_index.emplace(data.config.school_days[i], static_cast<std::int64_t>(i));
  std::map<std::string, const core::Placement*> placement;
  // Borrowed pointers into the data, used only within this call. If a block id is repeated, its
  // first placement counts.
  for (const auto& p : data.placements) placement.emplace(p->block_id, p.get());
  // (day index, period position), 99 for what has none; ties by block id, so the text is stable.
  std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> order;
  for (const std::string& block : blocks) {
    auto found = placement.find(block);
    std::int64_t day = 99, period = 99;
    if (found != placement.end()) {
      if (auto d = day_index.find(found->second->day); d != day_index.end()) day = d->second;
      if (auto p = position.find(found->second->period_id); p != position.end()) period = p->second;
    }
    order.emplace_back(day, period, block);
  }
  std::sort(order.begin(), order.end());
  // (subject, section) -> slot texts, in order of first appearance.
  std::vector<std::pair<std::pair<std::string, std::string>, std::vector<std::string>>> groups;
  // The blocks come sorted, so slots within a group are in week order, and the groups follow their
  // earliest slot.
  for (const auto& [day, period, block] : order) {
    const core::Lesson* lesson = first_with(data.lessons, block_lesson(block));
    auto found = placement.find(block);
    // A block that has no placement, or whose lesson is unknown, has no slot to name and is left
    // out. If that holds for all of them, the result is empty although `blocks` was not.
    if (!lesson || found == placement.end()) continue;
    const std::pair<std::string, std::string> group{lesson->subject_id, lesson->section_id};
    auto it = std::find_if(groups.begin(), groups.end(), [&group](const auto& g) { return g.first == group; });
    if (it == groups.end()) it = groups.insert(groups.end(), {group, {}});
    it->second.push_back(_slot_text(found->second->day, found->second->period_id, lesson->block_length, teaching));
  }
  std::string out;
  const std::string separator = t("classes.slot_separator");
  for (const auto& [group, slots] : groups) {
    std::string listed;
    for (const std::string& slot : slots) listed += (listed.empty() ? "" : separator) + slot;
    out += (out.empty() ? "" : " ") + tn(key, static_cast<std::int64_t>(slots.size()),
                                         {{"subject", subject_name(&data, group.first)},
                                          {"grade", grade_name_of(&data, group.second)},
                                          {"slots", listed}});
  }
  return out;
}

std::string leaving_text(const core::SchoolData& data, const std::set<std::string>& removed,
                         const std::set<std::string>& shelved) {
  std::string out;
  // Removed lessons come before shelved ones, each on a line of its own; an empty line is dropped
  // along with its line break.
  for (const std::string& line : {_blocks_line(data, "classes.removed", removed), _blocks_line(data, "classes.shelved", shelved)})
    if (!line.empty()) out += (out.empty() ? "" : "\n") + line;
  return out;
}

std::string joined(const std::vector<std::string>& items) {
  if (items.empty()) return {};
  if (items.size() == 1) return items.front();
  std::string first;
  const std::string separator = t("assign.separator");
  // Leaves out the last item, which the joining text adds in its own way: for a, b and c, `first`
  // holds a and b, and `last` is c.
  for (std::size_t i = 0; i + 1 < items.size(); ++i) first += (i ? separator : "") + items[i];
  return t("assign.joined", {{"first", first}, {"last", items.back()}});
}

std::vector<ag::FlashCell> _cells_of(const Week& week, const std::set<std::string>& blocks) {
  std::vector<ag::FlashCell> out;
  for (const auto& [slot, occupants] : week)
    for (const auto& occupant : occupants)
      if (blocks.count(occupant.block_id)) {
        // One flash per slot is enough, however many of its occupants are among the blocks; the
        // first match gives the length.
        out.push_back({slot.first, slot.second, static_cast<int>(occupant.duration())});
        break;
      }
  return out;
}

// ---- focus and the week grid ----------------------------------------------------------------------

ag::Highlight highlight_cells(const Week& week, const Targets& targets, std::size_t entities,
                              const std::function<bool(const core::entity_week::Slot&)>& shown) {
  ag::Highlight cells;
  const auto* list = std::get_if<std::vector<SchoolClass>>(&targets);
  // Lights nothing unless the targets are exactly one class and the grid shows one entity. When
  // class_targets gave a message, `list` is null and the result is empty too.
  if (!list || list->size() != 1 || entities != 1) return cells;
  const SchoolClass& item = list->front();
  const std::vector<std::string> rows = item.rows();
  for (const auto& [slot, occupants] : week) {
    if (shown && !shown(slot)) continue;
    // The index is the part of the cell that lights up, so occupants from GLOW_PARTS on are passed
    // over.
    for (std::size_t i = 0; i < occupants.size() && i < static_cast<std::size_t>(GLOW_PARTS); ++i) {
      const auto& occupant = occupants[i];
      if (std::find(rows.begin(), rows.end(), occupant.lesson_id) == rows.end()) continue;
      // Both halves of a split can share a lesson id, so the group has to match as well. An
      // occupant of group 0 counts for whichever group the class has.
      if (occupant.group != item.group && occupant.group != 0) continue;
      cells[ag::Slot{slot.first, slot.second}].insert(static_cast<int>(i));
    }
  }
  return cells;
}

std::optional<std::string> pick_row(const std::vector<ClassRow>& rows, const Week& week,
                                    const core::entity_week::Slot& slot, int part) {
  const auto found = week.find(slot);
  if (found == week.end() || found->second.empty()) return std::nullopt;
  const auto& occupants = found->second;
  // Brings the part into the range of occupants: with two of them, -1 becomes 0 and 5 becomes 1.
  // The empty slot was turned away above, so size() - 1 cannot wrap round.
  const std::size_t index = std::min(static_cast<std::size_t>(std::max(part, 0)), occupants.size() - 1);
  const auto& occupant = occupants[index];
  for (const ClassRow& row : rows)
    for (const auto& [section, list] : row.plan_classes)
      for (const SchoolClass& item : list) {
        const std::vector<std::string> lessons = item.rows();
        if (std::find(lessons.begin(), lessons.end(), occupant.lesson_id) == lessons.end()) continue;
        // A whole class answers for an occupant of any group, a split one only for its own. The
        // first row that fits wins, so the row order matters.
        if (item.group == occupant.group || item.group == cp::WHOLE) return row.key;
      }
  return std::nullopt;
}

// ---- the write path -------------------------------------------------------------------------------

std::int64_t stepped_periods(const SchoolClass& item, int step) {
  // A class of doubles moves by two periods per step, so that they still pair up: 4 becomes 6 with
  // step 1 and 2 with step -1. Other forms move by one. No limit is applied here.
  return item.periods + static_cast<std::int64_t>(step) * (item.form() == cp::DOUBLES ? 2 : 1);
}

// Returns true only when the change was applied; no change, a refused question and a failed apply
// all give false. `asked` means that the question was already put, so it is not asked again. `ask`
// and `apply` must be set in the port, while `toast` and `flash` may be empty.
bool apply_class_change(const ProjectView& project, const Week& week, const std::optional<Change>& change, bool asked,
                        const ApplyPort& port) {
  if (!change) return false;
  const core::SchoolData& data = project.data;
  const cp::Leaving gone = cp::leaving(data, *change, project.displaced, project.late_blocks);
  // Lines about capabilities that the change keeps. They reach the user once, either in the
  // question or in the toast.
  std::vector<std::string> kept;
  for (const auto& [teacher, subject] : change->kept)
    kept.push_back(t("classes.kept_capability",
                     {{"teacher", teacher_of(&data, teacher)}, {"subject", subject_name(&data, subject)}}));
  // Only a change that takes lessons away needs consent, and nothing has been written yet when the
  // user says no.
  if (!asked && (!gone.removed.empty() || !gone.shelved.empty())) {
    std::string text = leaving_text(data, gone.removed, gone.shelved);
    for (const std::string& line : kept) text += "\n" + line;
    if (!port.ask(t("classes.lose_title"), text, t("classes.lose_ok"))) return false;
    // The question has already shown these lines, so the toast must not repeat them.
    kept.clear();
  }
  std::set<std::string> lost = gone.removed;
  lost.insert(gone.shelved.begin(), gone.shelved.end());
  // The cells are taken from the week before the change, while the lost blocks still stand in it;
  // afterwards their slots could no longer be found.
  std::vector<ag::FlashCell> cells = _cells_of(week, lost);
  // The blocks placed last are those `leaving` predicted with: the change's late and lost ones.
  // From here on the screen reloads: the data and the week above are not read again.
  const bool ok = port.apply(change->edits, cp::apply_late(*change));
  // A failed apply ends here, with neither toast nor flash, so the user is not told of a change
  // that did not happen.
  if (!ok) return false;
  if (!kept.empty() && port.toast) {
    std::string text;
    for (const std::string& line : kept) text += (text.empty() ? "" : "\n") + line;
    port.toast(text);
  }
  if (!cells.empty() && port.flash) port.flash(std::move(cells));
  return true;
}

}  // namespace ui::views::class_editing
