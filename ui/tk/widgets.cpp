/*
 * Turns typed calls on canvases, menus, tree views, comboboxes, entries and ttk styles into Tcl
 * words, and converts Tk's replies back to C++ values. Widget methods mostly go through
 * Widget::call, which puts the widget's path first; Style talks to its interpreter directly.
 * Option lists are flattened by option_words and appended after the fixed words. Callbacks are
 * registered with the interpreter before Tk sees their script, so a failed Tk call has to release
 * them again. ItemBatch serves long runs of canvas items: it keeps one word vector and reuses Tcl
 * objects and colours from item to item.
 */
#include "ui/tk/widgets.hpp"

#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_set>

#include "ui/tk/photo.hpp"

namespace ui::tk {

// ---- Tag --------------------------------------------------------------------------------------

Tag::Tag(std::string_view name) : text_(name) {
  // Tk reads an all-digit word as an item id and characters such as `!`, `&&` and parentheses as a
  // tag expression, so only a letter followed by letters, digits or underscores passes: "row_3" is
  // accepted, "3row" and "a&b" throw. The cast is needed because std::isalpha is undefined for
  // negative char values.
  bool ok = !name.empty() && std::isalpha(static_cast<unsigned char>(name.front()));
  for (char c : name) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  // "all" and "current" are tags that Tk manages itself; an item tagged with them could not be
  // addressed on its own.
  if (!ok || name == "all" || name == "current") throw Error("unsafe canvas tag name \"" + std::string(name) + "\"");
}

// The delegated constructor checks the bare name before the number is added, so Tag("all", 1)
// still throws while Tag("cell", 3) gives "cell_3".
Tag::Tag(std::string_view name, long long index) : Tag(name) { text_ += "_" + std::to_string(index); }

// Tag("cell", 3, 7) gives "cell_3_7", the same text as Tag("cell_3", 7); names that share a canvas
// must not overlap in this way.
Tag::Tag(std::string_view name, long long index, long long second) : Tag(name, index) {
  text_ += "_" + std::to_string(second);
}

// ---- Canvas -----------------------------------------------------------------------------------

namespace {

// Gives name, value, name, value in the caller's order. A repeated option is sent twice, and Tk
// keeps the later value.
std::vector<Obj> option_words(Options options) {
  std::vector<Obj> words;
  for (const Option& o : options) {
    words.emplace_back(o.name);
    words.push_back(o.value);
  }
  return words;
}

// Tk expects all tags of an item as the single value of -tags, hence one list object rather than
// one word per tag.
Obj tag_list(const std::vector<Tag>& tags) {
  std::vector<Obj> objs;
  for (const Tag& t : tags) objs.emplace_back(t.str());
  return Obj::list(std::span<const Obj>(objs));
}

std::vector<double> to_doubles(const Obj& list) {
  std::vector<double> out;
  for (const Obj& o : list.to_list()) out.push_back(o.to_double());
  return out;
}

std::vector<long long> to_ids(const Obj& list) {
  std::vector<long long> out;
  for (const Obj& o : list.to_list()) out.push_back(o.to_int());
  return out;
}

}  // namespace

Canvas Canvas::create(const Widget& parent, Options options) { return Canvas(Widget::create(parent, "canvas", options)); }

namespace {
// The options of the canvas items that take a colour.
constexpr std::array<std::string_view, 12> COLOR_OPTIONS{
    "-fill",       "-outline",         "-activefill",       "-activeoutline",      "-disabledfill",      "-disabledoutline",
    "-foreground", "-background",      "-activeforeground", "-activebackground",   "-disabledforeground", "-disabledbackground"};

// The match is exact, whereas Tk also accepts unique abbreviations: an option must be spelled in
// full for its colour to be held.
bool is_color_option(std::string_view name) {
  return std::find(COLOR_OPTIONS.begin(), COLOR_OPTIONS.end(), name) != COLOR_OPTIONS.end();
}

void hold_colors(const Canvas& c, Options options) {
  for (const Option& o : options)
    if (is_color_option(o.name)) c.interp().hold_color(o.value.str());
}

// Builds `create type coordinates options -tags list` and returns the item id Tk answers with, for
// example from `create oval 0 0 10 5 -fill red -tags cell_3`. The coordinates must come before the
// first option.
long long create_item(const Canvas& c, const char* type, std::vector<Obj> args, Options options,
                      const std::vector<Tag>& tags) {
  hold_colors(c, options);
  std::vector<Obj> words{type};
  for (Obj& a : args) words.push_back(std::move(a));
  for (Obj& o : option_words(options)) words.push_back(std::move(o));
  // The tags go last and so override a "-tags" among the options; with no tags the word is left
  // out and such an option stays in force.
  if (!tags.empty()) {
    words.emplace_back("-tags");
    words.push_back(tag_list(tags));
  }
  return c.call("create", std::span<const Obj>(words)).to_int();
}
}  // namespace

long long Canvas::create_rectangle(double x1, double y1, double x2, double y2, Options o, const std::vector<Tag>& t) const {
  return create_item(*this, "rectangle", {x1, y1, x2, y2}, o, t);
}
long long Canvas::create_oval(double x1, double y1, double x2, double y2, Options o, const std::vector<Tag>& t) const {
  return create_item(*this, "oval", {x1, y1, x2, y2}, o, t);
}
// The coordinates travel as one list word, which Tk accepts in place of separate numbers, so the
// length of the line does not change the number of words.
long long Canvas::create_line(const std::vector<double>& coords, Options o, const std::vector<Tag>& t) const {
  return create_item(*this, "line", {Obj::list_of(coords)}, o, t);
}
long long Canvas::create_polygon(const std::vector<double>& coords, Options o, const std::vector<Tag>& t) const {
  return create_item(*this, "polygon", {Obj::list_of(coords)}, o, t);
}
// The text is set by a second call once the id is known, so it wins over a "-text" among the
// options.
long long Canvas::create_text(double x, double y, std::string_view text, Options o, const std::vector<Tag>& t) const {
  long long id = create_item(*this, "text", {x, y}, o, t);
  call("itemconfigure", {id, "-text", text});
  return id;
}
// The item learns only the photo's name; nothing here keeps the Photo object alive for it.
long long Canvas::create_image(double x, double y, const Photo& photo, Options o, const std::vector<Tag>& t) const {
  long long id = create_item(*this, "image", {x, y}, o, t);
  call("itemconfigure", {id, "-image", photo.name()});
  return id;
}
long long Canvas::create_window(double x, double y, const Widget& window, Options o, const std::vector<Tag>& t) const {
  long long id = create_item(*this, "window", {x, y}, o, t);
  call("itemconfigure", {id, "-window", window.path()});
  return id;
}

// Replaces the whole coordinate list. When a tag matches several items, Tk applies this to the
// lowest one only, unlike itemconfigure, which changes all of them; the reading overload likewise
// reports one item.
void Canvas::coords(const ItemRef& item, const std::vector<double>& c) const {
  call("coords", {item.value, Obj::list_of(c)});
}
std::vector<double> Canvas::coords(const ItemRef& item) const { return to_doubles(call("coords", {item.value})); }

void Canvas::itemconfigure(const ItemRef& item, Options options) const {
  hold_colors(*this, options);
  std::vector<Obj> words{item.value};
  for (Obj& o : option_words(options)) words.push_back(std::move(o));
  call("itemconfigure", std::span<const Obj>(words));
}
Obj Canvas::itemcget(const ItemRef& item, std::string_view option) const { return call("itemcget", {item.value, option}); }
void Canvas::delete_items(const ItemRef& item) const { call("delete", {item.value}); }
// Newest first: Tk keeps the users of an image in a list it walks from the newest on every
// release, so deleting thousands of items that show the same photo oldest first costs quadratic time.
void Canvas::delete_all() const {
  // `find all` lists items from bottom to top, which is creation order unless items were raised or
  // lowered, so the newest are normally at the end.
  Obj all = call("find", {"all"});
  std::vector<Obj> ids = all.to_list();
  if (ids.empty()) return;
  // Tk deletes in the order of the words: items 1, 2 and 3 go out as `delete 3 2 1`.
  std::reverse(ids.begin(), ids.end());
  call("delete", std::span<const Obj>(ids));
}
void Canvas::move(const ItemRef& item, double dx, double dy) const { call("move", {item.value, dx, dy}); }
void Canvas::raise_item(const ItemRef& item) const { call("raise", {item.value}); }
void Canvas::lower_item(const ItemRef& item) const { call("lower", {item.value}); }
std::vector<long long> Canvas::find_withtag(const ItemRef& item) const { return to_ids(call("find", {"withtag", item.value})); }
// Ids come in stacking order, lowest first, so the topmost item in the area is the last one.
std::vector<long long> Canvas::find_overlapping(double x1, double y1, double x2, double y2) const {
  return to_ids(call("find", {"overlapping", x1, y1, x2, y2}));
}
std::vector<std::string> Canvas::gettags(long long item) const { return call("gettags", {item}).to_strings(); }

std::optional<std::vector<int>> Canvas::bbox(const ItemRef& item) const {
  Obj r = call("bbox", {item.value});
  // Tk answers with an empty string when nothing matches or the matching items have nothing to
  // show; otherwise the result holds left, top, right and bottom.
  if (r.empty()) return std::nullopt;
  std::vector<int> out;
  for (const Obj& o : r.to_list()) out.push_back(static_cast<int>(o.to_int()));
  return out;
}

void Canvas::tag_bind(const ItemRef& item, std::string_view sequence, EventHandler handler, Bind mode) const {
  const std::string& p = path_for_call();
  Obj words[] = {p, "bind", item.value, sequence};
  // The composed string tells this item and sequence apart from the widget's other bindings; item
  // 12 with `<Enter>` gives "item 12", a newline, then `<Enter>`. The newline keeps the two parts
  // from running together.
  interp().bind_script(words, p, "item " + item.value.str() + "\n" + std::string(sequence), std::move(handler), mode);
}

void Canvas::set_scrollregion(double x1, double y1, double x2, double y2) const {
  configure("-scrollregion", Obj::list({x1, y1, x2, y2}));
}
void Canvas::xview_moveto(double f) const { call("xview", {"moveto", f}); }
void Canvas::yview_moveto(double f) const { call("yview", {"moveto", f}); }
void Canvas::yview_scroll(int count, std::string_view what) const { call("yview", {"scroll", count, what}); }
void Canvas::xview_scroll(int count, std::string_view what) const { call("xview", {"scroll", count, what}); }

namespace {
// The two numbers are the fractions of the scroll region at the start and the end of the visible
// part: "0.25 0.75" means that the middle half is showing.
std::pair<double, double> view_pair(const Obj& r) {
  auto v = to_doubles(r);
  if (v.size() != 2) throw Error("unexpected view result \"" + r.str() + "\"");
  return {v[0], v[1]};
}
}  // namespace

std::pair<double, double> Canvas::yview() const { return view_pair(call("yview")); }
std::pair<double, double> Canvas::xview() const { return view_pair(call("xview")); }
// Converts a position inside the canvas window, such as an event's x, to canvas coordinates by
// adding the scroll offset: with the view's left edge at 100, 20 becomes 120.
double Canvas::canvasx(double sx) const { return call("canvasx", {sx}).to_double(); }
double Canvas::canvasy(double sy) const { return call("canvasy", {sy}).to_double(); }

// ---- ItemBatch --------------------------------------------------------------------------------

// The colours a batch holds, each once, given back to Tk with the last copy of the batch.
struct ItemBatch::Colors {
  Interp* interp = nullptr;
  std::unordered_set<std::string> names;  // every colour asked for, held or not
  std::vector<XColor*> held;
  explicit Colors(Interp* owner) : interp(owner) {}
  // A copied Colors would free every held colour a second time; copies of a batch share one object
  // instead.
  Colors(const Colors&) = delete;
  Colors& operator=(const Colors&) = delete;
  ~Colors() {
    // Tk releases its colours with its main window; after that there is nothing to give back.
    if (held.empty() || Interp::instance() != interp || !Tk_MainWindow(interp->raw())) return;
    // Tk counts references to a colour, so each successful Tk_GetColor is matched by exactly one
    // Tk_FreeColor.
    for (XColor* color : held) Tk_FreeColor(color);
  }
};

ItemBatch::ItemBatch(const Canvas& canvas) : canvas_(canvas) {}

// Takes one reference per colour name for the whole batch. While it is held, Tk keeps the colour
// allocated even if every item that uses it is deleted, and later items find it in Tk's table.
void ItemBatch::hold_color(std::string_view name) {
  Interp& interp = canvas_.interp();
  // Made on the first colour, so copies of a batch share the holder only if they were taken after
  // that point.
  if (!colors_) colors_ = std::make_shared<Colors>(&interp);
  std::string key(name);
  if (colors_->names.contains(key)) return;
  // Recorded before Tk is asked, so a name that Tk refuses is not tried again for each further
  // item.
  colors_->names.insert(key);
  // What follows uses Tk's C interface directly instead of going through Interp::call, so the
  // thread is checked here.
  interp.check_thread();
  Tcl_Interp* raw = interp.raw();
  const Tk_Window main = Tk_MainWindow(raw);
  // Tk allocates a colour for a given window's screen and colormap, so the canvas itself is looked
  // up; the result is null when the application or the canvas is gone.
  const Tk_Window window = main ? Tk_NameToWindow(raw, canvas_.path().c_str(), main) : nullptr;
  // A name Tk refuses is left to the item's creation, which reports it.
  XColor* color = window ? Tk_GetColor(raw, window, Tk_GetUid(key.c_str())) : nullptr;
  // A failed window or colour lookup leaves its message as the interpreter's result; the reset
  // clears it, so this silent attempt leaves no trace.
  if (color)
    colors_->held.push_back(color);
  else
    Tcl_ResetResult(raw);
}

// Starts an item and must come before at(), option() and tags(). The first two words, the canvas
// path and "create", stay for the life of the batch; cutting back to them drops the previous
// item's words but keeps the vector's storage.
ItemBatch& ItemBatch::item(std::string_view type) {
  if (words_.empty()) {
    words_.emplace_back(canvas_.path());
    words_.emplace_back("create");
  }
  words_.resize(2);
  words_.push_back(shared(type));
  return *this;
}

// Appends one number, so a point takes two calls. Coordinates must all be added before the first
// option, since Tk stops reading coordinates there.
ItemBatch& ItemBatch::at(double coordinate) {
  words_.emplace_back(coordinate);
  return *this;
}

// Both words come from the cache, which suits values that recur, such as a few colours or widths.
// Each distinct value stays cached, so values that differ for every item belong in option_value.
ItemBatch& ItemBatch::option(std::string_view name, std::string_view value) {
  words_.push_back(shared(name));
  words_.push_back(shared(value));
  // An empty colour means "not drawn" to Tk, so there is nothing to hold.
  if (!value.empty() && is_color_option(name)) hold_color(value);
  return *this;
}

// The value is neither cached nor held, even when the option takes a colour.
ItemBatch& ItemBatch::option_value(std::string_view name, const Obj& value) {
  words_.push_back(shared(name));
  words_.push_back(value);
  return *this;
}

ItemBatch& ItemBatch::tags(std::span<const Tag> tags) {
  if (tags.empty()) return *this;
  // The key joins the tags with a trailing space each: "row_1" and "cell" give "row_1 cell ".
  // Tag's checks rule out spaces inside a tag, so different lists cannot share a key; the same
  // tags in another order get a list of their own.
  tag_key_.clear();
  for (const Tag& t : tags) {
    tag_key_ += t.str();
    tag_key_ += ' ';
  }
  // The finished list object is reused for every item with these tags, so Tcl need not build and
  // parse it again.
  auto it = tag_lists_.find(tag_key_);
  if (it == tag_lists_.end()) {
    tag_words_.clear();
    for (const Tag& t : tags) tag_words_.push_back(shared(t.str()));
    it = tag_lists_.emplace(tag_key_, Obj::list(std::span<const Obj>(tag_words_))).first;
  }
  words_.push_back(shared("-tags"));
  words_.push_back(it->second);
  return *this;
}

// After item() there are at least three words: path, "create" and type. Fewer means that no item
// was started. The path is already the first word, so the interpreter is called directly. The
// words are kept afterwards, so a second create() without item() makes an identical item.
long long ItemBatch::create() {
  if (words_.size() < 3) throw Error("no canvas item started");
  return canvas_.interp().call(std::span<const Obj>(words_)).to_int();
}

// Returns the one Obj kept for this text, making it on first use. No method here removes entries,
// so the cache grows with the number of distinct texts.
const Obj& ItemBatch::shared(std::string_view text) {
  auto it = shared_.find(std::string(text));
  if (it == shared_.end()) it = shared_.emplace(std::string(text), Obj(text)).first;
  return it->second;
}

// ---- Menu -------------------------------------------------------------------------------------

Menu Menu::create(const Widget& parent, Options options) { return Menu(Widget::create(parent, "menu", options)); }

namespace {
// Adds an entry whose callback, if there is one, is already registered; a failed add therefore has
// to undo that registration.
void add_entry(const Menu& m, const char* type, std::string_view label, std::optional<Obj> command,
               Options options) {
  std::vector<Obj> words{type, "-label", label};
  if (command) {
    words.emplace_back("-command");
    words.push_back(*command);
  }
  for (Obj& o : option_words(options)) words.push_back(std::move(o));
  try {
    m.call("add", std::span<const Obj>(words));
  } catch (...) {
    // No entry refers to the script after a failure, so nothing else would release it before the
    // menu goes.
    if (command) m.interp().release(*command);
    throw;
  }
}
}  // namespace

void Menu::add_command(std::string_view label, Command fn, Options options) const {
  add_entry(*this, "command", label, interp().command(std::move(fn), path_for_call()), options);
}

void Menu::add_checkbutton(std::string_view label, Command fn, Options options) const {
  add_entry(*this, "checkbutton", label, interp().command(std::move(fn), path_for_call()), options);
}

void Menu::add_cascade(std::string_view label, const Menu& submenu, Options options) const {
  std::vector<Obj> words{"cascade", "-label", label, "-menu", submenu.path()};
  for (Obj& o : option_words(options)) words.push_back(std::move(o));
  call("add", std::span<const Obj>(words));
}

void Menu::add_separator() const { call("add", {"separator"}); }

// Tk gives the zero-based index of the last entry, or "none" for an empty menu: 4 means five
// entries. A tear-off line counts as entry 0.
int Menu::entry_count() const {
  Obj last = call("index", {"end"});
  if (last.str() == "none") return 0;
  return static_cast<int>(last.to_int()) + 1;
}

// Reads the callback scripts first, because they can no longer be queried once the entries are
// gone, and releases them only after the deletion, so that no live entry points at a released
// callback.
void Menu::delete_all() const {
  int n = entry_count();
  std::vector<Obj> commands;
  for (int i = 0; i < n; ++i) {
    std::string type = call("type", {i}).str();
    // Separators and tear-off lines have no -command option, and asking them for it would be an
    // error.
    if (type == "command" || type == "checkbutton" || type == "radiobutton") commands.push_back(entrycget(i, "-command"));
  }
  call("delete", {0, "end"});
  for (const Obj& c : commands) interp().release(c);
}

void Menu::entryconfigure(int index, Options options) const {
  std::vector<Obj> words{index};
  for (Obj& o : option_words(options)) words.push_back(std::move(o));
  call("entryconfigure", std::span<const Obj>(words));
}

Obj Menu::entrycget(int index, std::string_view option) const { return call("entrycget", {index, option}); }
void Menu::invoke(int index) const { call("invoke", {index}); }
// tk_popup is a Tcl procedure that takes the menu as an argument, not a menu subcommand. The call
// bypasses Widget::call, so path_for_call makes the existence check. The coordinates are relative
// to the screen.
void Menu::popup(int x_root, int y_root) const { interp().call({"tk_popup", path_for_call(), x_root, y_root}); }
void Menu::unpost() const { call("unpost"); }

// ---- Treeview ---------------------------------------------------------------------------------

Treeview Treeview::create(const Widget& parent, Options options) {
  return Treeview(Widget::create(parent, "ttk::treeview", options));
}

// An empty `parent` is the invisible root item, and a negative `index` appends. The values go as
// one list, the first for the first column and so on. Returns the id Tk chose, or the one given
// with an "-id" option.
std::string Treeview::insert(std::string_view parent, int index, std::string_view text,
                             const std::vector<std::string>& values, Options options) const {
  std::vector<Obj> words{parent, index < 0 ? Obj("end") : Obj(index), "-text", text, "-values", Obj::list_of(values)};
  for (Obj& o : option_words(options)) words.push_back(std::move(o));
  return call("insert", std::span<const Obj>(words)).str();
}

void Treeview::item(std::string_view id, Options options) const {
  std::vector<Obj> words{id};
  for (Obj& o : option_words(options)) words.push_back(std::move(o));
  call("item", std::span<const Obj>(words));
}

// Tree items have no cget: naming an option without a value is Tk's way to read it. Headings and
// columns are read in the same way.
Obj Treeview::item_cget(std::string_view id, std::string_view option) const { return call("item", {id, option}); }
std::vector<std::string> Treeview::children(std::string_view id) const { return call("children", {id}).to_strings(); }
// Sets the complete list of children in the given order; a former child missing from it is
// detached from the tree but not deleted.
void Treeview::set_children(std::string_view id, const std::vector<std::string>& c) const {
  call("children", {id, Obj::list_of(c)});
}
void Treeview::move(std::string_view id, std::string_view parent, int index) const {
  call("move", {id, parent, index < 0 ? Obj("end") : Obj(index)});
}
void Treeview::delete_items(const std::vector<std::string>& ids) const { call("delete", {Obj::list_of(ids)}); }
// The root item cannot be deleted itself, so its children are, and their descendants go with them.
void Treeview::delete_all() const { delete_items(children("")); }
bool Treeview::exists_item(std::string_view id) const { return call("exists", {id}).to_bool(); }
int Treeview::index(std::string_view id) const { return static_cast<int>(call("index", {id}).to_int()); }

void Treeview::heading(std::string_view column, Options options) const {
  std::vector<Obj> words{column};
  for (Obj& o : option_words(options)) words.push_back(std::move(o));
  call("heading", std::span<const Obj>(words));
}

// Swaps a heading's callback. The old script is read first, while Tk still has it, so an unknown
// column fails before anything is registered. If setting the new script fails, only the new one is
// released and the heading keeps its old callback.
void Treeview::heading_command(std::string_view column, Command fn) const {
  Obj old = heading_cget(column, "-command");
  Obj script = interp().command(std::move(fn), path_for_call());
  try {
    call("heading", {column, "-command", script});
  } catch (...) {
    interp().release(script);
    throw;
  }
  // Released only after the heading points to the new script, so a click can never reach a
  // released callback.
  interp().release(old);
}

Obj Treeview::heading_cget(std::string_view column, std::string_view option) const {
  return call("heading", {column, option});
}

void Treeview::column(std::string_view column, Options options) const {
  std::vector<Obj> words{column};
  for (Obj& o : option_words(options)) words.push_back(std::move(o));
  call("column", std::span<const Obj>(words));
}

Obj Treeview::column_cget(std::string_view column, std::string_view option) const { return call("column", {column, option}); }
void Treeview::set_value(std::string_view id, std::string_view column, std::string_view value) const {
  call("set", {id, column, value});
}
std::string Treeview::value(std::string_view id, std::string_view column) const { return call("set", {id, column}).str(); }
std::vector<std::string> Treeview::selection() const { return call("selection").to_strings(); }
// The list replaces the whole selection; an empty one clears it.
void Treeview::selection_set(const std::vector<std::string>& ids) const { call("selection", {"set", Obj::list_of(ids)}); }
// This is the tree's own focus item, separate from the keyboard focus that focus_set moves.
void Treeview::focus_item(std::string_view id) const { call("focus", {id}); }
std::string Treeview::focused_item() const { return call("focus").str(); }
void Treeview::see(std::string_view id) const { call("see", {id}); }
// `y` is relative to the widget. The result is empty when there is no row at that height.
std::string Treeview::identify_row(int y) const { return call("identify", {"row", 0, y}).str(); }

// ---- Combobox and Entry -----------------------------------------------------------------------

Combobox Combobox::create(const Widget& parent, Options options) {
  return Combobox(Widget::create(parent, "ttk::combobox", options));
}
void Combobox::set_values(const std::vector<std::string>& values) const { configure("-values", Obj::list_of(values)); }
std::vector<std::string> Combobox::values() const { return cget("-values").to_strings(); }
// Gives -1 when the text in the field is not one of the listed values.
int Combobox::current() const { return static_cast<int>(call("current").to_int()); }
void Combobox::set_current(int index) const { call("current", {index}); }
std::string Combobox::get() const { return call("get").str(); }
void Combobox::set(std::string_view text) const { call("set", {text}); }

Entry Entry::create(const Widget& parent, Options options) { return Entry(Widget::create(parent, "ttk::entry", options)); }
std::string Entry::get() const { return call("get").str(); }
// ttk::entry has no `set` subcommand, so the old text is removed and the new one inserted at 0. Tk
// sees two edits, and key validation, if switched on, runs for each.
void Entry::set(std::string_view text) const {
  call("delete", {0, "end"});
  call("insert", {0, text});
}

// ---- Style ------------------------------------------------------------------------------------

void Style::configure(std::string_view style, Options options) const {
  std::vector<Obj> words{"ttk::style", "configure", style};
  for (Obj& o : option_words(options)) words.push_back(std::move(o));
  interp_->call(std::span<const Obj>(words));
}

// Tk uses the first pair whose states match, so narrower states must come before wider ones: with
// "active" ahead of "pressed active", the second pair would never be chosen.
void Style::map(std::string_view style, std::string_view option, const std::vector<StateValue>& values) const {
  std::vector<Obj> pairs;
  for (const StateValue& v : values) {
    pairs.emplace_back(v.states);
    pairs.push_back(v.value);
  }
  interp_->call({"ttk::style", "map", style, option, Obj::list(std::span<const Obj>(pairs))});
}

// Without a state word Tk looks up the value for the normal state.
std::string Style::lookup(std::string_view style, std::string_view option, std::string_view state) const {
  if (state.empty()) return interp_->call({"ttk::style", "lookup", style, option}).str();
  return interp_->call({"ttk::style", "lookup", style, option, state}).str();
}

// With a layout word the command sets the style's layout; without it, as in the next overload, it
// returns the current one.
void Style::layout(std::string_view style, const Obj& layout) const { interp_->call({"ttk::style", "layout", style, layout}); }
Obj Style::layout(std::string_view style) const { return interp_->call({"ttk::style", "layout", style}); }

void Style::element_create(std::string_view name, std::string_view type, std::initializer_list<Obj> args) const {
  std::vector<Obj> words{"ttk::style", "element", "create", name, type};
  words.insert(words.end(), args.begin(), args.end());
  interp_->call(std::span<const Obj>(words));
}

// Only defines the theme, which inherits from `parent`; widgets keep their look until theme_use
// selects it.
void Style::theme_create(std::string_view name, std::string_view parent) const {
  interp_->call({"ttk::style", "theme", "create", name, "-parent", parent});
}
void Style::theme_use(std::string_view name) const { interp_->call({"ttk::style", "theme", "use", name}); }
// The same subcommand as in theme_use, but without a name it reports the current theme instead of
// switching.
std::string Style::theme_in_use() const { return interp_->call({"ttk::style", "theme", "use"}).str(); }
std::vector<std::string> Style::theme_names() const { return interp_->call({"ttk::style", "theme", "names"}).to_strings(); }

}  // namespace ui::tk
