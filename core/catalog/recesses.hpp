#pragma once
// Per-level recesses: teaching periods that one level does not use, stored as blocks on every school
// day whose reason names a break, either for the level itself or for every section of the level.
// Reading them from the school data, and the edits that write a wanted set of them.
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/school_day.hpp"
#include "core/school/models.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/workbook_fixes.hpp"

namespace core::recesses {

using school_day::RecessMap;

// One per-level recess.
struct LevelRecess {
  Level level;
  std::string period_id;
  bool by_grades = false;  // held by the blocks of every section of the level, not the level's own
  bool operator==(const LevelRecess&) const = default;
};

// The catalogue keys whose texts name a break, and the words recognised whatever the catalogues.
inline constexpr std::array<std::string_view, 2> WORD_KEYS{"school_day.label.break", "matrix.break_label"};
inline constexpr std::array<std::string_view, 4> EXTRA_WORDS{"receso", "recreo", "recess", "break"};

// The extra words and the case-folded break texts of every available language.
std::set<std::string> recess_words();
// The reason written on new recess blocks in `language`.
std::string recess_reason(std::string_view language);
// The levels of the sections and of the level blocks, once each, in level order.
std::vector<Level> levels_in_use(const SchoolData& data);
// The ids of the level's non-break periods, in period order.
std::vector<std::string> teaching_periods(const SchoolData& data, Level level);
// Whether one owner's reasons on a period (one per school day, none where unblocked) make it a
// recess: all present and the same text, which trimmed and case-folded is a recess word, or is
// empty on a period of `inner` (neither the level's first nor its last teaching period).
bool is_recess(const std::vector<std::optional<std::string>>& reasons, std::string_view period_id,
               const std::set<std::string>& inner, const std::set<std::string>& words);
// The per-level recesses, levels in level order and within a level in period order; a recess held
// both ways is reported once, as the level's own.
std::vector<LevelRecess> level_recesses(const SchoolData& data);
// The recess ids of each level that has any.
RecessMap by_level(const SchoolData& data);

// The availability edits that make `wanted` the per-level recesses: each wanted period blocked for
// its level on every school day with the break text of the workbook's language, the former
// recesses removed from the level's blocks and from the blocks of sections that all hold them,
// every other block kept. Ids of `wanted` that are no teaching period of the data are left out.
std::vector<workbook_fixes::RawEdit> set_level_recesses(const excel_io::LoadResult& result,
                                                        const excel_aliases::ExcelAliases& aliases,
                                                        const RecessMap& wanted);

}  // namespace core::recesses
