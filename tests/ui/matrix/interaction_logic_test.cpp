// Drop targets of a dragged block: overlay kinds, rows and texts (no display).
#include <gtest/gtest.h>

#include "core/i18n.hpp"
#include "ui/matrix/interaction_logic.hpp"

namespace {

using namespace ui::matrix::interaction_logic;
namespace me = core::manual_edit;
namespace vm = ui::matrix::view_models;
using core::i18n::t;
using core::make_ref;

class MatrixInteractionLogic : public ::testing::Test {
 protected:
  void SetUp() override { core::i18n::set_language("en"); }

  static core::SchoolData school() {
    core::SchoolData d;
    d.teachers = {make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN"}),
                  make_ref(core::Teacher{.id = "X", .name = "Xavier", .abbreviation = "XA"})};
    d.rooms = {make_ref(core::Room{.id = "R1", .name = "Aula 1", .abbreviation = "A1"}),
               make_ref(core::Room{.id = "X", .name = "Sala X", .abbreviation = "SX"})};
    d.subjects = {make_ref(core::Subject{.id = "MAT", .name = "Matemáticas", .abbreviation = "MAT"}),
                  make_ref(core::Subject{.id = "MAT", .name = "Later", .abbreviation = "MAT"})};
    d.sections = {make_ref(core::Section{.id = "S1", .level = core::Level::PRIMARY, .grade_name = "", .section = "",
                                         .homeroom_id = "", .short_name = "1A"}),
                  make_ref(core::Section{.id = "S2", .level = core::Level::PRIMARY, .grade_name = "", .section = "",
                                         .homeroom_id = ""})};
    d.lessons = {make_ref(core::Lesson{.id = "A#B", .section_id = "S1", .subject_id = "MAT", .teacher_id = "T1",
                                       .weekly_periods = 3}),
                 make_ref(core::Lesson{.id = "L2", .section_id = "S2", .subject_id = "ART", .teacher_id = "T1",
                                       .weekly_periods = 1}),
                 make_ref(core::Lesson{.id = "L3", .section_id = "S9", .subject_id = "MAT", .teacher_id = "T1",
                                       .weekly_periods = 1})};
    return d;
  }
};

TEST_F(MatrixInteractionLogic, OverlayKinds) {
  struct Case {
    std::string_view kind;
    std::optional<std::string> overlay;
  };
  const Case cases[] = {{me::ORIGIN, std::nullopt},  {me::VALID, "recommended"}, {me::WORSE, "valid"},
                        {me::SWAP_TARGET, "swap"},    {me::REPLACE_TARGET, "replace"}, {me::BLOCKED, "blocked"},
                        {"unheard", "unheard"}};
  for (const auto& c : cases) EXPECT_EQ(overlay_kind(c.kind), c.overlay) << c.kind;

  const me::Targets targets{{{"mon", "P1"}, me::Target{.kind = std::string(me::ORIGIN)}},
                            {{"mon", "P2"}, me::Target{.kind = std::string(me::VALID)}},
                            {{"tue", "P1"}, me::Target{.kind = std::string(me::WORSE)}},
                            {{"tue", "P2"}, me::Target{.kind = std::string(me::BLOCKED)}}};
  EXPECT_EQ(overlays(targets), (std::map<SlotKey, std::string>{{{"mon", "P2"}, "recommended"},
                                                               {{"tue", "P1"}, "valid"},
                                                               {{"tue", "P2"}, "blocked"}}));
}

TEST_F(MatrixInteractionLogic, RowsOfABlockInEachView) {
  core::problem::Problem p;
  p.teacher_ids = {"T1", "T2", "T3"};
  p.room_ids = {"LAB", "R1"};
  p.section_ids = {"S1", "S2"};
  core::problem::BlockInfo split;
  split.id = "L1#1";
  split.section = 1;
  split.teachers = {2, 0};
  split.rooms = {{0, 1}, {1, 1}};
  p.blocks = {split};
  p.index_of = {{"L1#1", 0}};

  vm::GridModel by_teacher;
  by_teacher.rows = {{"T1", "T1"}, {"T2", "T2"}, {"T3", "T3"}};
  vm::GridModel by_room;
  by_room.rows = {{"R1", "R1"}, {"LAB", "LAB", {}, 0}, {"LAB", "LAB", {}, 1}, {"R9", "R9"}};
  vm::GridModel by_grade;
  by_grade.rows = {{"S1", "S1"}, {"S2", "S2"}};
  EXPECT_EQ(rows_of(p, by_teacher, vm::BY_TEACHER, "L1#1"), (std::vector<int>{0, 2}));
  EXPECT_EQ(rows_of(p, by_room, vm::BY_CLASSROOM, "L1#1"), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(rows_of(p, by_grade, vm::BY_GRADE, "L1#1"), (std::vector<int>{1}));
  EXPECT_TRUE(rows_of(p, by_grade, vm::BY_TEACHER, "L1#1").empty());  // its entities are not shown
  EXPECT_TRUE(rows_of(p, by_grade, vm::BY_GRADE, "L9#1").empty());    // unknown block
}

TEST_F(MatrixInteractionLogic, BlockLabels) {
  const auto d = school();
  struct Case {
    const char* block;
    std::string expected;
  };
  const Case cases[] = {
      {"A#B#3", t("manual.block", {{"section", "1A"}, {"subject", "Matemáticas"}})},  // first subject wins
      {"L2#1", t("manual.block", {{"section", "S2"}, {"subject", "ART"}})},
      {"L3#1", t("manual.block", {{"section", "S9"}, {"subject", "Matemáticas"}})},
      {"L9#1", "L9#1"},
      {"A", "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(block_label(d, c.block), c.expected) << c.block;
}

TEST_F(MatrixInteractionLogic, QualityTexts) {
  struct Case {
    double delta;
    const char* text;
  };
  const Case cases[] = {{0.0, "+0.00"}, {-1.234, "-1.23"}, {2.5, "+2.50"}, {-0.001, "-0.00"}, {-0.0, "-0.00"}};
  for (const auto& c : cases) EXPECT_EQ(quality_text(c.delta), c.text) << c.delta;
}

TEST_F(MatrixInteractionLogic, DescribesBlockedTargets) {
  const auto d = school();
  const auto blocked = [](std::string key, std::string resource, std::optional<std::string> by) {
    me::Violation v{.rule_id = "HARD_01", .resource = resource, .slot = {"mon", "P1"}, .message_key = key};
    v.blocking_block = by;
    v.params.set("resource", resource);
    v.params.set("block", "L2#1");
    return me::Target{.kind = std::string(me::BLOCKED), .delta = 9.0, .reasons = {"same_day"}, .violation = v};
  };
  const std::string busy = t("rule.HARD_01", {{"resource", "Ana"}, {"other_section", ""}});
  EXPECT_NE(busy.find("Ana"), std::string::npos);
  EXPECT_EQ(describe(d, blocked("rule.HARD_01", "T1", "A#B#1")),
            busy + "\n" + t("manual.target.blocked_by", {{"block", block_label(d, "A#B#1")}}));
  EXPECT_EQ(describe(d, blocked("rule.HARD_01", "T1", std::nullopt)), busy);
  EXPECT_EQ(describe(d, blocked("rule.HARD_01", "T1", "")), busy);
  // A room's id gives its name; an id of a teacher and a room the teacher's; any other stays.
  EXPECT_EQ(describe(d, blocked("rule.HARD_02", "R1", std::nullopt)),
            t("rule.HARD_02", {{"resource", "Aula 1"}, {"capacity", ""}}));
  EXPECT_EQ(describe(d, blocked("rule.HARD_03", "X", std::nullopt)), t("rule.HARD_03", {{"resource", "Xavier"}}));
  EXPECT_EQ(describe(d, blocked("rule.HARD_03", "S1", std::nullopt)), t("rule.HARD_03", {{"resource", "S1"}}));
}

TEST_F(MatrixInteractionLogic, DescribesOpenTargets) {
  const auto d = school();
  const std::string quality_zero = t("manual.target.quality", {{"delta", "+0.00"}});
  EXPECT_EQ(describe(d, me::Target{.kind = std::string(me::VALID)}), t("manual.target.recommended") + "\n" + quality_zero);
  EXPECT_EQ(describe(d, me::Target{.kind = std::string(me::WORSE), .delta = -1.234, .reasons = {"same_day", "teacher_gap"}}),
            t("manual.target.valid") + "\n" + t("manual.reason.same_day") + "\n" + t("manual.reason.teacher_gap") +
                "\n" + t("manual.target.quality", {{"delta", "-1.23"}}));
  EXPECT_EQ(describe(d, me::Target{.kind = std::string(me::SWAP_TARGET), .delta = 0.5, .other = "A#B#2"}),
            t("manual.target.swap", {{"block", block_label(d, "A#B#2")}}) + "\n" +
                t("manual.target.quality", {{"delta", "+0.50"}}));
  EXPECT_EQ(describe(d, me::Target{.kind = std::string(me::REPLACE_TARGET), .other = "L9#1"}),
            t("manual.target.replace", {{"block", "L9#1"}}) + "\n" + quality_zero);
  // The texts are ours, not the keys.
  EXPECT_EQ(describe(d, me::Target{.kind = std::string(me::VALID)}).find('['), std::string::npos);
}

}  // namespace
