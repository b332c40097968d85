// The bring-class picker's offers (what is offered, in which order, with which cells and search
// words) and its search (strip, full case folding, never the room).
#include "ui/views/classrooms/bring_class_logic.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/core/school_fixtures.hpp"
#include "tests/support/support.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace bring_class_logic_test {

namespace bc = ui::views::bring_class;
using core::make_ref;
using core::SchoolData;
using Strings = std::vector<std::string>;
using Indices = std::vector<std::size_t>;

const char* const CATALOGUE = R"JSON({
  "_meta": {"language_name": "English"},
  "bring_class": {"title": "Bring into {room}"},
  "classes": {"pair": "{label} ({pair})", "qualified": "{subject} {detail}", "paired_with": "with {subject}"}
})JSON";

class BringClass : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir.path() / "en.json", CATALOGUE);
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
  }
  void TearDown() override { core::i18n::reset_for_tests(); }

  test_support::TempDir dir;
};

core::Ref<core::Lesson> lesson(std::string id, std::string section, std::string subject,
                               std::optional<std::string> room = std::nullopt, bool split = false,
                               std::optional<std::string> aux_room = std::nullopt) {
  core::Lesson item = fixtures::lesson(std::move(id), std::move(section), std::move(subject), "", 2);
  item.room_id = std::move(room);
  item.is_split = split;
  item.aux_room_id = std::move(aux_room);
  return make_ref(std::move(item));
}

// Rooms HOME, LAB and GYM; sections B (short name "2B") and A in that order, with homeroom HOME
// and NOWHERE (a room id no room has); subjects Biology, art and Straße.
SchoolData school() {
  SchoolData data;
  for (const auto& [id, name] : {std::pair{"HOME", "Home room"}, {"LAB", "Lab"}, {"GYM", "Gym"}})
    data.rooms.push_back(make_ref(core::Room{.id = id, .name = name, .abbreviation = id}));
  data.sections = {make_ref(core::Section{.id = "B", .level = core::Level::PRIMARY, .grade_name = "Second",
                                          .section = "B", .homeroom_id = "HOME", .short_name = "2B"}),
                   make_ref(core::Section{.id = "A", .level = core::Level::PRIMARY, .grade_name = "First",
                                          .section = "A", .homeroom_id = "NOWHERE"})};
  data.subjects = {make_ref(core::Subject{.id = "BIO", .name = "Biology", .abbreviation = "Bi"}),
                   make_ref(core::Subject{.id = "ART", .name = "art", .abbreviation = "Ar"}),
                   make_ref(core::Subject{.id = "STR", .name = "Straße", .abbreviation = ""})};
  return data;
}

Strings keys(const std::vector<bc::Option>& options) {
  Strings out;
  for (const auto& option : options) out.push_back(option.key);
  return out;
}

TEST_F(BringClass, OffersEveryClassHeldElsewhereBySubjectThenSection) {
  SchoolData data = school();
  data.lessons = {lesson("L1", "A", "BIO"),           lesson("L2", "B", "BIO"),
                  lesson("L3", "A", "ART", "LAB"),    lesson("L4", "B", "ART", "GYM", true),
                  lesson("L5", "B", "STR"),           lesson("L6", "GONE", "ART", "LAB"),
                  lesson("L7", "A", "MISSING", "LAB")};
  // In LAB already: L3, L6, L7 (own room). B's classes sit in HOME by their homeroom.
  const auto offers = bc::bring_offers(data, "LAB");
  // art before Biology before Straße; within art section B (first in the list) before A before an
  // unknown section; group 1 before group 2 of the split L4.
  EXPECT_EQ(keys(offers), (Strings{"L4/1", "L4/2", "L2", "L1", "L5"}));
  EXPECT_EQ(offers[0], (bc::Option{"L4/1", "art G1 (with art)", "2B", "Gym", "Ar ART B Second"}));
  EXPECT_EQ(offers[1].room, "Gym");  // group 2 follows group 1's room
  EXPECT_EQ(offers[2], (bc::Option{"L2", "Biology", "2B", "Home room", "Bi BIO B Second"}));
  EXPECT_EQ(offers[3], (bc::Option{"L1", "Biology", "A", "NOWHERE", "Bi BIO A First"}));  // the id of no room
  EXPECT_EQ(offers[4].search, "STR B Second");  // an empty abbreviation is left out

  // Into GYM: only the classes elsewhere; unknown subjects and sections offered, with their ids.
  const auto gym = bc::bring_offers(data, "GYM");
  EXPECT_EQ(keys(gym), (Strings{"L3", "L6", "L2", "L1", "L7", "L5"}));
  EXPECT_EQ(gym[1], (bc::Option{"L6", "art", "GONE", "Lab", "Ar ART GONE"}));
  EXPECT_EQ(gym[4], (bc::Option{"L7", "MISSING", "A", "Lab", "MISSING A First"}));
}

TEST_F(BringClass, SplitLessonWithGroupOneInTheRoomOffersOnlyGroupTwo) {
  SchoolData data = school();
  data.lessons = {lesson("L1", "B", "ART", "LAB", true, "GYM")};
  EXPECT_EQ(keys(bc::bring_offers(data, "LAB")), Strings{"L1/2"});
  EXPECT_EQ(keys(bc::bring_offers(data, "GYM")), Strings{"L1/1"});
  EXPECT_EQ(keys(bc::bring_offers(data, "HOME")), (Strings{"L1/1", "L1/2"}));
}

TEST_F(BringClass, ClassWithoutAnyRoomIsOfferedWithAnEmptyRoomCell) {
  SchoolData data = school();
  data.lessons = {lesson("L1", "GONE", "ART")};  // no own room, no required room, no section
  const auto offers = bc::bring_offers(data, "LAB");
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0].room, "");
  EXPECT_TRUE(bc::bring_offers(SchoolData{}, "LAB").empty());
}

TEST_F(BringClass, SearchStripsAndFoldsAndNeverLooksAtTheRoom) {
  const std::vector<bc::Option> options{{"K1", "Straße", "2B", "Gym", "ST Second"},
                                        {"K2", "Maths", "1A", "Lab", "MA MAT First"},
                                        {"K3", "art", "3C", "Hall", ""}};
  struct Case {
    const char* query;
    Indices found;
  };
  const Case cases[] = {
      {"", {0, 1, 2}},         {" \t\u00a0 ", {0, 1, 2}},  // blanks list everything
      {"STRASSE", {0}},        {"strasse", {0}},   {"  ART ", {2}},
      {"gym", {}},             {"lab", {}},        // the room is never searched
      {"maths 1a", {1}},       {"aße 2b", {0}},    // one blank joins subject and grade
      {"mat", {1}},            {"second", {0}},    // the hidden search words
      {"1a ma", {1}},          {"3c", {2}},
  };
  for (const auto& c : cases) EXPECT_EQ(bc::filter_offers(options, c.query), c.found) << "'" << c.query << "'";
}

TEST_F(BringClass, TitleNamesTheRoomOrItsId) {
  const SchoolData data = school();
  EXPECT_EQ(bc::title(data, "LAB"), "Bring into Lab");
  EXPECT_EQ(bc::title(data, "ZZ"), "Bring into ZZ");
}

}  // namespace bring_class_logic_test
