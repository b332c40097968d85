#pragma once
// The triage table of the import-audit page: one row per finding in six columns (severity, code,
// location, description, current value, proposed fix), each row's text in its severity's colour.
// A description wraps onto the lines it needs in its column (up to DESCRIPTION_LINES, the rows as
// tall as the longest needs); the other cells keep one line, and a cell cut shows its whole text
// as a tip under the pointer.
// A press in a row's fix cell carries the fix out: at once for a fix that needs no value, else
// through one editor laid over the cell (a read-only list of the options, or an entry holding the
// current value). A fix starts once per click: the later presses of a double click start none. The
// editor closes on a commit, Escape, any press in the tree, scrolling, a size change of the tree
// and a new set of rows; the wheel over the list scrolls and picks nothing. Made with
// tk::make<TriageTable>(parent, on_fix).
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/workbook/audit_types.hpp"
#include "ui/tk/tk.hpp"
#include "ui/views/import_audit/triage_table_logic.hpp"

namespace ui::widgets {
class FlatScrollbar;
class Tooltip;
}

namespace ui::views {

class TriageTable : public tk::Object {
 public:
  // Receives the finding (a copy: the rows may be replaced while it runs) and the value for its
  // fix: null for a fix that needs none, else the editor's text as chosen or typed.
  using OnFix = std::function<void(core::audit_types::AuditIssue issue, core::audit_types::Value value)>;

  TriageTable(const tk::Widget& parent, OnFix on_fix);
  // The texts a "choose" fix's list shows for its options, one each; unset, the options as they stand.
  std::function<std::vector<std::string>(const core::audit_types::AuditIssue&)> choice_labels;

  const tk::Widget& widget() const { return frame_; }
  // The rows' Treeview; the page sets its height, selects, shows and focuses rows.
  const tk::Treeview& tree() const { return tree_; }

  // Replaces every row by one row per finding, in order, with the ids "issue0", "issue1", ...
  void set_issues(std::vector<core::audit_types::AuditIssue> issues);
  void retranslate_headings();
  // Headings and rows in the current language; same ids and order, an open editor closes.
  void retranslate();
  // The findings shown, in row order.
  std::vector<core::audit_types::AuditIssue> issues() const;
  // Whole rows that fit into the tree's current height (flushes pending idle work first).
  int visible_rows() const;
  // The height of a row: a description wraps onto as many lines as the longest needs (at most
  // DESCRIPTION_LINES), and every row takes that many.
  int row_height() const { return row_height_; }
  // Told when the row height changed (the page lays itself out again).
  std::function<void()> on_row_height;
  // The texts shown in row `index`; std::out_of_range outside the rows.
  std::array<std::string, 6> row_values(int index) const;

  // Whether a press in a fix cell starts a fix.
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }

  // Starts the fix of the finding in row `row` (an id of the rows shown): applies it, or opens
  // its editor over the fix cell when the cell is on screen. Does not close an open editor.
  void start_fix(const std::string& row);
  // The open editor, if any.
  const std::optional<tk::Widget>& editor() const { return editor_; }
  // Ends editing of row `row` with `text`: closes the editor, then hands the text (unstripped) to
  // on_fix unless it is only white space.
  void commit(const std::string& row, const std::string& text);
  void close_editor();

 private:
  tk::Flow on_click(const tk::Event& e);
  void yview(std::span<const tk::Obj> args);
  const core::audit_types::AuditIssue* find(const std::string& row) const;

  OnFix on_fix_;
  std::vector<std::pair<std::string, core::audit_types::AuditIssue>> issues_;
  std::optional<tk::Widget> editor_;
  bool enabled_ = true;
  int row_height_ = 0;
  tk::Widget frame_;
  tk::Treeview tree_;
  std::shared_ptr<widgets::FlatScrollbar> bar_;
  std::shared_ptr<widgets::Tooltip> tip_;
};

}  // namespace ui::views
