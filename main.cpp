// Pelantro: the program's start-up entry.
#include <cstdio>

#include "core/app_info.hpp"
#include "core/logging.hpp"

int main() {
  core::logging::get("pelantro")->info("{} starting", core::app_info::PRODUCT_NAME);
  return 0;
}
