// Every writer of the user's files turns a failed write into one keyed error naming the user's file
// or its folder, never the hidden temporary file it wrote through.
#include "core/base/write_errors.hpp"

#include <cerrno>
#include <functional>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/base/atomic_file.hpp"
#include "core/base/logging.hpp"
#include "core/catalog/base_file.hpp"
#include "core/exporter/packages.hpp"
#include "core/exporter/print_job.hpp"
#include "core/i18n/i18n.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace write_errors_test {

namespace fs = std::filesystem;
namespace pk = core::exporter::packages;
using core::atomic_file_testing::Step;

// What one failed write reported. Where no keyed error arrived, key holds a bracketed phrase such
// as "(no error)", which equals none of the expected keys, so the mismatch shows what happened
// instead.
struct Outcome {
  std::string key;
  core::Params params;
  std::string text;  // the exception's own text, where there is one
};

// Runs `write` with every AtomicFile failing `step` with `error`, and returns the error it gave.
Outcome fail_with(int error, Step step, const std::function<void()>& write) {
  // Returning 0 lets the other steps go ahead. The hook captures error and step by reference, so
  // it must not outlive this call.
  core::atomic_file_testing::set_fault([&](Step s) { return s == step ? error : 0; });
  // Clears the hook on every way out, including the returns inside the handlers. Left in place, it
  // would fail the writes of later tests through references that no longer exist.
  struct Unhook {
    ~Unhook() { core::atomic_file_testing::set_fault({}); }
  } unhook;
  try {
    write();
  } catch (const core::UserError& e) {
    return {e.message_key, e.params, e.what()};
  } catch (const std::exception& e) {
    return {"(not keyed)", {}, e.what()};
  }
  return {"(no error)", {}, {}};
}

std::set<std::string> hidden_files(const fs::path& dir) {
  std::set<std::string> out;
  if (!fs::exists(dir)) return out;
  // Looks only at the folder's own entries, not below them, and takes a leading dot as the mark of
  // a hidden file. A folder that doesn't exist counts as having none.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().front() == '.') out.insert(e.path().filename().string());
  return out;
}

class WriteErrors : public ::testing::Test {
 protected:
  void SetUp() override { core::logging::set_stderr_enabled(false); }
  void TearDown() override { core::logging::set_stderr_enabled(true); }
  // Must stay declared before data_dir, whose initializer builds its path from tmp. Members are
  // destroyed in reverse, so the environment override ends before the folder object does.
  test_support::TempDir tmp;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (tmp.path() / "data").string()};
};

// Runs four writers against six error codes, 24 failures in all, and puts each outcome through the
// same checks. Each writer's run hides how its error comes out, by exception or by event.
TEST_F(WriteErrors, EveryWriterNamesTheUsersFileOrFolder) {
  const fs::path folder = tmp / "out";
  fs::create_directories(folder);
  const fs::path book = project_fixture::write_school(folder / "school.pelantro.xlsx");
  const fs::path print_folder = core::exporter::print_job::folder();

  struct Writer {
    const char* name;
    Step step;
    // Empty for the print job, which turns off the file name comparison below; its folder is still
    // compared.
    std::string file;    // the user's file, as the error names it
    fs::path in;         // its folder
    std::function<Outcome(int error)> run;
  };
  const Writer writers[] = {
      {"save", Step::Write, "school.pelantro.xlsx", folder,
       [&](int error) {
         return fail_with(error, Step::Write, [&] {
           const auto read = core::excel_io::load_workbook(book);
           core::excel_io::save_workbook(read, std::nullopt, {.make_backup = false});
         });
       }},
      {"export", Step::Write, "grade_A.pdf", folder,
       [&](int error) {
         // The export reports a failed file through an event, so the outcome is taken from the
         // callback and fail_with's own result is dropped. If no FILE_ERROR event comes, "(no
         // event)" stays and the key comparison fails.
         Outcome out{"(no event)", {}, {}};
         fail_with(error, Step::Write, [&] {
           pk::run({{.path = folder / "grade_A.pdf", .format = "pdf", .package = "grade"}}, {.folder = folder},
                   [&](pk::ExportEvent e) {
                     if (e.kind == pk::FILE_ERROR) out = {e.key, e.params, {}};
                   });
         });
         return out;
       }},
      {"print", Step::Write, "", print_folder,
       [&](int error) {
         return fail_with(error, Step::Write,
                          [&] { core::exporter::print_job::write({}, {.folder = folder}, "school"); });
       }},
      {"base lists", Step::Sync, "Lists.pelantro-base.xlsx", folder,
       [&](int error) {
         // Fails at Sync rather than Write, so the table also covers an error raised at another
         // step.
         return fail_with(error, Step::Sync,
                          [&] { core::base_file::write(folder / "Lists.pelantro-base.xlsx", "en", {}); });
       }},
  };
  // The key each error gives; the save keeps its own keys for a full disk. A refusal is the
  // folder's for every writer, the export's too (no file there refuses on its own).
  const struct {
    int error;
    const char* key;
    // Null where the save shares the common key. ENOSPC gives the save "error.disk_full" and the
    // other three "error.write.disk_full", while EIO gives all four "error.write.io".
    const char* save_key;
  } errors[] = {{ENOSPC, "error.write.disk_full", "error.disk_full"},
                {EDQUOT, "error.write.quota", "error.quota_exceeded"},
                {EROFS, "error.write.read_only", nullptr},
                {EIO, "error.write.io", nullptr},
                {EFBIG, "error.write.too_large", nullptr},
                {EACCES, "error.write.denied", nullptr}};

  const std::string before = test_support::read_file(book);
  for (const auto& w : writers) {
    for (const auto& e : errors) {
      SCOPED_TRACE(std::string(w.name) + ": " + std::strerror(e.error));
      const Outcome got = w.run(e.error);
      const char* expected = std::string(w.name) == "save" && e.save_key ? e.save_key : e.key;
      EXPECT_EQ(got.key, expected);
      // A key in square brackets, such as "[error.write.io]", is taken as the sign that a
      // catalogue has no text for it, so both languages must word each error.
      EXPECT_NE(core::i18n::catalog_translate("en", got.key), "[" + got.key + "]");
      EXPECT_NE(core::i18n::catalog_translate("es", got.key), "[" + got.key + "]");
      // Without this, an error carrying no parameters would skip the loop below and pass
      // unchecked.
      ASSERT_FALSE(got.params.empty());
      for (const auto& [name, value] : got.params) {
        const std::string text = value.as_text();
        EXPECT_EQ(text.find(".tmp"), std::string::npos) << name << " names a temporary file: " << text;
        if (name == "folder") {
          EXPECT_EQ(fs::path(text), w.in.lexically_normal()) << text;
        }
        if (name == "file" && !w.file.empty()) {
          EXPECT_EQ(text, w.file);
        }
      }
      EXPECT_EQ(got.text.find(".tmp"), std::string::npos) << got.text;
      // Checked after each failure, so that a leftover is reported under the writer and error that
      // caused it.
      EXPECT_EQ(hidden_files(w.in), std::set<std::string>{}) << "a temporary file was left";
    }
  }
  // The six failed saves must leave the existing workbook byte for byte as it was, and the export
  // and the base lists, which had no earlier file, must leave none under the final name.
  EXPECT_EQ(test_support::read_file(book), before);
  EXPECT_FALSE(fs::exists(folder / "grade_A.pdf"));
  EXPECT_FALSE(fs::exists(folder / "Lists.pelantro-base.xlsx"));
}

}  // namespace write_errors_test

namespace write_errors_test {

// An empty path stands for the current folder, and "a/./b/.." is reduced to "a" below it, though
// nothing here creates such a folder. The root keeps its slash, since without it nothing would be
// left.
TEST(ShownFolder, IsAbsoluteNormalAndEndsWithoutASeparator) {
  const fs::path cwd = fs::current_path();
  const struct {
    fs::path in;
    fs::path out;
  } cases[] = {
      {"", cwd},
      {".", cwd},
      {"./", cwd},
      {"a/./b/..", cwd / "a"},
      {"/srv/school/", "/srv/school"},
      {"/srv/school/.", "/srv/school"},
      {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(core::write_errors::shown_folder(c.in).string(), c.out.string()) << c.in;
}

// A bare file name has an empty parent path, so the folder in the error has to come from the
// current directory.
TEST_F(WriteErrors, AWorkbookGivenByARelativeNameNamesItsFolderWithoutATrailingSeparator) {
  const fs::path folder = tmp / "out";
  project_fixture::write_school(folder / "school.pelantro.xlsx");
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  // Returns to the earlier directory even if something below throws. It runs before the fixture
  // removes tmp, so the process isn't left standing in a deleted folder.
  struct Back {
    fs::path to;
    ~Back() { fs::current_path(to); }
  } back{before};
  const auto read = core::excel_io::load_workbook("school.pelantro.xlsx");
  const Outcome got = fail_with(EIO, Step::Write, [&] {
    core::excel_io::save_workbook(read, std::nullopt, {.make_backup = false});
  });
  EXPECT_EQ(got.key, "error.write.io");
  // The expected folder is read back from the system instead of reusing the variable folder,
  // because the two spellings can differ when the temporary path goes through a symbolic link.
  EXPECT_EQ(got.params, (core::Params{{"file", "school.pelantro.xlsx"}, {"folder", fs::current_path().string()}}));
}

}  // namespace write_errors_test
