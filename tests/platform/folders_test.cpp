/*
 * Checks the documents and pictures lookups against a temporary home whose environment and
 * user-dirs.dirs file change from step to step. HOME and XDG_CONFIG_HOME point into that home, and
 * as locals are destroyed in reverse order, both are restored before the folder is deleted. The
 * lookups repeat within one process, so an answer remembered from an earlier call would fail.
 */
#include "platform/folders.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/support.hpp"

namespace folders_test {

namespace fs = std::filesystem;
using test_support::ScopedEnv;
using test_support::TempDir;

TEST(Folders, DocumentsFollowTheDesktopsNameAndFallBackToTheHomeFolder) {
  TempDir home;
  ScopedEnv h("HOME", home.path().string());
  ScopedEnv config("XDG_CONFIG_HOME", (home.path() / ".config").string());
  // Nothing configured: the desktop's answer is the home folder, which counts as none.
  EXPECT_EQ(platform::documents_dir(), home.path() / "Documents");
  EXPECT_FALSE(fs::exists(home.path() / "Documents")) << "the folder is never created";
  {
    // Asked again with the folder named in the environment: the answer follows it.
    ScopedEnv named("XDG_DOCUMENTS_DIR", (home.path() / "Escritorio").string());
    EXPECT_EQ(platform::documents_dir(), home.path() / "Escritorio");
  }
  EXPECT_EQ(platform::documents_dir(), home.path() / "Documents");

  fs::create_directories(home.path() / ".config");
  // The file holds the text $HOME unexpanded, so the lookup has to put the home folder in its
  // place.
  test_support::write_file(home.path() / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papeles\"\n");
  EXPECT_EQ(platform::documents_dir(), home.path() / "Papeles");

  // With the trailing slash this still names the home folder itself, so the fallback applies
  // again.
  test_support::write_file(home.path() / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
  EXPECT_EQ(platform::documents_dir(), home.path() / "Documents");
}

TEST(Folders, PicturesFollowTheDesktopsNameApartFromTheDocuments) {
  TempDir home;
  ScopedEnv h("HOME", home.path().string());
  ScopedEnv config("XDG_CONFIG_HOME", (home.path() / ".config").string());
  EXPECT_EQ(platform::pictures_dir(), home.path() / "Pictures");
  fs::create_directories(home.path() / ".config");
  // Documents stands first, so a lookup that took the first entry would return Papeles for the
  // pictures.
  test_support::write_file(home.path() / ".config" / "user-dirs.dirs",
                           "XDG_DOCUMENTS_DIR=\"$HOME/Papeles\"\nXDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
  EXPECT_EQ(platform::pictures_dir(), home.path() / "Fotos");
  EXPECT_EQ(platform::documents_dir(), home.path() / "Papeles");
}

}  // namespace folders_test
