#pragma once
// The display-free side of dragging a block in the timetable grid: the overlay kind the grid paints
// for each drop target, the grid rows that show a block's targets, and the texts that name a block
// and say what dropping it on a target does.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/manual_edit.hpp"
#include "core/models.hpp"
#include "core/problem.hpp"
#include "ui/matrix/view_models.hpp"

namespace ui::matrix::interaction_logic {

using SlotKey = core::manual_edit::SlotKey;  // (day key, period id)

// The overlay kind of a target kind: a legal slot without reasons against it is "recommended", one
// with reasons "valid"; the block's own slot gets none; swap, replace and blocked keep their names.
std::optional<std::string> overlay_kind(std::string_view kind);
// The overlay kind of every start that gets one.
std::map<SlotKey, std::string> overlays(const core::manual_edit::Targets& targets);

// The grid rows of the block's teachers (teacher view), rooms (classroom view) or section (any
// other view), in grid order; empty for a block the problem does not know.
std::vector<int> rows_of(const core::problem::Problem& problem, const view_models::GridModel& model,
                         std::string_view view, std::string_view block_id);

// Teacher id -> name and room id -> name.
struct Names {
  std::unordered_map<std::string, std::string> teachers;
  std::unordered_map<std::string, std::string> rooms;
};
Names names(const core::SchoolData& data);

// "Section · subject" of a block ("manual.block"); the block id itself when its lesson is unknown.
std::string block_label(const core::SchoolData& data, std::string_view block_id);

// The change of the quality figure with its sign and two decimals: "+0.00", "-1.23".
std::string quality_text(double delta);

// What dropping the block on the target does, one or more lines.
std::string describe(const core::SchoolData& data, const core::manual_edit::Target& target);

}  // namespace ui::matrix::interaction_logic
