// pelantro-dev demo build ID LANG OUT: builds the demo school in LANG and writes its workbook at OUT
// (as the program builds its pristine workbook); prints {"path": OUT}.
// pelantro-dev demo figures ID [--lang L]: the figures of the demo's pristine workbook in L
// (default "en"), built in the data folder first when missing: the 13 counts and "seconds".
#include "core/samples/demos.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace demos = core::demos;

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const std::string& action = opts.arg(0, "build|figures");
  if (action == "build") {
    if (opts.positional().size() != 4) throw dev::UsageError("demo build takes ID, LANG and OUT");
    const auto path = demos::write(opts.positional()[1], opts.positional()[2], opts.positional()[3]);
    dev::print_json({{"path", path.string()}});
    return 0;
  }
  if (action == "figures") {
    const std::string& id = opts.arg(1, "ID");
    const demos::Figures f = demos::figures(id, opts.get("lang").value_or("en"));
    dev::print_json({{"teachers", f.teachers},
                     {"subjects", f.subjects},
                     {"sections", f.sections},
                     {"rooms", f.rooms},
                     {"classes", f.classes},
                     {"periods", f.periods},
                     {"doubles", f.doubles},
                     {"splits", f.splits},
                     {"hourly", f.hourly},
                     {"shared_rooms", f.shared_rooms},
                     {"closed", f.closed},
                     {"errors", f.errors},
                     {"warnings", f.warnings},
                     {"seconds", f.seconds()}});
    return 0;
  }
  throw dev::UsageError("unknown demo action: " + action);
}

dev::Registrar reg{"demo", "demo build ID LANG OUT | demo figures ID [--lang L]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
