/*
 * Pairs each section and subject still waiting for a teacher with the best-placed candidate, and
 * turns confirmed choices into workbook edits. Proposing is a single pass: every pair goes through
 * the capability, contract and free-period checks in that order, and the first one that leaves
 * nobody gives the reason. The running load and the record of who gives what at which level carry
 * over from pair to pair, so the processing order affects the result. The functions that check
 * choices work only on the proposals passed to them, while writing starts again from the pending
 * classes of the loaded data.
 */
#include "core/catalog/teacher_assign.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/base/text.hpp"
#include "core/catalog/catalog_stats.hpp"
#include "core/school/capabilities.hpp"
#include "core/school/slots.hpp"

namespace core::teacher_assign {

namespace {

// Stands in for the contract hours of a teacher who has none, in ranking only. With a load of 12
// such a teacher has 999988 left, far ahead of a contract of 20 with 15 left.
constexpr std::int64_t NO_CONTRACT_ROOM = 1000000;

}  // namespace

std::vector<class_plan::SchoolClass> pending(const SchoolData& data) {
  std::vector<class_plan::SchoolClass> out;
  for (auto& item : class_plan::classes(data))
    if (item.teacher_id == ANY_TEACHER) out.push_back(std::move(item));
  return out;
}

std::vector<Proposal> propose(const SchoolData& data) {
  const auto able = capabilities::effective(data);
  // A later record with a repeated id replaces the earlier one.
  std::unordered_map<std::string, Ref<Teacher>> teachers;
  for (const auto& teacher : data.teachers) teachers[teacher->id] = teacher;
  std::unordered_map<std::string, Ref<Section>> sections;
  for (const auto& section : data.sections) sections[section->id] = section;
  std::unordered_map<std::string, std::int64_t> load;
  for (const auto& [id, periods] : catalog_stats::teacher_load(data)) load[id] = periods;
  const slots::SlotIndex index(data);

  // Who already gives a subject at a level, used to prefer the same teacher again. Classes of an
  // unknown section are skipped because they have no level to file under.
  std::map<std::pair<Level, std::string>, std::set<std::string>> givers;
  for (const auto& item : class_plan::classes(data)) {
    if (item.teacher_id.empty() || item.teacher_id == ANY_TEACHER) continue;
    const auto section = sections.find(item.section_id);
    if (section == sections.end()) continue;
    givers[{section->second->level, item.subject_id}].insert(item.teacher_id);
  }
  std::map<Pair, std::int64_t> by_pair;
  // Classes of the same pair are added up, so one teacher must have room for all of them: two
  // classes of 2 periods each ask for 4.
  for (const auto& item : pending(data)) by_pair[{item.section_id, item.subject_id}] += item.periods;

  std::unordered_map<std::string, std::string> folded_names;
  for (const auto& [id, teacher] : teachers) folded_names[id] = text::casefold(teacher->name);
  std::map<std::string, std::vector<std::string>> capable_cache;
  // The returned reference stays valid while later subjects are cached, since std::map does not
  // move its entries. Ids without a teacher record are dropped here, which keeps the later at()
  // lookups by id from throwing.
  const auto capable = [&](const std::string& subject_id) -> const std::vector<std::string>& {
    auto found = capable_cache.find(subject_id);
    if (found != capable_cache.end()) return found->second;
    std::vector<std::pair<std::string, std::string>> keyed;  // (folded name, id)
    for (const auto& [id, subjects] : able)
      if (teachers.count(id) && subjects.count(subject_id)) keyed.emplace_back(folded_names.at(id), id);
    std::stable_sort(keyed.begin(), keyed.end());
    std::vector<std::string> ids;
    for (auto& item : keyed) ids.push_back(std::move(item.second));
    return capable_cache.emplace(subject_id, std::move(ids)).first->second;
  };

  // Sorts by number of capable teachers, then section and subject id, so the result does not
  // depend on hash order. A subject with one capable teacher is served before one with three,
  // while that teacher still has room.
  std::vector<std::tuple<std::size_t, std::string, std::string>> order;
  for (const auto& [pair, periods] : by_pair) order.emplace_back(capable(pair.second).size(), pair.first, pair.second);
  std::stable_sort(order.begin(), order.end());

  std::map<Pair, Proposal> found;
  for (const auto& [count, section_id, subject_id] : order) {
    const std::int64_t periods = by_pair.at({section_id, subject_id});
    const auto section_it = sections.find(section_id);
    const Section* section = section_it == sections.end() ? nullptr : section_it->second.get();
    const auto& candidates = capable(subject_id);
    // Stored before the checks, so a pair that fails one still appears in the result, with its
    // full candidate list and a reason.
    Proposal& proposal = found[{section_id, subject_id}] = Proposal{section_id, subject_id, periods, "", "", candidates};
    if (candidates.empty()) {
      proposal.reason = NOBODY;
      continue;
    }
    const auto load_of = [&](const std::string& id) {
      const auto it = load.find(id);
      return it == load.end() ? std::int64_t{0} : it->second;
    };
    // Reaching the contract exactly is allowed: with 20 hours and a load of 16, 4 more periods fit
    // and 5 do not. A teacher without contract hours always passes.
    std::vector<std::string> within;
    for (const auto& id : candidates) {
      const auto& contract = teachers.at(id)->contract_hours;
      if (!contract || load_of(id) + periods <= *contract) within.push_back(id);
    }
    if (within.empty()) {
      proposal.reason = CONTRACT;
      continue;
    }
    const auto level_periods = section ? index.teaching_periods(std::set<Level>{section->level})
                                       : index.teaching_periods();
    // Periods already carried use up free slots: 30 free slots and a load of 27 leave room for 3
    // periods, not 4.
    std::vector<std::string> free;
    for (const auto& id : within)
      if (index.free_slot_count(EntityType::TEACHER, id, level_periods) - load_of(id) >= periods) free.push_back(id);
    if (free.empty()) {
      proposal.reason = AVAILABILITY;
      continue;
    }
    static const std::set<std::string> none;
    const std::set<std::string>* same = &none;
    if (section) {
      const auto it = givers.find({section->level, subject_id});
      if (it != givers.end()) same = &it->second;
    }
    // The smallest key wins. False sorts before true, so teachers already giving this subject at
    // this level come first; then the most contract room, negated so that 8 left (-8) beats 6 left
    // (-6); then folded name and id, which settles every tie.
    const auto key = [&](const std::string& id) {
      const auto& contract = teachers.at(id)->contract_hours;
      const std::int64_t room_left = contract.value_or(NO_CONTRACT_ROOM) - load_of(id);
      return std::tuple<bool, std::int64_t, const std::string&, const std::string&>(same->count(id) == 0, -room_left,
                                                                                  folded_names.at(id), id);
    };
    const std::string* best = &free.front();
    for (const auto& id : free)
      if (key(id) < key(*best)) best = &id;
    proposal.teacher_id = *best;
    // Both updates must happen before the next pair: the load keeps a teacher from being promised
    // the same room twice, and the givers entry favours the same teacher for this subject in other
    // sections of the level.
    load[*best] += periods;
    if (section) givers[{section->level, subject_id}].insert(*best);
  }

  std::vector<Proposal> out;
  for (auto& [pair, proposal] : found) out.push_back(std::move(proposal));  // std::map: by section, then subject
  return out;
}

namespace {

// The pointer refers into the given vector, so it is valid only while that vector lives unchanged.
const Proposal* proposal_of(const std::vector<Proposal>& proposals, const Pair& pair) {
  const auto it = std::find_if(proposals.begin(), proposals.end(), [&pair](const Proposal& p) {
    return p.section_id == pair.first && p.subject_id == pair.second;
  });
  return it == proposals.end() ? nullptr : &*it;
}

bool offers(const Proposal& proposal, const std::string& teacher_id) {
  return std::find(proposal.candidates.begin(), proposal.candidates.end(), teacher_id) != proposal.candidates.end();
}

}  // namespace

std::map<Pair, std::string> accepted(const std::vector<Proposal>& proposals, const std::map<Pair, std::string>& chosen) {
  std::map<Pair, std::string> out;
  // An empty teacher id is kept as a deliberate "none", but only for a pair that has a proposal.
  for (const auto& [pair, teacher_id] : chosen)
    if (const Proposal* proposal = proposal_of(proposals, pair); proposal && (teacher_id.empty() || offers(*proposal, teacher_id)))
      out.emplace(pair, teacher_id);
  return out;
}

std::optional<catalog_edits::Refusal> refusal(const std::vector<Proposal>& proposals,
                                              const std::map<Pair, std::string>& chosen) {
  // Stops at the first bad pair in map order, so a wrong pair or teacher is reported ahead of the
  // complaint that no teacher was chosen.
  for (const auto& [pair, teacher_id] : chosen) {
    const Proposal* proposal = proposal_of(proposals, pair);
    if (!proposal)
      return catalog_edits::Refusal{"assign_teachers.refused.waits_for_none",
                                    {{"section", pair.first}, {"subject", pair.second}}};
    if (!teacher_id.empty() && !offers(*proposal, teacher_id))
      return catalog_edits::Refusal{"assign_teachers.refused.not_offered",
                                    {{"teacher", teacher_id}, {"section", pair.first}, {"subject", pair.second}}};
  }
  // Also true for an empty map, so making no choices at all is refused like choosing ""
  // everywhere.
  if (std::all_of(chosen.begin(), chosen.end(), [](const auto& entry) { return entry.second.empty(); }))
    return catalog_edits::Refusal{"assign_teachers.refused.no_teacher"};
  return std::nullopt;
}

std::vector<workbook_fixes::RawEdit> edits(const excel_io::LoadResult& result,
                                           const excel_aliases::ExcelAliases& aliases,
                                           const std::map<Pair, std::string>& chosen,
                                           catalog_edits::ColumnPlan* plan) {
  // One writer is shared by all classes, so their edits come out together as a single change at
  // the end.
  class_plan::Writer writer(result, aliases, plan);
  for (const auto& item : pending(result.data)) {
    const auto it = chosen.find({item.section_id, item.subject_id});
    if (it == chosen.end() || it->second.empty()) continue;
    // If the second call in the handler throws too, the exception leaves this function and no
    // edits are returned for any pair.
    try {
      class_plan::set_teacher(result, aliases, item, it->second, true, &writer);
    } catch (const class_plan::GroupsError&) {
      // Where the workbook itself has the teacher on the other group of this split class, the
      // choice is refused with its reason (the call throws again). Where only this same choice gave
      // that teacher the other group, this group keeps waiting for a teacher instead.
      class_plan::set_teacher(result, aliases, item, it->second, true, nullptr);
    }
  }
  const auto change = writer.change();
  return change ? change->edits : std::vector<workbook_fixes::RawEdit>{};
}

}  // namespace core::teacher_assign
