// pelantro-dev export (WB | SCHOOL.json | --json FILE | --sample NAME) [--folder DIR]
//                     [--packages a,b|none] [--formats pdf,xlsx|none] [--pattern P] [--lang L]
//                     [--only KIND:KEY] [--paper P] [--no-color] [--contact] [--generated YYYY-MM-DDTHH:MM]
// Plans and writes an export on the export thread, as the program does, and prints {events,
// written, seconds}: every event of the run in order, the files written and the wall time.
#include <chrono>

#include "core/exporter/worker.hpp"
#include "tools/export_input.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace pk = core::exporter::packages;
namespace wk = core::exporter::worker;
using json = nlohmann::ordered_json;

int run(const dev::Args& args) {
  const dev::Options opts(args, dev::export_flags());
  const auto input = dev::sheet_input(opts);
  const auto options = dev::export_options(opts, input);
  const auto protect = dev::protected_inputs(opts);
  const auto files = pk::plan(input.data, input.placements, options, input.base_dir, protect);

  const auto started = std::chrono::steady_clock::now();
  wk::ExportWorker worker(files, options, pk::RunHooks{.writer = {}, .protected_paths = protect});
  worker.start();
  json events = json::array();
  json written = json::array();
  for (bool closed = false; !closed;) {
    if (!worker.wait(0.05) && worker.events.empty()) continue;
    for (const auto& e : worker.events.drain()) {
      events.push_back(dev::event_json(e));
      if (wk::is_closing(e.kind)) {
        for (const auto& p : e.written) written.push_back(p.string());
        closed = true;
        break;
      }
    }
  }
  worker.wait(60.0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  dev::print_json({{"events", events}, {"written", written}, {"seconds", seconds}});
  return 0;
}

dev::Registrar reg{"export",
                   "export (WB | SCHOOL.json | --json FILE | --sample NAME) [--folder DIR] [--packages a,b|none] "
                   "[--formats pdf,xlsx|none] [--pattern P] [--lang L] [--only KIND:KEY] [--paper P] [--no-color] "
                   "[--contact] [--generated YYYY-MM-DDTHH:MM]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
