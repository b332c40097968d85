#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace replay_test {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// The basic demo solved with seed 7, made once for the suite.
class ReplayCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = new test_support::TempDir();
    solved_ = shared_->path() / "solved.pelantro.xlsx";
    const auto made = test_support::run_dev({"project", "--demo", "basic", "--solve", "--seed", "7", "--save-as",
                                             solved_.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const auto classes = test_support::run_dev({"classplan", solved_.string(), "--classes"});
    ASSERT_EQ(classes.status, 0) << classes.err;
    classes_ = json::parse(classes.out);
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }

  // A copy of the solved workbook of its own.
  fs::path copy(const std::string& name) const {
    const fs::path path = dir.path() / (name + ".pelantro.xlsx");
    fs::copy_file(solved_, path);
    return path;
  }

  json replay(const fs::path& workbook, const json& steps, bool brief = false) const {
    const fs::path file = dir.path() / (workbook.stem().stem().string() + ".steps.json");
    test_support::write_file(file, steps.dump());
    std::vector<std::string> args{"replay", workbook.string(), file.string()};
    if (brief) args.push_back("--brief");
    const auto r = test_support::run_dev(args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.status != 0) return json::array();
    return json::parse(r.out);
  }

  // The placements of one step's outcome, each "block@day/period room pinned", sorted.
  static std::vector<std::string> where(const json& outcome) {
    std::vector<std::string> out;
    for (const auto& p : outcome["placements"])
      out.push_back(p["block"].get<std::string>() + "@" + p["day"].get<std::string>() + "/" +
                    p["period"].get<std::string>() + " " + p["room"].get<std::string>() +
                    (p["pinned"].get<bool>() ? " pinned" : ""));
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::string key_of(const std::string& section, const std::string& subject) {
    for (const auto& c : classes_)
      if (c["section"] == section && c["subject"] == subject) return c["key"];
    ADD_FAILURE() << "no class " << section << " " << subject;
    return {};
  }

  test_support::TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  static inline test_support::TempDir* shared_ = nullptr;
  static inline fs::path solved_;
  static inline json classes_;
};

TEST_F(ReplayCommand, ReportsEveryStepRefusalsIncludedAndStopsAtAnUnknownOne) {
  const fs::path wb = copy("steps");
  const json out = replay(wb, json::parse(R"([["pin", "NO_SUCH#1"], ["undo"], ["drop", "LEC_01#1", "mon", "NOPE"],
                                              ["save"]])"));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0]["refused"], "replay.not_placed");
  EXPECT_EQ(out[1]["refused"], "replay.nothing_to_undo");
  EXPECT_EQ(out[2]["refused"], "replay.no_slot");
  EXPECT_EQ(out[3]["refused"], nullptr);
  EXPECT_EQ(out[3]["status"], "current");
  EXPECT_EQ(out[3]["placed"], out[3]["total"]);
  EXPECT_EQ(where(out[3]).size(), out[3]["placed"].get<std::size_t>());
  EXPECT_FALSE(replay(wb, json::parse(R"([["save"]])"), true)[0].contains("placements"));

  const fs::path file = dir.path() / "unknown.steps.json";
  test_support::write_file(file, R"([["save"], ["jump"]])");
  const auto r = test_support::run_dev({"replay", wb.string(), file.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("jump"), std::string::npos) << r.err;
}

// A block set aside that fits again is back in force with no mark left on it: a later change sets
// aside what it would have set aside with no save in between, whether a save, a reopening or a
// recovery came between the two.
TEST_F(ReplayCommand, AClassBackInForceAfterASaveKeepsItsBlocksOnTheNextChange) {
  const std::string maths = key_of("4.A", "MAT_MATH");
  const std::string spanish = key_of("4.B", "MAT_SPA");
  const json change = json::array({json::array({"teacher", maths, "DOC_T2"})});
  const json back = json::array({json::array({"teacher", maths, "DOC_T1"}),
                                 json::array({"teacher", spanish, "DOC_T1"})});
  const auto road = [&](const char* between) {
    json steps = change;
    if (between) steps.push_back(json::array({between}));
    for (const auto& s : back) steps.push_back(s);
    return steps;
  };
  const json plain = replay(copy("plain"), road(nullptr));
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_LT(plain[0]["placed"], plain[0]["total"]) << "the change sets blocks aside";
  EXPECT_EQ(plain[1]["status"], "current");
  for (const char* between : {"save", "reopen", "recover"}) {
    SCOPED_TRACE(between);
    const json out = replay(copy(between), road(between));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(where(out[1]), where(plain[0]));
    EXPECT_EQ(out[2]["status"], "current");
    EXPECT_EQ(where(out[2]), where(plain[1]));
    EXPECT_EQ(where(out[3]), where(plain[2]));
    EXPECT_EQ(out[3]["placed"], plain[2]["placed"]);
  }
  // The untouched class keeps every block of it.
  std::vector<std::string> kept;
  for (const std::string& p : where(plain[2]))
    if (p.rfind("LEC_01#", 0) == 0) kept.push_back(p);
  std::vector<std::string> before;
  for (const std::string& p : where(plain[1]))
    if (p.rfind("LEC_01#", 0) == 0) before.push_back(p);
  EXPECT_EQ(kept, before);
}

// A block taken off by hand frees a slot that a block set aside by a change wanted; undoing the
// take-off (once, or after a redo, or across a save) gives the set-aside block back its claim, so
// that the class comes back whole when the change is put back.
TEST_F(ReplayCommand, UndoingAHandEditGivesBackTheSetAsidePlacementsItLetGo) {
  const std::string maths = key_of("4.A", "MAT_MATH");
  const json change = json::array({"teacher", maths, "DOC_T2"});
  const json back = json::array({"teacher", maths, "DOC_T1"});
  const json plain = replay(copy("plain-undo"), json::array({change, back}));
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(plain[1]["placed"], plain[1]["total"]);
  // LEC_06#3 stands where one of the blocks the change sets aside stood: taking it off frees that
  // slot, and the set-aside block is let go for good when nothing goes back over the take-off.
  const std::string taken = "LEC_06#3";
  const json kept_off = replay(copy("kept-off"), json::array({change, json::array({"unassign", taken}), back}));
  ASSERT_EQ(kept_off.size(), 3u);
  ASSERT_EQ(kept_off[1]["refused"], nullptr);
  ASSERT_LT(kept_off[2]["placed"].get<int>() + 1, plain[1]["placed"].get<int>())
      << "the take-off frees no slot a set-aside block stood in";
  int n = 0;
  for (const auto& middle : {json::array({json::array({"undo"})}),
                             json::array({json::array({"undo"}), json::array({"redo"}), json::array({"undo"})}),
                             json::array({json::array({"save"}), json::array({"undo"})})}) {
    SCOPED_TRACE(middle.dump());
    json steps = json::array({change});
    steps.push_back(json::array({"unassign", taken}));
    for (const auto& s : middle) steps.push_back(s);
    steps.push_back(back);
    const json out = replay(copy("undo-" + std::to_string(++n)), steps);
    ASSERT_EQ(out.size(), steps.size());
    EXPECT_EQ(out.back()["placed"], plain[1]["placed"]);
    EXPECT_EQ(where(out.back()), where(plain[1]));
  }
}

// The school screens' undo and redo and a save under another name, with the list held beside the
// blocks in force: what is set aside and how many placements the stored list holds.
TEST_F(ReplayCommand, TheSchoolsUndoAndRedoAndASaveAsReportTheStoredList) {
  const fs::path other = dir.path() / "other.pelantro.xlsx";
  const json steps = json::array({json::array({"teacher", key_of("4.B", "MAT_SPA"), "DOC_T1"}),
                                  json::array({"unassign", "LEC_01#3"}), json::array({"data_undo"}),
                                  json::array({"data_redo"}), json::array({"data_undo"}), json::array({"data_undo"}),
                                  json::array({"save_as", other.string()}), json::array({"reopen"})});
  const json out = replay(copy("school-undo"), steps);
  ASSERT_EQ(out.size(), steps.size());
  // Four blocks of 4.B Spanish set aside, one let go by the take-off.
  EXPECT_EQ(out[0]["set_aside"].size(), 4u);
  EXPECT_EQ(out[0]["stored"], 40);
  EXPECT_EQ(out[1]["set_aside"].size(), 3u);
  EXPECT_EQ(out[1]["stored"], 38);
  // The change undone: every block back but the one taken off. Redone on that timetable, the
  // block whose slot the take-off freed keeps it; the others are set aside again.
  EXPECT_EQ(out[2]["placed"], 39);
  EXPECT_EQ(out[2]["set_aside"].size(), 0u);
  EXPECT_EQ(out[2]["stored"], 39);
  EXPECT_EQ(out[3]["set_aside"], out[1]["set_aside"]);
  EXPECT_EQ(out[3]["placed"], out[1]["placed"].get<int>() + 1);
  EXPECT_EQ(out[3]["stored"], 39);
  EXPECT_EQ(out[5]["refused"], "replay.nothing_to_data_undo");
  EXPECT_EQ(out[6]["refused"], nullptr);
  EXPECT_TRUE(fs::exists(other));
  // Reopened where the save put it, the document holds the same list.
  EXPECT_EQ(where(out[7]), where(out[4]));
  EXPECT_EQ(out[7]["stored"], out[4]["stored"]);
}

// Seeded random sequences of edits, each run with no break, and with a save, a reopening or a
// recovery at the same points: after every edit the same timetable. After each break a field
// commit (a new e-mail address: a data edit every way) leaves the hand edits before it beyond any
// undo, as a reopening leaves them. Teacher changes, whose blocks the pending data edits place last
// until a save, come after the last break.
TEST_F(ReplayCommand, ASaveAReopeningOrARecoveryBetweenEditsChangesNoTimetable) {
  std::vector<std::string> blocks, teachers, keys;
  std::set<std::pair<std::string, std::string>> slots;
  for (const auto& c : classes_) {
    keys.push_back(c["key"]);
    if (c["teacher"].is_string() && !c["teacher"].get<std::string>().empty()) teachers.push_back(c["teacher"]);
    for (const auto& b : c["block_ids"]) blocks.push_back(b);
  }
  std::sort(teachers.begin(), teachers.end());
  teachers.erase(std::unique(teachers.begin(), teachers.end()), teachers.end());
  const json start = replay(copy("start"), json::parse(R"([["undo"]])"));
  ASSERT_EQ(start.size(), 1u);
  for (const auto& p : start[0]["placements"]) slots.emplace(p["day"].get<std::string>(), p["period"].get<std::string>());
  ASSERT_FALSE(blocks.empty());
  ASSERT_FALSE(teachers.empty());

  constexpr int STEPS = 18;
  const std::set<int> breaks{4, 9, 13};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const auto pick = [&](const auto& list) {
      auto it = list.begin();
      std::advance(it, std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(rng));
      return *it;
    };
    json steps = json::array();
    int mail = 0;
    bool deleted = false;
    for (int i = 0; i < STEPS; ++i) {
      if (breaks.contains(i - 1)) {
        steps.push_back(json::array({"field", "teachers", pick(teachers), "email",
                         "t" + std::to_string(seed) + "_" + std::to_string(++mail) + "@school.test"}));
        continue;
      }
      const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
      const auto [day, period] = pick(slots);
      const std::string& last = steps.empty() ? std::string() : steps.back()[0].get_ref<const std::string&>();
      if (kind == 0 && i > *breaks.rbegin()) steps.push_back(json::array({"teacher", pick(keys), pick(teachers)}));
      else if (kind <= 1) steps.push_back(json::array({"field", "teachers", pick(teachers), "max_periods_day",
                                           std::uniform_int_distribution<int>(1, 7)(rng)}));
      else if (kind == 2 && !deleted && (deleted = true)) steps.push_back(json::array({"delete", "teachers", pick(teachers), "cascade"}));
      else if (kind <= 5) steps.push_back(json::array({"drop", pick(blocks), day, period}));
      else if (kind == 6) steps.push_back(json::array({"pin", pick(blocks)}));
      else if (kind == 7) steps.push_back(json::array({"unassign", pick(blocks)}));
      else if (last == "drop" || last == "pin" || last == "unassign") steps.push_back(json::array({"undo"}));
      else if (last == "undo") steps.push_back(json::array({"redo"}));
      else steps.push_back(json::array({"drop", pick(blocks), day, period}));
    }
    const json plain = replay(copy("plain " + std::to_string(seed)), steps, false);
    ASSERT_EQ(plain.size(), steps.size());
    for (const char* between : {"save", "reopen", "recover"}) {
      SCOPED_TRACE(between);
      json broken = json::array();
      std::vector<std::size_t> at;  // the outcome of each step of `steps` in the broken run
      for (std::size_t i = 0; i < steps.size(); ++i) {
        broken.push_back(steps[i]);
        at.push_back(broken.size() - 1);
        if (breaks.contains(static_cast<int>(i))) broken.push_back(json::array({between}));
      }
      const json out = replay(copy(std::string(between) + " " + std::to_string(seed)), broken, false);
      ASSERT_EQ(out.size(), broken.size());
      for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + " " + steps[i].dump());
        const json& mine = out[at[i]];
        EXPECT_EQ(mine["refused"], plain[i]["refused"]);
        EXPECT_EQ(mine["status"], plain[i]["status"]);
        EXPECT_EQ(mine["placed"], plain[i]["placed"]);
        ASSERT_EQ(where(mine), where(plain[i]));
        if (breaks.contains(static_cast<int>(i))) {
          // The break itself changes nothing either.
          EXPECT_EQ(where(out[at[i] + 1]), where(plain[i]));
          EXPECT_EQ(out[at[i] + 1]["status"], plain[i]["status"]);
        }
      }
    }
  }
}

}  // namespace replay_test
