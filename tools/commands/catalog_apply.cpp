// pelantro-dev catalog-apply WB OUT [--undone OUT2] (OP ARG... | --ops FILE.json): opens WB as a
// project, applies the edits of the catalog edit operations as one data batch (a room rename also
// moves the timetable's placements), saves the project as OUT and prints {saved, edits, input_hash};
// an operation naming an entity the workbook does not hold (as the operations before it left it)
// is an error naming it, and so is one the window refuses (dev::catalog_ops::run's checks): nothing
// is written. With --undone it also applies the batch to WB once more, undoes it and saves the result as OUT2
// ("undone").
#include <stdexcept>
#include <string>

#include "core/project/project.hpp"
#include "tools/catalog_ops.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

int run(const dev::Args& args) {
  if (args.size() < 3) throw dev::UsageError("catalog-apply takes a workbook, an output file and an operation");
  std::size_t first_op = 2;
  std::optional<std::string> undone;
  if (args[2] == "--undone") {
    if (args.size() < 5) throw dev::UsageError("--undone takes a file, then the operations follow");
    undone = args[3];
    first_op = 4;
  }
  const auto ops = dev::catalog_ops::parse_ops(dev::Args(args.begin() + first_op, args.end()));
  core::project::Project project;
  project.open(args[0]);
  const auto outcome = dev::catalog_ops::run(*project.result(), project.aliases(), ops, true);
  if (outcome.answer) throw dev::UsageError("catalog-apply takes edit operations only");
  if (!outcome.unknown.empty()) {
    std::string named;
    for (const auto& entity : outcome.unknown) named += (named.empty() ? "" : ", ") + entity;
    throw std::runtime_error("the workbook holds no " + named + "; nothing was written");
  }
  project.apply_data_edit(outcome.edits, outcome.renamed_rooms, outcome.late);
  project.save_as(args[1]);
  nlohmann::ordered_json out;
  out["saved"] = args[1];
  out["edits"] = outcome.edits.size();
  out["input_hash"] = project.result()->source.current_hash;
  if (undone) {
    // A save ends a batch's undo: the batch is applied once more to the workbook as read, then undone.
    core::project::Project again;
    again.open(args[0]);
    const auto redone = dev::catalog_ops::run(*again.result(), again.aliases(), ops);
    again.apply_data_edit(redone.edits, redone.renamed_rooms, redone.late);
    if (!again.undo_data()) throw dev::UsageError("the batch could not be undone");
    again.save_as(*undone);
    out["undone"] = *undone;
  }
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"catalog-apply", "catalog-apply WB OUT [--undone OUT2] (OP ARG... | --ops FILE.json)", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
