#pragma once
// The import audit: one `Auditor` examines a loaded workbook (its school data and its Provenance),
// records coded findings through `add`, and its `run` performs the checks in a fixed order and
// returns them sorted by severity, sheet, row and code in an AuditReport.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/audit/audit_source.hpp"
#include "core/school/capabilities.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/models.hpp"
#include "core/solver/constraints.hpp"
#include "core/workbook/audit_types.hpp"

namespace core::excel_auditor {

using audit_types::AuditIssue;
using audit_types::AuditReport;
using audit_types::Fix;
using audit_types::Value;

// ---- constants -----------------------------------------------------------------------------------

// "AUD-E01" to "AUD-E09": a malformed workbook (sheets, columns, keys, references, values, periods,
// lesson rows), whose data cannot be trusted for capacity arithmetic or a schedule state.
inline constexpr std::array<std::string_view, 9> STRUCTURAL_CODES{"AUD-E01", "AUD-E02", "AUD-E03",
                                                                  "AUD-E04", "AUD-E05", "AUD-E06",
                                                                  "AUD-E07", "AUD-E08", "AUD-E09"};
bool is_structural(std::string_view code);
bool has_structural(const std::vector<AuditIssue>& issues);

// The most options a "choose" fix over a sheet's identifiers offers; longer lists keep their first.
inline constexpr std::size_t MAX_OPTIONS = 12;

// The most findings of one code on one sheet that a report lists. The ones after them are counted
// and told by one summary finding of the same code and severity, without a row, whose message is
// "audit.more_findings_one" or "audit.more_findings_other" with "count" (and "code"), so that a
// workbook with a flaw in every one of its rows cannot fill the memory with findings.
inline constexpr std::size_t MAX_SAME_FINDINGS = 500;

// The position of a sheet in the schema's sheet order, -1 for no sheet or a key the schema lacks.
int sheet_rank(const std::optional<std::string>& sheet);

// The translation key naming what a cell of a column type must hold ("audit.expected.text" for
// types without a wording of their own).
std::string_view expected_key(excel_schema::ColumnType type);

// Candidates ranked by their similarity to a written value (both case-folded), most similar first,
// equal similarities by the candidate's own text; repeats dropped, at most MAX_OPTIONS kept.
std::vector<std::string> rank_candidates(std::string_view value, const std::vector<std::string>& candidates);

// The text of a bound of an integer column: "≥ 1", "≤ 40" or "1–2"; "" without bounds.
std::string range_text(std::optional<std::int64_t> minimum, std::optional<std::int64_t> maximum);

// Whether two periods can be seen by one level: either serves every level, or they share one.
bool share_level(const Period& first, const Period& second);

// The text form of a value as read: texts as they are, whole numbers in decimal, reals in shortest
// form, flags "True"/"False", lists joined with ", ", dates ISO; "" for absent.
std::string value_text(const FieldValue& value);
// Absent or the empty text.
bool is_empty_value(const FieldValue& value);

// ---- the auditor ---------------------------------------------------------------------------------

// One audit run. `data` may be null (a workbook that was not read into school data); the auditor
// keeps references to `data`, `source` and `vocabulary`, which must outlive it.
class Auditor {
 public:
  Auditor(const SchoolData* data, const Provenance& source, const Vocabulary& vocabulary,
          std::vector<std::string> late = {});

  // Every check in order, then the stable sort; call once.
  AuditReport run();

  // The schedule state that the check of the stored timetable loaded (the data's placements
  // re-applied with `late`, as constraints::load_state gives it), handed over once; absent when the
  // run loaded none.
  std::optional<constraints::LoadedState> take_loaded() { return std::exchange(loaded_, std::nullopt); }

  // Records a finding. With a sheet, adds "sheet_name" (and with a column too, "column_name") to
  // its parameters unless they are there.
  void add(AuditIssue issue);
  // Whether a finding of the code on the sheet ("" for none) is beyond MAX_SAME_FINDINGS: then it
  // is counted here, for the summary, and the caller need not make it.
  bool counted_only(std::string_view code, std::string_view severity, std::string_view sheet);

  const std::vector<AuditIssue>& issues() const { return issues_; }
  const std::vector<std::string>& late() const { return late_; }
  const std::string& language() const { return source_.language; }

  // The sheet's title as found, else its name in the workbook's language.
  std::string sheet_name(std::string_view key) const;
  // The column's header as found, else the configuration key's or the column's name in the
  // workbook's language.
  std::string column_name(std::string_view sheet, std::string_view column) const;
  // The key's names in the languages other than the workbook's, each once, joined with ", ".
  std::string other_aliases(Vocabulary::Table table, std::string_view scope, std::string_view key) const;
  // The sheet's data rows (example rows left out); none for a missing sheet.
  std::vector<const SourceRow*> rows(std::string_view sheet) const;
  // The row the very record was read from, in that sheet.
  std::optional<std::int64_t> row_of(std::string_view sheet, RecordId record) const;
  // The data rows with a non-empty primary key, with that key as text; repeats kept.
  std::vector<std::pair<const SourceRow*, std::string>> ids(std::string_view sheet) const;

  // ---- checks ----
  // Missing data sheets (AUD-E01) and required columns missing from a found sheet (AUD-E02).
  void structure();
  // Repeated keys (AUD-E03, with a free key suggested) and keys equal but for case (AUD-W09).
  void primary_keys();
  // Every reference cell of every table sheet, and the entity of every availability row.
  void references();
  // One reference cell that names no row of its target sheet (AUD-E04, ranked choices).
  void check_reference(std::string_view sheet, const SourceRow& row, std::string_view column,
                       std::string_view target);
  // One availability entry of entity type "level" that names no level (AUD-E04, the four levels).
  void check_level(std::string_view sheet, const SourceRow& row);
  // Cells the reader could not use (AUD-E05), colour cells (AUD-W02), texts too long (AUD-W12)
  // and optional settings set aside (AUD-W14).
  void cell_values();
  // One invalid value (AUD-E05 in the variant of its problem kind).
  void invalid_value(std::string_view sheet, std::optional<std::int64_t> row_number, std::string_view column_key,
                     std::string_view kind, const xlsx::Value& raw, const excel_schema::ColumnSpec* column = nullptr,
                     std::string_view column_name = {});
  // A week beyond what a timetable holds, periods that end before they start, share an order
  // number or overlap (AUD-E06).
  void periods();
  // Lesson rows: weekly periods that fill no whole blocks or more blocks than a week holds
  // (AUD-E07), lessons without a teacher (AUD-E14), second groups taught by the lesson's own teacher
  // (AUD-E08) or sharing a room that holds one group at a time (AUD-E09).
  void lessons();
  // Teacher id -> the weekly periods the lessons give the teacher, as teacher or second teacher.
  std::unordered_map<std::string, std::int64_t> loads() const;
  // One lesson without a usable teacher (AUD-E14, a choice of capable teachers).
  void without_teacher(const Lesson& lesson, std::optional<std::int64_t> row, std::string_view column,
                       std::string_view subject_id, std::string_view key, std::string_view exclude = {});
  // Demand above supply and double lessons without a free pair (AUD-E10 to AUD-E13).
  void feasibility();
  // Contract hours against loads (AUD-W01, AUD-W03), teachers without lessons (AUD-W05) and
  // repeated abbreviations (AUD-W04).
  void teachers_and_subjects();
  // Classes larger than a room they use (AUD-W08) and classes with free teaching periods (AUD-I05).
  void sections();
  // Rooms set to hold more groups at once than can ever meet in them (AUD-W22, that most
  // suggested).
  void room_groups();
  // Whole days and weeks blocked for the school or a level (AUD-W15).
  void common_blocks();
  // Gap-run limits above the daily gap limit, school-wide and per teacher (AUD-W16).
  void gap_limits();
  // Written subjects that name no subject (AUD-W17) or several (AUD-W18).
  void subjects_taught();
  // Sections that share a short name (AUD-W19).
  void short_names();
  // The workbook as a file: the logo (AUD-W13, AUD-W07), malformed text (AUD-W21), hidden values
  // cut to fit a cell (AUD-W20), the stored timetable (AUD-I01 or AUD-W10) and its placements in
  // rooms that do not exist (AUD-W23), sheet languages (AUD-W11), hidden sheets (AUD-I02), unknown headers (AUD-I03) and the
  // workbook's language (AUD-I04, always once).
  void workbook();
  // Rows of the hidden timetable sheet kept as read because the timetable could not use them
  // (AUD-W24, one finding for each reason).
  void unused_grid_rows();

 private:
  struct RowKey {
    std::string sheet;
    RecordId record;
    bool operator==(const RowKey&) const = default;
  };
  struct RowKeyHash {
    std::size_t operator()(const RowKey& k) const noexcept;
  };

  const SchoolData* data_;
  const Provenance& source_;
  const Vocabulary& vocabulary_;
  std::vector<std::string> late_;
  std::vector<AuditIssue> issues_;
  std::optional<constraints::LoadedState> loaded_;
  // Per code and sheet (findings without a sheet have none): the findings added, and a finding of
  // that kind whose severity the summary of the ones beyond MAX_SAME_FINDINGS takes.
  struct Tally {
    std::size_t added = 0;
    std::string severity;
  };
  // The order of (code, sheet) pairs, also looked up by views of the texts.
  struct TallyLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const std::pair<A, A>& a, const std::pair<B, B>& b) const {
      const std::string_view a1 = a.first, b1 = b.first;
      if (a1 != b1) return a1 < b1;
      return std::string_view(a.second) < std::string_view(b.second);
    }
  };
  std::map<std::pair<std::string, std::string>, Tally, TallyLess> tally_;
  Tally& tally(std::string_view code, std::string_view sheet);
  std::unordered_map<RowKey, const SourceRow*, RowKeyHash> rows_;
  // Which subjects each teacher can teach, worked out at the first lesson without a teacher; the
  // data does not change while the audit runs.
  std::optional<capabilities::CapabilityMap> capable_;
  // The key texts of each target sheet of a reference, in row order, and as a set; the sheets do not
  // change while the audit runs.
  // Looked up by the texts of cells and schema names as they stand, without a string made of them.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  struct Keys {
    std::vector<std::string> list;
    std::unordered_set<std::string, TextHash, std::equal_to<>> set;
    // The keys each once, in order, and their case-folded code points; made at the first
    // reference that names none of them.
    std::optional<std::pair<std::vector<std::string>, std::vector<std::u32string>>> choices;
  };
  std::unordered_map<std::string, Keys, TextHash, std::equal_to<>> keys_;
};

// Audits a loaded workbook; without a vocabulary, every name the workbook lacks is its key. With
// `loaded`, it receives the schedule state that checking the stored timetable loaded from the data
// (Auditor::take_loaded), or becomes absent when the audit loaded none.
AuditReport audit(const SchoolData* data, const Provenance& source, const Vocabulary* vocabulary = nullptr,
                  std::vector<std::string> late = {}, std::optional<constraints::LoadedState>* loaded = nullptr);

// Audits what the workbook loader read, naming things through `aliases` (the shared vocabulary of
// the catalogues when none is given); `late` are the blocks re-placed last when the stored
// timetable is checked again.
AuditReport audit(const excel_io::LoadResult& result, const excel_aliases::ExcelAliases* aliases = nullptr,
                  std::vector<std::string> late = {});

}  // namespace core::excel_auditor
