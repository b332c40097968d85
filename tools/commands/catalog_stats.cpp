// pelantro-dev catalog-stats WB [--slots SHEET ID] [--uses SUBJECT] [--resolve TEXT]: the catalog
// analytics of a workbook with its stored timetable: the count maps (teacher_load, subject_periods,
// section_periods, lesson_counts of subject_id, free_periods), the capabilities (effective), each
// room's occupancy {used, available, placed, fraction}, the pending classes (their keys) and the
// teacher proposals {section, subject, periods, teacher, reason, candidates}; the options add the
// slots an entity uses ("slots", [[day, period]...]), the uses of a subject ("uses") and how a
// written subject entry resolves ("resolve").
#include <optional>
#include <string>
#include <utility>

#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/teacher_assign.hpp"
#include "core/school/capabilities.hpp"
#include "core/workbook/excel_io.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace cs = core::catalog_stats;

Json counts_json(const cs::Counts& counts) {
  Json out = Json::object();
  for (const auto& [key, count] : counts) out[key] = count;
  return out;
}

Json optional_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

int run(const dev::Args& given) {
  // --slots takes two values; the other options one.
  dev::Args args;
  std::optional<std::pair<std::string, std::string>> slots;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (given[i] != "--slots") {
      args.push_back(given[i]);
      continue;
    }
    if (i + 2 >= given.size()) throw dev::UsageError("--slots takes a sheet and an id");
    slots = {given[i + 1], given[i + 2]};
    i += 2;
  }
  const dev::Options options(args);
  const auto& aliases = core::excel_aliases::load_aliases();
  const auto result = core::excel_io::load_workbook(options.arg(0, "a workbook"), &aliases);
  const core::SchoolData& data = result.data;

  Json out;
  out["teacher_load"] = counts_json(cs::teacher_load(data));
  out["subject_periods"] = counts_json(cs::subject_periods(data));
  out["section_periods"] = counts_json(cs::section_periods(data));
  out["lesson_counts"] = counts_json(cs::lesson_counts(data, "subject_id"));
  out["free_periods"] = counts_json(cs::free_periods(data));
  Json effective = Json::object();
  for (const auto& [teacher, subjects] : core::capabilities::effective(data)) effective[teacher] = subjects;
  out["effective"] = effective;
  Json rooms = Json::object();
  for (const auto& [room, o] : cs::room_occupancy(data, data.placements))
    rooms[room] = {{"used", o.used}, {"available", o.available}, {"placed", o.placed},
                   {"in_timetable", o.in_timetable}, {"fraction", o.fraction()}};
  out["room_occupancy"] = rooms;
  Json pending = Json::array();
  for (const auto& item : core::teacher_assign::pending(data)) pending.push_back(item.key());
  out["pending"] = pending;
  Json proposals = Json::array();
  for (const auto& p : core::teacher_assign::propose(data))
    proposals.push_back({{"section", p.section_id}, {"subject", p.subject_id}, {"periods", p.periods},
                         {"teacher", p.teacher_id}, {"reason", p.reason}, {"candidates", p.candidates}});
  out["proposals"] = proposals;

  if (slots) {
    Json used = Json::array();
    for (const auto& slot : cs::slots_in_use(data, data.placements, slots->first, slots->second))
      used.push_back(Json::array({slot.day, slot.period_id}));
    out["slots"] = used;
  }
  if (const auto subject = options.get("uses")) {
    Json uses = Json::array();
    for (const auto& u : cs::subject_uses(data, *subject))
      uses.push_back({{"lesson_id", u.lesson_id}, {"section_id", u.section_id}, {"teacher_ids", u.teacher_ids},
                      {"weekly_periods", u.weekly_periods}, {"double", u.is_double}, {"split", u.split}});
    out["uses"] = uses;
  }
  if (const auto written = options.get("resolve")) {
    const auto item = core::capabilities::resolve(*written, data.subjects);
    out["resolve"] = {{"written", item.written}, {"subject_id", optional_json(item.subject_id)},
                      {"problem", optional_json(item.problem)}, {"candidates", item.candidates}};
  }
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"catalog-stats", "catalog-stats WB [--slots SHEET ID] [--uses SUBJECT] [--resolve TEXT]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
