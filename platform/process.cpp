#include "platform/process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <limits>
#include <string>
#include <system_error>

extern char** environ;

namespace platform {

bool process_running(std::int64_t pid) {
  // kill() with 0 or a negative id would address process groups, never one process.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::int64_t open_with_default_program(const std::filesystem::path& path) {
  // An absolute path never starts with "-", so the opener cannot read it as an option.
  if (!path.is_absolute()) throw std::system_error(EINVAL, std::generic_category(), "not an absolute path");
  std::string program = "xdg-open";
  std::string target = path.string();
  char* argv[] = {program.data(), target.data(), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "cannot start xdg-open");
  return pid;
}

bool reap_child(std::int64_t pid) { return reap_child_status(pid).has_value(); }

std::optional<int> reap_child_status(std::int64_t pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return 0;
  int status = 0;
  const pid_t r = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
  if (r == 0) return std::nullopt;
  if (r < 0) return 0;  // not our child (or already collected): nothing left to report
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

}  // namespace platform
