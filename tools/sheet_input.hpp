#pragma once
// The sheets a printing subcommand works on: a school from a project workbook, a JSON school
// (tools/school_json.hpp) or a sample school with its known timetable, then the sheets of one kind
// (or of every kind), or of one key.
//   (WB | SCHOOL.json | --json FILE | --sample NAME [--lang L]) [--kind grade|teacher|room] [--key ID]
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/exporter/sheets.hpp"
#include "core/i18n/date_format.hpp"
#include "core/school/models.hpp"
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

// The arguments without "-o OUT", and OUT, which is required.
std::pair<Args, std::string> take_output(const Args& all);

// The time given to --generated, as YYYY-MM-DDTHH:MM.
core::date_format::DateTime generated_time(const std::string& text);

}  // namespace dev
