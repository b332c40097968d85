/*
 * Checks the names shown for the open project in three states: nothing open, a workbook of the
 * user's own, and a demo. A user's workbook keeps its file name and path, while a demo takes both
 * from its translated name. The language is shared by the whole process, so the fixture sets
 * English before and after each test.
 */
#include "ui/controllers/file_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/logging.hpp"
#include "core/exporter/packages.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace ui::file_names {
namespace file_names_test {

namespace fs = std::filesystem;
using core::i18n::t;

class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    core::logging::set_stderr_enabled(false);
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    core::i18n::set_language("en");
    core::logging::set_stderr_enabled(true);
  }
  test_support::TempDir dir;
  // Declared after `dir`, whose path it needs, and before `project`, which is therefore destroyed
  // while the variable and the folder still exist.
  test_support::ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  core::project::Project project;
};

TEST_F(FileNames, NothingOpenAndAUsersWorkbook) {
  EXPECT_EQ(demo_name(project), "");
  EXPECT_EQ(shown_name(project), "");
  const fs::path path = project_fixture::write_school(dir / "North School.pelantro.xlsx", std::vector<project_fixture::GridRow>{});
  project.open(path);
  EXPECT_EQ(demo_name(project), "");
  EXPECT_EQ(shown_name(project), "North School.pelantro.xlsx");
  EXPECT_EQ(workbook_path(project), path);
}

TEST_F(FileNames, ADemoIsNamedAfterItsTranslatedNameInTheCurrentLanguage) {
  project.open_demo("basic", "en");
  const fs::path copy = *project.path();
  // The demo stays open across both languages, so a name fixed at opening would fail on "es".
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    const std::string name = t("demos.basic.name");
    EXPECT_EQ(demo_name(project), name);
    EXPECT_EQ(shown_name(project), t("header.demo", {{"name", name}}));
    // The working copy's own file name must not show up in the title.
    EXPECT_EQ(shown_name(project).find(copy.filename().string()), std::string::npos);
    const fs::path named = workbook_path(project);
    EXPECT_EQ(named.parent_path(), copy.parent_path());
    EXPECT_EQ(named.filename().string(), core::exporter::packages::sanitize(name) + ".xlsx");
  }
}

}  // namespace file_names_test
}  // namespace ui::file_names
