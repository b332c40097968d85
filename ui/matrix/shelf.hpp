#pragma once
// The shelf panel of the timetable screen: a header (icon, title with the number of unplaced
// blocks, class, subject and teacher filters, a search field) over a horizontally scrolling strip
// of coloured chips, one per unplaced block. Hovering a chip tells why the block stays unplaced;
// pressing, dragging and releasing a chip are passed to the host in screen coordinates.
// Made with tk::make<Shelf>(parent).
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/matrix/shelf_logic.hpp"
#include "ui/tk/interp.hpp"
#include "ui/tk/photo.hpp"
#include "ui/tk/variable.hpp"
#include "ui/tk/widget.hpp"
#include "ui/tk/widgets.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/tooltip.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::matrix {

using shelf_logic::ShelfItem;

class Shelf : public tk::Object, public Translatable {
 public:
  explicit Shelf(const tk::Widget& parent);

  const tk::Widget& widget() const { return frame_; }

  // The number of items held, whatever the filters.
  std::size_t total() const { return items_.size(); }
  // Replaces the items and what they stand for (which only chooses the empty message), then
  // rebuilds the title, filters and chips. The same items standing for the same again change nothing.
  void set_items(const std::vector<ShelfItem>& items, shelf_logic::Held what = shelf_logic::Held::UNPLACED);
  // The held items that pass the filters and the search, in held order.
  std::vector<ShelfItem> visible_items() const;
  // The number of chip rows (below 1 counts as 1); a change redraws the chips.
  void set_rows(int rows);
  int rows() const { return rows_; }
  // Writes the search field (every write redraws).
  void set_search(const std::string& text);
  // Selects a class in the class filter, or every class for none or an id no item has.
  void set_grade_filter(const std::optional<std::string>& section_id);
  // Title, filter choices and chips in the current language.
  void retranslate() override;

  // Whether the header shows the filters and the search on a line of their own, under the title:
  // it does when one line is too narrow for the whole title and the filters' texts, and then it
  // is header_extra() pixels taller than one line. on_header_lines is called when that changes.
  bool header_wrapped() const { return wrapped_; }
  int header_extra() const;
  std::function<void()> on_header_lines;

  // Called when button 1 goes down on a chip, moves while held, and is released.
  std::function<void(const ShelfItem&, int x_root, int y_root)> on_chip_press;
  std::function<void(int x_root, int y_root)> on_chip_motion;
  std::function<void(int x_root, int y_root)> on_chip_release;

  // The chips shown now, by block id.
  const std::map<std::string, tk::Widget>& chips() const { return chips_; }
  // The strip's widgets and parts, for the host and tests.
  const tk::Widget& strip() const { return chips_frame_; }
  const tk::Canvas& canvas() const { return canvas_; }
  const tk::Widget& title_label() const { return title_; }
  const tk::Entry& search_entry() const { return search_entry_; }
  const widgets::Choice& grade_filter() const { return *grade_filter_; }
  const widgets::Choice& subject_filter() const { return *subject_filter_; }
  const widgets::Choice& teacher_filter() const { return *teacher_filter_; }
  const widgets::Tooltip& tooltip() const { return *tooltip_; }
  // How many times the chip strip was rebuilt.
  std::size_t render_count() const { return render_count_; }

 private:
  void render();
  void press(const ShelfItem& item, const tk::Event& event);
  void on_wheel(const tk::Event& event);
  // What a click on the chip of `slot` does, from the keyboard: a press and a release at its middle.
  void click(std::size_t slot);
  // Scrolls the strip so that the chip of `slot` is in sight whole (as far as the strip is wide).
  void show_chip(std::size_t slot);
  // Binds the wheel, with Shift too, on `w` to scroll the strip.
  void bind_wheel(const tk::Widget& w);
  // Widens a filter until its field shows the label filter_room asks for whole.
  void fit_filter(widgets::Choice& choice, const widgets::ChoiceOptions& options);
  // Puts the filters and the search beside the title or under it (see header_wrapped).
  void relayout_header();
  // Shows `item` in the chip of `slot` at `cell`, making the chip when the slot has none yet.
  void place_chip(std::size_t slot, const ShelfItem& item, const shelf_logic::ChipCell& cell);
  shelf_logic::Filters filters() const;

  std::vector<ShelfItem> items_;
  shelf_logic::Held held_ = shelf_logic::Held::NOTHING;
  int rows_ = 2;
  std::map<std::string, tk::Widget> chips_;
  std::size_t render_count_ = 0;
  // The chip widgets made so far, kept from one render to the next (taking widgets down is slow in
  // Tk): a render shows its items in the first of them and hides the rest.
  struct Chip {
    tk::Widget frame;
    tk::Widget title;
    tk::Widget detail;
  };
  std::vector<Chip> pool_;
  // The gap between the title and the filters, and between the header's two lines (half of it).
  static constexpr int TOOLS_GAP = 12;
  bool wrapped_ = false;
  std::vector<ShelfItem> slot_items_;  // the item each chip of the pool shows now
  std::vector<tk::Widget> notes_;      // the strip's message or overflow note

  tk::Widget frame_;
  std::unique_ptr<widgets::Tooltip> tooltip_;
  tk::Widget header_;
  tk::Widget header_icon_;
  tk::Widget tools_;  // the filters, the search icon and the search entry
  tk::Photo icon_;
  tk::Photo search_icon_;
  tk::Widget title_;
  tk::Variable search_var_;
  tk::Entry search_entry_;
  std::shared_ptr<widgets::Choice> teacher_filter_;
  std::shared_ptr<widgets::Choice> subject_filter_;
  std::shared_ptr<widgets::Choice> grade_filter_;
  tk::Widget body_;
  std::shared_ptr<widgets::FlatScrollbar> bar_;
  tk::Canvas canvas_;
  tk::Widget chips_frame_;
};

}  // namespace ui::matrix
