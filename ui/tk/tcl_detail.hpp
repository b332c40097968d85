#pragma once
// Internal to the binding: Tcl library start-up and the UTF-8 encoding handle.
#include <tcl.h>

namespace ui::tk::detail {

// Tcl_FindExecutable, once per process, before any encoding or interpreter is used.
void ensure_tcl_library();

// Tcl's "utf-8" encoding, fetched once and kept for the life of the process.
Tcl_Encoding utf8_encoding();

}  // namespace ui::tk::detail
