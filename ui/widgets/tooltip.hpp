#pragma once
// Hover tips and text eliding. A tip is a small borderless window with the tip's text that shows a
// delay after the pointer came onto a widget, below and right of the pointer, and goes when the
// pointer leaves. `attach` gives a whole widget a tip whose text is asked for at the first motion
// over it after each entry; owners
// with one tip per item inside a widget (grid cells, list rows) keep a Tooltip and call `schedule`
// on every motion and `hide` on leaving: re-scheduling the text already shown or pending changes
// nothing, so a tip stays put within one item.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/tk/tk.hpp"
#include "ui/widgets/elide.hpp"

namespace ui::widgets {

inline constexpr int TOOLTIP_DELAY_MS = 450;
// The short delay for tips that follow the pointer from item to item within one widget.
inline constexpr int TOOLTIP_QUICK_MS = 150;
// The width (design pixels) at which a tip's text wraps onto further lines.
inline constexpr int TOOLTIP_WRAP = 360;
// How often a watched tip checks that it is still wanted (seldom enough not to count as pending
// layout work).
inline constexpr int TOOLTIP_WATCH_MS = 400;

class Tooltip {
 public:
  explicit Tooltip(const tk::Widget& owner, int delay_ms = TOOLTIP_DELAY_MS);
  // Cancels a pending show and closes a shown tip.
  ~Tooltip();
  // The tip made last for `owner` that still lives (the one its pointer's motion schedules); none
  // for a widget without one. For the layout checks, which read what a tip over a drawn item says.
  static const Tooltip* of(const tk::Widget& owner);
  Tooltip(const Tooltip&) = delete;
  Tooltip& operator=(const Tooltip&) = delete;

  // Shows `text` after the delay at the pointer's screen position plus (px(12), px(16)). The same
  // text while it is pending or shown changes nothing; another text hides the tip and starts the
  // full delay again. An empty text shows nothing.
  void schedule(const std::string& text, int x_root, int y_root);
  // Cancels a pending show, closes a shown tip and forgets the text.
  void hide();

  // The text shown or pending ("" after hide).
  const std::string& text() const { return text_; }
  bool pending() const { return job_.pending(); }
  bool shown() const { return window_.has_value(); }
  // The tip window while it is shown.
  const std::optional<tk::Toplevel>& window() const { return window_; }
  const tk::Widget& owner() const { return owner_; }

  // While set, the tip shows only when `wanted` says so at the end of the delay, and a shown tip
  // asks it again every TOOLTIP_WATCH_MS and hides once it says no (its pointer went elsewhere
  // without a crossing event, a drop-down list took the grab).
  void set_watch(std::function<bool()> wanted) { wanted_ = std::move(wanted); }

 private:
  void show(int x_root, int y_root);
  void watch();

  tk::Widget owner_;
  int delay_;
  std::optional<tk::Toplevel> window_;
  tk::Timer job_;
  tk::Timer watch_;
  std::string text_;
  std::function<bool()> wanted_;
};

// A tip per row of a tree, the row's own text under the pointer: moving within a row keeps its tip,
// onto another row shows that row's text after the delay, and off the rows or out of the tree hides
// it. The owner gives each row's text as it inserts the row and forgets them all when it empties
// the tree. Binds the tree's <Motion> and <Leave>; it must outlive the tree's bindings.
class RowTips {
 public:
  explicit RowTips(const tk::Treeview& tree, int delay_ms = TOOLTIP_DELAY_MS);
  RowTips(const RowTips&) = delete;
  RowTips& operator=(const RowTips&) = delete;

  // Gives row `item` its text (an empty one shows no tip).
  void set(const std::string& item, std::string text);
  // Forgets every row's text; a tip shown stays until the pointer moves or leaves.
  void clear() { texts_.clear(); }
  // The text of row `item` ("" for none).
  std::string text_of(const std::string& item) const;

  // Pointer motion over the tree, as its <Motion> binding passes it: the tip of the row under it.
  // The wheel over the tree hides the tip shown; the next motion shows the row then under it.
  void on_motion(const tk::Event& e);
  void hide() { tip_.hide(); }
  const Tooltip& tip() const { return tip_; }

 private:
  tk::Treeview tree_;
  Tooltip tip_;
  std::map<std::string, std::string> texts_;
};

// Gives `widget` a tip: at the first motion of the pointer over it after entering, `text` is asked
// for and, when not empty, scheduled at the pointer (a widget that comes under a pointer at rest
// shows nothing until the pointer moves); leaving hides it, and so do a click or a key on it, a grab
// taken by another window (a drop-down list) and the pointer going off it unseen, until the pointer
// comes onto it again. The tip lives as long as the widget's bindings.
std::shared_ptr<Tooltip> attach(const tk::Widget& widget, std::function<std::string()> text,
                                int delay_ms = TOOLTIP_DELAY_MS);

// Eliding with the widths of a Tk font (see elide.hpp).
std::string elide_left(std::string_view text, const tk::Font& font, int width, std::string_view ellipsis);
std::string elide_right(std::string_view text, const tk::Font& font, int width, std::string_view ellipsis);

}  // namespace ui::widgets
