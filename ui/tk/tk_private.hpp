#pragma once
// Whether Tk's private records, as the binding was compiled against them, hold for the Tk loaded.
#include <tcl.h>

#include <string>

namespace ui::tk::detail {

// Whether the Tk loaded into `interp` has the patch level of the headers the binding was compiled
// with (TK_PATCH_LEVEL): only then are Tk's window and display records laid out as the binding
// reads and writes them (input_context.cpp, error_guards.cpp), since their fields move between
// patch levels. Where they differ, the first call logs it, and the binding leaves both to Tk.
bool tk_layouts_match(Tcl_Interp* interp);

namespace testing {
// Has tk_layouts_match take the loaded Tk for `level` (empty: the loaded Tk's own level again).
void pretend_loaded_patch_level(std::string level);
}  // namespace testing

}  // namespace ui::tk::detail
