/*
 * Turns a solver progress into one translated line. Stopping outranks everything, and the short
 * form gives either the attempt or the phase with its counts, never both.
 */
#include "ui/views/host/solver_run_logic.hpp"

#include "core/base/numbers.hpp"
#include "core/i18n/i18n.hpp"

namespace ui::views {

using core::i18n::t;

namespace {

std::string phase_text(const std::string& phase) { return t("solver.phase." + phase); }

}  // namespace

std::string progress_text(const SolverProgress& p, bool stopping, bool short_form) {
  if (stopping) return t("solver_ui.stopping");
  if (short_form) {
    if (p.attempt > 1) return t("solver_ui.progress_try", {{"attempt", p.attempt}, {"attempts", p.attempts}});
    return t("solver_ui.progress_short", {{"phase", phase_text(p.phase)}, {"placed", p.placed}, {"total", p.total}});
  }
  std::string text = t("solver_ui.progress", {{"phase", phase_text(p.phase)},
                                              {"placed", p.placed},
                                              {"total", p.total},
                                              {"quality", core::i18n::decimal(core::numbers::one_decimal(p.quality))}});
  // The finished line becomes a parameter of the attempt text, so attempt 2 of 3 wraps the whole
  // progress, while a first attempt is shown bare.
  if (p.attempt > 1)
    text = t("solver_ui.progress_attempt", {{"attempt", p.attempt}, {"attempts", p.attempts}, {"progress", text}});
  return text;
}

}  // namespace ui::views
