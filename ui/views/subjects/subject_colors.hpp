#pragma once
// The subject colours dialog: the user picks one of the four palettes (each previewed with ten
// colours of the current variant), whether only the subjects without a colour or all of them are
// recoloured, and, with "colors.again", another variant of the palettes. It changes no data: the
// answer is the confirmed choice, or none when the dialog is cancelled or closed.
//
// `responder`, unset by default, answers in place of the dialog when set (tests): it gets the
// initial choice, and its answer is returned unchanged, without a window.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/base/ordered_map.hpp"
#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/subjects/subject_colors_logic.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::views::subject_colors {

using Responder = std::function<std::optional<ColorChoice>(const ColorChoice& choice)>;
inline Responder responder;

class SubjectColorsDialog : public widgets::Modal {
 public:
  // `bare` and `total`: the subjects without a colour and all subjects, shown beside the scopes.
  SubjectColorsDialog(const tk::Widget& parent, const ColorChoice& choice, std::int64_t bare, std::int64_t total);

  const std::optional<ColorChoice>& result() const { return result_; }
  const tk::Variable& palette_var() const { return palette_var_; }
  const tk::Variable& scope_var() const { return scope_var_; }
  std::int64_t variant() const { return variant_; }
  // The preview canvas of each palette, in the order of PALETTES.
  const core::OrderedMap<std::string, tk::Canvas>& samples() const { return _samples; }
  const tk::Widget& again_button() const { return again_; }
  const tk::Widget& ok_button() const { return ok_; }
  const tk::Widget& cancel_button() const { return cancel_; }

  // Repaints every preview for the current variant.
  void _draw();
  // The next variant.
  void _again();
  // Keeps the choice and closes.
  void _accept();

 private:
  std::optional<ColorChoice> result_;
  tk::Variable palette_var_, scope_var_;
  std::int64_t variant_ = 0;
  core::OrderedMap<std::string, tk::Canvas> _samples;
  tk::Widget again_, ok_, cancel_;
};

// Asks over `parent`; none when cancelled or closed.
std::optional<ColorChoice> ask(const tk::Widget& parent, const ColorChoice& choice, std::int64_t bare, std::int64_t total);

}  // namespace ui::views::subject_colors
