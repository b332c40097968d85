/*
 * Makes the factory for the teachers screen from the shared catalogue subview, the view type and
 * its navigation name.
 */
#include "ui/views/teachers/teachers_subview.hpp"

#include <string>

#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/views/teachers/teachers.hpp"

namespace ui::views {

SubviewFactory teachers_subview() { return catalog_subview<TeachersView>(std::string(navigation::TEACHERS)); }

}  // namespace ui::views
