#pragma once
// Tk window paths compared as text (display-free).
#include <string_view>

namespace ui::widgets {

// Whether the window of `path` is `ancestor` or lies inside it: ".a.b" is inside ".a" and ".", not
// inside ".ab".
bool path_within(std::string_view path, std::string_view ancestor);

}  // namespace ui::widgets
