/*
 * Turns a school's data into a model of the week in plain integers and bit masks: slots numbered
 * day by day, teachers, sections and rooms by their place in id order, and blocks in natural
 * order. One `Compiler` is made per call and runs its stages in a fixed sequence over a shared
 * `Problem`, each reading tables that earlier stages left there or in the compiler's own fields.
 * Availability and common blocks are gathered first as blocked slots, then lessons are cut into
 * blocks, and the blocked slots decide where a block may start and which free periods count as
 * gaps. Lessons with unusable references end up in `skipped`, while a week or lesson over the size
 * limits stops the build with an exception.
 */
#include "core/solver/problem.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <stdexcept>

#include "core/base/numbers.hpp"
#include "core/school/school_blocks.hpp"

namespace core::problem {

// Numbers are compared as digit strings, so they may be longer than an integer type holds. The
// shorter string is the smaller number, which is true only because leading zeros were stripped:
// "9" comes before "10" by length, "10" before "12" by text.
bool NaturalKey::operator<(const NaturalKey& other) const {
  if (head != other.head) return head < other.head;
  if (number.size() != other.number.size()) return number.size() < other.number.size();
  return number < other.number;
}

// Splits at the last "#", so "a#b#007" gives head "a#b" and number "7". Without a "#" the head
// stays empty and the whole text is the tail: "12" gives number "12". A tail that is empty or not
// all digits counts as "0", so "a#x" and "a#0" have equal keys.
NaturalKey natural(std::string_view block_id) {
  const auto hash = block_id.rfind('#');
  NaturalKey key;
  std::string_view tail = block_id;
  if (hash != std::string_view::npos) {
    key.head = std::string(block_id.substr(0, hash));
    tail = block_id.substr(hash + 1);
  }
  const bool digits = !tail.empty() && std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    key.number = "0";
    return key;
  }
  const auto first = tail.find_first_not_of('0');
  // A tail of zeros alone has no first non-zero digit and must still give "0", not an empty
  // string, or it would sort before "0".
  key.number = first == std::string_view::npos ? "0" : std::string(tail.substr(first));
  return key;
}

// The union of the masks; an empty span gives an empty mask.
SlotMask sum_masks(std::span<const SlotMask> masks) {
  SlotMask out;
  for (const auto& m : masks) out |= m;
  return out;
}

// A slot is day index times rows per day plus row, breaks counted: with 8 rows a day, day 2 and
// row 3 give 2 * 8 + 3 = 19. An unknown day or period gives none.
std::optional<int> Problem::slot(std::string_view day, std::string_view period_id) const {
  const auto d = std::find(days.begin(), days.end(), day);
  const auto p = std::find(period_ids.begin(), period_ids.end(), period_id);
  if (d == days.end() || p == period_ids.end()) return std::nullopt;
  return static_cast<int>(d - days.begin()) * periods_per_day() + static_cast<int>(p - period_ids.begin());
}

// The inverse of `slot`: with 8 rows a day, slot 19 is day 19 / 8 = 2 and row 19 % 8 = 3. Unlike
// `slot`, it throws on input outside the week.
std::pair<std::string, std::string> Problem::day_period(int s) const {
  if (s < 0 || s >= slot_count()) throw std::out_of_range("slot " + std::to_string(s) + " is outside the week");
  const int P = periods_per_day();
  return {days[static_cast<std::size_t>(s / P)], period_ids[static_cast<std::size_t>(s % P)]};
}

// A double covers two adjacent slots (3 is binary 11), so start 5 covers 5 and 6. The start is not
// checked: with 8 rows a day, a double at slot 7 would also cover slot 8, the first row of the
// next day, so callers must pass starts that leave room for the second period.
SlotMask Problem::cover(int block, int s) const {
  return SlotMask::from_word(blocks.at(static_cast<std::size_t>(block)).duration == 2 ? 3u : 1u, s);
}

// A resource without an entry is read as never blocked. The lookup uses `find` so that asking adds
// no entry to the map.
SlotMask Problem::blocked_mask(ResourceKind kind, int index) const {
  auto it = blocked.find(ResourceKey{kind, index});
  return it == blocked.end() ? SlotMask{} : it->second;
}

namespace {

// Size of the tables kept per level. `level_pos` uses the enum's value directly as an index, so
// each level's value must stay below this number; a new level needs it raised.
constexpr int LEVELS = 4;
int level_pos(Level l) { return static_cast<int>(l); }

// Row p becomes bit p, so there may be no more flags than a `DayMask` has bits. `calendar` checks
// the row limit before calling this.
DayMask day_bits(const std::vector<bool>& flags) {
  DayMask m = 0;
  for (std::size_t p = 0; p < flags.size(); ++p)
    if (flags[p]) m |= DayMask{1} << p;
  return m;
}

// Bits 0 to P - 1 set, for example 111 for P = 3. The full width is a case of its own because
// shifting a 64-bit value by 64 is undefined.
DayMask full_day(int P) { return P >= 64 ? ~DayMask{0} : (DayMask{1} << P) - 1; }

// The position in the returned list becomes the resource's index throughout the problem. The
// pointers are borrowed from the school data, which has to outlive them. The sort is stable, so
// entries with equal ids keep their stored order.
template <class T>
std::vector<const T*> sorted_by_id(const std::vector<Ref<T>>& list) {
  std::vector<const T*> out;
  out.reserve(list.size());
  for (const auto& r : list) out.push_back(r.get());
  std::stable_sort(out.begin(), out.end(), [](const T* a, const T* b) { return a->id < b->id; });
  return out;
}

// Must be given the same sorted list that the per-resource tables follow, since the numbers it
// hands out are positions in that list.
template <class T>
std::unordered_map<std::string, int> index_by_id(const std::vector<const T*>& sorted) {
  std::unordered_map<std::string, int> out;
  out.reserve(sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) out[sorted[i]->id] = static_cast<int>(i);  // last wins
  return out;
}

// The natural sort key of a block identifier as views into it: the text before the last "#", and
// the number after it without leading zeros ("0" for none or for a tail that is not digits).
struct KeyView {
  // Both views point into the block's own id string, so a key may be compared only while that
  // string stays in place.
  std::string_view head;
  std::string_view number;
  int position = 0;  // of the block in the order it was made
};

// The same parsing as `natural`, without copying text. The two must stay in step, or blocks would
// be stored in a different order from the one `NaturalKey` defines.
KeyView key_view(std::string_view block_id, int position) {
  const auto hash = block_id.rfind('#');
  KeyView key{{}, "0", position};
  std::string_view tail = block_id;
  if (hash != std::string_view::npos) {
    key.head = block_id.substr(0, hash);
    tail = block_id.substr(hash + 1);
  }
  if (tail.empty() || !std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; })) return key;
  const auto first = tail.find_first_not_of('0');
  if (first != std::string_view::npos) key.number = tail.substr(first);
  return key;
}

// NaturalKey order, then the position: the order of a stable sort by natural key.
bool natural_before(const KeyView& a, const KeyView& b) {
  // The position breaks the last tie, so no two keys of one list compare equal and the unstable
  // `std::sort` still has just one possible result.
  if (a.head != b.head) return a.head < b.head;
  if (a.number.size() != b.number.size()) return a.number.size() < b.number.size();
  if (a.number != b.number) return a.number < b.number;
  return a.position < b.position;
}

// "<lesson id>#<n>", as Lesson::blocks names a lesson's blocks.
std::string block_id(const std::string& lesson_id, std::int64_t n) {
  // A 64-bit number needs at most 20 characters with its sign, so the conversion cannot run out of
  // room and its error code is not looked at.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  std::string out;
  out.reserve(lesson_id.size() + 1 + static_cast<std::size_t>(end - digits));
  out += lesson_id;
  out += '#';
  out.append(digits, end);
  return out;
}

// Everything build_problem works on between its stages.
class Compiler {
 public:
  // Keeps a reference to the data, not a copy: the data must live until `run` has returned.
  explicit Compiler(const SchoolData& data) : data_(data) {}

  // The order of the stages is part of the logic. `positions` comes before the first use of
  // `slot_of`, all blocked slots are complete before `legal_starts` reads them, and `order_blocks`
  // fixes the block indices before any table by block is sized. A stage moved ahead of its inputs
  // would find empty tables rather than fail.
  ProblemRef run() {
    auto problem = std::make_shared<Problem>();
    p_ = problem.get();
    calendar();
    indices();
    availability();
    positions();
    common_blocks();
    level_tables();
    lessons();
    order_blocks();
    legal_starts();
    neighbours();
    teacher_days();
    teacher_gap_masks();
    section_gap_masks();
    limits_and_pins();
    return problem;
  }

 private:
  // Stage 1: days, period rows, teaching rows.
  void calendar() {
    p_->days = data_.config.school_days;
    periods_ = data_.ordered_periods();
    P_ = static_cast<int>(periods_.size());
    D_ = static_cast<int>(p_->days.size());
    if (P_ > MAX_DAY_ROWS)
      throw ProblemTooLargeError("problem.too_many_day_rows", {{"rows", P_}, {"max", MAX_DAY_ROWS}});
    // Multiplied in 64 bits so the product cannot overflow before it is compared. Later stages
    // compute slots in plain `int` and rely on this check having passed.
    if (static_cast<std::int64_t>(D_) * P_ > MAX_SLOTS)
      throw ProblemTooLargeError("problem.too_many_slots",
                                 {{"slots", static_cast<std::int64_t>(D_) * P_}, {"max", MAX_SLOTS}});
    // Breaks keep their row, so slot numbers run over them and two rows with a break between them
    // are not adjacent. That is what keeps a double from spanning a break.
    for (const auto& period : periods_) {
      p_->period_ids.push_back(period->id);
      p_->is_teaching.push_back(!period->is_break);
    }
    p_->teaching_mask = day_bits(p_->is_teaching);
    full_ = full_day(P_);
  }

  // Stage 2: teachers, sections and rooms sorted by id; index maps; subjects by id.
  void indices() {
    teachers_ = sorted_by_id(data_.teachers);
    sections_ = sorted_by_id(data_.sections);
    rooms_ = sorted_by_id(data_.rooms);
    teacher_index_ = index_by_id(teachers_);
    section_index_ = index_by_id(sections_);
    room_index_ = index_by_id(rooms_);
    subjects_.reserve(data_.subjects.size());
    for (const auto& s : data_.subjects) subjects_[s->id] = s.get();  // last wins
  }

  // The slot mask of an availability row over the whole grid, breaks included.
  SlotMask row_mask(const Availability& row) const {
    // Rows are tested against the entry's own day and days against its own period, P + D tests
    // instead of P * D. This gives the right cells as long as `covers` judges day and period
    // independently. When no row matches, the day loop does not start.
    DayMask rows = 0;
    for (int p = 0; p < P_; ++p)
      if (row.covers(row.day, p_->period_ids[static_cast<std::size_t>(p)])) rows |= DayMask{1} << p;
    SlotMask out;
    for (int d = 0; rows && d < D_; ++d)
      if (row.covers(p_->days[static_cast<std::size_t>(d)], row.period_id)) out |= SlotMask::from_word(rows, d * P_);
    return out;
  }

  // Stage 3: the teachers', sections' and rooms' own availability rows.
  void availability() {
    for (const auto& row : data_.availability) {
      const std::unordered_map<std::string, int>* index = nullptr;
      ResourceKind kind{};
      if (row->entity_type == EntityType::TEACHER) {
        kind = TEACHER;
        index = &teacher_index_;
      } else if (row->entity_type == EntityType::SECTION) {
        kind = SECTION;
        index = &section_index_;
      } else if (row->entity_type == EntityType::ROOM) {
        kind = ROOM;
        index = &room_index_;
      } else {
        continue;  // school and level rows reach the sections through the common blocks
      }
      auto it = index->find(row->entity_id);
      // Entries naming a teacher, section or room that the school does not list are passed over.
      if (it == index->end()) continue;
      p_->blocked[ResourceKey{kind, it->second}] |= row_mask(*row);  // created even when empty
    }
  }

  // Stage 4.
  void positions() {
    for (int p = 0; p < P_; ++p) period_position_[p_->period_ids[static_cast<std::size_t>(p)]] = p;
    for (int d = 0; d < D_; ++d) day_position_[p_->days[static_cast<std::size_t>(d)]] = d;
  }

  // The school-wide and level-wide cells of a level, computed once per level.
  const school_blocks::SlotMap<school_blocks::CommonBlock>& causes(Level level) {
    // Filled on first request and kept, because both the common blocks and the teachers' gap masks
    // need it. The reference stays valid for the compiler's life, as the array never moves its
    // elements.
    auto& slot = causes_[static_cast<std::size_t>(level_pos(level))];
    if (!slot) slot = school_blocks::for_level(data_, level);
    return *slot;
  }

  // Throws `std::out_of_range` for a cell whose day or period is not in the week, so the common
  // cells have to come from the same calendar.
  int slot_of(const school_blocks::Slot& s) const {
    return day_position_.at(s.day) * P_ + period_position_.at(s.period_id);
  }

  // Stage 5: common blocks per section, added to the section's blocked slots.
  void common_blocks() {
    // The entries depend on the section's level alone: worked out once per level.
    struct Entries {
      std::vector<CommonEntry> list;
      SlotMask all;
    };
    // Left empty until the first section of that level turns up; later sections of the level copy
    // the finished entries.
    std::array<std::optional<Entries>, LEVELS> by_level;
    for (const Section* section : sections_) {
      auto& entries = by_level[static_cast<std::size_t>(level_pos(section->level))];
      if (!entries) {
        // Cells with the same scope and reason are merged into one mask: three cells blocked for
        // one reason give one entry with three bits.
        std::map<std::pair<std::string, std::string>, SlotMask> by_cause;  // ascending (scope, reason)
        for (const auto& [cell, block] : causes(section->level))
          by_cause[{block.scope, block.reason}].set(slot_of(cell));
        entries.emplace();
        entries->list.reserve(by_cause.size());
        for (auto& [cause, mask] : by_cause) {
          entries->all |= mask;
          entries->list.push_back(CommonEntry{mask, cause.first, cause.second});
        }
      }
      // Sections of a level without common blocks get no entry in `common`, so its readers must
      // cope with a missing key.
      if (entries->list.empty()) continue;
      const int index = section_index_.at(section->id);
      p_->common[index] = entries->list;
      // Added to whatever the section's own availability rows put there in stage 3, so both have
      // to use the same section index.
      p_->blocked[ResourceKey{SECTION, index}] |= entries->all;
    }
  }

  // Stage 6: teachable rows and late rows per level.
  void level_tables() {
    for (Level level : members<Level>()) {
      std::vector<bool> ok(static_cast<std::size_t>(P_));
      int count = 0;
      for (int p = 0; p < P_; ++p) {
        ok[static_cast<std::size_t>(p)] =
            p_->is_teaching[static_cast<std::size_t>(p)] && periods_[static_cast<std::size_t>(p)]->applies_to_level(level);
        count += ok[static_cast<std::size_t>(p)];
      }
      // A third of the teachable rows, rounded up, counts as early: 7 rows give (7 + 2) / 3 = 3
      // early and 4 late.
      const int early = (count + 2) / 3;
      std::vector<int> late(static_cast<std::size_t>(P_), 0);
      // Counts teachable rows alone, so a break or a row of another level does not use up one of
      // the early places.
      int position = 0;
      for (int p = 0; p < P_; ++p) {
        if (ok[static_cast<std::size_t>(p)]) {
          late[static_cast<std::size_t>(p)] = position >= early ? 1 : 0;
          ++position;
        }
      }
      // The mask has to be taken before `ok` is moved into the problem below, which leaves the
      // vector without its flags.
      ok_mask_[static_cast<std::size_t>(level_pos(level))] = day_bits(ok);
      level_late_[static_cast<std::size_t>(level_pos(level))] = std::move(late);
      p_->teachable[level] = std::move(ok);
    }
  }

  // Stage 7: lessons into raw blocks, or into `skipped`.
  void lessons() {
    p_->teacher_weekly.assign(teachers_.size(), 0);
    std::map<std::pair<std::string, std::string>, int> group_index;
    // An estimate for reserving memory. Counts are clamped because the size limit is enforced only
    // in the next loop, and an absurd figure must not trigger a huge allocation here.
    std::size_t expected = 0;
    for (const auto& lesson_ref : data_.lessons)
      expected += static_cast<std::size_t>(std::clamp<std::int64_t>(lesson_ref->block_count(), 0, MAX_LESSON_BLOCKS));
    made_.reserve(expected);
    for (const auto& lesson_ref : data_.lessons) {
      const Lesson& lesson = *lesson_ref;
      // Tested before the lesson's references, so an oversized lesson is refused even if it would
      // be skipped, and the loop that lists skipped blocks stays bounded.
      if (lesson.block_count() > MAX_LESSON_BLOCKS)
        throw ProblemTooLargeError("problem.too_many_blocks", {{"lesson", lesson.id},
                                                               {"blocks", lesson.block_count()},
                                                               {"max", MAX_LESSON_BLOCKS}});
      const auto main_room = data_.effective_room_id(lesson);
      const auto aux_room = data_.effective_aux_room_id(lesson);
      const bool has_aux_teacher = lesson.aux_teacher_id && !lesson.aux_teacher_id->empty();
      // A lesson is unusable if its section, a named teacher or a needed room is unknown, or if
      // its length is neither 1 nor 2. An empty or `ANY_TEACHER` teacher does not make it so; that
      // is handled as `no_teacher`. The `at` lookups further down rely on this test and would
      // throw without it.
      const bool broken =
          !section_index_.count(lesson.section_id) ||
          (!lesson.teacher_id.empty() && lesson.teacher_id != ANY_TEACHER && !teacher_index_.count(lesson.teacher_id)) ||
          !main_room || !room_index_.count(*main_room) || (lesson.block_length != 1 && lesson.block_length != 2) ||
          (lesson.is_split &&
           ((has_aux_teacher && !teacher_index_.count(*lesson.aux_teacher_id)) || !aux_room ||
            !room_index_.count(*aux_room)));
      const std::int64_t block_count = lesson.block_count();
      if (broken) {
        for (std::int64_t n = 1; n <= block_count; ++n) p_->skipped.push_back(block_id(lesson.id, n));
        continue;
      }
      // A group is one pair of section and subject, numbered in order of first appearance. Lessons
      // of the same pair share it: with 3 and 2 weekly periods the group's total is 5. Skipped
      // lessons open no group and add nothing.
      auto [group_it, is_new] = group_index.try_emplace({lesson.section_id, lesson.subject_id},
                                                        static_cast<int>(p_->group_weekly.size()));
      if (is_new) p_->group_weekly.push_back(0);
      const int group = group_it->second;
      // Held at the largest number when a workbook's figures are too large to add up: no week
      // holds that many periods, and the school is refused as too large.
      std::int64_t& group_total = p_->group_weekly[static_cast<std::size_t>(group)];
      group_total = numbers::saturating_add(group_total, lesson.weekly_periods);

      // A split lesson needs both teachers, so one without its second counts as having none. Such
      // blocks are still built, but `legal_starts` leaves them no static start.
      const bool no_teacher =
          lesson.teacher_id.empty() || lesson.teacher_id == ANY_TEACHER || (lesson.is_split && !has_aux_teacher);
      std::vector<int> teachers;
      if (auto it = teacher_index_.find(lesson.teacher_id); it != teacher_index_.end()) teachers.push_back(it->second);
      // Counts uses per room, so a split lesson with the same main and second room needs that room
      // twice: one entry with need 2, not two entries with need 1. The map also puts the rooms in
      // index order.
      std::map<int, int> room_need{{room_index_.at(*main_room), 1}};
      if (lesson.is_split) {
        if (has_aux_teacher) teachers.push_back(teacher_index_.at(*lesson.aux_teacher_id));
        room_need[room_index_.at(*aux_room)] += 1;
      }
      // The lesson's periods count in full for each teacher of a split lesson; they are not shared
      // out.
      for (int t : teachers) {
        std::int64_t& teacher_total = p_->teacher_weekly[static_cast<std::size_t>(t)];
        teacher_total = numbers::saturating_add(teacher_total, lesson.weekly_periods);
      }
      std::vector<RoomNeed> rooms;
      for (const auto& [room, need] : room_need) rooms.push_back(RoomNeed{room, need});
      auto subject = subjects_.find(lesson.subject_id);
      const bool is_high =
          subject != subjects_.end() && subject->second->effective_cognitive_load() == CognitiveLoad::HIGH;
      const int section = section_index_.at(lesson.section_id);

      for (std::int64_t n = 1; n <= block_count; ++n) {
        BlockInfo& info = made_.emplace_back();
        info.lesson_id = lesson.id;
        info.number = n;
        info.duration = static_cast<int>(lesson.block_length);
        info.section = section;
        info.teachers = teachers;
        info.rooms = rooms;
        info.room_id = *main_room;
        if (lesson.is_split) info.aux_room_id = aux_room;
        info.subject_id = lesson.subject_id;
        info.group = group;
        info.is_high = is_high;
        info.level = sections_[static_cast<std::size_t>(section)]->level;
        info.no_teacher = no_teacher;
        info.id = block_id(lesson.id, n);
      }
    }
  }

  // Stage 8: natural order, stable for equal keys.
  void order_blocks() {
    // The keys are sorted instead of the blocks, which are large, and each block is then moved
    // once. "m#2" comes before "m#10", unlike in plain text order.
    std::vector<KeyView> keys;
    keys.reserve(made_.size());
    for (std::size_t i = 0; i < made_.size(); ++i) keys.push_back(key_view(made_[i].id, static_cast<int>(i)));
    std::sort(keys.begin(), keys.end(), natural_before);
    p_->blocks.reserve(made_.size());
    for (const KeyView& key : keys) {
      // From here on only the key's position may be used: moving a block out also moves its id,
      // and the key's views can no longer be relied on.
      BlockInfo& info = made_[static_cast<std::size_t>(key.position)];
      // A block's index equals its place in `blocks`. The tables by block built in later stages
      // all depend on that.
      info.index = static_cast<int>(p_->blocks.size());
      p_->blocks.push_back(std::move(info));
    }
    made_.clear();
  }

  // Stage 9: structural and static starts and late costs of every block.
  void legal_starts() {
    // `structural` holds the starts that the shape of the day allows, `static_` those that also
    // avoid the blocked slots of the section, teachers and rooms. Placements of other blocks play
    // no part in either.
    const std::size_t B = p_->blocks.size();
    p_->structural.resize(B);
    p_->static_.resize(B);
    p_->late.resize(B);
    for (std::size_t b = 0; b < B; ++b) {
      const BlockInfo& block = p_->blocks[b];
      const DayMask ok = ok_mask_[static_cast<std::size_t>(level_pos(block.level))];
      const auto& late_flag = level_late_[static_cast<std::size_t>(level_pos(block.level))];
      SlotMask unavailable = p_->blocked_mask(SECTION, block.section);
      for (int t : block.teachers) unavailable |= p_->blocked_mask(TEACHER, t);
      for (const auto& r : block.rooms) unavailable |= p_->blocked_mask(ROOM, r.room);

      // Rows that can start the block: teachable, and for a double also followed by a teachable row.
      DayMask starts = ok;
      // With rows 0, 1, 3 and 4 teachable and a break at row 2, the mask 11011 and its shift 01101
      // leave 01001: a double may start at rows 0 and 3. The day's last row drops out because the
      // shift brings in a zero.
      if (block.duration == 2) starts &= ok >> 1;
      SlotMask allowed, free;
      std::vector<int> late(static_cast<std::size_t>(D_ * P_), 0);
      for (int d = 0; d < D_; ++d) {
        // Cut to the day's own rows, because the extracted word may also carry the first slots of
        // the following day.
        const DayMask busy = unavailable.extract(d * P_) & full_;
        // A start is free when none of the rows it covers is unavailable.
        DayMask clear = ~busy;
        // A busy row also rules out the start just above it: with row 2 busy, a double can start
        // at neither row 1 nor row 2.
        if (block.duration == 2) clear &= ~(busy >> 1);
        allowed |= SlotMask::from_word(starts, d * P_);
        free |= SlotMask::from_word(starts & clear, d * P_);
        // Other blocks keep a cost of 0 at every slot, so the table can be read without asking
        // about the subject.
        if (block.is_high) {
          // Visits the set bits from the lowest up; `m &= m - 1` clears the one just handled.
          for (DayMask m = starts; m; m &= m - 1) {
            const int p = std::countr_zero(m);
            int cost = late_flag[static_cast<std::size_t>(p)];
            // Row p + 1 exists here because `starts` requires a teachable row after p. With rows 0
            // to 2 early, a double at row 2 costs 0 + 1 = 1 and one at row 3 costs 2.
            if (block.duration == 2) cost += late_flag[static_cast<std::size_t>(p + 1)];
            late[static_cast<std::size_t>(d * P_ + p)] = cost;
          }
        }
      }
      p_->structural[b] = allowed;
      // A block lacking a teacher has no static start at all, yet keeps its structural starts and
      // late costs.
      p_->static_[b] = block.no_teacher ? SlotMask{} : free;
      p_->late[b] = std::move(late);
    }
  }

  // Stage 10: the blocks that share a section, a teacher or a room.
  void neighbours() {
    const std::size_t B = p_->blocks.size();
    // The users of each section, teacher and room in block order, as one list per kind cut at
    // `start` (the users of resource i are start[i] .. start[i + 1]).
    struct Users {
      std::vector<int> start;
      std::vector<int> blocks;
      std::span<const int> of(int i) const {
        const auto from = static_cast<std::size_t>(start[static_cast<std::size_t>(i)]);
        const auto to = static_cast<std::size_t>(start[static_cast<std::size_t>(i) + 1]);
        return std::span<const int>(blocks).subspan(from, to - from);
      }
    };
    Users by_section, by_teacher, by_room;
    // One element more than there are resources. Counts go in one place to the right, so the
    // running sum turns them into start offsets: counts 2, 0, 3 become 0, 2, 2, 5, and resource 1
    // gets the empty range 2 to 2.
    by_section.start.assign(sections_.size() + 1, 0);
    by_teacher.start.assign(teachers_.size() + 1, 0);
    by_room.start.assign(rooms_.size() + 1, 0);
    for (const auto& block : p_->blocks) {
      ++by_section.start[static_cast<std::size_t>(block.section) + 1];
      for (int t : block.teachers) ++by_teacher.start[static_cast<std::size_t>(t) + 1];
      for (const auto& r : block.rooms) ++by_room.start[static_cast<std::size_t>(r.room) + 1];
    }
    for (Users* users : {&by_section, &by_teacher, &by_room}) {
      for (std::size_t i = 1; i < users->start.size(); ++i) users->start[i] += users->start[i - 1];
      users->blocks.resize(static_cast<std::size_t>(users->start.back()));
    }
    {
      // Write cursors, copied so that `start` itself stays intact for `of`. The extra last element
      // is the end of the list and needs no cursor.
      std::vector<int> section_at(by_section.start.begin(), by_section.start.end() - 1);
      std::vector<int> teacher_at(by_teacher.start.begin(), by_teacher.start.end() - 1);
      std::vector<int> room_at(by_room.start.begin(), by_room.start.end() - 1);
      for (const auto& block : p_->blocks) {
        by_section.blocks[static_cast<std::size_t>(section_at[static_cast<std::size_t>(block.section)]++)] = block.index;
        for (int t : block.teachers)
          by_teacher.blocks[static_cast<std::size_t>(teacher_at[static_cast<std::size_t>(t)]++)] = block.index;
        for (const auto& r : block.rooms)
          by_room.blocks[static_cast<std::size_t>(room_at[static_cast<std::size_t>(r.room)]++)] = block.index;
      }
    }
    // `mark[u] == b` means that u is already listed for block b. Since b differs from block to
    // block, the marks need no reset, and -1 matches no block. Without them, two blocks sharing
    // both section and teacher would be listed twice.
    std::vector<int> mark(B, -1);
    std::vector<int> related;  // gathered here, then copied at its size
    p_->neighbours.resize(B);
    for (const auto& block : p_->blocks) {
      const int b = block.index;
      related.clear();
      auto add = [&](std::span<const int> users) {
        for (int u : users)
          if (u != b && mark[static_cast<std::size_t>(u)] != b) {
            mark[static_cast<std::size_t>(u)] = b;
            related.push_back(u);
          }
      };
      add(by_section.of(block.section));
      for (int t : block.teachers) add(by_teacher.of(t));
      for (const auto& r : block.rooms) add(by_room.of(r.room));
      // The users come in runs, one per shared resource, so the merged list has to be sorted to be
      // in ascending block order.
      std::sort(related.begin(), related.end());
      p_->neighbours[static_cast<std::size_t>(b)].assign(related.begin(), related.end());
    }
  }

  // Stage 11: the days on which a teacher has a teaching row that is not blocked.
  void teacher_days() {
    p_->teacher_days.resize(teachers_.size());
    for (std::size_t t = 0; t < teachers_.size(); ++t) {
      // Any teaching row will do here, whatever level it applies to; a day is left out only when
      // all of them are blocked for the teacher.
      const SlotMask tb = p_->blocked_mask(TEACHER, static_cast<int>(t));
      p_->teacher_days[t].reserve(static_cast<std::size_t>(D_));
      for (int d = 0; d < D_; ++d)
        if (p_->teaching_mask & ~(tb.extract(d * P_) & full_)) p_->teacher_days[t].push_back(d);
    }
  }

  // Stage 12: the rows at which a free period counts as a teacher's gap.
  void teacher_gap_masks() {
    std::array<SlotMask, LEVELS> closed{};
    for (Level level : members<Level>())
      for (const auto& [cell, block] : causes(level)) closed[static_cast<std::size_t>(level_pos(level))].set(slot_of(cell));
    std::vector<unsigned> levels_of(teachers_.size(), 0);  // bit per level
    for (const auto& block : p_->blocks)
      for (int t : block.teachers) levels_of[static_cast<std::size_t>(t)] |= 1u << level_pos(block.level);
    p_->gap_mask.resize(teachers_.size());
    for (std::size_t t = 0; t < teachers_.size(); ++t) {
      // A teacher without any block is treated as teaching at all levels: (1 << 4) - 1 = 15 sets
      // all four bits.
      const unsigned levels = levels_of[t] ? levels_of[t] : (1u << LEVELS) - 1;
      const SlotMask tb = p_->blocked_mask(TEACHER, static_cast<int>(t));
      auto& masks = p_->gap_mask[t];
      masks.resize(static_cast<std::size_t>(D_));
      for (int d = 0; d < D_; ++d) {
        // A row counts if at least one of the teacher's levels can use it that day. A row closed
        // for one level but open for another stays in; the teacher's own blocked slots are taken
        // out at the end.
        DayMask rows = 0;
        for (int l = 0; l < LEVELS; ++l)
          if (levels & (1u << l))
            rows |= ok_mask_[static_cast<std::size_t>(l)] & ~closed[static_cast<std::size_t>(l)].extract(d * P_);
        masks[static_cast<std::size_t>(d)] = rows & ~tb.extract(d * P_) & full_;
      }
    }
  }

  // Stage 13: the rows at which a free period counts as a section's gap.
  void section_gap_masks() {
    p_->section_gap_mask.resize(sections_.size());
    for (std::size_t s = 0; s < sections_.size(); ++s) {
      const DayMask ok = ok_mask_[static_cast<std::size_t>(level_pos(sections_[s]->level))];
      // Already includes the level's common blocks from stage 5, so these need no separate
      // treatment as they do for teachers.
      const SlotMask sb = p_->blocked_mask(SECTION, static_cast<int>(s));
      auto& masks = p_->section_gap_mask[s];
      masks.resize(static_cast<std::size_t>(D_));
      for (int d = 0; d < D_; ++d) masks[static_cast<std::size_t>(d)] = ok & ~sb.extract(d * P_) & full_;
    }
  }

  // Stage 14: limits, names, lookups, then the pinned placements.
  void limits_and_pins() {
    const ProjectMeta& meta = data_.meta;
    const std::size_t T = teachers_.size();
    for (auto* list : {&p_->teacher_ids, &p_->teacher_names}) list->reserve(T);
    for (auto* list : {&p_->max_periods_day, &p_->max_consecutive, &p_->max_gaps_day, &p_->max_gap_run})
      list->reserve(T);
    p_->section_ids.reserve(sections_.size());
    p_->room_ids.reserve(rooms_.size());
    p_->room_names.reserve(rooms_.size());
    p_->room_capacity.reserve(rooms_.size());
    for (const Teacher* t : teachers_) {
      p_->teacher_ids.push_back(t->id);
      p_->teacher_names.push_back(t->name);
      // Zero and unset both mean the school-wide limit here, while for the gap limits below a
      // stored zero is kept and allows no gaps.
      p_->max_periods_day.push_back(t->max_periods_day && *t->max_periods_day != 0 ? *t->max_periods_day
                                                                                  : meta.global_max_periods_day);
      p_->max_consecutive.push_back(t->max_consecutive && *t->max_consecutive != 0 ? *t->max_consecutive : 0);
      p_->max_gaps_day.push_back(t->max_gaps_day.value_or(meta.global_max_gaps_day));
      // -1 stands for no limit, when neither the teacher nor the school sets one; 0 could not
      // serve, being a limit itself.
      p_->max_gap_run.push_back(t->max_consecutive_gaps ? *t->max_consecutive_gaps
                                                        : meta.global_max_consecutive_gaps.value_or(-1));
    }
    for (const Section* s : sections_) p_->section_ids.push_back(s->id);
    for (const Room* r : rooms_) {
      p_->room_ids.push_back(r->id);
      p_->room_names.push_back(r->name);
      // A room takes at least one group, even if a smaller number is stored.
      p_->room_capacity.push_back(std::max<std::int64_t>(1, r->simultaneous_groups));
    }
    p_->max_section_gaps = meta.global_max_section_gaps.value_or(-1);
    // Plain text order, unlike the blocks: "x#10" comes before "x#2".
    std::sort(p_->skipped.begin(), p_->skipped.end());
    p_->index_of.reserve(p_->blocks.size());
    for (const auto& block : p_->blocks) p_->index_of[block.id] = block.index;
    p_->initial = data_.placements;

    // In stored order: a block's pin is its last stored pinned placement. (Blocks of different ids
    // never share an index, so no other order among the placements changes the outcome.)
    for (const auto& placement : data_.placements) {
      // Pins whose block was skipped or no longer exists, or whose day or period is not in the
      // week, are dropped. Those placements still remain in `initial`, which is copied whole.
      if (!placement->pinned) continue;
      auto it = p_->index_of.find(placement->block_id);
      const auto s = p_->slot(placement->day, placement->period_id);
      if (it == p_->index_of.end() || !s) continue;
      // Taken as stored: whether the block may legally start there is not judged in this stage.
      p_->pinned[it->second] = *s;
    }
  }

  const SchoolData& data_;
  // Borrowed from the shared pointer that `run` holds, and set before the first stage.
  Problem* p_ = nullptr;
  std::vector<Ref<Period>> periods_;
  int P_ = 0, D_ = 0;
  DayMask full_ = 0;
  std::vector<const Teacher*> teachers_;
  std::vector<const Section*> sections_;
  std::vector<const Room*> rooms_;
  std::unordered_map<std::string, int> teacher_index_, section_index_, room_index_;
  std::unordered_map<std::string, const Subject*> subjects_;
  std::unordered_map<std::string, int> period_position_, day_position_;
  // The optional tells a level not yet worked out from one that has no common cells.
  std::array<std::optional<school_blocks::SlotMap<school_blocks::CommonBlock>>, LEVELS> causes_;
  std::array<DayMask, LEVELS> ok_mask_{};
  std::array<std::vector<int>, LEVELS> level_late_;
  std::vector<BlockInfo> made_;  // in the order of the lessons, before the natural order
};

}  // namespace

// Throws `ProblemTooLargeError` when the week or a lesson exceeds the limits; no partly built
// problem is ever returned.
ProblemRef build_problem(const SchoolData& data) { return Compiler(data).run(); }

}  // namespace core::problem
