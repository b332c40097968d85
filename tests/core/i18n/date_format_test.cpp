/*
 * Checks that format() fills date patterns as Python's strftime does, leaves what it does not know
 * untouched, and that date_time() splits a local time into fields without rounding up. The first
 * test sends every pattern and date pair to a single Python run, then compares the answers in the
 * same order. It therefore needs a Python interpreter to pass.
 */
#include "core/i18n/date_format.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"

namespace date_format_test {

using core::date_format::DateTime;

// Python's datetime.strftime in the C locale is the reference.
TEST(DateFormat, MatchesStrftimeForTheKnownDirectives) {
  const std::vector<std::string> patterns = {
      "%d/%m/%Y", "%B %d, %Y", "%d %b %Y", "%A %e %B", "%a %j %y", "%H:%M:%S %I %p", "%F %T", "%D %R",
      "%u %w", "100%% %Y", "%Y%n%t.", "%h",
  };
  // The dates reach the edges of the directives: midnight and noon are both 12 under %I, 31
  // December 2000 is day 366 and a Sunday (%u gives 7, %w gives 0), and one-digit days show the
  // padding of %e.
  const std::vector<DateTime> dates = {{2026, 11, 2, 14, 3, 5}, {2024, 2, 29, 0, 0, 0}, {2000, 12, 31, 12, 59, 59},
                                       {1999, 1, 1, 23, 1, 2}};
  std::vector<std::string> args;
  for (const auto& d : dates)
    for (const auto& p : patterns) {
      args.push_back(p);
      args.push_back(std::to_string(d.year) + " " + std::to_string(d.month) + " " + std::to_string(d.day) + " " +
                     std::to_string(d.hour) + " " + std::to_string(d.minute) + " " + std::to_string(d.second));
    }
  // The results are joined with null characters because the "%n" pattern puts a newline inside a
  // result.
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
  // The loop runs one step past the end, so the last result, which has no separator after it, is
  // stored too.
  for (std::size_t i = 0; i <= r.out.size(); ++i)
    if (i == r.out.size() || r.out[i] == '\0') {
      expected.push_back(r.out.substr(start, i - start));
      start = i + 1;
    }
  // 12 patterns by 4 dates make 48 results; stopping on a mismatch keeps expected[k] in range.
  ASSERT_EQ(expected.size(), patterns.size() * dates.size());
  std::size_t k = 0;
  // Dates outside, patterns inside: the nesting must match the loop that built args, or k would
  // pair the wrong results.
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
  // A missing text rendered as its bracketed key passes through unchanged.
  EXPECT_EQ(core::date_format::format("[legal.updated]", d), "[legal.updated]");
}

TEST(DateFormat, ALocalTimeGivesItsDateAndTimeToTheSecondBelow) {
  using namespace std::chrono;
  struct Case { local_time<microseconds> when; DateTime expected; };
  const local_days day{2026y / March / 5};
  const Case cases[] = {
      {day + 14h + 7min + 9s, {2026, 3, 5, 14, 7, 9}},
      {day + 23h + 59min + 59s + 999999us, {2026, 3, 5, 23, 59, 59}},  // never rounded up to the next day
      {local_days{2024y / February / 29}, {2024, 2, 29, 0, 0, 0}},
      // Before 1970 the second below is still the earlier one.
      {local_days{1970y / January / 1} - 500ms, {1969, 12, 31, 23, 59, 59}},
  };
  for (const auto& c : cases) {
    // Needs rounding down, not toward zero: -500 ms becomes second -1, which is 23:59:59 on 31
    // December 1969, while truncation would give second 0, already in 1970.
    const DateTime got = core::date_format::date_time(c.when);
    EXPECT_EQ((std::array{got.year, got.month, got.day, got.hour, got.minute, got.second}),
              (std::array{c.expected.year, c.expected.month, c.expected.day, c.expected.hour, c.expected.minute,
                          c.expected.second}))
        << c.when.time_since_epoch().count();
  }
  // A save's stamp in whole seconds, shown with each language's pattern.
  const DateTime saved = core::date_format::date_time(local_seconds{day + 14h + 7min});
  EXPECT_EQ(core::date_format::format(core::i18n::translate("en", "format.datetime"), saved), "2026-03-05 14:07");
  EXPECT_EQ(core::date_format::format(core::i18n::translate("es", "format.datetime"), saved), "05/03/2026 14:07");
}

}  // namespace date_format_test
