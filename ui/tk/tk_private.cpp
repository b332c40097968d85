#include "ui/tk/tk_private.hpp"

#include <tk.h>

#include <atomic>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/logging.hpp"

namespace ui::tk::detail {

namespace {

std::string pretended_level;
std::atomic<bool> told{false};

}  // namespace

bool tk_layouts_match(Tcl_Interp* interp) {
  const char* loaded = pretended_level.empty() ? Tcl_GetVar(interp, "tk_patchLevel", TCL_GLOBAL_ONLY)
                                               : pretended_level.c_str();
  const std::string_view level = loaded != nullptr ? loaded : "";
  if (level == TK_PATCH_LEVEL) return true;
  if (!told.exchange(true))
    core::logging::get("ui.tk")->warn(
        "Tk {} is loaded, built for Tk {}: the windows' input contexts and Tk's error guards are left to Tk",
        level.empty() ? "of no known level" : level, TK_PATCH_LEVEL);
  return false;
}

namespace testing {
void pretend_loaded_patch_level(std::string level) { pretended_level = std::move(level); }
}  // namespace testing

}  // namespace ui::tk::detail
