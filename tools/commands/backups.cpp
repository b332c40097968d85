// pelantro-dev backups list [--folder F] [--workbook W]: the backups newest first, each
// {"path", "workbook", "when" (ISO local time), "size"}.
// pelantro-dev backups restore BACKUP TARGET [--folder F]: {"restored": absolute target}; a refusal
// is printed as {"error": key, "params": {...}} on standard error with exit status 1.
#include <chrono>
#include <cstdio>

#include "core/project/backups.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace backups = core::backups;

std::string iso(std::chrono::local_seconds when) {
  using namespace std::chrono;
  const auto day = floor<days>(when);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{when - day};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const std::string& action = opts.arg(0, "list|restore");
  std::optional<std::filesystem::path> folder;
  if (auto f = opts.get("folder")) folder = *f;
  if (action == "list") {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& b : backups::listing(folder, opts.get("workbook")))
      out.push_back({{"path", b.path.string()}, {"workbook", b.workbook}, {"when", iso(b.when)}, {"size", b.size}});
    dev::print_json(out);
    return 0;
  }
  if (action == "restore") {
    if (opts.positional().size() != 3) throw dev::UsageError("backups restore takes BACKUP and TARGET");
    const auto restored = backups::restore(opts.positional()[1], opts.positional()[2], folder);
    dev::print_json({{"restored", restored.string()}});
    return 0;
  }
  throw dev::UsageError("unknown backups action: " + action);
}

dev::Registrar reg{"backups", "backups list [--folder F] [--workbook W] | backups restore BACKUP TARGET [--folder F]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
