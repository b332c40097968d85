#pragma once
// Checks that a batch of raw edits keeps its own row numbers valid when applied in order: per
// sheet, no edit after a DELETE_ROW(r) names a row at or below r (rows below a deleted row move).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/workbook/workbook_fixes.hpp"

namespace edit_batch_check {

inline ::testing::AssertionResult rows_stay_valid(const std::vector<core::workbook_fixes::RawEdit>& edits) {
  namespace fixes = core::workbook_fixes;
  std::map<std::string, std::int64_t> lowest_deleted;  // sheet title -> smallest row deleted so far
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const auto& e = edits[i];
    if (e.kind == fixes::CREATE_SHEET || e.kind == fixes::SET_ASSET || e.kind == fixes::ADD_COLUMN) continue;
    const auto it = lowest_deleted.find(e.sheet);
    if (it != lowest_deleted.end() && e.row >= it->second)
      return ::testing::AssertionFailure() << "edit " << i << " (" << e.kind << " row " << e.row << " of "
                                           << e.sheet << ") comes after the deletion of row " << it->second;
    if (e.kind == fixes::DELETE_ROW) {
      auto [at, fresh] = lowest_deleted.emplace(e.sheet, e.row);
      if (!fresh) at->second = std::min(at->second, e.row);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace edit_batch_check
