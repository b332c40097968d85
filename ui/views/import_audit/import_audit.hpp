#pragma once
// The import-audit page: a toolbar for the workbook's files, the health, workbook, sheets and
// stored-timetable cards, the findings with their fixes, an all-clear block, and a bottom area with
// the capacity summary and the audit log. Everything shown is worked out again from the project at
// each redraw; a notification while the page is not in view only marks the redraw owed.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/project/project.hpp"
#include "ui/look/relayout.hpp"
#include "ui/tk/tk.hpp"
#include "ui/views/import_audit/capacity_summary.hpp"
#include "ui/views/import_audit/import_audit_logic.hpp"
#include "ui/views/import_audit/triage_table.hpp"
#include "ui/widgets/donut_chart.hpp"
#include "ui/widgets/log_console.hpp"
#include "ui/widgets/scroll_frame.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::views {

// What the page asks of the main window.
class ImportAuditDelegate {
 public:
  virtual ~ImportAuditDelegate() = default;
  // Whether the page is the screen shown now.
  virtual bool audit_page_in_view() const = 0;
  // The file actions of the toolbar.
  virtual void download_template() = 0;
  virtual void open_dialog() = 0;
  virtual void download_base() = 0;
  virtual void import_base() = 0;
  virtual void save() = 0;
  // The workbook changed on disk since it was read: ask what to do.
  virtual void changed_outside() = 0;
  // Shows an entity on its screen: subtab "grades_classes", "teachers" or "classrooms".
  virtual void show_entity(const std::string& subtab, const std::string& id) = 0;
  // Switches to the timetable and starts the solver.
  virtual void generate() = 0;
  // The window's gate: true once what is typed on every screen went in.
  virtual bool pass_gate() { return true; }
};

// Made with tk::make: the interpreter keeps it for as long as its page exists.
class ImportAuditView : public tk::Object, public Translatable {
 public:
  ImportAuditView(const tk::Widget& parent, core::project::Project& project, ImportAuditDelegate& host);
  ~ImportAuditView() override;

  const tk::Widget& widget() const { return scroll_->widget(); }
  // Redraws the page, unless neither the texts nor the school changed since it was last drawn.
  void retranslate() override;
  // Pays a redraw owed while the page was not in view.
  void on_show();
  bool redraw_pending() const { return redraw_pending_; }
  int redraws() const { return redraws_; }

  // Carries out a finding's fix (`value` null for a fix that needs none) and logs its outcome.
  void apply_fix(const core::audit_types::AuditIssue& issue, const core::audit_types::Value& value);
  void rerun();
  void show_errors();
  bool show_capacity();
  // Lays the page out for its present size at once.
  void fit();

  const tk::Widget& button(std::string_view name) const;
  TriageTable& table() { return *table_; }
  CapacitySummary& capacity() { return *capacity_; }
  widgets::LogConsole& log() { return *log_; }
  widgets::DonutChart& donut() { return *donut_; }
  const tk::Widget& bottom() const { return bottom_; }
  const tk::Widget& clean_block() const { return clean_block_; }
  const tk::Widget& clean_text() const { return clean_text_; }
  const tk::Widget& clean_image() const { return clean_image_; }
  const tk::Photo& empty_icon() const { return empty_icon_; }
  const tk::Widget& sheets_frame() const { return sheets_frame_; }
  // The workbook card's first line: the workbook's name.
  const tk::Widget& file_name_label() const { return file_lines_[0]; }
  const widgets::ScrollFrame& scroll() const { return *scroll_; }
  const tk::Widget& embedded_border() const { return embedded_border_; }
  const std::array<tk::Widget, 3>& dots() const { return dots_; }
  bool many() const { return many_; }

 private:
  void on_project(const core::project::Changes& changes);
  void log_plan(const import_audit::LogPlan& plan);
  tk::Widget card(const tk::Widget& row, int column, const std::string& title_key, tk::Widget* title = nullptr);
  std::array<tk::Widget, 4> lines(const tk::Widget& body);
  void render_cards();
  void arrange(int issues, bool clean);
  void open_entity(const std::string& kind, const std::string& id);

  // Asks for the height the page needs at the least, the bottom area `bottom_height` high while
  // many findings pin it to the foot; the page scrolls in a window shorter than that.
  void ask_height(int bottom_height);

  core::project::Project& project_;
  ImportAuditDelegate& host_;
  std::shared_ptr<widgets::ScrollFrame> scroll_;
  tk::Widget page_;
  tk::Timer reflow_;
  std::array<tk::Widget, 6> buttons_;
  std::shared_ptr<widgets::DonutChart> donut_;
  std::array<tk::Widget, 3> dots_;
  std::array<tk::Widget, 3> counters_;
  std::array<tk::Widget, 4> file_lines_;
  tk::Widget sheets_frame_;
  // One cell per sheet, made at the first render and given each later render's texts.
  struct SheetCellWidgets {
    tk::Widget cell, mark, name;
    std::shared_ptr<std::string> tip;  // the name's tooltip
  };
  std::vector<SheetCellWidgets> sheet_cells_;
  std::vector<tk::Photo> sheet_marks_;
  tk::Widget embedded_border_;
  tk::Widget embedded_title_;
  std::array<tk::Widget, 4> embedded_lines_;
  tk::Widget triage_count_, solver_note_;
  std::shared_ptr<TriageTable> table_;
  tk::Widget clean_block_, clean_, clean_text_, clean_image_;
  tk::Photo clean_icon_, empty_icon_;
  tk::Widget bottom_;
  std::shared_ptr<CapacitySummary> capacity_;
  std::shared_ptr<widgets::LogConsole> log_;
  std::unique_ptr<relayout::Relayout> layout_;
  std::optional<import_audit::LayoutKey> layout_key_;
  bool many_ = false;
  bool redraw_pending_ = false;
  // What the page was last drawn under: the texts' revision, and whether the school changed since.
  std::optional<std::uint64_t> drawn_texts_;
  bool school_changed_ = false;
  int redraws_ = 0;
  core::project::Unsubscribe unsubscribe_;
};

}  // namespace ui::views
