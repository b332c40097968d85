/*
 * Links pugixml trees and cell text to the .xlsx layer in both directions. A Names object, built
 * from a part's root element, carries the prefix with which the search and insertion helpers match
 * or build element names. Cell text passes through decode_escapes when read and
 * append_encoded_text when written; both recognise an escape through escape_at, so what one writes
 * the other reads back. The order tables are the only data kept between calls, and they never
 * change.
 */
#include "core/xlsx/xml_util.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/text.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace core::xlsx::detail {

namespace {

// Splits the code point into six-bit groups behind a lead byte that tells the length: 0xE9 becomes
// 0xC3 0xA9. Surrogates are not checked here, so decode_escapes replaces unpaired ones before
// calling.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "_xHHHH_" at pos: the code unit, or -1.
int escape_at(std::string_view s, std::size_t pos) {
  // The length test must come first: decode_escapes may ask at the very end of the text, where
  // s[pos] does not exist.
  if (pos + 7 > s.size() || s[pos] != '_' || s[pos + 1] != 'x' || s[pos + 6] != '_') return -1;
  int v = 0;
  for (std::size_t i = pos + 2; i < pos + 6; ++i) {
    const int h = hex_value(s[i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

// The colon is kept, so "x:worksheet" gives "x:" and a root without a prefix gives an empty
// string; q() can then simply concatenate.
Names::Names(const pugi::xml_node& root) {
  const std::string_view name = root.name();
  const auto colon = name.find(':');
  if (colon != std::string_view::npos) prefix_ = std::string(name.substr(0, colon + 1));
  for (const auto& attr : root.attributes()) {
    const std::string_view an = attr.name();
    const std::string_view value = attr.value();
    // Only the root's own declarations are looked at, and the first match wins. Without one,
    // rel_prefix_ keeps its default "r".
    if (an.substr(0, 6) == "xmlns:" && (value == NS_REL || value == NS_REL_STRICT)) {
      rel_prefix_ = std::string(an.substr(6));
      break;
    }
  }
}

std::string Names::q(std::string_view local) const {
  std::string out = prefix_;
  out += local;
  return out;
}

bool Names::is(const pugi::xml_node& node, std::string_view local) const {
  const std::string_view name = node.name();
  // The length test guards the last substr, which throws when the name is shorter than the prefix.
  return name.size() == prefix_.size() + local.size() && name.substr(0, prefix_.size()) == prefix_ &&
         name.substr(prefix_.size()) == local;
}

std::vector<pugi::xml_node> children(const pugi::xml_node& parent, const Names& names, std::string_view local) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && names.is(c, local)) out.push_back(c);
  return out;
}

pugi::xml_node insert_in_order(pugi::xml_node parent, const Names& names, std::string_view local,
                               const std::vector<std::string_view>& order) {
  // A name missing from the order keeps target at order.size(), so the search below finds nothing
  // and the element is appended last.
  std::size_t target = order.size();
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] == local) target = i;
  const std::string qname = names.q(local);
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    // With sheetData and pageMargins present, a new mergeCells passes sheetData, which ranks
    // earlier, and lands before pageMargins.
    for (std::size_t i = target + 1; i < order.size(); ++i) {
      if (names.is(c, order[i])) return parent.insert_child_before(qname.c_str(), c);
    }
  }
  return parent.append_child(qname.c_str());
}

pugi::xml_node ensure_child(pugi::xml_node parent, const Names& names, std::string_view local,
                            const std::vector<std::string_view>& order) {
  if (auto c = parent.child(names.q(local).c_str())) return c;
  return insert_in_order(parent, names, local, order);
}

const std::vector<std::string_view>& worksheet_order() {
  static const std::vector<std::string_view> order{
      "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
      "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate",
      "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations",
      "hyperlinks", "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks",
      "customProperties", "cellWatches", "ignoredErrors", "smartTags", "drawing", "legacyDrawing",
      "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls", "webPublishItems", "tableParts",
      "extLst"};
  return order;
}

const std::vector<std::string_view>& workbook_order() {
  static const std::vector<std::string_view> order{
      "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets",
      "functionGroups", "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews",
      "pivotCaches", "smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects",
      "extLst"};
  return order;
}

// Any other spelling, such as "TRUE", yields the fallback rather than false.
bool attr_true(const pugi::xml_attribute& attr, bool fallback) {
  if (!attr) return fallback;
  const std::string_view v = attr.value();
  if (v == "1" || v == "true") return true;
  if (v == "0" || v == "false") return false;
  return fallback;
}

std::uint64_t attr_uint(const pugi::xml_attribute& attr, std::uint64_t fallback) {
  if (!attr) return fallback;
  const std::string_view v = attr.value();
  // Eighteen digits always fit in 64 bits, so the loop cannot overflow. Longer values fall back
  // even if the extra digits are leading zeros.
  if (v.empty() || v.size() > 18) return fallback;
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return fallback;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

void set_attr(pugi::xml_node node, const char* name, std::string_view value) {
  auto a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  // The copy supplies the terminating null that pugixml needs and a string_view may lack.
  a.set_value(std::string(value).c_str());
}

std::string string_item_text(const pugi::xml_node& item, const Names& names) {
  const std::string t = names.q("t");
  const std::string r = names.q("r");
  std::string raw;
  for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
    if (c.name() == t) {
      raw += c.text().get();
    } else if (c.name() == r) {
      for (pugi::xml_node rt = c.child(t.c_str()); rt; rt = rt.next_sibling(t.c_str())) raw += rt.text().get();
    }
  }
  // Decoding waits until the runs are joined, so a surrogate pair split between two runs still
  // combines.
  return decode_escapes(raw);
}

std::string decode_escapes(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    // Decoded output is never scanned again: "_x005F_x0041_" yields "_" and then the plain rest,
    // giving the literal text "_x0041_".
    const int unit = escape_at(s, i);
    if (unit < 0) {
      out += s[i++];
      continue;
    }
    i += 7;
    std::uint32_t cp = static_cast<std::uint32_t>(unit);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const int low = escape_at(s, i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one character from two
        // escapes.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
        i += 7;
      } else {
        // The text after a lone high half is not consumed; the next turn reads it on its own.
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    append_utf8(out, cp);
  }
  return out;
}

std::string encode_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_encoded_text(out, s);
  return out;
}

// Markup characters such as & and < pass through unchanged, so this does not replace XML escaping.
void append_encoded_text(std::string& out, std::string_view s) {
  std::size_t i = 0;
  char buf[16];
  while (i < s.size()) {
    // Only the leading underscore is escaped. The closing one is examined again, since it may open
    // the next sequence, as in "_x0041_x0042_".
    if (escape_at(s, i) >= 0) {  // a literal "_xHHHH_" must not read back as an escape
      out += "_x005F_";
      ++i;
      continue;
    }
    // Read as every count of the program reads it: a malformed sequence is one U+FFFD.
    std::uint32_t cp = static_cast<unsigned char>(s[i]);
    if (cp < 0x80) ++i;
    else cp = core::text::next_code_point(s, i);
    // Carriage return counts as a control here and becomes "_x000D_", because an XML parser would
    // turn a raw one into a newline.
    const bool control = (cp < 0x20 && cp != '\t' && cp != '\n') || cp == 0xFFFE || cp == 0xFFFF;
    if (control) {
      std::snprintf(buf, sizeof buf, "_x%04X_", cp);
      out += buf;
    } else {
      append_utf8(out, cp);
    }
  }
}

std::string serialize(const pugi::xml_document& doc) {
  struct Writer : pugi::xml_writer {
    std::string out;
    // pugixml delivers the output in chunks, so each call must append.
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
  } writer;
  // The flag only stops pugixml from adding a declaration; one that the document holds as a node
  // is still written.
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  // A member of a local object is not moved implicitly, so without std::move the whole text would
  // be copied.
  return std::move(writer.out);
}

void prefer_large_pages(const void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t LARGE_PAGE = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Start rounds up and end rounds down: a 4 MiB buffer at 0x300000 gives 0x400000 to 0x600000,
  // one large page. For a small buffer last may fall below first, hence the test before
  // subtracting.
  const std::uintptr_t first = (begin + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
  const std::uintptr_t last = (begin + size) & ~(LARGE_PAGE - 1);
  // Whole large pages inside the buffer only; a refusal is of no consequence.
  if (last > first) static_cast<void>(madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

}  // namespace core::xlsx::detail
