#include "platform/folders.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>
#include <csignal>

extern char** environ;

namespace platform {

namespace {
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v && *v) return std::string(v);
  return std::nullopt;
}

// The first line that a program prints, read for at most two seconds; none when it cannot be
// started, fails or says nothing. The program runs from an argument vector, never a shell.
std::optional<std::string> first_line_of(const std::vector<std::string>& argv) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  bool timed_out = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      timed_out = n == 0;
      break;
    }
    char buffer[4096];
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
    if (out.size() > 65536) break;
  }
  ::close(fds[0]);
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  const auto end = out.find('\n');
  if (end != std::string::npos) out.resize(end);
  if (out.empty()) return std::nullopt;
  return out;
}
}  // namespace

std::filesystem::path home_dir() {
  if (auto h = env("HOME")) return *h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return std::filesystem::current_path();
}

namespace {
// The desktop's answer for a kind of folder. The helper's answer follows only from its environment
// and the user's folder settings file; while none of them changed, the answer given last is given
// again without starting the helper anew (a child process each time).
std::optional<std::string> desktop_answer(const char* kind, const std::filesystem::path& home) {
  namespace fs = std::filesystem;
  std::string key(kind);
  for (const std::string& var : {std::string("PATH"), std::string("XDG_CONFIG_HOME"), "XDG_" + key + "_DIR"})
    key += '\0' + env(var.c_str()).value_or(std::string());
  key += '\0' + home.string() + '\0';
  const fs::path settings = fs::path(env("XDG_CONFIG_HOME").value_or((home / ".config").string())) / "user-dirs.dirs";
  if (std::ifstream in(settings, std::ios::binary); in) {
    key += "file";
    key += '\0';
    key.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  struct Asked {
    std::string kind, key;
    std::optional<std::string> answer;
  };
  static std::mutex guard;
  static std::vector<Asked> asked;  // the last answer for each kind
  {
    const std::lock_guard<std::mutex> lock(guard);
    for (const Asked& a : asked)
      if (a.kind == kind && a.key == key) return a.answer;
  }
  std::optional<std::string> answer = first_line_of({"xdg-user-dir", kind});
  const std::lock_guard<std::mutex> lock(guard);
  std::erase_if(asked, [kind](const Asked& a) { return a.kind == kind; });
  asked.push_back({kind, std::move(key), answer});
  return answer;
}

// The desktop's folder of a kind (`xdg-user-dir DOCUMENTS`, `PICTURES`), unless the answer is empty,
// relative or the home folder itself (its answer when none is configured), else `fallback` in the
// home folder.
std::filesystem::path desktop_folder(const char* kind, const char* fallback) {
  namespace fs = std::filesystem;
  const fs::path home = home_dir();
  if (const auto answer = desktop_answer(kind, home)) {
    const fs::path dir(*answer);
    std::error_code ec;
    const auto plain = [](fs::path p) {
      p = p.lexically_normal();
      if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
      return p;
    };
    const bool is_home = plain(dir) == plain(home) ||
                         (fs::exists(dir, ec) && fs::equivalent(dir, home, ec));
    if (dir.is_absolute() && !is_home) return dir;
  }
  return home / fallback;
}
}  // namespace

std::filesystem::path documents_dir() { return desktop_folder("DOCUMENTS", "Documents"); }

std::filesystem::path pictures_dir() { return desktop_folder("PICTURES", "Pictures"); }

std::filesystem::path app_data_dir() {
  if (auto v = env("APPDATA")) return *v;
  if (auto v = env("XDG_DATA_HOME")) return *v;
  return home_dir() / ".local" / "share";
}

}  // namespace platform
