/*
 * Works out what the school records imply but do not store: weekly blocks, sorted periods, rooms
 * found by fallback, and a printed text of each record. Lookups scan the record lists in stored
 * order, and a reference that matches nothing is passed over without an error. Lesson::blocks
 * writes the block ids that block_id_parts takes apart, so both must keep one format. Printing
 * goes from the `printed` overloads through printed_record, which walks the declared fields, to
 * put_value, which picks a form by the field's type. Copying and comparing a SchoolData name its
 * members by hand, so a new member must be added to both.
 */
#include "core/school/models.hpp"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "core/base/numbers.hpp"
#include "core/school/excel_schema.hpp"

namespace core {

// Every meta starts from these: each is made once and copied, which sizes its entries at once.
SoftWeights default_soft_weights() {
  // A local static is initialised once even when several threads call first; returning by value
  // lets the caller change its own copy.
  static const SoftWeights defaults = [] {
    SoftWeights out;
    out.reserve(DEFAULT_SOFT_WEIGHTS.size());
    for (const auto& [rule, weight] : DEFAULT_SOFT_WEIGHTS) out.insert_or_assign(std::string(rule), weight);
    return out;
  }();
  return defaults;
}

PrintOptions default_print_options() {
  static const PrintOptions defaults = [] {
    PrintOptions out;
    out.reserve(excel_schema::PRINT_DEFAULTS.size());
    for (const auto& [key, shown] : excel_schema::PRINT_DEFAULTS) out.insert_or_assign(std::string(key), shown);
    return out;
  }();
  return defaults;
}

std::string Date::iso() const {
  char buf[32];
  // Zero padding makes texts of four-digit years sort in date order: 2025, 9, 1 gives
  // "2025-09-01".
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

bool Period::applies_to_level(Level level) const {
  // The empty test has to be there: a search of an empty list finds nothing, which would mean no
  // level instead of every level.
  return applies_to.empty() || std::find(applies_to.begin(), applies_to.end(), level) != applies_to.end();
}

std::string Lesson::effective_group_1_label() const {
  return group_1_label.empty() ? std::string(DEFAULT_GROUP_1_LABEL) : group_1_label;
}

std::string Lesson::effective_group_2_label() const {
  return group_2_label.empty() ? std::string(DEFAULT_GROUP_2_LABEL) : group_2_label;
}

// Periods that do not fill a block are dropped: 5 weekly periods in blocks of 2 give 2 blocks. The
// length test also keeps a zero from reaching the division.
std::int64_t Lesson::block_count() const {
  // Floor division: a negative weekly count gives a negative count (and no blocks).
  return block_length > 0 ? numbers::floor_div(weekly_periods, block_length) : 0;
}

std::vector<Block> Lesson::blocks() const {
  std::vector<Block> out;
  const std::int64_t n = block_count();
  // Must come before the reserve, where a negative count cast to an unsigned size would become
  // enormous.
  if (n <= 0) return out;
  out.reserve(static_cast<std::size_t>(n));
  // Numbers start at 1: lesson "L1" with 4 weekly periods in blocks of 2 gives "L1#1" and "L1#2",
  // each of duration 2.
  for (std::int64_t i = 1; i <= n; ++i) out.push_back(Block{id + "#" + std::to_string(i), id, i, block_length});
  return out;
}

std::optional<std::pair<std::string_view, std::int64_t>> block_id_parts(std::string_view block_id) {
  // The last '#' is the separator, so a lesson id may contain one itself: "A#1#2" splits into
  // "A#1" and 2.
  const auto hash = block_id.rfind('#');
  if (hash == std::string_view::npos) return std::nullopt;
  const std::string_view digits = block_id.substr(hash + 1);
  // Eighteen digits always fit in 64 bits, so the sum below cannot overflow. Refusing a leading
  // zero rules out "L1#0" as well as "L1#01".
  if (digits.empty() || digits.size() > 18 || digits.front() == '0') return std::nullopt;
  std::int64_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return std::make_pair(block_id.substr(0, hash), n);
}

bool Availability::covers(std::string_view day_key, std::string_view period) const {
  // The entity is not looked at here, so the caller has to pick the entries that concern it. Day
  // "*" with period "P1" closes P1 on every day.
  return (day == WILDCARD || day == day_key) && (period_id == WILDCARD || period_id == period);
}

std::vector<Ref<Period>> SchoolData::ordered_periods() const {
  // Copies the pointers only, so the sorted list holds the same record objects as `periods`.
  std::vector<Ref<Period>> out = periods;
  std::stable_sort(out.begin(), out.end(), [](const Ref<Period>& a, const Ref<Period>& b) {
    if (a->order != b->order) return a->order < b->order;
    return a->id < b->id;  // UTF-8 byte order is code-point order
  });
  return out;
}

std::vector<Block> SchoolData::blocks() const {
  std::vector<Block> out;
  for (const auto& lesson : lessons) {
    auto bs = lesson->blocks();
    out.insert(out.end(), std::make_move_iterator(bs.begin()), std::make_move_iterator(bs.end()));
  }
  return out;
}

std::int64_t SchoolData::most_groups_at_once() const {
  std::unordered_set<std::string> split;
  for (const auto& lesson : lessons)
    if (lesson->is_split) split.insert(lesson->section_id);
  std::int64_t most = 0;
  // Counts over the existing sections, so a split lesson that names an unknown section adds
  // nothing. Three sections, one of them with split lessons, give 4.
  for (const auto& section : sections) most += split.count(section->id) != 0 ? 2 : 1;
  return most;
}

std::optional<std::string> SchoolData::effective_room_id(const Lesson& lesson) const {
  // An empty text counts as no room, here and for the subject below, and lets the next choice
  // apply.
  if (lesson.room_id && !lesson.room_id->empty()) return lesson.room_id;
  for (const auto& subject : subjects) {
    if (subject->id != lesson.subject_id) continue;
    if (subject->required_room_id && !subject->required_room_id->empty()) return subject->required_room_id;
    // The first subject with this id decides; a later duplicate is not consulted.
    break;
  }
  for (const auto& section : sections)
    if (section->id == lesson.section_id) return section->homeroom_id;
  return std::nullopt;
}

std::optional<std::string> SchoolData::effective_aux_room_id(const Lesson& lesson) const {
  // A stored aux room is ignored while the lesson is not split.
  if (!lesson.is_split) return std::nullopt;
  if (lesson.aux_room_id && !lesson.aux_room_id->empty()) return lesson.aux_room_id;
  return effective_room_id(lesson);
}

namespace {

template <class T>
std::vector<Ref<T>> clone_all(const std::vector<Ref<T>>& list) {
  std::vector<Ref<T>> out;
  out.reserve(list.size());
  for (const auto& r : list) out.push_back(make_ref(T(*r)));
  return out;
}

// ---- printed form ----

void put_text(std::string& out, std::string_view s) {
  out += '\'';
  for (char c : s) {
    // Escaping the quote and the backslash keeps the end of a text recognisable; other bytes, line
    // breaks included, go out unchanged.
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  out += '\'';
}

// Declared ahead because put_list and put_value call each other.
template <class M>
void put_value(std::string& out, const M& v);

template <class It>
void put_list(std::string& out, It first, It last) {
  out += '(';
  for (It it = first; it != last; ++it) {
    if (it != first) out += ", ";
    put_value(out, *it);
  }
  out += ')';
}

// The order of the branches matters: a std::string and an OrderedMap can be iterated too, so both
// must be caught before the final sequence branch.
template <class M>
void put_value(std::string& out, const M& v) {
  if constexpr (detail::is_optional<M>::value) {
    // Without quotes, an absent value differs from the text 'None'.
    if (!v)
      out += "None";
    else
      put_value(out, *v);
  } else if constexpr (std::is_same_v<M, std::string>) {
    put_text(out, v);
  } else if constexpr (std::is_same_v<M, bool>) {
    out += v ? "True" : "False";
  } else if constexpr (std::is_same_v<M, std::int64_t>) {
    out += std::to_string(v);
  } else if constexpr (std::is_same_v<M, double>) {
    out += numbers::shortest(v);
  } else if constexpr (std::is_same_v<M, Date>) {
    out += "date(" + v.iso() + ")";
  } else if constexpr (TextEnum<M>) {
    out += to_text(v);
  } else if constexpr (requires { v.keys(); }) {  // OrderedMap
    out += '{';
    bool first = true;
    for (const auto& [key, value] : v) {
      if (!first) out += ", ";
      first = false;
      put_text(out, key);
      out += ": ";
      put_value(out, value);
    }
    out += '}';
  } else {  // a sequence
    put_list(out, v.begin(), v.end());
  }
}

template <class R>
std::string printed_record(const R& r, std::string_view skip = {}) {
  std::string out(RecordInfo<R>::name);
  out += '(';
  bool first = true;
  for_each_field(r, [&](std::string_view name, const auto& value) {
    // Returning before `first` is cleared means a skipped field leaves no stray comma, even in
    // first place.
    if (!skip.empty() && name == skip) return;
    if (!first) out += ", ";
    first = false;
    out += name;
    out += '=';
    put_value(out, value);
  });
  out += ')';
  return out;
}

}  // namespace

// Records sit behind shared pointers and need clone_all; config, meta and logo are plain values,
// so assignment already copies them.
SchoolData SchoolData::deep_copy() const {
  SchoolData out;
  out.config = config;
  out.periods = clone_all(periods);
  out.teachers = clone_all(teachers);
  out.subjects = clone_all(subjects);
  out.rooms = clone_all(rooms);
  out.sections = clone_all(sections);
  out.lessons = clone_all(lessons);
  out.availability = clone_all(availability);
  out.placements = clone_all(placements);
  out.meta = meta;
  out.logo = logo;
  return out;
}

namespace {
template <class T>
bool same_values(const std::vector<Ref<T>>& a, const std::vector<Ref<T>>& b) {
  // Lists of different length are unequal, and so are the same records in another order. The
  // pointer test spares shared records the field comparison, and a null entry equals only another
  // null.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Ref<T>& x, const Ref<T>& y) { return x == y || (x && y && *x == *y); });
}
}  // namespace

bool SchoolData::operator==(const SchoolData& o) const {
  return config == o.config && same_values(periods, o.periods) && same_values(teachers, o.teachers) &&
         same_values(subjects, o.subjects) && same_values(rooms, o.rooms) && same_values(sections, o.sections) &&
         same_values(lessons, o.lessons) && same_values(availability, o.availability) &&
         same_values(placements, o.placements) && meta == o.meta && logo == o.logo;
}

namespace detail {
// Must never return: enum_from_field, for one, dereferences its result right after the call. The
// message reads like "Room.capacity: value of the wrong kind".
void bad_field_value(std::string_view record, std::string_view field, std::string_view why) {
  throw std::invalid_argument(std::string(record) + "." + std::string(field) + ": " + std::string(why));
}
}  // namespace detail

std::string printed(const SchoolConfig& r) { return printed_record(r); }
std::string printed(const Period& r) { return printed_record(r); }
std::string printed(const Teacher& r) { return printed_record(r); }
std::string printed(const Subject& r) { return printed_record(r); }
std::string printed(const Room& r) { return printed_record(r); }
std::string printed(const Section& r) { return printed_record(r); }
std::string printed(const Lesson& r) { return printed_record(r); }
std::string printed(const Availability& r) { return printed_record(r); }
std::string printed(const Block& r) { return printed_record(r); }
std::string printed(const Placement& r) { return printed_record(r); }
std::string printed(const ProjectMeta& r) { return printed_record(r, "guide"); }

}  // namespace core

// Takes in the same four fields that Block's equality compares, so equal blocks get equal hashes;
// a field added to one belongs in the other.
std::size_t std::hash<core::Block>::operator()(const core::Block& b) const noexcept {
  std::size_t h = std::hash<std::string>{}(b.id);
  // Each step depends on the hash so far, so the order of the fields counts and equal values do
  // not simply cancel out as under a bare xor.
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>{}(b.lesson_id));
  mix(std::hash<std::int64_t>{}(b.index));
  mix(std::hash<std::int64_t>{}(b.duration));
  return h;
}
