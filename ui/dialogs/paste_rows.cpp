/*
 * Shows pasted rows in a table, with a choice above it for the meaning of each pasted column, and
 * answers with what the last check found. The constructor lays out the widgets, then build_columns
 * makes the choices from the model and refresh runs the check. A changed choice or tick runs
 * refresh again, while pasting again first replaces the model's contents and rebuilds the choices.
 * refresh leaves its findings in found_, which accept passes on with the present choices. The
 * caller's model is held by pointer and changed in place, so it must outlive the dialog.
 */
#include "ui/dialogs/paste_rows.hpp"

#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/tk/font.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/table_fit.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::dialogs::paste_rows {

namespace bulk = core::bulk;
using core::i18n::t;
using theme::px;
using theme::TOKENS;
using theme_layer::button_style;

// Ttk styles belong to the interpreter, not to one table. Running this for each new dialog also
// sets the row height back to ROW_HEIGHT after an earlier dialog raised it for wrapped text.
void configure_table_style(tk::Interp& interp) {
  tk::Style style(interp);
  const std::string name(STYLE);
  const std::string small = theme::font("small").name();
  style.configure(name, {{"-rowheight", px(ROW_HEIGHT)},
                         {"-background", TOKENS.surface},
                         {"-fieldbackground", TOKENS.surface},
                         {"-foreground", TOKENS.text},
                         {"-borderwidth", 0},
                         {"-font", small}});
  // A ttk table takes the look of its headings from its own style name with ".Heading" added.
  style.configure(name + ".Heading", {{"-background", TOKENS.surface_alt},
                                      {"-foreground", TOKENS.text_muted},
                                      {"-relief", "flat"},
                                      {"-font", small}});
}

PasteRowsDialog::PasteRowsDialog(const tk::Widget& parent, PasteModel& model)
    : Modal(parent, t("bulk.title." + model.sheet)), model_(&model) {
  // Keyed by row status, which is how refresh() finds the icon of each row.
  images_.emplace(std::string(bulk::NEW), icons::icon("check-circle", 16, TOKENS.success));
  images_.emplace(std::string(bulk::REPEATED), icons::icon("alert-triangle", 16, TOKENS.warning));
  images_.emplace(std::string(bulk::ERROR), icons::icon("x-circle", 16, TOKENS.danger));
  images_.emplace(std::string(paste_rows::WARNED), icons::icon("info", 16, TOKENS.warning));

  tk::Widget head = tk::Widget::create(body(), "ttk::frame");
  head.pack({.fill = tk::Fill::X});
  tk::Widget::create(head, "ttk::label", {{"-text", t("bulk.intro")}, {"-wraplength", px(620)}, {"-justify", "left"}})
      .pack({.side = tk::Side::Left, .anchor = "w"});
  paste_again_ = tk::Widget::create(head, "ttk::button",
                                    {{"-text", t("bulk.paste_again")}, {"-style", button_style("info-outline")}});
  paste_again_.set_command([this] { paste_again(); });
  paste_again_.pack({.side = tk::Side::Right, .anchor = "n"});

  columns_row_ = tk::Widget::create(body(), "ttk::frame");
  columns_row_.pack({.fill = tk::Fill::X, .pady = {px(10), px(4)}});

  configure_table_style(widget().interp());
  tk::Widget table = tk::Widget::create(body(), "ttk::frame");
  table.pack({.fill = tk::Fill::Both, .expand = true});
  // "tree" keeps column #0 visible, which holds the row number and the status icon. Rows cannot be
  // selected, as the table is only for reading.
  tree_ = tk::Treeview::create(
      table, {{"-show", "tree headings"}, {"-height", ROWS}, {"-selectmode", "none"}, {"-style", std::string(STYLE)}});
  bar_ = tk::make<widgets::FlatScrollbar>(table, "vertical", tk::ArgsCommand{}, TOKENS.surface);
  bar_->attach(tree_);
  // Packed before the table, so that the bar keeps its width when the window gets too narrow for
  // both.
  bar_->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  tree_.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});

  tips_ = std::make_unique<widgets::RowTips>(tree_);
  // A cell too long for its column is cut with an ellipsis (the row's state shows whole as its tip).
  widgets::table_fit::watch(tree_, theme::font("small").name());
  // The state says what is wrong with a row: it wraps, and the rows take the lines it needs while
  // the table keeps its height. They keep the most lines a check needed while the dialog is open:
  // a window that asks for its size again is put back where it was first asked to be, which the
  // window manager may not have done.
  widgets::table_fit::wrap_column(tree_, "state", STATE_LINES, [this](int lines) {
    // Line counts of 2, 3 and 1 in turn change the table twice; the last is ignored and the rows
    // stay three lines high.
    if (lines <= state_lines_) return;
    state_lines_ = lines;
    const int linespace = tk::Font::named(tree_.interp(), theme::font("small").name()).metrics().linespace;
    // Row height and row count are set together: Tk counts -height in rows, so raising the height
    // alone would make the table taller.
    const TableRows rows = table_rows(paste_rows::row_height(lines, linespace));
    tk::Style(tree_.interp()).configure(std::string(STYLE), {{"-rowheight", rows.height}});
    tree_.configure("-height", rows.rows);
  });

  // Starts ticked. The check button is made here but not packed; refresh() shows it only when the
  // check has a text for it.
  create_var_ = tk::Variable::create(widget(), "1");
  create_check_ = tk::Widget::create(body(), "ttk::checkbutton",
                                     {{"-variable", create_var_.name()}, {"-onvalue", "1"}, {"-offvalue", "0"}});
  create_check_.set_command([this] { refresh(); });

  // The summary asks for no width of its own and wraps at the width it gets: a longer summary after
  // a tick never widens the dialog.
  summary_ = tk::Widget::create(body(), "ttk::label", {{"-wraplength", px(820)}, {"-justify", "left"}, {"-width", 1}});
  summary_.pack({.fill = tk::Fill::X, .pady = {px(8), 0}, .anchor = "w"});
  // A width of 1 is what Tk reports before a real layout, so it is skipped. Comparing with the
  // present wrap length avoids setting the same value again, as a new wrap length can change the
  // label's height and bring another of these events.
  summary_.bind("<Configure>", [summary = summary_](const tk::Event& e) {
    if (summary.exists() && e.width > 1 && summary.cget("-wraplength").to_int() != e.width)
      summary.configure("-wraplength", e.width);
  }, tk::Bind::Add);

  tk::Widget buttons = tk::Widget::create(body(), "ttk::frame");
  buttons.pack({.fill = tk::Fill::X, .pady = {px(14), 0}});
  tk::Widget cancel = tk::Widget::create(
      buttons, "ttk::button", {{"-text", t("dialog.cancel")}, {"-style", button_style("secondary")}});
  cancel.set_command([this] { destroy(); });
  cancel.pack({.side = tk::Side::Right});
  ok_ = tk::Widget::create(buttons, "ttk::button", {{"-style", button_style("primary")}});
  ok_.set_command([this] { accept(); });
  set_default(ok_);
  ok_.pack({.side = tk::Side::Right, .padx = {0, px(8)}});

  // The choices must exist first, because refresh() reads the column meanings from them.
  build_columns();
  refresh();
}

PasteRowsDialog::~PasteRowsDialog() = default;

// One value for each pasted column, from left to right; the position is all that ties a choice to
// its column.
Columns PasteRowsDialog::chosen_columns() const {
  std::vector<std::optional<std::string>> values;
  values.reserve(choices_.size());
  for (const auto& choice : choices_) values.push_back(choice->value());
  return paste_rows::chosen_columns(values);
}

void PasteRowsDialog::build_columns() {
  // Clearing the vector alone is not relied on to remove the widgets from the row: they are
  // destroyed here, label included, before new ones are packed.
  for (const tk::Widget& child : columns_row_.children()) child.destroy();
  choices_.clear();
  tk::Widget::create(columns_row_, "ttk::label", {{"-text", t("bulk.columns")}})
      .pack({.side = tk::Side::Left, .padx = {0, px(8)}});
  const widgets::ChoiceOptions options = column_options(model_->sheet);
  const int width = choice_width(options);
  for (const std::optional<std::string>& guessed : model_->columns) {
    // Every choice offers the same options at the same width; only the start value differs, taken
    // from the guess for that column.
    auto choice = tk::make<widgets::Choice>(columns_row_, options, start_value(guessed), width, [this] { refresh(); });
    choice->widget().pack({.side = tk::Side::Left, .padx = {0, px(6)}});
    choices_.push_back(std::move(choice));
  }
}

void PasteRowsDialog::refresh() {
  // Checks all rows afresh with the present choices and tick. The rest of the method only carries
  // the resulting view over to the widgets.
  View view = paste_rows::refresh(*model_, chosen_columns(), create_rooms());
  std::vector<std::string> keys;
  for (const TableColumn& column : view.columns) keys.push_back(column.key);
  // Comes before the headings and widths, because Tk rejects a column name the table does not have
  // yet.
  tree_.configure("-columns", tk::Obj::list_of(keys));
  tree_.heading("#0", {{"-text", "#"}, {"-anchor", "w"}});
  tree_.column("#0", {{"-width", px(NUMBER_WIDTH)}, {"-stretch", false}});
  for (const TableColumn& column : view.columns) {
    tree_.heading(column.key, {{"-text", column.heading}, {"-anchor", "w"}});
    tree_.column(column.key, {{"-width", px(column.width)}, {"-stretch", column.stretch}, {"-anchor", "w"}});
  }
  // The table asks for the width of its columns again: it asked for that of new columns of Tk's
  // own width when they were set, and a dialog that grows with each check moves.
  tree_.configure("-displaycolumns", "#all");
  // Tips and wrapped texts are recorded by table item, so both records are emptied along with the
  // rows they describe.
  tree_.delete_all();
  tips_->clear();
  widgets::table_fit::clear(tree_);
  for (const TableRow& row : view.rows) {
    // A status with no icon of its own is not an error: the row goes in without an image.
    const auto image = images_.find(row.status);
    const std::string item = image == images_.end()
                                 ? tree_.insert("", -1, row.text, row.values)
                                 : tree_.insert("", -1, row.text, row.values, {{"-image", image->second.name()}});
    // The tip carries the whole state text, which the table may have to cut.
    tips_->set(item, row.state);
    widgets::table_fit::set_row(tree_, item, row.values);
  }
  summary_.configure("-text", view.summary);

  if (view.create_rooms) {
    // The text is updated on every check, but the button is packed only if it is not already
    // shown. It needs "before", as packing it plainly would put it below the buttons.
    create_check_.configure("-text", *view.create_rooms);
    if (!create_check_.managed())
      create_check_.pack({.pady = {px(6), 0}, .anchor = "w", .before = &summary_});
  } else if (create_check_.managed()) {
    create_check_.pack_forget();
  }
  ok_.configure("-text", view.ok_text);
  ok_.set_state(view.ok_enabled ? "normal" : "disabled");
  // Kept for accept(), so that confirming uses the findings on display instead of running another
  // check.
  found_ = std::move(view.found);
}

void PasteRowsDialog::paste_again() {
  std::optional<Paste> paste = model_->reread();
  // With nothing to read, the model, the choices and the table stay as they are.
  if (!paste) return;
  model_->rows = std::move(paste->rows);
  model_->columns = std::move(paste->columns);
  model_->header = paste->header;
  // The new paste may have another number of columns, so the choices are made anew. Picks made for
  // the earlier paste are dropped in favour of the new guesses.
  build_columns();
  refresh();
}

// An answer of none keeps the dialog open with its choices intact. The result is stored before the
// window is destroyed, for ask() to read.
void PasteRowsDialog::accept() {
  if (auto answer = paste_rows::accept(found_, chosen_columns(), create_rooms())) {
    result_ = std::move(answer);
    destroy();
  }
}

std::optional<Answer> ask(const tk::Widget& parent, PasteModel& model) {
  // The hook gets the caller's model itself, and neither the dialog nor its first check runs.
  if (responder) return responder(model);
  auto dialog = tk::make<PasteRowsDialog>(parent, model);
  dialog->show();
  return dialog->result();
}

}  // namespace ui::dialogs::paste_rows
