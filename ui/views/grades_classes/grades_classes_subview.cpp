/*
 * Adapts the grades and classes screen to the setup area. The base class gets `make` as the way to
 * build the screen, and the two class requests are forwarded to the screen, answering false while
 * there is none. The class itself stays local to this file, so callers obtain it only through the
 * factory at the end.
 */
#include "ui/views/grades_classes/grades_classes_subview.hpp"

#include <memory>
#include <string>

#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/grades_classes/grades_classes.hpp"
#include "ui/views/host/navigation.hpp"

namespace ui::views {

namespace {

class GradesClassesSubview final : public CatalogSubview, public ClassRowsSubview {
 public:
  GradesClassesSubview(const tk::Widget& body, ScreenHost& host, SetupArea& area)
      : CatalogSubview(body, host, area, std::string(navigation::GRADES_CLASSES), make) {}

  bool focus_class_row(const std::string& key) override {
    // The local shared pointer keeps the screen alive for the whole call, even if the base lets go
    // of it meanwhile.
    const auto grades = screen_of();
    return grades && grades->focus_class_row(key);
  }
  bool assign_teachers() override {
    const auto grades = screen_of();
    return grades && grades->assign_teachers();
  }

 private:
  // Static, so the constructor can hand it to the base before this object is complete. `screen_of`
  // downcasts without a check and relies on this creating a GradesClassesView: another type here
  // would make that cast undefined.
  static std::shared_ptr<CatalogView> make(const tk::Widget& parent, core::project::Project& project,
                                           CatalogDelegate& host) {
    return make_screen<GradesClassesView>(parent, project, host);
  }
  // The screen this adapter made, as what it is.
  std::shared_ptr<GradesClassesView> screen_of() const { return std::static_pointer_cast<GradesClassesView>(screen()); }
};

}  // namespace

SubviewFactory grades_classes_subview() {
  return [](const tk::Widget& body, ScreenHost& host, SetupArea& area) {
    return std::unique_ptr<SetupSubview>(std::make_unique<GradesClassesSubview>(body, host, area));
  };
}

}  // namespace ui::views
