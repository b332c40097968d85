/*
 * Turns school data and the classes held by a screen's rows into labels, pick lists, warnings and
 * edits. A focused row goes through class_targets, which gives either classes or a message saying
 * why there are none; class_detail and highlight_cells then work from the classes, while pick_row
 * goes the other way, from a week slot back to a row. A change ends in apply_class_change, which
 * works out what would leave the timetable, asks, writes through the port and only then gives
 * feedback. The split functions do the same for a class in two groups: starting values, live
 * preview, swapped sides. The last part hands classes between teachers and builds the questions
 * and edits for ticked subjects.
 */
#include "ui/views/class_editing/class_editing_logic.hpp"

#include <algorithm>
#include <tuple>

#include "core/base/text.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/capabilities.hpp"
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
  // The pointer is borrowed from the Ref in the list, so it must not outlive the list's hold on
  // that record. An id found nowhere gives null, which callers have to test before use.
  for (const auto& item : list)
    if (item->id == id) return item.get();
  return nullptr;
}

// The room's name when a room has the id and a name; else none.
std::optional<std::string> room_name(const core::SchoolData& data, const std::string& id) {
  const core::Room* room = first_with(data.rooms, id);
  if (!room) return std::nullopt;
  // A room with an empty name still gives a value, the empty string. Callers that need visible
  // text therefore test both that there is a value and that it isn't empty.
  return room->name;
}

// No room of its own, whether stored as "" or as no value: the usual room either way.
std::optional<std::string> own_room(const SchoolClass& item) {
  if (!item.room_id || item.room_id->empty()) return std::nullopt;
  return item.room_id;
}

// Gives the value shared by all targets, or none as soon as one differs. No targets also gives
// none, so a caller can't tell "mixed" from "nothing" by the result alone. Periods of 4, 4 give 4;
// periods of 4, 5 give none.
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

// Cuts the block id at its last '#', so "L12#3" belongs to lesson "L12", and a lesson id that
// itself contains '#' stays whole. An id without '#' is taken as the lesson id.
std::string block_lesson(const std::string& block_id) {
  const std::size_t hash = block_id.rfind('#');
  return hash == std::string::npos ? block_id : block_id.substr(0, hash);
}

}  // namespace

// ---- shared lookups --------------------------------------------------------------------------------

std::string grade_name_of(const core::SchoolData* data, const std::string& section_id) {
  // Falls back to the id when there is no data or no such section, so a label is never lost for an
  // unknown id. subject_name does the same, but teacher_of gives an empty string.
  if (data)
    if (const core::Section* section = first_with(data->sections, section_id)) return core::short_names::label(*section);
  return section_id;
}

// Unknown ids give an empty string here, unlike teacher_display, which shows the id and also knows
// the any-teacher mark. Choose between them by what the reader should see for a missing teacher.
std::string teacher_of(const core::SchoolData* data, const std::string& teacher_id) {
  if (data)
    if (const core::Teacher* teacher = first_with(data->teachers, teacher_id)) return teacher->name;
  return {};
}

std::string subject_name(const core::SchoolData* data, const std::string& subject_id) {
  if (data)
    if (const core::Subject* subject = first_with(data->subjects, subject_id)) return subject->name;
  return subject_id;
}

std::vector<core::Ref<core::Teacher>> teachers_by_name(const core::SchoolData& data) {
  // Each name folded once, not at every comparison.
  std::vector<std::pair<std::string, core::Ref<core::Teacher>>> by_name;
  for (const auto& teacher : data.teachers) by_name.emplace_back(core::text::casefold(teacher->name), teacher);
  // Two teachers with the same folded name are ordered by id, which keeps the list the same
  // however the data is ordered.
  std::stable_sort(by_name.begin(), by_name.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second->id < b.second->id;
  });
  std::vector<core::Ref<core::Teacher>> teachers;
  for (auto& [key, teacher] : by_name) teachers.push_back(std::move(teacher));
  return teachers;
}

// Filters the selection down to ids that exist on the given sheet, keeping the selection's order
// and any repeats. A sheet other than the four tested gives an empty list.
std::vector<std::string> class_entities(const core::SchoolData* data, std::string_view sheet,
                                        const std::vector<std::string>& selected) {
  namespace edits = core::catalog_edits;
  const auto held = [data, sheet](const std::string& id) {
    if (sheet == edits::ROOMS) return first_with(data->rooms, id) != nullptr;
    if (sheet == edits::SUBJECTS) return first_with(data->subjects, id) != nullptr;
    if (sheet == edits::TEACHERS) return first_with(data->teachers, id) != nullptr;
    if (sheet == edits::SECTIONS) return first_with(data->sections, id) != nullptr;
    return false;
  };
  std::vector<std::string> out;
  // The lambda above reads through data without testing it, so this return has to come before the
  // first call to it.
  if (!data) return out;
  for (const std::string& id : selected)
    if (held(id)) out.push_back(id);
  return out;
}

// ---- rows, labels and targets -------------------------------------------------------------------

std::string shape_words(const SchoolClass& item) {
  // Both texts are prepared first because a mixed class needs the two together: 5 periods with 2
  // doubles would be worded from "2 doubles" and "1 single".
  const std::string singles = tn("classes.singles", item.singles());
  const std::string doubles = tn("classes.doubles_count", item.doubles);
  if (item.form() == cp::SINGLES) return singles;
  if (item.form() == cp::DOUBLES) return doubles;
  return t("classes.mixed_text", {{"doubles", doubles}, {"singles", singles}});
}

// Builds one of three labels. A split class names its own group and the paired one; a class alone
// in its place is just the subject; with siblings, the shape and the room are added so that equal
// subjects can be told apart.
std::string class_label(const core::SchoolData* data, const SchoolClass& item, std::size_t siblings) {
  const std::string subject = subject_name(data, item.subject_id);
  if (item.is_split()) {
    const std::vector<std::string> rows = item.rows();
    // The group labels and the second subject are stored on the lesson, so the class's first row
    // is looked up. Without data or lesson, "G1", "G2" and the class's own subject stand in.
    const core::Ref<core::Lesson> lesson =
        data ? cp::lesson_of(*data, rows.empty() ? std::nullopt : std::optional(rows.front())) : nullptr;
    std::string own = lesson ? lesson->effective_group_1_label() : "G1";
    std::string other = lesson ? lesson->effective_group_2_label() : "G2";
    std::string other_subject = lesson ? lesson->aux_subject_id.value_or("") : item.subject_id;
    // An empty second subject on the lesson means that both groups have the main subject.
    if (lesson && other_subject.empty()) other_subject = lesson->subject_id;
    // Up to here the texts are seen from group 1. For group 2 the labels change places and the
    // paired subject becomes the lesson's main one: with Maths as main and Physics as second
    // subject, group 2 is shown as paired with Maths.
    if (item.group == cp::GROUP_2) {
      std::swap(own, other);
      other_subject = lesson ? lesson->subject_id : item.subject_id;
    }
    const std::string paired = t("classes.paired_with", {{"subject", subject_name(data, other_subject)},
                                                         {"group", _apart(other, own)}});
    return t("classes.pair", {{"label", t("classes.qualified", {{"subject", subject}, {"detail", own}})}, {"pair", paired}});
  }
  if (siblings <= 1) return subject;
  std::string detail = shape_words(item);
  // The room is added only when the class has its own and the record exists. The abbreviation is
  // preferred, with the room's id in its place when it is empty.
  if (data && item.room_id && !item.room_id->empty())
    if (const core::Room* room = first_with(data->rooms, *item.room_id))
      detail = t("classes.qualified", {{"subject", detail}, {"detail", room->abbreviation.empty() ? room->id : room->abbreviation}});
  return t("classes.qualified", {{"subject", subject}, {"detail", detail}});
}

// Drops the leading words that the label shares with the other one, ignoring case, but keeps at
// least the last word. "English Group A" against "English Group B" gives "A"; "Group" against
// "Group A" stays "Group", because the bound is then 0.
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
  // Only a label without words reaches the fallback, since the bound leaves at least one word in
  // any other.
  return out.empty() ? label : out;
}

// Returns a copy of the first row with the key, so the result stays valid when the rows are
// rebuilt. No key and an empty key both mean no row.
std::optional<ClassRow> class_row(const std::vector<ClassRow>& rows, const std::optional<std::string>& key) {
  if (!key || key->empty()) return std::nullopt;
  for (const ClassRow& row : rows)
    if (row.key == *key) return row;
  return std::nullopt;
}

// Finds the row that shows the other group of a split class. It answers only when the row holds
// exactly one class in total and that class is split; with more, there would be no single partner
// to name.
std::optional<std::string> partner_of(const std::vector<ClassRow>& rows, const std::optional<std::string>& key) {
  const std::optional<ClassRow> row = class_row(rows, key);
  if (!row) return std::nullopt;
  std::vector<SchoolClass> held;
  for (const auto& [section, list] : row->plan_classes) held.insert(held.end(), list.begin(), list.end());
  if (held.size() != 1 || !held.front().is_split()) return std::nullopt;
  // Class keys of one split pair differ only in the group number after the last '/'. The partner's
  // key is made by replacing that number, then searched for in all rows, so a change to how keys
  // are built must be matched here.
  const std::string own = held.front().key();
  const std::string partner =
      own.substr(0, own.rfind('/')) + "/" + std::to_string(held.front().group == cp::GROUP_2 ? cp::GROUP_1 : cp::GROUP_2);
  for (const ClassRow& other : rows)
    for (const auto& [section, list] : other.plan_classes)
      for (const SchoolClass& item : list)
        if (item.key() == partner) return other.key;
  return std::nullopt;
}

std::string default_unticked_message() { return t("classes.mark_to_add"); }

// The result holds either a message for the user or the classes to edit, one per section. Callers
// must check which one they got, as highlight_cells does.
Targets class_targets(const core::SchoolData* data, const std::vector<ClassRow>& rows,
                      const std::optional<std::string>& focus_key, const std::function<std::string()>& unticked_message) {
  const std::optional<ClassRow> row = class_row(rows, focus_key);
  if (!row) return t("classes.select_row");
  // An empty plan means that the row is there but holds no class yet. The caller may supply its
  // own wording for that case; an unset function falls back to the default message.
  if (row->plan_classes.empty()) return unticked_message ? unticked_message() : default_unticked_message();
  // Two classes of one section in the row leave it unclear which one an edit would change, so the
  // whole row is refused and the message names that section.
  for (const auto& [section, list] : row->plan_classes)
    if (list.size() >= 2) return t("classes.several_classes", {{"grade", grade_name_of(data, section)}});
  std::vector<SchoolClass> out;
  // After the check above each list has at most one entry. Empty lists are passed over, so the
  // result can be empty even though the plan has sections.
  for (const auto& [section, list] : row->plan_classes)
    if (!list.empty()) out.push_back(list.front());
  return out;
}

// ---- the detail of the focused classes ------------------------------------------------------------

Detail class_detail(const core::SchoolData& data, const std::string& title, const std::vector<SchoolClass>& targets,
                    const DetailExtras& extras) {
  Detail d;
  d.title = title;
  // Periods, form and doubles are compared separately, so a field the targets agree on still shows
  // its value when another differs. A field without a value is explained per grade further down.
  d.periods = common<std::int64_t>(targets, [](const SchoolClass& c) { return c.periods; });
  d.form = common<std::string>(targets, [](const SchoolClass& c) { return std::string(c.form()); });
  d.doubles = common<std::int64_t>(targets, [](const SchoolClass& c) { return c.doubles; });
  const bool split = std::any_of(targets.begin(), targets.end(), [](const SchoolClass& c) { return c.is_split(); });
  // One split class among the targets is enough to leave only the two plain shapes on offer, since
  // the choice is applied to all of them.
  d.forms = split ? std::vector<std::string>{std::string(cp::SINGLES), std::string(cp::DOUBLES)}
                  : class_panel::FORMS;
  // All three must agree before the first target's words can speak for the rest. Two mixed classes
  // can share form and periods and still differ in doubles.
  if (d.periods && d.form && d.doubles && !targets.empty()) d.summary = shape_words(targets.front());
  d.rooms = room_options(data, targets);
  d.room_tip = room_meaning(data, targets);
  // "" and no value are the same usual room: they must not read as two rooms.
  std::vector<std::optional<std::string>> rooms;
  for (const SchoolClass& item : targets)
    if (std::find(rooms.begin(), rooms.end(), own_room(item)) == rooms.end()) rooms.push_back(own_room(item));
  // One distinct entry is shown as that room, or as the default choice when it is the usual room.
  // Anything else shows the "several" mark: a target in R1 and one in its usual room make two
  // entries. An empty target list also ends here.
  if (rooms.size() == 1)
    d.room_value = rooms.front() ? *rooms.front() : std::string(ROOM_DEFAULT);
  else
    d.room_value = std::string(class_panel::SEVERAL);
  const SplitState state = split_state(targets);
  d.split_text = state.text;
  d.split_enabled = state.enabled;
  d.split_tip = state.tip;
  d.note = split ? t("classes.split_note") : std::string();

  if (targets.size() > 1) {
    // Builds one line such as "7A: 4, 7B: 5" in target order; the exact wording and the separator
    // come from the translations. It is used only for fields on which the targets differ.
    const auto listing = [&](const std::function<std::string(const SchoolClass&)>& text) {
      std::string out;
      const std::string separator = t("assign.separator");
      for (const SchoolClass& item : targets)
        out += (out.empty() ? "" : separator) +
               t("classes.note_grade", {{"grade", grade_name_of(&data, item.section_id)}, {"periods", text(item)}});
      return out;
    };
    if (!d.periods) d.several["periods"] = listing([](const SchoolClass& c) { return std::to_string(c.periods); });
    // Form and doubles share one entry because shape_words covers both: 2 doubles against 3
    // doubles is a difference even when the form is the same.
    if (!d.form || !d.doubles) d.several["form"] = listing([](const SchoolClass& c) { return shape_words(c); });
    std::set<std::string> teachers;
    for (const SchoolClass& item : targets) teachers.insert(item.teacher_id);
    if (teachers.size() > 1)
      d.several["other"] = listing([&data](const SchoolClass& c) {
        // The any-teacher mark is tested before the lookup because it isn't the id of a teacher
        // record and would otherwise be reported as no teacher.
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

  // The remaining fields are passed through as the caller prepared them; nothing above depends on
  // them.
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

// The first entry is the usual room, worded by where that room comes from; the rest are the rooms
// in data order. For a single class the sources are tried in turn: group 1's room for group 2,
// then the room the subject requires, then the section's home room.
std::vector<std::pair<pick_list::Value, std::string>> room_options(const core::SchoolData& data,
                                                                   const std::vector<SchoolClass>& targets) {
  // Turns a room id into text. With the fallback on, an id without a record is shown as it stands;
  // with it off, the text stays empty.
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
    // Several classes can each have a different usual room, so none is named.
    usual = t("classes.room_default_many");
  }
  std::vector<std::pair<pick_list::Value, std::string>> out{{std::string(ROOM_DEFAULT), usual}};
  for (const auto& room : data.rooms) out.emplace_back(room->id, room->name);
  return out;
}

// Gives the explanation for the first entry of room_options. The cases are tested in the same
// order there, and a change to one has to be made in the other, or label and tip would describe
// different rules.
std::string room_meaning(const core::SchoolData& data, const std::vector<SchoolClass>& targets) {
  if (targets.size() != 1) return t("classes.room_default_many_tip");
  const SchoolClass& item = targets.front();
  if (item.group == cp::GROUP_2) return t("classes.room_group_1_tip");
  const core::Subject* subject = first_with(data.subjects, item.subject_id);
  if (subject && subject->required_room_id && !subject->required_room_id->empty()) return t("classes.room_required_tip");
  return t("classes.room_base_tip");
}

// Describes a teacher's load as it would be once the added periods are theirs. With 18 periods, 4
// added and a contract of 22, the result is exactly 22 and the state is full; starting from 20
// gives 24, which is over by 2. A teacher without contract hours gets no state.
PickOption teacher_option(const core::Teacher& teacher, const core::catalog_stats::Counts& load, std::int64_t added) {
  // A teacher missing from the counts has no load, so the current value is 0.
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
  // The ending becomes part of the translation key below, so the values of FULL and OVER must
  // match the keys' endings. "left" covers the case below the contract.
  const std::string ending = state.empty() ? std::string("left") : state;
  if (!contract) {
    // Nothing added means the teacher already carries these periods, or that only the present load
    // is wanted. The "to" wording, which shows before and after, would then give the same number
    // twice.
    if (added != 0) {
      option.label = tn("classes.teacher_load_to_free", after, {{"name", teacher.name}, {"load", current}});
      option.tip = t("classes.load_tip_to_free", {{"load", current}, {"after", after}});
    } else {
      option.label = tn("classes.teacher_load_free", current, {{"name", teacher.name}});
      option.tip = tn("classes.load_tip_free", current);
    }
    option.short_text = teacher.name;
    return option;
  }
  const std::int64_t reference = added != 0 ? after : current;
  // Both differences are passed, although one of them is negative or both are 0; the tip chosen by
  // the ending decides which is shown. At 24 of 22, over is 2 and left is -2.
  const core::Params tip_params{{"load", current}, {"after", after}, {"contract", *contract},
                                {"over", reference - *contract}, {"left", *contract - reference}};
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
  option.short_text = t("classes.teacher_short", {{"name", teacher.name}, {"load", after}, {"contract", *contract}});
  return option;
}

pick_list::Legend load_legend() {
  return {{std::string(FULL), t("classes.legend_full")}, {std::string(OVER), t("classes.legend_over")}};
}

// Decides the text, availability and tip of the split link. The order matters: several or no
// targets come first because the later tests read the front element, and a class already split is
// offered for editing without asking can_split.
SplitState split_state(const std::vector<SchoolClass>& targets) {
  if (targets.size() != 1) return {t("classes.split"), false, t("split.one_grade_tip")};
  if (targets.front().is_split()) return {t("split.edit_link"), true, t("split.edit_link_tip")};
  if (!cp::can_split(targets.front())) return {t("classes.split"), false, t("split.mixed_tip")};
  return {t("classes.split"), true, t("split.link_tip")};
}

// ---- the lessons a change takes away ---------------------------------------------------------------

std::string _period_name(const core::SchoolData& data, const std::string& period_id) {
  // The first record with the id decides. A period without label is shown by its id, and so is an
  // id that has no record.
  for (const auto& p : data.periods)
    if (p->id == period_id) return p->label.empty() ? p->id : p->label;
  return period_id;
}

std::string _slot_text(const core::SchoolData& data, const std::string& day, const std::string& period_id,
                       std::int64_t length, const std::vector<std::string>& teaching) {
  // A period is named as the school day names it, as the timetable and its log do.
  const auto it = std::find(teaching.begin(), teaching.end(), period_id);
  const std::string day_text = t("classes.day." + day);
  // The second half of a double is the next teaching period, and breaks are not in that list. With
  // P1, P2, a break and P3, a double at P2 reads as P2 and P3. At the last teaching period, or at
  // an id outside the list, the text names one period only.
  if (length == 2 && it != teaching.end() && it + 1 != teaching.end())
    return t("classes.slot_double", {{"day", day_text},
                                     {"first", _period_name(data, period_id)},
                                     {"second", _period_name(data, *(it + 1))}});
  return t("classes.slot", {{"day", day_text}, {"period", _period_name(data, period_id)}});
}

// Builds one sentence per subject and section for a set of blocks, listing their slots in
// timetable order. Blocks that have no placement or no lesson are left out, so the text can be
// empty even for a set that isn't.
std::string _blocks_line(const core::SchoolData& data, const std::string& key, const std::set<std::string>& blocks) {
  if (blocks.empty()) return {};
  std::vector<std::string> teaching;
  std::map<std::string, std::int64_t> position;
  const auto ordered = data.ordered_periods();
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    // Positions count breaks too, as they serve only for ordering, while the teaching list leaves
    // them out, as _slot_text needs neighbouring lessons. emplace keeps the first entry of a
    // repeated id, in line with the other lookups.
    position.emplace(ordered[i]->id, static_cast<std::int64_t>(i));
    if (!ordered[i]->is_break) teaching.push_back(ordered[i]->id);
  }
  std::map<std::string, std::int64_t> day_index;
  for (std::size_t i = 0; i < data.config.school_days.size(); ++i)
    day_index.emplace(data.config.school_days[i], static_cast<std::int64_t>(i));
  std::map<std::string, const core::Placement*> placement;
  for (const auto& p : data.placements) placement.emplace(p->block_id, p.get());
  // (day index, period position), 99 for what has none; ties by block id, so the text is stable.
  std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> order;
  for (const std::string& block : blocks) {
    auto found = placement.find(block);
    // A block placed on a day or in a period that the school doesn't list keeps 99 there and sorts
    // behind the known ones, but is still named in the text.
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
  for (const auto& [day, period, block] : order) {
    const core::Lesson* lesson = first_with(data.lessons, block_lesson(block));
    auto found = placement.find(block);
    if (!lesson || found == placement.end()) continue;
    const std::pair<std::string, std::string> group{lesson->subject_id, lesson->section_id};
    // A linear search keeps the groups in the order in which they first appear, which is timetable
    // order because the blocks were sorted. A map would order them by id.
    auto it = std::find_if(groups.begin(), groups.end(), [&group](const auto& g) { return g.first == group; });
    if (it == groups.end()) it = groups.insert(groups.end(), {group, {}});
    it->second.push_back(
        _slot_text(data, found->second->day, found->second->period_id, lesson->block_length, teaching));
  }
  std::string out;
  const std::string separator = t("classes.slot_separator");
  for (const auto& [group, slots] : groups) {
    std::string listed;
    for (const std::string& slot : slots) listed += (listed.empty() ? "" : separator) + slot;
    // The number of slots goes in as the count, so one lost lesson and several can be worded
    // differently under the same key.
    out += (out.empty() ? "" : " ") + tn(key, static_cast<std::int64_t>(slots.size()),
                                         {{"subject", subject_name(&data, group.first)},
                                          {"grade", grade_name_of(&data, group.second)},
                                          {"slots", listed}});
  }
  return out;
}

// One line for removed blocks, then one for shelved blocks; a line that turns out empty takes no
// space. The same text serves the change question, the split preview and the question about taking
// over a class.
std::string leaving_text(const core::SchoolData& data, const std::set<std::string>& removed,
                         const std::set<std::string>& shelved) {
  std::string out;
  for (const std::string& line : {_blocks_line(data, "classes.removed", removed), _blocks_line(data, "classes.shelved", shelved)})
    if (!line.empty()) out += (out.empty() ? "" : "\n") + line;
  return out;
}

// The last item is joined by its own phrase, the others by the separator. For 7A, 7B and 8A the
// first part holds "7A" and "7B", and "8A" is the last.
std::string joined(const std::vector<std::string>& items) {
  if (items.empty()) return {};
  if (items.size() == 1) return items.front();
  std::string first;
  const std::string separator = t("assign.separator");
  for (std::size_t i = 0; i + 1 < items.size(); ++i) first += (i ? separator : "") + items[i];
  return t("assign.joined", {{"first", first}, {"last", items.back()}});
}

std::vector<ag::FlashCell> _cells_of(const Week& week, const std::set<std::string>& blocks) {
  std::vector<ag::FlashCell> out;
  for (const auto& [slot, occupants] : week)
    for (const auto& occupant : occupants)
      if (blocks.count(occupant.block_id)) {
        // One flash per slot is enough: after the first matching occupant the inner loop ends, so
        // two lost groups in the same slot don't give the cell twice. The length is taken from the
        // occupant that matched first.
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
  // Nothing glows when the targets are a message, when there isn't exactly one class, or when the
  // grid shows anything but a single entity.
  if (!list || list->size() != 1 || entities != 1) return cells;
  const SchoolClass& item = list->front();
  const std::vector<std::string> rows = item.rows();
  for (const auto& [slot, occupants] : week) {
    if (shown && !shown(slot)) continue;
    // Only the first GLOW_PARTS occupants of a slot are looked at, and the index stored is the
    // occupant's place in the slot's list. pick_row uses the same index for its part.
    for (std::size_t i = 0; i < occupants.size() && i < static_cast<std::size_t>(GLOW_PARTS); ++i) {
      const auto& occupant = occupants[i];
      if (std::find(rows.begin(), rows.end(), occupant.lesson_id) == rows.end()) continue;
      // An occupant with group 0 matches either group; otherwise the groups must be equal. Without
      // this, focusing one group of a split lesson would light up both, as they share the lesson
      // id.
      if (occupant.group != item.group && occupant.group != 0) continue;
      cells[ag::Slot{slot.first, slot.second}].insert(static_cast<int>(i));
    }
  }
  return cells;
}

// Finds the row behind a clicked part of a slot. An empty slot, or an occupant whose lesson is in
// no row, gives none.
std::optional<std::string> pick_row(const std::vector<ClassRow>& rows, const Week& week,
                                    const core::entity_week::Slot& slot, int part) {
  const auto found = week.find(slot);
  if (found == week.end() || found->second.empty()) return std::nullopt;
  const auto& occupants = found->second;
  // Brings the part into the range of the list: -1 becomes 0, and 5 in a slot with two occupants
  // becomes 1. The subtraction relies on the list not being empty, which was tested above.
  const std::size_t index = std::min(static_cast<std::size_t>(std::max(part, 0)), occupants.size() - 1);
  const auto& occupant = occupants[index];
  for (const ClassRow& row : rows)
    for (const auto& [section, list] : row.plan_classes)
      for (const SchoolClass& item : list) {
        const std::vector<std::string> lessons = item.rows();
        if (std::find(lessons.begin(), lessons.end(), occupant.lesson_id) == lessons.end()) continue;
        // Two groups of a lesson share its id, so the group decides between their rows. A row that
        // holds the whole class takes the click for either group.
        if (item.group == occupant.group || item.group == cp::WHOLE) return row.key;
      }
  return std::nullopt;
}

// ---- the write path -------------------------------------------------------------------------------

std::int64_t stepped_periods(const SchoolClass& item, int step) {
  // A class made only of doubles moves by two periods, so that no single is left over: 4 goes to 6
  // or 2, while other shapes go to 5 or 3. No lower limit is applied here.
  return item.periods + static_cast<std::int64_t>(step) * (item.form() == cp::DOUBLES ? 2 : 1);
}

// Returns true only when the port has applied the change. No change, a refused question and a
// failed write give false, and in those cases nothing is shown or flashed. ask and apply must be
// set when they are reached; toast and flash may be empty.
bool apply_class_change(const ProjectView& project, const Week& week, const std::optional<Change>& change, bool asked,
                        const ApplyPort& port) {
  if (!change) return false;
  const core::SchoolData& data = project.data;
  // The losses are predicted with the project's displaced blocks before anything is written,
  // because the question must come first.
  const cp::Leaving gone = cp::leaving(data, *change, project.displaced);
  std::vector<std::string> kept;
  for (const auto& [teacher, subject] : change->kept)
    kept.push_back(t("classes.kept_capability",
                     {{"teacher", teacher_of(&data, teacher)}, {"subject", subject_name(&data, subject)}}));
  // A caller that has already asked passes asked as true and skips the question. A change that
  // takes no lesson away never asks.
  if (!asked && (!gone.removed.empty() || !gone.shelved.empty())) {
    std::string text = leaving_text(data, gone.removed, gone.shelved);
    for (const std::string& line : kept) text += "\n" + line;
    if (!port.ask(t("classes.lose_title"), text, t("classes.lose_ok"))) return false;
    // The question has already shown these lines, so they are cleared to keep the toast from
    // repeating them. When no question was asked, the toast is where the user learns of them.
    kept.clear();
  }
  std::set<std::string> lost = gone.removed;
  lost.insert(gone.shelved.begin(), gone.shelved.end());
  // The cells must be collected before the write, as the week still contains the lost blocks only
  // until then.
  std::vector<ag::FlashCell> cells = _cells_of(week, lost);
  // The blocks placed last are those `leaving` predicted with: the change's late and lost ones.
  // From here on the screen reloads: the data and the week above are not read again.
  const bool ok = port.apply(change->edits, cp::apply_late(*change));
  if (!ok) return false;
  if (!kept.empty() && port.toast) {
    std::string text;
    for (const std::string& line : kept) text += (text.empty() ? "" : "\n") + line;
    port.toast(text);
  }
  if (!cells.empty() && port.flash) port.flash(std::move(cells));
  return true;
}

// ---- splitting a class from the catalog ------------------------------------------------------------

namespace {

// Prefers the first of the class's rows and uses the stored first row when there are none. It can
// still be empty, which first_lesson turns into null without a lookup.
std::string first_lesson_id(const SchoolClass& item) {
  const std::vector<std::string> rows = item.rows();
  return rows.empty() ? item.first_row : rows.front();
}

core::Ref<core::Lesson> first_lesson(const core::SchoolData& data, const SchoolClass& item) {
  const std::string id = first_lesson_id(item);
  return id.empty() ? nullptr : cp::lesson_of(data, id);
}

std::string room_label(const core::SchoolData& data, const std::optional<std::string>& id, bool id_fallback) {
  if (!id || id->empty()) return {};
  const std::optional<std::string> name = room_name(data, *id);
  return name ? *name : (id_fallback ? *id : std::string());
}

std::string text_of(const core::UserError& error) { return t(error.message_key, error.params); }

}  // namespace

// The order is: teachers able to teach the subject, the "no teacher" entry, then a separator and
// the rest if there are any. The teacher passed as other is left out, so that both groups can't be
// given the same one from the list.
std::vector<PickOption> _split_teachers(const core::SchoolData& data, const SchoolClass& item,
                                        const std::string& subject_id, const std::string& other,
                                        const core::catalog_stats::Counts& loads) {
  const std::vector<std::string> capable_ids = cp::capable(data, subject_id);
  const std::set<std::string> capable(capable_ids.begin(), capable_ids.end());
  // Both groups' teachers already count the class's periods, whichever group the class was opened from.
  std::set<std::string> own{item.teacher_id};
  const std::vector<std::string> rows = item.rows();
  for (const auto& lesson : data.lessons) {
    // Only split lessons among the class's own rows are of interest. Their two teachers join the
    // class's teacher in the set.
    if (!lesson->is_split || std::find(rows.begin(), rows.end(), lesson->id) == rows.end()) continue;
    own.insert(lesson->teacher_id);
    if (lesson->aux_teacher_id) own.insert(*lesson->aux_teacher_id);
  }
  // (case-folded name, id) compared byte by byte: code-point order, accents not folded away.
  std::vector<std::pair<std::pair<std::string, std::string>, const core::Teacher*>> candidates;
  for (const auto& teacher : data.teachers)
    if (teacher->id != other) candidates.push_back({{core::text::casefold(teacher->name), teacher->id}, teacher.get()});
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto option = [&](const core::Teacher& teacher) {
    // For a teacher already on the class nothing is added. With 20 periods and a class of 4, that
    // teacher stays at 20, while another teacher at 20 is shown going to 24.
    return teacher_option(teacher, loads, own.count(teacher.id) ? 0 : item.periods);
  };
  std::vector<PickOption> out;
  std::vector<PickOption> others;
  for (const auto& [key, teacher] : candidates)
    (capable.count(teacher->id) ? out : others).push_back(option(*teacher));
  out.push_back(PickOption{.value = std::string(), .label = t("classes.no_teacher"), .tip = t("classes.no_teacher_option_tip")});
  if (!others.empty()) {
    out.push_back(PickOption{.value = std::string(SEPARATOR_VALUE), .label = t("classes.other_separator"),
                             .state = std::string(pick_list::SEPARATOR)});
    out.insert(out.end(), others.begin(), others.end());
  }
  return out;
}

// Adds the any-teacher entry to the list for one class, but only while the class actually carries
// that mark, so it can be shown as the current value without being offered to other classes.
std::vector<PickOption> detail_teachers(const core::SchoolData& data, const SchoolClass& item, const std::string& other,
                                        const core::catalog_stats::Counts& loads) {
  std::vector<PickOption> out = _split_teachers(data, item, item.subject_id, other, loads);
  if (item.teacher_id != core::ANY_TEACHER) return out;
  // The "no teacher" entry is recognised by its empty value, and the new entry goes in just before
  // it, behind the capable teachers.
  const auto none = std::find_if(out.begin(), out.end(), [](const PickOption& o) { return o.value && o.value->empty(); });
  out.insert(none, PickOption{.value = std::string(core::ANY_TEACHER), .label = t("classes.any_teacher"),
                              .tip = t("classes.any_teacher_tip")});
  return out;
}

// The first entry has no value and stands for the usual room. Its label follows the groups as they
// are being edited, so changing group 1's subject or room changes the wording before anything is
// saved.
std::vector<PickOption> _split_rooms(const core::SchoolData& data, const SchoolClass& item, int group,
                                     const Groups& groups) {
  std::string meaning;
  if (group == 1) {
    const core::Subject* subject = first_with(data.subjects, groups.subject_1);
    if (subject && subject->required_room_id && !subject->required_room_id->empty()) {
      meaning = t("classes.room_required", {{"room", room_label(data, subject->required_room_id, true)}});
    } else {
      const core::Section* section = first_with(data.sections, item.section_id);
      meaning = t("classes.room_base", {{"room", section ? room_label(data, section->homeroom_id, false) : ""}});
    }
  } else {
    meaning = t("classes.room_group_1", {{"room", room_label(data, _first_room(data, item, groups), false)}});
  }
  std::vector<PickOption> out{PickOption{.value = std::nullopt, .label = meaning}};
  for (const auto& room : data.rooms) out.push_back(PickOption{.value = room->id, .label = room->name});
  return out;
}

// Works out where group 1 would be taught with the dialog's current values. Without a lesson there
// is no answer.
std::optional<std::string> _first_room(const core::SchoolData& data, const SchoolClass& item, const Groups& groups) {
  const core::Ref<core::Lesson> lesson = first_lesson(data, item);
  if (!lesson) return std::nullopt;
  // The lesson is copied and the copy changed, so the shared record keeps its values while the
  // data's own room rule is applied to the new subject and room.
  core::Lesson changed = *lesson;
  changed.subject_id = groups.subject_1;
  changed.room_id = groups.room_1 && !groups.room_1->empty() ? groups.room_1 : std::nullopt;
  return data.effective_room_id(changed);
}

// The first text holds notes on what the change would do, the second the reason why it can't be
// done. Whenever the second is filled, the first is empty; both empty means that there is nothing
// to report.
std::pair<std::string, std::string> _split_preview(const SplitSource& source, const SchoolClass& item,
                                                   const Groups& groups) {
  const core::SchoolData& data = source.result.data;
  // Two groups without a teacher are both empty and must not count as the same teacher, hence the
  // test for an empty value.
  if (!groups.teacher_1.empty() && groups.teacher_1 == groups.teacher_2) return {"", t("split.same_teacher")};
  if (const std::optional<std::string> room = cp::room_clash(data, item, groups)) {
    const std::optional<std::string> name = room_name(data, *room);
    return {"", t("split.room_clash", {{"room", name ? *name : *room},
                                       {"group", groups.label_2.empty() ? t("split.group_2") : groups.label_2}})};
  }
  std::optional<Change> change;
  try {
    change = item.is_split() ? cp::edit_groups(source.result, source.aliases, item, groups)
                             : cp::split(source.result, source.aliases, item, groups);
  } catch (const cp::GroupsError& error) {
    // Whatever else the plan refuses blocks the dialog the same way.
    return {"", text_of(error)};
  }
  std::vector<std::string> notes;
  if (change) {
    const cp::Leaving gone = cp::leaving(data, *change, source.displaced);
    // Lost lessons come first, then one line for each subject that the change would add to a
    // teacher's abilities.
    if (!gone.removed.empty() || !gone.shelved.empty()) notes.push_back(leaving_text(data, gone.removed, gone.shelved));
    for (const auto& [teacher, subject] : change->granted)
      notes.push_back(t("split.grant", {{"teacher", teacher_display(data, teacher)}, {"subject", subject_name(&data, subject)}}));
  }
  std::string text;
  for (const std::string& note : notes) text += (text.empty() ? "" : "\n") + note;
  return {text, ""};
}

// Exchanges the two groups while keeping them in the rooms where they are taught now. This needs
// care because a second group without a room follows the first, and that meaning would otherwise
// move to the wrong side.
Groups _swapped(const core::SchoolData& data, const SchoolClass& item, const Groups& groups) {
  // Computed from the groups before the exchange; afterwards the first group would be the other
  // one.
  const std::optional<std::string> first = _first_room(data, item, groups);
  const auto given = [](const std::optional<std::string>& room) { return room && !room->empty(); };
  Groups out;
  out.label_1 = groups.label_2;
  out.label_2 = groups.label_1;
  out.subject_1 = groups.subject_2;
  out.teacher_1 = groups.teacher_2;
  // If group 2 had no room it was sharing group 1's, so the new first group gets that room by
  // name.
  out.room_1 = given(groups.room_2) ? groups.room_2 : first;
  out.subject_2 = groups.subject_1;
  out.teacher_2 = groups.teacher_1;
  // With rooms R1 and R2 the result is R2 and R1. If group 2 had none, the new second group also
  // gets none and goes on following the first.
  if (given(groups.room_2)) out.room_2 = given(groups.room_1) ? groups.room_1 : first;
  return out;
}

// A split class gets a tip with both groups and their subjects, or none when its lesson can't be
// found. An unsplit class gets one only when it has no teacher.
std::string row_tip(const core::SchoolData& data, const SchoolClass& item) {
  if (item.is_split()) {
    const core::Ref<core::Lesson> lesson = first_lesson(data, item);
    if (!lesson) return {};
    const std::string second = lesson->aux_subject_id && !lesson->aux_subject_id->empty() ? *lesson->aux_subject_id
                                                                                          : lesson->subject_id;
    return t("classes.split_tip", {{"group_1", lesson->effective_group_1_label()},
                                   {"subject_1", subject_name(&data, lesson->subject_id)},
                                   {"group_2", lesson->effective_group_2_label()},
                                   {"subject_2", subject_name(&data, second)}});
  }
  if (!item.teacher_id.empty()) return {};
  return t("classes.no_teacher_tip");
}

// Gives the values with which the split dialog opens: the stored groups for a class already split,
// none for one that can't be split, and otherwise a first proposal.
std::optional<Groups> split_start(const core::SchoolData& data, const SchoolClass& item) {
  if (item.is_split()) return cp::groups_of(data, item);
  if (!cp::can_split(item)) return std::nullopt;
  Groups groups;
  // Labels already usual in the data are preferred, so a new split is named like the others.
  if (const auto labels = cp::usual_labels(data)) {
    groups.label_1 = labels->first;
    groups.label_2 = labels->second;
  } else {
    groups.label_1 = t("split.default_1");
    groups.label_2 = t("split.default_2");
  }
  groups.subject_1 = groups.subject_2 = item.subject_id;
  // The present teacher and room go to group 1. Group 2 starts with the same subject but no
  // teacher, which leaves that choice to the user.
  groups.teacher_1 = item.teacher_id;
  groups.room_1 = own_room(item);
  return groups;
}

split_class_logic::SplitModel split_model(const core::SchoolData& data, const SchoolClass& item,
                                                   const Groups& start) {
  split_class_logic::SplitModel model;
  const bool editing = item.is_split();
  // The title names the subject of group 1 from the starting values, not the class's own, so
  // opening the dialog from group 2 gives the same title.
  model.title = t(editing ? "split.title_edit" : "split.title",
                  {{"subject", subject_name(&data, start.subject_1)}, {"grade", grade_name_of(&data, item.section_id)}});
  model.intro = t("split.intro", {{"shape", shape_words(item)}});
  model.editing = editing;
  model.groups = start;
  for (const auto& subject : data.subjects) model.subjects.emplace_back(subject->id, subject->name);
  model.presets = {{t("split.preset_ab_1"), t("split.preset_ab_2")}, {t("split.preset_bg_1"), t("split.preset_bg_2")}};
  model.legend = load_legend();
  return model;
}

// Words the question about joining the groups again by naming the second group's subject and
// teacher. A missing teacher or label is replaced by a general phrase so that the sentence has no
// gaps.
std::string join_text(const core::SchoolData& data, const SchoolClass& item, const Groups& start) {
  std::string teacher = start.teacher_2.empty() ? std::string() : teacher_display(data, start.teacher_2);
  // This also catches a teacher record with an empty name.
  if (teacher.empty()) teacher = t("classes.no_teacher");
  return t("split.join_text", {{"subject", subject_name(&data, start.subject_2)},
                               {"teacher", teacher},
                               {"group", start.label_2.empty() ? t("split.group_2") : start.label_2},
                               {"grade", grade_name_of(&data, item.section_id)}});
}

// ---- handing classes between teachers by grade ------------------------------------------------------

SectionOrder::SectionOrder(const core::SchoolData& data) {
  // Positions are read once, so sorting needs no search through the sections for each comparison.
  // The object keeps the order of the data it was built from and must be built anew after a
  // reload.
  for (std::size_t i = 0; i < data.sections.size(); ++i) positions_.emplace(data.sections[i]->id, i);
}

// An unknown section gets the number of known ones as its position: with 7A, 7B and 8A at 0 to 2
// it gets 3 and goes last. The id in the key settles ties between unknown sections.
SectionKey SectionOrder::operator()(const std::string& section_id) const {
  const auto found = positions_.find(section_id);
  return {found == positions_.end() ? positions_.size() : found->second, section_id};
}

void SectionOrder::sort(std::vector<std::string>& section_ids) const {
  std::stable_sort(section_ids.begin(), section_ids.end(),
                   [this](const std::string& a, const std::string& b) { return (*this)(a) < (*this)(b); });
}

SectionOrder _section_order(const core::SchoolData& data) { return SectionOrder(data); }

core::Ref<core::Teacher> _teacher(const core::SchoolData& data, const std::string& teacher_id) {
  if (teacher_id.empty()) return nullptr;
  for (const auto& teacher : data.teachers)
    if (teacher->id == teacher_id) return teacher;
  return nullptr;
}

// The mark is tested first because it has no record. An unknown id is shown as it stands, and an
// empty id gives an empty text, which join_text relies on.
std::string teacher_display(const core::SchoolData& data, const std::string& teacher_id) {
  if (teacher_id == core::ANY_TEACHER) return t("classes.any_teacher");
  const core::Ref<core::Teacher> teacher = _teacher(data, teacher_id);
  return teacher ? teacher->name : teacher_id;
}

// Classes the teacher already has are taken out, since there is nothing to hand over.
std::vector<GradeChoice> _grade_choices(const core::SchoolData& data, const std::string& teacher_id,
                                        const std::string& subject_id) {
  std::vector<GradeChoice> out;
  for (GradeChoice& choice : cp::grade_choices(data, teacher_id, subject_id))
    if (choice.kind != cp::OWN) out.push_back(std::move(choice));
  return out;
}

// Whatever is neither free nor taken is worded as missing. An own class would land there too,
// which is why _grade_choices removes those first.
std::string _grade_label(const core::SchoolData& data, const GradeChoice& choice) {
  const std::string grade = grade_name_of(&data, choice.section_id);
  if (choice.kind == cp::FREE) return t("classes.grade_free", {{"grade", grade}});
  if (choice.kind == cp::TAKEN)
    return t("classes.grade_taken", {{"grade", grade}, {"teacher", teacher_display(data, choice.teacher_id)}});
  return t("classes.grade_missing", {{"grade", grade}});
}

std::vector<PickOption> _grade_options(const core::SchoolData& data, const std::string& teacher_id,
                                       const std::string& subject_id, const std::optional<std::string>& current) {
  std::vector<PickOption> out;
  if (current && !current->empty())
    out.push_back(PickOption{.value = *current, .label = grade_name_of(&data, *current), .tip = t("classes.grade_current_tip")});
  // The tip's key is put together from the choice's kind, so each kind that gets this far needs a
  // translation of that name. Missing grades are muted but remain in the list.
  for (const GradeChoice& choice : _grade_choices(data, teacher_id, subject_id))
    out.push_back(PickOption{.value = choice.section_id,
                             .label = _grade_label(data, choice),
                             .state = choice.kind == cp::MISSING ? std::string(pick_list::MUTED) : std::string(),
                             .tip = t("classes.grade_" + choice.kind + "_tip",
                                      {{"grade", grade_name_of(&data, choice.section_id)}})});
  return out;
}

// Returns the question to ask before a teacher takes over a class, or none when nobody is replaced
// and no lesson leaves the timetable.
std::optional<Question> take_question(const core::SchoolData& data, const Change& change, const std::string& teacher_id,
                                      const std::string& grade, const cp::Leaving& leaving) {
  const bool loses = !leaving.removed.empty() || !leaving.shelved.empty();
  if (change.replaced && !change.replaced->empty()) {
    std::string text = t("catalog.teachers.replace", {{"grade", grade_name_of(&data, grade)},
                                                      {"other", teacher_display(data, *change.replaced)},
                                                      {"teacher", teacher_display(data, teacher_id)}});
    // Both consequences go into one question, with the lost lessons wrapped around the text about
    // the replaced teacher, so the user answers once.
    if (loses)
      text = t("catalog.teachers.without_placed",
               {{"text", text}, {"placed", leaving_text(data, leaving.removed, leaving.shelved)}});
    return Question{t("catalog.teachers.replace_title"), text, t("catalog.teachers.replace_ok")};
  }
  if (loses)
    return Question{t("classes.lose_title"), leaving_text(data, leaving.removed, leaving.shelved), t("classes.lose_ok")};
  return std::nullopt;
}

// ---- centre ticks and classes left without teacher ----------------------------------------------------

std::vector<Affected> _classes(const core::SchoolData& data, const std::vector<std::string>& ids,
                               const std::set<std::string>& subject_ids) {
  // Collects the lessons in which one of the teachers has one of the subjects, together with the
  // column holding that teacher. A split lesson can be listed twice, once per group, because each
  // column is cleared on its own.
  const std::set<std::string> teachers(ids.begin(), ids.end());
  std::vector<Affected> out;
  for (const auto& lesson : data.lessons) {
    if (teachers.count(lesson->teacher_id) && subject_ids.count(lesson->subject_id))
      out.push_back({lesson, std::string(TEACHER_COLUMN)});
    if (!lesson->is_split || !lesson->aux_teacher_id || !teachers.count(*lesson->aux_teacher_id)) continue;
    // Group 2 without a subject of its own has the lesson's main subject, so that one is compared.
    const std::string& second =
        lesson->aux_subject_id && !lesson->aux_subject_id->empty() ? *lesson->aux_subject_id : lesson->subject_id;
    if (subject_ids.count(second)) out.push_back({lesson, std::string(AUX_TEACHER_COLUMN)});
  }
  return out;
}

// Gives the teacher's new subject list, or none when nothing needs writing. An empty list is a
// real answer and differs from none: it means that the last subject was taken away. With Maths and
// Art declared, unticking Art and ticking Physics leaves Maths and Physics.
std::optional<std::vector<std::string>> declared_after(const core::SchoolData& data, const core::Teacher& teacher,
                                                       const core::OrderedMap<std::string, bool>& changes) {
  const std::vector<std::string> now = core::capabilities::declared(data, teacher.id);
  const std::set<std::string> before(now.begin(), now.end());
  std::set<std::string> after = before;
  for (const auto& [subject, ticked] : changes) {
    if (ticked)
      after.insert(subject);
    else
      after.erase(subject);
  }
  // The unknown entries are kept as they stand, so only the declared set can change: a list in
  // another order (or with a repeated entry) is left as the user typed it.
  if (after == before) return std::nullopt;
  std::vector<std::string> list = core::capabilities::written_ids(data, after);
  // Entries that match no subject record can't be ticked on screen, so they are carried over
  // behind the known ones; otherwise any tick would delete them from the cell.
  for (const std::string& entry : teacher.subjects_taught)
    if (!first_with(data.subjects, entry)) list.push_back(entry);
  if (list == teacher.subjects_taught) return std::nullopt;
  return list;
}

// Teachers' subject lists are written first, then the teacher cells of the affected classes are
// cleared. An empty changes map leaves the teachers alone.
std::vector<cp::RawEdit> center_edits(const cp::LoadResult& result, const cp::ExcelAliases& aliases,
                                      const core::OrderedMap<std::string, bool>& changes,
                                      const std::vector<std::string>& ids, const std::vector<Affected>& classes) {
  const core::SchoolData& data = result.data;
  // One column plan is handed to all set_field calls, in both loops, so they work from the same
  // plan instead of each starting its own.
  core::catalog_edits::ColumnPlan plan(result, aliases);
  std::vector<cp::RawEdit> edits;
  const std::set<std::string> chosen(ids.begin(), ids.end());
  std::set<std::string> done;
  for (const auto& teacher : data.teachers) {
    // A teacher id that occurs twice in the data is edited once, for its first record, like the
    // lookups above.
    if (!chosen.count(teacher->id) || !done.insert(teacher->id).second) continue;
    const std::optional<std::vector<std::string>> list = declared_after(data, *teacher, changes);
    if (!list) continue;
    // An empty list is written as an empty value, not as a list without entries.
    const core::FieldValue value = list->empty() ? core::FieldValue{} : core::FieldValue{*list};
    for (auto& edit : core::catalog_edits::set_field(result, core::catalog_edits::TEACHERS, teacher->id,
                                                     "subjects_taught", value, aliases, &plan))
      edits.push_back(std::move(edit));
  }
  for (const Affected& entry : classes)
    for (auto& edit : core::catalog_edits::set_field(result, core::catalog_edits::LESSONS, entry.lesson->id, entry.column,
                                                     core::FieldValue{}, aliases, &plan))
      edits.push_back(std::move(edit));
  return edits;
}

// The sentence about placed lessons is wrapped around the base text only when there are some.
std::string WithoutText::text() const {
  const std::string base = tn(key, count, params);
  if (placed == 0) return base;
  return t("catalog.teachers.without_placed", {{"text", base}, {"placed", tn("catalog.teachers.placed", placed)}});
}

// Gathers the numbers and names for the warning about classes left without teacher. Sections are
// listed once each in the school's order, while periods are added per entry: a split lesson of 4
// periods that is listed for both groups adds 8.
WithoutText without_text(const core::SchoolData& data, const std::vector<std::string>& ids,
                         const std::set<std::string>& removed, const std::vector<Affected>& classes,
                         const std::set<std::string>& placed_blocks) {
  std::vector<std::string> sections;
  std::int64_t periods = 0;
  std::set<std::string> placed_lessons;
  // Blocks are reduced to their lessons, so a lesson with three placed blocks counts as one for
  // each entry that names it.
  for (const std::string& block : placed_blocks) placed_lessons.insert(block_lesson(block));
  WithoutText out;
  for (const Affected& entry : classes) {
    if (std::find(sections.begin(), sections.end(), entry.lesson->section_id) == sections.end())
      sections.push_back(entry.lesson->section_id);
    periods += entry.lesson->weekly_periods;
    if (placed_lessons.count(entry.lesson->id)) ++out.placed;
  }
  SectionOrder(data).sort(sections);
  std::vector<std::string> labels;
  for (const std::string& section : sections) labels.push_back(grade_name_of(&data, section));
  // One teacher losing one subject can be named in full, and the count is the number of sections.
  // In any other case the text gives totals, and the count is the number of entries.
  if (ids.size() == 1 && removed.size() == 1) {
    out.key = "catalog.teachers.without_one";
    out.count = static_cast<std::int64_t>(sections.size());
    out.params = {{"teacher", teacher_display(data, ids.front())},
                  {"subject", subject_name(&data, *removed.begin())},
                  {"sections", joined(labels)},
                  {"periods", periods}};
  } else {
    out.key = "catalog.teachers.without_many";
    out.count = static_cast<std::int64_t>(classes.size());
    out.params = {{"teachers", static_cast<std::int64_t>(ids.size())}, {"periods", periods}, {"sections", joined(labels)}};
  }
  return out;
}

// Gives the teacher of the opposite group, or an empty string when the class isn't split, its
// groups can't be read, or that group has no teacher.
std::string _other_group(const core::SchoolData& data, const SchoolClass& item) {
  if (!item.is_split()) return {};
  const std::optional<Groups> groups = cp::groups_of(data, item);
  if (!groups) return {};
  return item.group == cp::GROUP_2 ? groups->teacher_1 : groups->teacher_2;
}

// Asks whether the teacher should be given the class's subject. No question means that the
// assignment needs no new ability, or that no particular teacher was chosen.
std::optional<Question> capability_question(const core::SchoolData& data, const SchoolClass& item,
                                            const std::string& teacher_id) {
  // The any-teacher mark stands for whoever can teach the subject: there is nothing to grant.
  if (teacher_id.empty() || teacher_id == core::ANY_TEACHER || !cp::lacks(data, teacher_id, item.subject_id))
    return std::nullopt;
  return Question{t("classes.capability_title"),
                  t("classes.capability_text", {{"teacher", teacher_display(data, teacher_id)},
                                                {"subject", subject_name(&data, item.subject_id)}}),
                  t("classes.capability_ok")};
}

}  // namespace ui::views::class_editing
