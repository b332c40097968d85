/*
 * Checks the conversions between raw cell content and typed values, calling them directly without
 * opening a workbook. Number format codes are sorted into plain, date and duration kinds, serial
 * numbers become dates, times or durations and are written back, and ISO texts are parsed. Most
 * checks run over small tables and print the failing input.
 */
#include "core/xlsx/value.hpp"

#include <gtest/gtest.h>

namespace xl = core::xlsx;

TEST(XlsxValue, ClassifiesNumberFormats) {
  struct Case {
    const char* code;
    xl::NumberKind kind;
  };
  // Several Plain codes contain letters that would mean a date if read as format symbols, such as
  // the d in "days" and in [Red]. Brackets alone decide nothing: [h] makes a duration, [$-409]
  // does not.
  const Case cases[] = {
      {"General", xl::NumberKind::Plain},
      {"0.00", xl::NumberKind::Plain},
      {"#,##0 \"days\"", xl::NumberKind::Plain},        // quoted letters are literal
      {"0.0\\h", xl::NumberKind::Plain},                // escaped letter
      {"[Red]0.00;[Blue]-0.00", xl::NumberKind::Plain},  // colour brackets
      {"0;\"yes\";d", xl::NumberKind::Plain},            // only the first section counts
      {"yyyy-mm-dd", xl::NumberKind::DateTime},
      {"[$-409]h:mm AM/PM", xl::NumberKind::DateTime},
      {"dd/mm/yyyy hh:mm", xl::NumberKind::DateTime},
      {"[h]:mm:ss", xl::NumberKind::Duration},
      {"[mm]:ss", xl::NumberKind::Duration},
      {"[SS]", xl::NumberKind::Duration},
  };
  for (const auto& c : cases) EXPECT_EQ(xl::classify_number_format(c.code), c.kind) << c.code;
  // The result is dereferenced directly, so an id added to this list must have a built-in format.
  // Id 46 is tested apart because it counts elapsed hours.
  for (int id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 47})
    EXPECT_EQ(xl::classify_number_format(*xl::builtin_number_format(id)), xl::NumberKind::DateTime) << id;
  EXPECT_EQ(xl::classify_number_format(*xl::builtin_number_format(46)), xl::NumberKind::Duration);
  EXPECT_EQ(xl::classify_number_format(*xl::builtin_number_format(49)), xl::NumberKind::Plain);
}

TEST(XlsxValue, ReadsSerialsAsDatesAndTimes) {
  struct Case {
    double serial;
    bool date1904;
    xl::Value expected;
  };
  // Serials below 1 read as a time alone, others as a date with time. In the 1900 system 59 is 28
  // February and 61 is 1 March, because 60 stands for a 29 February that never existed. The 1904
  // system counts from 0 and lies 1462 days behind: 45717 and 44255 are the same day. The last
  // case is under a microsecond short of a day, so rounding has to come before the choice between
  // time and date.
  const Case cases[] = {
      // 07:45 is 0.3229166...: without rounding to the millisecond it would read 07:44:59.999.
      {31.0 / 96.0, false, xl::Time{7, 45, 0, 0}},
      {0.5, false, xl::Time{12, 0, 0, 0}},
      {0.0, false, xl::Time{0, 0, 0, 0}},
      {45717.0, false, xl::DateTime{2025, 3, 1, 0, 0, 0, 0}},
      {45717.0 + 31.0 / 96.0, false, xl::DateTime{2025, 3, 1, 7, 45, 0, 0}},
      {1.0, false, xl::DateTime{1900, 1, 1}},
      {59.0, false, xl::DateTime{1900, 2, 28}},
      {61.0, false, xl::DateTime{1900, 3, 1}},
      {0.0 + 1.0, true, xl::DateTime{1904, 1, 2}},
      {44255.0, true, xl::DateTime{2025, 3, 1}},
      {0.99999999999, false, xl::DateTime{1900, 1, 1}},  // rounds up to serial 1
  };
  for (const auto& c : cases) {
    const auto got = xl::serial_to_date(c.serial, c.date1904);
    ASSERT_TRUE(got) << c.serial;
    EXPECT_EQ(*got, c.expected) << c.serial << (c.date1904 ? " (1904)" : "");
  }
  // Serials outside the calendar and NaN give an empty result, not a clamped date.
  EXPECT_FALSE(xl::serial_to_date(1e12, false));
  EXPECT_FALSE(xl::serial_to_date(std::numeric_limits<double>::quiet_NaN(), false));
  EXPECT_FALSE(xl::serial_to_date(-700000.0, false));  // before year 1
  // Durations have no calendar: 1.5 days is 36 hours, and negative values keep their sign.
  EXPECT_EQ(xl::serial_to_duration(1.5)->microseconds, 36LL * 3600 * 1'000'000);
  EXPECT_EQ(xl::serial_to_duration(-0.25)->microseconds, -6LL * 3600 * 1'000'000);
}

TEST(XlsxValue, WrittenSerialsReadBackAsTheSameValue) {
  const xl::DateTime dates[] = {{2025, 3, 1, 7, 45, 0, 0}, {1900, 1, 1}, {1900, 2, 28, 23, 59, 59, 0},
                                {1900, 3, 1}, {9999, 12, 31, 12, 0, 0, 0}, {2024, 2, 29, 0, 0, 1, 500000}};
  for (const bool b1904 : {false, true}) {
    for (const auto& d : dates) {
      // Dates before the 1904 epoch are left out, so three of the six are tried there.
      if (b1904 && d.year < 1904) continue;
      EXPECT_EQ(xl::serial_to_date(xl::date_to_serial(d, b1904), b1904), xl::Value{d}) << xl::iso_text(d);
    }
  }
  const xl::Time t{23, 59, 59, 0};
  EXPECT_EQ(xl::serial_to_date(xl::time_to_serial(t), false), xl::Value{t});
  // 50.5 hours is 2.1041666... days, a fraction no double holds exactly, so equality depends on
  // rounding when read back.
  const xl::Duration d{(50LL * 3600 + 30 * 60) * 1'000'000};
  EXPECT_EQ(xl::serial_to_duration(xl::duration_to_serial(d)), d);
}

TEST(XlsxValue, ParsesIsoCellTexts) {
  EXPECT_EQ(xl::parse_iso_datetime("2025-03-01T08:30:15"), (xl::Value{xl::DateTime{2025, 3, 1, 8, 30, 15, 0}}));
  EXPECT_EQ(xl::parse_iso_datetime("2025-03-01T08:30:15.25Z"), (xl::Value{xl::DateTime{2025, 3, 1, 8, 30, 15, 250000}}));
  EXPECT_EQ(xl::parse_iso_datetime("2025-03-01"), (xl::Value{xl::DateTime{2025, 3, 1}}));
  EXPECT_EQ(xl::parse_iso_datetime("08:30:00"), (xl::Value{xl::Time{8, 30, 0, 0}}));
  // Rejected are an impossible day, unpadded digits, an hour past 24 and a numeric zone offset,
  // although a final Z is accepted above.
  for (const char* bad : {"", "2025-02-30", "2025-3-1", "25:00:00", "2025-03-01T08:30:15+0100", "hello"})
    EXPECT_FALSE(xl::parse_iso_datetime(bad)) << bad;
}
