#include "platform/heap.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

// A sanitizer brings its own allocator, which keeps its heap elsewhere.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PELANTRO_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELANTRO_SANITIZED_ALLOCATOR 1
#endif

#if defined(__linux__) && defined(__GLIBC__) && !defined(PELANTRO_SANITIZED_ALLOCATOR)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
// mallinfo2 came with glibc 2.33.
#if __GLIBC_PREREQ(2, 33) && defined(MADV_HUGEPAGE) && defined(M_TOP_PAD) && defined(M_TRIM_THRESHOLD) && \
    defined(M_MMAP_THRESHOLD)
#define PELANTRO_LARGE_PAGE_HEAP 1
#endif
#endif

namespace platform {
namespace {

#if defined(PELANTRO_LARGE_PAGE_HEAP)

// Address space set aside at start: what reading, editing and saving a large workbook (tens of
// thousands of rows) fill. Only what is written takes memory. The allocator then keeps up to this
// much free at the top of the heap for the next use instead of handing it back at once.
constexpr std::size_t HEAP_RESERVE = std::size_t{256} << 20;
// Blocks below this come from the heap (and its large pages), larger ones are mapped on their own
// and given back when freed: the bound the allocator's adaptive threshold reaches.
constexpr std::size_t MMAP_THRESHOLD = std::size_t{32} << 20;
// The allocator's own step for growing and trimming the heap beyond the reservation.
constexpr int DEFAULT_TOP_PAD = 128 << 10;
constexpr std::size_t DEFAULT_LARGE_PAGE = std::size_t{2} << 20;

std::string first_line(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Transparent large pages are on for regions that ask ("[madvise]") or for all ("[always]").
bool large_pages_enabled() {
  const std::string mode = first_line("/sys/kernel/mm/transparent_hugepage/enabled");
  return mode.find("[always]") != std::string::npos || mode.find("[madvise]") != std::string::npos;
}

std::size_t large_page_size() {
  const std::string text = first_line("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
  char* end = nullptr;
  const unsigned long long size = std::strtoull(text.c_str(), &end, 10);
  // A power of two from 64 KB to 1 GB; anything else is not a size this code can align to.
  if (end == text.c_str() || size < (64u << 10) || size > (1u << 30) || (size & (size - 1)) != 0)
    return DEFAULT_LARGE_PAGE;
  return static_cast<std::size_t>(size);
}

HeapReservation reserve() {
  if (!large_pages_enabled()) return {};
  const std::size_t page = large_page_size();
  // mallopt answers 0 when the allocator in use does not take the setting.
  if (::mallopt(M_MMAP_THRESHOLD, static_cast<int>(MMAP_THRESHOLD)) == 0) return {};
  if (::mallopt(M_TRIM_THRESHOLD, static_cast<int>(HEAP_RESERVE + page)) == 0) return {};
  const std::size_t grow_by = ::mallinfo2().keepcost + page;
  if (grow_by >= MMAP_THRESHOLD) return {};
  if (::mallopt(M_TOP_PAD, static_cast<int>(HEAP_RESERVE)) == 0) return {};
  const auto before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  // A block larger than the free top of the heap makes the allocator grow it by the block and the
  // top pad; freeing it leaves the span free at the top, trimmed to the pad at most. (The pointer
  // is volatile so that the compiler keeps the allocation.)
  void* volatile block = std::malloc(grow_by);
  std::free(block);
  ::mallopt(M_TOP_PAD, DEFAULT_TOP_PAD);
  const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  if (before == static_cast<std::uintptr_t>(-1) || after == static_cast<std::uintptr_t>(-1) || after <= before)
    return {};
  // Whole large pages inside the new span only; a refusal leaves ordinary pages, which work.
  const std::uintptr_t first = (before + page - 1) & ~(page - 1);
  const std::uintptr_t last = after & ~(page - 1);
  if (last <= first) return {};
  if (::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) != 0) return {};
  return HeapReservation{first, last - first};
}

#else

HeapReservation reserve() { return {}; }

#endif

}  // namespace

HeapReservation prefer_large_heap_pages() {
  static const HeapReservation reservation = reserve();
  return reservation;
}

}  // namespace platform
