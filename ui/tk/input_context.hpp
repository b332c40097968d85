#pragma once
// Input contexts made when a window first takes the keyboard focus.
#include <tcl.h>

namespace ui::tk::detail {

// Tk gives every window an X input context (through which an input method composes accents and
// other characters) at the window's first event of any kind: a round trip to the display, and on
// a desktop to the input method's server, for each of the thousands of windows the screens hold,
// though only the window that holds the keyboard focus ever uses one. Once this is installed a
// window gets its context at its first FocusIn instead, which Tk handles before any key reaches the
// window, and where it gives the context the focus. Returns false where Tk's build leaves no way to,
// or where the Tk loaded is not the one the binding was built for (then every window gets one as
// before).
bool defer_input_contexts(Tcl_Interp* interp);
void stop_deferring_input_contexts();

// Whether the display has an input method open, and whether the window at `path` has its context.
bool input_method_open(Tcl_Interp* interp);
bool has_input_context(Tcl_Interp* interp, const char* path);

}  // namespace ui::tk::detail
