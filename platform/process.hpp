#pragma once
// Whether another process still runs.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Whether a process with this id exists and has not ended (one the caller may not signal counts as
// running; one that ended and waits for its parent to collect it does not). An id of 0 or less, or
// beyond the range of process ids, is not running.
bool process_running(std::int64_t pid);

// Whether `open_with_default_program` takes the target: an absolute path, or an http, https or
// mailto link (scheme in any letter case); never an empty text, one holding a NUL, or one that
// begins with "-".
bool openable(std::string_view target);

// Opens an absolute path or an http, https or mailto link with the desktop's default program
// (xdg-open, started from an argument vector, never a shell, so no character of the target is
// read as a command) and returns the child's process id, to be reaped with `reap_child`.
// Throws std::system_error: EINVAL for a target that `openable` refuses, or the failure to start.
std::int64_t open_with_default_program(const std::string& target);

// Collects a child started by `open_with_default_program` without waiting; true once it has ended
// (or is no child of ours).
bool reap_child(std::int64_t pid);

// As `reap_child`, with the outcome: nothing while the child runs, else its exit status (128 plus
// the signal for a child killed by one, 0 for a process that is no child of ours).
std::optional<int> reap_child_status(std::int64_t pid);

}  // namespace platform
