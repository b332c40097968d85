#include "ui/tk/error_guards.hpp"

#include <tk.h>

#if defined(PELANTRO_TK_PRIVATE)
#include "tkInt.h"
#include "ui/tk/tk_private.hpp"
#define PELANTRO_SWEEP_ERROR_GUARDS 1
#endif

namespace ui::tk::detail {

#ifdef PELANTRO_SWEEP_ERROR_GUARDS

namespace {

// Tk sweeps, and waits for the display first, when its count of guards taken down reaches ten. It
// is set back this far at every turn, so that Tk reaches ten only after this many in one turn.
constexpr int GUARDS_PER_TURN = 10000;
constexpr int TK_SWEEPS_AT = 10;
// Guards the display has not answered yet that may wait for a later turn; past them, Tk waits for
// the display at its next guard taken down, and frees them all, as it would have.
constexpr int MOST_HELD = 4096;

Tcl_Interp* swept = nullptr;

// What the last sweep left: while the display has answered nothing more and no guard has been taken
// down since, a sweep would free nothing, and the walk over the held guards is skipped.
struct LastSweep {
  TkDisplay* display = nullptr;
  unsigned long answered = 0;
  int delete_count = 0;
};
LastSweep last_sweep;

TkDisplay* display_of(Tcl_Interp* interp) {
  const Tk_Window main = interp != nullptr ? Tk_MainWindow(interp) : nullptr;
  return main != nullptr ? reinterpret_cast<TkWindow*>(main)->dispPtr : nullptr;
}

// Frees the guards taken down whose last request the display has answered: any error of theirs
// has come in by now, so none can reach them any more. The others wait for a later turn.
void sweep(TkDisplay* display) {
  const unsigned long answered = LastKnownRequestProcessed(display->display);
  int held = 0;
  TkErrorHandler* before = nullptr;
  for (TkErrorHandler *guard = display->errorPtr, *next = nullptr; guard != nullptr; guard = next) {
    next = guard->nextPtr;
    if (guard->lastRequest != static_cast<unsigned long>(-1)) {
      if (guard->lastRequest <= answered) {
        (before == nullptr ? display->errorPtr : before->nextPtr) = next;
        ckfree(guard);
        continue;
      }
      ++held;
    }
    before = guard;
  }
  display->deleteCount = held > MOST_HELD ? TK_SWEEPS_AT - 1 : TK_SWEEPS_AT - GUARDS_PER_TURN;
  last_sweep = {display, answered, display->deleteCount};
}

bool sweep_would_free_nothing(TkDisplay* display) {
  return display == last_sweep.display && display->deleteCount == last_sweep.delete_count &&
         LastKnownRequestProcessed(display->display) == last_sweep.answered;
}

void setup(ClientData, int) {}

// At every turn of the loop, once what came from the display has been read.
void check(ClientData, int flags) {
  if ((flags & TCL_WINDOW_EVENTS) == 0) return;
  TkDisplay* display = display_of(swept);
  if (display != nullptr && !sweep_would_free_nothing(display)) sweep(display);
}

}  // namespace

bool sweep_error_guards(Tcl_Interp* interp) {
  if (swept != nullptr) stop_sweeping_error_guards();
  if (!tk_layouts_match(interp)) return false;
  swept = interp;
  Tcl_CreateEventSource(&setup, &check, nullptr);
  if (TkDisplay* display = display_of(interp)) sweep(display);
  return true;
}

void stop_sweeping_error_guards() {
  if (swept == nullptr) return;
  Tcl_DeleteEventSource(&setup, &check, nullptr);
  // Tk counts its guards taken down from nothing again, and frees them at every tenth.
  if (TkDisplay* display = display_of(swept)) display->deleteCount = 0;
  swept = nullptr;
  last_sweep = {};
}

int error_guards_held(Tcl_Interp* interp) {
  const TkDisplay* display = display_of(interp);
  int held = 0;
  for (const TkErrorHandler* guard = display != nullptr ? display->errorPtr : nullptr; guard != nullptr;
       guard = guard->nextPtr)
    if (guard->lastRequest != static_cast<unsigned long>(-1)) ++held;
  return held;
}

#else

bool sweep_error_guards(Tcl_Interp*) { return false; }
void stop_sweeping_error_guards() {}
int error_guards_held(Tcl_Interp*) { return 0; }

#endif

}  // namespace ui::tk::detail
