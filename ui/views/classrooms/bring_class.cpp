/*
 * Builds the modal picker and turns the user's choice into a class key. Typing in the search box
 * reruns _fill, which rebuilds the table rows together with the map from Tk row ids to positions
 * in _options; _refresh then lets OK follow the selection. OK, Return and a double click all end
 * in _accept, which stores the key and destroys the window, while Cancel destroys it with no key
 * stored. The free function ask runs the whole exchange and reads the key after the dialog has
 * been shown.
 */
#include "ui/views/classrooms/bring_class.hpp"

#include <memory>
#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/catalog/catalog_logic.hpp"
#include "ui/widgets/table_fit.hpp"

namespace ui::views::bring_class {

using core::i18n::t;
using theme::px;
using theme::TOKENS;
using theme_layer::button_style;

namespace {
// Widths of the table's columns, design px; only the subject column stretches.
constexpr std::array<std::pair<std::string_view, int>, 3> COLUMNS{{{"subject", 200}, {"grade", 120}, {"room", 160}}};
}  // namespace

BringClassDialog::BringClassDialog(const tk::Widget& parent, std::string_view title, std::vector<Option> options)
    : Modal(parent, title), _options(std::move(options)) {
  tk::Widget::create(body(), "ttk::label",
                     {{"-text", t("bring_class.intro")}, {"-wraplength", px(460)}, {"-justify", "left"}})
      .pack({.fill = tk::Fill::X, .anchor = "w"});

  tk::Widget row = tk::Widget::create(body(), "ttk::frame");
  row.pack({.fill = tk::Fill::X, .pady = {px(12), px(6)}});
  _search_image = icons::icon("search", 16, TOKENS.text_muted);
  tk::Widget::create(row, "ttk::label", {{"-image", _search_image.name()}}).pack({.side = tk::Side::Left, .padx = {0, px(6)}});
  search_var_ = tk::Variable::create(widget());
  search_ = tk::Entry::create(row, {{"-textvariable", search_var_.name()}});
  search_.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});

  // Packed from the bottom up, so that the table takes the height between the search and these.
  tk::Widget actions = tk::Widget::create(body(), "ttk::frame");
  actions.pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {px(18), 0}});
  tk::Widget cancel =
      tk::Widget::create(actions, "ttk::button", {{"-text", t("dialog.cancel")}, {"-style", button_style("secondary")}});
  cancel.set_command([this] { destroy(); });
  cancel.pack({.side = tk::Side::Right});
  ok_ = tk::Widget::create(actions, "ttk::button", {{"-text", t("bring_class.ok")}, {"-style", button_style("primary")}});
  ok_.set_command([this] { _accept(); });
  ok_.pack({.side = tk::Side::Right, .padx = {0, px(8)}});
  empty_ = tk::Widget::create(body(), "ttk::label", {{"-foreground", TOKENS.text_muted}, {"-anchor", "w"}});
  empty_.pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {px(4), 0}, .anchor = "w"});

  std::vector<std::string> columns;
  for (const auto& [key, width] : COLUMNS) columns.emplace_back(key);
  table_ = tk::Treeview::create(body(), {{"-columns", tk::Obj::list_of(columns)},
                                         {"-show", "headings"},
                                         {"-height", ROWS},
                                         {"-selectmode", "browse"},
                                         {"-style", std::string(catalog::TABLE_STYLE)}});
  for (const auto& [key, width] : COLUMNS) {
    table_.heading(key, {{"-text", t("bring_class.column." + std::string(key))}, {"-anchor", "w"}});
    table_.column(key, {{"-width", px(width)}, {"-anchor", "w"}, {"-stretch", key == "subject"}});
  }
  table_.pack({.fill = tk::Fill::Both, .expand = true});
  // A name longer than its column is cut with an ellipsis; no column is narrower than its heading.
  widgets::table_fit::watch(table_, theme::font("body").name());
  widgets::table_fit::fit_headings(table_, theme::font("body_bold").name());

  // Connected only now because _fill touches the table, the empty-list label and, through
  // _refresh, the OK button, so all three must exist before the first write to the search text.
  search_var_.on_write([this] { _fill(); });
  // Break ends the handling of the key here, so the entry's later bindings do not see it after the
  // focus has moved to the table.
  search_.bind("<Down>", [this](const tk::Event&) {
    _to_table();
    return tk::Flow::Break;
  });
  table_.bind("<<TreeviewSelect>>", [this](const tk::Event&) { _refresh(); });
  table_.bind("<Double-Button-1>", [this](const tk::Event&) { _accept(); });
  // On the window: its bind tag sits on every widget inside, the search entry included.
  widget().bind("<Return>", [this](const tk::Event&) { _accept(); });

  _fill();
  focus_on_show(search_);
  const std::weak_ptr<int> alive = alive_;
  // The callback captures a copy of the entry handle instead of the dialog, and tests both the
  // weak pointer and the widget, since the window may be closed before Tk becomes idle.
  focus_idle_ = search_.after_idle([alive, entry = search_] {
    if (!alive.expired() && entry.exists()) entry.focus_set();
  });
}

// Goes from the selected Tk row id through _by_row to the offer and returns a copy, which stays
// valid after the rows are rebuilt or the window is gone.
std::optional<Option> BringClassDialog::chosen() const {
  const std::vector<std::string> selected = table_.selection();
  if (selected.empty()) return std::nullopt;
  const auto found = _by_row.find(selected.front());
  if (found == _by_row.end()) return std::nullopt;
  return _options[found->second];
}

// Rows and _by_row are emptied together, because the old row ids mean nothing once the table is
// cleared. The map stores positions in the full _options, not in the filtered list: if only the
// third offer matches, the table has one row and it maps to 2. Refilling drops the selection, so
// the closing _refresh disables OK until a row is picked again.
void BringClassDialog::_fill() {
  table_.delete_all();
  widgets::table_fit::clear(table_);
  _by_row.clear();
  for (std::size_t index : filter_offers(_options, search_var_.get())) {
    const Option& option = _options[index];
    const std::string item = table_.insert("", -1, "", {option.subject, option.grade, option.room});
    widgets::table_fit::set_row(table_, item, {option.subject, option.grade, option.room});
    _by_row.emplace(item, index);
  }
  empty_.configure("-text", _by_row.empty() ? t("bring_class.none") : std::string());
  _refresh();
}

void BringClassDialog::_to_table() {
  const std::vector<std::string> rows = table_.children();
  if (rows.empty()) return;
  table_.focus_set();
  table_.selection_set({rows.front()});
  table_.focus_item(rows.front());
  table_.see(rows.front());
  // The selection event arrives later; the button follows the selection now.
  _refresh();
}

void BringClassDialog::_refresh() { ok_.set_state(chosen() ? "normal" : "disabled"); }

// The selection is checked here as well as in _refresh, because Return and a double click arrive
// without passing through the OK button's disabled state. The result is stored before destroy, so
// that it is in place when ask reads it.
void BringClassDialog::_accept() {
  const std::optional<Option> option = chosen();
  if (!option) return;
  result_ = option->key;
  destroy();
}

// The dialog object is held here beyond the life of its window, so the result can still be read
// once show has returned.
std::optional<std::string> ask(const tk::Widget& parent, std::string_view title, const std::vector<Option>& options) {
  if (responder) return responder(options);
  auto dialog = tk::make<BringClassDialog>(parent, title, options);
  dialog->show();
  return dialog->result();
}

}  // namespace ui::views::bring_class
