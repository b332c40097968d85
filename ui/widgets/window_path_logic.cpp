/*
 * Decides window ancestry from the path text alone, without asking Tk.
 */
#include "ui/widgets/window_path_logic.hpp"

namespace ui::widgets {

bool path_within(std::string_view path, std::string_view ancestor) {
  if (ancestor == ".") return path.starts_with('.');
  // The size check comes first to keep the index in range.
  return path == ancestor || (path.size() > ancestor.size() && path.starts_with(ancestor) && path[ancestor.size()] == '.');
}

}  // namespace ui::widgets
