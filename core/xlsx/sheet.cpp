#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/text.hpp"
#include "core/xlsx/errors.hpp"
#include "core/xlsx/sheet_impl.hpp"

namespace core::xlsx {

using detail::Names;

namespace {

// An element's name without its namespace prefix.
std::string_view local_part(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void check_position(std::uint32_t row, std::uint32_t column) {
  if (row < 1 || row > MAX_ROW || column < 1 || column > MAX_COLUMN)
    throw std::out_of_range("cell position outside the sheet");
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A <v> text read as a number: an integer when written without ".", "e" or "E" and in range.
std::optional<Value> parse_number(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  if (text.find_first_of(".eE") == std::string_view::npos) {
    std::int64_t i = 0;
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    const auto res = std::from_chars(begin, text.data() + text.size(), i);
    if (res.ec == std::errc() && res.ptr == text.data() + text.size()) return Value{i};
  }
  double d = 0;
  const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
  const auto res = std::from_chars(begin, text.data() + text.size(), d);
  if (res.ec == std::errc::result_out_of_range || (res.ec == std::errc() && res.ptr == text.data() + text.size()))
    return Value{d};
  return std::nullopt;
}

// A shared-string index: the digits of a <v> (blanks around them allowed), as parse_number reads
// a non-negative integer; nullopt for anything else.
std::optional<std::size_t> parse_index(std::string_view text) {
  const std::string_view digits = trim(text);
  if (!digits.empty() && digits.size() <= 18) {
    std::size_t n = 0;
    bool plain = true;
    for (const char c : digits) {
      if (c < '0' || c > '9') {
        plain = false;
        break;
      }
      n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (plain) return n;
  }
  const auto number = parse_number(text);
  if (!number || !std::holds_alternative<std::int64_t>(*number) || std::get<std::int64_t>(*number) < 0)
    return std::nullopt;
  return static_cast<std::size_t>(std::get<std::int64_t>(*number));
}

// Puts a text into a value, reusing the room of the text it holds.
void set_text(Value& value, std::string_view text) {
  if (auto* s = std::get_if<std::string>(&value)) s->assign(text.data(), text.size());
  else value.emplace<std::string>(text);
}

// The same with the "_xHHHH_" escapes decoded.
void set_decoded(Value& value, std::string_view text) {
  if (text.find("_x") == std::string_view::npos) set_text(value, text);
  else value = detail::decode_escapes(text);
}

// A cell reference as parse_cell_reference reads it; the usual form ("B3": letters, then digits)
// without a library call, as the scan reads one for every cell.
__attribute__((always_inline)) inline bool cell_position(std::string_view r, std::uint32_t& row_out,
                                                         std::uint32_t& column_out) {
  std::size_t i = 0;
  std::uint32_t column = 0, row = 0;
  for (; i < r.size() && i < 3; ++i) {
    const unsigned letter = static_cast<unsigned>(r[i] | 0x20) - 'a';
    if (letter >= 26) break;
    column = column * 26 + letter + 1;
  }
  const std::size_t digits = i;
  for (; i < r.size() && i < digits + 7; ++i) {
    const unsigned digit = static_cast<unsigned>(r[i]) - '0';
    if (digit >= 10) break;
    row = row * 10 + digit;
  }
  if (digits > 0 && i > digits && i == r.size() && column <= MAX_COLUMN && row >= 1 && row <= MAX_ROW) {
    row_out = row;
    column_out = column;
    return true;
  }
  const auto pos = parse_cell_reference(r);
  if (!pos) return false;
  row_out = pos->row;
  column_out = pos->column;
  return true;
}

// Parses the "r" attribute of a cell: row and column, or nothing.
bool parse_cell_r(const char* r, std::uint32_t& row, std::uint32_t& column) {
  const auto pos = parse_cell_reference(r);
  if (!pos) return false;
  row = pos->row;
  column = pos->column;
  return true;
}

bool needs_preserve(std::string_view s) {
  if (s.empty()) return false;
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return ws(s.front()) || ws(s.back());
}

// The classes of the bytes the scan of a sheet tells apart: blanks, and characters of XML names
// as the XML parser takes them. A table, as the scan asks for every byte of a tag.
enum : std::uint8_t { BLANK = 1, NAME_START = 2, NAME_CHAR = 4 };
constexpr std::array<std::uint8_t, 256> CHAR_CLASSES = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    const bool start = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c == ':' || c >= 0x80;
    const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    table[c] = static_cast<std::uint8_t>((blank ? BLANK : 0) | (start ? NAME_START : 0) | (name ? NAME_CHAR : 0));
  }
  return table;
}();

inline bool is_blank_char(char c) { return CHAR_CLASSES[static_cast<unsigned char>(c)] & BLANK; }
inline bool is_name_start(unsigned char c) { return CHAR_CLASSES[c] & NAME_START; }
inline bool is_name_char(unsigned char c) { return CHAR_CLASSES[c] & NAME_CHAR; }

// Equality of two short names, without a library call for every tag of a sheet.
__attribute__((always_inline)) inline bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The code point of a character reference's digits ("65" or "x41"), or 0 when it is not one the
// XML parser replaces the same way.
std::uint32_t character_reference(std::string_view digits) {
  std::uint32_t cp = 0;
  const bool hex = !digits.empty() && digits.front() == 'x';
  if (hex) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 8) return 0;
  for (const char c : digits) {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') d = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    else return 0;
    cp = cp * (hex ? 16 : 10) + d;
  }
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return cp;
}

// The character an entity stands for ("lt", "#65"), appended to `out`; false when the XML parser
// would not replace it.
bool append_entity(std::string_view name, std::string* out) {
  char c = 0;
  if (name == "lt") c = '<';
  else if (name == "gt") c = '>';
  else if (name == "amp") c = '&';
  else if (name == "quot") c = '"';
  else if (name == "apos") c = '\'';
  if (c) {
    if (out) *out += c;
    return true;
  }
  if (name.size() < 2 || name.front() != '#') return false;
  const std::uint32_t cp = character_reference(name.substr(1));
  if (cp == 0) return false;
  if (out) {
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | (cp >> 6));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | (cp >> 12));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (cp >> 18));
      *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return true;
}

// A text with its entities replaced (into `out` when given); false when an "&" starts anything
// but an entity the XML parser replaces.
bool replace_entities(std::string_view text, std::string* out) {
  std::size_t pos = 0;
  while (true) {
    const auto amp = text.find('&', pos);
    if (out) out->append(text.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos));
    if (amp == std::string_view::npos) return true;
    const auto semi = text.find(';', amp);
    if (semi == std::string_view::npos || !append_entity(text.substr(amp + 1, semi - amp - 1), out)) return false;
    pos = semi + 1;
  }
}

// The prefix of a part's root element ("x:" for <x:worksheet>, else ""), or none while the text
// does not yet hold the element's whole name.
std::optional<std::string> root_prefix(std::string_view xml) {
  for (std::size_t pos = xml.find('<'); pos != std::string_view::npos; pos = xml.find('<', pos + 1)) {
    if (pos + 1 >= xml.size()) return std::nullopt;
    if (!is_name_start(static_cast<unsigned char>(xml[pos + 1]))) continue;
    std::size_t end = pos + 1;
    while (end < xml.size() && is_name_char(static_cast<unsigned char>(xml[end]))) ++end;
    if (end == xml.size()) return std::nullopt;
    const std::string_view name = xml.substr(pos + 1, end - pos - 1);
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
  }
  return std::nullopt;
}

// The offset just after the tag that starts at `at` (its "<"); quoted attribute values may hold ">".
std::size_t tag_end(std::string_view xml, std::size_t at) {
  for (std::size_t i = at + 1; i < xml.size(); ++i) {
    if (xml[i] == '"' || xml[i] == '\'') {
      const auto close = xml.find(xml[i], i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (xml[i] == '>') {
      return i + 1;
    }
  }
  return xml.size();
}

// The offset just after the element named `name` that starts at `at`, in a text the scan accepted
// (no comments, no CDATA, no "<" in attribute values).
std::size_t element_end(std::string_view xml, std::size_t at, std::string_view name) {
  std::size_t p = tag_end(xml, at);
  if (p >= 2 && xml[p - 2] == '/') return p;
  std::size_t depth = 1;
  while (p < xml.size()) {
    const auto lt = xml.find('<', p);
    if (lt == std::string_view::npos || lt + 1 >= xml.size()) break;
    const bool closing = xml[lt + 1] == '/';
    std::size_t n = lt + (closing ? 2 : 1);
    const std::size_t n0 = n;
    while (n < xml.size() && is_name_char(static_cast<unsigned char>(xml[n]))) ++n;
    const bool named = same(xml.substr(n0, n - n0), name);
    p = tag_end(xml, lt);
    if (closing) {
      if (named && --depth == 0) return p;
    } else if (named && !(p >= 2 && xml[p - 2] == '/')) {
      ++depth;
    }
  }
  return xml.size();
}

// The attributes of the start tag at `at`: (name, value as written, the whole attribute's text).
struct TagAttribute {
  std::string_view name, value, text;
};
std::vector<TagAttribute> tag_attributes(std::string_view xml, std::size_t at) {
  std::vector<TagAttribute> out;
  std::size_t i = at + 1;
  while (i < xml.size() && is_name_char(static_cast<unsigned char>(xml[i]))) ++i;
  while (i < xml.size()) {
    while (i < xml.size() && is_blank_char(xml[i])) ++i;
    if (i >= xml.size() || xml[i] == '>' || xml[i] == '/') break;
    const std::size_t a0 = i;
    while (i < xml.size() && is_name_char(static_cast<unsigned char>(xml[i]))) ++i;
    const std::string_view name = xml.substr(a0, i - a0);
    while (i < xml.size() && (is_blank_char(xml[i]) || xml[i] == '=')) ++i;
    if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) break;
    const auto close = xml.find(xml[i], i + 1);
    if (close == std::string_view::npos) break;
    out.push_back({name, xml.substr(i + 1, close - i - 1), xml.substr(a0, close + 1 - a0)});
    i = close + 1;
  }
  return out;
}

// Counts the cell and row elements of a sheet's text as it arrives, without parsing it: every "<c"
// (with the root element's prefix) followed by a blank, "/" or ">", and every "<row" so followed
// once a cell follows it (a sheet formatted to its last row holds a row element for each row).
class CellCounter {
 public:
  void feed(std::string_view piece) {
    if (!name_) {
      // A piece that holds the root element's whole name is counted where it lies (it may be the
      // whole text): only the start of a text cut before that name is gathered.
      if (head_.empty()) {
        if (const auto prefix = root_prefix(piece)) {
          set_names(*prefix);
          count(piece);
        } else {
          head_.assign(piece);
        }
        return;
      }
      head_.append(piece);
      if (const auto prefix = root_prefix(head_)) {
        set_names(*prefix);
        std::string head;
        head.swap(head_);
        count(head);
      }
      return;
    }
    count(piece);
  }
  // The count, once the whole text was fed.
  std::uint64_t total() {
    if (!name_) {
      name_ = "c";
      row_name_ = "row";
      std::string head;
      head.swap(head_);
      count(head);
    }
    return cells_;
  }
  std::uint64_t so_far() const { return cells_; }
  std::uint64_t rows() const { return rows_; }

 private:
  void count(std::string_view piece) {
    // "<", the longer name and the character after it: every tag that begins before the last
    // `need - 1` bytes of a piece has what it needs there.
    const std::size_t need = row_name_.size() + 2;
    if (!carry_.empty()) {
      // The tags that begin in the end of the last piece, with what they need of this one.
      const std::size_t head = std::min(piece.size(), need);
      const std::size_t starts = carry_.size();
      carry_.append(piece.substr(0, head));
      const std::size_t stop = carry_.size() >= need ? std::min(starts, carry_.size() - need + 1) : 0;
      count_tags(carry_, stop);
      if (stop < starts) {
        // This piece is too short to end them all: it is wholly in the carry, to go on with.
        carry_.erase(0, stop);
        return;
      }
      carry_.clear();
    }
    if (piece.size() < need) {
      carry_.assign(piece);
      return;
    }
    count_tags(piece, piece.size() - need + 1);
    carry_.assign(piece.substr(piece.size() - need + 1));
  }

  void set_names(const std::string& prefix) {
    name_ = prefix + "c";
    row_name_ = prefix + "row";
  }

  static bool ends_name(char after) { return is_blank_char(after) || after == '/' || after == '>'; }

  // Counts the tags that begin before `stop` (each has the bytes it needs in `text`).
  void count_tags(std::string_view text, std::size_t stop) {
    const std::string& name = *name_;
    const char* const data = text.data();
    if (name.size() == 1) {
      // The usual unprefixed names: every byte is looked at without a branch, sixteen at once where
      // the processor offers it.
      const char n = name[0];
      std::uint64_t found = 0, rows = 0;
      std::size_t i = 0;
#if defined(__SSE2__)
      // Each step reads the 16 bytes from i to i + 4: all before stop + 4, which the text has.
      const __m128i lt = _mm_set1_epi8('<'), named = _mm_set1_epi8(n);
      const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                    cr = _mm_set1_epi8('\r'), slash = _mm_set1_epi8('/'), gt = _mm_set1_epi8('>');
      const __m128i r = _mm_set1_epi8('r'), o = _mm_set1_epi8('o'), w = _mm_set1_epi8('w');
      const auto ends = [&](__m128i after) {
        return _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(after, space), _mm_cmpeq_epi8(after, tab)),
                         _mm_or_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(after, cr))),
            _mm_or_si128(_mm_cmpeq_epi8(after, slash), _mm_cmpeq_epi8(after, gt)));
      };
      for (; i + 16 <= stop; i += 16) {
        const auto at = [&](std::size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + k)); };
        const __m128i opens = _mm_cmpeq_epi8(at(0), lt);
        const __m128i after = at(1);
        const __m128i hits = _mm_and_si128(_mm_and_si128(opens, _mm_cmpeq_epi8(after, named)), ends(at(2)));
        const auto cell_bits = static_cast<unsigned>(_mm_movemask_epi8(hits));
        found += static_cast<std::uint64_t>(std::popcount(cell_bits));
        const __m128i row_start = _mm_and_si128(opens, _mm_cmpeq_epi8(after, r));
        unsigned row_bits = 0;
        if (_mm_movemask_epi8(row_start) != 0) {
          const __m128i row_hits = _mm_and_si128(
              _mm_and_si128(row_start, _mm_and_si128(_mm_cmpeq_epi8(at(2), o), _mm_cmpeq_epi8(at(3), w))), ends(at(4)));
          row_bits = static_cast<unsigned>(_mm_movemask_epi8(row_hits));
        }
        if (row_bits == 0) {
          // Cells only: the row open (if it had none yet) now holds one.
          if (cell_bits != 0 && row_waits_) {
            ++rows;
            row_waits_ = false;
          }
          continue;
        }
        // Rows and cells in the order they stand.
        for (unsigned all = cell_bits | row_bits; all != 0; all &= all - 1) {
          const unsigned bit = all & (~all + 1);
          if (row_bits & bit) row_waits_ = true;
          else if (row_waits_) {
            ++rows;
            row_waits_ = false;
          }
        }
      }
#endif
      for (; i < stop; ++i) {
        if (data[i] != '<') continue;
        if ((data[i + 1] == n) & ends_name(data[i + 2])) {
          ++found;
          if (row_waits_) {
            ++rows;
            row_waits_ = false;
          }
        } else if ((data[i + 1] == 'r') & (data[i + 2] == 'o') & (data[i + 3] == 'w') & ends_name(data[i + 4])) {
          row_waits_ = true;
        }
      }
      cells_ += found;
      rows_ += rows;
      return;
    }
    // Tags lie a few bytes apart: a byte search per tag beats a library search for the whole name.
    for (std::size_t i = 0; i < stop;) {
      const void* lt = std::memchr(data + i, '<', stop - i);
      if (!lt) break;
      i = static_cast<std::size_t>(static_cast<const char*>(lt) - data);
      if (data[i + 1] == name[0] && same(text.substr(i + 1, name.size()), name) && ends_name(data[i + 1 + name.size()])) {
        ++cells_;
        if (row_waits_) {
          ++rows_;
          row_waits_ = false;
        }
      } else if (data[i + 1] == row_name_[0] && same(text.substr(i + 1, row_name_.size()), row_name_) &&
                 ends_name(data[i + 1 + row_name_.size()])) {
        row_waits_ = true;
      }
      ++i;
    }
  }

  std::optional<std::string> name_;
  std::string row_name_ = "row";
  std::string head_;   // the text until the root element's name is known
  std::string carry_;  // the end of the last piece
  std::uint64_t cells_ = 0;
  std::uint64_t rows_ = 0;  // rows that hold a cell: one that only carries a format does not count
  bool row_waits_ = false;  // a row began and no cell of it was met yet
};

}  // namespace

Sheet::Sheet(Workbook& book, std::string title, std::string part, SheetState state)
    : book_(book), title_(std::move(title)), part_(std::move(part)), state_(state), impl_(std::make_unique<Impl>()) {}

Sheet::~Sheet() = default;

// ------------------------------------------------------------------------------------------------
// Loading

Sheet::Impl::CellType Sheet::Impl::cell_type(std::string_view t) {
  if (t == "s") return CellType::Shared;
  if (t == "str") return CellType::Str;
  if (t == "b") return CellType::Bool;
  if (t == "e") return CellType::Error;
  if (t == "d") return CellType::Date;
  if (t == "inlineStr") return CellType::Inline;
  return CellType::Number;
}

std::string Sheet::Impl::counted_bytes(Sheet& sheet, std::uint64_t* counted) {
  Workbook& book = sheet.book_;
  // Cells are counted while the text is inflated: a sheet over the limit is refused before its
  // cells take any memory, and its text is dropped as soon as it passes the limit.
  const Limits& limits = book.package_->limits();
  const std::uint64_t left = limits.max_cells > book.cells_read_ ? limits.max_cells - book.cells_read_ : 0;
  const std::uint64_t limit = std::min(limits.max_sheet_cells, left);
  const std::uint64_t row_limit = limits.max_sheet_rows;
  CellCounter counter;
  std::string bytes = book.package_->read(sheet.part_, [&](std::string_view piece) {
    counter.feed(piece);
    return counter.so_far() <= limit && counter.rows() <= row_limit;
  });
  const std::uint64_t cells = counter.total();
  if (cells > limit || counter.rows() > row_limit)
    throw CellLimitError(book.file_name(), sheet.title_, cells, limit, counter.rows(), row_limit);
  book.cells_read_ += cells;
  if (counted) *counted = cells;
  return bytes;
}

void Sheet::Impl::drop_scan() {
  scanned = false;
  written = false;
  values_only = false;
  text_size = 0;
  text_block.reset();
  cells_block.reset();
  rows_block.reset();
  rows_own = text_own = false;
  std::string().swap(written_cells);
  std::vector<ScannedCell>().swap(cells_written);
}

void Sheet::Impl::unscan(Sheet& sheet) {
  drop_scan();
  Workbook& book = sheet.book_;
  book.cells_read_ -= std::min(book.cells_read_, cells_counted);
  cells_counted = 0;
}

void Sheet::Impl::keep_values() {
  // Only the scan holds these blocks (the text is its own, so no copy shares the cells either).
  auto& cells = const_cast<std::vector<ScannedCell>&>(*cells_block);
  const std::string_view text = part_text();
  std::size_t size = 0;
  for (const ScannedCell& c : cells) size += c.length;
  std::string values;
  values.reserve(size);
  for (ScannedCell& c : cells) {
    const auto at = static_cast<std::uint32_t>(values.size());
    values.append(text.substr(c.text, c.length));
    c.text = at;
    c.begin = NO_OFFSET;
  }
  text_block = std::make_shared<const std::string>(std::move(values));
  text_size = 0;
  values_only = true;
}

void Sheet::Impl::prepare_to_write(Sheet& sheet) {
  if (values_only) unscan(sheet);
  prepare(sheet);
}

std::vector<Sheet::Impl::ScannedRow>& Sheet::Impl::rows_to_change() {
  if (!rows_own) {
    rows_block = std::make_shared<std::vector<ScannedRow>>(*rows_block);
    rows_own = true;
  }
  // Made here or by the scan as a vector of its own, and shared with no copy.
  return const_cast<std::vector<ScannedRow>&>(*rows_block);
}

void Sheet::Impl::copy_to(Impl& to) {
  to = *this;
  // Neither may change or take what both now hold.
  rows_own = text_own = to.rows_own = to.text_own = false;
}

void Sheet::Impl::prepare(Sheet& sheet) {
  if (loaded || scanned) return;
  if (!worksheet || sheet.book_.package_->is_parsed(sheet.part_)) return load(sheet);
  std::uint64_t cells = 0;
  std::string bytes = counted_bytes(sheet, &cells);
  if (scan(bytes, cells)) {
    cells_counted = cells;
    text_selects = bytes.find("tabSelected") != std::string::npos;
    text_block = std::make_shared<std::string>(std::move(bytes));
    text_own = true;
    scanned = true;
    return;
  }
  drop_scan();
  load(sheet, std::move(bytes));
}

bool Sheet::Impl::scan(std::string_view xml, std::uint64_t cells) {
  // Anything unusual (a comment, CDATA, a formula, rich text, another encoding, a structure that
  // the tree reader refuses) leaves the sheet to the XML parser, which reads it the usual way.
  if (xml.size() >= 0xFFFFFFFFu || std::memchr(xml.data(), 0, xml.size())) return false;
  std::vector<ScannedRow> rows_scanned;
  std::vector<ScannedCell> cells_scanned;
  cells_scanned.reserve(static_cast<std::size_t>(cells));
  detail::prefer_large_pages(cells_scanned.data(), cells_scanned.capacity() * sizeof(ScannedCell));
  const char* const begin = xml.data();
  const char* const end = begin + xml.size();
  const char* p = begin;
  const auto skip_blanks = [&] {
    while (p < end && is_blank_char(*p)) ++p;
  };
  if (xml.size() >= 3 && xml.substr(0, 3) == "\xEF\xBB\xBF") p += 3;
  if (end - p > 5 && std::string_view(p, 5) == "<?xml" && (is_blank_char(p[5]) || p[5] == '?')) {
    const std::string_view rest(p, static_cast<std::size_t>(end - p));
    const auto close = rest.find("?>");
    if (close == std::string_view::npos) return false;
    const std::string_view decl = rest.substr(0, close);
    if (const auto e = decl.find("encoding"); e != std::string_view::npos) {
      const auto q = decl.find_first_of("\"'", e);
      const auto q2 = q == std::string_view::npos ? q : decl.find(decl[q], q + 1);
      if (q2 == std::string_view::npos) return false;
      std::string name(decl.substr(q + 1, q2 - q - 1));
      for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
      if (name != "utf-8" && name != "utf8") return false;
    }
    p += close + 2;
  }

  enum class Role : std::uint8_t { Root, Data, Row, Cell, V, Is, T, Skip, Fail };
  struct Open {
    std::string_view name;
    Role role;
  };
  std::vector<Open> stack;
  std::string q_data, qr, qc, qv, qf, qis, qt, qrun, q_dim;
  bool root_done = false, data_seen = false, rows_sorted = true, cells_sorted = true;
  std::uint32_t prev_row = 0, prev_col = 0;
  // Cells can be written into the text when every row and cell names its position, rows and cells
  // come in order, the sheet data has content and the dimension element has none.
  bool positions_named = true, dim_seen = false;
  text_size = 0;
  data_at = data_end = dim_begin = dim_end = 0;
  rules_at = 0;
  rules_title.clear();
  const char* tag = p;  // the "<" of the tag being read
  const auto at = [&](const char* q) { return static_cast<std::uint32_t>(q - begin); };
  // The cell being read: its <v> and inline-string texts.
  bool v_seen = false, is_seen = false, t_seen = false;
  std::uint32_t v_at = 0, v_len = 0, is_at = 0, is_len = 0;

  const auto finish_cell = [&] {
    ScannedCell& c = cells_scanned.back();
    c.has_v = v_seen;
    c.has_is = is_seen;
    const bool inline_text = c.type == CellType::Inline && is_seen;
    c.text = inline_text ? is_at : v_at;
    c.length = inline_text ? is_len : v_len;
  };
  const auto finish_row = [&]() -> bool {
    ScannedRow& r = rows_scanned.back();
    if (cells_sorted) return true;
    const auto first = cells_scanned.begin() + r.first;
    std::stable_sort(first, first + r.count,
                     [](const ScannedCell& a, const ScannedCell& b) { return a.column < b.column; });
    for (std::uint32_t i = 1; i < r.count; ++i)
      if (first[i].column == first[i - 1].column) return false;
    return true;
  };
  // The element just opened: what it is, and what it starts.
  const auto open = [&](std::string_view name, Role parent, std::string_view r_attr, std::string_view s_attr,
                        std::string_view t_attr, bool has_r, bool self_closing) -> Role {
    switch (parent) {
      case Role::Root:
        if (same(name, q_data) && !data_seen) {
          data_seen = true;
          if (!self_closing) data_at = at(p);
          return Role::Data;
        }
        if (same(name, q_dim) && !dim_seen) {
          dim_seen = true;
          if (self_closing) dim_begin = at(tag), dim_end = at(p);
        }
        if (!rules_at) {
          const auto local = local_part(name);
          if (local == "conditionalFormatting" || local == "dataValidations" || local == "extLst")
            rules_at = std::max<std::uint32_t>(at(tag), 1);
        }
        return Role::Skip;
      case Role::Data: {
        if (!same(name, qr)) return Role::Skip;
        std::uint32_t number = prev_row + 1;
        if (has_r) {
          std::uint64_t n = 0;
          if (r_attr.empty() || r_attr.size() > 18) return Role::Fail;
          for (const char c : r_attr) {
            if (c < '0' || c > '9') return Role::Fail;
            n = n * 10 + static_cast<unsigned>(c - '0');
          }
          if (n == 0 || n > MAX_ROW) return Role::Fail;
          number = static_cast<std::uint32_t>(n);
        }
        if (number > MAX_ROW) return Role::Fail;
        positions_named = positions_named && has_r;
        if (number <= prev_row) rows_sorted = false;
        prev_row = number;
        prev_col = 0;
        cells_sorted = true;
        rows_scanned.push_back({number, static_cast<std::uint32_t>(cells_scanned.size()), 0, at(tag),
                                self_closing ? at(p) : NO_OFFSET, false});
        return Role::Row;
      }
      case Role::Row: {
        if (!same(name, qc)) return Role::Skip;
        std::uint32_t col = prev_col + 1;
        if (has_r) {
          std::uint32_t at_row = 0;
          if (!cell_position(r_attr, at_row, col) || at_row != rows_scanned.back().number) return Role::Fail;
        } else if (col > MAX_COLUMN) {
          return Role::Fail;
        }
        positions_named = positions_named && has_r;
        if (col <= prev_col) cells_sorted = false;
        prev_col = col;
        std::uint64_t style = 0;
        if (!s_attr.empty() && s_attr.size() <= 18) {
          for (const char c : s_attr) {
            if (c < '0' || c > '9') {
              style = 0;
              break;
            }
            style = style * 10 + static_cast<unsigned>(c - '0');
          }
        }
        cells_scanned.push_back(
            {col, static_cast<std::uint32_t>(style), 0, 0, at(tag), cell_type(t_attr), false, false});
        ++rows_scanned.back().count;
        v_seen = is_seen = t_seen = false;
        v_at = v_len = is_at = is_len = 0;
        return Role::Cell;
      }
      case Role::Cell:
        if (same(name, qf)) return Role::Fail;
        if (same(name, qv) && !v_seen) {
          v_seen = true;
          return Role::V;
        }
        if (same(name, qis) && !is_seen) {
          is_seen = true;
          return Role::Is;
        }
        return Role::Skip;
      case Role::Is:
        if (same(name, qrun) || (same(name, qt) && t_seen)) return Role::Fail;
        if (same(name, qt)) {
          t_seen = true;
          return Role::T;
        }
        return Role::Skip;
      case Role::V:
      case Role::T:
        return Role::Fail;
      default:
        return Role::Skip;
    }
  };
  const auto close = [&](Role role) -> bool {
    if (role == Role::Cell) finish_cell();
    if (role == Role::Data && data_at) data_end = at(tag);
    if (role == Role::Row) {
      rows_scanned.back().end = at(p);
      if (!cells_sorted) positions_named = false;
      return finish_row();
    }
    return true;
  };

  while (p < end) {
    if (*p != '<') {
      const char* lt = p;
      while (lt < end && *lt != '<') ++lt;
      const std::string_view chunk(p, static_cast<std::size_t>(lt - p));
      if (stack.empty()) {
        for (const char c : chunk)
          if (!is_blank_char(c)) return false;
      } else if (stack.back().role == Role::V || stack.back().role == Role::T) {
        bool amp = false;
        for (const char c : chunk) {
          if (c == '\r') return false;
          amp = amp || c == '&';
        }
        if (amp && !replace_entities(chunk, nullptr)) return false;
        const auto at = static_cast<std::uint32_t>(p - begin), len = static_cast<std::uint32_t>(chunk.size());
        if (stack.back().role == Role::V) v_at = at, v_len = len;
        else is_at = at, is_len = len;
      }
      p = lt;
      continue;
    }
    tag = p;
    ++p;
    if (p >= end || *p == '!' || *p == '?') return false;
    if (*p == '/') {
      ++p;
      if (!stack.empty()) {
        // The usual closing tag: the name of the open element and ">".
        const std::string_view open_name = stack.back().name;
        if (static_cast<std::size_t>(end - p) > open_name.size() && p[open_name.size()] == '>' &&
            same(std::string_view(p, open_name.size()), open_name)) {
          p += open_name.size() + 1;
          const Role role = stack.back().role;
          stack.pop_back();
          if (!close(role)) return false;
          if (stack.empty()) root_done = true;
          continue;
        }
      }
      const char* n0 = p;
      while (p < end && !is_blank_char(*p) && *p != '>') ++p;
      const std::string_view name(n0, static_cast<std::size_t>(p - n0));
      skip_blanks();
      if (p >= end || *p != '>' || stack.empty() || !same(stack.back().name, name)) return false;
      ++p;
      const Role role = stack.back().role;
      stack.pop_back();
      if (!close(role)) return false;
      if (stack.empty()) root_done = true;
      continue;
    }
    if (!is_name_start(static_cast<unsigned char>(*p))) return false;
    const char* n0 = p;
    while (p < end && is_name_char(static_cast<unsigned char>(*p))) ++p;
    const std::string_view name(n0, static_cast<std::size_t>(p - n0));
    if (p >= end || !(is_blank_char(*p) || *p == '/' || *p == '>')) return false;
    std::string_view r_attr, s_attr, t_attr;
    bool has_r = false, has_s = false, has_t = false, self_closing = false;
    while (true) {
      skip_blanks();
      if (p >= end) return false;
      if (*p == '>') {
        ++p;
        break;
      }
      if (*p == '/') {
        if (p + 1 >= end || p[1] != '>') return false;
        p += 2;
        self_closing = true;
        break;
      }
      if (!is_name_start(static_cast<unsigned char>(*p))) return false;
      const char* a0 = p;
      while (p < end && is_name_char(static_cast<unsigned char>(*p))) ++p;
      const std::string_view attr(a0, static_cast<std::size_t>(p - a0));
      skip_blanks();
      if (p >= end || *p != '=') return false;
      ++p;
      skip_blanks();
      if (p >= end || (*p != '"' && *p != '\'')) return false;
      const char quote = *p++;
      const char* v1 = p;
      while (v1 < end && *v1 != quote) ++v1;
      if (v1 == end) return false;
      const std::string_view value(p, static_cast<std::size_t>(v1 - p));
      bool plain = true;  // no entity and no blank but spaces
      for (const char c : value) {
        if (c == '<') return false;
        plain = plain && c != '&' && c != '\t' && c != '\n' && c != '\r';
      }
      p = v1 + 1;
      if (p < end && !(is_blank_char(*p) || *p == '/' || *p == '>')) return false;
      const auto take = [&](bool& has, std::string_view& into) {
        if (has) return true;
        has = true;
        into = value;
        return plain;
      };
      if (same(attr, "r") && !take(has_r, r_attr)) return false;
      if (same(attr, "s") && !take(has_s, s_attr)) return false;
      if (same(attr, "t") && !take(has_t, t_attr)) return false;
    }
    Role role;
    if (stack.empty()) {
      if (root_done) return false;
      role = Role::Root;
      const auto colon = name.find(':');
      const std::string prefix(colon == std::string_view::npos ? std::string_view() : name.substr(0, colon + 1));
      q_data = prefix + "sheetData", qr = prefix + "row", qc = prefix + "c", qv = prefix + "v";
      qf = prefix + "f", qis = prefix + "is", qt = prefix + "t", qrun = prefix + "r", q_dim = prefix + "dimension";
      this->prefix = prefix;
    } else {
      role = open(name, stack.back().role, r_attr, s_attr, t_attr, has_r, self_closing);
      if (role == Role::Fail) return false;
    }
    if (self_closing) {
      if (!close(role)) return false;
      if (role == Role::Root) root_done = true;
    } else {
      stack.push_back({name, role});
    }
  }
  if (!root_done) return false;
  if (positions_named && rows_sorted && data_at && data_end && dim_end) text_size = at(end);
  if (!rows_sorted) {
    std::stable_sort(rows_scanned.begin(), rows_scanned.end(),
                     [](const ScannedRow& a, const ScannedRow& b) { return a.number < b.number; });
    for (std::size_t i = 1; i < rows_scanned.size(); ++i)
      if (rows_scanned[i].number == rows_scanned[i - 1].number) return false;
  }
  rows_scanned.shrink_to_fit();
  if (cells_scanned.capacity() - cells_scanned.size() > cells_scanned.size() / 8) cells_scanned.shrink_to_fit();
  rows_block = std::make_shared<std::vector<ScannedRow>>(std::move(rows_scanned));
  cells_block = std::make_shared<std::vector<ScannedCell>>(std::move(cells_scanned));
  rows_own = true;
  std::vector<ScannedCell>().swap(cells_written);
  return true;
}

const Sheet::Impl::ScannedRow* Sheet::Impl::find_scanned_row(std::uint32_t row) const {
  const auto& rows = rows_scanned();
  auto it = std::lower_bound(rows.begin(), rows.end(), row,
                             [](const ScannedRow& r, std::uint32_t n) { return r.number < n; });
  return (it != rows.end() && it->number == row) ? &*it : nullptr;
}

std::string_view Sheet::Impl::scanned_text(std::uint32_t offset, std::uint32_t length) const {
  if (offset < text_size || !written) return std::string_view(part_text()).substr(offset, length);
  return std::string_view(written_cells).substr(offset - text_size, length);
}

std::string_view Sheet::Impl::cell_element(const ScannedCell& cell) const {
  const bool own = cell.begin < text_size || !written;
  const std::string_view xml = own ? std::string_view(part_text()) : std::string_view(written_cells);
  const std::size_t at = own ? cell.begin : cell.begin - text_size;
  return xml.substr(at, element_end(xml, at, prefix + "c") - at);
}

bool Sheet::Impl::write_scanned(Sheet& sheet, std::uint32_t row, std::uint32_t column, const Value& value) {
  if (!scanned || text_size == 0) return false;
  Workbook& book = sheet.book_;
  // A part whose tree was changed (a selection) holds more than the text scanned: saving it from
  // that text would lose the change, so the cells are written through the tree.
  if (!written && book.package_->is_dirty(sheet.part_) && book.package_->is_parsed(sheet.part_)) return false;
  const auto& rows = rows_scanned();
  const auto found = std::lower_bound(rows.begin(), rows.end(), row,
                                      [](const ScannedRow& x, std::uint32_t n) { return x.number < n; });
  const bool row_exists = found != rows.end() && found->number == row;
  std::uint32_t index = 0;  // the cell's place in its row
  const ScannedCell* old = nullptr;
  if (row_exists) {
    const ScannedCell* const first = cells_of(*found);
    const ScannedCell* const last = first + found->count;
    const auto c = std::lower_bound(first, last, column, [](const ScannedCell& x, std::uint32_t n) { return x.column < n; });
    index = static_cast<std::uint32_t>(c - first);
    if (c != last && c->column == column) old = &*c;
  }
  const bool clearing = is_empty_value(value);
  if (clearing && !old) return true;  // nothing to clear
  std::uint32_t style = 0;
  if (old) {
    // A cell holding more than a value and a format keeps it only through the tree.
    const std::string_view element = cell_element(*old);
    for (const auto& a : tag_attributes(element, 0)) {
      if (same(a.name, "s")) {
        if (a.value.empty() || a.value.size() > 9 || a.value.find_first_not_of("0123456789") != std::string_view::npos)
          return false;
      } else if (!same(a.name, "r") && !same(a.name, "t") && !same(a.name, "cm") && !same(a.name, "vm")) {
        return false;
      }
    }
    if (element.find("extLst") != std::string_view::npos) return false;
    style = old->style;
  }

  // The new cell element, and where its value lies in it, built in room used again.
  std::string& xml = cell_xml;
  xml.clear();
  const auto put_number = [&](auto n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    xml.append(digits, static_cast<std::size_t>(end - digits));
  };
  const auto put_end = [&](std::string_view local) {
    xml += "</";
    xml += prefix;
    xml += local;
    xml += '>';
  };
  // `text` encoded and escaped as element content.
  const auto put_escaped = [&](std::string_view text) {
    encoded.clear();
    detail::append_encoded_text(encoded, text);
    for (const char c : encoded) {
      if (c == '&') xml += "&amp;";
      else if (c == '<') xml += "&lt;";
      else if (c == '>') xml += "&gt;";
      else if (c == '"') xml += "&quot;";
      else xml += c;
    }
  };
  xml += '<';
  xml += prefix;
  xml += "c r=\"";
  append_cell_reference(xml, row, column);
  xml += '"';
  ScannedCell cell{column, 0, 0, 0, 0, CellType::Number, false, false};
  const auto ensure_kind = [&](NumberKind kind, const char* code) {
    if (book.number_kind(style) == kind) return;
    StyleChange change;
    change.number_format = code;
    style = book.derive_style(style, change);
  };
  const auto close_start = [&](std::string_view t) {
    if (style) {
      xml += " s=\"";
      put_number(style);
      xml += '"';
    }
    if (!t.empty()) {
      xml += " t=\"";
      xml += t;
      xml += '"';
    }
  };
  // Closes the start tag and writes <v> with what `value_text` puts there.
  const auto with_v = [&](std::string_view t, CellType type, const auto& value_text) {
    close_start(t);
    xml += "><";
    xml += prefix;
    xml += "v>";
    cell.text = static_cast<std::uint32_t>(xml.size());
    value_text();
    cell.length = static_cast<std::uint32_t>(xml.size() - cell.text);
    cell.type = type;
    cell.has_v = true;
    put_end("v");
    put_end("c");
  };
  const auto with_number = [&](std::string_view t, CellType type, std::string_view v) {
    with_v(t, type, [&] { xml += v; });
  };
  if (clearing) {
    if (style == 0) {
      xml.clear();
    } else {
      close_start({});
      xml += "/>";
    }
  } else {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>) {
            close_start("inlineStr");
            xml += "><";
            xml += prefix;
            xml += "is><";
            xml += prefix;
            xml += 't';
            const std::size_t tag_end = xml.size();
            xml += '>';
            cell.text = static_cast<std::uint32_t>(xml.size());
            put_escaped(v);
            cell.length = static_cast<std::uint32_t>(xml.size() - cell.text);
            // Blanks at either end are kept: escaping changes neither end's blank.
            if (needs_preserve(encoded)) {
              static constexpr std::string_view PRESERVE = " xml:space=\"preserve\"";
              xml.insert(tag_end, PRESERVE);
              cell.text += static_cast<std::uint32_t>(PRESERVE.size());
            }
            cell.type = CellType::Inline;
            cell.has_is = true;
            put_end("t");
            put_end("is");
            put_end("c");
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            with_v({}, CellType::Number, [&] { put_number(v); });
          } else if constexpr (std::is_same_v<T, double>) {
            with_number({}, CellType::Number, number_text(v));
          } else if constexpr (std::is_same_v<T, bool>) {
            with_number("b", CellType::Bool, v ? "1" : "0");
          } else if constexpr (std::is_same_v<T, ErrorValue>) {
            with_v("e", CellType::Error, [&] { put_escaped(v.code); });
          } else if constexpr (std::is_same_v<T, DateTime>) {
            ensure_kind(NumberKind::DateTime, "yyyy-mm-dd hh:mm:ss");
            with_number({}, CellType::Number, number_text(date_to_serial(v, book.date1904())));
          } else if constexpr (std::is_same_v<T, Time>) {
            ensure_kind(NumberKind::DateTime, "h:mm:ss");
            with_number({}, CellType::Number, number_text(time_to_serial(v)));
          } else if constexpr (std::is_same_v<T, Duration>) {
            ensure_kind(NumberKind::Duration, "[h]:mm:ss");
            with_number({}, CellType::Number, number_text(duration_to_serial(v)));
          }
        },
        value);
  }
  if (std::uint64_t{text_size} + written_cells.size() + xml.size() >= NO_OFFSET) return false;

  // The cells as scanned stay as they are (a copy of the workbook may share them): a row changed
  // first has its cells moved to the cells written. There a cell replaced or removed changes its
  // row where it lies, and a row that gains a cell moves to the end (unless it is there already),
  // where it can grow.
  const bool grows = !old && !xml.empty();
  const std::size_t scanned_cells = cells_block->size();
  const auto total = [&] { return static_cast<std::uint32_t>(scanned_cells + cells_written.size()); };
  const auto position = found - rows.begin();
  auto& changing = rows_to_change();
  auto r = changing.begin() + position;
  if (!row_exists) {
    r = changing.insert(r, ScannedRow{row, total(), 0, NO_OFFSET, NO_OFFSET, true});
  } else if (r->first < scanned_cells) {
    const ScannedCell* const from = cells_of(*r);
    r->first = total();
    cells_written.insert(cells_written.end(), from, from + r->count);
  } else if (grows && r->first + r->count != total()) {
    // Moved from within the cells written: copied by index, as the room may move.
    const std::size_t from = r->first - scanned_cells;
    r->first = total();
    if (const std::size_t need = cells_written.size() + r->count; cells_written.capacity() < need)
      cells_written.reserve(std::max(need, 2 * cells_written.capacity()));
    for (std::uint32_t i = 0; i < r->count; ++i) cells_written.push_back(cells_written[from + i]);
  }
  r->changed = true;
  const auto row_begin = cells_written.begin() + (r->first - scanned_cells);
  const auto at = row_begin + index;
  if (xml.empty()) {
    // The cells after it in its row move up; the slot left at the row's end is no longer its own.
    std::move(at + 1, row_begin + r->count, at);
    --r->count;
  } else {
    const auto base = static_cast<std::uint32_t>(text_size + written_cells.size());
    cell.begin = base;
    cell.text += base;
    cell.style = style;
    written_cells += xml;
    if (old) {
      *at = cell;
    } else {
      cells_written.insert(at, cell);
      ++r->count;
    }
  }
  written = true;
  changed(sheet);
  return true;
}

std::string Sheet::Impl::written_text() const {
  const std::string_view own(part_text().data(), text_size);
  // Room for all of it at once: the text, the cells written, and for each row changed or added its
  // tags (a row that was an empty element gains an end tag) and the dimension, which may be longer.
  // A text only slightly larger than its room would be copied into twice the room.
  std::size_t tags = 0;
  for (const auto& r : rows_scanned())
    if (r.changed) tags += 2 * prefix.size() + 32;
  std::string out;
  out.reserve(text_size + written_cells.size() + tags + prefix.size() + 64);
  detail::prefer_large_pages(out.data(), out.capacity());
  // The dimension: the rows and columns that hold cells.
  std::uint32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  for (const auto& r : rows_scanned()) {
    if (r.count == 0) continue;
    if (!r0) r0 = r.number;
    r1 = r.number;
    const ScannedCell* const cells = cells_of(r);
    const std::uint32_t lo = cells[0].column, hi = cells[r.count - 1].column;
    c0 = c0 ? std::min(c0, lo) : lo;
    c1 = std::max(c1, hi);
  }
  const std::string dimension = "<" + prefix + "dimension ref=\"" +
                                (r0 ? range_text({{r0, c0}, {r1, c1}}) : std::string("A1")) + "\"/>";
  std::uint32_t pos = 0;
  const auto copy_to = [&](std::uint32_t to) {
    if (dim_begin >= pos && dim_end <= to) {
      out.append(own.substr(pos, dim_begin - pos));
      out += dimension;
      pos = dim_end;
    }
    out.append(own.substr(pos, to - pos));
    pos = to;
  };
  const auto put_row = [&](const ScannedRow& r) {
    if (r.begin == NO_OFFSET) {
      out += "<" + prefix + "row r=\"" + std::to_string(r.number) + "\">";
    } else {
      // The row's own start tag, without the hint of its used columns, which may no longer hold.
      std::size_t n = r.begin + 1;
      while (n < own.size() && is_name_char(static_cast<unsigned char>(own[n]))) ++n;
      out.append(own.substr(r.begin, n - r.begin));
      for (const auto& a : tag_attributes(own, r.begin)) {
        if (same(a.name, "spans")) continue;
        out += ' ';
        out.append(a.text);
      }
      out += '>';
    }
    const ScannedCell* const cells = cells_of(r);
    for (std::uint32_t i = 0; i < r.count; ++i) out.append(cell_element(cells[i]));
    out += "</" + prefix + "row>";
  };
  std::uint32_t insert_at = data_at;  // where a new row goes: after the last row of the text before it
  for (const auto& r : rows_scanned()) {
    if (r.begin != NO_OFFSET) {
      if (r.changed) {
        copy_to(r.begin);
        put_row(r);
        pos = r.end;
      }
      insert_at = r.end;
    } else {
      copy_to(insert_at);
      put_row(r);
    }
  }
  copy_to(text_size);
  return out;
}

void Sheet::Impl::load(Sheet& sheet, std::optional<std::string> bytes) {
  if (loaded) return;
  const std::string& file = sheet.book_.file_name();
  if (!worksheet) {
    loaded = true;
    return;
  }
  Package& package = *sheet.book_.package_;
  if (package.is_parsed(sheet.part_)) {
    drop_scan();
    root = package.xml(sheet.part_).document_element();
  } else {
    if (!bytes) {
      if (values_only) unscan(sheet);  // the part is read again: its cells are counted again
      if (!scanned) bytes = counted_bytes(sheet);
      else if (written) bytes = written_text();
      // The text is taken when no copy shares it (the scan made it as a string of its own).
      else if (text_own) bytes = std::move(const_cast<std::string&>(part_text()));
      else bytes = part_text();
    }
    drop_scan();
    root = package.xml(sheet.part_, std::move(*bytes)).document_element();
  }
  names = Names(root);
  q_row = names.q("row");
  q_c = names.q("c");
  q_v = names.q("v");
  q_f = names.q("f");
  q_is = names.q("is");
  q_t = names.q("t");
  auto data = root.child(names.q("sheetData").c_str());
  std::uint32_t prev_row = 0;
  bool sorted = true;
  for (auto r = data.first_child(); r; r = r.next_sibling()) {
    if (r.name() != q_row) continue;
    std::uint32_t number = prev_row + 1;
    if (auto attr = r.attribute("r")) {
      const auto n = detail::attr_uint(attr, 0);
      if (n == 0) throw XlsxError(XlsxError::Kind::Damaged, file, "bad row number in sheet " + sheet.title_);
      if (n > MAX_ROW) throw XlsxError(XlsxError::Kind::TooLarge, file, "row beyond the sheet's limit in " + sheet.title_);
      number = static_cast<std::uint32_t>(n);
    }
    if (number > MAX_ROW) throw XlsxError(XlsxError::Kind::TooLarge, file, "row beyond the sheet's limit in " + sheet.title_);
    if (number <= prev_row) sorted = false;
    prev_row = number;
    RowSlot slot{number, number, r, {}};
    std::uint32_t prev_col = 0;
    bool cells_sorted = true;
    for (auto c = r.first_child(); c; c = c.next_sibling()) {
      if (c.name() != q_c) continue;
      std::uint32_t col = prev_col + 1;
      if (auto attr = c.attribute("r")) {
        std::uint32_t crow = 0;
        if (!parse_cell_r(attr.value(), crow, col))
          throw XlsxError(XlsxError::Kind::Damaged, file, "bad cell reference in sheet " + sheet.title_);
        if (crow != number)
          throw XlsxError(XlsxError::Kind::Damaged, file, "a cell outside its row in sheet " + sheet.title_);
      } else if (col > MAX_COLUMN) {
        throw XlsxError(XlsxError::Kind::TooLarge, file, "column beyond the sheet's limit in " + sheet.title_);
      }
      if (col <= prev_col) cells_sorted = false;
      prev_col = col;
      slot.cells.push_back({col, c});
      if (auto f = c.child(q_f.c_str())) {
        has_formulas = true;
        const std::string_view t = f.attribute("t").value();
        if (t == "shared" && f.attribute("ref") && *f.text().get())
          shared[f.attribute("si").value()] = {number, col, f, true, f.attribute("si").value(), f.text().get()};
        else if (t == "array" || t == "dataTable")
          arrays.push_back({number, col, f, false, {}, f.text().get()});
      }
    }
    if (!cells_sorted) {
      std::stable_sort(slot.cells.begin(), slot.cells.end(),
                       [](const CellSlot& a, const CellSlot& b) { return a.column < b.column; });
      for (std::size_t i = 1; i < slot.cells.size(); ++i)
        if (slot.cells[i].column == slot.cells[i - 1].column)
          throw XlsxError(XlsxError::Kind::Damaged, file, "a cell appears twice in sheet " + sheet.title_);
    }
    rows.push_back(std::move(slot));
  }
  if (!sorted) {
    std::stable_sort(rows.begin(), rows.end(), [](const RowSlot& a, const RowSlot& b) { return a.number < b.number; });
    for (std::size_t i = 1; i < rows.size(); ++i)
      if (rows[i].number == rows[i - 1].number)
        throw XlsxError(XlsxError::Kind::Damaged, file, "a row appears twice in sheet " + sheet.title_);
  }
  loaded = true;
}

Sheet::Impl::RowSlot* Sheet::Impl::find_row(std::uint32_t row) {
  auto it = std::lower_bound(rows.begin(), rows.end(), row, [](const RowSlot& r, std::uint32_t n) { return r.number < n; });
  return (it != rows.end() && it->number == row) ? &*it : nullptr;
}

Sheet::Impl::CellSlot* Sheet::Impl::find_cell(RowSlot& row, std::uint32_t column) {
  auto it = std::lower_bound(row.cells.begin(), row.cells.end(), column,
                             [](const CellSlot& c, std::uint32_t n) { return c.column < n; });
  return (it != row.cells.end() && it->column == column) ? &*it : nullptr;
}

Cell Sheet::Impl::read(Sheet& sheet, const RowSlot& row, const CellSlot& slot) {
  Cell out;
  out.row = row.number;
  out.column = slot.column;
  const pugi::xml_node c = slot.node;
  out.style = static_cast<std::uint32_t>(detail::attr_uint(c.attribute("s"), 0));
  if (auto f = c.child(q_f.c_str())) {
    const std::string_view t = f.attribute("t").value();
    const char* text = f.text().get();
    if (t == "shared" && !*text) {
      std::string formula;
      if (const auto m = shared.find(f.attribute("si").value()); m != shared.end())
        formula = translate_formula(m->second.text, static_cast<std::int64_t>(row.number) - m->second.row,
                                    static_cast<std::int64_t>(slot.column) - m->second.column);
      out.formula = detail::decode_escapes(formula);
    } else {
      out.formula = detail::decode_escapes(text);
    }
  }
  const std::string_view t = c.attribute("t").value();
  const pugi::xml_node v = c.child(q_v.c_str());
  if (t == "inlineStr") {
    if (auto is = c.child(q_is.c_str())) out.value = detail::string_item_text(is, names);
    else if (v) out.value = detail::decode_escapes(v.text().get());
    return out;
  }
  if (!v) return out;
  read_typed(sheet, cell_type(t), v.text().get(), out);
  return out;
}

void Sheet::Impl::read_typed(Sheet& sheet, CellType type, std::string_view vt, Cell& out) {
  if (type == CellType::Shared) {
    const auto idx = parse_index(vt);
    if (!idx)
      throw XlsxError(XlsxError::Kind::Damaged, sheet.book_.file_name(), "bad shared-string index in " + sheet.title_);
    set_text(out.value, sheet.book_.shared_string(*idx));
  } else if (type == CellType::Str) {
    set_decoded(out.value, vt);
  } else if (type == CellType::Bool) {
    const auto b = trim(vt);
    out.value = (b == "1" || b == "true");
  } else if (type == CellType::Error) {
    out.value = ErrorValue{std::string(trim(vt))};
  } else if (type == CellType::Date) {
    if (auto d = parse_iso_datetime(trim(vt))) out.value = std::move(*d);
    else set_text(out.value, vt);
  } else {
    auto number = parse_number(vt);
    if (!number) {
      if (!trim(vt).empty()) set_text(out.value, vt);
      else out.value = std::monostate{};
      return;
    }
    const NumberKind kind = sheet.book_.number_kind(out.style);
    if (kind != NumberKind::Plain) {
      const double serial = std::holds_alternative<std::int64_t>(*number)
                                ? static_cast<double>(std::get<std::int64_t>(*number))
                                : std::get<double>(*number);
      if (kind == NumberKind::Duration) {
        if (auto d = serial_to_duration(serial)) {
          out.value = *d;
          return;
        }
      } else if (auto d = serial_to_date(serial, sheet.book_.date1904())) {
        out.value = std::move(*d);
        return;
      }
    }
    out.value = std::move(*number);
  }
}

Cell Sheet::Impl::read_scanned(Sheet& sheet, std::uint32_t row, const ScannedCell& cell) {
  Cell out;
  read_scanned(sheet, row, cell, out);
  return out;
}

void Sheet::Impl::read_scanned(Sheet& sheet, std::uint32_t row, const ScannedCell& cell, Cell& out) {
  out.row = row;
  out.column = cell.column;
  out.style = cell.style;
  out.formula.reset();  // a sheet with formulas is never scanned
  std::string_view vt = scanned_text(cell.text, cell.length);
  if (std::memchr(vt.data(), '&', vt.size())) {
    replaced.clear();
    replace_entities(vt, &replaced);  // checked while scanning
    vt = replaced;
  }
  if (cell.type == CellType::Inline) {
    if (cell.has_is || cell.has_v) set_decoded(out.value, vt);
    else out.value = std::monostate{};
    return;
  }
  if (cell.has_v) read_typed(sheet, cell.type, vt, out);
  else out.value = std::monostate{};
}

void Sheet::release_read() {
  Impl& s = *impl_;
  if (!s.scanned || s.written || s.loaded) return;
  s.unscan(*this);
}

void Sheet::release_text() {
  Impl& s = *impl_;
  if (!s.scanned || s.written || s.loaded || s.values_only || !s.text_own) return;
  s.keep_values();
}

bool Sheet::holds_read_cells() const { return impl_->scanned; }

bool Sheet::shares_storage_with(const Sheet& other) const {
  const Impl& a = *impl_;
  const Impl& b = *other.impl_;
  return a.scanned && b.scanned && a.text_block == b.text_block && a.cells_block == b.cells_block;
}

// ------------------------------------------------------------------------------------------------
// Reading

Extent Sheet::extent() {
  impl_->prepare(*this);
  Extent e;
  if (impl_->scanned) {
    for (const auto& r : impl_->rows_scanned()) {
      if (r.count == 0) continue;
      e.last_row = std::max(e.last_row, r.number);
      e.last_column = std::max(e.last_column, impl_->cells_of(r)[r.count - 1].column);
    }
    return e;
  }
  for (const auto& r : impl_->rows) {
    if (r.cells.empty()) continue;
    e.last_row = std::max(e.last_row, r.number);
    e.last_column = std::max(e.last_column, r.cells.back().column);
  }
  return e;
}

std::vector<std::uint32_t> Sheet::used_rows() {
  impl_->prepare(*this);
  std::vector<std::uint32_t> out;
  if (impl_->scanned) {
    for (const auto& r : impl_->rows_scanned())
      if (r.count != 0) out.push_back(r.number);
    return out;
  }
  for (const auto& r : impl_->rows)
    if (!r.cells.empty()) out.push_back(r.number);
  return out;
}

std::vector<Cell> Sheet::row_cells(std::uint32_t row) {
  std::vector<Cell> out;
  row_cells(row, out);
  return out;
}

void Sheet::row_cells(std::uint32_t row, std::vector<Cell>& out) {
  impl_->prepare(*this);
  if (impl_->scanned) {
    const auto* r = impl_->find_scanned_row(row);
    const std::uint32_t count = r ? r->count : 0;
    out.resize(count);
    const Impl::ScannedCell* const cells = count ? impl_->cells_of(*r) : nullptr;
    for (std::uint32_t i = 0; i < count; ++i) impl_->read_scanned(*this, row, cells[i], out[i]);
    return;
  }
  out.clear();
  if (auto* r = impl_->find_row(row))
    for (const auto& c : r->cells) out.push_back(impl_->read(*this, *r, c));
}

void Sheet::for_each_cell(const std::function<void(const Cell&)>& fn) {
  impl_->prepare(*this);
  if (impl_->scanned) {
    Cell cell;
    for (const auto& r : impl_->rows_scanned()) {
      const Impl::ScannedCell* const cells = impl_->cells_of(r);
      for (std::uint32_t i = 0; i < r.count; ++i) {
        impl_->read_scanned(*this, r.number, cells[i], cell);
        fn(cell);
      }
    }
    return;
  }
  for (const auto& r : impl_->rows)
    for (const auto& c : r.cells) fn(impl_->read(*this, r, c));
}

std::optional<Cell> Sheet::cell(std::uint32_t row, std::uint32_t column) {
  check_position(row, column);
  impl_->prepare(*this);
  if (impl_->scanned) {
    const auto* r = impl_->find_scanned_row(row);
    if (!r) return std::nullopt;
    const Impl::ScannedCell* const first = impl_->cells_of(*r);
    const Impl::ScannedCell* const last = first + r->count;
    const auto it = std::lower_bound(first, last, column,
                                     [](const Impl::ScannedCell& c, std::uint32_t n) { return c.column < n; });
    if (it == last || it->column != column) return std::nullopt;
    return impl_->read_scanned(*this, row, *it);
  }
  auto* r = impl_->find_row(row);
  if (!r) return std::nullopt;
  auto* c = impl_->find_cell(*r, column);
  if (!c) return std::nullopt;
  return impl_->read(*this, *r, *c);
}

Value Sheet::value(std::uint32_t row, std::uint32_t column) {
  auto c = cell(row, column);
  if (!c) return Value{};
  return std::move(c->value);  // the cell is ours: its text need not be copied
}

std::vector<Range> Sheet::merged_ranges() {
  impl_->load(*this);
  std::vector<Range> out;
  if (!impl_->worksheet) return out;
  const Names& n = impl_->names;
  for (auto m : detail::children(impl_->root.child(n.q("mergeCells").c_str()), n, "mergeCell"))
    if (auto r = parse_range(m.attribute("ref").value())) out.push_back(*r);
  return out;
}

std::vector<ListValidation> Sheet::list_validations() {
  impl_->load(*this);
  std::vector<ListValidation> out;
  if (!impl_->worksheet) return out;
  const Names& n = impl_->names;
  for (auto dv : detail::children(impl_->root.child(n.q("dataValidations").c_str()), n, "dataValidation")) {
    if (std::string_view(dv.attribute("type").value()) != "list") continue;
    ListValidation v;
    v.range = dv.attribute("sqref").value();
    v.allow_blank = detail::attr_true(dv.attribute("allowBlank"));
    v.show_error = detail::attr_true(dv.attribute("showErrorMessage"));
    const std::string f = dv.child(n.q("formula1").c_str()).text().get();
    if (f.size() >= 2 && f.front() == '"' && f.back() == '"') {
      const std::string inner = f.substr(1, f.size() - 2);
      std::size_t pos = 0;
      while (true) {
        const auto comma = inner.find(',', pos);
        std::string item = inner.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        for (std::size_t q = item.find("\"\""); q != std::string::npos; q = item.find("\"\"", q + 1)) item.erase(q, 1);
        v.items.push_back(std::move(item));
        if (comma == std::string::npos) break;
        pos = comma + 1;
      }
    } else {
      v.source = f;
    }
    out.push_back(std::move(v));
  }
  return out;
}

std::optional<double> Sheet::column_width(std::uint32_t column) {
  impl_->load(*this);
  if (!impl_->worksheet) return std::nullopt;
  const Names& n = impl_->names;
  for (auto col : detail::children(impl_->root.child(n.q("cols").c_str()), n, "col")) {
    const auto lo = detail::attr_uint(col.attribute("min"), 0), hi = detail::attr_uint(col.attribute("max"), 0);
    if (lo <= column && column <= hi && col.attribute("width")) return col.attribute("width").as_double();
  }
  return std::nullopt;
}

std::optional<CellPos> Sheet::frozen_at() {
  impl_->load(*this);
  if (!impl_->worksheet) return std::nullopt;
  const Names& n = impl_->names;
  auto pane = impl_->root.child(n.q("sheetViews").c_str()).child(n.q("sheetView").c_str()).child(n.q("pane").c_str());
  const std::string_view state = pane.attribute("state").value();
  if (!pane || (state != "frozen" && state != "frozenSplit")) return std::nullopt;
  if (auto pos = parse_cell_reference(pane.attribute("topLeftCell").value())) return pos;
  const auto x = detail::attr_uint(pane.attribute("xSplit"), 0), y = detail::attr_uint(pane.attribute("ySplit"), 0);
  return CellPos{static_cast<std::uint32_t>(y + 1), static_cast<std::uint32_t>(x + 1)};
}

// ------------------------------------------------------------------------------------------------
// Editing helpers

void Sheet::Impl::changed(Sheet& sheet) {
  sheet.book_.package_->mark_dirty(sheet.part_);
  sheet.book_.touch();
}

pugi::xml_node Sheet::Impl::sheet_data(Sheet& sheet) {
  if (!worksheet)
    throw XlsxError(XlsxError::Kind::InvalidOperation, sheet.book_.file_name(), sheet.title_ + " is not a worksheet");
  return detail::ensure_child(root, names, "sheetData", detail::worksheet_order());
}

Sheet::Impl::RowSlot& Sheet::Impl::ensure_row(Sheet& sheet, std::uint32_t row) {
  auto it = std::lower_bound(rows.begin(), rows.end(), row, [](const RowSlot& r, std::uint32_t n) { return r.number < n; });
  if (it != rows.end() && it->number == row) return *it;
  auto data = sheet_data(sheet);
  pugi::xml_node node = it != rows.end() ? data.insert_child_before(q_row.c_str(), it->node) : data.append_child(q_row.c_str());
  node.append_attribute("r") = std::to_string(row).c_str();
  return *rows.insert(it, RowSlot{row, row, node, {}});
}

Sheet::Impl::CellSlot& Sheet::Impl::ensure_cell(Sheet&, RowSlot& row, std::uint32_t column) {
  auto it = std::lower_bound(row.cells.begin(), row.cells.end(), column,
                             [](const CellSlot& c, std::uint32_t n) { return c.column < n; });
  if (it != row.cells.end() && it->column == column) return *it;
  pugi::xml_node node = it != row.cells.end() ? row.node.insert_child_before(q_c.c_str(), it->node)
                                              : row.node.append_child(q_c.c_str());
  node.append_attribute("r") = cell_reference(row.number, column).c_str();
  row.node.remove_attribute("spans");  // a hint of the used columns; it may no longer hold
  return *row.cells.insert(it, CellSlot{column, node});
}

void Sheet::Impl::strip_content(pugi::xml_node c) {
  c.remove_child(q_f.c_str());
  c.remove_child(q_v.c_str());
  c.remove_child(q_is.c_str());
  c.remove_attribute("t");
  c.remove_attribute("cm");
  c.remove_attribute("vm");
}

void Sheet::Impl::expand_shared(const std::string& si_ref) {
  const std::string si = si_ref;  // the caller's text may be the map's own key, erased below
  const auto m = shared.find(si);
  if (m == shared.end()) return;
  const RangedFormula master = m->second;
  shared.erase(m);
  for (auto& r : rows) {
    if (r.number < master.row) continue;
    for (auto& c : r.cells) {
      auto f = c.node.child(q_f.c_str());
      if (!f || std::string_view(f.attribute("t").value()) != "shared" || si != f.attribute("si").value()) continue;
      const std::string text = (r.number == master.row && c.column == master.column)
                                   ? master.text
                                   : translate_formula(master.text, static_cast<std::int64_t>(r.number) - master.row,
                                                       static_cast<std::int64_t>(c.column) - master.column);
      f.remove_attribute("t");
      f.remove_attribute("si");
      f.remove_attribute("ref");
      f.text().set(text.c_str());
    }
  }
}

void Sheet::Impl::drop_result(pugi::xml_node c) {
  c.remove_child(q_v.c_str());
  if (std::string_view(c.attribute("t").value()) != "inlineStr") c.remove_attribute("t");
}

void Sheet::Impl::formulas_after_row_deletion(Sheet& sheet, std::string_view deleted, std::uint32_t row,
                                              std::span<const std::string> tabs) {
  const std::string_view home = sheet.title_;
  bool any = false;
  // A shared formula keeps its form when every cell's formula, rewritten, is the rewritten first
  // cell's formula moved to that cell; otherwise its cells get one formula each, rewritten below.
  struct Member {
    std::uint32_t row, column;
    pugi::xml_node c;
  };
  std::map<std::string, std::vector<Member>, std::less<>> members;
  if (!shared.empty())
    for (const auto& r : rows)
      for (const auto& c : r.cells)
        if (const auto f = c.node.child(q_f.c_str());
            f && std::string_view(f.attribute("t").value()) == "shared" && !*f.text().get())
          members[f.attribute("si").value()].push_back({r.number, c.column, c.node});
  std::vector<std::string> expand;
  for (auto& [si, m] : shared) {
    bool cut = false;
    const std::string text = xlsx::formula_after_row_deletion(m.text, home, deleted, row, &cut, tabs);
    std::vector<pugi::xml_node> cut_cells;
    if (cut) cut_cells.push_back(m.f.parent());
    bool keeps = true;
    if (const auto it = members.find(si); it != members.end())
      for (const Member& member : it->second) {
        const std::int64_t dr = static_cast<std::int64_t>(member.row) - m.row;
        const std::int64_t dc = static_cast<std::int64_t>(member.column) - m.column;
        bool member_cut = false;
        const std::string want =
            xlsx::formula_after_row_deletion(translate_formula(m.text, dr, dc), home, deleted, row, &member_cut, tabs);
        if (want != translate_formula(text, dr, dc)) {
          keeps = false;
          break;
        }
        if (member_cut) cut_cells.push_back(member.c);
      }
    if (!keeps) {
      expand.push_back(si);
      continue;
    }
    if (text != m.text) {
      m.f.text().set(text.c_str());
      m.text = text;
      any = true;
    }
    for (const auto c : cut_cells) drop_result(c);
    any = any || !cut_cells.empty();
  }
  for (const auto& si : expand) expand_shared(si);
  for (const auto& r : rows)
    for (const auto& c : r.cells) {
      auto f = c.node.child(q_f.c_str());
      if (!f) continue;
      const std::string_view t = f.attribute("t").value();
      if (t == "shared" || t == "dataTable") continue;
      bool cut = false;
      const char* text = f.text().get();
      const std::string rewritten = xlsx::formula_after_row_deletion(text, home, deleted, row, &cut, tabs);
      if (rewritten != text) {
        f.text().set(rewritten.c_str());
        any = true;
      }
      if (cut) {
        drop_result(c.node);
        any = true;
      }
    }
  for (auto& a : arrays) a.text = a.f.text().get();
  if (any) changed(sheet);
}

namespace {

// The first cell of a list of ranges, where its formulas are read: the topmost row and leftmost
// column of the ranges understood.
std::optional<CellPos> first_cell(std::string_view sqref) {
  std::optional<CellPos> first;
  std::size_t pos = 0;
  while (pos < sqref.size()) {
    while (pos < sqref.size() && sqref[pos] == ' ') ++pos;
    std::size_t end = pos;
    while (end < sqref.size() && sqref[end] != ' ') ++end;
    if (const auto range = parse_range(sqref.substr(pos, end - pos))) {
      if (!first) first = range->first;
      first->row = std::min(first->row, range->first.row);
      first->column = std::min(first->column, range->first.column);
    }
    pos = end;
  }
  return first;
}

// Hands `visit` every element under `node` (not `node` itself), in document order; what is under
// an element for which `visit` returns false is left out.
template <class Visit>
void each_element_below(pugi::xml_node node, Visit&& visit) {
  pugi::xml_node at = node.first_child();
  while (at && at != node) {
    const bool inside = at.type() == pugi::node_element && visit(at);
    if (inside && at.first_child()) {
      at = at.first_child();
      continue;
    }
    while (at != node && !at.next_sibling()) at = at.parent();
    if (at != node) at = at.next_sibling();
  }
}

// Whether a formula may name the sheet titled `title` (always, for a title that a formula writes
// in another form): the title appears in it, letter case of ASCII aside.
bool may_name(std::string_view formula, std::string_view title) {
  if (title.empty()) return true;
  for (const char c : title)
    if (c == '\'' || static_cast<unsigned char>(c) >= 0x80) return true;
  const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); };
  return std::search(formula.begin(), formula.end(), title.begin(), title.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != formula.end();
}

// The points a chart keeps of its sources, which hold no source.
bool is_chart_cache(std::string_view local) {
  return local == "numCache" || local == "strCache" || local == "multiLvlStrCache" || local == "lvl" ||
         local == "pt";
}

constexpr std::string_view CHART_TYPE = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
constexpr std::string_view CHARTEX_TYPE = "application/vnd.ms-office.chartex+xml";

// Rewrites the sources of every chart of the package (series, categories, titles and labels
// taken from cells: each <c:f>) for the deletion of row `row` of the sheet titled `deleted`.
void charts_after_row_deletion(Package& pkg, std::string_view deleted, std::uint32_t row,
                               std::span<const std::string> tabs) {
  for (const auto& name : pkg.parts_of_type({CHART_TYPE, CHARTEX_TYPE})) {
    try {
      // Looked at first in the tree a copy may share; changed only when a source moves.
      std::vector<std::string> sources;
      bool change = false;
      each_element_below(pkg.root(name), [&](pugi::xml_node f) {
        const auto local = local_part(f.name());
        if (local != "f") return !is_chart_cache(local);
        const std::string_view text = f.text().get();
        sources.push_back(may_name(text, deleted)
                              ? xlsx::formula_after_row_deletion(text, std::nullopt, deleted, row, nullptr, tabs)
                              : std::string(text));
        change = change || sources.back() != text;
        return false;
      });
      if (!change) continue;
      std::size_t i = 0;
      each_element_below(pkg.xml(name).document_element(), [&](pugi::xml_node f) {
        const auto local = local_part(f.name());
        if (local != "f") return !is_chart_cache(local);
        if (i < sources.size()) f.text().set(sources[i++].c_str());
        return false;
      });
      pkg.mark_dirty(name);
    } catch (const XlsxError&) {
      // A chart that does not read as XML is left as it is.
    }
  }
}

}  // namespace

void Sheet::Impl::rules_after_row_deletion(Sheet& sheet, std::string_view deleted, std::uint32_t row, bool here,
                                           std::span<const std::string> tabs) {
  const std::string_view home = sheet.title_;
  // The elements whose formulas are read at the first cell of their ranges.
  std::vector<pugi::xml_node> holders;
  for (auto e = root.first_child(); e; e = e.next_sibling()) {
    const auto local = local_part(e.name());
    if (local == "conditionalFormatting") holders.push_back(e);
    if (local == "dataValidations")
      for (auto v = e.first_child(); v; v = v.next_sibling())
        if (local_part(v.name()) == "dataValidation") holders.push_back(v);
    if (local == "extLst")
      each_element_below(e, [&](pugi::xml_node x) {
        const auto name = local_part(x.name());
        if (name == "conditionalFormatting" || name == "dataValidation") holders.push_back(x);
        return true;
      });
  }
  bool any = false;
  for (const auto holder : holders) {
    // On the sheet whose row goes, the first cell may move to another row than its own's.
    std::int64_t rows = 0, columns = 0;
    bool below = false;  // the row deleted was the first: the cells left all lay below it
    if (here) {
      std::string sqref = holder.attribute("sqref").value();
      if (sqref.empty())
        for (auto c = holder.first_child(); c; c = c.next_sibling())
          if (local_part(c.name()) == "sqref") sqref = c.text().get();
      const auto before = first_cell(sqref);
      const auto after = first_cell(sqref_after_row_deletion(sqref, row));
      if (!after) continue;  // the rule goes with its ranges
      if (before) {
        const std::uint32_t was = after->row < row ? after->row : after->row + 1;  // before the deletion
        rows = static_cast<std::int64_t>(was) - before->row;
        columns = static_cast<std::int64_t>(after->column) - before->column;
        below = before->row <= row && was > row;
      }
    }
    // The formula rewritten, or nothing when it stays.
    const auto rewrite = [&](std::string_view text) -> std::optional<std::string> {
      if (text.empty() || (!here && !may_name(text, deleted))) return std::nullopt;
      const std::string moved = rows || columns ? translate_formula(text, rows, columns) : std::string(text);
      std::string rewritten = below ? xlsx::rule_formula_after_row_deletion(moved, home, row, tabs)
                                    : xlsx::formula_after_row_deletion(moved, home, deleted, row, nullptr, tabs);
      if (rewritten == text) return std::nullopt;
      return rewritten;
    };
    // Formulas: <formula>, <formula1>, <formula2> and the extensions' <xm:f>, each holding text
    // alone; a colour scale's or data bar's value given as a formula.
    each_element_below(holder, [&](pugi::xml_node node) {
      const auto local = local_part(node.name());
      if (local == "cfvo") {
        if (std::string_view(node.attribute("type").value()) != "formula") return true;
        if (const auto rewritten = rewrite(node.attribute("val").value())) {
          node.attribute("val").set_value(rewritten->c_str());
          any = true;
        }
        return true;
      }
      if (local != "formula" && local != "formula1" && local != "formula2" && local != "f") return true;
      if (node.find_child([](pugi::xml_node c) { return c.type() == pugi::node_element; })) return true;
      if (const auto rewritten = rewrite(node.text().get())) {
        node.text().set(rewritten->c_str());
        any = true;
      }
      return true;
    });
  }
  if (any) changed(sheet);
}

bool Sheet::Impl::rules_may_name(std::string_view title) const {
  if (!rules_at) return false;
  if (values_only || rules_at >= part_text().size()) return true;  // its text is no longer at hand
  for (const char c : title)
    if (c == '&' || c == '<' || c == '>' || c == '"') return true;  // the text may hold it escaped
  // The text as scanned does not change: what it holds is looked for once per title.
  if (rules_title.empty() || rules_title != title) {
    rules_name_found = may_name(std::string_view(part_text()).substr(rules_at), title);
    rules_title.assign(title);
  }
  return rules_name_found;
}

void Sheet::Impl::expand_if_master(const CellSlot& cell, std::uint32_t row) {
  const auto f = cell.node.child(q_f.c_str());
  if (!f || std::string_view(f.attribute("t").value()) != "shared") return;
  const auto m = shared.find(f.attribute("si").value());
  if (m != shared.end() && m->second.row == row && m->second.column == cell.column) expand_shared(m->first);
}

void Sheet::Impl::sync(Sheet& sheet) {
  if (scanned && written) {
    sheet.book_.package_->put_text(sheet.part_, written_text());
    return;
  }
  if (!loaded || !worksheet || !sheet.book_.package_->is_dirty(sheet.part_)) return;
  if (renumbered) {
    for (auto& r : rows) {
      if (r.number == r.xml_number) continue;
      detail::set_attr(r.node, "r", std::to_string(r.number));
      for (auto& c : r.cells) detail::set_attr(c.node, "r", cell_reference(r.number, c.column));
      r.xml_number = r.number;
    }
    renumbered = false;
  }
  std::uint32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  for (const auto& r : rows) {
    if (r.cells.empty()) continue;
    if (!r0) r0 = r.number;
    r1 = r.number;
    c0 = c0 ? std::min(c0, r.cells.front().column) : r.cells.front().column;
    c1 = std::max(c1, r.cells.back().column);
  }
  auto dim = detail::ensure_child(root, names, "dimension", detail::worksheet_order());
  detail::set_attr(dim, "ref", r0 ? range_text({{r0, c0}, {r1, c1}}) : std::string("A1"));
}

void Sheet::Impl::set_selected(Sheet& sheet, bool selected) {
  auto& pkg = *sheet.book_.package_;
  if (!loaded || !worksheet) {
    // Sheets whose tree is not built are only parsed when they carry the attribute. A scanned
    // sheet's text is at hand unless the package holds the part parsed (and perhaps changed); a
    // cell written since scanning that holds the word only costs the parsing.
    // A part held parsed, with no cells of a scan to keep, is looked at in its tree (below), which
    // changes nothing when no view is selected: it is not serialised to be searched first.
    if (!selected) {
      const bool parsed = pkg.is_parsed(sheet.part_);
      if (scanned && !values_only && !parsed) {
        if (!text_selects) return;
      } else if (!(parsed && !scanned) && pkg.read(sheet.part_).find("tabSelected") == std::string::npos) {
        return;
      }
    }
  }
  if (scanned && written) load(sheet);  // the package's text lacks the cells written
  // Makes (or, not `write`, finds whether there is) the change in the part's tree `r`.
  const auto change = [&](pugi::xml_node r, bool write) {
    const Names n(r);
    auto views = r.child(n.q("sheetViews").c_str());
    if (!views && selected && worksheet) {
      if (!write) return true;
      views = detail::ensure_child(r, n, "sheetViews", detail::worksheet_order());
    }
    auto view = views.child(n.q("sheetView").c_str());
    if (!view && selected && worksheet) {
      if (!write) return true;
      view = views.append_child(n.q("sheetView").c_str());
      view.append_attribute("workbookViewId") = "0";
    }
    bool dirty = false;
    for (auto v : detail::children(views, n, "sheetView")) {
      const bool has = detail::attr_true(v.attribute("tabSelected"));
      if (selected && v == view && !has) {
        if (!write) return true;
        detail::set_attr(v, "tabSelected", "1");
        dirty = true;
      } else if (!selected && has) {
        if (!write) return true;
        v.remove_attribute("tabSelected");
        dirty = true;
      }
    }
    return dirty;
  };
  pugi::xml_node r;
  if (loaded && worksheet) {
    r = root;
  } else if (scanned && !values_only && !pkg.is_parsed(sheet.part_)) {
    // A scanned sheet holds the part's text as read: it is parsed from there rather than read again.
    r = pkg.xml(sheet.part_, part_text()).document_element();
  } else {
    // A tree a copy of the workbook shares is only made this package's own to be changed.
    if (!change(pkg.root(sheet.part_), false)) return;
    r = pkg.xml(sheet.part_).document_element();
  }
  if (change(r, true)) pkg.mark_dirty(sheet.part_);
}

// ------------------------------------------------------------------------------------------------
// Editing

void Sheet::set_value(std::uint32_t row, std::uint32_t column, const Value& value) {
  check_position(row, column);
  if (is_empty_value(value)) {
    clear(row, column);
    return;
  }
  const std::string& file = book_.file_name();
  if (const auto* s = std::get_if<std::string>(&value); s && core::text::utf16_length(*s) > MAX_CELL_TEXT)
    throw XlsxError(XlsxError::Kind::InvalidValue, file, "a cell text longer than 32767 characters");
  if (const auto* d = std::get_if<double>(&value); d && !std::isfinite(*d))
    throw XlsxError(XlsxError::Kind::InvalidValue, file, "a number that is not finite");
  impl_->prepare_to_write(*this);
  if (impl_->write_scanned(*this, row, column, value)) return;
  impl_->load(*this);
  Impl& im = *impl_;
  im.sheet_data(*this);
  auto& r = im.ensure_row(*this, row);
  auto& slot = im.ensure_cell(*this, r, column);
  im.expand_if_master(slot, row);
  // Array formulas whose first cell is overwritten disappear with it.
  im.arrays.erase(std::remove_if(im.arrays.begin(), im.arrays.end(),
                                 [&](const Impl::RangedFormula& f) { return f.row == row && f.column == column; }),
                  im.arrays.end());
  pugi::xml_node c = slot.node;
  im.strip_content(c);
  pugi::xml_node before = c.child(im.names.q("extLst").c_str());
  auto add = [&](const std::string& local) {
    const std::string q = im.names.q(local);
    return before ? c.insert_child_before(q.c_str(), before) : c.append_child(q.c_str());
  };
  auto set_v = [&](const std::string& text) { add("v").text().set(text.c_str()); };
  auto ensure_kind = [&](NumberKind kind, const char* code) {
    const auto s = static_cast<std::uint32_t>(detail::attr_uint(c.attribute("s"), 0));
    if (book_.number_kind(s) == kind) return;
    StyleChange change;
    change.number_format = code;
    detail::set_attr(c, "s", std::to_string(book_.derive_style(s, change)));
  };
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          detail::set_attr(c, "t", "inlineStr");
          auto t = add("is").append_child(im.q_t.c_str());
          const std::string encoded = detail::encode_text(v);
          if (needs_preserve(encoded)) t.append_attribute("xml:space") = "preserve";
          t.text().set(encoded.c_str());
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          set_v(std::to_string(v));
        } else if constexpr (std::is_same_v<T, double>) {
          set_v(number_text(v));
        } else if constexpr (std::is_same_v<T, bool>) {
          detail::set_attr(c, "t", "b");
          set_v(v ? "1" : "0");
        } else if constexpr (std::is_same_v<T, ErrorValue>) {
          detail::set_attr(c, "t", "e");
          set_v(detail::encode_text(v.code));
        } else if constexpr (std::is_same_v<T, DateTime>) {
          ensure_kind(NumberKind::DateTime, "yyyy-mm-dd hh:mm:ss");
          set_v(number_text(date_to_serial(v, book_.date1904())));
        } else if constexpr (std::is_same_v<T, Time>) {
          ensure_kind(NumberKind::DateTime, "h:mm:ss");
          set_v(number_text(time_to_serial(v)));
        } else if constexpr (std::is_same_v<T, Duration>) {
          ensure_kind(NumberKind::Duration, "[h]:mm:ss");
          set_v(number_text(duration_to_serial(v)));
        }
      },
      value);
  im.changed(*this);
}

void Sheet::clear(std::uint32_t row, std::uint32_t column) {
  check_position(row, column);
  impl_->prepare_to_write(*this);
  if (impl_->write_scanned(*this, row, column, Value{})) return;
  impl_->load(*this);
  Impl& im = *impl_;
  auto* r = im.find_row(row);
  if (!r) return;
  auto* slot = im.find_cell(*r, column);
  if (!slot) return;
  im.expand_if_master(*slot, row);
  im.arrays.erase(std::remove_if(im.arrays.begin(), im.arrays.end(),
                                 [&](const Impl::RangedFormula& f) { return f.row == row && f.column == column; }),
                  im.arrays.end());
  pugi::xml_node c = slot->node;
  im.strip_content(c);
  bool bare = !c.first_child();
  for (auto a : c.attributes()) {
    const std::string_view name = a.name();
    if (name == "r" || (name == "s" && detail::attr_uint(a, 0) == 0)) continue;
    bare = false;
  }
  if (bare) {
    r->node.remove_child(c);
    r->cells.erase(r->cells.begin() + (slot - r->cells.data()));
  }
  im.changed(*this);
}

std::uint32_t Sheet::append_row(std::span<const Value> values) {
  const auto used = used_rows();
  const std::uint32_t row = used.empty() ? 1 : used.back() + 1;
  if (row > MAX_ROW) throw XlsxError(XlsxError::Kind::InvalidOperation, book_.file_name(), "the sheet is full");
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!is_empty_value(values[i])) set_value(row, static_cast<std::uint32_t>(i + 1), values[i]);
  return row;
}

void Sheet::delete_row(std::uint32_t row) {
  check_position(row, 1);
  Impl& im = *impl_;
  // Below every row of a sheet held as scanned (nothing written into it) nothing moves, and its
  // tree would read and save as the scan does: it is not built.
  if (im.scanned && !im.written && !im.loaded) {
    const auto& rows = im.rows_scanned();
    if (rows.empty() || rows.back().number < row) return;
  }
  im.load(*this);
  if (!im.worksheet) return;
  if (im.rows.empty() || im.rows.back().number < row) return;  // below every row: nothing moves

  // Shared formulas whose range the row crosses become one formula per cell first.
  std::vector<std::string> crossing;
  for (const auto& [si, f] : im.shared) {
    const auto ref = parse_range(f.f.attribute("ref").value());
    const std::uint32_t lo = ref ? ref->first.row : f.row, hi = ref ? ref->last.row : MAX_ROW;
    if (lo <= row && row <= hi) crossing.push_back(f.si);
  }
  for (const auto& si : crossing) im.expand_shared(si);

  auto it = std::lower_bound(im.rows.begin(), im.rows.end(), row,
                             [](const Impl::RowSlot& r, std::uint32_t n) { return r.number < n; });
  if (it != im.rows.end() && it->number == row) {
    it->node.parent().remove_child(it->node);
    it = im.rows.erase(it);
  }
  for (; it != im.rows.end(); ++it) --it->number;
  im.renumbered = true;

  // Formulas that cover a range: those in the row go, those below move, ranges shrink or move.
  auto move_formula = [&](Impl::RangedFormula& f) {
    if (auto ref = parse_range(f.f.attribute("ref").value())) {
      if (auto moved = range_after_row_deletion(*ref, row); moved && !(*moved == *ref))
        detail::set_attr(f.f, "ref", range_text(*moved));
    }
    if (f.row > row) --f.row;
  };
  std::erase_if(im.arrays, [&](const Impl::RangedFormula& f) { return f.row == row; });
  for (auto& f : im.arrays) move_formula(f);
  for (auto& [si, f] : im.shared) move_formula(f);  // none of them crosses the row any more

  const Names& n = im.names;
  auto root = im.root;
  // Merged cells.
  if (auto merges = root.child(n.q("mergeCells").c_str())) {
    for (auto m = merges.first_child(); m;) {
      auto next = m.next_sibling();
      if (n.is(m, "mergeCell")) {
        if (auto ref = parse_range(m.attribute("ref").value())) {
          auto moved = range_after_row_deletion(*ref, row);
          if (!moved || moved->first == moved->last) merges.remove_child(m);
          else if (!(*moved == *ref)) detail::set_attr(m, "ref", range_text(*moved));
        }
      }
      m = next;
    }
    if (!merges.child(n.q("mergeCell").c_str())) root.remove_child(merges);
    else detail::set_attr(merges, "count", std::to_string(detail::children(merges, n, "mergeCell").size()));
  }
  // Hyperlinks (and the relationship of an external link that goes away).
  if (auto links = root.child(n.q("hyperlinks").c_str())) {
    std::vector<std::string> dropped_ids;
    for (auto h = links.first_child(); h;) {
      auto next = h.next_sibling();
      if (n.is(h, "hyperlink")) {
        const std::string before = h.attribute("ref").value();
        const std::string after = sqref_after_row_deletion(before, row);
        if (after.empty()) {
          if (auto id = h.attribute(n.rid().c_str())) dropped_ids.emplace_back(id.value());
          links.remove_child(h);
        } else if (after != before) {
          detail::set_attr(h, "ref", after);
        }
      }
      h = next;
    }
    for (const auto& id : dropped_ids) {
      bool used = false;
      for (auto h : detail::children(links, n, "hyperlink"))
        if (id == h.attribute(n.rid().c_str()).value()) used = true;
      if (!used) book_.package_->remove_relationship(part_, id);
    }
    if (!links.child(n.q("hyperlink").c_str())) root.remove_child(links);
  }
  // Data validations and conditional formats: their formulas, read at their ranges as they were,
  // then the ranges.
  const std::vector<std::string> tabs = book_.sheet_titles();  // for references to ranges of sheets
  im.rules_after_row_deletion(*this, title_, row, true, tabs);
  auto shift_sqref_children = [&](pugi::xml_node box, const char* local) {
    for (auto e = box.first_child(); e;) {
      auto next = e.next_sibling();
      if (n.is(e, local)) {
        const std::string before = e.attribute("sqref").value();
        const std::string after = sqref_after_row_deletion(before, row);
        if (after.empty()) box.remove_child(e);
        else if (after != before) detail::set_attr(e, "sqref", after);
      }
      e = next;
    }
  };
  if (auto dvs = root.child(n.q("dataValidations").c_str())) {
    shift_sqref_children(dvs, "dataValidation");
    if (!dvs.child(n.q("dataValidation").c_str())) root.remove_child(dvs);
    else detail::set_attr(dvs, "count", std::to_string(detail::children(dvs, n, "dataValidation").size()));
  }
  shift_sqref_children(root, "conditionalFormatting");
  // Newer validations and conditional formats kept in extensions name their ranges in <xm:sqref>.
  if (auto ext = root.child(n.q("extLst").c_str())) {
    std::vector<pugi::xml_node> sqrefs;
    for (auto node : ext.select_nodes(".//*[local-name()='sqref']")) sqrefs.push_back(node.node());
    for (auto s : sqrefs) {
      const std::string before = s.text().get();
      const std::string after = sqref_after_row_deletion(before, row);
      if (after.empty()) s.parent().parent().remove_child(s.parent());
      else if (after != before) s.text().set(after.c_str());
    }
  }
  // The sheet's auto-filter, its sort and a sort of the sheet's own.
  const auto shift_ref = [&](pugi::xml_node parent, const char* local) {
    auto el = parent.child(n.q(local).c_str());
    const auto ref = el ? parse_range(el.attribute("ref").value()) : std::nullopt;
    if (!ref) return;
    const auto moved = range_after_row_deletion(*ref, row);
    if (!moved) parent.remove_child(el);
    else if (!(*moved == *ref)) detail::set_attr(el, "ref", range_text(*moved));
  };
  shift_ref(root.child(n.q("autoFilter").c_str()), "sortState");
  shift_ref(root, "autoFilter");
  shift_ref(root, "sortState");
  // Manual page breaks: a break's id is the number of the row above it. The one above the deleted
  // row goes with it, those below it move up.
  if (auto breaks = root.child(n.q("rowBreaks").c_str())) {
    std::size_t count = 0, manual = 0;
    for (auto b = breaks.first_child(); b;) {
      auto next = b.next_sibling();
      if (n.is(b, "brk")) {
        const auto id = detail::attr_uint(b.attribute("id"), 0);
        if (id + 1 == row) {
          breaks.remove_child(b);
        } else {
          if (id >= row) detail::set_attr(b, "id", std::to_string(id - 1));
          ++count;
          if (detail::attr_true(b.attribute("man"))) ++manual;
        }
      }
      b = next;
    }
    if (!count) {
      root.remove_child(breaks);
    } else {
      if (breaks.attribute("count")) detail::set_attr(breaks, "count", std::to_string(count));
      if (breaks.attribute("manualBreakCount")) detail::set_attr(breaks, "manualBreakCount", std::to_string(manual));
    }
  }
  im.changed(*this);
  im.notes_after_row_deletion(*this, row);
  im.drawings_after_row_deletion(*this, row);
  im.tables_after_row_deletion(*this, row, tabs);

  // Formulas that point into the sheet, on every sheet, and the workbook's names.
  for (const auto& s : book_.sheets_) {
    Impl& other = *s->impl_;
    if (!other.worksheet) continue;
    if (s.get() != this) {
      try {
        other.prepare(*s);  // a sheet scanned from its text holds no formula
      } catch (const XlsxError&) {
        continue;  // a sheet that cannot be read is left as it is
      }
    }
    if (other.loaded && other.has_formulas) other.formulas_after_row_deletion(*s, title_, row, tabs);
    if (s.get() == this) continue;  // its rules are rewritten above
    try {
      if (!other.loaded && other.rules_may_name(title_)) other.load(*s);
    } catch (const XlsxError&) {
      continue;
    }
    if (other.loaded) other.rules_after_row_deletion(*s, title_, row, false, tabs);
  }
  charts_after_row_deletion(*book_.package_, title_, row, tabs);
  std::vector<std::string> names;
  bool names_change = false;
  {
    const auto wroot = book_.package_->root(book_.workbook_part_);
    const Names wn(wroot);
    for (auto dn : detail::children(wroot.child(wn.q("definedNames").c_str()), wn, "definedName")) {
      const char* text = dn.text().get();
      names.push_back(xlsx::formula_after_row_deletion(text, std::nullopt, title_, row, nullptr, tabs));
      names_change = names_change || names.back() != text;
    }
  }
  if (names_change) {
    auto wroot = book_.workbook_root();
    const Names wn(wroot);
    std::size_t i = 0;
    for (auto dn : detail::children(wroot.child(wn.q("definedNames").c_str()), wn, "definedName"))
      if (i < names.size()) dn.text().set(names[i++].c_str());
    book_.mark_workbook_dirty();
  }
}

namespace {

constexpr std::string_view COMMENTS_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
constexpr std::string_view VML_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing";
constexpr std::string_view TABLE_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/table";
constexpr std::string_view THREADED_REL = "http://schemas.microsoft.com/office/2017/10/relationships/threadedComment";
constexpr std::string_view DRAWING_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";

// Whether a part's cell notes (<comment> or <threadedComment>, by their "ref") reach the row:
// those on it go, those below move up. `change` false only looks.
bool notes_in_part(pugi::xml_node root, std::uint32_t row, bool change) {
  bool found = false;
  std::vector<pugi::xml_node> notes;
  for (auto list = root.first_child(); list; list = list.next_sibling()) {
    if (local_part(list.name()) == "threadedComment") notes.push_back(list);
    if (local_part(list.name()) == "commentList")
      for (auto c = list.first_child(); c; c = c.next_sibling())
        if (local_part(c.name()) == "comment") notes.push_back(c);
  }
  for (auto note : notes) {
    const auto at = parse_cell_reference(note.attribute("ref").value());
    if (!at || at->row < row) continue;
    found = true;
    if (!change) return true;
    if (at->row == row) note.parent().remove_child(note);
    else detail::set_attr(note, "ref", cell_reference(at->row - 1, at->column));
  }
  return found;
}

// The same for the notes' shapes of a legacy drawing: a note's shape names its cell in <x:Row>
// and <x:Column> (from 0) and its box in <x:Anchor> ("column, offset, row, offset, column, offset,
// row, offset"). A box's rows below the deleted row move up.
bool note_shapes(pugi::xml_node root, std::uint32_t row, bool change) {
  bool found = false;
  const std::uint32_t at = row - 1;  // the deleted row, counted from 0
  std::vector<pugi::xml_node> data;
  for (const auto& x : root.select_nodes(".//*[local-name()='ClientData']"))
    if (std::string_view(x.node().attribute("ObjectType").value()) == "Note") data.push_back(x.node());
  for (auto d : data) {
    pugi::xml_node row_el, anchor;
    for (auto c = d.first_child(); c; c = c.next_sibling()) {
      if (local_part(c.name()) == "Row") row_el = c;
      if (local_part(c.name()) == "Anchor") anchor = c;
    }
    const auto note_row = parse_index(row_el.text().get());
    std::vector<std::uint64_t> box;
    bool box_read = true;
    {
      std::string_view text = anchor.text().get();
      while (box_read && !text.empty()) {
        const auto comma = text.find(',');
        const auto v = parse_index(trim(text.substr(0, comma)));
        box_read = v.has_value();
        if (v) box.push_back(*v);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
      }
    }
    box_read = box_read && box.size() == 8;
    const bool moves = (note_row && *note_row >= at) || (box_read && (box[2] > at || box[6] > at));
    if (!moves) continue;
    found = true;
    if (!change) return true;
    if (note_row && *note_row == at) {
      d.parent().parent().remove_child(d.parent());
      continue;
    }
    if (note_row && *note_row > at) row_el.text().set(std::to_string(*note_row - 1).c_str());
    if (box_read) {
      for (const std::size_t i : {std::size_t{2}, std::size_t{6}})
        if (box[i] > at) --box[i];
      std::string text;
      for (std::size_t i = 0; i < box.size(); ++i) text += (i ? ", " : "") + std::to_string(box[i]);
      anchor.text().set(text.c_str());
    }
  }
  return found;
}

// The pictures, charts and shapes of a drawing part: those anchored to cells below the deleted
// row move up. An anchor's markers count rows from 0; one that moves and sizes with its cells
// ("twoCell", the default) moves each marker below the row, so one across the row gets shorter;
// one that moves only ("oneCell") moves when it starts below the row; one placed absolutely
// ("absolute", or an absolute anchor) stays.
bool drawing_anchors(pugi::xml_node root, std::uint32_t row, bool change) {
  bool found = false;
  const std::uint32_t at = row - 1;  // the deleted row, counted from 0
  const auto marker_row = [](pugi::xml_node anchor, std::string_view which) {
    for (auto m = anchor.first_child(); m; m = m.next_sibling())
      if (local_part(m.name()) == which)
        for (auto r = m.first_child(); r; r = r.next_sibling())
          if (local_part(r.name()) == "row") return r;
    return pugi::xml_node();
  };
  std::vector<pugi::xml_node> moving;
  each_element_below(root, [&](pugi::xml_node e) {
    const auto local = local_part(e.name());
    const bool two = local == "twoCellAnchor";
    if (!two && local != "oneCellAnchor") return local != "absoluteAnchor";  // anchors hold no anchor
    const std::string_view edit = two ? e.attribute("editAs").value() : "oneCell";
    if (edit == "absolute") return false;
    const auto from = marker_row(e, "from"), to = marker_row(e, "to");
    const auto from_row = parse_index(from.text().get());
    const auto to_row = parse_index(to.text().get());
    if (edit == "oneCell") {
      if (from_row && *from_row > at) {
        moving.push_back(from);
        if (to_row) moving.push_back(to);
      }
    } else {
      if (from_row && *from_row > at) moving.push_back(from);
      if (to_row && *to_row > at) moving.push_back(to);
    }
    return false;
  });
  for (auto r : moving) {
    found = true;
    if (!change) return true;
    const auto value = parse_index(r.text().get());
    if (value && *value > 0) r.text().set(std::to_string(*value - 1).c_str());
  }
  return found;
}

}  // namespace

void Sheet::Impl::drawings_after_row_deletion(Sheet& sheet, std::uint32_t row) {
  Package& pkg = *sheet.book_.package_;
  for (const auto& rel : pkg.relationships(sheet.part_)) {
    if (rel.external || !rel_type::matches(rel.type, DRAWING_REL) || !pkg.has_part(rel.target)) continue;
    try {
      // Looked at first in the tree a copy may share; changed only when an anchor moves.
      if (!drawing_anchors(pkg.root(rel.target), row, false)) continue;
      drawing_anchors(pkg.xml(rel.target).document_element(), row, true);
      pkg.mark_dirty(rel.target);
    } catch (const XlsxError&) {
      // A drawing that does not read as XML is left as it is.
    }
  }
}

void Sheet::Impl::notes_after_row_deletion(Sheet& sheet, std::uint32_t row) {
  Package& pkg = *sheet.book_.package_;
  for (const auto& rel : pkg.relationships(sheet.part_)) {
    if (rel.external || !pkg.has_part(rel.target)) continue;
    const bool notes = rel_type::matches(rel.type, COMMENTS_REL) || rel.type == THREADED_REL;
    const bool shapes = rel_type::matches(rel.type, VML_REL);
    if (!notes && !shapes) continue;
    try {
      // Looked at first in the tree a copy may share; changed only when something moves.
      const auto look = notes ? notes_in_part : note_shapes;
      if (!look(pkg.root(rel.target), row, false)) continue;
      look(pkg.xml(rel.target).document_element(), row, true);
      pkg.mark_dirty(rel.target);
    } catch (const XlsxError&) {
      // A part that does not read as XML (a legacy drawing may not) is left as it is.
    }
  }
}

void Sheet::Impl::tables_after_row_deletion(Sheet& sheet, std::uint32_t row, std::span<const std::string> tabs) {
  Package& pkg = *sheet.book_.package_;
  const std::string& title = sheet.title_;
  std::vector<std::string> dropped;  // ids of the relationships of tables that go
  for (const auto& rel : pkg.relationships(sheet.part_)) {
    if (rel.external || !rel_type::matches(rel.type, TABLE_REL) || !pkg.has_part(rel.target)) continue;
    pugi::xml_node table;
    try {
      table = pkg.root(rel.target);
    } catch (const XlsxError&) {
      continue;
    }
    const Names tn(table);
    const auto ref = parse_range(table.attribute("ref").value());
    if (!ref) continue;
    const auto header = static_cast<std::uint32_t>(detail::attr_uint(table.attribute("headerRowCount"), 1));
    const auto totals = static_cast<std::uint32_t>(detail::attr_uint(table.attribute("totalsRowCount"), 0));
    const std::uint32_t height = ref->last.row - ref->first.row + 1;
    // Formulas of its columns, which may name the sheet's cells.
    const char* const FORMULAS = ".//*[local-name()='calculatedColumnFormula' or local-name()='totalsRowFormula']";
    std::vector<std::string> formulas;
    bool formulas_change = false;
    for (const auto& x : table.select_nodes(FORMULAS)) {
      const char* text = x.node().text().get();
      formulas.push_back(xlsx::formula_after_row_deletion(text, title, title, row, nullptr, tabs));
      formulas_change = formulas_change || formulas.back() != text;
    }
    if (row > ref->last.row && !formulas_change) continue;
    // Its header row deleted, the table goes (its cells stay); it keeps at least one row of data.
    if (row >= ref->first.row && row < ref->first.row + header) {
      dropped.push_back(rel.id);
      pkg.remove_part(rel.target);
      continue;
    }
    const bool in_data = row >= ref->first.row + header && row <= ref->last.row - totals;
    const bool keeps_size = in_data && height <= header + totals + 1;
    // The changes, found in the tree a copy may share, are made in the package's own.
    table = pkg.xml(rel.target).document_element();
    std::size_t next_formula = 0;
    for (const auto& x : table.select_nodes(FORMULAS))
      if (next_formula < formulas.size()) x.node().text().set(formulas[next_formula++].c_str());
    if (!keeps_size) {
      const auto moved = range_after_row_deletion(*ref, row);
      if (moved && !(*moved == *ref)) detail::set_attr(table, "ref", range_text(*moved));
      if (totals && row > ref->last.row - totals && row <= ref->last.row) {
        // Its totals row deleted, the table has none.
        table.remove_attribute("totalsRowCount");
        table.remove_attribute("totalsRowShown");
        for (auto column : detail::children(table.child(tn.q("tableColumns").c_str()), tn, "tableColumn")) {
          column.remove_attribute("totalsRowFunction");
          column.remove_attribute("totalsRowLabel");
          column.remove_child(tn.q("totalsRowFormula").c_str());
        }
      }
      for (const auto& x : table.select_nodes(".//*[local-name()='autoFilter' or local-name()='sortState']")) {
        auto el = x.node();
        if (auto r = parse_range(el.attribute("ref").value()))
          if (auto m = range_after_row_deletion(*r, row); m && !(*m == *r)) detail::set_attr(el, "ref", range_text(*m));
      }
    }
    pkg.mark_dirty(rel.target);
  }
  if (dropped.empty()) return;
  const Names& n = names;
  if (auto parts = root.child(n.q("tableParts").c_str())) {
    for (auto tp = parts.first_child(); tp;) {
      auto next = tp.next_sibling();
      if (n.is(tp, "tablePart") &&
          std::find(dropped.begin(), dropped.end(), tp.attribute(n.rid().c_str()).value()) != dropped.end())
        parts.remove_child(tp);
      tp = next;
    }
    if (!parts.child(n.q("tablePart").c_str())) root.remove_child(parts);
    else detail::set_attr(parts, "count", std::to_string(detail::children(parts, n, "tablePart").size()));
  }
  for (const auto& id : dropped) pkg.remove_relationship(sheet.part_, id);
}

void Sheet::set_style(std::uint32_t row, std::uint32_t column, const StyleChange& change) {
  check_position(row, column);
  impl_->load(*this);
  Impl& im = *impl_;
  im.sheet_data(*this);
  auto& r = im.ensure_row(*this, row);
  auto& slot = im.ensure_cell(*this, r, column);
  const auto base = static_cast<std::uint32_t>(detail::attr_uint(slot.node.attribute("s"), 0));
  const auto s = book_.derive_style(base, change);
  if (s == 0) slot.node.remove_attribute("s");
  else detail::set_attr(slot.node, "s", std::to_string(s));
  im.changed(*this);
}

void Sheet::set_style_index(std::uint32_t row, std::uint32_t column, std::uint32_t style) {
  check_position(row, column);
  impl_->load(*this);
  Impl& im = *impl_;
  im.sheet_data(*this);
  auto& r = im.ensure_row(*this, row);
  auto& slot = im.ensure_cell(*this, r, column);
  if (style == 0) slot.node.remove_attribute("s");
  else detail::set_attr(slot.node, "s", std::to_string(style));
  im.changed(*this);
}

void Sheet::set_column_width(std::uint32_t column, double width) {
  check_position(1, column);
  if (!std::isfinite(width) || width < 0 || width > 255)
    throw XlsxError(XlsxError::Kind::InvalidValue, book_.file_name(), "column width out of range");
  impl_->load(*this);
  Impl& im = *impl_;
  im.sheet_data(*this);
  const Names& n = im.names;
  auto cols = detail::ensure_child(im.root, n, "cols", detail::worksheet_order());
  const std::string qcol = n.q("col");
  pugi::xml_node target;
  pugi::xml_node after_all;  // first col element starting beyond the column
  for (auto c = cols.first_child(); c; c = c.next_sibling()) {
    if (c.name() != qcol) continue;
    const auto lo = detail::attr_uint(c.attribute("min"), 0), hi = detail::attr_uint(c.attribute("max"), 0);
    if (lo <= column && column <= hi) {
      // Split a range of columns so that only this one changes.
      if (lo < column) {
        auto left = cols.insert_copy_before(c, c);
        detail::set_attr(left, "max", std::to_string(column - 1));
      }
      if (hi > column) {
        auto right = cols.insert_copy_after(c, c);
        detail::set_attr(right, "min", std::to_string(column + 1));
      }
      detail::set_attr(c, "min", std::to_string(column));
      detail::set_attr(c, "max", std::to_string(column));
      target = c;
      break;
    }
    if (lo > column && !after_all) after_all = c;
  }
  if (!target) {
    target = after_all ? cols.insert_child_before(qcol.c_str(), after_all) : cols.append_child(qcol.c_str());
    target.append_attribute("min") = std::to_string(column).c_str();
    target.append_attribute("max") = std::to_string(column).c_str();
  }
  detail::set_attr(target, "width", number_text(width));
  detail::set_attr(target, "customWidth", "1");
  im.changed(*this);
}

void Sheet::freeze_panes(CellPos top_left) {
  check_position(top_left.row, top_left.column);
  impl_->load(*this);
  Impl& im = *impl_;
  im.sheet_data(*this);
  const Names& n = im.names;
  auto views = detail::ensure_child(im.root, n, "sheetViews", detail::worksheet_order());
  auto view = views.child(n.q("sheetView").c_str());
  if (!view) {
    view = views.append_child(n.q("sheetView").c_str());
    view.append_attribute("workbookViewId") = "0";
  }
  view.remove_child(n.q("pane").c_str());
  while (view.remove_child(n.q("selection").c_str())) {
  }
  if (top_left.row > 1 || top_left.column > 1) {
    const char* active = top_left.row > 1 && top_left.column > 1 ? "bottomRight"
                         : top_left.row > 1                      ? "bottomLeft"
                                                                 : "topRight";
    const std::string ref = cell_reference(top_left.row, top_left.column);
    auto pane = view.prepend_child(n.q("pane").c_str());
    if (top_left.column > 1) pane.append_attribute("xSplit") = std::to_string(top_left.column - 1).c_str();
    if (top_left.row > 1) pane.append_attribute("ySplit") = std::to_string(top_left.row - 1).c_str();
    pane.append_attribute("topLeftCell") = ref.c_str();
    pane.append_attribute("activePane") = active;
    pane.append_attribute("state") = "frozen";
    auto sel = view.insert_child_after(n.q("selection").c_str(), pane);
    sel.append_attribute("pane") = active;
    sel.append_attribute("activeCell") = ref.c_str();
    sel.append_attribute("sqref") = ref.c_str();
  }
  im.changed(*this);
}

void Sheet::add_list_validation(const ListValidation& v) {
  const std::string& file = book_.file_name();
  std::string formula;
  if (!v.items.empty()) {
    for (const auto& item : v.items) {
      if (item.find(',') != std::string::npos)
        throw XlsxError(XlsxError::Kind::InvalidValue, file, "a list item with a comma: " + item);
      if (!formula.empty()) formula += ',';
      // The list is a formula text constant, in which a quote is written twice.
      for (const char c : item) {
        if (c == '"') formula += '"';
        formula += c;
      }
    }
    if (core::text::utf16_length(formula) > MAX_LIST_TEXT)
      throw XlsxError(XlsxError::Kind::InvalidValue, file, "a drop-down list longer than 255 characters");
    formula = "\"" + formula + "\"";
  } else {
    std::string_view src = v.source;
    if (!src.empty() && src.front() == '=') src.remove_prefix(1);
    if (src.empty()) throw XlsxError(XlsxError::Kind::InvalidValue, file, "a drop-down list without items");
    formula = std::string(src);
  }
  std::size_t ranges = 0;
  for (std::size_t pos = 0; pos < v.range.size();) {
    const auto end = std::min(v.range.find(' ', pos), v.range.size());
    if (end > pos) {
      if (!parse_range(std::string_view(v.range).substr(pos, end - pos)))
        throw std::invalid_argument("not a cell range: " + v.range);
      ++ranges;
    }
    pos = end + 1;
  }
  if (ranges == 0) throw std::invalid_argument("a validation needs a cell range");
  impl_->load(*this);
  Impl& im = *impl_;
  im.sheet_data(*this);
  const Names& n = im.names;
  auto box = detail::ensure_child(im.root, n, "dataValidations", detail::worksheet_order());
  auto dv = box.append_child(n.q("dataValidation").c_str());
  dv.append_attribute("type") = "list";
  if (v.allow_blank) dv.append_attribute("allowBlank") = "1";
  dv.append_attribute("showErrorMessage") = v.show_error ? "1" : "0";  // explicit: readers differ on the default
  dv.append_attribute("sqref") = v.range.c_str();
  dv.append_child(n.q("formula1").c_str()).text().set(formula.c_str());
  std::size_t count = 0;
  for (auto c = box.first_child(); c; c = c.next_sibling())
    if (n.is(c, "dataValidation")) ++count;
  detail::set_attr(box, "count", std::to_string(count));
  im.changed(*this);
}

}  // namespace core::xlsx
