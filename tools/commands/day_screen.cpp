// pelantro-dev day-screen WB [--level L] [--lang L] [--set I COLUMN TEXT]... [--add]... [--remove I]...
// [--levels I L,...]... [--days D,...]... [--template KEY]... [--generate SETTING.json]...
// [--copy-from L]... [--split]... [--join]... [--groups JSON]... [--answer go|cancel] [--apply OUT]:
// what the school-day
// screen shows of a project workbook after the edits given, in their order, as the screen would
// make them: --set types TEXT into cell (row index I, COLUMN), --add appends a period, --remove
// removes row I (or takes the chosen level off it), --levels ticks the levels L,... of row I in its
// levels menu ("all" for every level), --days ticks the school days D,..., --template generates the
// whole day from a built-in template as prefilled, --generate from the setting in a JSON file
// ({"start", "length", "count", "recesses": [{"after", "length", "lunch", "by_level"}]}; missing
// fields keep the dialog's prefill), --copy-from copies level L's day into the level shown, --split
// and --join switch the recess scheme, --groups chooses the level groups (a JSON list of lists of
// level values): the table's lines for the
// level shown ("rows": item, name, start, end, minutes, levels, tags), the problems foot ("foot"),
// the level choice ("level_choice"), the recess-scheme widgets ("scheme") and the status checks
// ("checks"); "written" tells whether some value was written to the project. The question before
// losing lessons, availability or blocks is answered with --answer (default "cancel"); messages the
// screen would show go to standard error. "generated" lists, for each generation, the dialog's
// preview of the setting accepted ([summary, warning]) and "undo_depth" the project's undo steps.
// --apply saves the project as OUT afterwards.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/catalog/school_day.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/school/models.hpp"
#include "tools/dev.hpp"
#include "ui/views/school_day/school_day_logic.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace sd = core::school_day;
namespace sdp = ui::views::school_day;

struct ToolPort : sdp::Port {
  bool go = false;
  // The dialogs' answers: the setting to generate (none: the prefill as it is) and the grouping.
  std::optional<Json> setting;
  std::optional<sdp::Grouping> grouping;
  Json generated = Json::array();
  std::optional<sdp::Setting> ask_generate(const std::string&, const sdp::Setting& prefill,
                                           const ui::views::generate_periods::Preview& preview) override {
    sdp::Setting accepted = prefill;
    if (setting) {
      const Json& s = *setting;
      accepted.start = s.value("start", accepted.start);
      accepted.length = s.value("length", accepted.length);
      accepted.count = s.value("count", accepted.count);
      if (s.contains("recesses")) {
        accepted.recesses.clear();
        for (const Json& r : s.at("recesses"))
          accepted.recesses.push_back(
              sd::Recess{r.at("after").get<int>(), r.at("length").get<int>(), r.value("lunch", false), r.value("by_level", false)});
      }
    }
    // What the dialog would show, and refuse, for the setting: its own checks first.
    ui::views::generate_periods::Fields fields{accepted.start, std::to_string(accepted.length), std::to_string(accepted.count), {}};
    for (const sd::Recess& r : accepted.recesses)
      fields.rows.push_back({std::to_string(r.after), std::to_string(r.length), r.lunch, r.by_level});
    const auto shown = ui::views::generate_periods::refresh(fields, preview);
    generated.push_back(Json::array({shown.summary, shown.warning}));
    if (!shown.ok) return std::nullopt;
    return accepted;
  }
  std::optional<sdp::Grouping> ask_groups(const sdp::Levels&, const sdp::Grouping&) override { return grouping; }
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

// One edit of the day, in command-line order.
struct Edit {
  std::string kind;  // "set", "add", "remove", "levels", "days", "template", "generate", "copy", "split",
                     // "join", "groups"
  int index = 0;
  std::string column, text;
};

int row_index(const std::string& text) {
  try {
    std::size_t used = 0;
    const int index = std::stoi(text, &used);
    if (used == text.size()) return index;
  } catch (const std::exception&) {
  }
  throw dev::UsageError("not a row index: '" + text + "'");
}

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

int run(const dev::Args& args) {
  // The edits take their values with them; the rest are ordinary options.
  std::vector<Edit> edits;
  dev::Args rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const auto needs = [&](std::size_t count, const char* what) {
      if (i + count >= args.size()) throw dev::UsageError(word + " needs " + what);
    };
    if (word == "--set") {
      needs(3, "a row index, a column and a text");
      edits.push_back({"set", row_index(args[i + 1]), args[i + 2], args[i + 3]});
      i += 3;
    } else if (word == "--add") {
      edits.push_back({"add", 0, {}, {}});
    } else if (word == "--remove") {
      needs(1, "a row index");
      edits.push_back({"remove", row_index(args[i + 1]), {}, {}});
      i += 1;
    } else if (word == "--levels") {
      needs(2, "a row index and levels");
      edits.push_back({"levels", row_index(args[i + 1]), {}, args[i + 2]});
      i += 2;
    } else if (word == "--days") {
      needs(1, "days");
      edits.push_back({"days", 0, {}, args[i + 1]});
      i += 1;
    } else if (word == "--template" || word == "--generate" || word == "--copy-from" || word == "--groups") {
      needs(1, "a value");
      edits.push_back({word.substr(2), 0, {}, args[i + 1]});
      i += 1;
    } else if (word == "--split" || word == "--join") {
      edits.push_back({word.substr(2), 0, {}, {}});
    } else {
      rest.push_back(word);
    }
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
  for (const Edit& e : edits) {
    bool done = false;
    if (e.kind == "set") {
      done = screen.set_value(e.index, e.column, e.text);
    } else if (e.kind == "add") {
      done = screen.add_period();
    } else if (e.kind == "remove") {
      done = screen.remove_row(e.index);
    } else if (e.kind == "levels") {
      sdp::Levels ticked;
      for (const std::string& name : split_list(e.text)) {
        if (name == sdp::ALL_LEVELS) {
          ticked = screen.levels();
        } else if (const auto level = core::from_text<core::Level>(name)) {
          ticked.push_back(*level);
        } else {
          throw dev::UsageError("not a level: '" + name + "'");
        }
      }
      done = screen.set_levels(e.index, ticked);
    } else if (e.kind == "template") {
      const auto it = std::find_if(sd::TEMPLATES.begin(), sd::TEMPLATES.end(),
                                   [&](const sd::Template& day) { return day.key == e.text; });
      if (it == sd::TEMPLATES.end()) throw dev::UsageError("not a template: '" + e.text + "'");
      port.setting.reset();
      done = screen.generate_periods(*it);
    } else if (e.kind == "generate") {
      std::ifstream in(e.text);
      if (!in) throw dev::UsageError("cannot read '" + e.text + "'");
      try {
        port.setting = Json::parse(in);
      } catch (const nlohmann::json::exception&) {
        throw dev::UsageError("not a setting: '" + e.text + "'");
      }
      try {
        done = screen.generate_periods();
      } catch (const nlohmann::json::exception&) {
        throw dev::UsageError("not a setting: '" + e.text + "'");
      }
    } else if (e.kind == "copy-from") {
      const auto level = core::from_text<core::Level>(e.text);
      if (!level) throw dev::UsageError("not a level: '" + e.text + "'");
      done = screen.copy_from(*level);
    } else if (e.kind == "split") {
      done = screen.split_levels();
    } else if (e.kind == "join") {
      done = screen.join_levels();
    } else if (e.kind == "groups") {
      sdp::Grouping grouping;
      try {
        for (const Json& group : Json::parse(e.text)) {
          grouping.emplace_back();
          for (const Json& name : group) {
            const auto level = core::from_text<core::Level>(name.get<std::string>());
            if (!level) throw dev::UsageError("not a level: " + name.dump());
            grouping.back().push_back(*level);
          }
        }
      } catch (const nlohmann::json::exception&) {
        throw dev::UsageError("--groups takes a JSON list of lists of levels");
      }
      port.grouping = grouping;
      done = screen.choose_groups();
    } else {
      const std::vector<std::string> days = split_list(e.text);
      for (const std::string& day : days)
        if (std::find(core::DAYS.begin(), core::DAYS.end(), day) == core::DAYS.end())
          throw dev::UsageError("not a day: '" + day + "'");
      const sdp::DayToggle toggled = screen.toggle_day(days);
      if (toggled.none_left) std::cerr << core::i18n::t("school.rule.one_day") << "\n";
      done = toggled.written;
    }
    written = done || written;
  }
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
      {"generated", port.generated},
      {"undo_depth", project.batches().size()},
      {"written", written}});
  if (const auto out = opts.get("apply")) project.save_as(*out);
  return 0;
}

dev::Registrar reg{"day-screen",
                   "day-screen WB [--level L] [--lang L] [--set I COLUMN TEXT]... [--add]... [--remove I]... "
                   "[--levels I L,...]... [--days D,...]... [--template KEY]... [--generate SETTING.json]... "
                   "[--copy-from L]... [--split]... [--join]... [--groups JSON]... [--answer go|cancel] [--apply OUT]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
