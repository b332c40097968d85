// pelantro-dev class-pane WB SCREEN [--select ID,...] [--focus KEY] [--lang L]: what a class screen
// shows of a project workbook, from its display-free model: the roster ("roster": id, cells, tags),
// the status checks ("checks": text, ok), the centre pane with the ids given selected in the roster
// ("center": title, enabled, reason, load label, and per row key, label, state, note, warning,
// locked, quiet, tip) and, on the grades screen, the class detail of the row of KEY focused
// ("detail": title, message, periods, form, doubles, other_value, room_value; null for a value that
// differs between the focused classes' fields, "__several__" for a teacher or room that does).
// SCREEN is one of the class screens: "grades_classes", "teachers", "classrooms" (its centre gives
// the usage label as "label") or "subjects" (its centre adds the demand line's levels and the rows
// of classes without teacher); or "class_editing": what the class editor offers for the class whose
// key is the first id given ("tip"; "split": the groups the split dialog starts from, group 2's
// teacher options, both room lists and the preview of splitting as it starts; "grades": the grade
// options of the class's teacher, or of the teacher given as second id); or "assign_teachers": the
// rows of the grades screen's assign-teachers dialog ("rows": section, subject, label, teacher
// proposed, options as [id, text], problem) and its "summary".
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/catalog/teacher_assign.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/school/models.hpp"
#include "tools/dev.hpp"
#include "ui/views/class_editing/class_editing_logic.hpp"
#include "ui/views/classrooms/classrooms_logic.hpp"
#include "ui/views/grades_classes/assign_teachers_logic.hpp"
#include "ui/views/grades_classes/grades_classes_logic.hpp"
#include "ui/views/subjects/subjects_logic.hpp"
#include "ui/views/teachers/teachers_logic.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace ce = ui::views::class_editing;
namespace gc = ui::views::grades_classes;
namespace tm = ui::views::teachers;
namespace cp = core::class_plan;
namespace edits = core::catalog_edits;

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  std::string item;
  for (char c : text + ",") {
    if (c != ',') {
      item += c;
    } else if (!item.empty()) {
      out.push_back(item);
      item.clear();
    }
  }
  return out;
}

Json optional_json(const auto& value) { return value ? Json(*value) : Json(); }

bool listed(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The status checks as the status bar would render them now.
Json checks_json(const auto& checks) {
  Json out = Json::array();
  for (const auto& check : checks) {
    const auto result = check();
    out.push_back({{"text", result.text}, {"ok", result.ok}});
  }
  return out;
}

// The centre's rows; a mark whose list a screen does not keep (null) is false.
Json center_rows(const auto& shown, const std::vector<std::string>* warnings, const std::vector<std::string>* locked,
                 const std::vector<std::string>* quiet) {
  Json lines = Json::array();
  for (const auto& row : shown.rows) {
    const auto note = shown.notes.find(row.key);
    const auto tip = shown.tips.find(row.key);
    const auto marked = [&row](const std::vector<std::string>* keys) { return keys && listed(*keys, row.key); };
    lines.push_back(
        {{"key", row.key},
         {"label", row.label},
         {"state", shown.states.at(row.key)},
         {"note", note == shown.notes.end() ? Json() : Json::array({note->second.first, note->second.second})},
         {"warning", marked(warnings)},
         {"locked", marked(locked)},
         {"quiet", marked(quiet)},
         {"tip", tip == shown.tips.end() ? std::string() : tip->second}});
  }
  return lines;
}

// What the class detail shows for the focused row.
Json detail_json(const ui::views::class_panel::Detail& detail) {
  return Json{{"title", detail.title},           {"message", detail.message},
              {"periods", optional_json(detail.periods)}, {"form", optional_json(detail.form)},
              {"doubles", optional_json(detail.doubles)}, {"other_value", optional_json(detail.other_value)},
              {"room_value", optional_json(detail.room_value)}};
}

Json grades_classes(const core::SchoolData& data, const std::vector<std::string>& selected,
                    const std::optional<std::string>& focus) {
  const gc::Roster roster = gc::fill_roster(&data);
  Json rows = Json::array();
  for (const auto& section : data.sections)
    rows.push_back({{"id", section->id}, {"cells", gc::row_cells(roster, *section)},
                    {"tags", gc::row_tags(roster, *section)}});
  const Json checks = checks_json(gc::status_checks(data));
  const std::vector<std::string> grades = ce::class_entities(&data, edits::SECTIONS, selected);
  const gc::Center shown = gc::center(&data, grades, "", gc::class_texts(data));
  const Json lines = center_rows(shown, &shown.warnings, nullptr, nullptr);
  return Json{{"roster", rows},
              {"checks", checks},
              {"center",
               {{"title", shown.title},
                {"enabled", shown.enabled},
                {"reason", shown.reason},
                {"label", shown.label},
                {"rows", lines}}},
              {"detail", detail_json(gc::detail(&data, grades, shown.rows, focus, "", false,
                                                core::catalog_stats::teacher_load(data)))}};
}

Json subjects(const core::SchoolData& data, const std::vector<std::string>& selected) {
  namespace sv = ui::views::subjects;
  const sv::Roster roster = sv::fill_roster(&data);
  Json rows = Json::array();
  for (const auto& subject : data.subjects)
    rows.push_back({{"id", subject->id}, {"cells", sv::row_cells(roster, *subject)}, {"tags", Json::array()}});
  const Json checks = checks_json(sv::status_checks(data));
  const sv::Center shown = sv::center(&data, ce::class_entities(&data, edits::SUBJECTS, selected), "", roster.periods);
  const Json lines = center_rows(shown, &shown.warnings, nullptr, &shown.quiet);
  Json levels = Json::array();
  for (const auto& [demand, without] : shown.demand_texts) levels.push_back(Json::array({demand, without}));
  return Json{{"roster", rows},
              {"checks", checks},
              {"center",
               {{"title", shown.title},
                {"enabled", shown.enabled},
                {"reason", shown.reason},
                {"rows", lines},
                {"without", shown.without},
                {"demand", levels}}}};
}

Json teachers(const core::SchoolData& data, const std::vector<std::string>& selected) {
  const tm::Roster roster = tm::fill_roster(&data);
  Json rows = Json::array();
  for (const auto& teacher : data.teachers)
    rows.push_back({{"id", teacher->id}, {"cells", tm::row_cells(roster, *teacher)},
                    {"tags", tm::row_tags(roster, *teacher)}});
  const Json checks = checks_json(tm::status_checks(data));
  const tm::Center shown = tm::center(&data, ce::class_entities(&data, edits::TEACHERS, selected), "");
  const Json lines = center_rows(shown, nullptr, nullptr, &shown.quiet);
  return Json{{"roster", rows},
              {"checks", checks},
              {"center",
               {{"title", shown.title},
                {"enabled", shown.enabled},
                {"reason", shown.reason},
                {"label", shown.label},
                {"rows", lines}}}};
}

Json class_editing(const core::project::Project& project, const std::vector<std::string>& selected) {
  const core::SchoolData& data = *project.data();
  const std::optional<cp::SchoolClass> item = selected.empty() ? std::nullopt : cp::find(data, selected.front());
  if (!item) throw dev::UsageError("no class with the key given by --select");
  const auto options = [](const std::vector<ce::PickOption>& list) {
    Json out = Json::array();
    for (const auto& option : list)
      out.push_back({{"value", option.value ? Json(*option.value) : Json()}, {"label", option.label}, {"state", option.state}});
    return out;
  };
  Json split;
  if (const std::optional<cp::Groups> start = ce::split_start(data, *item)) {
    ce::SplitSource source{*project.result(), project.aliases()};
    for (const auto& placement : project.displaced()) source.displaced.insert(placement->block_id);
    const auto [notes, warning] = ce::_split_preview(source, *item, *start);
    split = {{"groups", {start->label_1, start->label_2, start->subject_1, start->teacher_1,
                         start->room_1 ? Json(*start->room_1) : Json(), start->subject_2, start->teacher_2,
                         start->room_2 ? Json(*start->room_2) : Json()}},
             {"teachers_2", options(ce::_split_teachers(data, *item, start->subject_2, start->teacher_1,
                                                        core::catalog_stats::teacher_load(data)))},
             {"rooms_1", options(ce::_split_rooms(data, *item, 1, *start))},
             {"rooms_2", options(ce::_split_rooms(data, *item, 2, *start))},
             {"notes", notes},
             {"warning", warning}};
  }
  const std::string teacher = selected.size() > 1 ? selected[1] : item->teacher_id;
  return Json{{"tip", ce::row_tip(data, *item)},
              {"split", split},
              {"grades", options(ce::_grade_options(data, teacher, item->subject_id, item->section_id))}};
}

Json assign_teachers(const core::SchoolData& data) {
  namespace at = ui::views::assign_teachers;
  const auto rows = at::assign_rows(data, core::teacher_assign::propose(data), core::catalog_stats::teacher_load(data),
                                    [&data](const std::string& id) { return ui::views::class_editing::grade_name_of(&data, id); });
  Json lines = Json::array();
  for (const auto& row : rows) {
    Json options = Json::array();
    for (const auto& [id, text] : row.options) options.push_back(Json::array({id, text}));
    lines.push_back({{"section", row.key.first},
                     {"subject", row.key.second},
                     {"label", row.label},
                     {"teacher", row.teacher_id},
                     {"options", options},
                     {"problem", row.problem}});
  }
  return Json{{"rows", lines}, {"summary", at::summary(rows)}};
}

Json classrooms(const core::project::Project& project, const std::vector<std::string>& selected) {
  namespace cr = ui::views::classrooms;
  const core::SchoolData& data = *project.data();
  const cr::Occupancies occupancy = cr::fill_roster(&data, project.placements());
  Json rows = Json::array();
  for (const auto& room : data.rooms)
    rows.push_back({{"id", room->id}, {"cells", cr::row_cells(occupancy, *room)}, {"tags", cr::row_tags(occupancy, *room)}});
  const Json checks = checks_json(cr::status_checks(data, project.placements()));
  const cr::Pane shown = cr::room_pane(&data, project.placements(), ce::class_entities(&data, edits::ROOMS, selected),
                                       "", cr::default_texts(data));
  const Json lines = center_rows(shown, &shown.warnings, &shown.locked, nullptr);
  return Json{{"roster", rows},
              {"checks", checks},
              {"center",
               {{"title", shown.title},
                {"enabled", shown.enabled},
                {"reason", shown.reason},
                {"label", shown.usage},
                {"rows", lines}}}};
}

int run(const dev::Args& args) {
  const dev::Options opts(args);
  core::i18n::set_language(opts.get("lang").value_or("en"));
  const std::string screen = opts.arg(1, "SCREEN");
  core::project::Project project;
  const std::vector<std::string> selected = split_list(opts.get("select").value_or(""));
  const std::optional<std::string> focus = opts.get("focus");
  // One entry per class screen, and the class editor's and the assign dialog's own views.
  using Print = std::function<Json(const core::project::Project&)>;
  const std::map<std::string, Print> screens{
      {gc::settings().NAME, [&](const auto& p) { return grades_classes(*p.data(), selected, focus); }},
      {tm::settings().NAME, [&](const auto& p) { return teachers(*p.data(), selected); }},
      {ui::views::subjects::settings().NAME, [&](const auto& p) { return subjects(*p.data(), selected); }},
      {"classrooms", [&](const auto& p) { return classrooms(p, selected); }},
      {"class_editing", [&](const auto& p) { return class_editing(p, selected); }},
      {"assign_teachers", [](const auto& p) { return assign_teachers(*p.data()); }},
  };
  const auto found = screens.find(screen);
  if (found == screens.end()) throw dev::UsageError("not a class screen: '" + screen + "'");
  project.open(opts.arg(0, "WB"));
  dev::print_json(found->second(project));
  return 0;
}

dev::Registrar reg{"class-pane",
                   "class-pane WB grades_classes|teachers|subjects|classrooms|class_editing|assign_teachers "
                   "[--select ID,...] [--focus KEY] [--lang L]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
