#pragma once
// A project workbook built in memory for the tests: the template's sheets in one language, filled
// cell by cell by sheet and column key, then saved and loaded.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/template.hpp"
#include "tests/support/support.hpp"

namespace workbook_fixture {

using V = core::xlsx::Value;
using Cells = std::vector<std::pair<std::string, V>>;

inline V S(const char* text) { return V{std::string(text)}; }
inline V I(std::int64_t n) { return V{n}; }

inline const core::excel_aliases::ExcelAliases& aliases() { return core::excel_aliases::load_aliases(); }

// A new workbook in one language, without example rows, whose sheets are filled by column key.
class Book {
 public:
  explicit Book(std::string language = "en") : language_(std::move(language)) {
    core::workbook_template::BuildOptions options;
    options.examples = false;
    options.year = 2026;
    book_ = core::workbook_template::build_workbook(language_, options);
  }

  core::xlsx::Workbook& workbook() { return *book_; }
  std::string title(std::string_view key) const { return aliases().sheets.alias(key, language_); }
  core::xlsx::Sheet& sheet(std::string_view key) { return *book_->find_sheet(title(key)); }

  // The template writes the columns of a sheet in schema order from column 1.
  static std::uint32_t column(std::string_view key, std::string_view column) {
    const auto& columns = core::excel_schema::sheet(key).columns;
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i].key == column) return static_cast<std::uint32_t>(i + 1);
    throw std::out_of_range(std::string(column));
  }

  Book& row(std::string_view key, std::uint32_t row, const Cells& cells) {
    for (const auto& [column_key, value] : cells) sheet(key).set_value(row, column(key, column_key), value);
    return *this;
  }

  // Writes a setting into the row that names it, or a new row below the others.
  Book& setting(std::string_view key, const V& value) {
    core::xlsx::Sheet& s = sheet("config");
    std::uint32_t row = 2;
    for (; row <= s.extent().last_row; ++row) {
      const auto hit = aliases().config_keys.resolve(text_of(s.value(row, 1)));
      if (hit && hit->key == key) break;
    }
    s.set_value(row, 1, V{aliases().config_keys.alias(key, language_)});
    s.set_value(row, 2, value);
    return *this;
  }

  core::excel_io::LoadResult load(const std::vector<core::workbook_fixes::RawEdit>& edits = {},
                                  const core::excel_aliases::ExcelAliases* vocabulary = nullptr) {
    book_->save(path());
    return core::excel_io::load_workbook(path(), vocabulary ? vocabulary : &aliases(), edits);
  }
  std::filesystem::path path() const { return *dir_ / "school.xlsx"; }

 private:
  static std::string text_of(const V& v) {
    const auto* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
  }

  std::string language_;
  std::unique_ptr<core::xlsx::Workbook> book_;
  std::unique_ptr<test_support::TempDir> dir_ = std::make_unique<test_support::TempDir>();
};

}  // namespace workbook_fixture
