#include "ui/tk/input_context.hpp"

#include <tk.h>

#if defined(PELANTRO_TK_PRIVATE) && defined(TK_USE_INPUT_METHODS)
#include "tkInt.h"
#include "ui/tk/tk_private.hpp"
#define PELANTRO_DEFER_INPUT_CONTEXTS 1
#endif

namespace ui::tk::detail {

#ifdef PELANTRO_DEFER_INPUT_CONTEXTS

namespace {

// Runs before Tk's own handling of every event. Tk makes a window's context when the window is not
// yet marked as checked for the input method's current generation; the mark is set here instead,
// until the window's first FocusIn, where it is taken away so that Tk makes the context right then.
int defer(ClientData, XEvent* event) {
  auto* win = reinterpret_cast<TkWindow*>(Tk_IdToWindow(event->xany.display, event->xany.window));
  if (win == nullptr || win->dispPtr == nullptr) return 0;
  TkDisplay* display = win->dispPtr;
  if (display->inputMethod == nullptr || (display->flags & TK_DISPLAY_USE_IM) == 0) return 0;
  if (win->flags & TK_ALREADY_DEAD) return 0;
  if (event->type == FocusIn) {
    if (win->inputContext == nullptr) win->flags &= ~TK_CHECKED_IC;
    return 0;
  }
  // A key for the focus window while it has none (its context went with an input method that
  // closed and opened again): Tk makes one as it hands the key to that window.
  if (event->type == KeyPress || event->type == KeyRelease) {
    TkWindow* focus = display->focusPtr;
    if (focus != nullptr && focus->inputContext == nullptr && (focus->flags & TK_ALREADY_DEAD) == 0)
      focus->flags &= ~TK_CHECKED_IC;
    return 0;
  }
  if (win->ximGeneration == display->ximGeneration && (win->flags & TK_CHECKED_IC)) return 0;
  // A context of an earlier input method went with it; Tk forgets it the same way.
  if (win->ximGeneration != display->ximGeneration) win->inputContext = nullptr;
  win->flags |= TK_CHECKED_IC;
  win->ximGeneration = display->ximGeneration;
  return 0;
}

bool deferring = false;

}  // namespace

bool defer_input_contexts(Tcl_Interp* interp) {
  if (deferring) return true;
  if (!tk_layouts_match(interp)) return false;
  Tk_CreateGenericHandler(&defer, nullptr);
  deferring = true;
  return true;
}

void stop_deferring_input_contexts() {
  if (!deferring) return;
  Tk_DeleteGenericHandler(&defer, nullptr);
  deferring = false;
}

bool input_method_open(Tcl_Interp* interp) {
  const Tk_Window main = Tk_MainWindow(interp);
  return main != nullptr && reinterpret_cast<TkWindow*>(main)->dispPtr->inputMethod != nullptr;
}

bool has_input_context(Tcl_Interp* interp, const char* path) {
  const Tk_Window main = Tk_MainWindow(interp);
  const Tk_Window win = main ? Tk_NameToWindow(interp, path, main) : nullptr;
  if (win == nullptr) {
    Tcl_ResetResult(interp);
    return false;
  }
  return reinterpret_cast<TkWindow*>(win)->inputContext != nullptr;
}

#else

bool defer_input_contexts(Tcl_Interp*) { return false; }
void stop_deferring_input_contexts() {}
bool input_method_open(Tcl_Interp*) { return false; }
bool has_input_context(Tcl_Interp*, const char*) { return false; }

#endif

}  // namespace ui::tk::detail
