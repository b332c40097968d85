// The build's layer check (cmake/CheckLayers.cmake) on small trees of its own: what each row lets a
// folder include, and the file and include it names when a rule is broken.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/support.hpp"

namespace check_layers_test {

namespace fs = std::filesystem;
using test_support::TempDir;

// A tree holding one header per folder that the rules name, each including nothing.
void write_tree(const fs::path& root) {
  for (const char* rel : {"core/base/text.hpp", "core/base/logging.hpp", "core/xlsx/workbook.hpp",
                          "core/i18n/i18n.hpp", "core/school/models.hpp", "core/workbook/excel_io.hpp",
                          "core/solver/solver.hpp", "core/catalog/class_plan.hpp", "core/audit/excel_auditor.hpp",
                          "core/samples/demos.hpp", "core/project/project.hpp", "core/exporter/worker.hpp",
                          "platform/folders.hpp", "platform/process.hpp", "platform/monitors.hpp",
                          "ui/tk/tk.hpp", "ui/look/theme.hpp", "ui/widgets/toast.hpp", "ui/views/export.hpp"}) {
    fs::create_directories((root / rel).parent_path());
    test_support::write_file(root / rel, "#pragma once\n");
  }
}

test_support::RunResult check(const fs::path& root) {
  return test_support::run({PELANTRO_CMAKE, "-DSOURCE_DIR=" + root.string(), "-P",
                            std::string(PELANTRO_SOURCE_DIR) + "/cmake/CheckLayers.cmake"});
}

void add_include(const fs::path& root, const std::string& file, const std::string& header) {
  fs::create_directories((root / file).parent_path());
  test_support::write_file(root / file, "#pragma once\n#include <vector>\n#include \"" + header + "\"\n");
}

TEST(CheckLayers, AllowsWhatTheTableAllows) {
  TempDir dir;
  write_tree(dir.path());
  const std::vector<std::pair<std::string, std::string>> allowed{
      {"core/base/numbers.cpp", "core/base/text.hpp"},
      {"core/xlsx/package.cpp", "core/base/text.hpp"},
      {"core/solver/problem.hpp", "core/school/models.hpp"},
      {"core/workbook/excel_safe_write.cpp", "platform/process.hpp"},
      {"core/audit/audit_source.cpp", "core/workbook/excel_io.hpp"},
      {"core/project/recovery.cpp", "core/samples/demos.hpp"},
      {"platform/monitors.cpp", "core/base/logging.hpp"},
      {"ui/views/export.cpp", "core/project/project.hpp"},
      {"ui/widgets/log_console.cpp", "ui/look/theme.hpp"},
      {"tools/main.cpp", "ui/views/export.hpp"},
  };
  for (const auto& [file, header] : allowed) add_include(dir.path(), file, header);
  const auto result = check(dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST(CheckLayers, RefusesAnIncludeAgainstTheLayersNamingFileAndInclude) {
  struct Case {
    std::string file, header, row;
  };
  const std::vector<Case> cases{
      {"core/base/text.cpp", "core/school/models.hpp", "core/base"},
      {"core/base/logging.cpp", "platform/folders.hpp", "core/base"},
      {"core/xlsx/sheet.cpp", "core/i18n/i18n.hpp", "core/xlsx"},
      {"core/solver/solver.cpp", "core/workbook/excel_io.hpp", "core/solver"},
      {"core/solver/solver.cpp", "core/xlsx/workbook.hpp", "core/solver"},
      {"core/solver/solver.cpp", "core/project/project.hpp", "core/solver"},
      {"core/solver/solver.cpp", "core/exporter/worker.hpp", "core/solver"},
      {"core/audit/excel_auditor.cpp", "core/project/project.hpp", "core/audit"},
      {"core/workbook/excel_io.cpp", "platform/monitors.hpp", "core/workbook"},
      {"core/exporter/colors.cpp", "ui/look/theme.hpp", "core/exporter"},
      {"platform/folders.cpp", "ui/tk/tk.hpp", "platform"},
      {"platform/folders.cpp", "core/base/text.hpp", "platform"},
      {"ui/look/icons.cpp", "ui/widgets/toast.hpp", "ui/look"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " -> " + c.header);
    TempDir dir;
    write_tree(dir.path());
    add_include(dir.path(), c.file, c.header);
    const auto result = check(dir.path());
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find(c.file + ": includes " + c.header + ", which " + c.row + " may not include"),
              std::string::npos)
        << result.err;
  }
}

TEST(CheckLayers, RefusesAFolderOfTheCoreWithoutARow) {
  TempDir dir;
  write_tree(dir.path());
  add_include(dir.path(), "core/newdomain/thing.cpp", "core/base/text.hpp");
  const auto result = check(dir.path());
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("core/newdomain/thing.cpp: its folder core/newdomain has no row"), std::string::npos)
      << result.err;
}

}  // namespace check_layers_test
