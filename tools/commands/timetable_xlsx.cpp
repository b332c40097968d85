// pelantro-dev timetable-xlsx (WB | SCHOOL.json | --json FILE | --sample NAME) [--kinds grade,teacher,room]
//                             [--single KIND:KEY] [--lang L] [--paper P] [--no-color]
//                             [--generated YYYY-MM-DDTHH:MM] -o OUT
// Writes the timetable workbook of the school's sheets (of the listed kinds, or of one sheet alone
// with --single) and prints {sheets, titles}.
#include <cstdio>
#include <set>
#include <sstream>

#include "core/exporter/xlsx_export.hpp"
#include "tools/dev.hpp"
#include "tools/sheet_input.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace sh = core::exporter::sheets;
namespace xe = core::exporter::xlsx_export;
using json = nlohmann::ordered_json;

// Turns a school into a saved workbook: the input is loaded, sheets are built into one list per
// kind, and the lists become a book that is saved and summarised as JSON. Either --single fills
// one list with one sheet, or --kinds decides which lists are filled. Saving comes after all
// argument checks made here, so a bad kind stops the command before save() is called.
int run(const dev::Args& all) {
  // The output option is taken out first, so Options parses only the arguments that remain.
  const auto [args, out_path] = dev::take_output(all);
  const dev::Options opts(args, {"no-color"});
  const auto input = dev::sheet_input(opts);

  xe::XlsxOptions o;
  o.paper = opts.get("paper").value_or("letter");
  o.language = opts.get("lang").value_or("en");
  o.color = !opts.flag("no-color");
  if (const auto g = opts.get("generated")) o.generated = dev::generated_time(*g);

  // Indexed by the numeric value of the sheet kind, so the enum order must match this one and the
  // argument order of xe::build().
  std::array<std::vector<sh::SheetRef>, 3> lists;  // grades, teachers, rooms
  bool single = false;
  // With --single, --kinds is not even read.
  if (const auto pick = opts.get("single")) {
    // Only the first colon splits: "room:A:1" gives kind "room" and key "A:1".
    const auto colon = pick->find(':');
    const auto kind = colon == std::string::npos ? std::nullopt : sh::kind_from_text(pick->substr(0, colon));
    if (!kind) throw dev::UsageError("--single takes KIND:KEY");
    lists[static_cast<std::size_t>(*kind)].push_back(
        sh::build_sheet(input.data, input.placements, *kind, pick->substr(colon + 1), input.base_dir));
    single = true;
  } else {
    std::set<std::string> kinds{"grade", "teacher", "room"};
    if (const auto wanted = opts.get("kinds")) {
      // The default set is replaced, not extended. Repeated kinds collapse in the set, and an
      // empty list leaves all three lists empty.
      kinds.clear();
      std::stringstream list(*wanted);
      for (std::string k; std::getline(list, k, ',');) {
        if (!sh::kind_from_text(k)) throw dev::UsageError("--kinds takes grade, teacher and room");
        kinds.insert(k);
      }
    }
    // Walks the fixed KINDS order, so the order typed in --kinds has no effect.
    for (const auto kind : sh::KINDS)
      if (kinds.count(std::string(sh::to_text(kind))))
        lists[static_cast<std::size_t>(kind)] = sh::build_sheets(input.data, input.placements, kind, input.base_dir);
  }

  const auto book = xe::build(lists[0], lists[1], lists[2], o, single);
  xe::save(book, out_path);
  json titles = json::array();
  for (const auto& s : book.sheets) titles.push_back(s.title);
  dev::print_json({{"sheets", book.sheets.size()}, {"titles", titles}});
  return 0;
}

dev::Registrar reg{"timetable-xlsx",
                   "timetable-xlsx (WB | SCHOOL.json | --json FILE | --sample NAME) [--kinds grade,teacher,room] "
                   "[--single KIND:KEY] [--lang L] [--paper P] [--no-color] [--generated YYYY-MM-DDTHH:MM] -o OUT",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
