#pragma once
// Other processes of the machine.
#include <cstdint>

namespace platform {

// Whether a process with this id still runs (one of another user counts). Ids outside the range
// of process ids (zero and negative ones included) name no process.
bool process_running(std::int64_t pid);

}  // namespace platform
