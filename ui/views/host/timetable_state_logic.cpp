/*
 * Derives the state of a timetable and the translated texts about it from the project handed in,
 * keeping nothing between calls. The project's own status is refined first, and the texts then
 * choose by that result, by the blocks still unplaced and by the conflicts. A separate chain of
 * checks finds what a school lacks before it has lessons to place.
 */
#include "ui/views/host/timetable_state_logic.hpp"

#include <algorithm>

#include "core/i18n/i18n.hpp"

namespace ui::views::timetable_state {

namespace project = core::project;
using core::i18n::t;

std::int64_t conflicts(const project::Project& p) {
  // A timetable that is not current reports 0 even if its state holds conflicts, so callers need
  // no status check of their own. The null test guards the dereference below.
  if (p.timetable_status() != project::TIMETABLE_CURRENT || p.state() == nullptr) return 0;
  return static_cast<std::int64_t>(p.state()->conflicts().size());
}

std::string status(const project::Project& p) {
  if (!p.is_open()) return std::string(project::TIMETABLE_NONE);
  const std::string_view status = p.timetable_status();
  // Stale for want of a schedule state: the stored placements were never checked.
  if (status == project::TIMETABLE_STALE && p.state() == nullptr) return std::string(UNCHECKED);
  return std::string(status);
}

std::string sentence(const project::Project& p) {
  const std::string status = timetable_state::status(p);
  // The count is of blocks still missing: with 40 blocks and 37 placed, the text is given 3.
  if (status == project::TIMETABLE_INCOMPLETE)
    return core::i18n::tn("timetable.incomplete", p.total_blocks() - p.placed_blocks());
  if (const std::int64_t n = conflicts(p); n > 0) return core::i18n::tn("timetable.conflicts", n);
  return t("timetable." + status);
}

namespace {

// The part of the school to enter first while it has nothing to place, "" once it has.
std::string_view missing_part(const core::SchoolData& data) {
  // Breaks do not count, so a day made up of breaks alone still lacks "periods".
  const bool periods = std::any_of(data.periods.begin(), data.periods.end(), [](const auto& p) { return !p->is_break; });
  if (!periods || data.config.school_days.empty()) return "periods";
  // Lessons end the search, whatever else is empty. "plan" remains when subjects, teachers and
  // sections exist but no lesson does.
  if (!data.lessons.empty()) return {};
  if (data.subjects.empty()) return "subjects";
  if (data.teachers.empty()) return "teachers";
  if (data.sections.empty()) return "sections";
  return "plan";
}

std::optional<std::string> empty_text(const project::Project& p, std::string_view key) {
  if (!p.is_open() || p.data() == nullptr) return std::nullopt;
  const std::string_view missing = missing_part(*p.data());
  if (missing.empty()) return std::nullopt;
  return t(std::string(key) + std::string(missing));
}

}  // namespace

std::optional<std::string> first_to_enter(const core::SchoolData& data) {
  const std::string_view missing = missing_part(data);
  if (missing.empty()) return std::nullopt;
  return t("timetable.empty." + std::string(missing));
}

std::optional<std::string> first_to_enter(const project::Project& p) { return empty_text(p, "timetable.empty."); }

std::optional<std::string> first_to_enter_short(const project::Project& p) {
  return empty_text(p, "timetable.empty_short.");
}

std::string short_text(const project::Project& p) {
  const std::string status = timetable_state::status(p);
  // The state is part of the key, so UNCHECKED looks up "timetable.unchecked_short"; a text must
  // exist for both states.
  if (status == project::TIMETABLE_STALE || status == UNCHECKED) return t("timetable." + status + "_short");
  if (status == project::TIMETABLE_INCOMPLETE)
    return core::i18n::tn("timetable.incomplete_short", p.total_blocks() - p.placed_blocks());
  if (const std::int64_t n = conflicts(p); n > 0) return core::i18n::tn("timetable.conflicts_short", n);
  if (status == project::TIMETABLE_CURRENT) return t("timetable.current_short");
  return sentence(p);
}

bool is_fine(const project::Project& p) {
  return p.timetable_status() == project::TIMETABLE_CURRENT && conflicts(p) == 0;
}

std::string placed(const project::Project& p, std::string_view key, const core::Params& params) {
  const std::int64_t placed = p.placed_blocks(), total = p.total_blocks();
  core::Params all{{"placed", placed}, {"total", total}};
  std::string chosen(key);
  // Blocks and periods differ once a block spans several periods: 10 blocks covering 14 periods
  // take the "_periods" text, which can tell both counts.
  if (p.total_periods() != total) {
    chosen += "_periods";
    all.set("periods", p.placed_periods());
    all.set("total_periods", p.total_periods());
  }
  for (const auto& [name, value] : params) all.set(name, value);
  return t(chosen, all);
}

}  // namespace ui::views::timetable_state
