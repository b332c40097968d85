#pragma once
// Whether another process still runs.
#include <cstdint>

namespace platform {

// Whether a process with this id exists and has not ended (one the caller may not signal counts as
// running). An id of 0 or less, or beyond the range of process ids, is not running.
bool process_running(std::int64_t pid);

}  // namespace platform
