// The school held by an open project after every way of installing or replacing it (opening,
// saving with and without a change, Save as, Save a copy, reading again, recovery, undo and redo,
// a base import, the answers to a file changed on disk): each catalog road then refuses, counts and
// edits exactly as on a fresh reading of the same school. A row found by its record is found only
// when the rows held name the very records held.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/logging.hpp"
#include "core/catalog/base_file.hpp"
#include "core/catalog/bulk.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/project/recovery.hpp"
#include "core/samples/demos.hpp"
#include "core/solver/solver.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/support/support.hpp"

namespace core::project {
namespace held_rows_test {

namespace fs = std::filesystem;
namespace ce = catalog_edits;
namespace cp = class_plan;
using test_support::TempDir;
using workbook_fixes::RawEdit;

// One step of a road: what refused it (the message key), the figures its question shows, and the
// edits it makes.
struct Step {
  // Empty while nothing was refused, so a step with no key and no edits is a road that had nothing
  // to do.
  std::string refused{};
  // The meaning of a figure is its position, set by the function that fills the step: deleting
  // writes six, planned two.
  std::vector<std::int64_t> figures{};
  std::vector<RawEdit> edits{};
  // Compares all three members, the lists element by element, so the same edits in another order
  // count as a difference.
  bool operator==(const Step&) const = default;
};

std::string describe(const std::vector<Step>& steps) {
  std::ostringstream out;
  for (const Step& s : steps) {
    out << "[refused '" << s.refused << "', figures";
    for (const auto f : s.figures) out << ' ' << f;
    out << ", " << s.edits.size() << " edits";
    // Only the first four edits are written out, and without their values, so two steps that
    // compare unequal can still print alike. The count before them covers the whole list.
    for (std::size_t i = 0; i < s.edits.size() && i < 4; ++i)
      out << ' ' << s.edits[i].kind << '@' << s.edits[i].sheet << ':' << s.edits[i].row;
    out << "] ";
  }
  return out.str();
}

// What a road works on: a reading of the school and what the project's question takes besides.
struct On {
  // Borrowed, like the aliases below: the reading must outlive this object and stay unreplaced
  // while a road runs on it.
  const excel_io::LoadResult& result;
  const excel_aliases::ExcelAliases& aliases;
  std::set<std::string> displaced;
};

std::set<std::string> placed_ids(const std::vector<Ref<Placement>>& list) {
  std::set<std::string> out;
  for (const auto& p : list) out.insert(p->block_id);
  return out;
}

template <class F>
Step attempt(Step step, F&& make) {
  try {
    // The step comes in with its figures already filled, and they stay there when the edits are
    // refused. Only UserError counts as a refusal; another exception leaves the road and fails the
    // test.
    step.edits = make();
  } catch (const UserError& e) {
    step.refused = e.message_key;
    step.edits.clear();
  }
  return step;
}

// A delete as the delete dialog offers it: the dependents it lists, the placed lessons the mode
// takes off, then the edits or the refusal.
Step deleting(const On& on, std::string_view sheet, std::string_view id, std::string_view mode,
              const std::optional<std::string>& to = std::nullopt) {
  const ce::Dependents found = ce::dependents(on.result, sheet, id);
  Step step;
  const auto lost = ce::placements_lost(on.result, sheet, id, mode, to, on.displaced);
  // The placed lessons lost must stay the last figure: the test reads them with figures.back().
  // These counts are taken outside attempt, so a refusal still shows the figures its question had.
  step.figures = {static_cast<std::int64_t>(found.lessons.size()), static_cast<std::int64_t>(found.changed.size()),
                  found.availability, static_cast<std::int64_t>(found.optional.size()),
                  static_cast<std::int64_t>(found.blocking.size()), static_cast<std::int64_t>(lost.size())};
  return attempt(std::move(step), [&] { return ce::delete_entity(on.result, sheet, id, on.aliases, mode, to); });
}

// A class-plan change with the placed lessons it leaves behind.
Step planned(const On& on, const std::function<std::optional<cp::Change>()>& make) {
  Step step;
  try {
    const std::optional<cp::Change> change = make();
    // No change to make is neither a refusal nor an edit: the step goes back empty.
    if (!change) return step;
    step.edits = change->edits;
    // What a change leaves behind is counted against the school as it stands before the edits,
    // since nothing here applies them.
    const cp::Leaving leaving = cp::leaving(on.result.data, *change, on.displaced);
    step.figures = {static_cast<std::int64_t>(leaving.removed.size()),
                    static_cast<std::int64_t>(leaving.shelved.size())};
  } catch (const UserError& e) {
    step.refused = e.message_key;
  }
  return step;
}

std::optional<cp::SchoolClass> class_of(const SchoolData& data, std::string_view teacher, int group) {
  for (const cp::SchoolClass& item : cp::of_teacher(data, teacher))
    if (item.group == group) return item;
  return std::nullopt;
}

std::string shown_en(std::string_view enumeration, std::string_view value) {
  // Builds the key from both parts, so an enumeration "day" with the value "mon" asks for
  // "day.mon". The language is fixed to English, whichever one the program is set to.
  return i18n::translate("en", std::string(enumeration) + "." + std::string(value));
}

struct Road {
  const char* name;
  // Runs on the held reading and again on the fresh one, so it must change neither; that is why
  // the steps only compute edits and apply none.
  std::function<std::vector<Step>(const On&)> steps;
};

// The advanced demo school: DOC_DAUX teaches the second group of eight split computing classes
// whose first group DOC_D14 teaches, in the one-group lab COMP_D.
const std::vector<Road>& roads() {
  // Built on the first call and shared afterwards. The base lists import must stay the last entry,
  // because reach takes it with roads().back().
  static const std::vector<Road> all{
      {"a teacher deleted in each mode",
       [](const On& on) {
         return std::vector<Step>{deleting(on, ce::TEACHERS, "DOC_B01", ce::CASCADE),
                                  deleting(on, ce::TEACHERS, "DOC_B01", ce::REASSIGN, "DOC_B02")};
       }},
      {"a split class's second teacher handed over to the first, or deleted",
       [](const On& on) {
         // DOC_D14 already teaches the first group of these classes, so the handover is expected
         // to be refused with classes.error.same_teacher, while the cascade after it starts from
         // the same untouched school.
         return std::vector<Step>{deleting(on, ce::TEACHERS, "DOC_DAUX", ce::REASSIGN, "DOC_D14"),
                                  deleting(on, ce::TEACHERS, "DOC_DAUX", ce::CASCADE)};
       }},
      {"a room deleted in each mode",
       [](const On& on) {
         // The first move is expected to be refused with classes.error.one_group_room; the
         // clearing and the move between two other rooms exercise further answers to the same
         // question.
         return std::vector<Step>{deleting(on, ce::ROOMS, "COMP_D", ce::REASSIGN, "CANCHA_B"),
                                  deleting(on, ce::ROOMS, "COMP_D", ce::CLEAR),
                                  deleting(on, ce::ROOMS, "AULA_B1A", ce::REASSIGN, "AULA_B1B")};
       }},
      {"a subject and a section deleted",
       [](const On& on) {
         return std::vector<Step>{deleting(on, ce::SUBJECTS, "MAT_MUS", ce::CASCADE),
                                  deleting(on, ce::SECTIONS, "D4.A", ce::CASCADE)};
       }},
      {"an id renamed",
       [](const On& on) {
         return std::vector<Step>{
             attempt({}, [&] { return ce::rename_id(on.result, ce::TEACHERS, "DOC_B01", "DOC_B99", on.aliases); }),
             attempt({}, [&] { return ce::rename_id(on.result, ce::ROOMS, "COMP_D", "COMP_X", on.aliases); })};
       }},
      {"a class given another teacher",
       [](const On& on) {
         const auto whole = class_of(on.result.data, "DOC_B01", cp::WHOLE);
         const auto second = class_of(on.result.data, "DOC_DAUX", cp::GROUP_2);
         // Thrown outside planned and not a UserError, so a demo without these classes stops the
         // test. Recorded as a step, it would look the same on both readings and compare equal.
         if (!whole || !second) throw std::logic_error("the demo school lacks its classes");
         return std::vector<Step>{
             planned(on, [&] { return cp::set_teacher(on.result, on.aliases, *whole, "DOC_B02"); }),
             planned(on, [&] { return cp::set_teacher(on.result, on.aliases, *second, "DOC_D14"); })};
       }},
      {"teachers pasted",
       [](const On& on) {
         const bulk::Check found = bulk::check(on.result, ce::TEACHERS, {{"Nadia Quill"}, {"Alina Ashcombe"}},
                                               {std::string("name")}, false, on.aliases, shown_en, true);
         Step step{.figures = {found.count(bulk::NEW), found.count(bulk::REPEATED)}};
         step.edits = bulk::edits(on.result, ce::TEACHERS, found, on.aliases, true).first;
         return std::vector<Step>{step};
       }},
      {"a base lists file imported",
       [](const On& on) {
         base_file::BaseFile file;
         file.version = "1.0";
         // The teacher below is said to teach Drama, which only this table brings in, so the plan
         // has to link a new teacher to a subject of the same file.
         file.tables.insert_or_assign("subjects", base_file::Table{{"Name", "Abbreviation"}, {"Drama", "DR"}});
         file.tables.insert_or_assign("teachers", base_file::Table{{"Name", "Subjects taught"},
                                                                   {"Dee Quill", "Drama, Music"}});
         if (!on.result.book) throw std::logic_error("the reading holds no workbook");
         // The plan takes over the reading it is given, so it gets a scratch one. The workbook is
         // copied explicitly, which leaves the reading under test with its own book for the roads
         // and edits that follow.
         excel_io::LoadResult scratch;
         scratch.data = on.result.data;
         scratch.source = on.result.source;
         scratch.book = on.result.book->copy();
         const base_file::ImportPlan plan = base_file::plan(std::move(scratch), file, on.aliases, shown_en);
         // One step, whose edits reach applies as a single batch through front().
         return std::vector<Step>{Step{.figures = {plan.count(bulk::NEW)}, .edits = plan.edits}};
       }},
  };
  return all;
}

// Another program's change of the workbook: a cell of the read-me sheet written and the file saved.
void change_on_disk(const fs::path& path) {
  auto book = xlsx::Workbook::open(path);
  book->sheet_at(0).set_value(200, 20, xlsx::Value{std::string("changed elsewhere")});
  book->save(path);
}

// The advanced demo, solved and saved as the user's own file, made once for every state.
class HeldRows : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    logging::set_stderr_enabled(false);
    // Held by pointer so that the folder can be removed in TearDownTestSuite, not at some point
    // during the program's exit.
    school_dir_ = new TempDir;
    // The recent files and the backups of the making stay in the folder too.
    const test_support::ScopedEnv data("PELANTRO_DATA_DIR", (school_dir_->path() / "data").string());
    const fs::path path = school_dir_->path() / "school.pelantro.xlsx";
    demos::write(demos::ADVANCED, "en", path);
    Project p;
    p.open(path);
    p.audit_before_solve();
    p.apply_solution(solver::solve(*p.data(), solver::SolverConfig::for_mode("fast", 11)));
    p.save();
    school_ = path;
  }
  static void TearDownTestSuite() {
    delete school_dir_;
    school_dir_ = nullptr;
    logging::set_stderr_enabled(true);
    // The institution and the level names are settings of the whole process, so they are put back
    // for the suites that run after this one.
    i18n::set_institution("school");
    i18n::set_level_names({});
  }
  void SetUp() override {
    path = dir.path() / "school.pelantro.xlsx";
    // Each state works on its own copy, since several of them save or rewrite the file and the
    // solved school is shared by all.
    fs::copy_file(school_, path);
  }

  std::vector<RawEdit> motto(const std::string& text) const {
    // The edit is computed on the reading held at this moment, so it has to be asked for again
    // after each change and not kept from before one.
    return ce::set_config(*p.result(), "motto", FieldValue{text}, p.aliases());
  }
  // A failed assertion here returns from edit alone, and reach goes on; the test's
  // ASSERT_NO_FATAL_FAILURE is what stops it.
  void edit(const std::string& text = "x") { ASSERT_TRUE(p.apply_data_edit(motto(text))); }

  // Brings the project into the state named.
  void reach(std::string_view state) {
    p.open(path);
    if (state == "opened") return;
    if (state == "saved after an edit") return edit(), p.save();
    if (state == "saved with nothing changed") return p.save();
    if (state == "saved as another file") return edit(), p.save_as(dir.path() / "other.pelantro.xlsx");
    if (state == "saved as a copy") return edit(), p.save_copy_as(dir.path() / "copy.pelantro.xlsx");
    if (state == "read again after a save") return edit(), p.save(), p.reload();
    // The motto goes to "x", then "y", and one undo leaves "x": the rows held come from an undo
    // with an edit still pending beneath it.
    if (state == "an edit undone") return edit(), edit("y"), (void)p.undo_data();
    if (state == "an edit redone") return edit(), (void)p.undo_data(), (void)p.redo_data();
    // The save stands between the two edits, so the undo takes back "y" alone and returns to the
    // school as saved with "x".
    if (state == "an edit undone after a save") return edit(), p.save(), edit("y"), (void)p.undo_data();
    if (state == "recovered") {
      edit();
      excel_io::WorkCopy work = p.work_copy();
      const fs::path copy = recovery::write(recovery::target(1), work, "school", path, std::nullopt);
      const fs::path recovered = dir.path() / "recovered.pelantro.xlsx";
      fs::copy_file(copy, recovered);
      // The same project opens the recovered file, so the rows it holds now come from the recovery
      // copy and not from the school opened first.
      return p.open(recovered);
    }
    if (state == "a base import applied and saved") {
      const std::vector<Step> imported = roads().back().steps(On{*p.result(), p.aliases(), {}});
      ASSERT_TRUE(p.apply_data_edit(imported.front().edits));
      return p.save();
    }
    if (state == "changed on disk, the edit kept in a copy") {
      change_on_disk(path);
      EXPECT_THROW(p.apply_data_edit(motto("x")), WorkbookChangedError);
      // Takes up the very edit refused on the line before, so the order of the two matters.
      EXPECT_TRUE(p.apply_refused_edit());
      return p.save_copy_as(dir.path() / "kept.pelantro.xlsx");
    }
    if (state == "changed on disk, read again") {
      edit();
      change_on_disk(path);
      return p.reload();
    }
    // A misspelt state fails here; otherwise it would pass as a plain opening.
    FAIL() << "no such state: " << state;
  }

  inline static TempDir* school_dir_ = nullptr;
  inline static fs::path school_;
  // The order of these members matters: the data folder's setting is built from dir, and
  // destruction runs backwards, so the project goes before the setting is restored and the folder
  // removed.
  TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  fs::path path;
  Project p;
};

TEST_P(HeldRows, EveryRoadGoesAsOnAFreshReadingOfTheSameSchool) {
  ASSERT_NO_FATAL_FAILURE(reach(GetParam()));
  const excel_io::LoadResult& held = *p.result();
  EXPECT_EQ(excel_io::misplaced_row(held.source, held.data), std::nullopt);
  excel_io::LoadResult fresh = p.draft();
  ASSERT_EQ(fresh.data.lessons.size(), held.data.lessons.size());
  // The draft is given the placements of the held school, because the figures count placed lessons
  // and would otherwise differ for a reason that has nothing to do with rows.
  fresh.data.placements = held.data.placements;
  // Without a well-filled timetable the counts of lost lessons could be zero on both sides and
  // agree without showing anything.
  ASSERT_GT(p.placed_blocks(), 500);

  const std::set<std::string> displaced = placed_ids(p.displaced());
  const On on_held{held, p.aliases(), displaced};
  const On on_fresh{fresh, p.aliases(), displaced};
  for (const Road& road : roads()) {
    const std::vector<Step> got = road.steps(on_held), want = road.steps(on_fresh);
    // Compared inside EXPECT_TRUE so that a failure prints the steps through describe; the loop
    // goes on and reports each road that differs.
    EXPECT_TRUE(got == want) << road.name << "\n held: " << describe(got) << "\n fresh: " << describe(want);
  }

  // The question's figures on the demo itself, and what the cascade then takes off the timetable.
  const Step split = deleting(on_held, ce::TEACHERS, "DOC_DAUX", ce::REASSIGN, "DOC_D14");
  EXPECT_EQ(split.refused, "classes.error.same_teacher");
  const Step lab = deleting(on_held, ce::ROOMS, "COMP_D", ce::REASSIGN, "CANCHA_B");
  EXPECT_EQ(lab.refused, "classes.error.one_group_room");
  const Step music = deleting(on_held, ce::SUBJECTS, "MAT_MUS", ce::CASCADE);
  EXPECT_EQ(music.figures.back(), 36);
  const Step alina = deleting(on_held, ce::TEACHERS, "DOC_B01", ce::CASCADE);
  ASSERT_GT(alina.figures.back(), 0);
  // Counted before the edits go in. If 600 blocks are placed and the question says 24 leave, 576
  // must remain.
  const std::int64_t placed = p.placed_blocks();
  ASSERT_TRUE(p.apply_data_edit(alina.edits));
  EXPECT_EQ(placed - p.placed_blocks(), alina.figures.back());
  // Asks the project for its result again, since held was bound to the reading from before the
  // edit.
  EXPECT_EQ(excel_io::misplaced_row(p.result()->source, p.result()->data), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(States, HeldRows,
                         ::testing::Values("opened", "saved after an edit", "saved with nothing changed",
                                           "saved as another file", "saved as a copy", "read again after a save",
                                           "an edit undone", "an edit redone", "an edit undone after a save",
                                           "recovered", "a base import applied and saved",
                                           "changed on disk, the edit kept in a copy", "changed on disk, read again"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace held_rows_test
}  // namespace core::project
