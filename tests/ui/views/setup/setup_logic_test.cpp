// The school setup area's decisions without a display: pill enabling and the pill labels with the
// guide's marks.
#include "ui/views/setup/setup_logic.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "ui/views/host/navigation.hpp"

namespace setup_logic_test {

namespace setup = ui::views::setup;

TEST(SchoolSetupLogic, OnlyTheImportAuditPillIsEnabledWithoutAProject) {
  for (const bool open : {false, true}) {
    for (const auto& [id, icon] : ui::views::navigation::SETUP_SUBTABS)
      EXPECT_EQ(setup::pill_enabled(id, open), open || id == "import_audit") << id << " open=" << open;
  }
}

TEST(SchoolSetupLogic, MarksCountAsASetAndMarkedPillsReadTheDoneText) {
  core::i18n::set_language("en");
  const std::set<std::string> marks = setup::marks_of({"school", "teachers"});
  EXPECT_FALSE(setup::marks_change(marks, {"teachers", "school"}));
  EXPECT_FALSE(setup::marks_change(marks, {"teachers", "school", "teachers"}));
  EXPECT_TRUE(setup::marks_change(marks, {"school"}));
  EXPECT_TRUE(setup::marks_change(marks, {}));
  EXPECT_FALSE(setup::marks_change({}, {}));

  const std::string plain = core::i18n::t("setup.teachers");
  EXPECT_EQ(setup::pill_label("teachers", {}), plain);
  EXPECT_EQ(setup::pill_label("teachers", marks), core::i18n::t("guide.tab_done", {{"name", plain}}));
  EXPECT_NE(setup::pill_label("teachers", marks), plain);
  EXPECT_EQ(setup::pill_label("subjects", marks), core::i18n::t("setup.subjects"));
}

}  // namespace setup_logic_test
