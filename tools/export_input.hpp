#pragma once
// The export options that the exporting subcommands read from their command line:
//   [--folder DIR] [--packages a,b] [--formats pdf,xlsx] [--pattern P] [--lang L] [--only K:KEY]
//   [--paper P] [--no-color] [--contact] [--generated YYYY-MM-DDTHH:MM]
// and the files an export must never replace (the school's own workbook or JSON file).
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/exporter/packages.hpp"
#include "tools/dev.hpp"
#include "tools/sheet_input.hpp"

namespace dev {

// Flags of the exporting subcommands (options without a value).
std::vector<std::string> export_flags();

core::exporter::packages::ExportOptions export_options(const Options& opts, const SheetInput& input);

// The school file given on the command line, when there is one.
std::vector<std::filesystem::path> protected_inputs(const Options& opts);

// A comma-separated list.
std::vector<std::string> split_list(const std::string& text);

// An event as JSON: {kind, index, total, path?, key?, params?, written?}.
nlohmann::ordered_json event_json(const core::exporter::packages::ExportEvent& event);

}  // namespace dev
