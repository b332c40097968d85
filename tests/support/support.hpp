#pragma once
// Helpers shared by the tests: temporary folders, environment overrides, running programs.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The program's resource folder as the tests see it for the life of the object: a temporary folder
// of its own holding copies of the resource folders `copied` (such as "assets/tavi") and links to
// every other resource, where core::app_paths::resource_path looks. A test changes the copies,
// never the build's own files.
class ResourceCopy {
 public:
  explicit ResourceCopy(const std::vector<std::string>& copied);
  ~ResourceCopy();
  ResourceCopy(const ResourceCopy&) = delete;
  ResourceCopy& operator=(const ResourceCopy&) = delete;
  // A path inside the copy, as resource_path gives it.
  std::filesystem::path operator/(const std::string& relative) const { return dir_.path() / relative; }

 private:
  TempDir dir_;
};

// Sets (or, with nullopt, unsets) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs a program with an argument vector (no shell), optionally feeding `input` on its standard input.
RunResult run(const std::vector<std::string>& argv, const std::string& input = {});

// Runs the developer tool with the given arguments.
RunResult run_dev(const std::vector<std::string>& args);

// Runs Debian's python3 (never a pyenv one) on a script text with arguments.
RunResult run_python(const std::string& script, const std::vector<std::string>& args = {});

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Files to write into a tree: each path, relative to the tree's root, with its text.
using Files = std::vector<std::pair<std::string, std::string>>;
// Writes each file under `root`, making the folders it needs.
void write_files(const std::filesystem::path& root, const Files& files);

// Puts a desktop opener (`xdg-open`) into the folder `bin` (made if missing) that runs the shell
// text `body`; with no body, removes it. A test puts `bin` first on the PATH.
void fake_opener(const std::filesystem::path& bin, const char* body);

// Whether the GUI tests can run: a display is set. Outside CI a test without one is skipped.
bool have_display();

}  // namespace test_support

// Skips the current test (with a message) when there is no display, except in CI, where it fails.
#define PELANTRO_REQUIRE_DISPLAY()                                                     \
  do {                                                                                 \
    if (!::test_support::have_display()) {                                             \
      if (std::getenv("PELANTRO_CI") && *std::getenv("PELANTRO_CI"))                   \
        FAIL() << "no display in CI: GUI tests must run under xvfb-run";               \
      GTEST_SKIP() << "no display (set DISPLAY or run under xvfb-run)";                \
    }                                                                                  \
  } while (0)
