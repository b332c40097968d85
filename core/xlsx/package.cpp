#include "core/xlsx/package.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include <libdeflate.h>
#include <zip.h>

#include "core/base/text.hpp"
#include "core/xlsx/errors.hpp"
#include "core/xlsx/xml_util.hpp"

namespace core::xlsx {

namespace {

constexpr std::string_view CONTENT_TYPES = "[Content_Types].xml";
constexpr std::string_view NS_CONTENT_TYPES = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view NS_PACKAGE_RELS = "http://schemas.openxmlformats.org/package/2006/relationships";
// What a part serialised from its XML tree begins with.
constexpr char XML_DECLARATION[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The deflate level of the parts a save writes anew (untouched parts keep their bytes). A large
// sheet is most of a save's work: on a 10 MB class plan, libdeflate's level 1 takes about half the
// time of zlib's level 2 for a part some 7 % larger; its level 2 takes half as long again as level
// 1 for a part 2 % larger than zlib's, and its level 3 is as slow as zlib's level 2.
constexpr int SAVE_LEVEL = 1;
// Compressed parts whose declared size is at most this are inflated whole, at once, into a buffer
// of exactly that size; larger ones are inflated piece by piece, so that what inspects them (a
// sheet's cell count) can refuse them before their text takes its memory.
constexpr zip_uint64_t WHOLE_INFLATE_LIMIT = 32ull << 20;
constexpr unsigned XML_PARSE = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype |
                               pugi::parse_declaration;

// Each byte with ASCII letters in lower case.
constexpr std::array<char, 256> LOWER = [] {
  std::array<char, 256> table{};
  for (unsigned c = 0; c < 256; ++c)
    table[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  return table;
}();

char fold_ascii(char c) { return LOWER[static_cast<unsigned char>(c)]; }

// `s` with ASCII letters in lower case, into `out`.
void lower_into(std::string_view s, std::string& out) {
  out.assign(s);
  std::transform(out.begin(), out.end(), out.begin(), fold_ascii);
}

std::string lower(std::string_view s) {
  std::string out;
  lower_into(s, out);
  return out;
}

// Whether two names are equal ignoring the case of ASCII letters (as lower() makes them).
bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold_ascii(x) == fold_ascii(y); });
}

// Whether a PartName ("/xl/workbook.xml") names the part `name` ("xl/workbook.xml"), ignoring case.
bool names_part(std::string_view part_name, std::string_view name) {
  return !part_name.empty() && part_name.front() == '/' && same_ignoring_case(part_name.substr(1), name);
}

std::string strip_slash(std::string_view s) {
  while (!s.empty() && s.front() == '/') s.remove_prefix(1);
  return std::string(s);
}

// The extension of a part name as written ("xml", "rels"); empty when it has none.
std::string_view extension_of(std::string_view name) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return name.substr(dot + 1);
}

// The DOS time stamp 1980-01-01 00:00 that new and rewritten entries carry, so that saving the
// same workbook twice gives the same bytes. Worked out once: the C library reads the time zone
// on every conversion, and saves on several threads would each do so.
std::time_t fixed_mtime() {
  static const std::time_t value = [] {
    std::tm tm{};
    tm.tm_year = 80;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  }();
  return value;
}

// A part compressed before it is handed to the archive, with its CRC-32 and sizes: libzip copies
// such data as it stands instead of compressing the part itself.
struct Deflated {
  std::unique_ptr<char[]> data;
  std::size_t comp_size = 0;
  std::size_t size = 0;
  std::uint32_t crc = 0;
  std::size_t position = 0;
  zip_error_t error;
};

zip_int64_t deflated_source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* d = static_cast<Deflated*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      d->position = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), d->comp_size - d->position);
      std::memcpy(data, d->data.get() + d->position, n);
      d->position += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) {
        zip_error_set(&d->error, ZIP_ER_INVAL, 0);
        return -1;
      }
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = d->size;
      st->comp_size = d->comp_size;
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = d->crc;
      st->encryption_method = ZIP_EM_NONE;
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&d->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&d->error);
      delete d;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&d->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

using Compressor = std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>;

// Compresses `text` into a new archive source; null when libzip refuses it.
zip_source_t* deflated(zip_t* archive, libdeflate_compressor* compressor, std::string_view text) {
  auto d = std::make_unique<Deflated>();
  zip_error_init(&d->error);
  const std::size_t bound = libdeflate_deflate_compress_bound(compressor, text.size());
  d->data.reset(new char[bound]);  // left uninitialised: only what is written is touched
  d->comp_size = libdeflate_deflate_compress(compressor, text.data(), text.size(), d->data.get(), bound);
  if (d->comp_size == 0) throw std::logic_error("deflate bound too small");
  d->size = text.size();
  d->crc = libdeflate_crc32(0, text.data(), text.size());
  zip_source_t* s = zip_source_function(archive, deflated_source, d.get());
  if (s) d.release();  // the source frees it
  else zip_error_fini(&d->error);
  return s;
}

}  // namespace

bool rel_type::matches(std::string_view type, std::string_view known) {
  if (type == known) return true;
  // Strict files use another base URI with the same last segment.
  const auto slash = known.rfind('/');
  const auto tail = known.substr(slash);
  return type.size() > tail.size() && type.substr(type.size() - tail.size()) == tail &&
         type.substr(0, 24) == "http://purl.oclc.org/oox";
}

struct Package::Part {
  std::string name;                      // entry name
  std::optional<zip_uint64_t> index;     // in the original archive
  zip_uint64_t size = 0;                 // declared uncompressed size
  zip_uint16_t method = ZIP_CM_DEFLATE;
  std::time_t mtime = 0;
  // The parsed XML, shared with copies of the package until one of them changes it.
  Shared<Parsed> parsed;
  std::optional<std::string> text;       // the part's text, replaced as a whole
  // The most of the entry's text any reading inflated so far, copies' readings before the copy
  // included: what it already counts against the file's allowance of all parts.
  std::uint64_t inflated = 0;
  bool dirty = false;
  bool removed = false;
};

Package::~Package() {
  if (archive_) zip_discard(archive_);
  else if (source_) zip_source_free(static_cast<zip_source_t*>(source_));
}

void Package::fail(int kind, const std::string& detail) const {
  throw XlsxError(static_cast<XlsxError::Kind>(kind), file_name_, detail);
}

std::unique_ptr<Package> Package::create(std::string file_name) {
  std::unique_ptr<Package> p(new Package());
  p->file_name_ = std::move(file_name);
  return p;
}

std::unique_ptr<Package> Package::open(std::string bytes, std::string file_name, const Limits& limits) {
  std::unique_ptr<Package> p(new Package());
  p->file_name_ = std::move(file_name);
  p->limits_ = limits;
  p->bytes_ = std::make_shared<const std::string>(std::move(bytes));
  const auto K = [](XlsxError::Kind k) { return static_cast<int>(k); };
  if (p->bytes_->size() > limits.max_file_size) p->fail(K(XlsxError::Kind::TooLarge), "the file is too large");

  zip_error_t err;
  zip_error_init(&err);
  auto* src = zip_source_buffer_create(p->bytes_->data(), p->bytes_->size(), 0, &err);
  if (!src) {
    zip_error_fini(&err);
    p->fail(K(XlsxError::Kind::Damaged), "cannot read the file");
  }
  p->source_ = src;
  p->archive_ = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!p->archive_) {
    const int code = zip_error_code_zip(&err);
    const std::string msg = zip_error_strerror(&err);
    zip_error_fini(&err);
    if (code == ZIP_ER_NOZIP) p->fail(K(XlsxError::Kind::NotAWorkbook), "not a zip archive");
    p->fail(K(XlsxError::Kind::Damaged), "broken zip archive: " + msg);
  }
  zip_error_fini(&err);

  const zip_int64_t count = zip_get_num_entries(p->archive_, 0);
  if (count < 0) p->fail(K(XlsxError::Kind::Damaged), "broken zip archive");
  if (static_cast<std::uint64_t>(count) > limits.max_entries)
    p->fail(K(XlsxError::Kind::TooLarge), "too many entries in the archive");
  std::uint64_t declared_total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(p->archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 || !st.name)
      p->fail(K(XlsxError::Kind::Damaged), "unreadable zip entry");
    auto part = std::make_unique<Part>();
    part->name = st.name;
    part->index = static_cast<zip_uint64_t>(i);
    part->size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    part->method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : ZIP_CM_DEFLATE;
    part->mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : fixed_mtime();
    if (part->size > limits.max_part_size)
      p->fail(K(XlsxError::Kind::TooLarge), "part " + part->name + " is too large");
    const zip_uint64_t comp = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    if (part->size > limits.ratio_threshold &&
        (comp == 0 || static_cast<double>(part->size) / static_cast<double>(comp) > limits.max_ratio))
      p->fail(K(XlsxError::Kind::TooLarge), "part " + part->name + " is compressed suspiciously well");
    declared_total += part->size;
    if (declared_total > limits.max_total_size)
      p->fail(K(XlsxError::Kind::TooLarge), "the workbook's parts are too large in total");
    const std::string key = lower(part->name);
    if (p->by_lower_name_->count(key)) p->fail(K(XlsxError::Kind::Damaged), "duplicate entry " + part->name);
    (*p->by_lower_name_)[key] = p->parts_.size();
    p->parts_.push_back(std::move(part));
  }
  if (!p->has_part(CONTENT_TYPES)) p->fail(K(XlsxError::Kind::NotAWorkbook), "no [Content_Types].xml");
  return p;
}

std::unique_ptr<Package> Package::copy() const {
  std::unique_ptr<Package> p(new Package());
  p->file_name_ = file_name_;
  p->limits_ = limits_;
  p->total_read_ = total_read_;
  p->by_lower_name_ = by_lower_name_;
  // The file's bytes never change: the copy shares them, and opens its own archive over them when
  // it first needs an entry.
  p->bytes_ = bytes_;
  p->parts_.reserve(parts_.size());
  for (const auto& part : parts_) {
    auto twin = std::make_unique<Part>();
    twin->name = part->name;
    twin->index = part->index;
    twin->size = part->size;
    twin->method = part->method;
    twin->mtime = part->mtime;
    twin->text = part->text;
    twin->inflated = part->inflated;
    twin->dirty = part->dirty;
    twin->removed = part->removed;
    twin->parsed = part->parsed;
    p->parts_.push_back(std::move(twin));
  }
  return p;
}

Package::NameIndex& Package::names_to_change() {
  if (by_lower_name_.shared()) by_lower_name_ = Shared<NameIndex>::make(*by_lower_name_);
  return *by_lower_name_;
}

zip* Package::archive() {
  if (archive_ || !bytes_) return archive_;
  zip_error_t err;
  zip_error_init(&err);
  if (!source_) source_ = zip_source_buffer_create(bytes_->data(), bytes_->size(), 0, &err);
  if (source_) archive_ = zip_open_from_source(static_cast<zip_source_t*>(source_), ZIP_RDONLY, &err);
  zip_error_fini(&err);
  if (!archive_) fail(static_cast<int>(XlsxError::Kind::Damaged), "cannot read the file again");
  return archive_;
}

Package::Part* Package::find(std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  std::size_t slot = parts_.size();
  // Names of one folder differ at their ends: compared from there.
  const auto same_name = [&](const std::string& known) {
    if (known.size() != name.size() || known.empty()) return false;
    for (std::size_t i = name.size(); i-- > 0;)
      if (known[i] != name[i]) return false;
    return true;
  };
  for (const Found& f : found_)
    if (same_name(f.name)) {
      slot = f.slot;
      break;
    }
  if (slot == parts_.size()) {
    lower_into(name, key_);
    const auto it = by_lower_name_->find(key_);
    if (it == by_lower_name_->end()) return nullptr;
    slot = it->second;
    Found& f = found_[next_found_++ % found_.size()];
    f.name.assign(name);
    f.slot = slot;
  }
  Part* p = parts_[slot].get();
  return p->removed ? nullptr : p;
}

const Package::Part* Package::find(std::string_view name) const {
  return const_cast<Package*>(this)->find(name);
}

Package::Part& Package::require(std::string_view name) {
  Part* p = find(name);
  if (!p) fail(static_cast<int>(XlsxError::Kind::Damaged), "missing part " + std::string(name));
  return *p;
}

bool Package::has_part(std::string_view name) const { return find(name) != nullptr; }

std::vector<std::string> Package::part_names() const {
  std::vector<std::string> out;
  for (const auto& p : parts_)
    if (!p->removed) out.push_back(p->name);
  return out;
}

std::string Package::read(std::string_view name) { return read(name, {}); }

namespace {

// Whether the bytes of an XML part are meant as UTF-8: no byte-order mark or NUL byte of UTF-16 or
// UTF-32, and no declaration of another encoding.
bool meant_as_utf8(std::string_view bytes) {
  if (bytes.size() >= 2 && (static_cast<unsigned char>(bytes[0]) >= 0xFE || bytes[0] == '\0' || bytes[1] == '\0'))
    return false;
  if (bytes.substr(0, 5) != "<?xml") return true;
  const std::string_view head = bytes.substr(0, bytes.find("?>"));
  const std::size_t at = head.find("encoding");
  if (at == std::string_view::npos) return true;
  const std::size_t quote = head.find_first_of("\"'", at);
  if (quote == std::string_view::npos) return true;
  const std::string name = lower(head.substr(quote + 1, 5));
  return name == "utf-8" || name == "utf8\"" || name == "utf8'";
}

// The code point of a numeric character reference at `at` ("&#55357;", "&#xD83D;"), with the
// offset just past it; none when no such reference starts there.
std::optional<std::pair<std::uint32_t, std::size_t>> reference_at(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) != "&#") return std::nullopt;
  std::size_t i = at + 2;
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  const std::size_t digits = i;
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] != ';'; ++i) {
    const char c = text[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0 || i - digits >= 8) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
  }
  if (i == digits || i >= text.size()) return std::nullopt;
  return std::pair{value, i + 1};
}

// Character references to UTF-16 surrogates, which some writers make of a character beyond the
// first plane, stand for no character: the XML parser would keep each as three bytes that are no
// UTF-8 (and write them so). A high and a low one in a row become the character they stand for,
// any other one U+FFFD. Whether any was found, and whether one was replaced.
std::pair<bool, bool> decode_surrogate_references(std::string& bytes) {
  static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
  const auto surrogate = [](std::uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; };
  std::size_t at = bytes.find("&#");
  bool found = false, replaced = false;
  std::string out;
  std::size_t copied = 0;
  for (; at != std::string::npos; at = bytes.find("&#", at)) {
    const auto first = reference_at(bytes, at);
    if (!first || !surrogate(first->first)) {
      at += 2;
      continue;
    }
    if (!found) out.reserve(bytes.size());
    found = true;
    out.append(bytes, copied, at - copied);
    std::size_t end = first->second;
    const auto second = first->first <= 0xDBFF ? reference_at(bytes, end) : std::nullopt;
    if (second && second->first >= 0xDC00 && second->first <= 0xDFFF) {
      out += text::encode(static_cast<char32_t>(0x10000 + ((first->first - 0xD800) << 10) + (second->first - 0xDC00)));
      end = second->second;
    } else {
      out += REPLACEMENT;
      replaced = true;
    }
    copied = at = end;
  }
  if (!found) return {false, false};
  out.append(bytes, copied, std::string::npos);
  bytes = std::move(out);
  return {true, replaced};
}

}  // namespace

std::string Package::read(std::string_view name, const std::function<bool(std::string_view)>& inspect) {
  std::string bytes = read_raw(name, inspect);
  const std::string_view type = extension_of(name);
  if (bytes.empty() || (!same_ignoring_case(type, "xml") && !same_ignoring_case(type, "rels")) || !meant_as_utf8(bytes))
    return bytes;
  bool replaced = false;
  if (!text::is_valid_utf8(bytes)) {
    // Written back as read, malformed text would make a file other programs refuse.
    bytes = text::encode(text::decode(bytes));
    replaced = true;
  }
  const auto [references, lone] = decode_surrogate_references(bytes);
  if (!replaced && !references) return bytes;
  Part& part = require(name);
  part.parsed.reset();
  part.text = bytes;
  // A pair read as its character is the text the file holds: the part changes only with an edit.
  if (replaced || lone) {
    part.dirty = true;
    text_replaced_ = true;
  }
  return bytes;
}

std::string Package::read_raw(std::string_view name, const std::function<bool(std::string_view)>& inspect) {
  Part& part = require(name);
  if (part.parsed) {
    std::string text = detail::serialize(part.parsed->doc);
    if (inspect && !inspect(text)) return {};
    return text;
  }
  if (part.text) {
    if (inspect && !inspect(*part.text)) return {};
    return *part.text;
  }
  if (!part.index) return {};
  const auto Kd = static_cast<int>(XlsxError::Kind::Damaged);
  if (part.method != ZIP_CM_STORE && part.method != ZIP_CM_DEFLATE)
    fail(static_cast<int>(XlsxError::Kind::Unsupported), "part " + part.name + " uses an unsupported compression");
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive(), *part.index, 0, &st) != 0) fail(Kd, "unreadable zip entry " + part.name);
  const bool plain = !(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE;
  if (part.method == ZIP_CM_DEFLATE && plain && part.size <= WHOLE_INFLATE_LIMIT)
    return inflate_whole(part, st, inspect);
  zip_file_t* f = zip_fopen_index(archive_, *part.index, 0);
  if (!f) {
    const int code = zip_error_code_zip(zip_get_error(archive_));
    if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP)
      fail(static_cast<int>(XlsxError::Kind::Unsupported), "part " + part.name + " is encrypted");
    fail(Kd, "cannot open part " + part.name + ": " + zip_strerror(archive_));
  }
  struct Closer {
    zip_file_t* f;
    ~Closer() { zip_fclose(f); }
  } closer{f};
  // Room for the declared size is only reserved: memory is taken as the text arrives.
  std::string out;
  out.reserve(static_cast<std::size_t>(std::min<zip_uint64_t>(part.size, limits_.max_part_size)) + 1);
  detail::prefer_large_pages(out.data(), out.capacity());
  bool keep = true;
  std::uint64_t size = 0;
  char buf[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(f, buf, sizeof buf);
    if (n < 0) fail(Kd, "cannot read part " + part.name + ": " + zip_file_strerror(f));
    if (n == 0) break;
    size += static_cast<std::uint64_t>(n);
    // Reading an entry again spends nothing more of the allowance: it bounds one reading of the
    // file, whichever copy of the package reads which part how often.
    if (size > part.inflated) {
      total_read_ += size - part.inflated;
      part.inflated = size;
    }
    // The declared sizes were checked on opening; data beyond them means the header lies.
    if (size > part.size || size > limits_.max_part_size)
      fail(static_cast<int>(XlsxError::Kind::TooLarge), "part " + part.name + " is larger than declared");
    if (total_read_ > limits_.max_total_size)
      fail(static_cast<int>(XlsxError::Kind::TooLarge), "the workbook's parts are too large in total");
    const std::string_view piece(buf, static_cast<std::size_t>(n));
    if (keep && inspect && !inspect(piece)) {
      keep = false;
      std::string().swap(out);
    }
    else if (!keep) inspect(piece);
    if (keep) out.append(piece);
  }
  return out;
}

std::string Package::inflate_whole(Part& part, const zip_stat_t& st,
                                   const std::function<bool(std::string_view)>& inspect) {
  const auto Kd = static_cast<int>(XlsxError::Kind::Damaged);
  const zip_uint64_t comp_size = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  if (comp_size > bytes_->size()) fail(Kd, "part " + part.name + " lies beyond the end of the file");
  // The compressed bytes as they stand in the file.
  std::string packed(static_cast<std::size_t>(comp_size), '\0');
  {
    zip_file_t* f = zip_fopen_index(archive(), *part.index, ZIP_FL_COMPRESSED);
    if (!f) fail(Kd, "cannot open part " + part.name + ": " + zip_strerror(archive_));
    struct Closer {
      zip_file_t* f;
      ~Closer() { zip_fclose(f); }
    } closer{f};
    std::size_t got = 0;
    while (got < packed.size()) {
      const zip_int64_t n = zip_fread(f, packed.data() + got, packed.size() - got);
      if (n < 0) fail(Kd, "cannot read part " + part.name + ": " + zip_file_strerror(f));
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got != packed.size()) fail(Kd, "part " + part.name + " is cut short");
  }
  const std::uint64_t more = part.size > part.inflated ? part.size - part.inflated : 0;
  if (total_read_ + more > limits_.max_total_size)
    fail(static_cast<int>(XlsxError::Kind::TooLarge), "the workbook's parts are too large in total");
  // Exactly the declared size: a part that inflates to more or less than it declares is damaged.
  std::string out;
  out.reserve(static_cast<std::size_t>(part.size) + 1);
  detail::prefer_large_pages(out.data(), out.capacity());
  out.resize(static_cast<std::size_t>(part.size));
  // A decompressor keeps nothing between calls: each thread makes one and uses it again.
  thread_local const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (!inflater) throw std::bad_alloc();
  std::size_t used = 0;
  std::size_t made = 0;
  switch (libdeflate_deflate_decompress_ex(inflater.get(), packed.data(), packed.size(), out.data(), out.size(),
                                          &used, &made)) {
    case LIBDEFLATE_SUCCESS:
      if (made != out.size()) fail(Kd, "part " + part.name + " is smaller than declared");
      break;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      fail(Kd, "part " + part.name + " is larger than declared");
    default:
      fail(Kd, "cannot read part " + part.name + ": damaged compressed data");
  }
  if ((st.valid & ZIP_STAT_CRC) && libdeflate_crc32(0, out.data(), out.size()) != st.crc)
    fail(Kd, "cannot read part " + part.name + ": CRC error");
  total_read_ += more;
  part.inflated = std::max(part.inflated, part.size);
  std::string().swap(packed);
  if (inspect && !inspect(out)) return {};
  return out;
}

pugi::xml_document& Package::own(Part& part) {
  // Held alone, the tree changes here after the copies that shared it let go of it.
  if (part.parsed.shared()) {
    // The copied tree holds its own texts: no buffer to point into.
    auto fresh = Shared<Parsed>::make();
    fresh->doc.reset(part.parsed->doc);
    part.parsed = std::move(fresh);
  }
  return part.parsed->doc;
}

pugi::xml_document& Package::xml(std::string_view name) {
  Part& part = require(name);
  if (part.parsed) return own(part);
  return xml(name, read(name));
}

pugi::xml_node Package::root(std::string_view name) {
  Part& part = require(name);
  if (part.parsed) return part.parsed->doc.document_element();
  return xml(name, read(name)).document_element();
}

void Package::unshare(std::string_view name) {
  if (Part* p = find(name); p && p->parsed) own(*p);
}

bool Package::is_parsed(std::string_view name) const {
  const Part* p = find(name);
  return p && p->parsed;
}

void Package::release_xml(std::string_view name) {
  Part* p = find(name);
  if (!p || p->dirty || !p->index) return;
  p->parsed.reset();
}

pugi::xml_document& Package::xml(std::string_view name, std::string bytes) {
  Part& part = require(name);
  if (part.parsed) return own(part);
  part.text.reset();
  auto parsed = Shared<Parsed>::make();
  parsed->buffer = std::move(bytes);
  pugi::xml_document* const doc = &parsed->doc;
  const auto res = doc->load_buffer_inplace(parsed->buffer.data(), parsed->buffer.size(), XML_PARSE, pugi::encoding_auto);
  if (!res)
    fail(static_cast<int>(XlsxError::Kind::Damaged),
         "malformed XML in " + part.name + " at byte " + std::to_string(res.offset) + ": " + res.description());
  for (pugi::xml_node c = doc->first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_doctype)
      fail(static_cast<int>(XlsxError::Kind::Unsupported), "part " + part.name + " declares a document type");
    if (c.type() == pugi::node_declaration) {
      if (auto enc = c.attribute("encoding")) enc.set_value("UTF-8");  // saved as UTF-8 whatever it was
    }
  }
  if (!doc->document_element())
    fail(static_cast<int>(XlsxError::Kind::Damaged), "part " + part.name + " holds no XML element");
  part.parsed = std::move(parsed);
  return part.parsed->doc;
}

void Package::mark_dirty(std::string_view name) { require(name).dirty = true; }

void Package::put_text(std::string_view name, std::string text) {
  Part& part = require(name);
  part.parsed.reset();
  part.text = std::move(text);
  part.dirty = true;
}

bool Package::is_dirty(std::string_view name) const {
  const Part* p = find(name);
  return p && p->dirty;
}

pugi::xml_document& Package::put_xml(std::string_view name, std::string_view type, std::string_view xml_text) {
  const std::string clean = strip_slash(name);
  Part* part = find(clean);
  if (!part) {
    auto fresh = std::make_unique<Part>();
    fresh->name = clean;
    const std::string key = lower(clean);
    const auto it = by_lower_name_->find(key);
    if (it != by_lower_name_->end()) {  // a removed part of that name: replace its slot
      parts_[it->second] = std::move(fresh);
      part = parts_[it->second].get();
    } else {
      names_to_change()[key] = parts_.size();
      parts_.push_back(std::move(fresh));
      part = parts_.back().get();
    }
  }
  part->index.reset();
  part->text.reset();
  part->parsed = Shared<Parsed>::make();
  part->parsed->buffer = std::string(xml_text);
  const auto res = part->parsed->doc.load_buffer_inplace(part->parsed->buffer.data(), part->parsed->buffer.size(), XML_PARSE);
  if (!res) throw std::logic_error("invalid built-in XML for " + clean);
  part->dirty = true;
  part->removed = false;
  if (clean != CONTENT_TYPES && !type.empty()) {
    auto& ct = content_types();
    auto types = ct.document_element();
    pugi::xml_node found;
    for (auto o : types.children("Override"))
      if (names_part(o.attribute("PartName").value(), clean)) found = o;
    if (!found) {
      found = types.append_child("Override");
      found.append_attribute("PartName").set_value(("/" + clean).c_str());
      found.append_attribute("ContentType");
    }
    found.attribute("ContentType").set_value(std::string(type).c_str());
    mark_dirty(CONTENT_TYPES);
  }
  return part->parsed->doc;
}

void Package::remove_part(std::string_view name) {
  Part* part = find(name);
  if (!part) return;
  part->removed = true;
  part->parsed.reset();
  const std::string rels = rels_part_of(part->name);
  if (Part* r = find(rels)) r->removed = true;
  auto& ct = content_types();
  auto types = ct.document_element();
  for (pugi::xml_node o = types.first_child(); o;) {
    pugi::xml_node next = o.next_sibling();
    if (std::string_view(o.name()) == "Override" && names_part(o.attribute("PartName").value(), part->name))
      types.remove_child(o);
    o = next;
  }
  mark_dirty(CONTENT_TYPES);
}

pugi::xml_document& Package::content_types() {
  if (!has_part(CONTENT_TYPES)) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types xmlns=\"";
    text += NS_CONTENT_TYPES;
    text += "\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    return put_xml(CONTENT_TYPES, "", text);
  }
  return xml(CONTENT_TYPES);
}

std::string Package::content_type_of(std::string_view name) {
  auto types = has_part(CONTENT_TYPES) ? root(CONTENT_TYPES) : content_types().document_element();
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  for (auto o : types.children("Override"))
    if (names_part(o.attribute("PartName").value(), name)) return o.attribute("ContentType").value();
  const std::string_view ext = extension_of(name);
  for (auto d : types.children("Default"))
    if (same_ignoring_case(d.attribute("Extension").value(), ext)) return d.attribute("ContentType").value();
  return {};
}

std::vector<std::string> Package::parts_of_type(std::initializer_list<std::string_view> types) {
  std::vector<std::string> out;
  const auto wanted = [&](std::string_view type) { return std::find(types.begin(), types.end(), type) != types.end(); };
  auto content = has_part(CONTENT_TYPES) ? root(CONTENT_TYPES) : content_types().document_element();
  for (auto d : content.children("Default"))
    if (wanted(d.attribute("ContentType").value())) {
      for (const auto& name : part_names())
        if (wanted(content_type_of(name))) out.push_back(name);
      return out;
    }
  for (auto o : content.children("Override")) {
    if (!wanted(o.attribute("ContentType").value())) continue;
    const std::string_view part = o.attribute("PartName").value();
    if (part.empty() || part.front() != '/') continue;
    const Part* p = find(part.substr(1));
    if (p && std::find(out.begin(), out.end(), p->name) == out.end()) out.push_back(p->name);
  }
  return out;
}

std::string Package::rels_part_of(std::string_view part) {
  std::string out;
  rels_part_into(part, out);
  return out;
}

void Package::rels_part_into(std::string_view part, std::string& out) {
  while (!part.empty() && part.front() == '/') part.remove_prefix(1);
  out.clear();
  const auto slash = part.rfind('/');
  if (slash != std::string_view::npos) out.append(part.substr(0, slash)).append("/");
  out.append("_rels/").append(part.substr(slash == std::string_view::npos ? 0 : slash + 1)).append(".rels");
}

std::string Package::resolve_target(std::string_view source, std::string_view target) {
  std::vector<std::string_view> segments;
  std::string out;
  resolve_into(source, target, segments, out);
  return out;
}

void Package::resolve_into(std::string_view source, std::string_view target, std::vector<std::string_view>& segments,
                           std::string& out) {
  segments.clear();
  std::string_view rest = target;
  if (!target.empty() && target.front() == '/') {
    rest.remove_prefix(1);
  } else {
    std::string_view src = source;
    while (!src.empty() && src.front() == '/') src.remove_prefix(1);
    const auto slash = src.rfind('/');
    std::string_view dir = slash == std::string_view::npos ? std::string_view() : src.substr(0, slash);
    while (!dir.empty()) {
      const auto s = dir.find('/');
      segments.emplace_back(dir.substr(0, s));
      if (s == std::string_view::npos) break;
      dir.remove_prefix(s + 1);
    }
  }
  while (!rest.empty()) {
    const auto s = rest.find('/');
    const std::string_view seg = rest.substr(0, s);
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.emplace_back(seg);
    }
    if (s == std::string_view::npos) break;
    rest.remove_prefix(s + 1);
  }
  out.clear();
  for (const auto& s : segments) {
    if (!out.empty()) out += '/';
    out += s;
  }
}

std::vector<Relationship> Package::relationships(std::string_view source) {
  std::vector<Relationship> out;
  const std::string rels = rels_part_of(source);
  if (!has_part(rels)) return out;
  const auto top = root(rels);
  const detail::Names names(top);
  for (auto r = top.first_child(); r; r = r.next_sibling()) {
    if (!names.is(r, "Relationship")) continue;
    Relationship rel;
    rel.id = r.attribute("Id").value();
    rel.type = r.attribute("Type").value();
    rel.external = std::string_view(r.attribute("TargetMode").value()) == "External";
    rel.target = rel.external ? r.attribute("Target").value() : resolve_target(source, r.attribute("Target").value());
    out.push_back(std::move(rel));
  }
  return out;
}

void Package::for_each_target(std::string_view source, const std::function<void(const std::string&)>& visit) {
  rels_part_into(source, rels_name_);
  if (!has_part(rels_name_)) return;
  const auto top = root(rels_name_);
  const detail::Names names(top);
  // `visit` may look parts up, which takes none of this room; the source stays the caller's.
  for (auto r = top.first_child(); r; r = r.next_sibling()) {
    if (!names.is(r, "Relationship") || std::string_view(r.attribute("TargetMode").value()) == "External") continue;
    std::string target = std::move(target_);
    resolve_into(source, r.attribute("Target").value(), segments_, target);
    visit(target);
    target_ = std::move(target);
  }
}

std::optional<std::string> Package::target_of(std::string_view source, std::string_view id) {
  const std::string rels = rels_part_of(source);
  if (!has_part(rels)) return std::nullopt;
  const auto top = root(rels);
  const detail::Names names(top);
  for (auto r = top.first_child(); r; r = r.next_sibling()) {
    if (!names.is(r, "Relationship") || std::string_view(r.attribute("Id").value()) != id) continue;
    if (std::string_view(r.attribute("TargetMode").value()) == "External") return std::nullopt;
    return std::string(r.attribute("Target").value());
  }
  return std::nullopt;
}

std::string Package::add_relationship(std::string_view source, std::string_view type, std::string_view target_part) {
  const std::string rels = rels_part_of(source);
  if (!has_part(rels)) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"";
    text += NS_PACKAGE_RELS;
    text += "\"></Relationships>";
    put_xml(rels, "", text);
  }
  auto root = xml(rels).document_element();
  const detail::Names names(root);
  std::vector<std::string> ids;
  for (auto r = root.first_child(); r; r = r.next_sibling())
    if (names.is(r, "Relationship")) ids.emplace_back(r.attribute("Id").value());
  std::string id;
  for (std::size_t n = ids.size() + 1;; ++n) {
    id = "rId" + std::to_string(n);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) break;
  }
  // The target is written relative to the source's folder when it lies below it, else absolute.
  const std::string src = strip_slash(source);
  const auto slash = src.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : src.substr(0, slash + 1);
  const std::string tgt = strip_slash(target_part);
  const std::string written =
      (!dir.empty() && tgt.compare(0, dir.size(), dir) == 0) ? tgt.substr(dir.size()) : "/" + tgt;
  auto r = root.append_child(names.q("Relationship").c_str());
  r.append_attribute("Id").set_value(id.c_str());
  r.append_attribute("Type").set_value(std::string(type).c_str());
  r.append_attribute("Target").set_value(written.c_str());
  mark_dirty(rels);
  return id;
}

void Package::remove_relationship(std::string_view source, std::string_view id) {
  const std::string rels = rels_part_of(source);
  if (!has_part(rels)) return;
  auto root = xml(rels).document_element();
  const detail::Names names(root);
  for (auto r = root.first_child(); r; r = r.next_sibling()) {
    if (names.is(r, "Relationship") && std::string_view(r.attribute("Id").value()) == id) {
      root.remove_child(r);
      mark_dirty(rels);
      return;
    }
  }
}

std::string Package::save() {
  const auto write_fail = [this](const std::string& detail) {
    fail(static_cast<int>(XlsxError::Kind::WriteFailed), detail);
  };
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* out_src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!out_src) write_fail("cannot create the archive in memory");
  zip_t* out = zip_open_from_source(out_src, ZIP_TRUNCATE, &err);
  if (!out) {
    zip_source_free(out_src);
    zip_error_fini(&err);
    write_fail("cannot create the archive in memory");
  }
  zip_error_fini(&err);
  zip_source_keep(out_src);
  const std::time_t fixed = fixed_mtime();
  Compressor compressor(nullptr, libdeflate_free_compressor);

  // [Content_Types].xml first, then every part in package order.
  std::vector<Part*> order;
  if (Part* ct = find(CONTENT_TYPES)) order.push_back(ct);
  for (auto& p : parts_)
    if (!p->removed && !same_ignoring_case(p->name, CONTENT_TYPES)) order.push_back(p.get());

  // Every failure while the entries are added (a refusal of libzip, a part that cannot be read or
  // serialised, memory) leaves through here.
  try {
    for (Part* p : order) {
      zip_source_t* s = nullptr;
      const bool copy_raw = p->index && !p->dirty;
      if (copy_raw) {
        // The whole entry: libzip hands over its compressed bytes as they stand.
        s = zip_source_zip(out, archive(), *p->index, 0, 0, -1);
      } else {
        // A part replaced as text is compressed straight from that text, never copied.
        const std::string* text = p->text && !p->parsed ? &*p->text : nullptr;
        std::string serialised;
        if (!text) {
          if (p->parsed) {
            // The declaration is written here, once: a parsed declaration node is dropped from the output.
            std::string body = detail::serialize(p->parsed->doc);
            std::size_t skip = 0;
            if (body.rfind("<?xml", 0) == 0) {
              const auto end = body.find("?>");
              skip = end == std::string::npos ? 0 : end + 2;
              while (skip < body.size() && (body[skip] == '\n' || body[skip] == '\r')) ++skip;
            }
            serialised.reserve(sizeof XML_DECLARATION - 1 + body.size() - skip);
            serialised.append(XML_DECLARATION, sizeof XML_DECLARATION - 1).append(body, skip);
          } else {
            serialised = read(p->name);
          }
          text = &serialised;
        }
        if (!compressor) {
          compressor.reset(libdeflate_alloc_compressor(SAVE_LEVEL));
          if (!compressor) throw std::bad_alloc();
        }
        s = deflated(out, compressor.get(), *text);
      }
      if (!s) write_fail(std::string("cannot add ") + p->name + ": " + zip_strerror(out));
      const zip_int64_t idx = zip_file_add(out, p->name.c_str(), s, ZIP_FL_ENC_GUESS);
      if (idx < 0) {
        zip_source_free(s);
        write_fail(std::string("cannot add ") + p->name + ": " + zip_strerror(out));
      }
      const auto uidx = static_cast<zip_uint64_t>(idx);
      if (copy_raw) {
        zip_set_file_compression(out, uidx, p->method, 0);
        zip_file_set_mtime(out, uidx, p->mtime, 0);
      } else {
        zip_set_file_compression(out, uidx, ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(out, uidx, fixed, 0);
      }
    }
  } catch (...) {
    zip_discard(out);
    zip_source_free(out_src);
    throw;
  }
  if (zip_close(out) != 0) {
    const std::string msg = zip_strerror(out);
    zip_discard(out);
    zip_source_free(out_src);
    write_fail("cannot write the archive: " + msg);
  }
  std::string result;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(out_src, &st) != 0 || zip_source_open(out_src) != 0) {
    zip_source_free(out_src);
    write_fail("cannot read back the archive");
  }
  result.resize(static_cast<std::size_t>(st.size));
  const zip_int64_t n = zip_source_read(out_src, result.data(), st.size);
  zip_source_close(out_src);
  zip_source_free(out_src);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) write_fail("cannot read back the archive");
  return result;
}

}  // namespace core::xlsx
