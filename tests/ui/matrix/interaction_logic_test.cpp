// Drop targets of a dragged block: overlay kinds, rows and texts; and the press, drag and drop
// state machine over a fake grid, screen and timer on a real project (no display).
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/solver/manual_edit.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/support/support.hpp"
#include "ui/look/palette.hpp"
#include "ui/matrix/canvas_grid_logic.hpp"
#include "ui/matrix/interaction_logic.hpp"

namespace interaction_logic_test {

using namespace ui::matrix::interaction_logic;
namespace me = core::manual_edit;
namespace vm = ui::matrix::view_logic;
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
  // A change that rounds to nothing has no sign to tell, whichever side of zero it lies on.
  const Case cases[] = {{0.0, "\u00b10.00"}, {-1.234, "-1.23"}, {2.5, "+2.50"}, {-0.001, "\u00b10.00"},
                        {-0.0, "\u00b10.00"}, {0.004, "\u00b10.00"}, {0.006, "+0.01"}};
  for (const auto& c : cases) EXPECT_EQ(quality_text(c.delta), c.text) << c.delta;
  core::i18n::set_language("es");
  EXPECT_EQ(quality_text(-0.001), "\u00b10,00");
  EXPECT_EQ(quality_text(-1.234), "-1,23");
  core::i18n::set_language("en");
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
  // A room's id gives its name; an id of a teacher and a room the teacher's; a section's id its row
  // label; any other stays.
  EXPECT_EQ(describe(d, blocked("rule.HARD_02", "R1", std::nullopt)),
            t("rule.HARD_02", {{"resource", "Aula 1"}, {"capacity", ""}}));
  EXPECT_EQ(describe(d, blocked("rule.HARD_03", "X", std::nullopt)), t("rule.HARD_03", {{"resource", "Xavier"}}));
  EXPECT_EQ(describe(d, blocked("rule.HARD_03", "S1", std::nullopt)), t("rule.HARD_03", {{"resource", "1A"}}));
  EXPECT_EQ(describe(d, blocked("rule.HARD_03", "S9", std::nullopt)), t("rule.HARD_03", {{"resource", "S9"}}));
  // A block named in the words is named as its chip is, never by its id.
  me::Violation v{.rule_id = "HARD_06", .resource = "A#B#1", .slot = {"mon", "P1"}, .message_key = "rule.HARD_06"};
  v.params.set("resource", "A#B#1");
  v.params.set("block", "A#B#1");
  const std::string text = describe(d, me::Target{.kind = std::string(me::BLOCKED), .violation = v});
  EXPECT_EQ(text, t("rule.HARD_06", {{"block", block_label(d, "A#B#1")}}));
  EXPECT_EQ(text.find("A#B#1"), std::string::npos) << text;
}

TEST_F(MatrixInteractionLogic, DescribesOpenTargets) {
  const auto d = school();
  const std::string quality_zero = t("manual.target.quality", {{"delta", "\u00b10.00"}});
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

// ---- the state machine ------------------------------------------------------------------------

namespace cgl = ui::matrix::canvas_grid_logic;
namespace lo = ui::matrix::layout;
using core::project::Project;

// The fake body canvas stands at this screen point; the fake shelf below the grid.
constexpr int BODY_X = 100, BODY_Y = 50;
constexpr int SHELF_Y = 2000;

struct FakeGrid : Grid {
  FakeGrid(const core::SchoolData& data, const vm::GridModel& shown)
      : model(&shown), lay(data.config.school_days, data.ordered_periods(), static_cast<int>(shown.rows.size())),
        size{lay.total_width, lay.total_height} {}

  bool exists() const override { return alive; }
  const lo::GridLayout& layout() const override { return lay; }
  std::optional<Cell> cell_at(double x, double y) const override { return cgl::cell_at(lay, model->rows.size(), x, y); }
  std::optional<Chip> chip_at(const Cell& cell) const override {
    for (const auto& [start, badge] : model->badges)
      if (start.row == cell.row && start.day == cell.day) {
        const auto cells = cgl::covered(lay, start, badge.span);
        if (std::find(cells.begin(), cells.end(), cell) != cells.end()) return Chip{badge, start.period_id};
      }
    return std::nullopt;
  }
  int show_targets(const std::vector<int>& rows, const std::map<SlotKey, std::string>& shown) override {
    if (fail_on_show) throw std::runtime_error("paint failed");
    target_rows = rows;
    kinds = shown;
    int n = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (const auto& [slot, kind] : shown)
        if (const lo::Column* c = lay.find_column(slot.first, slot.second); c && !c->is_recess) ++n;
    return n;
  }
  void clear_targets() override {
    if (fail_on_clear) throw std::runtime_error("clear failed");
    target_rows.clear();
    kinds.clear();
  }
  void mark_drop(const std::optional<Cell>& cell) override { marked = cell; }
  void update_idletasks() override { ++idle_updates; }
  void show_ghost(const vm::BadgeSpec& badge, double x, double y) override {
    ghost = badge;
    at = {x, y};
  }
  void move_ghost(double x, double y) override {
    if (!ghost) return;
    at = {x, y};
    moves.push_back(at);
  }
  void hide_ghost() override { ghost.reset(); }
  bool ghost_shown() const override { return ghost.has_value(); }
  Point ghost_at() const override { return at; }
  Point screen_point(double cx, double cy) const override { return {BODY_X + cx - offset.first, BODY_Y + cy - offset.second}; }
  void schedule_tip(const std::string& text, int, int) override { tip = text; }
  void hide_tip() override { tip.clear(); }
  std::pair<int, int> body_origin() const override { return {BODY_X, BODY_Y}; }
  std::pair<int, int> body_size() const override { return size; }
  Point canvas_of(double x, double y) const override { return {x + offset.first, y + offset.second}; }
  Point xview() const override { return xv; }
  Point yview() const override { return yv; }
  void xview_scroll(int units) override { scrolls.emplace_back('x', units); }
  void yview_scroll(int units) override { scrolls.emplace_back('y', units); }

  const vm::GridModel* model;
  lo::GridLayout lay;
  std::pair<int, int> size;
  bool alive = true;
  bool fail_on_show = false, fail_on_clear = false;
  std::vector<int> target_rows;
  std::map<SlotKey, std::string> kinds;
  std::optional<Cell> marked;
  int idle_updates = 0;
  std::optional<vm::BadgeSpec> ghost;
  Point at{0, 0};
  std::vector<Point> moves;
  std::string tip;
  Point offset{0, 0};  // canvas point of the body's top-left corner
  Point xv{0.0, 1.0}, yv{0.0, 1.0};
  std::vector<std::pair<char, int>> scrolls;
};

struct FakeScreen : Screen {
  explicit FakeScreen(Project& p) : project(p) {}
  void rebuild() { shown = vm::build_model(*project.data(), project.placements(), view); }
  Grid* grid() override { return g; }
  std::string current_view() const override { return view; }
  const vm::GridModel& model() const override { return shown; }
  void select_block(const std::optional<std::string>& id) override { selections.push_back(id); }
  bool over_shelf(int x, int y) override { return x >= 0 && x < 400 && y >= SHELF_Y && y < SHELF_Y + 100; }
  bool unassign(const std::string& id) override {
    unassigned.push_back(id);
    const auto action = me::unassign_action(id, [this](const std::string& b) { return project.snapshot(b); });
    return action && project.apply_edit(*action).applied();
  }
  void refused(const std::string& block, const std::string& reason) override { refusals.push_back(block + ": " + reason); }

  Project& project;
  Grid* g = nullptr;
  std::vector<std::string> refusals;
  std::string view = std::string(vm::BY_GRADE);
  vm::GridModel shown;
  std::vector<std::optional<std::string>> selections;
  std::vector<std::string> unassigned;
};

struct FakeTimer : Timer {
  void after(int ms, std::function<void()> fn) override {
    delays.push_back(ms);
    pending = std::move(fn);
  }
  // Runs the pending call after its delay; false when none is pending.
  bool run() {
    if (!pending) return false;
    auto fn = std::move(pending);
    pending = nullptr;
    now += delays.back();
    fn();
    return true;
  }
  std::function<void()> pending;
  std::vector<int> delays;
  int now = 0;
};

// Two days of four teaching periods with a break after the second; class A has a double (L1#1,
// mon P1-P2) and two singles (L2#1 mon P3, L2#2 tue P1 pinned); class B a split lesson taught by
// T1 and T3 (L3#1 tue P3) and a single on the shelf (L4#1).
std::filesystem::path write_machine_school(const std::filesystem::path& path) {
  using namespace core;
  SchoolData d;
  d.config.school_name = "Escuela";
  d.config.school_year = "2026";
  d.config.school_days = {"mon", "tue"};
  const char* ids[] = {"P1", "P2", "B", "P3", "P4"};
  const char* times[][2] = {{"08:00", "08:45"}, {"08:45", "09:30"}, {"09:30", "09:50"}, {"09:50", "10:35"},
                            {"10:35", "11:20"}};
  for (int i = 0; i < 5; ++i)
    d.periods.push_back(make_ref(Period{.id = ids[i], .order = i + 1, .label = ids[i], .start_time = times[i][0],
                                        .end_time = times[i][1], .is_break = i == 2}));
  d.teachers = {make_ref(Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN"}),
                make_ref(Teacher{.id = "T2", .name = "Luis", .abbreviation = "LU"}),
                make_ref(Teacher{.id = "T3", .name = "Eva", .abbreviation = "EV"})};
  d.subjects = {make_ref(Subject{.id = "MAT", .name = "Maths", .abbreviation = "MA"}),
                make_ref(Subject{.id = "LEN", .name = "Language", .abbreviation = "LE"}),
                make_ref(Subject{.id = "ART", .name = "Art", .abbreviation = "AR"}),
                make_ref(Subject{.id = "MUS", .name = "Music", .abbreviation = "MU"})};
  d.rooms = {make_ref(Room{.id = "R1", .name = "Room 1", .abbreviation = "R1"}),
             make_ref(Room{.id = "R2", .name = "Room 2", .abbreviation = "R2"}),
             make_ref(Room{.id = "R3", .name = "Room 3", .abbreviation = "R3"})};
  d.sections = {make_ref(Section{.id = "A", .level = Level::PRIMARY, .grade_name = "First", .section = "A",
                                 .homeroom_id = "R1"}),
                make_ref(Section{.id = "B", .level = Level::PRIMARY, .grade_name = "First", .section = "B",
                                 .homeroom_id = "R2"})};
  Lesson split{.id = "L3", .section_id = "B", .subject_id = "ART", .teacher_id = "T1", .weekly_periods = 1};
  split.is_split = true;
  split.aux_teacher_id = "T3";
  split.aux_subject_id = "MUS";
  split.aux_room_id = "R3";
  d.lessons = {make_ref(Lesson{.id = "L1", .section_id = "A", .subject_id = "MAT", .teacher_id = "T1",
                               .weekly_periods = 2, .block_length = 2}),
               make_ref(Lesson{.id = "L2", .section_id = "A", .subject_id = "LEN", .teacher_id = "T2",
                               .weekly_periods = 2}),
               make_ref(split),
               make_ref(Lesson{.id = "L4", .section_id = "B", .subject_id = "LEN", .teacher_id = "T2",
                               .weekly_periods = 1})};
  const auto placed = [](const char* block, const char* day, const char* period, const char* room, bool pinned) {
    return make_ref(Placement{.block_id = block, .day = day, .period_id = period, .room_id = room, .pinned = pinned});
  };
  d.placements = {placed("L1#1", "mon", "P1", "R1", false), placed("L2#1", "mon", "P3", "R1", false),
                  placed("L2#2", "tue", "P1", "R1", true), placed("L3#1", "tue", "P3", "R2", false)};
  excel_io::create_workbook(d, path, "en");
  return path;
}

class MatrixInteractionMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    core::logging::set_stderr_enabled(false);
    core::i18n::set_language("en");
    ui::palette::set_scale(1.0);
    project.open(write_machine_school(dir / "school.pelantro.xlsx"));
    ASSERT_TRUE(project.can_edit());
    ASSERT_TRUE(project.snapshot("L2#1"));
    unsubscribe = project.subscribe([this](const core::project::Changes&) { screen.rebuild(); });
    show(vm::BY_GRADE);
  }
  void TearDown() override {
    if (unsubscribe) unsubscribe();
    ui::palette::set_scale(1.0);
    core::logging::set_stderr_enabled(true);
  }

  // Shows a view on a new fake grid.
  void show(std::string_view view) {
    screen.view = std::string(view);
    screen.rebuild();
    grid = std::make_unique<FakeGrid>(*project.data(), screen.shown);
    screen.g = grid.get();
  }
  Pointer at(int row, const char* day, const char* period, int dx = 0, int dy = 0) const {
    const lo::Box b = grid->lay.cell_box(row, day, period);
    const int x = (b.x0 + b.x1) / 2 + dx, y = (b.y0 + b.y1) / 2 + dy;
    return {x, y, BODY_X + x, BODY_Y + y};
  }
  void move(const Pointer& p) { m.pointer_moved(p.x_root, p.y_root); }
  void release(const Pointer& p) { m.pointer_released(p.x_root, p.y_root); }
  // Presses the chip at the cell and drags it onto another cell of the same row.
  void drag(int row, const char* day, const char* period, const char* to_day, const char* to_period) {
    m.on_press(at(row, day, period));
    move(at(row, to_day, to_period));
  }
  // A start slot of the shown targets of that kind.
  std::optional<SlotKey> slot_of(std::string_view kind) const {
    for (const auto& [slot, target] : m.targets)
      if (target.kind == kind) return slot;
    return std::nullopt;
  }
  // A start slot that takes a drop without moving another block.
  std::optional<SlotKey> open_slot() const {
    const auto valid = slot_of(me::VALID);
    return valid ? valid : slot_of(me::WORSE);
  }
  // Everything a failed gesture must leave as it was.
  struct Frozen {
    std::vector<int> assign;
    std::set<int> pinned;
    double quality;
    std::size_t history;
    bool operator==(const Frozen&) const = default;
  };
  Frozen frozen() {
    const auto& s = *project.state();
    return {s.assign(), s.pinned, s.score().quality(), project.history().size()};
  }
  void expect_ended() const {
    EXPECT_EQ(m.state, IDLE);
    EXPECT_TRUE(m.targets.empty());
    EXPECT_TRUE(m.rows().empty());
    EXPECT_FALSE(grid->ghost);
    EXPECT_TRUE(grid->kinds.empty());
    EXPECT_EQ(grid->tip, "");
  }

  test_support::TempDir dir;
  Project project;
  FakeScreen screen{project};
  FakeTimer timer;
  MatrixInteraction m{project, screen, timer};
  std::unique_ptr<FakeGrid> grid;
  core::project::Unsubscribe unsubscribe;
};

TEST_F(MatrixInteractionMachine, PressesOnTheGrid) {
  // idle -> pressed: a chip that is not pinned, grabbed by its second period.
  m.on_press(at(0, "mon", "P2"));
  EXPECT_EQ(m.state, PRESSED);
  EXPECT_EQ(screen.selections.back(), "L1#1");
  EXPECT_EQ(m.block_id, "L1#1");
  EXPECT_EQ(m.grab(), 1);
  EXPECT_FALSE(m.from_shelf());
  EXPECT_EQ(m.press_point(), (std::pair<int, int>{at(0, "mon", "P2").x_root, at(0, "mon", "P2").y_root}));
  const lo::Box home = grid->lay.cell_box(0, "mon", "P1");
  EXPECT_EQ(m.home(), (Point{home.x0 + grid->lay.period_width / 2.0, (home.y0 + home.y1) / 2.0}));
  release(at(0, "mon", "P2"));
  EXPECT_EQ(m.state, IDLE);  // pressed -> idle: a click selects only
  EXPECT_TRUE(grid->kinds.empty());

  // idle stays idle: an empty cell, a break cell and a point below the last row clear the
  // selection; a pinned chip is selected and not armed.
  struct Case {
    Pointer where;
    std::optional<std::string> selected;
  };
  const lo::Box last = grid->lay.cell_box(1, "mon", "P1");
  const Case cases[] = {{at(0, "mon", "P4"), std::nullopt},
                        {at(0, "mon", "B"), std::nullopt},
                        {{last.x0 + 5, last.y1 + 5, BODY_X + last.x0 + 5, BODY_Y + last.y1 + 5}, std::nullopt},
                        {at(0, "tue", "P1"), "L2#2"}};
  for (const auto& c : cases) {
    screen.selections.clear();
    m.on_press(c.where);
    EXPECT_EQ(m.state, IDLE) << c.where.x << "," << c.where.y;
    ASSERT_EQ(screen.selections.size(), 1u);
    EXPECT_EQ(screen.selections.back(), c.selected) << c.where.x << "," << c.where.y;
  }

  // While chips cannot be dragged (here: in no view) a press selects and starts nothing.
  m.enabled_views.clear();
  m.on_press(at(0, "mon", "P3"));
  EXPECT_EQ(screen.selections.back(), "L2#1");
  EXPECT_EQ(m.state, IDLE);
  m.enabled_views = {std::string(vm::BY_GRADE)};

  // preview -> pressed: the preview ends first.
  ASSERT_GT(m.click_chip("L4#1"), 0);
  ASSERT_EQ(m.state, PREVIEW);
  m.on_press(at(0, "mon", "P3"));
  EXPECT_EQ(m.state, PRESSED);
  EXPECT_TRUE(grid->kinds.empty());
  EXPECT_TRUE(m.targets.empty());
  // preview -> idle on an empty cell.
  m.cancel();
  m.click_chip("L4#1");
  m.on_press(at(0, "mon", "P4"));
  EXPECT_EQ(m.state, IDLE);
  EXPECT_TRUE(grid->kinds.empty());
  EXPECT_EQ(screen.selections.back(), std::nullopt);
}

TEST_F(MatrixInteractionMachine, PressesOnShelfChips) {
  const vm::BadgeSpec chip{.block_id = "L4#1", .text = "B", .secondary = "", .color = "#123456", .span = 1};
  // No grid: refused.
  screen.g = nullptr;
  m.press_chip("L4#1", chip, 50, SHELF_Y + 10);
  EXPECT_EQ(m.state, IDLE);
  screen.g = grid.get();

  // preview -> pressed: preview ended, selection cleared, a shelf press recorded.
  m.click_chip("L2#1");
  screen.selections.clear();
  m.press_chip("L4#1", chip, 50, SHELF_Y + 10);
  EXPECT_EQ(m.state, PRESSED);
  EXPECT_TRUE(grid->kinds.empty());
  EXPECT_EQ(screen.selections, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_TRUE(m.from_shelf());
  EXPECT_EQ(m.grab(), 0);
  EXPECT_EQ(m.badge(), chip);
  // pressed -> preview on a release without motion; clicking again shows the preview again.
  release({0, 0, 50, SHELF_Y + 10});
  EXPECT_EQ(m.state, PREVIEW);
  EXPECT_FALSE(grid->kinds.empty());
  m.press_chip("L4#1", chip, 50, SHELF_Y + 10);
  release({0, 0, 50, SHELF_Y + 10});
  EXPECT_EQ(m.state, PREVIEW);
  // Hovering a cell of the block's row tells the target; another row tells nothing.
  const auto open = open_slot();
  ASSERT_TRUE(open);
  const SlotKey free = *open;
  EXPECT_EQ(m.target_text(1, free.first, free.second), m.describe(*me::find_target(m.targets, free.first, free.second)));
  EXPECT_EQ(m.target_text(0, free.first, free.second), "");
  m.cancel();

  // dragging -> unchanged on another shelf press.
  m.press_chip("L4#1", chip, 50, SHELF_Y + 10);
  move(at(1, "mon", "P1"));
  ASSERT_EQ(m.state, DRAGGING);
  m.press_chip("L2#1", chip, 60, SHELF_Y + 10);
  EXPECT_EQ(m.state, DRAGGING);
  EXPECT_EQ(m.block_id, "L4#1");
  m.cancel();

  // While no edit is allowed, shelf presses do nothing.
  m.enabled_views.clear();
  m.press_chip("L4#1", chip, 50, SHELF_Y + 10);
  EXPECT_EQ(m.state, IDLE);
}

TEST_F(MatrixInteractionMachine, ThresholdPerAxis) {
  struct Case {
    double scale;
    int dx, dy;
    std::string_view state;
  };
  const Case cases[] = {{1.0, 3, 3, PRESSED},   {1.0, -3, -3, PRESSED}, {1.0, 4, 0, DRAGGING}, {1.0, 0, 4, DRAGGING},
                        {1.0, -4, 1, DRAGGING}, {2.0, 7, 7, PRESSED},   {2.0, 8, 0, DRAGGING}, {2.0, 0, -8, DRAGGING}};
  for (const auto& c : cases) {
    ui::palette::set_scale(c.scale);
    const Pointer p = at(0, "mon", "P3");
    m.on_press(p);
    m.pointer_moved(p.x_root + c.dx, p.y_root + c.dy);
    EXPECT_EQ(m.state, c.state) << c.scale << ": " << c.dx << "," << c.dy;
    EXPECT_EQ(grid->ghost.has_value(), c.state == DRAGGING) << c.scale << ": " << c.dx << "," << c.dy;
    m.cancel();
    expect_ended();
  }
}

TEST_F(MatrixInteractionMachine, DragShowsTargetsGhostAndTips) {
  m.on_press(at(0, "mon", "P3"));
  move(at(0, "mon", "P3", 10, 0));
  ASSERT_EQ(m.state, DRAGGING);
  EXPECT_EQ(m.rows(), (std::vector<int>{0}));
  EXPECT_EQ(grid->target_rows, (std::vector<int>{0}));
  EXPECT_EQ(grid->kinds, overlays(m.targets));
  EXPECT_EQ(grid->kinds.count({"mon", "P3"}), 0u);  // its own slot is never painted
  EXPECT_EQ(grid->idle_updates, 1);
  EXPECT_GT(m.last_compute_ms, 0.0);
  EXPECT_DOUBLE_EQ(m.last_compute_ms, m.last_targets_ms + m.last_paint_ms);
  ASSERT_TRUE(grid->ghost);
  EXPECT_EQ(grid->ghost->block_id, "L2#1");
  EXPECT_EQ(grid->tip, "");  // over its own slot

  // dragging -> dragging: the ghost follows, the tip tells the target under the pointer, the targets
  // are not asked again.
  const auto kinds_before = grid->kinds;
  const auto open = open_slot();
  ASSERT_TRUE(open);
  const SlotKey free = *open;
  move(at(0, free.first.c_str(), free.second.c_str()));
  EXPECT_EQ(m.state, DRAGGING);
  EXPECT_EQ(grid->at, (Point{at(0, free.first.c_str(), free.second.c_str()).x_root,
                            at(0, free.first.c_str(), free.second.c_str()).y_root}));
  EXPECT_EQ(grid->moves.size(), 1u);
  EXPECT_EQ(grid->tip, m.describe(*me::find_target(m.targets, free.first, free.second)));
  EXPECT_EQ(grid->idle_updates, 1);
  EXPECT_EQ(grid->marked, (std::optional<Cell>(Cell{0, free.first, free.second})));
  // Over another class's row the release would use the block's own row in that column: that cell
  // is marked and its target told.
  move(at(1, free.first.c_str(), free.second.c_str()));
  EXPECT_EQ(grid->marked, (std::optional<Cell>(Cell{0, free.first, free.second})));
  EXPECT_EQ(grid->tip, m.describe(*me::find_target(m.targets, free.first, free.second)));
  // Outside the body the ghost still follows, with no tip.
  move({0, 0, 50, SHELF_Y + 10});
  EXPECT_EQ(grid->at, (Point{50, SHELF_Y + 10}));
  EXPECT_EQ(grid->tip, "");
  EXPECT_TRUE(grid->scrolls.empty());
}

TEST_F(MatrixInteractionMachine, ComputeOnFilteredRowsKeepsTheTargets) {
  // Only class B is shown: a block of class A has no row to paint, its targets are still kept.
  screen.shown = vm::build_model(*project.data(), project.placements(), vm::BY_GRADE, std::set<std::string>{"B"});
  grid = std::make_unique<FakeGrid>(*project.data(), screen.shown);
  screen.g = grid.get();
  EXPECT_EQ(m.compute("L2#1"), 0);
  EXPECT_TRUE(m.rows().empty());
  EXPECT_TRUE(grid->target_rows.empty());
  EXPECT_EQ(m.targets.size(), 10u);  // every start slot of the week, breaks included
  EXPECT_EQ(m.block_id, "L2#1");
  EXPECT_EQ(m.state, IDLE);  // compute leaves the state to its callers
  // Without a grid nothing is computed.
  screen.g = nullptr;
  EXPECT_THROW(m.compute("L2#1"), std::logic_error);
  EXPECT_EQ(m.click_chip("L2#1"), 0);
}

TEST_F(MatrixInteractionMachine, AutoscrollsOneUnitPerMotionNearAnEdge) {
  grid->size = {300, 80};
  struct Case {
    int x, y;  // relative to the body
    Point xv, yv;
    std::vector<std::pair<char, int>> scrolls;
  };
  const Case cases[] = {
      {5, 40, {0.3, 0.8}, {0.0, 1.0}, {{'x', -1}}},
      {5, 40, {0.0, 0.8}, {0.0, 1.0}, {}},  // at the left end
      {295, 40, {0.3, 0.8}, {0.0, 1.0}, {{'x', 1}}},
      {295, 40, {0.3, 1.0}, {0.0, 1.0}, {}},
      {150, 5, {0.0, 1.0}, {0.2, 0.9}, {{'y', -1}}},
      {150, 75, {0.0, 1.0}, {0.2, 0.9}, {{'y', 1}}},
      {5, 75, {0.3, 0.8}, {0.2, 0.9}, {{'x', -1}, {'y', 1}}},  // both axes on one event
      {150, 40, {0.3, 0.8}, {0.2, 0.9}, {}},
      {-5, 40, {0.3, 0.8}, {0.2, 0.9}, {}},  // outside the body
  };
  m.on_press(at(0, "mon", "P3"));
  move(at(0, "mon", "P3", 10, 0));
  ASSERT_EQ(m.state, DRAGGING);
  for (const auto& c : cases) {
    grid->scrolls.clear();
    grid->xv = c.xv;
    grid->yv = c.yv;
    m.pointer_moved(BODY_X + c.x, BODY_Y + c.y);
    EXPECT_EQ(grid->scrolls, c.scrolls) << c.x << "," << c.y;
  }
}

TEST_F(MatrixInteractionMachine, AShelfDragScrollsOnlyOnceItHasBeenOverTheGrid) {
  grid->size = {300, 80};
  grid->xv = {0.0, 1.0};
  grid->yv = {0.2, 0.9};
  const vm::BadgeSpec chip{.block_id = "L4#1", .text = "B", .secondary = "", .color = std::nullopt, .span = 1};
  m.press_chip("L4#1", chip, 50, SHELF_Y + 10);
  m.pointer_moved(BODY_X + 150, BODY_Y + 200);  // still below the grid
  ASSERT_EQ(m.state, DRAGGING);
  m.pointer_moved(BODY_X + 150, BODY_Y + 75);  // entering across the bottom edge
  EXPECT_TRUE(grid->scrolls.empty());
  m.pointer_moved(BODY_X + 150, BODY_Y + 40);  // over the grid
  m.pointer_moved(BODY_X + 150, BODY_Y + 75);  // back at the bottom edge: now it scrolls
  EXPECT_EQ(grid->scrolls, (std::vector<std::pair<char, int>>{{'y', 1}}));
}

TEST_F(MatrixInteractionMachine, StartSlotsFollowTheGrab) {
  // Grabbed by its second period: the first period lands one column left, never across the start of
  // a day; over the column after the break it would start on the break, which takes no drop.
  drag(0, "mon", "P2", "tue", "P4");
  ASSERT_EQ(m.grab(), 1);
  struct Case {
    int row;
    const char* day;
    const char* period;
    std::optional<SlotKey> start;
  };
  const Case cases[] = {{0, "tue", "P4", SlotKey{"tue", "P3"}},
                        {0, "tue", "P2", SlotKey{"tue", "P1"}},
                        {0, "tue", "P1", std::nullopt},
                        {0, "tue", "P3", SlotKey{"tue", "B"}},
                        {1, "tue", "P4", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(m.start_of(c.row, c.day, c.period), c.start) << c.row << c.day << c.period;
  const me::Target* on_break = me::find_target(m.targets, "tue", "B");
  EXPECT_TRUE(!on_break || !me::is_droppable(on_break->kind));
  // Released there, or over the first column of a day, it takes no slot and slides home.
  for (const char* period : {"P3", "P1"}) {
    if (m.state != DRAGGING) drag(0, "mon", "P2", "tue", "P4");
    release(at(0, "tue", period));
    EXPECT_EQ(m.state, RETURNING) << period;
    while (timer.run()) {
    }
    EXPECT_EQ(m.state, IDLE);
    EXPECT_EQ(project.snapshot("L1#1")->day, "mon");
  }

  // By teacher, either teacher of the split block gives the same start; another teacher none.
  show(vm::BY_TEACHER);
  const auto row_of = [this](const std::string& key) {
    return static_cast<int>(*screen.shown.first_row(key));
  };
  const int t1 = row_of("T1"), t2 = row_of("T2"), t3 = row_of("T3");
  m.on_press(at(t3, "tue", "P3"));
  move(at(t3, "tue", "P4"));
  ASSERT_EQ(m.state, DRAGGING);
  EXPECT_EQ(m.rows(), (std::vector<int>{std::min(t1, t3), std::max(t1, t3)}));
  EXPECT_EQ(m.start_of(t1, "mon", "P4"), (SlotKey{"mon", "P4"}));
  EXPECT_EQ(m.start_of(t3, "mon", "P4"), (SlotKey{"mon", "P4"}));
  EXPECT_EQ(m.start_of(t2, "mon", "P4"), std::nullopt);
  // A release on another teacher's row uses the block's nearest row in that column, the cell the
  // drag marked: the block goes there, or the refusal is told and it goes home.
  move(at(t2, "mon", "P4"));
  ASSERT_TRUE(grid->marked);
  EXPECT_NE(grid->marked->row, t2);
  EXPECT_EQ(m.start_of(grid->marked->row, "mon", "P4"), (SlotKey{"mon", "P4"}));
  const me::Target* target = me::find_target(m.targets, "mon", "P4");
  ASSERT_TRUE(target);
  const bool droppable = me::is_droppable(target->kind);
  const std::string moved = *m.block_id;
  screen.refusals.clear();
  release(at(t2, "mon", "P4"));
  if (droppable) {
    EXPECT_EQ(m.state, IDLE);
    EXPECT_EQ(project.snapshot(moved)->period_id, "P4");
    EXPECT_TRUE(screen.refusals.empty());
  } else {
    EXPECT_EQ(m.state, RETURNING);
    EXPECT_EQ(screen.refusals.size(), 1u);
  }
}

TEST_F(MatrixInteractionMachine, DropsThroughTheProject) {
  // dragging -> idle, edit applied: the block stands there, manual and unpinned, selected, one more
  // step of history.
  drag(0, "mon", "P3", "mon", "P4");
  const auto open = open_slot();
  ASSERT_TRUE(open);
  const SlotKey free = *open;
  const std::size_t undo = project.history().size();
  screen.selections.clear();
  release(at(0, free.first.c_str(), free.second.c_str()));
  expect_ended();
  const auto now = project.snapshot("L2#1");
  ASSERT_TRUE(now);
  EXPECT_EQ((SlotKey{now->day, now->period_id}), free);
  EXPECT_FALSE(now->pinned);
  EXPECT_EQ(now->origin, core::Origin::MANUAL);
  EXPECT_EQ(screen.selections, (std::vector<std::optional<std::string>>{"L2#1"}));
  EXPECT_EQ(project.history().size(), undo + 1);
  EXPECT_FALSE(timer.pending);
  ASSERT_TRUE(project.undo());
  EXPECT_EQ(project.snapshot("L2#1")->period_id, "P3");

  // A shelf chip dropped on a free slot is placed.
  const vm::BadgeSpec chip{.block_id = "L4#1", .text = "B", .secondary = "", .color = std::nullopt, .span = 1};
  m.press_chip("L4#1", chip, 50, SHELF_Y + 10);
  move(at(1, "mon", "P1"));
  const auto placeable = open_slot();
  ASSERT_TRUE(placeable);
  const SlotKey place = *placeable;
  release(at(1, place.first.c_str(), place.second.c_str()));
  expect_ended();
  EXPECT_EQ(project.snapshot("L4#1")->period_id, place.second);

  // any state -> idle on a drop from the move-to command; its own and blocked slots are refused and
  // change nothing, the state included.
  m.cancel();
  m.block_id = "L2#1";
  m.targets = me::targets(*project.state(), "L2#1", core::problem::SECTION);
  EXPECT_FALSE(m.drop({"mon", "P3"}));  // origin
  const auto blocked = slot_of(me::BLOCKED);
  ASSERT_TRUE(blocked);
  EXPECT_FALSE(m.drop(*blocked));
  EXPECT_FALSE(m.drop({"sun", "P1"}));  // no such slot
  EXPECT_FALSE(m.targets.empty());
  const auto chosen = open_slot();
  ASSERT_TRUE(chosen);
  const SlotKey target = *chosen;
  EXPECT_TRUE(m.drop(target));
  EXPECT_EQ(m.state, IDLE);
  EXPECT_EQ(project.snapshot("L2#1")->period_id, target.second);
}

TEST_F(MatrixInteractionMachine, ARefusedDropEndsWithoutAnimation) {
  drag(0, "mon", "P3", "mon", "P4");
  ASSERT_EQ(m.state, DRAGGING);
  ASSERT_TRUE(me::is_droppable(me::find_target(m.targets, "tue", "P2")->kind));
  // Meanwhile the teacher's shelf block takes tue P2: the shown target is stale and the project
  // refuses it.
  const auto shelf_targets = me::targets(*project.state(), "L4#1", core::problem::SECTION);
  const auto action = me::drop_action("L4#1", "tue", "P2", *me::find_target(shelf_targets, "tue", "P2"),
                                      [this](const std::string& b) { return project.snapshot(b); }, std::nullopt);
  ASSERT_TRUE(action);
  ASSERT_TRUE(project.apply_edit(*action).applied());
  const Frozen before = frozen();
  release(at(0, "tue", "P2"));
  expect_ended();
  EXPECT_FALSE(timer.pending);
  EXPECT_EQ(frozen(), before);
  EXPECT_EQ(project.snapshot("L2#1")->period_id, "P3");
}

TEST_F(MatrixInteractionMachine, ReleasesOverTheShelf) {
  // A grid chip leaves the timetable, with no animation.
  drag(0, "mon", "P3", "mon", "P4");
  release({0, 0, 50, SHELF_Y + 10});
  expect_ended();
  EXPECT_EQ(screen.unassigned, (std::vector<std::string>{"L2#1"}));
  EXPECT_FALSE(project.snapshot("L2#1"));
  EXPECT_FALSE(timer.pending);

  // A shelf chip released over the shelf changes nothing.
  const Frozen before = frozen();
  const vm::BadgeSpec chip{.block_id = "L4#1", .text = "B", .secondary = "", .color = std::nullopt, .span = 1};
  m.press_chip("L4#1", chip, 50, SHELF_Y + 10);
  move(at(1, "mon", "P1"));
  ASSERT_EQ(m.state, DRAGGING);
  release({60, SHELF_Y + 20, 60, SHELF_Y + 20});
  expect_ended();
  EXPECT_EQ(screen.unassigned.size(), 1u);
  EXPECT_EQ(frozen(), before);

  // A shelf chip released where nothing can be dropped disappears at once.
  m.press_chip("L4#1", chip, 50, SHELF_Y + 10);
  move(at(1, "mon", "P1"));
  release({BODY_X - 20, BODY_Y - 20, BODY_X - 20, BODY_Y - 20});
  expect_ended();
  EXPECT_FALSE(timer.pending);
  EXPECT_EQ(frozen(), before);
}

TEST_F(MatrixInteractionMachine, ReturnAnimationOnTheTimer) {
  const Frozen before = frozen();
  drag(0, "mon", "P3", "mon", "P4");
  const Point start = grid->at;
  const auto origin = at(0, "mon", "P3");
  screen.selections.clear();
  release(at(0, "mon", "P3", 3, 0));  // over its own slot: no drop
  EXPECT_EQ(m.state, RETURNING);
  EXPECT_TRUE(grid->kinds.empty());  // overlays removed at once
  ASSERT_TRUE(grid->ghost);
  const Point end{BODY_X + m.home().first, BODY_Y + m.home().second};
  EXPECT_EQ(end.first, origin.x_root);
  // Escape and presses during the return change nothing, the selection included.
  m.cancel();
  m.on_press(at(0, "tue", "P3"));
  EXPECT_EQ(m.state, RETURNING);
  EXPECT_TRUE(screen.selections.empty());
  // Six moves 20 ms apart (the first at once), the last on the home point; the ghost goes at 120 ms.
  std::vector<Point> expected;
  for (int n = 1; n <= RETURN_FRAMES; ++n)
    expected.push_back({start.first + (end.first - start.first) * n / 6.0, start.second + (end.second - start.second) * n / 6.0});
  std::vector<int> hidden_at;
  while (timer.run())
    if (!grid->ghost) hidden_at.push_back(timer.now);
  const std::vector<Point> moves(grid->moves.end() - RETURN_FRAMES, grid->moves.end());
  EXPECT_EQ(moves, expected);
  EXPECT_EQ(moves.back(), end);
  EXPECT_EQ(timer.delays, (std::vector<int>(RETURN_FRAMES, RETURN_MS)));
  EXPECT_EQ(hidden_at, (std::vector<int>{120}));
  expect_ended();
  EXPECT_EQ(frozen(), before);

  // The animation stops when the grid is gone, and does not leave the gesture stuck.
  drag(0, "mon", "P3", "mon", "P4");
  release(at(0, "mon", "P3", 3, 0));
  ASSERT_EQ(m.state, RETURNING);
  grid->alive = false;
  const std::size_t moved = grid->moves.size();
  timer.run();
  EXPECT_EQ(m.state, IDLE);
  EXPECT_EQ(grid->moves.size(), moved);
  EXPECT_FALSE(timer.pending);
}

TEST_F(MatrixInteractionMachine, CancelEndsPressDragAndPreview) {
  const Frozen before = frozen();
  struct Case {
    const char* what;
    std::function<void()> start;
  };
  const Case cases[] = {
      {"pressed", [&] { m.on_press(at(0, "mon", "P3")); }},
      {"dragging", [&] { drag(0, "mon", "P3", "mon", "P4"); }},
      {"preview", [&] { m.click_chip("L2#1"); }},
  };
  for (const auto& c : cases) {
    c.start();
    grid->tip = "shown";
    m.cancel();
    expect_ended();
    // The rest of that press does nothing.
    move(at(0, "tue", "P4"));
    release(at(0, "tue", "P4"));
    expect_ended();
    EXPECT_EQ(frozen(), before) << c.what;
  }
  // Idle: nothing to cancel.
  m.cancel();
  EXPECT_EQ(m.state, IDLE);
}

TEST_F(MatrixInteractionMachine, GridErrorsLeaveTheGestureIdleAndTheTimetableAsItWas) {
  const Frozen before = frozen();
  // While the targets are painted, on a drag and on a preview.
  grid->fail_on_show = true;
  m.on_press(at(0, "mon", "P3"));
  EXPECT_THROW(move(at(0, "mon", "P4")), std::runtime_error);
  expect_ended();
  EXPECT_EQ(frozen(), before);
  EXPECT_THROW(m.click_chip("L4#1"), std::runtime_error);
  expect_ended();
  EXPECT_EQ(frozen(), before);
  grid->fail_on_show = false;

  // While a drop clears them: the error comes before the edit, which is not made.
  drag(0, "mon", "P3", "mon", "P4");
  const auto open = open_slot();
  ASSERT_TRUE(open);
  const SlotKey free = *open;
  grid->fail_on_clear = true;
  EXPECT_THROW(release(at(0, free.first.c_str(), free.second.c_str())), std::runtime_error);
  grid->fail_on_clear = false;
  EXPECT_EQ(m.state, IDLE);
  EXPECT_TRUE(m.targets.empty());
  EXPECT_FALSE(grid->ghost);
  EXPECT_EQ(grid->tip, "");
  EXPECT_FALSE(timer.pending);
  EXPECT_EQ(frozen(), before);
  EXPECT_EQ(project.snapshot("L2#1")->period_id, "P3");

  // The next gesture works as ever.
  drag(0, "mon", "P3", "mon", "P4");
  release(at(0, free.first.c_str(), free.second.c_str()));
  expect_ended();
  EXPECT_EQ(project.snapshot("L2#1")->period_id, free.second);
}

}  // namespace interaction_logic_test
