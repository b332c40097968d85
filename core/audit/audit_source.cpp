/*
 * Copies what the loader found in a workbook into the plain Provenance the audit reads, and
 * answers the audit's questions for display words from the language catalogues. provenance()
 * copies sheets, settings and file state by value; only the record identities stay addresses into
 * the loaded school data, so they match that data and no copy of it. AliasVocabulary sends both of
 * its lookups through table(), which picks the catalogue table by kind and scope.
 */
#include "core/audit/audit_source.hpp"

#include "core/workbook/excel_values.hpp"

namespace core::excel_auditor {

const excel_aliases::AliasTable& AliasVocabulary::table(Table table, std::string_view scope) const {
  switch (table) {
    case Table::SHEETS: return aliases_.sheets;
    case Table::COLUMNS: return aliases_.column_table(scope);
    case Table::CONFIG_KEYS: return aliases_.config_keys;
    case Table::ENUM: return aliases_.enum_table(scope);
  }
  // Reached only by a value outside the enumeration, since every named table returns above.
  throw std::out_of_range("no such vocabulary table");
}

std::string AliasVocabulary::alias(Table t, std::string_view scope, std::string_view key,
                                   std::string_view language) const {
  return table(t, scope).alias(key, language);
}

std::map<std::string, std::string> AliasVocabulary::aliases(Table t, std::string_view scope,
                                                            std::string_view key) const {
  return table(t, scope).aliases(key);
}

Provenance provenance(const excel_io::LoadResult& result) {
  const excel_io::WorkbookSource& source = result.source;
  Provenance out;
  out.language = source.language;
  for (const auto& [key, sheet] : source.sheets) {
    // Positional initialisation: the values must keep the order in which SourceSheet declares its
    // members. The rows start empty and are filled below.
    SourceSheet found{sheet.title, sheet.headers, {}, sheet.languages, sheet.unknown_headers};
    found.rows.reserve(sheet.rows.size());
    for (const excel_io::RowSource& row : sheet.rows)
      found.rows.push_back(SourceRow{row.number, row.values, row.is_example, excel_io::entity_address(row.entity),
                                     row.raw, row.problems});
    out.sheets.insert(key, std::move(found));
  }
  out.missing_sheets = source.missing_sheets;
  out.config_rows = source.config.rows;
  out.config_raw = source.config.raw;
  out.config_problems = source.config.problems;
  out.config_ignored = source.config.ignored;
  out.path = source.path;
  out.current_hash = source.current_hash;
  out.mixed_languages = source.mixed_languages;
  out.has_meta = source.has_meta;
  out.has_grid = source.has_grid;
  out.logo_damaged = source.logo_damaged;
  out.meta_cut = source.meta_cut;
  out.text_replaced = source.text_replaced;
  for (const excel_io::GridRow* row : source.grid.unused()) {
    // Cells are read by position, and a row shorter than the position gives an empty text instead
    // of a read past its end.
    const auto text_at = [&](std::size_t at) {
      return at < row->cells.size() ? excel_values::parse_text(row->cells[at]) : std::string();
    };
    out.grid_unused.push_back({row->number, row->unused, text_at(0), text_at(1), text_at(2)});
  }
  return out;
}

}  // namespace core::excel_auditor
