#pragma once
// A global Tcl variable that belongs to a widget, for the -textvariable of entries and labels: its
// name is generated (never built from data), its value is text, a write trace may call back, and
// the trace and the variable go when the widget is destroyed.
#include <memory>
#include <string>
#include <string_view>

#include "ui/tk/interp.hpp"
#include "ui/tk/widget.hpp"

namespace ui::tk {

namespace detail {
struct VariableState;
}

class Variable {
 public:
  Variable() = default;
  // Creates the variable, set to `initial`, for the life of `owner`.
  static Variable create(const Widget& owner, std::string_view initial = {});

  // The variable's global name ("" for a null handle).
  const std::string& name() const { return name_; }
  // Whether the owner still holds it.
  bool exists() const { return !state_.expired(); }
  std::string get() const;
  void set(std::string_view value) const;
  // Runs `fn` after every write, one that writes the same text included; replaces an earlier one.
  // Exceptions go to the interpreter's error handler.
  void on_write(Command fn) const;

 private:
  std::shared_ptr<detail::VariableState> state() const;
  std::weak_ptr<detail::VariableState> state_;
  std::string name_;
};

}  // namespace ui::tk
