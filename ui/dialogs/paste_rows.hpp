#pragma once
// The paste rows dialog: between reading pasted rows and adding them to the project. It shows
// every pasted row with the state the model's check gives it, lets the user say what each pasted
// column holds (or ignore it), paste again, decide whether missing homerooms are created (sections
// only) and accept. It answers with the column choice and the create-rooms flag; the calling
// screen checks its rows once more with them and builds the edits. It writes nothing itself.
//
// The `responder` hook, unset by default, answers in place of the dialog when set (tests): it gets
// the model and its answer is returned unchanged; no window is made, check and reread are not called.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialogs/paste_rows_logic.hpp"
#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::widgets {
class Choice;
class FlatScrollbar;
class RowTips;
}  // namespace ui::widgets

namespace ui::dialogs::paste_rows {

using Responder = std::function<std::optional<Answer>(PasteModel& model)>;
inline Responder responder;

// Sets the look of the preview table style (STYLE and its heading style) on the shared style
// database; the base lists import preview uses the same style.
void configure_table_style(tk::Interp& interp);

class PasteRowsDialog : public widgets::Modal {
 public:
  PasteRowsDialog(const tk::Widget& parent, PasteModel& model);
  ~PasteRowsDialog() override;

  // None until the user accepts.
  const std::optional<Answer>& result() const { return result_; }
  PasteModel& model() const { return *model_; }
  // The column choice as the checks take it, from the drop-downs now.
  Columns chosen_columns() const;
  // The outcome of the last refresh.
  const core::bulk::Check& found() const { return found_; }

  const std::vector<std::shared_ptr<widgets::Choice>>& choices() const { return choices_; }
  const tk::Widget& columns_row() const { return columns_row_; }
  const tk::Treeview& tree() const { return tree_; }
  const tk::Widget& create_check() const { return create_check_; }
  const tk::Variable& create_var() const { return create_var_; }
  const tk::Widget& summary() const { return summary_; }
  const tk::Widget& ok() const { return ok_; }
  const tk::Widget& paste_again_button() const { return paste_again_; }
  // The tips of the table's rows: each row's state text.
  widgets::RowTips& tips() const { return *tips_; }

  void paste_again();
  void accept();

 private:
  void build_columns();
  void refresh();
  bool create_rooms() const { return create_var_.get() == "1"; }

  PasteModel* model_;
  std::optional<Answer> result_;
  std::map<std::string, tk::Photo> images_;
  int state_lines_ = 1;  // the lines the table's rows hold
  core::bulk::Check found_;
  std::vector<std::shared_ptr<widgets::Choice>> choices_;
  tk::Widget columns_row_;
  tk::Treeview tree_;
  std::shared_ptr<widgets::FlatScrollbar> bar_;
  std::unique_ptr<widgets::RowTips> tips_;
  tk::Variable create_var_;
  tk::Widget create_check_;
  tk::Widget summary_;
  tk::Widget ok_;
  tk::Widget paste_again_;
};

// The column choice and the create-rooms flag, or none when the user cancelled or closed the dialog.
// The model may hold a later paste afterwards.
std::optional<Answer> ask(const tk::Widget& parent, PasteModel& model);

}  // namespace ui::dialogs::paste_rows
