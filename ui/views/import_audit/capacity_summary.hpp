#pragma once
// The capacity summary: for sections, teachers and special classrooms, the weekly periods asked of
// each against what it can give, one list per kind under a head line. Its hosts (the import-audit
// page, the capacity dialog) choose its shape: three lists side by side, one list under kind tabs,
// or a compact digest line alone; without figures the head says why and links to the errors.
// Each list sorts by its headings (kept in the settings' "list_sort" as "capacity.<kind>"), and a
// double click or Return opens the selected row's entity through `on_open`.
// Made with tk::make<CapacitySummary>(...).
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/views/import_audit/capacity_summary_logic.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::widgets {
class Segmented;
namespace tree_sort {
class TreeSort;
}
}  // namespace ui::widgets

namespace ui::views {

class CapacitySummary : public tk::Object, public Translatable {
 public:
  using Figures = capacity_summary::Figures;
  using Names = capacity_summary::Names;
  using Capacity = capacity_summary::Capacity;
  // Opens an entity: the capacity kind and the entity's id.
  using OnOpen = std::function<void(const std::string& kind, const std::string& id)>;

  CapacitySummary(const tk::Widget& parent, OnOpen on_open, std::function<void()> on_errors,
                  std::function<void()> on_digest = {});

  const tk::Widget& widget() const { return frame_; }

  // Head texts, headings with their sort arrows and tab labels in the current language; renders.
  void retranslate() override;

  // ---- shape ---------------------------------------------------------------------------------
  // Rows are raised to MIN_ROWS; only what changed is touched: the lists' height for the rows, the
  // placing and the rendering for the flags.
  void set_shape(bool compact, bool tabbed, int rows);
  // The height besides the rows, measured from the head's requested height now.
  int chrome_height() const;
  int row_height() const;
  int rows() const { return shape_.rows; }
  bool compact() const { return shape_.compact; }
  bool tabbed() const { return shape_.tabbed; }
  // The kind the tabbed shape shows.
  const std::string& kind() const { return kind_; }

  // ---- content -------------------------------------------------------------------------------
  // Stores the figures (none: blocked) and a copy of the names, then renders (unless `render_now`
  // is false: for a caller whose retranslate, which renders, follows).
  void set_figures(std::shared_ptr<const Figures> figures, Names names = {}, bool render_now = true);
  const std::shared_ptr<const Figures>& figures() const { return figures_; }
  Names names() const { return names_; }
  bool blocked() const { return figures_ == nullptr; }
  std::vector<Capacity> shown(std::string_view kind) const;
  std::string name_of(const Capacity& item) const;
  std::string digest() const;
  // The rows of a kind's list in display order: the name without its leading blank, the figures
  // and the state texts.
  std::vector<std::array<std::string, 3>> row_values(std::string_view kind) const;
  // Opens the selected row's entity; false (nothing called) without a selected row with a record.
  bool open_selected(const std::string& kind);
  // Selects row `index` of a kind's list in display order; std::out_of_range outside the rows.
  void select_row(std::string_view kind, int index);

  // ---- parts, for the hosts and tests --------------------------------------------------------
  const tk::Treeview& tree(std::string_view kind) const;
  const tk::Widget& box(std::string_view kind) const;
  const tk::Widget& head() const { return head_; }
  const tk::Widget& lists() const { return lists_; }
  const tk::Widget& blocked_text() const { return blocked_text_; }
  const tk::Widget& errors_link() const { return errors_link_; }
  const tk::Widget& digest_link() const { return digest_link_; }
  widgets::Segmented& tabs() const { return *tabs_; }
  widgets::tree_sort::TreeSort& sorter(std::string_view kind) const;

 private:
  std::size_t index_of(std::string_view kind) const;
  void render();
  void place_lists();
  void tab_chosen();
  widgets::tree_sort::TextKey sort_key(std::size_t kind, const std::string& row, const std::string& column) const;

  OnOpen on_open_;
  std::function<void()> on_errors_;
  std::function<void()> on_digest_;
  std::shared_ptr<const Figures> figures_;
  Names names_;
  capacity_summary::Shape shape_;
  std::string kind_;
  std::map<std::string, tk::Photo> images_;
  tk::Widget frame_;
  tk::Widget head_;
  tk::Widget blocked_text_;
  tk::Widget errors_link_;
  tk::Widget digest_link_;
  std::shared_ptr<widgets::Segmented> tabs_;
  tk::Widget lists_;
  std::array<tk::Treeview, 3> trees_;
  std::array<tk::Widget, 3> boxes_;
  std::array<std::shared_ptr<widgets::tree_sort::TreeSort>, 3> sorters_;
  // Per kind: the record each list row shows, by row id.
  std::array<std::map<std::string, Capacity>, 3> items_;
};

}  // namespace ui::views
