#include "ui/views/import_audit/capacity.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"

namespace ui::views::capacity {

using core::i18n::t;
using theme::px;
using theme::TOKENS;

bool show(const tk::Widget& parent, std::shared_ptr<const Figures> figures, OnOpen on_open, Names names) {
  if (!figures) return false;
  if (presenter) {
    presenter(*figures);
    return true;
  }
  auto dialog = tk::make<CapacityDialog>(parent, std::move(figures), std::move(on_open), std::move(names));
  dialog->show();
  return true;
}

CapacityDialog::CapacityDialog(const tk::Widget& parent, std::shared_ptr<const Figures> figures, OnOpen on_open,
                               Names names)
    : Modal(parent, t("capacity.title")) {
  // The dialog goes first, then the entity opens: the arguments are copied before the summary
  // that holds them is destroyed with the dialog.
  OnOpen open_entity = [this, on_open = std::move(on_open)](const std::string& kind, const std::string& id) {
    const OnOpen open = on_open;
    const std::string kind_copy = kind, id_copy = id;
    destroy();
    if (open) open(kind_copy, id_copy);
  };
  host_ = tk::Widget::create(body(), "frame", {{"-width", px(WIDTH)}, {"-bg", TOKENS.bg}});
  host_.pack({.fill = tk::Fill::Both, .expand = true});
  summary_ = tk::make<CapacitySummary>(host_, std::move(open_entity), [] {});
  summary_->set_shape(false, false, ROWS);
  summary_->set_figures(std::move(figures), std::move(names));
  summary_->widget().pack({.fill = tk::Fill::Both, .expand = true});
  // Measured after the pending geometry work: before it the head requests a single pixel, and the
  // host would cut the last row.
  summary_->widget().interp().update_idletasks();
  host_.configure("-height", summary_->chrome_height() + ROWS * summary_->row_height() + px(8));
  host_.pack_propagate(false);
  theme_layer::themed(body(), "ttk::label", "secondary", {{"-text", t("capacity.dialog_hint")}, {"-anchor", "w"}})
      .pack({.pady = {px(8), 0}, .anchor = "w"});
  tk::Widget bar = theme_layer::themed(body(), "ttk::frame", "");
  bar.pack({.fill = tk::Fill::X, .pady = {px(10), 0}});
  tk::Widget close = theme_layer::themed(bar, "ttk::button", "primary", {{"-text", t("dialog.close")}});
  close.set_command([this] { destroy(); });
  set_default(close);
  close.pack({.side = tk::Side::Right});
}

}  // namespace ui::views::capacity
