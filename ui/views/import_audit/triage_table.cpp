#include "ui/views/import_audit/triage_table.hpp"

#include <stdexcept>

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/elide.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/table_fit.hpp"
#include "ui/widgets/tab_stop.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

namespace at = core::audit_types;
namespace tt = triage_table;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

namespace {

// The table's look on the shared style database; building a second table sets the same values.
// Only "selected" is mapped: a foreground mapped for other states would hide the rows' tag colours.
void configure_table_style(tk::Interp& interp) {
  tk::Style style(interp);
  const std::string name(tt::STYLE);
  style.configure(name, {{"-rowheight", px(tt::ROW_HEIGHT)},
                         {"-background", TOKENS.surface},
                         {"-fieldbackground", TOKENS.surface},
                         {"-foreground", TOKENS.text},
                         {"-borderwidth", 0}});
  style.configure(name + ".Heading", {{"-background", TOKENS.surface_alt},
                                      {"-foreground", TOKENS.text_muted},
                                      {"-relief", "flat"},
                                      {"-font", theme::font("body_bold").name()}});
  style.map(name, "-background", {{"selected", tk::Obj(TOKENS.hover())}});
  style.map(name, "-foreground", {{"selected", tk::Obj(TOKENS.text)}});
}

}  // namespace

TriageTable::TriageTable(const tk::Widget& parent, OnFix on_fix) : on_fix_(std::move(on_fix)) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface},
                                                {"-bd", 0},
                                                {"-highlightthickness", 1},
                                                {"-highlightbackground", TOKENS.border},
                                                {"-highlightcolor", TOKENS.border}});
  configure_table_style(frame_.interp());
  tree_ = tk::Treeview::create(frame_, {{"-columns", tk::Obj::list_of(tt::COLUMNS)},
                                        {"-show", "headings"},
                                        {"-selectmode", "browse"},
                                        {"-style", std::string(tt::STYLE)},
                                        {"-height", 3}});
  for (std::size_t i = 0; i < tt::COLUMNS.size(); ++i)
    tree_.column(tt::COLUMNS[i], {{"-width", px(tt::WIDTHS[i])},
                                  {"-anchor", "w"},
                                  {"-stretch", tt::COLUMNS[i] == "description"},
                                  {"-minwidth", px(tt::MIN_COLUMN_WIDTH)}});
  bar_ = tk::make<widgets::FlatScrollbar>(frame_, "vertical", [this](std::span<const tk::Obj> args) { yview(args); },
                                 TOKENS.surface);
  tree_.configure("-yscrollcommand", bar_->set_script());
  bar_->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  tree_.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});

  tree_.call("tag", {"configure", std::string(at::ERROR), "-foreground", TOKENS.danger});
  tree_.call("tag", {"configure", std::string(at::WARNING), "-foreground", TOKENS.warning});
  tree_.call("tag", {"configure", std::string(at::INFO), "-foreground", TOKENS.text_muted});

  tree_.bind("<Button-1>", [this](const tk::Event& e) { return on_click(e); }, tk::Bind::Add);
  // The second press of a double click (and any press after it) lands where the first one did,
  // on whatever row the first one's fix put there: it starts nothing.
  tree_.bind("<Double-Button-1>", [](const tk::Event&) { return tk::Flow::Break; }, tk::Bind::Add);
  tree_.bind_wheel([this](const tk::Event&) {
        close_editor();
        return tk::Flow::Continue;
      },
      tk::Bind::Add);
  tree_.bind("<Configure>", [this](const tk::Event&) { close_editor(); }, tk::Bind::Add);
  widgets::ring_while_focused(frame_, tree_, TOKENS.border);
  widgets::table_fit::watch(tree_, "TkDefaultFont");
  row_height_ = px(tt::ROW_HEIGHT);
  // A finding's explanation is read whole: its cell wraps, and the rows take the lines it needs.
  widgets::table_fit::wrap_column(tree_, "description", tt::DESCRIPTION_LINES, [this](int lines) {
    const int height = tt::row_height(lines, tk::Font::named(tree_.interp(), "TkDefaultFont").metrics().linespace);
    if (height == row_height_) return;
    row_height_ = height;
    tk::Style(tree_.interp()).configure(std::string(tt::STYLE), {{"-rowheight", height}});
    if (on_row_height) on_row_height();
  });
  tip_ = widgets::table_fit::tip_cut_cells(tree_);
  retranslate();
}

void TriageTable::set_issues(std::vector<at::AuditIssue> issues) {
  close_editor();
  tree_.delete_all();
  widgets::table_fit::clear(tree_);
  issues_.clear();
  const std::string ellipsis = t("format.ellipsis");
  for (std::size_t i = 0; i < issues.size(); ++i) {
    const std::string id = tt::row_id(i);
    const std::array<std::string, 6> texts = tt::row_texts(issues[i]);
    // Tk takes the row's id only ahead of the other options. The row is inserted with no text
    // longer than any column shows (a message may hold a name of thousands of characters); the
    // fit below shows each cut to its column.
    std::vector<std::string> first;
    first.reserve(texts.size());
    for (const std::string& text : texts) first.push_back(widgets::at_most(text, widgets::FIRST_PROBE, ellipsis));
    tree_.call("insert", {"", "end", "-id", id, "-values", tk::Obj::list_of(first), "-tags",
                          tk::Obj::list({issues[i].severity})});
    widgets::table_fit::set_row(tree_, id, std::vector<std::string>(texts.begin(), texts.end()));
    issues_.emplace_back(id, std::move(issues[i]));
  }
}

void TriageTable::retranslate_headings() {
  for (const std::string_view column : tt::COLUMNS)
    tree_.heading(column, {{"-text", t("audit_view.column." + std::string(column))}, {"-anchor", "w"}});
  widgets::table_fit::fit_headings(tree_, theme::font("body_bold").name());
}

void TriageTable::retranslate() {
  retranslate_headings();
  set_issues(issues());
}

std::vector<at::AuditIssue> TriageTable::issues() const {
  std::vector<at::AuditIssue> out;
  out.reserve(issues_.size());
  for (const auto& entry : issues_) out.push_back(entry.second);
  return out;
}

int TriageTable::visible_rows() const {
  tree_.interp().update_idletasks();
  std::optional<int> top;
  const std::vector<std::string> rows = tree_.children("");
  if (!rows.empty()) {
    const std::vector<std::string> box = tree_.call("bbox", {rows.front()}).to_strings();
    if (box.size() == 4) top = std::stoi(box[1]);
  }
  return tt::visible_rows(tree_.height(), top, row_height_);
}

std::array<std::string, 6> TriageTable::row_values(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= issues_.size())
    throw std::out_of_range("the triage table has no row " + std::to_string(index));
  // The whole texts, also of cells shown cut.
  const std::string id = tt::row_id(static_cast<std::size_t>(index));
  std::array<std::string, 6> out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = widgets::table_fit::full_text(tree_, id, std::string(tt::COLUMNS[i]));
  return out;
}

const at::AuditIssue* TriageTable::find(const std::string& row) const {
  for (const auto& [id, issue] : issues_)
    if (id == row) return &issue;
  return nullptr;
}

tk::Flow TriageTable::on_click(const tk::Event& e) {
  close_editor();
  const std::string row = tree_.identify_row(e.y);
  if (row.empty()) return tk::Flow::Continue;
  if (tree_.call("identify", {"column", e.x, e.y}).str() == tt::FIX_COLUMN) start_fix(row);
  if (!editor_) return tk::Flow::Continue;
  // The tree's class binding would take the keyboard back from the editor just opened: the press
  // stops here, and selects its row as that binding would have.
  if (tree_.exists_item(row)) {
    tree_.selection_set({row});
    tree_.call("focus", {row});
  }
  return tk::Flow::Break;
}

void TriageTable::start_fix(const std::string& row) {
  const at::AuditIssue* issue = find(row);
  if (!issue) return;
  const tt::FixAction action = tt::fix_action(*issue, enabled_);
  if (action == tt::FixAction::None) return;
  if (action == tt::FixAction::ApplyNow) {
    if (on_fix_) on_fix_(*issue, at::Value());
    return;
  }
  tree_.see(row);
  tree_.interp().update_idletasks();
  // Idle work may have replaced the rows.
  issue = find(row);
  if (!issue) return;
  const std::vector<std::string> box = tree_.call("bbox", {row, std::string(tt::FIX_COLUMN)}).to_strings();
  if (box.size() != 4) return;
  const int x = std::stoi(box[0]), y = std::stoi(box[1]), w = std::stoi(box[2]), h = std::stoi(box[3]);

  tk::Widget editor;
  if (action == tt::FixAction::Choose) {
    tk::Combobox box_widget = tk::Combobox::create(tree_, {{"-state", "readonly"}});
    // The list shows the options' names; the option itself is what the fix writes.
    const std::vector<std::string> options = issue->fix->options;
    std::vector<std::string> labels = choice_labels ? choice_labels(*issue) : options;
    if (labels.size() != options.size()) labels = options;
    box_widget.set_values(labels);
    box_widget.bind("<<ComboboxSelected>>", [this, row, box_widget, options](const tk::Event&) {
      const int index = box_widget.current();
      if (index >= 0 && static_cast<std::size_t>(index) < options.size()) commit(row, options[static_cast<std::size_t>(index)]);
      else close_editor();
      return tk::Flow::Break;  // the editor is gone: no class binding may run on it
    });
    editor = box_widget;
  } else {
    tk::Entry entry = tk::Entry::create(tree_);
    if (!issue->current_value.is_null()) entry.call("insert", {0, tt::value_text(issue->current_value)});
    entry.call("selection", {"range", 0, "end"});
    entry.bind("<Return>", [this, row, entry](const tk::Event&) {
      commit(row, entry.get());
      return tk::Flow::Break;
    });
    editor = entry;
  }
  editor.bind("<Escape>", [this](const tk::Event&) {
    close_editor();
    return tk::Flow::Break;
  });
  editor.place({.x = x, .y = y, .width = tt::editor_width(w), .height = h});
  editor.focus_set();
  editor_ = editor;
}

void TriageTable::commit(const std::string& row, const std::string& text) {
  close_editor();
  const at::AuditIssue* issue = find(row);
  if (!issue || !tt::commit_accepts(text)) return;
  if (on_fix_) on_fix_(*issue, at::Value(text));
}

void TriageTable::close_editor() {
  if (!editor_) return;
  const tk::Widget editor = *editor_;
  editor_.reset();
  if (editor.exists()) editor.destroy();
}

void TriageTable::yview(std::span<const tk::Obj> args) {
  close_editor();
  tree_.call("yview", args);
}

}  // namespace ui::views
