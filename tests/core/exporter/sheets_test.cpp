#include "core/exporter/sheets.hpp"

#include <gtest/gtest.h>

#include "core/samples/sample_data.hpp"
#include "tests/core/exporter/print_school.hpp"

namespace sheets_test {

namespace sh = core::exporter::sheets;
using sh::SheetKind;
using sh::Slot;
using Pending = std::vector<std::pair<std::string, std::int64_t>>;

sh::SheetRef sheet(SheetKind kind, const std::string& key, const core::SchoolData& data = print_fixture::school()) {
  return sh::build_sheet(data, data.placements, kind, key);
}

std::vector<Slot> cell_keys(const sh::TimetableSheet& s) { return s.cells.keys(); }

TEST(Sheets, GradeSheetCellsMergesSplitsAndOrder) {
  const auto s = sheet(SheetKind::GRADE, "S1");
  EXPECT_EQ(s->name, "S1");
  EXPECT_EQ(s->days, (std::vector<std::string>{"mon", "tue", "wed", "thu", "fri"}));
  ASSERT_EQ(s->rows.size(), 6u);
  EXPECT_EQ(s->rows[2], (sh::Row{"B", "Recess", "09:00", "09:20", true}));
  // Merged cells by block id, then single cells by slot.
  EXPECT_EQ(cell_keys(*s), (std::vector<Slot>{{"mon", "P1"}, {"wed", "P1"}, {"mon", "P3"}, {"tue", "P1"}, {"tue", "P5"}}));

  const sh::Cell& dbl = s->cells.at({"mon", "P1"});
  EXPECT_EQ(dbl.span, 2);
  ASSERT_EQ(dbl.parts.size(), 1u);
  EXPECT_EQ(dbl.parts[0], (sh::CellPart{"Maths", "Mat", "Ana", "", "#ff0000"}));  // in the homeroom: no room line

  EXPECT_EQ(s->cells.at({"tue", "P5"}).span, 1);  // a double starting in the last row

  const sh::Cell& split = s->cells.at({"wed", "P1"});
  EXPECT_EQ(split.span, 1);
  ASSERT_EQ(split.parts.size(), 2u);
  EXPECT_EQ(split.parts[0], (sh::CellPart{"English (G1)", "Eng (G)", "Bruno", "", std::nullopt}));
  EXPECT_EQ(split.parts[1], (sh::CellPart{"Science (G2)", "Sci (G)", "Zed", "Lab", "#3366CC"}));

  EXPECT_EQ(s->covered(), (std::set<Slot>{{"mon", "P1"}, {"mon", "P2"}, {"wed", "P1"}, {"mon", "P3"}, {"tue", "P1"},
                                          {"tue", "P5"}}));
  // Unknown period, a break start and a day off give no cell and stay pending; pending counts periods.
  EXPECT_EQ(s->pending, (Pending{{"English", 1}, {"Sport", 2}}));
  EXPECT_EQ(s->grade_name, "First");
  EXPECT_EQ(s->section_label, "A");
  EXPECT_EQ(s->homeroom_teacher, "Ana");
  EXPECT_EQ(s->homeroom_room, "Room one");
}

TEST(Sheets, ClosuresAndUnavailableSlotsByKind) {
  const auto s1 = sheet(SheetKind::GRADE, "S1");
  std::vector<std::pair<Slot, std::string>> closed(s1->closed.begin(), s1->closed.end());
  EXPECT_EQ(closed, (std::vector<std::pair<Slot, std::string>>{{{"fri", "P1"}, "Assembly"}, {{"thu", "P3"}, "Choir"}}));
  std::set<Slot> want{{"fri", "P1"}, {"thu", "P3"}, {"fri", "P2"}};
  for (const char* day : {"mon", "tue", "wed", "thu", "fri"}) want.insert({day, "P4"});  // another level's period
  EXPECT_EQ(s1->unavailable, want);

  const auto s2 = sheet(SheetKind::GRADE, "S2");  // the other level: no choir, P4 is its own
  EXPECT_EQ(s2->closed.keys(), (std::vector<Slot>{{"fri", "P1"}}));
  EXPECT_EQ(s2->unavailable, (std::set<Slot>{{"fri", "P1"}}));

  const auto t1 = sheet(SheetKind::TEACHER, "T1");  // own time off: unavailable, never closed
  EXPECT_EQ(t1->unavailable, (std::set<Slot>{{"fri", "P1"}, {"mon", "P3"}}));
  EXPECT_EQ(t1->closed.keys(), (std::vector<Slot>{{"fri", "P1"}}));
  const auto room = sheet(SheetKind::ROOM, "LAB");
  EXPECT_EQ(room->unavailable, (std::set<Slot>{{"fri", "P1"}}));
}

// A section's page runs from its level's first period to its last, whatever the other levels
// teach after it; a period of another level between its own stays, unavailable, and a lesson
// drawn after its day keeps the rows it covers.
TEST(Sheets, ASectionsPageShowsItsOwnLevelsDay) {
  using core::Level;
  core::SchoolData data = print_fixture::school();
  data.periods.push_back(print_fixture::period("B2", 7, "Late recess", "11:35", "11:50", true, {Level::LOWER_SECONDARY}));
  data.periods.push_back(print_fixture::period("P6", 8, "Sixth", "11:50", "12:35", false, {Level::LOWER_SECONDARY}));
  data.periods.push_back(print_fixture::period("P7", 9, "Seventh", "12:35", "13:20", false, {Level::LOWER_SECONDARY}));
  // Without the double that starts in the primary day's last row (it would run on into the next).
  std::erase_if(data.placements, [](const auto& p) { return p->block_id == "L1#2"; });
  const auto ids = [](const sh::TimetableSheet& s) {
    std::vector<std::string> out;
    for (const auto& row : s.rows) out.push_back(row.period_id);
    return out;
  };
  using Ids = std::vector<std::string>;
  const auto primary = sheet(SheetKind::GRADE, "S1", data);
  EXPECT_EQ(ids(*primary), (Ids{"P1", "P2", "B", "P3", "P4", "P5"}));
  EXPECT_TRUE(primary->unavailable.count({"mon", "P4"}));
  for (const auto& slot : primary->unavailable) EXPECT_NE(slot.period_id, "P6");
  const Ids whole{"P1", "P2", "B", "P3", "P4", "P5", "B2", "P6", "P7"};
  EXPECT_EQ(ids(*sheet(SheetKind::GRADE, "S2", data)), whole);
  EXPECT_EQ(ids(*sheet(SheetKind::TEACHER, "T1", data)), whole);

  // The block placed on a break moves after the primary day.
  std::erase_if(data.placements, [](const auto& p) { return p->block_id == "L5#1"; });
  data.placements.push_back(print_fixture::at("L5#1", "wed", "P6", "R1"));
  const auto late = sheet(SheetKind::GRADE, "S1", data);
  EXPECT_EQ(ids(*late), (Ids{"P1", "P2", "B", "P3", "P4", "P5", "B2", "P6"}));
  EXPECT_NO_THROW(late->covered());
  EXPECT_TRUE(late->cells.contains({"wed", "P6"}));
}

TEST(Sheets, TeacherAndRoomSheetsShowTheirOwnParts) {
  const auto t1 = sheet(SheetKind::TEACHER, "T1");
  EXPECT_EQ(t1->name, "Ana");
  EXPECT_EQ(cell_keys(*t1), (std::vector<Slot>{{"mon", "P1"}, {"tue", "P1"}, {"tue", "P5"}}));
  EXPECT_EQ(t1->cells.at({"mon", "P1"}), (sh::Cell{2, {{"Maths", "Mat", "1A", "Room one", "#ff0000"}}}));
  EXPECT_EQ(t1->cells.at({"tue", "P1"}).parts[0].line2, "S2");  // no short name: the id
  EXPECT_EQ(t1->assigned_periods, 5);
  EXPECT_EQ(t1->contract_hours, 20);
  EXPECT_EQ(t1->email, "ana@example.org");
  EXPECT_TRUE(t1->pending.empty());

  // The second teacher of the split lesson sees only the second group; two blocks in one slot make
  // one single cell with the parts in block id order.
  const auto t3 = sheet(SheetKind::TEACHER, "T3");
  EXPECT_EQ(cell_keys(*t3), (std::vector<Slot>{{"wed", "P1"}}));
  EXPECT_EQ(t3->cells.at({"wed", "P1"}),
            (sh::Cell{1, {{"Science (G2)", "Sci (G)", "1A", "Lab", "#3366CC"}, {"Science", "Sci", "S2", "Lab", "#3366CC"}}}));
  EXPECT_EQ(t3->assigned_periods, 3);
  EXPECT_EQ(t3->contract_hours, 0);
  EXPECT_EQ(t3->pending, (Pending{{"English", 1}}));
  const auto t2 = sheet(SheetKind::TEACHER, "T2");
  EXPECT_EQ(t2->cells.at({"wed", "P1"}).parts, (std::vector<sh::CellPart>{{"English (G1)", "Eng (G)", "1A", "Room one"}}));

  const auto lab = sheet(SheetKind::ROOM, "LAB");
  EXPECT_EQ(lab->name, "Lab");
  EXPECT_EQ(lab->capacity, 0);
  EXPECT_EQ(lab->cells.at({"wed", "P1"}).parts,
            (std::vector<sh::CellPart>{{"Science (G2)", "Sci (G)", "1A", "Zed", "#3366CC"},
                                       {"Science", "Sci", "S2", "Zed", "#3366CC"}}));
  const auto r1 = sheet(SheetKind::ROOM, "R1");
  EXPECT_EQ(r1->pending, (Pending{{"English", 1}, {"Sport", 2}}));

  const auto unknown = sheet(SheetKind::TEACHER, "NOBODY");
  EXPECT_EQ(unknown->name, "NOBODY");
  EXPECT_TRUE(unknown->cells.empty());
  EXPECT_EQ(unknown->contract_hours, std::nullopt);
}

TEST(Sheets, DuplicateBlocksAndGroupMarkers) {
  auto d = print_fixture::school();
  // The later placement of a block decides the merge; stored group labels give the marker, upper-cased in full.
  auto lesson = *d.lessons[1];
  lesson.group_1_label = "ßeta";
  lesson.group_2_label = "b";
  d.lessons[1] = core::make_ref(lesson);
  d.placements.push_back(print_fixture::at("L1#1", "thu", "P1", "R1"));
  const auto s = sheet(SheetKind::GRADE, "S1", d);
  EXPECT_EQ(s->cells.at({"wed", "P1"}).parts[0].short_title, "Eng (SS)");
  EXPECT_EQ(s->cells.at({"wed", "P1"}).parts[1].title, "Science (b)");
  EXPECT_EQ(s->cells.at({"thu", "P1"}).span, 2);
  EXPECT_EQ(s->cells.at({"mon", "P1"}).span, 1);  // the earlier placement's rows become single cells
  EXPECT_EQ(s->cells.at({"mon", "P2"}).span, 1);
}

TEST(Sheets, LogoPathResolution) {
  auto d = print_fixture::school();
  const std::filesystem::path base = "/srv/school";
  d.config.logo_path = "img/logo.png";
  EXPECT_EQ(sh::build_sheet(d, {}, SheetKind::GRADE, "S1", base)->school.logo, base / "img/logo.png");
  EXPECT_EQ(sh::build_sheet(d, {}, SheetKind::GRADE, "S1")->school.logo, std::filesystem::path("img/logo.png"));
  d.config.logo_path = "/abs/logo.png";
  EXPECT_EQ(sh::build_sheet(d, {}, SheetKind::GRADE, "S1", base)->school.logo, std::filesystem::path("/abs/logo.png"));
  d.config.logo_path.reset();
  EXPECT_EQ(sh::build_sheet(d, {}, SheetKind::GRADE, "S1", base)->school.logo, std::nullopt);
}

TEST(Sheets, EntityKeysAndBuildSheets) {
  using Keys = std::vector<std::pair<std::string, std::string>>;
  const auto d = print_fixture::school();
  EXPECT_EQ(sh::entity_keys(d, SheetKind::GRADE), (Keys{{"S1", "S1"}, {"S2", "S2"}}));
  // Code-point order: upper case before lower case; the aux teacher of an unsplit lesson is left out.
  EXPECT_EQ(sh::entity_keys(d, SheetKind::TEACHER), (Keys{{"T1", "Ana"}, {"T2", "Bruno"}, {"T3", "Zed"}, {"T4", "adam"}}));
  // Data order; the homerooms count through the lessons' effective rooms; an unused room is left out.
  EXPECT_EQ(sh::entity_keys(d, SheetKind::ROOM), (Keys{{"LAB", "Lab"}, {"R1", "Room one"}, {"R2", "Room two"}}));

  auto same_names = d;
  same_names.teachers.push_back(core::make_ref(core::Teacher{.id = "T0", .name = "Bruno", .abbreviation = "B0"}));
  auto l = *same_names.lessons[0];
  l.teacher_id = "T0";
  same_names.lessons.push_back(core::make_ref(l));
  EXPECT_EQ(sh::entity_keys(same_names, SheetKind::TEACHER)[1], (std::pair<std::string, std::string>{"T0", "Bruno"}));

  const auto all = sh::build_sheets(d, d.placements, SheetKind::ROOM);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1]->key, "R1");
  core::SchoolData empty;
  EXPECT_TRUE(sh::build_sheets(empty, {}, SheetKind::TEACHER).empty());
}

// The sheets of all kinds built in one go are the sheets built one at a time, on a school of
// split lessons, doubles, shared rooms and closures whose timetable has holes: placements dropped,
// one at a period that is no row, one on a day that is no school day, one of an unknown block.
TEST(Sheets, SheetsBuiltTogetherEqualSheetsBuiltAlone) {
  const auto data = core::sample_data::s6("en");
  auto placements = core::sample_data::s6_reference_placements(data, "en");
  std::vector<core::Ref<core::Placement>> holed;
  for (std::size_t i = 0; i < placements.size(); i += 3) holed.push_back(placements[i]);
  ASSERT_GE(holed.size(), 3u);
  for (const auto& [field, value] : {std::pair{0, "NO_PERIOD"}, std::pair{1, "sun"}, std::pair{2, "NO_BLOCK"}}) {
    auto changed = *holed[static_cast<std::size_t>(field)];
    (field == 0 ? changed.period_id : field == 1 ? changed.day : changed.block_id) = value;
    holed.push_back(core::make_ref(changed));
  }
  const auto together = sh::build_sheets(data, holed, std::span<const SheetKind>(sh::KINDS));
  ASSERT_EQ(together.size(), sh::KINDS.size());
  std::size_t pending = 0;
  for (std::size_t k = 0; k < sh::KINDS.size(); ++k) {
    const auto keys = sh::entity_keys(data, sh::KINDS[k]);
    ASSERT_EQ(together[k].size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(*together[k][i], *sh::build_sheet(data, holed, sh::KINDS[k], keys[i].first)) << keys[i].first;
      pending += together[k][i]->pending.size();
    }
  }
  EXPECT_GT(pending, 0u);  // the holes show as pending periods
}

TEST(Sheets, PrintContentFromOptions) {
  const sh::PrintContent defaults = sh::PrintContent::from_options({});
  EXPECT_EQ(defaults, sh::PrintContent{});
  EXPECT_FALSE(defaults.teacher_contact);
  EXPECT_TRUE(defaults.logo && defaults.footer && defaults.stamp_box);
  const auto c = sh::PrintContent::from_options({{"print_teacher_contact", true}, {"print_logo", false}, {"logo", true}});
  sh::PrintContent want;
  want.teacher_contact = true;
  want.logo = false;
  EXPECT_EQ(c, want);
  // The project's defaults give the same switches.
  EXPECT_EQ(sh::PrintContent::from_options(core::default_print_options()), sh::PrintContent{});
}

TEST(Sheets, CoveredAndGroup) {
  EXPECT_EQ(sh::group("Maths", ""), "Maths");
  EXPECT_EQ(sh::group("Maths", "G1"), "Maths (G1)");
  sh::TimetableSheet s{SheetKind::GRADE, "k", "k", {}, {"mon"},
                       {{"p1", "", "", "", false}, {"p2", "", "", "", false}, {"b", "", "", "", true}, {"p3", "", "", "", false}}};
  EXPECT_TRUE(s.covered().empty());
  s.cells.insert({"mon", "p2"}, sh::Cell{2, {{"x", "x"}}});
  EXPECT_EQ(s.covered(), (std::set<Slot>{{"mon", "p2"}, {"mon", "b"}}));
  s.cells.insert({"mon", "p3"}, sh::Cell{2, {{"x", "x"}}});
  EXPECT_THROW(s.covered(), std::out_of_range);
}

}  // namespace sheets_test
