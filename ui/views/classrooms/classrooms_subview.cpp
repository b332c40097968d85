/*
 * Makes the classrooms sub-view by giving the catalogue template the ClassroomsView type and an
 * owned copy of its navigation id.
 */
#include "ui/views/classrooms/classrooms_subview.hpp"

#include <string>

#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/classrooms/classrooms.hpp"
#include "ui/views/host/navigation.hpp"

namespace ui::views {

SubviewFactory classrooms_subview() { return catalog_subview<ClassroomsView>(std::string(navigation::CLASSROOMS)); }

}  // namespace ui::views
