#pragma once
// Widget options bound to translation keys, re-applied when the language changes. Screens and
// panels with translated texts inherit it and subscribe their `retranslate` to language changes
// (core::language_switch::subscribe), so a change of language needs no rebuild.
#include <string>
#include <vector>

#include "core/base/params.hpp"
#include "ui/tk/tk.hpp"

namespace ui {

class Translatable {
 public:
  virtual ~Translatable() = default;

  // Records that `option` of `widget` shows the text of `key` with `params`, then sets it now (the
  // binding stays recorded when setting it fails). Returns the widget, for chaining.
  const tk::Widget& bind_text(const tk::Widget& widget, std::string key, std::string option = "-text",
                              core::Params params = {});

  // Replaces the parameters of every binding of `widget` (wholesale) and re-applies them, in the
  // order they were made. A widget without bindings changes nothing; Tk errors reach the caller.
  void set_text_params(const tk::Widget& widget, core::Params params = {});

  // Re-applies every binding in the current language. Bindings whose widget is gone, or whose
  // option Tk refuses, are dropped; any other error leaves at once and drops nothing.
  virtual void retranslate();

  std::size_t binding_count() const { return bindings_.size(); }

 private:
  struct Binding {
    tk::Widget widget;
    std::string key;
    std::string option;
    core::Params params;
  };
  static void apply(const Binding& binding);
  std::vector<Binding> bindings_;
};

}  // namespace ui
