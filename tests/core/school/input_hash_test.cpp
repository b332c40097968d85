/*
 * Pins both input hashes, current and legacy, to fixed digests, and checks that the text under the
 * current one lists its period rows in sorted order. The first test builds a set of schools, some
 * from demos and one from a seeded generator, and compares each school's hashes with stored
 * digests and with SHA-256 of the matching text. The second cuts the periods part out of the
 * current text and compares it with rows rendered singly, sorted and joined. Since the generated
 * school rests on one running seed, any change to the number or order of its draws changes a
 * pinned value.
 */
#include "core/school/input_hash.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/base/digest.hpp"
#include "core/samples/demos.hpp"

namespace core::input_hash {
namespace input_hash_test {

// A school of `lessons` lessons whose every table holds rows of every kind of value the hashes
// meet: absent and empty optional fields, empty texts (null) in the first column, numbers first,
// the extremes of the integers, enumerations and level lists, texts with quotes, backslashes,
// control characters, DEL and non-ASCII letters, ids that share long beginnings (so that rows
// differ only far into their texts), and repeated rows. The same school on every call.
SchoolData varied_school(int lessons) {
  // This one seed feeds every draw below, and unsigned arithmetic wraps modulo 2^32, so the
  // sequence is the same on every platform. Adding, removing or moving a call of next shifts all
  // the values drawn after it, and with them the pinned hashes of the varied school.
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after very few steps, so the lowest eight are
    // dropped before the remainder is taken. The first step turns 12345 into 87628868, which
    // shifts to 342300, and next(3) gives 0. n must not be zero.
    return (seed >> 8) % n;
  };
  // A hex escape takes in every hex digit that follows it, so the letters placed after \x01 and
  // \x7f are ones that end it. The last entry gives its length because it holds a null character,
  // at which a plain literal would be cut to "p".
  const std::vector<std::string> odd{"",   "a\"b", "c\\d", "e\nf",        "g\x01h", "i\x7fj",
                                     "Él", "ñu\t", "z",     "日本",        "k\rl\bm", "\fn\x1f",
                                     "/",  "~",     " ",     {"p\0q", 3}};
  // Appends one of the 16 endings above. The first is empty, so a base can also come out
  // unchanged, and an empty base can stay empty.
  const auto text = [&](const std::string& base) { return base + odd[next(static_cast<std::uint32_t>(odd.size()))]; };
  // Absent and present-but-empty are separate outcomes, so a hash text that treats them
  // differently is exercised on both. The first two cases use one draw and the third uses two.
  const auto maybe = [&](const std::string& base) -> std::optional<std::string> {
    switch (next(3)) {
      case 0: return std::nullopt;
      case 1: return std::string();
      default: return text(base);
    }
  };
  // Gives nothing for a draw of 0 out of 3, and otherwise a number from -2 to 6. The cast comes
  // before the subtraction because 0 - 2 in unsigned arithmetic would wrap to a huge positive
  // number.
  const auto maybe_int = [&]() -> std::optional<std::int64_t> {
    if (next(3) == 0) return std::nullopt;
    return static_cast<std::int64_t>(next(9)) - 2;
  };
  const Level levels[] = {Level::PREPRIMARY, Level::PRIMARY, Level::LOWER_SECONDARY, Level::UPPER_SECONDARY};

  SchoolData d;
  d.config.school_days = {"mon", "tue", "wed", "thu", "fri", "sat"};
  d.config.school_name = "Colegio \"Ñandú\"";
  d.config.city = "Back\\slash";
  d.config.logo_path = "/logo.png";
  // Period 12 takes the smallest 64-bit order and period 13 an empty id. The elements of a braced
  // list are evaluated from left to right, so the draws inside each record come in a fixed order.
  // Period 13 skips the draw for its id, which is part of the sequence too.
  for (int i = 0; i < 14; ++i) {
    std::vector<Level> applies;
    // Each level is drawn separately, so the list can be anything from empty to all four, in the
    // order of the array.
    for (const Level l : levels)
      if (next(3) == 0) applies.push_back(l);
    d.periods.push_back(make_ref(Period{.id = i == 13 ? "" : text("P" + std::to_string(i)),
                                        .order = i == 12 ? std::numeric_limits<std::int64_t>::min() : i,
                                        .label = text("Period"),
                                        .start_time = "08:00",
                                        .end_time = "",
                                        .is_break = next(4) == 0,
                                        .applies_to = applies}));
  }
  // The number in the id is i % 31, so teachers 31 to 39 reuse the numbers 0 to 8. Their ids are
  // equal only when the drawn endings also agree; otherwise they part after a long shared
  // beginning.
  for (int i = 0; i < 40; ++i) {
    std::vector<std::string> taught;
    // The draw happens once, when k is set, so a teacher gets 0 to 3 subjects.
    for (int k = static_cast<int>(next(4)); k > 0; --k) taught.push_back(text("S"));
    d.teachers.push_back(make_ref(Teacher{.id = text("TEACHER-WITH-A-LONG-COMMON-PREFIX-" + std::to_string(i % 31)),
                                          .name = text("Name"),
                                          .abbreviation = text("N"),
                                          .max_periods_day = maybe_int(),
                                          .max_consecutive = maybe_int(),
                                          .max_gaps_day = maybe_int(),
                                          .max_consecutive_gaps = maybe_int(),
                                          .contract_hours = i == 3 ? std::optional<std::int64_t>(
                                                                         std::numeric_limits<std::int64_t>::max())
                                                                   : maybe_int(),
                                          .subjects_taught = taught,
                                          .email = text(""),
                                          .phone = "",
                                          .color_hex = maybe("#"),
                                          .notes = text("")}));
  }
  for (int i = 0; i < 30; ++i) {
    // Drawn once and kept, because the load is tested twice below and a second draw would make the
    // two tests disagree. 0 means absent, 1 HIGH and 2 NORMAL.
    const std::uint32_t load = next(3);
    d.subjects.push_back(make_ref(Subject{
        .id = text("S" + std::to_string(i % 25)),
        .name = text("Subject"),
        .abbreviation = "S",
        .color_hex = maybe("#"),
        .cognitive_load = load == 0 ? std::nullopt : std::optional(load == 1 ? CognitiveLoad::HIGH : CognitiveLoad::NORMAL),
        .required_room_id = maybe("R"),
        .notes = text("")}));
  }
  const RoomType types[] = {RoomType::STANDARD, RoomType::LAB, RoomType::SPORTS, RoomType::SPECIAL};
  for (int i = 0; i < 25; ++i)
    d.rooms.push_back(make_ref(Room{.id = text("R" + std::to_string(i)),
                                    .name = text("Room"),
                                    .abbreviation = "",
                                    .room_type = types[next(4)],
                                    .capacity = maybe_int(),
                                    .simultaneous_groups = static_cast<std::int64_t>(next(3))}));
  for (int i = 0; i < 30; ++i)
    d.sections.push_back(make_ref(Section{.id = text("G" + std::to_string(i % 27)),
                                          .level = levels[next(4)],
                                          .grade_name = text("Grade"),
                                          .section = "A",
                                          .homeroom_id = text("R"),
                                          .student_count = maybe_int(),
                                          .homeroom_teacher_id = maybe("T"),
                                          .short_name = text("")}));
  // At least 8 lessons are needed, because the record at index 7 is repeated after the loop. The
  // rows include values out of the ordinary range: weekly_periods runs from -3 to 8 and
  // block_length from 0 to 2.
  for (int i = 0; i < lessons; ++i) {
    // Every 97th lesson has no id of its own, and the last tenth reuses earlier numbers. With 3000
    // lessons the divisor is 2700, so lesson 2701 is again LESSON-1.
    const std::string id = i % 97 == 0 ? "" : "LESSON-" + std::to_string(i % (lessons - lessons / 10));
    // Only every 89th id gets a drawn ending. The others stay plain, so that many ids share their
    // beginning and differ in the last digits.
    d.lessons.push_back(make_ref(Lesson{.id = i % 89 == 0 ? text(id) : id,
                                        .section_id = text("G" + std::to_string(next(27))),
                                        .subject_id = "S" + std::to_string(next(25)),
                                        .teacher_id = text("T" + std::to_string(next(40))),
                                        .weekly_periods = static_cast<std::int64_t>(next(12)) - 3,
                                        .block_length = static_cast<std::int64_t>(next(3)),
                                        .room_id = maybe("R"),
                                        .is_split = next(5) == 0,
                                        .group_1_label = text("g"),
                                        .aux_teacher_id = maybe("T"),
                                        .aux_subject_id = maybe("S"),
                                        .aux_room_id = maybe("R"),
                                        .group_2_label = "",
                                        .notes = text("note")}));
  }
  d.lessons.push_back(d.lessons[7]);  // the same record twice
  const EntityType entities[] = {EntityType::TEACHER, EntityType::ROOM, EntityType::SECTION, EntityType::SCHOOL,
                                 EntityType::LEVEL};
  // Few entities, days and periods are drawn for many rows, so rows agree in several leading
  // columns and are often told apart only by the drawn endings.
  for (int i = 0; i < 300; ++i)
    d.availability.push_back(make_ref(Availability{.entity_type = entities[next(5)],
                                                   .entity_id = text("E" + std::to_string(next(20))),
                                                   .day = next(7) == 0 ? "*" : "mon",
                                                   .period_id = "P" + std::to_string(next(6)),
                                                   .reason = text("")}));
  return d;
}

// The two hashes of schools as stored workbooks hold them. The hash functions must never change:
// a pinned value moves only when a school below changes on purpose (a demo's content).
TEST(InputHashPinned, SchoolsKeepTheirHashes) {
  // Each case owns its school, so all the schools are built before the first comparison. `what`
  // names the school in a failure message.
  struct Case {
    const char* what;
    SchoolData data;
    const char* current;
    const char* legacy;
  };
  // The empty school pins the part of the text that is there without any rows. Editing
  // varied_school in a way that changes its draws or values moves the second pair of digests.
  const Case cases[] = {
      {"empty school", SchoolData{},
       "sha256:1b7d2cdbb0309d26c66d6f269cc695441592ac1b073ed02065df63c636959b67",
       "sha256:d50946c8bea78cd764a8f9d25eabd0ef4a1a41b1f9892e07efedd9e5558a483f"},
      {"varied 3 000 lessons", varied_school(3000),
       "sha256:93a34201f1cb0e79c52c4cbaecb71498d1749211ef9fa6199661b0d13c00198a",
       "sha256:c73f5c69d2de29940ad72c13f954e4fab8fe300f615f78a4d7445cb616a6ff50"},
      {"basic demo", demos::build(demos::BASIC, "en"),
       "sha256:9ca6f70a55b51195dc1861fd5fb7120b5c103dd8d9772a2c7dde97b3399dec52",
       "sha256:14be0013f00b1b5f1a01f4a3ffcd46178988e811334301d1b6064788f2adbe12"},
      {"intermediate demo", demos::build(demos::INTERMEDIATE, "es"),
       "sha256:9127eee9f466fb832d3223156401c5bf8f2ba0222779fed7be6aa1d4c6448d14",
       "sha256:3668f5edc1eb6ad476c03863c966830add31cdaed058fcd6e3d3bedcca979667"},
      {"advanced demo", demos::build(demos::ADVANCED, "en"),
       "sha256:1a303c4fe3a51f9131bb7558400567c9e0380475a3cb03010ed0747e928842ba",
       "sha256:5de941454453dde65c32a780443438a0a59114ead0776c73186e4b8ce335f2cb"},
      {"complex demo", demos::build(demos::COMPLEX, "es"),
       "sha256:d70c5092abe19e24ff828f04d37ff5ad56bdfb0406f4d4d9f3eb2e14e4906ffc",
       "sha256:da69baad6563857b1486dfe5f4bee79056da2f2a2ca0b8c46c74e45c73e457d0"},
      {"large demo", demos::build(demos::LARGE, "en"),
       "sha256:db8b71d3bc971c396d0f4dac9ac767b4b8bcd96db9a8cd29f355bd64d3c4b37a",
       "sha256:840182838af1b11387600363d9b7afdf71a1309ea4d50f70aefb7d36ef905342"},
      {"errors demo", demos::build(demos::ERRORS, "es"),
       "sha256:f6728b5fd683cebd9285fe1f790296c93f20450f09af67082489378fbfe463de",
       "sha256:b26a9eb49dce4c3f4413b15fa3bc064158247fa8e39d47779ba4b94da1e62b2d"},
  };
  // The checks are EXPECT, not ASSERT, so one run reports every school and both hashes that moved.
  for (const auto& c : cases) {
    EXPECT_EQ(compute_input_hash(c.data), c.current) << c.what;
    EXPECT_EQ(legacy_input_hash(c.data), c.legacy) << c.what;
    // The digest is the one of the texts.
    EXPECT_EQ(compute_input_hash(c.data), std::string(HASH_PREFIX) + digest::sha256_hex(input_hash_text(c.data)))
        << c.what;
    // Ties the legacy digest to its own text in the same way. When a pinned digest fails but this
    // kind of check passes, the change lies in the text or in sha256_hex, not in how the two are
    // put together.
    EXPECT_EQ(legacy_input_hash(c.data), std::string(HASH_PREFIX) + digest::sha256_hex(legacy_input_hash_text(c.data)))
        << c.what;
  }
}

// The periods' part of the current hash's text.
std::string periods_text(const std::vector<std::pair<std::string, std::int64_t>>& periods) {
  SchoolData data;
  // The pairs are stored in the order given, repeats included, so any sorting seen in the result
  // is done by input_hash_text.
  for (const auto& [id, order] : periods)
    data.periods.push_back(make_ref(Period{.id = id, .order = order, .label = "", .start_time = "", .end_time = ""}));
  const std::string text = input_hash_text(data);
  // The marker `"periods": ` is 11 characters long, so begin lands on the opening bracket of the
  // list. The slice ends where the rooms part starts, which relies on rooms directly following
  // periods in the text.
  const std::size_t begin = text.find("\"periods\": ") + 11, end = text.find(", \"rooms\": ");
  return text.substr(begin, end - begin);
}

// Rows are in the order of their texts however much of their beginnings they share, wherever in
// the table the shared beginning gets shorter, and however far into the text they first differ:
// each table's part equals its rows' texts, each made alone, sorted and joined.
TEST(InputHashOrder, RowsGoInTheOrderOfTheirWholeTexts) {
  using Rows = std::vector<std::pair<std::string, std::int64_t>>;
  // Rows of one id that differ in a later column, after the first row.
  const Rows later_column{{"ID-A", 5}, {"ID-A", 7}, {"ID-A", 6}, {"ID-B", 1}, {"ID-A", 50}};
  Rows long_shared, shrinking, far_apart;
  // The pair (i % 7, i % 5) repeats after 35 steps, so rows 35 to 39 equal rows 0 to 4, and the
  // sort has to keep those repeats.
  for (int i = 0; i < 40; ++i) long_shared.push_back({"SHARED-BEGINNING-OF-THE-ID-" + std::to_string(i % 7), i % 5});
  // This id is the whole shared beginning with no digit after it, and the next one stops earlier
  // still, so the end of an id is compared with a further character of another.
  long_shared.push_back({"SHARED-BEGINNING-OF-THE-ID-", 3});
  long_shared.push_back({"SHARED-BEGINNING", 3});
  long_shared.push_back({"Z", 1});
  // The shared beginning shrinks a byte or a few at a time, each row going before the earlier ones.
  for (int cut = 20; cut >= 0; cut -= 1 + cut % 3)
    for (int k = 0; k < 3; ++k)
      shrinking.push_back({std::string("abcdefghijklmnopqrstu").substr(0, static_cast<std::size_t>(cut)) + char('0' + k), k});
  // Equal for far more than eight bytes, then apart in the id or only in a later column.
  for (int i = 0; i < 30; ++i) far_apart.push_back({"P-0000000000000-" + std::to_string(i % 4), 1000 - i % 9});
  // What sorts is the text written for the row, not the raw id. Characters that may be written in
  // escaped form are placed right after a shared beginning, where a mix-up of the two orders would
  // show.
  far_apart.push_back({"P-0000000000000-1\"", 0});
  far_apart.push_back({"P-0000000000000-1\x01", 0});
  far_apart.push_back({"P-0000000000000-1", -5});
  far_apart.push_back({"P-0000000000000-", 7});
  far_apart.push_back({"", 7});
  far_apart.push_back({"P-0000000000000-1é", 7});

  // The last two tables are the smallest cases: a single row, which has no separator, and two
  // equal rows, which must both appear.
  for (const Rows& rows : {later_column, long_shared, shrinking, far_apart, Rows{{"only", 1}}, Rows{{"same", 1}, {"same", 1}}}) {
    std::vector<std::string> texts;
    for (const auto& row : rows) {
      const std::string one = periods_text({row});
      // A table of one row is that row in brackets, so dropping the first and last characters
      // leaves the bare text of the row.
      texts.push_back(one.substr(1, one.size() - 2));
    }
    // std::string compares its characters as unsigned bytes, so the first byte of é sorts after
    // all ASCII characters. The hash text must use the same order.
    std::sort(texts.begin(), texts.end());
    std::string expected = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) expected += (i ? ", " : "") + texts[i];
    expected += "]";
    // The same rows from last to first must give the same text, so the order in which periods are
    // stored does not affect the hash.
    Rows reversed(rows.rbegin(), rows.rend());
    EXPECT_EQ(periods_text(rows), expected);
    EXPECT_EQ(periods_text(reversed), expected);
  }
}

}  // namespace input_hash_test
}  // namespace core::input_hash
