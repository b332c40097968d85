#pragma once
// Tk's guards against X errors, swept without a wait for the display.
#include <tcl.h>

namespace ui::tk::detail {

// Tk puts up a guard against X errors around much of what it asks of the display (each text it
// measures or draws, each image it shows), and after the tenth guard it has taken down it waits
// for the display to carry out everything asked of it so far (a round trip), only to free the
// guards whose requests the display has answered since. A screen that lays out a thousand labels
// waits so a hundred times. Once this is installed the guards are freed at every turn of the loop,
// those the display has answered by then (any event or reply read tells how far it has got), as
// Tk frees them; Tk itself waits only after ten thousand guards taken down within one turn, or
// when thousands wait for the display's answer. Returns false where Tk's build leaves no way to,
// or where the Tk loaded is not the one the binding was built for (then Tk goes on as before).
bool sweep_error_guards(Tcl_Interp* interp);
void stop_sweeping_error_guards();

// How many guards taken down the display holds, not yet freed (0 where unknown).
int error_guards_held(Tcl_Interp* interp);

}  // namespace ui::tk::detail
