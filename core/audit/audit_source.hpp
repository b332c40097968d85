#pragma once
// What the audit reads of a loaded workbook besides its school data (the sheets as found: titles,
// headers, data rows with their stored and interpreted values, their problems and the record each
// row built; the sheets not found; the configuration keys as found; the workbook's language, file,
// input hash and hidden sheets), and the workbook vocabulary through which it names, in the
// workbook's language, what the workbook lacks. The workbook loader fills a
// Provenance from what it read; tests and the developer tool build one directly.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/school/models.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"

namespace core::excel_auditor {

// The identity of a school record: the address of the very object that the school data holds.
using RecordId = const void*;

// One row of a sheet as found.
struct SourceRow {
  std::int64_t number = 0;                       // 1-based workbook row
  CellMap<FieldValue> values{};                  // column key -> value as read (empty cells may be absent)
  bool is_example = false;                       // a template example row: never a record, never data
  RecordId entity = nullptr;                     // the record built from the row, null when none was
  CellMap<xlsx::Value> raw{};                    // column key -> the cell's value as stored
  ColumnMap<std::string> problems{};             // column key -> problem code, for unusable cells
};

// One recognised sheet as found.
struct SourceSheet {
  std::string title;                               // as written in the workbook
  OrderedMap<std::string, std::string> headers{};  // column key -> header text as written
  std::vector<SourceRow> rows{};                   // every row read, top to bottom
  std::set<std::string> languages{};               // languages in which the title names the sheet
  std::vector<std::string> unknown_headers{};      // header texts not recognised, in column order

  // The rows that are not example rows, in order.
  std::vector<const SourceRow*> data_rows() const;
};

// A row of the hidden timetable sheet that the timetable could not use, kept as read.
struct UnusedGridRow {
  std::int64_t number = 0;  // 1-based row as read
  std::string reason;       // excel_io::GRID_INCOMPLETE, GRID_DAY, GRID_PERIOD or GRID_BLOCK
  std::string block_id, day, period_id;  // the row's texts in those columns
};

// The workbook as found.
struct Provenance {
  std::string language = "en";                          // the workbook's language code
  OrderedMap<std::string, SourceSheet> sheets{};         // sheet key -> the sheet found
  std::vector<std::string> missing_sheets{};             // data sheets not found, in schema order
  OrderedMap<std::string, std::int64_t> config_rows{};  // configuration key -> the row that gives it
  OrderedMap<std::string, xlsx::Value> config_raw{};      // configuration key -> its value as stored
  OrderedMap<std::string, std::string> config_problems{};  // required keys without a usable value
  OrderedMap<std::string, std::string> config_ignored{};   // optional keys whose value was set aside
  std::filesystem::path path{};                          // the workbook file ("" when none)
  std::string current_hash{};                            // the input hash of the data as read
  bool mixed_languages = false;                          // no language names every sheet
  bool has_meta = false;                                 // the hidden meta sheet exists
  bool has_grid = false;                                 // the hidden solved-grid sheet exists
  bool logo_damaged = false;                             // a stored logo picture could not be read
  std::vector<std::string> meta_cut{};                   // hidden meta keys whose text was cut
  bool text_replaced = false;                            // malformed UTF-8 was read as U+FFFD
  std::vector<UnusedGridRow> grid_unused{};              // rows of the hidden timetable sheet not used
};

// The workbook vocabulary as the audit reads it.
class Vocabulary {
 public:
  enum class Table { SHEETS, COLUMNS, CONFIG_KEYS, ENUM };

  virtual ~Vocabulary() = default;
  // The display word of a key in a language, else in "en", else the key itself. `scope` is the
  // sheet key of a COLUMNS table and the enumeration name of an ENUM table ("" otherwise).
  virtual std::string alias(Table table, std::string_view scope, std::string_view key,
                            std::string_view language) const = 0;
  // Every display word of a key by language code, ascending.
  virtual std::map<std::string, std::string> aliases(Table table, std::string_view scope,
                                                     std::string_view key) const = 0;
};

// The vocabulary without words: every key is named by itself and has no aliases.
const Vocabulary& key_vocabulary();

// The workbook vocabulary of the language catalogues. Keeps a reference to `aliases`.
class AliasVocabulary : public Vocabulary {
 public:
  explicit AliasVocabulary(const excel_aliases::ExcelAliases& aliases) : aliases_(aliases) {}
  std::string alias(Table table, std::string_view scope, std::string_view key,
                    std::string_view language) const override;
  std::map<std::string, std::string> aliases(Table table, std::string_view scope,
                                             std::string_view key) const override;

 private:
  const excel_aliases::AliasTable& table(Table table, std::string_view scope) const;
  const excel_aliases::ExcelAliases& aliases_;
};

// What the audit reads of a loaded workbook: its language, the recognised sheets with their
// titles, languages, headers and rows (each row with its stored values, values as read, problems,
// example flag and the identity of the record it built), the missing data sheets, the configuration
// keys as found, and the workbook's file, input hash, languages, hidden sheets and logo state.
Provenance provenance(const excel_io::LoadResult& result);

}  // namespace core::excel_auditor
