/*
 * Keeps the selection of two option controls without touching a display. The segmented model
 * stores the selected value plus a separate set of disabled values, while the choice model stores
 * a position. Both send construction and option changes through their own set_value, which falls
 * back to the first option.
 */
#include "ui/widgets/choice_logic.hpp"

#include <algorithm>

#include "ui/look/palette.hpp"

namespace ui::widgets {

namespace {
std::vector<std::string> values_of(const ChoiceOptions& options) {
  std::vector<std::string> out;
  for (const auto& o : options) out.push_back(o.value);
  return out;
}
}  // namespace

// ---- segmented --------------------------------------------------------------------------------

SegmentedModel::SegmentedModel(ChoiceOptions options, const std::optional<std::string>& value)
    : options_(std::move(options)) {
  set_value(value);
}

bool SegmentedModel::has(const std::string& value) const {
  return std::any_of(options_.begin(), options_.end(), [&](const ChoiceOption& o) { return o.value == value; });
}

// The disabled set is not consulted, so a disabled option can be selected from here or as the
// fallback.
void SegmentedModel::set_value(const std::optional<std::string>& value) {
  if (value && has(*value))
    value_ = value;
  else if (!options_.empty())
    value_ = options_.front().value;
  else
    value_.reset();
}

bool SegmentedModel::set_options(ChoiceOptions options, const std::optional<std::string>& value) {
  // Compared before the move replaces the old list, and order counts: a, b becoming b, a is a
  // rebuild, new labels on a, b are not.
  const bool rebuild = values_of(options) != values_of(options_);
  options_ = std::move(options);
  set_value(value ? value : value_);
  return rebuild;
}

void SegmentedModel::set_enabled(const std::string& value, bool enabled) {
  if (enabled)
    disabled_.erase(value);
  else
    disabled_.insert(value);
}

void SegmentedModel::set_all_enabled(bool enabled, const std::set<std::string>& except_for) {
  if (enabled) {
    // Replaces the whole set, so values disabled earlier and not in except_for become enabled.
    disabled_ = except_for;
  } else {
    disabled_.clear();
    for (const auto& o : options_) disabled_.insert(o.value);
  }
}

bool SegmentedModel::click(const std::string& value) {
  if (disabled_.count(value) || value_ == value) return false;
  set_value(value);
  return true;
}

SegmentedModel::Look SegmentedModel::look(const std::string& value) const {
  const auto& t = palette::TOKENS;
  const bool selected = value_ == value;
  const bool on = enabled(value);
  // The selected option gets no hand cursor even when enabled, as clicking it again changes
  // nothing.
  if (selected && on) return {t.primary, t.on_primary(), "normal", ""};
  if (selected) return {t.border, t.text, "disabled", ""};
  if (on) return {t.surface_alt, t.text, "normal", "hand2"};
  return {t.surface_alt, t.text, "disabled", ""};
}

// ---- choice -----------------------------------------------------------------------------------

ChoiceModel::ChoiceModel(ChoiceOptions options, const std::optional<std::string>& value)
    : options_(std::move(options)) {
  set_value(value);
}

std::vector<std::string> ChoiceModel::labels() const {
  std::vector<std::string> out;
  for (const auto& o : options_) out.push_back(o.label);
  return out;
}

std::optional<std::string> ChoiceModel::value() const {
  if (index_ < 0 || index_ >= static_cast<int>(options_.size())) return std::nullopt;
  return options_[static_cast<std::size_t>(index_)].value;
}

void ChoiceModel::set_value(const std::optional<std::string>& value) {
  if (options_.empty()) return;
  index_ = 0;
  if (!value) return;
  for (std::size_t i = 0; i < options_.size(); ++i)
    if (options_[i].value == *value) {
      index_ = static_cast<int>(i);
      return;
    }
}

void ChoiceModel::set_options(ChoiceOptions options, const std::optional<std::string>& value) {
  options_ = std::move(options);
  // set_value returns early on an empty list, so without this reset a position from the old
  // options would remain.
  index_ = -1;
  set_value(value);
}

// With three options, 2 is kept while 3 and -1 both give -1.
void ChoiceModel::pick(int index) { index_ = index >= 0 && index < static_cast<int>(options_.size()) ? index : -1; }

}  // namespace ui::widgets
