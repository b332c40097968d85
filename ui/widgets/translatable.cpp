/*
 * Keeps a list of widget options tied to translation keys; binding, new parameters and a language
 * change all set the text through the same `apply`.
 */
#include "ui/widgets/translatable.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/widgets/elided.hpp"

namespace ui {

void Translatable::apply(const Binding& b) {
  const std::string text = core::i18n::t(b.key, b.params);
  if (b.option == "-text")
    widgets::elided::set_text(b.widget, text);
  else
    b.widget.configure(b.option, text);
}

const tk::Widget& Translatable::bind_text(const tk::Widget& widget, std::string key, std::string option,
                                          core::Params params) {
  bindings_.push_back({widget, std::move(key), std::move(option), std::move(params)});
  apply(bindings_.back());
  return widget;
}

void Translatable::set_text_params(const tk::Widget& widget, core::Params params) {
  for (Binding& b : bindings_) {
    if (!(b.widget == widget)) continue;
    // Copied, not moved: a widget may have several bindings, one per option, and each needs the
    // parameters.
    b.params = params;
    apply(b);
  }
}

void Translatable::retranslate() {
  std::vector<Binding> kept;
  kept.reserve(bindings_.size());
  for (const Binding& b : bindings_) {
    try {
      if (!b.widget.exists()) continue;
      apply(b);
    } catch (const tk::Error&) {
      continue;
    }
    kept.push_back(b);
  }
  // Replaced only after the whole loop, so an exception that escapes it leaves the old list
  // intact.
  bindings_ = std::move(kept);
}

}  // namespace ui
