/*
 * Checks three things about processes: whether an id belongs to a running one, which targets may
 * be handed to the desktop's opener, and how that opener is started. Real children stand in for
 * the ended process and the opener, and the tests collect them with waitpid. The opener is a
 * script found through a replaced PATH, so no desktop program starts.
 */
#include "platform/process.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <system_error>

#include <gtest/gtest.h>

#include "tests/support/support.hpp"

namespace process_test {

TEST(Process, RunningOnlyForALiveProcessOfAValidId) {
  EXPECT_TRUE(platform::process_running(::getpid()));
  EXPECT_TRUE(platform::process_running(1)) << "a process the caller may not signal still runs";
  // For kill(), 0 and negative ids address groups of processes, and the largest pid_t plus one
  // would wrap to a negative number if it were narrowed before the range check.
  for (std::int64_t pid : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-2147483648LL},
                           std::int64_t{std::numeric_limits<pid_t>::max()} + 1, std::numeric_limits<std::int64_t>::max()})
    EXPECT_FALSE(platform::process_running(pid)) << pid;
  const pid_t child = ::fork();
  // _exit skips the exit handlers and buffered output the child inherited from the test program.
  if (child == 0) ::_exit(0);
  siginfo_t ended{};
  // WNOWAIT waits for the end but leaves the child uncollected, so its id still exists for the
  // next check. Without it that check would repeat the last one.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(platform::process_running(child)) << "ended, its status not yet collected by its parent";
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(platform::process_running(child));
}

TEST(Process, OpensAbsolutePathsAndWebAndMailLinksOnly) {
  struct Case { const char* target; bool ok; };
  const Case cases[] = {
      {"/home/user/export", true},         {"https://www.example.org/a?b=1&c=2", true},
      {"HTTP://example.org", true},        {"mailto:help@example.org", true},
      {"", false},                         {"-x", false},
      {"--help", false},                   {"file:///etc/passwd", false},
      {"relative/path", false},            {"javascript:alert(1)", false},
      {"ftp://example.org", false},        {"https:", false},
      {"mailto", false},                   {"smb://server/share", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::openable(c.target), c.ok) << c.target;
  // The length is given because the text holds a zero byte: read as a C string it would end at
  // /tmp/a, an acceptable absolute path.
  EXPECT_FALSE(platform::openable(std::string("/tmp/a\0b", 8)));
  try {
    platform::open_with_default_program("file:///etc/passwd");
    ADD_FAILURE() << "a file link is refused";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EINVAL);
  }
}

// A fake opener first on PATH writes its arguments, one per line, into a log.
TEST(Process, TheOpenerGetsTheTargetAsOneArgumentWithoutAShell) {
  test_support::TempDir dir;
  const auto bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  const auto log = dir.path() / "opened.log";
  test_support::write_file(bin / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.string() + "'; done\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  test_support::ScopedEnv path{"PATH", bin.string()};

  // A shell would run the touch and split the line at & and ; so a missing file and an unbroken
  // log line show that none took part.
  const std::string url = "https://example.org/?a=1&b=$(touch " + (dir.path() / "pwned").string() + ")`id`;x";
  const std::int64_t pid = platform::open_with_default_program(url);
  int status = -1;
  // Waiting first means the script has finished writing before the log is read.
  ASSERT_EQ(::waitpid(static_cast<pid_t>(pid), &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(test_support::read_file(log), url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));

  // Destroyed before `path`, so PATH goes back to the fake folder and then to its first value.
  test_support::ScopedEnv nowhere{"PATH", (dir.path() / "empty").string()};
  try {
    platform::open_with_default_program("https://example.org");
    ADD_FAILURE() << "no opener to start";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
  }
}

}  // namespace process_test
