/*
 * Gives tests temporary folders, scoped changes to the environment and resource folder, file
 * helpers and a way to run programs. The scoped types undo their change in the destructor, so they
 * must be nested like the blocks that hold them; the environment and resource folder belong to the
 * whole process. run() is the base of run_dev() and run_python(): it feeds the input and collects
 * both outputs in one poll loop, then waits for the exit status.
 */
#include "tests/support/support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/i18n/app_paths.hpp"

extern char** environ;

namespace test_support {

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("pelantro-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::error_code ec;
    // Returns false for a folder that already exists, so a name in use leads to another attempt
    // and is never shared.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("could not create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make read-only entries removable first (tests of locked files leave some behind).
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // A folder is visited before its contents, so the rights added below let the next increment
    // enter it.
    if (it->is_symlink(ec)) continue;  // what a link leads to is not the folder's own
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

namespace {

// Makes `to` a folder (in place of a link to `from`, if it is one) with a link to each entry of
// `from` it lacks.
void mirror_folder(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  // Links made through the old link would land in the real folder, so it gives way to a folder
  // first.
  if (fs::is_symlink(to)) fs::remove(to);
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const fs::path link = to / entry.path().filename();
    // symlink_status looks at the link itself, so even a link that leads nowhere counts as
    // present.
    if (!fs::exists(fs::symlink_status(link))) fs::create_symlink(entry.path(), link);
  }
}

}  // namespace

ResourceCopy::ResourceCopy(const std::vector<std::string>& copied) {
  namespace fs = std::filesystem;
  const fs::path real = core::app_paths::resource_path("");
  mirror_folder(real, dir_.path());
  // Only the path down to each copied entry becomes real folders. For "a/b/c", a and then a/b are
  // mirrored, and the link at c is replaced by a copy; the neighbours stay links to the real
  // resources.
  for (const std::string& relative : copied) {
    const fs::path folder(relative);
    fs::path at;
    for (const fs::path& part : folder.parent_path()) {
      at /= part;
      mirror_folder(real / at, dir_.path() / at);
    }
    const fs::path target = dir_.path() / folder;
    // Removes the link, not what it leads to, so that the copy becomes an entry of its own.
    fs::remove(target);
    fs::copy(real / folder, target, fs::copy_options::recursive);
  }
  // Comes last: if a copy above throws, no destructor runs to undo the setting.
  core::app_paths::testing::set_resource_folder(dir_.path());
}

// The body runs before dir_ is destroyed, so the setting no longer names the folder when it is
// deleted.
ResourceCopy::~ResourceCopy() { core::app_paths::testing::set_resource_folder({}); }

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // old_ stays empty for an unset variable, which keeps it apart from one set to empty text; the
  // destructor unsets the first and restores the second.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value)
    ::setenv(name_.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

RunResult run(const std::vector<std::string>& argv, const std::string& input) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // With O_CLOEXEC the child keeps just the copies made by dup2. If it inherited the write end of
  // its own input, it would never see the end of it.
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // Returns the error number instead of setting errno, and looks for a name without a slash on the
  // current PATH, so a ScopedEnv on PATH applies. argv must not be empty.
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held the write ends of the outputs, read would never return 0 and the loop
  // below would not end.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    throw std::runtime_error("could not start " + argv[0] + ": " + std::strerror(rc));
  }
  RunResult result;
  std::size_t written = 0;
  // Without input the child sees the end of its standard input at once.
  if (input.empty()) {
    close(in_pipe[1]);
    in_pipe[1] = -1;
  }
  fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
  if (in_pipe[1] >= 0) fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  bool out_open = true, err_open = true;
  char buf[65536];
  // All pipes are served together: reading one to its end first could block for good once the
  // child fills another. The loop lasts until every holder of the write ends has closed them,
  // including programs the child started.
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    if (out_open) fds[n++] = {out_pipe[0], POLLIN, 0};
    if (err_open) fds[n++] = {err_pipe[0], POLLIN, 0};
    if (in_pipe[1] >= 0) fds[n++] = {in_pipe[1], POLLOUT, 0};
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_pipe[1]) {
        ssize_t w = write(in_pipe[1], input.data() + written, input.size() - written);
        // A write may take part of the input: if 65536 of 100000 bytes go through, the next one
        // starts at offset 65536 with 34464 left.
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 || written == input.size()) {
          close(in_pipe[1]);
          in_pipe[1] = -1;
        }
        continue;
      }
      ssize_t r = read(fds[i].fd, buf, sizeof buf);
      if (r > 0) {
        (fds[i].fd == out_pipe[0] ? result.out : result.err).append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        if (fds[i].fd == out_pipe[0]) out_open = false; else err_open = false;
      }
    }
  }
  if (in_pipe[1] >= 0) close(in_pipe[1]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // -1 stands for an end by a signal and cannot clash with an exit code, which lies in 0 to 255.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

RunResult run_dev(const std::vector<std::string>& args) {
  std::vector<std::string> argv{PELANTRO_DEV_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv);
}

RunResult run_python(const std::string& script, const std::vector<std::string>& args) {
  // After -c and the script, Python passes the rest on as sys.argv[1:].
  std::vector<std::string> argv{PELANTRO_PYTHON3, "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << bytes;
}

void write_files(const std::filesystem::path& root, const Files& files) {
  for (const auto& [rel, text] : files) {
    std::filesystem::create_directories((root / rel).parent_path());
    write_file(root / rel, text);
  }
}

void fake_opener(const std::filesystem::path& bin, const char* body) {
  std::filesystem::create_directories(bin);
  // Without a body the folder is left with no opener, for tests where none is found.
  std::filesystem::remove(bin / "xdg-open");
  if (!body) return;
  write_file(bin / "xdg-open", std::string("#!/bin/sh\n") + body + "\n");
  // A newly written file has no execute right, and the script could not be started without it.
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
}

bool have_display() {
  const char* d = std::getenv("DISPLAY");
  // An empty DISPLAY counts as none.
  return d && *d;
}

}  // namespace test_support
