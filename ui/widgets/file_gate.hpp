// Locks the input controls of a widget tree while no project is open, with a tooltip saying why,
// and restores each control's own state afterwards. It knows nothing of projects.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "ui/tk/tk.hpp"

namespace ui::file_gate {

// The themed widget classes that count as controls.
inline constexpr std::array<std::string_view, 7> CLASSES{"TButton", "TCheckbutton", "TRadiobutton", "TMenubutton",
                                                         "TEntry",  "TCombobox",    "TSpinbox"};

// A widget that must work without a project: the gate passes over it and everything inside it.
struct NeedsFile {
  bool value = true;
};
void set_needs_file(const tk::Widget& widget, bool needs_file);

// What the gate keeps on a control.
struct GateState {
  // The reason its tooltip shows; empty while unlocked. Set once the tooltip is attached.
  std::shared_ptr<std::string> reason;
  // The state remembered at the first lock: the disabled values of a segmented control, or the
  // text of the widget's state option; none while unlocked.
  std::optional<std::variant<std::set<std::string>, std::string>> state;
  // The pointing hand of a link, taken away while it is locked (it would promise a click).
  std::optional<std::string> cursor;
};

// Locks every control under `view` with `reason`.
void lock(const tk::Widget& view, const std::string& reason);
// Locks the controls of `added`, a tree made under `view` after `view` was locked, as that lock
// did, so that the view's unlock gives them back; nothing while `view` is not locked.
void lock_added(const tk::Widget& view, const tk::Widget& added);
// Undoes `lock` on every control under `view`.
void unlock(const tk::Widget& view);

// The reason shown by a control's gate tooltip; empty when it has none or is unlocked.
std::string reason(const tk::Widget& control);

}  // namespace ui::file_gate
