#pragma once
// What the status bar shows, worked out without a display: the states with their dot colours, the
// result of a quick check, and the last-saved text.
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <string_view>

#include "core/i18n/date_format.hpp"

namespace ui::widgets::status_bar {

inline constexpr std::string_view READY = "ready";
inline constexpr std::string_view SOLVING = "solving";
inline constexpr std::string_view UNSAVED = "unsaved";
inline constexpr std::string_view NO_FILE = "no_file";  // nothing open: no changes to speak of

// The dot colour of a state (the success, primary, warning or border colour); throws std::out_of_range for
// any other value.
std::string state_color(std::string_view state);
// The state word in the current language ("status." + state).
std::string state_text(std::string_view state);

// What a quick check says: a short text and whether all is well. A plain text counts as ok. A check
// with nothing to check yet (a count of none, a thing that does not exist) is `unchecked`: neither
// ticked nor warned of, shown with a muted sign.
struct CheckResult {
  std::string text;
  bool ok = true;
  bool unchecked = false;
  CheckResult(std::string text, bool ok = true) : text(std::move(text)), ok(ok) {}
  CheckResult(const char* text, bool ok = true) : text(text), ok(ok) {}
};
inline CheckResult unchecked(std::string text) {
  CheckResult out(std::move(text), false);
  out.unchecked = true;
  return out;
}
using Check = std::function<CheckResult()>;

// Empty without an open file; else "status.never_saved", or "status.last_saved" with `when`
// formatted by the pattern of "format.datetime".
std::string saved_text(const std::optional<core::date_format::DateTime>& when, bool has_file);

}  // namespace ui::widgets::status_bar
