#include "platform/process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>

extern char** environ;

namespace platform {

namespace {

// Whether the process has ended and only its exit status is left for its parent to collect (a
// zombie): kill() still reaches such a process. Its state is the first field after the command's
// closing parenthesis in /proc/<pid>/stat; a process whose file cannot be read is not taken for ended.
bool ended_uncollected(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  const char state = line[close + 2];
  return state == 'Z' || state == 'X';
}

}  // namespace

bool process_running(std::int64_t pid) {
  // kill() with 0 or a negative id would address process groups, never one process.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  return !ended_uncollected(static_cast<pid_t>(pid));
}

bool openable(std::string_view target) {
  if (target.empty() || target.find('\0') != std::string_view::npos || target.front() == '-') return false;
  if (target.front() == '/') return true;
  const auto starts = [target](std::string_view scheme) {
    if (target.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(target[i])) != scheme[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://") || starts("mailto:");
}

std::int64_t open_with_default_program(const std::string& target) {
  // Neither a path (absolute) nor an accepted link begins with "-", so the opener never reads the
  // target as an option.
  if (!openable(target)) throw std::system_error(EINVAL, std::generic_category(), "not an absolute path or web link");
  std::string program = "xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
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
