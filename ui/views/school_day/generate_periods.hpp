#pragma once
// The generate-periods dialog: the start of the first period, the length of a period, the number of
// periods and up to four recesses (after which period, how long, lunch, per level). Under the
// fields it shows what the caller's preview says the day would give, and OK is enabled only while
// the fields read, per-level recesses last as long as a period, the day fits a timetable and the
// preview's summary is not empty. It returns the Setting, or none when cancelled.
//
// `responder`, unset by default, answers in place of the dialog when set (tests): it gets the
// prefill, and no window is built and no preview asked.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/school_day/generate_periods_logic.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::views::generate_periods {

using Responder = std::function<std::optional<Setting>(const Setting& setting)>;
inline Responder responder;

// One recess row: its frame (destroying it removes the row), the variables of its two spin boxes
// and its two check boxes, and the per-level box itself.
struct RecessRow {
  tk::Widget frame;
  tk::Variable after, length, lunch, by_level;
  tk::Widget level_box;
};

class GeneratePeriodsDialog : public widgets::Modal {
 public:
  GeneratePeriodsDialog(const tk::Widget& parent, std::string_view title, const Setting& setting, Preview preview);

  // The accepted setting; none until OK.
  const std::optional<Setting>& result() const { return result_; }
  // The setting the fields describe, or none.
  std::optional<Setting> setting() const;

  // Adds a row for the recess (nothing past four rows); removes a row.
  void add_recess(const Recess& recess);
  void remove_recess(const std::shared_ptr<RecessRow>& row);
  // Shows what the fields give and enables OK accordingly.
  void refresh();
  // Takes the setting and closes, while it reads and OK is enabled.
  void accept();
  // Where the add button puts a new recess.
  int next_after() const;

  tk::Variable start, length, count;
  tk::Widget start_entry, length_box, count_box;
  tk::Widget recess_frame, add_recess_button, result_label, warning, ok, cancel;
  std::vector<std::shared_ptr<RecessRow>> recesses;
  // Calls of the preview so far.
  int previews = 0;

 private:
  Fields fields() const;

  std::optional<Setting> result_;
  Preview preview_;
  bool built_ = false;
};

// Asks for a day to generate, prefilled with `setting`; none when cancelled or closed.
std::optional<Setting> ask(const tk::Widget& parent, std::string_view title, const Setting& setting, Preview preview);

}  // namespace ui::views::generate_periods
