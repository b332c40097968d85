// pelantro-dev base-write --lang L [--rows WB] [--now ISO] OUT: writes a base lists workbook in the
// language L to OUT, filled with the lists of the project WB when given (the drop-down of levels
// then lists the project's levels), stamped with the time ISO ("2025-03-01T08:30:15", an offset
// such as "+02:00" or "Z" kept) instead of the current local time. Prints {"written": OUT}.
#include <set>

#include "core/catalog/base_file.hpp"
#include "core/workbook/excel_io.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace base = core::base_file;

base::Moment moment(const std::string& text) {
  const auto parsed = core::xlsx::parse_iso_datetime(text);
  const auto* time = parsed ? std::get_if<core::xlsx::DateTime>(&*parsed) : nullptr;
  if (time == nullptr) throw dev::UsageError("--now takes a date and time such as 2025-03-01T08:30:15");
  base::Moment out{*time};
  const std::size_t t = text.find('T');
  const std::size_t sign = text.find_first_of("+-", t == std::string::npos ? text.size() : t);
  if (!text.empty() && text.back() == 'Z') {
    out.offset_minutes = 0;
  } else if (sign != std::string::npos) {
    const std::string zone = text.substr(sign + 1);
    if (zone.size() != 5 || zone[2] != ':') throw dev::UsageError("--now takes an offset such as +02:00");
    const int minutes = std::stoi(zone.substr(0, 2)) * 60 + std::stoi(zone.substr(3, 2));
    out.offset_minutes = text[sign] == '-' ? -minutes : minutes;
  }
  return out;
}

int run(const dev::Args& args) {
  const dev::Options options(args);
  const auto language = options.get("lang");
  if (!language) throw dev::UsageError("base-write needs --lang");
  std::optional<base::SheetRows> rows;
  std::vector<core::Level> levels;
  if (const auto project = options.get("rows")) {
    const auto result = core::excel_io::load_workbook(*project);
    rows = base::current_rows(result.data, *language);
    std::set<core::Level> used;
    for (const auto& section : result.data.sections) used.insert(section->level);
    levels.assign(used.begin(), used.end());
  }
  const auto now = options.get("now");
  const auto written = base::write(options.arg(0, "an output file"), *language, levels, rows ? &*rows : nullptr,
                                   now ? std::optional<base::Moment>(moment(*now)) : std::nullopt);
  nlohmann::ordered_json out;
  out["written"] = written.string();
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"base-write", "base-write --lang L [--rows WB] [--now ISO] OUT", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
