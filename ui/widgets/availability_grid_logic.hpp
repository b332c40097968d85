#pragma once
// The availability grid without a display: one school week of days (columns) and periods (rows),
// with blocked slots and their reasons, locked and closed slots and the lesson cells an owner hands
// over; its geometry over a canvas size, hit testing, the editing by pointer and keys, the hover
// texts, the highlight and flash marks, and the full drawing as a list of canvas items. The widget
// (ui/widgets/availability_grid) feeds it Tk's events and replays the items.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/school/models.hpp"

namespace ui::widgets::availability_grid {

// Lengths in design pixels (passed through px before use).
inline constexpr int HEADER_HEIGHT = 20;
inline constexpr int MIN_ROW = 15;
inline constexpr int MAX_ROW = 56;
inline constexpr int MIN_LABEL = 90;
inline constexpr int MAX_LABEL = 170;
inline constexpr int TWO_LINES = 30;

inline constexpr std::string_view VIEW = "view";
inline constexpr std::string_view EDIT = "edit";

// One cell of the week: (day key, period id). Not the numbered slot of the timetable problem.
struct Slot {
  std::string day;
  std::string period;
  bool operator==(const Slot&) const = default;
  auto operator<=>(const Slot&) const = default;
};
struct SlotHash {
  std::size_t operator()(const Slot& s) const {
    return std::hash<std::string>{}(s.day) * 31u ^ std::hash<std::string>{}(s.period);
  }
};

// One lesson shown in a cell; no colour (or an empty one) draws in the theme's neutral colour.
struct CellPart {
  std::string text;
  std::string secondary{};
  std::optional<std::string> color{};
  // A shorter form of the text ("3 secc." for "3 secciones"), shown whole where the text alone is
  // too wide for its cell; "" for none.
  std::string short_text{};
  // A shorter form of the secondary text (a class's code beside its short name), shown, whole or
  // cut, where the secondary text does not fit whole; "" for none.
  std::string secondary_short{};
  // The rows this lesson covers from the cell's start row; below 1: the cell's span.
  int span = 0;
  bool operator==(const CellPart&) const = default;
};

// What one lesson cell shows: its parts, the rows it covers from its start row (below 1 counts as
// 1) and whether the class is split into two groups. Every part is a box of its own over its rows;
// the parts that share rows of a day, of this cell or of another that starts elsewhere, stand side
// by side in lanes of equal width, at most MAX_LANES of them, the others counted on their cell.
struct GridCell {
  std::vector<CellPart> parts;
  int span = 1;
  bool split = false;
  bool operator==(const GridCell&) const = default;
  // The rows covered, at least 1.
  int rows() const { return span < 1 ? 1 : span; }
  // The rows part `part` covers, at least 1.
  int rows(std::size_t part) const { return part < parts.size() && parts[part].span >= 1 ? parts[part].span : rows(); }
};

// The lanes a day column is divided into at most.
inline constexpr int MAX_LANES = 3;

// One drawn part of a lesson cell: the cell's start and the part's index.
struct Pick {
  Slot start;
  int part = 0;
  bool operator==(const Pick&) const = default;
};

using SlotTexts = core::OrderedMap<Slot, std::string, SlotHash>;  // blocked (reasons), closed (texts)
using SlotSet = std::unordered_set<Slot, SlotHash>;
using Cells = core::OrderedMap<Slot, GridCell, SlotHash>;
using Highlight = core::OrderedMap<Slot, std::set<int>, SlotHash>;
using Periods = std::vector<core::Ref<core::Period>>;
// The number each teaching period shows in its row's label ("P3"), by period id: the school day's
// numbering, which the owner works out (core::school_day::numbers). A period without one shows
// its id.
using PeriodNumbers = std::map<std::string, int>;
// The rows of the week in order, breaks included, with their numbers.
struct Rows {
  Periods periods;
  PeriodNumbers numbers{};
};

// A box outlined by the flash: its start row's day and period and the rows it covers.
struct FlashCell {
  std::string day;
  std::string period;
  int span = 1;
  bool operator==(const FlashCell&) const = default;
};

// What a point of the canvas falls in: kind "cell", "day", "period" or "none".
struct Hit {
  std::string kind;
  std::optional<std::string> day{};
  std::optional<std::string> period{};
  bool operator==(const Hit&) const = default;
};

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const Box&) const = default;
};

// Current size (winfo) and configured -width/-height of the canvas.
struct CanvasSize {
  int width = 1, height = 1;
  int configured_width = 0, configured_height = 0;
};

// Text widths and line heights of the theme's font roles, in canvas pixels.
struct Fonts {
  std::function<int(std::string_view role, std::string_view text)> measure;
  std::function<int(std::string_view role)> linespace;
};

// One canvas item of a drawing: type ("rectangle", "text", "line", "oval", "polygon"), coordinates,
// Tk options other than the font, the font role of a text ("" for none) and its one tag ("" none).
struct Item {
  std::string type;
  std::vector<double> coords;
  std::vector<std::pair<std::string, std::string>> options{};
  std::string font{};
  std::string tag{};
  bool operator==(const Item&) const = default;
  // The value of an option, or "" when it is not set.
  std::string option(std::string_view name) const;
};

// What the grid tells its owner, and asks of it. Only on_change is required.
struct Callbacks {
  std::function<void(const SlotTexts& blocked)> on_change;
  std::function<void(const std::vector<Slot>& slots)> on_reason{};
  std::function<void(const std::optional<Slot>& slot)> on_select{};
  std::function<std::string(const Slot& start)> describe{};
  std::function<void(const Slot& start, int part)> on_pick{};
  // Commits what is typed elsewhere before a press edits the grid: false stops the press. Its
  // commit may load the grid again; the press then acts on the grid as it stands after.
  std::function<bool()> before_edit{};
};

// The widget's side of the model: a full repaint, and the canvas height set_data asks for.
struct Host {
  std::function<void()> redraw{};
  std::function<void(int height)> set_height{};
};

class GridModel {
 public:
  GridModel(Callbacks callbacks, Fonts fonts, Host host = {});

  // ---- set-up -------------------------------------------------------------------------------
  // Replaces the whole week with copies of what it is given (none of the caller's containers is
  // kept), ends a running stroke, drops a focus or selection that no longer exists, moves the
  // selection to the start of the lesson cell that now covers it, asks for the wanted height and
  // redraws. The same entity's week again keeps the painted range, the selection and the focus;
  // for another entity's call forget_marks first.
  void set_data(std::vector<std::string> days, Rows rows, const SlotTexts& blocked, const SlotSet& locked = {},
                const Cells& cells = {}, const SlotTexts& closed = {});
  // Drops what was made on the week shown so far: the painted range, the selected slot and the
  // keyboard focus, and ends a running stroke; neither redraws nor tells on_select.
  void forget_marks();
  // VIEW or EDIT; any other text is VIEW. Ends a running stroke, sets the cursor, redraws.
  void set_mode(std::string_view mode);
  // The slots an edit may change: days × teaching periods, less the locked ones.
  SlotSet editable() const;
  bool is_editable(const Slot& slot) const;

  // Set by the owner: when false, presses, Space, F2 and right-clicks edit nothing.
  bool enabled = true;
  // Set by the owner: a one-line lesson text that does not fit keeps its secondary text (cut).
  bool full_names = false;
  // Canvas size, kept current by the widget.
  CanvasSize size;

  // ---- state (read) -------------------------------------------------------------------------
  const std::vector<std::string>& days() const { return days_; }
  const Periods& periods() const { return periods_; }
  const SlotTexts& blocked() const { return blocked_; }
  const SlotSet& locked() const { return locked_; }
  const SlotTexts& closed() const { return closed_; }
  const Cells& cells() const { return cells_; }
  const SlotSet& in_use() const { return in_use_; }
  const std::string& mode() const { return mode_; }
  const std::string& cursor() const { return cursor_; }
  const std::optional<Slot>& selected() const { return selected_; }
  int selected_part() const { return selected_part_; }
  const Highlight& highlight() const { return highlight_; }
  const std::vector<FlashCell>& flashing() const { return flashing_; }
  const std::optional<bool>& painting() const { return paint_; }
  const std::vector<Slot>& touched() const { return touched_; }
  const std::vector<Slot>& last_range() const { return last_range_; }
  const std::optional<Slot>& focus() const { return focus_; }

  // ---- geometry -----------------------------------------------------------------------------
  int label_width() const;
  // (label width, day width); the day width is real.
  std::pair<int, double> columns() const;
  static int break_px(int row);
  int row_px() const;
  // (top, height) of every period, breaks included.
  std::vector<std::pair<int, int>> row_spans() const;
  int wanted_height() const;
  // The box of a cell over `span` rows from its start; throws std::out_of_range for a day or
  // period not in the grid.
  Box cell_box(const std::string& day, const std::string& period_id, int span = 1) const;
  Hit hit(double x, double y) const;
  // The start slot of a lesson cell covering `slot`: the slot itself where a cell starts there,
  // else the cell whose part covering it stands in the leftmost lane; else the slot itself.
  Slot start_of(const Slot& slot) const;
  // The drawn lesson part under x in the row of `slot` (x left or right of the day column counts
  // as its first or last lane); none where no drawn part covers that row and lane.
  std::optional<Pick> pick_at(const Slot& slot, double x) const;
  // The box part `part` of the cell starting at `start` is drawn in; none for a part not drawn.
  std::optional<Box> part_box(const Slot& start, int part) const;
  std::string period_text(const core::Period& period) const;
  // The text cut to `room` pixels with the ellipsis, one code point at a time.
  static std::string cut(std::string_view text, const std::function<int(std::string_view)>& measure, int room);
  // A name (a class's, a teacher's) cut to `room` pixels so that it reads apart from the other
  // names shown in its rows (`together`), its beginning kept first (cut_apart: "5.º B…" beside
  // "5.º P…"), else from those of its own day beside it (`near`); where neither cut tells it apart,
  // or not a letter fits, the ellipsis alone, which sends the reader to the cell's tip
  // (cut_apart_or_mark); empty when not even that fits.
  static std::string cut_name(std::string_view text, const std::vector<std::string>& together,
                              const std::vector<std::string>& near,
                              const std::function<int(std::string_view)>& measure, int room);
  // The text whole when it fits `room`, else on two lines broken at a space (the second cut to
  // `room` if need be); cut on one line when its first word alone is too wide.
  static std::string two_lines(std::string_view text, const std::function<int(std::string_view)>& measure, int room);

  // ---- editing --------------------------------------------------------------------------------
  // The left press (after the widget took the focus and hid the tip), motion with the button
  // held, and its release.
  void press(double x, double y);
  void drag(double x, double y);
  void release();
  // Escape during a stroke: the cells it painted or freed are as they were before it (a freed
  // cell with its reason), and its release reports nothing. Nothing happens without a stroke.
  void cancel_stroke();
  void apply(const Slot& slot);
  void toggle_many(const std::vector<Slot>& slots);
  void right_click(double x, double y);
  void edit_reason(const std::optional<Slot>& slot);
  void set_reason(const std::vector<Slot>& slots, const std::string& reason);
  void select(const std::optional<Slot>& slot);
  // Drops the selection and redraws, without telling on_select.
  void clear_selection();
  void move_focus(int dx, int dy);
  void toggle_focused();

  // ---- hover ----------------------------------------------------------------------------------
  std::string tooltip_text(const Slot& slot) const;
  std::string closed_label(const Slot& slot) const;
  // The tip for a pointer at (x, y): the break's tip on a break row, else the cell's text; "" none.
  std::string motion_text(double x, double y) const;

  // ---- highlight and flash ------------------------------------------------------------------
  // Stores and redraws only when the mapping differs by value (order aside).
  void set_highlight(const Highlight& highlight);
  // The cells the flash outlines; empty ends it. Redraws.
  void set_flashing(std::vector<FlashCell> cells);
  // The end of a flash: state cleared; redraws when `redraw` holds.
  void end_flash(bool redraw);

  // ---- drawing --------------------------------------------------------------------------------
  // Every item of a full repaint, bottom to top. `focused`: the canvas holds the keyboard focus.
  std::vector<Item> draw_items(bool focused) const;

 private:
  struct Geometry;
  // One part of a lesson cell as laid out: its day column and rows [first, end), and its lane
  // among the `lanes` that the parts sharing its rows take (transitively), drawn when lane < MAX_LANES.
  struct Piece {
    Slot start;
    int part = 0;
    std::size_t day = 0, first = 0, end = 0;
    int lane = 0, lanes = 1;
    bool shown() const { return lane < MAX_LANES; }
  };
  Geometry geometry() const;
  void lay_out();
  Box piece_box(const Geometry& g, const Piece& piece) const;
  const Piece* piece_of(const Slot& start, int part) const;
  // The bounds of the drawn parts of the cell starting at `start`; none when none is drawn.
  std::optional<Box> drawn_box(const Geometry& g, const Slot& start) const;
  void redraw() const;
  void report_change();
  // The second lines, as they are cut (their short forms where they have one), of the lessons
  // shown in the rows `piece` covers, on any day: the names its own cut reads apart from.
  // `same_day`: only those of its own day, drawn right beside it.
  std::vector<std::string> names_beside(const Piece& piece, bool same_day = false) const;
  // The room a lesson's one-line text has in its box.
  int text_room(const Box& b, bool dimmed) const;
  // Whether some one-line lesson text with a short form does not fit whole: the grid then shows
  // every text that has a short form by it, one form through the grid.
  bool short_forms(const Geometry& g, bool dimmed) const;
  void lesson_items(std::vector<Item>& out, const Geometry& g, const Slot& start, const GridCell& cell,
                    bool dimmed, bool use_short) const;
  void glow_items(std::vector<Item>& out, const Geometry& g, const Slot& start, const std::set<int>& parts) const;
  std::optional<std::size_t> period_index(const std::string& id) const;
  std::optional<std::size_t> day_index(const std::string& day) const;
  const core::Period* period_of(const std::string& id) const;

  Callbacks callbacks_;
  Fonts fonts_;
  Host host_;
  std::vector<std::string> days_;
  Periods periods_;
  PeriodNumbers numbers_;
  SlotTexts blocked_;
  SlotSet locked_;
  SlotTexts closed_;
  Cells cells_;
  SlotSet in_use_;
  core::OrderedMap<Slot, Slot, SlotHash> start_;
  std::vector<Piece> pieces_;
  // The index in pieces_ of every part of a cell, by its start and in part order.
  core::OrderedMap<Slot, std::vector<std::size_t>, SlotHash> cell_pieces_;
  std::string mode_{VIEW};
  std::string cursor_;
  std::optional<Slot> selected_;
  int selected_part_ = 0;
  Highlight highlight_;
  std::vector<FlashCell> flashing_;
  std::optional<bool> paint_;
  std::vector<Slot> touched_;
  // The blocked cells as the running stroke found them, for its cancelling.
  SlotTexts before_stroke_;
  std::vector<Slot> last_range_;
  std::optional<Slot> focus_;
};

}  // namespace ui::widgets::availability_grid
