// pelantro-dev help page: a help page's blocks over catalogues written by the test, and every page of
// the shipped catalogues.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace dev_help_test {

using OrderedJson = nlohmann::ordered_json;

// Gives each test two small catalogues of its own, so expected texts do not depend on the wording
// of the shipped ones. Where the Spanish one has no text, the English one has to fill in.
class DevHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Spanish catalogue names one step and nothing of the three lists; English has the rest.
    test_support::write_file(dir.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "help": {
    "start": {"title": "Start", "subtitle": "Six steps",
              "step": {"1": {"title": "S1", "text": "T1"}, "2": {"title": "S2", "text": "T2"},
                       "3": {"title": "S3", "text": "T3"}, "4": {"title": "S4", "text": "T4"},
                       "5": {"title": "S5", "text": "T5"}, "6": {"title": "S6", "text": "T6"}},
              "then_title": "Then", "ways_title": "Ways", "before_title": "Before"},
    "guide": {"do_title": "Do", "tips_title": "Tips",
              "teachers": {"title": "Teachers", "intro": "Intro", "do": {"1": "Mark"}},
              "grades": {"title": "Grades", "intro": "Intro", "do": {"1": "Add"}, "tip": {"1": "Tip one", "2": "Tip two"}}},
    "trouble": {"title": "Trouble", "hint": "Click",
                "item": {"1": {"q": "Why {app}?", "a": "Write to {email}."}}}
  }
})");
    test_support::write_file(dir.path() / "es.json", R"({
  "_meta": {"language_name": "Español"},
  "help": {"start": {"title": "Inicio", "step": {"1": {"title": "P1"}}}}
})");
  }
  // The output is parsed even after a failed run; if it is not JSON, the parse throws and
  // GoogleTest reports that as a failure of the test.
  OrderedJson page(const std::string& topic, const std::string& language) {
    const auto r = test_support::run_dev({"help", "page", topic, "--lang", language, "--i18n", dir.path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return OrderedJson::parse(r.out);
  }
  test_support::TempDir dir;
};

// Reduces a page to the kinds of its blocks in order, so that one comparison checks the structure
// before single blocks are read by index.
std::vector<std::string> kinds(const OrderedJson& page) {
  std::vector<std::string> out;
  for (const auto& block : page["blocks"]) out.push_back(block["kind"]);
  return out;
}

// Asks for the Spanish page, whose catalogue has just the page title and the title of step 1, so
// most texts here prove the fallback to English.
TEST_F(DevHelp, StartPageHasSixAccentedStepsAndItsHeadingsWhateverTheLists) {
  const OrderedJson start = page("start", "es");
  EXPECT_EQ(kinds(start), (std::vector<std::string>{"title", "steps", "heading", "numbered", "heading", "ways",
                                                    "heading", "bullets"}));
  const OrderedJson& blocks = start["blocks"];
  EXPECT_EQ(blocks[0]["text"], "Inicio");
  // The title comes from the Spanish catalogue and the subtitle from the English one, so the
  // fallback works text by text, not page by page.
  EXPECT_EQ(blocks[0]["subtitle"], "Six steps");
  EXPECT_EQ(blocks[0]["icon"], "play");
  // One accent for each step, in card order: the position decides the colour, not the text.
  const char* accents[] = {"primary", "teal", "accent", "caution", "rose", "brand_sun"};
  // An ASSERT, since the loop reads six cards by index.
  ASSERT_EQ(blocks[1]["cards"].size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const OrderedJson& card = blocks[1]["cards"][i];
    EXPECT_EQ(card["number"], i + 1);
    EXPECT_EQ(card["accent"], accents[i]) << i;
    EXPECT_EQ(card["text"], "T" + std::to_string(i + 1));
  }
  // Step 1 has a Spanish title but an English text, "P1" with "T1"; step 2 has neither in Spanish
  // and shows "S2".
  EXPECT_EQ(blocks[1]["cards"][0]["title"], "P1");
  EXPECT_EQ(blocks[1]["cards"][1]["title"], "S2");
  EXPECT_EQ(blocks[2]["text"], "Then");
  // Neither catalogue has entries for the three lists. Their blocks are still there, empty, each
  // after its heading.
  EXPECT_TRUE(blocks[3]["texts"].empty());
  EXPECT_EQ(blocks[4]["text"], "Ways");
  EXPECT_TRUE(blocks[5]["cards"].empty());
  EXPECT_EQ(blocks[6]["text"], "Before");
  EXPECT_TRUE(blocks[7]["texts"].empty());
}

TEST_F(DevHelp, GuidePagesShowTheTipsHeadingOnlyWithTips) {
  // This topic has no tips in the catalogue, so the page ends after the list of things to do. The
  // next one has two and gets a second heading and list.
  const OrderedJson teachers = page("guides/teachers", "en");
  EXPECT_EQ(kinds(teachers), (std::vector<std::string>{"title", "heading", "bullets"}));
  EXPECT_EQ(teachers["blocks"][0]["icon"], "users");
  EXPECT_EQ(teachers["blocks"][1]["text"], "Do");
  EXPECT_EQ(teachers["blocks"][2]["texts"], OrderedJson::array({"Mark"}));

  const OrderedJson grades = page("guides/grades", "en");
  EXPECT_EQ(kinds(grades), (std::vector<std::string>{"title", "heading", "bullets", "heading", "bullets"}));
  EXPECT_EQ(grades["blocks"][3]["text"], "Tips");
  EXPECT_EQ(grades["blocks"][4]["texts"], OrderedJson::array({"Tip one", "Tip two"}));
}

TEST_F(DevHelp, TroubleRowsCarryTheLegalParametersAndUnknownTopicsAreRefused) {
  const OrderedJson trouble = page("trouble", "en");
  ASSERT_EQ(kinds(trouble), (std::vector<std::string>{"title", "faq"}));
  const OrderedJson& row = trouble["blocks"][1];
  EXPECT_EQ(row["key"], "help.trouble.item.1");
  // The {app} placeholder of the question is filled in with the program's name.
  EXPECT_EQ(row["question"], "Why Pelantro?");
  // Checks that no placeholder is left instead of naming the address, so the test holds when the
  // address changes.
  EXPECT_EQ(row["answer"].get<std::string>().find('{'), std::string::npos) << row["answer"];

  // An unknown topic ends with status 2, and the error text repeats the topic that was asked for.
  const auto r = test_support::run_dev({"help", "page", "nowhere", "--i18n", dir.path().string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("nowhere"), std::string::npos);
}

TEST(DevHelpFold, PrintsTheSearchFormOfAText) {
  const auto r = test_support::run_dev({"help", "fold", "ÉCOLE Straße Ñandú İstanbul ﬁle Œuvre ＡＢＣ"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ecole strasse nandu istanbul file œuvre ａｂｃ\n");
  // Two combining marks with no letter under them fold to nothing, so only the line break is
  // printed.
  const auto marks = test_support::run_dev({"help", "fold", "\u0301\u0308"});
  ASSERT_EQ(marks.status, 0) << marks.err;
  EXPECT_EQ(marks.out, "\n");
}

TEST_F(DevHelp, SearchAndIndexFollowTheLanguage) {
  const auto search = [&](const std::string& query, const std::string& language) {
    const auto r = test_support::run_dev({"help", "search", query, "--lang", language, "--i18n", dir.path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return OrderedJson::parse(r.out);
  };
  // The query has spaces around it and a small "s", yet finds the title "S2": it is trimmed and
  // compared without regard to case.
  const OrderedJson s2 = search("  s2 ", "en");
  EXPECT_EQ(s2["count"], 1);
  ASSERT_EQ(s2["hits"].size(), 1u);
  EXPECT_EQ(s2["hits"][0]["topic"], "start");
  EXPECT_EQ(s2["hits"][0]["heading"], "S2");
  EXPECT_EQ(s2["hits"][0]["text"], "T2");
  // "P1" stands only in the Spanish catalogue, so the same query finds nothing in English and the
  // step's title in Spanish.
  EXPECT_EQ(search("p1", "en")["count"], 0);
  EXPECT_EQ(search("p1", "es")["hits"][0]["heading"], "P1");

  const auto r = test_support::run_dev({"help", "index", "--lang", "en", "--i18n", dir.path().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const OrderedJson index = OrderedJson::parse(r.out);
  // The six steps of the start page come first in the index, in step order. The size is asserted
  // because entries 0 and 5 are read next.
  ASSERT_GE(index["index"].size(), 6u);
  EXPECT_EQ(index["index"][0]["heading"], "S1");
  EXPECT_EQ(index["index"][5]["heading"], "S6");
  EXPECT_TRUE(index["keywords"].empty()) << "no page has keywords in these catalogues";
}

// The shipped catalogues through the tool: a guide page in each language names no missing key, and
// the search finds the timetable in each language's word.
TEST(DevHelpShipped, PagesAndSearchInBothLanguages) {
  for (const char* language : {"en", "es"}) {
    // No --i18n here, so the tool uses its own catalogues.
    const auto r = test_support::run_dev({"help", "page", "guides/matrix", "--lang", language});
    ASSERT_EQ(r.status, 0) << r.err;
    // A key without a text would show up in the page as its name in brackets, or as a warning in
    // the error output; both are looked for.
    EXPECT_EQ(r.out.find("[help."), std::string::npos) << language << ": " << r.out;
    EXPECT_EQ(r.err.find("Missing"), std::string::npos) << language << ": " << r.err;
    // The language is a plain C string, so one side has to be a std::string: comparing two
    // pointers would not compare the letters.
    EXPECT_EQ(OrderedJson::parse(r.out)["blocks"][0]["text"], language == std::string("en") ? "Timetable" : "Horario");
  }
  // Each pair holds two C string pointers whatever the length of its words, so both have the same
  // type and can stand in one list.
  for (const auto& [query, language] : {std::pair{"horario", "es"}, std::pair{"timetable", "en"}}) {
    const auto r = test_support::run_dev({"help", "search", query, "--lang", language});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(OrderedJson::parse(r.out)["count"].get<int>(), 0) << query;
  }
}

}  // namespace dev_help_test
