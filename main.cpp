// Pelantro: the program's start-up entry. It takes no arguments.
#include "platform/heap.hpp"
#include "ui/shell/startup.hpp"

int main() {
  // Opening a large workbook fills the heap; large pages spare most of its page faults.
  platform::prefer_large_heap_pages();
  return ui::startup::run();
}
