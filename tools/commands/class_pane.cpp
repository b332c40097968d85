// pelantro-dev class-pane WB SCREEN [--select ID,...] [--lang L]: what a class screen shows of a
// project workbook, from its display-free model: the roster ("roster": id, cells, tags), the status
// checks ("checks": text, ok) and the centre pane with the ids given selected in the roster
// ("center": title, enabled, reason, load label, and per row key, label, state, note, warning,
// locked, quiet, tip). SCREEN is "grades_classes", "classrooms" (its centre gives the usage label as
// "label"), or "class_editing": what the class editor offers
// for the class whose key is the first id given ("tip"; "split": the groups the split dialog starts
// from, group 2's teacher options, both room lists and the preview of splitting as it starts;
// "grades": the grade options of the class's teacher, or of the teacher given as second id).
#include <algorithm>
#include <string>
#include <vector>

#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/school/models.hpp"
#include "tools/dev.hpp"
#include "ui/views/class_editing_logic.hpp"
#include "ui/views/classrooms_model.hpp"
#include "ui/views/grades_classes_model.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace gc = ui::views::grades_classes;
namespace cp = core::class_plan;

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

// The class-editing layer gives the screen its class labels and row tips; the tool names a class by
// its subject, a group by its subject and group label, and tips a class without teacher.
gc::ClassTexts class_texts(const core::SchoolData& data) {
  return {
      [&data](const cp::SchoolClass& item, const std::vector<cp::SchoolClass>&) {
        std::string label = gc::subject_name(data, item.subject_id);
        if (const auto groups = cp::groups_of(data, item))
          label += " (" + (item.group == cp::GROUP_2 ? groups->label_2 : groups->label_1) + ")";
        return label;
      },
      [](const cp::SchoolClass& item) {
        return !item.is_split() && item.teacher_id.empty() ? core::i18n::t("classes.no_teacher_tip") : std::string();
      },
  };
}

Json grades_classes(const core::SchoolData& data, const std::vector<std::string>& selected) {
  const gc::Roster roster = gc::fill_roster(&data);
  Json rows = Json::array();
  for (const auto& section : data.sections)
    rows.push_back({{"id", section->id}, {"cells", gc::row_cells(roster, *section)},
                    {"tags", gc::row_tags(roster, *section)}});
  Json checks = Json::array();
  for (const auto& check : gc::status_checks(data)) {
    const auto result = check();
    checks.push_back({{"text", result.text}, {"ok", result.ok}});
  }
  const gc::Center shown = gc::center(&data, gc::class_entities(&data, selected), "", class_texts(data));
  Json lines = Json::array();
  for (const auto& row : shown.rows) {
    const auto note = shown.notes.find(row.key);
    const auto tip = shown.tips.find(row.key);
    lines.push_back(
        {{"key", row.key},
         {"label", row.label},
         {"state", shown.states.at(row.key)},
         {"note", note == shown.notes.end() ? Json() : Json::array({note->second.first, note->second.second})},
         {"warning", std::find(shown.warnings.begin(), shown.warnings.end(), row.key) != shown.warnings.end()},
         {"locked", false},
         {"quiet", false},
         {"tip", tip == shown.tips.end() ? std::string() : tip->second}});
  }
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
  namespace ce = ui::views::class_editing;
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
    ce::SplitSource source{*project.result(), project.aliases(), {}, project.late_blocks()};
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

bool listed(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

Json classrooms(const core::project::Project& project, const std::vector<std::string>& selected) {
  namespace cr = ui::views::classrooms;
  const core::SchoolData& data = *project.data();
  const cr::Occupancies occupancy = cr::fill_roster(&data, project.placements());
  Json rows = Json::array();
  for (const auto& room : data.rooms)
    rows.push_back({{"id", room->id}, {"cells", cr::row_cells(occupancy, *room)}, {"tags", cr::row_tags(occupancy, *room)}});
  Json checks = Json::array();
  for (const auto& check : cr::status_checks(data, project.placements())) {
    const auto result = check();
    checks.push_back({{"text", result.text}, {"ok", result.ok}});
  }
  const cr::Pane shown = cr::room_pane(&data, project.placements(), cr::class_entities(&data, selected), "",
                                       cr::default_texts(data));
  Json lines = Json::array();
  for (const auto& row : shown.rows) {
    const auto note = shown.notes.find(row.key);
    const auto tip = shown.tips.find(row.key);
    lines.push_back(
        {{"key", row.key},
         {"label", row.label},
         {"state", shown.states.at(row.key)},
         {"note", note == shown.notes.end() ? Json() : Json::array({note->second.first, note->second.second})},
         {"warning", listed(shown.warnings, row.key)},
         {"locked", listed(shown.locked, row.key)},
         {"quiet", false},
         {"tip", tip == shown.tips.end() ? std::string() : tip->second}});
  }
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
  if (screen != gc::settings().NAME && screen != "class_editing" && screen != "classrooms")
    throw dev::UsageError("not a class screen: '" + screen + "'");
  core::project::Project project;
  project.open(opts.arg(0, "WB"));
  const std::vector<std::string> selected = split_list(opts.get("select").value_or(""));
  if (screen == "class_editing") {
    dev::print_json(class_editing(project, selected));
    return 0;
  }
  if (screen == "classrooms") {
    dev::print_json(classrooms(project, selected));
    return 0;
  }
  dev::print_json(grades_classes(*project.data(), selected));
  return 0;
}

dev::Registrar reg{"class-pane", "class-pane WB grades_classes|classrooms|class_editing [--select ID,...] [--lang L]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
