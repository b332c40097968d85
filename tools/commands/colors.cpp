// pelantro-dev colors [--from I] [--to I] [--variant-from V] [--variant-to V]: every subject palette
// at every index and variant of the ranges (bounds included), one "PALETTE INDEX VARIANT #RRGGBB"
// line each, palettes in their offered order, then variants, then indices ascending.
#include <cstdio>

#include "core/school/subject_colors.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

int run(const dev::Args& args) {
  const dev::Options opts(args);
  if (!opts.positional().empty()) throw dev::UsageError("colors takes only options");
  const long long from = opts.get_int("from", -20);
  const long long to = opts.get_int("to", 99);
  const long long variant_from = opts.get_int("variant-from", -3);
  const long long variant_to = opts.get_int("variant-to", 5);
  if (to - from > 100000 || variant_to - variant_from > 1000) throw dev::UsageError("ranges too large");
  for (const auto palette : core::subject_colors::PALETTES)
    for (long long v = variant_from; v <= variant_to; ++v)
      for (long long i = from; i <= to; ++i)
        std::printf("%.*s %lld %lld %s\n", static_cast<int>(palette.size()), palette.data(), i, v,
                    core::subject_colors::color(palette, i, v).c_str());
  return 0;
}

dev::Registrar reg{"colors", "colors [--from I] [--to I] [--variant-from V] [--variant-to V]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
