// pelantro-dev guide OP WB ...: the step-by-step guide's model over a project workbook.
//   record WB                  the progress stored in the workbook's meta as read back
//                              ({mode, step, flags, passed}), or null
//   check WB STEP [--mode M] [--flags a,b] [--passed x,y]
//                              {ready, done, missing: [{key, params}], notes} of the step for a
//                              record of mode M (default "here") at STEP with those flags and
//                              passed steps (taken as given), over the opened project
//   counts WB                  the sizes of the school's lists the steps' texts use
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/guide/guide.hpp"
#include "core/project/project.hpp"
#include "core/workbook/excel_io.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace guide = core::guide;

std::set<std::string> comma_list(const std::optional<std::string>& text) {
  std::set<std::string> out;
  if (!text) return out;
  std::size_t start = 0;
  while (start <= text->size()) {
    const std::size_t comma = std::min(text->find(',', start), text->size());
    if (comma > start) out.insert(text->substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

Json messages_json(const std::vector<guide::Message>& messages) {
  Json out = Json::array();
  for (const auto& m : messages) out.push_back({{"key", m.key}, {"params", dev::params_json(m.params)}});
  return out;
}

Json list_json(const guide::Record& record, const std::set<std::string>& values, bool in_step_order) {
  Json out = Json::array();
  if (!in_step_order) {
    for (const auto& v : values) out.push_back(v);
    return out;
  }
  for (const auto& s : record.steps())
    if (values.count(std::string(s)) != 0) out.push_back(s);
  return out;
}

int run(const dev::Args& args) {
  if (args.empty()) throw dev::UsageError("give record, check or counts");
  const std::string op = args.front();
  const dev::Options opts(dev::Args(args.begin() + 1, args.end()));
  const std::string workbook = opts.arg(0, "workbook");

  if (op == "record") {
    const auto loaded = core::excel_io::load_workbook(workbook);
    const auto record = guide::Record::from_meta(loaded.data.meta.guide);
    if (!record) {
      dev::print_json(nullptr);
      return 0;
    }
    dev::print_json({{"mode", record->mode},
                     {"step", record->step},
                     {"flags", list_json(*record, record->flags, false)},
                     {"passed", list_json(*record, record->passed, true)}});
    return 0;
  }
  if (op == "counts") {
    const auto loaded = core::excel_io::load_workbook(workbook);
    dev::print_json(dev::params_json(guide::counts(loaded.data)));
    return 0;
  }
  if (op == "check") {
    const std::string step = opts.arg(1, "step");
    const guide::Record record{opts.get("mode").value_or(std::string(guide::HERE)), step,
                               comma_list(opts.get("flags")), comma_list(opts.get("passed"))};
    core::project::Project project;
    project.open(workbook);
    const guide::Check result = guide::check(step, project, record);
    dev::print_json({{"ready", result.ready()},
                     {"done", guide::done(step, project, record)},
                     {"missing", messages_json(result.missing)},
                     {"notes", messages_json(result.notes)}});
    return 0;
  }
  throw dev::UsageError("unknown guide operation " + op);
}

dev::Registrar reg{"guide",
                   "guide (record WB | check WB STEP [--mode M] [--flags a,b] [--passed x,y] | counts WB)", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
