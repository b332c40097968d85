// pelantro-dev problem (WB | SCHOOL.json): compiles a school (a project workbook, or the JSON form
// of tools/school_json.hpp) and prints a summary of the problem: the slot grid, the blocks in order with their legal starts,
// the skipped block ids and the pins.

#include "core/solver/problem.hpp"
#include "tools/dev.hpp"
#include "tools/school_json.hpp"

namespace {
namespace PELANTRO_UNIT {

using json = nlohmann::ordered_json;
namespace pr = core::problem;

// Joins the slot numbers with commas and no spaces: a mask holding slots 0, 3 and 7 gives "0,3,7",
// and an empty mask gives an empty string.
std::string mask_text(const core::SlotMask& m) {
  std::string out;
  m.for_each([&](int s) { out += (out.empty() ? "" : ",") + std::to_string(s); });
  return out;
}

int run(const dev::Args& args) {
  dev::Options opts(args);
  const core::SchoolData data = dev::school_from_file(opts.arg(0, "WB or SCHOOL.json"));
  const pr::ProblemRef problem = pr::build_problem(data);
  // p only refers to the problem that the handle above keeps, so the handle has to outlive every
  // use of p.
  const pr::Problem& p = *problem;

  json out;
  out["days"] = p.days;
  out["period_ids"] = p.period_ids;
  out["periods_per_day"] = p.periods_per_day();
  out["slot_count"] = p.slot_count();
  out["teaching_mask"] = p.teaching_mask;
  out["teacher_ids"] = p.teacher_ids;
  out["section_ids"] = p.section_ids;
  out["room_ids"] = p.room_ids;
  json blocks = json::array();
  for (const auto& b : p.blocks) {
    // The structural, static_ and neighbours tables are looked up by the block's own index, not by
    // its place in this loop.
    const auto i = static_cast<std::size_t>(b.index);
    json block;
    block["index"] = b.index;
    block["id"] = b.id;
    block["duration"] = b.duration;
    // Blocks refer to sections, teachers and rooms by position in the id lists; the positions are
    // turned into ids here so that the output reads without those lists.
    block["section"] = p.section_ids[static_cast<std::size_t>(b.section)];
    json teachers = json::array();
    for (int t : b.teachers) teachers.push_back(p.teacher_ids[static_cast<std::size_t>(t)]);
    block["teachers"] = std::move(teachers);
    json rooms = json::array();
    // A room is printed as a pair of its id and the block's need of it, such as ["R1", 1].
    for (const auto& r : b.rooms) rooms.push_back(json::array({p.room_ids[static_cast<std::size_t>(r.room)], r.need}));
    block["rooms"] = std::move(rooms);
    block["group"] = b.group;
    block["level"] = std::string(core::to_text(b.level));
    block["is_high"] = b.is_high;
    block["no_teacher"] = b.no_teacher;
    // Both start masks are printed as counts, but only the static one is also listed slot by slot,
    // under "static".
    block["structural_starts"] = p.structural[i].count();
    block["static_starts"] = p.static_[i].count();
    block["static"] = mask_text(p.static_[i]);
    block["neighbours"] = p.neighbours[i].size();
    blocks.push_back(std::move(block));
  }
  out["blocks"] = std::move(blocks);
  out["skipped"] = p.skipped;
  json pinned = json::object();
  // The key of a pin is a block position, printed as the block's id; the slot stays a number,
  // comparable with those in "static".
  for (const auto& [block, slot] : p.pinned) pinned[p.blocks[static_cast<std::size_t>(block)].id] = slot;
  out["pinned"] = std::move(pinned);
  out["group_weekly"] = p.group_weekly;
  out["teacher_weekly"] = p.teacher_weekly;
  out["max_section_gaps"] = p.max_section_gaps;
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"problem", "problem (WB | SCHOOL.json)", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
