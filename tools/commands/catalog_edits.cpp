// pelantro-dev catalog-edits WB OP ARG... | catalog-edits WB --ops FILE.json: the raw edits a
// catalog edit operation (or a batch of them, each on the workbook as the ones before it left it)
// makes of a workbook, as {"edits": [{kind, sheet, row, column, value}]}, or the answer of a query
// operation (row_of, ids, suggest_id, references, reference_counts, dependents, modes,
// blocked_slots, compact, morning_periods, preset, check, parse). A blocked map is a JSON list of
// [day, period, reason]. Nothing is written.
#include "core/workbook/excel_io.hpp"
#include "tools/catalog_ops.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

int run(const dev::Args& args) {
  if (args.size() < 2) throw dev::UsageError("catalog-edits takes a workbook and an operation");
  const auto& aliases = core::excel_aliases::load_aliases();
  const auto result = core::excel_io::load_workbook(args[0], &aliases);
  const auto outcome =
      dev::catalog_ops::run(result, aliases, dev::catalog_ops::parse_ops(dev::Args(args.begin() + 1, args.end())));
  if (outcome.answer) {
    dev::print_json(*outcome.answer);
    return 0;
  }
  nlohmann::ordered_json edits = nlohmann::ordered_json::array();
  for (const auto& edit : outcome.edits) edits.push_back(dev::catalog_ops::edit_json(edit));
  dev::print_json({{"edits", edits}});
  return 0;
}

dev::Registrar reg{"catalog-edits",
                   "catalog-edits WB (OP ARG... | --ops FILE.json); OP one of row_of, ids, suggest_id, references, "
                   "reference_counts, dependents, modes, blocked_slots, compact, morning_periods, preset, check, "
                   "parse, set_field, set_field_many, add_entity, rename_id, delete_entity, set_availability, "
                   "set_common_blocks, set_config, set_logo, assign_teachers",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
