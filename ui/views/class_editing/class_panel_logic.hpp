#pragma once
// The class detail without its window: the record a class screen hands it (Detail), the handlers
// it calls (Callbacks), what each control shows for a record (present), the texts of its tooltips
// and what a typed number of weekly periods comes to. Display-free; ui/views/class_editing/class_panel is the
// Tk detail and the panel that stacks it under the class list.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/views/class_editing/pick_list_logic.hpp"
#include "ui/views/host/typing_gate_logic.hpp"

namespace ui::views::class_panel {

using pick_list::Legend;
using pick_list::Options;
using pick_list::Value;

// Stands in the pick-list values when the focused classes differ.
inline constexpr std::string_view SEVERAL = "__several__";
// The lesson forms, in the order of the form buttons.
inline constexpr std::string_view SINGLES = "singles";
inline constexpr std::string_view DOUBLES = "doubles";
inline constexpr std::string_view MIXED = "mixed";
inline const std::vector<std::string> FORMS{std::string(SINGLES), std::string(DOUBLES), std::string(MIXED)};
// The class list's row height and the gap above the detail's rows, in design pixels.
inline constexpr int LINE = 28;
inline constexpr int GAP = 6;
// The range a typed number of weekly periods is kept in, and how long a notice stays.
inline constexpr int MIN_PERIODS = 1;
inline constexpr int MAX_PERIODS = 99;
inline constexpr int NOTICE_MS = 2500;

// What the detail shows. Every field has a default; an all-default record is what a new detail
// shows until its screen shows a real one.
struct Detail {
  std::string title{};
  std::string message{};                   // not empty: nothing to edit, the message in the title's place
  std::optional<std::int64_t> periods{};   // none: the focused classes differ
  std::optional<std::string> form{};       // one of FORMS; none: they differ
  std::vector<std::string> forms = FORMS;  // the forms that may be chosen
  std::optional<std::int64_t> doubles{};   // shown in the mixed form only; none: they differ
  std::string summary{};
  Options other{};  // teachers, or grades
  Value other_value = std::string(SEVERAL);
  Legend legend{};  // of the other list's popup
  std::vector<std::pair<Value, std::string>> rooms{};
  Value room_value = std::string(SEVERAL);
  std::string room_tip{};
  std::string note{};       // a line added to the periods and form captions' tips
  bool other_only = false;  // only the other list can be used
  std::string other_prompt{};
  std::map<std::string, std::string> several{};  // "periods", "form", "other", "room": the values that differ
  std::string split_text{};
  bool split_enabled = false;
  std::string split_tip{};
  std::string other_label{};  // a catalogue key; empty: the detail's own
  std::string other_icon{};   // an icon name; empty: the detail's own
  std::string info{};
};

// Whom the detail calls when the user acts. Members left out do nothing; `periods_to`, `split` and
// `info` left out (empty) make the number untypeable, the split link disabled and the info link inert.
// `form` gets with the form the number still being typed, when one differs from the shown: the
// classes take that number in that form, in one change. It answers false when the classes cannot
// take that number in that form (nothing changed).
// What became of a number handed to `periods_to`: the classes took it (or needed no change), they
// cannot take it, or the user kept them as they were when asked.
enum class PeriodsAnswer { TAKEN, NOT_POSSIBLE, DECLINED };

struct Callbacks {
  std::function<void(int step)> periods = [](int) {};
  std::function<PeriodsAnswer(int periods)> periods_to{};
  std::function<bool(const std::string& form, std::optional<int> periods)> form =
      [](const std::string&, std::optional<int>) { return true; };
  std::function<void(int step)> doubles = [](int) {};
  std::function<void(const std::string& value)> other = [](const std::string&) {};
  std::function<void(const std::string& value)> room = [](const std::string&) {};
  std::function<void()> split{};
  std::function<void()> info{};
  // The window's gate: a question the number asks as its field is left holds a save asked meanwhile.
  TypingGate* gate = nullptr;
};

// What `present` needs besides the record.
struct Context {
  bool has_periods_to = false;
  bool has_split = false;
  bool has_info_row = false;
  std::string several_text;       // "classes.several" in the interface language
  std::string default_label_key;  // the detail's own caption key of the other list
  std::string default_icon;       // the detail's own icon of the other list
};

// A pick list's filling.
struct PickState {
  Options options;
  Value value;
  std::string text;  // the fallback
  bool enabled = false;
  bool operator==(const PickState&) const = default;
};

// Every control as a record shows it.
struct DetailView {
  std::string title;         // the whole text; the detail cuts it to its width
  std::string title_colour;  // palette role
  std::string periods;
  bool steppers_enabled = false;
  bool typeable = false;
  std::string summary;
  std::optional<std::string> form;  // none: no segment selected
  bool forms_enabled = false;
  std::set<std::string> forms_disabled;  // with forms_enabled: the segments that stay disabled
  bool mixed_shown = false;
  std::string doubles;
  PickState other;
  Legend legend;
  std::string other_caption_key;
  std::string other_icon;
  PickState room;
  std::string info;
  std::string info_colour;  // palette role of the info link
  std::string split_text;   // empty: "classes.split"
  bool split_enabled = false;
  bool enabled = false;  // no message
  bool operator==(const DetailView&) const = default;
};

// A message or other_only makes a record inactive; a message makes it blank too.
bool inactive(const Detail& d);
bool typeable(const Detail& d, bool has_periods_to);
DetailView present(const Detail& d, const Context& context);

// ---- tooltips -----------------------------------------------------------------------------------
// The non-empty parts, one per line.
std::string joined_tip(const std::vector<std::string>& parts);
std::string several_of(const Detail& d, const std::string& key);
std::string fold_tip(bool is_open);
std::string title_tip(const Detail& d, bool cut);
std::string periods_label_tip(const Detail& d);
std::string periods_value_tip(const Detail& d, bool has_periods_to);
std::string summary_tip(const Detail& d);
std::string form_label_tip(const Detail& d);
std::string form_button_tip(const Detail& d, const std::string& form);
std::string doubles_tip();
std::string other_tooltip(const Detail& d, const std::string& base);
std::string room_tooltip(const Detail& d);
std::string split_tip(const Detail& d, bool has_split);
std::string info_link_tip();
std::string info_caption_tip();

// ---- the typed number of weekly periods -----------------------------------------------------------
// What a confirmed entry comes to: nothing (empty, unchanged, or the limited value equals the shown
// one after any limit notice), the "not a number" notice, or a limit notice, a call of periods_to,
// or both.
struct PeriodsOutcome {
  bool not_number = false;
  std::optional<int> limit{};  // the limit notice with this value
  std::optional<int> call{};   // periods_to with this value
  bool operator==(const PeriodsOutcome&) const = default;
};
// `text` as typed (trimmed here); digits of any script count, any length, kept to 1..99.
PeriodsOutcome typed_periods_outcome(std::string_view text, const std::optional<std::int64_t>& shown);

}  // namespace ui::views::class_panel
