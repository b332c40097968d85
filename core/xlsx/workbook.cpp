/*
 * Holds a workbook as a package of XML parts plus caches drawn from them: the sheet list, the
 * format tables and the shared strings. Opening reads the bytes into a package, and `load` then
 * finds the workbook part and fills the caches. Edits change the XML tree and the matching cache
 * together, so the order of the sheet elements and that of `sheets_` must stay the same. A changed
 * part is marked dirty and `modified_` is set, which decides at saving whether the calculation
 * chain is dropped. Saving first writes the sheets back to their parts and then has the package
 * produce the bytes.
 */
#include "core/xlsx/workbook.hpp"

#include "core/xlsx/format_limit.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/text.hpp"
#include "core/xlsx/errors.hpp"
#include "core/xlsx/sheet_impl.hpp"
#include "core/xlsx/xml_util.hpp"

namespace core::xlsx {

using detail::Names;

namespace {

constexpr std::string_view MAIN_CONTENT_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr std::string_view XML_DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The order the file format prescribes for the children of the stylesheet root. It goes to
// `ensure_child` wherever a container may have to be made, since spreadsheet applications can
// reject a part whose containers are out of order.
const std::vector<std::string_view>& stylesheet_order() {
  static const std::vector<std::string_view> order{"numFmts", "fonts", "fills", "borders", "cellStyleXfs",
                                                   "cellXfs", "cellStyles", "dxfs", "tableStyles", "colors",
                                                   "extLst"};
  return order;
}

// Printing raw leaves out indentation and line breaks, so the text does not depend on how deep the
// node sits in its document. The writer appends because pugixml may hand over the output in
// several pieces.
std::string node_text(const pugi::xml_node& node) {
  struct Writer : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
  } w;
  node.print(w, "", pugi::format_raw);
  return std::move(w.out);
}

// Whether two nodes print as the same text (what `node_text` gives), found without printing them
// when both hold only elements and attributes, as formats do: then the same text means the same
// names, the same attributes in the same order with the same values, and the same children.
// Anything else (text, comments, ...) is compared by its printed form, as adjacent text nodes can
// print as one.
struct Plain {
  static bool elements_only(const pugi::xml_node& node) {
    // The test goes down the whole tree: one text or comment node at any depth makes the result
    // false. `<xf><alignment/></xf>` passes, `<xf>a</xf>` does not.
    if (node.type() != pugi::node_element) return false;
    for (auto c = node.first_child(); c; c = c.next_sibling())
      if (!elements_only(c)) return false;
    return true;
  }
  // Whether the children of two elements are the same.
  static bool same_children(const pugi::xml_node& a, const pugi::xml_node& b) {
    auto c = a.first_child();
    auto d = b.first_child();
    for (; c && d; c = c.next_sibling(), d = d.next_sibling())
      if (!same(c, d)) return false;
    // Both lists must end together; two children against three are different even when the first
    // two agree.
    return !c && !d;
  }
  static bool same(const pugi::xml_node& a, const pugi::xml_node& b) {
    // Names are compared with their prefix, so `x:xf` and `xf` differ, just as their printed forms
    // do.
    if (std::strcmp(a.name(), b.name()) != 0) return false;
    auto x = a.first_attribute();
    auto y = b.first_attribute();
    for (; x && y; x = x.next_attribute(), y = y.next_attribute())
      if (std::strcmp(x.name(), y.name()) != 0 || std::strcmp(x.value(), y.value()) != 0) return false;
    // One side still has attributes after the common ones matched, so the texts would differ.
    if (x || y) return false;
    return same_children(a, b);
  }
};

bool same_text(const pugi::xml_node& a, const pugi::xml_node& b) {
  if (Plain::elements_only(a) && Plain::elements_only(b)) return Plain::same(a, b);
  return node_text(a) == node_text(b);
}

std::string rgb_of(const pugi::xml_node& color) {
  std::string rgb = color.attribute("rgb").value();
  // Eight digits are alpha followed by the colour: "FF336699" gives "336699". A value of another
  // length, the empty one included, is returned as it stands.
  if (rgb.size() == 8) rgb = rgb.substr(2);
  return rgb;
}

// "RRGGBB" or "#RRGGBB" in upper case, or throws.
std::string checked_color(std::string_view c, const std::string& file) {
  // One leading '#' is dropped, so "#1a2b3c" gives "1A2B3C". A second one fails the digit test
  // below, and the message shows the text without the first.
  if (!c.empty() && c.front() == '#') c.remove_prefix(1);
  bool ok = c.size() == 6;
  std::string out;
  for (char ch : c) {
    // The cast to unsigned char is needed because the character functions are undefined for
    // negative values, which bytes above 127 have where char is signed.
    if (!std::isxdigit(static_cast<unsigned char>(ch))) ok = false;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  if (!ok) throw XlsxError(XlsxError::Kind::InvalidValue, file, "not a colour: " + std::string(c));
  return out;
}

// Writes the number of element children into `count`; comments and text between them are not
// counted. It has to run after an element is added, or the attribute would still tell the old
// number.
void set_count(pugi::xml_node container) {
  std::size_t n = 0;
  for (auto c = container.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) ++n;
  detail::set_attr(container, "count", std::to_string(n));
}

// Turns the error codes of reading into the kinds that callers of this class handle. Messages
// carry the file's name without its folder. Exceptions other than `filesystem_error` pass through
// as they are.
FileRead read_file_bytes(const std::filesystem::path& path, const Limits& limits) {
  const std::string name = path.filename().string();
  try {
    return read_regular_file(path, limits.max_file_size);
  } catch (const std::filesystem::filesystem_error& e) {
    const int error = e.code().value();
    if (error == ENOENT || error == ENOTDIR) throw XlsxError(XlsxError::Kind::NotFound, name, "the file does not exist");
    if (error == EACCES || error == EPERM) throw XlsxError(XlsxError::Kind::AccessDenied, name, std::strerror(error));
    if (error == EFBIG) throw XlsxError(XlsxError::Kind::TooLarge, name, "the file is too large");
    if (error == EINVAL) throw XlsxError(XlsxError::Kind::NotAWorkbook, name, "not a regular file");
    if (error == EIO || error == EAGAIN) throw XlsxError(XlsxError::Kind::Damaged, name, std::strerror(error));
    // A code not listed above is reported as a file that is no workbook, with the system's text
    // for it.
    throw XlsxError(XlsxError::Kind::NotAWorkbook, name, std::strerror(error));
  }
}

// Loops because `write` may take fewer bytes than offered: if 10000 are offered and 4096 are
// taken, the next call starts at byte 4096 with 5904 left. Empty input makes no call. On an
// exception, part of the bytes may already be written.
void write_all(int fd, const std::string& bytes, const std::string& name) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal came before anything was written; the same range is offered again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // `errno` is copied at once, as building the message may call functions that change it.
      const int e = errno;
      if (e == EACCES || e == EPERM) throw XlsxError(XlsxError::Kind::AccessDenied, name, std::strerror(e));
      throw XlsxError(XlsxError::Kind::WriteFailed, name, std::strerror(e));
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string_view sheet_state_name(SheetState state) {
  switch (state) {
    case SheetState::Visible: return "visible";
    case SheetState::Hidden: return "hidden";
    case SheetState::VeryHidden: return "veryHidden";
  }
  // Reached only by a value outside the enumeration; it is named like a visible sheet.
  return "visible";
}

// ------------------------------------------------------------------------------------------------
// Formats (styles.xml)

struct Workbook::Styles {
  std::string part;  // empty when the workbook has no styles part
  // The position is the style number a cell carries, counted over the `xf` elements, so this list
  // has to grow in step with `cellXfs`.
  std::vector<NumberKind> kinds;  // per cellXfs entry
  std::map<std::uint32_t, std::string> custom;  // numFmtId -> code
  // Formats derived from an existing one, with what they gave. Only derive_style changes the
  // styles part, by adding elements after those there: a change of a format gives what it gave
  // before for as long as the part lives (a checkpoint restored brings new Styles).
  struct Derived {
    // The three belong together: applying `change` to the format at `base` gave the format at
    // `index`.
    std::uint32_t base;
    StyleChange change;
    std::uint32_t index;
  };
  std::vector<Derived> derived;
  // Bounds the linear search in `derive_style`. When the list is full, results are still worked
  // out, just no longer remembered.
  static constexpr std::size_t MAX_DERIVED = 64;
};

namespace {

// What derive_style gives for a change of only the number format that finds an existing format
// without changing the styles part (`part`, whose custom number formats are `custom`); nullopt
// when it would change the part or compare formats by their text.
std::optional<std::uint32_t> find_number_format_change(Package& package, const std::string& part,
                                                       const std::map<std::uint32_t, std::string>& custom,
                                                       std::uint32_t base, const StyleChange& change) {
  // Only a change of the number format of an existing format of elements and attributes, to a code
  // the workbook knows, whose result exists: what derive_style would find without changing the
  // styles part, found without copying the format.
  if (change.font || change.fill || change.alignment || !change.number_format || part.empty())
    return std::nullopt;
  const std::string& code = *change.number_format;
  std::optional<std::uint32_t> id;
  // Built-in codes, ids 0 to 49, are tried before the custom ones. `derive_style` searches in the
  // same order; if the two differed, this shortcut could give another format than the full path.
  for (int b = 0; b < 50 && !id; ++b)
    if (auto bc = builtin_number_format(b); bc && *bc == code) id = static_cast<std::uint32_t>(b);
  // The map runs in ascending order, so of two custom ids with the same code the smaller is taken.
  for (const auto& [k, v] : custom)
    if (!id && v == code) id = k;
  // An unknown code would need a new `numFmt` element, which is left to `derive_style`.
  if (!id) return std::nullopt;
  const auto root = package.root(part);
  const Names n(root);
  const auto xfs = root.child(n.q("cellXfs").c_str());
  if (!xfs) return std::nullopt;
  pugi::xml_node from;
  std::uint32_t k = 0;
  // `k` moves on at `xf` elements alone, so base 2 means the third `xf`, whatever comments stand
  // between them.
  for (auto c = xfs.first_child(); c && !from; c = c.next_sibling())
    if (n.is(c, "xf") && k++ == base) from = c;
  // A base that does not exist also ends here; `derive_style` builds such a format from the
  // default one.
  if (!from || !Plain::elements_only(from)) return std::nullopt;
  // The changed format's attributes: the first of each name set, the missing ones after the others.
  char digits[16];
  // A 32-bit number has at most ten digits, so it and the closing zero fit in 16 bytes.
  const auto digits_end = std::to_chars(digits, digits + sizeof digits, *id).ptr;
  *digits_end = '\0';
  constexpr std::size_t MAX_ATTRIBUTES = 32;
  // Two places beyond the limit are kept for the two attributes that may have to be added at the
  // end.
  std::array<std::pair<const char*, const char*>, MAX_ATTRIBUTES + 2> attributes;
  std::size_t count = 0;
  bool has_id = false, has_apply = false;
  // Lists what the changed format would hold without building it. The entries point into the XML
  // tree and into `digits`, which holds as long as the tree is not changed, and nothing here
  // changes it. With id 14, `numFmtId="0" fontId="0"` becomes numFmtId 14, fontId 0,
  // applyNumberFormat 1.
  for (auto a = from.first_attribute(); a; a = a.next_attribute()) {
    // A format with more than 32 attributes takes the full path instead of overrunning the array.
    if (count == MAX_ATTRIBUTES) return std::nullopt;
    const char* value = a.value();
    if (!has_id && std::strcmp(a.name(), "numFmtId") == 0) {
      value = digits;
      has_id = true;
    } else if (!has_apply && std::strcmp(a.name(), "applyNumberFormat") == 0) {
      value = "1";
      has_apply = true;
    }
    attributes[count++] = {a.name(), value};
  }
  // Missing attributes are added in the order in which `derive_style` sets them, numFmtId first,
  // because the comparison below depends on the order.
  if (!has_id) attributes[count++] = {"numFmtId", digits};
  if (!has_apply) attributes[count++] = {"applyNumberFormat", "1"};
  std::uint32_t i = 0;
  for (auto c = xfs.first_child(); c; c = c.next_sibling()) {
    if (!n.is(c, "xf")) continue;
    // A format holding more than elements is compared by its text: left to derive_style.
    if (!Plain::elements_only(c)) return std::nullopt;
    // `at` counts the attributes matched so far. The test `at < count` stops a longer list, and
    // `at == count` after the loop refuses a shorter one that agrees only as far as it goes.
    bool same = std::strcmp(c.name(), from.name()) == 0;
    std::size_t at = 0;
    for (auto a = c.first_attribute(); same && a; a = a.next_attribute(), ++at)
      same = at < count && std::strcmp(a.name(), attributes[at].first) == 0 &&
             std::strcmp(a.value(), attributes[at].second) == 0;
    // The children are compared with those of the unchanged base, since a change of number format
    // leaves children such as the alignment alone.
    if (same && at == count && Plain::same_children(c, from)) return i;
    ++i;
  }
  return std::nullopt;
}

}  // namespace

// An index past the table reads as plain. That also covers a workbook without a styles part, whose
// table is empty.
NumberKind Workbook::number_kind(std::uint32_t style) {
  return style < styles_->kinds.size() ? styles_->kinds[style] : NumberKind::Plain;
}

// Reads the format from the styles tree at each call. What the tree does not say keeps the default
// of `CellStyle`, so a workbook without a styles part gives a default one.
CellStyle Workbook::style(std::uint32_t index) {
  CellStyle out;
  if (styles_->part.empty()) return out;
  auto root = package_->root(styles_->part);
  const Names n(root);
  // Gives the element at a zero-based position in a container, counting elements of any name. A
  // missing container or a position past its end gives a null node, on which pugixml lookups give
  // null or empty results.
  auto nth = [&](const char* container, std::uint64_t i) {
    std::uint64_t k = 0;
    for (auto c = root.child(n.q(container).c_str()).first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element && k++ == i) return c;
    return pugi::xml_node();
  };
  pugi::xml_node xf = nth("cellXfs", index);
  // An index past the list reads as the first format.
  if (!xf) xf = nth("cellXfs", 0);
  if (!xf) return out;
  if (auto font = nth("fonts", detail::attr_uint(xf.attribute("fontId"), 0))) {
    // The second argument stands for a missing `val`: a bare `<b/>` is bold, `<b val="0"/>` is
    // not.
    if (auto b = font.child(n.q("b").c_str())) out.font.bold = detail::attr_true(b.attribute("val"), true);
    if (auto i = font.child(n.q("i").c_str())) out.font.italic = detail::attr_true(i.attribute("val"), true);
    if (auto sz = font.child(n.q("sz").c_str())) out.font.size = sz.attribute("val").as_double();
    // A colour given by theme or palette index has no `rgb`, and the default stays.
    if (auto color = font.child(n.q("color").c_str()); color && color.attribute("rgb"))
      out.font.color = rgb_of(color);
    if (auto name = font.child(n.q("name").c_str())) out.font.name = name.attribute("val").value();
  }
  if (auto fill = nth("fills", detail::attr_uint(xf.attribute("fillId"), 0))) {
    auto pattern = fill.child(n.q("patternFill").c_str());
    // In a solid pattern the foreground colour is the one that fills the cell. Other patterns are
    // not reported as a fill.
    if (std::string_view(pattern.attribute("patternType").value()) == "solid") {
      auto fg = pattern.child(n.q("fgColor").c_str());
      if (fg.attribute("rgb")) out.fill = rgb_of(fg);
    }
  }
  if (auto al = xf.child(n.q("alignment").c_str())) {
    out.alignment.wrap = detail::attr_true(al.attribute("wrapText"));
    if (al.attribute("horizontal")) out.alignment.horizontal = al.attribute("horizontal").value();
    if (al.attribute("vertical")) out.alignment.vertical = al.attribute("vertical").value();
  }
  const auto id = static_cast<std::uint32_t>(detail::attr_uint(xf.attribute("numFmtId"), 0));
  // A code in the file goes before the built-in one of the same id. `load` and `derive_style` look
  // in the same order, so the kind kept for a format fits the code given here.
  if (auto it = styles_->custom.find(id); it != styles_->custom.end()) out.number_format = it->second;
  else if (auto b = builtin_number_format(static_cast<int>(id))) out.number_format = std::string(*b);
  return out;
}

// Gives the index of a format equal to the one at `base` with `change` applied, adding it when
// none exists. Existing formats are left as they are, since other cells may refer to them. It
// tries the remembered results first, then the search that needs no copy, and last builds the
// format and compares it.
std::uint32_t Workbook::derive_style(std::uint32_t base, const StyleChange& change) {
  const std::string& file = file_name();
  // Runs even when `change` is empty, which `create` relies on to get the default formats. The two
  // fills are the ones spreadsheet applications expect at positions 0 and 1, so the first fill
  // added to a new workbook gets index 2.
  if (styles_->part.empty()) {
    std::string text(XML_DECL);
    text += "<styleSheet xmlns=\"";
    text += detail::NS_MAIN;
    text += "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
            "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
            "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/>"
            "<diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
            "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
            "borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
            "builtinId=\"0\"/></cellStyles></styleSheet>";
    const std::string part = "xl/styles.xml";
    package_->put_xml(part, content_type::STYLES, text);
    package_->add_relationship(workbook_part_, rel_type::STYLES, part);
    styles_->part = part;
    // One kind for the one `xf` written above.
    styles_->kinds.assign(1, NumberKind::Plain);
  }
  for (const auto& d : styles_->derived)
    if (d.base == base && d.change == change) return d.index;
  if (const auto found = find_number_format_change(*package_, styles_->part, styles_->custom, base, change)) {
    if (styles_->derived.size() < Styles::MAX_DERIVED) styles_->derived.push_back({base, change, *found});
    return *found;
  }
  // Taken through `xml` and not through `root`, which this code uses where it just reads: from
  // here on the tree may be changed.
  auto root = package_->xml(styles_->part).document_element();
  const Names n(root);
  auto xfs = detail::ensure_child(root, n, "cellXfs", stylesheet_order());
  // Collected before anything is added, so the size of this list is also the index a new format
  // will get.
  std::vector<pugi::xml_node> xf_nodes;
  for (auto c = xfs.first_child(); c; c = c.next_sibling())
    if (n.is(c, "xf")) xf_nodes.push_back(c);
  // What a format that exists gives is kept; a missing one is derived from the default format,
  // which a format added later at its index would replace.
  const auto remember = [&](std::uint32_t index) {
    if (base < xf_nodes.size() && styles_->derived.size() < Styles::MAX_DERIVED)
      styles_->derived.push_back({base, change, index});
    return index;
  };

  // The new format is built in a scratch document, then compared with the existing ones.
  pugi::xml_document scratch;
  // Until the comparison at the end finds no equal format, `cellXfs` itself gains nothing.
  pugi::xml_node xf;
  if (base < xf_nodes.size()) {
    xf = scratch.append_copy(xf_nodes[base]);
  } else {
    xf = scratch.append_child(n.q("xf").c_str());
    // The missing base is replaced by a format whose ids are all 0, that is, the first entry of
    // each container.
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId", "xfId"}) xf.append_attribute(a) = "0";
  }
  // Finds or appends an element equal to `candidate` in a container; returns its index.
  auto intern = [&](std::string_view container, const pugi::xml_node& candidate) {
    auto box = detail::ensure_child(root, n, container, stylesheet_order());
    std::uint64_t i = 0;
    for (auto c = box.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      // Reusing an equal element keeps the containers from growing when the same font or fill is
      // asked for again.
      if (same_text(c, candidate)) return i;
      ++i;
    }
    // No element matched, so `i` is now the number of elements and thereby the index of the one
    // appended. With three fonts it gives 3, and `count` becomes 4.
    box.append_copy(candidate);
    set_count(box);
    return i;
  };
  if (change.font) {
    pugi::xml_document tmp;
    // The font is made from the change alone; what the change leaves open is not taken from the
    // base format's font. The children are added in one fixed order, so that equal requests give
    // equal text and `intern` finds the earlier font.
    auto font = tmp.append_child(n.q("font").c_str());
    if (change.font->bold) font.append_child(n.q("b").c_str());
    if (change.font->italic) font.append_child(n.q("i").c_str());
    if (change.font->size) {
      // Sizes above 0 and up to 409 pass. The finiteness test is needed because comparisons with
      // NaN are false and would let it through.
      if (!std::isfinite(*change.font->size) || *change.font->size <= 0 || *change.font->size > 409)
        throw XlsxError(XlsxError::Kind::InvalidValue, file, "font size out of range");
      font.append_child(n.q("sz").c_str()).append_attribute("val") = number_text(*change.font->size).c_str();
    }
    // "FF" is the alpha part, full opacity, which `rgb_of` takes off again when the format is
    // read: "#1a2b3c" is stored as "FF1A2B3C".
    if (change.font->color)
      font.append_child(n.q("color").c_str()).append_attribute("rgb") =
          ("FF" + checked_color(*change.font->color, file)).c_str();
    if (change.font->name)
      font.append_child(n.q("name").c_str()).append_attribute("val") = change.font->name->c_str();
    // The id alone may be ignored by applications; the apply attribute says that this format sets
    // the font itself. Fill, alignment and number format below get theirs for the same reason.
    detail::set_attr(xf, "fontId", std::to_string(intern("fonts", font)));
    detail::set_attr(xf, "applyFont", "1");
  }
  if (change.fill) {
    pugi::xml_document tmp;
    auto fill = tmp.append_child(n.q("fill").c_str());
    auto pattern = fill.append_child(n.q("patternFill").c_str());
    pattern.append_attribute("patternType") = "solid";
    pattern.append_child(n.q("fgColor").c_str()).append_attribute("rgb") =
        ("FF" + checked_color(*change.fill, file)).c_str();
    pattern.append_child(n.q("bgColor").c_str()).append_attribute("indexed") = "64";
    detail::set_attr(xf, "fillId", std::to_string(intern("fills", fill)));
    detail::set_attr(xf, "applyFill", "1");
  }
  if (change.alignment) {
    // The old alignment is replaced as a whole, not merged. The new one goes first because the
    // file format puts the alignment before the other children of an `xf`.
    xf.remove_child(n.q("alignment").c_str());
    auto al = xf.prepend_child(n.q("alignment").c_str());
    if (change.alignment->horizontal) al.append_attribute("horizontal") = change.alignment->horizontal->c_str();
    if (change.alignment->vertical) al.append_attribute("vertical") = change.alignment->vertical->c_str();
    if (change.alignment->wrap) al.append_attribute("wrapText") = "1";
    detail::set_attr(xf, "applyAlignment", "1");
  }
  if (change.number_format) {
    const std::string& code = *change.number_format;
    std::optional<std::uint32_t> id;
    // The same search as in `find_number_format_change`; the two must stay alike.
    for (int b = 0; b < 50 && !id; ++b)
      if (auto bc = builtin_number_format(b); bc && *bc == code) id = static_cast<std::uint32_t>(b);
    for (const auto& [k, v] : styles_->custom)
      if (!id && v == code) id = k;
    if (!id) {
      // Ids below 164 are by convention left to built-in formats. The new id is one above the
      // highest custom one: with 164 and 170 it is 171, with just 20 it stays 164.
      std::uint32_t next = 164;
      for (const auto& [k, v] : styles_->custom) next = std::max(next, k + 1);
      auto fmts = detail::ensure_child(root, n, "numFmts", stylesheet_order());
      auto f = fmts.append_child(n.q("numFmt").c_str());
      f.append_attribute("numFmtId") = std::to_string(next).c_str();
      f.append_attribute("formatCode") = code.c_str();
      set_count(fmts);
      // The map follows the tree, so the next request for this code finds the id and adds no
      // second `numFmt`.
      styles_->custom[next] = code;
      id = next;
    }
    detail::set_attr(xf, "numFmtId", std::to_string(*id));
    detail::set_attr(xf, "applyNumberFormat", "1");
  }
  // A change that alters nothing ends here too, with the first format equal to the base. In
  // `create` the empty change on base 0 gives index 0 this way.
  for (std::size_t i = 0; i < xf_nodes.size(); ++i)
    if (same_text(xf_nodes[i], xf)) return remember(static_cast<std::uint32_t>(i));
  xfs.append_copy(xf);
  set_count(xfs);
  // The kind is worked out from the finished `xf`, as the change may not have named a number
  // format and the id then comes from the base.
  const auto id = static_cast<std::uint32_t>(detail::attr_uint(xf.attribute("numFmtId"), 0));
  std::string code;
  if (auto it = styles_->custom.find(id); it != styles_->custom.end()) code = it->second;
  else if (auto b = builtin_number_format(static_cast<int>(id))) code = std::string(*b);
  // Brings the table to the length of the old list first, so that the kind pushed next lands at
  // the index of the new format.
  styles_->kinds.resize(xf_nodes.size(), NumberKind::Plain);
  styles_->kinds.push_back(classify_number_format(code));
  package_->mark_dirty(styles_->part);
  touch();
  return remember(static_cast<std::uint32_t>(xf_nodes.size()));
}

// ------------------------------------------------------------------------------------------------
// Opening and creating

Workbook::Workbook() : styles_(std::make_unique<Styles>()) {}
// Defined here, where `Styles` is a complete type, as the owning pointer needs for its
// destruction.
Workbook::~Workbook() = default;

// The fingerprint of the file is kept in `read_from_`; a workbook opened from bytes leaves that at
// its default.
std::unique_ptr<Workbook> Workbook::open(const std::filesystem::path& path, const Limits& limits) {
  FileRead read = read_file_bytes(path, limits);
  std::unique_ptr<Workbook> wb = open_bytes(std::move(read.bytes), path.filename().string(), limits);
  wb->read_from_ = std::move(read.fingerprint);
  return wb;
}

// When `load` throws, the workbook is destroyed with its pointer, so a caller does not see a
// half-loaded one.
std::unique_ptr<Workbook> Workbook::open_bytes(std::string bytes, std::string file_name, const Limits& limits) {
  std::unique_ptr<Workbook> wb(new Workbook());
  wb->package_ = Package::open(std::move(bytes), std::move(file_name), limits);
  wb->load();
  return wb;
}

// Writes the smallest package and then goes through `load` like an opened file. The parts and the
// relationship to the workbook part must be there before that call, and `load` must run before
// `derive_style` and `add_sheet`, which both need `workbook_part_`.
std::unique_ptr<Workbook> Workbook::create() {
  std::unique_ptr<Workbook> wb(new Workbook());
  wb->package_ = Package::create("workbook.xlsx");
  auto& p = *wb->package_;
  std::string rels(XML_DECL);
  rels += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>";
  p.put_xml("_rels/.rels", "", rels);
  std::string book(XML_DECL);
  book += "<workbook xmlns=\"";
  book += detail::NS_MAIN;
  book += "\" xmlns:r=\"";
  book += detail::NS_REL;
  book += "\"><workbookPr/><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets/></workbook>";
  p.put_xml("xl/workbook.xml", MAIN_CONTENT_TYPE, book);
  p.add_relationship("", rel_type::OFFICE_DOCUMENT, "xl/workbook.xml");
  wb->load();
  wb->derive_style(0, {});  // creates the default formats
  wb->add_sheet("Sheet1");
  wb->set_active_sheet(0);
  return wb;
}

void Workbook::load() {
  auto& p = *package_;
  // With several matching relationships the last one stands. If none leads to a part that exists,
  // the usual name is tried below.
  for (const auto& rel : p.relationships(""))
    if (rel_type::matches(rel.type, rel_type::OFFICE_DOCUMENT) && !rel.external) workbook_part_ = rel.target;
  if (workbook_part_.empty() || !p.has_part(workbook_part_)) {
    if (p.has_part("xl/workbook.xml")) workbook_part_ = "xl/workbook.xml";
    else throw XlsxError(XlsxError::Kind::NotAWorkbook, file_name(), "the archive holds no workbook");
  }
  auto root = workbook_root();
  const Names n(root);
  // Turns away packages whose main part is something else, such as a text document, which use the
  // same kind of relationship.
  if (!n.is(root, "workbook")) throw XlsxError(XlsxError::Kind::NotAWorkbook, file_name(), "the archive holds no workbook");
  date1904_ = detail::attr_true(root.child(n.q("workbookPr").c_str()).attribute("date1904"));

  std::map<std::string, Relationship> rels;
  for (auto& rel : p.relationships(workbook_part_)) {
    // The name is taken only when the part exists, so an empty `part` reliably means that there
    // are no formats to read.
    if (rel_type::matches(rel.type, rel_type::STYLES) && !rel.external && p.has_part(rel.target))
      styles_->part = rel.target;
    rels[rel.id] = rel;
  }
  const std::string rid = n.rid();
  // The titles met so far, folded, so that "Data" and "DATA" count as the same title. Later checks
  // of new titles keep this rule.
  std::set<std::string> folded;
  for (auto s = root.child(n.q("sheets").c_str()).first_child(); s; s = s.next_sibling()) {
    if (!n.is(s, "sheet")) continue;
    const std::string title = s.attribute("name").value();
    const auto it = rels.find(s.attribute(rid.c_str()).value());
    // A sheet without an internal, existing part fails the whole load. Skipping it would shift the
    // positions that active tab and local names refer to.
    if (it == rels.end() || it->second.external || !p.has_part(it->second.target))
      throw XlsxError(XlsxError::Kind::Damaged, file_name(), "sheet '" + title + "' has no part");
    if (!folded.insert(core::text::casefold(title)).second)
      throw XlsxError(XlsxError::Kind::Damaged, file_name(), "two sheets are titled '" + title + "'");
    const std::string_view st = s.attribute("state").value();
    // A state that is not known, or none, reads as visible.
    const SheetState state = st == "hidden" ? SheetState::Hidden
                             : st == "veryHidden" ? SheetState::VeryHidden
                                                  : SheetState::Visible;
    auto sheet = std::unique_ptr<Sheet>(new Sheet(*this, title, it->second.target, state));
    // Sheets of other types, such as chart sheets, stay in the list with this flag false, because
    // they take up a tab position too.
    sheet->impl_->worksheet = rel_type::matches(it->second.type, rel_type::WORKSHEET);
    sheets_.push_back(std::move(sheet));
  }

  // The custom codes are read before the formats, as the kind of a format is found through its
  // code.
  if (!styles_->part.empty()) {
    // The formats are counted as the part is inflated, before it is parsed: every "<xf" (or a
    // prefixed ":xf") followed by a blank, "/" or ">". The last bytes of a piece go on with the
    // next, so that a tag cut between two counts once.
    std::uint64_t formats = 0;
    std::string tail;
    p.read(styles_->part, [&](std::string_view piece) {
      // Past the limit the answer is settled, and later pieces are not searched.
      if (formats > MAX_CELL_FORMATS) return false;
      const std::string text = tail + std::string(piece);
      // The search starts at 1 and stops two short of the end, so that the characters before and
      // after "xf" exist. It looks at the whole part, so entries of `cellStyleXfs` count as well
      // as those of `cellXfs`.
      for (std::size_t i = text.find("xf", 1); i != std::string::npos && i + 2 < text.size(); i = text.find("xf", i + 1)) {
        const char before = text[i - 1], after = text[i + 2];
        if ((before == '<' || before == ':') &&
            (after == ' ' || after == '/' || after == '>' || after == '\t' || after == '\n' || after == '\r'))
          ++formats;
      }
      // A match takes four characters, so the three kept can complete one in the next piece but
      // cannot hold one already counted. Pieces ending in "<x" and starting with "f " give one
      // match.
      tail = text.substr(text.size() >= 3 ? text.size() - 3 : 0);
      return false;  // only counted: the part is parsed below
    });
    // Must stay before the call of `root` below, which builds the tree: a part with too many
    // formats is refused without the cost of parsing it.
    if (formats > MAX_CELL_FORMATS) throw FormatLimitError(file_name(), formats, MAX_CELL_FORMATS);
    auto sroot = p.root(styles_->part);
    const Names sn(sroot);
    // For an id defined twice the last code stands.
    for (auto f = sroot.child(sn.q("numFmts").c_str()).first_child(); f; f = f.next_sibling())
      if (sn.is(f, "numFmt"))
        styles_->custom[static_cast<std::uint32_t>(detail::attr_uint(f.attribute("numFmtId"), 0))] =
            f.attribute("formatCode").value();
    for (auto xf = sroot.child(sn.q("cellXfs").c_str()).first_child(); xf; xf = xf.next_sibling()) {
      if (!sn.is(xf, "xf")) continue;
      const auto id = static_cast<std::uint32_t>(detail::attr_uint(xf.attribute("numFmtId"), 0));
      std::string_view code;
      if (auto it = styles_->custom.find(id); it != styles_->custom.end()) code = it->second;
      else if (auto b = builtin_number_format(static_cast<int>(id))) code = *b;
      // One entry for each `xf`, in order, also for a format whose id has no known code; that one
      // is classified by an empty code.
      styles_->kinds.push_back(classify_number_format(code));
    }
  }
}

pugi::xml_node Workbook::workbook_root() { return package_->xml(workbook_part_).document_element(); }

// Counts `sheet` elements alone, so the index is the one used in `sheets_`. Past the end it gives
// a null node, which `add_sheet` takes as a sign to append.
pugi::xml_node Workbook::sheet_element(std::size_t index) {
  auto root = workbook_root();
  const Names n(root);
  std::size_t i = 0;
  for (auto s = root.child(n.q("sheets").c_str()).first_child(); s; s = s.next_sibling())
    if (n.is(s, "sheet") && i++ == index) return s;
  return {};
}

void Workbook::touch() { modified_ = true; }

// To be called after a change to the workbook part: the part is marked as changed, and the
// workbook counts as modified, which `finish_for_save` looks at.
void Workbook::mark_workbook_dirty() {
  package_->mark_dirty(workbook_part_);
  touch();
}

// The strings lie end to end in one text, and `ends` holds the limits between them. For "ab", ""
// and "cde" the text is "abcde" and `ends` is 0, 2, 2, 5; index 2 starts at 2 and has length 3.
// The view points into the table and is valid as long as the table is.
std::string_view Workbook::shared_string(std::size_t index) {
  if (index >= shared_string_count())
    throw XlsxError(XlsxError::Kind::Damaged, file_name(), "a cell refers to a missing shared string");
  const auto& ends = strings_->ends;
  return std::string_view(strings_->text).substr(ends[index], ends[index + 1] - ends[index]);
}

// Reads the table at the first call, so a workbook whose strings are not asked for does not pay
// for them.
std::size_t Workbook::shared_string_count() {
  if (!strings_loaded_) {
    // Set before the reading, together with the empty table, so that a failure is not tried again
    // and `strings_` is never null afterwards.
    strings_loaded_ = true;
    auto strings = std::make_shared<SharedStrings>();
    strings->ends.assign(1, 0);
    strings_ = strings;  // none, when the part cannot be read
    for (const auto& rel : package_->relationships(workbook_part_)) {
      if (!rel_type::matches(rel.type, rel_type::SHARED_STRINGS) || rel.external || !package_->has_part(rel.target))
        continue;
      auto root = package_->root(rel.target);
      const Names n(root);
      for (auto si = root.first_child(); si; si = si.next_sibling()) {
        if (!n.is(si, "si")) continue;
        // The text goes in first, then its end is noted. Doing it for empty items as well keeps
        // the indexes that cells use.
        strings->text += detail::string_item_text(si, n);
        strings->ends.push_back(strings->text.size());
      }
      strings->text.shrink_to_fit();
      // The table is all that is needed of the part from here on.
      package_->release_xml(rel.target);
      break;
    }
  }
  // `ends` starts with a 0, so it has one entry more than there are strings.
  return strings_->ends.size() - 1;
}

// ------------------------------------------------------------------------------------------------
// Sheets

Sheet& Workbook::sheet_at(std::size_t index) {
  if (index >= sheets_.size()) throw std::out_of_range("no sheet at that index");
  return *sheets_[index];
}

std::vector<std::string> Workbook::sheet_titles() const {
  std::vector<std::string> out;
  for (const auto& s : sheets_) out.push_back(s->title());
  return out;
}

Sheet* Workbook::find_sheet(std::string_view title) {
  for (auto& s : sheets_)
    if (s->title() == title) return s.get();
  return nullptr;
}

// The same folding as in the check for duplicate titles, so at most one sheet can match.
Sheet* Workbook::find_sheet_ignoring_case(std::string_view title) {
  const std::string folded = core::text::casefold(title);
  for (auto& s : sheets_)
    if (core::text::casefold(s->title()) == folded) return s.get();
  return nullptr;
}

// Compares addresses, not titles. A sheet of another workbook gives nullopt, which is how
// `remove_sheet` and `set_sheet_state` notice it.
std::optional<std::size_t> Workbook::index_of(const Sheet& sheet) const {
  for (std::size_t i = 0; i < sheets_.size(); ++i)
    if (sheets_[i].get() == &sheet) return i;
  return std::nullopt;
}

// `except` is left out of the search for duplicates, so that a sheet can be given its own title
// again, for instance in another case.
void Workbook::validate_new_title(std::string_view title, const Sheet* except) const {
  const std::string t(title);
  // Comes first, as the tests of the first and last character below need at least one.
  if (title.empty()) throw XlsxError(XlsxError::Kind::InvalidTitle, file_name(), "a sheet title cannot be empty");
  if (core::text::length(title) > MAX_TITLE_LENGTH)
    throw XlsxError(XlsxError::Kind::InvalidTitle, file_name(), "sheet title longer than 31 characters: " + t);
  if (title.find_first_of("[]:*?/\\") != std::string_view::npos)
    throw XlsxError(XlsxError::Kind::InvalidTitle, file_name(), "sheet title with a character of []:*?/\\: " + t);
  if (title.front() == '\'' || title.back() == '\'')
    throw XlsxError(XlsxError::Kind::InvalidTitle, file_name(), "sheet title starting or ending with ': " + t);
  // If encoding changes the title, it holds something that cannot be written into the XML as it
  // is.
  if (detail::encode_text(title) != title)
    throw XlsxError(XlsxError::Kind::InvalidTitle, file_name(), "sheet title with a control character");
  const std::string folded = core::text::casefold(title);
  for (const auto& s : sheets_)
    if (s.get() != except && core::text::casefold(s->title()) == folded)
      throw XlsxError(XlsxError::Kind::DuplicateTitle, file_name(), "a sheet is already titled " + s->title());
}

// Takes the first free number: with sheet1.xml and sheet3.xml present it gives sheet2.xml. The
// number therefore tells nothing about the position of the sheet.
std::string Workbook::unique_part_name(std::string_view stem) {
  for (std::size_t i = 1;; ++i) {
    std::string name = std::string(stem) + std::to_string(i) + ".xml";
    if (!package_->has_part(name)) return name;
  }
}

Sheet& Workbook::add_sheet(std::string_view title, std::optional<std::size_t> index) {
  // Checked before the package is touched, so a refused title changes nothing.
  validate_new_title(title, nullptr);
  // A position past the end means the end: 9 in a workbook of three sheets becomes 3.
  const std::size_t at = std::min(index.value_or(sheets_.size()), sheets_.size());
  const std::string part = unique_part_name("xl/worksheets/sheet");
  std::string text(XML_DECL);
  text += "<worksheet xmlns=\"";
  text += detail::NS_MAIN;
  text += "\" xmlns:r=\"";
  text += detail::NS_REL;
  text += "\"><dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
          "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/><pageMargins left=\"0.7\" right=\"0.7\" "
          "top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
  package_->put_xml(part, content_type::WORKSHEET, text);
  const std::string rid = package_->add_relationship(workbook_part_, rel_type::WORKSHEET, part);

  auto root = workbook_root();
  const Names n(root);
  // `rid` is the prefixed name of the relationship attribute; without its last three characters,
  // ":id", the prefix is left. "r:id" gives "xmlns:r". The prefix must be declared, or the
  // attribute added below would make the part invalid.
  if (!root.attribute(("xmlns:" + n.rid().substr(0, n.rid().size() - 3)).c_str()))
    root.append_attribute(("xmlns:" + n.rid().substr(0, n.rid().size() - 3)).c_str()) = std::string(detail::NS_REL).c_str();
  auto sheets = detail::ensure_child(root, n, "sheets", detail::workbook_order());
  // The new id is one above the highest in use, and gaps are not filled: ids 1 and 5 give 6.
  std::uint64_t max_id = 0;
  for (auto s = sheets.first_child(); s; s = s.next_sibling())
    if (n.is(s, "sheet")) max_id = std::max(max_id, detail::attr_uint(s.attribute("sheetId"), 0));
  // Looked up before the insertion, while positions in the tree still match `sheets_`.
  pugi::xml_node before = sheet_element(at);
  auto el = before ? sheets.insert_child_before(n.q("sheet").c_str(), before) : sheets.append_child(n.q("sheet").c_str());
  el.append_attribute("name") = std::string(title).c_str();
  el.append_attribute("sheetId") = std::to_string(max_id + 1).c_str();
  el.append_attribute(n.rid().c_str()) = rid.c_str();

  if (at < sheets_.size()) {
    // Tab indices at or after the new sheet move by one.
    for (auto view : detail::children(root.child(n.q("bookViews").c_str()), n, "workbookView")) {
      for (const char* a : {"activeTab", "firstSheet"}) {
        auto attr = view.attribute(a);
        // Inserting at 1 turns an active tab of 2 into 3 and leaves 0 alone, so the same sheet
        // stays active.
        if (attr && detail::attr_uint(attr, 0) >= at) attr.set_value(std::to_string(detail::attr_uint(attr, 0) + 1).c_str());
      }
    }
    for (auto dn : detail::children(root.child(n.q("definedNames").c_str()), n, "definedName")) {
      // Names that belong to one sheet refer to it by position and have to follow it.
      auto attr = dn.attribute("localSheetId");
      if (attr && detail::attr_uint(attr, 0) >= at) attr.set_value(std::to_string(detail::attr_uint(attr, 0) + 1).c_str());
    }
  }
  auto sheet = std::unique_ptr<Sheet>(new Sheet(*this, std::string(title), part, SheetState::Visible));
  // Stays valid after the move, also when the vector grows later: the vector moves the pointers,
  // not the sheets.
  Sheet& ref = *sheet;
  sheets_.insert(sheets_.begin() + static_cast<std::ptrdiff_t>(at), std::move(sheet));
  mark_workbook_dirty();
  return ref;
}

// Removes the sheet's element, its relationship, its local names and the parts that nothing else
// reaches. The checks come first, so a refusal leaves the workbook as it was.
void Workbook::remove_sheet(Sheet& sheet) {
  const auto index = index_of(sheet);
  if (!index) throw std::invalid_argument("the sheet is not in this workbook");
  // The last sheet of all may go, since the test needs more than one; `finish_for_save` refuses
  // the empty workbook until a sheet is added.
  if (sheet.state() == SheetState::Visible && sheets_.size() > 1) {
    bool other_visible = false;
    for (const auto& s : sheets_)
      if (s.get() != &sheet && s->state() == SheetState::Visible) other_visible = true;
    if (!other_visible)
      throw XlsxError(XlsxError::Kind::InvalidOperation, file_name(), "the last visible sheet cannot be removed");
  }
  // The parts reached from `start` through internal relationships to parts the package holds,
  // leaving out those in `known` (and what only they reach), added to `seen`.
  const auto walk = [this](std::vector<std::string> todo, std::set<std::string>& seen, const std::set<std::string>* known) {
    std::string part;
    while (!todo.empty()) {
      part = std::move(todo.back());
      todo.pop_back();
      package_->for_each_target(part, [&](const std::string& target) {
        if ((known && known->count(target)) || !package_->has_part(target)) return;
        // A part goes on the list only when first seen, which ends the walk where parts refer to
        // each other in a circle.
        if (seen.insert(target).second) todo.push_back(target);
      });
    }
  };
  auto root = workbook_root();
  const Names n(root);
  auto el = sheet_element(*index);
  const std::string rid = el.attribute(n.rid().c_str()).value();
  // The target of the relationship removed, when it is internal.
  const std::optional<std::string> dropped = package_->target_of(workbook_part_, rid);
  el.parent().remove_child(el);
  package_->remove_relationship(workbook_part_, rid);

  auto defined = root.child(n.q("definedNames").c_str());
  for (auto dn = defined.first_child(); dn;) {
    // Fetched before `dn` may be removed, as a removed node no longer leads to its neighbour.
    auto next = dn.next_sibling();
    if (auto attr = dn.attribute("localSheetId")) {
      const auto id = detail::attr_uint(attr, 0);
      // Removing sheet 1 drops the names local to 1, turns 2 into 1 and leaves 0 and the
      // workbook-wide names alone.
      if (id == *index) defined.remove_child(dn);
      else if (id > *index) attr.set_value(std::to_string(id - 1).c_str());
    }
    dn = next;
  }
  // The file format does not allow an empty list of names.
  if (defined && !defined.first_child()) root.remove_child(defined);
  // Read before the sheet is erased, because the function checks the stored tab against the number
  // of sheets.
  const std::size_t active = active_sheet_index();
  sheets_.erase(sheets_.begin() + static_cast<std::ptrdiff_t>(*index));
  for (auto view : detail::children(root.child(n.q("bookViews").c_str()), n, "workbookView")) {
    if (auto first = view.attribute("firstSheet"); first && detail::attr_uint(first, 0) >= *index && detail::attr_uint(first, 0) > 0)
      first.set_value(std::to_string(detail::attr_uint(first, 0) - 1).c_str());
  }
  // Only the relationship to the sheet's part went: what was reachable before is what is reachable
  // now, and the part it reached (from the workbook part, under each name the walk reaches that by)
  // with what that reaches. The parts of the second kind no longer reached go; removing a part
  // nothing reaches leaves every other part as reachable as it was.
  if (dropped) {
    // What can still be reached from the package root. If the sheet had a drawing of its own and
    // an image another sheet uses too, the image is in here and stays, while sheet and drawing
    // become orphans.
    std::set<std::string> after;
    walk({""}, after, nullptr);
    const auto is_workbook_part = [&](std::string_view part) {
      return part.size() == workbook_part_.size() &&
             std::equal(part.begin(), part.end(), workbook_part_.begin(), [](char a, char b) {
               // Compares with ASCII letters folded, as part names in a package do not depend on
               // case. Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61).
               return (a >= 'A' && a <= 'Z' ? a | 0x20 : a) == (b >= 'A' && b <= 'Z' ? b | 0x20 : b);
             });
    };
    std::set<std::string> orphans;
    std::vector<std::string> starts;
    for (const auto& part : after) {
      if (!is_workbook_part(part)) continue;
      std::string target = Package::resolve_target(part, *dropped);
      // Skips a target that is still reached another way, does not exist or was already taken.
      if (after.count(target) || !package_->has_part(target) || !orphans.insert(target).second) continue;
      starts.push_back(std::move(target));
    }
    if (!starts.empty()) walk(std::move(starts), orphans, &after);
    for (const auto& part : orphans) package_->remove_part(part);
  }
  mark_workbook_dirty();
  if (!sheets_.empty()) {
    // With the active tab at 2, removing sheet 0 makes it 1, the same sheet as before. When the
    // active sheet itself goes, the first visible one takes its place.
    std::size_t next = active > *index ? active - 1 : active;
    if (active == *index || next >= sheets_.size() || sheets_[next]->state() != SheetState::Visible) {
      next = 0;
      for (std::size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i]->state() == SheetState::Visible) {
          next = i;
          break;
        }
    }
    // The unchecked form is needed, as the remaining sheets may all be hidden; then 0 is used,
    // which `set_active_sheet` would refuse.
    set_active_sheet_unchecked(next);
  }
}

void Workbook::set_sheet_state(Sheet& sheet, SheetState state) {
  const auto index = index_of(sheet);
  if (!index) throw std::invalid_argument("the sheet is not in this workbook");
  // Nothing is marked as changed when the state is already the one asked for.
  if (state == sheet.state()) return;
  if (state != SheetState::Visible) {
    bool other_visible = false;
    for (const auto& s : sheets_)
      if (s.get() != &sheet && s->state() == SheetState::Visible) other_visible = true;
    if (!other_visible)
      throw XlsxError(XlsxError::Kind::InvalidOperation, file_name(), "the last visible sheet cannot be hidden");
  }
  auto el = sheet_element(*index);
  // Visible is what a missing attribute means, so it is not written out.
  if (state == SheetState::Visible) el.remove_attribute("state");
  else detail::set_attr(el, "state", sheet_state_name(state));
  // Set before the search below, which would otherwise take the sheet just hidden for a visible
  // one.
  sheet.state_ = state;
  mark_workbook_dirty();
  if (state != SheetState::Visible && active_sheet_index() == *index) {
    for (std::size_t i = 0; i < sheets_.size(); ++i)
      if (sheets_[i]->state() == SheetState::Visible) {
        set_active_sheet(i);
        break;
      }
  } else if (state != SheetState::Visible) {
    // The hidden sheet was not the active one but may still be marked as selected; this clears the
    // mark.
    select_only(active_sheet_index());
  }
}

// A missing tab, or one past the sheets, reads as 0, so for a workbook with sheets the result is a
// valid index.
std::size_t Workbook::active_sheet_index() const {
  auto root = package_->root(workbook_part_);
  const Names n(root);
  const auto view = root.child(n.q("bookViews").c_str()).child(n.q("workbookView").c_str());
  const auto index = static_cast<std::size_t>(detail::attr_uint(view.attribute("activeTab"), 0));
  return index < sheets_.size() ? index : 0;
}

void Workbook::set_active_sheet(std::size_t index) {
  if (index >= sheets_.size()) throw std::out_of_range("no sheet at that index");
  if (sheets_[index]->state() != SheetState::Visible)
    throw XlsxError(XlsxError::Kind::InvalidOperation, file_name(), "a hidden sheet cannot be the active sheet");
  set_active_sheet_unchecked(index);
}

void Workbook::set_active_sheet_unchecked(std::size_t index) {
  auto root = workbook_root();
  const Names n(root);
  auto views = detail::ensure_child(root, n, "bookViews", detail::workbook_order());
  auto view = views.child(n.q("workbookView").c_str());
  if (!view) view = views.append_child(n.q("workbookView").c_str());
  detail::set_attr(view, "activeTab", std::to_string(index));
  // `firstSheet` is the first tab shown in the bar. It is lowered so that the active tab is not
  // left of it: 4 with active tab 2 becomes 2.
  if (auto first = view.attribute("firstSheet"); first && detail::attr_uint(first, 0) > index)
    first.set_value(std::to_string(index).c_str());
  mark_workbook_dirty();
  // The selection is stored in the sheets, not in the workbook part. Several selected sheets form
  // a group in spreadsheet applications, where an edit goes to each of them.
  select_only(index);
}

void Workbook::select_only(std::size_t index) {
  for (std::size_t i = 0; i < sheets_.size(); ++i) sheets_[i]->impl_->set_selected(*sheets_[i], i == index);
}

// ------------------------------------------------------------------------------------------------
// Defined names

std::vector<DefinedName> Workbook::defined_names() {
  std::vector<DefinedName> out;
  auto root = package_->root(workbook_part_);
  const Names n(root);
  for (auto dn = root.child(n.q("definedNames").c_str()).first_child(); dn; dn = dn.next_sibling()) {
    if (!n.is(dn, "definedName")) continue;
    DefinedName d;
    d.name = dn.attribute("name").value();
    d.value = dn.text().get();
    // Without this attribute the name holds for the whole workbook, and `local_sheet` stays empty.
    if (auto attr = dn.attribute("localSheetId")) d.local_sheet = static_cast<std::size_t>(detail::attr_uint(attr, 0));
    d.hidden = detail::attr_true(dn.attribute("hidden"));
    out.push_back(std::move(d));
  }
  return out;
}

// Replaces the name with the same scope, or adds it. The checks come before the list is made, so
// bad input does not leave an empty list behind.
void Workbook::set_defined_name(const DefinedName& name) {
  if (name.name.empty()) throw XlsxError(XlsxError::Kind::InvalidValue, file_name(), "a defined name cannot be empty");
  if (name.local_sheet && *name.local_sheet >= sheets_.size()) throw std::out_of_range("no sheet at that index");
  std::string_view value = name.value;
  // The file holds the formula without its equals sign: "=Sheet1!$A$1" is stored as "Sheet1!$A$1".
  if (!value.empty() && value.front() == '=') value.remove_prefix(1);
  auto root = workbook_root();
  const Names n(root);
  auto box = detail::ensure_child(root, n, "definedNames", detail::workbook_order());
  const std::string folded = core::text::casefold(name.name);
  pugi::xml_node el;
  for (auto dn = box.first_child(); dn; dn = dn.next_sibling()) {
    // Names match without regard to case, but scope counts: a workbook-wide "Rate" and a "rate"
    // local to sheet 0 are two entries.
    if (!n.is(dn, "definedName") || core::text::casefold(dn.attribute("name").value()) != folded) continue;
    const auto attr = dn.attribute("localSheetId");
    const std::optional<std::size_t> local =
        attr ? std::optional<std::size_t>(static_cast<std::size_t>(detail::attr_uint(attr, 0))) : std::nullopt;
    if (local == name.local_sheet) el = dn;
  }
  if (!el) {
    el = box.append_child(n.q("definedName").c_str());
    el.append_attribute("name") = name.name.c_str();
    if (name.local_sheet) el.append_attribute("localSheetId") = std::to_string(*name.local_sheet).c_str();
  }
  // Also done for an entry that was found, so that it takes on the new spelling.
  detail::set_attr(el, "name", name.name);
  if (name.hidden) detail::set_attr(el, "hidden", "1");
  else el.remove_attribute("hidden");
  el.text().set(std::string(value).c_str());
  mark_workbook_dirty();
}

// Copies the fields one by one instead of running `load` again. The sheets are made anew because
// they refer to the workbook they belong to.
std::unique_ptr<Workbook> Workbook::copy() {
  // A sheet held as an XML tree is built again from the copied tree: rows moved by a deletion
  // first carry their numbers there.
  for (const auto& s : sheets_)
    if (s->impl_->loaded && s->impl_->renumbered) s->impl_->sync(*s);
  std::unique_ptr<Workbook> wb(new Workbook());
  // Comes after the `sync` above, so that the copied package holds the new row numbers.
  wb->package_ = package_->copy();
  wb->workbook_part_ = workbook_part_;
  wb->date1904_ = date1904_;
  wb->modified_ = modified_;
  wb->strings_loaded_ = strings_loaded_;
  // Both workbooks share one table of strings, which is not changed once it is read.
  wb->strings_ = strings_;
  wb->cells_read_ = cells_read_;
  wb->read_from_ = read_from_;
  *wb->styles_ = *styles_;
  for (const auto& s : sheets_) {
    auto sheet = std::unique_ptr<Sheet>(new Sheet(*wb, s->title_, s->part_, s->state_));
    Sheet::Impl& from = *s->impl_;
    if (!from.loaded) {
      // Cells scanned (and written) so far live in the sheet alone, outside any XML tree; the
      // large blocks of them are shared.
      from.copy_to(*sheet->impl_);
    } else {
      sheet->impl_->worksheet = from.worksheet;
      // This sheet holds nodes of its tree and changes them: the copy takes a tree of its own.
      wb->package_->unshare(s->part_);
    }
    wb->sheets_.push_back(std::move(sheet));
  }
  return wb;
}

// ------------------------------------------------------------------------------------------------
// Checkpoints

Workbook::Checkpoint Workbook::checkpoint() { return {save_to_bytes(), modified_}; }

// Sheets handed out before this call are destroyed by it, so references to them must not be used
// afterwards.
void Workbook::restore(Checkpoint checkpoint) {
  // Everything is read into a fresh workbook first, so a failure leaves this one as it is.
  std::unique_ptr<Workbook> fresh = open_bytes(std::move(checkpoint.bytes), file_name(), package_->limits());
  std::vector<std::unique_ptr<Sheet>> sheets;
  for (const auto& s : fresh->sheets_) {
    // The sheets of `fresh` refer to `fresh`, which ends with this function; new ones bound to
    // this workbook take their place.
    auto sheet = std::unique_ptr<Sheet>(new Sheet(*this, s->title_, s->part_, s->state_));
    sheet->impl_->worksheet = s->impl_->worksheet;
    sheets.push_back(std::move(sheet));
  }
  // From here on the finished values are just moved or copied in; everything that reads the bytes
  // is done.
  package_ = std::move(fresh->package_);
  workbook_part_ = std::move(fresh->workbook_part_);
  sheets_ = std::move(sheets);
  date1904_ = fresh->date1904_;
  strings_loaded_ = fresh->strings_loaded_;
  strings_ = std::move(fresh->strings_);
  cells_read_ = fresh->cells_read_;
  styles_ = std::move(fresh->styles_);
  // The flag comes from the checkpoint, not from `fresh`, which was just opened and does not know
  // of earlier edits.
  modified_ = checkpoint.modified;
}

// ------------------------------------------------------------------------------------------------
// Saving

void Workbook::finish_for_save() {
  if (sheets_.empty()) throw XlsxError(XlsxError::Kind::InvalidOperation, file_name(), "a workbook needs a sheet");
  if (std::none_of(sheets_.begin(), sheets_.end(), [](const auto& s) { return s->state() == SheetState::Visible; }))
    throw XlsxError(XlsxError::Kind::InvalidOperation, file_name(), "a workbook needs a visible sheet");
  for (auto& s : sheets_) s->impl_->sync(*s);
  // Without edits the calculation chain and the calculation settings stay as they were read.
  if (!modified_) return;
  // The calculation chain lists formula cells by position; after an edit it may be wrong, and a
  // wrong one makes spreadsheet applications repair the file. They rebuild it when it is missing.
  for (const auto& rel : package_->relationships(workbook_part_)) {
    if (!rel_type::matches(rel.type, rel_type::CALC_CHAIN)) continue;
    package_->remove_relationship(workbook_part_, rel.id);
    if (!rel.external) package_->remove_part(rel.target);
  }
  auto root = workbook_root();
  const Names n(root);
  auto calc = detail::ensure_child(root, n, "calcPr", detail::workbook_order());
  // Has the application compute all formulas when it opens the file, as values stored before the
  // edit may be out of date.
  detail::set_attr(calc, "fullCalcOnLoad", "1");
  package_->mark_dirty(workbook_part_);
}

std::string Workbook::save_to_bytes() {
  finish_for_save();
  return package_->save();
}

// The descriptor stays open and belongs to the caller.
void Workbook::save_to_fd(int fd) { write_all(fd, save_to_bytes(), file_name()); }

// Writes a temporary file beside the target and renames it over the target, so that a failure on
// the way leaves the old file whole. The bytes are made first: a workbook that cannot be saved
// does not even create the temporary file.
void Workbook::save(const std::filesystem::path& path) {
  const std::string bytes = save_to_bytes();
  const std::string name = path.filename().string();
  // The temporary file must be in the target's folder, as a rename works only within one file
  // system. A bare name such as "book.xlsx" has no parent and means the current folder.
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // For "book.xlsx" this is ".book.xlsx.XXXXXX". `mkstemp` writes the characters it chose over the
  // X's, so the string has to be modifiable and then names the file created.
  std::string tmpl = (dir / ("." + name + ".XXXXXX")).string();
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    const int e = errno;
    if (e == EACCES || e == EPERM || e == EROFS) throw XlsxError(XlsxError::Kind::AccessDenied, name, std::strerror(e));
    if (e == ENOENT || e == ENOTDIR) throw XlsxError(XlsxError::Kind::NotFound, name, "the folder does not exist");
    throw XlsxError(XlsxError::Kind::WriteFailed, name, std::strerror(e));
  }
  bool closed = false;
  try {
    write_all(fd, bytes, name);
    // The data is forced to disk before the rename; otherwise a crash could leave the new name on
    // a file without its contents.
    if (::fsync(fd) != 0) throw XlsxError(XlsxError::Kind::WriteFailed, name, std::strerror(errno));
    // The new file gets the mode of the file it replaces, else rw-r--r--.
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    // Set before the call, because a descriptor must not be closed twice even when `close` reports
    // an error: its number may already belong to another file.
    closed = true;
    if (::close(fd) != 0) throw XlsxError(XlsxError::Kind::WriteFailed, name, std::strerror(errno));
  } catch (...) {
    if (!closed) ::close(fd);
    ::unlink(tmpl.c_str());
    // The temporary file is gone by now, and the caller gets the original exception.
    throw;
  }
  // Replaces the target in one step: other processes see either the old file or the complete new
  // one.
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    // Copied before `unlink`, which may set `errno` itself.
    const int e = errno;
    ::unlink(tmpl.c_str());
    if (e == EACCES || e == EPERM) throw XlsxError(XlsxError::Kind::AccessDenied, name, std::strerror(e));
    throw XlsxError(XlsxError::Kind::WriteFailed, name, std::strerror(e));
  }
}

}  // namespace core::xlsx
