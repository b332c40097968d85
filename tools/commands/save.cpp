// pelantro-dev save WB OUT: reads a project workbook and saves it unchanged to OUT as the program
// saves a project, then prints {"saved": OUT, "input_hash": hash of the saved school}. --backups
// DIR keeps a backup of a file replaced at OUT there (none without it).
#include "core/workbook/excel_io.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace io = core::excel_io;

int run(const dev::Args& args) {
  dev::Options opts(args);
  if (opts.positional().size() != 2) throw dev::UsageError("save takes a workbook and an output file");
  const io::LoadResult result = io::load_workbook(opts.arg(0, "workbook"));
  io::SaveWorkbookOptions options;
  const auto backups = opts.get("backups");
  options.make_backup = backups.has_value();
  if (backups) options.backups_dir = *backups;
  const io::LoadResult saved = io::save_workbook(result, opts.arg(1, "output file"), options);
  nlohmann::ordered_json out;
  out["saved"] = opts.arg(1, "output file");
  out["input_hash"] = saved.source.current_hash;
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"save", "save WB OUT [--backups DIR]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
