// The window's gate over an open school (no display needed): every change of the school passes it,
// what is typed goes in first and once, a refusal changes nothing, and a step held under a
// question runs once, after the last question is answered.
#include "ui/views/host/typing_gate_logic.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/catalog/catalog_edits.hpp"
#include "core/project/project.hpp"
#include "core/samples/demos.hpp"
#include "tests/support/support.hpp"

namespace typing_gate_logic_test {

namespace pj = core::project;
using ui::views::TypingGate;

class TypingGateOverASchool : public ::testing::Test {
 protected:
  void SetUp() override {
    project.open(core::demos::write("basic", "en", dir.path() / "basic.pelantro.xlsx"));
    teacher = project.data()->teachers.front()->id;
    other = project.data()->teachers.back()->id;
    project.set_gate([this] { return gate.pass(); });
  }
  void TearDown() override { project.set_gate(nullptr); }

  std::vector<pj::RawEdit> name_edit(const std::string& id, const std::string& name) {
    return core::catalog_edits::set_field(*project.result(), "teachers", id, "name", core::FieldValue(name),
                                          project.aliases());
  }
  std::optional<std::int64_t> other_gaps() const {
    return project.rule_setting("global_max_gaps_day").value_or(1) == 5 ? 4 : 5;
  }
  std::string name_of(const std::string& id) const {
    for (const auto& t : project.data()->teachers)
      if (t->id == id) return t->name;
    return {};
  }

  test_support::TempDir dir;
  pj::Project project;
  std::string teacher, other;
  // A form with a name typed for `teacher`: the gate's commit writes it once, as the screens do.
  std::optional<std::string> typed;
  std::string refusal;
  int commits = 0;
  std::vector<std::string> told;
  std::vector<std::function<void()>> deferred;
  TypingGate gate{[this] {
                    ++commits;
                    if (!refusal.empty()) return refusal;
                    if (typed) {
                      const std::string name = *typed;
                      typed.reset();
                      EXPECT_TRUE(project.apply_data_edit(name_edit(teacher, name)));
                    }
                    return std::string();
                  },
                  [this](const std::string& reason) { told.push_back(reason); },
                  [this](std::function<void()> step) { deferred.push_back(std::move(step)); }};
};

// Every kind of change of the school commits what is typed first, as its own step before the
// change; one typed value is written once, whatever the change.
TEST_F(TypingGateOverASchool, EveryChangeOfTheSchoolCommitsWhatIsTypedFirst) {
  const std::vector<std::pair<std::string, std::function<bool()>>> changes{
      {"a data edit", [&] { return project.apply_data_edit(name_edit(other, "Una Ray")); }},
      {"a rule setting", [&] { return project.apply_rule_settings({{"global_max_gaps_day", other_gaps()}}); }},
      {"a data redo", [&] {
         project.undo_data();
         return true;
       }}};
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    const std::size_t batches = project.batches().size();
    typed = "Zed Ashcombe " + what;
    ASSERT_TRUE(change());
    EXPECT_FALSE(typed.has_value());
    if (what != "a data redo") {
      EXPECT_EQ(name_of(teacher), "Zed Ashcombe " + what);
      EXPECT_EQ(project.batches().size(), batches + 2) << "the typed value and the change, each its own step";
    } else {
      // Typed, then Undo: the undo takes back the value just typed, which Redo gives back.
      EXPECT_EQ(project.batches().size(), batches);
      EXPECT_TRUE(project.redo_data());
      EXPECT_EQ(name_of(teacher), "Zed Ashcombe " + what);
    }
  }
  EXPECT_TRUE(told.empty());
}

// A refusal stops the change with its reason told, and the school is as it was.
TEST_F(TypingGateOverASchool, ARefusedValueStopsTheChangeAndChangesNothing) {
  refusal = "Use a whole number";
  const std::size_t batches = project.batches().size();
  EXPECT_FALSE(project.apply_data_edit(name_edit(other, "Una Ray")));
  EXPECT_FALSE(project.apply_rule_settings({{"global_max_gaps_day", other_gaps()}}));
  EXPECT_EQ(project.batches().size(), batches);
  EXPECT_NE(name_of(other), "Una Ray");
  EXPECT_FALSE(project.dirty());
  EXPECT_EQ(told, (std::vector<std::string>{refusal, refusal}));
  // Within a pass, and under a question a commit asks, changes go through unasked.
  refusal.clear();
  const TypingGate::Question asking(&gate);
  refusal = "asked again";
  EXPECT_TRUE(gate.pass());
  EXPECT_TRUE(project.apply_data_edit(name_edit(other, "Una Ray")));
  EXPECT_EQ(told.size(), 2u);
}

// A step held under questions runs once, after the last is answered and not before; held with no
// question open, it runs at the loop's next turn.
TEST_F(TypingGateOverASchool, AStepHeldUnderQuestionsRunsOnceTheLastIsAnswered) {
  int saves = 0;
  {
    const TypingGate::Question outer(&gate);
    {
      const TypingGate::Question inner(&gate);
      gate.hold([&] { ++saves; });
      gate.hold([&] { saves += 10; });
      EXPECT_TRUE(gate.holding());
    }
    EXPECT_TRUE(deferred.empty()) << "a question is still open";
    EXPECT_TRUE(gate.question_open());
  }
  ASSERT_EQ(deferred.size(), 1u);
  EXPECT_TRUE(gate.holding()) << "held until it runs";
  deferred.front()();
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(gate.holding());
  gate.hold([&] { ++saves; });
  ASSERT_EQ(deferred.size(), 2u);
  deferred.back()();
  EXPECT_EQ(saves, 2);
}

}  // namespace typing_gate_logic_test
