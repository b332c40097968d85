/*
 * Holds the state of one school week and works out from it what a pointer or key does and which
 * canvas items show it. New data is laid out once into lesson pieces with lanes and a map from
 * covered slots to the cell that answers for them; hit tests, selection and drawing all read that
 * result. Pixel positions are derived anew from `size` by the same column and row functions for
 * hits and for painting, so the two agree as long as `size` is current. An edit by pointer is a
 * stroke: a press opens it, drags extend it, and a release reports it once or a cancel puts the
 * old blocks back. Changes reach the screen through the host's redraw callback, which in turn asks
 * for the item list.
 */
#include "ui/widgets/availability_grid_logic.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "core/base/numbers.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/widgets/elide.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/palette.hpp"

namespace ui::widgets::availability_grid {

using core::i18n::t;
using palette::px;
using palette::TOKENS;

namespace {

// Font roles, not font names: they go to the measuring callbacks and into Item::font, and the
// canvas side turns them into real fonts. Measuring and drawing must use the same role, or texts
// that were found to fit would not.
const std::string SMALL = "small";
const std::string SMALL_BOLD = "small_bold";

Item rectangle(const Box& b, std::vector<std::pair<std::string, std::string>> options, std::string tag = {}) {
  return Item{"rectangle", {b.x0, b.y0, b.x1, b.y1}, std::move(options), {}, std::move(tag)};
}

// Without an anchor the option is left out, and Tk then centres the text on the point.
Item text_item(double x, double y, std::string text, std::string font, std::string fill, std::string tag = {},
               std::string anchor = {}) {
  Item item{"text", {x, y}, {{"-text", std::move(text)}, {"-fill", std::move(fill)}}, std::move(font), std::move(tag)};
  if (!anchor.empty()) item.options.emplace_back("-anchor", std::move(anchor));
  return item;
}

}  // namespace

// An option that is missing and one set to an empty text give the same answer.
std::string Item::option(std::string_view name) const {
  for (const auto& [key, value] : options)
    if (key == name) return value;
  return {};
}

// Everything a repaint or a hit test needs of the layout, computed once.
struct GridModel::Geometry {
  int label = 0;
  // Fractional, so that the columns together fill the width without a remainder at the right.
  double column = 0;
  int row = 0;
  int header = 0;
  // Top and height of each period's row, in the order of periods_.
  std::vector<std::pair<int, int>> spans;
};

GridModel::GridModel(Callbacks callbacks, Fonts fonts, Host host)
    : callbacks_(std::move(callbacks)), fonts_(std::move(fonts)), host_(std::move(host)) {
  // The same start size as the canvas is created with, so the geometry has usable numbers before
  // the first size is copied in.
  size.configured_width = px(MIN_LABEL + 280);
  size.configured_height = px(HEADER_HEIGHT);
}

void GridModel::redraw() const {
  if (host_.redraw) host_.redraw();
}

// Hands out a copy, so a callback that answers with set_data() does not change the map it is still
// reading.
void GridModel::report_change() {
  if (!callbacks_.on_change) return;
  const SlotTexts copy = blocked_;
  callbacks_.on_change(copy);
}

std::optional<std::size_t> GridModel::period_index(const std::string& id) const {
  for (std::size_t i = 0; i < periods_.size(); ++i)
    if (periods_[i]->id == id) return i;
  return std::nullopt;
}

std::optional<std::size_t> GridModel::day_index(const std::string& day) const {
  for (std::size_t i = 0; i < days_.size(); ++i)
    if (days_[i] == day) return i;
  return std::nullopt;
}

const core::Period* GridModel::period_of(const std::string& id) const {
  const auto i = period_index(id);
  return i ? periods_[*i].get() : nullptr;
}

// ---- set-up -----------------------------------------------------------------------------------

void GridModel::set_data(std::vector<std::string> days, Rows rows, const SlotTexts& blocked,
                         const SlotSet& locked, const Cells& cells, const SlotTexts& closed) {
  days_ = std::move(days);
  periods_ = std::move(rows.periods);
  numbers_ = std::move(rows.numbers);
  // Closed slots are added to the locked ones below, which is what keeps strokes, toggles and the
  // keyboard's edit focus off them; closed_ itself is kept for the texts.
  closed_ = closed;
  blocked_ = blocked;
  locked_ = locked;
  for (const auto& [slot, text] : closed_) locked_.insert(slot);
  cells_ = cells;
  // Needs the new days, periods and cells in place, and must come before start_of() is asked about
  // the selection below.
  lay_out();

  // A stroke in progress ends here without a report: its slots belonged to the data just replaced.
  paint_.reset();
  touched_.clear();
  // Focus and selection survive a refresh of the same week where their slot still exists;
  // last_range_ is kept too, so a reason can still go to the whole range after the owner has fed a
  // change back.
  if (focus_ && !is_editable(*focus_)) focus_.reset();
  if (selected_ && (!day_index(selected_->day) || !period_index(selected_->period))) selected_.reset();
  if (selected_) {
    // A lesson now over the selected slot: the selection is that lesson, from its start.
    const Slot start = start_of(*selected_);
    if (start != *selected_) {
      selected_ = start;
      selected_part_ = 0;
    }
  }

  // Stored before the repaint, because row_px() reads the configured height and the canvas may not
  // have been resized yet.
  size.configured_height = wanted_height();
  if (host_.set_height) host_.set_height(size.configured_height);
  redraw();
}

// Rebuilds the layout in three steps: cells become pieces with row ranges, the pieces of each day
// get lanes, and the covered slots are mapped to the cell that answers for them. Pieces refer to
// rows and days by index, so it must run again whenever days, periods or cells change.
void GridModel::lay_out() {
  pieces_.clear();
  cell_pieces_.clear();
  start_.clear();
  // Who answers for a covered slot: the cell that starts there, else the part in the leftmost
  // lane, else the first cell met (a cell without a drawn part ranks last).
  constexpr int UNDRAWN = MAX_LANES + 1;
  std::unordered_map<Slot, int, SlotHash> rank;
  // Claims the rows from `first` up to but not including `end` for one cell, the lowest rank
  // winning and the first claim winning a tie. Say A runs over rows 0 and 1 in lane 0 and B starts
  // at row 1 in lane 1: row 1 first goes to A with rank 0, then to B with rank -1, because it is
  // B's own start.
  const auto cover = [&](const Slot& start, std::size_t first, std::size_t end, int lane) {
    for (std::size_t i = first; i < end; ++i) {
      Slot slot{start.day, periods_[i]->id};
      const int r = slot == start ? -1 : lane;
      auto [at, added] = rank.try_emplace(slot, r);
      if (!added && r >= at->second) continue;
      at->second = r;
      start_.insert_or_assign(std::move(slot), start);
    }
  };

  std::vector<std::vector<std::size_t>> by_day(days_.size());
  for (const auto& [start, cell] : cells_) {
    const auto first = period_index(start.period);
    // A cell whose period is not in the grid has no row to stand on and is left out altogether.
    if (!first) continue;
    const auto day = day_index(start.day);
    if (!day || cell.parts.empty()) {
      // A cell that would run past the last period is cut off there. It gets no piece, but its
      // slots still count as in use.
      cover(start, *first, std::min(periods_.size(), *first + static_cast<std::size_t>(cell.rows())), UNDRAWN);
      continue;
    }
    // Filled in the order of the parts, so entry k belongs to part k; piece_of() relies on that.
    // The entries are indexes rather than pointers, because pieces_ may move its elements as it
    // grows.
    std::vector<std::size_t>& mine = cell_pieces_[start];
    for (std::size_t k = 0; k < cell.parts.size(); ++k) {
      const std::size_t end = std::min(periods_.size(), *first + static_cast<std::size_t>(cell.rows(k)));
      mine.push_back(pieces_.size());
      by_day[*day].push_back(pieces_.size());
      pieces_.push_back(Piece{start, static_cast<int>(k), *day, *first, end});
    }
  }

  // Each day's parts from the top, in the cells' order where they start on the same row: a part
  // takes the leftmost lane free at its first row; parts whose rows overlap, directly or through
  // others, share their width between the lanes they take.
  for (std::vector<std::size_t>& day : by_day) {
    // Stable, so parts that start on the same row keep the cells' order and their lanes do not
    // change from one layout to the next.
    std::stable_sort(day.begin(), day.end(), [this](std::size_t a, std::size_t b) {
      return pieces_[a].first < pieces_[b].first;
    });
    // `group` holds the pieces that share their width; lane_ends[n] is the row just below the last
    // piece in lane n.
    std::vector<std::size_t> group, lane_ends;
    std::size_t group_end = 0;
    // The lane count is known when the whole group has been placed, so it is written to the
    // group's pieces here.
    const auto close = [&] {
      for (const std::size_t i : group) pieces_[i].lanes = static_cast<int>(lane_ends.size());
      group.clear();
      lane_ends.clear();
    };
    for (const std::size_t i : day) {
      Piece& piece = pieces_[i];
      // Row ends are exclusive, so a piece that starts where the group ends opens a new group.
      // With rows 0-2, 1-3, 2-3 and 3-4 (ends exclusive), the first takes lane 0, the second lane
      // 1 and the third lane 0 again; the fourth starts at 3, closes that group with two lanes and
      // stands alone at full width.
      if (!group.empty() && piece.first >= group_end) close();
      const auto free = std::find_if(lane_ends.begin(), lane_ends.end(), [&](std::size_t e) { return e <= piece.first; });
      // When no lane is free, this is the number of lanes so far, which is the index of the lane
      // added next.
      piece.lane = static_cast<int>(free - lane_ends.begin());
      if (free == lane_ends.end())
        lane_ends.push_back(piece.end);
      else
        *free = piece.end;
      // Must run before the piece joins the group, since an empty group marks its first piece,
      // whose end replaces the one left from the group before.
      group_end = group.empty() ? piece.end : std::max(group_end, piece.end);
      group.push_back(i);
    }
    // No later piece closes the day's last group, so it is closed here.
    close();
  }
  // Runs when the lanes are final, because the lane decides who answers for a shared slot.
  for (const Piece& piece : pieces_) cover(piece.start, piece.first, piece.end, piece.lane);

  in_use_.clear();
  for (const auto& [slot, start] : start_) in_use_.insert(slot);
}

// Null for a cell without pieces and for a part number out of range. The pointer holds until the
// next lay_out().
const GridModel::Piece* GridModel::piece_of(const Slot& start, int part) const {
  const std::vector<std::size_t>* mine = cell_pieces_.find(start);
  if (!mine || part < 0 || static_cast<std::size_t>(part) >= mine->size()) return nullptr;
  return &pieces_[(*mine)[static_cast<std::size_t>(part)]];
}

// Clears what set_data() would try to carry over. Were last_range_ kept, a reason asked for a slot
// of the next week could be offered for the former week's whole range. There is no repaint and no
// callback.
void GridModel::forget_marks() {
  paint_.reset();
  touched_.clear();
  last_range_.clear();
  selected_.reset();
  selected_part_ = 0;
  focus_.reset();
}

void GridModel::set_mode(std::string_view mode) {
  // Any text other than EDIT counts as VIEW.
  mode_ = mode == EDIT ? std::string(EDIT) : std::string(VIEW);
  paint_.reset();
  touched_.clear();
  // Worked out from `enabled` as it stands at this call, so `enabled` has to be written before
  // set_mode() for the cursor to match.
  cursor_ = mode_ == EDIT && enabled ? "hand2" : "";
  redraw();
}

// Tells whether the slot itself can be edited; the mode and `enabled` are for the callers to
// check. An unknown day or period, a break and a locked slot are refused.
bool GridModel::is_editable(const Slot& slot) const {
  if (locked_.count(slot) || !day_index(slot.day)) return false;
  for (const auto& p : periods_)
    if (p->id == slot.period && !p->is_break) return true;
  return false;
}

// The same rule as is_editable(), gathered for the whole week.
SlotSet GridModel::editable() const {
  SlotSet out;
  for (const auto& day : days_)
    for (const auto& p : periods_) {
      if (p->is_break) continue;
      Slot slot{day, p->id};
      if (!locked_.count(slot)) out.insert(std::move(slot));
    }
  return out;
}

// ---- geometry ---------------------------------------------------------------------------------

std::string GridModel::period_text(const core::Period& period) const {
  std::string name;
  if (period.is_break) {
    name = period.label.empty() ? t("matrix.break_label") : period.label;
  } else {
    // A period without a number is shown by its id.
    const auto it = numbers_.find(period.id);
    name = it != numbers_.end() ? t("school_day.short", {{"number", it->second}}) : period.id;
  }
  return t("availability.period_label", {{"name", name}, {"start", period.start_time}, {"end", period.end_time}});
}

// The margin leaves the widest text whole when the label is drawn. With px() scaling by one and a
// text 90 wide, the column is 104, and drawing allows 104 - 10 = 94 for it. Beyond MAX_LABEL the
// text is cut instead.
int GridModel::label_width() const {
  int widest = 0;
  for (const auto& p : periods_) widest = std::max(widest, fonts_.measure(SMALL, period_text(*p)));
  return std::max(px(MIN_LABEL), std::min(px(MAX_LABEL), widest + px(14)));
}

std::pair<int, double> GridModel::columns() const {
  const int label = label_width();
  // The real width is too small to use until the canvas is laid out, and the configured one then
  // stands in.
  const int width = std::max(size.width, size.configured_width);
  // Counts at least one day, so an empty week does not divide by zero.
  const double count = static_cast<double>(std::max<std::size_t>(1, days_.size()));
  // One pixel is kept for the line that closes the grid at the right: a width of 701 with a label
  // of 100 gives five days 120 each.
  return {label, (width - label - 1) / count};
}

// A break is a fifth as high as a lesson's row, with a lower limit that keeps it visible: a row of
// 28 gives 5, and very low rows give px(4).
int GridModel::break_px(int row) { return std::max(px(4), static_cast<int>(core::numbers::floor_div(row, 5))); }

int GridModel::row_px() const {
  int teaching = 0, breaks = 0;
  for (const auto& p : periods_) (p->is_break ? breaks : teaching) += 1;
  // Takes off the header and the pixel of the bottom line, the same two amounts wanted_height()
  // adds.
  const int height = std::max(size.height, size.configured_height) - px(HEADER_HEIGHT) - 1;
  // Breaks count as a fifth of a row, in step with break_px(). Six teaching periods and two breaks
  // in 384 pixels make 384 / 6.4 = 60 a row. Counting at least one teaching period keeps the
  // divisor above zero.
  const double share = height / (std::max(1, teaching) + breaks / 5.0);
  const int row = static_cast<int>(std::trunc(share));
  // Between its limits the row follows the canvas; at MAX_ROW the grid ends above the canvas's
  // lower edge.
  return std::max(px(MIN_ROW), std::min(px(MAX_ROW), row));
}

// The rows follow each other without gaps, each starting where the one before ends. A header of
// 24, rows of 40 and a break of 8 give (24, 40), (64, 8), (72, 40).
std::vector<std::pair<int, int>> GridModel::row_spans() const {
  const int row = row_px();
  const int brk = break_px(row);
  std::vector<std::pair<int, int>> out;
  out.reserve(periods_.size());
  int y = px(HEADER_HEIGHT);
  for (const auto& p : periods_) {
    const int h = p->is_break ? brk : row;
    out.emplace_back(y, h);
    y += h;
  }
  return out;
}

// The height at which the rows have their minimum size; a canvas given more room stretches them
// through row_px().
int GridModel::wanted_height() const {
  int teaching = 0, breaks = 0;
  for (const auto& p : periods_) (p->is_break ? breaks : teaching) += 1;
  return px(HEADER_HEIGHT) + teaching * px(MIN_ROW) + breaks * break_px(px(MIN_ROW)) + 1;
}

GridModel::Geometry GridModel::geometry() const {
  Geometry g;
  std::tie(g.label, g.column) = columns();
  g.row = row_px();
  g.header = px(HEADER_HEIGHT);
  g.spans = row_spans();
  return g;
}

namespace {

// The row must exist; the span is at least one and stops at the last row. The bottom comes from
// the last row covered, so breaks in between are included: rows (24, 40), (64, 8), (72, 40) with a
// span of 3 from the first give 24 to 112.
Box box_of(const std::vector<std::pair<int, int>>& spans, int label, double column, std::size_t day, std::size_t row,
           int span) {
  const double x0 = label + static_cast<double>(day) * column;
  const std::size_t last = std::min(spans.size(), row + static_cast<std::size_t>(std::max(1, span))) - 1;
  return {x0, static_cast<double>(spans[row].first), x0 + column,
          static_cast<double>(spans[last].first + spans[last].second)};
}

}  // namespace

// Cuts the column into equal lanes. A column from 100 to 220 with two lanes puts lane 1 at 160 to
// 220. The divisor stops at MAX_LANES, so a piece in a later lane would land outside its column;
// callers ask shown() first.
Box GridModel::piece_box(const Geometry& g, const Piece& piece) const {
  const Box b = box_of(g.spans, g.label, g.column, piece.day, piece.first, static_cast<int>(piece.end - piece.first));
  const double width = (b.x1 - b.x0) / std::min(piece.lanes, MAX_LANES);
  return {b.x0 + piece.lane * width, b.y0, b.x0 + (piece.lane + 1) * width, b.y1};
}

// The full column width, however many lessons share it. Throws when the day or the period is not
// in the grid.
Box GridModel::cell_box(const std::string& day, const std::string& period_id, int span) const {
  const auto d = day_index(day);
  const auto r = period_index(period_id);
  if (!d || !r) throw std::out_of_range("cell_box: the slot is not in the grid");
  const auto [label, column] = columns();
  return box_of(row_spans(), label, column, *d, *r, span);
}

// Sorts a point into "cell", "day" (header), "period" (label) or "none". Breaks are rows as well,
// so a point on one is a "cell" and callers that care must check for it. The corner above the
// labels and the space below or right of the grid give "none".
Hit GridModel::hit(double x, double y) const {
  const auto [label, column] = columns();
  const auto spans = row_spans();
  const int header = px(HEADER_HEIGHT);
  std::optional<std::size_t> row;
  for (std::size_t i = 0; i < spans.size(); ++i)
    if (spans[i].first <= y && y < spans[i].first + spans[i].second) {
      row = i;
      break;
    }
  std::optional<std::string> day;
  // A day column only while the columns have a width.
  if (x >= label && column > 0) {
    const double col = std::floor((x - label) / column);
    // Compared before the conversion, so a point far to the right does not become an index past
    // the last day.
    if (col < static_cast<double>(days_.size())) day = days_[static_cast<std::size_t>(col)];
  }
  std::optional<std::string> period;
  if (row) period = periods_[*row]->id;
  if (day && period) return {"cell", day, period};
  if (day && y < header) return {"day", day, std::nullopt};
  if (period && x < label) return {"period", std::nullopt, period};
  return {"none"};
}

// A slot that no cell covers is its own start.
Slot GridModel::start_of(const Slot& slot) const {
  const Slot* start = start_.find(slot);
  return start ? *start : slot;
}

// Finds the drawn part under a point where several share the column. Empty when the lane under the
// pointer is free at that row, and callers then fall back to the slot as a whole.
std::optional<Pick> GridModel::pick_at(const Slot& slot, double x) const {
  const auto day = day_index(slot.day);
  const auto row = period_index(slot.period);
  if (!day || !row) return std::nullopt;
  const auto [label, column] = columns();
  if (!(column > 0)) return std::nullopt;
  const double x0 = label + static_cast<double>(*day) * column;
  for (const Piece& piece : pieces_) {
    if (piece.day != *day || *row < piece.first || *row >= piece.end || !piece.shown()) continue;
    const int lanes = std::min(piece.lanes, MAX_LANES);
    // With a column of 120 and two lanes, a point 75 pixels in gives floor(75 / 60) = 1, the
    // second lane. The clamp keeps a point that rounding puts on the column's edge inside the
    // first or last lane.
    const double lane = std::clamp(std::floor((x - x0) / (column / lanes)), 0.0, static_cast<double>(lanes - 1));
    if (static_cast<int>(lane) == piece.lane) return Pick{piece.start, piece.part};
  }
  return std::nullopt;
}

std::optional<Box> GridModel::part_box(const Slot& start, int part) const {
  const Piece* piece = piece_of(start, part);
  if (!piece || !piece->shown()) return std::nullopt;
  return piece_box(geometry(), *piece);
}

std::string GridModel::cut(std::string_view text, const std::function<int(std::string_view)>& measure, int room) {
  if (fits_whole(text, measure, room)) return std::string(text);
  const std::string ell = t("format.ellipsis");
  const Cut cut = cut_right(text, measure, room, ell);
  // Where not even one character fits beside the ellipsis the result is empty, not a lone
  // ellipsis; callers can test for that.
  if (cut.kept == 0) return {};
  // Trailing blanks go first, so a cut after a word does not leave a gap before the ellipsis.
  return core::text::rstrip(cut.head) + ell;
}

std::string GridModel::cut_name(std::string_view text, const std::vector<std::string>& together,
                                const std::vector<std::string>& near,
                                const std::function<int(std::string_view)>& measure, int room) {
  if (fits_whole(text, measure, room)) return std::string(text);
  const std::string dots = t("format.ellipsis");
  return cut_apart_or_mark(text, together, near, measure, room, dots, dots);
}

std::string GridModel::two_lines(std::string_view text, const std::function<int(std::string_view)>& measure,
                                 int room) {
  if (measure(text) <= room) return std::string(text);
  // The most words that fit on the first line, the rest (cut if need be) on the second.
  std::size_t split = std::string_view::npos;
  // Tries each blank as the end of the first line and keeps the last one that fits. At one unit a
  // character and a room of 13, "Staff meeting today" fits up to "Staff" (5) and "Staff meeting"
  // (13), and becomes "Staff meeting" over "today".
  for (std::size_t at = text.find(' '); at != std::string_view::npos; at = text.find(' ', at + 1)) {
    if (measure(text.substr(0, at)) > room) break;
    split = at;
  }
  // The first word alone is too wide, or there is no blank to break at, so the text stays on one
  // line and is cut.
  if (split == std::string_view::npos) return cut(text, measure, room);
  return std::string(text.substr(0, split)) + "\n" + cut(text.substr(split + 1), measure, room);
}

// ---- editing ----------------------------------------------------------------------------------

void GridModel::press(double x, double y) {
  // The owner may refuse an edit. It is asked before the hit test, so the test sees the grid as
  // the callback leaves it.
  if (mode_ == EDIT && enabled && callbacks_.before_edit && !callbacks_.before_edit()) return;
  const Hit h = hit(x, y);
  if (mode_ != EDIT) {
    if (h.kind != "cell") return;
    const Slot slot{*h.day, *h.period};
    const std::optional<Pick> pick = pick_at(slot, x);
    // Set before select(), which leaves the part alone but calls on_select; the callback then
    // finds slot and part in agreement.
    selected_part_ = pick ? pick->part : 0;
    select(pick ? pick->start : slot);
    if (callbacks_.on_pick) callbacks_.on_pick(pick ? pick->start : start_of(slot), selected_part_);
    return;
  }
  if (!enabled) return;
  if (h.kind == "day") {
    std::vector<Slot> slots;
    for (const auto& p : periods_) slots.push_back({*h.day, p->id});
    // Breaks and locked slots are in the list too; toggle_many() drops them.
    toggle_many(slots);
  } else if (h.kind == "period") {
    std::vector<Slot> slots;
    for (const auto& d : days_) slots.push_back({d, *h.period});
    toggle_many(slots);
  } else if (h.kind == "cell") {
    const Slot slot{*h.day, *h.period};
    // Leaves paint_ empty, so a drag that begins on such a slot does nothing.
    if (!is_editable(slot)) return;
    // The first slot decides for the whole stroke: begun on a free slot it blocks, begun on a
    // blocked one it frees, whatever the pointer crosses later.
    paint_ = !blocked_.contains(slot);
    touched_.clear();
    // Must be taken before the first apply(); cancel_stroke() restores it, reasons included.
    before_stroke_ = blocked_;
    focus_ = slot;
    apply(slot);
  }
}

void GridModel::apply(const Slot& slot) {
  // Skips slots already in the wanted state. A pointer moving within one slot therefore costs no
  // repaint and lists it once, and a reason on an already blocked slot is not wiped.
  if (!paint_ || !is_editable(slot) || blocked_.contains(slot) == *paint_) return;
  if (*paint_)
    blocked_.insert_or_assign(slot, "");
  else
    blocked_.erase(slot);
  touched_.push_back(slot);
  redraw();
}

void GridModel::drag(double x, double y) {
  if (!paint_) return;
  const Hit h = hit(x, y);
  if (h.kind == "cell") apply({*h.day, *h.period});
}

void GridModel::release() {
  if (!paint_) return;
  const bool paint = *paint_;
  // The stroke's state is moved out and cleared before the report, so a callback that calls
  // set_data() meets no open stroke.
  std::vector<Slot> touched = std::move(touched_);
  paint_.reset();
  touched_ = {};
  if (touched.empty()) return;
  // Remembers the slots just blocked, so that one reason can be given to them together; a stroke
  // that frees slots leaves no range.
  last_range_ = paint ? std::move(touched) : std::vector<Slot>{};
  report_change();
}

// Puts back the blocks saved by press(). There is no report, because the owner has not heard of
// the stroke yet.
void GridModel::cancel_stroke() {
  if (!paint_) return;
  paint_.reset();
  const bool changed = !touched_.empty();
  touched_ = {};
  blocked_ = std::move(before_stroke_);
  before_stroke_ = {};
  if (changed) redraw();
}

void GridModel::toggle_many(const std::vector<Slot>& slots) {
  std::vector<Slot> kept;
  for (const auto& s : slots)
    if (is_editable(s)) kept.push_back(s);
  if (kept.empty() || !enabled) return;
  // One free slot is enough to make the group block; it frees when they are all blocked. With five
  // of six blocked, the first toggle blocks the sixth and leaves the other reasons alone, and the
  // next frees all six. For a single slot this is a plain toggle.
  const bool block = std::any_of(kept.begin(), kept.end(), [&](const Slot& s) { return !blocked_.contains(s); });
  std::vector<Slot> changed;
  for (const auto& s : kept) {
    if (blocked_.contains(s) == block) continue;
    if (block)
      blocked_.insert_or_assign(s, "");
    else
      blocked_.erase(s);
    changed.push_back(s);
  }
  // Holds just the slots this call blocked, not those that were blocked before it, so a reason
  // given next does not overwrite theirs.
  last_range_ = block ? std::move(changed) : std::vector<Slot>{};
  redraw();
  report_change();
}

void GridModel::right_click(double x, double y) {
  const Hit h = hit(x, y);
  if (h.kind == "cell" && mode_ == EDIT) edit_reason(Slot{*h.day, *h.period});
}

void GridModel::edit_reason(const std::optional<Slot>& slot) {
  // A reason belongs to a block, so a free slot has none to edit.
  if (!enabled || !callbacks_.on_reason || !slot || !blocked_.contains(*slot)) return;
  if (std::find(last_range_.begin(), last_range_.end(), *slot) != last_range_.end()) {
    // A copy, because the callback may start something that replaces last_range_ while it is still
    // reading the list.
    const std::vector<Slot> range = last_range_;
    callbacks_.on_reason(range);
  } else {
    callbacks_.on_reason({*slot});
  }
}

// Slots that are no longer blocked are passed over, so a late answer does not block them again.
// The repaint and the report follow in either case.
void GridModel::set_reason(const std::vector<Slot>& slots, const std::string& reason) {
  for (const auto& s : slots)
    if (std::string* r = blocked_.find(s)) *r = reason;
  redraw();
  report_change();
}

// Stores the start of the lesson that covers the slot, so any row of a long lesson selects the
// same thing. on_select is told of each call, also when the selection stays the same or becomes
// empty; clear_selection() does not tell it.
void GridModel::select(const std::optional<Slot>& slot) {
  selected_ = slot ? std::optional<Slot>(start_of(*slot)) : std::nullopt;
  redraw();
  if (callbacks_.on_select) {
    const std::optional<Slot> chosen = selected_;
    callbacks_.on_select(chosen);
  }
}

void GridModel::clear_selection() {
  selected_.reset();
  redraw();
}

void GridModel::move_focus(int dx, int dy) {
  // Viewing moves the selection over teaching slots, locked ones included; editing moves focus_
  // over slots that can be edited.
  const bool viewing = mode_ == VIEW;
  SlotSet candidates;
  if (viewing) {
    for (const auto& day : days_)
      for (const auto& p : periods_)
        if (!p->is_break) candidates.insert({day, p->id});
  } else {
    candidates = editable();
  }
  if (candidates.empty()) return;
  std::vector<std::string> order;
  for (const auto& p : periods_) order.push_back(p->id);
  const auto position = [](const std::vector<std::string>& list, const std::string& v) -> std::int64_t {
    const auto it = std::find(list.begin(), list.end(), v);
    return it == list.end() ? -1 : it - list.begin();
  };

  std::optional<Slot> cur = viewing ? selected_ : focus_;
  std::int64_t d = cur ? position(days_, cur->day) : -1;
  std::int64_t p = cur ? position(order, cur->period) : -1;
  if (!cur || d < 0 || p < 0) {
    // The first placement takes no step: the top-most row's leftmost candidate.
    std::optional<std::pair<std::int64_t, std::int64_t>> best;
    for (const auto& c : candidates) {
      // The row comes first in the pair, so a slot higher up wins over one further left.
      const std::pair<std::int64_t, std::int64_t> key{position(order, c.period), position(days_, c.day)};
      if (!best || key < *best) {
        best = key;
        cur = c;
      }
    }
  } else {
    if (viewing && dy > 0)
      if (const GridCell* cell = cells_.find(*cur)) {
        // Starts the step from the lesson's last row, or the selection would come back to the same
        // lesson. From row 2 with two rows, p becomes 3 and the step down lands on row 4. The
        // longest part counts.
        int rows = cell->rows();
        for (std::size_t k = 0; k < cell->parts.size(); ++k) rows = std::max(rows, cell->rows(k));
        p += rows - 1;
      }
    const auto n_days = static_cast<std::int64_t>(days_.size());
    const auto n_rows = static_cast<std::int64_t>(order.size());
    // Steps over breaks and locked slots and wraps round at the edges: right from the last of five
    // days goes from 4 to 0 in the same row. The limit covers a full turn in either direction, so
    // the loop ends even if no other slot in that line qualifies.
    for (std::int64_t step = 0; step < n_rows + n_days; ++step) {
      d = core::numbers::floor_mod(d + dx, n_days);
      p = core::numbers::floor_mod(p + dy, n_rows);
      Slot next{days_[static_cast<std::size_t>(d)], order[static_cast<std::size_t>(p)]};
      if (candidates.count(next)) {
        cur = std::move(next);
        break;
      }
    }
  }
  if (viewing) {
    // Goes through select(), so stepping up into a lesson's lower row selects its start and the
    // owner is told.
    select(cur);
  } else {
    focus_ = cur;
    redraw();
  }
}

void GridModel::toggle_focused() {
  // toggle_many() checks `enabled` and whether the slot may be edited.
  if (mode_ == EDIT && focus_) toggle_many({*focus_});
}

// ---- hover ------------------------------------------------------------------------------------

std::string GridModel::tooltip_text(const Slot& slot) const {
  // The reason for a closed slot comes before any lesson or block on it.
  if (const std::string* text = closed_.find(slot)) return *text;
  const std::string* reason = blocked_.find(slot);
  // A free slot without a lesson has no tip, and the describe callback is not asked about it.
  if (!in_use_.count(slot) && !reason) return {};
  if (callbacks_.describe) return callbacks_.describe(start_of(slot));
  if (!reason) return {};
  if (!reason->empty()) return t("availability.blocked_reason", {{"reason", *reason}});
  return t("availability.blocked");
}

std::string GridModel::closed_label(const Slot& slot) const {
  const std::string* text = closed_.find(slot);
  if (!text) return {};
  // Keeps what follows the first ": ", so "Closed: staff meeting" is drawn as "staff meeting"; a
  // text without it is used whole.
  const auto at = text->find(": ");
  return at == std::string::npos ? *text : text->substr(at + 2);
}

std::string GridModel::motion_text(double x, double y) const {
  const Hit h = hit(x, y);
  std::string text;
  if (h.kind == "cell") {
    // The lesson under the pointer where lessons stand side by side.
    const Slot slot{*h.day, *h.period};
    const std::optional<Pick> pick = pick_at(slot, x);
    text = pick && callbacks_.describe && !closed_.contains(slot) ? callbacks_.describe(pick->start) : tooltip_text(slot);
  }
  // Over a break, in its row or on its label, the break's own tip replaces whatever was found
  // above.
  if (h.kind == "cell" || h.kind == "period") {
    const core::Period* p = period_of(*h.period);
    if (p && p->is_break)
      text = t("availability.break_tip", {{"name", p->label.empty() ? t("matrix.break_label") : p->label},
                                          {"start", p->start_time},
                                          {"end", p->end_time}});
  }
  return text;
}

// ---- highlight and flash ----------------------------------------------------------------------

void GridModel::set_highlight(const Highlight& highlight) {
  // With equal sizes, finding each new entry unchanged in the old map proves the two the same, and
  // the repaint can be saved.
  bool same = highlight.size() == highlight_.size();
  for (auto it = highlight.begin(); same && it != highlight.end(); ++it) {
    const std::set<int>* mine = highlight_.find(it->first);
    same = mine && *mine == it->second;
  }
  if (same) return;
  highlight_ = highlight;
  redraw();
}

void GridModel::set_flashing(std::vector<FlashCell> cells) {
  flashing_ = std::move(cells);
  redraw();
}

void GridModel::end_flash(bool repaint) {
  flashing_.clear();
  // No repaint when the canvas is already gone; the cells are dropped in either case.
  if (repaint) redraw();
}

// ---- drawing ----------------------------------------------------------------------------------

std::vector<Item> GridModel::draw_items(bool focused) const {
  // Items are listed from back to front, since Tk draws later ones over earlier ones: slot fills,
  // separators, lessons, crosses and ticks, highlights, selection, focus ring. Moving a block
  // changes what covers what.
  std::vector<Item> out;
  if (days_.empty() || periods_.empty()) {
    // Nothing to draw but the ring that shows the keyboard's focus.
    if (focused && size.width > 1 && size.height > 1)
      out.push_back(rectangle({0, 0, size.width - 1.0, size.height - 1.0}, {{"-outline", TOKENS.text}, {"-width", "1"}},
                              "focus"));
    return out;
  }
  const Geometry g = geometry();
  const auto& tokens = TOKENS;
  const bool editing = mode_ == EDIT;
  const double left = g.label, column = g.column;
  const double right = left + column * static_cast<double>(days_.size());
  const double bottom = g.spans.back().first + g.spans.back().second;
  const std::string shade = colors::blend(tokens.bg, tokens.border, 0.55);
  const std::string free_fill = editing ? colors::blend(tokens.bg, tokens.success, 0.14) : tokens.bg;
  const std::string blocked_fill = colors::blend(tokens.bg, tokens.danger, editing ? 0.3 : 0.2);
  // Half the size of a cross or tick: a third of the row, held between 3 and px(5). With px(5) at
  // 5, a row of 12 gives 4 and a row of 40 gives 5.
  const int mark = std::max(3, std::min(px(5), static_cast<int>(core::numbers::floor_div(g.row, 3))));
  const auto small = [this](std::string_view s) { return fonts_.measure(SMALL, s); };
  // A closed slot's reason takes two lines where the cell is high enough for them.
  const int two_lines_height = 2 * fonts_.linespace(SMALL) + px(2);
  const std::string ellipsis = t("format.ellipsis");

  out.push_back(rectangle({0, 0, right, static_cast<double>(g.header)}, {{"-fill", tokens.surface_alt}, {"-width", "0"}}));
  for (std::size_t i = 0; i < days_.size(); ++i)
    out.push_back(text_item(left + (static_cast<double>(i) + 0.5) * column, g.header / 2.0,
                            t("day_header." + days_[i]), SMALL, tokens.text));

  for (std::size_t r = 0; r < periods_.size(); ++r) {
    const core::Period& period = *periods_[r];
    const auto [y, height] = g.spans[r];
    if (!period.is_break)
      out.push_back(text_item(px(6), y + height / 2.0, cut(period_text(period), small, g.label - px(10)), SMALL,
                              tokens.text, "label", "w"));
    else
      out.push_back(rectangle({0, double(y), left, double(y + height)}, {{"-fill", shade}, {"-width", "0"}}, "cell"));
    for (std::size_t i = 0; i < days_.size(); ++i) {
      const Slot slot{days_[i], period.id};
      const double x0 = left + static_cast<double>(i) * column, x1 = left + static_cast<double>(i + 1) * column;
      // Locked wins over blocked, so a block on a closed slot is not shown as one.
      const std::string& fill = period.is_break || locked_.count(slot) ? shade
                                : blocked_.contains(slot)              ? blocked_fill
                                                                       : free_fill;
      out.push_back(rectangle({x0, double(y), x1, double(y + height)}, {{"-fill", fill}, {"-width", "0"}}, "cell"));
      if (!period.is_break && closed_.contains(slot)) {
        // The reason shows only whole, on two lines where it is too wide for one and the cell is
        // high enough for them; else the cell keeps it in its tip, as the timetable's grid does.
        const int room = static_cast<int>(std::floor(column - px(8)));
        const bool two = height >= two_lines_height;
        const std::string label = closed_label(slot);
        const std::string shown = two ? two_lines(label, small, room) : cut(label, small, room);
        // Relies on cut() marking a shortened text with the ellipsis at its end and returning
        // nothing when there is no room at all.
        if (!shown.empty() && !shown.ends_with(ellipsis)) {
          Item text = text_item((x0 + x1) / 2, y + height / 2.0, shown, SMALL, tokens.text_muted, "closed");
          // The anchor centres the text as a block; this centres the two lines against each other.
          text.options.emplace_back("-justify", "center");
          out.push_back(std::move(text));
        }
      }
    }
  }

  const auto line = [&](std::vector<double> coords) {
    out.push_back(Item{"line", std::move(coords), {{"-fill", tokens.border}}, {}, "separator"});
  };
  for (const auto& [y, h] : g.spans) line({0, double(y), right, double(y)});
  line({0, bottom, right, bottom});
  for (std::size_t i = 0; i <= days_.size(); ++i) {
    const double x = left + static_cast<double>(i) * column;
    line({x, 0, x, bottom});
  }
  line({0, 0, 0, bottom});
  line({0, 0, right, 0});

  // Settled for the whole grid before the first lesson is drawn, so neighbouring lessons do not
  // mix long and short forms.
  const bool shorter = short_forms(g, editing);
  for (const auto& [start, cell] : cells_)
    if (day_index(start.day) && period_index(start.period)) lesson_items(out, g, start, cell, editing, shorter);

  for (std::size_t r = 0; r < periods_.size(); ++r) {
    const core::Period& period = *periods_[r];
    if (period.is_break) continue;
    const double y = g.spans[r].first;
    for (std::size_t i = 0; i < days_.size(); ++i) {
      const Slot slot{days_[i], period.id};
      if (locked_.count(slot)) continue;
      const double x0 = left + static_cast<double>(i) * column, x1 = left + static_cast<double>(i + 1) * column;
      // Over a lesson the mark moves to the right edge, clear of the text. With a mark of 5 and
      // the edge at 220, its centre is 209 and it spans 204 to 214.
      const double cx = in_use_.count(slot) ? x1 - 2.2 * mark : (x0 + x1) / 2;
      const double cy = y + g.row / 2.0;
      const double m = mark;
      if (const std::string* reason = blocked_.find(slot)) {
        const std::vector<std::pair<std::string, std::string>> cross{{"-fill", tokens.danger}, {"-width", "2"}};
        out.push_back(Item{"line", {cx - m, cy - m, cx + m, cy + m}, cross, {}, "cross"});
        out.push_back(Item{"line", {cx - m, cy + m, cx + m, cy - m}, cross, {}, "cross"});
        // A small dot in the upper right corner tells that the block has a reason to read.
        if (!reason->empty())
          out.push_back(Item{"oval", {x1 - m - 5, y + 3, x1 - 3, y + m + 5}, {{"-fill", tokens.warning}, {"-outline", ""}}});
      } else if (editing) {
        out.push_back(Item{"line",
                           {cx - m, cy, cx - m / 3, cy + 0.8 * m, cx + m, cy - 0.8 * m},
                           {{"-fill", tokens.success}, {"-width", "2"}},
                           {},
                           "tick"});
      }
    }
  }

  if (!editing) {
    // A highlight may name cells this week does not have; those are passed over.
    for (const auto& [slot, parts] : highlight_)
      if (cells_.contains(slot) && day_index(slot.day) && period_index(slot.period)) glow_items(out, g, slot, parts);
    for (const auto& f : flashing_) {
      const auto d = day_index(f.day);
      const auto r = period_index(f.period);
      if (!d || !r) continue;
      // A flash carries its own span and takes the full column, whether or not a lesson is there.
      const Box b = box_of(g.spans, g.label, g.column, *d, *r, f.span);
      out.push_back(rectangle({b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y1 - 1},
                              {{"-outline", tokens.glow}, {"-width", "2"}, {"-dash", "4 3"}}, "flash"));
      out.push_back(rectangle({b.x0 - 2, b.y0 - 2, b.x1 + 2, b.y1 + 2},
                              {{"-outline", tokens.glow}, {"-width", "1"}, {"-dash", "4 3"}}, "flash"));
    }
  }

  const std::optional<Slot>& chosen = editing ? focus_ : selected_;
  // The edit focus is outlined while the canvas has the keyboard, the selection in view mode at
  // any time.
  if (chosen && (!editing || focused)) {
    const Slot start = start_of(*chosen);
    const auto d = day_index(start.day);
    const auto r = period_index(start.period);
    if (d && r) {
      const GridCell* cell = cells_.find(start);
      // The box for an empty slot or a cell without drawn parts: the full column over the cell's
      // rows.
      Box b = box_of(g.spans, g.label, g.column, *d, *r, cell ? cell->rows() : 1);
      // A lesson selected: around its drawn parts.
      if (const std::optional<Box> parts = drawn_box(g, start)) b = *parts;
      out.push_back(rectangle({b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y1 - 1},
                              {{"-outline", editing ? tokens.text : tokens.primary}, {"-width", "2"}}, "selection"));
    }
  }
  // Holding the keyboard's focus: a one-pixel ring round the whole grid in the text colour.
  if (focused)
    out.push_back(rectangle({0, 0, right, bottom}, {{"-outline", tokens.text}, {"-width", "1"}}, "focus"));
  return out;
}

// Collects the second-line names of the drawn parts whose rows overlap this one's, itself
// included, over all days or just its own. cut_name() gets both lists, so a shortened name can be
// weighed against those shown near it.
std::vector<std::string> GridModel::names_beside(const Piece& piece, bool same_day) const {
  std::vector<std::string> names;
  for (const Piece& other : pieces_) {
    // Ends are exclusive, so a part that merely touches this one above or below does not count.
    if (!other.shown() || other.end <= piece.first || other.first >= piece.end) continue;
    if (same_day && other.day != piece.day) continue;
    const GridCell* cell = cells_.find(other.start);
    if (!cell || other.part < 0 || static_cast<std::size_t>(other.part) >= cell->parts.size()) continue;
    const CellPart& part = cell->parts[static_cast<std::size_t>(other.part)];
    if (!part.secondary.empty()) names.push_back(part.secondary_short.empty() ? part.secondary : part.secondary_short);
  }
  // Sorted because unique() removes only neighbouring duplicates.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// With px() scaling by one, a piece 120 wide leaves 113 for text, and 99 when dimmed, where the
// rest is kept for the tick or cross.
int GridModel::text_room(const Box& b, bool dimmed) const {
  // The text keeps two pixels clear of each side of its cell (past the stripe).
  return static_cast<int>(std::floor(b.x1 - b.x0 - px(3) - px(4) - (dimmed ? px(14) : 0)));
}

// True as soon as one drawn part that has a short form does not fit in bold. Parts with a second
// text are not asked, since that text has a short form of its own.
bool GridModel::short_forms(const Geometry& g, bool dimmed) const {
  const auto bold = [this](std::string_view s) { return fonts_.measure(SMALL_BOLD, s); };
  for (const auto& [start, cell] : cells_) {
    if (!day_index(start.day) || !period_index(start.period)) continue;
    for (std::size_t k = 0; k < cell.parts.size(); ++k) {
      const CellPart& part = cell.parts[k];
      if (part.short_text.empty() || !part.secondary.empty()) continue;
      const Piece* piece = piece_of(start, static_cast<int>(k));
      if (!piece || !piece->shown()) continue;
      if (bold(part.text) > text_room(piece_box(g, *piece), dimmed)) return true;
    }
  }
  return false;
}

// The caller must have checked that the start's day and period are in the grid, because both
// indexes are used unchecked. `dimmed` is the edit mode's look, with pale lessons behind the
// marks.
void GridModel::lesson_items(std::vector<Item>& out, const Geometry& g, const Slot& start, const GridCell& cell,
                             bool dimmed, bool use_short) const {
  const auto& tokens = TOKENS;
  const Box cell_box = box_of(g.spans, g.label, g.column, *day_index(start.day), *period_index(start.period), cell.rows());
  const int stripe = px(3);
  const auto bold = [this](std::string_view s) { return fonts_.measure(SMALL_BOLD, s); };
  const auto small = [this](std::string_view s) { return fonts_.measure(SMALL, s); };
  std::int64_t hidden = 0;
  for (std::size_t k = 0; k < cell.parts.size(); ++k) {
    const Piece* piece = piece_of(start, static_cast<int>(k));
    if (!piece || !piece->shown()) {
      ++hidden;
      continue;
    }
    const Box b = piece_box(g, *piece);
    const double width = b.x1 - b.x0;
    const bool two_lines = (b.y1 - b.y0) >= px(TWO_LINES);
    const CellPart& part = cell.parts[k];
    const double px0 = b.x0, px1 = b.x1;
    // An absent and an empty colour both fall back to the neutral one, so blend() gets a usable
    // value.
    const std::string color = part.color && !part.color->empty() ? *part.color : tokens.neutral();
    const std::string strong = colors::blend(tokens.bg, color, 0.42);
    out.push_back(rectangle({px0, b.y0, px1, b.y1},
                            {{"-fill", dimmed ? colors::blend(tokens.bg, color, 0.16) : strong}, {"-outline", tokens.border}},
                            "lesson"));
    out.push_back(rectangle({px0 + 1, b.y0 + 1, px0 + 1 + stripe, b.y1 - 1},
                            {{"-fill", dimmed ? colors::blend(tokens.bg, color, 0.5) : color}, {"-width", "0"}}));
    // Chosen against the blended fill the text stands on, not against the lesson's own colour.
    const std::string ink = dimmed ? tokens.text_muted : colors::text_color_for(strong);
    const int room = text_room(b, dimmed);
    // Centres the text between the stripe and the right edge, and when dimmed moves it left by
    // half the room given up. For a piece from 100 to 220 that is 154.5; the 99 pixels of room
    // then reach from 105 to 204, where the mark begins.
    const double cx = px0 + stripe + (width - stripe) / 2 - (dimmed ? px(7) : 0);
    const double cy = (b.y0 + b.y1) / 2;
    if (two_lines && !part.secondary.empty()) {
      const std::vector<std::string> names = names_beside(*piece);
      const std::vector<std::string> near = names_beside(*piece, true);
      // Each line is moved by half its own height, so the two meet at the middle of the piece.
      out.push_back(text_item(cx, cy - fonts_.linespace(SMALL_BOLD) / 2.0, cut(part.text, bold, room), SMALL_BOLD, ink,
                              "lesson_text"));
      // The second line whole, else its short form whole, else that cut.
      const std::string second = part.secondary_short.empty() || fits_whole(part.secondary, small, room)
                                     ? cut_name(part.secondary, names, near, small, room)
                                     : cut_name(part.secondary_short, names, near, small, room);
      out.push_back(text_item(cx, cy + fonts_.linespace(SMALL) / 2.0, second, SMALL, ink,
                              "lesson_text"));
    } else {
      const std::string whole = part.secondary.empty()
                                    ? part.text
                                    : t("availability.cell_line", {{"text", part.text}, {"secondary", part.secondary}});
      // The text whole where it fits: in bold, by its short form, else in the plain small font;
      // cut only where none of these fits.
      const std::string& kept = full_names ? whole : part.text;
      std::string shown_text;
      std::string font = SMALL_BOLD;
      // Where one text of the grid needs its short form, every text that has one shows it.
      const bool shorter = use_short && !part.short_text.empty() && bold(part.short_text) <= room;
      // With a room of 113, a bold text of 130 and a short form of 60, the short form is shown.
      // Without a short form the small font is tried, and if that is too wide as well the text is
      // cut in bold.
      if (bold(whole) <= room && !shorter) {
        shown_text = whole;
      } else if (!part.short_text.empty() && bold(part.short_text) <= room) {
        shown_text = part.short_text;
      } else if (small(kept) <= room) {
        shown_text = kept;
        font = SMALL;
      } else {
        shown_text = cut(kept, bold, room);
      }
      out.push_back(text_item(cx, cy, std::move(shown_text), std::move(font), ink, "lesson_text"));
    }
  }
  // The parts left out are counted at the top right of the cell's start; the split mark sits at
  // the top right of its drawn parts.
  if (hidden > 0)
    out.push_back(text_item(cell_box.x1 - px(4), cell_box.y0 + px(2), t("availability.more", {{"count", hidden}}), SMALL,
                            tokens.text, {}, "ne"));
  if (cell.split) {
    // With no drawn part to sit on, the mark goes to the corner of the full cell.
    const Box b = drawn_box(g, start).value_or(cell_box);
    const double s = px(7);
    out.push_back(Item{"polygon",
                       {b.x1 - s, b.y0 + 1, b.x1 - 1, b.y0 + 1, b.x1 - 1, b.y0 + s},
                       {{"-fill", tokens.accent}, {"-outline", ""}},
                       {},
                       "split"});
  }
}

void GridModel::glow_items(std::vector<Item>& out, const Geometry& g, const Slot& start,
                           const std::set<int>& parts) const {
  for (const int i : parts) {
    // Part numbers that the cell does not have, or whose part is not drawn, are skipped.
    const Piece* piece = piece_of(start, i);
    if (!piece || !piece->shown()) continue;
    const Box b = piece_box(g, *piece);
    out.push_back(rectangle({b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y1 - 1}, {{"-outline", TOKENS.glow}, {"-width", "2"}}, "glow"));
    out.push_back(rectangle({b.x0 - 2, b.y0 - 2, b.x1 + 2, b.y1 + 2}, {{"-outline", TOKENS.glow}, {"-width", "1"}}, "glow"));
  }
}

// The smallest box round the cell's drawn parts, which may differ in lane and length. Empty when
// none is drawn, so that callers can use the full cell instead.
std::optional<Box> GridModel::drawn_box(const Geometry& g, const Slot& start) const {
  std::optional<Box> out;
  const std::vector<std::size_t>* mine = cell_pieces_.find(start);
  if (!mine) return out;
  for (const std::size_t i : *mine) {
    if (!pieces_[i].shown()) continue;
    const Box b = piece_box(g, pieces_[i]);
    out = out ? Box{std::min(out->x0, b.x0), std::min(out->y0, b.y0), std::max(out->x1, b.x1), std::max(out->y1, b.y1)} : b;
  }
  return out;
}

}  // namespace ui::widgets::availability_grid
