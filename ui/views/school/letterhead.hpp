#pragma once
// The letterhead preview dialog of the school screen: how the head and the foot of a printed
// timetable page look with the school's current data, as one picture with the grid cut out.
#include <functional>

#include "core/base/image.hpp"
#include "core/project/project.hpp"
#include "ui/views/school/letterhead_logic.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::views::letterhead {

// The picture's width in design pixels.
inline constexpr int WIDTH = 900;

// When set, `show` hands it the picture and builds no window.
using Presenter = std::function<void(const core::image::Rgba&)>;
inline Presenter presenter;

class LetterheadDialog : public widgets::Modal {
 public:
  LetterheadDialog(const tk::Widget& parent, const core::image::Rgba& picture);
  const tk::Widget& close_button() const { return close_; }

 private:
  tk::Photo photo_;
  tk::Widget close_;
};

// Makes the picture and shows it; false when the project has nothing to show.
bool show(const tk::Widget& parent, const core::project::Project& project);

}  // namespace ui::views::letterhead
