/*
 * Reads and writes cell addresses and ranges in A1 style, and rewrites formula text when a row is
 * deleted or a formula moves. Text is parsed into row and column numbers counted from 1, changed
 * as numbers and written back; text that does not parse gives an empty optional. The formula
 * rewriters scan from left to right, copy strings, bracketed parts and function names as they
 * stand, and change the runs of name characters that parse as references. Both row-deletion entry
 * points for formulas run the same scanner and differ in the Reach they give it.
 */
#include "core/xlsx/reference.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "core/base/text.hpp"

namespace core::xlsx {

namespace {

bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Characters of a name, number or reference in formula text.
bool is_run_char(char c) {
  // Bytes from 0x80 up count, so a name in UTF-8 stays one run. Runs are parsed whole, so the "A5"
  // in "Rate_A5" is not taken for a reference.
  return is_alpha(c) || is_digit(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c == '?' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// One end of a reference, with a flag for each "$". parse_column_part leaves `row` at 0 and
// parse_row_part leaves `column` at 0, so an end must be written in the form it was read:
// column_letters throws on 0.
struct RefPart {
  bool col_abs = false, row_abs = false;
  std::uint32_t column = 0, row = 0;
};

// "$A$1" style: every part present.
std::optional<RefPart> parse_ref(std::string_view s) {
  RefPart p;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '$') p.col_abs = true, ++i;
  const std::size_t letters = i;
  while (i < s.size() && is_alpha(s[i])) ++i;
  const auto col = column_number(s.substr(letters, i - letters));
  if (!col) return std::nullopt;
  p.column = *col;
  if (i < s.size() && s[i] == '$') p.row_abs = true, ++i;
  const std::size_t digits = i;
  std::uint64_t row = 0;
  while (i < s.size() && is_digit(s[i])) {
    row = row * 10 + static_cast<unsigned>(s[i] - '0');
    // Tested after each digit, so a long run of digits stops here before the sum can overflow.
    if (row > MAX_ROW) return std::nullopt;
    ++i;
  }
  // The whole text must be used up: "A1B" and "A1.5" fail here, as do "A" and "A0".
  if (i == digits || i != s.size() || row == 0) return std::nullopt;
  p.row = static_cast<std::uint32_t>(row);
  return p;
}

// "$A" (whole column part)
std::optional<RefPart> parse_column_part(std::string_view s) {
  RefPart p;
  if (!s.empty() && s[0] == '$') p.col_abs = true, s.remove_prefix(1);
  const auto col = column_number(s);
  if (!col) return std::nullopt;
  p.column = *col;
  return p;
}

// "$5" (whole row part)
std::optional<RefPart> parse_row_part(std::string_view s) {
  RefPart p;
  if (!s.empty() && s[0] == '$') p.row_abs = true, s.remove_prefix(1);
  // At most seven digits keep the sum within 32 bits, so the limit can wait until after the loop.
  // Leading zeros count towards the seven.
  if (s.empty() || s.size() > 7) return std::nullopt;
  std::uint32_t row = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    row = row * 10 + static_cast<unsigned>(c - '0');
  }
  if (row == 0 || row > MAX_ROW) return std::nullopt;
  p.row = row;
  return p;
}

// Adds in signed 64 bits, so that a step below 1 shows as such instead of wrapping. On false the
// value is left as it was.
bool shift(std::uint32_t& value, std::int64_t by, std::uint32_t max) {
  const std::int64_t v = static_cast<std::int64_t>(value) + by;
  if (v < 1 || v > max) return false;
  value = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

// The letters stand for 1 to 26 with no zero digit, hence the `column - 1` in each step. For 28,
// 27 % 26 = 1 gives "B" and 27 / 26 = 1 is left, which gives "A": "AB". 26 gives "Z" and leaves 0.
std::string column_letters(std::uint32_t column) {
  if (column < 1 || column > MAX_COLUMN) throw std::out_of_range("column number out of range");
  std::string out;
  while (column > 0) {
    const std::uint32_t rem = (column - 1) % 26;
    out.insert(out.begin(), static_cast<char>('A' + rem));
    column = (column - 1) / 26;
  }
  return out;
}

// The inverse of column_letters, in upper or lower case: "ab" is 1 * 26 + 2 = 28. With three
// letters at most the sum stays within 18278, so it cannot overflow before the limit is tested.
std::optional<std::uint32_t> column_number(std::string_view letters) {
  if (letters.empty() || letters.size() > 3) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : letters) {
    if (!is_alpha(c)) return std::nullopt;
    n = n * 26 + static_cast<std::uint32_t>((c | 0x20) - 'a' + 1);
  }
  if (n > MAX_COLUMN) return std::nullopt;
  return n;
}

std::string cell_reference(std::uint32_t row, std::uint32_t column) {
  std::string out;
  append_cell_reference(out, row, column);
  return out;
}

// Uses the letter arithmetic of column_letters without making a string. The column is checked
// before anything is appended, so that error leaves `out` unchanged; the row is written as given,
// unchecked.
void append_cell_reference(std::string& out, std::uint32_t row, std::uint32_t column) {
  if (column < 1 || column > MAX_COLUMN) throw std::out_of_range("column number out of range");
  char letters[4];
  std::size_t n = sizeof letters;
  for (; column > 0; column = (column - 1) / 26) letters[--n] = static_cast<char>('A' + (column - 1) % 26);
  out.append(letters + n, sizeof letters - n);
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, row).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

std::optional<CellPos> parse_cell_reference(std::string_view text) {
  const auto p = parse_ref(text);
  if (!p) return std::nullopt;
  return CellPos{p->row, p->column};
}

// Both ends must be of one kind, tried as cells, columns, then rows; "A1:B" gives nothing. Whole
// columns become rows 1 to MAX_ROW, the form by which range_after_row_deletion knows them. The "$"
// marks are not kept.
std::optional<Range> parse_range(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    const auto p = parse_cell_reference(text);
    if (!p) return std::nullopt;
    return Range{*p, *p};
  }
  const auto a = text.substr(0, colon);
  const auto b = text.substr(colon + 1);
  Range r;
  if (const auto pa = parse_cell_reference(a), pb = parse_cell_reference(b); pa && pb) {
    r = {*pa, *pb};
  } else if (const auto ca = parse_column_part(a), cb = parse_column_part(b); ca && cb) {
    r = {{1, ca->column}, {MAX_ROW, cb->column}};
  } else if (const auto ra = parse_row_part(a), rb = parse_row_part(b); ra && rb) {
    r = {{ra->row, 1}, {rb->row, MAX_COLUMN}};
  } else {
    return std::nullopt;
  }
  // Rows and columns are ordered separately, as the ends may be any two opposite corners: "B5:A9"
  // becomes A5 to B9.
  if (r.first.row > r.last.row) std::swap(r.first.row, r.last.row);
  if (r.first.column > r.last.column) std::swap(r.first.column, r.last.column);
  return r;
}

std::string range_text(const Range& range) {
  if (range.first == range.last) return cell_reference(range.first.row, range.first.column);
  return cell_reference(range.first.row, range.first.column) + ":" +
         cell_reference(range.last.row, range.last.column);
}

// A quote inside the title is doubled: It's becomes 'It''s'.
std::string quote_sheet_title(std::string_view title) {
  std::string out = "'";
  for (char c : title) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

// Deleting row 5 turns rows 7:9 into 6:8, 5:9 into 5:8 and 3:5 into 3:4; 1:4 stays, and 5:5 has
// nothing left and gives no range. Needs first.row <= last.row, as parse_range returns it.
std::optional<Range> range_after_row_deletion(const Range& range, std::uint32_t row) {
  Range r = range;
  // Comes first, since the steps below would shorten 1 to MAX_ROW by one row.
  if (r.first.row == 1 && r.last.row == MAX_ROW) return r;  // whole columns stay whole columns
  if (r.last.row < row) return r;
  if (r.first.row > row) {
    --r.first.row;
    --r.last.row;
    return r;
  }
  if (r.first.row == r.last.row) return std::nullopt;
  --r.last.row;
  return r;
}

// Takes a list of ranges separated by spaces. A range lost with the row is dropped from the list,
// so the result is empty when none is left.
std::string sqref_after_row_deletion(std::string_view sqref, std::uint32_t row) {
  std::string out;
  std::size_t pos = 0;
  while (pos < sqref.size()) {
    while (pos < sqref.size() && sqref[pos] == ' ') ++pos;
    std::size_t end = pos;
    while (end < sqref.size() && sqref[end] != ' ') ++end;
    if (end == pos) break;
    const auto token = sqref.substr(pos, end - pos);
    pos = end;
    const auto range = parse_range(token);
    std::string kept;
    if (!range) {
      kept = std::string(token);  // not understood: left as it is
    } else if (const auto moved = range_after_row_deletion(*range, row)) {
      // An unmoved range keeps its own text, with its "$" marks or whole-column form, which
      // range_text would spell differently.
      kept = (*moved == *range) ? std::string(token) : range_text(*moved);
    }
    if (kept.empty()) continue;
    if (!out.empty()) out += ' ';
    out += kept;
  }
  return out;
}

namespace {

void append_ref(std::string& out, const RefPart& p) {
  if (p.col_abs) out += '$';
  out += column_letters(p.column);
  if (p.row_abs) out += '$';
  out += std::to_string(p.row);
}

void append_row_part(std::string& out, const RefPart& p) {
  if (p.row_abs) out += '$';
  out += std::to_string(p.row);
}

// Where the bracketed part opening at `at` ends: after its matching "]", or at the end of `f`.
std::size_t bracket_end(std::string_view f, std::size_t at) {
  // Brackets nest, as in "[[#All],[Name]]", so the part ends where the depth first returns to 0.
  int depth = 0;
  for (std::size_t j = at; j < f.size(); ++j) {
    if (f[j] == '[') ++depth;
    else if (f[j] == ']' && --depth == 0) return j + 1;
  }
  return f.size();
}

bool same_title(std::string_view a, std::string_view b) {
  if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin())) return true;
  return core::text::casefold(a) == core::text::casefold(b);
}

}  // namespace

namespace {

// How the references into the sheet whose row goes change.
enum class Reach {
  Cell,       // a formula that stays where it is: the rows below move up
  Following,  // a formula read at cells below the row, which move up with it: relative rows go along
  Sheets,     // a range of sheets: only the row itself goes, the rows of the other sheets stay
};

// Whether the range of sheets from `first` to `last` (either order) holds the sheet titled `sheet`:
// it names it at an end, or `tabs` has it between its ends.
bool holds_sheet(std::string_view first, std::string_view last, std::string_view sheet,
                 std::span<const std::string> tabs) {
  // The ends count by name alone, even when `tabs` does not list them. A sheet in between needs
  // the places of all three: with tabs A, B, C, the range C:A holds B, as 0 < 1 < 2.
  if (same_title(first, sheet) || same_title(last, sheet)) return true;
  const auto at = [&](std::string_view title) {
    const auto it = std::find_if(tabs.begin(), tabs.end(), [&](const std::string& t) { return same_title(t, title); });
    return it == tabs.end() ? std::optional<std::ptrdiff_t>() : std::optional<std::ptrdiff_t>(it - tabs.begin());
  };
  const auto a = at(first), b = at(last), s = at(sheet);
  return a && b && s && std::min(*a, *b) < *s && *s < std::max(*a, *b);
}

// `home` is the sheet that references without a sheet name point into; when it is absent they are
// copied unchanged. `cut` is set to true but never cleared, so one flag can gather the outcome of
// several calls. `own` applies to references into a single sheet; those into a range of sheets use
// Reach::Sheets.
std::string rewrite_after_row_deletion(std::string_view f, std::optional<std::string_view> home, std::string_view sheet,
                                       std::uint32_t row, bool* cut, std::span<const std::string> tabs,
                                       Reach own) {
  std::string out;
  out.reserve(f.size() + 8);
  const std::size_t n = f.size();
  bool lost = false;
  const auto run_end = [&](std::size_t i) {
    while (i < n && is_run_char(f[i])) ++i;
    return i;
  };
  // The reference or range at `i` (nothing when no run of name characters starts there), rewritten
  // when it points into the sheet (`applies`); a reference that goes becomes "#REF!" together with
  // its sheet name, which starts at `prefix_at` of `out`. Returns the offset after it.
  const auto reference = [&](std::size_t i, bool applies, std::size_t prefix_at, Reach reach) -> std::size_t {
    const std::size_t j = run_end(i);
    if (j == i) return i;
    const auto run = f.substr(i, j - i);
    const auto gone = [&] {
      lost = true;
      // Cuts off the sheet name already copied: "Sheet1!A5" becomes "#REF!", not "Sheet1!#REF!".
      out.resize(prefix_at);
      out += "#REF!";
    };
    if (j + 1 < n && f[j] == ':' && is_run_char(f[j + 1])) {
      const std::size_t k = run_end(j + 1);
      const auto run2 = f.substr(j + 1, k - j - 1);
      auto pa = parse_ref(run), pb = parse_ref(run2);
      auto ra = parse_row_part(run), rb = parse_row_part(run2);
      // A pair of mixed kinds, such as "A1:INDEX", falls through: "A1" is then handled alone and
      // the scan goes on at the colon.
      const bool cells = pa && pb, rows = !cells && ra && rb;
      if (cells || rows) {
        RefPart& a = cells ? *pa : *ra;
        RefPart& b = cells ? *pb : *rb;
        if (!applies) {
          out.append(f.substr(i, k - i));
          return k;
        }
        const std::uint32_t lo = std::min(a.row, b.row), hi = std::max(a.row, b.row);
        if (reach == Reach::Following && (!a.row_abs || !b.row_abs)) {
          // A relative end lies below the row and goes up with the cell; an anchored end moves up
          // when it lies below the row too, else the range, across the row, keeps it.
          for (RefPart* p : {&a, &b}) {
            if (p->row_abs && p->row <= row) continue;
            // With row 5 deleted, "A$3:A8" becomes "A$3:A7". A relative end in row 1 has no row
            // above it to go to, so the whole range goes.
            if (p->row == 1) {
              gone();
              return k;
            }
            --p->row;
          }
        } else {
          const auto moved = range_after_row_deletion(Range{{lo, 1}, {hi, 1}}, row);
          if (!moved) {
            gone();
            return k;
          }
          const bool across = lo <= row && row <= hi;
          if (across) lost = true;
          // An unchanged range is copied from the source to keep its spelling. In a range of
          // sheets, rows wholly below the deleted one stay too, since they have not moved in the
          // other sheets.
          if ((moved->first.row == lo && moved->last.row == hi) || (reach == Reach::Sheets && !across)) {
            out.append(f.substr(i, k - i));
            return k;
          }
          // Each new bound goes back to the side that held it, so a range written backwards stays
          // so: "B9:A3" without row 5 becomes "B8:A3".
          const bool a_low = a.row <= b.row;
          (a_low ? a : b).row = moved->first.row;
          (a_low ? b : a).row = moved->last.row;
        }
        if (cells) {
          append_ref(out, a);
          out += ':';
          append_ref(out, b);
        } else {
          append_row_part(out, a);
          out += ':';
          append_row_part(out, b);
        }
        return k;
      }
      if (parse_column_part(run) && parse_column_part(run2)) {
        if (applies) lost = true;  // whole columns: the text stays, what they hold changes
        out.append(f.substr(i, k - i));
        return k;
      }
    }
    // A single cell. Under Reach::Cell, without row 5, "A4" stays, "A5" becomes "#REF!" and "A6"
    // becomes "A5". A name or number does not parse and is copied; `p` is tested before its row is
    // read.
    auto p = parse_ref(run);
    if (applies && p && reach == Reach::Following && !p->row_abs) {
      if (p->row == 1) {
        gone();
      } else {
        --p->row;
        append_ref(out, *p);
      }
    } else if (!applies || !p || p->row < row) {
      out.append(run);
    } else if (p->row == row) {
      gone();
    } else if (reach == Reach::Sheets) {
      out.append(run);
    } else {
      --p->row;
      append_ref(out, *p);
    }
    return j;
  };

  bool after_bracket = false;  // a sheet name right after "[...]" is another workbook's
  std::size_t i = 0;
  while (i < n) {
    const char c = f[i];
    if (c == '"' || c == '\'') {  // a string, or a quoted sheet name
      std::size_t j = i + 1;
      std::string name;
      while (j < n) {
        if (f[j] == c) {
          if (j + 1 < n && f[j + 1] == c) {
            // A doubled quote is one character of the title, so `name` holds the bare title to
            // compare, while `out` gets the text as written.
            name += c;
            j += 2;
            continue;
          }
          break;
        }
        name += f[j++];
      }
      const std::size_t end = j < n ? j + 1 : n;
      if (c == '\'' && end < n && f[end] == '!') {
        // A sheet of this workbook, or a range of its sheets ("'A:C'!"); not another workbook's.
        const bool here = !after_bracket && (name.empty() || name.front() != '[');
        const std::size_t colon = name.find(':');
        const bool range = colon != std::string::npos;
        const bool applies = here && (range ? holds_sheet(std::string_view(name).substr(0, colon),
                                                          std::string_view(name).substr(colon + 1), sheet, tabs)
                                            : same_title(name, sheet));
        // Noted before the name is copied, so that a reference that goes can take its sheet name
        // with it.
        const std::size_t prefix_at = out.size();
        out.append(f.substr(i, end + 1 - i));
        i = reference(end + 1, applies, prefix_at, range ? Reach::Sheets : own);
      } else {
        out.append(f.substr(i, end - i));
        i = end;
      }
      after_bracket = false;
      continue;
    }
    if (c == '[') {  // structured reference or another workbook: copied up to the matching bracket
      const std::size_t end = bracket_end(f, i);
      out.append(f.substr(i, end - i));
      i = end;
      // In "[1]Sheet1!A5" the sheet is another workbook's even when its title matches, so the next
      // token must know of the bracket.
      after_bracket = true;
      continue;
    }
    if (!is_run_char(c)) {
      out += c;
      ++i;
      after_bracket = false;
      continue;
    }
    const std::size_t j = run_end(i);
    const auto run = f.substr(i, j - i);
    const char next = j < n ? f[j] : '\0';
    if (next == '!') {  // a sheet name
      const bool applies = !after_bracket && same_title(run, sheet);
      const std::size_t prefix_at = out.size();
      out.append(f.substr(i, j + 1 - i));
      i = reference(j + 1, applies, prefix_at, own);
      after_bracket = false;
      continue;
    }
    // Must come before reference(), because the "A:C" of "A:C!B2" would also parse as whole
    // columns. With no "!" after the second run it goes on below as an ordinary range.
    if (next == ':' && j + 1 < n && is_run_char(f[j + 1])) {  // a range of sheets ("A:C!B2")?
      const std::size_t k = run_end(j + 1);
      if (k < n && f[k] == '!') {
        const bool applies = !after_bracket && holds_sheet(run, f.substr(j + 1, k - j - 1), sheet, tabs);
        const std::size_t prefix_at = out.size();
        out.append(f.substr(i, k + 1 - i));
        i = reference(k + 1, applies, prefix_at, Reach::Sheets);
        after_bracket = false;
        continue;
      }
    }
    after_bracket = false;
    // Without this, the name in "LOG10(" would parse as a cell.
    if (next == '(' || next == '[') {  // a function, a table's name
      out.append(run);
      i = j;
      continue;
    }
    // The run holds at least one character, so this call moves `i` forward and the loop ends.
    i = reference(i, home && same_title(*home, sheet), out.size(), own);
  }
  if (cut && lost) *cut = true;
  return out;
}

}  // namespace

// Here "$" makes no difference: without row 5, "A8" and "A$8" both go up one. `tabs` gives the
// order of the sheets, which decides whether a range of sheets spans `sheet`.
std::string formula_after_row_deletion(std::string_view f, std::optional<std::string_view> home,
                                       std::string_view sheet, std::uint32_t row, bool* cut,
                                       std::span<const std::string> tabs) {
  return rewrite_after_row_deletion(f, home, sheet, row, cut, tabs, Reach::Cell);
}

// The sheet is passed as its own home, so references without a sheet name point into it. Without
// row 5, a relative "A3" becomes "A2", because the cells that read it go up, while "A$3" stays.
std::string rule_formula_after_row_deletion(std::string_view f, std::string_view sheet, std::uint32_t row,
                                            std::span<const std::string> tabs) {
  return rewrite_after_row_deletion(f, sheet, sheet, row, nullptr, tabs, Reach::Following);
}

// Relative parts shift and parts with "$" stay: one row down and one column right, "A1+$A1+A$1"
// becomes "B2+$A2+B$1". A sheet name makes no difference: "Sheet2!A1" shifts as "A1" does.
std::string translate_formula(std::string_view f, std::int64_t rows, std::int64_t columns) {
  std::string out;
  out.reserve(f.size() + 8);
  const std::size_t n = f.size();
  auto shifted_ref = [&](const RefPart& p0) -> std::optional<std::string> {
    RefPart p = p0;
    if (!p.col_abs && !shift(p.column, columns, MAX_COLUMN)) return std::nullopt;
    if (!p.row_abs && !shift(p.row, rows, MAX_ROW)) return std::nullopt;
    std::string s;
    if (p.col_abs) s += '$';
    s += column_letters(p.column);
    if (p.row_abs) s += '$';
    s += std::to_string(p.row);
    return s;
  };
  std::size_t i = 0;
  while (i < n) {
    const char c = f[i];
    if (c == '"' || c == '\'') {  // a string, or a quoted sheet name: copied with doubled quotes
      std::size_t j = i + 1;
      while (j < n) {
        if (f[j] == c) {
          if (j + 1 < n && f[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      const std::size_t end = j < n ? j + 1 : n;
      out.append(f.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '[') {  // structured reference or external book: copied up to the matching bracket
      const std::size_t end = bracket_end(f, i);
      out.append(f.substr(i, end - i));
      i = end;
      continue;
    }
    if (!is_run_char(c)) {
      out += c;
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && is_run_char(f[j])) ++j;
    const auto run = f.substr(i, j - i);
    const char next = j < n ? f[j] : '\0';
    if (next == '!' || next == '(' || next == '[') {  // sheet name, function, table name
      out.append(run);
      i = j;
      continue;
    }
    if (next == ':' && j + 1 < n && is_run_char(f[j + 1])) {
      std::size_t k = j + 1;
      while (k < n && is_run_char(f[k])) ++k;
      const auto run2 = f.substr(j + 1, k - j - 1);
      // Whole columns and rows are recognised only as pairs, since "A" or "5" alone may be a name
      // or a number. Cell ranges such as "A1:B2" do not match and go through the loop one end at a
      // time.
      const auto ca = parse_column_part(run), cb = parse_column_part(run2);
      const auto ra = parse_row_part(run), rb = parse_row_part(run2);
      if ((ca && cb) || (ra && rb)) {
        bool ok = true;
        std::string a, b;
        for (int side = 0; side < 2; ++side) {
          RefPart p = side == 0 ? (ca ? *ca : *ra) : (cb ? *cb : *rb);
          std::string& s = side == 0 ? a : b;
          // Columns need letters and rows need digits, so no run parses as both and `ca` alone
          // tells the kind of the pair.
          if (ca) {
            if (!p.col_abs) ok = ok && shift(p.column, columns, MAX_COLUMN);
            if (ok) s = (p.col_abs ? "$" : "") + column_letters(p.column);
          } else {
            if (!p.row_abs) ok = ok && shift(p.row, rows, MAX_ROW);
            if (ok) s = (p.row_abs ? "$" : "") + std::to_string(p.row);
          }
        }
        // One end off the sheet loses the pair: "A:B" moved one column left gives a single
        // "#REF!".
        out += ok ? a + ":" + b : std::string("#REF!");
        i = k;
        continue;
      }
    }
    if (const auto ref = parse_ref(run)) {
      const auto s = shifted_ref(*ref);
      out += s ? *s : std::string("#REF!");
    } else {
      out.append(run);
    }
    i = j;
  }
  return out;
}

}  // namespace core::xlsx
