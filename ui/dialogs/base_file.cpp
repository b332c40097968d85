/*
 * Builds and runs two modal dialogs: a yes/no question with one tick box, and a preview table of
 * an import plan. In the preview, a tick goes through chosen(), which replaces the held plan and
 * calls refresh(); a tab change only calls show_sheet(), which redraws from that same plan. Texts,
 * column widths and totals come from the logic functions, so the code here mostly moves their
 * results into widgets. Both ask functions consult their hook first, and otherwise read the answer
 * from the dialog object after show() returns.
 */
#include "ui/dialogs/base_file.hpp"

#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/dialogs/paste_rows.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::dialogs::base_file {

namespace bulk = core::bulk;
using core::i18n::t;
using theme::px;
using theme::TOKENS;
using theme_layer::button_style;

// ---- the download question ------------------------------------------------------------------------

DownloadDialog::DownloadDialog(const tk::Widget& parent, bool can_include)
    : Modal(parent, t("base_file.download_title")), can_include_(can_include) {
  tk::Widget::create(body(), "ttk::label",
                     {{"-text", t("base_file.download_intro")}, {"-wraplength", px(420)}, {"-justify", "left"}})
      .pack({.anchor = "w"});
  // The value has to match -offvalue from the start, as a ttk checkbutton whose variable is unset
  // shows its third, indeterminate state.
  var_ = tk::Variable::create(widget(), "0");
  check_ = tk::Widget::create(body(), "ttk::checkbutton", {{"-text", t("base_file.include")},
                                                           {"-variable", var_.name()},
                                                           {"-onvalue", "1"},
                                                           {"-offvalue", "0"}});
  check_.pack({.pady = {px(14), px(2)}, .anchor = "w"});
  if (!can_include) check_.set_state("disabled");
  hint_ = theme_layer::themed(
      body(), "ttk::label", "secondary",
      {{"-text", t(can_include ? "base_file.include_hint" : "base_file.include_none")},
       {"-wraplength", px(420)},
       {"-justify", "left"}});
  hint_.pack({.anchor = "w"});
  tk::Widget row = tk::Widget::create(body(), "ttk::frame");
  row.pack({.fill = tk::Fill::X, .pady = {px(18), 0}});
  tk::Widget cancel = tk::Widget::create(
      row, "ttk::button", {{"-text", t("dialog.cancel")}, {"-style", button_style("secondary")}});
  // Closing without accept() leaves include_ empty, which is how a cancel is told apart from an
  // answer of false.
  cancel.set_command([this] { destroy(); });
  cancel.pack({.side = tk::Side::Right});
  download_ = tk::Widget::create(
      row, "ttk::button", {{"-text", t("base_file.download")}, {"-style", button_style("primary")}});
  download_.set_command([this] { accept(); });
  set_default(download_);
  // Packed to the right after Cancel, so it stands to the left of it; swapping the two pack calls
  // would swap the buttons.
  download_.pack({.side = tk::Side::Right, .padx = {0, px(8)}});
}

void DownloadDialog::accept() {
  // The box is disabled and unticked when the lists cannot be offered; never answer true then.
  include_ = can_include_ && var_.get() == "1";
  destroy();
}

// The dialog outlives its window here: the shared handle keeps the C++ object, and with it
// include_, readable after destroy().
std::optional<bool> ask_download(const tk::Widget& parent, bool can_include) {
  if (download_responder) return download_responder(can_include);
  auto dialog = tk::make<DownloadDialog>(parent, can_include);
  dialog->show();
  return dialog->include();
}

// ---- the import preview ---------------------------------------------------------------------------

ImportPreviewDialog::ImportPreviewDialog(const tk::Widget& parent, ImportPlan plan, std::string_view file_name,
                                         Replan replan, const std::optional<std::string>& first)
    : Modal(parent, t("base_import.title", {{"file", file_name}})), plan_(std::move(plan)), replan_(std::move(replan)) {
  // The table's style and row icons, shared with the paste rows dialog.
  paste_rows::configure_table_style(widget().interp());
  // The keys are row statuses: show_sheet() looks up each row's mark here and passes the image's
  // name to the tree. The photos are held as a member because the rows refer to them by name only.
  images_.emplace(std::string(bulk::NEW), icons::icon("check-circle", 16, TOKENS.success));
  images_.emplace(std::string(bulk::REPEATED), icons::icon("alert-triangle", 16, TOKENS.warning));
  images_.emplace(std::string(bulk::ERROR), icons::icon("x-circle", 16, TOKENS.danger));
  images_.emplace(std::string(paste_rows::WARNED), icons::icon("info", 16, TOKENS.warning));

  tk::Widget::create(body(), "ttk::label",
                     {{"-text", t("base_import.intro")}, {"-wraplength", px(TABLE_WIDTH)}, {"-justify", "left"}})
      .pack({.anchor = "w"});

  tk::Widget choices = tk::Widget::create(body(), "ttk::frame");
  choices.pack({.pady = {px(12), 0}, .anchor = "w"});
  tk::Widget::create(choices, "ttk::label", {{"-text", t("base_import.sheets")}})
      .pack({.side = tk::Side::Left, .padx = {0, px(8)}});
  widgets::ChoiceOptions tab_options;
  for (const SheetImport& item : plan_.sheets) {
    // A sheet without rows starts unticked and cannot be ticked, so the ticks sent to a re-plan
    // never name it. The box is decided once, from the plan given to the constructor, and later
    // plans do not change it.
    const bool has_rows = !item.found.rows.empty();
    const tk::Variable var = tk::Variable::create(widget(), has_rows ? "1" : "0");
    tk::Widget check = tk::Widget::create(choices, "ttk::checkbutton", {{"-text", t("base_file.sheet." + item.sheet)},
                                                                       {"-variable", var.name()},
                                                                       {"-onvalue", "1"},
                                                                       {"-offvalue", "0"}});
    check.set_command([this] { chosen(); });
    if (!has_rows) check.set_state("disabled");
    check.pack({.side = tk::Side::Left, .padx = {0, px(14)}});
    // The variables are kept by sheet key because chosen() reads all of them at each change, not
    // only the one just clicked.
    included_.emplace(item.sheet, var);
    checks_.emplace(item.sheet, check);
    tab_options.push_back({item.sheet, tab_label(item)});
  }

  // No tab is selected yet, and the callback reaches the tree and tips, which are created further
  // down. The first selection therefore waits until the end of the constructor.
  tabs_ = tk::make<widgets::Segmented>(body(), std::move(tab_options), std::nullopt, [this] { show_sheet(); }, "small");
  tabs_->widget().pack({.pady = {px(10), px(6)}, .anchor = "w"});
  sheet_summary_ = theme_layer::themed(body(), "ttk::label", "secondary",
                                      {{"-text", ""}, {"-wraplength", px(TABLE_WIDTH)}, {"-justify", "left"}});
  sheet_summary_.pack({.pady = {0, px(6)}, .anchor = "w"});

  table_ = tk::Widget::create(body(), "ttk::frame");
  table_.pack({.fill = tk::Fill::Both, .expand = true});
  tree_ = tk::Treeview::create(table_, {{"-show", "tree headings"},
                                        {"-height", ROWS},
                                        {"-selectmode", "none"},
                                        {"-style", std::string(paste_rows::STYLE)}});
  bar_ = tk::make<widgets::FlatScrollbar>(table_, "vertical", tk::ArgsCommand{}, TOKENS.surface);
  bar_->attach(tree_);
  // Packed before the tree: the packer hands out space in order, so the scrollbar keeps its strip
  // when the columns ask for more width than there is.
  bar_->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  tree_.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});
  tips_ = std::make_unique<widgets::RowTips>(tree_);

  summary_ = tk::Widget::create(body(), "ttk::label", {{"-text", ""}, {"-wraplength", px(TABLE_WIDTH)}, {"-justify", "left"}});
  summary_.pack({.fill = tk::Fill::X, .pady = {px(8), 0}, .anchor = "w"});

  tk::Widget row = tk::Widget::create(body(), "ttk::frame");
  row.pack({.fill = tk::Fill::X, .pady = {px(14), 0}});
  tk::Widget cancel = tk::Widget::create(
      row, "ttk::button", {{"-text", t("dialog.cancel")}, {"-style", button_style("secondary")}});
  cancel.set_command([this] { destroy(); });
  cancel.pack({.side = tk::Side::Right});
  ok_ = tk::Widget::create(row, "ttk::button", {{"-style", button_style("primary")}});
  ok_.set_command([this] { accept(); });
  set_default(ok_);
  ok_.pack({.side = tk::Side::Right, .padx = {0, px(8)}});

  // The tab must be chosen before refresh(), since show_sheet() returns without filling anything
  // while no tab is selected.
  tabs_->set_value(first_tab(plan_, first));
  refresh();

  // From now on the table keeps its size, whichever sheet it shows.
  widget().interp().update_idletasks();
  // The requested sizes are read only after the idle tasks have run, because Tk computes geometry
  // lazily. The scrollbar's width is added on top of the table's, leaving the full design width to
  // the columns. Turning propagation off then stops the frame from following its children when
  // another sheet brings other columns.
  table_.configure({{"-width", px(TABLE_WIDTH) + bar_->widget().reqwidth()}, {"-height", tree_.reqheight()}});
  table_.pack_propagate(false);
}

// Defined here rather than in the header, where RowTips is only declared: destroying the
// unique_ptr needs the complete type.
ImportPreviewDialog::~ImportPreviewDialog() = default;

// Re-plans from the full set of ticks, so the result does not depend on the order of the clicks.
// The lookup with at() throws for an unknown key, so a new plan may only hold sheets that the
// constructor saw.
void ImportPreviewDialog::chosen() {
  std::vector<std::pair<std::string, bool>> ticks;
  for (const SheetImport& item : plan_.sheets) ticks.emplace_back(item.sheet, included_.at(item.sheet).get() == "1");
  try {
    // If the re-plan throws, the assignment does not happen and accepted_ is still false, so
    // ask_import() answers none after the dialog closes.
    plan_ = replan_(ticked(ticks));
  } catch (const ReplanFailed&) {
    destroy();
    return;
  }
  refresh();
}

// Must follow each change of plan_: the total, the button and the visible sheet all derive from
// it, and OK is disabled when the plan would add nothing.
void ImportPreviewDialog::refresh() {
  const Overall state = overall(plan_);
  summary_.configure("-text", state.summary);
  ok_.configure("-text", state.ok_text);
  ok_.set_state(state.ok_enabled ? "normal" : "disabled");
  show_sheet();
}

void ImportPreviewDialog::show_sheet() {
  const SheetImport* item = nullptr;
  // The sheet is looked up by key at each call, because a re-plan replaces plan_ and would leave a
  // stored pointer dangling.
  for (const SheetImport& candidate : plan_.sheets)
    if (tabs_->value() && candidate.sheet == *tabs_->value()) {
      item = &candidate;
      break;
    }
  if (!item) return;
  const tk::Font font = theme::font("small");
  // The widths are measured in the small theme font, so the table's style has to draw its cells in
  // the same font for them to fit.
  const SheetView view = sheet_view(*item, [&font](const std::string& text) { return font.measure(text); });
  // The columns have to be declared before their headings and widths are set, as Tk rejects a
  // column name it does not know.
  tree_.configure("-columns", tk::Obj::list_of(view.columns));
  tree_.heading("#0", {{"-text", "#"}, {"-anchor", "w"}});
  tree_.column("#0", {{"-width", px(NUMBER_WIDTH)}, {"-stretch", false}});
  for (std::size_t i = 0; i < view.columns.size(); ++i) {
    tree_.heading(view.columns[i], {{"-text", view.headings[i]}, {"-anchor", "w"}});
    tree_.column(view.columns[i], {{"-width", view.widths[i]}, {"-stretch", false}, {"-anchor", "w"}});
  }
  tree_.delete_all();
  // Tips are stored by row id, so those of the deleted rows go before the new rows bring their
  // own; a tip still on screen would describe a row that has gone.
  tips_->clear();
  tips_->hide();
  for (const SheetView::Row& row : view.rows) {
    const auto image = images_.find(row.status);
    // A status without an icon is a normal case: the row is inserted without an image.
    const std::string id = image == images_.end()
                               ? tree_.insert("", -1, row.text, row.values)
                               : tree_.insert("", -1, row.text, row.values, {{"-image", image->second.name()}});
    tips_->set(id, row.tip);
  }
  sheet_summary_.configure("-text", view.summary);
}

void ImportPreviewDialog::accept() {
  accepted_ = true;
  destroy();
}

// Takes the hook's answer when one is set, and otherwise shows the dialog on its own copy of the
// plan, leaving the caller's untouched. A failed re-plan ends as none on both paths: caught here
// for the hook, and in chosen() for the dialog.
std::optional<ImportPlan> ask_import(const tk::Widget& parent, const ImportPlan& plan, std::string_view file_name,
                                     const Replan& replan, const std::optional<std::string>& first) {
  if (preview_responder) {
    try {
      return answer_plan(preview_responder(plan), plan, replan);
    } catch (const ReplanFailed&) {
      return std::nullopt;
    }
  }
  auto dialog = tk::make<ImportPreviewDialog>(parent, plan, file_name, replan, first);
  dialog->show();
  if (!dialog->accepted()) return std::nullopt;
  return dialog->plan();
}

}  // namespace ui::dialogs::base_file
