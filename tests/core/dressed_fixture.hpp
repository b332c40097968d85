#pragma once
// A project workbook a user has dressed in a spreadsheet program (made with openpyxl, never by
// Pelantro: tests/core/project/dressed/make_dressed.py), and its independent reading: every part a
// user sees or made, dumped by openpyxl, compared part by part.
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/workbook/workbook_fixes.hpp"
#include "core/xlsx/value.hpp"
#include "tests/support/support.hpp"

namespace dressed_fixture {

inline std::filesystem::path folder() { return std::filesystem::path(PELANTRO_SOURCE_DIR) / "tests/core/project/dressed"; }

// Puts a copy of the dressed workbook at `path` and returns the path.
inline std::filesystem::path copy_to(const std::filesystem::path& path) {
  std::filesystem::copy_file(folder() / "dressed.pelantro.xlsx", path, std::filesystem::copy_options::overwrite_existing);
  return path;
}

// The workbook's parts as openpyxl reads them: "Sheet!A1.value", ".font", ".fill", ".format",
// ".comment", "Sheet!col.B.width", "Sheet!row.3.height", "Sheet!freeze", "Sheet!validation.N",
// "Sheet!conditional.N", "name.X" and "sheets"; null when the workbook cannot be read.
inline nlohmann::json dump(const std::filesystem::path& workbook) {
  const auto r = test_support::run_python(test_support::read_file(folder() / "dump_workbook.py"), {workbook.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  if (r.status != 0) return nullptr;
  return nlohmann::json::parse(r.out);
}

// The parts that differ between two dumps, outside the program's own hidden sheets (its meta and
// timetable, which a save rewrites) unless `own_sheets`.
inline std::set<std::string> differences(const nlohmann::json& before, const nlohmann::json& after,
                                         bool own_sheets = false) {
  std::set<std::string> out;
  const auto own = [own_sheets](const std::string& key) { return !own_sheets && key.starts_with("_PELANTRO_"); };
  for (const auto& [key, value] : before.items())
    if (!own(key) && (!after.contains(key) || after[key] != value)) out.insert(key);
  for (const auto& [key, value] : after.items())
    if (!own(key) && !before.contains(key)) out.insert(key);
  return out;
}

// The change the tests make: the first teacher (Teachers!B2, bold and red, and read by "My notes")
// renamed.
inline constexpr const char* RENAMED = "Alina Ashby";
inline core::workbook_fixes::RawEdit rename_first_teacher(const char* name = RENAMED) {
  return {std::string(core::workbook_fixes::SET_CELL), "Teachers", 2, 2, core::xlsx::Value{std::string(name)}};
}

}  // namespace dressed_fixture
