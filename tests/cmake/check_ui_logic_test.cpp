// The build's check of the screen logic (cmake/CheckUiLogic.cmake) on small trees of its own: what a
// file of the display-free library may include, however the include is written, and the file and
// include it names when one needs a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/support.hpp"

namespace check_ui_logic_test {

namespace fs = std::filesystem;
using test_support::Files;
using test_support::TempDir;
using test_support::write_files;

// The files of the library in the small tree: a screen's logic beside its Tk view, and a module of
// the look listed by name.
const std::vector<std::string> LOGIC_FILES{"ui/views/school/school_logic.cpp",
                                           "ui/views/school/school_logic.hpp",
                                           "ui/views/export/export_logic.hpp", "ui/look/palette.hpp"};

// A tree with the library's files and the neighbours they may or may not include, each including
// nothing.
void write_tree(const fs::path& root) {
  for (const auto& rel : LOGIC_FILES) write_files(root, {{rel, "#pragma once\n"}});
  for (const char* rel : {"ui/tk/interp.hpp", "ui/tk/tk.hpp", "ui/views/school/school.hpp",
                          "ui/views/school/school.cpp", "ui/widgets/tooltip.hpp", "ui/look/theme.hpp",
                          "core/base/text.hpp", "core/project/project.hpp", "platform/screen.hpp"}) {
    write_files(root, {{rel, "#pragma once\n"}});
  }
}

test_support::RunResult check(const fs::path& root) {
  std::string list;
  for (const auto& rel : LOGIC_FILES) list += (list.empty() ? "" : ";") + (root / rel).string();
  test_support::write_file(root / "logic_files.txt", list);
  return test_support::run({PELANTRO_CMAKE, "-DSOURCE_DIR=" + root.string(),
                            "-DFILE_LIST=" + (root / "logic_files.txt").string(), "-P",
                            std::string(PELANTRO_SOURCE_DIR) + "/cmake/CheckUiLogic.cmake"});
}

const std::string LOGIC_CPP = "ui/views/school/school_logic.cpp";

// Adds an include line to a file, made if missing.
void add_include(const fs::path& root, const std::string& file, const std::string& include) {
  const std::string text = fs::exists(root / file) ? test_support::read_file(root / file) : "";
  write_files(root, {{file, text + "#include <vector>\n#include " + include + "\n"}});
}

TEST(CheckUiLogic, AllowsWhatNeedsNoDisplay) {
  TempDir dir;
  write_tree(dir.path());
  const std::vector<std::pair<std::string, std::string>> allowed{
      // Screen logic, from the root, beside the file and up from it.
      {LOGIC_CPP, "\"ui/views/school/school_logic.hpp\""},
      {LOGIC_CPP, "\"school_logic.hpp\""},
      {LOGIC_CPP, "\"../export/export_logic.hpp\""},
      {LOGIC_CPP, "<ui/look/palette.hpp>"},
      {"ui/views/export/export_logic.hpp", "\"../../look/palette.hpp\""},
      // The core and the platform's headers, and a library's header.
      {LOGIC_CPP, "\"core/project/project.hpp\""},
      {LOGIC_CPP, "\"../../../core/base/text.hpp\""},
      {LOGIC_CPP, "\"platform/screen.hpp\""},
      {LOGIC_CPP, "<fmt/format.h>"},
      // Named like a neighbour but neither beside the file nor at the root: a library's header.
      {"ui/look/palette.hpp", "\"interp.hpp\""},
      // A part of the file under another extension that includes nothing with a display.
      {"ui/views/export/export_logic.hpp", "\"export_rows.inc\""},
      {"ui/views/export/export_rows.inc", "\"core/base/text.hpp\""},
  };
  for (const auto& [file, include] : allowed) add_include(dir.path(), file, include);
  const auto result = check(dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST(CheckUiLogic, RefusesAnIncludeThatNeedsADisplayNamingFileAndInclude) {
  struct Case {
    std::string file, include, problem;
  };
  const std::vector<Case> cases{
      // The Tk binding, from the root or up from the file.
      {LOGIC_CPP, "\"ui/tk/interp.hpp\"", "includes ui/tk/interp.hpp"},
      {LOGIC_CPP, "<ui/tk/tk.hpp>", "includes ui/tk/tk.hpp"},
      {LOGIC_CPP, "\"../../tk/interp.hpp\"", "includes ../../tk/interp.hpp (ui/tk/interp.hpp)"},
      {"ui/look/palette.hpp", "\"../tk/tk.hpp\"", "includes ../tk/tk.hpp (ui/tk/tk.hpp)"},
      // Tcl, Tk and X11 themselves.
      {LOGIC_CPP, "<tcl.h>", "includes tcl.h"},
      {LOGIC_CPP, "<tkInt.h>", "includes tkInt.h"},
      {LOGIC_CPP, "<X11/Xlib.h>", "includes X11/Xlib.h"},
      // A file of ui/ that is not screen logic, from the root, beside the file or up from it.
      {LOGIC_CPP, "\"ui/views/school/school.hpp\"",
       "includes ui/views/school/school.hpp, which is not screen logic"},
      {LOGIC_CPP, "\"school.hpp\"", "includes school.hpp (ui/views/school/school.hpp), which is not screen logic"},
      {LOGIC_CPP, "\"./school.cpp\"", "includes ./school.cpp (ui/views/school/school.cpp), which is not screen logic"},
      {LOGIC_CPP, "\"../../widgets/tooltip.hpp\"",
       "includes ../../widgets/tooltip.hpp (ui/widgets/tooltip.hpp), which is not screen logic"},
      {"ui/views/export/export_logic.hpp", "\"../school/school.hpp\"",
       "includes ../school/school.hpp (ui/views/school/school.hpp), which is not screen logic"},
      {"ui/look/palette.hpp", "<ui/look/theme.hpp>", "includes ui/look/theme.hpp, which is not screen logic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " -> " + c.include);
    TempDir dir;
    write_tree(dir.path());
    add_include(dir.path(), c.file, c.include);
    const auto result = check(dir.path());
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find(c.file + ": " + c.problem), std::string::npos) << result.err;
  }
}

// A path that climbs out of the tree and back in reaches the same file: the check judges where it
// lands.
TEST(CheckUiLogic, JudgesAPathLeavingTheTreeByWhereItLands) {
  TempDir dir;
  const fs::path root = dir.path() / "tree";
  write_tree(root);
  const std::string name = root.filename().string();
  const std::vector<std::string> includes{"\"../../../../" + name + "/ui/tk/interp.hpp\"",
                                         "\"" + (root / "ui/tk/interp.hpp").string() + "\""};
  for (const auto& include : includes) {
    SCOPED_TRACE(include);
    write_files(root, {{LOGIC_CPP, "#pragma once\n"}});
    add_include(root, LOGIC_CPP, include);
    const auto result = check(root);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find(LOGIC_CPP + ": includes "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("(ui/tk/interp.hpp)"), std::string::npos) << result.err;
  }
}

// A file of the project that the library includes is read too, whatever its extension, and what it
// includes is refused as if the library included it.
TEST(CheckUiLogic, RefusesWhatAnIncludedFileIncludes) {
  struct Case {
    std::string name;
    Files files;
    std::string problem;
  };
  const std::vector<Case> cases{
      {"a part beside the file",
       {{LOGIC_CPP, "#include \"school_rows.inc\"\n"},
        {"ui/views/school/school_rows.inc", "#include \"school.hpp\"\n"}},
       "ui/views/school/school_rows.inc: includes school.hpp (ui/views/school/school.hpp), which is not screen "
       "logic"},
      {"through a chain of parts",
       {{LOGIC_CPP, "#include \"detail/steps.ipp\"\n"},
        {"ui/views/school/detail/steps.ipp", "#include \"rows.def\"\n"},
        {"ui/views/school/detail/rows.def", "#include \"../../../tk/interp.hpp\"\n"}},
       "ui/views/school/detail/rows.def: includes ../../../tk/interp.hpp (ui/tk/interp.hpp)"},
      {"a platform header that brings X11 in",
       {{LOGIC_CPP, "#include \"platform/screen.hpp\"\n"}, {"platform/screen.hpp", "#include <X11/Xlib.h>\n"}},
       "platform/screen.hpp: includes X11/Xlib.h"},
      {"a core header, included up from the file, that includes Tk",
       {{"ui/look/palette.hpp", "#include \"../../core/base/text.hpp\"\n"},
        {"core/base/text.hpp", "#include <tk.h>\n"}},
       "core/base/text.hpp: includes tk.h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_tree(dir.path());
    write_files(dir.path(), c.files);
    const auto result = check(dir.path());
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find(c.problem), std::string::npos) << result.err;
  }
}

}  // namespace check_ui_logic_test
