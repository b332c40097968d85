/*
 * Reads the lesson rows as classes and turns operations on a class into edits of the workbook. A
 * class rests on a row of single periods, a row of double ones or both, or is one of the two
 * groups of a split row. An operation checks its input, opens a Target, records cells, rows and
 * affected blocks in a Writer, and Writer::change puts them in an order that can be applied. Given
 * a caller's writer, an operation records into it and returns nothing, so several can form one
 * change. The loaded data is not altered; leaving replays a change on a copy to tell which
 * placements it would cost.
 */
#include "core/catalog/class_plan.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "core/base/numbers.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/capabilities.hpp"
#include "core/solver/constraints.hpp"

namespace core::class_plan {

namespace {

// The running seed takes part in the sum, so the same values met in another order generally give
// another hash.
void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

void mix_text(std::size_t& seed, std::string_view value) { mix(seed, std::hash<std::string_view>{}(value)); }

void mix_optional(std::size_t& seed, const std::optional<std::string>& value) {
  // Whether there is a value is mixed in first, which tells an absent text from an empty one.
  mix(seed, value.has_value());
  if (value) mix_text(seed, *value);
}

// The sort key of a class: positions of subject and section (missing ones after the listed),
// their ids, the group and the position of the opening row.
using SortKey = std::tuple<std::size_t, std::string, std::size_t, std::string, int, std::size_t>;

// Looks up where subjects and sections stand in their lists. An id that is not listed gets the
// list's size, one past the last position, so it sorts after the listed ones and then by its own
// text.
struct Positions {
  std::unordered_map<std::string, std::size_t> subjects, sections;
  std::size_t subject_count = 0, section_count = 0;

  explicit Positions(const SchoolData& data) {
    for (std::size_t i = 0; i < data.subjects.size(); ++i) subjects[data.subjects[i]->id] = i;
    for (std::size_t i = 0; i < data.sections.size(); ++i) sections[data.sections[i]->id] = i;
    subject_count = data.subjects.size();
    section_count = data.sections.size();
  }

  SortKey key(const std::string& section_id, const std::string& subject_id, int group, std::size_t order) const {
    const auto subject = subjects.find(subject_id);
    const auto section = sections.find(section_id);
    return {subject == subjects.end() ? subject_count : subject->second, subject_id,
            section == sections.end() ? section_count : section->second, section_id, group, order};
  }
};

// A class being put together from at most one singles row and one doubles row, either of which may
// be null. `order` and `first` belong to the row that opened the draft and stay when the second
// row joins.
struct Draft {
  std::string section_id, subject_id, teacher_id;
  std::optional<std::string> room_id;
  Ref<Lesson> singles{};
  Ref<Lesson> doubles{};
  std::size_t order = 0;
  std::string first{};
};

// The non-empty optional text, else "".
bool filled(const std::optional<std::string>& value) { return value && !value->empty(); }

// A run of decimal digits as ASCII digits without leading zeros ("0" for zero).
std::string plain_number(const std::u32string& digits) {
  std::string out;
  for (const char32_t c : digits) {
    const int value = text::digit_value(c);
    // Zeros are dropped while nothing has been written yet, so "007" gives "7"; a run of zeros
    // leaves the text empty and is returned as "0".
    if (out.empty() && value == 0) continue;
    out.push_back(static_cast<char>('0' + value));
  }
  return out.empty() ? "0" : out;
}

// Compares two plain decimal numbers.
bool number_less(const std::string& a, const std::string& b) {
  // Holds for numbers without leading zeros, as plain_number makes them: the longer one is larger,
  // so "9" comes before "10", and equal lengths compare digit by digit.
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Counts on the text itself, so a number of any length can be raised without overflow. In "199"
// both nines turn to 0 and the 1 becomes 2, giving "200"; "99" runs out of digits and gets a 1 in
// front, giving "100".
std::string increment(std::string number) {
  for (std::size_t i = number.size(); i-- > 0;) {
    if (number[i] != '9') {
      ++number[i];
      return number;
    }
    number[i] = '0';
  }
  return "1" + number;
}

}  // namespace

// ---- class records --------------------------------------------------------------------------------

std::vector<std::string> SchoolClass::rows() const {
  // The singles row comes before the doubles row. Code that takes the front row as the class's
  // lesson depends on this order, and on the list not being empty.
  std::vector<std::string> out;
  if (filled(singles_row)) out.push_back(*singles_row);
  if (filled(doubles_row)) out.push_back(*doubles_row);
  return out;
}

// The key follows the row that opened the class, so it stays the same whichever of the rows that
// is. Both groups of a split lesson share one row, so the group number is added to tell them
// apart. A class without any row has an empty key.
std::string SchoolClass::key() const {
  std::string base = first_row;
  if (base.empty()) {
    const auto all = rows();
    if (all.empty()) return "";
    base = all.front();
  }
  if (group != WHOLE) base += "/" + std::to_string(group);
  return base;
}

std::string_view SchoolClass::form() const {
  if (doubles == 0) return SINGLES;
  return singles() != 0 ? MIXED : DOUBLES;
}

// A block is named by its row, "#" and a number from 1. Three singles in L1 and one double in L2
// give L1#1, L1#2, L1#3 and L2#1. The two groups of a split lesson list the same ids, since they
// share the row.
std::vector<std::string> SchoolClass::block_ids() const {
  std::vector<std::string> out;
  if (filled(singles_row))
    for (std::int64_t n = 1; n <= singles(); ++n) out.push_back(*singles_row + "#" + std::to_string(n));
  if (filled(doubles_row))
    for (std::int64_t n = 1; n <= doubles; ++n) out.push_back(*doubles_row + "#" + std::to_string(n));
  return out;
}

std::size_t SchoolClassHash::operator()(const SchoolClass& item) const {
  std::size_t seed = 0;
  mix_text(seed, item.section_id);
  mix_text(seed, item.subject_id);
  mix_text(seed, item.teacher_id);
  mix_optional(seed, item.room_id);
  mix(seed, static_cast<std::size_t>(item.periods));
  mix(seed, static_cast<std::size_t>(item.doubles));
  mix(seed, static_cast<std::size_t>(item.group));
  mix_optional(seed, item.singles_row);
  mix_optional(seed, item.doubles_row);
  mix_text(seed, item.first_row);
  return seed;
}

// Collects split lessons straight into `found`, two classes to a row, and gathers the other rows
// in drafts that are turned into classes after the loop. The result is sorted by subject position,
// then section position, so it does not follow the order of the rows.
std::vector<SchoolClass> classes(const SchoolData& data) {
  const Positions positions(data);
  std::vector<std::pair<SortKey, SchoolClass>> found;
  // Holds indexes into `drafts` rather than pointers, because the vector moves its elements when
  // it grows.
  std::map<std::tuple<std::string, std::string, std::string, std::optional<std::string>>, std::vector<std::size_t>>
      drafts_by_key;
  std::vector<Draft> drafts;

  for (std::size_t order = 0; order < data.lessons.size(); ++order) {
    const auto& lesson = data.lessons[order];
    if (lesson->is_split) {
      // A block length other than 2 is treated as single periods.
      const std::int64_t length = lesson->block_length == 2 ? 2 : 1;
      SchoolClass base{lesson->section_id, lesson->subject_id, lesson->teacher_id, lesson->room_id,
                       lesson->weekly_periods,
                       length == 2 ? numbers::floor_div(lesson->weekly_periods, 2) : 0};
      if (length == 1) base.singles_row = lesson->id;
      else base.doubles_row = lesson->id;
      base.first_row = lesson->id;
      SchoolClass first = base;
      first.group = GROUP_1;
      SchoolClass second = base;
      second.group = GROUP_2;
      // A missing second subject falls back to the lesson's subject, but a missing second teacher
      // stays empty: the second group then has no teacher, and does not borrow the first one's.
      second.subject_id = filled(lesson->aux_subject_id) ? *lesson->aux_subject_id : lesson->subject_id;
      second.teacher_id = filled(lesson->aux_teacher_id) ? *lesson->aux_teacher_id : "";
      second.room_id = lesson->aux_room_id;
      // std::move is merely a cast here, so the key still reads the ids; the class is moved when
      // the pair is built, after the arguments have been evaluated.
      found.emplace_back(positions.key(first.section_id, first.subject_id, GROUP_1, order), std::move(first));
      found.emplace_back(positions.key(second.section_id, second.subject_id, GROUP_2, order), std::move(second));
      continue;
    }
    const bool is_doubles = lesson->block_length == 2;
    // The effective room is part of the key, so a row that leaves its room blank and one that
    // names the room it would get anyway can form one class.
    auto& list = drafts_by_key[{lesson->section_id, lesson->subject_id, lesson->teacher_id,
                                data.effective_room_id(*lesson)}];
    Draft* draft = nullptr;
    // Takes the first draft that still lacks a row of this length. With two singles rows and then
    // a doubles row under one key, the second singles row opens a class of its own and the doubles
    // row joins the first.
    for (const std::size_t index : list) {
      auto& candidate = drafts[index];
      if (!(is_doubles ? candidate.doubles : candidate.singles)) {
        draft = &candidate;
        break;
      }
    }
    if (!draft) {
      list.push_back(drafts.size());
      drafts.push_back(Draft{lesson->section_id, lesson->subject_id, lesson->teacher_id, lesson->room_id, nullptr,
                             nullptr, order, lesson->id});
      // Taken after the push, which may have moved the drafts; nothing is added again before the
      // pointer's last use.
      draft = &drafts.back();
    }
    (is_doubles ? draft->doubles : draft->singles) = lesson;
    // If the opening row left the room blank, the class takes the room that the joining row names.
    if (!draft->room_id) draft->room_id = lesson->room_id;
  }

  for (const auto& draft : drafts) {
    const std::int64_t singles = draft.singles ? draft.singles->weekly_periods : 0;
    const std::int64_t doubles = draft.doubles ? draft.doubles->block_count() : 0;
    // Doubles count as two periods: a singles row of 3 with 2 double blocks makes a class of 7
    // periods and 2 doubles.
    SchoolClass item{draft.section_id, draft.subject_id, draft.teacher_id, draft.room_id, singles + 2 * doubles, doubles};
    if (draft.singles) item.singles_row = draft.singles->id;
    if (draft.doubles) item.doubles_row = draft.doubles->id;
    item.first_row = draft.first;
    found.emplace_back(positions.key(item.section_id, item.subject_id, WHOLE, draft.order), std::move(item));
  }

  // Row position and group together make the keys unique, so a plain sort gives the same order on
  // every run.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SchoolClass> out;
  out.reserve(found.size());
  for (auto& [key, item] : found) out.push_back(std::move(item));
  return out;
}

std::vector<SchoolClass> of_grade(const SchoolData& data, std::string_view section_id) {
  std::vector<SchoolClass> out;
  for (auto& item : classes(data))
    if (item.section_id == section_id) out.push_back(std::move(item));
  return out;
}

std::vector<SchoolClass> of_teacher(const SchoolData& data, std::string_view teacher_id) {
  std::vector<SchoolClass> out;
  // An empty id would match the classes that have no teacher, so it gets an empty answer instead.
  if (teacher_id.empty()) return out;
  for (auto& item : classes(data))
    if (item.teacher_id == teacher_id) out.push_back(std::move(item));
  return out;
}

std::optional<SchoolClass> find(const SchoolData& data, std::string_view key) {
  for (auto& item : classes(data))
    if (item.key() == key) return std::move(item);
  return std::nullopt;
}

// ---- the plan writer ------------------------------------------------------------------------------

std::size_t ChangeHash::operator()(const Change& change) const {
  // Mixes the kind and place of an edit but not the cell value it writes; changes that differ in
  // such a value alone can share a hash, which equality then has to tell apart.
  std::size_t seed = change.edits.size();
  for (const auto& edit : change.edits) {
    mix_text(seed, edit.kind);
    mix_text(seed, edit.sheet);
    mix(seed, static_cast<std::size_t>(edit.row));
    mix(seed, static_cast<std::size_t>(edit.column));
  }
  for (const auto* list : {&change.lost, &change.late, &change.replaced_all, &change.deleted})
    for (const auto& item : *list) mix_text(seed, item);
  mix_optional(seed, change.replaced);
  mix(seed, change.capability);
  for (const auto* list : {&change.granted, &change.kept})
    for (const auto& [teacher, subject] : *list) {
      mix_text(seed, teacher);
      mix_text(seed, subject);
    }
  for (const auto& update : change.updates) {
    mix_text(seed, std::get<0>(update));
    mix_text(seed, std::get<1>(update));
  }
  return seed;
}

// Uses the caller's column plan when one is given, so that several writers can share it; otherwise
// plan_ points at own_plan_ inside this very object and is good while the writer stays where it
// was built. The sheet's ids are read once, and the list is empty when there is no lessons sheet.
Writer::Writer(const LoadResult& result_in, const ExcelAliases& aliases_in, catalog_edits::ColumnPlan* plan)
    : result(result_in),
      aliases(aliases_in),
      own_plan_(plan ? std::nullopt : std::optional<catalog_edits::ColumnPlan>(std::in_place, result_in, aliases_in)),
      plan_(plan ? plan : &*own_plan_),
      sheet_ids_(result_in.source.sheets.contains(std::string(catalog_edits::LESSONS))
                     ? catalog_edits::ids(result_in, catalog_edits::LESSONS)
                     : std::vector<std::string>{}) {}

// Records a write in two forms: the cell edits for the workbook, and the plain lesson, column and
// value. leaving and check_group_cell replay the second form to see the lesson as it will be, so a
// write that skipped `updates` would be invisible to them.
void Writer::set(std::string_view lesson_id, std::string_view column, const FieldValue& value) {
  for (auto& edit : catalog_edits::set_field(result, catalog_edits::LESSONS, lesson_id, column, value, aliases, plan_))
    cells.push_back(std::move(edit));
  updates.emplace_back(std::string(lesson_id), std::string(column), value);
}

std::string Writer::add(const OrderedMap<std::string, FieldValue>& fields) {
  if (fields.contains("lesson_id")) throw std::logic_error("a new lessons row takes its identifier from the writer");
  // `k` counts the rows added so far. new_lesson_ids gives the same sequence for the same data, so
  // asking for k + 1 ids and taking the last yields the next unused one: the third added row takes
  // the third id.
  const std::int64_t k = static_cast<std::int64_t>(new_ids.size());
  // The sheet's own identifiers count as taken too: a row that built no lesson still holds its id.
  const std::string id = new_lesson_ids(result.data, k + 1, sheet_ids_).back();
  OrderedMap<std::string, FieldValue> values;
  values.insert_or_assign("lesson_id", id);
  for (const auto& [key, value] : fields) values.insert_or_assign(key, value);
  for (auto& edit : catalog_edits::add_entity(result, catalog_edits::LESSONS, values, aliases, k, plan_))
    added.push_back(std::move(edit));
  new_ids.push_back(id);
  return id;
}

void Writer::delete_lesson(std::string_view lesson_id) {
  const auto* row = catalog_edits::row_of(result, catalog_edits::LESSONS, lesson_id);
  // Without a row in the sheet there is nothing to delete, and the lesson is not reported as gone
  // either.
  if (!row) return;
  deleted.insert(row->number);
  gone.emplace_back(lesson_id);
}

// Puts the recorded edits in the order in which they can be applied: cells first, then added rows,
// then deletions. Returns nothing when no edit is left, even if blocks or teachers were noted. The
// lists are reduced to distinct entries, as operations sharing a writer can name the same one more
// than once.
std::optional<Change> Writer::change() const {
  const auto* sheet = result.source.sheets.find(std::string(catalog_edits::LESSONS));
  const std::string title = sheet ? sheet->title : std::string();
  std::vector<RawEdit> edits;
  for (const auto& edit : cells) {
    // A cell written into a row that is deleted as well is dropped. The sheet is compared too,
    // because row numbers repeat between sheets and the teachers' cells recorded by write_list
    // must stay.
    if (edit.kind == workbook_fixes::SET_CELL && edit.sheet == title && deleted.count(edit.row)) continue;
    edits.push_back(edit);
  }
  edits.insert(edits.end(), added.begin(), added.end());
  // Deletes from the highest row down. With rows 5 and 9, removing 9 first leaves 5 where it was;
  // the other way round, row 9 would have moved up to 8.
  for (auto row = deleted.rbegin(); row != deleted.rend(); ++row)
    edits.push_back(RawEdit{std::string(workbook_fixes::DELETE_ROW), title, *row, 0, xlsx::Value{}});
  if (edits.empty()) return std::nullopt;
  Change out{std::move(edits)};
  out.lost = unique(lost);
  out.late = unique(late);
  if (!replaced.empty()) out.replaced = replaced.front();
  out.capability = !capability.empty();
  out.updates = unique(updates);
  out.replaced_all = unique(replaced);
  out.granted = unique(capability);
  out.deleted = unique(gone);
  out.kept = unique(kept);
  return out;
}

std::optional<Change> done(const Writer& writer, const Writer* into) {
  // The caller's writer may hold the edits of other operations as well, so taking the change from
  // it is left to the caller.
  if (into) return std::nullopt;
  return writer.change();
}

// Continues the numbering that most lessons follow and skips ids that are in use. Lessons L001,
// L002 and X9 give the prefix "L", the highest number 2 and the width 3, so the first new id is
// L003. The result depends on nothing but the arguments, which Writer::add relies on.
std::vector<std::string> new_lesson_ids(const SchoolData& data, std::int64_t count,
                                        const std::vector<std::string>& taken_ids) {
  std::vector<std::string> out;
  if (count <= 0) return out;
  std::set<std::string> taken;
  // Ids are compared case-folded, so an existing "l003" also blocks "L003".
  for (const auto& lesson : data.lessons) taken.insert(text::casefold(lesson->id));
  for (const auto& placement : data.placements) {
    const auto hash = placement->block_id.rfind('#');
    // The lesson part of a placed block's id counts as taken even if no such lesson is left;
    // otherwise a new lesson could take over placements made for an earlier one.
    taken.insert(text::casefold(hash == std::string::npos ? std::string() : placement->block_id.substr(0, hash)));
  }
  for (const auto& id : taken_ids) taken.insert(text::casefold(id));

  struct Form {
    std::size_t pairs = 0;
    std::string start = "0";
    std::size_t width = 0;
  };
  std::map<std::string, Form> forms;  // by prefix, in byte (= code point) order
  for (const auto& lesson : data.lessons) {
    const std::u32string points = text::decode(lesson->id);
    // Walks back over the digits at the end, so "A1B07" is cut into the prefix "A1B" and the
    // digits "07". An id that does not end in a digit tells nothing about the numbering and is
    // skipped.
    std::size_t cut = points.size();
    while (cut > 0 && text::is_decimal_digit(points[cut - 1])) --cut;
    if (cut == points.size()) continue;
    const std::u32string digits = points.substr(cut);
    auto& form = forms[text::encode(points.substr(0, cut))];
    ++form.pairs;
    const std::string value = plain_number(digits);
    // Keeps the highest number met under this prefix. `start` begins as "0", so the first lesson
    // sets it without a comparison.
    if (form.pairs == 1 || number_less(form.start, value)) form.start = value;
    form.width = std::max(form.width, digits.size());
  }
  std::string prefix(DEFAULT_PREFIX);
  std::string number = "0";
  std::size_t width = DEFAULT_WIDTH;
  const Form* best = nullptr;
  for (const auto& [candidate, form] : forms) {
    // The strict comparison lets the first prefix in map order win a tie.
    if (!best || form.pairs > best->pairs) {
      best = &form;
      prefix = candidate;
    }
  }
  if (best) {
    number = best->start;
    width = best->width;
  }
  // Taken ids use up a number but no place in the result, so the loop runs until `count` free ones
  // are found.
  while (static_cast<std::int64_t>(out.size()) < count) {
    number = increment(number);
    std::string id = prefix;
    // Pads to the usual width, but a longer number is not cut: after L999 comes L1000.
    if (number.size() < width) id.append(width - number.size(), '0');
    id += number;
    if (!taken.count(text::casefold(id))) out.push_back(std::move(id));
  }
  return out;
}

Ref<Lesson> lesson_of(const SchoolData& data, const std::optional<std::string>& lesson_id) {
  // An absent or empty id gives null. When several lessons share an id, the first in the list is
  // returned.
  if (!filled(lesson_id)) return nullptr;
  for (const auto& lesson : data.lessons)
    if (lesson->id == *lesson_id) return lesson;
  return nullptr;
}

// Builds the cells of one new row for a class that is not split. Periods and block length are
// passed in, since a mixed class fills two rows with different figures. The lesson id is left out
// because Writer::add assigns it and throws if it is given.
OrderedMap<std::string, FieldValue> fields(const SchoolClass& item, std::int64_t periods, std::int64_t length) {
  OrderedMap<std::string, FieldValue> out;
  out.insert_or_assign("section_id", item.section_id);
  out.insert_or_assign("subject_id", item.subject_id);
  out.insert_or_assign("teacher_id", item.teacher_id.empty() ? FieldValue{} : FieldValue{item.teacher_id});
  out.insert_or_assign("weekly_periods", periods);
  out.insert_or_assign("block_length", length);
  out.insert_or_assign("room_id", item.room_id ? FieldValue{*item.room_id} : FieldValue{});
  out.insert_or_assign("is_split", false);
  return out;
}

// ---- teacher and room of a class ---------------------------------------------------------------------

namespace {

// `into`, else a writer of the operation's own.
struct Target {
  std::optional<Writer> own;
  // Points either into `own` or at the caller's writer. A copied Target would still point into the
  // one it was copied from, so it is built in place and used there.
  Writer* writer;
  Writer* into;

  Target(const LoadResult& result, const ExcelAliases& aliases, Writer* into_in) : into(into_in) {
    if (into) {
      writer = into;
    } else {
      own.emplace(result, aliases);
      writer = &*own;
    }
  }
  std::optional<Change> done() const { return class_plan::done(*writer, into); }
};

FieldValue text_or_none(std::string_view value) {
  return value.empty() ? FieldValue{} : FieldValue{std::string(value)};
}

// Throws GroupsError, before anything is recorded, when writing `value` into `column` of a group's
// split row would leave the row as split_fault refuses it (as split and edit_groups refuse such
// groups); nothing for a class that is not a group. The cells `pending` already sets in that row
// (the operations recorded earlier into the same writer) count as written.
void check_group_cell(const SchoolData& data, const SchoolClass& item, std::string_view column,
                      const FieldValue& value, const Writer* pending);

// Shared by grant and declare: adds a subject to the teacher's list and returns whether anything
// was written. The cell is rewritten as a whole, so the new list has to carry what was declared
// before, what this writer has already added, the new subject, and the entries that match no
// listed subject.
bool write_list(Writer& writer, std::string_view teacher_id, std::string_view subject_id, bool declaring) {
  const auto& data = writer.result.data;
  // Subjects this writer has already added for the teacher are not in the loaded data yet. Without
  // them, a second grant in the same change would write a list that drops the first.
  std::set<std::string> pending;
  for (const auto& [teacher, subject] : writer.capability)
    if (teacher == teacher_id) pending.insert(subject);
  const auto declared = capabilities::declared(data, teacher_id);
  const std::string subject(subject_id);
  if (declaring) {
    // Declaring asks whether the subject stands in the teacher's own list, while granting asks
    // whether the teacher lacks it among the effective capabilities. A subject that is effective
    // but not listed is therefore declared, yet not granted.
    if (std::find(declared.begin(), declared.end(), subject) != declared.end() || pending.count(subject)) return false;
  } else {
    const Grant pair{std::string(teacher_id), subject};
    if (!lacks(data, teacher_id, subject_id) ||
        std::find(writer.capability.begin(), writer.capability.end(), pair) != writer.capability.end())
      return false;
  }
  Ref<Teacher> teacher;
  for (const auto& candidate : data.teachers)
    if (candidate->id == teacher_id) {
      teacher = candidate;
      break;
    }
  if (!teacher) return false;
  const auto is_subject = [&](const std::string& id) {
    return std::any_of(data.subjects.begin(), data.subjects.end(), [&](const Ref<Subject>& s) { return s->id == id; });
  };
  // A subject not in the list would not be written: granting it would claim what the cell lacks.
  if (!is_subject(subject)) return false;
  std::set<std::string> wanted(declared.begin(), declared.end());
  wanted.insert(pending.begin(), pending.end());
  wanted.insert(subject);
  auto list = capabilities::written_ids(data, wanted);
  // Entries that name no known subject are put back at the end, so adding a subject does not erase
  // text the user typed.
  for (const auto& entry : teacher->subjects_taught)
    if (!is_subject(entry)) list.push_back(entry);
  auto edits = catalog_edits::set_field(writer.result, catalog_edits::TEACHERS, teacher_id, "subjects_taught", list,
                                        writer.aliases, &writer.plan());
  if (edits.empty()) return false;  // a teacher without a row: nothing written, nothing granted
  for (auto& edit : edits) writer.cells.push_back(std::move(edit));
  writer.capability.emplace_back(std::string(teacher_id), subject);
  if (declaring) writer.kept.emplace_back(std::string(teacher_id), subject);
  return true;
}

}  // namespace

std::optional<Change> set_teacher(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                                  std::string_view teacher_id, bool add_capability, Writer* into) {
  if (teacher_id == item.teacher_id) return std::nullopt;
  // Runs before the Target is made, so a refusal leaves a shared writer exactly as it was.
  check_group_cell(result.data, item, item.group == GROUP_2 ? "aux_teacher_id" : "teacher_id",
                   text_or_none(teacher_id), into);
  Target target(result, aliases, into);
  Writer& writer = *target.writer;
  // When a class passes from a named teacher to ANY_TEACHER, the subject is written into the
  // former teacher's list, as the lesson row will no longer link the two.
  if (teacher_id == ANY_TEACHER && !item.teacher_id.empty() && item.teacher_id != ANY_TEACHER)
    declare(writer, item.teacher_id, item.subject_id);
  write_teacher(writer, item, teacher_id);
  // Neither an empty teacher nor ANY_TEACHER stands for a person whose list could be extended.
  if (!teacher_id.empty() && teacher_id != ANY_TEACHER && add_capability) grant(writer, teacher_id, item.subject_id);
  return target.done();
}

std::optional<Change> set_room(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                               const std::optional<std::string>& room_id, Writer* into) {
  // Compares the room set on the class, not the effective one: naming the room the class already
  // uses by default is still a change.
  if (room_id == item.room_id) return std::nullopt;
  const std::string_view column = item.group == GROUP_2 ? "aux_room_id" : "room_id";
  const FieldValue value = room_id ? FieldValue{*room_id} : FieldValue{};
  check_group_cell(result.data, item, column, value, into);
  Target target(result, aliases, into);
  Writer& writer = *target.writer;
  // A mixed class has two rows and both get the room. If they differed, classes would put them
  // under different keys and the class would fall into two.
  for (const auto& row : item.rows()) writer.set(row, column, value);
  for (auto& id : item.block_ids()) writer.late.push_back(std::move(id));
  return target.done();
}

void write_teacher(Writer& writer, const SchoolClass& item, std::string_view teacher_id) {
  const std::string_view column = item.group == GROUP_2 ? "aux_teacher_id" : "teacher_id";
  // For a mixed class both rows are written, because the teacher is part of the key by which
  // classes joins them.
  for (const auto& row : item.rows()) writer.set(row, column, text_or_none(teacher_id));
  for (auto& id : item.block_ids()) writer.late.push_back(std::move(id));
}

bool grant(Writer& writer, std::string_view teacher_id, std::string_view subject_id) {
  return write_list(writer, teacher_id, subject_id, false);
}

bool declare(Writer& writer, std::string_view teacher_id, std::string_view subject_id) {
  return write_list(writer, teacher_id, subject_id, true);
}

// ---- weekly periods and lesson form -------------------------------------------------------------------

bool valid_shape(const SchoolClass* item, std::int64_t periods, std::int64_t doubles) {
  // At least one period, and the doubles must fit in: 5 periods take up to 2 doubles, and 3 would
  // need 6.
  if (periods < 1 || doubles < 0 || 2 * doubles > periods) return false;
  if (!item || !item->is_split()) return true;
  // A split lesson is a single row with one block length, so it is all singles or all doubles: 4
  // periods allow 0 or 2 doubles but not 1, and 5 periods allow 0 alone.
  return doubles == 0 || 2 * doubles == periods;
}

std::optional<Change> add(const LoadResult& result, const ExcelAliases& aliases, std::string_view section_id,
                          std::string_view subject_id, std::int64_t periods, std::int64_t doubles,
                          std::string_view teacher_id, const std::optional<std::string>& room_id, Writer* into) {
  if (!valid_shape(nullptr, periods, doubles)) return std::nullopt;
  Target target(result, aliases, into);
  Writer& writer = *target.writer;
  const SchoolClass item{std::string(section_id), std::string(subject_id), std::string(teacher_id), room_id, periods,
                         doubles};
  // A class of 5 periods with 2 doubles becomes a row of 4 periods with block length 2 and a row
  // of 1 period with block length 1. The doubles row is added first and so gets the lower new id.
  if (doubles > 0) writer.add(fields(item, 2 * doubles, 2));
  if (item.singles() > 0) writer.add(fields(item, item.singles(), 1));
  if (!teacher_id.empty()) grant(writer, teacher_id, subject_id);
  return target.done();
}

std::vector<std::string> blocks(std::string_view row, std::int64_t count) {
  std::vector<std::string> out;
  for (std::int64_t n = 1; n <= count; ++n) out.push_back(std::string(row) + "#" + std::to_string(n));
  return out;
}

// Changes periods and doubles while keeping existing rows, and so their block ids, wherever
// possible. Blocks that stop existing or change their length are recorded as lost. An invalid
// shape, or the shape the class already has, gives nothing.
std::optional<Change> reshape(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                              std::int64_t periods, std::int64_t doubles, Writer* into) {
  if (!valid_shape(&item, periods, doubles) || (periods == item.periods && doubles == item.doubles))
    return std::nullopt;
  const auto rows = item.rows();
  if (rows.empty()) return std::nullopt;  // a class not yet written has nothing to reshape
  Target target(result, aliases, into);
  Writer& writer = *target.writer;
  const std::int64_t singles = periods - 2 * doubles;

  if (item.is_split()) {
    const std::string& row = rows.front();
    const std::int64_t length = doubles > 0 ? 2 : 1;
    const auto lesson = lesson_of(result.data, row);
    writer.set(row, "weekly_periods", periods);
    const auto ids = item.block_ids();
    // With a new block length the old ids would stand for blocks of another size, so all of them
    // are lost, even those whose number exists afterwards.
    if (lesson && lesson->block_length != length) {
      writer.set(row, "block_length", length);
      writer.lost.insert(writer.lost.end(), ids.begin(), ids.end());
    } else {
      // With the same length just the blocks past the new count are lost: doubles cut from 6
      // periods to 4 keep #1 and #2 and lose #3.
      const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(0, numbers::floor_div(periods, length)));
      for (std::size_t i = keep; i < ids.size(); ++i) writer.lost.push_back(ids[i]);
    }
    return target.done();
  }

  // These arrays are indexed by block length, 1 for singles and 2 for doubles; index 0 is filler.
  const std::int64_t want[3] = {0, singles, doubles};
  const std::int64_t had[3] = {0, item.singles(), item.doubles};
  const std::optional<std::string> row[3] = {
      std::nullopt, filled(item.singles_row) ? item.singles_row : std::nullopt,
      filled(item.doubles_row) ? item.doubles_row : std::nullopt};
  for (const auto& [length, other] : {std::pair<int, int>{1, 2}, std::pair<int, int>{2, 1}}) {
    // The class goes over entirely from one length to the other, so its one row is converted
    // instead of being deleted and added anew. Four singles turned into 2 doubles keep their row,
    // get block length 2 and 2 * 2 = 4 periods, and lose the four old blocks.
    if (want[length] > 0 && !row[length] && row[other] && want[other] == 0) {
      writer.set(*row[other], "block_length", std::int64_t{length});
      writer.set(*row[other], "weekly_periods", want[length] * length);
      for (auto& id : blocks(*row[other], had[other])) writer.lost.push_back(std::move(id));
      return target.done();
    }
  }
  // Otherwise the two lengths are handled apart: a missing row is added, an emptied one deleted, a
  // changed one adjusted. Going from 3 singles and 1 double to 1 single and 2 doubles sets the
  // singles row to 1 period and the doubles row to 4.
  for (const int length : {1, 2}) {
    if (want[length] > 0 && !row[length]) {
      writer.add(fields(item, want[length] * length, length));
    } else if (want[length] == 0 && row[length]) {
      // The other length's row exists at this point, because the case of a single row changing its
      // length has returned above; the class is not left without a row.
      writer.delete_lesson(*row[length]);
      for (auto& id : blocks(*row[length], had[length])) writer.lost.push_back(std::move(id));
    } else if (row[length] && want[length] != had[length]) {
      writer.set(*row[length], "weekly_periods", want[length] * length);
      const auto all = blocks(*row[length], had[length]);
      // `n` counts from 0 while block numbers start at 1, so it begins at the first block past the
      // new count: from 3 to 1, the blocks #2 and #3 are lost.
      for (std::int64_t n = std::max<std::int64_t>(want[length], 0); n < had[length]; ++n)
        writer.lost.push_back(all[static_cast<std::size_t>(n)]);
    }
  }
  return target.done();
}

// Finds the doubles that go with a new number of periods while keeping the form as far as it
// allows. A mixed class of 5 periods with 2 doubles, cut to 3, keeps min(2, 1) = 1 double; raised
// to 8, it stays at 2 and the rest are singles.
std::optional<Shape> periods_shape(const SchoolClass& item, std::int64_t periods) {
  Shape shape;
  if (item.form() == DOUBLES) {
    // An odd number cannot be made of doubles alone, and a split lesson has no second row for the
    // period left over. A whole class set to 7 becomes 3 doubles and a single.
    if (item.is_split() && numbers::floor_mod(periods, 2) != 0) return std::nullopt;
    shape = {periods, numbers::floor_div(periods, 2)};
  } else {
    shape = {periods, std::min(item.doubles, numbers::floor_div(periods, 2))};
  }
  if (!valid_shape(&item, shape.first, shape.second)) return std::nullopt;
  return shape;
}

std::optional<Change> set_periods(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                                  std::int64_t periods, Writer* into) {
  const auto shape = periods_shape(item, periods);
  if (!shape) return std::nullopt;
  return reshape(result, aliases, item, shape->first, shape->second, into);
}

// Keeps the periods and changes how many of them are doubles. Asking for doubles on 5 periods
// gives 2 doubles and a single for a whole class; for a group, valid_shape refuses that.
std::optional<Shape> form_shape(const SchoolClass& item, std::string_view form, std::optional<std::int64_t> doubles) {
  Shape shape;
  if (form == SINGLES) {
    shape = {item.periods, 0};
  } else if (form == DOUBLES) {
    shape = {item.periods, numbers::floor_div(item.periods, 2)};
  } else {
    // Any form other than SINGLES and DOUBLES is taken as mixed, with one double unless a number
    // is given. A split row cannot mix lengths.
    if (item.is_split()) return std::nullopt;
    shape = {item.periods, doubles.value_or(1)};
  }
  if (!valid_shape(&item, shape.first, shape.second)) return std::nullopt;
  return shape;
}

std::optional<Change> set_form(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                               std::string_view form, std::optional<std::int64_t> doubles, Writer* into) {
  const auto shape = form_shape(item, form, doubles);
  if (!shape) return std::nullopt;
  return reshape(result, aliases, item, shape->first, shape->second, into);
}

// ---- removing, giving and moving classes ----------------------------------------------------------------

namespace {

// Records the teacher taking or getting a class of the subject in the section; false, with nothing
// recorded, when the teacher already has one there, or (with `refuse_invalid`) when the new class's
// shape would not be valid. Otherwise an invalid shape falls back to one period. Throws GroupsError,
// with nothing recorded, when the class taken is a group whose other group the teacher teaches.
bool give_into(Writer& writer, std::string_view teacher_id, std::string_view subject_id, std::string_view section_id,
               const SchoolClass* like, bool refuse_invalid) {
  const auto& data = writer.result.data;
  std::vector<SchoolClass> here;
  for (auto& item : classes(data))
    if (item.section_id == section_id && item.subject_id == subject_id) here.push_back(std::move(item));
  // This test comes first and covers all the classes here, so a teacher does not get a second
  // class of the subject in the section while another one stands free.
  for (const auto& item : here)
    if (item.teacher_id == teacher_id) return false;
  // Prefers a class without a teacher. If all have one, the first in class order is taken over and
  // its teacher is noted as replaced. The pointer leads into `here`, which is not changed from
  // this point on.
  const SchoolClass* target = nullptr;
  for (const auto& item : here)
    if (item.teacher_id.empty()) {
      target = &item;
      break;
    }
  if (!target && !here.empty()) target = &here.front();

  Shape shape{1, 0};
  if (!target) {
    // A new class copies the shape of `like`, but not that of a group, which describes half of a
    // split lesson; in that case, or without `like`, the suggestion for the section decides.
    if (like && !like->is_split()) {
      shape = {like->periods, like->doubles};
    } else {
      const auto proposed = suggestion(data, section_id, subject_id);
      shape = {proposed.periods, proposed.doubles};
    }
    if (!valid_shape(nullptr, shape.first, shape.second)) {
      if (refuse_invalid) return false;
      shape = {1, 0};
    }
  }

  // The last step that can refuse. The grant below already records edits, so it must not come
  // earlier.
  if (target)
    check_group_cell(data, *target, target->group == GROUP_2 ? "aux_teacher_id" : "teacher_id",
                     text_or_none(teacher_id), &writer);
  grant(writer, teacher_id, subject_id);
  if (target) {
    // The name is saved before write_teacher puts the new one in its place; change() reports it.
    if (!target->teacher_id.empty()) writer.replaced.push_back(target->teacher_id);
    write_teacher(writer, *target, teacher_id);
    return true;
  }
  const SchoolClass item{std::string(section_id), std::string(subject_id), std::string(teacher_id), std::nullopt,
                         shape.first, shape.second};
  if (item.doubles != 0) writer.add(fields(item, 2 * item.doubles, 2));
  if (item.singles() != 0) writer.add(fields(item, item.singles(), 1));
  return true;
}

}  // namespace

std::optional<Change> remove(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                             Writer* into) {
  Target target(result, aliases, into);
  Writer& writer = *target.writer;
  // For a group this is the shared split row, so the other group goes with it.
  for (const auto& row : item.rows()) writer.delete_lesson(row);
  for (auto& id : item.block_ids()) writer.lost.push_back(std::move(id));
  return target.done();
}

std::optional<Change> give(const LoadResult& result, const ExcelAliases& aliases, std::string_view teacher_id,
                           std::string_view subject_id, std::string_view section_id, const SchoolClass* like,
                           Writer* into) {
  Target target(result, aliases, into);
  if (!give_into(*target.writer, teacher_id, subject_id, section_id, like, false)) return std::nullopt;
  return target.done();
}

// Gives the teacher a class of the same subject in another section and leaves the old class in
// place without a teacher. A class that has no teacher, or a move within the same section, gives
// nothing.
std::optional<Change> move(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                           std::string_view section_id, Writer* into) {
  if (item.teacher_id.empty() || section_id == item.section_id) return std::nullopt;
  Target target(result, aliases, into);
  // A class that cannot be planned again (a shape of no periods) is not moved: its teacher stays.
  if (!give_into(*target.writer, item.teacher_id, item.subject_id, section_id, &item, true)) return std::nullopt;
  // Follows give_into, which can still refuse with nothing recorded. Emptying the teacher cannot
  // put one teacher in front of both groups, so no group check is needed here.
  write_teacher(*target.writer, item, "");
  return target.done();
}

// ---- group split ------------------------------------------------------------------------------------

namespace {

FieldValue optional_value(const std::optional<std::string>& value) {
  return value ? FieldValue{*value} : FieldValue{};
}

Ref<Lesson> row_lesson(const SchoolData& data, const SchoolClass& item) {
  // A split class has one row, so its front row is the lesson. For a mixed class this is the
  // singles row.
  const auto rows = item.rows();
  return rows.empty() ? nullptr : lesson_of(data, rows.front());
}

void late_blocks(Writer& writer, const Lesson& lesson) {
  for (auto& id : blocks(lesson.id, lesson.block_count())) writer.late.push_back(std::move(id));
}

}  // namespace

// The fields of the second group belong to one row, so a mixed class with two rows cannot be
// split.
bool can_split(const SchoolClass& item) { return !item.is_split() && item.rows().size() == 1; }

// Describes the two groups of a split lesson as they take effect: a missing second subject is
// filled in from the first, a missing second teacher becomes an empty text. Rooms are passed on as
// they stand, so an absent one stays absent.
std::optional<Groups> groups_of(const SchoolData& data, const SchoolClass& item) {
  if (!item.is_split()) return std::nullopt;
  const auto lesson = row_lesson(data, item);
  if (!lesson) return std::nullopt;
  return Groups{lesson->group_1_label,
                lesson->group_2_label,
                lesson->subject_id,
                lesson->teacher_id,
                lesson->room_id,
                filled(lesson->aux_subject_id) ? *lesson->aux_subject_id : lesson->subject_id,
                filled(lesson->aux_teacher_id) ? *lesson->aux_teacher_id : "",
                lesson->aux_room_id};
}

std::optional<std::pair<std::string, std::string>> usual_labels(const SchoolData& data) {
  std::map<std::pair<std::string, std::string>, std::size_t> counts;  // ordered by code point
  for (const auto& lesson : data.lessons)
    if (lesson->is_split && !lesson->group_1_label.empty() && !lesson->group_2_label.empty())
      ++counts[{lesson->group_1_label, lesson->group_2_label}];
  const std::pair<const std::pair<std::string, std::string>, std::size_t>* best = nullptr;
  // The strict comparison leaves a tie with the pair that comes first in map order, so the answer
  // does not depend on the order of the lessons.
  for (const auto& entry : counts)
    if (!best || entry.second > best->second) best = &entry;
  if (!best) return std::nullopt;
  return best->first;
}

// Returns the room that both groups would have to share although it holds fewer than 2 at once.
// Nothing is returned when the rooms differ, when no room is known or when the room is not in the
// list.
std::optional<std::string> room_clash(const SchoolData& data, const SchoolClass& item, const Groups& groups) {
  const auto lesson = row_lesson(data, item);
  if (!lesson) return std::nullopt;
  // The effective room is worked out on a copy that carries the proposed subject and room, since
  // the lesson as loaded may lead to a different one.
  Lesson copy = *lesson;
  copy.subject_id = groups.subject_1;
  copy.room_id = groups.room_1;
  const auto first = data.effective_room_id(copy);
  if (!filled(first)) return std::nullopt;
  // A second group without a room of its own meets in the first group's.
  const std::string second = filled(groups.room_2) ? *groups.room_2 : *first;
  if (second != *first) return std::nullopt;
  for (const auto& room : data.rooms)
    if (room->id == second) return room->simultaneous_groups < 2 ? std::optional<std::string>(second) : std::nullopt;
  return std::nullopt;
}

namespace {

// A teacher or a room as the screens name it: its name, with its id beside it when another one
// has the same name; its id when it has no name or is not in the list.
template <class Record>
std::string shown_name(const std::vector<Ref<Record>>& list, const std::string& id) {
  const Record* found = nullptr;
  for (const auto& record : list)
    if (record->id == id) found = record.get();
  if (!found || found->name.empty()) return id;
  const bool shared = std::any_of(list.begin(), list.end(), [&](const Ref<Record>& other) {
    return other->id != id && other->name == found->name;
  });
  return shared ? i18n::t("catalog.reference", {{"name", found->name}, {"id", id}}) : found->name;
}

}  // namespace

// Tests a split lesson for two faults, one teacher in both groups and one room that holds a single
// group, and returns the first as an error ready to be thrown. Missing teachers or rooms are no
// fault, as they collide with nothing.
std::optional<GroupsError> split_fault(const SchoolData& data, const Lesson& lesson) {
  if (!lesson.is_split) return std::nullopt;
  // The audit's rules for a split lesson; breaking either drops the whole school's timetable.
  if (filled(lesson.aux_teacher_id) && *lesson.aux_teacher_id == lesson.teacher_id)
    return GroupsError("classes.error.same_teacher", {{"teacher", shown_name(data.teachers, lesson.teacher_id)}});
  const auto room = data.effective_room_id(lesson);
  if (!filled(room)) return std::nullopt;
  // A different second room settles the matter. Past this line both groups are in the same room,
  // because the second one names it or names none.
  if (filled(lesson.aux_room_id) && *lesson.aux_room_id != *room) return std::nullopt;
  for (const auto& candidate : data.rooms)
    if (candidate->id == *room)
      return candidate->simultaneous_groups < 2
                 ? std::optional<GroupsError>(GroupsError("classes.error.one_group_room", {{"room", shown_name(data.rooms, *room)}}))
                 : std::nullopt;
  return std::nullopt;
}

// Makes the lesson as it would read with these groups, without touching the loaded one, so
// split_fault can judge them before anything is written. Gives nothing when the class has no row
// yet.
std::optional<Lesson> with_groups(const SchoolData& data, const SchoolClass& item, const Groups& groups) {
  const auto lesson = row_lesson(data, item);
  if (!lesson) return std::nullopt;
  Lesson out = *lesson;
  out.is_split = true;
  out.group_1_label = groups.label_1;
  out.group_2_label = groups.label_2;
  out.subject_id = groups.subject_1;
  out.teacher_id = groups.teacher_1;
  out.room_id = groups.room_1;
  // A second subject equal to the first is stored as none; groups_of turns that back into the same
  // pair.
  out.aux_subject_id = groups.subject_2 == groups.subject_1 ? std::nullopt : std::optional<std::string>(groups.subject_2);
  out.aux_teacher_id = groups.teacher_2.empty() ? std::nullopt : std::optional<std::string>(groups.teacher_2);
  out.aux_room_id = groups.room_2;
  return out;
}

void write_groups(Writer& writer, std::string_view row, const Groups& groups, bool is_split) {
  const auto lesson = lesson_of(writer.result.data, std::string(row));
  if (!lesson) return;
  // New value and value as read, per column; "" counts as none where either side may hold it.
  const std::pair<std::string_view, std::pair<FieldValue, FieldValue>> columns[] = {
      {"is_split", {is_split, lesson->is_split}},
      {"group_1_label", {text_or_none(groups.label_1), text_or_none(lesson->group_1_label)}},
      {"group_2_label", {text_or_none(groups.label_2), text_or_none(lesson->group_2_label)}},
      {"subject_id", {groups.subject_1, lesson->subject_id}},
      {"teacher_id", {text_or_none(groups.teacher_1), text_or_none(lesson->teacher_id)}},
      {"room_id", {optional_value(groups.room_1), optional_value(lesson->room_id)}},
      {"aux_subject_id",
       {groups.subject_2 == groups.subject_1 ? FieldValue{} : FieldValue{groups.subject_2},
        optional_value(lesson->aux_subject_id)}},
      {"aux_teacher_id", {text_or_none(groups.teacher_2), optional_value(lesson->aux_teacher_id)}},
      {"aux_room_id", {optional_value(groups.room_2), optional_value(lesson->aux_room_id)}},
  };
  // Just the columns whose value differs are written, so saving unchanged groups yields no cell
  // edits. An empty text and an absent one compare as equal where text_or_none is applied to the
  // two sides.
  for (const auto& [column, values] : columns)
    if (values.first != values.second) writer.set(row, column, values.first);
  late_blocks(writer, *lesson);
}

namespace {

// Refuses groups the audit would take for a broken school, before anything is recorded.
void check_groups(const SchoolData& data, const SchoolClass& item, const Groups& groups) {
  // Without a lesson row there is nothing to judge, and the groups pass.
  if (const auto lesson = with_groups(data, item, groups))
    if (auto fault = split_fault(data, *lesson)) throw std::move(*fault);
}

}  // namespace

std::optional<Change> split(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                            const Groups& groups, Writer* into) {
  // Also ensures that there is a front row to write to below.
  if (!can_split(item)) return std::nullopt;
  check_groups(result.data, item, groups);
  Target target(result, aliases, into);
  write_groups(*target.writer, item.rows().front(), groups, true);
  if (!groups.teacher_2.empty()) grant(*target.writer, groups.teacher_2, groups.subject_2);
  return target.done();
}

std::optional<Change> edit_groups(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                                  const Groups& groups, Writer* into) {
  if (!item.is_split() || item.rows().empty()) return std::nullopt;
  // May throw, so it stands before the Target and before the first write; a shared writer then
  // keeps just what earlier operations recorded.
  check_groups(result.data, item, groups);
  Target target(result, aliases, into);
  write_groups(*target.writer, item.rows().front(), groups, true);
  if (!groups.teacher_1.empty()) grant(*target.writer, groups.teacher_1, groups.subject_1);
  if (!groups.teacher_2.empty()) grant(*target.writer, groups.teacher_2, groups.subject_2);
  return target.done();
}

// Exchanges the two groups while both stay in the rooms they use now. The first room has to be
// spelled out, because a blank one is worked out from the lesson, whose subject changes with the
// swap.
std::optional<Groups> swap_groups(const SchoolData& data, const SchoolClass& item) {
  const auto old = groups_of(data, item);
  if (!old) return std::nullopt;
  const auto lesson = row_lesson(data, item);
  // groups_of has already found this lesson, so it is not null here.
  const auto room = data.effective_room_id(*lesson);
  return Groups{old->label_2,
                old->label_1,
                old->subject_2,
                old->teacher_2,
                filled(old->room_2) ? old->room_2 : room,
                old->subject_1,
                old->teacher_1,
                !filled(old->room_2) ? std::nullopt : filled(old->room_1) ? old->room_1 : room};
}

// The first group's subject, teacher and room stay in the row and become those of the whole class;
// the second group's cells and both labels are emptied.
std::optional<Change> join(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item, Writer* into) {
  if (!item.is_split() || item.rows().empty()) return std::nullopt;
  Target target(result, aliases, into);
  Writer& writer = *target.writer;
  const std::string row = item.rows().front();
  writer.set(row, "is_split", false);
  for (const std::string_view column : {"aux_teacher_id", "aux_subject_id", "aux_room_id", "group_1_label", "group_2_label"})
    writer.set(row, column, FieldValue{});
  // Periods and block length do not change, so the blocks keep their ids and are noted as late,
  // not lost.
  if (const auto lesson = lesson_of(result.data, row)) late_blocks(writer, *lesson);
  return target.done();
}

// ---- placements a change leaves behind -----------------------------------------------------------------

namespace {

// An update's value as a whole number; none for a value that is not one.
std::optional<std::int64_t> whole_number(const FieldValue& value) {
  if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  if (const auto* d = std::get_if<double>(&value)) {
    // Converting a double outside the 64-bit range, or one that is no finite number, is undefined,
    // so such values are refused first. A fraction is cut off: 3.7 gives 3.
    if (!std::isfinite(*d) || *d >= 9.2e18 || *d <= -9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(*d);
  }
  if (const auto* t = std::get_if<std::string>(&value)) return text::parse_int(*t);
  return std::nullopt;
}

bool truth(const FieldValue& value) {
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* n = std::get_if<std::int64_t>(&value)) return *n != 0;
  if (const auto* d = std::get_if<double>(&value)) return *d != 0.0;
  if (const auto* t = std::get_if<std::string>(&value)) return !t->empty();
  if (const auto* l = std::get_if<std::vector<std::string>>(&value)) return !l->empty();
  return false;
}

std::string as_text(const FieldValue& value) {
  // Texts pass as they are and whole numbers as digits; any other kind of value gives an empty
  // text.
  if (const auto* t = std::get_if<std::string>(&value)) return *t;
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  return "";
}

std::optional<std::string> as_optional_text(const FieldValue& value) {
  std::string out = as_text(value);
  return out.empty() ? std::nullopt : std::optional<std::string>(std::move(out));
}

// Sets one model field of a lesson; false for a column outside the model or a number that is none.
bool apply_update(Lesson& lesson, std::string_view column, const FieldValue& value) {
  // The number is read before the lesson is touched, so a value that is none leaves the lesson as
  // it was.
  if (column == "weekly_periods" || column == "block_length") {
    const auto number = whole_number(value);
    if (!number) return false;
    (column == "weekly_periods" ? lesson.weekly_periods : lesson.block_length) = *number;
  } else if (column == "is_split") {
    lesson.is_split = truth(value);
  } else if (column == "teacher_id") {
    lesson.teacher_id = as_text(value);
  } else if (column == "subject_id") {
    lesson.subject_id = as_text(value);
  } else if (column == "group_1_label") {
    lesson.group_1_label = as_text(value);
  } else if (column == "group_2_label") {
    lesson.group_2_label = as_text(value);
  } else if (column == "aux_teacher_id") {
    lesson.aux_teacher_id = as_optional_text(value);
  } else if (column == "room_id") {
    lesson.room_id = as_optional_text(value);
  } else if (column == "aux_room_id") {
    lesson.aux_room_id = as_optional_text(value);
  } else if (column == "aux_subject_id") {
    lesson.aux_subject_id = as_optional_text(value);
  } else {
    return false;
  }
  return true;
}

// The row read back with the cell written, as `leaving` reads a change's updates.
void check_group_cell(const SchoolData& data, const SchoolClass& item, std::string_view column,
                      const FieldValue& value, const Writer* pending) {
  if (!item.is_split()) return;
  const auto lesson = row_lesson(data, item);
  if (!lesson) return;
  // Works on a copy, since the loaded lesson is shared with the rest of the data.
  Lesson changed = *lesson;
  // Earlier writes of the same operation are replayed in the order they were recorded. If one has
  // just made T2 the second group's teacher, putting T2 in front of the first group is refused,
  // although the loaded lesson shows no clash.
  if (pending)
    for (const auto& [id, written, cell] : pending->updates)
      if (id == lesson->id) apply_update(changed, written, cell);
  if (!apply_update(changed, column, value)) return;
  if (auto fault = split_fault(data, changed)) throw std::move(*fault);
}

}  // namespace

// Adds the change's late and lost blocks to those already known as late, and leaves the caller's
// set as it is.
std::set<std::string> apply_late(const Change& change, const std::set<std::string>& late) {
  std::set<std::string> out = late;
  out.insert(change.late.begin(), change.late.end());
  out.insert(change.lost.begin(), change.lost.end());
  return out;
}

// Compares the timetable before and after a change. A placement whose block no longer exists is
// `removed`; one whose block exists but loses its slot is `shelved`. The two sets do not overlap,
// and placements already displaced are in neither.
Leaving leaving(const SchoolData& data, const Change& change, const std::set<std::string>& displaced_now,
                const std::set<std::string>& late) {
  Leaving out;
  std::set<std::string> placed;
  for (const auto& placement : data.placements)
    if (!displaced_now.count(placement->block_id)) placed.insert(placement->block_id);
  if (placed.empty()) return out;

  // The edited school shares every record but the lessons the change edits; lessons with a
  // repeated id are all kept and all edited.
  const std::set<std::string> deleted(change.deleted.begin(), change.deleted.end());
  // Copying the school copies references to its records, so an edited lesson has to be a new
  // object; changing it in place would alter the caller's data. Rows added by the change are not
  // included, as new ids avoid those of placed blocks.
  SchoolData edited = data;
  edited.lessons.clear();
  std::vector<Ref<Lesson>> changed;
  for (const auto& lesson : data.lessons) {
    if (deleted.count(lesson->id)) continue;
    std::optional<Lesson> copy;
    for (const auto& [lesson_id, column, value] : change.updates) {
      if (lesson_id != lesson->id) continue;
      // The copy is kept if the update took effect, so a lesson touched by none that applies keeps
      // its original record. Later updates build on earlier ones.
      Lesson next = copy ? *copy : *lesson;
      if (apply_update(next, column, value)) copy = std::move(next);
    }
    if (copy) changed.push_back(make_ref(std::move(*copy)));
    edited.lessons.push_back(copy ? changed.back() : lesson);
  }
  // The edited school is asked for its blocks again. A lesson cut from 3 singles to 2 no longer
  // has #3, so a placement of #3 is found to be removed.
  std::set<std::string> existing;
  for (const auto& block : edited.blocks()) existing.insert(block.id);
  for (const auto& id : placed)
    if (!existing.count(id)) out.removed.insert(id);
  // A split the audit refuses leaves the school without a timetable: no placement keeps its slot.
  for (const auto& lesson : changed)
    if (split_fault(edited, *lesson)) {
      for (const auto& id : placed)
        if (!out.removed.count(id)) out.shelved.insert(id);
      // Returns before load_state, as all the remaining placements are already accounted for.
      return out;
    }
  const auto loaded = constraints::load_state(edited, std::nullopt, apply_late(change, late));
  // A displaced block counts if it held a slot before and was not already found to be removed.
  for (const auto& placement : loaded.displaced)
    if (placed.count(placement->block_id) && !out.removed.count(placement->block_id))
      out.shelved.insert(placement->block_id);
  return out;
}

std::set<std::string> would_leave(const SchoolData& data, const Change& change,
                                  const std::set<std::string>& displaced_now, const std::set<std::string>& late) {
  auto both = leaving(data, change, displaced_now, late);
  // For callers that need not tell the two kinds apart.
  both.removed.insert(both.shelved.begin(), both.shelved.end());
  return both.removed;
}

// ---- queries ------------------------------------------------------------------------------------

std::size_t GradeChoiceHash::operator()(const GradeChoice& choice) const {
  std::size_t seed = 0;
  mix_text(seed, choice.section_id);
  mix_text(seed, choice.kind);
  mix_text(seed, choice.teacher_id);
  return seed;
}

std::optional<std::string> room_of(const SchoolData& data, const SchoolClass& item) {
  if (filled(item.room_id)) return item.room_id;
  return usual_room(data, item);
}

// Gives the room a class would meet in without a room of its own. For a second group that is the
// first group's effective room; for other classes the room is cleared on a copy, and the effective
// room is worked out from the rest of the lesson.
std::optional<std::string> usual_room(const SchoolData& data, const SchoolClass& item) {
  const auto rows = item.rows();
  const auto lesson = lesson_of(data, rows.empty() ? std::nullopt : std::optional<std::string>(rows.front()));
  if (!lesson) return std::nullopt;
  if (item.group == GROUP_2) return data.effective_room_id(*lesson);
  Lesson copy = *lesson;
  copy.room_id = std::nullopt;
  return data.effective_room_id(copy);
}

std::vector<SchoolClass> in_room(const SchoolData& data, std::string_view room_id) {
  std::vector<SchoolClass> out;
  // Goes by room_of, so a class that names no room but uses this one by default is found as well.
  for (auto& item : classes(data)) {
    const auto room = room_of(data, item);
    if (room && *room == room_id) out.push_back(std::move(item));
  }
  return out;
}

// Proposes periods, doubles and a teacher for a subject the section does not have yet. The shape
// comes from a parallel section; if none helps, or the section is unknown, the initial values of
// Suggestion stand.
Suggestion suggestion(const SchoolData& data, std::string_view section_id, std::string_view subject_id) {
  Suggestion out;
  Ref<Section> section;
  for (const auto& candidate : data.sections)
    if (candidate->id == section_id) {
      section = candidate;
      break;
    }
  if (section) {
    std::vector<std::string> siblings;
    for (const auto& other : data.sections)
      if (other->level == section->level && other->grade_name == section->grade_name && other->id != section_id)
        siblings.push_back(other->id);
    // Sorting by id makes the choice of the parallel section independent of the order of the list.
    std::sort(siblings.begin(), siblings.end());
    const auto all = classes(data);
    for (const auto& sibling : siblings) {
      std::vector<const SchoolClass*> taught;
      for (const auto& item : all)
        if (item.section_id == sibling && item.subject_id == subject_id) taught.push_back(&item);
      // A sibling serves as a model if it has exactly one class of the subject and that class is
      // not split. Others are passed over, and the search goes on with the next sibling.
      if (taught.size() == 1 && !taught.front()->is_split()) {
        out.periods = taught.front()->periods;
        out.doubles = taught.front()->doubles;
        break;
      }
    }
  }
  const auto teachers = capable(data, subject_id);
  // A teacher is proposed when there is no choice to make; with none or several capable ones the
  // field is left as it is.
  if (teachers.size() == 1) out.teacher_id = teachers.front();
  return out;
}

std::vector<std::string> capable(const SchoolData& data, std::string_view subject_id) {
  const auto effective = capabilities::effective(data);
  std::vector<std::string> out;
  for (const auto& teacher : data.teachers) {
    const auto* subjects = effective.find(teacher->id);
    if (subjects && subjects->count(std::string(subject_id))) out.push_back(teacher->id);
  }
  return out;
}

bool lacks(const SchoolData& data, std::string_view teacher_id, std::string_view subject_id) {
  const auto effective = capabilities::effective(data);
  const auto* subjects = effective.find(std::string(teacher_id));
  // A teacher without any entry in the effective capabilities counts as lacking the subject.
  return !subjects || !subjects->count(std::string(subject_id));
}

// Gives one entry for a listed section, telling whether this teacher has the subject there, a
// class is free, another teacher has it, or there is no such class. Sections where the teacher
// already teaches come first.
std::vector<GradeChoice> grade_choices(const SchoolData& data, std::string_view teacher_id,
                                       std::string_view subject_id) {
  std::vector<SchoolClass> of_subject;
  for (auto& item : classes(data))
    if (item.subject_id == subject_id) of_subject.push_back(std::move(item));
  std::vector<std::string> section_ids;
  for (const auto& section : data.sections) section_ids.push_back(section->id);
  std::stable_sort(section_ids.begin(), section_ids.end());

  const auto rank = [](std::string_view kind) {
    return kind == OWN ? 0 : kind == FREE ? 1 : kind == TAKEN ? 2 : 3;
  };
  std::vector<GradeChoice> out;
  for (const auto& section_id : section_ids) {
    std::vector<const SchoolClass*> here;
    for (const auto& item : of_subject)
      if (item.section_id == section_id) here.push_back(&item);
    const auto has = [&](std::string_view teacher) {
      return std::any_of(here.begin(), here.end(), [&](const SchoolClass* c) { return c->teacher_id == teacher; });
    };
    // The order of the tests matters when a section has several classes: the teacher's own wins
    // over a free one, and a free one over a taken one. For a taken section the teacher of its
    // first class is named.
    if (has(teacher_id)) out.push_back({section_id, std::string(OWN), std::string(teacher_id)});
    else if (has("")) out.push_back({section_id, std::string(FREE), ""});
    else if (!here.empty()) out.push_back({section_id, std::string(TAKEN), here.front()->teacher_id});
    else out.push_back({section_id, std::string(MISSING), ""});
  }
  std::stable_sort(out.begin(), out.end(), [&](const GradeChoice& a, const GradeChoice& b) {
    // Sorts by kind first and by section id within a kind.
    return std::make_pair(rank(a.kind), a.section_id) < std::make_pair(rank(b.kind), b.section_id);
  });
  return out;
}

}  // namespace core::class_plan
