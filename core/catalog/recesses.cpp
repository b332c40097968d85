/*
 * Finds the teaching periods a level uses as a recess from the blocks of the level and of its
 * sections, and computes the edits that swap one set of recesses for another. Both directions rest
 * on one scan, which judges a period of a level twice: on the level's own blocks and on the blocks
 * of its sections. The readers reduce the scan to plain lists. The writer starts from the blocks
 * that stand, takes the old recesses out, puts the wanted ones in and hands complete per-owner
 * block sets to catalog_edits. Nothing is cached, so each call scans the data afresh.
 */
#include "core/catalog/recesses.hpp"

#include <algorithm>
#include <map>

#include "core/base/text.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/school_blocks.hpp"

namespace core::recesses {

namespace {

using school_blocks::Slot;
using Reasons = std::vector<std::optional<std::string>>;

// One teaching period of a level, with who holds it as a recess.
struct Found {
  Level level;
  std::string period_id;
  bool own = false;       // the level's own blocks
  bool sections = false;  // the blocks of every section of the level (which has one at least)
};

std::vector<Found> scan(const SchoolData& data) {
  const std::vector<std::string>& days = data.config.school_days;
  const std::set<std::string> words = recess_words();
  std::vector<Found> out;
  for (Level level : levels_in_use(data)) {
    const std::vector<std::string> periods = teaching_periods(data, level);
    std::set<std::string> inner;
    // Periods P1 to P5 give P2, P3 and P4. With fewer than three there is no inner period, and the
    // size check keeps begin() + 1 from passing end() - 1.
    if (periods.size() >= 3) inner.insert(periods.begin() + 1, periods.end() - 1);
    const school_blocks::SlotMap<std::string> own = school_blocks::own(data, level);
    std::vector<std::string> sections;
    for (const auto& section : data.sections)
      if (section->level == level) sections.push_back(section->id);
    std::map<std::string, std::map<Slot, std::string>> held;
    // Gives a section without blocks an empty map, so held.at(id) below finds it and the section
    // counts against the recess instead of being overlooked.
    for (const std::string& id : sections) held[id];
    for (const auto& entry : data.availability) {
      if (entry->entity_type != EntityType::SECTION) continue;
      const auto it = held.find(entry->entity_id);
      if (it == held.end()) continue;
      // One entry may cover many slots, so it is tested against each pair. emplace keeps the
      // reason already there: when two entries cover a slot, the earlier one in data.availability
      // wins.
      for (const std::string& day : days)
        for (const std::string& period : periods)
          if (entry->covers(day, period)) it->second.emplace(Slot{day, period}, entry->reason);
    }
    for (const std::string& period : periods) {
      Reasons reasons;
      for (const std::string& day : days) {
        const std::string* reason = own.find(Slot{day, period});
        reasons.push_back(reason ? std::optional<std::string>(*reason) : std::nullopt);
      }
      Found found{level, period};
      found.own = is_recess(reasons, period, inner, words);
      // all_of is true for an empty range, so without the first test each period of a level
      // without sections would count as held by them.
      found.sections = !sections.empty() && std::all_of(sections.begin(), sections.end(), [&](const std::string& id) {
        Reasons of_section;
        const auto& map = held.at(id);
        for (const std::string& day : days) {
          const auto it = map.find(Slot{day, period});
          of_section.push_back(it == map.end() ? std::nullopt : std::optional<std::string>(it->second));
        }
        return is_recess(of_section, period, inner, words);
      });
      if (found.own || found.sections) out.push_back(std::move(found));
    }
  }
  return out;
}

}  // namespace

std::set<std::string> recess_words() {
  // EXTRA_WORDS go in as they are, so they must already be written in case-folded form: is_recess
  // looks up a folded key.
  std::set<std::string> out(EXTRA_WORDS.begin(), EXTRA_WORDS.end());
  for (const auto& [code, name] : i18n::available_languages())
    for (std::string_view key : WORD_KEYS) out.insert(text::casefold(i18n::translate(code, key)));
  return out;
}

std::string recess_reason(std::string_view language) {
  return i18n::translate(language, school_day::BREAK_LABEL_KEY);
}

std::vector<Level> levels_in_use(const SchoolData& data) {
  std::set<Level> used;
  for (const auto& section : data.sections) used.insert(section->level);
  // A level may have blocks of its own before it has any section, so sections alone are not
  // enough.
  for (const auto& entry : data.availability)
    if (entry->entity_type == EntityType::LEVEL)
      if (const auto level = school_blocks::level_of(*entry)) used.insert(*level);
  std::vector<Level> out;
  for (Level level : members<Level>())
    if (used.count(level)) out.push_back(level);
  return out;
}

std::vector<std::string> teaching_periods(const SchoolData& data, Level level) {
  std::vector<std::string> out;
  for (const auto& period : data.ordered_periods())
    if (!period->is_break && period->applies_to_level(level)) out.push_back(period->id);
  return out;
}

bool is_recess(const Reasons& reasons, std::string_view period_id, const std::set<std::string>& inner,
               const std::set<std::string>& words) {
  // Without school days there is nothing to compare, and front() on an empty vector would be
  // undefined.
  if (reasons.empty()) return false;
  // The raw texts are compared, before trimming and folding: "Recess" on one day and "recess" on
  // another is no recess, while " Recess " on all days is one.
  for (const auto& reason : reasons)
    if (!reason || *reason != *reasons.front()) return false;
  const std::string key = text::casefold(text::strip(*reasons.front()));
  if (words.count(key)) return true;
  return key.empty() && inner.count(std::string(period_id));
}

std::vector<LevelRecess> level_recesses(const SchoolData& data) {
  std::vector<LevelRecess> out;
  // scan keeps a period only when at least one of its two flags is set, so not own means held by
  // the sections.
  for (const Found& found : scan(data)) out.push_back({found.level, found.period_id, !found.own});
  return out;
}

RecessMap by_level(const SchoolData& data) {
  RecessMap out;
  for (const LevelRecess& recess : level_recesses(data)) out[recess.level].push_back(recess.period_id);
  return out;
}

std::vector<workbook_fixes::RawEdit> set_level_recesses(const excel_io::LoadResult& result,
                                                        const excel_aliases::ExcelAliases& aliases,
                                                        const RecessMap& wanted) {
  const SchoolData& data = result.data;
  const std::vector<std::string>& days = data.config.school_days;
  const std::string reason = recess_reason(result.source.language);
  const std::vector<Found> current = scan(data);
  std::set<std::string> teaching;
  for (const auto& period : data.periods)
    if (!period->is_break) teaching.insert(period->id);

  std::vector<catalog_edits::Owner> owners;
  for (Level level : members<Level>()) {
    const bool has_recess = std::any_of(current.begin(), current.end(), [&](const Found& f) { return f.level == level; });
    const auto want = wanted.find(level);
    // A level with a recess but no entry in wanted still goes on, so that its old recess is
    // cleared. A level with neither is left out of the edit.
    if (!has_recess && want == wanted.end()) continue;
    catalog_edits::Blocked blocked = school_blocks::own(data, level);
    // Removal comes before insertion. A recess that is wanted again is then written anew with the
    // present reason; in the other order it would be wiped.
    for (const Found& found : current)
      if (found.level == level && found.own)
        for (const std::string& day : days) blocked.erase(Slot{day, found.period_id});
    if (want != wanted.end())
      for (const std::string& id : want->second) {
        if (!teaching.count(id)) continue;  // blocks only ever stand on teaching periods
        // Replaces whatever reason the slot already carries, since the same text is needed on all
        // days for the period to read back as a recess.
        for (const std::string& day : days) blocked.insert_or_assign(Slot{day, id}, reason);
      }
    const std::string value(to_text(level));
    owners.push_back({EntityType::LEVEL, value, aliases.enum_table("level").alias(value, result.source.language),
                      std::move(blocked)});
  }
  // Every recess all sections hold leaves the sections, also one the level holds as well: kept
  // there, it would read back as a recess after being taken out.
  for (const Found& found : current) {
    if (!found.sections) continue;
    for (const auto& section : data.sections) {
      if (section->level != found.level) continue;
      catalog_edits::Blocked blocked = catalog_edits::blocked_slots(result, catalog_edits::SECTIONS, section->id);
      for (const std::string& day : days) blocked.erase(Slot{day, found.period_id});
      const auto same = std::find_if(owners.begin(), owners.end(), [&](const catalog_edits::Owner& o) {
        return o.kind == EntityType::SECTION && o.entity_id == section->id && o.written_id == section->id;
      });
      if (same == owners.end()) {
        owners.push_back({EntityType::SECTION, section->id, section->id, std::move(blocked)});
        continue;
      }
      // Each pass starts from the section's original blocks and removes one period, so the passes
      // are joined by keeping what both have. With recesses on P3 and P4, the first set lacks P3
      // and the second lacks P4; the common slots lack both. Taking the last set alone would bring
      // P3 back.
      catalog_edits::Blocked merged;
      for (const auto& [slot, text] : blocked)
        if (same->blocked.contains(slot)) merged.insert_or_assign(slot, text);
      same->blocked = std::move(merged);
    }
  }
  return catalog_edits::set_blocks_many(result, owners, aliases);
}

}  // namespace core::recesses
