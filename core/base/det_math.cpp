#include "core/base/det_math.hpp"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace core::det_math {

double exp(double x) {
  if (std::isnan(x)) throw std::domain_error("exp of NaN");
  if (std::isinf(x) && x > 0.0) throw std::domain_error("exp of +infinity");
  if (x == 0.0) return 1.0;
  if (x < UNDERFLOW_BELOW) return 0.0;
  // Above this even the reduction's integer is out of reach; the true result overflows anyway.
  if (x > 710.0) throw std::overflow_error("exp argument too large");

  // Round x / ln 2 to the nearest integer, halves away from zero; each step rounded to double.
  const double q = x / LN2;
  const std::int64_t k = x < 0.0 ? static_cast<std::int64_t>(q - 0.5) : static_cast<std::int64_t>(q + 0.5);
  const double product = static_cast<double>(k) * LN2;
  const double r = x - product;

  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n <= TERMS; ++n) {
    const double step = r / static_cast<double>(n);
    term = term * step;
    sum = sum + term;
  }
  const double result = std::ldexp(sum, static_cast<int>(k));  // exact: only the exponent changes
  if (std::isinf(result)) throw std::overflow_error("exp result exceeds the largest double");
  return result;
}

}  // namespace core::det_math
