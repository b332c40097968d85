// pelantro-dev recovery write WB --number N [--name NAME] [--source PATH] [--demo ID]: writes a
// recovery copy of the project workbook WB (the workbook as read, its own content kept) as this
// run's copy number N and prints {"workbook", "note"}. --name defaults to WB's file name.
// pelantro-dev recovery leftovers [--now ISO]: the scan (which deletes old offered and broken
// copies); each listed copy as {"workbook", "note", "name", "source", "demo", "saved", "pid",
// "offered", "source_changed"}.
// pelantro-dev recovery offered NOTE: records in the note that the copy was offered, as the
// start-up offer does once it has asked about it; prints the copy as leftovers lists it.
#include <chrono>
#include <cstdio>

#include "core/project/recovery.hpp"
#include "core/workbook/excel_io.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace recovery = core::recovery;
using nlohmann::ordered_json;

std::string iso(recovery::LocalTime when) {
  using namespace std::chrono;
  const auto day = floor<days>(when);
  const year_month_day ymd{day};
  const hh_mm_ss<microseconds> hms{when - day};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  std::string out = buf;
  if (const auto micro = hms.subseconds().count()) {
    std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(micro));
    out += buf;
  }
  return out;
}

ordered_json copy_json(const recovery::Copy& c) {
  return {{"workbook", c.workbook.string()},
          {"note", c.note().string()},
          {"name", c.name},
          {"source", c.source ? ordered_json(c.source->string()) : ordered_json(nullptr)},
          {"demo", c.demo ? ordered_json(*c.demo) : ordered_json(nullptr)},
          {"saved", iso(c.saved)},
          {"pid", c.pid},
          {"offered", c.offered},
          {"rebuilt", c.rebuilt},
          {"source_changed", recovery::source_changed(c)}};
}

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const std::string& action = opts.arg(0, "write|leftovers");
  if (action == "write") {
    const std::filesystem::path wb = opts.arg(1, "WB");
    const auto number = opts.get("number");
    if (!number) throw dev::UsageError("recovery write needs --number N");
    auto loaded = core::excel_io::load_workbook(wb);
    std::optional<std::filesystem::path> source;
    if (auto s = opts.get("source")) source = *s;
    // The workbook as read is the work, as the program's copy holds the workbook it read.
    core::excel_io::WorkCopy work;
    work.book = std::move(loaded.book);
    work.source = loaded.source;
    work.data = loaded.data;
    work.language = loaded.source.language;
    const auto path = recovery::write(recovery::target(opts.get_int("number", 0)), work,
                                      opts.get("name").value_or(wb.filename().string()), source, opts.get("demo"));
    dev::print_json({{"workbook", path.string()}, {"note", std::filesystem::path(path).replace_extension(".json").string()}});
    return 0;
  }
  if (action == "leftovers") {
    std::optional<recovery::LocalTime> now;
    if (auto text = opts.get("now")) {
      now = recovery::parse_time(*text);
      if (!now) throw dev::UsageError("--now needs an ISO local time: " + *text);
    }
    ordered_json out = ordered_json::array();
    for (const auto& c : recovery::leftovers(now)) out.push_back(copy_json(c));
    dev::print_json(out);
    return 0;
  }
  if (action == "offered") {
    const auto copy = recovery::read(opts.arg(1, "NOTE"));
    if (!copy) throw dev::UsageError("not a readable recovery note: " + opts.arg(1, "NOTE"));
    recovery::mark_offered(*copy);
    const auto marked = recovery::read(copy->note());
    if (!marked) throw dev::UsageError("the note cannot be read back: " + copy->note().string());
    dev::print_json(copy_json(*marked));
    return 0;
  }
  throw dev::UsageError("unknown recovery action: " + action);
}

dev::Registrar reg{"recovery",
                   "recovery write WB --number N [--name NAME] [--source PATH] [--demo ID] | recovery leftovers [--now ISO] | "
                   "recovery offered NOTE",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
