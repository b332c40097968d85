/*
 * Checks that known file endings are stripped from a name, one after another and in any letter
 * case.
 */
#include "core/file_kinds.hpp"

#include <gtest/gtest.h>

namespace {

TEST(FileKinds, StemRemovesEveryKindEndingIgnoringCase) {
  struct Case {
    const char* name;
    const char* stem;
  };
  // An ending needs its dot, and stripping stops before the name would become empty, so
  // ".pelantro.xlsx" loses only its last part.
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

}  // namespace
