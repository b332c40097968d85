/*
 * Checks that a file's fingerprint follows its bytes and not its time or identity on disk. Each
 * case reads a fresh file, changes it in one way and asks whether the path still holds what was
 * read. A second test covers paths that cannot be read as a regular file within the limit.
 */
#include "core/base/file_fingerprint.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <system_error>

#include <gtest/gtest.h>

#include "core/base/digest.hpp"
#include "tests/support/support.hpp"

namespace file_fingerprint_test {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Sets access and modification time alike, with the full nanoseconds that stat reports, so a
// restored time matches exactly.
void set_mtime(const fs::path& path, const timespec& when) {
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileFingerprint, TellsAChangedFileFromOneThatOnlyLooksChanged) {
  const std::string bytes = "the workbook's bytes, as read";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    bool holds;
  };
  const Case cases[] = {
      {"untouched", [](const fs::path&) {}, true},
      {"a new time on the same bytes",
       [](const fs::path& p) { fs::last_write_time(p, fs::last_write_time(p) + std::chrono::hours(1)); }, true},
      {"the same bytes put back by a rename",
       [&](const fs::path& p) {
         // The side file lies in the same folder, so the rename stays within one file system. It
         // brings a new inode with equal bytes, and the fingerprint must still hold.
         write_file(p.parent_path() / "side", bytes);
         fs::rename(p.parent_path() / "side", p);
       },
       true},
      {"one byte changed in place, the old time put back",
       [&](const fs::path& p) {
         // The time has to be taken before the write, which would replace it.
         struct stat st {};
         ASSERT_EQ(::stat(p.c_str(), &st), 0);
         std::string other = bytes;
         other[3] = 'X';
         // Opened without O_TRUNC and overwritten from offset 0, the file keeps its inode and
         // length. With the time put back, a check of size, inode and modification time alone
         // would accept it.
         const int fd = ::open(p.c_str(), O_WRONLY);
         ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
         ::close(fd);
         set_mtime(p, st.st_mtim);
       },
       false},
      {"another file of the same size and time renamed over it",
       [&](const fs::path& p) {
         struct stat st {};
         ASSERT_EQ(::stat(p.c_str(), &st), 0);
         std::string other = bytes;
         other.back() = '!';
         write_file(p.parent_path() / "side", other);
         // A rename keeps the modification time of the file it moves, so setting it on the side
         // file is enough.
         set_mtime(p.parent_path() / "side", st.st_mtim);
         fs::rename(p.parent_path() / "side", p);
       },
       false},
      {"longer", [&](const fs::path& p) { write_file(p, bytes + "."); }, false},
      {"deleted", [](const fs::path& p) { fs::remove(p); }, false},
      {"a folder now", [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       }, false},
      {"a named pipe now", [](const fs::path& p) {
         fs::remove(p);
         ::mkfifo(p.c_str(), 0600);
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir tmp;
    const fs::path file = tmp / "book.xlsx";
    write_file(file, bytes);
    const core::FileRead read = core::read_regular_file(file, 1 << 20);
    EXPECT_EQ(read.bytes, bytes);
    EXPECT_EQ(read.fingerprint.size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(read.fingerprint.sha256, core::digest::sha256_hex(bytes));
    // The unchanged file must give an equal fingerprint first; otherwise the cases expecting false
    // would prove nothing.
    EXPECT_EQ(core::current_fingerprint(file), read.fingerprint);
    c.change(file);
    EXPECT_EQ(core::file_holds(file, read.fingerprint), c.holds);
  }
}

TEST(FileFingerprint, RefusesWhatIsNoRegularFileWithoutWaitingAndAFileOverTheLimit) {
  test_support::TempDir tmp;
  // A named pipe without a writer: opening it for reading the usual way would wait forever.
  const fs::path fifo = tmp / "f.xlsx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Each path comes with its own byte limit: big.xlsx holds the four bytes of "four" against a
  // limit of 3, while the others fail for what they are, not for their size.
  const struct {
    fs::path path;
    std::errc error;
    std::uint64_t limit;
  } cases[] = {{fifo, std::errc::invalid_argument, 1 << 20},
               {tmp.path(), std::errc::invalid_argument, 1 << 20},
               {"/dev/zero", std::errc::invalid_argument, 1 << 20},
               {tmp / "missing.xlsx", std::errc::no_such_file_or_directory, 1 << 20},
               {tmp / "big.xlsx", std::errc::file_too_large, 3}};
  write_file(tmp / "big.xlsx", "four");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      core::read_regular_file(c.path, c.limit);
      ADD_FAILURE() << "read";
    } catch (const fs::filesystem_error& e) {
      // Two error_code values are equal when number and category both match, so the error must
      // carry the generic category that make_error_code uses.
      EXPECT_EQ(e.code(), std::make_error_code(c.error));
    }
  }
  // Where read_regular_file throws for a pipe, current_fingerprint gives an empty result.
  EXPECT_FALSE(core::current_fingerprint(fifo));
}

}  // namespace file_fingerprint_test
