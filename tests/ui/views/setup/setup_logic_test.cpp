// The school setup area's decisions without a display: pill enabling and the pill labels with the
// guide's marks.
#include "ui/views/setup/setup_logic.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n/i18n.hpp"

namespace setup_logic_test {

namespace setup = ui::views::setup;

// Checks the setup area's decisions by calling its functions directly, with no window or project
// object. Pill enabling takes the project's state as a plain flag, while marks go in as a list and
// come back as a set for the change check to compare against. Only the label test touches shared
// state, the current language.
TEST(SchoolSetupLogic, OnlyTheImportAuditPillIsEnabledWithoutAProject) {
  struct Case {
    std::string_view subtab;
    bool closed, open;  // enabled without a project, and with one
  };
  const std::vector<Case> cases{
      {"import_audit", true, true}, {"school", false, true},   {"school_day", false, true},
      {"subjects", false, true},    {"classrooms", false, true}, {"teachers", false, true},
      {"grades_classes", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setup::pill_enabled(c.subtab, false), c.closed) << c.subtab;
    EXPECT_EQ(setup::pill_enabled(c.subtab, true), c.open) << c.subtab;
  }
}

TEST(SchoolSetupLogic, MarksCountAsASet) {
  const std::set<std::string> marks = setup::marks_of({"school", "teachers", "school"});
  EXPECT_EQ(marks, (std::set<std::string>{"school", "teachers"}));
  EXPECT_FALSE(setup::marks_change(marks, {"teachers", "school"}));
  // Repeats fold away before comparing: these three entries are the same two marks already held,
  // so no change is reported.
  EXPECT_FALSE(setup::marks_change(marks, {"teachers", "school", "teachers"}));
  EXPECT_TRUE(setup::marks_change(marks, {"school"}));
  EXPECT_TRUE(setup::marks_change(marks, {"school", "teachers", "subjects"}));
  EXPECT_TRUE(setup::marks_change(marks, {}));
  EXPECT_FALSE(setup::marks_change({}, {}));
}

TEST(SchoolSetupLogic, AMarkedPillReadsItsNameWithTheDoneSign) {
  struct Case {
    std::string language, subtab, unmarked, marked;
  };
  const std::vector<Case> cases{
      {"en", "teachers", "Teachers", "Teachers ✓"},
      {"en", "import_audit", "Import check", "Import check ✓"},
      {"es", "teachers", "Docentes", "Docentes ✓"},
      {"es", "school", "Colegio", "Colegio ✓"},
  };
  for (const Case& c : cases) {
    core::i18n::set_language(c.language);
    // The second mark shows that a label heeds only its own id: {"subjects"} alone leaves
    // "Teachers" bare, while {"teachers", "subjects"} gives "Teachers ✓".
    const std::set<std::string> marks{c.subtab, "subjects"};
    EXPECT_EQ(setup::pill_label(c.subtab, {}), c.unmarked) << c.language << " " << c.subtab;
    EXPECT_EQ(setup::pill_label(c.subtab, {"subjects"}), c.unmarked) << c.language << " " << c.subtab;
    EXPECT_EQ(setup::pill_label(c.subtab, marks), c.marked) << c.language << " " << c.subtab;
  }
  // The language outlives the test, and the last case leaves Spanish set, which later tests in the
  // same process would inherit.
  core::i18n::set_language("en");
}

}  // namespace setup_logic_test
