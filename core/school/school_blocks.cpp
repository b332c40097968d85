/*
 * Turns school and level availability entries into ordered maps of closed slots. Each query takes
 * the periods in day order, expands matching entries into concrete day and period pairs, and
 * inserts them in list order, so the first entry to reach a slot keeps it. School entries go in
 * before level entries, which gives them precedence. The set query builds one such map per level
 * and intersects them.
 */
#include "core/school/school_blocks.hpp"

#include <algorithm>
#include <functional>

namespace core::school_blocks {

std::size_t SlotHash::operator()(const Slot& s) const noexcept {
  const std::size_t h = std::hash<std::string>{}(s.day);
  // Mixing shifted copies of the day hash into the period hash makes the result depend on which
  // string is the day and which the period.
  return h ^ (std::hash<std::string>{}(s.period_id) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

namespace {

bool is_common(const Availability& e) {
  return e.entity_type == EntityType::SCHOOL || e.entity_type == EntityType::LEVEL;
}

// The slots an entry closes: school days in order, then non-break periods in day order.
std::vector<Slot> slots_of(const SchoolData& data, const std::vector<Ref<Period>>& periods, const Availability& e) {
  std::vector<Slot> out;
  // Only configured school days are tried, so an entry for another day yields no slots.
  for (const auto& day : data.config.school_days)
    for (const auto& p : periods)
      if (!p->is_break && e.covers(day, p->id)) out.push_back(Slot{day, p->id});
  return out;
}

void add_school(const SchoolData& data, const std::vector<Ref<Period>>& periods, SlotMap<CommonBlock>& out) {
  for (const auto& e : data.availability) {
    if (e->entity_type != EntityType::SCHOOL) continue;
    for (auto& slot : slots_of(data, periods, *e))
      out.insert(std::move(slot), CommonBlock{std::string(SCHOOL), e->reason, std::nullopt});
  }
}

void add_level(const SchoolData& data, const std::vector<Ref<Period>>& periods, Level level,
               SlotMap<CommonBlock>& out) {
  for (const auto& e : data.availability) {
    // An entity_id that names no level gives nullopt, which differs from every level, so the entry
    // is skipped.
    if (e->entity_type != EntityType::LEVEL || level_of(*e) != level) continue;
    for (auto& slot : slots_of(data, periods, *e))
      out.insert(std::move(slot), CommonBlock{std::string(LEVEL), e->reason, level});
  }
}

}  // namespace

std::optional<Level> level_of(const Availability& entry) { return from_text<Level>(entry.entity_id); }

std::vector<Ref<Availability>> entries(const SchoolData& data) {
  std::vector<Ref<Availability>> out;
  for (const auto& e : data.availability)
    if (is_common(*e)) out.push_back(e);
  return out;
}

SlotMap<CommonBlock> school_wide(const SchoolData& data) {
  SlotMap<CommonBlock> out;
  add_school(data, data.ordered_periods(), out);
  return out;
}

SlotMap<CommonBlock> for_level(const SchoolData& data, std::optional<Level> level) {
  const auto periods = data.ordered_periods();
  SlotMap<CommonBlock> out;
  add_school(data, periods, out);
  if (level) add_level(data, periods, *level, out);
  return out;
}

// Unlike for_level, a level's entry keeps its reason here even on a slot the school also closes.
SlotMap<std::string> own(const SchoolData& data, std::optional<Level> level) {
  const auto periods = data.ordered_periods();
  const EntityType type = level ? EntityType::LEVEL : EntityType::SCHOOL;
  SlotMap<std::string> out;
  for (const auto& e : data.availability) {
    if (e->entity_type != type) continue;
    if (level && level_of(*e) != level) continue;
    for (auto& slot : slots_of(data, periods, *e)) out.insert(std::move(slot), e->reason);
  }
  return out;
}

SlotMap<CommonBlock> for_levels(const SchoolData& data, const std::set<Level>& levels) {
  // Also guards maps.front() below, which needs at least one map.
  if (levels.empty()) return school_wide(data);
  std::vector<Level> sorted(levels.begin(), levels.end());
  // The set iterates in enum order; sorting by text decides whose block is reported.
  std::sort(sorted.begin(), sorted.end(), [](Level a, Level b) { return to_text(a) < to_text(b); });
  std::vector<SlotMap<CommonBlock>> maps;
  for (Level l : sorted) maps.push_back(for_level(data, l));
  SlotMap<CommonBlock> out;
  // A slot missing from the first map cannot be common, so its slots are the only candidates. With
  // maps {A, B} and {B, C}, only B survives, carrying the first map's block.
  for (const auto& [slot, block] : maps.front()) {
    bool everywhere = true;
    for (std::size_t i = 1; i < maps.size() && everywhere; ++i) everywhere = maps[i].contains(slot);
    if (everywhere) out.insert(slot, block);
  }
  return out;
}

std::vector<std::pair<Ref<Availability>, std::string>> whole_days(const SchoolData& data) {
  std::vector<std::pair<Ref<Availability>, std::string>> out;
  // The day is not checked against the school days, so an entry that closes no slot can still be
  // listed.
  for (const auto& e : entries(data))
    if (e->period_id == WILDCARD) out.emplace_back(e, e->day);
  return out;
}

}  // namespace core::school_blocks
