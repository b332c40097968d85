#pragma once
// Typed handles for the widgets whose commands go beyond configure/cget: canvas, menu, treeview,
// combobox, entry, and the ttk style database.
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/tk/widget.hpp"

namespace ui::tk {

// A canvas tag. Tk reads "&&", "||", "^", "!" and parentheses in a tag as an expression, and a tag
// of digits as an item id, so tags are built only from a fixed name and integer indices:
// Tag("chip", 12) is "chip_12", Tag("cell", 3, 4) is "cell_3_4". The name must be a letter followed
// by letters, digits or "_" (checked; Error otherwise).
class Tag {
 public:
  explicit Tag(std::string_view name);
  Tag(std::string_view name, long long index);
  Tag(std::string_view name, long long index, long long second);
  const std::string& str() const { return text_; }
  operator Obj() const { return Obj(text_); }
  bool operator==(const Tag&) const = default;

 private:
  std::string text_;
};

// A canvas item: an item id or a tag.
struct ItemRef {
  Obj value;
  ItemRef(long long id) : value(id) {}
  ItemRef(int id) : value(id) {}
  ItemRef(const Tag& tag) : value(tag.str()) {}
};

class Canvas : public Widget {
 public:
  Canvas() = default;
  explicit Canvas(const Widget& w) : Widget(w) {}
  static Canvas create(const Widget& parent, Options options = {});

  // Items; every one returns the new item id. Options such as -fill, -outline, -width, -text.
  long long create_rectangle(double x1, double y1, double x2, double y2, Options options = {},
                             const std::vector<Tag>& tags = {}) const;
  long long create_oval(double x1, double y1, double x2, double y2, Options options = {},
                        const std::vector<Tag>& tags = {}) const;
  long long create_line(const std::vector<double>& coords, Options options = {}, const std::vector<Tag>& tags = {}) const;
  long long create_polygon(const std::vector<double>& coords, Options options = {},
                           const std::vector<Tag>& tags = {}) const;
  long long create_text(double x, double y, std::string_view text, Options options = {},
                        const std::vector<Tag>& tags = {}) const;
  long long create_image(double x, double y, const class Photo& photo, Options options = {},
                         const std::vector<Tag>& tags = {}) const;
  long long create_window(double x, double y, const Widget& window, Options options = {},
                          const std::vector<Tag>& tags = {}) const;

  void coords(const ItemRef& item, const std::vector<double>& coords) const;
  std::vector<double> coords(const ItemRef& item) const;
  void itemconfigure(const ItemRef& item, Options options) const;
  Obj itemcget(const ItemRef& item, std::string_view option) const;
  void delete_items(const ItemRef& item) const;
  // Deletes every item, newest first.
  void delete_all() const;
  void move(const ItemRef& item, double dx, double dy) const;
  void raise_item(const ItemRef& item) const;
  void lower_item(const ItemRef& item) const;
  std::vector<long long> find_withtag(const ItemRef& item) const;
  std::vector<long long> find_overlapping(double x1, double y1, double x2, double y2) const;
  std::vector<std::string> gettags(long long item) const;
  // Bounding box (x1, y1, x2, y2) of the items, or nothing when none matches.
  std::optional<std::vector<int>> bbox(const ItemRef& item) const;
  // Binds a sequence on the items of a tag (or one item); the callback belongs to the canvas.
  void tag_bind(const ItemRef& item, std::string_view sequence, EventHandler handler, Bind mode = Bind::Replace) const;

  void set_scrollregion(double x1, double y1, double x2, double y2) const;
  void xview_moveto(double fraction) const;
  void yview_moveto(double fraction) const;
  // Scrolls by `count` "units" or "pages".
  void yview_scroll(int count, std::string_view what = "units") const;
  void xview_scroll(int count, std::string_view what = "units") const;
  std::pair<double, double> yview() const;
  std::pair<double, double> xview() const;
  double canvasx(double screen_x) const;
  double canvasy(double screen_y) const;
};

// Creates many items of one canvas through one reused argument vector. Option names, colours, fonts,
// image names and tag lists are values made once and shared by every item that uses them (Tk keeps
// what it looked up for a value inside it), so an item costs one command call and no parsing.
//   batch.item("text").at(x).at(y).option("-fill", "#fff").tags({Tag("label")}).create();
// The colours given to the items' colour options are held for the canvas while the batch lives:
// Tk gives a colour that no item uses back to the X server and asks the server for it again, a
// round trip each, at its next use, which a canvas that deletes all its items and draws them again
// would pay for every colour on every drawing.
class ItemBatch {
 public:
  explicit ItemBatch(const Canvas& canvas);

  // Starts a new item of `type` ("rectangle", "text", "image", ...).
  ItemBatch& item(std::string_view type);
  ItemBatch& at(double coordinate);
  // An option whose value is shared with every equal value given to this batch; the value of a
  // colour option (-fill, -outline, their active and disabled forms, a bitmap's -foreground and
  // -background) is also held as a colour.
  ItemBatch& option(std::string_view name, std::string_view value);
  // An option with a value of its own (a number, an item's text).
  ItemBatch& option_value(std::string_view name, const Obj& value);
  // The item's tags; equal tag sequences share one list value.
  ItemBatch& tags(std::span<const Tag> tags);
  ItemBatch& tags(std::initializer_list<Tag> tags) { return this->tags(std::span<const Tag>(tags.begin(), tags.size())); }
  // Creates the item; returns its id.
  long long create();

  // The shared value of a text.
  const Obj& shared(std::string_view text);

 private:
  Canvas canvas_;
  std::vector<Obj> words_;
  std::unordered_map<std::string, Obj> shared_;
  std::unordered_map<std::string, Obj> tag_lists_;
  std::vector<Obj> tag_words_;
  std::string tag_key_;
  struct Colors;
  std::shared_ptr<Colors> colors_;
  void hold_color(std::string_view name);
};

class Menu : public Widget {
 public:
  Menu() = default;
  explicit Menu(const Widget& w) : Widget(w) {}
  static Menu create(const Widget& parent, Options options = {{"-tearoff", 0}});

  void add_command(std::string_view label, Command fn, Options options = {}) const;
  void add_cascade(std::string_view label, const Menu& submenu, Options options = {}) const;
  void add_separator() const;
  void add_checkbutton(std::string_view label, Command fn, Options options = {}) const;
  // Removes every entry and releases their callbacks.
  void delete_all() const;
  int entry_count() const;
  void entryconfigure(int index, Options options) const;
  Obj entrycget(int index, std::string_view option) const;
  void invoke(int index) const;
  // Posts the menu at a screen position (tk_popup).
  void popup(int x_root, int y_root) const;
  void unpost() const;
};

class Treeview : public Widget {
 public:
  Treeview() = default;
  explicit Treeview(const Widget& w) : Widget(w) {}
  static Treeview create(const Widget& parent, Options options = {});

  // Inserts a row under `parent` ("" for the top level) at `index` (-1 for the end) and returns
  // the row id that Tk chose.
  std::string insert(std::string_view parent, int index, std::string_view text,
                     const std::vector<std::string>& values = {}, Options options = {}) const;
  void item(std::string_view id, Options options) const;
  Obj item_cget(std::string_view id, std::string_view option) const;
  std::vector<std::string> children(std::string_view id = "") const;
  void set_children(std::string_view id, const std::vector<std::string>& children) const;
  void move(std::string_view id, std::string_view parent, int index) const;
  void delete_items(const std::vector<std::string>& ids) const;
  void delete_all() const;
  bool exists_item(std::string_view id) const;
  int index(std::string_view id) const;

  void heading(std::string_view column, Options options) const;
  // Runs `fn` when the heading is clicked; the callback belongs to the tree.
  void heading_command(std::string_view column, Command fn) const;
  Obj heading_cget(std::string_view column, std::string_view option) const;
  void column(std::string_view column, Options options) const;
  Obj column_cget(std::string_view column, std::string_view option) const;
  void set_value(std::string_view id, std::string_view column, std::string_view value) const;
  std::string value(std::string_view id, std::string_view column) const;

  std::vector<std::string> selection() const;
  void selection_set(const std::vector<std::string>& ids) const;
  void focus_item(std::string_view id) const;
  std::string focused_item() const;
  void see(std::string_view id) const;
  std::string identify_row(int y) const;
};

class Combobox : public Widget {
 public:
  Combobox() = default;
  explicit Combobox(const Widget& w) : Widget(w) {}
  static Combobox create(const Widget& parent, Options options = {});

  void set_values(const std::vector<std::string>& values) const;
  std::vector<std::string> values() const;
  // The selected index (-1 when the text matches no value) and selecting by index.
  int current() const;
  void set_current(int index) const;
  std::string get() const;
  void set(std::string_view text) const;
};

// ttk::entry or a classic entry.
class Entry : public Widget {
 public:
  Entry() = default;
  explicit Entry(const Widget& w) : Widget(w) {}
  static Entry create(const Widget& parent, Options options = {});
  std::string get() const;
  void set(std::string_view text) const;
};

// The ttk style database.
class Style {
 public:
  explicit Style(Interp& interp) : interp_(&interp) {}
  void configure(std::string_view style, Options options) const;
  // State maps: {"-background", {{"active", "#123456"}, {"disabled", "#222222"}}}.
  struct StateValue {
    std::string states;  // "active", "!disabled pressed"
    Obj value;
  };
  void map(std::string_view style, std::string_view option, const std::vector<StateValue>& values) const;
  std::string lookup(std::string_view style, std::string_view option, std::string_view state = {}) const;
  void layout(std::string_view style, const Obj& layout) const;
  Obj layout(std::string_view style) const;
  void element_create(std::string_view name, std::string_view type, std::initializer_list<Obj> args) const;
  void theme_create(std::string_view name, std::string_view parent) const;
  void theme_use(std::string_view name) const;
  std::string theme_in_use() const;
  std::vector<std::string> theme_names() const;

 private:
  Interp* interp_;
};

}  // namespace ui::tk
