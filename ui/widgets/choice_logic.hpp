#pragma once
// Display-free state of the two choice controls: the segmented control (a row of toggle buttons,
// one selected, single ones disabled) and the choice input (a read-only drop-down list). Both take
// (value, label) options; owners set and read values, never labels or positions.
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ui::widgets {

struct ChoiceOption {
  std::string value;
  std::string label;
  bool operator==(const ChoiceOption&) const = default;
};
using ChoiceOptions = std::vector<ChoiceOption>;

class SegmentedModel {
 public:
  // Selects `value`, or the first option when no option has it (none without options).
  explicit SegmentedModel(ChoiceOptions options = {}, const std::optional<std::string>& value = std::nullopt);

  const ChoiceOptions& options() const { return options_; }
  const std::optional<std::string>& value() const { return value_; }
  // Selects `value`, falling back to the first option as the constructor does.
  void set_value(const std::optional<std::string>& value);
  // No option selected.
  void clear() { value_.reset(); }
  // Replaces the options and selects `value` when given, else the current value (each falling back
  // to the first option). True when the list of values changed, so that the buttons must be built
  // anew; false when only the labels changed. The disabled values stay as they are.
  bool set_options(ChoiceOptions options, const std::optional<std::string>& value = std::nullopt);

  // Disabling a value that no option has is remembered for an option that comes later.
  void set_enabled(const std::string& value, bool enabled);
  bool enabled(const std::string& value) const { return !disabled_.count(value); }
  const std::set<std::string>& disabled_values() const { return disabled_; }
  // Enabled: every option but `except_for` is enabled. Disabled: every current option is disabled
  // (`except_for` is not consulted).
  void set_all_enabled(bool enabled, const std::set<std::string>& except_for = {});

  // A click on an option's button: selects it unless it is disabled or already selected. True when
  // the selection changed (the owner's callback runs then).
  bool click(const std::string& value);

  // How an option's button looks in the current state.
  struct Look {
    std::string bg;
    std::string fg;
    std::string state;   // "normal" or "disabled"
    std::string cursor;  // "hand2" only where a click changes the selection
    bool operator==(const Look&) const = default;
  };
  Look look(const std::string& value) const;

 private:
  bool has(const std::string& value) const;
  ChoiceOptions options_;
  std::optional<std::string> value_;
  std::set<std::string> disabled_;
};

// The choice input keeps the position of the option chosen itself, so that two options with the
// same label still give back the value of the one that was picked.
class ChoiceModel {
 public:
  // Selects `value` (first match), else the first option; nothing without options.
  explicit ChoiceModel(ChoiceOptions options = {}, const std::optional<std::string>& value = std::nullopt);

  const ChoiceOptions& options() const { return options_; }
  std::vector<std::string> labels() const;
  // The position selected, -1 for none.
  int index() const { return index_; }
  // The value of the selected option, or none.
  std::optional<std::string> value() const;
  // Selects the first option with `value`, else the first option; nothing without options.
  void set_value(const std::optional<std::string>& value);
  // Replaces the options, then selects as set_value does (the earlier selection is not kept).
  void set_options(ChoiceOptions options, const std::optional<std::string>& value = std::nullopt);
  // The user picked the entry at `index` (-1 or out of range: none).
  void pick(int index);

 private:
  ChoiceOptions options_;
  int index_ = -1;
};

}  // namespace ui::widgets
