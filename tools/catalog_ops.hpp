#pragma once
// The catalog edit operations by name, for the developer tool's catalog-edits and catalog-apply
// commands: one operation given on the command line, or a batch of them from a JSON file, each
// run on the workbook as the ones before it left it.
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/catalog/catalog_edits.hpp"

namespace dev::catalog_ops {

// An operation and its arguments. Values are JSON values; from the command line a value argument
// that is not JSON text counts as a text.
struct Op {
  std::string name;
  std::vector<nlohmann::ordered_json> args;
  bool from_command_line = false;
};

struct Outcome {
  std::vector<core::workbook_fixes::RawEdit> edits;
  std::optional<nlohmann::ordered_json> answer;  // what a query operation gives
  // The rooms renamed, (id before, id after) in the operations' order.
  std::vector<std::pair<std::string, std::string>> renamed_rooms;
  // The blocks placed last when the edits are applied: those of the classes a delete gives to
  // another or rewrites.
  std::set<std::string> late;
  // The entities an edit operation named that the workbook, as the operations before it left it,
  // does not hold: "sheet id" each. Their operations give no edit.
  std::vector<std::string> unknown;
};

// The operations of the command line after the workbook: one operation, or "--ops FILE.json" (a
// JSON list of [name, argument...] lists, edit operations only).
std::vector<Op> parse_ops(const std::vector<std::string>& args);

// An operation the window would refuse: what it names (its place in the batch, its name) and why.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs the operations in order, each on the workbook read again with the edits of the ones before
// it (as the window applies one action after another: the rows a delete takes away are gone for
// the next operation); the edits of all of them joined, to be applied in that order to the
// workbook as read. A query operation is allowed only alone. Throws dev::UsageError for unknown
// operations and wrong arguments, and what the operations and reading the workbook again throw.
// With `window_checks`, an operation is first judged by the checks the window's screens make
// before the same change (an identifier in use, a delete the school blocks or a mode it does not
// offer, a teacher the assign dialog does not offer, a change that changes nothing): the first
// refused one throws Refused.
Outcome run(const core::excel_io::LoadResult& result, const core::excel_aliases::ExcelAliases& aliases,
            const std::vector<Op>& ops, bool window_checks = false);

nlohmann::ordered_json edit_json(const core::workbook_fixes::RawEdit& edit);

}  // namespace dev::catalog_ops
