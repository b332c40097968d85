/*
 * Builds the modal confirmation that comes before an export and turns the pressed button into a
 * bool. The constructor stacks the warnings, the package grid, the total, the details and the
 * buttons from top to bottom. ask() shows the dialog, waits, and then reads the result, which
 * stays false unless _accept() ran.
 */
#include "ui/views/export/export_summary.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/export/export_logic.hpp"
#include "ui/widgets/elide.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views::export_summary {

namespace {

using core::i18n::t;
using theme::px;
using theme::TOKENS;

// The widest a value of the details is shown, in design pixels.
constexpr int VALUE_WIDTH = 380;

}  // namespace

ExportSummaryDialog::ExportSummaryDialog(const tk::Widget& parent, const Summary& summary)
    : Modal(parent, t("export_view.summary.title")) {
  // The labels below refer to the image by its name only, so the dialog holds the image itself as
  // a member for as long as they show it.
  warning_icon_ = icons::icon("alert-triangle", 16, TOKENS.warning);

  for (const auto& warning : summary.warnings)
    theme::make_label(body(), {.role = "body", .color = TOKENS.warning},
                      {{"-text", warning},
                       {"-image", warning_icon_.name()},
                       {"-compound", "left"},
                       {"-anchor", "w"},
                       {"-justify", "left"},
                       {"-wraplength", px(480)}})
        .pack({.fill = tk::Fill::X, .pady = {0, px(6)}, .anchor = "w"});

  theme::make_label(body(), {.role = "body_bold"}, {{"-text", t("export_view.summary.packages")}})
      .pack({.pady = {px(2), px(4)}, .anchor = "w"});
  tk::Widget grid = theme_layer::themed(body(), "ttk::frame", "");
  grid.pack({.fill = tk::Fill::X, .anchor = "w"});
  int row = 0;
  for (const auto& [name, counts] : summary.packages) {
    theme::make_label(grid, {}, {{"-text", name}})
        .grid({.row = row, .column = 0, .sticky = "w", .padx = {px(12), px(24)}, .pady = {px(1), px(1)}});
    theme::make_label(grid, {.color = TOKENS.text_muted}, {{"-text", counts}})
        .grid({.row = row, .column = 1, .sticky = "w"});
    ++row;
  }

  theme::make_label(body(), {.role = "body_bold"},
                    {{"-text", core::i18n::tn("export_view.summary.total", summary.total)}})
      .pack({.pady = {px(8), 0}, .anchor = "w"});

  tk::Widget details = theme_layer::themed(body(), "ttk::frame", "");
  details.pack({.fill = tk::Fill::X, .pady = {px(10), 0}, .anchor = "w"});
  // The rows hold pointers to the strings of the summary, so that the folder row can be told apart
  // by address below, even when another value has the same text.
  const std::pair<const char*, const std::string*> rows[] = {
      {"format", &summary.formats}, {"paper", &summary.paper}, {"color", &summary.color}, {"folder", &summary.folder}};
  // The details are a grid of their own, so the row numbers start again at 0.
  row = 0;
  for (const auto& [key, value] : rows) {
    theme::make_label(details, {.color = TOKENS.text_muted}, {{"-text", t(std::string("export_view.summary.") + key)}})
        .grid({.row = row, .column = 0, .sticky = "nw", .padx = {0, px(16)}, .pady = {px(1), px(1)}});
    tk::Widget text = theme::make_label(details, {}, {{"-text", *value}, {"-justify", "left"}, {"-wraplength", px(VALUE_WIDTH)}});
    text.grid({.row = row, .column = 1, .sticky = "w"});
    if (value == &summary.folder) {
      // A path breaks only after a separator; a part too long for a line is shortened in its
      // middle, the whole path in the tooltip.
      const tk::Font font = theme::font("body");
      const std::vector<std::string> lines =
          widgets::path_lines(*value, [&font](std::string_view s) { return font.measure(s); }, px(VALUE_WIDTH));
      std::string shown, joined;
      for (const std::string& line : lines) {
        // Two strings are built from the same lines: one with line breaks for the label, one
        // without for the comparison below.
        shown += (shown.empty() ? "" : "\n") + line;
        joined += line;
      }
      // A wrap length of 0 turns off Tk's own wrapping, which leaves the line breaks chosen above
      // as the only ones.
      text.configure({{"-text", shown}, {"-wraplength", 0}});
      // Lines that join back to the whole path lost nothing: "C:/plans/" and "export" give
      // "C:/plans/export", and no tooltip is added. A shortened part makes the two differ. The
      // tooltip keeps its own copy of the path.
      if (joined != *value) widgets::attach(text, [whole = *value] { return whole; });
    }
    ++row;
  }

  tk::Widget buttons = theme_layer::themed(body(), "ttk::frame", "");
  buttons.pack({.fill = tk::Fill::X, .pady = {px(16), 0}});
  tk::Widget cancel = theme_layer::themed(buttons, "ttk::button", "secondary", {{"-text", t("dialog.cancel")}});
  cancel.set_command([this] { destroy(); });
  // Cancel is packed to the right first, so it takes the outer edge and OK lands to its left.
  cancel.pack({.side = tk::Side::Right});
  tk::Widget ok = theme_layer::themed(buttons, "ttk::button", "primary", {{"-text", t("export_view.summary.ok")}});
  ok.set_command([this] { _accept(); });
  ok.pack({.side = tk::Side::Right, .padx = {0, px(8)}});
  set_default(ok);
}

void ExportSummaryDialog::_accept() {
  // The answer is stored before the window goes, so it is in place when show() returns to ask().
  result_ = true;
  destroy();
}

bool ask(const tk::Widget& parent, const Summary& summary) {
  if (responder) return responder(summary);
  // The shared pointer keeps the dialog object after its window is destroyed, so the result can
  // still be read.
  auto dialog = tk::make<ExportSummaryDialog>(parent, summary);
  dialog->show();
  return dialog->result();
}

}  // namespace ui::views::export_summary
