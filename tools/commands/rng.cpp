// pelantro-dev rng SEED N: the first N draws of the sample schools' generator, each printed with
// the fewest significant digits (at most 17) that read back as the same double.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/samples/sample_random.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

int run(const dev::Args& args) {
  dev::Options opts(args);
  std::uint64_t seed = 0;
  long long n = 0;
  try {
    seed = std::stoull(opts.arg(0, "SEED"));
    n = std::stoll(opts.arg(1, "N"));
  } catch (const std::logic_error&) {
    throw dev::UsageError("SEED and N must be non-negative integers");
  }
  if (n < 0) throw dev::UsageError("N must be non-negative");
  core::SampleRandom rng(seed);
  for (long long i = 0; i < n; ++i) {
    const double u = rng.random();
    char buf[40];
    for (int digits = 1; digits <= 17; ++digits) {
      std::snprintf(buf, sizeof buf, "%.*g", digits, u);
      if (std::strtod(buf, nullptr) == u) break;
    }
    std::printf("%s\n", buf);
  }
  return 0;
}

dev::Registrar reg{"rng", "rng SEED N", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
