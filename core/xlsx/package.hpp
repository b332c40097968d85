#pragma once
// The zip package of an .xlsx file: its parts, content types and relationships. Parts are read
// only when asked for; parts that are never changed are copied into a saved file as their
// original compressed bytes.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

struct zip;
struct zip_stat;

namespace core::xlsx {

// Safety limits against hostile or broken files. Sizes are uncompressed bytes.
struct Limits {
  std::uint64_t max_file_size = 512ull << 20;   // the .xlsx file itself
  std::uint64_t max_entries = 20'000;           // zip entries
  // The text of a sheet costs reading about four times its size (the text itself, the values as
  // read and as records, and what the audit and a save hold of them), so the parts of a workbook
  // together stay within a size that keeps that under half a gigabyte.
  std::uint64_t max_part_size = 128ull << 20;   // one part
  std::uint64_t max_total_size = 128ull << 20;  // all parts, each once: one reading of the file
  double max_ratio = 250.0;                     // uncompressed / compressed size of one part...
  std::uint64_t ratio_threshold = 1ull << 20;   // ...once it is larger than this
  // Cells read into memory: of one sheet, and of all sheets of the workbook read so far. A cell
  // costs far more once read than in the file, so these bound what reading may take.
  std::uint64_t max_sheet_cells = 2'000'000;
  std::uint64_t max_cells = 4'000'000;
  // Row elements of one sheet. A row costs its reader a record whatever it holds, so a sheet of
  // many rows of one cell each costs far more than its cells say. Fifty thousand is well beyond
  // any school's lists (a week holds at most 256 periods) and keeps a full sheet, read, audited and
  // saved, within a few hundred megabytes.
  std::uint64_t max_sheet_rows = 50'000;
};

// One relationship of a part. `target` is the resolved part name (no leading "/") for internal
// targets, the target text as written for external ones.
struct Relationship {
  std::string id;
  std::string type;
  std::string target;
  bool external = false;
};

// Well-known relationship and content types.
namespace rel_type {
inline constexpr std::string_view OFFICE_DOCUMENT =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr std::string_view WORKSHEET =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr std::string_view STYLES =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr std::string_view SHARED_STRINGS =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
inline constexpr std::string_view CALC_CHAIN =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain";
// Whether a relationship type is `known` in either the transitional or the strict vocabulary.
bool matches(std::string_view type, std::string_view known);
}  // namespace rel_type

namespace content_type {
inline constexpr std::string_view WORKSHEET =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr std::string_view STYLES =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
}  // namespace content_type

// The package. Not thread-safe; one owner at a time.
class Package {
 public:
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // Opens the bytes of an .xlsx file. `file_name` names the file in errors. Throws XlsxError.
  static std::unique_ptr<Package> open(std::string bytes, std::string file_name, const Limits& limits);
  // An empty package (no parts) for a new workbook.
  static std::unique_ptr<Package> create(std::string file_name);

  // An independent package equal to this one: the same parts, with every change and every parsed
  // part. Each parsed tree is shared until either package asks for it to change it (xml()), which
  // gives that package a tree of its own first. The file's bytes are shared, and the copy opens its
  // own archive over them when it first reads or saves an entry of the file.
  std::unique_ptr<Package> copy() const;

  const std::string& file_name() const { return file_name_; }
  const Limits& limits() const { return limits_; }

  bool has_part(std::string_view name) const;
  // The part's bytes, uncompressed. Throws XlsxError when missing, damaged or over a limit.
  std::string read(std::string_view name);
  // The same, handing `inspect` each piece of the text as it is inflated; once it returns false the
  // text is no longer kept (the result is empty), and the rest is still inspected.
  std::string read(std::string_view name, const std::function<bool(std::string_view)>& inspect);
  // An XML part in UTF-8 whose bytes are not valid UTF-8 reads with every malformed sequence as
  // U+FFFD, and so does a character reference to a UTF-16 surrogate that is not one half of a pair
  // (a pair reads as the character it stands for); either is saved that way: the part counts as
  // changed. Whether any part was read so.
  bool text_replaced() const { return text_replaced_; }
  // The part parsed as XML (kept, so edits to it are saved once it is marked dirty). Whitespace
  // of a text node that holds nothing else is kept; a document type declaration is refused.
  pugi::xml_document& xml(std::string_view name);
  // The same, parsing `bytes`, which read(name) returned, instead of reading the part again.
  pugi::xml_document& xml(std::string_view name, std::string bytes);
  // The root element of the parsed part, only to be read: a copy of the package may share the
  // tree, which xml() gives a package of its own before it is changed.
  pugi::xml_node root(std::string_view name);
  // Gives this package a tree of its own of a part it shares with a copy, for one who holds nodes
  // of it and changes them without asking xml() again.
  void unshare(std::string_view name);
  // Whether the part is held parsed (read as XML, or added or replaced as XML).
  bool is_parsed(std::string_view name) const;
  // Forgets the parsed XML of a part that was not changed; it is read again when asked for.
  void release_xml(std::string_view name);
  // Records that the parsed XML of a part was changed; it is serialised on save.
  void mark_dirty(std::string_view name);
  // Replaces the text of a part with one that is saved as it stands (any parsed XML is dropped).
  void put_text(std::string_view name, std::string text);
  bool is_dirty(std::string_view name) const;
  // Adds (or replaces) a part with the given XML and content type (an Override entry).
  pugi::xml_document& put_xml(std::string_view name, std::string_view content_type, std::string_view xml_text);
  // Removes a part, its own relationships part and its content-type override.
  void remove_part(std::string_view name);
  // Names of every part, in package order.
  std::vector<std::string> part_names() const;

  // The content type of a part (Override, else Default by extension); empty when none.
  std::string content_type_of(std::string_view name);
  // The names of the parts of these content types (none of them removed), read off the content
  // types in one pass when no Default entry gives one of them.
  std::vector<std::string> parts_of_type(std::initializer_list<std::string_view> types);

  // The relationships of a part ("" for the package root).
  std::vector<Relationship> relationships(std::string_view source);
  // Hands `visit` the resolved target of every internal relationship of a part, in order.
  void for_each_target(std::string_view source, const std::function<void(const std::string&)>& visit);
  // The target of the first relationship of a part with this id as written (not resolved), when
  // it is internal.
  std::optional<std::string> target_of(std::string_view source, std::string_view id);
  // Adds a relationship to an internal part; returns its new id.
  std::string add_relationship(std::string_view source, std::string_view type, std::string_view target_part);
  void remove_relationship(std::string_view source, std::string_view id);

  // Writes the package as the bytes of a zip file: changed and new parts serialised, every other
  // entry copied with its original compressed bytes. Throws XlsxError (WriteFailed).
  std::string save();

  // The relationships part of a part: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
  static std::string rels_part_of(std::string_view part);
  // Resolves a relationship target against the folder of its source part.
  static std::string resolve_target(std::string_view source, std::string_view target);

 private:
  struct Part;
  // A value that copies of the package share until one of them changes it, with the count of the
  // packages that hold it. A package lets go of it with a release of the count; one that finds
  // itself the only holder before it changes the value has acquired the count, so that whatever
  // the others did with it, on any thread, came before.
  template <class T>
  class Shared {
   public:
    Shared() = default;
    template <class... Args>
    static Shared make(Args&&... args) {
      Shared made;
      made.box_ = std::make_shared<Box>(std::forward<Args>(args)...);
      return made;
    }
    Shared(const Shared& other) noexcept : box_(other.box_) {
      if (box_) box_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    Shared(Shared&& other) noexcept : box_(std::move(other.box_)) {}
    Shared& operator=(Shared other) noexcept {
      box_.swap(other.box_);
      return *this;
    }
    ~Shared() { reset(); }
    void reset() noexcept {
      if (!box_) return;
      box_->holders.fetch_sub(1, std::memory_order_release);
      box_.reset();
    }
    // Whether another package holds the value too.
    bool shared() const { return box_->holders.load(std::memory_order_acquire) > 1; }
    explicit operator bool() const { return box_ != nullptr; }
    T* operator->() const { return &box_->value; }
    T& operator*() const { return box_->value; }

   private:
    struct Box {
      template <class... Args>
      explicit Box(Args&&... args) : value(std::forward<Args>(args)...) {}
      std::atomic<long> holders{1};
      T value;
    };
    std::shared_ptr<Box> box_;
  };
  struct Parsed {
    std::string buffer;  // the text parsed in place (the document points into it), if any
    pugi::xml_document doc;
  };
  Package() = default;
  // The part's tree, first copied when another package shares it.
  pugi::xml_document& own(Part& part);
  Part* find(std::string_view name);
  const Part* find(std::string_view name) const;
  Part& require(std::string_view name);
  pugi::xml_document& content_types();
  [[noreturn]] void fail(int kind, const std::string& detail) const;
  // Reads a compressed part of the original archive at once (`entry` is its zip_stat).
  std::string inflate_whole(Part& part, const zip_stat& entry, const std::function<bool(std::string_view)>& inspect);

  // The original archive, read-only, opened over `bytes_` when first needed (a copy opens its
  // own only when it reads or saves an entry of the file).
  zip* archive();

  std::string file_name_;
  Limits limits_;
  std::shared_ptr<const std::string> bytes_;  // the original file, shared by copies
  void* source_ = nullptr;    // zip_source_t over bytes_
  zip* archive_ = nullptr;    // the original archive, read-only
  std::vector<std::unique_ptr<Part>> parts_;
  // Parts by name in ASCII lower case; `key_` holds a name looked up, lowered, so that a lookup
  // makes no string of its own. Copies share the index until one of them adds a part.
  using NameIndex = std::map<std::string, std::size_t, std::less<>>;
  Shared<NameIndex> by_lower_name_ = Shared<NameIndex>::make();
  NameIndex& names_to_change();
  std::string key_;
  // Names found lately, as asked for, with their slots: a name once in the index keeps its slot
  // (a part removed keeps it, marked; one added again under its name takes it back), so what is
  // found here never goes stale.
  struct Found {
    std::string name;
    std::size_t slot = 0;
  };
  std::array<Found, 16> found_;
  std::size_t next_found_ = 0;
  // Room that for_each_target uses again: the relationships part's name, a target's segments and
  // the target resolved.
  std::string rels_name_;
  std::vector<std::string_view> segments_;
  std::string target_;
  static void rels_part_into(std::string_view part, std::string& out);
  static void resolve_into(std::string_view source, std::string_view target, std::vector<std::string_view>& segments,
                           std::string& out);
  std::string read_raw(std::string_view name, const std::function<bool(std::string_view)>& inspect);
  // The text inflated from the file's entries, each entry counted once however often it is read
  // (by this package or by the one it was copied from), against Limits::max_total_size.
  std::uint64_t total_read_ = 0;
  bool text_replaced_ = false;
};

}  // namespace core::xlsx
