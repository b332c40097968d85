/*
 * Checks how file names lose their kind endings and gain those of a timetable or a base file.
 */
#include "core/workbook/file_kinds.hpp"

#include <gtest/gtest.h>

namespace file_kinds_test {

TEST(FileKinds, StemRemovesEveryKindEndingIgnoringCase) {
  struct Case {
    const char* name;
    const char* stem;
  };
  // Endings are removed repeatedly from the right until none is left, and each needs its dot, so
  // "Planpelantro.xlsx" loses only ".xlsx". An ending is kept if nothing would remain without it,
  // as with ".xlsx". An ending before a foreign one, such as ".bak", is left alone.
  const Case cases[] = {
      {"Plan 2025.pelantro.xlsx", "Plan 2025"},
      {"Plan.PELANTRO.XLSX", "Plan"},
      {"Lists.pelantro-base.xlsx", "Lists"},
      {"Plan.xlsx.xlsx", "Plan"},
      {"Plan.xlsx.pelantro", "Plan"},
      {"Plan.pelantro-base.pelantro.xlsx", "Plan"},
      {"Planpelantro.xlsx", "Planpelantro"},
      {"Plan.csv", "Plan.csv"},
      {"Plan.pelantro.xlsx.bak", "Plan.pelantro.xlsx.bak"},
      {".xlsx", ".xlsx"},
      {".pelantro.xlsx", ".pelantro"},
      {"", ""},
      {"Horário.Pelantro.Xlsx", "Horário"},
  };
  for (const auto& c : cases) EXPECT_EQ(core::file_kinds::stem(c.name), c.stem) << c.name;
}

TEST(FileKinds, NamesAndPathsConvertToEitherKind) {
  namespace kinds = core::file_kinds;
  EXPECT_EQ(kinds::timetable_name("Lists.pelantro-base.xlsx"), "Lists.pelantro.xlsx");
  EXPECT_EQ(kinds::timetable_name("Plan"), "Plan.pelantro.xlsx");
  EXPECT_EQ(kinds::timetable_name("Plan.PELANTRO.XLSX"), "Plan.pelantro.xlsx");
  // An empty name is not refused; the result is the bare ending.
  EXPECT_EQ(kinds::timetable_name(""), ".pelantro.xlsx");
  EXPECT_EQ(kinds::base_name("Plan.PELANTRO.XLSX"), "Plan.pelantro-base.xlsx");
  // Converting goes through the stem, so a second conversion replaces the first ending instead of
  // adding to it.
  EXPECT_EQ(kinds::base_name(kinds::timetable_name("Plan.xlsx")), "Plan.pelantro-base.xlsx");
  // Only the last path component changes; the dot in the folder "b.c" is untouched.
  EXPECT_EQ(kinds::timetable_path("/a/b.c/notes.xlsx"), std::filesystem::path("/a/b.c/notes.pelantro.xlsx"));
  EXPECT_EQ(kinds::base_path("rel/Plan.pelantro.xlsx"), std::filesystem::path("rel/Plan.pelantro-base.xlsx"));
  EXPECT_EQ(kinds::timetable_path("notes.xlsx"), std::filesystem::path("notes.pelantro.xlsx"));
}

}  // namespace file_kinds_test
