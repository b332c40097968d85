/*
 * Disables the controls under a view while a reason holds and later puts back the state each one
 * had. A lock walks the widget tree, records every control it finds on the view, and keeps each
 * control's earlier state on the control itself; the unlock works from that record alone. Controls
 * built while the view is locked have to be passed to lock_added, or they stay usable until the
 * next lock. The reason doubles as the controls' tooltip text.
 */
#include "ui/widgets/file_gate.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "ui/widgets/log_console.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/step_card.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::file_gate {

namespace {

// A skipped widget takes its whole subtree out of the walk. The console and card checks come
// first, so a NeedsFile flag on either has no effect; a widget without a flag is not skipped.
bool skipped(tk::Interp& interp, const tk::Widget& widget) {
  if (interp.owner<widgets::LogConsole>(widget.path())) return true;
  if (interp.owner<widgets::StepCard>(widget.path())) return !widgets::StepCard::needs_file;
  const NeedsFile* flag = interp.find_attribute<NeedsFile>(widget.path());
  return flag != nullptr && !flag->value;
}

bool is_control_class(const tk::Widget& widget) {
  const std::string kind = widget.winfo_class();
  return std::find(CLASSES.begin(), CLASSES.end(), kind) != CLASSES.end();
}

// The controls under `widget`, depth first; a segmented control counts as one.
void controls(tk::Interp& interp, const tk::Widget& widget, std::vector<tk::Widget>& out) {
  for (const tk::Widget& child : widget.children()) {
    if (skipped(interp, child)) continue;
    const bool segmented = interp.owner<widgets::Segmented>(child.path()) != nullptr;
    if (segmented || is_control_class(child)) out.push_back(child);
    // Other controls are still searched for nested ones, but a segmented control's buttons are
    // left to set_all_enabled.
    if (!segmented) controls(interp, child, out);
  }
}

std::vector<tk::Widget> controls(const tk::Widget& view) {
  std::vector<tk::Widget> out;
  controls(view.interp(), view, out);
  return out;
}

// Set on a view while `lock` may have left controls under it locked, with the controls each lock
// found: the unlock gives back those, without walking the view's tree again.
struct ViewLocked {
  bool value = false;
  std::string reason;  // of the latest lock
  std::vector<tk::Widget> controls;
  std::unordered_set<std::string> paths;  // of `controls`, so that a lock again adds each once
};

GateState& hint(const tk::Widget& control) {
  tk::Interp& interp = control.interp();
  GateState& gate = interp.attribute<GateState>(control.path());
  if (gate.reason) return gate;
  gate.reason = std::make_shared<std::string>();
  // The tooltip shares the string rather than copying it, so later locks and unlocks change what
  // it shows without attaching it again. For that reason unlock clears the string and keeps the
  // pointer.
  auto text = [reason = gate.reason] { return *reason; };
  if (auto segmented = interp.owner<widgets::Segmented>(control.path())) {
    for (const auto& [value, button] : segmented->buttons()) widgets::attach(button, text);
  } else {
    widgets::attach(control, text);
  }
  return gate;
}

// Locks `found`, controls under the view `locked` belongs to, with `reason`.
void lock_controls(tk::Interp& interp, ViewLocked& locked, const std::vector<tk::Widget>& found,
                   const std::string& reason) {
  for (const tk::Widget& control : found)
    if (locked.paths.insert(control.path()).second) locked.controls.push_back(control);
  for (const tk::Widget& control : found) {
    GateState& gate = hint(control);
    *gate.reason = reason;
    // Only the first lock since an unlock records the state. A "normal" button locked twice reads
    // "disabled" the second time; storing that would leave it disabled after unlock.
    const bool fresh = !gate.state.has_value();
    if (auto segmented = interp.owner<widgets::Segmented>(control.path())) {
      if (fresh) gate.state = segmented->disabled_values();
      segmented->set_all_enabled(false);
      continue;
    }
    const std::string state = control.cget_str("-state");
    if (fresh) gate.state = state;
    if (state != "disabled") control.configure("-state", "disabled");
    if (fresh && control.cget_str("-cursor") == "hand2") {
      gate.cursor = "hand2";
      control.configure("-cursor", "");
    }
  }
}

}  // namespace

// Takes effect at the next lock or lock_added; controls locked already stay so until unlock.
void set_needs_file(const tk::Widget& widget, bool needs_file) {
  widget.interp().attribute<NeedsFile>(widget.path()).value = needs_file;
}

void lock(const tk::Widget& view, const std::string& reason) {
  tk::Interp& interp = view.interp();
  ViewLocked& locked = interp.attribute<ViewLocked>(view.path());
  locked.value = true;
  locked.reason = reason;
  lock_controls(interp, locked, controls(view), reason);
}

void lock_added(const tk::Widget& view, const tk::Widget& added) {
  tk::Interp& interp = view.interp();
  ViewLocked* locked = interp.find_attribute<ViewLocked>(view.path());
  // Does nothing unless the view is locked now, so it can be called for any widget just added.
  if (locked == nullptr || !locked->value || skipped(interp, added)) return;
  std::vector<tk::Widget> found;
  if (interp.owner<widgets::Segmented>(added.path()) != nullptr || is_control_class(added)) found.push_back(added);
  else controls(interp, added, found);
  lock_controls(interp, *locked, found, locked->reason);
}

void unlock(const tk::Widget& view) {
  tk::Interp& interp = view.interp();
  // A view never locked, or unlocked since, has no control to give back: its tree is not walked.
  ViewLocked* locked = interp.find_attribute<ViewLocked>(view.path());
  if (locked == nullptr || !locked->value) return;
  locked->value = false;
  const std::vector<tk::Widget> found = std::move(locked->controls);
  locked->controls.clear();
  locked->paths.clear();
  for (const tk::Widget& control : found) {
    // A control destroyed since took its state with it.
    GateState* gate = interp.find_attribute<GateState>(control.path());
    // No remembered state means there is nothing to give back.
    if (gate == nullptr || !gate->state) continue;
    const auto remembered = std::move(*gate->state);
    gate->state.reset();
    if (gate->reason) gate->reason->clear();
    if (auto segmented = interp.owner<widgets::Segmented>(control.path())) {
      // The values that were disabled before the lock are handed back, so they are not enabled
      // along with the rest.
      segmented->set_all_enabled(true, std::get<std::set<std::string>>(remembered));
      continue;
    }
    // A state that something else set during the lock is kept; a control disabled before the lock
    // gets "disabled" back.
    if (control.cget_str("-state") == "disabled") control.configure("-state", std::get<std::string>(remembered));
    if (gate->cursor) control.configure("-cursor", *gate->cursor);
    gate->cursor.reset();
  }
}

// Empty for a control never locked or unlocked since.
std::string reason(const tk::Widget& control) {
  const GateState* gate = control.interp().find_attribute<GateState>(control.path());
  return gate && gate->reason ? *gate->reason : std::string();
}

}  // namespace ui::file_gate
