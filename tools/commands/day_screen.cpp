// pelantro-dev day-screen WB [--level L] [--lang L] [--set I COLUMN TEXT]... [--answer go|cancel]
// [--apply OUT]: what the school-day screen shows of a project workbook, after typing each --set
// value into cell (row index I, COLUMN) in order, as the screen would: the table's lines for the
// level shown ("rows": item, name, start, end, minutes, levels, tags), the problems foot ("foot"),
// the level choice ("level_choice"), the recess-scheme widgets ("scheme") and the status checks
// ("checks"); "written" tells whether some value was written to the project. The question before
// losing lessons, availability or blocks is answered with --answer (default "cancel"); messages the
// screen would show go to standard error. --apply saves the project as OUT afterwards.
#include <iostream>
#include <string>
#include <vector>

#include "core/catalog/school_day.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tools/dev.hpp"
#include "ui/views/school_day_presenter.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace sd = core::school_day;
namespace sdp = ui::views::school_day;

struct ToolPort : sdp::Port {
  bool go = false;
  bool confirm(const std::string& message) override {
    std::cerr << "question: " << message << "\n";
    return go;
  }
  void changed_outside() override { std::cerr << "the workbook changed on disk\n"; }
  void after_data_edit() override {}
  void inform(const std::string& text) override { std::cerr << text << "\n"; }
  void fill() override {}
  void reload() override {}
};

struct Set {
  int index;
  std::string column, text;
};

int run(const dev::Args& args) {
  // "--set" takes three values; the rest are ordinary options.
  std::vector<Set> sets;
  dev::Args rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--set") {
      rest.push_back(args[i]);
      continue;
    }
    if (i + 3 >= args.size()) throw dev::UsageError("--set needs a row index, a column and a text");
    int index = 0;
    try {
      index = std::stoi(args[i + 1]);
    } catch (const std::exception&) {
      throw dev::UsageError("not a row index: '" + args[i + 1] + "'");
    }
    sets.push_back({index, args[i + 2], args[i + 3]});
    i += 3;
  }
  const dev::Options opts(rest);
  core::i18n::set_language(opts.get("lang").value_or("en"));
  const std::string answer = opts.get("answer").value_or("cancel");
  if (answer != "go" && answer != "cancel") throw dev::UsageError("--answer is go or cancel");

  core::project::Project project;
  project.open(opts.arg(0, "WB"));
  ToolPort port;
  port.go = answer == "go";
  sdp::SchoolDayPresenter screen(project, port);
  if (const auto level = opts.get("level")) {
    if (*level != sdp::ALL_LEVELS && !core::from_text<core::Level>(*level))
      throw dev::UsageError("not a level: '" + *level + "'");
    screen.choose_level(*level);
  }
  screen.refresh_levels();
  bool written = false;
  for (const Set& s : sets) written = screen.set_value(s.index, s.column, s.text) || written;
  const sdp::LevelChoice choice = screen.refresh_levels();

  const std::vector<sd::Draft> rows = screen.rows();
  const sdp::Problems problems = screen.problems(rows);
  Json table = Json::array();
  for (const sdp::Line& line : screen.lines(rows, problems)) {
    Json tags = Json::array();
    if (line.error)
      tags.push_back("error");
    else if (line.is_break)
      tags.push_back("break");
    table.push_back({{"item", line.item},
                     {"name", line.name},
                     {"start", line.values[0]},
                     {"end", line.values[1]},
                     {"minutes", line.values[2]},
                     {"levels", line.values[4]},
                     {"tags", tags}});
  }
  const sdp::Foot foot = screen.foot(rows, problems);
  Json options = Json::array();
  for (const auto& [value, label] : choice.options) options.push_back(Json::array({value, label}));
  const sdp::SchemeState scheme = screen.scheme_state(screen.blocked_reason().empty());
  Json checks = Json::array();
  for (const sdp::StatusCheck& check : screen.status_checks()) {
    const sdp::Check c = check();
    checks.push_back({{"text", c.text}, {"passed", c.passed}});
  }
  dev::print_json(Json{
      {"rows", table},
      {"foot", {{"summary", foot.summary}, {"problem", foot.problem}, {"image", foot.image}, {"color", foot.color}}},
      {"level_choice", {{"options", options}, {"value", choice.value}, {"shown", choice.shown}}},
      {"scheme",
       {{"shared", scheme.shared},
        {"check_enabled", scheme.check_enabled},
        {"check_tip", scheme.check_tip},
        {"info", scheme.info},
        {"groups_enabled", scheme.groups_enabled},
        {"recesses", screen.recess_summary_text()}}},
      {"checks", checks},
      {"written", written}});
  if (const auto out = opts.get("apply")) project.save_as(*out);
  return 0;
}

dev::Registrar reg{"day-screen",
                   "day-screen WB [--level L] [--lang L] [--set I COLUMN TEXT]... [--answer go|cancel] [--apply OUT]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
