#include "platform/process.hpp"

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <limits>

namespace platform {

bool process_running(std::int64_t pid) {
  // kill() with 0 or a negative id would address process groups, never one process.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace platform
