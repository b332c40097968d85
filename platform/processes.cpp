#include "platform/processes.hpp"

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <limits>

namespace platform {

bool process_running(std::int64_t pid) {
  // Zero and negative ids would address process groups.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace platform
