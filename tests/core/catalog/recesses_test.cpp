// Per-level recesses: reading them from blocked slots, and writing a wanted set of them.
#include "core/catalog/recesses.hpp"

#include <gtest/gtest.h>

#include "core/base/text.hpp"
#include "core/catalog/school_day.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/core/workbook_fixture.hpp"

namespace recesses_test {

namespace rc = core::recesses;
using core::Availability;
using core::EntityType;
using core::Level;
using workbook_fixture::Book;
using workbook_fixture::I;
using workbook_fixture::S;
using workbook_fixture::V;

const auto& aliases() { return workbook_fixture::aliases(); }

// Five days, P1..P6 for every level with a break R after P2; sections given as (id, level).
core::SchoolData data_with(const std::vector<std::pair<std::string, Level>>& sections,
                           const std::vector<Availability>& blocks) {
  core::SchoolData data;
  data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  const std::vector<std::tuple<const char*, bool>> periods{{"P1", false}, {"P2", false}, {"R", true}, {"P3", false},
                                                           {"P4", false}, {"P5", false}, {"P6", false}};
  // Orders run from 1 to 7 in list order, so the break R is third. Start and end times stay blank.
  std::int64_t order = 1;
  for (const auto& [id, is_break] : periods)
    data.periods.push_back(std::make_shared<const core::Period>(core::Period{id, order++, id, "", "", is_break}));
  for (const auto& [id, level] : sections)
    data.sections.push_back(std::make_shared<const core::Section>(core::Section{id, level, "G", id, "R1"}));
  // Blocks keep their given order, and results depend on it: when two rows cover the same slot,
  // the first one decides.
  for (const Availability& a : blocks) data.availability.push_back(std::make_shared<const Availability>(a));
  return data;
}

// The level goes in as the text an availability row holds. A * as day or period stands for all of
// them.
Availability lv(const char* level, const char* day, const char* period, const char* reason) {
  return {EntityType::LEVEL, level, day, period, reason};
}
Availability sec(const char* id, const char* day, const char* period, const char* reason) {
  return {EntityType::SECTION, id, day, period, reason};
}

// A period is a level's recess when it is blocked on every school day with a reason that reads as
// one. The level's own rows are asked first; failing that, every section of the level must hold
// the block itself.
TEST(Recesses, LevelRecessesReadOwnBlocksBeforeSections) {
  using Secs = std::vector<std::pair<std::string, Level>>;
  const Secs ab{{"A", Level::PRIMARY}, {"B", Level::PRIMARY}};
  // With friday open, P3 is a set of ordinary blocks and no recess.
  const std::vector<Availability> every_day_but_fri{lv("primary", "mon", "P3", "recess"), lv("primary", "tue", "P3", "recess"),
                                                    lv("primary", "wed", "P3", "recess"), lv("primary", "thu", "P3", "recess")};
  struct Case {
    const char* name;
    Secs sections;
    std::vector<Availability> blocks;
    std::vector<rc::LevelRecess> want;
  };
  // Within one owner the reason must be the same text on each day before case is folded, so RECESS
  // on friday beside recess on the other days fails though either would pass alone. Two sections
  // may use different words. An empty reason counts at P3, inside the day, but not at P1 or P6,
  // its ends. The third value of a result marks a recess held by the sections and not by the
  // level.
  const std::vector<Case> cases{
      {"case and blanks ignored", ab, {lv("primary", "*", "P3", "  ReCeSs ")}, {{Level::PRIMARY, "P3"}}},
      {"one day lacks the block", ab, every_day_but_fri, {}},
      {"texts differ before folding", ab, {lv("primary", "mon", "P3", "recess"), lv("primary", "tue", "P3", "recess"),
       lv("primary", "wed", "P3", "recess"), lv("primary", "thu", "P3", "recess"), lv("primary", "fri", "P3", "RECESS")}, {}},
      {"fri row shadowed by the first", ab, {lv("primary", "*", "P3", "recess"), lv("primary", "fri", "P3", "x")},
       {{Level::PRIMARY, "P3"}}},
      {"catalogue break text", ab, {lv("primary", "*", "P4", "Receso")}, {{Level::PRIMARY, "P4"}}},
      {"empty reason inside", ab, {lv("primary", "*", "P3", "")}, {{Level::PRIMARY, "P3"}}},
      {"empty reason at the ends", ab, {lv("primary", "*", "P1", ""), lv("primary", "*", "P6", "")}, {}},
      {"other reason", ab, {lv("primary", "*", "P3", "meeting")}, {}},
      {"whole week", {}, {lv("lower_secondary", "*", "*", "break")},
       {{Level::LOWER_SECONDARY, "P1"}, {Level::LOWER_SECONDARY, "P2"}, {Level::LOWER_SECONDARY, "P3"},
        {Level::LOWER_SECONDARY, "P4"}, {Level::LOWER_SECONDARY, "P5"}, {Level::LOWER_SECONDARY, "P6"}}},
      {"every section, two words", ab, {sec("A", "*", "P3", "recess"), sec("B", "*", "P3", "receso")},
       {{Level::PRIMARY, "P3", true}}},
      {"one section lacks a day", ab, {sec("A", "*", "P3", "recess"), sec("B", "mon", "*", "recess")}, {}},
      {"first covering row decides", ab,
       {sec("A", "*", "P3", "recess"), sec("B", "*", "P3", "meeting"), sec("B", "*", "*", "recess")}, {}},
      {"held both ways", ab,
       {lv("primary", "*", "P3", "recess"), sec("A", "*", "P3", "recess"), sec("B", "*", "P3", "recess")},
       {{Level::PRIMARY, "P3"}}},
      {"break rows never count", ab, {lv("primary", "*", "R", "recess")}, {}},
      {"levels in level order", {{"U", Level::UPPER_SECONDARY}},
       {sec("U", "*", "P4", "recess"), lv("primary", "*", "P2", "recess")},
       {{Level::PRIMARY, "P2"}, {Level::UPPER_SECONDARY, "P4", true}}},
  };
  for (const Case& c : cases) {
    const core::SchoolData data = data_with(c.sections, c.blocks);
    // Comparing whole vectors also checks the order: primary comes before upper secondary even
    // where its block is listed second and it has no section.
    EXPECT_EQ(rc::level_recesses(data), c.want) << c.name;
  }
  core::SchoolData none = data_with(ab, {lv("primary", "*", "P3", "recess")});
  // A condition on every school day holds trivially when there are no days, so an empty week needs
  // its own answer: no recess at all.
  none.config.school_days.clear();
  EXPECT_TRUE(rc::level_recesses(none).empty());
  EXPECT_TRUE(rc::by_level(none).empty());
}

TEST(Recesses, WordsLevelsAndMap) {
  const auto words = rc::recess_words();
  for (const char* w : {"receso", "recreo", "recess", "break"}) EXPECT_TRUE(words.count(w)) << w;
  // The reason the program writes has to be among the words it recognises, or a recess it wrote
  // would not be read back as one.
  EXPECT_TRUE(words.count(core::text::casefold(rc::recess_reason("es"))));
  const auto data = data_with({{"U", Level::UPPER_SECONDARY}}, {lv("primary", "*", "P2", "recess"), lv("nobody", "*", "P3", "x")});
  // Primary has no section here and counts through its block alone, while the id nobody names no
  // level and is passed over.
  EXPECT_EQ(rc::levels_in_use(data), (std::vector<Level>{Level::PRIMARY, Level::UPPER_SECONDARY}));
  EXPECT_EQ(rc::by_level(data), (rc::RecessMap{{Level::PRIMARY, {"P2"}}}));  // no entry for upper secondary
  // The break R is left out, so the list holds just the periods that can become a recess.
  EXPECT_EQ(rc::teaching_periods(data, Level::PRIMARY),
            (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5", "P6"}));
}

// A workbook with the P1..P6 day, primary sections A and B, and the given availability rows.
Book school(const std::vector<Availability>& rows, const std::string& language = "en") {
  // The language decides which words go into the translated cells, so the same school can be built
  // as an English or a Spanish workbook.
  Book book(language);
  const std::vector<std::tuple<const char*, const char*, const char*, bool>> periods{
      {"P1", "07:00", "07:40", false}, {"P2", "07:40", "08:20", false}, {"REC_1", "08:20", "08:40", true},
      {"P3", "08:40", "09:20", false}, {"P4", "09:20", "10:00", false}, {"P5", "10:00", "10:40", false},
      {"P6", "10:40", "11:20", false}};
  // Row 1 holds the column headings, so data starts at row 2 and row - 1 gives the orders 1 to 7.
  std::uint32_t row = 2;
  for (const auto& [id, start, end, is_break] : periods) {
    book.row("periods", row, {{"period_id", S(id)}, {"order", I(row - 1)}, {"label", S(id)}, {"start_time", S(start)},
                              {"end_time", S(end)}, {"is_break", S(is_break ? "true" : "false")},
                              {"applies_to", V{aliases().enum_table("applies_to").alias("all", language)}}});
    ++row;
  }
  book.setting("school_days", S("mon, tue, wed, thu, fri"));
  book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room 1")}, {"abbreviation", S("R1")}, {"type", S("standard")}});
  row = 2;
  for (const char* id : {"A", "B"})
    book.row("sections", row++, {{"section_id", S(id)}, {"level", S("primary")}, {"grade_name", S("First")},
                                 {"section", S(id)}, {"homeroom_id", S("R1")}});
  row = 2;
  for (const Availability& a : rows) {
    // The entity type is written in the book's language, but the id stays as given, so a level is
    // stored as primary in both languages.
    book.row("availability", row, {{"entity_type", V{aliases().enum_table("entity_type").alias(
                                       std::string(core::to_text(a.entity_type)), language)}},
                                   {"entity_id", S(a.entity_id.c_str())}, {"day", S(a.day.c_str())},
                                   {"period_id", S(a.period_id.c_str())}});
    // An empty reason leaves the cell unwritten, so the row looks like one whose reason was not
    // filled in.
    if (!a.reason.empty()) book.row("availability", row, {{"reason", S(a.reason.c_str())}});
    ++row;
  }
  return book;
}

// Flattens the blocks of one entity to day/period/reason. Sorting makes the comparison independent
// of where new rows land on the sheet.
std::vector<std::string> blocks_of(const core::SchoolData& data, EntityType type, const std::string& id) {
  std::vector<std::string> out;
  for (const auto& a : data.availability)
    if (a->entity_type == type && a->entity_id == id) out.push_back(a->day + "/" + a->period_id + "/" + a->reason);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Recesses, SetLevelRecessesWritesTheLevelsBlocks) {
  for (const std::string language : {"en", "es"}) {
    SCOPED_TRACE(language);
    Book book = school({lv("primary", "mon", "P3", "recess")}, language);
    const auto result = book.load();
    // REC_1 is a break and P99 does not exist, so of the three wanted periods just P5 becomes a
    // recess.
    const auto edits = rc::set_level_recesses(result, aliases(), {{Level::PRIMARY, {"P5", "REC_1", "P99"}}});
    const std::string written = aliases().enum_table("level").alias("primary", language);
    bool names_level = false;
    // Looks through the edits that carry row cells for an entity_id holding the level's name in
    // the book's language. get_if gives null for an edit with another kind of value, which is then
    // skipped.
    for (const auto& e : edits)
      if (const auto* cells = std::get_if<core::workbook_fixes::RowCells>(&e.value))
        for (const auto& [column, value] : *cells)
          if (column == Book::column("availability", "entity_id"))
            names_level = names_level || value == core::xlsx::Value{written};
    EXPECT_TRUE(names_level);
    const auto after = book.load(edits);
    EXPECT_EQ(rc::by_level(after.data), (rc::RecessMap{{Level::PRIMARY, {"P5"}}}));
    const std::string reason = rc::recess_reason(language);
    // The new recess is a single row for all days. The block on mon P3 stays: on one day it is no
    // recess, so it is not part of the set being replaced.
    EXPECT_EQ(blocks_of(after.data, EntityType::LEVEL, "primary"),
              (std::vector<std::string>{"*/P5/" + reason, "mon/P3/recess"}));
  }
}

TEST(Recesses, SectionRecessesMoveToTheLevelAndLeaveWhenUnwanted) {
  const std::vector<Availability> held{sec("A", "*", "P3", "recess"), sec("B", "*", "P3", "receso"),
                                       sec("A", "tue", "P1", "meeting")};
  {
    Book book = school(held);
    const auto result = book.load();
    // Confirms the starting point: both sections hold P3, so the flag is true. The same period is
    // wanted afterwards, so the edits change who holds it and not when it is.
    ASSERT_EQ(rc::level_recesses(result.data), (std::vector<rc::LevelRecess>{{Level::PRIMARY, "P3", true}}));
    const auto edits = rc::set_level_recesses(result, aliases(), {{Level::PRIMARY, {"P3"}}});
    const auto after = book.load(edits);
    // The flag is back to its default because the level now has its own row. The section rows on
    // P3 are gone, while A's meeting on tuesday is no recess and stays.
    EXPECT_EQ(rc::level_recesses(after.data), (std::vector<rc::LevelRecess>{{Level::PRIMARY, "P3"}}));
    EXPECT_EQ(blocks_of(after.data, EntityType::SECTION, "A"), (std::vector<std::string>{"tue/P1/meeting"}));
    EXPECT_TRUE(blocks_of(after.data, EntityType::SECTION, "B").empty());
  }
  {  // held by the level and by every section, then taken out: gone for good
    std::vector<Availability> both = held;
    both.push_back(lv("primary", "*", "P3", "recess"));
    both.push_back(sec("A", "*", "P6", "recess"));
    both.push_back(sec("B", "*", "P6", "recess"));
    Book book = school(both);
    const auto result = book.load();
    // P3 is reported as the level's, which hides that both sections block it too; P6 is held by
    // the sections alone.
    ASSERT_EQ(rc::level_recesses(result.data),
              (std::vector<rc::LevelRecess>{{Level::PRIMARY, "P3"}, {Level::PRIMARY, "P6", true}}));
    // The section rows on P3 have to go together with the level's row. If they stayed, both
    // sections would still hold P3 and it would come back as a section recess.
    const auto after = book.load(rc::set_level_recesses(result, aliases(), {}));
    EXPECT_TRUE(rc::level_recesses(after.data).empty());
    EXPECT_EQ(blocks_of(after.data, EntityType::SECTION, "A"), (std::vector<std::string>{"tue/P1/meeting"}));
  }
  {  // nothing wanted, nothing held: no owner, no row edit
    // One meeting on tuesday P1 is not a recess, so clearing the recesses finds nothing to delete.
    Book book = school({sec("A", "tue", "P1", "meeting")});
    const auto result = book.load();
    for (const auto& e : rc::set_level_recesses(result, aliases(), {}))
      EXPECT_NE(e.kind, core::workbook_fixes::DELETE_ROW);
  }
}

}  // namespace recesses_test
