#pragma once
// The availability grid: a canvas that shows one school week (days as columns, periods as rows)
// with blocked, locked and closed slots and lesson cells, and lets the user block and free slots
// by pointer and keys, ask for reasons, select cells and pick lessons. Everything it decides and
// draws comes from availability_grid::GridModel; the canvas replays its items after each change.
// Made with tk::make<AvailabilityGrid>(...).
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/widgets/availability_grid_logic.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::widgets {

class AvailabilityGrid : public tk::Object {
 public:
  // `bg` empty: TOKENS.surface.
  AvailabilityGrid(const tk::Widget& parent, availability_grid::Callbacks callbacks, std::string_view bg = {});
  ~AvailabilityGrid() override;

  const tk::Canvas& widget() const { return canvas_; }
  // The state; owners write `enabled` and `full_names` there and read the rest.
  availability_grid::GridModel& model() { return model_; }
  const availability_grid::GridModel& model() const { return model_; }

  void set_data(std::vector<std::string> days, availability_grid::Rows rows,
                const availability_grid::SlotTexts& blocked, const availability_grid::SlotSet& locked = {},
                const availability_grid::Cells& cells = {}, const availability_grid::SlotTexts& closed = {});
  void set_mode(std::string_view mode);
  // Another entity's week comes next: the model forgets its marks and the hover's tip goes.
  void forget_marks();
  // A full repaint (owners call it when they retranslate).
  void draw();
  void set_highlight(const availability_grid::Highlight& highlight) { model_.set_highlight(highlight); }
  // Outlines the cells for `ms` milliseconds (in view mode), replacing a flash still running.
  void flash(std::vector<availability_grid::FlashCell> cells, int ms = 3000);
  void set_reason(const std::vector<availability_grid::Slot>& slots, const std::string& reason) {
    model_.set_reason(slots, reason);
  }
  void select(const std::optional<availability_grid::Slot>& slot) { model_.select(slot); }
  void clear_selection() { model_.clear_selection(); }

  const Tooltip& tooltip() const { return tooltip_; }
  bool flash_pending() const { return flash_job_.pending(); }
  // Number of full repaints so far.
  int draws() const { return draws_; }

 private:
  void sync_size();
  bool focused() const;
  const std::string& font_name(std::string_view role);

  tk::Canvas canvas_;
  availability_grid::GridModel model_;
  Tooltip tooltip_;
  tk::Timer flash_job_;
  std::unique_ptr<tk::ItemBatch> batch_;
  struct LoadedFont {
    std::string name;
    tk::Font::Loaded keep;
  };
  std::unordered_map<std::string, LoadedFont> fonts_;
  int draws_ = 0;
};

}  // namespace ui::widgets
