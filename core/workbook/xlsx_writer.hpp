#pragma once
// A small, safe layer over libxlsxwriter for workbooks the program only writes: sheets with a
// checked title, text and number cells (text is never a formula), formulas only where asked,
// column widths stored exactly, merged notes, tables, defined names, list validations, hidden and
// active sheets and frozen panes. The file is written beside its target and moved over it only
// when complete, so a failure leaves an earlier file whole.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace core {
class AtomicFile;
class TempFolder;
}

namespace core::xlsx_writer {

// The longest formula text of a defined name, in bytes.
inline constexpr std::size_t MAX_NAME_FORMULA = 127;

// Content the file format or the library cannot hold (a refused title, a name formula too long,
// an empty or repeated table header, a text too long): nothing is written.
class InvalidContent : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class Book;

// One worksheet of a Book; rows and columns count from 0, as in the library.
class Sheet {
 public:
  // Text as text, whatever its first character; the empty text writes nothing.
  void write_text(std::uint32_t row, std::uint16_t column, std::string_view text);
  void write_number(std::uint32_t row, std::uint16_t column, double value);
  // A formula with a cached text result (shown by readers that take cached values).
  void write_formula(std::uint32_t row, std::uint16_t column, std::string_view formula,
                     std::string_view cached = "");
  // A width in characters as the file stores it.
  void set_column_width(std::uint16_t column, double width);
  void set_row_height(std::uint32_t row, double height);
  // Merges row `row` from `first` to `last` with the text in the first cell, italic, wrapped and
  // aligned to the top.
  void merge_note(std::uint32_t row, std::uint16_t first, std::uint16_t last, std::string_view text);
  // A table over rows first_row..last_row and columns 0..headers-1 whose header row holds the
  // headers (non-empty, different ignoring case), style "TableStyleMedium2" with row stripes.
  void add_table(std::string_view name, std::uint32_t first_row, std::uint32_t last_row,
                 const std::vector<std::string>& headers);
  // A drop-down over one column's rows from the defined name or formula `source` ("=PN_Forms"):
  // blanks allowed, values outside the list accepted without an error box.
  void add_list_validation(std::uint16_t column, std::uint32_t first_row, std::uint32_t last_row,
                           std::string_view source);
  // Rows above `row` and columns left of `column` stay in view.
  void freeze_panes(std::uint32_t row, std::uint16_t column);
  void hide();
  void activate();

 private:
  friend class Book;
  Sheet(Book& book, lxw_worksheet* sheet) : book_(book), sheet_(sheet) {}
  Book& book_;
  lxw_worksheet* sheet_;
};

class Book {
 public:
  // Creates the target's folder and a temporary file beside it; throws std::filesystem::filesystem_error.
  explicit Book(std::filesystem::path target);
  // Drops an unsaved book and its temporary file.
  ~Book();
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  // A new sheet at the end. Throws InvalidContent for a title the format refuses or one equal,
  // ignoring case, to an earlier sheet's.
  Sheet& add_sheet(std::string_view title);
  // A workbook-level name. Throws InvalidContent for a formula over MAX_NAME_FORMULA bytes.
  void define_name(std::string_view name, std::string_view formula);
  // Writes the file and moves it over the target. Throws std::filesystem::filesystem_error when
  // the file cannot be written.
  void save();

 private:
  friend class Sheet;
  lxw_format* note_format();

  std::unique_ptr<AtomicFile> file_;
  std::unique_ptr<TempFolder> scratch_;  // the library's own temporary files, beside the target
  lxw_workbook* book_ = nullptr;
  lxw_format* note_ = nullptr;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  std::vector<std::string> titles_;  // case-folded
};

// The quoted form of a sheet name in a reference: 'name', inner quotes doubled.
std::string quoted(std::string_view sheet);
// The letters of a 0-based column ("A" for 0).
std::string column_letters(std::uint16_t column);

}  // namespace core::xlsx_writer
