#pragma once
// The school form without a display: its constants (groups, rows and weights, the level line, the
// field order), the kind of input each configuration key gets, what each field shows and offers
// for the stored configuration, why the form cannot be edited, the school-days text; what an edit
// stores and whether it writes, the date parts, the address block and its labels, and the logo
// block's state and preview size.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/school/models.hpp"
#include "core/workbook/excel_io.hpp"
#include "ui/widgets/choice_logic.hpp"

namespace core::project {
class Project;
}

namespace ui::views::school {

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

// ---- edits -------------------------------------------------------------------------------------

// The problem of a typed field, translated; empty when it may be stored: a required field left
// empty, a text longer than a cell holds, a date text that is no date. Tabs and line breaks count
// as blanks, as the stored value has them.
std::string check(std::string_view key, std::string_view text);

// The value to store for a field: `text` for typing and date fields (its date text), `choice` for
// an enumeration. A built-in institution word of any language is stored in the workbook's
// language; a level name equal to the catalogue's own name is stored as none.
core::FieldValue parsed(std::string_view key, std::string_view text, const std::optional<std::string>& choice,
                        std::string_view workbook_language);

// Whether storing `value` over `stored` changes it (an empty or false stored value counts as none).
bool changes(const core::FieldValue& value, const core::FieldValue& stored);

// What leaving or confirming a field does. `loaded` is the text the last reload (or the program's
// own clearing of the field) put there: a text the user did not change writes nothing, whatever
// it parses to.
struct CommitPlan {
  std::string problem;  // shown under the field; nothing is written
  bool restore = false;  // a text no cell holds: the field shows the stored value again
  bool write = false;
  core::FieldValue value{};
};
CommitPlan plan_commit(std::string_view key, std::string_view text, const std::optional<std::string>& loaded,
                       const std::optional<std::string>& choice, const core::SchoolData* data,
                       std::string_view workbook_language);

// ---- dates -------------------------------------------------------------------------------------

// The years the year part offers: from one before the smaller of this year and the school year's
// start year to two after the larger, and the stored year; ascending, within 1..9999. A school
// year that does not begin with four digits, or begins more than MAX_YEAR_DISTANCE years away from
// `current_year`, counts as having no start year.
inline constexpr int MAX_YEAR_DISTANCE = 100;
std::vector<int> years(int current_year, std::string_view school_year, std::optional<int> stored_year);

// What a pick in the date parts comes to: no date (all three empty), an incomplete or impossible
// choice (with its hint), or a date (its ISO text).
struct DateChoice {
  enum Kind { EMPTY, INCOMPLETE, IMPOSSIBLE, DATE };
  Kind kind = EMPTY;
  std::string iso;
  std::string hint;
};
DateChoice choose_date(std::optional<int> day, std::optional<int> month, std::optional<int> year);

// The items of the date parts: the empty item, then days 1..31, months 1..12 by name, or `years`.
widgets::ChoiceOptions day_options();
widgets::ChoiceOptions month_options();
widgets::ChoiceOptions year_options(const std::vector<int>& years);

// ---- address -----------------------------------------------------------------------------------

// The address block for the configured country: the captions of the division fields shown (one
// per shown field, outermost first), the official code's caption (none without data: the caption
// stays), and whether the custom-labels link shows.
struct AddressLayout {
  std::vector<std::string> captions;
  std::optional<std::string> code_caption;
  bool show_link = false;
};
AddressLayout address_layout(const core::SchoolConfig* config, std::string_view language);

// The custom labels as stored: the three division labels, then the code label.
std::array<std::string, 4> current_labels(const core::SchoolConfig& config);
// The edits that store an answer of the labels dialog: for each (key, text) pair, as many as the
// shorter list has, whose text differs from the stored one, a set_config edit (an empty text
// clears); keys without a row in the sheet go on consecutive new rows.
std::vector<core::workbook_fixes::RawEdit> label_edits(const core::excel_io::LoadResult& result,
                                                       const std::vector<std::string>& answer,
                                                       const core::excel_aliases::ExcelAliases& aliases);

// ---- logo --------------------------------------------------------------------------------------

// The configured picture file: `logo_path`, relative to the workbook's folder, when it names an
// existing regular file.
std::optional<std::filesystem::path> legacy_logo(const core::SchoolConfig& config,
                                                 const std::filesystem::path& workbook_path);

// What the logo block offers in a state ("embedded", "file", "none") on a form that may or may not
// be edited.
struct LogoBlock {
  std::string note_key;
  std::string choose_state;
  std::string remove_state;
  bool embed_shown = false;
  std::string embed_state;
};
LogoBlock logo_block(std::string_view source, bool editable);

// The size a picture is shown at in a box: fitted in proportion, never enlarged, each side at
// least 1 (rounded to the side closer to the picture's proportions).
std::pair<int, int> fit_preview(int width, int height, int box_width, int box_height);

}  // namespace ui::views::school
