// The user's own content of a dressed workbook (made by another program) survives every write of
// the open work onto a file: save, save as, save a copy (also after another program changed the
// open file, and with the edit that file refused), the copy of recovery, and saves after undo and redo, a rule setting, a solve, the
// manual edits of a timetable, every catalog's field edits, new rows and deletions, a class plan,
// school day and school form edit, and a base lists import; every part the write does not concern
// reads the same in openpyxl afterwards, and after a deletion every part reads as a spreadsheet
// program leaves it (rows below moved up, with their comments, styles and heights).
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/logging.hpp"
#include "core/base/ordered_map.hpp"
#include "core/catalog/base_file.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/catalog/school_day.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/project/recovery.hpp"
#include "core/school/models.hpp"
#include "core/solver/history.hpp"
#include "core/solver/solver.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/workbook_fixes.hpp"
#include "core/xlsx/value.hpp"
#include "tests/core/dressed_fixture.hpp"
#include "tests/support/support.hpp"

namespace core::project {
namespace dressed_test {

namespace fs = std::filesystem;
using test_support::TempDir;

class Dressed : public ::testing::Test {
 protected:
  void SetUp() override { logging::set_stderr_enabled(false); }
  void TearDown() override { logging::set_stderr_enabled(true); }

  TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
};

void solve(Project& p) {
  p.audit_before_solve();
  ASSERT_TRUE(p.can_solve());
  p.begin_solve();
  const auto solution = solver::solve(*p.data(), solver::SolverConfig::for_mode("fast", 7));
  p.apply_solution(solution, nullptr, true);
  ASSERT_GT(p.placed_blocks(), 0);
}

// A cell's key "Sheet!B12.part" split at its row: "Sheet!B", 12 and ".part"; a row's key
// "Sheet!row.12.height" as "Sheet!row.", 12 and ".height"; none for any other key.
struct RowKey {
  std::string head;
  std::int64_t row = 0;
  std::string tail;
};
std::optional<RowKey> row_key(std::string_view key) {
  const std::size_t bang = key.find('!');
  if (bang == std::string_view::npos) return std::nullopt;
  std::size_t at = bang + 1;
  if (key.substr(at).starts_with("row.")) {
    at += 4;
  } else {
    while (at < key.size() && std::isupper(static_cast<unsigned char>(key[at]))) ++at;
    if (at == bang + 1) return std::nullopt;
  }
  const std::size_t digits = at;
  while (at < key.size() && std::isdigit(static_cast<unsigned char>(key[at]))) ++at;
  if (at == digits || at >= key.size() || key[at] != '.') return std::nullopt;
  return RowKey{std::string(key.substr(0, digits)), std::stoll(std::string(key.substr(digits, at - digits))),
                std::string(key.substr(at))};
}

// The dump as a spreadsheet program leaves it after deleting a row of a sheet: the row's cells and
// height gone, those below one row up. References inside formulas, ranges and names are not
// rewritten here; a road names what they become.
nlohmann::json without_row(const nlohmann::json& dump, const std::string& sheet, std::int64_t row) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : dump.items()) {
    const auto found = key.starts_with(sheet + "!") ? row_key(key) : std::nullopt;
    if (!found || found->row < row) {
      out[key] = value;
    } else if (found->row > row) {
      out[found->head + std::to_string(found->row - 1) + found->tail] = value;
    }
  }
  return out;
}

TEST_F(Dressed, EveryWriteOfTheWorkKeepsWhatItDoesNotConcern) {
  const auto expected_rename = std::set<std::string>{"Teachers!B2.value"};
  struct Road {
    const char* name;
    // Writes the open work (the dressed workbook at `open`) somewhere; gives the file written.
    std::function<fs::path(Project& p, const fs::path& open, const fs::path& other)> write;
    std::set<std::string> changed;
    // After deleting rows: what the references in formulas, ranges and names read then (null:
    // gone), as a spreadsheet program rewrites them.
    nlohmann::json moved = nlohmann::json::object();
  };
  const auto rename = [](Project& p) { ASSERT_TRUE(p.apply_data_edit({dressed_fixture::rename_first_teacher()})); };
  // The data edits a road applies, the way the screens apply them; the rows they delete move the
  // expected dump.
  std::vector<RawEdit> applied;
  const auto edit = [&](Project& p, std::vector<RawEdit> edits) {
    ASSERT_FALSE(edits.empty());
    applied.insert(applied.end(), edits.begin(), edits.end());
    ASSERT_TRUE(p.apply_data_edit(std::move(edits)));
  };
  const auto saved = [&](const std::function<std::vector<RawEdit>(const excel_io::LoadResult&, const ExcelAliases&)>& make) {
    return [&, make](Project& p, const fs::path& open, const fs::path&) {
      edit(p, make(*p.result(), p.aliases()));
      p.save();
      return open;
    };
  };
  // The class plan's drop-down lists once deleted rows shortened them to end at row `last`;
  // `shrunk` adds a road's other shortened ranges.
  const auto class_plan_lists = [](int last) {
    const std::string end = std::to_string(last);
    const std::vector<std::pair<const char*, std::string>> lists = {
        {"B", "pn_sections_ids"}, {"C", "pn_subjects_ids"}, {"D", "pn_teachers_ids"}, {"G", "pn_rooms_ids"},
        {"H", "\"Yes,No\""},       {"J", "pn_teachers_ids"}, {"K", "pn_subjects_ids"}, {"L", "pn_rooms_ids"}};
    nlohmann::json out = nlohmann::json::object();
    for (std::size_t i = 0; i < lists.size(); ++i) {
      const std::string column = lists[i].first;
      out["Class plan!validation." + std::to_string(i)] = "list " + lists[i].second + " " + column + "2:" + column + end;
    }
    return out;
  };
  const auto shrunk = [](nlohmann::json lists, const nlohmann::json& more) {
    lists.update(more);
    return lists;
  };
  namespace ce = catalog_edits;
  using Fields = OrderedMap<std::string, FieldValue>;
  const auto text = [](const char* value) { return FieldValue{std::string(value)}; };
  const auto number = [](std::int64_t value) { return FieldValue{value}; };

  const std::vector<Road> roads = {
      {"save",
       [&](Project& p, const fs::path& open, const fs::path&) {
         rename(p);
         p.save();
         return open;
       },
       expected_rename},
      {"save as",
       [&](Project& p, const fs::path&, const fs::path& other) {
         rename(p);
         p.save_as(other);
         return other;
       },
       expected_rename},
      {"save a copy",
       [&](Project& p, const fs::path&, const fs::path& other) {
         rename(p);
         p.save_copy_as(other);
         return other;
       },
       expected_rename},
      // Another program rewrote the open file: the copy is the workbook as read with the work.
      // The document goes on at the copy, and its next save keeps the content too.
      {"save a copy of a file changed on disk, then save",
       [&](Project& p, const fs::path& open, const fs::path& other) {
         rename(p);
         test_support::write_file(open, "rewritten by another program");
         EXPECT_TRUE(p.changed_on_disk());
         EXPECT_TRUE(p.copy_keeps_workbook());
         EXPECT_THROW(p.save(), WorkbookChangedError);
         p.save_copy_as(other);
         EXPECT_EQ(p.path(), std::optional<fs::path>(other));
         EXPECT_FALSE(p.dirty());
         EXPECT_TRUE(p.apply_data_edit({{std::string(workbook_fixes::SET_CELL), "Teachers", 3, 4, xlsx::Value{std::int64_t{5}}}}));
         p.save();
         return other;
       },
       {"Teachers!B2.value", "Teachers!D3.value"}},
      // The edit the changed file refused stays for the question; its "Save as…" writes it into the
      // copy of the workbook as read.
      {"the question's save as after a refused edit",
       [&](Project& p, const fs::path& open, const fs::path& other) {
         test_support::write_file(open, "rewritten by another program");
         EXPECT_THROW(p.apply_data_edit({dressed_fixture::rename_first_teacher()}), WorkbookChangedError);
         EXPECT_TRUE(p.has_refused_edit());
         EXPECT_TRUE(p.apply_refused_edit());
         EXPECT_TRUE(p.copy_keeps_workbook());
         p.save_copy_as(other);
         EXPECT_EQ(p.path(), std::optional<fs::path>(other));
         return other;
       },
       expected_rename},
      {"recovery copy",
       [&](Project& p, const fs::path&, const fs::path&) {
         rename(p);
         excel_io::WorkCopy work = p.work_copy();
         EXPECT_FALSE(work.rebuilt());
         return recovery::write(recovery::target(1), work, "dressed.pelantro.xlsx", p.path(), std::nullopt);
       },
       expected_rename},
      // Undo reads the file again with the edits left; redo applies the edit to that reading.
      {"undo and redo, then save",
       [&](Project& p, const fs::path& open, const fs::path&) {
         rename(p);
         EXPECT_TRUE(p.undo_data());
         EXPECT_TRUE(p.redo_data());
         p.save();
         return open;
       },
       expected_rename},
      {"a rule limit saved",
       [&](Project& p, const fs::path& open, const fs::path&) {
         EXPECT_TRUE(p.apply_rule_settings({{"global_max_periods_day", 5}}));
         p.save();
         return open;
       },
       {"Settings!B20.value"}},
      {"solve and save",
       [&](Project& p, const fs::path& open, const fs::path&) {
         solve(p);
         p.save();
         return open;
       },
       {}},
      // Pinning a block where it stands and taking another off the timetable touch only the
      // program's own timetable sheet.
      {"solve, pin and unassign, then save",
       [&](Project& p, const fs::path& open, const fs::path&) {
         solve(p);
         const auto placed = p.placements();
         EXPECT_GE(placed.size(), 2U);
         if (placed.size() < 2) return open;
         const auto first = p.snapshot(placed[0]->block_id);
         const auto second = p.snapshot(placed[1]->block_id);
         EXPECT_TRUE(first && second);
         if (!first || !second) return open;
         auto pinned = *first;
         pinned.pinned = true;
         EXPECT_TRUE(p.apply_edit({std::string(history::PIN), {{placed[0]->block_id, first, pinned}}}).applied());
         EXPECT_TRUE(p.apply_edit({std::string(history::UNASSIGN), {{placed[1]->block_id, second, std::nullopt}}}).applied());
         EXPECT_TRUE(p.snapshot(placed[0]->block_id)->pinned);
         EXPECT_FALSE(p.snapshot(placed[1]->block_id));
         p.save();
         return open;
       },
       {}},
      // ---- the catalogs: a field, a new row, a deleted row ----
      {"a subject's name",
       saved([](const auto& r, const auto& a) { return ce::set_field(r, ce::SUBJECTS, "MAT_SPA", "name", FieldValue{std::string("Literature")}, a); }),
       {"Subjects!B3.value"}},
      {"a teacher's daily limit",
       saved([&](const auto& r, const auto& a) { return ce::set_field(r, ce::TEACHERS, "DOC_T2", "max_periods_day", number(5), a); }),
       {"Teachers!D3.value"}},
      {"a classroom's capacity",
       saved([&](const auto& r, const auto& a) { return ce::set_field(r, ce::ROOMS, "AULA_4B", "capacity", number(32), a); }),
       {"Classrooms!E3.value"}},
      {"a section's students",
       saved([&](const auto& r, const auto& a) { return ce::set_field(r, ce::SECTIONS, "4.A", "student_count", number(26), a); }),
       {"Sections!E2.value"}},
      {"a new subject",
       saved([&](const auto& r, const auto& a) {
         return ce::add_entity(r, ce::SUBJECTS, Fields{{"subject_id", text("MAT_ART")}, {"name", text("Art")}, {"abbreviation", text("Ar")}}, a);
       }),
       {"Subjects!A6.value", "Subjects!B6.value", "Subjects!C6.value"}},
      // Row 6 lies below the user's column of offices and its formulas.
      {"a new teacher",
       saved([&](const auto& r, const auto& a) {
         return ce::add_entity(r, ce::TEACHERS, Fields{{"teacher_id", text("DOC_T5")}, {"name", text("Edda Fairlie")}, {"abbreviation", text("EF")}, {"max_periods_day", number(3)}}, a);
       }),
       {"Teachers!A6.value", "Teachers!B6.value", "Teachers!C6.value", "Teachers!D6.value"}},
      {"a new classroom",
       saved([&](const auto& r, const auto& a) {
         return ce::add_entity(r, ce::ROOMS, Fields{{"room_id", text("LAB_1")}, {"name", text("Lab")}, {"capacity", number(20)}}, a);
       }),
       {"Classrooms!A4.value", "Classrooms!B4.value", "Classrooms!E4.value"}},
      {"a new section",
       saved([&](const auto& r, const auto& a) {
         return ce::add_entity(r, ce::SECTIONS, Fields{{"section_id", text("4.C")}, {"level", text("Primary")}, {"grade_name", text("4th Grade")}, {"section", text("C")}}, a);
       }),
       {"Sections!A4.value", "Sections!B4.value", "Sections!C4.value", "Sections!D4.value"}},
      // Bram (row 3: a comment, a taller row) goes, his classes and homeroom pass to Alina: the
      // rows below move up with their fill, offices and formulas, and every range over the
      // teachers shrinks by one row.
      {"a teacher deleted, the classes reassigned",
       saved([&](const auto& r, const auto& a) { return ce::delete_entity(r, ce::TEACHERS, "DOC_T2", a, ce::REASSIGN, std::string("DOC_T1")); }),
       {"Class plan!D3.value", "Class plan!D7.value", "Sections!G3.value"},
       {{"Teachers!O3.value", "=D3*2"},
        {"Teachers!O4.value", "=D4*2"},
        {"Teachers!conditional.0", "D2:D4 cellIs greaterThan ['3']"},
        {"Teachers!validation.0", "list \"North,South,East,West\" N2:N4"},
        {"My notes!B2.value", "=COUNTA(Teachers!A2:A4)"},
        {"name.TeacherNames", "Teachers!$B$2:$B$4"},
        {"name.pn_teachers_ids", "'Teachers'!$A$2:$A$999"}}},
      // Mathematics (row 2, italic with a comment) goes with its two classes (rows 2 and 6): the
      // comment and the italic go with it, the subjects and classes below move up.
      {"a subject deleted with its classes",
       saved([&](const auto& r, const auto& a) { return ce::delete_entity(r, ce::SUBJECTS, "MAT_MATH", a, ce::CASCADE); }),
       {"Teachers!I2.value"},
       shrunk(class_plan_lists(998), {{"Subjects!validation.0", "list \"High,Normal\" E2:E999"},
                                      {"Subjects!validation.1", "list pn_rooms_ids F2:F999"},
                                      {"name.pn_lessons_ids", "'Class plan'!$A$2:$A$998"},
                                      {"name.pn_subjects_ids", "'Subjects'!$A$2:$A$999"}})},
      // The room is a section's homeroom, which must name a room (a reference that blocks the
      // deletion): the section moves to the other room first, then the room goes.
      {"a classroom deleted after its section moved",
       [&](Project& p, const fs::path& open, const fs::path&) {
         edit(p, ce::set_field(*p.result(), ce::SECTIONS, "4.B", "homeroom_id", text("AULA_4A"), p.aliases()));
         edit(p, ce::delete_entity(*p.result(), ce::ROOMS, "AULA_4B", p.aliases(), ce::CASCADE));
         p.save();
         return open;
       },
       {"Sections!F3.value"},
       {{"Classrooms!validation.0", "list \"Standard,Laboratory,Sports,Special\" D2:D999"},
        {"name.pn_rooms_ids", "'Classrooms'!$A$2:$A$999"}}},
      // 4.B (the last section) goes with its four classes, rows 6 to 9 of the class plan.
      {"a section deleted with its classes",
       saved([&](const auto& r, const auto& a) { return ce::delete_entity(r, ce::SECTIONS, "4.B", a, ce::CASCADE); }),
       {},
       shrunk(class_plan_lists(996),
              {{"Sections!validation.0", "list \"Pre-primary,Primary,Lower secondary,Upper secondary\" B2:B999"},
               {"Sections!validation.1", "list pn_rooms_ids F2:F999"},
               {"Sections!validation.2", "list pn_teachers_ids G2:G999"},
               {"name.pn_lessons_ids", "'Class plan'!$A$2:$A$996"},
               {"name.pn_sections_ids", "'Sections'!$A$2:$A$999"}})},
      // ---- the class plan, the school day, the school form ----
      {"a class's weekly periods",
       saved([&](const auto& r, const auto& a) {
         const auto item = class_plan::find(r.data, "LEC_03");
         EXPECT_TRUE(item);
         if (!item) return std::vector<RawEdit>{};
         const auto change = class_plan::set_periods(r, a, *item, 4);
         return change ? change->edits : std::vector<RawEdit>{};
       }),
       {"Class plan!E4.value"}},
      {"the school day starting earlier",
       saved([&](const auto& r, const auto& a) {
         auto rows = school_day::drafts(r.data);
         EXPECT_EQ(rows.at(0).start, "07:30");
         rows.at(0).start = "07:20";
         const auto change = school_day::change(r, a, ce::school_days(r.data), rows);
         return change ? change->edits : std::vector<RawEdit>{};
       }),
       {"Periods!D2.value"}},
      {"the school's name and motto",
       saved([&](const auto& r, const auto& a) {
         auto edits = ce::set_config(r, "school_name", text("Hillside School"), a);
         const auto motto = ce::set_config(r, "motto", text("Learning together"), a);
         edits.insert(edits.end(), motto.begin(), motto.end());
         return edits;
       }),
       {"Settings!B2.value", "Settings!B3.value"}},
      // A base lists file with one teacher more than the school: the import adds that row alone.
      {"a base lists import",
       [&](Project& p, const fs::path& open, const fs::path&) {
         auto rows = base_file::current_rows(*p.data(), "en");
         auto& teachers = rows.at("teachers");
         auto added = teachers.back();
         for (auto& cell : added) {
           if (cell == "Dorian Brindley") cell = "Edda Fairlie";
           if (cell == "DB") cell = "EF";
         }
         teachers.push_back(added);
         const fs::path file = open.parent_path() / "base.xlsx";
         base_file::write(file, "en", {}, &rows);
         const auto shown = [](std::string_view enumeration, std::string_view value) {
           return i18n::t(std::string(enumeration) + "." + std::string(value));
         };
         edit(p, base_file::plan(p.draft(), base_file::read(file, p.aliases()), p.aliases(), shown).edits);
         p.save();
         return open;
       },
       {"Teachers!A6.value", "Teachers!B6.value", "Teachers!C6.value", "Teachers!H6.value", "Teachers!I6.value"}},
  };
  const nlohmann::json before = dressed_fixture::dump(dressed_fixture::folder() / "dressed.pelantro.xlsx");
  ASSERT_FALSE(before.is_null());
  ASSERT_TRUE(before.contains("My notes!B1.value") && before.contains("Teachers!B3.comment"));
  ASSERT_FALSE(before.contains("Classrooms!F2.value"));  // left empty
  int round = 0;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const fs::path folder = dir / ("road" + std::to_string(++round));
    fs::create_directories(folder);
    const fs::path open = dressed_fixture::copy_to(folder / "dressed.pelantro.xlsx");
    Project p;
    p.open(open);
    ASSERT_EQ(p.error_count(), 0);
    applied.clear();
    const fs::path written = road.write(p, open, folder / "other.pelantro.xlsx");
    const nlohmann::json after = dressed_fixture::dump(written);
    ASSERT_FALSE(after.is_null());
    nlohmann::json expected = before;
    for (const RawEdit& e : applied)
      if (e.kind == workbook_fixes::DELETE_ROW) expected = without_row(expected, e.sheet, e.row);
    for (const auto& [key, value] : road.moved.items()) {
      if (value.is_null()) expected.erase(key);
      else expected[key] = value;
    }
    const auto differences = dressed_fixture::differences(expected, after);
    std::string shown;
    for (const std::string& key : differences)
      shown += "\n  " + key + ": " + expected.value(key, nlohmann::json()).dump() + " -> " + after.value(key, nlohmann::json()).dump();
    EXPECT_EQ(differences, road.changed) << shown;
    if (road.changed.contains("Teachers!B2.value")) {
      EXPECT_EQ(after["Teachers!B2.value"], dressed_fixture::RENAMED);
    }
  }
}

// A document that lost its workbook (an edit failed while its file went away) can only give a copy
// made from the school: it says so before, the copy holds the school with the work, and the
// recovery copy's note says it was rebuilt from the data.
TEST_F(Dressed, ACopyWithoutTheWorkbookSaysItIsRebuiltFromTheData) {
  const fs::path open = dressed_fixture::copy_to(dir / "dressed.pelantro.xlsx");
  Project p;
  p.open(open);
  ASSERT_TRUE(p.apply_data_edit({dressed_fixture::rename_first_teacher()}));
  EXPECT_FALSE(p.work_copy().rebuilt());
  EXPECT_THROW(p.apply_chained_edit({dressed_fixture::rename_first_teacher("Alina Ashcombe")},
                                    [&](const excel_io::LoadResult&) -> std::vector<RawEdit> {
                                      fs::remove(open);
                                      throw std::runtime_error("the follow-up failed");
                                    }),
               std::runtime_error);
  ASSERT_EQ(p.result()->book, nullptr);
  EXPECT_FALSE(p.copy_keeps_workbook());

  excel_io::WorkCopy work = p.work_copy();
  EXPECT_TRUE(work.rebuilt());
  const fs::path copy = recovery::write(recovery::target(1), work, "dressed.pelantro.xlsx", open, std::nullopt);
  const auto note = recovery::read(fs::path(copy).replace_extension(".json"));
  ASSERT_TRUE(note);
  EXPECT_TRUE(note->rebuilt);

  const fs::path other = dir / "other.pelantro.xlsx";
  p.save_copy_as(other);
  EXPECT_EQ(p.path(), std::optional<fs::path>(other));
  const nlohmann::json after = dressed_fixture::dump(other);
  EXPECT_EQ(after["Teachers!B2.value"], dressed_fixture::RENAMED);
  EXPECT_FALSE(after.contains("My notes!B1.value"));
}

}  // namespace dressed_test
}  // namespace core::project
