#pragma once
// The sheets a printing subcommand works on: a school from a project workbook, a JSON school
// (tools/school_json.hpp) or a sample school with its known timetable, then the sheets of one kind
// (or of every kind), or of one key.
//   (WB | SCHOOL.json | --json FILE | --sample NAME [--lang L]) [--kind grade|teacher|room] [--key ID]
#include <optional>
#include <vector>

#include "core/exporter/sheets.hpp"
#include "core/models.hpp"
#include "tools/dev.hpp"

namespace dev {

struct SheetInput {
  core::SchoolData data;
  std::vector<core::Ref<core::Placement>> placements;
  std::optional<std::filesystem::path> base_dir;
};

// The school and the placements to print: the stored placements of a workbook or JSON school, the
// known timetable of a sample.
SheetInput sheet_input(const Options& opts);

// The sheets that --kind and --key ask for; every kind in turn without --kind. --key needs --kind.
std::vector<core::exporter::sheets::SheetRef> selected_sheets(const Options& opts, const SheetInput& input);

}  // namespace dev
