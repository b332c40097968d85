#pragma once
// The school form without a display: its constants (groups, rows and weights, the level line, the
// field order), the kind of input each configuration key gets, what each field shows and offers
// for the stored configuration, why the form cannot be edited, and the school-days text.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/school/models.hpp"
#include "ui/widgets/choice_models.hpp"

namespace core::project {
class Project;
}

namespace ui::views::school_form {

// The four school levels, in the order of their fields.
inline constexpr std::array<std::string_view, 4> LEVELS{"preprimary", "primary", "lower_secondary", "upper_secondary"};
// The suggestions of the shift field ("school.shift.<shift>").
inline constexpr std::array<std::string_view, 5> SHIFTS{"morning", "afternoon", "evening", "double", "weekend"};
// The logo preview's size in design pixels.
inline constexpr int PREVIEW_WIDTH = 132;
inline constexpr int PREVIEW_HEIGHT = 84;

// A field of a row: its configuration key and the relative width of its column.
struct FieldSpec {
  std::string_view key;
  int weight = 1;
};
using Row = std::vector<FieldSpec>;
// A titled panel of the form: its id ("school.group.<id>"), header icon and rows of fields.
struct GroupSpec {
  std::string_view id;
  std::string_view icon;
  std::vector<Row> rows;
};

// The four groups, in the order identity, official, authorities, cycle.
const std::vector<GroupSpec>& groups();
// The group with `id`; throws std::out_of_range for another id.
const GroupSpec& group(std::string_view id);
// The groups of the left and the right column, top to bottom.
inline constexpr std::array<std::string_view, 2> LEFT{"identity", "authorities"};
inline constexpr std::array<std::string_view, 2> RIGHT{"official", "cycle"};
// The level line of the cycle group: the name (weight 5) and the short name (weight 2) of each level.
const Row& level_row();
// The uniform group of a row's columns: the group id followed by the number of fields in the row.
std::string uniform_group(std::string_view group_id, std::size_t fields);

// The 28 fields in the order the form builds and loads them: identity, authorities, official,
// cycle (its level line last).
const std::vector<std::string_view>& field_keys();

// The input a key gets: a read-only choice for an enumeration, three choices for a date, a
// combobox that takes typing for the shift and the institution kind, else an entry.
enum class FieldKind { CHOICE, DATE, COMBOBOX, ENTRY };
FieldKind field_kind(std::string_view key);
std::string_view kind_name(FieldKind kind);

// The translation key of a level field's default name: "level.<level>" for a name,
// "level_short.<level>" for a short name.
std::string level_key(std::string_view key);

// The stored value of a key (absent without data; empty texts and lists as absent).
core::FieldValue value_of(const core::SchoolData* data, std::string_view key);
// A stored value's text for an input: empty for none, the ISO form of a date.
std::string text_of(const core::FieldValue& value);

// What one field shows and offers. Choices (country, sector) have `options` and the selected
// `value`; typing inputs have `text` and, for the shift and the institution kind, the drop-down
// `values`; a date has its ISO `text`. `state` is the input's Tk state.
struct FieldDisplay {
  std::string key;
  FieldKind kind = FieldKind::ENTRY;
  std::string text;
  widgets::ChoiceOptions options;
  std::vector<std::string> values;
  std::string value;
  std::string state;
};
FieldDisplay display(std::string_view key, const core::SchoolData* data, bool editable);

// Why the form cannot be edited, translated; empty when it can. No workbook, then a configuration
// sheet without its key or value column, then a solver run.
std::string blocked_reason(const core::project::Project& project);

// The stored school days in week order as their header texts, joined by the separator text.
std::string days_text(const core::FieldValue& stored);

// The whole form for the project as it stands.
struct FormDisplay {
  std::string blocked;
  std::vector<FieldDisplay> fields;  // field_keys() order
  std::string days_text;
  bool days_link = false;   // the school-day link may be used: a project is open
  bool letterhead = false;  // the letterhead preview may open: the school has a class
};
FormDisplay present(const core::project::Project& project);

}  // namespace ui::views::school_form
