#pragma once
// The assign list without a display: rows (elements) with tick states, notes, warnings, quiet notes,
// tips and locks; the filter and the search that decide the shown rows; the focused and partner
// rows; what a tick, a removal or a focus change asks of the owner; keyboard moves; the rows under
// the pointer and the view fractions that show a row; the foot; and the drawing of the rows as a
// list of operations. The widget (ui/views/class_editing/assign_list) feeds it Tk's events and replays them.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui::views::assign_list {

inline constexpr std::string_view ON = "on";
inline constexpr std::string_view OFF = "off";
inline constexpr std::string_view MIXED = "mixed";
inline constexpr std::string_view ALL = "all";
inline constexpr std::string_view ASSIGNED = "assigned";
inline constexpr int ROW = 30;  // design pixels
inline constexpr int BOX = 16;
inline constexpr int PAD = 8;

struct Element {
  std::string key;
  std::string label;
  std::string search{};
  bool operator==(const Element&) const = default;
};

using Note = std::pair<std::string, std::string>;  // (note, detail)

struct Callbacks {
  std::function<void(const std::map<std::string, bool>& change)> on_change;
  std::function<void(const std::string& key)> on_open{};
  std::function<void(const std::vector<std::string>& keys)> on_remove_all{};
  std::function<void(const std::optional<std::string>& key)> on_focus{};
};

// The widget's side: a redraw, the foot's refresh, the scroll region's height, and scrolling a
// row into view.
struct Host {
  std::function<void()> draw{};
  std::function<void()> refresh_foot{};
  std::function<void(int height)> scroll_height{};
  std::function<void(const std::string& key)> see{};
};

// Text widths of the theme's font roles.
using Measure = std::function<int(std::string_view role, std::string_view text)>;

// One drawing operation of a row, bottom to top: "band" and "outline" rectangles, "image" (a
// tick state, "lock" or "warning", anchored west), "text" (anchored "w" or "e").
struct Op {
  std::string kind;
  std::vector<double> coords;
  std::string color{};  // fill of a band or text, outline of an outline
  std::string image{};
  std::string text{};
  std::string font{};
  std::string anchor{};
  bool dashed = false;
  bool operator==(const Op&) const = default;
};

struct Foot {
  std::string count;
  bool remove_enabled = false;
};

class ListModel {
 public:
  ListModel(Callbacks callbacks, int row_height = ROW, Host host = {});

  void set_elements(std::vector<Element> elements);
  void load(const std::map<std::string, std::string>& states, const std::map<std::string, Note>& notes = {},
            const std::vector<std::string>& warnings = {}, const std::vector<std::string>& quiet = {},
            const std::map<std::string, std::string>& tips = {}, const std::vector<std::string>& locked = {});
  void refill() { fill(); }
  // The search text and the filter value; each refills.
  void set_search(std::string text);
  void set_filter(std::string value);
  const std::string& search() const { return search_; }
  const std::string& filter() const { return filter_; }
  void set_partner(const std::optional<std::string>& key);
  void select_key(const std::optional<std::string>& key);
  // The list's part of set_enabled (the widget sets its entry and filter first).
  void set_enabled(bool enabled, std::string reason = {});

  std::string state(const std::string& key) const;
  std::vector<std::string> visible() const { return shown_; }
  Note note(const std::string& key) const;
  bool toggle(const std::optional<std::string>& key);
  void remove_all();
  void fill();
  void move(int step);
  void move_to(int index);
  // The press of button 1 at canvas x and canvas y; the double press.
  void click(double x, double canvas_y);
  void double_click(double x, double canvas_y);
  // Down in the search entry: the first row focused when none is (the widget moves the focus).
  void focus_list();

  const std::optional<std::string>& focused() const { return focused_; }
  const std::optional<std::string>& partner() const { return partner_; }
  bool enabled() const { return enabled_; }
  const std::string& reason() const { return reason_; }
  const std::vector<Element>& elements() const { return elements_; }
  bool double_toggles = true;

  // ---- geometry and texts -----------------------------------------------------------------------
  // Row height in screen pixels.
  int row_px() const;
  // The shown row at a canvas y (floor): none above the first or below the last.
  std::optional<std::string> row_at(double canvas_y) const;
  // Whether a canvas x lies in the tick-box zone (x ≤ px(28)).
  static bool in_box(double x);
  // The first fraction to move the view to that shows the row whole; none when it is in view.
  std::optional<double> see_fraction(const std::string& key, double top, double bottom) const;
  // The hover tip of the row at a canvas y: full label when cut, note detail, tip; "" for none.
  std::string tip_text(double canvas_y, int width, const Measure& measure) const;
  bool label_cut(const std::string& key, const std::string& label, int width, const Measure& measure) const;
  Foot foot() const;
  // The drawing of every shown row for a canvas `width` at a display `scale`.
  std::vector<Op> layout_rows(int width, const Measure& measure, double scale, bool has_focus) const;
  // A label cut to `room` with the ellipsis (the ellipsis alone when nothing fits).
  static std::string cut_label(std::string_view text, const std::function<int(std::string_view)>& measure, int room);

 private:
  void tell_focus();
  void redraw() const;

  Callbacks callbacks_;
  int row_;
  Host host_;
  std::vector<Element> elements_;
  std::map<std::string, std::string> state_;
  std::map<std::string, Note> notes_;
  std::set<std::string> warnings_, quiet_, locked_;
  std::map<std::string, std::string> tips_;
  std::optional<std::string> partner_;
  std::vector<std::string> shown_;
  std::optional<std::string> focused_;
  bool enabled_ = true;
  std::string reason_;
  std::string search_;
  std::string filter_{ALL};
};

}  // namespace ui::views::assign_list
