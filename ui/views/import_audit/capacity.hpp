#pragma once
// The capacity dialog: the capacity summary's three lists side by side, twelve rows each, with a
// hint and a close button. Choosing an entity in a list closes the dialog and then opens the entity
// through the caller's callback; closing it otherwise opens nothing.
#include <functional>
#include <memory>

#include "ui/tk/tk.hpp"
#include "ui/views/import_audit/capacity_summary.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::views::capacity {

using Figures = CapacitySummary::Figures;
using Names = CapacitySummary::Names;
using OnOpen = CapacitySummary::OnOpen;

inline constexpr int ROWS = 12;     // rows of each list
inline constexpr int WIDTH = 1040;  // design pixels of the lists' area

// While set, `show` hands the figures to it and opens no window (tests).
inline std::function<void(const Figures& figures)> presenter;

// Shows the figures and returns true once the dialog is closed (or the presenter had them); false,
// showing nothing, when there are no figures.
bool show(const tk::Widget& parent, std::shared_ptr<const Figures> figures, OnOpen on_open, Names names = {});

class CapacityDialog : public widgets::Modal {
 public:
  CapacityDialog(const tk::Widget& parent, std::shared_ptr<const Figures> figures, OnOpen on_open, Names names = {});

  CapacitySummary& summary() const { return *summary_; }
  // The area that holds the summary, sized for ROWS rows.
  const tk::Widget& host() const { return host_; }

 private:
  tk::Widget host_;
  std::shared_ptr<CapacitySummary> summary_;
};

}  // namespace ui::views::capacity
