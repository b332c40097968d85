/*
 * Builds the set of catch-up change kinds on first use and hands out that same set afterwards.
 */
#include "ui/views/host/screen.hpp"

namespace ui::views {

const core::project::Changes& catch_up_changes() {
  static const core::project::Changes kinds = [] {
    core::project::Changes all(core::project::OPENED.begin(), core::project::OPENED.end());
    all.emplace(core::project::SOLVER);
    return all;
  }();
  return kinds;
}

}  // namespace ui::views
