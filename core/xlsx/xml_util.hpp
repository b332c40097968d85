#pragma once
// Internal helpers of the .xlsx layer: namespace-prefixed element names, schema-ordered
// insertion, cell-text escapes. Not for use outside core/xlsx.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace core::xlsx::detail {

inline constexpr std::string_view NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view NS_MAIN_STRICT = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline constexpr std::string_view NS_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view NS_REL_STRICT = "http://purl.oclc.org/ooxml/officeDocument/relationships";

// Element names of one part: producers may bind the spreadsheet namespace to a prefix ("x:row"),
// so names are built with the prefix that the part's root element uses.
class Names {
 public:
  Names() = default;
  explicit Names(const pugi::xml_node& root);
  // "row" or "x:row".
  std::string q(std::string_view local) const;
  // The qualified name of the relationship-id attribute ("r:id").
  std::string rid() const { return rel_prefix_ + ":id"; }
  const std::string& prefix() const { return prefix_; }
  bool is(const pugi::xml_node& node, std::string_view local) const;

 private:
  std::string prefix_;  // with the trailing ":" when not empty
  std::string rel_prefix_ = "r";
};

// Asks the system to back a large buffer (one written once from end to end, as a part's text or
// the cells of a large sheet) with large memory pages where it offers them: it then takes one fault
// for every large page instead of one for every small page as it fills. Only advice: nothing
// changes where it is not offered.
void prefer_large_pages(const void* data, std::size_t size);

// First child element with the qualified name, or an empty node.
inline pugi::xml_node child(const pugi::xml_node& parent, const std::string& qname) {
  return parent.child(qname.c_str());
}

// The child elements named `local`, in document order.
std::vector<pugi::xml_node> children(const pugi::xml_node& parent, const Names& names, std::string_view local);

// Inserts a new child element `local` into `parent` at the place the schema's element order
// requires: before the first existing child that comes later in `order`. Elements not named in
// `order` are passed over.
pugi::xml_node insert_in_order(pugi::xml_node parent, const Names& names, std::string_view local,
                               const std::vector<std::string_view>& order);
// The child `local`, created in schema order when missing.
pugi::xml_node ensure_child(pugi::xml_node parent, const Names& names, std::string_view local,
                            const std::vector<std::string_view>& order);

// The schema's child order of a worksheet and of a workbook.
const std::vector<std::string_view>& worksheet_order();
const std::vector<std::string_view>& workbook_order();

// xsd:boolean ("1", "true").
bool attr_true(const pugi::xml_attribute& attr, bool fallback = false);
// Unsigned decimal attribute, or fallback when absent or malformed.
std::uint64_t attr_uint(const pugi::xml_attribute& attr, std::uint64_t fallback);
void set_attr(pugi::xml_node node, const char* name, std::string_view value);

// The text of a string item (<si> or <is>): plain <t>, or rich-text runs joined; phonetic runs
// skipped; "_xHHHH_" escapes decoded.
std::string string_item_text(const pugi::xml_node& item, const Names& names);
// Decodes "_xHHHH_" escapes (the way spreadsheet files store control characters).
std::string decode_escapes(std::string_view text);
// Encodes text for a <t> element: control characters and literal "_xHHHH_" sequences escaped,
// invalid UTF-8 replaced by U+FFFD.
std::string encode_text(std::string_view text);
// The same appended to `out`.
void append_encoded_text(std::string& out, std::string_view text);

// Serialises an XML document compactly as UTF-8.
std::string serialize(const pugi::xml_document& doc);

}  // namespace core::xlsx::detail
