// pelantro-dev week WB SHEET ID [--names full|short] [--lang L]: the week panel of one teacher,
// room, section or subject as its catalog screen shows it for the workbook opened as the program
// opens it: the lesson cells ("cells": day, period, span, split, parts with text, secondary and
// colour) and the words of every slot of the week, breaks aside ("details": "day/period" -> text;
// a slot inside a lesson gets the lesson's words), over the entity's availability, in language L
// (default "en") and with short names unless --names full.
#include <map>
#include <string>

#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/school/entity_week.hpp"
#include "tools/dev.hpp"
#include "ui/views/catalog/catalog_week_logic.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace cw = ui::views::catalog_week;
namespace ag = ui::widgets::availability_grid;
namespace ew = core::entity_week;
namespace edits = core::catalog_edits;

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const std::string& path = opts.arg(0, "WB");
  const std::string& sheet = opts.arg(1, "SHEET");
  const std::string& id = opts.arg(2, "ID");
  if (sheet != ew::TEACHERS && sheet != ew::ROOMS && sheet != ew::SECTIONS && sheet != ew::SUBJECTS)
    throw dev::UsageError("SHEET is teachers, rooms, sections or subjects");
  const std::string names = opts.get("names").value_or("short");
  if (names != "full" && names != "short") throw dev::UsageError("--names takes full or short");
  const std::string language = opts.get("lang").value_or("en");
  core::i18n::set_language(language);
  const cw::Translate texts = cw::language_texts(language);

  core::project::Project project;
  project.open(path);
  const core::SchoolData& data = *project.data();
  // The subjects screen shows no availability of its own.
  ag::SlotTexts blocked;
  if (sheet != ew::SUBJECTS) blocked = cw::to_slot_texts(edits::blocked_slots(*project.result(), sheet, id));
  const cw::Week week = ew::week(data, project.placements(), sheet, id);

  Json cells = Json::array();
  for (const auto& [slot, cell] : cw::grid_cells(&data, week, sheet, names == "full", texts)) {
    Json parts = Json::array();
    for (const ag::CellPart& part : cell.parts)
      parts.push_back({{"text", part.text},
                       {"secondary", part.secondary},
                       {"color", part.color ? Json(*part.color) : Json(nullptr)},
                       {"span", part.span}});
    cells.push_back({{"day", slot.day}, {"period", slot.period}, {"span", cell.span}, {"split", cell.split}, {"parts", parts}});
  }
  // A slot a lesson covers past its start is described as the lesson, as the grid selects it.
  std::map<std::string, ag::Slot> starts;
  for (const auto& [slot, occupants] : week)
    for (const ew::Occupant& occupant : occupants)
      for (const std::string& period : occupant.period_ids)
        starts.emplace(slot.first + "/" + period, ag::Slot{slot.first, slot.second});
  Json details = Json::object();
  for (const std::string& day : data.config.school_days)
    for (const auto& period : data.ordered_periods()) {
      if (period->is_break) continue;
      const std::string key = day + "/" + period->id;
      auto start = starts.find(key);
      details[key] = cw::describe_cell(&data, week, blocked, start == starts.end() ? ag::Slot{day, period->id} : start->second,
                                       texts);
    }
  dev::print_json(Json{{"cells", cells}, {"details", details}});
  return 0;
}

dev::Registrar reg{"week", "week WB SHEET ID [--names full|short] [--lang L]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
