#pragma once
// The two dialogs of the base lists workbook, both opened by the file actions.
//
// The download question: should the new workbook carry the open project's current lists (true),
// or be empty (false)? None when cancelled. It never answers true when the lists cannot be offered.
//
// The import preview: sheet by sheet and row by row, what importing a filled-in workbook into the
// open project would add; the user leaves whole sheets out (each change re-plans through the
// caller's callable) and accepts or cancels. It answers the plan last computed, or none.
//
// Hooks, unset by default, answer in place of the dialogs when set (tests): `download_responder`
// gets `can_include`; `preview_responder` gets the offered plan and answers true, false or a set
// of sheet keys (see answer_plan).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/dialogs/base_file_logic.hpp"
#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::widgets {
class FlatScrollbar;
class RowTips;
class Segmented;
}  // namespace ui::widgets

namespace ui::dialogs::base_file {

using DownloadResponder = std::function<std::optional<bool>(bool can_include)>;
inline DownloadResponder download_responder;
using PreviewResponder = std::function<PreviewAnswer(const ImportPlan& plan)>;
inline PreviewResponder preview_responder;

class DownloadDialog : public widgets::Modal {
 public:
  DownloadDialog(const tk::Widget& parent, bool can_include);
  // None until Download is pressed.
  const std::optional<bool>& include() const { return include_; }
  const tk::Widget& check() const { return check_; }
  const tk::Variable& variable() const { return var_; }
  const tk::Widget& hint() const { return hint_; }
  const tk::Widget& download() const { return download_; }
  void accept();

 private:
  bool can_include_;
  std::optional<bool> include_;
  tk::Variable var_;
  tk::Widget check_;
  tk::Widget hint_;
  tk::Widget download_;
};

// True (with the current lists), false (empty) or none (cancelled).
std::optional<bool> ask_download(const tk::Widget& parent, bool can_include);

class ImportPreviewDialog : public widgets::Modal {
 public:
  ImportPreviewDialog(const tk::Widget& parent, ImportPlan plan, std::string_view file_name, Replan replan,
                      const std::optional<std::string>& first);
  ~ImportPreviewDialog() override;

  const ImportPlan& plan() const { return plan_; }
  bool accepted() const { return accepted_; }
  const std::map<std::string, tk::Variable>& included() const { return included_; }
  const std::map<std::string, tk::Widget>& checks() const { return checks_; }
  widgets::Segmented& tabs() const { return *tabs_; }
  const tk::Widget& sheet_summary() const { return sheet_summary_; }
  const tk::Widget& table() const { return table_; }
  const tk::Treeview& tree() const { return tree_; }
  const widgets::FlatScrollbar& scrollbar() const { return *bar_; }
  // The tips of the table's rows.
  widgets::RowTips& tips() const { return *tips_; }
  const tk::Widget& summary() const { return summary_; }
  const tk::Widget& ok() const { return ok_; }

  void accept();

 private:
  void chosen();
  void refresh();
  void show_sheet();

  ImportPlan plan_;
  bool accepted_ = false;
  Replan replan_;
  std::map<std::string, tk::Photo> images_;
  std::map<std::string, tk::Variable> included_;
  std::map<std::string, tk::Widget> checks_;
  std::shared_ptr<widgets::Segmented> tabs_;
  tk::Widget sheet_summary_;
  tk::Widget table_;
  tk::Treeview tree_;
  std::shared_ptr<widgets::FlatScrollbar> bar_;
  std::unique_ptr<widgets::RowTips> tips_;
  tk::Widget summary_;
  tk::Widget ok_;
};

// The plan accepted (the last one computed for the user's final choice of sheets), or none.
std::optional<ImportPlan> ask_import(const tk::Widget& parent, const ImportPlan& plan, std::string_view file_name,
                                     const Replan& replan, const std::optional<std::string>& first = std::nullopt);

}  // namespace ui::dialogs::base_file
