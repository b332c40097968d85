#include "core/school/input_hash.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/digest.hpp"
#include "core/base/json_text.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/models.hpp"

namespace core::input_hash {

namespace {

using excel_schema::ColumnSpec;

// ---- a text written through a pointer ------------------------------------------------------------

// A growing text: a writer asks for room for the most it may write, writes through the pointer
// it gets, and says where it ended.
class Text {
 public:
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }
  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    std::unique_ptr<char[]> more(new char[capacity]);
    if (size_) std::memcpy(more.get(), data_.get(), size_);
    data_ = std::move(more);
    capacity_ = capacity;
  }
  char* room(std::size_t n) {
    if (capacity_ - size_ < n) reserve(std::max(size_ + n, capacity_ * 2 + 256));
    return data_.get() + size_;
  }
  void end_at(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void append(std::string_view s) {
    std::memcpy(room(s.size()), s.data(), s.size());
    size_ += s.size();
  }
  // A literal: its size is known where it is written.
  template <std::size_t N>
  void put(const char (&s)[N]) {
    std::memcpy(room(N - 1), s, N - 1);
    size_ += N - 1;
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

// The most bytes a text becomes in JSON: quotes around it, six bytes for each character at most.
constexpr std::size_t quoted_size(std::string_view s) { return s.size() * 6 + 2; }

// Writes the text in JSON quotes, escaped as json_text::append_string does it.
char* put_quoted(char* p, std::string_view s) {
  static constexpr char HEX[] = "0123456789abcdef";
  *p++ = '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\') {
      *p++ = ch;
      continue;
    }
    *p++ = '\\';
    switch (c) {
      case '"': *p++ = '"'; break;
      case '\\': *p++ = '\\'; break;
      case '\n': *p++ = 'n'; break;
      case '\r': *p++ = 'r'; break;
      case '\t': *p++ = 't'; break;
      case '\b': *p++ = 'b'; break;
      case '\f': *p++ = 'f'; break;
      default:
        std::memcpy(p, "u00", 3);
        p[3] = HEX[c >> 4];
        p[4] = HEX[c & 0x0f];
        p += 5;
    }
  }
  *p++ = '"';
  return p;
}

void put_quoted(Text& out, std::string_view s) { out.end_at(put_quoted(out.room(quoted_size(s)), s)); }

// ---- one field's value as canonical JSON text ---------------------------------------------------
// A field is written in its neutral form (see excel_io::entity_value) without making that form: an
// empty text is null, an empty identifier list is null, an enumeration member is its value text,
// a level list is a list of value texts.

void put_text(Text& out, std::string_view text) {
  if (text.empty()) out.put("null");
  else put_quoted(out, text);
}

template <class List, class TextOf>
void put_list(Text& out, const List& list, bool id_list, TextOf text_of) {
  if (list.empty() && id_list) {
    out.put("null");
    return;
  }
  out.put("[");
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out.put(", ");
    put_quoted(out, text_of(list[i]));
  }
  out.put("]");
}

template <class M>
void put_value(Text& out, const M& v, bool id_list) {
  if constexpr (detail::is_optional<M>::value) {
    if (!v) out.put("null");
    else put_value(out, *v, id_list);
  } else if constexpr (TextEnum<M>) {
    put_text(out, to_text(v));
  } else if constexpr (std::is_same_v<M, std::vector<Level>>) {
    put_list(out, v, id_list, [](Level level) { return to_text(level); });
  } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
    put_list(out, v, id_list, [](const std::string& text) -> std::string_view { return text; });
  } else if constexpr (std::is_same_v<M, std::string>) {
    put_text(out, v);
  } else if constexpr (std::is_same_v<M, bool>) {
    if (v) out.put("true");
    else out.put("false");
  } else if constexpr (std::is_same_v<M, std::int64_t>) {
    constexpr std::size_t DIGITS = 20;  // "-9223372036854775808"
    char* p = out.room(DIGITS);
    out.end_at(std::to_chars(p, p + DIGITS, v).ptr);
  } else if constexpr (std::is_same_v<M, double>) {
    std::string number;
    json_text::append_float(number, v);
    out.append(number);
  } else {
    static_assert(std::is_same_v<M, Date>);
    put_quoted(out, v.iso());
  }
}

// ---- the columns of a table, resolved to the record's fields once -------------------------------

template <class R>
using PutField = void (*)(Text& out, const R& record, bool id_list);

template <class R, std::size_t I>
void put_field(Text& out, const R& record, bool id_list) {
  const auto& def = std::get<I>(RecordInfo<R>::fields);
  using M = std::remove_cvref_t<decltype(record.*(def.member))>;
  if constexpr (detail::convertible_field<M>())
    put_value(out, record.*(def.member), id_list);
  else
    detail::bad_field_value(RecordInfo<R>::name, def.name, "field has no neutral form");
}

template <class R>
struct Field {
  PutField<R> put;
  bool id_list;
};

template <class R>
std::vector<Field<R>> fields_of(const std::vector<ColumnSpec>& columns) {
  constexpr std::size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(RecordInfo<R>::fields)>>;
  static constexpr auto table = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<std::pair<std::string_view, PutField<R>>, N>{
        std::pair<std::string_view, PutField<R>>{std::get<I>(RecordInfo<R>::fields).name, &put_field<R, I>}...};
  }(std::make_index_sequence<N>{});
  std::vector<Field<R>> out;
  out.reserve(columns.size());
  for (const ColumnSpec& column : columns) {
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto& f) { return f.first == column.attribute(); });
    if (it == table.end())
      throw std::logic_error(std::string(RecordInfo<R>::name) + " has no field " + std::string(column.attribute()));
    out.push_back({it->second, column.type == excel_schema::ColumnType::ID_LIST});
  }
  return out;
}

// ---- where the text goes ------------------------------------------------------------------------

struct TextSink {
  std::string& out;
  void put(std::string_view piece) { out.append(piece); }
};

// Feeds the digest in large pieces, whatever the size of the pieces it is given.
class DigestSink {
 public:
  void put(std::string_view piece) {
    if (piece.size() > BUFFER - used_) {
      flush();
      if (piece.size() >= BUFFER) {
        sha_.update(piece);
        return;
      }
    }
    std::memcpy(buffer_.data() + used_, piece.data(), piece.size());
    used_ += piece.size();
  }
  std::string hash() {
    flush();
    return std::string(HASH_PREFIX) + sha_.hex();
  }

 private:
  static constexpr std::size_t BUFFER = 16 * 1024;
  void flush() {
    sha_.update({buffer_.data(), used_});
    used_ = 0;
  }
  digest::Sha256 sha_;
  std::array<char, BUFFER> buffer_;
  std::size_t used_ = 0;
};

// ---- a table's rows in the order of their texts -------------------------------------------------
// The rows are not kept as texts, which would cost far more memory than the rest of the work: only
// what decides a row's place is kept, the eight bytes that follow the beginning all rows share (as
// a big-endian number, zero past the text's end), and only as much of a row is written as gives
// them. Rows whose keys are equal are written out together and put in order by their whole texts.
// The rows are then written once more, in order, for the sink.

// One row: its key, in two halves so that a row takes twelve bytes, and its record.
struct Row {
  std::uint32_t high, low;
  std::uint32_t index;

  std::uint64_t key() const { return std::uint64_t{high} << 32 | low; }
  void set_key(std::uint64_t key) {
    high = static_cast<std::uint32_t>(key >> 32);
    low = static_cast<std::uint32_t>(key);
  }
};

// The big-endian number of the eight bytes of the text from `at` on, zero past its end.
std::uint64_t key_at(std::string_view text, std::size_t at) {
  std::uint64_t key = 0;
  for (std::size_t i = at; i < at + 8; ++i) key = key << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  return key;
}

struct Scratch {
  Text line, first, group;
  std::vector<Row> rows;
  std::vector<std::size_t> starts;
  std::vector<std::pair<std::string_view, std::uint32_t>> members;
};

// Writes the row's text, or, given `enough`, at least that many bytes of its beginning.
template <class R>
void write_row(Text& out, const R& record, const std::vector<Field<R>>& fields,
               std::size_t enough = std::numeric_limits<std::size_t>::max()) {
  const std::size_t start = out.size();
  out.put("[");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out.put(", ");
    fields[i].put(out, record, fields[i].id_list);
    if (out.size() - start >= enough) return;
  }
  out.put("]");
}

// Asks for the record of a row a few rows on while this one is written: records lie apart.
template <class R, class IndexOf>
void fetch_ahead(const std::vector<Ref<R>>& records, std::size_t count, std::size_t r, IndexOf index_of) {
  constexpr std::size_t AHEAD = 8;
  if (r + AHEAD < count) __builtin_prefetch(records[index_of(r + AHEAD)].get());
}

template <class R>
void sort_rows(const std::vector<Ref<R>>& records, const std::vector<Field<R>>& fields, Scratch& s) {
  if (records.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("input hash: too many rows");
  std::vector<Row>& rows = s.rows;
  rows.clear();
  rows.reserve(records.size());
  s.first.clear();
  write_row(s.first, *records[0], fields);
  const std::string_view first(s.first.data(), s.first.size());
  // `common` bytes begin every row so far; the keys of the rows so far are taken from there.
  std::size_t common = first.size();
  for (std::size_t r = 0; r < records.size(); ++r) {
    fetch_ahead(records, records.size(), r, [](std::size_t i) { return i; });
    std::string_view text = first;
    if (r) {
      s.line.clear();
      write_row(s.line, *records[r], fields, common + 8);
      text = {s.line.data(), s.line.size()};
      const std::size_t shared = static_cast<std::size_t>(
          std::mismatch(first.begin(), first.begin() + std::min(common, text.size()), text.begin()).first -
          first.begin());
      if (shared < common) {
        // The earlier rows begin as the first does up to `common`: their keys now start earlier.
        const std::size_t shift = common - shared;
        const std::uint64_t head = key_at(first, shared);
        for (Row& row : rows)
          row.set_key(shift >= 8 ? head : (head >> (64 - 8 * shift) << (64 - 8 * shift)) | row.key() >> (8 * shift));
        common = shared;
      }
    }
    Row row{0, 0, static_cast<std::uint32_t>(r)};
    row.set_key(key_at(text, common));
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key() < b.key(); });
  // Rows of equal keys, in the order of their whole texts (byte order of UTF-8 is code point order).
  for (std::size_t begin = 0, end; begin < rows.size(); begin = end) {
    for (end = begin + 1; end < rows.size() && rows[end].key() == rows[begin].key();) ++end;
    if (end - begin < 2) continue;
    s.group.clear();
    s.starts.clear();
    for (std::size_t i = begin; i < end; ++i) {
      s.starts.push_back(s.group.size());
      write_row(s.group, *records[rows[i].index], fields);
    }
    s.starts.push_back(s.group.size());
    s.members.clear();
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t from = s.starts[i - begin], to = s.starts[i - begin + 1];
      s.members.emplace_back(std::string_view(s.group.data() + from, to - from), rows[i].index);
    }
    std::sort(s.members.begin(), s.members.end());
    for (std::size_t i = begin; i < end; ++i) rows[i].index = s.members[i - begin].second;
  }
}

template <class R, class Sink>
void put_rows(const std::vector<Ref<R>>& records, const std::vector<ColumnSpec>& columns, Scratch& scratch,
              Sink& sink) {
  sink.put("[");
  if (!records.empty()) {
    const std::vector<Field<R>> fields = fields_of<R>(columns);
    sort_rows(records, fields, scratch);
    const std::vector<Row>& rows = scratch.rows;
    Text& line = scratch.line;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      fetch_ahead(records, rows.size(), i, [&rows](std::size_t r) { return rows[r].index; });
      line.clear();
      if (i) line.put(", ");
      write_row(line, *records[rows[i].index], fields);
      sink.put({line.data(), line.size()});
    }
  }
  sink.put("]");
}

// ---- the whole text -----------------------------------------------------------------------------

using ColumnsOf = std::vector<ColumnSpec> (*)(std::string_view sheet);
using ConfigText = std::string (*)(const SchoolConfig& config);

// The members of the canonical object, in the order of their keys.
const std::array<std::string_view, excel_schema::TABLE_SHEETS.size() + 1>& member_keys() {
  static const auto keys = [] {
    std::array<std::string_view, excel_schema::TABLE_SHEETS.size() + 1> out{};
    out[0] = "config";
    std::copy(excel_schema::TABLE_SHEETS.begin(), excel_schema::TABLE_SHEETS.end(), out.begin() + 1);
    std::sort(out.begin(), out.end());
    return out;
  }();
  return keys;
}

// The canonical text of {"config": ..., sheet: [row, ...], ...}, given to the sink piece by piece:
// the same text, without building the whole document or holding more than one sheet's rows.
template <class Sink>
void hash_text(const SchoolData& data, ConfigText config_text, ColumnsOf columns_of, Sink& sink) {
  Scratch scratch;
  std::string head;
  sink.put("{");
  bool first = true;
  for (const std::string_view sheet : member_keys()) {
    head.clear();
    if (!first) head += ", ";
    first = false;
    json_text::append_string(head, sheet);
    head += ": ";
    sink.put(head);
    if (sheet == "config") {
      sink.put(config_text(data.config));
      continue;
    }
    const std::vector<ColumnSpec> columns = columns_of(sheet);
    with_table(data, sheet, [&](const auto& records) { put_rows(records, columns, scratch, sink); });
  }
  sink.put("}");
}

std::string whole_text(const SchoolData& data, ConfigText config_text, ColumnsOf columns_of) {
  std::string out;
  TextSink sink{out};
  hash_text(data, config_text, columns_of, sink);
  return out;
}

std::string digest(const SchoolData& data, ConfigText config_text, ColumnsOf columns_of) {
  DigestSink sink;
  hash_text(data, config_text, columns_of, sink);
  return sink.hash();
}

void put_school_days(std::string& out, const SchoolConfig& config) {
  out += '[';
  for (std::size_t i = 0; i < config.school_days.size(); ++i) {
    if (i) out += ", ";
    json_text::append_string(out, config.school_days[i]);
  }
  out += ']';
}

}  // namespace

namespace {

// {"school_days": [...]}
std::string current_config(const SchoolConfig& config) {
  std::string out = "{\"school_days\": ";
  put_school_days(out, config);
  out += '}';
  return out;
}

std::vector<ColumnSpec> current_columns(std::string_view sheet) {
  const auto& spec = excel_schema::sheet(sheet);
  std::vector<ColumnSpec> out;
  for (const auto& hc : excel_schema::HASH_COLUMNS)
    if (hc.sheet == sheet)
      for (const auto key : hc.columns) out.push_back(spec.column(key));
  return out;
}

// The identity texts as they stand (an empty one stays "", not null) and the school days, members
// in the order of their keys.
std::string legacy_config(const SchoolConfig& c) {
  std::string out = "{\"city\": ";
  json_text::append_string(out, c.city);
  out += ", \"logo_path\": ";
  json_text::append_string(out, c.logo_path.value_or(""));
  out += ", \"principal\": ";
  json_text::append_string(out, c.principal);
  out += ", \"school_days\": ";
  put_school_days(out, c);
  out += ", \"school_name\": ";
  json_text::append_string(out, c.school_name);
  out += ", \"school_year\": ";
  json_text::append_string(out, c.school_year);
  out += '}';
  return out;
}

std::vector<ColumnSpec> legacy_columns(std::string_view sheet) {
  std::vector<ColumnSpec> out;
  for (const auto& column : excel_schema::sheet(sheet).columns) {
    bool excluded = false;
    for (const auto& ex : excel_schema::LEGACY_HASH_EXCLUDED)
      if (ex.sheet == sheet)
        excluded = excluded || std::find(ex.columns.begin(), ex.columns.end(), column.key) != ex.columns.end();
    if (!excluded) out.push_back(column);
  }
  return out;
}

}  // namespace

std::string input_hash_text(const SchoolData& data) { return whole_text(data, current_config, current_columns); }
std::string legacy_input_hash_text(const SchoolData& data) {
  return whole_text(data, legacy_config, legacy_columns);
}

std::string compute_input_hash(const SchoolData& data) { return digest(data, current_config, current_columns); }
std::string legacy_input_hash(const SchoolData& data) { return digest(data, legacy_config, legacy_columns); }

}  // namespace core::input_hash
