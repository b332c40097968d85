#pragma once
// The summary shown before an export: the warnings about the timetable, the packages with their
// file counts, the total of files, the format, paper, colour and folder, and the OK and Cancel
// buttons. Every text of the summary arrives ready to show; the dialog words only its own title,
// headings, row labels, buttons and the total.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/widgets/modal.hpp"

namespace ui::views::export_summary {

struct Summary {
  std::vector<std::pair<std::string, std::string>> packages{};  // (name, file counts worded)
  std::int64_t total = 0;
  std::string formats{};
  std::string paper{};
  std::string color{};
  std::string folder{};
  std::vector<std::string> warnings{};
};

// When set, `ask` returns its answer and builds no window.
using Responder = std::function<bool(const Summary&)>;
inline Responder responder;

class ExportSummaryDialog : public widgets::Modal {
 public:
  ExportSummaryDialog(const tk::Widget& parent, const Summary& summary);
  // True once OK was pressed.
  bool result() const { return result_; }
  // OK: the answer is yes, and the window goes.
  void _accept();

 private:
  bool result_ = false;
  tk::Photo warning_icon_;
};

// Shows the summary and waits; true when the user confirmed the export.
bool ask(const tk::Widget& parent, const Summary& summary);

}  // namespace ui::views::export_summary
