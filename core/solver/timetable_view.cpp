/*
 * Derives display records from a schedule state without changing it. The gap functions rest on
 * `free_periods`, which reads a day as a bit mask with bit p for period index p; `teacher_gaps`
 * feeds `gap_warnings`, which merges its days with the state's conflicts. `shelf` and
 * `block_notes` take their figures from the state, its score and the compiled problem, whereas
 * `related_blocks` needs no state and compares school data and placements by id.
 */
#include "core/solver/timetable_view.hpp"

#include <algorithm>
#include <bit>
#include <map>
#include <tuple>
#include <unordered_map>

namespace core::timetable_view {

namespace {

using problem::DayMask;
using problem::Problem;

// The countable free periods strictly between the first and the last busy period.
std::vector<int> free_periods(DayMask mask, DayMask countable) {
  std::vector<int> out;
  if (mask == 0) return out;
  // Busy periods 1 and 4 (mask 0b10010) give low 1 and high 4, so periods 2 and 3 are candidates;
  // if only 2 is countable, the result is {2}. The periods come out in ascending order, which
  // callers rely on when they take the first.
  const int low = std::countr_zero(mask);
  const int high = 63 - std::countl_zero(mask);
  for (int p = low; p < high; ++p)
    if ((countable >> p & 1u) && !(mask >> p & 1u)) out.push_back(p);
  return out;
}

// Gives -1 for a value not in the list, so test the result before using it as an index.
int position(const std::vector<std::string>& list, std::string_view value) {
  const auto it = std::find(list.begin(), list.end(), value);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

int longest_run(const ScheduleState& state, int t, int d) {
  const auto runs = scoring::gap_runs(state.t_day(t, d),
                                      state.problem().gap_mask[static_cast<std::size_t>(t)][static_cast<std::size_t>(d)]);
  // The empty case is handled apart because `max_element` would return the end iterator, which
  // must not be dereferenced.
  return runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
}

std::string lesson_of(std::string_view block_id) {
  // Cuts at the last '#', so a lesson id may itself contain one: "a#b#2" belongs to lesson "a#b".
  // An id without '#' gives "".
  const auto hash = block_id.rfind('#');
  return hash == std::string_view::npos ? std::string() : std::string(block_id.substr(0, hash));
}

}  // namespace

std::vector<TeacherGap> teacher_gaps(const ScheduleState& state) {
  const Problem& p = state.problem();
  std::vector<TeacherGap> out;
  for (std::size_t t = 0; t < p.teacher_ids.size(); ++t) {
    const std::int64_t limit = p.max_gaps_day[t];
    for (std::size_t d = 0; d < p.days.size(); ++d) {
      const DayMask mask = state.t_day(static_cast<int>(t), static_cast<int>(d));
      if (mask == 0) continue;
      const auto free = free_periods(mask, p.gap_mask[t][d]);
      // Judged once for the whole day, then stamped on each of its gaps. With a limit of 1, free
      // periods 2 and 4 are both marked over; a day within its limit is still over when the score
      // reports a run excess.
      const bool over = static_cast<std::int64_t>(free.size()) > limit ||
                        state.score().teacher_run_excess(static_cast<int>(t), static_cast<int>(d)) != 0;
      for (int period : free)
        out.push_back({p.teacher_ids[t], p.days[d], p.period_ids[static_cast<std::size_t>(period)], over});
    }
  }
  return out;
}

std::string section_gap_period(const ScheduleState& state, std::string_view section_id, std::string_view day_key) {
  const Problem& p = state.problem();
  const int s = position(p.section_ids, section_id);
  const int d = position(p.days, day_key);
  // Must precede the mask lookup: -1 cast to `size_t` would index far outside the tables.
  if (s < 0 || d < 0) return "";
  const auto free = free_periods(state.section_day(s, d),
                                 p.section_gap_mask[static_cast<std::size_t>(s)][static_cast<std::size_t>(d)]);
  return free.empty() ? "" : p.period_ids[static_cast<std::size_t>(free.front())];
}

std::vector<GapWarning> gap_warnings(const ScheduleState& state) {
  const Problem& p = state.problem();
  std::unordered_map<std::string, std::string> names;
  std::unordered_map<std::string, std::int64_t> limits;
  for (std::size_t t = 0; t < p.teacher_ids.size(); ++t) {
    names[p.teacher_ids[t]] = p.teacher_names[t];
    limits[p.teacher_ids[t]] = p.max_gaps_day[t];
  }
  struct Group {
    std::string teacher, day;
    std::vector<std::string> periods;
  };
  std::vector<Group> groups;
  for (auto& gap : teacher_gaps(state)) {
    // Comparing with the last group is enough because `teacher_gaps` delivers the gaps of one
    // teacher day next to each other. A change to its order would split days into several groups
    // and repeat their warnings.
    if (groups.empty() || groups.back().teacher != gap.teacher_id || groups.back().day != gap.day)
      groups.push_back({gap.teacher_id, gap.day, {}});
    groups.back().periods.push_back(gap.period_id);
  }
  // `index` stores pointers into this vector, so it must stay alive and unmodified for as long as
  // `find` is used.
  const auto conflicts = state.conflicts();
  std::map<std::tuple<std::string, std::string, std::string>, const constraints::GapConflict*> index;
  for (const auto& c : conflicts) index[{c.teacher_id, c.day, c.kind}] = &c;
  auto find = [&](const std::string& teacher, const std::string& day, std::string_view kind) {
    const auto it = index.find({teacher, day, std::string(kind)});
    return it == index.end() ? nullptr : it->second;
  };

  std::vector<GapWarning> out;
  for (const auto& g : groups) {
    // A day can break both rules and then yields two warnings, each with the figures of its own
    // conflict. The plain warning appears only when neither conflict exists and counts the periods
    // collected above.
    const auto* total = find(g.teacher, g.day, constraints::GAPS_TOTAL);
    const auto* run = find(g.teacher, g.day, constraints::GAPS_RUN);
    if (!total && !run)
      out.push_back({g.teacher, names[g.teacher], g.day, g.periods.front(),
                     static_cast<std::int64_t>(g.periods.size()), limits[g.teacher]});
    for (const auto* c : {total, run})
      if (c) out.push_back({g.teacher, names[g.teacher], g.day, g.periods.front(), c->gaps, c->maximum, c->kind});
  }
  // For this kind the conflict's `teacher_id` holds a section id, so it serves as both id and name
  // and as the key for the gap lookup.
  for (const auto& c : conflicts)
    if (c.kind == constraints::GAPS_SECTION)
      out.push_back({c.teacher_id, c.teacher_id, c.day, section_gap_period(state, c.teacher_id, c.day), c.gaps,
                     c.maximum, c.kind});
  // False sorts before true, hence the negated `is_conflict`; negated gaps put 3 (-3) ahead of 1
  // (-1). `std::cref` spares a copy of the name per comparison, and the stable sort keeps a total
  // warning ahead of a run warning when all keys are equal.
  std::stable_sort(out.begin(), out.end(), [&](const GapWarning& a, const GapWarning& b) {
    return std::make_tuple(!a.is_conflict(), -a.gaps, std::cref(a.teacher_name), position(p.days, a.day)) <
           std::make_tuple(!b.is_conflict(), -b.gaps, std::cref(b.teacher_name), position(p.days, b.day));
  });
  return out;
}

// ---- shelf ---------------------------------------------------------------------------------------

std::int64_t target_count(const ScheduleState& state, int block) {
  const SlotMask domain = state.domain(block);
  // Without consecutive limits the domain's size is already the answer. Otherwise each slot is
  // tested: a domain of 5 slots, 2 of them making a run too long, counts 3.
  if (!state.has_consecutive_limits(block)) return domain.count();
  std::int64_t count = 0;
  domain.for_each([&](int s) { count += state.run_too_long(block, s) ? 0 : 1; });
  return count;
}

std::vector<ShelfEntry> shelf(const ScheduleState& state) {
  const Problem& p = state.problem();
  // The block index travels beside the entry only to break ties in the sort and is dropped
  // afterwards. Blocks with 0 targets come first.
  std::vector<std::pair<ShelfEntry, int>> entries;
  for (const auto& b : p.blocks)
    if (state.assign(b.index) < 0)
      entries.push_back({{b.id, target_count(state, b.index), solver::explain_block(state, b.index)}, b.index});
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first.targets, a.second) < std::tie(b.first.targets, b.second);
  });
  std::vector<ShelfEntry> out;
  for (auto& e : entries) out.push_back(std::move(e.first));
  return out;
}

std::set<std::string> related_blocks(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                                     std::string_view block_id) {
  std::unordered_map<std::string, const Lesson*> lessons;
  for (const auto& l : data.lessons) lessons[l->id] = l.get();
  auto lesson_for = [&](std::string_view id) -> const Lesson* {
    const auto it = lessons.find(lesson_of(id));
    return it == lessons.end() ? nullptr : it->second;
  };
  std::set<std::string> out;
  const Lesson* selected = lesson_for(block_id);
  if (!selected) return out;
  auto teachers_of = [](const Lesson& l) {
    std::set<std::string> t;
    // Empty ids are left out so that two lessons without a teacher do not count as sharing one.
    if (!l.teacher_id.empty()) t.insert(l.teacher_id);
    if (l.aux_teacher_id && !l.aux_teacher_id->empty()) t.insert(*l.aux_teacher_id);
    return t;
  };
  const std::set<std::string> teachers = teachers_of(*selected);
  std::set<std::string> special;
  for (const auto& r : data.rooms)
    if (r->room_type != RoomType::STANDARD) special.insert(r->id);
  // Collected in a separate pass because the selected block's placement may stand anywhere in the
  // list. If it has none, this set stays empty and only teachers can relate blocks.
  std::set<std::string> rooms;
  for (const auto& pl : placements) {
    if (pl->block_id != block_id) continue;
    if (special.count(pl->room_id)) rooms.insert(pl->room_id);
    if (pl->aux_room_id && special.count(*pl->aux_room_id)) rooms.insert(*pl->aux_room_id);
  }
  for (const auto& pl : placements) {
    if (pl->block_id == block_id) continue;
    const Lesson* other = lesson_for(pl->block_id);
    if (!other) continue;
    bool related = false;
    // Main and second teachers are compared crosswise: a main teacher here who is the second one
    // in the selected lesson also relates the two.
    for (const auto* t : {&other->teacher_id, other->aux_teacher_id ? &*other->aux_teacher_id : nullptr})
      if (t && teachers.count(*t)) related = true;
    if (rooms.count(pl->room_id) || (pl->aux_room_id && rooms.count(*pl->aux_room_id))) related = true;
    if (related) out.insert(pl->block_id);
  }
  return out;
}

// ---- soft notes ----------------------------------------------------------------------------------

std::vector<SoftNote> block_notes(const ScheduleState& state, std::string_view block_id) {
  const Problem& p = state.problem();
  std::vector<SoftNote> notes;
  const auto it = p.index_of.find(std::string(block_id));
  if (it == p.index_of.end()) return notes;
  const int block = it->second;
  const int slot = state.assign(block);
  if (slot < 0) return notes;
  const auto& b = p.blocks[static_cast<std::size_t>(block)];
  // Slots are numbered day by day: with 7 periods per day, slot 16 falls on day index 2.
  const int day = slot / p.periods_per_day();
  const int days = static_cast<int>(p.days.size());
  const auto& score = state.score();

  if (const int late = p.late[static_cast<std::size_t>(block)][static_cast<std::size_t>(slot)]; late != 0)
    notes.push_back({"late", {{"count", late}}});
  if (const auto same = score.group_days(b.group, day); same > 1) notes.push_back({"same_day", {{"count", same}}});
  // Groups with a weekly figure above 3 get no note about neighbouring days. On the first day the
  // candidate -1 is rejected by the range test, leaving only day 1.
  if (p.group_weekly[static_cast<std::size_t>(b.group)] <= 3)
    for (int other : {day - 1, day + 1})
      if (other >= 0 && other < days && score.group_days(b.group, other) != 0)
        notes.push_back({"consecutive_days", {{"day_key", "day." + p.days[static_cast<std::size_t>(other)]}}});
  for (int t : b.teachers) {
    const auto ti = static_cast<std::size_t>(t);
    const std::string& name = p.teacher_names[ti];
    // Reaching the limit is not exceeding it: with a maximum of 2, two gaps give the plain note
    // and three give the conflict kind.
    if (const int gaps = score.teacher_gaps(t, day); gaps != 0) {
      const std::int64_t limit = p.max_gaps_day[ti];
      notes.push_back({gaps > limit ? std::string(constraints::GAPS_TOTAL) : std::string(TEACHER_GAP),
                       {{"teacher", name}, {"count", gaps}, {"maximum", limit}}});
    }
    // Independent of the total above, so a teacher can get both notes. The score's excess only
    // triggers the note; the count shown is the full length of the longest run.
    if (score.teacher_run_excess(t, day) != 0)
      notes.push_back({std::string(constraints::GAPS_RUN),
                       {{"teacher", name}, {"count", longest_run(state, t, day)}, {"maximum", p.max_gap_run[ti]}}});
  }
  // A negative maximum switches the section rule off, while 0 means that a single gap is already
  // noted.
  if (p.max_section_gaps >= 0) {
    const int gaps = score.section_gaps(b.section, day);
    if (gaps > p.max_section_gaps)
      notes.push_back({std::string(constraints::GAPS_SECTION),
                       {{"section", p.section_ids[static_cast<std::size_t>(b.section)]},
                        {"count", gaps},
                        {"maximum", p.max_section_gaps}}});
  }
  return notes;
}

}  // namespace core::timetable_view
