#include "platform/folders.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

extern char** environ;

namespace platform {

namespace {
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v && *v) return std::string(v);
  return std::nullopt;
}
// The first line the desktop's folder lookup prints for `kind`; none when it cannot run or fails.
std::optional<std::string> xdg_user_dir(const char* kind) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "xdg-user-dir";
  std::string kind_arg(kind);
  char* argv[] = {program, kind_arg.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  if (spawned == 0) {
    char buffer[512];
    for (;;) {
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n > 0) {
        if (out.size() < 64 * 1024) out.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  ::close(fds[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  out = out.substr(0, out.find('\n'));
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::filesystem::path documents_dir() {
  const std::filesystem::path home = home_dir();
  if (auto answer = xdg_user_dir("DOCUMENTS")) {
    const std::filesystem::path folder(*answer);
    if (folder.is_absolute() && folder.lexically_normal() != home.lexically_normal() &&
        folder.lexically_normal() != (home / "").lexically_normal())
      return folder;
  }
  return home / "Documents";
}

std::filesystem::path home_dir() {
  if (auto h = env("HOME")) return *h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return std::filesystem::current_path();
}

std::filesystem::path app_data_dir() {
  if (auto v = env("APPDATA")) return *v;
  if (auto v = env("XDG_DATA_HOME")) return *v;
  return home_dir() / ".local" / "share";
}

}  // namespace platform
