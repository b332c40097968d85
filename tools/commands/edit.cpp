// pelantro-dev edit WB OUT: reads a project workbook with raw edits given on the command line (in
// the order given), saves it to OUT as the program saves a project with pending edits, and prints
// {"saved": OUT, "edits": count, "input_hash": hash of the saved school}. Edits: --set 'Sheet!B3=text',
// --set-number 'Sheet!B4=12', --clear 'Sheet!B3', --delete-row 'Sheet!5', --create-sheet KEY.
// --backups DIR keeps a backup of a file replaced at OUT there (none without it).
#include <optional>

#include "core/workbook/excel_io.hpp"
#include "core/workbook/workbook_fixes.hpp"
#include "tools/cell_args.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace io = core::excel_io;
namespace fixes = core::workbook_fixes;
using core::xlsx::Value;

int run(const dev::Args& args) {
  std::vector<std::string> positional;
  std::vector<fixes::RawEdit> edits;
  std::optional<std::string> backups;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].rfind("--", 0) != 0) {
      positional.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size()) throw dev::UsageError("option " + args[i] + " needs a value");
    const std::string op = args[i].substr(2), arg = args[++i];
    if (op == "set" || op == "set-number" || op == "clear") {
      const auto t = dev::parse_cell_target(arg, op != "clear");
      const Value value = op == "set" ? Value{t.value} : op == "clear" ? Value{} : dev::parse_number(t.value);
      edits.push_back({std::string(fixes::SET_CELL), t.sheet, t.pos.row, t.pos.column, value});
    } else if (op == "delete-row") {
      const auto [title, row] = dev::parse_row_target(arg);
      edits.push_back({std::string(fixes::DELETE_ROW), title, row});
    } else if (op == "create-sheet") {
      edits.push_back({std::string(fixes::CREATE_SHEET), arg});
    } else if (op == "backups") {
      backups = arg;
    } else {
      throw dev::UsageError("unknown option --" + op);
    }
  }
  if (positional.size() != 2) throw dev::UsageError("edit takes a workbook and an output file");
  const io::LoadResult result = io::load_workbook(positional[0], nullptr, edits);
  io::SaveWorkbookOptions options;
  options.make_backup = backups.has_value();
  if (backups) options.backups_dir = *backups;
  options.edits = edits;
  const io::LoadResult saved = io::save_workbook(result, positional[1], options);
  nlohmann::ordered_json out;
  out["saved"] = positional[1];
  out["edits"] = edits.size();
  out["input_hash"] = saved.source.current_hash;
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"edit",
                   "edit WB OUT [--set 'Sheet!B3=text'] [--set-number 'Sheet!B4=12'] [--clear 'Sheet!B3'] "
                   "[--delete-row 'Sheet!5'] [--create-sheet KEY] [--backups DIR]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
