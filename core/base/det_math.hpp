#pragma once
// An exponential that gives the same bits on every machine and with every compiler: only IEEE
// double division, multiplication, addition and subtraction in a fixed order, truncation to an
// integer and exact scaling by a power of two. The solver's annealing decides with it, so a seed
// repeats its timetable everywhere.
namespace core::det_math {

inline constexpr double LN2 = 0.6931471805599453;  // the double nearest to ln 2
inline constexpr int TERMS = 14;                    // Taylor terms after the leading 1
inline constexpr double UNDERFLOW_BELOW = -700.0;   // below this e^x is taken as 0.0

// e^x: 1.0 for +-0.0, 0.0 below -700 (and for -infinity). Throws std::domain_error for NaN and
// +infinity, and std::overflow_error when the result exceeds the largest double (x above ~709.78).
double exp(double x);

// The annealing schedule that the acceptance test exp(-delta / T) is used with: T starts at
// T_START and is multiplied by COOLING_RATIO (= (T_END / T_START)^(1/199), rounded to double) at
// each level change while above T_END; 199 changes take it to just below T_END.
inline constexpr double T_START = 50.0;
inline constexpr double T_END = 0.05;
inline constexpr double COOLING_RATIO = 0.9658832241158702;

}  // namespace core::det_math
