#include "core/exporter/packages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace core::exporter::packages {
namespace {

TEST(ExportNames, SanitizeMakesAnyTextASafeFileName) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"7° A / Mañana", "7°_A_Mañana"},
      {"report: 2026?", "report_2026"},
      {"...", "_"},
      {"   ", "_"},
      {"", "_"},
      {"nul ", "_nul"},
      {"con", "_con"},
      {"Con.txt", "_Con.txt"},
      {"COM1.backup.pdf", "_COM1.backup.pdf"},
      {"COM0", "COM0"},
      {"COM10", "COM10"},
      {"console", "console"},
      {"a\tb", "a_b"},
      {"\u00a0name\u00a0", "name"},
      {"na\u00a0me", "na_me"},
      {"._", "_"},
      {"a__ __b", "a_b"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"line\nbreak\x01", "line_break"},
      {"Plan 2026.", "Plan_2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitize(c.name), c.expected) << c.name;
}

TEST(ExportNames, SanitizeCutsLongNamesToMaxNameCharacters) {
  EXPECT_EQ(sanitize(std::string(130, 'a')), std::string(120, 'a'));
  // 119 letters and ".b": cut to 119 letters and a dot, then the dot goes.
  EXPECT_EQ(sanitize(std::string(119, 'a') + ".b"), std::string(119, 'a'));
  // Characters, not bytes.
  std::string accented;
  for (int i = 0; i < 125; ++i) accented += "é";
  std::string kept;
  for (int i = 0; i < 120; ++i) kept += "é";
  EXPECT_EQ(sanitize(accented), kept);
  // The prefix of a reserved name counts towards the limit.
  EXPECT_EQ(sanitize("nul." + std::string(130, 'x')), "_nul." + std::string(115, 'x'));
}

}  // namespace
}  // namespace core::exporter::packages
