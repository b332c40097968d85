// libFuzzer target of the .xlsx reader: any bytes must give a workbook or an XlsxError, never a
// crash, a hang or a sanitizer report. A workbook that opens is read whole, edited and saved.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/xlsx/errors.hpp"
#include "core/xlsx/workbook.hpp"
#include "fuzz/fuzz_defaults.hpp"

extern "C" const char* __asan_default_options() { return fuzz_defaults::ASAN_OPTIONS; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  core::xlsx::Limits limits;
  limits.max_part_size = 8u << 20;
  limits.max_total_size = 32u << 20;
  try {
    auto wb = core::xlsx::Workbook::open_bytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xlsx",
                                               limits);
    for (std::size_t i = 0; i < wb->sheet_count(); ++i) {
      auto& sheet = wb->sheet_at(i);
      sheet.for_each_cell([](const core::xlsx::Cell& c) { (void)c; });
      (void)sheet.extent();
      (void)sheet.merged_ranges();
      (void)sheet.list_validations();
    }
    (void)wb->defined_names();
    if (wb->sheet_count() > 0) {
      auto& first = wb->sheet_at(0);
      first.set_value(2, 2, core::xlsx::Value{std::string("x")});
      first.delete_row(1);
      (void)core::xlsx::Workbook::open_bytes(wb->save_to_bytes(), "again.xlsx", limits);
    }
  } catch (const core::xlsx::XlsxError&) {
  }
  return 0;
}
