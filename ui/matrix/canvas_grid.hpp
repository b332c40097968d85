#pragma once
// The timetable grid widget: a frame with four canvases (corner title, day and period headers, row
// titles, body) and two thin scrollbars. It draws a grid model with its chips, hatched and marked
// cells, keeps the headers in register with the scrolled body, lays itself out again when its
// width changes, fits its rows to a height, applies edits by redrawing only the changed cells, and
// shows the selection, drop targets, highlight, drag ghost and tooltips. What it draws comes from
// ui/matrix/canvas_grid_logic; tags are built from fixed names and indices only.
// Each view (model.view) has a page of its own: a row-title and a body canvas that keep their
// drawing while another view shows, so that a switch back shows it again and redraws only the
// cells whose chips or markers changed since (or the whole page when more changed).
// Made with tk::make<MatrixGrid>(...).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/look/relayout.hpp"
#include "ui/matrix/canvas_grid_logic.hpp"
#include "ui/matrix/ghost.hpp"
#include "ui/matrix/layout.hpp"
#include "ui/matrix/subject_badge.hpp"
#include "ui/matrix/view_logic.hpp"
#include "ui/tk/font.hpp"
#include "ui/tk/interp.hpp"
#include "ui/tk/photo.hpp"
#include "ui/tk/widgets.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::matrix {

class MatrixGrid : public tk::Object {
 public:
  using Cell = view_logic::Cell;
  using Periods = std::vector<core::Ref<core::Period>>;

  // Given the height it has to fill, its rows are fitted to it before the first drawing (see fit_rows).
  MatrixGrid(const tk::Widget& parent, std::vector<std::string> days, Periods periods, view_logic::GridModel model,
             std::string title_key, std::string detail_key = {}, double zoom = 1.0,
             std::optional<double> available_height = std::nullopt);
  MatrixGrid(const tk::Widget& parent, std::vector<std::string> days, Periods periods,
             std::shared_ptr<const view_logic::GridModel> model, std::string title_key, std::string detail_key = {},
             double zoom = 1.0, std::optional<double> available_height = std::nullopt);

  const tk::Widget& widget() const { return frame_; }
  const view_logic::GridModel& model() const { return *model_; }
  const layout::GridLayout& grid_layout() const { return *layout_; }

  // A new model (days, periods, keys): drawn afresh, or only the marks reset when all are equal.
  // Given the height to fill, the new rows are fitted to it before they are drawn. A model of
  // another view shows that view's page: as it was drawn when it equals the page's last model, with
  // only the changed cells redrawn when its rows, closures and geometry are the same, else drawn
  // afresh.
  void set_model(std::vector<std::string> days, Periods periods, view_logic::GridModel model, std::string title_key,
                 std::string detail_key = {}, std::optional<double> available_height = std::nullopt);
  // The same with a model shared with its builder, taken without a copy.
  void set_model(std::vector<std::string> days, Periods periods, std::shared_ptr<const view_logic::GridModel> model,
                 std::string title_key, std::string detail_key = {},
                 std::optional<double> available_height = std::nullopt);
  // Makes ahead, for about `budget`, the chip pictures and cut texts that drawing the model will
  // need, then draws the page of a view not shown (of the shown one too, while the grid is out of
  // sight) for it, so that showing it later only maps it;
  // true once all are made and drawn (a next call goes on where this one stopped).
  bool prepare(const std::shared_ptr<const view_logic::GridModel>& model, std::chrono::milliseconds budget);
  // The model after an edit: redraws only the changed cells; their number, or -1 after a rebuild.
  int apply_model(view_logic::GridModel model);
  int apply_model(std::shared_ptr<const view_logic::GridModel> model);
  // Start cells of the block's chips, ascending.
  std::vector<Cell> cells_of(const std::string& block_id) const;
  void set_related(std::set<std::string> block_ids) { related_ = std::move(block_ids); }

  // ---- marks ----
  void select(const std::optional<std::string>& block_id);
  const std::optional<std::string>& selected() const { return selected_; }
  int show_targets(const std::vector<int>& rows, const std::map<std::pair<std::string, std::string>, std::string>& kinds);
  void clear_targets();
  const std::vector<int>& target_rows() const { return target_rows_; }
  // Outlines the cell a release of the block dragged now would use; none takes the outline away.
  void mark_drop(const std::optional<Cell>& cell);
  const std::optional<Cell>& drop_mark() const { return drop_mark_; }
  bool highlight(const std::string& key, const std::string& day, const std::string& period_id);
  const std::optional<Cell>& highlighted() const { return highlighted_; }

  // ---- ghost and points ----
  void show_ghost(const view_logic::BadgeSpec& badge, double x_root, double y_root);
  void move_ghost(double x_root, double y_root) { ghost_->move(x_root, y_root); }
  void hide_ghost() { ghost_->hide(); }
  bool ghost_shown() const { return ghost_->shown(); }
  GhostWindow& ghost() { return *ghost_; }
  std::pair<double, double> screen_point(double canvas_x, double canvas_y) const;

  // ---- hit tests and texts ----
  std::optional<Cell> cell_at(double canvas_x, double canvas_y) const;
  const view_logic::BadgeSpec* badge_at(const Cell& cell) const;
  std::string cell_tooltip(const Cell& cell) const;
  std::string period_tooltip(const layout::Column& column) const;
  std::string row_tooltip(int row) const { return canvas_grid_logic::row_tooltip(*model_, row); }
  int items_in_cell(const Cell& cell);
  // The hover tips of the period headers, the row titles and the body (what they show or will show).
  const widgets::Tooltip& header_tip() const { return *tooltip_; }
  const widgets::Tooltip& row_tip() const { return *row_tooltip_; }
  const widgets::Tooltip& cell_tip() const { return *cell_tooltip_; }
  widgets::Tooltip& cell_tip() { return *cell_tooltip_; }
  void redraw_cell(const Cell& cell);

  // ---- geometry ----
  void fit_rows(double available_height);
  void set_row_height(double design_pixels);
  double row_height() const { return row_height_; }
  bool all_rows_visible() const { return !vbar_->needed(); }
  int laid_for() const { return laid_for_; }
  // Lays the grid out again for the body's width now (the debounced work of a resize).
  void restretch();
  // Texts of the corner title and the day headers in the current language, each day's name cut
  // with an ellipsis where its columns are too narrow for it.
  void retranslate();
  // The whole name of the day at x of the headers when its band shows it cut, else "".
  std::string day_tooltip(double canvas_x) const;
  // Sets each day's name over the part of its columns in view.
  void keep_day_names_in_sight();
  // Full redraw of the four canvases. On a large grid the chips, hatches and markers of the rows in
  // view are drawn at once and the others in short slices on timers, so that the window answers
  // meanwhile; whatever reads or changes the body's items through the grid finishes them first.
  void draw();
  std::size_t draw_count() const { return draw_count_; }
  // Whether items of the last draw are still to be drawn; finish_drawing draws them now.
  bool drawing() const { return pending_.left(); }
  // Whether the shown page's own slices are drawing it (not the turns of prepare, out of sight).
  bool slicing() const { return drawing() && slice_timer_.pending(); }
  void finish_drawing();

  // The headers are shared by every page; `left` and `body` are the shown page's.
  tk::Canvas corner, top, left, body;
  // Text of the body tooltip over a cell of a target row while targets are shown.
  std::function<std::string(int row, const std::string& day, const std::string& period_id)> target_text;
  // Called after a re-stretch that removed shown drop targets.
  std::function<void()> on_relayout;

 private:
  // What the last draw of a page left for later slices, each list from its `next` on: the lines and
  // row titles out of view first, then the hatches (false) and markers (true), then the chips.
  struct PendingDraw {
    std::vector<canvas_grid_logic::Item> items;
    std::size_t items_next = 0;
    std::vector<std::pair<Cell, bool>> marks;
    std::size_t marks_next = 0;
    std::vector<Cell> cells;
    std::size_t cells_next = 0;
    bool left() const { return cells_next < cells.size() || marks_next < marks.size() || items_next < items.size(); }
  };

  // A view's row-title and body canvases and what they show, kept while another view's page shows;
  // the shown page's are the grid's own members of the same names.
  struct Page {
    tk::Canvas left, body;
    std::shared_ptr<const view_logic::GridModel> model;
    std::unique_ptr<layout::GridLayout> layout;
    int laid_for = 0;
    // Whether the canvases show `model` on `layout`, and in which language their texts are.
    bool drawn = false;
    std::string language;
    std::set<Cell> reason_cells;
    canvas_grid_logic::Owner owner;
    PendingDraw pending;
    int view_top_row = 0, view_rows = 0;
    std::map<canvas_grid_logic::Canvas, tk::ItemBatch> batches;
  };

  // The row height that makes the rows fill `available_height` (see fit_rows), of the model's rows or `rows`.
  double fitted_row_height(double available_height) const;
  double fitted_row_height(double available_height, std::size_t rows) const;
  layout::GridLayout make_layout();
  // The body's size as laid out: the shown page's canvas, or the last page's before it was mapped.
  int body_width() const;
  int body_height() const;
  // Whether the shown page's canvas has its size: it reported it, or it is mapped.
  bool laid_out() const;
  // Makes a page's canvases: the events of each go to the bindings of the first page's too.
  void make_canvases(tk::Canvas& left_canvas, tk::Canvas& body_canvas);
  // Shows the page of `view` in place of the shown one (made now, undrawn, the first time).
  void show_page(const std::string& view);
  void swap_page(Page& page);
  // Brings the shown page, drawn from `drawn`, to model_ on the same layout: nothing when equal,
  // the changed cells alone when few changed; false when it must be drawn afresh.
  bool update_page(const view_logic::GridModel& drawn);
  // The corner and the day and period headers alone, for the shown page's layout.
  void draw_headers();
  // draw_headers and their texts, unless they were drawn for the shown page's layout.
  void headers_in_step();
  // Draws at once what a page drawn ahead still has to draw of the rows in view from the top.
  void draw_rows_in_view();
  // Redraws the cells, their hatches, markers and chips.
  void redraw_cells(const std::set<Cell>& cells);
  tk::Tag cell_tag(const Cell& cell) const;
  tk::Tag block_tag(const std::string& block_id);
  tk::Tag tag_of(const canvas_grid_logic::TagSpec& spec) const;
  tk::Canvas& canvas_of(canvas_grid_logic::Canvas which);
  tk::ItemBatch& batch_of(canvas_grid_logic::Canvas which);
  tk::ItemBatch& body_batch() { return batch_of(canvas_grid_logic::Canvas::Body); }
  // A role's font name; the font is made once and kept loaded while the grid lives.
  const std::string& font_name(const std::string& role);
  void execute(std::span<const canvas_grid_logic::Item> items);
  // The items whose rows show now run at once, the others wait for the slices.
  void execute_in_view(std::vector<canvas_grid_logic::Item> items);
  // The body's spans of y drawn at once: the rows from the top, and those in view.
  std::vector<std::pair<double, double>> view_bands() const;
  void draw_hatch(const Cell& cell);
  void draw_marker(const Cell& cell);
  void draw_badge(const Cell& cell);
  // Draws the waiting chips, all of them or as many as fit in a slice, the rest on a next timer.
  void draw_slice(bool whole);
  // The next slice on a timer of its own (in place of one waiting).
  void slice_later();
  // A page drawn ahead and now in sight: its rows in view at once, if its turns left them, and what
  // is left in its slices.
  void go_on_in_sight();
  // Draws the waiting items, all of them or as many as fit until `until`.
  void draw_pending(bool whole, std::chrono::steady_clock::time_point until);
  // draw(), or the same for a page drawn ahead (swapped in while another shows): none of its rows
  // at once and nothing of the shared headers.
  void draw_page(bool ahead);
  // The row height, width and layout a page of `model` is drawn ahead on, as it will be shown: the
  // shown page's days, periods and width, its rows fitted.
  struct AheadLayout {
    double row_height;
    int width;
    layout::GridLayout layout;
  };
  AheadLayout ahead_layout(const view_logic::GridModel& model) const;
  // Draws the page of the model's view, not shown, until `until`; true once it is drawn.
  bool draw_ahead(const std::shared_ptr<const view_logic::GridModel>& model, std::chrono::steady_clock::time_point until);
  // The same for the shown view while the grid is out of sight (another tab in front): drawn in
  // place, so that the grid's showing with that model only maps it.
  bool draw_shown_ahead(const std::shared_ptr<const view_logic::GridModel>& model,
                        std::chrono::steady_clock::time_point until);
  // The rows the body shows now, and those it shows from the top.
  bool row_in_view(int row) const;
  void on_body_motion(const tk::Event& event);
  void on_header_motion(const tk::Event& event);
  void on_left_motion(const tk::Event& event);
  void on_wheel(const tk::Event& event, bool horizontal);
  // Called before the body scrolls up or down: the drawing is finished first.
  void before_scroll();
  void raise_tags(const std::vector<std::string_view>& tags);

  tk::Widget frame_;
  std::vector<std::string> days_;
  Periods periods_;
  // Shared with whoever built it: a model is never changed once drawn.
  std::shared_ptr<const view_logic::GridModel> model_;
  // The closed cells that show their reason as a text.
  std::set<Cell> reason_cells_;
  std::string title_key_, detail_key_;
  double scale_, zoom_;
  double row_height_ = layout::ROW_HEIGHT;
  std::unique_ptr<layout::GridLayout> layout_;
  int laid_for_ = 0;
  canvas_grid_logic::PeriodsById period_by_id_;
  std::shared_ptr<widgets::FlatScrollbar> hbar_, vbar_;
  std::unique_ptr<matrix::subject_badge::BadgePainter> painter_;
  canvas_grid_logic::Owner owner_;
  std::unique_ptr<widgets::Tooltip> tooltip_, cell_tooltip_, row_tooltip_;
  std::optional<Cell> highlighted_;
  std::optional<std::string> selected_;
  std::set<std::string> related_;
  std::vector<int> target_rows_;
  std::optional<Cell> drop_mark_;
  std::vector<tk::Photo> target_icons_;
  std::unique_ptr<GhostWindow> ghost_;
  std::unique_ptr<relayout::Relayout> stretch_;
  std::unordered_map<std::string, long long> block_index_;
  std::map<canvas_grid_logic::Canvas, tk::ItemBatch> batches_;
  struct LoadedFont {
    std::string name;
    tk::Font::Loaded loaded;
  };
  std::map<std::string, LoadedFont> fonts_;
  std::size_t draw_count_ = 0;
  PendingDraw pending_;
  // The font role of each row title for a title width, and the fonts that measured them.
  std::map<std::pair<std::string, int>, std::string> title_roles_;
  // The row titles as shown (on two lines where they need them), by title and title column width.
  std::map<std::pair<std::string, int>, std::string> title_texts_;
  std::map<std::string, tk::Font> measured_;
  // The model whose chips prepare went through, up to prepared_next_.
  std::weak_ptr<const view_logic::GridModel> prepared_;
  std::size_t prepared_next_ = 0;
  tk::Timer slice_timer_;
  int view_top_row_ = 0, view_rows_ = 0;
  // The pages of the views not shown, by view; whether the shown one is drawn, and in which
  // language its texts are (break and closure labels: a page drawn in another is drawn afresh).
  std::map<std::string, Page> pages_;
  bool page_drawn_ = false;
  std::string page_language_;
  // The first page's canvases, whose bindings serve every page.
  std::string first_left_, first_body_;
  // The body's size when the last page was shown, for a page not laid out yet (until its canvas
  // reports its size).
  int shown_width_ = 0, shown_height_ = 0;
  bool size_known_ = true;
  // The day names of the headers, whole and as shown, by day.
  std::vector<std::string> day_names_, day_labels_;
  // What each day's header shows now: its label, cut further where its columns leave the view.
  std::vector<std::string> day_shown_;
  // The layout the corner and top headers were drawn for.
  std::unique_ptr<layout::GridLayout> headers_for_;
  // The height the rows were last fitted to, for the pages drawn ahead.
  std::optional<double> available_;
};

}  // namespace ui::matrix
