/*
 * Turns the record of the focused classes into the state of every control, builds the tooltip
 * texts, and judges a typed number of weekly periods. Nothing here keeps state: results follow
 * from the arguments, plus the interface language where a text is looked up. inactive and typeable
 * hold the shared conditions, so that present and the tooltips agree on what can be edited.
 * Tooltips are put together from parts that may be empty, which joined_tip drops.
 */
#include "ui/views/class_editing/class_panel_logic.hpp"

#include <algorithm>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"

namespace ui::views::class_panel {

using core::i18n::t;
using pick_list::PickOption;

namespace {

bool is_several(const Value& v) { return v == std::string(SEVERAL); }

}  // namespace

bool inactive(const Detail& d) { return !d.message.empty() || d.other_only; }

bool typeable(const Detail& d, bool has_periods_to) { return has_periods_to && d.message.empty() && !d.other_only; }

DetailView present(const Detail& d, const Context& c) {
  const bool off = inactive(d);
  const bool blank = !d.message.empty();
  const std::string& S = c.several_text;
  DetailView v;
  v.title = blank ? d.message : d.title;
  v.title_colour = blank ? "text_muted" : "text";
  // Empty means nothing to edit, the several text means the classes differ: periods of 4 gives
  // "4", none gives the several text, and an inactive record gives "" even if it carries a number.
  v.periods = off ? std::string() : d.periods ? std::to_string(*d.periods) : S;
  v.steppers_enabled = !off;
  v.typeable = typeable(d, c.has_periods_to);
  // The summary depends on the form: once the forms differ, the several text replaces it, whatever
  // summary the record holds.
  v.summary = off ? std::string() : d.form ? d.summary : S;
  if (d.form && !off) v.form = d.form;
  v.forms_enabled = !off;
  // Collects the forms the record leaves out: forms of only "singles" disables "doubles" and
  // "mixed".
  for (const std::string& f : FORMS)
    if (std::find(d.forms.begin(), d.forms.end(), f) == d.forms.end()) v.forms_disabled.insert(f);
  // An unset form is unequal to any string, so differing forms hide this part as well.
  v.mixed_shown = !off && d.form == std::string(MIXED);
  v.doubles = off ? std::string() : d.doubles ? std::to_string(*d.doubles) : S;

  // Only a message empties this list; with other_only it stays filled and usable, being the one
  // thing left to choose.
  v.other.options = blank ? Options{} : d.other;
  // With nothing to edit (no class chosen) there are no values to differ: the lists stay empty.
  if (blank) {
  } else if (is_several(d.other_value)) {
    v.other.text = S;
  } else {
    v.other.value = d.other_value;
    // The prompt stands in only until a value is chosen.
    if (d.other_only && !d.other_value) v.other.text = d.other_prompt;
  }
  v.other.enabled = !blank && !d.other.empty();
  v.legend = d.legend;
  v.other_caption_key = d.other_label.empty() ? c.default_label_key : d.other_label;
  v.other_icon = d.other_icon.empty() ? c.default_icon : d.other_icon;

  if (!off)
    for (const auto& [value, label] : d.rooms) v.room.options.push_back(PickOption{value, label});
  // Nothing to edit (no class chosen, or a subject without classes whose grade is to be chosen)
  // has no room of its own to tell: the list stays empty.
  if (off) {
  } else if (is_several(d.room_value)) {
    v.room.text = S;
  } else {
    v.room.value = d.room_value;
  }
  v.room.enabled = !off && !v.room.options.empty();

  if (c.has_info_row) {
    v.info = off ? std::string() : d.info;
    v.info_colour = !d.info.empty() && !off ? "primary" : "text_muted";
  }
  v.split_text = d.split_text;
  v.split_enabled = c.has_split && d.split_enabled && !off;
  v.enabled = d.message.empty();
  return v;
}

// ---- tooltips -----------------------------------------------------------------------------------

std::string joined_tip(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    // Skipped before the separator is added, so that no blank line appears: "a", "", "b" becomes
    // two lines.
    if (part.empty()) continue;
    if (!out.empty()) out += '\n';
    out += part;
  }
  return out;
}

std::string several_of(const Detail& d, const std::string& key) {
  const auto it = d.several.find(key);
  return it == d.several.end() ? std::string() : it->second;
}

std::string fold_tip(bool is_open) { return t(is_open ? "classes.fold" : "classes.unfold"); }

std::string title_tip(const Detail& d, bool cut) {
  if (!cut) return {};
  return d.message.empty() ? d.title : d.message;
}

std::string periods_label_tip(const Detail& d) { return joined_tip({t("classes.periods_tip"), d.note}); }

std::string periods_value_tip(const Detail& d, bool has_periods_to) {
  return joined_tip({typeable(d, has_periods_to) ? t("classes.periods_type_tip") : std::string(), several_of(d, "periods")});
}

std::string summary_tip(const Detail& d) { return d.summary.empty() ? std::string() : t("classes.summary_tip"); }

std::string form_label_tip(const Detail& d) { return joined_tip({t("classes.form_tip"), d.note}); }

std::string form_button_tip(const Detail& d, const std::string& form) {
  // The catalogue key is built from the form's name, "mixed" reading "classes.form_mixed_tip", so
  // each form needs a text under that pattern.
  return joined_tip({t("classes.form_" + form + "_tip"), several_of(d, "form")});
}

std::string doubles_tip() { return t("classes.doubles_tip"); }

std::string other_tooltip(const Detail& d, const std::string& base) { return joined_tip({base, several_of(d, "other")}); }

std::string room_tooltip(const Detail& d) {
  return joined_tip({t("classes.room_tip"), d.room_tip, several_of(d, "room")});
}

std::string split_tip(const Detail& d, bool has_split) { return has_split ? d.split_tip : t("classes.split_later"); }

std::string info_link_tip() { return t("classes.go_to_grade_tip"); }

std::string info_caption_tip() { return t("classes.grade_only_tip"); }

// ---- the typed number -------------------------------------------------------------------------------

PeriodsOutcome typed_periods_outcome(std::string_view text, const std::optional<std::int64_t>& shown) {
  const std::string typed = core::text::strip(text);
  // Compared as text, so "04" with 4 shown goes on and ends below without a call.
  if (typed.empty() || (shown && typed == std::to_string(*shown))) return {};
  // Any length: past the range the value only needs to stay past it.
  std::int64_t value = 0;
  for (char32_t c : core::text::decode(typed)) {
    if (!core::text::is_decimal_digit(c)) return {.not_number = true};
    // Capping at every digit prevents overflow yet stays above the range: "12345" runs 1, 12, 123,
    // 1000, 1000.
    value = std::min<std::int64_t>(value * 10 + core::text::digit_value(c), 1000);
  }
  const int periods = static_cast<int>(std::clamp<std::int64_t>(value, MIN_PERIODS, MAX_PERIODS));
  PeriodsOutcome out;
  // "150" becomes 99 with a limit notice and a call; if 99 is already shown, only the notice
  // remains. "0" is raised to 1 in the same way.
  if (periods != value) out.limit = periods;
  if (shown && periods == *shown) return out;
  out.call = periods;
  return out;
}

}  // namespace ui::views::class_panel
