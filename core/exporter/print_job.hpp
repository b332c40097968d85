#pragma once
// Print files: the print folder in the data folder, the choice of sheets to print, the writing of
// one print PDF under a time-stamped name, and the removal of print PDFs left from earlier runs.
// Everything runs on the GUI thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/exporter/packages.hpp"
#include "core/exporter/sheets.hpp"
#include "core/school/models.hpp"

namespace core::exporter::print_job {

inline constexpr std::string_view FOLDER = "print";
inline constexpr std::string_view PREFIX = "Pelantro_";

// The clock of `write` and `clean`; tests replace it.
using Clock = std::function<std::chrono::system_clock::time_point()>;

// The print folder inside the data folder, created with its parents.
std::filesystem::path folder();

// The sheets to print: every sheet of each kind that a ticked package selects (grade by grade,
// master or combined; teacher by teacher or combined; room by room or combined), kinds in the
// order grade, teacher, room. Only when that gives no sheet, the sheet that `shown` names.
std::vector<sheets::SheetRef> pages(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                                    const packages::ExportOptions& options,
                                    const std::optional<std::pair<std::string, std::string>>& shown = std::nullopt,
                                    const std::optional<std::filesystem::path>& base_dir = std::nullopt);

// The file name of a print made at `when`: PREFIX, the name (cut to at most MAX_NAME_BYTES bytes,
// separators and control characters replaced by "_", controls of bidirectional text dropped as
// packages::is_bidi_control says), "_", the local time as YYYYMMDD_HHMMSS and ".pdf".
std::string print_name(std::string_view name, std::chrono::system_clock::time_point when);

// Writes the sheets as one PDF into the print folder, atomically (a same-second name is replaced),
// with the generation time read from the clock after the name's. Returns the path.
std::filesystem::path write(const std::vector<sheets::SheetRef>& sheet_list, const packages::ExportOptions& options,
                            std::string_view name, const Clock& clock = {});

// Deletes the print PDFs (regular files or links named PREFIX...".pdf" directly in the print
// folder) whose age is at least `max_age_s`; never a folder, never a file from the future.
// Returns how many it deleted.
std::int64_t clean(double max_age_s = 0.0, const Clock& clock = {});

}  // namespace core::exporter::print_job
