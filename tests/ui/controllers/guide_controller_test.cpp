#include "ui/controllers/guide_controller.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/solver/solver.hpp"
#include "tests/core/school_fixtures.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/scripted_port.hpp"
#include "ui/look/tavi_logic.hpp"

namespace ui::guide_controller {
namespace guide_controller_test {

namespace fs = std::filesystem;
namespace g = core::guide;
using core::i18n::t;
using core::project::Project;
using test_support::ScopedEnv;
using test_support::TempDir;
using Value = core::app_config::Value;
using Strings = std::vector<std::string>;

// The window as the guide sees it: records every call, answers the dialogs from a script and keeps
// the idle calls until the test runs them.
class FakeHost final : public GuideHost {
 public:
  FakeHost(Project& project, file_actions::FileActions& files) : project_(project), files_(files) {}

  struct Question {
    std::string title, message;
    Strings answers;
    std::string default_answer;
  };

  std::deque<std::optional<std::string>> starts;   // answers of the start dialog
  std::deque<std::optional<std::string>> answers;  // answers of the resume question
  std::vector<Question> asked;
  int start_dialogs = 0;
  int ends = 0;
  std::vector<std::string> end_texts;
  std::vector<views::guide::EndNote> end_notes;
  std::vector<std::pair<std::string, std::string>> toasts;
  Strings calls;  // "tab:<id>", "subtab:<id>", "assign", "audit", "solver"
  std::optional<std::string> tab;
  bool setup_enabled = true;
  std::vector<Strings> marks_set;
  std::string blocked;
  bool grab = false;
  std::optional<int> root_h;
  int screen_h = 1080;

  // Runs the idle calls scheduled so far (not those they schedule); how many ran.
  int run_idle() {
    auto due = std::move(idle_);
    idle_.clear();
    int ran = 0;
    for (auto& [delay, slot] : due) {
      if (!*slot) continue;
      auto fn = std::move(**slot);
      slot->reset();
      fn();
      ++ran;
    }
    return ran;
  }
  // Runs what a layout pass ("update idletasks") runs: the calls of no delay, not the timers.
  int run_idle_queue() {
    int ran = 0;
    for (auto& [delay, slot] : idle_) {
      if (delay > 0 || !*slot) continue;
      auto fn = std::move(**slot);
      slot->reset();
      fn();
      ++ran;
    }
    return ran;
  }
  int idle_waiting() const {
    int n = 0;
    for (const auto& [delay, slot] : idle_) n += *slot ? 1 : 0;
    return n;
  }
  std::vector<int> idle_delays() const {
    std::vector<int> out;
    for (const auto& [delay, slot] : idle_)
      if (*slot) out.push_back(delay);
    return out;
  }

  Project& project() override { return project_; }
  file_actions::FileActions& files() override { return files_; }
  void toast(const std::string& text, std::string_view level) override { toasts.emplace_back(text, std::string(level)); }
  std::optional<std::string> ask(const std::string& title, const std::string& message,
                                 const std::vector<file_actions::Button>& buttons,
                                 const std::string& default_answer) override {
    Question q{title, message, {}, default_answer};
    for (const auto& b : buttons) q.answers.push_back(b.answer);
    asked.push_back(q);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << title;
      return std::nullopt;
    }
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<std::string> ask_start() override {
    ++start_dialogs;
    if (starts.empty()) {
      ADD_FAILURE() << "unexpected start dialog";
      return std::nullopt;
    }
    auto answer = starts.front();
    starts.pop_front();
    return answer;
  }
  void show_end(const views::guide::EndNote& note) override {
    ++ends;
    end_texts.push_back(note.text);
    end_notes.push_back(note);
  }
  Cancel after_idle(std::function<void()> fn, int delay_ms) override {
    auto slot = std::make_shared<std::optional<std::function<void()>>>(std::move(fn));
    idle_.emplace_back(delay_ms, slot);
    return [slot] { slot->reset(); };
  }
  bool grab_held() override { return grab; }
  void select_tab(const std::string& id) override {
    calls.push_back("tab:" + id);
    if (id != "school_setup" || setup_enabled) tab = id;
  }
  std::optional<std::string> current_tab() override { return tab; }
  bool has_setup() override { return true; }
  void select_subtab(const std::string& subtab) override { calls.push_back("subtab:" + subtab); }
  void set_marks(const std::vector<std::string>& subtabs) override { marks_set.push_back(subtabs); }
  void assign_teachers() override { calls.push_back("assign"); }
  void show_import_audit() override { calls.push_back("audit"); }
  bool run_solver() override {
    calls.push_back("solver");
    return false;
  }
  std::string solver_blocked_reason() override { return blocked; }
  std::optional<int> root_height() override { return root_h; }
  int screen_height() override { return screen_h; }

 private:
  Project& project_;
  file_actions::FileActions& files_;
  std::vector<std::pair<int, std::shared_ptr<std::optional<std::function<void()>>>>> idle_;
};

class FakeStrip final : public StripPort {
 public:
  std::vector<gs::StripView> shown;
  std::vector<bool> folds;
  bool is_mapped = false;
  int packs = 0;
  int forgets = 0;

  void show(const gs::StripView& view, bool folded) override {
    shown.push_back(view);
    folds.push_back(folded);
  }
  bool mapped() override { return is_mapped; }
  void pack_before_content() override {
    ++packs;
    is_mapped = true;
  }
  void forget() override {
    if (is_mapped) ++forgets;
    is_mapped = false;
  }
};

class GuideControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::logging::set_stderr_enabled(false);
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    // What the window does after a new timetable: the school screen, then the offer.
    files.on_new = [this] { guide->offer(); };
    guide = std::make_unique<GuideController>(host, [this](gs::Callbacks callbacks) {
      this->callbacks = std::move(callbacks);
      auto made = std::make_unique<FakeStrip>();
      strip = made.get();
      return made;
    });
  }
  void TearDown() override {
    guide.reset();
    core::i18n::set_language("en");
    core::logging::set_stderr_enabled(true);
  }

  // A new timetable made straight through the project (no guide offered).
  fs::path timetable(const std::string& name) {
    const fs::path path = dir / name;
    project.new_timetable(path, "en", "Escuela Norte");
    return path;
  }
  // A running guide of `mode` on a new timetable.
  fs::path running(const std::string& name, std::string_view mode = g::HERE) {
    const fs::path path = timetable(name);
    host.starts.push_back(std::string(mode));
    EXPECT_TRUE(guide->offer());
    EXPECT_TRUE(guide->active());
    return path;
  }
  static Value progress() { return core::app_config::get("guide_progress"); }
  // The stored progress of a path, without the workbook it names.
  static Value entry_of(const fs::path& path) {
    Value entry = progress().value(path.string(), Value());
    if (entry.is_object()) entry.erase(std::string(g::SETTINGS_WORKBOOK));
    return entry;
  }
  static std::string made_on(const fs::path& path) {
    return progress().value(path.string(), Value()).value(std::string(g::SETTINGS_WORKBOOK), std::string("none"));
  }
  static Value as_json(const core::GuideState& state) {
    Value out = Value::object();
    for (const auto& [k, v] : state) out[k] = v;
    return out;
  }
  const gs::StripView& view() const { return strip->shown.back(); }

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  Project project;
  file_actions_test::ScriptedPort port;
  file_actions::FileActions files{port, project};
  FakeHost host{project, files};
  gs::Callbacks callbacks;
  FakeStrip* strip = nullptr;
  std::unique_ptr<GuideController> guide;
};

// ---- offer, start, resume, exit -----------------------------------------------------------------------

TEST_F(GuideControllerTest, OfferRefusesWhileSolvingAndWhenNoTimetableIsMade) {
  // Nothing open and the new timetable's save dialog cancelled.
  port.saves = {""};
  EXPECT_FALSE(guide->offer());
  EXPECT_EQ(port.save_requests.size(), 1u);
  EXPECT_FALSE(guide->active());
  EXPECT_FALSE(guide->record());
  EXPECT_EQ(host.start_dialogs, 0);

  timetable("Solving.pelantro.xlsx");
  project.begin_solve();
  EXPECT_FALSE(guide->offer());
  project.end_solve();
  EXPECT_EQ(host.start_dialogs, 0);
  EXPECT_EQ(port.save_requests.size(), 1u);
  EXPECT_FALSE(guide->record());
  EXPECT_TRUE(strip->shown.empty());

  // The start dialog answered with no guide: nothing stored.
  host.starts = {std::nullopt};
  EXPECT_FALSE(guide->offer());
  EXPECT_FALSE(guide->record());
  EXPECT_TRUE(progress().empty());
}

TEST_F(GuideControllerTest, OfferMakesANewTimetableWhoseOwnOfferStartsTheChosenMode) {
  const fs::path path = dir / "Norte.pelantro.xlsx";
  port.saves = {path.string()};
  host.starts = {"here"};
  EXPECT_TRUE(guide->offer());
  EXPECT_TRUE(project.is_open());
  EXPECT_EQ(host.start_dialogs, 1);
  ASSERT_TRUE(guide->record());
  EXPECT_EQ(*guide->record(), g::start(g::HERE));
  EXPECT_TRUE(guide->active());
  // The first step's screen, the strip shown and packed once, the progress stored in both places.
  EXPECT_EQ(host.calls, (Strings{"tab:school_setup", "subtab:school"}));
  EXPECT_EQ(strip->packs, 1);
  EXPECT_EQ(view().counter, t("guide.counter", {{"step", 1}, {"total", 10}}));
  EXPECT_EQ(project.meta()->guide, g::start(g::HERE).to_meta());
  EXPECT_EQ(entry_of(path), as_json(g::start(g::HERE).to_meta()));

  // Renders while mapped never pack again.
  callbacks.jump("subjects");
  callbacks.jump("school");
  EXPECT_EQ(strip->packs, 1);
}

// The settings' progress of a path is read back only for the workbook it was made on: the same
// file as it was then, not a file of unsaved work, nor another workbook written at that path.
TEST_F(GuideControllerTest, StoredProgressResumesOnlyOnTheWorkbookItWasMadeOn) {
  const fs::path path = running("Made.pelantro.xlsx");
  callbacks.jump("subjects");
  const std::string digest = project.fingerprint()->sha256;
  EXPECT_EQ(made_on(path), digest);
  project.open(path);  // the same file, as the progress was made on it
  ASSERT_TRUE(guide->record());
  EXPECT_EQ(guide->record()->step, "subjects");
  host.answers = {std::string(CONTINUE)};
  EXPECT_EQ(host.run_idle(), 1);
  ASSERT_TRUE(guide->active());

  // Moved on over unsaved work, then the file opened again as it was saved: the progress made on
  // the unsaved work is not offered, nor asked about.
  project.set_print_option("print_logo", false);
  callbacks.jump("teachers");
  EXPECT_EQ(made_on(path), "");
  EXPECT_EQ(entry_of(path).value("guide_step", ""), "teachers");
  host.asked.clear();
  project.open(path);
  EXPECT_FALSE(guide->record());
  EXPECT_EQ(host.run_idle(), 0);
  EXPECT_TRUE(host.asked.empty());

  // A new timetable at that path starts a guide of its own; another workbook written over it
  // later has no progress either.
  running("Made.pelantro.xlsx", g::EXCEL);
  EXPECT_EQ(host.start_dialogs, 2);
  callbacks.jump("download");
  EXPECT_EQ(made_on(path), project.fingerprint()->sha256);
  project.open_demo("basic", "en");
  project.save_as(path);
  project.open(path);
  EXPECT_FALSE(guide->record());
  host.run_idle();
  EXPECT_TRUE(host.asked.empty());
}

TEST_F(GuideControllerTest, ExitPausesAndTheNextOfferResumesThatStep) {
  running("Exit.pelantro.xlsx");
  callbacks.jump("rooms");
  const std::size_t shown = strip->shown.size();
  callbacks.exit();
  EXPECT_FALSE(guide->active());
  EXPECT_FALSE(strip->is_mapped);
  EXPECT_EQ(host.marks_set.back(), Strings{});
  EXPECT_EQ(host.toasts, (std::vector<std::pair<std::string, std::string>>{{t("guide.exited"), "OK"}}));
  ASSERT_TRUE(guide->record());
  EXPECT_EQ(guide->record()->step, "rooms");

  // A project change while paused draws nothing.
  project.set_seed_locked(true);
  EXPECT_EQ(strip->shown.size(), shown);

  host.calls.clear();
  EXPECT_TRUE(guide->offer());
  EXPECT_EQ(host.start_dialogs, 1) << "only the first offer asked";
  EXPECT_TRUE(guide->active());
  EXPECT_EQ(guide->record()->step, "rooms");
  EXPECT_EQ(host.calls, (Strings{"tab:school_setup", "subtab:classrooms"}));
  EXPECT_TRUE(strip->is_mapped);
}

// ---- finish, the resume question, the export step ----------------------------------------------------------

TEST_F(GuideControllerTest, FinishingStoresEmptyProgressAndShowsTheEndAtIdle) {
  Value seeded = Value::object();
  seeded["/seed/older.pelantro.xlsx"] = as_json(g::start(g::HERE).to_meta());
  Value update = Value::object();
  update["guide_progress"] = seeded;
  core::app_config::update(update);
  const fs::path path = running("Finish.pelantro.xlsx");
  callbacks.jump("export");
  project.save();  // the workbook now holds progress in its meta

  callbacks.next();
  EXPECT_FALSE(guide->record());
  EXPECT_FALSE(guide->active());
  EXPECT_FALSE(strip->is_mapped);
  EXPECT_EQ(host.marks_set.back(), Strings{});
  EXPECT_TRUE(project.meta()->guide.empty());
  const Value stored = progress();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(std::prev(stored.end()).key(), path.string()) << "the newest entry";
  EXPECT_EQ(entry_of(path), Value::object());
  EXPECT_EQ(made_on(path), project.fingerprint()->sha256);

  EXPECT_EQ(host.ends, 0) << "not from inside the move";
  EXPECT_EQ(host.run_idle(), 1);
  EXPECT_EQ(host.ends, 1);
  EXPECT_EQ(host.run_idle(), 0);
  EXPECT_EQ(host.ends, 1);
  // Finished on the last step of a new school, saved, with nothing placed: the dialog says so.
  EXPECT_EQ(host.end_texts, Strings{core::i18n::t("guide.end.text_no_timetable")});

  // Reopened: no record and no question, although the saved workbook holds older progress.
  project.open(path);
  EXPECT_FALSE(project.meta()->guide.empty());
  EXPECT_FALSE(guide->record());
  EXPECT_EQ(host.idle_waiting(), 0);
}

TEST_F(GuideControllerTest, AFileChangePausesAndTheResumeQuestionDecides) {
  const fs::path path = running("Resume.pelantro.xlsx");
  callbacks.jump("school_day");
  const g::Record held = *guide->record();

  struct Case {
    std::optional<std::string> answer;
    bool active;
    bool kept;
  };
  for (const Case& c : {Case{std::string(CONTINUE), true, true}, Case{std::nullopt, false, true},
                        Case{std::string(LATER), false, false}}) {
    host.asked.clear();
    project.open(path);  // the same workbook again
    EXPECT_FALSE(guide->active());
    EXPECT_FALSE(strip->is_mapped);
    ASSERT_TRUE(guide->record());
    EXPECT_EQ(*guide->record(), held);
    EXPECT_TRUE(host.asked.empty()) << "asked at the next idle moment";
    host.answers = {c.answer};
    EXPECT_EQ(host.run_idle(), 1);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].title, t("guide.resume.title"));
    EXPECT_EQ(host.asked[0].message, t("guide.resume.message", {{"step", t("guide.step.school_day.name")},
                                                                {"number", 2}, {"total", 10}}));
    EXPECT_EQ(host.asked[0].answers, (Strings{"later", "continue"}));
    EXPECT_EQ(host.asked[0].default_answer, "continue");
    EXPECT_EQ(guide->active(), c.active);
    EXPECT_EQ(guide->record().has_value(), c.kept);
    if (c.active) {
      EXPECT_TRUE(strip->is_mapped);
      EXPECT_EQ(guide->record()->step, "school_day");
    }
  }
  EXPECT_EQ(entry_of(path), Value::object());
  EXPECT_TRUE(project.meta()->guide.empty());
}

TEST_F(GuideControllerTest, TheResumeQuestionWaitsWhileAnotherDialogHoldsTheInput) {
  const fs::path path = running("Grab.pelantro.xlsx");
  project.open(path);
  host.grab = true;
  EXPECT_EQ(host.run_idle(), 1);
  EXPECT_TRUE(host.asked.empty());
  EXPECT_EQ(host.idle_delays(), std::vector<int>{GRAB_RETRY_MS});
  host.grab = false;
  host.answers = {std::string(CONTINUE)};
  EXPECT_EQ(host.run_idle(), 1);
  EXPECT_EQ(host.asked.size(), 1u);
  EXPECT_TRUE(guide->active());
}

// A screen that lays itself out while an opening is told runs the idle queue: the question is not in
// it, so it never stops the telling halfway (the window would still name no file behind it).
TEST_F(GuideControllerTest, TheResumeQuestionWaitsForTheOpeningToBeToldWhole) {
  const fs::path path = running("Told.pelantro.xlsx");
  project.open(path);
  host.answers = {std::string(CONTINUE)};
  EXPECT_EQ(host.run_idle_queue(), 0);
  EXPECT_TRUE(host.asked.empty());
  EXPECT_EQ(host.run_idle(), 1);
  EXPECT_EQ(host.asked.size(), 1u);
}

TEST_F(GuideControllerTest, SavedUnderANewNameTheGuideRunsOnAndStoresThere) {
  const fs::path first = running("First.pelantro.xlsx");
  callbacks.jump("subjects");
  const fs::path second = dir / "Second.pelantro.xlsx";
  const std::size_t shown = strip->shown.size();
  project.save_as(second);
  EXPECT_TRUE(guide->active());
  EXPECT_TRUE(strip->is_mapped);
  EXPECT_GT(strip->shown.size(), shown);
  EXPECT_EQ(host.idle_waiting(), 0) << "no resume question";
  EXPECT_EQ(entry_of(second), as_json(guide->record()->to_meta()));
  EXPECT_EQ(entry_of(first), as_json(guide->record()->to_meta())) << "the old path keeps its entry";
  EXPECT_EQ(std::prev(progress().end()).key(), second.string());
}

// A new timetable's school is named after the file; the default file name names no school, in
// any language, so the school step is not done with it.
TEST_F(GuideControllerTest, TheDefaultNameOfANewTimetableIsNoSchoolsName) {
  const struct {
    const char* name;
    bool named;
  } cases[] = {{"New timetable", false}, {"Horario nuevo", false}, {"new TIMETABLE", false}, {"Escuela Norte", true}};
  for (const auto& c : cases) {
    project.new_timetable(dir / (std::string(c.name) + ".pelantro.xlsx"), "en", c.name);
    const ui::guide_controller::DocumentFacts facts(project);
    const auto check = core::guide::check(g::SCHOOL, facts, core::guide::start(g::HERE));
    EXPECT_EQ(check.ready(), c.named) << c.name;
    EXPECT_EQ(core::guide::done(g::SCHOOL, facts, core::guide::start(g::HERE)), c.named) << c.name;
  }
}

TEST_F(GuideControllerTest, OnlyAnExportThatWroteFilesAfterTheStepWasEnteredFinishes) {
  // An export before the step was entered, then another activity: only a render.
  running("Early.pelantro.xlsx");
  project.note_export(3, 3, "/tmp/out");
  callbacks.jump("export");
  std::size_t shown = strip->shown.size();
  project.set_print_option("print_logo", false);
  project.save();
  EXPECT_TRUE(guide->active());
  EXPECT_GT(strip->shown.size(), shown);

  // Nothing written (cancelled or failed): only a render.
  shown = strip->shown.size();
  project.note_export(0, 3, "/tmp/out");
  EXPECT_TRUE(guide->active());
  ASSERT_TRUE(guide->record());
  EXPECT_EQ(strip->shown.size(), shown + 1);

  // Three of three written after the step was entered: finished, the end dialog at idle.
  project.note_export(3, 3, "/tmp/out");
  EXPECT_FALSE(guide->active());
  EXPECT_FALSE(guide->record());
  EXPECT_EQ(host.ends, 0);
  host.run_idle();
  EXPECT_EQ(host.ends, 1);
  // The export was only noted: a school with nothing placed is told as one with no timetable.
  EXPECT_EQ(host.end_texts, Strings{core::i18n::t("guide.end.text_no_timetable")});
}

// What the end dialog tells follows the project: a timetable built or none yet, every block placed
// or not, saved or not, exported or not since the last change (an export before a change counts
// for nothing, and one that wrote only some files says how many). A school with nothing placed is
// never told as built, whatever was exported.
TEST_F(GuideControllerTest, TheEndTellsWhatTheProjectCameTo) {
  struct Case {
    bool solved;
    const char* steps;  // after the save: x an export of every file, p one of some, e a change
    const char* key;
  };
  const Case cases[] = {
      {true, "", "guide.end.text_not_exported"},
      {true, "x", "guide.end.text"},
      {true, "xe", "guide.end.text_unsaved"},
      {true, "ex", "guide.end.text_unsaved_exported"},
      {true, "e", "guide.end.text_unsaved"},
      {true, "p", "guide.end.text_part_exported"},
      {true, "ep", "guide.end.text_unsaved_part_exported"},
      {true, "px", "guide.end.text"},
      {true, "xp", "guide.end.text_part_exported"},
      {true, "pe", "guide.end.text_unsaved"},
      {false, "", "guide.end.text_no_timetable"},
      {false, "x", "guide.end.text_no_timetable"},
      {false, "e", "guide.end.text_no_timetable_unsaved"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = std::string(c.solved ? "Solved" : "Empty") + std::to_string(++n) + ".pelantro.xlsx";
    SCOPED_TRACE(std::string(name) + " " + c.steps);
    if (c.solved) {
      project.open_demo("basic", "en");
      project.save_as(dir / name);
      core::solver::SolverConfig config = core::solver::SolverConfig::for_mode("fast", 5);
      config.attempts = 1;
      project.audit_before_solve();
      project.begin_solve();
      project.apply_solution(core::solver::solve(*project.data(), config));
      project.end_solve();
      project.save();
      ASSERT_TRUE(project.has_timetable());
    } else {
      timetable(name);
    }
    bool edited = false, whole = false, part = false;
    for (const char* step = c.steps; *step; ++step) {
      if (*step == 'x') project.note_export(3, 3, (dir / "out").string());
      if (*step == 'p') project.note_export(1, 3, (dir / "out").string());
      if (*step == 'e') project.set_print_option("print_logo", edited);  // a change each time
      edited = edited || *step == 'e';
      whole = *step == 'x' || (whole && *step != 'e' && *step != 'p');
      part = *step == 'p' || (part && *step != 'e' && *step != 'x');
    }
    ASSERT_EQ(project.dirty(), edited);
    const views::guide::EndNote note = guide->end_note();
    const std::int64_t unplaced = project.total_blocks() - project.placed_blocks();
    core::Params params;
    if (part) params = {{"written", 1}, {"total", 3}};
    const std::string placed = unplaced > 0 ? core::i18n::tn("guide.end.unplaced", unplaced) : t("guide.end.placed");
    EXPECT_EQ(note.text, c.solved ? placed + " " + t(c.key, params) : t(c.key));
    EXPECT_EQ(note.title, t(c.solved ? "guide.end.title" : "guide.end.title_no_timetable"));
    const bool done = unplaced == 0 && !edited && whole;
    EXPECT_EQ(note.heading, t(!c.solved ? "guide.end.done_no_timetable" : done ? "guide.end.done" : "guide.end.done_open"));
    EXPECT_EQ(note.built, c.solved);
    // A word never claims what is not so: "exported" only after an export of every file since the
    // last change, "saved" only with nothing unsaved, "placed" only with every block placed.
    EXPECT_EQ(note.text.find("exported as it stands") != std::string::npos, c.solved && whole) << note.text;
    EXPECT_EQ(note.text.find("It is saved") != std::string::npos, c.solved && !edited) << note.text;
    EXPECT_EQ(note.text.find("Every block of your timetable is placed") != std::string::npos, c.solved && unplaced == 0);
  }

  // A school with a block not placed says so, in its count, and never "All done!".
  project.open_demo("basic", "en");
  project.save_as(dir / "Partial.pelantro.xlsx");
  core::solver::SolverConfig config = core::solver::SolverConfig::for_mode("fast", 5);
  config.attempts = 1;
  project.audit_before_solve();
  project.begin_solve();
  core::solver::Solution solution = core::solver::solve(*project.data(), config);
  ASSERT_FALSE(solution.placements.empty());
  core::solver::UnplacedBlock left;
  left.block_id = solution.placements.back().block_id;
  solution.unplaced.push_back(left);
  solution.placements.pop_back();
  project.apply_solution(solution);
  project.end_solve();
  project.save();
  project.note_export(3, 3, (dir / "out").string());
  const std::int64_t unplaced = project.total_blocks() - project.placed_blocks();
  ASSERT_GT(unplaced, 0);
  const views::guide::EndNote note = guide->end_note();
  EXPECT_EQ(note.text, core::i18n::tn("guide.end.unplaced", unplaced) + " " + t("guide.end.text"));
  EXPECT_EQ(note.heading, t("guide.end.done_open"));
}

// ---- storage ------------------------------------------------------------------------------------------------

TEST_F(GuideControllerTest, TheSettingsKeepTheThirtyMostRecentPathsInOrder) {
  const fs::path fifth = timetable("Fifth.pelantro.xlsx");
  Value seeded = Value::object();
  for (int i = 1; i <= 30; ++i) {
    const std::string key = i == 5 ? fifth.string() : "/seed/p" + std::to_string(i) + ".pelantro.xlsx";
    const core::GuideState meta = g::start(g::HERE).at(i == 5 ? g::ROOMS : g::SCHOOL).to_meta();
    seeded[key] = i == 5 ? g::settings_entry(meta, project.fingerprint()->sha256) : as_json(meta);
  }
  Value update = Value::object();
  update["guide_progress"] = seeded;
  core::app_config::update(update);

  const fs::path newest = running("Newest.pelantro.xlsx");
  const auto keys = [] {
    const auto result = test_support::run_python(
        "import json, sys\n"
        "with open(sys.argv[1], encoding='utf-8') as f:\n"
        "    data = json.load(f)\n"
        "for key in data['guide_progress']:\n"
        "    print(key)\n",
        {core::app_config::config_path().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    Strings out;
    std::string line;
    for (const char c : result.out) {
      if (c != '\n') {
        line += c;
        continue;
      }
      out.push_back(line);
      line.clear();
    }
    return out;
  };
  Strings got = keys();
  ASSERT_EQ(got.size(), 30u);
  EXPECT_EQ(got.front(), "/seed/p2.pelantro.xlsx") << "the oldest went";
  EXPECT_EQ(got.back(), newest.string());
  EXPECT_EQ(got[3], fifth.string());

  // The fifth workbook reopened: its progress comes from the settings and moves its entry last.
  project.open(fifth);
  ASSERT_TRUE(guide->record());
  EXPECT_EQ(guide->record()->step, "rooms");
  EXPECT_TRUE(guide->offer());
  EXPECT_EQ(host.run_idle(), 1);
  EXPECT_TRUE(host.asked.empty());
  got = keys();
  ASSERT_EQ(got.size(), 30u);
  EXPECT_EQ(got.back(), fifth.string());
  EXPECT_EQ(got[28], newest.string());
}

TEST_F(GuideControllerTest, ADemoKeepsItsProgressOutOfTheSettings) {
  project.open_demo("basic", "en");
  EXPECT_FALSE(guide->record());
  host.starts = {"excel"};
  EXPECT_TRUE(guide->offer());
  callbacks.jump("import");
  EXPECT_FALSE(fs::exists(core::app_config::config_path()) && progress().size() > 0);
  EXPECT_EQ(project.meta()->guide, g::start(g::EXCEL).at(g::IMPORT).to_meta()) << "the demo's own meta follows";
}

TEST_F(GuideControllerTest, APathThatIsNotTextHasNoSettingsEntry) {
  // A file name in another encoding cannot be a key of the settings' JSON object.
  running("Escuela_\xF1.pelantro.xlsx");
  callbacks.jump("subjects");
  EXPECT_TRUE(progress().empty());
  EXPECT_EQ(project.meta()->guide.at("guide_step"), "subjects");
  EXPECT_TRUE(guide->active());
}

TEST_F(GuideControllerTest, AFailedSettingsWriteIsLoggedAndTheGuideMovesOn) {
  running("Unwritable.pelantro.xlsx");
  const fs::path settings = core::app_config::config_path();
  fs::remove(settings);
  fs::create_directory(settings);  // neither read nor replaced
  core::logging::Capture capture;
  host.calls.clear();
  callbacks.jump("school_day");
  ASSERT_TRUE(guide->record());
  EXPECT_EQ(guide->record()->step, "school_day");
  EXPECT_EQ(host.calls, (Strings{"tab:school_setup", "subtab:school_day"}));
  EXPECT_EQ(view().name, t("guide.step.school_day.name"));
  EXPECT_EQ(project.meta()->guide.at("guide_step"), "school_day");
  EXPECT_EQ(capture.count("Could not store guide progress", "ui.guide_controller"), 1);
}

// ---- navigation and actions ------------------------------------------------------------------------------

TEST_F(GuideControllerTest, StepsOpenTheirPlacesAndActionsReachTheWindow) {
  const fs::path path = running("Places.pelantro.xlsx");
  struct Case {
    const char* step;
    Strings calls;
  };
  const Case cases[] = {
      {"rooms", {"tab:school_setup", "subtab:classrooms"}},
      {"generate", {"tab:dashboard"}},
      {"matrix", {"tab:matrix"}},
      {"save", {}},
      {"export", {"tab:export"}},
  };
  for (const Case& c : cases) {
    host.calls.clear();
    const std::size_t shown = strip->shown.size();
    guide->go(c.step);
    EXPECT_EQ(host.calls, c.calls) << c.step;
    EXPECT_EQ(strip->shown.size(), shown + 1) << c.step;
    EXPECT_EQ(entry_of(path).value("guide_step", ""), c.step);
  }
  // A step of the other mode: nothing at all.
  host.calls.clear();
  guide->go("review");
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(guide->record()->step, "export");

  // A setup tab that does not become current gets no sub-tab; the record moves all the same.
  host.setup_enabled = false;
  host.tab = "dashboard";
  host.calls.clear();
  guide->go("teachers");
  EXPECT_EQ(host.calls, Strings{"tab:school_setup"});
  EXPECT_EQ(entry_of(path).value("guide_step", ""), "teachers");
  host.setup_enabled = true;

  struct Action {
    const char* id;
    Strings calls;
  };
  const Action actions_run[] = {
      {"classrooms", {"tab:school_setup", "subtab:classrooms"}},
      {"assign", {"tab:school_setup", "subtab:grades_classes", "assign"}},
      {"problems", {"audit"}},
      {"generate", {"solver"}},
      {"export", {}},
  };
  for (const Action& a : actions_run) {
    host.calls.clear();
    guide->act(a.id);
    EXPECT_EQ(host.calls, a.calls) << a.id;
  }
}

TEST_F(GuideControllerTest, NextBackAndTheBaseFlags) {
  const fs::path path = running("Flags.pelantro.xlsx", g::EXCEL);
  callbacks.back();
  EXPECT_EQ(guide->record()->step, "school") << "nothing before the first step";
  guide->go("download");
  // Not ready: Next changes nothing.
  callbacks.next();
  EXPECT_EQ(guide->record()->step, "download");

  // A base lists workbook written: the file actions tell the guide, which stores and redraws before
  // they ask whether to open it; a second download adds nothing.
  for (int round = 0; round < 2; ++round) {
    port.downloads = {false};
    port.saves = {(dir / ("Base" + std::to_string(round) + ".xlsx")).string()};
    port.answers = {std::string(file_actions::LATER)};
    const std::size_t shown = strip->shown.size();
    callbacks.action("download");
    EXPECT_EQ(strip->shown.size(), shown + (round == 0 ? 1 : 0)) << round;
  }
  EXPECT_EQ(guide->record()->flags, std::set<std::string>{"downloaded"});
  EXPECT_EQ(entry_of(path).value("guide_flags", ""), "downloaded");
  EXPECT_EQ(guide->record()->step, "download");

  // "I have it filled in": the flag, then the move on, the step passed.
  callbacks.action("has_filled");
  EXPECT_EQ(guide->record()->step, "import");
  EXPECT_TRUE(guide->record()->flags.count("has_filled"));
  EXPECT_TRUE(guide->record()->passed.count("download"));
  EXPECT_EQ(entry_of(path).value("guide_flags", ""), "downloaded,has_filled");

  callbacks.back();
  EXPECT_EQ(guide->record()->step, "download");
  // Paused, Next does nothing.
  callbacks.exit();
  callbacks.next();
  EXPECT_EQ(guide->record()->step, "download");
}

// ---- the view, the marks, the folded look -----------------------------------------------------------------

struct Facts final : g::ProjectFacts {
  const core::SchoolData* school = nullptr;
  bool timetable = false;
  int errors = 0;
  bool unsaved = false;
  const core::SchoolData* data() const override { return school; }
  bool has_timetable() const override { return timetable; }
  int error_count() const override { return errors; }
  bool dirty() const override { return unsaved; }
};

TEST(GuideView, GenerateOffersProblemsAndAGenerateButtonBlockedForAReason) {
  core::i18n::reset_for_tests();
  core::i18n::set_language("en");
  core::SchoolData school;
  Facts facts;
  facts.school = &school;
  facts.errors = 2;
  const g::Check none;
  struct Case {
    int errors;
    bool timetable;
    WindowState window;
    Strings ids;
    bool enabled;
    std::string tip;
  };
  const Case cases[] = {
      {2, false, {false, "2 errors"}, {"problems", "generate"}, false, "2 errors"},
      {0, false, {true, ""}, {"generate"}, false, t("app.busy_generating")},
      {0, false, {true, "blocked"}, {"generate"}, false, "blocked"},
      {0, false, {false, ""}, {"generate"}, true, ""},
      {0, true, {false, ""}, {}, true, ""},
  };
  for (const Case& c : cases) {
    facts.errors = c.errors;
    facts.timetable = c.timetable;
    const auto got = actions(g::GENERATE, none, facts, c.window);
    Strings ids;
    for (const auto& a : got) ids.push_back(a.id);
    EXPECT_EQ(ids, c.ids) << c.errors << c.window.blocked_reason;
    if (got.empty()) continue;
    EXPECT_EQ(got.back().enabled, c.enabled);
    EXPECT_EQ(got.back().tip, c.tip);
    EXPECT_EQ(got.back().style, "info");
    if (got.size() == 2) {
      EXPECT_EQ(got.front().style, "secondary-outline");
    }
  }
}

TEST(GuideView, AStepWithSomethingMissingThinksAndHoldsNextBack) {
  core::i18n::reset_for_tests();
  core::i18n::set_language("en");
  core::SchoolData school;
  school.config.school_name = "Norte";
  Facts facts;
  facts.school = &school;
  const g::Record record = g::start(g::HERE).at(g::SCHOOL_DAY);
  const gs::StripView view = build_view(record, facts, {});
  EXPECT_EQ(view.pose, tavi::THINKING);
  const std::string missing = t("guide.missing.days") + t("guide.separator") + t("guide.missing.periods");
  EXPECT_EQ(view.missing, missing);
  EXPECT_EQ(view.note, "");
  EXPECT_FALSE(view.can_next);
  EXPECT_EQ(view.next_tip, missing);
  EXPECT_TRUE(view.can_back);
  EXPECT_EQ(view.next_text, t("guide.next"));
  ASSERT_EQ(view.dots.size(), 10u);
  EXPECT_EQ(view.dots[0].state, gs::DONE) << "the school has a name";
  EXPECT_EQ(view.dots[1].state, gs::CURRENT);
  EXPECT_EQ(view.dots[2].state, gs::TODO);
  EXPECT_EQ(view.dots[1].tip, t("guide.dot", {{"number", 2}, {"name", t("guide.step.school_day.name")},
                                               {"state", t("guide.state.current")}}));

  // Nothing missing: the step's own pose, Next free, the last step reads Finish.
  const gs::StripView first = build_view(g::start(g::HERE), facts, {});
  EXPECT_EQ(first.pose, tavi::EXPLAINING);
  EXPECT_TRUE(first.can_next);
  EXPECT_FALSE(first.can_back);
  EXPECT_EQ(first.next_tip, "");
  EXPECT_EQ(build_view(g::start(g::EXCEL).at(g::IMPORT).with_flag(g::IMPORTED), facts, {}).pose, tavi::EXCEL);
  EXPECT_EQ(build_view(g::start(g::HERE).at(g::EXPORT), facts, {}).next_text, t("guide.finish"));
}

TEST(GuideView, MarksASetupTabOnlyWhenAllItsStepsAreDone) {
  core::SchoolData school;
  school.config.school_name = "Norte";
  Facts facts;
  facts.school = &school;
  const g::Record base = g::start(g::EXCEL).with_flag(g::DOWNLOADED).with_flag(g::IMPORTED);
  const auto marked = [&](const g::Record& r, std::string_view subtab) {
    const auto list = marks(r, facts);
    return std::find(list.begin(), list.end(), subtab) != list.end();
  };
  EXPECT_FALSE(marked(base, "import_audit")) << "review not passed";
  EXPECT_FALSE(marked(g::start(g::EXCEL).with_flag(g::DOWNLOADED).past(g::REVIEW), "import_audit")) << "not imported";
  EXPECT_TRUE(marked(base.past(g::REVIEW), "import_audit"));
  EXPECT_EQ(marks(base.past(g::REVIEW).past(g::AVAILABILITY), facts), (Strings{"school", "import_audit", "teachers"}));
  EXPECT_EQ(marks(g::start(g::HERE), facts), Strings{"school"});
}

TEST(GuideView, TheStripStartsFoldedByTheStoredChoiceOrALowWindow) {
  struct Case {
    const char* stored;
    std::optional<int> root;
    int screen;
    bool folded;
  };
  const Case cases[] = {
      {"open", 768, 768, false},       {"folded", 1200, 1200, true}, {"", 899, 1200, true},
      {"", 900, 700, false},           {"", std::nullopt, 899, true}, {"", 1, 1080, false},
      {"", std::nullopt, 900, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(starts_folded(c.stored, c.root, c.screen), c.folded) << c.stored << " " << c.root.value_or(-1);
}

TEST_F(GuideControllerTest, FoldingIsStoredAndTheNextGuideStartsThatWay) {
  host.root_h = 700;
  running("Fold.pelantro.xlsx");
  EXPECT_TRUE(strip->folds.back()) << "a low window";
  callbacks.fold(false);
  EXPECT_FALSE(strip->folds.back());
  EXPECT_EQ(core::app_config::get("guide_strip"), "open");
  callbacks.exit();
  EXPECT_TRUE(guide->offer());
  EXPECT_FALSE(strip->folds.back()) << "the stored choice wins";
}

// A settings file that can be neither read nor replaced: the strip folds and opens as pressed, the
// failure only logged, and each later drawing keeps the look the user chose.
TEST_F(GuideControllerTest, FoldingWhenTheSettingsCannotBeWrittenIsLoggedAndTheStripFollows) {
  host.root_h = 1200;
  running("FoldUnwritable.pelantro.xlsx");
  ASSERT_FALSE(strip->folds.back());
  const fs::path settings = core::app_config::config_path();
  fs::remove(settings);
  fs::create_directory(settings);
  core::logging::Capture capture;
  EXPECT_NO_THROW(callbacks.fold(true));
  EXPECT_TRUE(strip->folds.back());
  guide->retranslate();
  EXPECT_TRUE(strip->folds.back()) << "the controller holds the look shown";
  EXPECT_NO_THROW(callbacks.fold(false));
  EXPECT_FALSE(strip->folds.back());
  guide->retranslate();
  EXPECT_FALSE(strip->folds.back());
  EXPECT_EQ(capture.count("Could not store the guide strip", "ui.guide_controller"), 2);
}

TEST_F(GuideControllerTest, ALanguageChangeRendersARunningGuideOnly) {
  running("Language.pelantro.xlsx");
  core::i18n::set_language("es");
  guide->retranslate();
  EXPECT_EQ(view().counter, core::i18n::translate("es", "guide.counter", {{"step", 1}, {"total", 10}}));
  EXPECT_EQ(view().next_text, core::i18n::translate("es", "guide.next"));
  EXPECT_NE(view().next_text, core::i18n::translate("en", "guide.next"));
  callbacks.exit();
  const std::size_t shown = strip->shown.size();
  guide->retranslate();
  EXPECT_EQ(strip->shown.size(), shown);
}

}  // namespace guide_controller_test
}  // namespace ui::guide_controller
