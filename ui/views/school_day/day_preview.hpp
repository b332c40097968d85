#pragma once
// The day preview beside the school day's period table: a title, a hint while several level columns
// show, a canvas with the time axis and one column of boxes per level, and a foot with the end of
// each level's day. Read-only: a click on a box reports its row index; the pointer gets tips.
// What is drawn comes from ui/views/school_day/day_preview_logic. Made with tk::make<DayPreview>(...).
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/look/relayout.hpp"
#include "ui/tk/tk.hpp"
#include "ui/views/school_day/day_preview_logic.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

class DayPreview : public tk::Object {
 public:
  using Draft = core::school_day::Draft;
  using Level = core::Level;

  DayPreview(const tk::Widget& parent, std::function<void(int)> on_pick);

  const tk::Widget& widget() const { return frame_; }

  // Takes copies of its arguments and draws at once. No levels: one column for all levels.
  void show(const std::vector<Draft>& rows, const std::vector<Level>& levels, const std::vector<int>& problems = {},
            const day_preview::ClosedMap& closed = {}, std::optional<int> selected = {},
            std::optional<Level> focus = {}, const core::school_day::RecessMap& recess = {});

  // Clears the canvas and draws the last shown state at the canvas's present size.
  void draw();

  const day_preview::State& state() const { return state_; }
  const std::vector<day_preview::Box>& boxes() const { return drawn_.boxes; }
  const std::vector<day_preview::Head>& heads() const { return drawn_.heads; }
  const std::map<std::pair<day_preview::Column, int>, int>& numbers() const { return drawn_.numbers; }
  std::optional<day_preview::Rect> box_of(int row) const { return day_preview::box_of(drawn_.boxes, row); }
  std::size_t draw_count() const { return draw_count_; }
  // Whether a redraw after a size change is still waiting.
  bool redraw_pending() const { return fit_->pending(); }
  const widgets::Tooltip& tip() const { return *tip_; }

  tk::Widget title, hint, foot;
  tk::Canvas canvas;

 private:
  void on_click(const tk::Event& e);
  void on_motion(const tk::Event& e);

  tk::Widget frame_;
  std::function<void(int)> on_pick_;
  day_preview::State state_;
  day_preview::Layout drawn_;
  std::unique_ptr<widgets::Tooltip> tip_;
  std::unique_ptr<relayout::Relayout> fit_;
  tk::Font small_, bold_;
  tk::Font::Loaded small_loaded_, bold_loaded_;
  std::size_t draw_count_ = 0;
};

}  // namespace ui::views
