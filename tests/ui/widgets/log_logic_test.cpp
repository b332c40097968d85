// The log console's entries: levels, the cap, the filter, parameter kinds, highlighted pieces and
// plain lines.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/i18n/message_format.hpp"
#include "tests/support/support.hpp"
#include "ui/widgets/log_logic.hpp"

namespace log_logic_test {

using core::Params;
using core::ParamValue;
using core::date_format::DateTime;
using namespace ui::widgets;

// Covers the console's logic without a window: an entry holds a message key and parameters, and
// its text is made only when asked for, in the language set at that moment. The fixture writes an
// English and a smaller Spanish file to a temporary folder, loads them, and resets the language
// state afterwards. Tests build entries directly to check how a message splits into pieces, or
// feed a LogModel and read the flags that tell a display which lines to add or remove.
class LogModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir_.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "format": {"decimal_mark": ".", "group_mark": ","},
  "log": {"filter_all": "All", "level": {"OK": "Ok", "INFO": "Info", "MANUAL": "Manual", "WARN": "Warning",
          "CONFLICT": "Conflict", "ERROR": "Error"}},
  "day": {"mon": "Monday"},
  "kind": {"x": "Lab"},
  "msg": {
    "plain": "Nothing to place",
    "empty": "",
    "moved": "{block} moved to {day}, {period}",
    "lead": "{teacher} teaches here",
    "pair": "{count}{unit} left",
    "twice": "{room} and {room}",
    "kind": "A {kind} room",
    "missing": "Only {absent}",
    "steps": "Improved in {steps:,} steps ({share:.1f} %) by {teacher}",
    "odd": "Seen {count:d} times",
    "left_one": "{count} lesson left",
    "left_other": "{count} lessons left"
  }
})");
    // Only the keys the tests read in Spanish; its number marks differ from the English ones, so a
    // formatted value shows which language was used.
    test_support::write_file(dir_.path() / "es.json", R"({
  "_meta": {"language_name": "Español"},
  "log": {"level": {"WARN": "Aviso"}},
  "format": {"decimal_mark": ",", "group_mark": " "},
  "msg": {"plain": "Nada que colocar", "steps": "Mejorado en {steps:,} pasos ({share:.1f} %) por {teacher}"}
})");
    core::i18n::reset_for_tests(dir_.path());
    core::i18n::set_language("en");
  }
  void TearDown() override { core::i18n::reset_for_tests(); }

  // The time is fixed so that results do not depend on the clock.
  static LogEntry entry(std::string key, Params params = {}) {
    return LogEntry{.timestamp = {2026, 3, 2, 8, 5, 9}, .level = "INFO", .key = std::move(key), .params = std::move(params), .target = {}};
  }
  // Puts the pieces together again, to be compared with the message made in one go.
  static std::string joined(const std::vector<LogSegment>& pieces) {
    std::string out;
    for (const auto& piece : pieces) out += piece.text;
    return out;
  }

  test_support::TempDir dir_;
};

TEST(LogKinds, ValueBeforeName) {
  struct Case {
    const char* name;
    ParamValue value;
    std::string_view kind;
  };
  // A value that reads as a number decides the kind whatever the name is, so teacher "12" is a
  // number. A text number may have a leading minus, one decimal comma or point, and a percent sign
  // after at most one space; a plus sign, an exponent or a bare leading point rules it out.
  // Otherwise the name decides, and a name that says nothing gives an empty kind. A bool is not a
  // number, so teacher = true falls through to the name.
  const Case cases[] = {
      {"count", 3, NUMBER},        {"period", 4, NUMBER},          {"total", 2.5, NUMBER},
      {"teacher", "12", NUMBER},   {"block", "-3", NUMBER},        {"any", "4,5", NUMBER},
      {"any", "4.5", NUMBER},      {"any", "93.5 %", NUMBER},      {"any", "7%", NUMBER},
      {"any", "٣٤", NUMBER},        // Arabic-Indic digits are digits
      {"any", "12\u00A0%", NUMBER},  // and a no-break space is white space
      {"note", "1e5", ""},         {"note", "+3", ""},             {"note", ".5", ""},
      {"note", "1,000.5", ""},     {"note", "12 %%", ""},          {"note", "12  %", ""},
      {"note", "", ""},               {"note", true, ""},
      {"teacher", true, NAME},     {"weekday", "Monday", WHEN},    {"period", "P3", WHEN},
      {"period_count", "many", WHEN}, {"teacher", "Ana", NAME},   {"file", "a.xlsx", NAME},
      {"note", "Ana", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kind_of(c.name, c.value), c.kind) << c.name << " = " << core::message_format::to_text(c.value);
}

TEST_F(LogModelTest, PiecesGiveTheMessageWithEachParameterApart) {
  struct Case {
    const char* what;
    LogEntry entry;
    std::vector<LogSegment> pieces;
  };
  // Plain text has an empty kind. Neighbouring placeholders get no empty piece between them, while
  // an empty value keeps its own piece. Parameters the text does not use are ignored, and one
  // missing parameter turns the whole message into a single plain piece. A base key picks its
  // plural form by count: 1 reads msg.left_one, 4 reads msg.left_other.
  const Case cases[] = {
      {"no placeholders", entry("msg.plain"), {{"Nothing to place", ""}}},
      {"empty text", entry("msg.empty", {{"x", 1}}), {}},
      {"kinds in order", entry("msg.moved", {{"block", "L1#2"}, {"day_key", "day.mon"}, {"period", 3}}),
       {{"L1#2", "name"}, {" moved to ", ""}, {"Monday", "when"}, {", ", ""}, {"3", "number"}}},
      {"leading placeholder", entry("msg.lead", {{"teacher", "Ana"}}), {{"Ana", "name"}, {" teaches here", ""}}},
      {"adjacent placeholders", entry("msg.pair", {{"count", 2}, {"unit", "h"}}),
       {{"2", "number"}, {"h", ""}, {" left", ""}}},
      {"empty value", entry("msg.lead", {{"teacher", ""}}), {{"", "name"}, {" teaches here", ""}}},
      {"used twice, unused one", entry("msg.twice", {{"room", "R1"}, {"other", "R2"}}),
       {{"R1", "name"}, {" and ", ""}, {"R1", "name"}}},
      {"translated key", entry("msg.kind", {{"kind_key", "kind.x"}}), {{"A ", ""}, {"Lab", ""}, {" room", ""}}},
      {"missing parameter", entry("msg.missing", {{"other", 1}}), {{"Only {absent}", ""}}},
      {"missing key", entry("msg.nowhere", {{"block", "B"}}), {{"[msg.nowhere]", ""}}},
      {"plural by its base key", entry("msg.left", {{"count", 1}}), {{"1", "number"}, {" lesson left", ""}}},
      {"plural, other form", entry("msg.left", {{"count", 4}}), {{"4", "number"}, {" lessons left", ""}}},
  };
  for (const auto& c : cases) {
    const std::vector<LogSegment> pieces = segments(c.entry);
    EXPECT_EQ(pieces, c.pieces) << c.what;
    // Holds for every case: splitting must not change the wording, so the pieces joined equal the
    // plain message.
    EXPECT_EQ(joined(pieces), ui::widgets::entry_message(c.entry)) << c.what;
  }
}

// A field with a format of its own (digits grouped, a precision) gives its value so formatted, in
// the language's marks, still apart; a format that does not suit its value gives the plain line.
TEST_F(LogModelTest, AFieldWithAFormatGivesItsValueFormattedAndApart) {
  // The English format groups 758666 as 758,666, and one decimal rounds 76.56 to 76.6.
  const LogEntry steps = entry("msg.steps", {{"steps", 758666}, {"share", 76.56}, {"teacher", "Ana"}});
  const std::vector<LogSegment> english{{"Improved in ", ""}, {"758,666", "number"}, {" steps (", ""},
                                        {"76.6", "number"},   {" %) by ", ""},        {"Ana", "name"}};
  EXPECT_EQ(segments(steps), english);
  EXPECT_EQ(joined(segments(steps)), entry_message(steps));
  // The same entry is used again: it stores raw numbers, so the marks follow the language at the
  // time of the call.
  core::i18n::set_language("es");
  const std::vector<LogSegment> spanish{{"Mejorado en ", ""}, {"758 666", "number"}, {" pasos (", ""},
                                        {"76,6", "number"},   {" %) por ", ""},      {"Ana", "name"}};
  EXPECT_EQ(segments(steps), spanish);
  EXPECT_EQ(joined(segments(steps)), entry_message(steps));
  // msg.odd stands only in the English file.
  core::i18n::set_language("en");
  const LogEntry odd = entry("msg.odd", {{"count", "many"}});
  // "many" cannot be shown with the integer format d, so no parameter is set apart and the line is
  // one piece.
  EXPECT_EQ(segments(odd), (std::vector<LogSegment>{{entry_message(odd), ""}}));
}

TEST_F(LogModelTest, KeyParametersAreTranslatedUnderTheShortName) {
  // day_key becomes day with the value "Monday"; the day given after it then replaces that value
  // in place, so two parameters remain, not three.
  const Params p = prepared_params(entry("msg.moved", {{"block", "B"}, {"day_key", "day.mon"}, {"day", "later"}}));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p.entries()[0].first, "block");
  EXPECT_EQ(p.entries()[1], (Params::Entry{"day", "later"}));
  // With the order turned round the translated value comes last and wins.
  EXPECT_EQ(prepared_params(entry("m", {{"day", "x"}, {"day_key", "day.mon"}})).find("day")->as_text(), "Monday");
}

TEST_F(LogModelTest, LevelsCapAndFilter) {
  LogModel log;
  EXPECT_EQ(log.log("msg.plain", "WARN").append, true);
  // Level names match by exact case: "warn" is unknown, like "DEBUG", and both are stored as INFO.
  log.log("msg.plain", "warn");
  log.log("msg.plain", "DEBUG");
  EXPECT_EQ(log.entries()[0].level, "WARN");
  EXPECT_EQ(log.entries()[1].level, "INFO");
  EXPECT_EQ(log.entries()[2].level, "INFO");

  log.set_filter("WARN");
  // The filter only governs what is displayed. The entry is hidden, so there is no line to append,
  // yet it is kept and its target recorded.
  const LogModel::Logged hidden = log.log("msg.plain", "OK", {}, std::nullopt, std::string("T1"));
  EXPECT_FALSE(hidden.append);
  EXPECT_EQ(log.entry_count(), 4u);
  // The three earlier entries had no target and add nothing here.
  ASSERT_EQ(log.targets().size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(log.targets()[0]), "T1");

  log.clear();
  log.set_filter(std::string(ALL_LEVELS));
  // Fills the model exactly to the cap. Entry 0 is the only ERROR, so the next oldest, entry 1, is
  // an INFO.
  for (int i = 0; i < 5000; ++i) log.log("msg.plain", i == 0 ? "ERROR" : "INFO", {{"n", i}});
  EXPECT_EQ(log.entry_count(), MAX_ENTRIES);
  // The entry past the cap pushes out entry 0. All levels are shown, so its line is on display:
  // the caller must remove the first line and append the new one.
  const LogModel::Logged over = log.log("msg.plain", "OK", {{"n", 5000}});
  EXPECT_EQ(log.entry_count(), MAX_ENTRIES);
  EXPECT_TRUE(over.drop_first);
  EXPECT_TRUE(over.append);
  EXPECT_EQ(log.entries().front().params.find("n")->as_int(), 1);
  EXPECT_EQ(log.entries().back().params.find("n")->as_int(), 5000);
  // Under a filter that hides the oldest entry (INFO), its line is not there to remove.
  log.set_filter("OK");
  // Entry 1 is dropped from the model, but the OK filter was hiding it; removing a displayed line
  // here would take away the wrong one.
  const LogModel::Logged quiet = log.log("msg.plain", "OK");
  EXPECT_FALSE(quiet.drop_first);
  EXPECT_TRUE(quiet.append);
  EXPECT_EQ(log.entry_count(), MAX_ENTRIES);

  const auto options = log.filter_options();
  // The "all" choice comes first, then the six levels in order, which puts WARN at index 4.
  ASSERT_EQ(options.size(), 7u);
  EXPECT_EQ(options[0], (std::pair<std::string, std::string>{"ALL", "All"}));
  EXPECT_EQ(options[4], (std::pair<std::string, std::string>{"WARN", "Warning"}));
}

TEST_F(LogModelTest, LinesAndTheWholeText) {
  LogModel log;
  EXPECT_EQ(log.as_text(), "");
  log.log("msg.plain", "WARN", {}, DateTime{2026, 1, 5, 8, 5, 9});
  // Dated before the first entry: the text keeps the order of logging and does not sort by time.
  log.log("msg.moved", "OK", {{"block", "B"}, {"day_key", "day.mon"}, {"period", "P2"}}, DateTime{2025, 12, 31, 23, 0, 0});
  log.set_filter("ERROR");  // hidden entries are still in the text
  // Hours, minutes and seconds are padded to two digits, and the date is left out.
  EXPECT_EQ(format_line(log.entries()[0]), "[08:05:09] Warning: Nothing to place\n");
  EXPECT_EQ(log.as_text(), "[08:05:09] Warning: Nothing to place\n[23:00:00] Ok: B moved to Monday, P2\n");

  core::i18n::set_language("es");  // rendered anew in the new language
  EXPECT_EQ(format_line(log.entries()[0]), "[08:05:09] Aviso: Nada que colocar\n");

  // An entry logged without a time takes the local clock's; only the year is compared, as the
  // seconds may move on between the two readings.
  const DateTime now = local_now();
  log.log("msg.plain");
  EXPECT_EQ(log.entries().back().timestamp.year, now.year);
}

}  // namespace log_logic_test
