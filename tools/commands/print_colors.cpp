// pelantro-dev print-colors [--count N] [--seed S]: the print colour arithmetic on the 256 greys,
// then on N colours (default 1000) drawn from a fixed linear congruential sequence, one line each:
//   COLOR tint grey_of text_on mix(COLOR, #FFFFFF, 0.35) mix(COLOR, #000000, 0.5) luminance(17 digits)
#include <cinttypes>
#include <cstdio>

#include "core/exporter/colors.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace pc = core::exporter::colors;

void line(const std::string& c) {
  std::printf("%s %s %s %s %s %s %.17g\n", c.c_str(), pc::tint(c).c_str(), pc::grey_of(c).c_str(),
              pc::text_on(c).c_str(), pc::mix(c, "#FFFFFF", 0.35).c_str(), pc::mix(c, "#000000", 0.5).c_str(),
              pc::relative_luminance(c));
}

int run(const dev::Args& args) {
  const dev::Options opts(args);
  if (!opts.positional().empty()) throw dev::UsageError("print-colors takes only options");
  const long long count = opts.get_int("count", 1000);
  std::uint64_t state = static_cast<std::uint64_t>(opts.get_int("seed", 1));
  if (count < 0 || count > 1000000) throw dev::UsageError("--count takes 0 to 1000000");
  char buf[8];
  for (int v = 0; v < 256; ++v) {
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", v, v, v);
    line(buf);
  }
  for (long long i = 0; i < count; ++i) {
    state = (state * 6364136223846793005ULL + 1442695040888963407ULL);
    const unsigned rgb = static_cast<unsigned>(state >> 40) & 0xFFFFFFu;
    // Lower-case digits on every other colour: inputs may use either case.
    std::snprintf(buf, sizeof buf, (i % 2) ? "#%06x" : "#%06X", rgb);
    line(buf);
  }
  return 0;
}

dev::Registrar reg{"print-colors", "print-colors [--count N] [--seed S]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
