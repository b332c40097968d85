// pelantro-dev matrix-model (WB | SCHOOL.json | --sample NAME) [--view V] [--visible IDS]
// Builds the timetable grid's model of a school as the timetable screen does and prints its size:
// the view, the number of rows, chips, unavailable cells, closed cells by scope, recess cells and
// gap markers, with the number of teacher gaps of the timetable beside it. A workbook shows its
// stored timetable, a sample school its known one (none for s1 and s4). --view is by_grade
// (default), by_teacher or by_classroom; --visible takes the comma-separated ids of the entities
// to show ("" shows none).
#include <sstream>
#include <string>

#include "core/samples/sample_data.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/timetable_view.hpp"
#include "tools/dev.hpp"
#include "tools/school_json.hpp"
#include "ui/matrix/view_logic.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace sd = core::sample_data;
namespace vm = ui::matrix::view_logic;

core::SchoolData load(const dev::Options& opts) {
  if (const auto sample = opts.get("sample")) {
    core::SchoolData data;
    if (*sample == "s1") return sd::s1();
    if (*sample == "s4") return sd::s4();
    if (*sample == "s2") {
      data = sd::s2();
      data.placements = sd::s2_reference_placements(data);
    } else if (*sample == "s3") {
      data = sd::s3();
      data.placements = sd::s3_reference_placements(data);
    } else if (*sample == "s6") {
      data = sd::s6();
      data.placements = sd::s6_reference_placements(data);
    } else if (*sample == "s7") {
      data = sd::s7();
      data.placements = sd::s7_reference_placements(data);
    } else {
      throw dev::UsageError("unknown sample " + *sample + " (s1, s2, s3, s4, s6, s7)");
    }
    return data;
  }
  return dev::school_from_file(opts.arg(0, "WB or SCHOOL.json"));
}

int run(const dev::Args& args) {
  dev::Options opts(args);
  const std::string view = opts.get("view").value_or(std::string(vm::BY_GRADE));
  if (view != vm::BY_GRADE && view != vm::BY_TEACHER && view != vm::BY_CLASSROOM)
    throw dev::UsageError("--view takes by_grade, by_teacher or by_classroom");
  vm::Visible visible;
  if (const auto ids = opts.get("visible")) {
    visible.emplace();
    std::stringstream in(*ids);
    for (std::string id; std::getline(in, id, ',');)
      if (!id.empty()) visible->insert(id);
  }
  const core::SchoolData data = load(opts);

  std::vector<core::timetable_view::TeacherGap> gaps;
  Json gap_count = nullptr;
  if (view == vm::BY_TEACHER) {
    // The gaps of the timetable as it stands once its placements are applied.
    const auto loaded = core::constraints::load_state(data);
    gaps = core::timetable_view::teacher_gaps(loaded.state);
    gap_count = gaps.size();
  }
  const vm::GridModel model = vm::build_model(data, data.placements, view, visible, gaps);

  Json closed = Json::object();
  closed["school"] = 0;
  closed["level"] = 0;
  for (const auto& [cell, entry] : model.closed) closed[entry.first] = closed.value(entry.first, 0) + 1;
  std::size_t over = 0;
  for (const auto& [cell, over_limit] : model.markers) over += over_limit ? 1 : 0;
  dev::print_json(Json{{"view", model.view},
                       {"rows", model.rows.size()},
                       {"badges", model.badges.size()},
                       {"unavailable", model.unavailable.size()},
                       {"closed", model.closed.size()},
                       {"closed_by_scope", closed},
                       {"recess", model.recess.size()},
                       {"markers", model.markers.size()},
                       {"markers_over_limit", over},
                       {"teacher_gaps", gap_count}});
  return 0;
}

dev::Registrar reg{"matrix-model",
                   "matrix-model (WB | SCHOOL.json | --sample NAME) [--view by_grade|by_teacher|by_classroom] "
                   "[--visible IDS]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
