/*
 * Instantiates the generic catalog adapter for the subjects screen under its navigation key,
 * passed as an owned string.
 */
#include "ui/views/subjects/subjects_subview.hpp"

#include <string>

#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/views/subjects/subjects.hpp"

namespace ui::views {

SubviewFactory subjects_subview() { return catalog_subview<SubjectsView>(std::string(navigation::SUBJECTS)); }

}  // namespace ui::views
