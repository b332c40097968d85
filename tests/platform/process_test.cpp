#include "platform/process.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(Process, RunningOnlyForALiveProcessOfAValidId) {
  EXPECT_TRUE(platform::process_running(::getpid()));
  EXPECT_TRUE(platform::process_running(1)) << "a process the caller may not signal still runs";
  for (std::int64_t pid : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-2147483648LL},
                           std::int64_t{std::numeric_limits<pid_t>::max()} + 1, std::numeric_limits<std::int64_t>::max()})
    EXPECT_FALSE(platform::process_running(pid)) << pid;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(platform::process_running(child));
}

}  // namespace
