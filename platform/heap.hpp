#pragma once
// Large memory pages for the allocator's heap.
#include <cstddef>
#include <cstdint>

namespace platform {

// The part of the heap that was set aside and marked for large pages; empty when nothing was.
struct HeapReservation {
  std::uintptr_t begin = 0;
  std::size_t size = 0;
};

// Asks, once per process, that the heap the program fills when it reads a large workbook be backed
// by large memory pages: on Linux with the C library's allocator and transparent large pages not
// switched off, the heap is grown at once by a span of address space (no memory is used until it
// is written), that span is marked for large pages, and the allocator keeps it instead of handing
// it back each time its top is freed. Reading a workbook then takes a page fault per 2 MB instead
// of per 4 KB. Anywhere else (another system or allocator, a sanitizer build, large pages off) it
// changes nothing. Safe to call again: later calls return what the first one did. Call it first
// thing in main, before threads start.
HeapReservation prefer_large_heap_pages();

}  // namespace platform
