/*
 * Checks a timetable workbook and returns a sorted report of findings, many with a proposed fix.
 * Two inputs are read side by side: the source rows as written in the workbook, and the school
 * data built from them, which may be null. The key and reference checks use the rows alone; the
 * others need the school data and return at once without it. Each check builds an issue with
 * finding, fills in its place and parameters, and hands it to add, which completes the display
 * names and appends it to issues_. run fixes the order of the checks and sorts the result at the
 * end.
 */
#include "core/excel_auditor.hpp"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "core/audit_feasibility.hpp"
#include "core/capabilities.hpp"
#include "core/numbers.hpp"
#include "core/school_blocks.hpp"
#include "core/short_names.hpp"
#include "core/similarity.hpp"
#include "core/text.hpp"

namespace core::excel_auditor {

namespace {

namespace schema = excel_schema;
using audit_types::ERROR;
using audit_types::FIX_CHOOSE;
using audit_types::FIX_SUGGEST;
using audit_types::WARNING;

// Suggested keys for a repeated key: the key, "_" and n for n from 2 to this bound.
constexpr int MAX_SUGGESTION = 9999;

// Answers with the key itself and knows no aliases, so messages can be built when the caller
// brings no vocabulary.
class KeyVocabulary final : public Vocabulary {
 public:
  std::string alias(Table, std::string_view, std::string_view key, std::string_view) const override {
    return std::string(key);
  }
  std::map<std::string, std::string> aliases(Table, std::string_view, std::string_view) const override { return {}; }
};

// An empty cell becomes null and a date its ISO text; the other kinds pass through unchanged, so a
// number stays a number in the issue.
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

const FieldValue& value_in(const SourceRow& row, std::string_view column) {
  // One static empty value gives the returned reference something lasting to point to, and a
  // column absent from the row reads just like an empty cell.
  static const FieldValue absent{};
  const FieldValue* v = row.values.find(std::string(column));
  return v ? *v : absent;
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

// Sets code, severity and message key; place, value, parameters and fix are left to the calling
// check.
AuditIssue finding(std::string_view code, std::string_view severity, std::string key) {
  return AuditIssue{std::string(code), std::string(severity), std::move(key)};
}

}  // namespace

// ---- constants and shared helpers ----------------------------------------------------------------

bool is_structural(std::string_view code) {
  return std::find(STRUCTURAL_CODES.begin(), STRUCTURAL_CODES.end(), code) != STRUCTURAL_CODES.end();
}

bool has_structural(const std::vector<AuditIssue>& issues) {
  return std::any_of(issues.begin(), issues.end(), [](const AuditIssue& i) { return is_structural(i.code); });
}

// Gives the position of the sheet in the schema. No sheet or an unknown key gives -1, which sorts
// such findings ahead of the first sheet (rank 0) within their severity.
int sheet_rank(const std::optional<std::string>& sheet) {
  if (!sheet) return -1;
  for (std::size_t i = 0; i < schema::SHEETS.size(); ++i)
    if (schema::SHEETS[i].key == *sheet) return static_cast<int>(i);
  return -1;
}

std::string_view expected_key(schema::ColumnType type) {
  switch (type) {
    case schema::ColumnType::INTEGER: return "audit.expected.integer";
    case schema::ColumnType::TIME: return "audit.expected.time";
    case schema::ColumnType::HEX: return "audit.expected.hex";
    case schema::ColumnType::BOOLEAN: return "audit.expected.boolean";
    default: return "audit.expected.text";
  }
}

// Similarity is measured on casefolded text, but the candidates come back in their own spelling,
// best first and at most MAX_OPTIONS of them. A candidate listed twice is ranked once.
std::vector<std::string> rank_candidates(std::string_view value, const std::vector<std::string>& candidates) {
  const std::string folded = text::casefold(value);
  std::vector<std::pair<double, std::string>> ranked;
  std::unordered_set<std::string> seen;
  for (const auto& c : candidates)
    if (seen.insert(c).second) ranked.emplace_back(similarity::ratio(folded, text::casefold(c)), c);
  // UTF-8 byte order is code-point order, so equal similarities go by the candidate's characters.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second < b.second;
  });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < ranked.size() && i < MAX_OPTIONS; ++i) out.push_back(std::move(ranked[i].second));
  return out;
}

// The text form used for comparing keys and filling messages: an empty cell gives "", a boolean
// "True" or "False", and a list its items joined by ", ".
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

// Zero and false count as filled in; so does text made of blanks, since nothing is stripped here.
bool is_empty_value(const FieldValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return true;
  if (const auto* s = std::get_if<std::string>(&value)) return s->empty();
  if (const auto* l = std::get_if<std::vector<std::string>>(&value)) return l->empty();
  return false;
}

// The pointers refer into rows, so they hold as long as that vector is not changed. Sheet order is
// kept.
std::vector<const SourceRow*> SourceSheet::data_rows() const {
  std::vector<const SourceRow*> out;
  for (const auto& row : rows)
    if (!row.is_example) out.push_back(&row);
  return out;
}

const Vocabulary& key_vocabulary() {
  // A function-local static is created on first use and lives until the program ends, so the
  // reference can be kept by an Auditor.
  static const KeyVocabulary vocabulary;
  return vocabulary;
}

// ---- the frame -----------------------------------------------------------------------------------

std::size_t Auditor::RowKeyHash::operator()(const RowKey& k) const noexcept {
  return std::hash<std::string>{}(k.sheet) * 31u ^ std::hash<RecordId>{}(k.record);
}

// Indexes the source rows by sheet and record, so that row_of can lead from an object of the
// school data back to its row number. Rows without an entity are left out, and a later row with
// the same sheet and entity replaces the earlier one.
Auditor::Auditor(const SchoolData* data, const Provenance& source, const Vocabulary& vocabulary,
                 std::vector<std::string> late)
    : data_(data), source_(source), vocabulary_(vocabulary), late_(std::move(late)) {
  for (const auto& [key, sheet] : source_.sheets)
    for (const auto& row : sheet.rows)
      if (row.entity) rows_.insert_or_assign(RowKey{key, row.entity}, &row);
}

void Auditor::add(AuditIssue issue) {
  // The names below are stored by key, so params must be an object first.
  if (!issue.params.is_object()) issue.params = Value::object();
  if (issue.sheet) {
    // A name the check has already put in is kept. The column name is filled in just for issues
    // that also name a sheet, because column_name needs both.
    if (!issue.params.contains("sheet_name")) issue.params["sheet_name"] = sheet_name(*issue.sheet);
    if (issue.column && !issue.params.contains("column_name"))
      issue.params["column_name"] = column_name(*issue.sheet, *issue.column);
  }
  issues_.push_back(std::move(issue));
}

std::string Auditor::sheet_name(std::string_view key) const {
  // The title found in the workbook comes before the vocabulary, so a message names the sheet as
  // its user sees it.
  if (const SourceSheet* sheet = source_.sheets.find(std::string(key))) return sheet->title;
  return vocabulary_.alias(Vocabulary::Table::SHEETS, "", key, language());
}

std::string Auditor::column_name(std::string_view sheet, std::string_view column) const {
  if (const SourceSheet* found = source_.sheets.find(std::string(sheet)))
    if (const std::string* header = found->headers.find(std::string(column))) return *header;
  // On the config sheet a setting is a row, not a column. A name such as "max_consecutive_gaps" is
  // therefore looked up among the config keys, while "key" and "value" are the real columns.
  if (sheet == "config" && column != "key" && column != "value")
    return vocabulary_.alias(Vocabulary::Table::CONFIG_KEYS, "", column, language());
  return vocabulary_.alias(Vocabulary::Table::COLUMNS, sheet, column, language());
}

// Joins the words for a key in the other languages. A word shared by several of them appears once,
// in the order in which the vocabulary lists them.
std::string Auditor::other_aliases(Vocabulary::Table table, std::string_view scope, std::string_view key) const {
  std::vector<std::string> names;
  for (const auto& [lang, name] : vocabulary_.aliases(table, scope, key)) {
    if (lang == language()) continue;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return join(names, ", ");
}

std::vector<const SourceRow*> Auditor::rows(std::string_view sheet) const {
  if (const SourceSheet* found = source_.sheets.find(std::string(sheet))) return found->data_rows();
  return {};
}

// Returns nothing for a record that has no indexed source row; the finding is then reported
// without a row number.
std::optional<std::int64_t> Auditor::row_of(std::string_view sheet, RecordId record) const {
  const auto it = rows_.find(RowKey{std::string(sheet), record});
  if (it == rows_.end()) return std::nullopt;
  return it->second->number;
}

// Pairs each data row with the text of its primary key. Rows with an empty key are dropped, but
// repeated keys stay in, which primary_keys depends on. An unknown sheet or one without a primary
// key gives an empty list.
std::vector<std::pair<const SourceRow*, std::string>> Auditor::ids(std::string_view sheet) const {
  std::vector<std::pair<const SourceRow*, std::string>> out;
  const schema::SheetSpec* spec = schema::find_sheet(sheet);
  if (!spec || !spec->pk) return out;
  for (const SourceRow* row : rows(sheet)) {
    const FieldValue& key = value_in(*row, *spec->pk);
    if (!is_empty_value(key)) out.emplace_back(row, value_text(key));
  }
  return out;
}

AuditReport Auditor::run() {
  // The fixed order: structure, keys, references, cell values, periods, lessons, capacity (not after
  // a structural error), teachers and subjects, sections, common blocks, gap limits, subjects taught,
  // short names, workbook facts. The structure, cell-value, period, teacher, subject, section and
  // workbook checks are not written yet; each will take its place in this order.
  primary_keys();
  references();
  lessons();
  // The test reads what the checks above have added to issues_, so feasibility has to come after
  // them.
  if (!has_structural(issues_)) feasibility();
  common_blocks();
  gap_limits();
  subjects_taught();
  short_names();
  // Orders by severity, then sheet, row and code. The sort is stable, so findings equal in all
  // four stay in the order of the checks. A finding without a row counts as row 0 and comes before
  // the numbered rows of its sheet.
  std::stable_sort(issues_.begin(), issues_.end(), [](const AuditIssue& a, const AuditIssue& b) {
    const auto key = [](const AuditIssue& i) {
      return std::make_tuple(audit_types::severity_rank(i.severity), sheet_rank(i.sheet), i.row.value_or(0),
                             std::string_view(i.code));
    };
    return key(a) < key(b);
  });
  return AuditReport{issues_};
}

// ---- keys, references and levels -----------------------------------------------------------------

void Auditor::primary_keys() {
  for (const std::string_view sheet : schema::TABLE_SHEETS) {
    if (!schema::sheet(sheet).pk) continue;
    const auto pairs = ids(sheet);
    std::unordered_map<std::string, const SourceRow*> seen;
    std::unordered_map<std::string, std::pair<const SourceRow*, std::string>> folded;
    std::unordered_set<std::string> taken;
    // All keys of the sheet are collected before the first suggestion, so that none matches a key
    // further down. With T1, T1, T1_2, T1 the second row is offered T1_3, because T1_2 exists, and
    // the fourth T1_4.
    for (const auto& [row, key] : pairs) taken.insert(key);
    for (const auto& [row, key] : pairs) {
      if (const auto first = seen.find(key); first != seen.end()) {
        AuditIssue issue = finding("AUD-E03", ERROR, "audit.E03.message");
        issue.sheet = std::string(sheet);
        issue.row = row->number;
        issue.column = std::string(*schema::sheet(sheet).pk);
        issue.current_value = key;
        // Each suggestion joins the taken keys, so the repeats of one key get different ones. When
        // every candidate is taken the finding goes without a fix.
        for (int n = 2; n <= MAX_SUGGESTION; ++n) {
          std::string candidate = key + "_" + std::to_string(n);
          if (taken.count(candidate)) continue;
          taken.insert(candidate);
          issue.fix = Fix{std::string(FIX_SUGGEST), {}, candidate};
          break;
        }
        issue.params = {{"value", key}, {"first_row", first->second->number}};
        add(std::move(issue));
        // An exact repeat ends here, so it does not also get the warning about keys that differ
        // only in case.
        continue;
      }
      seen.emplace(key, row);
      std::string fold = text::casefold(key);
      // Reached by keys that are new in their exact spelling: "ana" after "Ana" folds to the same
      // text and is warned about. The first spelling stays in the map, so a later "ANA" is
      // compared with "Ana" too.
      if (const auto other = folded.find(fold); other != folded.end()) {
        AuditIssue issue = finding("AUD-W09", WARNING, "audit.W09.message");
        issue.sheet = std::string(sheet);
        issue.row = row->number;
        issue.column = std::string(*schema::sheet(sheet).pk);
        issue.current_value = key;
        issue.params = {{"value", key}, {"other", other->second.second}, {"first_row", other->second.first->number}};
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
        // An FK column names its target sheet in the schema, whereas a period reference has the
        // fixed target "periods".
        if (column.type == schema::ColumnType::FK && column.fk)
          check_reference(sheet, *row, column.key, *column.fk);
        else if (column.type == schema::ColumnType::PERIOD_REF)
          check_reference(sheet, *row, column.key, "periods");
      }
      // In availability the sheet that entity_id points to depends on entity_type in the same row,
      // so the column loop above cannot settle it.
      if (sheet != "availability") continue;
      const FieldValue& type = value_in(*row, "entity_type");
      if (is_empty_value(type)) continue;
      const std::string kind = value_text(type);
      // Levels have no sheet of their own; they are checked against the fixed enumeration instead.
      if (kind == "level") {
        check_level(sheet, *row);
        continue;
      }
      // A kind that matches no entry of ENTITY_SHEETS leads to no reference check, as there is no
      // target to search.
      for (const auto& [entity, target] : schema::ENTITY_SHEETS)
        if (entity == kind) check_reference(sheet, *row, "entity_id", target);
    }
  }
}

void Auditor::check_reference(std::string_view sheet, const SourceRow& row, std::string_view column,
                              std::string_view target) {
  const FieldValue& value = value_in(row, column);
  // An empty cell refers to nothing, so it raises no reference error.
  if (is_empty_value(value)) return;
  const std::string written = value_text(value);
  // The wildcard is not the key of a record and would otherwise be reported as unknown.
  if (written == WILDCARD) return;
  // When the whole target sheet is missing, its references would all fail for that one reason, so
  // they are passed over.
  const auto& missing = source_.missing_sheets;
  if (std::find(missing.begin(), missing.end(), target) != missing.end()) return;
  // The keys of a target sheet are gathered at its first reference and reused. The set answers the
  // lookup; the list keeps row order for the suggestions.
  auto found = keys_.find(std::string(target));
  if (found == keys_.end()) {
    Keys keys;
    for (auto& [target_row, key] : ids(target)) {
      // The copy into the set must come before the move into the list, which leaves key without
      // its text.
      keys.set.insert(key);
      keys.list.push_back(std::move(key));
    }
    found = keys_.emplace(std::string(target), std::move(keys)).first;
  }
  // The match is exact, so "ana" does not find "Ana"; rank_candidates ignores case and compares
  // the two as the same text when it orders the choices.
  if (found->second.set.count(written)) return;
  AuditIssue issue = finding("AUD-E04", ERROR, "audit.E04.message");
  issue.sheet = std::string(sheet);
  issue.row = row.number;
  issue.column = std::string(column);
  issue.current_value = to_value(value);
  issue.fix = Fix{std::string(FIX_CHOOSE), rank_candidates(written, found->second.list)};
  issue.params = {{"value", to_value(value)}, {"target_name", sheet_name(target)}};
  add(std::move(issue));
}

void Auditor::check_level(std::string_view sheet, const SourceRow& row) {
  const FieldValue& value = value_in(row, "entity_id");
  const std::string written = value_text(value);
  const auto levels = value_texts<Level>();
  // Unlike check_reference, this also reports an empty entity_id: a row of kind "level" has to
  // name one.
  if (!is_empty_value(value) && std::find(levels.begin(), levels.end(), written) != levels.end()) return;
  std::vector<std::string> options;
  // The value is compared with the internal level texts, but the choices are shown as words in the
  // current language.
  for (const std::string_view level : levels)
    options.push_back(vocabulary_.alias(Vocabulary::Table::ENUM, "level", level, language()));
  // Empty text would pass through to_value as "", so it is turned into null to report every kind
  // of empty cell alike.
  const Value current = is_empty_value(value) ? Value(nullptr) : to_value(value);
  AuditIssue issue = finding("AUD-E04", ERROR, "audit.E04.level");
  issue.sheet = std::string(sheet);
  issue.row = row.number;
  issue.column = "entity_id";
  issue.current_value = current;
  issue.fix = Fix{std::string(FIX_CHOOSE), std::move(options)};
  issue.params = {{"value", current}};
  add(std::move(issue));
}

// ---- lessons without a teacher, feasibility ------------------------------------------------------

void Auditor::lessons() {
  if (!data_) return;
  for (const auto& lesson : data_->lessons) {
    const auto row = row_of("lessons", lesson.get());
    // No teacher and the placeholder ANY_TEACHER both count as unassigned and differ just in the
    // message.
    if (lesson->teacher_id.empty())
      without_teacher(*lesson, row, "teacher_id", lesson->subject_id, "audit.E14.main");
    else if (lesson->teacher_id == ANY_TEACHER)
      without_teacher(*lesson, row, "teacher_id", lesson->subject_id, "audit.E14.any");
    // The second teacher of a split lesson is tested on its own, so one lesson can produce two
    // findings.
    if (lesson->is_split && (!lesson->aux_teacher_id || lesson->aux_teacher_id->empty())) {
      const bool own = lesson->aux_subject_id && !lesson->aux_subject_id->empty();
      // A missing auxiliary subject falls back to the lesson's main one. The main teacher is
      // passed as the one to exclude and so is not offered as their own assistant.
      without_teacher(*lesson, row, "aux_teacher_id", own ? *lesson->aux_subject_id : lesson->subject_id,
                      "audit.E14.aux", lesson->teacher_id);
    }
  }
}

void Auditor::without_teacher(const Lesson& lesson, std::optional<std::int64_t> row, std::string_view column,
                              std::string_view subject_id, std::string_view key, std::string_view exclude) {
  if (!data_) return;
  // Who can teach what is worked out at the first unassigned lesson and kept for the later ones.
  if (!capable_) capable_ = capabilities::effective(*data_);
  const auto& capable = *capable_;
  std::vector<std::string> candidates;
  for (const auto& t : data_->teachers) {
    if (t->id == exclude) continue;
    const auto* subjects = capable.find(t->id);
    if (subjects && subjects->count(std::string(subject_id))) candidates.push_back(t->id);
  }
  // If nobody else is capable of the subject, the other teachers are offered instead, so that the
  // fix still has choices. With a single teacher who is excluded, the list stays empty.
  if (candidates.empty())
    for (const auto& t : data_->teachers)
      if (t->id != exclude) candidates.push_back(t->id);
  // The cut keeps the first teachers in school order; there is no ranking here.
  if (candidates.size() > MAX_OPTIONS) candidates.resize(MAX_OPTIONS);

  // Starts as the id, so the message still names something when the subject is not in the school
  // data.
  std::string subject(subject_id);
  for (const auto& s : data_->subjects)
    if (s->id == subject_id) {
      subject = s->name;
      break;
    }
  AuditIssue issue = finding("AUD-E14", ERROR, std::string(key));
  issue.sheet = "lessons";
  issue.row = row;
  issue.column = std::string(column);
  issue.fix = Fix{std::string(FIX_CHOOSE), std::move(candidates)};
  issue.params = {{"lesson", lesson.id}, {"section", lesson.section_id}, {"subject", subject}};
  add(std::move(issue));
}

void Auditor::feasibility() {
  if (!data_) return;
  // The callback lets the feasibility check place its findings on source rows through the index
  // held here.
  const auto found = audit_feasibility::check_feasibility(
      *data_, [this](std::string_view sheet, RecordId record) { return row_of(sheet, record); });
  for (const auto& issue : found) add(issue);
}

// ---- common blocks, gap limits, subjects taught, short names -------------------------------------

void Auditor::common_blocks() {
  if (!data_) return;
  for (const auto& [entry, day] : school_blocks::whole_days(*data_)) {
    const std::string scope = entry->entity_type == EntityType::SCHOOL ? "school" : "level";
    const auto level = school_blocks::level_of(*entry);
    Value params = Value::object();
    // A wildcard day stands for the whole week: the issue gets no day_key and a message key such
    // as "audit.W15.school_week" instead of "audit.W15.school_day".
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
  // A run limit above the daily total can have no effect: with run 3 and total 2, three gaps in a
  // row already break the total. Equal limits are accepted. An unset run limit leaves nothing to
  // compare.
  if (meta.global_max_consecutive_gaps && *meta.global_max_consecutive_gaps > meta.global_max_gaps_day) {
    AuditIssue issue = finding("AUD-W16", WARNING, "audit.W16.school");
    issue.sheet = "config";
    // The setting may have no row in the workbook; the finding then goes out without a row number.
    if (const std::int64_t* row = source_.config_rows.find("max_consecutive_gaps")) issue.row = *row;
    issue.column = "max_consecutive_gaps";
    issue.current_value = *meta.global_max_consecutive_gaps;
    issue.params = {{"run", *meta.global_max_consecutive_gaps}, {"total", meta.global_max_gaps_day}};
    add(std::move(issue));
  }
  for (const auto& t : data_->teachers) {
    // A teacher with neither limit of their own follows the school's pair, which was tested above;
    // going on would repeat that finding for each such teacher.
    if (!t->max_consecutive_gaps && !t->max_gaps_day) continue;
    // The limit a teacher lacks is taken from the school, so mixed pairs are tested as well: an
    // own total of 1 with a school run of 2 gives a warning, although the teacher set no run
    // limit.
    const auto run = t->max_consecutive_gaps ? t->max_consecutive_gaps : meta.global_max_consecutive_gaps;
    const std::int64_t total = t->max_gaps_day.value_or(meta.global_max_gaps_day);
    if (!run || *run <= total) continue;
    AuditIssue issue = finding("AUD-W16", WARNING, "audit.W16.teacher");
    issue.sheet = "teachers";
    issue.row = row_of("teachers", t.get());
    issue.column = "max_consecutive_gaps";
    issue.current_value = *run;
    issue.params = {{"name", t->name}, {"run", *run}, {"total", total}};
    add(std::move(issue));
  }
}

void Auditor::subjects_taught() {
  if (!data_) return;
  // Goes through the source rows, because the finding has to quote the entries as they were
  // written in the cell.
  for (const SourceRow* row : rows("teachers")) {
    const FieldValue& entries = value_in(*row, "subjects_taught");
    const auto* written = std::get_if<std::vector<std::string>>(&entries);
    if (!written || written->empty()) continue;
    std::string name = value_text(value_in(*row, "name"));
    // A teacher without a name is identified by id in the message.
    if (name.empty()) name = value_text(value_in(*row, "teacher_id"));
    for (const auto& item : capabilities::problems(*data_, *written)) {
      const bool ambiguous = item.problem == capabilities::AMBIGUOUS;
      AuditIssue issue = finding(ambiguous ? "AUD-W18" : "AUD-W17", WARNING,
                                 ambiguous ? "audit.W18.message" : "audit.W17.message");
      issue.sheet = "teachers";
      issue.row = row->number;
      issue.column = "subjects_taught";
      issue.current_value = item.written;
      issue.params = {{"value", item.written}, {"name", name}};
      // An ambiguous entry has several possible subjects, so they are counted and offered as
      // choices; the other problems get no fix.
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
    // Walking the sections gives each member of a group its own finding that lists the rest: three
    // sections with one short name give three findings, each naming two others.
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
      issue.params = {{"value", section->short_name}, {"grade", section->id}, {"others", join(others, ", ")}};
      add(std::move(issue));
    }
  }
}

// Without a vocabulary, names missing from the workbook appear as plain keys. Each call gets a new
// Auditor, because issues_ and the cached keys and capabilities keep what a run leaves in them.
AuditReport audit(const SchoolData* data, const Provenance& source, const Vocabulary* vocabulary,
                  std::vector<std::string> late) {
  Auditor auditor(data, source, vocabulary ? *vocabulary : key_vocabulary(), std::move(late));
  return auditor.run();
}

}  // namespace core::excel_auditor
