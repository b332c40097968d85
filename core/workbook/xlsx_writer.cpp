/*
 * Builds a new workbook through libxlsxwriter and puts it in place only once it is complete. A
 * Book opens the library's workbook on a temporary file, add_sheet hands out Sheet objects that
 * write through the library's worksheet pointers, and save closes the workbook before committing
 * the file over the target. Error codes that the library returns for sheet content become
 * InvalidContent, while failures of the file itself become filesystem_error. Sheets share the
 * Book's note format and depend on its open workbook, so all content has to be written before
 * save.
 */
#include "core/workbook/xlsx_writer.hpp"

#include <xlsxwriter.h>

#include <cerrno>
#include <system_error>

#include "core/base/atomic_file.hpp"
#include "core/base/text.hpp"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro and Clang through __has_feature. The Clang test
// is nested because a compiler without __has_feature could not parse the call within the same
// condition.
#define PELANTRO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELANTRO_LEAK_CHECKED 1
#endif
#endif

#ifdef PELANTRO_LEAK_CHECKED
// The library copies the formula of a list validation twice and frees one copy: a few bytes per
// drop-down that no caller can reach. The leak checker is told to pass over the library's string
// copies (the workbook itself, when not closed, is still reported).
extern "C" const char* __lsan_default_suppressions() { return "leak:lxw_strdup\n"; }
#endif

namespace core::xlsx_writer {

namespace {

void check(lxw_error error, std::string_view what) {
  if (error != LXW_NO_ERROR) throw InvalidContent(std::string(what) + ": " + lxw_strerror(error));
}

// The library takes null-terminated strings, which a string_view does not promise. The copy made
// in a call's arguments lives until the whole call expression ends, so its c_str() stays valid
// throughout.
std::string text_of(std::string_view text) { return std::string(text); }

}  // namespace

// ---- sheet -----------------------------------------------------------------------------------------

void Sheet::write_text(std::uint32_t row, std::uint16_t column, std::string_view text) {
  // Nothing reaches the library here, so a value written to this cell earlier stays.
  if (text.empty()) return;
  check(worksheet_write_string(sheet_, row, column, text_of(text).c_str(), nullptr), "cannot write a text");
}

void Sheet::write_number(std::uint32_t row, std::uint16_t column, double value) {
  check(worksheet_write_number(sheet_, row, column, value, nullptr), "cannot write a number");
}

void Sheet::write_formula(std::uint32_t row, std::uint16_t column, std::string_view formula, std::string_view cached) {
  check(worksheet_write_formula_str(sheet_, row, column, text_of(formula).c_str(), nullptr, text_of(cached).c_str()),
        "cannot write a formula");
}

// A width of 10 is passed as about 9.29, and the library's 5/7 brings it back to 10.
void Sheet::set_column_width(std::uint16_t column, double width) {
  // The library adds the cell padding of 5 pixels at 7 pixels a character to what it is given.
  check(worksheet_set_column(sheet_, column, column, width - 5.0 / 7.0, nullptr), "cannot set a column width");
}

// The height is in points, unlike the column width, which counts characters.
void Sheet::set_row_height(std::uint32_t row, double height) {
  check(worksheet_set_row(sheet_, row, height, nullptr), "cannot set a row height");
}

// The library refuses to merge a single cell, so `last` has to lie beyond `first`; equal columns
// end in InvalidContent.
void Sheet::merge_note(std::uint32_t row, std::uint16_t first, std::uint16_t last, std::string_view text) {
  check(worksheet_merge_range(sheet_, row, first, row, last, text_of(text).c_str(), book_.note_format()),
        "cannot merge cells");
}

void Sheet::add_table(std::string_view name, std::uint32_t first_row, std::uint32_t last_row,
                      const std::vector<std::string>& headers) {
  // Headers are compared in case-folded form, so "Name" and "NAME" collide. All of them are
  // checked before the library is called, so a refused header leaves the sheet without a partial
  // table.
  std::vector<std::string> seen;
  for (const auto& header : headers) {
    const std::string folded = text::casefold(header);
    if (header.empty()) throw InvalidContent("a table column has no header");
    for (const auto& other : seen)
      if (other == folded) throw InvalidContent("two table columns are headed \"" + header + "\"");
    seen.push_back(folded);
  }
  // This has to come before headers.size() - 1 below, which for no headers would wrap round to
  // column 65535.
  if (headers.empty()) throw InvalidContent("a table needs columns");
  // Sized once and never grown, because `pointers` keeps the addresses of its elements.
  std::vector<lxw_table_column> columns(headers.size());
  std::vector<lxw_table_column*> pointers;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    columns[i].header = const_cast<char*>(headers[i].c_str());
    pointers.push_back(&columns[i]);
  }
  // The library finds the end of the column list by this null pointer, not by a count.
  pointers.push_back(nullptr);
  const std::string table_name(name);
  lxw_table_options options{};
  options.name = const_cast<char*>(table_name.c_str());
  options.style_type = LXW_TABLE_STYLE_TYPE_MEDIUM;
  options.style_type_number = 2;
  options.columns = pointers.data();
  check(worksheet_add_table(sheet_, first_row, 0, last_row, static_cast<lxw_col_t>(headers.size() - 1), &options),
        "cannot add the table " + table_name);
}

void Sheet::add_list_validation(std::uint16_t column, std::uint32_t first_row, std::uint32_t last_row,
                                std::string_view source) {
  const std::string formula(source);
  lxw_data_validation validation{};
  validation.validate = LXW_VALIDATION_TYPE_LIST_FORMULA;
  validation.value_formula = const_cast<char*>(formula.c_str());
  validation.ignore_blank = LXW_VALIDATION_ON;
  // A field left at zero means the library's default, which shows the error box, so it has to be
  // switched off explicitly.
  validation.show_error = LXW_VALIDATION_OFF;
  check(worksheet_data_validation_range(sheet_, first_row, column, last_row, column, &validation),
        "cannot add a drop-down list");
}

void Sheet::freeze_panes(std::uint32_t row, std::uint16_t column) { worksheet_freeze_panes(sheet_, row, column); }

// The first sheet is the active one by default and a hidden sheet cannot be active, so hiding the
// first sheet requires activating another.
void Sheet::hide() { worksheet_hide(sheet_); }

void Sheet::activate() { worksheet_activate(sheet_); }

// ---- book ------------------------------------------------------------------------------------------

Book::Book(std::filesystem::path target)
    : file_(std::make_unique<AtomicFile>(std::move(target))), scratch_(std::make_unique<TempFolder>(file_->target())) {
  // The library's own temporary files go into a private folder beside the target, which a killed
  // writer's next run removes, rather than into the system's temporary folder.
  std::string tmpdir = scratch_->path().string();
  lxw_workbook_options options{};
  options.tmpdir = tmpdir.data();
  book_ = workbook_new_opt(file_->temp_path().c_str(), &options);
  // A throw here skips ~Book, but file_ and scratch_ are already constructed and are still
  // destroyed.
  if (book_ == nullptr)
    throw std::filesystem::filesystem_error("cannot start a workbook", file_->target(),
                                            std::make_error_code(std::errc::not_enough_memory));
}

// This body runs before the members are destroyed, so the library can still use the temporary file
// and folder while closing. After save, book_ is null and nothing is closed twice.
Book::~Book() {
  if (book_ != nullptr) {
    // Closing is the library's only way to free a workbook; what it writes is dropped with the
    // temporary file.
    workbook_close(book_);
  }
}

Sheet& Book::add_sheet(std::string_view title) {
  const std::string folded = text::casefold(title);
  for (const auto& other : titles_)
    if (other == folded) throw InvalidContent("two sheets are titled \"" + std::string(title) + "\"");
  const std::string name(title);
  lxw_worksheet* sheet = workbook_add_worksheet(book_, name.c_str());
  if (sheet == nullptr) throw InvalidContent("a sheet cannot be titled \"" + name + "\"");
  // The title is recorded only after the library has accepted it, so a refused title does not
  // block a later one.
  titles_.push_back(folded);
  // Each Sheet has its own allocation, so references returned earlier stay valid when the vector
  // grows. The worksheet behind it belongs to the library's workbook.
  sheets_.push_back(std::unique_ptr<Sheet>(new Sheet(*this, sheet)));
  return *sheets_.back();
}

// Lengths count bytes, not characters: 127 bytes pass and 128 are refused, and a non-ASCII letter
// in UTF-8 takes at least two.
void Book::define_name(std::string_view name, std::string_view formula) {
  // The library keeps a name's formula in a buffer of this size and cuts longer ones silently.
  if (formula.size() > MAX_NAME_FORMULA)
    throw InvalidContent("the formula of the name " + std::string(name) + " is longer than " +
                         std::to_string(MAX_NAME_FORMULA) + " bytes: " + std::string(formula));
  if (name.size() > MAX_NAME_FORMULA) throw InvalidContent("the name " + std::string(name) + " is too long");
  check(workbook_define_name(book_, std::string(name).c_str(), std::string(formula).c_str()),
        "cannot define the name " + std::string(name));
}

lxw_format* Book::note_format() {
  // Created on first use and then shared by every merged note of the book. The workbook owns the
  // format and frees it on closing.
  if (note_ == nullptr) {
    note_ = workbook_add_format(book_);
    format_set_italic(note_);
    format_set_text_wrap(note_);
    format_set_align(note_, LXW_ALIGN_VERTICAL_TOP);
  }
  return note_;
}

void Book::save() {
  lxw_workbook* book = book_;
  // Cleared before closing, so that the destructor does not close the freed workbook again if an
  // exception follows. The worksheet pointers held by the sheets are dead from here on.
  book_ = nullptr;
  const lxw_error error = workbook_close(book);  // frees the workbook in every case
  if (error != LXW_NO_ERROR) {
    // An error code of 0 would read as success, so EIO stands in when errno is not set.
    const int code = errno != 0 ? errno : EIO;
    throw std::filesystem::filesystem_error(std::string("cannot write the workbook: ") + lxw_strerror(error),
                                            file_->target(), std::error_code(code, std::generic_category()));
  }
  // Reached only after a successful close, so a failed write never replaces an earlier target.
  file_->commit();
}

// The sheet name Bob's becomes 'Bob''s'.
std::string quoted(std::string_view sheet) {
  std::string out = "'";
  for (const char c : sheet) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Letters are found from the last to the first in a base 26 without a zero digit, hence the n - 1.
// Column 26 gives n = 27: remainder 0 puts "A", n becomes 1 and puts another "A", giving "AA".
// Column 25 gives "Z".
std::string column_letters(std::uint16_t column) {
  std::string out;
  for (int n = column + 1; n > 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
  return out;
}

}  // namespace core::xlsx_writer
