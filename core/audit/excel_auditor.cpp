/*
 * Audits a workbook and the school read from it, and returns the findings sorted for display.
 * audit() builds an Auditor, whose run() calls the checks in turn; they pass their findings to
 * add(), which bounds how many of one code are kept per sheet and fills in display names. Checks
 * on rows work without school data, while those on records return early when it is null. The
 * checks share the finding list, the tallies and a few lookups filled on first use. Some steps
 * depend on structural errors found earlier, so the order of the calls matters.
 */
#include "core/audit/excel_auditor.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <tuple>
#include <unordered_set>

#include "core/audit/audit_feasibility.hpp"
#include "core/base/numbers.hpp"
#include "core/base/similarity.hpp"
#include "core/base/slot_mask.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/capabilities.hpp"
#include "core/school/school_blocks.hpp"
#include "core/school/short_names.hpp"
#include "core/school/slots.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/problem.hpp"
#include "core/workbook/excel_values.hpp"
#include "core/xlsx/workbook.hpp"

namespace core::excel_auditor {

namespace {

namespace schema = excel_schema;
using audit_types::ERROR;
using audit_types::FIX_ACCEPT;
using audit_types::FIX_ADD_COLUMN;
using audit_types::FIX_CHOOSE;
using audit_types::FIX_CREATE_SHEET;
using audit_types::FIX_EDIT;
using audit_types::FIX_SPLIT_ROWS;
using audit_types::FIX_SUGGEST;
using audit_types::INFO;
using audit_types::WARNING;
using Table = Vocabulary::Table;

// Suggested keys for a repeated key: the key, "_" and n for n from 2 to this bound.
constexpr int MAX_SUGGESTION = 9999;

// The fallback behind key_vocabulary(). Findings then name sheets, columns and options by their
// internal keys, and since aliases() is empty, the "accepted" text of a missing sheet or column is
// empty too. It holds no state, so one shared instance is enough.
class KeyVocabulary final : public Vocabulary {
 public:
  std::string alias(Table, std::string_view, std::string_view key, std::string_view) const override {
    return std::string(key);
  }
  std::map<std::string, std::string> aliases(Table, std::string_view, std::string_view) const override { return {}; }
};

// Turns a value as read into the form a finding carries. An empty cell becomes null, not an empty
// text, and a date becomes its ISO text. A list of texts takes the last branch and arrives as an
// array.
Value to_value(const FieldValue& v) {
  return std::visit(
      [](const auto& x) -> Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return nullptr;
        else if constexpr (std::is_same_v<T, Date>)
          return x.iso();
        else
          return x;
      },
      v);
}

// The result is a copy; callers that bind it to a const reference keep that copy alive as long as
// the reference. An absent column and one stored as empty give the same empty value, which
// is_empty_value() accepts.
FieldValue value_in(const SourceRow& row, std::string_view column) {
  return row.values.find(column).value_or(FieldValue{});
}

// Of a row's cells or of the settings' cells (the settings' taken as they are: no converted copy).
xlsx::Value raw_in(const CellMap<xlsx::Value>& raw, std::string_view column) {
  return raw.find(column).value_or(xlsx::Value{});
}
const xlsx::Value& raw_in(const OrderedMap<std::string, xlsx::Value>& raw, std::string_view column) {
  // One shared empty value stands for a missing key, so a reference can be returned in both cases.
  // A reference to a value that was found points into the map and is good only while that entry
  // stays there.
  static const xlsx::Value absent{};
  const xlsx::Value* v = raw.find(std::string(column));
  return v ? *v : absent;
}

// A stored cell value as a finding carries it: texts, numbers and flags as they are, dates, times,
// durations and error values as their text.
Value stored_value(const xlsx::Value& raw) {
  // Numbers and flags keep their type: a cell holding 7 arrives as the number 7, not as the text
  // "7". The last branch needs the whole variant for text_form(), which is why raw is captured
  // beside x.
  return std::visit(
      [&raw](const auto& x) -> Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return nullptr;
        else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::int64_t> ||
                           std::is_same_v<T, double> || std::is_same_v<T, bool>)
          return x;
        else
          return excel_values::text_form(raw);
      },
      raw);
}

// The identifiers of a sheet's data rows, each once, in order of first appearance.
std::vector<std::string> unique_keys(const std::vector<std::pair<const SourceRow*, std::string>>& ids) {
  // The set only answers whether a key was seen; the order comes from the vector. For A, B, A the
  // result is A, B, so a repeated id is offered once in a list of choices.
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const auto& [row, key] : ids)
    if (seen.insert(key).second) out.push_back(key);
  return out;
}

// The options without the one that caused the finding, the first MAX_OPTIONS of them.
std::vector<std::string> options_without(const std::vector<std::string>& options, std::string_view culprit) {
  // The culprit does not use up a place: the bound is compared with the options already taken, so
  // the list is full whenever enough others exist. Duplicates are not removed here; the callers
  // pass lists made by unique_keys().
  std::vector<std::string> out;
  for (const auto& option : options) {
    if (out.size() == MAX_OPTIONS) break;
    if (option != culprit) out.push_back(option);
  }
  return out;
}

// Separators go between items only: an empty list gives an empty text, and a single item comes
// back bare.
std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

// Ends the recursion of the template below once no name and value are left. It stands before the
// template so that the last call there finds it.
void put(Value::object_t&) {}

// Takes one name with its value and hands on the rest, so an odd number of arguments does not
// compile: a lone name matches no overload. Each name should be given once, because emplace() does
// not replace an entry that exists.
template <class V, class... Rest>
void put(Value::object_t& object, std::string_view name, V&& value, Rest&&... rest) {
  object.emplace(std::string(name), Value(std::forward<V>(value)));
  put(object, std::forward<Rest>(rest)...);
}

// A finding's parameters from names and values in turn, the object `Value{{name, value}, ...}`
// gives, made in place with room for the names `add` and the value checks put after them.
template <class... Items>
Value params_of(Items&&... items) {
  // Two items make one entry, hence the division by two. A call with one name and one value
  // therefore reserves 1 + 3 = 4 places, and the names added later by add() need not move the
  // entries already there.
  Value out = Value::object();
  out.get_ref<Value::object_t&>().reserve(sizeof...(Items) / 2 + 3);
  put(out.get_ref<Value::object_t&>(), std::forward<Items>(items)...);
  return out;
}

// Sets only the code, severity and message key; the check fills in the rest. A finding left
// without a sheet concerns the workbook as a whole: add() gives it no display names, and
// sheet_rank() places it before those of the sheets.
AuditIssue finding(std::string_view code, std::string_view severity, std::string key) {
  return AuditIssue{std::string(code), std::string(severity), std::move(key)};
}

}  // namespace

// ---- constants and shared helpers ----------------------------------------------------------------

bool is_structural(std::string_view code) {
  return std::find(STRUCTURAL_CODES.begin(), STRUCTURAL_CODES.end(), code) != STRUCTURAL_CODES.end();
}

// Looks only at the findings collected so far, so the answer depends on when it is asked. Findings
// dropped past the bound make no difference, because the first ones of the same code are in the
// list.
bool has_structural(const std::vector<AuditIssue>& issues) {
  return std::any_of(issues.begin(), issues.end(), [](const AuditIssue& i) { return is_structural(i.code); });
}

// The rank is the sheet's position in the schema. A finding without a sheet and a sheet key the
// schema does not list both give -1, and so sort before rank 0 within the same severity.
int sheet_rank(const std::optional<std::string>& sheet) {
  if (!sheet) return -1;
  for (std::size_t i = 0; i < schema::SHEETS.size(); ++i)
    if (schema::SHEETS[i].key == *sheet) return static_cast<int>(i);
  return -1;
}

// These are message keys, not finished texts; invalid_value() puts one into the finding's
// parameters. A column type without a case of its own is described as text.
std::string_view expected_key(schema::ColumnType type) {
  switch (type) {
    case schema::ColumnType::INTEGER: return "audit.expected.integer";
    case schema::ColumnType::TIME: return "audit.expected.time";
    case schema::ColumnType::HEX: return "audit.expected.hex";
    case schema::ColumnType::BOOLEAN: return "audit.expected.boolean";
    default: return "audit.expected.text";
  }
}

namespace {

// The candidates each once, in order of first appearance, with their case-folded code points.
std::pair<std::vector<std::string>, std::vector<std::u32string>> choices_of(const std::vector<std::string>& candidates) {
  // The two vectors run in parallel: the folded form at an index belongs to the text at that
  // index, and ranked() relies on it. Preparing the pair once lets check_reference() rank many
  // wrong references against it. The views in seen point into candidates, which must not change
  // during the loop.
  std::pair<std::vector<std::string>, std::vector<std::u32string>> out;
  std::unordered_set<std::string_view> seen;
  for (const auto& c : candidates)
    if (seen.insert(c).second) {
      out.first.push_back(c);
      out.second.push_back(text::decode(text::casefold(c)));
    }
  return out;
}

// rank_candidates over candidates made by choices_of.
std::vector<std::string> ranked(std::string_view value,
                                const std::pair<std::vector<std::string>, std::vector<std::u32string>>& choices) {
  // The written value is folded in the same way as the choices, so case does not influence the
  // similarity. Scores are paired with indexes, and the result gives the choices back in their
  // original spelling.
  const std::u32string folded = text::decode(text::casefold(value));
  const std::vector<std::string>& texts = choices.first;
  const std::vector<std::u32string>& points = choices.second;
  std::vector<std::pair<double, std::size_t>> order;
  order.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) order.emplace_back(similarity::ratio(folded, points[i]), i);
  // UTF-8 byte order is code-point order, so equal similarities go by the candidate's characters;
  // the texts differ, so the order is total and the first ones are found without sorting the rest.
  const auto before = [&texts](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return texts[a.second] < texts[b.second];
  };
  // With fewer choices than MAX_OPTIONS all of them are returned in ranked order, and with none
  // the result is empty. Without this minimum the middle iterator of partial_sort() could lie past
  // the end.
  const std::size_t n = std::min(order.size(), MAX_OPTIONS);
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end(), before);
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(texts[order[i].second]);
  return out;
}

}  // namespace

// The form for a single question: the choices are prepared, used once and discarded.
// check_reference() calls ranked() directly so that it can keep the prepared choices between
// findings.
std::vector<std::string> rank_candidates(std::string_view value, const std::vector<std::string>& candidates) {
  return ranked(value, choices_of(candidates));
}

// A minimum of 1 alone gives "≥ 1", a maximum of 5 alone "≤ 5", and both give "1–5". The third
// test needs to look only at the minimum, because by then either both bounds are set or neither
// is, and with neither the text is empty.
std::string range_text(std::optional<std::int64_t> minimum, std::optional<std::int64_t> maximum) {
  if (minimum && !maximum) return "\u2265 " + std::to_string(*minimum);
  if (maximum && !minimum) return "\u2264 " + std::to_string(*maximum);
  if (!minimum) return {};
  return std::to_string(*minimum) + "\u2013" + std::to_string(*maximum);
}

// An empty level list stands for every level, so such a period meets all others. periods() uses
// this to leave alone two periods of different levels, which may overlap or have the same order
// number.
bool share_level(const Period& first, const Period& second) {
  if (first.applies_to.empty() || second.applies_to.empty()) return true;
  for (const Level level : first.applies_to)
    if (std::find(second.applies_to.begin(), second.applies_to.end(), level) != second.applies_to.end()) return true;
  return false;
}

// Ids and references are compared by this text, so an id cell read as the number 12 matches a
// reference read as the text "12". An empty value and an empty text give the same result; callers
// that care about emptiness use is_empty_value().
std::string value_text(const FieldValue& value) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return {};
        else if constexpr (std::is_same_v<T, bool>)
          return x ? "True" : "False";
        else if constexpr (std::is_same_v<T, std::int64_t>)
          return std::to_string(x);
        else if constexpr (std::is_same_v<T, double>)
          return numbers::shortest(x);
        else if constexpr (std::is_same_v<T, std::string>)
          return x;
        else if constexpr (std::is_same_v<T, Date>)
          return x.iso();
        else
          return join(x, ", ");
      },
      value);
}

// Numbers, flags and dates are never empty, so 0 and false count as values that were given. A text
// made of spaces is not empty here either; nothing is trimmed.
bool is_empty_value(const FieldValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return true;
  if (const auto* s = std::get_if<std::string>(&value)) return s->empty();
  if (const auto* l = std::get_if<std::vector<std::string>>(&value)) return l->empty();
  return false;
}

// Returns pointers into rows, not copies: they hold only while the sheet lives and its row vector
// stays unchanged. Since Auditor::rows() and ids() are built on this, example rows take part in no
// check that uses them.
std::vector<const SourceRow*> SourceSheet::data_rows() const {
  std::vector<const SourceRow*> out;
  out.reserve(rows.size());
  for (const auto& row : rows)
    if (!row.is_example) out.push_back(&row);
  return out;
}

const Vocabulary& key_vocabulary() {
  // Made on the first call and alive until the program ends, so an Auditor may keep a reference to
  // it without owning it.
  static const KeyVocabulary vocabulary;
  return vocabulary;
}

// ---- the frame -----------------------------------------------------------------------------------

std::size_t Auditor::RowKeyHash::operator()(const RowKey& k) const noexcept {
  // Both halves of the key enter the hash, since a row is identified by sheet and record together.
  // A collision costs only time, because the map still compares the keys themselves.
  return std::hash<std::string>{}(k.sheet) * 31u ^ std::hash<RecordId>{}(k.record);
}

Auditor::Auditor(const SchoolData* data, const Provenance& source, const Vocabulary& vocabulary,
                 std::vector<std::string> late)
    : data_(data), source_(source), vocabulary_(vocabulary), late_(std::move(late)) {
  // Indexes every row that built a record by its sheet and the record's address, for row_of().
  // Rows that built none are left out. Should several rows of a sheet carry the same record,
  // insert_or_assign() keeps the last of them.
  for (const auto& [key, sheet] : source_.sheets)
    for (const auto& row : sheet.rows)
      if (row.entity) rows_.insert_or_assign(RowKey{key, row.entity}, &row);
}

Auditor::Tally& Auditor::tally(std::string_view code, std::string_view sheet) {
  // The lookup works on views, so a hit creates no strings; only the first finding of a code on a
  // sheet pays for a key. An empty sheet text is the key for findings that belong to no sheet.
  auto it = tally_.find(std::pair<std::string_view, std::string_view>(code, sheet));
  if (it == tally_.end()) it = tally_.emplace(std::pair(std::string(code), std::string(sheet)), Tally{}).first;
  return it->second;
}

bool Auditor::counted_only(std::string_view code, std::string_view severity, std::string_view sheet) {
  // Lets a check avoid building a finding that would be dropped. Below the bound it counts nothing
  // and returns false, and the caller must then pass the finding to add(), which does the
  // counting. At the bound it counts and returns true; calling add() as well would count the same
  // finding twice. Code and sheet must be those the finding will carry, or the wrong tally is
  // consulted.
  Tally& tally = this->tally(code, sheet);
  if (tally.added < MAX_SAME_FINDINGS) return false;
  ++tally.added;
  tally.severity = severity;
  return true;
}

void Auditor::add(AuditIssue issue) {
  // As counted_only, with the tally looked up once.
  Tally& tally = this->tally(issue.code, issue.sheet ? std::string_view(*issue.sheet) : std::string_view());
  // Past the bound the finding is dropped but still counted, so that run() can say how many there
  // were. If the bound were 3, five calls would leave three findings in the list and a tally of 5.
  if (tally.added >= MAX_SAME_FINDINGS) {
    ++tally.added;
    tally.severity = issue.severity;
    return;
  }
  ++tally.added;
  // A finding made without parameters has none to insert into, so it gets an empty object first;
  // the access to object_t below depends on it.
  if (!issue.params.is_object()) issue.params = Value::object();
  if (issue.sheet) {
    auto& params = issue.params.get_ref<Value::object_t&>();
    params.reserve(params.size() + 2);
    // Names a check has set itself are kept: invalid_value() passes its own column_name for a
    // setting. The others are looked up here, so the checks need to give only the keys.
    if (!issue.params.contains("sheet_name")) params.emplace("sheet_name", sheet_name(*issue.sheet));
    if (issue.column && !issue.params.contains("column_name"))
      params.emplace("column_name", column_name(*issue.sheet, *issue.column));
  }
  issues_.push_back(std::move(issue));
}

std::string Auditor::sheet_name(std::string_view key) const {
  // The title as written in the workbook comes first, so the reader can find the sheet. Only a
  // sheet that was not found is named by its word in the workbook's language.
  if (const SourceSheet* sheet = source_.sheets.find(std::string(key))) return sheet->title;
  return vocabulary_.alias(Vocabulary::Table::SHEETS, "", key, language());
}

std::string Auditor::column_name(std::string_view sheet, std::string_view column) const {
  // The header as written wins, as with sheet titles. Findings on the settings sheet carry the
  // setting's key as their column, so any column there other than "key" and "value" is looked up
  // among the settings' words instead of the column words.
  if (const SourceSheet* found = source_.sheets.find(std::string(sheet)))
    if (const std::string* header = found->headers.find(std::string(column))) return *header;
  if (sheet == "config" && column != "key" && column != "value")
    return vocabulary_.alias(Vocabulary::Table::CONFIG_KEYS, "", column, language());
  return vocabulary_.alias(Vocabulary::Table::COLUMNS, sheet, column, language());
}

std::string Auditor::other_aliases(Vocabulary::Table table, std::string_view scope, std::string_view key) const {
  // The workbook's own language is skipped because the messages that use this list give that word
  // separately. A word shared by several languages is listed once, at the place of the first
  // language that has it.
  std::vector<std::string> names;
  for (const auto& [lang, name] : vocabulary_.aliases(table, scope, key)) {
    if (lang == language()) continue;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return join(names, ", ");
}

std::vector<const SourceRow*> Auditor::rows(std::string_view sheet) const {
  // The pointers refer to rows held by source_. A sheet that was not found gives an empty list, so
  // the checks simply loop over nothing and need no test of their own.
  if (const SourceSheet* found = source_.sheets.find(std::string(sheet))) return found->data_rows();
  return {};
}

std::optional<std::int64_t> Auditor::row_of(std::string_view sheet, RecordId record) const {
  // The search goes by address, not by id, so two teachers with the same id still get their own
  // row numbers. For the same reason a copy of a record finds nothing: the object must be the one
  // the row was linked to.
  const auto it = rows_.find(RowKey{std::string(sheet), record});
  if (it == rows_.end()) return std::nullopt;
  return it->second->number;
}

std::vector<std::pair<const SourceRow*, std::string>> Auditor::ids(std::string_view sheet) const {
  std::vector<std::pair<const SourceRow*, std::string>> out;
  const schema::SheetSpec* spec = schema::find_sheet(sheet);
  // Sheets the schema does not know, or that have no primary key, have no ids. Rows with an empty
  // key are skipped below, but repeated keys stay in the list, since primary_keys() needs each row
  // that holds one.
  if (!spec || !spec->pk) return out;
  const auto data_rows = rows(sheet);
  out.reserve(data_rows.size());
  for (const SourceRow* row : data_rows) {
    const FieldValue& key = value_in(*row, *spec->pk);
    if (!is_empty_value(key)) out.emplace_back(row, value_text(key));
  }
  return out;
}

AuditReport Auditor::run() {
  // No check stops the run; only the capacity arithmetic waits for a workbook without structural
  // errors, whose data it could not trust.
  // Each cell the reading found unusable gives a finding: room for them is made at once, since a
  // damaged workbook can give hundreds of thousands, and each growth would move them all.
  std::size_t expected = 0;
  for (const auto& [key, sheet] : source_.sheets) {
    std::size_t problems = 0;
    for (const SourceRow& row : sheet.rows) problems += row.problems.size();
    // Past the bound of one code on a sheet they are only counted.
    expected += std::min(problems, 4 * MAX_SAME_FINDINGS);
  }
  // The checks of the workbook as a whole add a few more to any workbook.
  issues_.reserve(issues_.size() + expected + 16);
  // feasibility() must come after the checks whose structural errors it waits for. workbook() asks
  // for structural errors again before it loads the stored timetable, so it stands last. The
  // summaries below need final tallies and therefore follow every check.
  structure();
  primary_keys();
  references();
  cell_values();
  periods();
  lessons();
  if (!has_structural(issues_)) feasibility();
  teachers_and_subjects();
  sections();
  room_groups();
  common_blocks();
  gap_limits();
  subjects_taught();
  short_names();
  workbook();
  // The findings beyond the bound of their code on their sheet, told by one finding each.
  for (const auto& [kind, tally] : tally_) {
    // A tally equal to the bound hid nothing. Otherwise the summary gives the number of findings
    // that were dropped, not the total, with a message of its own when that number is 1.
    if (tally.added <= MAX_SAME_FINDINGS) continue;
    const std::size_t more = tally.added - MAX_SAME_FINDINGS;
    // The summary goes straight into issues_: add() would find the tally past the bound and only
    // count it. That is also why sheet_name is filled in by hand here. The severity is that of the
    // last finding dropped.
    AuditIssue issue = finding(kind.first, tally.severity, more == 1 ? "audit.more_findings_one" : "audit.more_findings_other");
    if (!kind.second.empty()) {
      issue.sheet = kind.second;
      issue.params = params_of("count", more, "code", kind.first, "sheet_name", sheet_name(kind.second));
    } else {
      issue.params = params_of("count", more, "code", kind.first);
    }
    issues_.push_back(std::move(issue));
  }
  // Findings are large: their order is found on small keys, then each is moved once into its
  // place, following the cycles of the permutation.
  using SortKey = std::tuple<int, int, std::int64_t, std::string_view, std::size_t>;
  // The tuple is compared from left to right: severity, sheet, row, code, position. A finding
  // without a row counts as row 0 and comes before those with one. The code is a view into the
  // finding, so issues_ must stay untouched while these keys exist.
  std::vector<SortKey> order;
  order.reserve(issues_.size());
  for (std::size_t i = 0; i < issues_.size(); ++i) {
    const AuditIssue& issue = issues_[i];
    order.emplace_back(audit_types::severity_rank(issue.severity), sheet_rank(issue.sheet), issue.row.value_or(0),
                       std::string_view(issue.code), i);
  }
  // The position breaks ties, so the order is that of a stable sort.
  std::sort(order.begin(), order.end());
  std::vector<std::size_t> from(order.size());
  // from[i] is the present position of the finding that belongs at i, so a value equal to its own
  // index means that the finding is already in place.
  for (std::size_t i = 0; i < order.size(); ++i) from[i] = std::get<4>(order[i]);
  std::vector<SortKey>().swap(order);  // its texts point into the findings about to move
  for (std::size_t start = 0; start < from.size(); ++start) {
    if (from[start] == start) continue;
    // Follows one cycle with a single finding set aside. With from = {2, 0, 1}, finding 0 is held,
    // 2 moves to place 0, 1 moves to place 2, and the held one goes to place 1. Each filled place
    // is marked with its own index, so the outer loop does not start the same cycle again.
    AuditIssue held = std::move(issues_[start]);
    std::size_t at = start;
    while (from[at] != start) {
      const std::size_t next = from[at];
      issues_[at] = std::move(issues_[next]);
      from[at] = at;
      at = next;
    }
    issues_[at] = std::move(held);
    from[at] = at;
  }
  // The list is moved out and the tallies are not reset, so an Auditor serves for one run. A
  // second would start with the old counts and could drop findings at once.
  return AuditReport{std::move(issues_)};
}

// ---- structure -----------------------------------------------------------------------------------

void Auditor::structure() {
  // The finding names the sheet in the workbook's language and lists the words of the other
  // languages as "accepted". It has no row, since there is no sheet to point into.
  for (const std::string& key : source_.missing_sheets) {
    AuditIssue issue = finding("AUD-E01", ERROR, "audit.E01.message");
    issue.sheet = key;
    issue.fix = Fix{std::string(FIX_CREATE_SHEET)};
    issue.detail_key = "audit.E01.detail";
    issue.params = params_of("name", vocabulary_.alias(Table::SHEETS, "", key, language()), "accepted",
                             other_aliases(Table::SHEETS, "", key));
    add(std::move(issue));
  }
  for (const auto& [key, sheet] : source_.sheets) {
    const schema::SheetSpec* spec = schema::find_sheet(key);
    if (!spec) continue;
    for (const auto& column : spec->columns) {
      // The settings sheet needs its value column too, although no value is required.
      if (!column.required && key != "config") continue;
      // Only the header is tested here, so a column that has a header but no values passes; its
      // cells are a matter for cell_values(). Row 1 in the finding points at the header row.
      if (sheet.headers.contains(std::string(column.key))) continue;
      AuditIssue issue = finding("AUD-E02", ERROR, "audit.E02.message");
      issue.sheet = key;
      issue.row = 1;
      issue.column = std::string(column.key);
      issue.fix = Fix{std::string(FIX_ADD_COLUMN)};
      issue.detail_key = "audit.E02.detail";
      issue.params = params_of("name", vocabulary_.alias(Table::COLUMNS, key, column.key, language()), "accepted",
                               other_aliases(Table::COLUMNS, key, column.key));
      add(std::move(issue));
    }
  }
}

// ---- keys, references and levels -----------------------------------------------------------------

void Auditor::primary_keys() {
  for (const std::string_view sheet : schema::TABLE_SHEETS) {
    if (!schema::sheet(sheet).pk) continue;
    const auto pairs = ids(sheet);
    std::unordered_map<std::string, const SourceRow*> seen;
    std::unordered_map<std::string, std::pair<const SourceRow*, std::string>> folded;
    std::unordered_set<std::string> taken;
    seen.reserve(pairs.size());
    folded.reserve(pairs.size());
    taken.reserve(pairs.size());
    // All keys are entered before the first suggestion is made, those of later rows included, so a
    // suggestion cannot clash with a key further down the sheet.
    for (const auto& [row, key] : pairs) taken.insert(key);
    // Per repeated key, the suffix its next suggestion tries first: the ones below it are taken, and
    // stay taken, so the repeats of one key cost no search over the suggestions made before.
    std::unordered_map<std::string, int> next_suffix;
    for (const auto& [row, key] : pairs) {
      if (const auto first = seen.find(key); first != seen.end()) {
        // Asked before the search for a free suffix, which would be wasted on a finding that is
        // only counted.
        if (counted_only("AUD-E03", ERROR, sheet)) continue;
        AuditIssue issue = finding("AUD-E03", ERROR, "audit.E03.message");
        issue.sheet = std::string(sheet);
        issue.row = row->number;
        issue.column = std::string(*schema::sheet(sheet).pk);
        issue.current_value = key;
        // Each suggestion joins the taken keys, so the repeats of one key get different ones. When
        // every candidate is taken the finding goes without a fix.
        int& from = next_suffix.try_emplace(key, 2).first->second;
        // With the keys A, A, A_2, A, the second A finds A_2 taken and gets A_3; the last A starts
        // at 4 and gets A_4. The start is moved on before the candidate is tested, so a number
        // found taken is not tried again for this key.
        for (int n = from; n <= MAX_SUGGESTION; ++n) {
          from = n + 1;
          std::string candidate = key + "_" + std::to_string(n);
          if (taken.count(candidate)) continue;
          taken.insert(candidate);
          issue.fix = Fix{std::string(FIX_SUGGEST), {}, candidate};
          break;
        }
        issue.params = params_of("value", key, "first_row", first->second->number);
        add(std::move(issue));
        continue;
      }
      // Only the first row of a key comes this far, so an exact repeat gets AUD-E03 and never the
      // warning about case as well.
      seen.emplace(key, row);
      std::string fold = text::casefold(key);
      // Keys such as ab and AB are different ids but easy to mix up, hence a warning and no error.
      // The first spelling stays in the map, so a third variant is reported against the first one
      // and not against the second.
      if (const auto other = folded.find(fold); other != folded.end()) {
        AuditIssue issue = finding("AUD-W09", WARNING, "audit.W09.message");
        issue.sheet = std::string(sheet);
        issue.row = row->number;
        issue.column = std::string(*schema::sheet(sheet).pk);
        issue.current_value = key;
        issue.params = params_of("value", key, "other", other->second.second, "first_row", other->second.first->number);
        add(std::move(issue));
      } else {
        folded.emplace(std::move(fold), std::make_pair(row, key));
      }
    }
  }
}

void Auditor::references() {
  for (const std::string_view sheet : schema::TABLE_SHEETS) {
    const schema::SheetSpec& spec = schema::sheet(sheet);
    for (const SourceRow* row : rows(sheet)) {
      for (const auto& column : spec.columns) {
        if (column.type == schema::ColumnType::FK && column.fk)
          check_reference(sheet, *row, column.key, *column.fk);
        else if (column.type == schema::ColumnType::PERIOD_REF)
          check_reference(sheet, *row, column.key, "periods");
      }
      // In this sheet the target depends on the row: entity_type tells which sheet entity_id
      // points into. A level has no sheet and goes to check_level(). A type that ENTITY_SHEETS
      // does not list matches nothing in the last loop and gives no finding here, and an empty
      // type leaves nothing to check against.
      if (sheet != "availability") continue;
      const FieldValue& type = value_in(*row, "entity_type");
      if (is_empty_value(type)) continue;
      // Holds the text when the value is not already one. It is declared outside the expression
      // because kind is only a view and would otherwise refer to a text that is gone.
      std::string made;
      const std::string* as_text = std::get_if<std::string>(&type);
      const std::string_view kind = as_text ? std::string_view(*as_text) : std::string_view(made = value_text(type));
      if (kind == "level") {
        check_level(sheet, *row);
        continue;
      }
      for (const auto& [entity, target] : schema::ENTITY_SHEETS)
        if (entity == kind) check_reference(sheet, *row, "entity_id", target);
    }
  }
}

void Auditor::check_reference(std::string_view sheet, const SourceRow& row, std::string_view column,
                              std::string_view target) {
  const FieldValue& value = value_in(row, column);
  if (is_empty_value(value)) return;
  // A reference is nearly always a text: it is compared where it stands.
  std::string made;
  const std::string* as_text = std::get_if<std::string>(&value);
  const std::string_view written = as_text ? std::string_view(*as_text) : std::string_view(made = value_text(value));
  if (written == WILDCARD) return;
  const auto& missing = source_.missing_sheets;
  // With the target sheet missing, every reference into it would fail. structure() has already
  // reported the sheet, so the rows are passed over instead of repeating that one cause.
  if (std::find(missing.begin(), missing.end(), target) != missing.end()) return;
  // The keys of a target sheet are gathered at the first reference to it and kept in keys_ for all
  // later ones. They come from the rows and not from the records, so a row whose other cells are
  // unusable can still be referred to.
  auto found = keys_.find(target);
  if (found == keys_.end()) {
    Keys keys;
    for (auto& [target_row, key] : ids(target)) {
      keys.set.insert(key);
      keys.list.push_back(std::move(key));
    }
    found = keys_.emplace(std::string(target), std::move(keys)).first;
  }
  if (found->second.set.count(written)) return;
  // Ranking the choices costs a look at every key of the target sheet: not for a finding that is
  // only counted.
  if (counted_only("AUD-E04", ERROR, sheet)) return;
  AuditIssue issue = finding("AUD-E04", ERROR, "audit.E04.message");
  issue.sheet = std::string(sheet);
  issue.row = row.number;
  issue.column = std::string(column);
  issue.current_value = to_value(value);
  // The folded choices are made at the first wrong reference to this target and kept with its
  // keys. A workbook whose references are all right never pays for them.
  auto& choices = found->second.choices;
  if (!choices) choices = choices_of(found->second.list);
  issue.fix = Fix{std::string(FIX_CHOOSE), ranked(written, *choices)};
  issue.params = params_of("value", to_value(value), "target_name", sheet_name(target));
  add(std::move(issue));
}

void Auditor::check_level(std::string_view sheet, const SourceRow& row) {
  const FieldValue& value = value_in(row, "entity_id");
  const std::string written = value_text(value);
  // The cell is compared with the internal level texts, while the options offered are the display
  // words in the workbook's language. Unlike in check_reference(), an empty cell is an error here
  // too: a row of type "level" must name one. It is then reported with a null value.
  const auto levels = value_texts<Level>();
  if (!is_empty_value(value) && std::find(levels.begin(), levels.end(), written) != levels.end()) return;
  std::vector<std::string> options;
  for (const std::string_view level : levels)
    options.push_back(vocabulary_.alias(Vocabulary::Table::ENUM, "level", level, language()));
  const Value current = is_empty_value(value) ? Value(nullptr) : to_value(value);
  AuditIssue issue = finding("AUD-E04", ERROR, "audit.E04.level");
  issue.sheet = std::string(sheet);
  issue.row = row.number;
  issue.column = "entity_id";
  issue.current_value = current;
  issue.fix = Fix{std::string(FIX_CHOOSE), std::move(options)};
  issue.params = params_of("value", current);
  add(std::move(issue));
}

// ---- lessons without a teacher, feasibility ------------------------------------------------------

// ---- cell values ---------------------------------------------------------------------------------

void Auditor::cell_values() {
  // Only these problem codes lead to AUD-E05. A cell with another code gets no error from this
  // loop.
  static constexpr std::array<std::string_view, 5> REPORTED{excel_io::REQUIRED, excel_io::FORMULA,
                                                             excel_values::TYPE, excel_values::ENUM,
                                                             excel_values::RANGE};
  for (const std::string_view sheet : schema::TABLE_SHEETS) {
    const schema::SheetSpec& spec = schema::sheet(sheet);
    const SourceSheet* found = source_.sheets.find(std::string(sheet));
    for (const SourceRow* row : rows(sheet)) {
      // Most cells are fine: their stored values are fetched (copied out of the row) only for a
      // finding, and a text's length is measured where the row holds it.
      for (const auto& column : spec.columns) {
        const std::string_view key = column.key;
        const std::string* problem = row->problems.empty() ? nullptr : row->problems.find(key);
        // Columns of this type raise warnings and never AUD-E05. The continue at the end of the
        // branch also keeps them from the length test.
        if (column.type == schema::ColumnType::HEX) {
          if (problem) {
            const xlsx::Value raw = raw_in(row->raw, key);
            AuditIssue issue = finding("AUD-W02", WARNING, "audit.W02.invalid");
            issue.sheet = std::string(sheet);
            issue.row = row->number;
            issue.column = std::string(key);
            issue.current_value = stored_value(raw);
            issue.params = params_of("value", excel_values::parse_text(raw), "name", value_text(value_in(*row, "name")));
            add(std::move(issue));
          } else if (sheet == "subjects" && found && found->headers.contains(std::string(key)) &&
                     excel_values::is_empty(raw_in(row->raw, key))) {
            // An empty cell is reported only on the subjects sheet, and only when its column is
            // there; without the header each subject would be warned about. A subject without a
            // name is called by its primary key, so the finding still tells which one is meant.
            std::string name = value_text(value_in(*row, "name"));
            if (name.empty() && spec.pk) name = value_text(value_in(*row, *spec.pk));
            AuditIssue issue = finding("AUD-W02", WARNING, "audit.W02.empty");
            issue.sheet = std::string(sheet);
            issue.row = row->number;
            issue.column = std::string(key);
            issue.params = params_of("name", name);
            add(std::move(issue));
          }
          continue;
        }
        if (problem && std::find(REPORTED.begin(), REPORTED.end(), *problem) != REPORTED.end())
          invalid_value(sheet, row->number, key, *problem, raw_in(row->raw, key), &column);
        // An absent or non-positive maximum means no limit, and a text exactly at the maximum
        // passes. Only values read as text are measured. The test is independent of the one above,
        // so one cell can give both findings.
        if (column.max_length && *column.max_length > 0) {
          const std::optional<std::string_view> text = row->values.find_text(key);
          if (text && static_cast<std::int64_t>(text::length(*text)) > *column.max_length) {
            AuditIssue issue = finding("AUD-W12", WARNING, "audit.W12.message");
            issue.sheet = std::string(sheet);
            issue.row = row->number;
            issue.column = std::string(key);
            issue.current_value = std::string(*text);
            issue.params = params_of("value", std::string(*text), "maximum", *column.max_length);
            add(std::move(issue));
          }
        }
      }
    }
  }

  const SourceSheet* config = source_.sheets.find("config");
  // The settings are found by their key, so without that column there is nothing to check row by
  // row. The missing column itself is reported by structure().
  if (!config || !config->headers.contains("key")) return;
  // Settings have no column of their own in the schema. This stand-alone description gives the
  // school days the type DAY; the other settings are passed without one, and invalid_value() then
  // leaves out the expected type and the range.
  static constexpr schema::ColumnSpec SCHOOL_DAYS{.key = "school_days", .type = schema::ColumnType::DAY};
  // A setting that appears in no row gives no number, so a required key that is absent altogether
  // is reported without a row.
  const auto row_of_key = [this](const std::string& key) -> std::optional<std::int64_t> {
    if (const std::int64_t* row = source_.config_rows.find(key)) return *row;
    return std::nullopt;
  };
  for (const auto& [key, problem] : source_.config_problems)
    invalid_value("config", row_of_key(key), key, problem, raw_in(source_.config_raw, key),
                  key == SCHOOL_DAYS.key ? &SCHOOL_DAYS : nullptr,
                  vocabulary_.alias(Table::CONFIG_KEYS, "", key, language()));
  // A value set aside for an optional setting is only a warning, unlike the required ones above.
  // The finding carries the value as stored, so the reader sees what was not used.
  for (const auto& [key, problem] : source_.config_ignored) {
    const xlsx::Value& raw = raw_in(source_.config_raw, key);
    AuditIssue issue = finding("AUD-W14", WARNING, "audit.W14.message");
    issue.sheet = "config";
    issue.row = row_of_key(key);
    issue.column = key;
    issue.current_value = stored_value(raw);
    issue.params = params_of("value", excel_values::parse_text(raw), "name",
                             vocabulary_.alias(Table::CONFIG_KEYS, "", key, language()));
    add(std::move(issue));
  }
}

void Auditor::invalid_value(std::string_view sheet, std::optional<std::int64_t> row_number,
                            std::string_view column_key, std::string_view kind, const xlsx::Value& raw,
                            const schema::ColumnSpec* column, std::string_view column_name) {
  // Beyond the bound of its code on the sheet the finding is only counted: none of it is made.
  if (counted_only("AUD-E05", ERROR, sheet)) return;
  // The value goes in as text, whatever the cell held. The branches below add what helps to
  // correct it: the expected type, the accepted words or the allowed range. Without a column
  // description the type and range branches add nothing.
  Value params = params_of("value", excel_values::parse_text(raw));
  if (!column_name.empty()) params["column_name"] = std::string(column_name);
  if (kind == excel_values::TYPE && column) {
    params["expected_key"] = std::string(expected_key(column->type));
  } else if (kind == excel_values::ENUM) {
    // "day" covers DAY columns as well as settings that come without a description. A column that
    // names its own enumeration takes that one, and flags and level lists use theirs.
    std::string_view enumeration = "day";
    if (column && column->enum_)
      enumeration = *column->enum_;
    else if (column && column->type == schema::ColumnType::BOOLEAN)
      enumeration = "boolean";
    else if (column && column->type == schema::ColumnType::LEVEL_LIST)
      enumeration = "applies_to";
    std::vector<std::string> names;
    for (const std::string_view v : schema::enum_values(enumeration)) {
      std::string name = vocabulary_.alias(Table::ENUM, enumeration, v, language());
      // A day is read by its full name and its short one: both are named, the full one first
      // ("Monday (Mon)").
      if (enumeration == "day") {
        // The longer of the two words is put first, whichever source it comes from. If the alias
        // is "Mon" and the translation "Monday", no swap is needed; if they are the other way
        // round, the swap gives "Monday (Mon)" all the same. A translation that is empty, starts
        // with "[" or equals the alias is ignored, and the alias stands alone.
        std::string word = i18n::translate(language(), "excel.enum_words.day." + std::string(v));
        if (!word.empty() && word.front() != '[' && word != name) {
          if (text::length(word) < text::length(name)) std::swap(word, name);
          name = word + " (" + name + ")";
        }
      }
      names.push_back(std::move(name));
    }
    // A level list also takes the levels themselves.
    if (enumeration == "applies_to")
      for (const std::string_view v : schema::enum_values("level"))
        names.push_back(vocabulary_.alias(Table::ENUM, "level", v, language()));
    params["options"] = join(names, ", ");
  } else if (kind == excel_values::RANGE && column) {
    params["range"] = range_text(column->minimum, column->maximum);
  }
  // The kind becomes the end of the message key, so a new kind that is let through to this method
  // also needs a message of its own under "audit.E05.".
  AuditIssue issue = finding("AUD-E05", ERROR, "audit.E05." + std::string(kind));
  issue.sheet = std::string(sheet);
  issue.row = row_number;
  issue.column = std::string(column_key);
  issue.current_value = stored_value(raw);
  issue.fix = Fix{std::string(FIX_EDIT)};
  issue.params = std::move(params);
  add(std::move(issue));
}

// ---- periods -------------------------------------------------------------------------------------

void Auditor::periods() {
  if (!data_) return;
  // A week the timetable cannot hold (days times rows of the day, breaks included) is refused, never
  // cut short: the solver and the schedule state would refuse it too.
  const auto rows = static_cast<std::int64_t>(data_->periods.size());
  const auto days = static_cast<std::int64_t>(data_->config.school_days.size());
  if (rows > MAX_DAY_ROWS) {
    AuditIssue issue = finding("AUD-E06", ERROR, "audit.E06.too_many_rows");
    issue.sheet = "periods";
    issue.params = params_of("rows", rows, "max", MAX_DAY_ROWS);
    add(std::move(issue));
  }
  // Five days of 12 rows make 60 slots. Both limits are tested, so a very long day can give two
  // findings. Neither names a row, because no single period is at fault.
  if (days * rows > MAX_SLOTS) {
    AuditIssue issue = finding("AUD-E06", ERROR, "audit.E06.too_many_slots");
    issue.sheet = "periods";
    issue.params = params_of("days", days, "rows", rows, "slots", days * rows, "max", MAX_SLOTS);
    add(std::move(issue));
  }

  std::vector<std::pair<const Period*, std::optional<std::int64_t>>> list;
  for (const auto& period : data_->periods) list.emplace_back(period.get(), row_of("periods", period.get()));
  // Times are "HH:MM", so text order is time order.
  const auto valid = [](const Period& p) { return p.end_time > p.start_time; };
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& [period, row] = list[i];
    // Equal times are refused as well, since such a period would have no length. The period still
    // takes part in the comparison of order numbers below.
    if (!valid(*period)) {
      AuditIssue issue = finding("AUD-E06", ERROR, "audit.E06.end_before_start");
      issue.sheet = "periods";
      issue.row = row;
      issue.column = "end_time";
      issue.current_value = period->end_time;
      issue.fix = Fix{std::string(FIX_EDIT)};
      issue.params = params_of("id", period->id, "start", period->start_time, "end", period->end_time);
      add(std::move(issue));
    }
    // Each pair is compared once, and the later period of the two is the one reported. Three
    // periods give the pairs second and first, third and first, third and second, so one period
    // can collect several findings.
    for (std::size_t j = 0; j < i; ++j) {
      const Period& other = *list[j].first;
      // Periods without a common level never meet in one timetable, so neither their order numbers
      // nor their times can conflict.
      if (!share_level(*period, other)) continue;
      if (period->order == other.order) {
        AuditIssue issue = finding("AUD-E06", ERROR, "audit.E06.duplicate_order");
        issue.sheet = "periods";
        issue.row = row;
        issue.column = "order";
        issue.current_value = period->order;
        issue.fix = Fix{std::string(FIX_EDIT)};
        issue.params = params_of("id", period->id, "other", other.id, "order", period->order);
        add(std::move(issue));
      }
      // Both periods must have valid times, or one with its times reversed would give misleading
      // overlaps. The comparisons are strict: 08:00 to 08:50 and 08:50 to 09:40 only touch and
      // pass. With 08:40 to 09:30 as the second, 08:40 lies before 08:50 and 08:00 before 09:30,
      // so the two overlap.
      if (valid(*period) && valid(other) && period->start_time < other.end_time &&
          other.start_time < period->end_time) {
        AuditIssue issue = finding("AUD-E06", ERROR, "audit.E06.overlap");
        issue.sheet = "periods";
        issue.row = row;
        issue.column = "start_time";
        issue.current_value = period->start_time;
        issue.fix = Fix{std::string(FIX_EDIT)};
        issue.params = params_of("id", period->id, "start", period->start_time, "end", period->end_time,
                                 "other", other.id, "other_start", other.start_time, "other_end", other.end_time);
        add(std::move(issue));
      }
    }
  }
}

// ---- lessons and loads ---------------------------------------------------------------------------

void Auditor::lessons() {
  if (!data_) return;
  std::unordered_map<std::string, const Room*> rooms;
  // When several rooms have the same id, the last one is kept. primary_keys() reports the
  // repetition, so it needs no handling here.
  for (const auto& room : data_->rooms) rooms.insert_or_assign(room->id, room.get());
  const std::vector<std::string> teacher_options = unique_keys(ids("teachers"));
  const std::vector<std::string> room_options = unique_keys(ids("rooms"));

  for (const auto& lesson : data_->lessons) {
    const auto row = row_of("lessons", lesson.get());
    // A block length below 1 cannot divide the weekly periods, so a lesson with one is left out of
    // both block tests.
    if (lesson->block_length >= 1) {
      // The weekly periods must fill whole blocks. With 5 periods in blocks of 2 the rest is 1,
      // and the fix proposes two rows written as periods and block length: 4 and 2, then 1 and 1.
      // Together they keep the 5 periods.
      const std::int64_t rest = numbers::floor_mod(lesson->weekly_periods, lesson->block_length);
      if (rest != 0) {
        AuditIssue issue = finding("AUD-E07", ERROR, "audit.E07.message");
        issue.sheet = "lessons";
        issue.row = row;
        issue.column = "weekly_periods";
        issue.current_value = lesson->weekly_periods;
        issue.fix = Fix{std::string(FIX_SPLIT_ROWS), {},
                        Value::array({Value::array({lesson->weekly_periods - rest, lesson->block_length}),
                                      Value::array({rest, 1})})};
        issue.params = params_of("weekly", lesson->weekly_periods, "block", lesson->block_length);
        add(std::move(issue));
      }
      // More blocks than a week has slots can never be held; the timetable refuses such a school.
      if (lesson->block_count() > problem::MAX_LESSON_BLOCKS) {
        AuditIssue issue = finding("AUD-E07", ERROR, "audit.E07.too_many_blocks");
        issue.sheet = "lessons";
        issue.row = row;
        issue.column = "weekly_periods";
        issue.current_value = lesson->weekly_periods;
        issue.fix = Fix{std::string(FIX_EDIT)};
        issue.params = params_of("lesson", lesson->id, "blocks", lesson->block_count(), "max",
                                 problem::MAX_LESSON_BLOCKS);
        add(std::move(issue));
      }
    }

    // A lesson with no teacher and one left open to any teacher are both errors, told apart only
    // by the message. Both go through without_teacher(), which finds the teachers to offer.
    if (lesson->teacher_id.empty())
      without_teacher(*lesson, row, "teacher_id", lesson->subject_id, "audit.E14.main");
    else if (lesson->teacher_id == ANY_TEACHER)
      without_teacher(*lesson, row, "teacher_id", lesson->subject_id, "audit.E14.any");
    // Everything below concerns the second group of a split lesson: its teacher, and whether both
    // groups can be in the same room.
    if (!lesson->is_split) continue;

    // The second group may have a subject of its own, and otherwise takes the lesson's. Suitable
    // teachers are looked up for that subject, and the lesson's main teacher is passed along to be
    // left out, since one person cannot take both groups.
    const bool own_subject = lesson->aux_subject_id && !lesson->aux_subject_id->empty();
    if (!lesson->aux_teacher_id || lesson->aux_teacher_id->empty()) {
      without_teacher(*lesson, row, "aux_teacher_id", own_subject ? *lesson->aux_subject_id : lesson->subject_id,
                      "audit.E14.aux", lesson->teacher_id);
    } else if (*lesson->aux_teacher_id == lesson->teacher_id) {
      AuditIssue issue = finding("AUD-E08", ERROR, "audit.E08.same");
      issue.sheet = "lessons";
      issue.row = row;
      issue.column = "aux_teacher_id";
      issue.current_value = *lesson->aux_teacher_id;
      issue.fix = Fix{std::string(FIX_CHOOSE), options_without(teacher_options, lesson->teacher_id)};
      // The teacher as the screens name it.
      std::string teacher = lesson->teacher_id;
      for (const auto& t : data_->teachers)
        if (t->id == lesson->teacher_id && !t->name.empty()) {
          teacher = t->name;
          break;
        }
      issue.params = params_of("lesson", lesson->id, "teacher", teacher);
      add(std::move(issue));
    }

    const auto room = data_->effective_room_id(*lesson);
    if (!room) continue;
    const std::string written = lesson->aux_room_id.value_or("");
    // No second room, or the lesson's own room written again, means that both groups share it. A
    // different room written there separates them, and the test ends.
    if (!written.empty() && written != *room) continue;
    const auto found = rooms.find(*room);
    // A shared room must take at least two groups at the same time. A room id missing from the
    // catalogue is passed over, because references() deals with ids that lead nowhere.
    if (found == rooms.end() || found->second->simultaneous_groups >= 2) continue;
    AuditIssue issue = finding("AUD-E09", ERROR, "audit.E09.message");
    issue.sheet = "lessons";
    issue.row = row;
    issue.column = "aux_room_id";
    issue.current_value = written;
    issue.fix = Fix{std::string(FIX_CHOOSE), options_without(room_options, *room)};
    issue.params = params_of("lesson", lesson->id, "room", found->second->name.empty() ? *room : found->second->name);
    add(std::move(issue));
  }
}

std::unordered_map<std::string, std::int64_t> Auditor::loads() const {
  // Adds up the weekly periods by teacher id. A teacher no lesson names gets no entry at all,
  // which is how teachers_and_subjects() tells such a teacher from one with a load of 0. Lessons
  // whose main teacher is left open add nothing for that group.
  std::unordered_map<std::string, std::int64_t> out;
  if (!data_) return out;
  // A load is held at the largest number when a workbook's figures are too large to add up (it is
  // then far beyond any week anyway).
  for (const auto& lesson : data_->lessons) {
    if (lesson->teacher_id != ANY_TEACHER) {
      std::int64_t& load = out[lesson->teacher_id];
      load = numbers::saturating_add(load, lesson->weekly_periods);
    }
    // Each group's teacher teaches every period of a split lesson.
    if (lesson->is_split && lesson->aux_teacher_id && !lesson->aux_teacher_id->empty()) {
      // The periods are added in full and not halved: a split lesson of 4 periods puts 4 on its
      // main teacher and 4 on the second one.
      std::int64_t& load = out[*lesson->aux_teacher_id];
      load = numbers::saturating_add(load, lesson->weekly_periods);
    }
  }
  return out;
}

void Auditor::without_teacher(const Lesson& lesson, std::optional<std::int64_t> row, std::string_view column,
                              std::string_view subject_id, std::string_view key, std::string_view exclude) {
  if (!data_) return;
  // The table of who can teach what is worked out at the first lesson that needs it and then kept,
  // so further lessons without a teacher reuse it.
  if (!capable_) capable_ = capabilities::effective(*data_);
  const auto& capable = *capable_;
  std::vector<std::string> candidates;
  for (const auto& t : data_->teachers) {
    if (t->id == exclude) continue;
    const auto* subjects = capable.find(t->id);
    if (subjects && subjects->count(std::string(subject_id))) candidates.push_back(t->id);
  }
  // If no remaining teacher is known to teach the subject, all but the excluded one are offered,
  // so the choice is empty only when there is nobody else. The list is cut to MAX_OPTIONS after
  // that, in catalogue order.
  if (candidates.empty())
    for (const auto& t : data_->teachers)
      if (t->id != exclude) candidates.push_back(t->id);
  if (candidates.size() > MAX_OPTIONS) candidates.resize(MAX_OPTIONS);

  // The id serves as the name when the catalogue has no such subject, so the message is never left
  // without one. The section below is treated in the same way.
  std::string subject(subject_id);
  for (const auto& s : data_->subjects)
    if (s->id == subject_id) {
      subject = s->name;
      break;
    }
  // The section as the screens name it.
  std::string section = lesson.section_id;
  for (const auto& s : data_->sections)
    if (s->id == lesson.section_id) {
      section = short_names::label(*s);
      break;
    }
  AuditIssue issue = finding("AUD-E14", ERROR, std::string(key));
  issue.sheet = "lessons";
  issue.row = row;
  issue.column = std::string(column);
  issue.fix = Fix{std::string(FIX_CHOOSE), std::move(candidates)};
  issue.params = params_of("lesson", lesson.id, "section", section, "subject", subject);
  add(std::move(issue));
}

void Auditor::feasibility() {
  if (!data_) return;
  // The check reports the records it was given, so row_of() can find their rows by address. Its
  // findings still pass through add() and are bounded and given display names like the others.
  const auto found = audit_feasibility::check_feasibility(
      *data_, [this](std::string_view sheet, RecordId record) { return row_of(sheet, record); });
  for (const auto& issue : found) add(issue);
}

// ---- teachers, subjects and sections -------------------------------------------------------------

void Auditor::teachers_and_subjects() {
  const auto load = loads();
  // Both sheets are needed: without the lessons sheet every teacher would seem to have no work,
  // and each would be reported for it.
  if (data_ && source_.sheets.contains("teachers") && source_.sheets.contains("lessons")) {
    // The ids that more than one row holds (AUD-E03): the lessons' periods under one of them cannot
    // be told apart by teacher, so no fix takes them as one teacher's until each row has its own.
    std::unordered_set<std::string> repeated;
    {
      std::unordered_set<std::string> seen;
      // insert() fails from the second row of an id on, and that id is then marked as repeated.
      for (const auto& [row, key] : ids("teachers"))
        if (!seen.insert(key).second) repeated.insert(key);
    }
    for (const auto& teacher : data_->teachers) {
      const auto row = row_of("teachers", teacher.get());
      const auto entry = load.find(teacher->id);
      const std::int64_t hours = entry == load.end() ? 0 : entry->second;
      // Without contract hours the present load is offered as the value to accept, for example 18
      // for a teacher with 18 periods. With a repeated id the load belongs to several rows
      // together, so the finding names the id and offers nothing.
      if (!teacher->contract_hours) {
        const bool shared = repeated.contains(teacher->id);
        AuditIssue issue = finding("AUD-W01", WARNING, shared ? "audit.W01.repeated_id" : "audit.W01.message");
        issue.sheet = "teachers";
        issue.row = row;
        issue.column = "contract_hours";
        if (shared) {
          issue.params = params_of("teacher", teacher->name, "load", hours, "value", teacher->id);
        } else {
          issue.fix = Fix{std::string(FIX_ACCEPT), {}, hours};
          issue.params = params_of("teacher", teacher->name, "load", hours);
        }
        add(std::move(issue));
      } else if (*teacher->contract_hours != hours) {
        AuditIssue issue = finding("AUD-W03", WARNING, "audit.W03.message");
        issue.sheet = "teachers";
        issue.row = row;
        issue.column = "contract_hours";
        issue.current_value = *teacher->contract_hours;
        issue.params = params_of("teacher", teacher->name, "load", hours, "contract", *teacher->contract_hours);
        add(std::move(issue));
      }
      // Asks whether an entry exists, not whether the hours are 0: a teacher named only by lessons
      // of 0 periods does not count as unused. The test stands apart from the contract tests, so a
      // teacher with a contract of 20 and no lessons gets both AUD-W03, with a load of 0, and
      // AUD-W05.
      if (entry == load.end()) {
        AuditIssue issue = finding("AUD-W05", WARNING, "audit.W05.message");
        issue.sheet = "teachers";
        issue.row = row;
        issue.column = "teacher_id";
        issue.current_value = teacher->id;
        issue.params = params_of("teacher", teacher->name);
        add(std::move(issue));
      }
    }
  }
  // Rows, not records: a row whose other cells are unusable still takes part.
  for (const std::string_view sheet : {std::string_view("teachers"), std::string_view("subjects")}) {
    // The map is new for each sheet, so a teacher and a subject may have the same abbreviation. It
    // keeps the first row of each, and all later ones are reported against that row.
    std::unordered_map<std::string, std::int64_t> first;
    for (const SourceRow* row : rows(sheet)) {
      const FieldValue& abbreviation = value_in(*row, "abbreviation");
      if (is_empty_value(abbreviation)) continue;
      // Compared as they read: characters that draw nothing do not make two abbreviations.
      const auto [at, inserted] = first.emplace(text::casefold(text::as_read(value_text(abbreviation))), row->number);
      if (inserted) continue;
      AuditIssue issue = finding("AUD-W04", WARNING, "audit.W04.message");
      issue.sheet = std::string(sheet);
      issue.row = row->number;
      issue.column = "abbreviation";
      issue.current_value = to_value(abbreviation);
      issue.params = params_of("value", to_value(abbreviation), "first_row", at->second);
      add(std::move(issue));
    }
  }
}

void Auditor::sections() {
  if (!data_) return;
  const slots::SlotIndex index(*data_);
  std::unordered_map<std::string, const Room*> rooms;
  for (const auto& room : data_->rooms) rooms.insert_or_assign(room->id, room.get());
  std::unordered_map<std::string, std::int64_t> demand;
  std::unordered_map<std::string, std::vector<std::string>> used;
  // One pass gathers the periods each section needs and the rooms it uses as a whole class. The
  // room list may hold repeats, which are removed when it is read below.
  for (const auto& lesson : data_->lessons) {
    std::int64_t& need = demand[lesson->section_id];
    need = numbers::saturating_add(need, lesson->weekly_periods);
    // A split lesson's groups are smaller than the class.
    const auto room = data_->effective_room_id(*lesson);
    if (room && !room->empty() && !lesson->is_split) used[lesson->section_id].push_back(*room);
  }
  // Without periods, school days or a lessons sheet the free slots would tell nothing useful. Only
  // that count is switched off; the room sizes below are compared all the same.
  const bool count_free = !data_->periods.empty() && !index.days().empty() && source_.sheets.contains("lessons");

  std::vector<std::pair<std::string, std::int64_t>> free;
  for (const auto& section : data_->sections) {
    const auto row = row_of("sections", section.get());
    if (count_free) {
      // Only periods for the section's own level count as supply. With 30 free slots and lessons
      // of 27 periods, 3 remain and are listed. A section whose demand reaches or exceeds its
      // supply is not listed; an excess is the subject of feasibility().
      const std::int64_t supply = index.free_slot_count(
          EntityType::SECTION, section->id, index.teaching_periods(std::set<Level>{section->level}));
      const auto d = demand.find(section->id);
      const std::int64_t need = d == demand.end() ? 0 : d->second;
      if (need < supply) free.emplace_back(section->id, supply - need);
    }
    if (!section->student_count) continue;
    // The homeroom comes first, then each other room once, so a room used by ten lessons gives one
    // warning for the section and not ten. Sections without a student count are skipped above, and
    // rooms without a capacity below.
    std::vector<std::string> room_ids{section->homeroom_id};
    if (const auto u = used.find(section->id); u != used.end())
      for (const auto& id : u->second)
        if (std::find(room_ids.begin(), room_ids.end(), id) == room_ids.end()) room_ids.push_back(id);
    for (const auto& id : room_ids) {
      const auto found = rooms.find(id);
      if (found == rooms.end() || !found->second->capacity) continue;
      const Room& room = *found->second;
      // A full room is accepted: 30 students in a room for 30 pass, 31 do not.
      if (*section->student_count <= *room.capacity) continue;
      AuditIssue issue = finding("AUD-W08", WARNING, "audit.W08.message");
      issue.sheet = "sections";
      issue.row = row;
      issue.column = "student_count";
      issue.current_value = *section->student_count;
      // The section as the screens name it.
      issue.params = params_of("section", short_names::label(*section), "students", *section->student_count, "room",
                               room.name, "capacity", *room.capacity);
      add(std::move(issue));
    }
  }
  // One finding covers all sections with free slots. Two sections with 3 and 2 free give a count
  // of 2 and a total of 5, and detail_sections carries the pairs of id and number. When every
  // section is full there is no finding.
  if (free.empty()) return;
  std::vector<std::string> ids;
  std::int64_t total = 0;
  Value detail = Value::array();
  for (const auto& [id, n] : free) {
    ids.push_back(id);
    total += n;
    detail.push_back(Value::array({id, n}));
  }
  AuditIssue issue = finding("AUD-I05", INFO, "audit.I05.message");
  issue.sheet = "sections";
  issue.params = params_of("count", free.size(), "sections", join(ids, ", "), "free", total, "detail_sections", detail);
  add(std::move(issue));
}

// ---- common blocks, gap limits, subjects taught, short names -------------------------------------

void Auditor::room_groups() {
  if (!data_ || data_->sections.empty()) return;
  // This figure is both the limit and the suggested value. A room set to exactly that number
  // passes; only a higher setting is reported, as a warning and not an error.
  const std::int64_t most = data_->most_groups_at_once();
  for (const auto& room : data_->rooms) {
    if (room->simultaneous_groups <= most) continue;
    AuditIssue issue = finding("AUD-W22", WARNING, "audit.W22.message");
    issue.sheet = "rooms";
    issue.row = row_of("rooms", room.get());
    issue.column = "simultaneous_groups";
    issue.current_value = room->simultaneous_groups;
    issue.fix = Fix{std::string(FIX_SUGGEST), {}, most};
    issue.params = params_of("room", room->name, "value", room->simultaneous_groups, "most", most);
    add(std::move(issue));
  }
}

void Auditor::common_blocks() {
  if (!data_) return;
  for (const auto& [entry, day] : school_blocks::whole_days(*data_)) {
    // The scope becomes part of the message key together with the span: a level closed on one day
    // gives "audit.W15.level_day", the whole school for all days "audit.W15.school_week". The
    // parameters name the day and the level only where there is one.
    const std::string scope = entry->entity_type == EntityType::SCHOOL ? "school" : "level";
    const auto level = school_blocks::level_of(*entry);
    Value params = Value::object();
    if (day != WILDCARD) params["day_key"] = "day." + day;
    if (level)
      params["level_key"] = "level." + std::string(to_text(*level));
    else if (scope == "level")
      continue;  // the level check reports an entry that names no level
    AuditIssue issue =
        finding("AUD-W15", WARNING, "audit.W15." + scope + "_" + (day == WILDCARD ? "week" : "day"));
    issue.sheet = "availability";
    issue.row = row_of("availability", entry.get());
    issue.column = "period_id";
    issue.params = std::move(params);
    add(std::move(issue));
  }
}

void Auditor::gap_limits() {
  if (!data_) return;
  const ProjectMeta& meta = data_->meta;
  // A run of gaps cannot be longer than all the gaps of the day, so with 2 gaps allowed a day a
  // limit of 3 in a row has no effect. Equal limits pass, and without a school limit on runs there
  // is nothing to compare.
  if (meta.global_max_consecutive_gaps && *meta.global_max_consecutive_gaps > meta.global_max_gaps_day) {
    AuditIssue issue = finding("AUD-W16", WARNING, "audit.W16.school");
    issue.sheet = "config";
    if (const std::int64_t* row = source_.config_rows.find("max_consecutive_gaps")) issue.row = *row;
    issue.column = "max_consecutive_gaps";
    issue.current_value = *meta.global_max_consecutive_gaps;
    issue.params = params_of("run", *meta.global_max_consecutive_gaps, "total", meta.global_max_gaps_day);
    add(std::move(issue));
  }
  for (const auto& t : data_->teachers) {
    // A teacher with neither limit of their own follows the school's pair, which has been tested
    // above. Without this line one wrong school setting would be repeated for every teacher.
    if (!t->max_consecutive_gaps && !t->max_gaps_day) continue;
    // A limit the teacher lacks is taken from the school, so mixed pairs are tested as well. A
    // school limit of 3 in a row and a teacher's limit of 1 gap a day are reported as run 3, total
    // 1, although the teacher's row sets only the second.
    const auto run = t->max_consecutive_gaps ? t->max_consecutive_gaps : meta.global_max_consecutive_gaps;
    const std::int64_t total = t->max_gaps_day.value_or(meta.global_max_gaps_day);
    if (!run || *run <= total) continue;
    AuditIssue issue = finding("AUD-W16", WARNING, "audit.W16.teacher");
    issue.sheet = "teachers";
    issue.row = row_of("teachers", t.get());
    issue.column = "max_consecutive_gaps";
    issue.current_value = *run;
    issue.params = params_of("name", t->name, "run", *run, "total", total);
    add(std::move(issue));
  }
}

void Auditor::subjects_taught() {
  if (!data_) return;
  // Works on the rows, so the entries are checked as they were written, even where a row built no
  // record. Cells that were not read as a list are passed over.
  for (const SourceRow* row : rows("teachers")) {
    const FieldValue& entries = value_in(*row, "subjects_taught");
    const auto* written = std::get_if<std::vector<std::string>>(&entries);
    if (!written || written->empty()) continue;
    std::string name = value_text(value_in(*row, "name"));
    if (name.empty()) name = value_text(value_in(*row, "teacher_id"));
    // An entry that fits several subjects is AUD-W18 and offers them as a choice. Any other
    // problem is AUD-W17 and carries no fix, since there is nothing definite to propose.
    for (const auto& item : capabilities::problems(*data_, *written)) {
      const bool ambiguous = item.problem == capabilities::AMBIGUOUS;
      AuditIssue issue = finding(ambiguous ? "AUD-W18" : "AUD-W17", WARNING,
                                 ambiguous ? "audit.W18.message" : "audit.W17.message");
      issue.sheet = "teachers";
      issue.row = row->number;
      issue.column = "subjects_taught";
      issue.current_value = item.written;
      issue.params = params_of("value", item.written, "name", name);
      if (ambiguous) {
        issue.params["count"] = item.candidates.size();
        issue.fix = Fix{std::string(FIX_CHOOSE), item.candidates};
      }
      add(std::move(issue));
    }
  }
}

void Auditor::short_names() {
  if (!data_) return;
  for (const auto& [name, group] : short_names::repeated(*data_)) {
    // Every section of the group gets a finding that lists the others, so three sections with one
    // short name give three findings of two ids each. The loop goes over the sections and not the
    // ids because row_of() needs the record itself.
    for (const auto& section : data_->sections) {
      if (std::find(group.begin(), group.end(), section->id) == group.end()) continue;
      std::vector<std::string> others;
      for (const auto& id : group)
        if (id != section->id) others.push_back(id);
      AuditIssue issue = finding("AUD-W19", WARNING, "audit.W19.message");
      issue.sheet = "sections";
      issue.row = row_of("sections", section.get());
      issue.column = "short_name";
      issue.current_value = section->short_name;
      issue.params = params_of("value", section->short_name, "grade", section->id, "others", join(others, ", "));
      add(std::move(issue));
    }
  }
}

// ---- the workbook as a file ----------------------------------------------------------------------

void Auditor::workbook() {
  if (source_.logo_damaged) add(finding("AUD-W13", WARNING, "audit.W13.message"));
  if (source_.text_replaced) add(finding("AUD-W21", WARNING, "audit.W21.message"));
  // These findings set no sheet, so add() keeps one tally for all of them, and the key in the
  // parameters tells which text was cut.
  for (const auto& key : source_.meta_cut) {
    AuditIssue issue = finding("AUD-W20", WARNING, "audit.W20.message");
    issue.params = params_of("key", key, "maximum", static_cast<std::int64_t>(xlsx::MAX_CELL_TEXT));
    add(std::move(issue));
  }

  if (data_) {
    const auto& logo_path = data_->config.logo_path;
    // A picture stored in the workbook is enough; only without one must the file be there.
    if (logo_path && !logo_path->empty() && !data_->logo) {
      // A relative path is taken from the workbook's folder and not from the current directory.
      // When the workbook has no path, that folder is empty and the logo path stays as written.
      std::filesystem::path path(*logo_path);
      if (path.is_relative()) path = source_.path.parent_path() / path;
      // With an error code the call does not throw. A path that cannot be examined counts as no
      // file and gives the same warning, so the audit goes on.
      std::error_code error;
      if (!std::filesystem::is_regular_file(path, error)) {
        AuditIssue issue = finding("AUD-W07", WARNING, "audit.W07.message");
        issue.sheet = "config";
        if (const std::int64_t* row = source_.config_rows.find("logo_path")) issue.row = *row;
        issue.column = "logo_path";
        issue.current_value = *logo_path;
        issue.params = params_of("value", *logo_path);
        add(std::move(issue));
      }
    }

    if (data_->placements.empty()) {
      add(finding("AUD-I01", INFO, "audit.I01.message"));
    } else {
      // The blocks of the current lessons, by lesson id: the largest block count of that id.
      std::unordered_map<std::string, std::int64_t> blocks;
      for (const auto& lesson : data_->lessons) {
        std::int64_t& n = blocks[lesson->id];
        n = std::max(n, lesson->block_count());
      }
      std::int64_t orphans = 0;
      for (const auto& placement : data_->placements) {
        // A placement is an orphan when its block id cannot be split, its lesson is gone, or its
        // number is above the lesson's block count: with 3 blocks, number 4 is one. The end() test
        // must come first, because only after it are both parts and lesson known to hold
        // something.
        const auto parts = block_id_parts(placement->block_id);
        const auto lesson = parts ? blocks.find(std::string(parts->first)) : blocks.end();
        if (lesson == blocks.end() || parts->second > lesson->second) ++orphans;
      }
      // With no orphans and an unchanged input hash, the stored timetable belongs to the data as
      // read. It is then neither loaded nor reported here.
      if (orphans != 0 || data_->meta.input_hash != source_.current_hash) {
        std::int64_t count = orphans;
        // With a structural error the timetable is not loaded and the count stays at the orphans.
        // Otherwise the count becomes that of all displaced placements, and the loaded state is
        // kept in loaded_, where audit() fetches it for its caller. The answer covers all checks
        // run so far, which is why workbook() comes after them.
        const bool checked = !has_structural(issues_);
        if (checked) {
          const std::set<std::string> late(late_.begin(), late_.end());
          loaded_ = constraints::load_state(*data_, std::nullopt, late);
          count = static_cast<std::int64_t>(loaded_->displaced.size());
        }
        // Told by what it counts: every placement still fitting, some no longer, some of blocks gone;
        // with a structural error only the blocks gone are known, and it says the rest went unchecked.
        const char* key = !checked       ? (orphans == 0 ? "audit.W10.unchecked" : "audit.W10.unchecked_orphans")
                          : count == 0   ? "audit.W10.fits"
                          : orphans == 0 ? "audit.W10.message"
                                         : "audit.W10.orphans";
        AuditIssue issue = finding("AUD-W10", WARNING, key);
        issue.params = params_of("count", count, "placed", static_cast<std::int64_t>(data_->placements.size()),
                                 "orphans", orphans);
        add(std::move(issue));
      }
      // A stored placement names its rooms: one naming a room that is not in the school is not put
      // there (the timetable and the exports take the rooms its class gives).
      std::set<std::string> rooms;
      for (const auto& room : data_->rooms) rooms.insert(room->id);
      std::vector<std::string> missing;
      std::int64_t naming = 0;
      for (const auto& placement : data_->placements) {
        bool names_missing = false;
        // Main and second room go through the same test, with null in place of a second room that
        // is not there. A placement that names two missing rooms counts once, but both ids enter
        // the list.
        for (const std::string* room : {&placement->room_id, placement->aux_room_id ? &*placement->aux_room_id : nullptr}) {
          if (!room || room->empty() || rooms.count(*room)) continue;
          names_missing = true;
          if (std::find(missing.begin(), missing.end(), *room) == missing.end()) missing.push_back(*room);
        }
        if (names_missing) ++naming;
      }
      if (naming != 0) {
        AuditIssue issue = finding("AUD-W23", WARNING, "audit.W23.message");
        issue.params = params_of("count", naming, "placed", static_cast<std::int64_t>(data_->placements.size()),
                                 "rooms", join(missing, ", "));
        add(std::move(issue));
      }
    }
  }

  if (source_.mixed_languages) {
    // Lists the titles that are not words of the workbook's own language; those are the sheets
    // that make it a mixed one.
    std::vector<std::string> names;
    for (const auto& [key, sheet] : source_.sheets)
      if (!sheet.languages.count(language())) names.push_back(sheet.title);
    AuditIssue issue = finding("AUD-W11", WARNING, "audit.W11.message");
    issue.params = params_of("names", join(names, ", "));
    add(std::move(issue));
  }

  unused_grid_rows();

  if (!source_.has_meta || !source_.has_grid) add(finding("AUD-I02", INFO, "audit.I02.message"));

  // All unrecognised headers of a sheet go into one finding, placed on row 1 where they stand. It
  // is only information, because a column of the user's own does no harm to the reading of the
  // others.
  for (const auto& [key, sheet] : source_.sheets) {
    if (sheet.unknown_headers.empty()) continue;
    AuditIssue issue = finding("AUD-I03", INFO, "audit.I03.message");
    issue.sheet = key;
    issue.row = 1;
    issue.params = params_of("columns", join(sheet.unknown_headers, ", "));
    add(std::move(issue));
  }

  // Only this language's name: listing every catalogue on each audit costs more than the check.
  AuditIssue issue = finding("AUD-I04", INFO, "audit.I04.message");
  // The language's name as the sentence's own language writes it inside a sentence ("español" in
  // Spanish); the language's own name where the catalogue has no such word for it.
  const std::string in_text = "language_in_text." + language();
  // A missing text comes back as its key in square brackets, which is what this comparison
  // detects. Exactly one of the two parameters is set: language_name_key, a key still to be
  // translated, or language_name, a finished name.
  if (i18n::catalog_text(in_text) != "[" + in_text + "]")
    issue.params = params_of("language", language(), "language_name_key", in_text);
  else
    issue.params = params_of("language", language(), "language_name", i18n::language_name(language()));
  // This finding is added on every audit without a condition, so a report is never empty and an
  // empty list cannot serve as the sign of a workbook without problems.
  add(std::move(issue));
}

void Auditor::unused_grid_rows() {
  // One finding for each reason, naming the first rows and the texts that tell why.
  constexpr std::size_t SHOWN_ROWS = 10, SHOWN_VALUES = 5;
  for (const std::string_view reason : {excel_io::GRID_INCOMPLETE, excel_io::GRID_DAY, excel_io::GRID_PERIOD,
                                        excel_io::GRID_BLOCK}) {
    // Both lists start anew for each reason, so the rows and texts of one finding belong to that
    // reason alone.
    std::vector<std::string> rows, shown;
    std::int64_t count = 0;
    for (const UnusedGridRow& row : source_.grid_unused) {
      if (row.reason != reason) continue;
      // The count goes on after the list is full. For 12 rows the finding names the first ten,
      // adds an ellipsis and gives 12 as the count, so the loop must not stop early.
      if (++count <= static_cast<std::int64_t>(SHOWN_ROWS)) rows.push_back(std::to_string(row.number));
      // Picks the text that goes with the reason: the day, the period, or else the block id. An
      // incomplete row also shows its block id, and if that is missing the row is counted without
      // a text.
      const std::string& value = reason == excel_io::GRID_DAY      ? row.day
                                 : reason == excel_io::GRID_PERIOD ? row.period_id
                                                                   : row.block_id;
      if (value.empty() || shown.size() >= SHOWN_VALUES) continue;
      if (std::find(shown.begin(), shown.end(), value) == shown.end()) shown.push_back(value);
    }
    if (count == 0) continue;
    std::string listed = join(rows, ", ");
    if (count > static_cast<std::int64_t>(SHOWN_ROWS)) listed += ", …";
    AuditIssue issue = finding("AUD-W24", WARNING, "audit.W24." + std::string(reason));
    // The hidden sheet is named only in the parameters. The finding's own sheet stays unset, so it
    // sorts with those about the workbook as a whole.
    issue.params = params_of("count", count, "rows", listed, "values", join(shown, ", "), "sheet",
                             std::string(schema::GRID_SHEET));
    add(std::move(issue));
  }
}

AuditReport audit(const SchoolData* data, const Provenance& source, const Vocabulary* vocabulary,
                  std::vector<std::string> late, std::optional<constraints::LoadedState>* loaded) {
  // Without a vocabulary the findings use the internal keys as names, so a caller can audit a
  // hand-made Provenance without the language catalogues.
  Auditor auditor(data, source, vocabulary ? *vocabulary : key_vocabulary(), std::move(late));
  AuditReport report = auditor.run();
  // Must follow run(), because workbook() is what fills the state, and must come before the
  // auditor goes out of scope. It is filled only when the stored timetable had to be checked and
  // could be loaded.
  if (loaded) *loaded = auditor.take_loaded();
  return report;
}

AuditReport audit(const excel_io::LoadResult& result, const excel_aliases::ExcelAliases* aliases,
                  std::vector<std::string> late) {
  // The provenance must come from the same result whose data is passed below: rows are linked to
  // records by address, and the records of another load would find no rows. Both locals live until
  // the inner audit() has returned its report.
  const Provenance source = provenance(result);
  const AliasVocabulary vocabulary(aliases ? *aliases : excel_aliases::load_aliases());
  return audit(&result.data, source, &vocabulary, std::move(late));
}

}  // namespace core::excel_auditor
