// The week panel's words and cells without a display, with a translator that records each key and
// its parameters ("<key name=value ...>") in place of a text.
#include "ui/views/catalog/catalog_week_logic.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace catalog_week_logic_test {

namespace cw = ui::views::catalog_week;
namespace ag = ui::widgets::availability_grid;
namespace ew = core::entity_week;
using core::make_ref;

std::string record(std::string_view key, const core::Params& params) {
  std::string out = "<" + std::string(key);
  for (const auto& [name, value] : params)
    out += " " + name + "=" + (value.is_int() ? std::to_string(value.as_int()) : value.is_text() ? value.as_text() : "?");
  return out + ">";
}

// Mon and Tue; P1, P2, a break, P3 (numbered 1, 2, -, 3). Maths is coloured; "X" is both a subject
// and a room; section A has a short name, B has none.
core::SchoolData school() {
  core::SchoolData d;
  d.config.school_days = {"mon", "tue"};
  const auto period = [](const char* id, int order, const char* start, const char* end, bool is_break = false) {
    return make_ref(core::Period{.id = id, .order = order, .label = id, .start_time = start, .end_time = end,
                                 .is_break = is_break});
  };
  d.periods = {period("P1", 1, "08:00", "08:45"), period("P2", 2, "08:45", "09:30"),
               period("BR", 3, "09:30", "09:50", true), period("P3", 4, "09:50", "10:35")};
  d.subjects = {make_ref(core::Subject{.id = "MAT", .name = "Maths", .abbreviation = "MA", .color_hex = "#112233"}),
                make_ref(core::Subject{.id = "X", .name = "Subject X", .abbreviation = "SX"})};
  d.teachers = {make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN"}),
                make_ref(core::Teacher{.id = "T2", .name = "Luis", .abbreviation = "LU"})};
  d.rooms = {make_ref(core::Room{.id = "R1", .name = "Room 1", .abbreviation = "R1"}),
             make_ref(core::Room{.id = "X", .name = "Room X", .abbreviation = "RX"})};
  d.sections = {make_ref(core::Section{.id = "A", .level = core::Level::PRIMARY, .grade_name = "First", .section = "A",
                                       .homeroom_id = "R1", .short_name = "1A"}),
                make_ref(core::Section{.id = "B", .level = core::Level::PRIMARY, .grade_name = "Second", .section = "B",
                                       .homeroom_id = "R1"})};
  return d;
}

ew::Occupant occupant(const char* day, std::vector<std::string> periods, const char* subject, const char* section,
                      const char* teacher, const char* room) {
  ew::Occupant o;
  o.day = day;
  o.period_id = periods.front();
  o.period_ids = std::move(periods);
  o.index = 1;
  o.count = 2;
  o.subject_id = subject;
  o.section_id = section;
  o.teacher_id = teacher;
  o.room_id = room;
  return o;
}

ew::Occupant group(ew::Occupant o, int number, const char* label) {
  o.is_split = true;
  o.group = number;
  o.group_label = label;
  return o;
}

// Section A has a short label ("1A") of its own: the description names it beside the id.
const std::string WHOLE_A = "<availability.grade_whole_named grade=First section=A label=1A id=A>";
std::string number(int n) { return "<school_day.short number=" + std::to_string(n) + ">"; }
std::string when(const char* day, const std::string& first, const char* start, const char* end) {
  return std::string("<catalog.week.when day=<day_header.") + day + "> first=" + first + " last=" + first +
         " start=" + start + " end=" + end + ">";
}

TEST(CatalogWeekLogic, DescribesEachKindOfCell) {
  const core::SchoolData data = school();
  ew::Occupant pair = occupant("mon", {"P1", "P2"}, "MAT", "A", "T1", "R1");
  ew::Occupant manual = occupant("tue", {"P3"}, "MAT", "B", "T2", "GONE");
  manual.pinned = true;
  manual.origin = core::Origin::MANUAL;
  manual.index = 2;
  const ew::Occupant shared = occupant("tue", {"P1"}, "X", "A", "T1", "X");
  cw::Week week{{{"mon", "P1"}, {pair}},
                {{"tue", "P2"}, {group(occupant("tue", {"P2"}, "MAT", "A", "T1", "R1"), 1, "Girls"),
                                 group(occupant("tue", {"P2"}, "X", "A", "", "R1"), 2, "Boys")}},
                {{"tue", "P3"}, {manual}},
                {{"tue", "P1"}, {shared}}};
  ag::SlotTexts blocked;
  blocked.insert_or_assign(ag::Slot{"mon", "P2"}, "Dentist");
  blocked.insert_or_assign(ag::Slot{"mon", "P3"}, "");
  blocked.insert_or_assign(ag::Slot{"tue", "P2"}, "");

  struct Case {
    ag::Slot slot;
    std::vector<std::string> lines;
  };
  const std::string pair_when = "<catalog.week.when_range day=<day_header.mon> first=" + number(1) + " last=" +
                                number(2) + " start=08:00 end=09:30>";
  const Case cases[] = {
      // A free slot: the time of its one period (a break has no number: its id), and free.
      {{"tue", "BR"}, {when("tue", "BR", "09:30", "09:50"), "<catalog.week.free>"}},
      // Blocked without a reason.
      {{"mon", "P3"}, {when("mon", number(3), "09:50", "10:35"), "<availability.blocked>"}},
      // Two periods, the second blocked with a reason: the range, the three lesson lines, the reason.
      {{"mon", "P1"},
       {"<catalog.week.title subject=Maths section=" + WHOLE_A + " when=" + pair_when + ">",
        "<catalog.week.people teacher=Ana room=Room 1 index=1 count=2>",
        "<catalog.week.not_pinned><catalog.week.separator><catalog.week.origin_solver>",
        "<availability.blocked_reason reason=Dentist>"}},
      // Two groups: the head line, then one line per group in group order; the slot is blocked
      // without a reason.
      {{"tue", "P2"},
       {"<catalog.week.several_other when=" + when("tue", number(2), "08:45", "09:30") + " count=2>",
        "<catalog.week.group_line subject=Maths section=" + WHOLE_A +
            " teacher=Ana room=Room 1 group=Girls index=1 count=2>",
        "<catalog.week.group_line subject=Room X section=" + WHOLE_A +
            " teacher= room=Room 1 group=Boys index=1 count=2>",
        "<availability.blocked>"}},
      // Pinned and placed by hand; a room id that names no room is shown as it is.
      {{"tue", "P3"},
       {"<catalog.week.title subject=Maths section=<availability.grade_whole grade=Second section=B id=B> when=" +
            when("tue", number(3), "09:50", "10:35") + ">",
        "<catalog.week.people teacher=Luis room=GONE index=2 count=2>",
        "<catalog.week.pinned><catalog.week.separator><catalog.week.origin_manual>"}},
      // An id that is a subject's and a room's takes the room's name.
      {{"tue", "P1"},
       {"<catalog.week.title subject=Room X section=" + WHOLE_A + " when=" + when("tue", number(1), "08:00", "08:45") +
            ">",
        "<catalog.week.people teacher=Ana room=Room X index=1 count=2>",
        "<catalog.week.not_pinned><catalog.week.separator><catalog.week.origin_solver>"}},
  };
  for (const Case& c : cases) {
    std::string expected;
    for (const std::string& line : c.lines) expected += (expected.empty() ? "" : "\n") + line;
    EXPECT_EQ(cw::describe_cell(&data, week, blocked, c.slot, record), expected) << c.slot.day << " " << c.slot.period;
  }
  // Without data, or for a period the school no longer has: nothing.
  EXPECT_EQ(cw::describe_cell(nullptr, week, blocked, {"mon", "P1"}, record), "");
  EXPECT_EQ(cw::describe_cell(&data, week, blocked, {"mon", "P9"}, record), "");
}

TEST(CatalogWeekLogic, CellsFollowTheSheetAndTheNameLength) {
  const core::SchoolData data = school();
  ew::Occupant single = occupant("mon", {"P1"}, "MAT", "A", "*", "R1");
  ew::Occupant pair = occupant("mon", {"P1", "P2"}, "GONE", "B", "T1", "R1");
  const cw::Week week{
      {{"mon", "P1"}, {single, pair}},
      {{"tue", "P3"}, {group(occupant("tue", {"P3"}, "X", "ZZ", "T2", "R1"), 1, "G1"),
                       group(occupant("tue", {"P3"}, "MAT", "A", "", "R1"), 2, "G2")}}};
  struct Case {
    std::string sheet;
    bool full;
    std::vector<ag::CellPart> monday, tuesday;
  };
  const Case cases[] = {
      // Teachers (and rooms): the grade section, short (its short label, else its id) or full, with
      // its id as the short form where that is not what shows; an unknown section shows its id, an
      // unknown subject its id and no colour.
      {"teachers", false,
       {{"MA", "1A", "#112233", "", "A"}, {"GONE", "B", std::nullopt}},
       {{"SX", "ZZ", std::nullopt}, {"MA", "1A", "#112233", "", "A"}}},
      {"rooms", true,
       {{"Maths", "<availability.grade_full grade=First section=A>", "#112233", "", "A"},
        {"GONE", "<availability.grade_full grade=Second section=B>", std::nullopt, "", "B"}},
       {{"Subject X", "ZZ", std::nullopt},
        {"Maths", "<availability.grade_full grade=First section=A>", "#112233", "", "A"}}},
      // Sections: the teacher, with the any-teacher "*" and a second group's "" kept as they are.
      {"sections", false, {{"MA", "*", "#112233"}, {"GONE", "AN", std::nullopt}}, {{"SX", "LU", std::nullopt}, {"MA", "", "#112233"}}},
      {"sections", true, {{"Maths", "*", "#112233"}, {"GONE", "Ana", std::nullopt}}, {{"Subject X", "Luis", std::nullopt}, {"Maths", "", "#112233"}}},
  };
  for (const Case& c : cases) {
    const ag::Cells cells = cw::grid_cells(&data, week, c.sheet, c.full, record);
    ASSERT_EQ(cells.size(), 2u) << c.sheet;
    const ag::GridCell* monday = cells.find(ag::Slot{"mon", "P1"});
    const ag::GridCell* tuesday = cells.find(ag::Slot{"tue", "P3"});
    ASSERT_TRUE(monday && tuesday);
    // Each part covers its occupant's own periods, the longest sets the cell's span; split when
    // any occupant is.
    std::vector<ag::CellPart> mon = c.monday, tue = c.tuesday;
    mon[0].span = 1;
    mon[1].span = 2;
    tue[0].span = tue[1].span = 1;
    EXPECT_EQ(*monday, (ag::GridCell{mon, 2, false})) << c.sheet << " " << c.full;
    EXPECT_EQ(*tuesday, (ag::GridCell{tue, 1, true})) << c.sheet << " " << c.full;
  }
  EXPECT_TRUE(cw::grid_cells(&data, {}, "teachers", false, record).empty());
}

TEST(CatalogWeekLogic, DetailWrapLeavesRoomForTheFrame) {
  struct Case {
    int width, frame, current;
    double scale;
    std::optional<int> wrap;
  };
  const Case cases[] = {
      {500, 100, 380, 1.0, 388},
      {500, 100, 388, 1.0, std::nullopt},  // unchanged: nothing to set
      {232, 100, 380, 1.0, std::nullopt},  // 120: too narrow, the last wrap stays
      {233, 100, 380, 1.0, 121},
      {500, 0, 380, 2.0, 476},             // no frame; px(12) = 24
      {360, 100, 380, 2.0, std::nullopt},  // 236 <= px(120) = 240
  };
  for (const Case& c : cases)
    EXPECT_EQ(cw::detail_wrap(c.width, c.frame, c.current, c.scale), c.wrap) << c.width << " " << c.scale;
}

TEST(CatalogWeekLogic, APresetThatChangesNothingWritesNothing) {
  const core::SchoolData data = school();
  ag::SlotSet editable;
  for (const char* day : {"mon", "tue"})
    for (const char* period : {"P1", "P2", "P3"}) editable.insert(ag::Slot{day, period});
  // Mornings (P1, P2, before the break) already blocked, in another order than the preset makes.
  ag::SlotTexts blocked;
  for (const char* day : {"tue", "mon"})
    for (const char* period : {"P2", "P1"}) blocked.insert_or_assign(ag::Slot{day, period}, day == std::string("mon") ? "Gym" : "");
  EXPECT_EQ(cw::preset_change(data, blocked, "mornings", editable), std::nullopt);
  EXPECT_EQ(cw::preset_change(data, {}, "all_free", editable), std::nullopt);
  // Afternoons adds P3 with no reason and keeps the rest.
  const auto afternoons = cw::preset_change(data, blocked, "afternoons", editable);
  ASSERT_TRUE(afternoons);
  EXPECT_EQ(afternoons->size(), 6u);
  EXPECT_EQ(*afternoons->find(ag::Slot{"mon", "P1"}), "Gym");
  EXPECT_EQ(*afternoons->find(ag::Slot{"tue", "P3"}), "");
  EXPECT_TRUE(cw::same_blocked(cw::to_slot_texts(cw::to_blocked(*afternoons)), *afternoons));
  EXPECT_FALSE(cw::same_blocked(blocked, *afternoons));
}

}  // namespace catalog_week_logic_test
