/*
 * Turns pasted class rows into checked rows, and the accepted ones into workbook edits. The check
 * resolves written grades, subjects, teachers and rooms to ids of the open project and leaves its
 * result in the fields of the rows; the edit step reads those fields back, so it needs a check
 * made against the same project. Words for the form of a class and for "any teacher" are matched
 * in every available language, not just the user's. An example workbook with a heading and one
 * sample row can be written too.
 */
#include "core/catalog/bulk_plan.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <set>

#include "core/base/text.hpp"
#include "core/base/write_errors.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"
#include "core/school/slots.hpp"
#include "core/workbook/xlsx_writer.hpp"

namespace core::bulk_plan {

namespace {

using bulk::fold;

// Unused places in the array hold empty strings, which the search has to skip.
struct FormWords {
  std::string_view form;
  std::array<std::string_view, 6> words;
};

// Built-in words of every form, in the order that settles a word shared by two forms.
constexpr std::array<FormWords, 3> FORM_WORDS{{
    {class_plan::SINGLES, {"singles", "single", "sueltos", "sueltas", "suelto", "s"}},
    {class_plan::DOUBLES, {"doubles", "double", "dobles", "doble", "d", ""}},
    {class_plan::MIXED, {"mixed", "mixto", "mixta", "m", "", ""}},
}};

// The periods as written: an optional sign and decimal digits of any script. None for anything
// else; a value too large for 64 bits reads as the largest one (refused by the limit anyway).
std::optional<std::int64_t> whole_number(std::string_view written) {
  // Decoding first makes a digit of any script one element, so the sign and digits can be walked
  // by index.
  const std::u32string text = text::decode(written);
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == U'+' || text[at] == U'-')) negative = text[at++] == U'-';
  // An empty text or a lone sign is no number.
  if (at == text.size()) return std::nullopt;
  std::int64_t value = 0;
  // The largest value that can still take one more digit without overflow: CAP * 10 + 9 fits into
  // 64 bits.
  constexpr std::int64_t CAP = (std::numeric_limits<std::int64_t>::max() - 9) / 10;
  for (; at < text.size(); ++at) {
    if (!text::is_decimal_digit(text[at])) return std::nullopt;
    // Past CAP further digits are still checked but no longer added, so a very long number stays
    // huge instead of wrapping round to a small, acceptable one.
    if (value <= CAP) value = value * 10 + text::digit_value(text[at]);
  }
  return negative ? -value : value;
}

// A column that was not pasted and a blank cell both read as the empty text, so the caller needs
// no separate case for a missing column.
std::string text_of(const OrderedMap<std::string, std::string>& values, std::string_view key) {
  const std::string* v = values.find(std::string(key));
  return v ? *v : std::string();
}

}  // namespace

// Compares folded forms, so "D." becomes "d" and gives doubles. None means that something was
// written but no form is known by it, which the check reports as an error.
std::optional<std::string_view> form_of(std::string_view text) {
  // Nothing written, or only a dash or the like: the default form.
  const std::u32string points = text::decode(text);
  if (std::none_of(points.begin(), points.end(), [](char32_t c) { return text::is_alnum(c); }))
    return class_plan::SINGLES;
  const std::string folded = fold(text);
  const auto languages = i18n::available_languages();
  // Both the built-in words and the translations of one form are tried before the next form, so a
  // word that two forms share goes to the earlier entry of FORM_WORDS.
  for (const auto& entry : FORM_WORDS) {
    for (const auto word : entry.words)
      if (!word.empty() && fold(word) == folded) return entry.form;
    const std::string key = "classes.form_" + std::string(entry.form);
    for (const auto& [language, name] : languages)
      if (fold(i18n::translate(language, key)) == folded) return entry.form;
  }
  return std::nullopt;
}

// A blank text is not "any teacher": the check keeps a blank cell as an empty teacher id, which is
// a different value from ANY_TEACHER.
bool is_any_teacher(std::string_view text) {
  const std::string folded = fold(text);
  if (folded.empty()) return false;
  for (const auto& [language, name] : i18n::available_languages())
    if (fold(i18n::translate(language, "classes.any_teacher")) == folded) return true;
  return false;
}

// Maps the folded spellings of a section to its id. The first entry for a spelling stays, so where
// two sections share one, the section earlier in the project's list gets it, even if it is the
// later one's id.
std::unordered_map<std::string, std::string> grades_by_name(const SchoolData& data) {
  std::unordered_map<std::string, std::string> out;
  for (const auto& section : data.sections) {
    const std::string joined = section->grade_name + " " + section->section;
    std::string bare;
    for (const char c : joined)
      if (c != ' ') bare += c;
    for (const std::string& text : {section->id, section->short_name, short_names::label(*section), joined, bare})
      if (std::string folded = fold(text); !folded.empty()) out.emplace(std::move(folded), section->id);
  }
  return out;
}

// The most periods a class may have: 5 days with 7 teaching periods allow 35. Without days or
// teaching periods the product is 0 and would refuse every row, so MAX_PERIODS applies instead.
std::int64_t period_limit(const SchoolData& data) {
  const slots::SlotIndex index(data);
  const auto slots = static_cast<std::int64_t>(index.days().size() * index.teaching_periods().size());
  return slots > 0 ? slots : MAX_PERIODS;
}

// Judges the rows in paste order, since a later row can repeat an earlier one. Rows that fail stay
// in the result with status and reason, so the user sees every checked row.
Check check(const LoadResult& result, const Rows& rows, const std::vector<std::optional<std::string>>& columns,
            bool header, std::size_t most) {
  const SchoolData& data = result.data;
  // The header is skipped only if there is a row at all; otherwise the subtraction below would
  // wrap. With a header, 501 rows and a `most` of 500, 500 data rows are available, all are
  // checked and nothing is truncated.
  const std::size_t first = header && !rows.empty() ? 1 : 0;
  const std::size_t available = rows.size() - first;
  Check found;
  found.truncated = available > most;
  const std::size_t last = first + std::min(available, most);

  const auto grades = grades_by_name(data);
  const auto subjects = bulk::named(data.subjects);
  const auto teachers = bulk::named(data.teachers);
  const auto rooms = bulk::named(data.rooms);
  std::unordered_map<std::string, std::string> names;
  for (const auto& subject : data.subjects) names.emplace(subject->id, subject->name);
  std::set<std::pair<std::string, std::string>> existing;
  for (const auto& item : class_plan::classes(data)) existing.emplace(item.section_id, item.subject_id);
  std::map<std::pair<std::string, std::string>, std::int64_t> seen;
  std::set<std::pair<std::string, std::string>> granted;
  const std::int64_t limit = period_limit(data);

  for (std::size_t at = first; at < last; ++at) {
    const auto& cells = rows[at];
    bulk::Row row;
    row.number = static_cast<std::int64_t>(at - first + 1);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (!columns[c] || columns[c]->empty()) continue;
      // A row shorter than the widest one gets empty cells. If two pasted columns have the same
      // key, the right-hand one wins.
      row.cells.insert_or_assign(*columns[c], c < cells.size() ? cells[c] : std::string());
    }
    OrderedMap<std::string, std::string> values;
    for (const auto& [key, cell] : row.cells) values.insert_or_assign(key, text::strip(cell));
    const auto fail = [&row](std::string_view status, std::string key, Params params) {
      row.status = std::string(status);
      row.reason = {std::move(key), std::move(params)};
    };
    // Stops at the first failure, so a row has one reason; a row that reaches the end keeps its
    // initial status NEW. Repetition is tested before the periods and the form, so a repeated
    // class is reported as such even if its other cells are wrong.
    const auto judge = [&]() {
      for (const auto key : bulk::required(PLAN))
        if (text_of(values, key).empty()) return fail(bulk::ERROR, "bulk.reason.required", {{"column", key}});
      const std::string grade = text_of(values, GRADE);
      const std::string* section = bulk::lookup(grades, grade);
      if (!section) return fail(bulk::ERROR, "bulk.reason.no_grade", {{"value", grade}});
      const std::string subject_text = text_of(values, SUBJECT);
      const std::string* subject = bulk::lookup(subjects, subject_text);
      if (!subject) return fail(bulk::ERROR, "bulk.reason.no_subject", {{"value", subject_text}});
      const std::pair<std::string, std::string> pair{*section, *subject};
      if (existing.count(pair) != 0) return fail(bulk::REPEATED, "bulk.reason.class_exists", {});
      if (const auto earlier = seen.find(pair); earlier != seen.end())
        return fail(bulk::REPEATED, "bulk.reason.repeated", {{"row", earlier->second}});
      const std::string periods_text = text_of(values, PERIODS);
      // Text that is no number becomes 0 and fails the same range test as a number out of range.
      const std::int64_t periods = whole_number(periods_text).value_or(0);
      if (periods < 1 || periods > limit)
        return fail(bulk::ERROR, "bulk.reason.periods", {{"value", periods_text}});
      const std::string form_text = text_of(values, FORM);
      const auto form = form_of(form_text);
      if (!form) return fail(bulk::ERROR, "bulk.reason.form", {{"value", form_text}});
      // The number of double periods: 5 periods give 0 for singles, 2 for doubles (integer
      // division) and 1 for mixed. Whether that split is allowed is left to valid_shape.
      const std::int64_t doubles = *form == class_plan::SINGLES ? 0 : *form == class_plan::DOUBLES ? periods / 2 : 1;
      if (!class_plan::valid_shape(nullptr, periods, doubles))
        return fail(bulk::ERROR, "bulk.reason.form_periods", {{"count", periods}});
      std::string teacher_id;
      const std::string teacher_text = text_of(values, TEACHER);
      // Tested before the teachers' names, so a teacher whose name reads like "any teacher" is not
      // found by that name.
      if (!teacher_text.empty() && is_any_teacher(teacher_text)) {
        teacher_id = std::string(ANY_TEACHER);
      } else if (!teacher_text.empty()) {
        const std::string* teacher = bulk::lookup(teachers, teacher_text);
        if (!teacher) return fail(bulk::ERROR, "bulk.reason.no_teacher", {{"value", teacher_text}});
        teacher_id = *teacher;
        // The set keeps the warning to one per teacher and subject, however many rows pair them.
        // The pair is recorded only if the teacher lacks the subject.
        if (class_plan::lacks(data, teacher_id, pair.second) && granted.emplace(teacher_id, pair.second).second)
          row.warnings.push_back({"bulk.warning.granted", {{"subject", names[pair.second]}}});
      }
      FieldValue room_id;
      const std::string room_text = text_of(values, ROOM);
      if (!room_text.empty()) {
        const std::string* room = bulk::lookup(rooms, room_text);
        if (!room) return fail(bulk::ERROR, "bulk.reason.no_room", {{"value", room_text}});
        room_id = *room;
      }
      row.fields.insert_or_assign("section_id", pair.first);
      row.fields.insert_or_assign("subject_id", pair.second);
      row.fields.insert_or_assign("periods", periods);
      row.fields.insert_or_assign("doubles", doubles);
      row.fields.insert_or_assign("teacher_id", teacher_id);
      row.fields.insert_or_assign("room_id", room_id);
      // Reached only by accepted rows. If row 3 fails on its periods, the same class in row 5 is
      // still new, and row 7 is then reported as repeating row 5.
      seen.emplace(pair, row.number);
    };
    judge();
    found.rows.push_back(std::move(row));
  }
  return found;
}

// Passes the NEW rows to one shared writer and collects its change once at the end. The returned
// section ids are distinct, in order of first appearance; `granted` may be null, and is appended
// to, not cleared.
std::pair<std::vector<RawEdit>, std::vector<std::string>> edits(const LoadResult& result, const Check& found,
                                                                const ExcelAliases& aliases,
                                                                std::vector<std::pair<std::string, std::string>>* granted) {
  class_plan::Writer writer(result, aliases);
  std::vector<std::string> sections;
  const auto text = [](const FieldValue* value) {
    const auto* s = value ? std::get_if<std::string>(value) : nullptr;
    return s ? *s : std::string();
  };
  const auto number = [](const FieldValue* value) {
    const auto* n = value ? std::get_if<std::int64_t>(value) : nullptr;
    return n ? *n : std::int64_t{0};
  };
  for (const auto& row : found.rows) {
    if (row.status != bulk::NEW) continue;
    const std::string section_id = text(row.fields.find("section_id"));
    const FieldValue* room = row.fields.find("room_id");
    // The room field holds a string only if the row named a room; anything else is passed on as no
    // room.
    const std::optional<std::string> room_id =
        room && std::holds_alternative<std::string>(*room) ? std::optional<std::string>(std::get<std::string>(*room))
                                                          : std::nullopt;
    class_plan::add(result, aliases, section_id, text(row.fields.find("subject_id")), number(row.fields.find("periods")),
                    number(row.fields.find("doubles")), text(row.fields.find("teacher_id")), room_id, &writer);
    if (std::find(sections.begin(), sections.end(), section_id) == sections.end()) sections.push_back(section_id);
  }
  auto change = writer.change();
  if (granted && change) granted->insert(granted->end(), change->granted.begin(), change->granted.end());
  return {change ? std::move(change->edits) : std::vector<RawEdit>{}, std::move(sections)};
}

// The column keys are part of the message keys, so a column added to the plan needs both a
// "catalog.field." and a "bulk.example." text.
std::vector<std::vector<std::string>> example_rows(std::string_view language) {
  std::vector<std::string> heading;
  std::vector<std::string> example;
  for (const auto column : bulk::columns(PLAN)) {
    heading.push_back(i18n::translate(language, "catalog.field." + std::string(column)));
    example.push_back(i18n::translate(language, "bulk.example." + std::string(column)));
  }
  return {heading, example};
}

// All cells are written as text, the periods included. System errors, file system errors among
// them, are reported as write errors for the target; other exceptions pass through unchanged.
void write_example(const std::filesystem::path& target, std::string_view language) {
  try {
    xlsx_writer::Book book(target);
    xlsx_writer::Sheet& sheet = book.add_sheet(EXAMPLE_SHEET);
    const auto rows = example_rows(language);
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c)
        sheet.write_text(static_cast<std::uint32_t>(r), static_cast<std::uint16_t>(c), rows[r][c]);
    book.save();
  } catch (const std::system_error&) {
    write_errors::rethrow_as_write_error(target);
  }
}

}  // namespace core::bulk_plan
