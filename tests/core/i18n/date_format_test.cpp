#include "core/i18n/date_format.hpp"

#include <gtest/gtest.h>

#include "tests/support/support.hpp"

namespace date_format_test {

using core::date_format::DateTime;

// Python's datetime.strftime in the C locale is the reference.
TEST(DateFormat, MatchesStrftimeForTheKnownDirectives) {
  const std::vector<std::string> patterns = {
      "%d/%m/%Y", "%B %d, %Y", "%d %b %Y", "%A %e %B", "%a %j %y", "%H:%M:%S %I %p", "%F %T", "%D %R",
      "%u %w", "100%% %Y", "%Y%n%t.", "%h",
  };
  const std::vector<DateTime> dates = {{2026, 11, 2, 14, 3, 5}, {2024, 2, 29, 0, 0, 0}, {2000, 12, 31, 12, 59, 59},
                                       {1999, 1, 1, 23, 1, 2}};
  std::vector<std::string> args;
  for (const auto& d : dates)
    for (const auto& p : patterns) {
      args.push_back(p);
      args.push_back(std::to_string(d.year) + " " + std::to_string(d.month) + " " + std::to_string(d.day) + " " +
                     std::to_string(d.hour) + " " + std::to_string(d.minute) + " " + std::to_string(d.second));
    }
  const auto r = test_support::run_python(
      "import sys, datetime, locale\n"
      "locale.setlocale(locale.LC_TIME, 'C')\n"
      "a = sys.argv[1:]\n"
      "out = [datetime.datetime(*map(int, a[i + 1].split())).strftime(a[i]) for i in range(0, len(a), 2)]\n"
      "sys.stdout.write('\\0'.join(out))",
      args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= r.out.size(); ++i)
    if (i == r.out.size() || r.out[i] == '\0') {
      expected.push_back(r.out.substr(start, i - start));
      start = i + 1;
    }
  ASSERT_EQ(expected.size(), patterns.size() * dates.size());
  std::size_t k = 0;
  for (const auto& d : dates)
    for (const auto& p : patterns) {
      EXPECT_EQ(core::date_format::format(p, d), expected[k]) << p << " " << d.year << "-" << d.month << "-" << d.day;
      ++k;
    }
}

TEST(DateFormat, UnknownDirectivesAndAFinalPercentStayAsWritten) {
  const DateTime d{2026, 11, 2};
  EXPECT_EQ(core::date_format::format("%Q %Y %", d), "%Q 2026 %");
  EXPECT_EQ(core::date_format::format("", d), "");
  EXPECT_EQ(core::date_format::format("[legal.updated]", d), "[legal.updated]");
}

}  // namespace date_format_test
