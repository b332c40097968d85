/*
 * Turns the project's school data into what the form shows, and the user's input back into
 * workbook edits, without touching a widget. On the way out, present() asks blocked_reason() once
 * and then builds a display for each key in field_keys(). On the way back, plan_commit() runs
 * check(), compares the text with what the program loaded, lets parsed() turn it into a value and
 * uses changes() to decide whether a write is due. Texts that display() makes up for an empty
 * value, such as a dash or a catalogue level name, must be recognised by parsed(), so the two have
 * to change together. The only state kept between calls is static tables, built on first use.
 */
#include "ui/views/school/school_logic.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "core/base/text.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/catalog_rules.hpp"
#include "core/i18n/countries.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/excel_values.hpp"

namespace ui::views::school {

using core::i18n::t;
namespace schema = core::excel_schema;
namespace countries = core::countries;

const std::vector<GroupSpec>& groups() {
  // The number beside each key is its weight within its row: 3 and 5 in the first row give the
  // institution type three eighths of the width and the name five eighths. The names of the levels
  // are not in this table; field_keys() appends them to the "cycle" group from level_row().
  static const std::vector<GroupSpec> table{
      {"identity", "school", {{{"institution_type", 3}, {"school_name", 5}}, {{"motto", 1}}}},
      {"official",
       "file-text",
       // Two fields a line: a country's long name and its code's caption ("Código nacional del
       // establecimiento") show whole even in the narrowest window.
       {{{"country", 1}, {"establishment_code", 1}},
        {{"sector", 1}, {"shift", 1}},
        {{"address", 1}},
        {{"department", 1}, {"city", 1}, {"division_3", 1}},
        {{"phone", 1}, {"email", 2}, {"website", 2}}}},
      {"authorities",
       "users",
       {{{"principal", 3}, {"principal_position", 2}}, {{"vice_principal", 3}, {"vice_principal_position", 2}}}},
      {"cycle", "book-open", {{{"school_year", 1}, {"valid_from", 1}}}},
  };
  return table;
}

const GroupSpec& group(std::string_view id) {
  for (const auto& g : groups())
    if (g.id == id) return g;
  // An unknown id throws instead of giving an empty group, so a misspelt id in a column list shows
  // up at the first lookup.
  throw std::out_of_range("no school form group " + std::string(id));
}

const Row& level_row() {
  static const Row row = [] {
    // The keys must outlive the views into them.
    static std::vector<std::string> keys;
    // Gives two neighbouring keys for each level, the name and then the short form, so even
    // positions are names and odd ones short forms. The weights below depend on that alternation.
    for (const auto level : LEVELS)
      for (const auto part : {"name", "short"}) keys.push_back("level_" + std::string(part) + "_" + std::string(level));
    // Views are taken only once every key has been added: growing the vector moves its strings,
    // and a short string carries its characters inside itself, so an earlier view would be left
    // dangling.
    Row out;
    for (std::size_t i = 0; i < keys.size(); ++i) out.push_back({keys[i], i % 2 == 0 ? 5 : 2});
    return out;
  }();
  return row;
}

// Joins the group's id and the number of fields: "official" with 2 gives "official2" and with 3
// "official3", so rows of one group share a name only when they hold equally many fields.
std::string uniform_group(std::string_view group_id, std::size_t fields) {
  return std::string(group_id) + std::to_string(fields);
}

const std::vector<std::string_view>& field_keys() {
  // Walks the left column and then the right one, each group row by row, so the order of the keys
  // follows the layout. The list is built once, and its views point into tables that live as long
  // as the program.
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> out;
    for (const auto column : {LEFT, RIGHT})
      for (const auto id : column) {
        for (const auto& row : group(id).rows)
          for (const auto& field : row) out.push_back(field.key);
        // The level fields come straight after the cycle group's own rows, which keeps them next
        // to the school year in the order of the keys.
        if (id == "cycle")
          for (const auto& field : level_row()) out.push_back(field.key);
      }
    return out;
  }();
  return keys;
}

FieldKind field_kind(std::string_view key) {
  // The schema decides first. Only keys that are neither an enumeration nor a date reach the test
  // by name, which picks the two fields offering a list as well as free typing.
  const auto& spec = schema::config_key(key);
  if (spec.kind == schema::CONFIG_ENUM) return FieldKind::CHOICE;
  if (spec.kind == schema::CONFIG_DATE) return FieldKind::DATE;
  if (key == "shift" || key == "institution_type") return FieldKind::COMBOBOX;
  return FieldKind::ENTRY;
}

std::string_view kind_name(FieldKind kind) {
  switch (kind) {
    case FieldKind::CHOICE: return "choice";
    case FieldKind::DATE: return "date";
    case FieldKind::COMBOBOX: return "combobox";
    case FieldKind::ENTRY: return "entry";
  }
  return "entry";
}

std::string level_key(std::string_view key) {
  // prefix "_" part "_" level, the level keeping its own underscores.
  const auto first = key.find('_');
  // When the first search finds nothing, its position plus one wraps to 0; the second search then
  // finds nothing either, and the test below throws before any cutting is done.
  const auto second = key.find('_', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos)
    throw std::invalid_argument("not a level field: " + std::string(key));
  // For "level_name_lower_secondary" the underscores are at 5 and 10, so the part is "name", the
  // level "lower_secondary" and the result "level.lower_secondary". A part other than "name" is
  // taken as the short form.
  const auto part = key.substr(first + 1, second - first - 1);
  const auto level = key.substr(second + 1);
  return (part == "name" ? "level." : "level_short.") + std::string(level);
}

core::FieldValue value_of(const core::SchoolData* data, std::string_view key) {
  // Without data every field reads as empty, so the form can still be laid out while no file is
  // open.
  if (data == nullptr) return {};
  return core::excel_io::config_value(data->config, schema::config_key(key));
}

std::string text_of(const core::FieldValue& value) {
  // Tries each type that has a one-line text; an empty value, or a list such as the school days,
  // falls through to the empty string.
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* date = std::get_if<core::Date>(&value)) return date->iso();
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "True" : "False";
  return {};
}

namespace {

// Tells "no text stored" apart from a text: a number, date or flag in the cell counts as nothing
// stored when the country or the institution is looked up.
std::optional<std::string_view> stored_text(const core::FieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::nullopt;
}

}  // namespace

FieldDisplay display(std::string_view key, const core::SchoolData* data, bool editable) {
  FieldDisplay out;
  out.key = std::string(key);
  out.kind = field_kind(key);
  const auto& spec = schema::config_key(key);
  const core::FieldValue stored = value_of(data, key);
  // Choices and dates are "readonly" when editable, so a value can be picked but not typed; typing
  // fields are "normal". Both turn to "disabled" while the form is blocked.
  const std::string choice_state = editable ? "readonly" : "disabled";
  const std::string typing_state = editable ? "normal" : "disabled";
  if (key == "country") {
    // Unlike the enumerations below, the country has no empty item: the selected code is whatever
    // country_of() gives for the stored text, even when none is stored.
    for (const auto code : countries::COUNTRY_CODES)
      out.options.push_back({std::string(code), t("country.name." + std::string(code))});
    out.value = countries::country_of(stored_text(stored));
    out.text = out.value;
    out.state = choice_state;
  } else if (spec.kind == schema::CONFIG_ENUM) {
    out.options.push_back({"", t("format.empty")});
    const std::string name(*spec.enum_);
    for (const auto value : schema::enum_values(name))
      out.options.push_back({std::string(value), t("school." + name + "." + std::string(value))});
    out.value = text_of(stored);
    out.text = out.value;
    out.state = choice_state;
  } else if (spec.kind == schema::CONFIG_DATE) {
    out.text = text_of(stored);
    out.value = out.text;
    out.state = choice_state;
  } else if (key == "institution_type") {
    // A known kind shows its translated choice text, while the other kind shows the user's own
    // words. The text on screen can therefore differ from the stored one, which is why
    // plan_commit() compares with the loaded text first.
    const auto institution = countries::institution_of(stored_text(stored));
    out.text = institution.kind == countries::OTHER ? institution.custom : t("institution." + institution.kind + ".choice");
    for (const auto kind : countries::INSTITUTIONS) out.values.push_back(t("institution." + std::string(kind) + ".choice"));
    out.values.push_back(t("institution." + std::string(countries::OTHER) + ".choice"));
    out.state = typing_state;
  } else if (key.starts_with("level_")) {
    out.text = text_of(stored);
    // An empty level shows the catalogue's name as if it were typed. parsed() maps that same name
    // back to no value, so showing it does not store it.
    if (out.text.empty()) out.text = core::i18n::catalog_text(level_key(key));
    out.state = typing_state;
  } else {
    out.text = text_of(stored);
    if (key == "shift") {
      // No shift shows as no sector does: the dash, also the list's first choice.
      out.values.push_back(t("format.empty"));
      for (const auto shift : SHIFTS) out.values.push_back(t("school.shift." + std::string(shift)));
      if (out.text.empty()) out.text = t("format.empty");
    }
    out.state = typing_state;
  }
  // For everything but a choice the value is the text shown; a choice has already set its value to
  // a stored code, with the translated captions in its options.
  if (out.kind != FieldKind::CHOICE) out.value = out.text;
  return out;
}

std::string blocked_reason(const core::project::Project& project) {
  // The order matters: the result is dereferenced right after this test, which relies on an open
  // project having one. The missing sheet is reported before a running solver, since the end of a
  // run would not bring the sheet back.
  if (!project.is_open()) return t("app.needs_file");
  const auto* result = project.result();
  const auto* sheet = result->source.sheets.find(std::string(core::catalog_edits::CONFIG));
  // Edits are written as key and value pairs, so a sheet without either column blocks the form
  // just as a missing sheet does.
  if (sheet == nullptr || !sheet->columns.contains("key") || !sheet->columns.contains("value"))
    return t("catalog.blocked_no_sheet");
  if (project.solving()) return t("export_view.blocked_solving");
  return {};
}

std::string days_text(const core::FieldValue& stored) {
  const auto* days = std::get_if<std::vector<std::string>>(&stored);
  if (days == nullptr) return {};
  std::string out;
  const std::string separator = t("assign.separator");
  // Looping over the week instead of the stored list gives the days in week order, shows a
  // repeated day once and leaves out names that are not days.
  for (const auto day : core::DAYS) {
    bool found = false;
    for (const auto& d : *days) found = found || d == day;
    if (!found) continue;
    if (!out.empty()) out += separator;
    out += t("day_header." + std::string(day));
  }
  return out;
}

FormDisplay present(const core::project::Project& project) {
  FormDisplay out;
  out.blocked = blocked_reason(project);
  // The same reason that is shown to the user also decides the state of the fields, so a blocked
  // form cannot show enabled ones.
  const bool editable = out.blocked.empty();
  const core::SchoolData* data = project.data();
  for (const auto key : field_keys()) out.fields.push_back(display(key, data, editable));
  out.days_text = days_text(value_of(data, "school_days"));
  // Needs only an open project, so the link stays available while a solver run or a missing sheet
  // blocks the fields.
  out.days_link = project.is_open();
  out.letterhead = data != nullptr && !data->sections.empty();
  return out;
}

// ---- edits -------------------------------------------------------------------------------------

namespace {

// The UTF-16 length of a text beyond what a cell holds, or 0.
std::size_t beyond_cell(std::string_view stripped) {
  // Counts UTF-16 units, not characters: an emoji outside the basic plane takes two. The whole
  // count is returned, not the excess, because the message quotes it beside the maximum.
  const std::size_t units = core::text::utf16_length(stripped);
  return units > core::catalog_rules::CELL_LIMIT ? units : 0;
}

}  // namespace

std::string check(std::string_view key, std::string_view text) {
  // The rules judge the text in the form parsed() would store, on one line and without outer
  // blanks, so a field holding only blanks counts as empty.
  const std::string stripped = core::text::strip(core::text::one_line(text));
  const auto& spec = schema::config_key(key);
  if (stripped.empty() && spec.required) return t("catalog.rule.required");
  if (const std::size_t units = beyond_cell(stripped))
    return t(core::catalog_rules::CELL_LIMIT_RULE, {{"maximum", static_cast<std::int64_t>(core::catalog_rules::CELL_LIMIT)},
                                                    {"count", static_cast<std::int64_t>(units)}});
  // An empty date passes here; whether it may be empty was settled by the required rule above.
  if (!stripped.empty() && spec.kind == schema::CONFIG_DATE &&
      core::excel_values::parse_date(core::excel_values::Raw{stripped}).problem)
    return t("school.rule.date");
  return {};
}

core::FieldValue parsed(std::string_view key, std::string_view text, const std::optional<std::string>& choice,
                        std::string_view workbook_language) {
  const auto& spec = schema::config_key(key);
  // Every field of the form is one line: a pasted tab or line break is a blank.
  const std::string stripped = core::text::strip(core::text::one_line(text));
  // Typed words and picked choice texts take the same way: institution_of() recognises the kind,
  // and the text to store is then made in the workbook's language, not the interface's.
  if (key == "institution_type") {
    if (stripped.empty()) return {};
    const auto institution = countries::institution_of(stripped);
    return countries::institution_text(institution.kind, institution.custom, workbook_language);
  }
  if (spec.kind == schema::CONFIG_ENUM) {
    if (!choice || choice->empty()) return {};
    return *choice;
  }
  // The dash is what display() shows for no shift, so it goes back as no value instead of being
  // stored as a word.
  if (stripped.empty() || (key == "shift" && stripped == t("format.empty"))) return {};
  // Takes the parsed value without looking at the problem; plan_commit() has already turned away a
  // text that does not parse.
  if (spec.kind == schema::CONFIG_DATE) return core::excel_values::parse_date(core::excel_values::Raw{stripped}).value;
  // Typing exactly the catalogue's name clears the level's own name, so the field goes on
  // following the catalogue.
  if (key.starts_with("level_") && stripped == core::i18n::catalog_text(level_key(key))) return {};
  return stripped;
}

namespace {

// An empty or false value as none.
core::FieldValue normalised(const core::FieldValue& value) {
  // Empty text, an empty list, false and 0 all become no value, so clearing a field whose cell
  // holds an empty text is not a change. The same holds for stored 0 against nothing.
  if (const auto* text = std::get_if<std::string>(&value); text && text->empty()) return {};
  if (const auto* list = std::get_if<std::vector<std::string>>(&value); list && list->empty()) return {};
  if (const auto* flag = std::get_if<bool>(&value); flag && !*flag) return {};
  if (const auto* number = std::get_if<std::int64_t>(&value); number && *number == 0) return {};
  return value;
}

}  // namespace

bool changes(const core::FieldValue& value, const core::FieldValue& stored) {
  return normalised(value) != normalised(stored);
}

CommitPlan plan_commit(std::string_view key, std::string_view text, const std::optional<std::string>& loaded,
                       const std::optional<std::string>& choice, const core::SchoolData* data,
                       std::string_view workbook_language) {
  CommitPlan plan;
  const bool typed = field_kind(key) != FieldKind::CHOICE;
  if (typed) {
    // The rules run before the comparison with the loaded text, so even an untouched text that
    // breaks one comes back as a problem.
    plan.problem = check(key, text);
    if (!plan.problem.empty()) {
      // Only a text too long for a cell asks for a restore; a missing required value or a bad date
      // leaves this false.
      plan.restore = beyond_cell(core::text::strip(core::text::one_line(text))) != 0;
      return plan;
    }
    // What the program put there is no edit of the user's: the catalogue's level name shown for
    // an empty one, the kind's choice text shown for a stored word, a field the program emptied.
    if (loaded && *loaded == text) return plan;
  }
  plan.value = parsed(key, text, choice, workbook_language);
  // A write is planned only when the value differs from the stored one, so typing the same value
  // again makes no edit.
  plan.write = changes(plan.value, value_of(data, key));
  return plan;
}

// ---- dates -------------------------------------------------------------------------------------

std::vector<int> years(int current_year, std::string_view school_year, std::optional<int> stored_year) {
  // The school year moves the range only when its first four characters are all digits and lie
  // near the current year; otherwise the current year stands alone.
  int start = current_year;
  const std::u32string head = core::text::decode(core::text::left(school_year, 4));
  if (!head.empty()) {
    bool digits = true;
    int number = 0;
    for (const char32_t c : head) {
      digits = digits && core::text::is_decimal_digit(c);
      if (digits) number = number * 10 + core::text::digit_value(c);
    }
    if (digits && std::abs(number - current_year) <= MAX_YEAR_DISTANCE) start = number;
  }
  std::set<int> out;
  // With 2024 as the current year and "2025-2026" as the school year, start is 2025 and the list
  // runs from 2023 to 2027. Without a usable school year it would end at 2026.
  for (int y = std::min(current_year, start) - 1; y <= std::max(current_year, start) + 2; ++y)
    if (y >= 1 && y <= 9999) out.insert(y);
  // A stored year outside the range is still offered, so the date field can show the date it
  // holds. The set keeps the years sorted and free of duplicates.
  if (stored_year && *stored_year >= 1 && *stored_year <= 9999) out.insert(*stored_year);
  return {out.begin(), out.end()};
}

DateChoice choose_date(std::optional<int> day, std::optional<int> month, std::optional<int> year) {
  DateChoice out;
  // No part given means an empty date and is accepted with the default result; one or two parts
  // are incomplete and only bring up a hint.
  const int given = (day ? 1 : 0) + (month ? 1 : 0) + (year ? 1 : 0);
  if (given == 0) return out;
  if (given < 3) {
    out.kind = DateChoice::INCOMPLETE;
    out.hint = t("school.rule.date_incomplete");
    return out;
  }
  const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // The plain numbers are tested as well because chrono keeps the day and month in narrow storage,
  // where a large number could wrap to a valid one. ok() then catches days the month lacks, such
  // as 31 April or 29 February outside a leap year.
  if (*year < 1 || *year > 9999 || *month < 1 || *month > 12 || *day < 1 || *day > 31 || !date.ok()) {
    out.kind = DateChoice::IMPOSSIBLE;
    out.hint = t("school.rule.date_impossible",
                 {{"day", static_cast<std::int64_t>(*day)}, {"month", t("month." + std::to_string(*month))}});
    return out;
  }
  out.kind = DateChoice::DATE;
  out.iso = core::Date{*year, *month, *day}.iso();
  return out;
}

widgets::ChoiceOptions day_options() {
  // The first item has an empty value, which lets a part be unset again; the month and year lists
  // start the same way.
  widgets::ChoiceOptions out{{"", t("format.empty")}};
  for (int d = 1; d <= 31; ++d) out.push_back({std::to_string(d), std::to_string(d)});
  return out;
}

widgets::ChoiceOptions month_options() {
  widgets::ChoiceOptions out{{"", t("format.empty")}};
  for (int m = 1; m <= 12; ++m) out.push_back({std::to_string(m), t("month." + std::to_string(m))});
  return out;
}

widgets::ChoiceOptions year_options(const std::vector<int>& offered) {
  widgets::ChoiceOptions out{{"", t("format.empty")}};
  for (const int y : offered) out.push_back({std::to_string(y), std::to_string(y)});
  return out;
}

// ---- address -----------------------------------------------------------------------------------

AddressLayout address_layout(const core::SchoolConfig* config, std::string_view language) {
  AddressLayout out;
  // Without a config the default layout is returned.
  if (config == nullptr) return out;
  const countries::CountryConfig country(*config);
  out.captions = countries::division_labels(country, language);
  out.code_caption = countries::code_label(country, language);
  // Only the custom country shows the link to edit the labels.
  out.show_link = countries::country_of(country.country) == countries::CUSTOM;
  return out;
}

std::array<std::string, 4> current_labels(const core::SchoolConfig& config) {
  // The order must match KEYS in label_edits(), which pairs labels and keys by position.
  return {config.division_1_label, config.division_2_label, config.division_3_label, config.code_label};
}

std::vector<core::workbook_fixes::RawEdit> label_edits(const core::excel_io::LoadResult& result,
                                                       const std::vector<std::string>& answer,
                                                       const core::excel_aliases::ExcelAliases& aliases) {
  static constexpr std::array<std::string_view, 4> KEYS{countries::LABEL_KEYS[0], countries::LABEL_KEYS[1],
                                                        countries::LABEL_KEYS[2], "code_label"};
  const auto stored = current_labels(result.data.config);
  std::vector<core::workbook_fixes::RawEdit> edits;
  std::int64_t offset = 0;
  // A shorter answer leaves the remaining labels as they are, and extra entries are ignored.
  const std::size_t pairs = std::min(KEYS.size(), answer.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    if (answer[i] == stored[i]) continue;
    // A label emptied by the user is written as no value, not as an empty text.
    const core::FieldValue value = answer[i].empty() ? core::FieldValue{} : core::FieldValue{answer[i]};
    auto more = core::catalog_edits::set_config(result, KEYS[i], value, aliases, offset);
    edits.insert(edits.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    // Counts the keys planned so far that have no row yet, so each further new key gets its own
    // offset. If the first and third labels change and neither has a row, they are planned with
    // offsets 0 and 1.
    if (!result.source.config.rows.contains(std::string(KEYS[i]))) ++offset;
  }
  return edits;
}

// ---- logo --------------------------------------------------------------------------------------

std::optional<std::filesystem::path> legacy_logo(const core::SchoolConfig& config,
                                                 const std::filesystem::path& workbook_path) {
  if (!config.logo_path || config.logo_path->empty()) return std::nullopt;
  std::filesystem::path path(*config.logo_path);
  // A relative path is resolved from the workbook's folder, not the working directory: "logo.png"
  // is looked for beside the workbook.
  if (path.is_relative()) path = workbook_path.parent_path() / path;
  std::error_code error;
  // The overload with an error code keeps an unreadable path from throwing; it counts as no logo,
  // like a folder or a missing file.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path;
}

LogoBlock logo_block(std::string_view source, bool editable) {
  const std::string follows = editable ? "normal" : "disabled";
  LogoBlock out;
  // A source other than "embedded" or "file" gets the note for none.
  out.note_key = "school.logo.note_" + std::string(source == "embedded" ? "embedded" : source == "file" ? "file" : "none");
  out.choose_state = follows;
  // Only an embedded picture can be removed here; a picture that is just a file gets the embed
  // button instead.
  out.remove_state = source == "embedded" ? follows : "disabled";
  out.embed_shown = source == "file";
  out.embed_state = follows;
  return out;
}

std::pair<int, int> fit_preview(int width, int height, int box_width, int box_height) {
  // A picture that already fits keeps its size; it is never enlarged.
  if (width <= box_width && height <= box_height) return {width, height};
  // The limiting side takes the box's size; the other the nearer whole number to its exact share.
  const auto share = [](std::int64_t side, std::int64_t box, std::int64_t other, int limit) {
    // For 300 by 200 in a box of 100 by 100 the height's share is 20000 / 300, between 66 and 67;
    // the remainders 200 and 100 pick 67. A tie goes to the lower number. Whole numbers avoid
    // floating-point rounding.
    const std::int64_t num = side * box;
    const std::int64_t low = num / other;
    const std::int64_t high = low + (num % other ? 1 : 0);
    const std::int64_t nearer = num - low * other <= high * other - num ? low : high;
    // Keeps a very thin picture visible: 1000 by 1 in that box would round to a height of 0 and
    // gets 1.
    return static_cast<int>(std::clamp<std::int64_t>(nearer, 1, limit));
  };
  // Compares the proportions by cross-multiplying in 64 bits, so nothing is divided and large
  // pictures do not overflow an int. A picture relatively wider than the box, or of equal shape,
  // is limited by its width.
  if (static_cast<std::int64_t>(width) * box_height >= static_cast<std::int64_t>(height) * box_width)
    return {box_width, share(height, box_width, width, box_height)};
  return {share(width, box_height, height, box_width), box_height};
}

}  // namespace ui::views::school
