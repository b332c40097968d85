#pragma once
// The address-labels dialog of the school form: the names of the three address division levels
// and of the official school code of a country without a built-in set, prefilled with the stored
// ones. OK (or Return in any entry) gives the entered texts trimmed; Cancel, Escape and the
// window's close control give none. The `responder` hook, unset by default, answers in place of
// the dialog when set (tests): it gets the current texts and its answer is returned unchanged.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::views::address_labels {

using Texts = std::vector<std::string>;
using Responder = std::function<std::optional<Texts>(const Texts& current)>;
inline Responder responder;

class AddressLabelsDialog : public widgets::Modal {
 public:
  AddressLabelsDialog(const tk::Widget& parent, const Texts& current);

  // The texts accepted, trimmed, in row order; none until OK and after a cancel.
  const std::optional<Texts>& result() const { return result_; }
  const std::vector<tk::Widget>& entries() const { return entries_; }
  const tk::Widget& ok() const { return ok_; }

 private:
  void accept();

  std::optional<Texts> result_;
  std::vector<tk::Variable> vars_;
  std::vector<tk::Widget> entries_;
  tk::Widget ok_;
};

// The labels entered (division levels 1 to 3, then the code), or none for a cancel.
std::optional<Texts> ask(const tk::Widget& parent, const Texts& current);

}  // namespace ui::views::address_labels
