#include "platform/heap.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace heap_test {

// Whether [begin, end) lies inside the process's heap mapping (split into several lines of
// /proc/self/maps once part of it is marked for large pages).
bool inside_heap(std::uintptr_t begin, std::uintptr_t end) {
  std::ifstream maps("/proc/self/maps");
  std::uintptr_t low = UINTPTR_MAX;
  std::uintptr_t high = 0;
  for (std::string line; std::getline(maps, line);) {
    if (line.find("[heap]") == std::string::npos) continue;
    unsigned long long a = 0;
    unsigned long long b = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &a, &b) != 2) continue;
    low = std::min<std::uintptr_t>(low, a);
    high = std::max<std::uintptr_t>(high, b);
  }
  return low <= begin && end <= high;
}

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t total = 0;
  std::size_t resident = 0;
  statm >> total >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Allocates blocks of sizes on both sides of the allocator's mapping threshold, fills them, checks
// them and frees them; an empty text when every block held what was written.
std::string churn() {
  struct Sizes {
    std::size_t size;
    int count;
  };
  const Sizes table[] = {{24, 10000}, {1000, 10000}, {std::size_t{200} << 10, 4}, {std::size_t{3} << 20, 2},
                         {std::size_t{33} << 20, 1}};
  std::vector<std::pair<unsigned char*, std::size_t>> blocks;
  for (const auto& [size, count] : table)
    for (int i = 0; i < count; ++i) {
      auto* p = static_cast<unsigned char*>(std::malloc(size));
      if (p == nullptr) return "malloc failed for " + std::to_string(size) + " bytes";
      std::memset(p, (i + 1) & 0xff, size);
      blocks.emplace_back(p, size);
    }
  std::string failure;
  for (const auto& [p, size] : blocks) {
    if (failure.empty() && (p[0] != p[size - 1] || p[size / 2] != p[0]))
      failure = "a block of " + std::to_string(size) + " bytes lost what was written";
    std::free(p);
  }
  return failure;
}

// Run in a child process so the allocator settings stay out of the other tests.
TEST(Heap, LargePageReservationIsMadeOnceAndLeavesTheAllocatorWorking) {
  EXPECT_EXIT(
      {
        std::string failure;
        const std::size_t resident_before = resident_bytes();
        const platform::HeapReservation first = platform::prefer_large_heap_pages();
        const std::size_t resident_after = resident_bytes();
        const platform::HeapReservation again = platform::prefer_large_heap_pages();
        if (again.begin != first.begin || again.size != first.size) failure += "a second call changed the reservation; ";
        if (first.size > 0) {
          if (resident_after > resident_before + first.size / 2)
            failure += "setting the span aside made it resident; ";
          if (!inside_heap(first.begin, first.begin + first.size)) failure += "the span is not part of the heap; ";
        }
        failure += churn();
        // Freeing everything leaves the span free at the top of the heap: still mapped, not trimmed.
        if (first.size > 0 && !inside_heap(first.begin, first.begin + first.size))
          failure += "the allocator trimmed the span away; ";
        if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
        std::exit(failure.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace heap_test
