// The build's layer check (cmake/CheckLayers.cmake) on small trees of its own: what each row lets a
// folder include, and the file and include it names when a rule is broken.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/support.hpp"

namespace check_layers_test {

namespace fs = std::filesystem;
using test_support::Files;
using test_support::TempDir;
using test_support::write_files;

// A tree holding one header per folder that the rules name, each including nothing.
void write_tree(const fs::path& root) {
  for (const char* rel : {"core/base/text.hpp", "core/base/logging.hpp", "core/xlsx/workbook.hpp",
                          "core/i18n/i18n.hpp", "core/school/models.hpp", "core/workbook/excel_io.hpp",
                          "core/solver/solver.hpp", "core/catalog/class_plan.hpp", "core/audit/excel_auditor.hpp",
                          "core/samples/demos.hpp", "core/project/project.hpp", "core/exporter/worker.hpp",
                          "platform/folders.hpp", "platform/process.hpp", "platform/monitors.hpp",
                          "ui/tk/tk.hpp", "ui/look/theme.hpp", "ui/widgets/toast.hpp", "ui/dialogs/paste_rows.hpp",
                          "ui/matrix/canvas_grid.hpp", "ui/views/host/screen_host.hpp", "ui/views/catalog/catalog_base.hpp",
                          "ui/views/class_editing/class_editing.hpp",
                          "ui/views/subjects/subjects.hpp", "ui/views/school/school.hpp", "ui/views/export/export.hpp",
                          "ui/views/setup/setup.hpp", "ui/views/guide/guide_strip.hpp", "ui/controllers/file_actions.hpp",
                          "ui/views/export/export_screen.hpp", "ui/views/setup/setup_screen.hpp",
                          "ui/views/dashboard/dashboard_screen.hpp", "ui/views/dashboard/dashboard_view_of.hpp",
                          "ui/views/dashboard/dashboard.hpp", "ui/views/timetable/timetable_view_of.hpp",
                          "ui/shell/app.hpp"}) {
    write_files(root, {{rel, "#pragma once\n"}});
  }
}

test_support::RunResult check(const fs::path& root) {
  return test_support::run({PELANTRO_CMAKE, "-DSOURCE_DIR=" + root.string(), "-P",
                            std::string(PELANTRO_SOURCE_DIR) + "/cmake/CheckLayers.cmake"});
}

void add_include(const fs::path& root, const std::string& file, const std::string& header) {
  write_files(root, {{file, "#pragma once\n#include <vector>\n#include \"" + header + "\"\n"}});
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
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
      {"ui/views/export/export.cpp", "core/project/project.hpp"},
      {"ui/widgets/log_console.cpp", "ui/look/theme.hpp"},
      // The kit shows the school's records.
      {"ui/widgets/availability_grid_logic.hpp", "core/school/models.hpp"},
      {"ui/shell/main_window.cpp", "ui/views/export/export_screen.hpp"},
      {"tools/main.cpp", "ui/views/export/export.hpp"},
      // Up the GUI's layers: a screen on what every screen is, the kit, the shared dialogs and the
      // grid editor; class editing on the catalog framework, a roster screen on both; the School
      // setup area on the adapters of the sub-views it shows; the controllers on the screens; the
      // main window on all
      // of them.
      {"ui/views/export/export_screen.cpp", "ui/views/host/screen_host.hpp"},
      {"ui/views/catalog/catalog_rows.cpp", "ui/dialogs/paste_rows.hpp"},
      {"ui/views/catalog/catalog_logic.cpp", "ui/matrix/canvas_grid.hpp"},
      {"ui/views/subjects/subjects_logic.hpp", "ui/views/catalog/catalog_base.hpp"},
      {"ui/views/class_editing/class_editing.hpp", "ui/views/catalog/catalog_base.hpp"},
      {"ui/views/subjects/subjects.hpp", "ui/views/class_editing/class_editing.hpp"},
      {"ui/views/setup/setup.cpp", "ui/views/school/school_subview.hpp"},
      {"ui/views/setup/setup.cpp", "ui/views/subjects/subjects_subview.hpp"},
      {"ui/controllers/guide_controller.cpp", "ui/views/host/screen_host.hpp"},
      {"ui/controllers/guide_controller.cpp", "ui/views/guide/guide_strip.hpp"},
      {"ui/shell/app.cpp", "ui/views/setup/setup_screen.hpp"},
      {"ui/shell/app.cpp", "ui/views/dashboard/dashboard_screen.hpp"},
      {"ui/shell/app.cpp", "ui/controllers/file_actions.hpp"},
      // Beside the file, and up from it.
      {"core/solver/problem.cpp", "solver.hpp"},
      {"core/xlsx/x.cpp", "../base/text.hpp"},
      {"ui/widgets/badge.cpp", "../look/theme.hpp"},
      {"ui/views/export/export_logic.cpp", "../../../core/project/project.hpp"},
      // Neither beside the file nor in the project: a library's header.
      {"ui/tk/tk_host.cpp", "tkInt.h"},
      {"core/base/paths.cpp", "../../../outside.hpp"},
  };
  for (const auto& [file, header] : allowed) add_include(dir.path(), file, header);
  const auto result = check(dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST(CheckLayers, RefusesAnIncludeAgainstTheLayersNamingFileAndInclude) {
  struct Case {
    std::string file, header, row;
    std::string resolved = {};  // the project path, when the include is written otherwise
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
      // Down the GUI's layers only: no screen reaches the main window, the controllers or another
      // screen's folder; the kit, the shared dialogs and what every screen is know no screen.
      {"ui/views/export/export_screen.cpp", "ui/shell/app.hpp", "ui/views/export"},
      {"ui/views/school/school.hpp", "ui/controllers/file_actions.hpp", "ui/views/school"},
      {"ui/views/school/school.cpp", "ui/views/export/export.hpp", "ui/views/school"},
      {"ui/views/subjects/subjects.cpp", "ui/views/school/school.hpp", "ui/views/subjects"},
      {"ui/views/catalog/catalog_base.cpp", "ui/views/subjects/subjects.hpp", "ui/views/catalog"},
      {"ui/views/catalog/catalog_inspector.cpp", "ui/views/class_editing/class_editing.hpp", "ui/views/catalog"},
      {"ui/views/class_editing/class_editing.cpp", "ui/views/subjects/subjects.hpp", "ui/views/class_editing"},
      {"ui/views/host/screen.cpp", "ui/views/export/export.hpp", "ui/views/host"},
      {"ui/views/school/school.cpp", "ui/views/setup/setup.hpp", "ui/views/school"},
      // The School setup area knows its sub-views only through their adapters' factories.
      {"ui/views/setup/setup.cpp", "ui/views/school/school.hpp", "ui/views/setup"},
      {"ui/views/setup/setup.cpp", "ui/views/subjects/subjects.hpp", "ui/views/setup"},
      {"ui/views/setup/setup.cpp", "ui/views/catalog/catalog_base.hpp", "ui/views/setup"},
      {"ui/controllers/file_actions.cpp", "ui/shell/app.hpp", "ui/controllers"},
      // The window knows a tab's screen only through its adapter's factory: neither the screen's
      // views nor the seams that the tests and benchmarks reach them through.
      {"ui/shell/app.cpp", "ui/views/dashboard/dashboard.hpp", "ui/shell"},
      {"ui/shell/app.cpp", "ui/views/dashboard/dashboard_view_of.hpp", "ui/shell"},
      {"ui/shell/app.cpp", "ui/views/timetable/timetable_view_of.hpp", "ui/shell"},
      {"ui/shell/app.cpp", "ui/views/export/export.hpp", "ui/shell"},
      {"ui/shell/app.cpp", "ui/views/setup/setup.hpp", "ui/shell"},
      {"ui/shell/window_guide.cpp", "../views/dashboard/dashboard_view_of.hpp", "ui/shell",
       "ui/views/dashboard/dashboard_view_of.hpp"},
      {"ui/matrix/canvas_grid.cpp", "ui/views/host/screen_host.hpp", "ui/matrix"},
      {"ui/dialogs/paste_rows.cpp", "ui/views/catalog/catalog_base.hpp", "ui/dialogs"},
      {"ui/widgets/toast.cpp", "ui/dialogs/paste_rows.hpp", "ui/widgets"},
      // A row grants only what its folder uses: the grid editor opens no shared dialog, the
      // controllers reach no screen but the guide, a screen without a grid has no grid editor.
      {"ui/matrix/canvas_grid.cpp", "ui/dialogs/paste_rows.hpp", "ui/matrix"},
      {"ui/controllers/file_actions.cpp", "ui/views/export/export.hpp", "ui/controllers"},
      {"ui/controllers/file_actions.cpp", "ui/views/catalog/catalog_base.hpp", "ui/controllers"},
      {"ui/views/export/export.cpp", "ui/matrix/canvas_grid.hpp", "ui/views/export"},
      {"core/project/project.cpp", "core/catalog/class_plan.hpp", "core/project"},
      {"core/exporter/worker.cpp", "core/solver/solver.hpp", "core/exporter"},
      // The kit and the look know no domain beyond the school's records: the settings, the
      // catalog's edits and the timetable come from above.
      {"ui/widgets/tree_sort.cpp", "core/project/project.hpp", "ui/widgets"},
      {"ui/widgets/availability_grid_logic.cpp", "core/catalog/class_plan.hpp", "ui/widgets"},
      {"ui/look/theme.cpp", "core/school/models.hpp", "ui/look"},
      {"ui/views/school/school.cpp", "../../shell/app.hpp", "ui/views/school", "ui/shell/app.hpp"},
      // Written from the including file's folder, or through a folder of its own row.
      {"core/solver/solver.cpp", "../project/project.hpp", "core/solver", "core/project/project.hpp"},
      {"core/xlsx/sheet.cpp", "./../i18n/../i18n/i18n.hpp", "core/xlsx", "core/i18n/i18n.hpp"},
      {"platform/folders.cpp", "../core/base/text.hpp", "platform", "core/base/text.hpp"},
      {"ui/look/icons.cpp", "../widgets/toast.hpp", "ui/look", "ui/widgets/toast.hpp"},
      {"ui/widgets/availability_grid_logic.cpp", "../../core/catalog/class_plan.hpp", "ui/widgets",
       "core/catalog/class_plan.hpp"},
      {"core/solver/solver.cpp", "core/solver/../project/project.hpp", "core/solver", "core/project/project.hpp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " -> " + c.header);
    TempDir dir;
    write_tree(dir.path());
    add_include(dir.path(), c.file, c.header);
    const auto result = check(dir.path());
    EXPECT_NE(result.status, 0);
    const std::string named = c.resolved.empty() ? c.header : c.header + " (" + c.resolved + ")";
    EXPECT_NE(result.err.find(c.file + ": includes " + named + ", which " + c.row + " may not include"),
              std::string::npos)
        << result.err;
  }
}

// An include is judged by the file it reaches, however its path is written: one that climbs out of
// the tree and back in, or names it from the root of the file system, is the project file it lands
// on; one that lands outside the tree is a library's header, whatever its path looks like.
TEST(CheckLayers, JudgesAPathLeavingTheTreeByWhereItLands) {
  TempDir dir;
  const fs::path root = dir.path() / "tree";
  const std::string name = root.filename().string();
  struct Case {
    std::string include;
    bool refused;
  };
  const std::vector<Case> cases{
      {"\"../../../../" + name + "/ui/shell/app.hpp\"", true},
      {"\"../../../../" + name + "/ui/views/rules/../../shell/app.hpp\"", true},
      {"<../" + name + "/ui/shell/app.hpp>", true},
      {"<./ui/shell/app.hpp>", true},
      {"\"" + (root / "ui/shell/app.hpp").string() + "\"", true},
      {"\"../../../../elsewhere/ui/shell/app.hpp\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.include);
    fs::remove_all(root);
    write_tree(root);
    write_files(dir.path(), {{"elsewhere/ui/shell/app.hpp", "#pragma once\n"}});
    write_files(root, {{"ui/views/rules/rules.cpp", "#pragma once\n#include " + c.include + "\n"}});
    const auto result = check(root);
    if (c.refused) {
      EXPECT_NE(result.status, 0);
      EXPECT_NE(result.err.find("ui/views/rules/rules.cpp: includes "), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("(ui/shell/app.hpp), which ui/views/rules may not include"), std::string::npos)
          << result.err;
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
    }
  }
}

// A file of the project included under any name is read too, against the row of its own folder,
// and named once however often it is included.
TEST(CheckLayers, RefusesWhatAnIncludedFileIncludesAgainstItsOwnRow) {
  struct Case {
    std::string name;
    Files files;
    std::string problem;
  };
  const std::vector<Case> cases{
      {"beside the including file",
       {{"core/solver/solver.cpp", "#include \"tables.inc\"\n"},
        {"core/solver/tables.inc", "#include \"core/project/project.hpp\"\n"}},
       "core/solver/tables.inc: includes core/project/project.hpp, which core/solver may not include"},
      {"included from two files",
       {{"core/solver/solver.cpp", "#include \"core/solver/tables.inc\"\n"},
        {"core/solver/plan.hpp", "#include \"tables.inc\"\n"},
        {"core/solver/tables.inc", "#include \"core/project/project.hpp\"\n"}},
       "core/solver/tables.inc: includes core/project/project.hpp, which core/solver may not include"},
      {"through a chain of them",
       {{"core/solver/solver.cpp", "#include \"core/solver/detail/steps.ipp\"\n"},
        {"core/solver/detail/steps.ipp", "#include \"rows.def\"\n"},
        {"core/solver/detail/rows.def", "#include \"../../project/project.hpp\"\n"}},
       "core/solver/detail/rows.def: includes ../../project/project.hpp (core/project/project.hpp), which "
       "core/solver may not include"},
      {"under the row of its own folder, not its includer's",
       {{"core/project/project.cpp", "#include \"../solver/tables.inc\"\n"},
        {"core/solver/tables.inc", "#include \"core/project/project.hpp\"\n"}},
       "core/solver/tables.inc: includes core/project/project.hpp, which core/solver may not include"},
      {"in angle brackets, in a loop",
       {{"ui/look/icons.cpp", "#include <ui/look/icons.h>\n"},
        {"ui/look/icons.h", "#pragma once\n#include \"icons_data.h\"\n"},
        {"ui/look/icons_data.h", "#pragma once\n#include \"icons.h\"\n#include \"ui/widgets/toast.hpp\"\n"}},
       "ui/look/icons_data.h: includes ui/widgets/toast.hpp, which ui/look may not include"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_tree(dir.path());
    write_files(dir.path(), c.files);
    const auto result = check(dir.path());
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(occurrences(result.err, c.problem), 1u) << result.err;
  }
}

TEST(CheckLayers, RefusesAFolderWithoutARow) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"core/newdomain/thing.cpp", "core/newdomain"},
      {"ui/newscreen/thing.cpp", "ui/newscreen"},
      {"ui/tkx/thing.hpp", "ui/tkx"},
      {"ui/app.cpp", "ui"},
      // Every screen has a folder of its own: none sits at the screens' root.
      {"ui/views/thing.cpp", "ui/views"},
  };
  for (const auto& [file, folder] : cases) {
    SCOPED_TRACE(file);
    TempDir dir;
    write_tree(dir.path());
    add_include(dir.path(), file, "core/base/text.hpp");
    const auto result = check(dir.path());
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find(file + ": its folder " + folder + " has no row in the layer table"), std::string::npos)
        << result.err;
  }
}

}  // namespace check_layers_test
