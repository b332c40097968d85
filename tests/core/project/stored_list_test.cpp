// The stored timetable is one list of placements with their marks: held, written and read back
// alike, and given back whole by every undo. Seeded random sequences of every kind of step on three
// demo schools check it after each step, beside the roads on which it once parted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/atomic_file.hpp"
#include "core/base/errors.hpp"
#include "core/base/logging.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/project/recovery.hpp"
#include "core/solver/manual_edit.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/support/support.hpp"

namespace core::project {
namespace stored_list_test {

namespace fs = std::filesystem;
namespace ce = catalog_edits;
namespace cp = class_plan;
namespace me = manual_edit;
using test_support::TempDir;
using workbook_fixes::RawEdit;

// The stored list as text: every field of each placement, its mark last. Sorted: the order in
// which the placements are applied is their own (Placement::displaced, pins, block ids), and the
// file keeps its rows where they were.
std::vector<std::string> listed(const std::vector<Ref<Placement>>& list) {
  std::vector<std::string> out;
  for (const auto& p : list)
    out.push_back(p->block_id + "@" + p->day + "/" + p->period_id + " " + p->room_id + "+" + p->aux_room_id.value_or("") +
                  (p->pinned ? " pinned" : "") + " " + std::string(to_text(p->origin)) + (p->displaced ? " aside" : ""));
  std::sort(out.begin(), out.end());
  return out;
}
std::vector<std::string> listed(const Project& p) { return p.data() ? listed(p.data()->placements) : std::vector<std::string>{}; }

// The list an opening of the file reads.
std::vector<std::string> read_back(const fs::path& path) {
  Project fresh;
  fresh.open(path);
  return listed(fresh);
}

// The demo schools solved with seed 7, each made once for the suite by the developer tool when a
// test first asks for it (a run of one test makes only its own).
class StoredList : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    solved_.clear();
    delete shared_;
    shared_ = nullptr;
  }
  static fs::path solved(const std::string& demo) {
    if (const auto found = solved_.find(demo); found != solved_.end()) return found->second;
    if (!shared_) shared_ = new TempDir();
    const fs::path path = shared_->path() / (demo + ".pelantro.xlsx");
    const auto made = test_support::run_dev({"project", "--demo", demo, "--solve", "--seed", "7", "--save-as", path.string()});
    EXPECT_EQ(made.status, 0) << made.err;
    if (made.status != 0) return {};
    return solved_[demo] = path;
  }
  void SetUp() override { logging::set_stderr_enabled(false); }
  void TearDown() override {
    logging::set_stderr_enabled(true);
    i18n::set_institution("school");
    i18n::set_level_names({});
  }

  fs::path copy(const std::string& demo, const std::string& name) const {
    const fs::path path = dir.path() / (name + ".pelantro.xlsx");
    fs::remove(path);
    fs::copy_file(solved(demo), path);
    return path;
  }

  TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  static inline TempDir* shared_ = nullptr;
  static inline std::map<std::string, fs::path> solved_;
};

// ---- steps ---------------------------------------------------------------------------------------

// A class's teacher changed as the class panel changes it: the subject granted, its blocks last.
bool change_teacher(Project& p, const std::string& key, const std::string& teacher) {
  const auto item = cp::find(*p.data(), key);
  if (!item) return false;
  try {
    const auto change = cp::set_teacher(*p.result(), p.aliases(), *item, teacher, true);
    if (!change || change->edits.empty()) return false;
    return p.apply_data_edit(change->edits, {}, cp::apply_late(*change));
  } catch (const UserError&) {
    return false;  // refused, as the class panel refuses it (one teacher for both groups)
  }
}

bool set_field(Project& p, const std::string& sheet, const std::string& id, const std::string& field, FieldValue value) {
  auto edits = ce::set_field(*p.result(), sheet, id, field, value, p.aliases());
  return !edits.empty() && p.apply_data_edit(std::move(edits));
}

// The cell of a lesson's teacher, written as a raw edit: a spreadsheet program's typo, or its mend.
RawEdit teacher_cell(const Project& p, const std::string& lesson, std::string teacher) {
  const auto& source = p.result()->source.sheets.at("lessons");
  const excel_io::RowSource* row = ce::row_of(*p.result(), "lessons", lesson);
  return RawEdit{std::string(workbook_fixes::SET_CELL), source.title, row->number, source.columns.at("teacher_id"),
                 xlsx::Value{std::move(teacher)}};
}

// A hand edit made as the grid makes it; false when the grid would not make it or it is refused.
bool hand_edit(Project& p, const std::optional<history::Action>& action) {
  return action && p.apply_edit(*action).applied();
}

bool drop(Project& p, const std::string& block, const std::string& day, const std::string& period) {
  if (!p.can_edit() || !p.state()->problem().index_of.contains(block)) return false;
  const auto targets = me::targets(*p.state(), block, problem::SECTION);
  const me::Target* target = me::find_target(targets, day, period);
  if (!target) return false;
  const auto home = p.snapshot(block);
  const me::SnapshotOf snapshot_of = [&](const std::string& id) { return p.snapshot(id); };
  return hand_edit(p, me::drop_action(block, day, period, *target, snapshot_of,
                                      home ? me::Home(me::SlotKey{home->day, home->period_id}) : std::nullopt));
}

me::SnapshotOf snapshots(const Project& p) {
  return [&p](const std::string& id) { return p.snapshot(id); };
}

// The recovery copy of the work, opened as the recovery offer opens it: copied beside the
// workbook under a name of its own.
void recover(Project& p, const fs::path& beside, int number) {
  excel_io::WorkCopy work = p.work_copy();
  const auto source = p.path();
  const fs::path copy = recovery::write(recovery::target(number), work, source ? source->filename().string() : "",
                                        source, p.demo());
  const fs::path target = beside.parent_path() / ("recovered " + std::to_string(number) + ".pelantro.xlsx");
  copy_file_atomic(copy, target, true);
  recovery::discard(copy);
  p.open(target);
}

// ---- the invariants over seeded sequences ----------------------------------------------------------

// One kind of step, chosen at random from what the document allows, made on two documents alike:
// `plain` never leaves its file; `broken` is saved, reopened and recovered between the steps.
struct Runner {
  std::mt19937 rng;
  Project plain, broken;
  fs::path workbook;
  // What the file of each document holds, read by another opening at its last save or opening.
  std::vector<std::string> plain_file, broken_file;
  std::vector<std::string> keys, teachers, lessons;
  std::map<std::string, std::int64_t> periods;  // the lessons' Periods as read
  std::map<std::string, std::string> teacher_of;         // the lessons' teachers as read
  std::vector<std::pair<std::string, std::string>> slots;  // the slots of the week the timetable uses
  std::vector<std::string> step_log;
  std::optional<std::function<bool(Project&)>> last;  // the last edit, to be made again
  bool last_timetable = false;
  std::optional<std::string> typo;                      // the lesson whose teacher cell is a typo
  int recovered = 0;
  int whole_one_in = 1;  // a larger school: most steps on the whole workbook give way to the timetable's edits

  // Drawn from the engine's own output, which every standard library gives alike for a seed (its
  // distributions differ): a seed names the same steps whichever compiler built the test.
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng() % n); }
  template <class List>
  const auto& any(const List& list) {
    if (list.empty()) throw std::logic_error("a step found nothing to choose from");
    return list[pick(list.size())];
  }
  bool chance(int in) { return pick(static_cast<std::size_t>(in)) == 0; }

  void start(const fs::path& solved, const fs::path& own) {
    workbook = own;
    plain.open(solved);
    broken.open(own);
    plain_file = broken_file = listed(broken);
    for (const auto& item : cp::classes(*plain.data()))
      if (!item.key().empty()) keys.push_back(item.key());
    for (const auto& t : plain.data()->teachers) teachers.push_back(t->id);
    for (const auto& l : plain.data()->lessons) {
      lessons.push_back(l->id);
      periods.emplace(l->id, l->weekly_periods);
      teacher_of.emplace(l->id, l->teacher_id);
    }
    std::set<std::pair<std::string, std::string>> used;
    for (const auto& p : plain.placements()) used.emplace(p->day, p->period_id);
    slots.assign(used.begin(), used.end());
  }

  // Both documents hold the same list, each what its save writes; a clean one holds its file.
  void check(const std::string& where) {
    SCOPED_TRACE(where);
    const auto mine = listed(plain);
    ASSERT_EQ(listed(broken), mine) << "the same steps with saves, reopenings and recoveries between";
    ASSERT_EQ(broken.placed_blocks(), plain.placed_blocks());
    if (!plain.dirty()) {
      ASSERT_EQ(mine, plain_file) << "called unchanged";
    }
    if (!broken.dirty()) {
      ASSERT_EQ(mine, broken_file) << "called unchanged";
    }
  }

  // An edit made on both documents, then, now and then, taken back and made again on one of them
  // by the history it went into: the list before it comes back exactly, and then the list after
  // it; the twin that only made the edit then holds the same list and goes on alike.
  void edit(const std::string& name, const std::function<bool(Project&)>& make, bool timetable) {
    step_log.push_back(name);
    const auto before = listed(plain);
    const bool a = make(plain), b = make(broken);
    ASSERT_EQ(a, b) << "the edit is taken by both or neither";
    last = make;
    last_timetable = timetable;
    if (!a || !chance(3)) return;
    const auto after = listed(plain);
    Project& p = chance(2) ? plain : broken;
    step_log.push_back(&p == &plain ? "  undone and redone without breaks" : "  undone and redone with breaks");
    ASSERT_TRUE(timetable ? p.undo().has_value() : p.undo_data());
    ASSERT_EQ(listed(p), before) << "the undo of " << name;
    ASSERT_TRUE(timetable ? p.redo().has_value() : p.redo_data());
    ASSERT_EQ(listed(p), after) << "the redo of " << name;
  }

  void both(const std::string& name, const std::function<void(Project&)>& make) {
    step_log.push_back(name);
    make(plain);
    make(broken);
  }

  // A break of the broken document alone: the list is what a save wrote and an opening reads.
  void pause(const std::string& name) {
    step_log.push_back(name);
    const auto held = listed(broken);
    if (name == "save") {
      broken.save();
    } else if (name == "reopen") {
      const fs::path path = *broken.path();
      broken.save();
      broken.close();
      broken.open(path);
    } else {
      recover(broken, workbook, ++recovered);
    }
    // Reopened or recovered, the document is itself an opening of the file written; a save is
    // read back by another.
    broken_file = name == "save" ? read_back(*broken.path()) : listed(broken);
    ASSERT_EQ(broken_file, held) << "what opening the file written reads";
    ASSERT_EQ(listed(broken), held);
  }

  void step() {
    // The typo made in the file is mended first: nothing else can be edited meanwhile.
    if (typo && chance(2)) {
      const std::string lesson = *typo;
      typo.reset();
      if (!ce::row_of(*plain.result(), "lessons", lesson)) return;
      // Mended to its own teacher, or to one the school still has.
      std::string teacher = teacher_of.at(lesson);
      if (!ce::row_of(*plain.result(), "teachers", teacher)) teacher = plain.data()->teachers.front()->id;
      for (Project* p : {&plain, &broken}) ASSERT_TRUE(p->apply_data_edit({teacher_cell(*p, lesson, teacher)}));
      step_log.push_back("mend " + lesson + " " + teacher);
      return;
    }
    // Saves, reopenings, recoveries and typos one step in twenty each; edits and undos the rest.
    std::size_t kind = pick(20);
    if (kind >= 16) kind = std::array<std::size_t, 4>{0, 2, 10, 12}[kind - 16];
    // On a larger school, the steps that read or write the whole workbook (the school's edits and
    // their undos, the breaks, the typos) are made one time in `whole_one_in`; the other times the
    // timetable is edited instead.
    const bool whole = kind <= 3 || (kind >= 12 && kind <= 15);
    if (whole && whole_one_in > 1 && !chance(whole_one_in)) kind = 4 + pick(5);
    const auto& state = plain.state();
    std::vector<std::string> blocks, aside;
    if (state)
      for (const auto& [id, index] : state->problem().index_of) blocks.push_back(id);
    for (const auto& d : plain.displaced()) aside.push_back(d->block_id);
    if (kind == 0) {
      const std::string key = any(keys), teacher = any(teachers);
      edit("teacher " + key + " " + teacher, [=](Project& p) { return change_teacher(p, key, teacher); }, false);
    } else if (kind == 1) {
      const std::string teacher = any(teachers);
      const std::int64_t most = static_cast<std::int64_t>(1 + pick(7));
      edit("max a day " + teacher, [=](Project& p) { return set_field(p, "teachers", teacher, "max_periods_day", most); },
           false);
    } else if (kind == 2) {
      // Periods down, or back up to what they were.
      const std::string lesson = any(lessons);
      const std::int64_t was = periods.at(lesson);
      const std::int64_t value = chance(2) ? was : static_cast<std::int64_t>(1 + pick(static_cast<std::size_t>(std::max<std::int64_t>(was, 1))));
      edit("periods " + lesson + " " + std::to_string(value),
           [=](Project& p) { return set_field(p, "lessons", lesson, "weekly_periods", value); }, false);
    } else if (kind == 3 && chance(3)) {
      const std::string sheet = any(std::vector<std::string>{"teachers", "rooms", "subjects", "sections"});
      const auto ids = ce::ids(*plain.result(), sheet);
      if (ids.size() < 2) return;
      const std::string id = any(ids);
      const auto modes = ce::modes(sheet, ce::dependents(*plain.result(), sheet, id));
      if (modes.empty()) return;
      const std::string mode(any(modes));
      std::optional<std::string> target;
      if (mode == ce::REASSIGN)
        do target = any(ids);
        while (*target == id);
      edit("delete " + sheet + " " + id + " " + mode, [=](Project& p) {
        try {
          const auto edits = ce::delete_entity(*p.result(), sheet, id, p.aliases(), mode, target);
          return !edits.empty() && p.apply_data_edit(edits);
        } catch (const class_plan::GroupsError&) {
          return false;
        }
      }, false);
    } else if (kind <= 6 && state) {
      // Placed blocks and set-aside ones dropped on any slot of the week.
      const std::string block = !aside.empty() && chance(2) ? any(aside) : any(blocks);
      const auto slot = any(slots);
      const std::string day = slot.first, period = slot.second;
      edit("drop " + block + " " + day + " " + period, [=](Project& p) { return drop(p, block, day, period); }, true);
    } else if (kind == 7 && state) {
      const std::string block = any(blocks);
      edit("pin " + block, [=](Project& p) { return hand_edit(p, me::pin_action(block, snapshots(p))); }, true);
    } else if (kind == 8 && state) {
      const std::string block = any(blocks);
      edit("take off " + block, [=](Project& p) { return hand_edit(p, me::unassign_action(block, snapshots(p))); }, true);
    } else if (kind == 9 && last) {
      const auto again = *last;
      edit("the same again", again, last_timetable);
    } else if (kind == 10 && broken.history().can_undo()) {
      both("undo", [](Project& p) { p.undo(); });
    } else if (kind == 11 && broken.history().can_redo()) {
      both("redo", [](Project& p) { p.redo(); });
    } else if (kind == 12 && broken.can_undo_data()) {
      both("data undo", [](Project& p) { p.undo_data(); });
    } else if (kind == 13 && broken.can_redo_data()) {
      both("data redo", [](Project& p) { p.redo_data(); });
    } else if (kind == 14) {
      pause(any(std::vector<std::string>{"save", "reopen", "recover"}));
    } else if (kind == 15 && !typo && state) {
      // A typo made in a spreadsheet program: a structural error, and the file opened with it.
      const std::string lesson = any(lessons);
      if (!ce::row_of(*plain.result(), "lessons", lesson)) return;
      typo = lesson;
      for (Project* p : {&plain, &broken}) ASSERT_TRUE(p->apply_data_edit({teacher_cell(*p, lesson, "DOC_TYPO")}));
      step_log.push_back("typo " + lesson);
      ASSERT_EQ(broken.state(), nullptr);
      pause("reopen");
    }
  }

};

// The given number of seeded sequences of `steps` steps each on a solved demo; PELANTRO_LONG_RUNS
// multiplies the number of sequences.
// A sequence starts from the solved file every `fresh` sequences, else where the one before ended.
void run_sequences(const fs::path& solved, const fs::path& folder, unsigned count, int steps, unsigned fresh,
                   int whole_one_in = 1) {
  if (const char* more = std::getenv("PELANTRO_LONG_RUNS")) count *= static_cast<unsigned>(std::max(1, std::atoi(more)));
  fs::create_directories(folder);
  std::unique_ptr<Runner> run;
  for (unsigned seed = 1; seed <= count; ++seed) {
    if ((seed - 1) % fresh == 0) {
      run.reset();
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
      run = std::make_unique<Runner>();
      const fs::path own = folder / ("run " + std::to_string(seed) + ".pelantro.xlsx");
      fs::copy_file(solved, own);
      run->start(solved, own);
      run->whole_one_in = whole_one_in;
    }
    run->rng.seed(seed);
    run->step_log.push_back("-- seed " + std::to_string(seed));
    for (int i = 0; i < steps; ++i) {
      run->step();
      if (::testing::Test::HasFatalFailure()) {
        std::string trail;
        for (const auto& s : run->step_log) trail += "\n  " + s;
        FAIL() << "seed " << seed << ", steps:" << trail;
      }
      const std::string where = "seed " + std::to_string(seed) + " after " + run->step_log.back();
      run->check(where);
      if (::testing::Test::HasFatalFailure()) {
        std::string trail;
        for (const auto& s : run->step_log) trail += "\n  " + s;
        FAIL() << "seed " << seed << ", steps:" << trail;
      }
    }
  }
}

TEST_F(StoredList, HeldWrittenReadAndUndoneAlikeOnTheBasicDemo) {
  const fs::path from = solved("basic");
  ASSERT_FALSE(from.empty());
  run_sequences(from, dir.path() / "runs", 300, 2, 30);
}

TEST_F(StoredList, HeldWrittenReadAndUndoneAlikeOnTheAdvancedDemo) {
  const fs::path from = solved("advanced");
  ASSERT_FALSE(from.empty());
  run_sequences(from, dir.path() / "runs", 300, 1, 30, 2);
}

TEST_F(StoredList, HeldWrittenReadAndUndoneAlikeOnTheLargeDemo) {
  const fs::path from = solved("large");
  ASSERT_FALSE(from.empty());
  run_sequences(from, dir.path() / "runs", 300, 1, 150, 6);
}

// ---- roads --------------------------------------------------------------------------------------

// A step of a road, as the developer tool's replay names them.
using Step = std::vector<std::string>;

std::set<std::string> set_aside(const Project& p) {
  std::set<std::string> out;
  for (const auto& record : p.data()->placements)
    if (record->displaced) out.insert(record->block_id);
  return out;
}

// Makes the steps on the document opened at `path`; the list after each step is kept in `lists`.
void walk(Project& p, const fs::path& path, const std::vector<Step>& steps, std::vector<std::vector<std::string>>& lists) {
  int recovered = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.front());
    const std::string& name = s.front();
    if (name == "teacher") {
      ASSERT_TRUE(change_teacher(p, s[1], s[2]));
    } else if (name == "field") {
      ASSERT_TRUE(set_field(p, s[1], s[2], s[3], std::int64_t{std::stoll(s[4])}));
    } else if (name == "typo") {  // a lesson's teacher cell written as given, whatever it names
      ASSERT_TRUE(p.apply_data_edit({teacher_cell(p, s[1], s[2])}));
    } else if (name == "drop") {
      ASSERT_TRUE(drop(p, s[1], s[2], s[3]));
    } else if (name == "unassign") {
      ASSERT_TRUE(hand_edit(p, me::unassign_action(s[1], snapshots(p))));
    } else if (name == "undo") {
      ASSERT_TRUE(p.undo());
    } else if (name == "redo") {
      ASSERT_TRUE(p.redo());
    } else if (name == "data_undo") {
      ASSERT_TRUE(p.undo_data());
    } else if (name == "save") {
      p.save();
    } else if (name == "reopen") {
      const fs::path at = *p.path();
      p.save();
      p.close();
      p.open(at);
    } else if (name == "recover") {
      recover(p, path, ++recovered);
    } else {
      FAIL() << "no step " << name;
    }
    lists.push_back(listed(p));
  }
}

TEST_F(StoredList, RoadsOnWhichTheListHeldAndTheListWrittenParted) {
  struct Road {
    std::string name;
    std::vector<Step> steps;
    std::int64_t placed;
    std::size_t stored;
    std::optional<std::set<std::string>> aside{};  // the blocks set aside at the end
    std::optional<std::size_t> same_as{};           // the step whose list the last one gives back
  };
  const std::set<std::string> math_4a{"LEC_01#1", "LEC_01#3", "LEC_01#4", "LEC_01#5"};
  const std::vector<Road> roads{
      // A workbook with a structural error, opened and saved, keeps the marks it was saved with.
      {"a typo in the file keeps the marks",
       {{"teacher", "LEC_01", "DOC_T2"}, {"save"}, {"typo", "LEC_08", "DOC_T9"}, {"reopen"}, {"reopen"},
        {"typo", "LEC_08", "DOC_T4"}},
       36, 40, math_4a},
      {"a set-aside block tried on the grid and taken back",
       {{"teacher", "LEC_01", "DOC_T2"}, {"drop", "LEC_01#4", "mon", "P3"}, {"undo"}, {"teacher", "LEC_01", "DOC_T1"}},
       40, 40, std::set<std::string>{}},
      {"the same take-off twice, undone",
       {{"drop", "LEC_06#2", "tue", "P3"}, {"teacher", "LEC_03", "DOC_T2"}, {"unassign", "LEC_06#2"},
        {"drop", "LEC_06#2", "tue", "P3"}, {"unassign", "LEC_06#2"}, {"undo"}, {"undo"}, {"undo"},
        {"teacher", "LEC_03", "DOC_T3"}},
       40, 40, std::set<std::string>{}},
      {"Periods down and up again",
       {{"field", "lessons", "LEC_02", "weekly_periods", "1"}, {"field", "lessons", "LEC_02", "weekly_periods", "5"}},
       36, 36},
      {"Periods down, saved, and up again",
       {{"field", "lessons", "LEC_02", "weekly_periods", "1"}, {"save"}, {"field", "lessons", "LEC_02", "weekly_periods", "5"}},
       36, 36},
      {"Periods down, reopened, and up again",
       {{"field", "lessons", "LEC_02", "weekly_periods", "1"}, {"reopen"}, {"field", "lessons", "LEC_02", "weekly_periods", "5"}},
       36, 36},
      {"Periods down, recovered, and up again",
       {{"field", "lessons", "LEC_02", "weekly_periods", "1"}, {"recover"}, {"field", "lessons", "LEC_02", "weekly_periods", "5"}},
       36, 36},
      {"Periods down, undone",
       {{"field", "lessons", "LEC_02", "weekly_periods", "1"}, {"data_undo"}}, 40, 40, std::set<std::string>{}},
      // The school's undo keeps the hand edit made after the change: only the block taken off is off.
      {"a change undone after a hand edit let a block go",
       {{"teacher", "LEC_06", "DOC_T1"}, {"unassign", "LEC_01#3"}, {"data_undo"}}, 39, 39, std::set<std::string>{}},
      {"a change undone after a hand edit, then the hand edit",
       {{"teacher", "LEC_06", "DOC_T1"}, {"unassign", "LEC_01#3"}, {"data_undo"}, {"undo"}}, 40, 40,
       std::set<std::string>{}},
      {"a daily limit undone after a hand edit let a block go",
       {{"field", "teachers", "DOC_T2", "max_periods_day", "1"}, {"unassign", "LEC_02#1"}, {"data_undo"}}, 39, 39,
       std::set<std::string>{}},
      // From a file saved with blocks set aside, a change undone gives back the list of the file.
      {"a change undone on a file saved with blocks set aside",
       {{"field", "teachers", "DOC_T4", "max_periods_day", "1"}, {"teacher", "LEC_07", "DOC_T1"}, {"reopen"},
        {"teacher", "LEC_01", "DOC_T4"}, {"data_undo"}},
       34, 40, std::nullopt, 2},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const fs::path path = copy("basic", "road");
    Project p;
    p.open(path);
    std::vector<std::vector<std::string>> lists;
    const std::vector<Step>& steps = road.steps;
    walk(p, path, steps, lists);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.placed_blocks(), road.placed);
    EXPECT_EQ(p.data()->placements.size(), road.stored);
    if (road.aside) {
      EXPECT_EQ(set_aside(p), *road.aside);
    }
    if (road.same_as) {
      EXPECT_EQ(lists.back(), lists.at(*road.same_as));
      EXPECT_FALSE(p.dirty()) << "the document holds its file again";
    }
    if (steps.back().front() == "data_undo" &&
        std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.front() == "unassign"; })) {
      EXPECT_TRUE(p.history().can_undo()) << "the school's undo leaves the timetable's history";
    }
    const auto held = listed(p);
    p.save();
    EXPECT_EQ(read_back(*p.path()), held) << "the file saved holds the list held";
  }
}

}  // namespace stored_list_test
}  // namespace core::project
