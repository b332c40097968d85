#pragma once
// Internal to the binding: Tcl library start-up, the UTF-8 encoding handle, and what a window
// made inside an unmapped one needs.
#include <tcl.h>

#include <string>

namespace ui::tk::detail {

// Tcl_FindExecutable, once per process, before any encoding or interpreter is used.
void ensure_tcl_library();

// Tcl's "utf-8" encoding, fetched once and kept for the life of the process.
Tcl_Encoding utf8_encoding();

// A window just made whose parent has its X window but does not show (an ancestor below the top
// level is unmapped: a screen or a page that is hidden) gets its own X window at once, unmapped: it
// then hears its size changes and is laid out while hidden, and only needs drawing once it shows.
// Elsewhere it gets it when it is first mapped, as Tk does.
void realize_if_hidden(Tcl_Interp* interp, const std::string& path);

}  // namespace ui::tk::detail
