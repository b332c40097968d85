#pragma once
// Run settings the fuzz targets start with, so that a plain `fuzz_<name> corpus/` runs at the speed
// the targets are tuned for. A flag or an option given on the command line or in ASAN_OPTIONS wins.
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace fuzz_defaults {

// AddressSanitizer's defaults for the targets (returned by each target's __asan_default_options):
// every allocation records a stack of 8 frames instead of 30, fresh memory is not filled with a
// pattern, and freed memory waits in a 32 MB quarantine instead of 256 MB. An input allocates a few
// thousand blocks, so these take about a fifth of its time; a use after free is still caught within
// the last few inputs' worth of frees, and a report keeps the top of its allocation and free stacks
// (replay a crash with ASAN_OPTIONS=malloc_context_size=30 for whole stacks).
inline constexpr const char* ASAN_OPTIONS = "malloc_context_size=8:max_malloc_fill_size=0:quarantine_size_mb=32";

// Adds libFuzzer flags ("-name=value") to the command line that LLVMFuzzerInitialize hands over,
// each unless the command line already sets it. libFuzzer reads its flags after that call.
inline void add_flags(int* argc, char*** argv, std::initializer_list<const char*> flags) {
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  for (const char* flag : flags) {
    const std::string_view name(flag, static_cast<std::size_t>(std::strchr(flag, '=') - flag + 1));
    bool given = false;
    for (int i = 1; i < *argc; ++i)
      if (std::string_view((*argv)[i]).substr(0, name.size()) == name) given = true;
    if (!given) args.push_back(const_cast<char*>(flag));
  }
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size() - 1);
  *argv = args.data();
}

}  // namespace fuzz_defaults
