// The school form without a display, over workbooks the tests write: the form's constants, what
// each field shows and offers for stored values, the gate that blocks editing with what it leaves
// usable, and the developer tool's report of the same form.
#include "ui/views/school/school_logic.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace school_logic_test {

namespace form = ui::views::school;
namespace pj = core::project;
using core::i18n::t;
using workbook_fixture::Book;
using workbook_fixture::S;

// GoogleTest builds a new instance for each test, so workbooks never meet in one folder. English
// is set again each time because the expected texts come from t(), which follows the language of
// the process.
struct SchoolFormModel : ::testing::Test {
  void SetUp() override { core::i18n::set_language("en"); }

  // The fixture's small school with `tweak` applied to its workbook, opened.
  std::filesystem::path write(const std::string& name, std::function<void(Book&)> tweak) {
    // Passing {} as the tweak gives an empty function and so the fixture's school as it stands.
    return project_fixture::write_school(dir.path() / name, {.tweak = std::move(tweak)});
  }
  // The result points into `shown`, which must outlive it. A temporary passed straight in lasts
  // just to the end of the full expression.
  const form::FieldDisplay& field(const form::FormDisplay& shown, std::string_view key) {
    for (const auto& f : shown.fields)
      if (f.key == key) return f;
    // An unknown key throws, so a misspelt one fails the test instead of comparing some other
    // field.
    throw std::out_of_range(std::string(key));
  }

  test_support::TempDir dir;
};

TEST_F(SchoolFormModel, TheFormHasItsTwentyEightFieldsInBuildOrder) {
  const auto& keys = form::field_keys();
  // ASSERT, not EXPECT: the indexing below would read past the end of a shorter list.
  ASSERT_EQ(keys.size(), 28u);
  EXPECT_EQ(keys.front(), "institution_type");
  EXPECT_EQ(keys[3], "principal");  // the left column's authorities come before the official data
  EXPECT_EQ(keys[7], "country");
  EXPECT_EQ(keys[18], "school_year");
  EXPECT_EQ(keys[19], "valid_from");
  EXPECT_EQ(keys.back(), "level_short_upper_secondary");
  struct Case {
    const char* key;
    form::FieldKind kind;
  };
  // Each kind has at least one sample here; the two closed lists, country and sector, are CHOICE,
  // while shift and institution_type also take typed text.
  const Case kinds[] = {{"country", form::FieldKind::CHOICE},        {"sector", form::FieldKind::CHOICE},
                        {"valid_from", form::FieldKind::DATE},       {"shift", form::FieldKind::COMBOBOX},
                        {"institution_type", form::FieldKind::COMBOBOX}, {"school_name", form::FieldKind::ENTRY},
                        {"level_short_primary", form::FieldKind::ENTRY}};
  for (const auto& c : kinds) EXPECT_EQ(form::field_kind(c.key), c.kind) << c.key;
  // Just the leading level_name_ or level_short_ is turned into a catalogue prefix; later
  // underscores stay, as in lower_secondary.
  EXPECT_EQ(form::level_key("level_name_lower_secondary"), "level.lower_secondary");
  EXPECT_EQ(form::level_key("level_short_primary"), "level_short.primary");
  EXPECT_EQ(form::uniform_group("official", 4), "official4");
}

TEST_F(SchoolFormModel, FieldsShowTheStoredValuesByTheirRules) {
  const auto path = write("shown.xlsx", [](Book& b) {
    // The values are chosen to be awkward: a country and a sector that no option has, a kind with
    // blanks and capitals, a shift in free words, an empty level name, and days out of week order.
    b.setting("country", S("XX"))
        .setting("sector", S("foo"))
        .setting("institution_type", S(" COLEGIO "))
        .setting("shift", S("Jornada única"))
        .setting("level_name_primary", S(""))
        .setting("level_short_primary", S("Pri"))
        .setting("school_days", S("fri, mon"));
  });
  pj::Project project;
  project.open(path);
  const form::FormDisplay shown = form::present(project);
  EXPECT_EQ(shown.blocked, "");

  const auto& country = field(shown, "country");
  // The unknown code XX is shown as gt, the same value a form without a workbook shows.
  EXPECT_EQ(country.value, "gt");
  ASSERT_EQ(country.options.size(), 18u);
  // Country has no blank option, unlike sector, so the list cannot be used to unset it.
  for (const auto& o : country.options) EXPECT_FALSE(o.value.empty());
  EXPECT_EQ(country.options.back().label, t("country.name.custom"));
  EXPECT_EQ(country.state, "readonly");

  const auto& sector = field(shown, "sector");
  // One blank entry and four sectors. The unknown word foo selects the blank, whereas an unknown
  // country selects a default.
  ASSERT_EQ(sector.options.size(), 5u);
  EXPECT_EQ(sector.options[0].value, "");
  EXPECT_EQ(sector.options[0].label, t("format.empty"));
  EXPECT_EQ(sector.options[1].label, t("school.sector.public"));
  EXPECT_EQ(sector.value, "");

  const auto& institution = field(shown, "institution_type");
  // The stored kind is matched without its outer blanks and without regard to capitals, then shown
  // by its choice text.
  EXPECT_EQ(institution.text, t("institution.colegio.choice"));
  ASSERT_EQ(institution.values.size(), 8u);
  EXPECT_EQ(institution.values.back(), t("institution.other.choice"));
  // A state of normal lets the user type a kind that is not in the list; the readonly country list
  // above does not.
  EXPECT_EQ(institution.state, "normal");

  // The shift shows its stored text as it is, and suggests no shift (the dash) and the five shifts.
  const auto& shift = field(shown, "shift");
  EXPECT_EQ(shift.text, "Jornada única");
  ASSERT_EQ(shift.values.size(), 6u);
  EXPECT_EQ(shift.values[0], t("format.empty"));
  EXPECT_EQ(shift.values[1], t("school.shift.morning"));

  // An empty stored name shows the catalogue's word, so the field is not blank although the cell
  // is. A stored name, like Pri below, is shown as it is.
  EXPECT_EQ(field(shown, "level_name_primary").text, core::i18n::catalog_text("level.primary"));
  EXPECT_EQ(field(shown, "level_short_primary").text, "Pri");
  EXPECT_EQ(field(shown, "school_name").text, "Escuela Uno");
  EXPECT_EQ(field(shown, "valid_from").text, "");
  // Days come out in week order: the stored "fri, mon" reads Monday, then Friday.
  EXPECT_EQ(shown.days_text, t("day_header.mon") + t("assign.separator") + t("day_header.fri"));
  EXPECT_EQ(shown.days_link, true);
  EXPECT_EQ(shown.letterhead, true);  // the school has a class
}

TEST_F(SchoolFormModel, AnInstitutionOfItsOwnShowsStripped) {
  const auto path = write("own.xlsx", [](Book& b) { b.setting("institution_type", S("  Escuela Normal  ")); });
  pj::Project project;
  project.open(path);
  // The FormDisplay is a temporary here; it lives until the comparison is done, so the reference
  // that field returns is still valid.
  EXPECT_EQ(field(form::present(project), "institution_type").text, "Escuela Normal");
  // Without a stored kind the field shows the school choice.
  pj::Project none;
  // present also works on a project that never opened a workbook, which is why the form can be
  // drawn before a file is chosen.
  EXPECT_EQ(field(form::present(none), "institution_type").text, t("institution.school.choice"));
}

TEST_F(SchoolFormModel, TheGateBlocksInOrderAndLeavesTheLinksAsTheyMayBeUsed) {
  // No workbook: the empty form, every input disabled, the links disabled too.
  pj::Project closed;
  const auto none = form::present(closed);
  EXPECT_EQ(none.blocked, t("app.needs_file"));
  // The fields keep their defaults when nothing is open; disabling them is what marks the form as
  // unusable, not clearing them.
  EXPECT_EQ(field(none, "country").value, "gt");
  EXPECT_EQ(field(none, "country").state, "disabled");
  EXPECT_EQ(field(none, "sector").value, "");
  // No shift shows as no sector does, and the dash stores nothing.
  EXPECT_EQ(field(none, "shift").text, t("format.empty"));
  EXPECT_EQ(form::parsed("shift", t("format.empty"), std::nullopt, "en"), core::FieldValue{});
  EXPECT_EQ(field(none, "school_name").text, "");
  EXPECT_EQ(field(none, "school_name").state, "disabled");
  EXPECT_EQ(field(none, "level_name_preprimary").text, core::i18n::catalog_text("level.preprimary"));
  EXPECT_EQ(none.days_text, "");
  EXPECT_FALSE(none.days_link);
  EXPECT_FALSE(none.letterhead);

  // A configuration sheet whose value column is not recognised: shown, not editable.
  const auto path = write("no_value.xlsx", [](Book& b) { b.sheet("config").set_value(1, 2, S("Zzz")); });
  pj::Project odd;
  odd.open(path);
  const auto sheetless = form::present(odd);
  EXPECT_EQ(sheetless.blocked, t("catalog.blocked_no_sheet"));
  // The block here concerns the fields alone: the workbook is open, so the two links below keep
  // working.
  EXPECT_EQ(field(sheetless, "school_name").state, "disabled");
  EXPECT_TRUE(sheetless.days_link);
  EXPECT_TRUE(sheetless.letterhead);

  // A solver run blocks the form while the links stay usable; a blocked sheet comes first.
  pj::Project running;
  running.open(write("solving.xlsx", {}));
  // Sets the solving state without running a solver, which is enough for the gate.
  running.begin_solve();
  const auto solving = form::present(running);
  EXPECT_EQ(solving.blocked, t("export_view.blocked_solving"));
  EXPECT_EQ(field(solving, "shift").state, "disabled");
  EXPECT_EQ(field(solving, "sector").state, "disabled");
  // Blocking changes the state of a field and not its content: the stored name is still read and
  // shown.
  EXPECT_EQ(field(solving, "school_name").text, "Escuela Uno");
  EXPECT_TRUE(solving.days_link);
  EXPECT_TRUE(solving.letterhead);
  // Now both reasons hold for this project at once, which is what makes the order of the checks
  // visible.
  odd.begin_solve();
  EXPECT_EQ(form::blocked_reason(odd), t("catalog.blocked_no_sheet"));
  running.end_solve();
  // The reason is worked out from the project's present state, so ending the run frees the form
  // without reopening the workbook.
  EXPECT_EQ(form::blocked_reason(running), "");
}

TEST_F(SchoolFormModel, TheDeveloperToolPrintsTheFormAsShown) {
  const auto path = write("tool.xlsx", [](Book& b) {
    b.setting("institution_type", S("colegio")).setting("school_days", S("fri, mon"));
  });
  for (const char* language : {"en", "es"}) {
    // The language is set twice, here for the expected texts and by --lang for the tool, and both
    // must agree or the labels would differ.
    core::i18n::set_language(language);
    pj::Project project;
    project.open(path);
    // The expectations are what present gives in this process, so the loop checks that the tool
    // reports the same model; the rules of that model are checked by the other tests.
    const auto shown = form::present(project);
    const auto r = test_support::run_dev({"school-form", path.string(), "--lang", language});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = nlohmann::json::parse(r.out);
    EXPECT_EQ(out["blocked"], shown.blocked);
    EXPECT_EQ(out["days_text"], shown.days_text);
    // The tool writes the link flags as widget states, so a true days_link appears as the word
    // normal.
    EXPECT_EQ(out["days_link"], "normal");
    EXPECT_EQ(out["letterhead"], "normal");
    // Must stop the test on a mismatch: `out` is const, and nlohmann's const operator[] does no
    // bounds check for the loop below.
    ASSERT_EQ(out["fields"].size(), shown.fields.size());
    for (std::size_t i = 0; i < shown.fields.size(); ++i) {
      const auto& f = out["fields"][i];
      EXPECT_EQ(f["key"], shown.fields[i].key);
      EXPECT_EQ(f["kind"], std::string(form::kind_name(shown.fields[i].kind)));
      EXPECT_EQ(f["text"], shown.fields[i].text) << shown.fields[i].key;
      EXPECT_EQ(f["value"], shown.fields[i].value) << shown.fields[i].key;
      EXPECT_EQ(f["state"], shown.fields[i].state) << shown.fields[i].key;
      EXPECT_EQ(f["options"].size(), shown.fields[i].options.size()) << shown.fields[i].key;
    }
    // A fixed expectation beside the model comparison: the first field is the institution, and its
    // stored colegio must show the choice text of the language in turn.
    EXPECT_EQ(out["fields"][0]["text"], t("institution.colegio.choice"));
  }
  // The loop ended in Spanish, so English is set again before the last run.
  core::i18n::set_language("en");
  // A workbook that cannot be opened must show in the exit status, which scripts can test without
  // reading the output.
  const auto r = test_support::run_dev({"school-form", (dir.path() / "missing.xlsx").string()});
  EXPECT_NE(r.status, 0);
}

}  // namespace school_logic_test

namespace school_logic_test {

TEST_F(SchoolFormModel, ChecksAndStoredValuesFollowTheFieldKind) {
  // Blanks alone count as empty, so a required name of two spaces is refused; the motto is
  // optional and may be empty.
  EXPECT_EQ(form::check("school_name", "  "), t("catalog.rule.required"));
  EXPECT_EQ(form::check("motto", ""), "");
  // April has 30 days, so the 31st breaks the date rule, while the 30th in ISO form passes.
  EXPECT_EQ(form::check("valid_from", "31/04/2025"), t("school.rule.date"));
  EXPECT_EQ(form::check("valid_from", "2025-04-30"), "");

  // `text` is what an entry holds and `choice` what a closed list has picked; the sector cases
  // leave the text empty because their value comes from the pick. `stored` is the cell value
  // expected.
  struct Case {
    const char* key;
    std::string text;
    std::optional<std::string> choice;
    core::FieldValue stored;
  };
  // Text is trimmed, and what is then empty becomes no value, not an empty string. A level name
  // equal to the catalogue's is also stored as no value; since an empty cell shows the catalogue's
  // word, the field looks the same afterwards.
  const Case cases[] = {
      {"motto", "  Learn  ", std::nullopt, std::string("Learn")},
      {"motto", "   ", std::nullopt, core::FieldValue{}},
      {"sector", "", std::string("private"), std::string("private")},
      {"sector", "", std::string(""), core::FieldValue{}},
      {"valid_from", "2024-02-29", std::nullopt, core::Date{2024, 2, 29}},
      // A Spanish kind word typed in an English workbook is stored as the English word.
      {"institution_type", " colegio ", std::nullopt, core::i18n::translate("en", "institution.colegio.stored")},
      {"institution_type", "Escuela Normal", std::nullopt, std::string("Escuela Normal")},
      {"level_name_primary", core::i18n::catalog_text("level.primary"), std::nullopt, core::FieldValue{}},
      {"level_name_primary", "Elementary", std::nullopt, std::string("Elementary")},
  };
  for (const auto& c : cases) EXPECT_EQ(form::parsed(c.key, c.text, c.choice, "en"), c.stored) << c.key << " " << c.text;
  // No value, an empty string and an empty list count as equal, so clearing what is already empty
  // is no change. A date and its ISO text do differ, because the types differ: a date kept as text
  // can thus be rewritten as a real date.
  EXPECT_FALSE(form::changes(std::string(), core::FieldValue{}));
  EXPECT_FALSE(form::changes(core::FieldValue{}, std::vector<std::string>{}));
  EXPECT_TRUE(form::changes(core::Date{2024, 2, 29}, std::string("2024-02-29")));
}

TEST_F(SchoolFormModel, UntouchedFieldsWriteNothingWhateverTheyParseTo) {
  const auto path = write("untouched.xlsx", [](Book& b) {
    b.setting("level_name_primary", S("Primary")).setting("institution_type", S("colegio"));
  });
  pj::Project project;
  project.open(path);
  // Points into the project, so `project` must stay open and unedited while the plans below are
  // made.
  const auto* data = project.data();
  // This is the workbook's language, not that of the interface; it decides the word in which a
  // kind is stored.
  const std::string language = project.result()->source.language;
  // What reload shows: the catalogue's level name for the stored one equal to it, the kind's
  // choice text for a word stored in another case, an emptied "other" pick.
  struct Case {
    const char* key;
    std::string text;
  };
  const Case untouched[] = {{"level_name_primary", core::i18n::catalog_text("level.primary")},
                            {"institution_type", t("institution.colegio.choice")},
                            {"institution_type", ""},
                            {"school_name", "Escuela Uno"}};
  for (const auto& c : untouched) {
    // The typed text and the text shown before are the same, which is what marks a field as
    // untouched. Without that test, leaving the level name alone would plan a write: the stored
    // Primary parses to no value, and that differs from the cell.
    const auto plan = form::plan_commit(c.key, c.text, c.text, std::nullopt, data, language);
    EXPECT_FALSE(plan.write) << c.key << " " << c.text;
    EXPECT_EQ(plan.problem, "") << c.key;
  }
  // The same texts typed by the user follow the ordinary rule.
  EXPECT_TRUE(form::plan_commit("level_name_primary", core::i18n::catalog_text("level.primary"), "Primaria", std::nullopt,
                                data, language).write);
  // The text differs from what was shown but equals the stored name, so a second comparison, with
  // the cell, still stops the write.
  EXPECT_FALSE(form::plan_commit("school_name", "Escuela Uno", "other", std::nullopt, data, language).write);
  // The outer blanks are dropped before the comparison and the write, so the planned value is the
  // bare name.
  const auto renamed = form::plan_commit("school_name", " Escuela Dos ", "Escuela Uno", std::nullopt, data, language);
  EXPECT_TRUE(renamed.write);
  EXPECT_EQ(renamed.value, core::FieldValue{std::string("Escuela Dos")});
  // Emptying a required field gives the hint and no write. Unlike the overlong text below, it does
  // not ask for the stored value to be put back, so the field stays as the user left it.
  const auto empty = form::plan_commit("school_name", "", "Escuela Uno", std::nullopt, data, language);
  EXPECT_FALSE(empty.write);
  EXPECT_EQ(empty.problem, t("catalog.rule.required"));
  // A text no cell holds writes nothing, says why and shows the stored value again; pasted tabs
  // and line breaks are stored as blanks.
  const auto huge = form::plan_commit("school_name", std::string(40'000, 'x'), "Escuela Uno", std::nullopt, data, language);
  EXPECT_FALSE(huge.write);
  EXPECT_TRUE(huge.restore);
  EXPECT_EQ(huge.problem, t("catalog.rule.cell_limit", {{"maximum", 32767}, {"count", 40000}}));
  // The limit must appear with its thousands separator, not as bare digits.
  EXPECT_NE(huge.problem.find("32,767"), std::string::npos) << huge.problem;
  EXPECT_FALSE(empty.restore);
  // Each tab or line break turns into one blank, and the words around it are kept.
  const auto pasted = form::plan_commit("motto", "Tab\there\nNew line\nend", "", std::nullopt, data, language);
  EXPECT_TRUE(pasted.write);
  EXPECT_EQ(pasted.value, core::FieldValue{std::string("Tab here New line end")});
  // The limit is inclusive: 32,767 characters still fit in a cell, so check finds no problem.
  EXPECT_EQ(form::check("school_name", std::string(32'767, 'x')), "");
  // Choices compare the value picked with the stored one.
  EXPECT_TRUE(form::plan_commit("sector", "", std::nullopt, std::string("public"), data, language).write);
  // The fixture stores no sector, and an empty pick equals no value, so nothing is written.
  EXPECT_FALSE(form::plan_commit("sector", "", std::nullopt, std::string(""), data, language).write);
}

TEST_F(SchoolFormModel, TheYearPartOffersYearsAroundTodayAndTheSchoolYear) {
  struct Case {
    const char* school_year;
    std::optional<int> stored;
    std::vector<int> years;
  };
  // Two ranges meet: today's year less one to plus two, and the same around the start of the
  // school year, with the gap filled. For 2020 that is 2019 to 2022 and 2024 to 2027, hence 2019
  // to 2027. A stored year is added by itself: 2019 beside 2025 leaves out 2020 to 2023.
  const std::vector<Case> cases{
      {"", std::nullopt, {2024, 2025, 2026, 2027}},
      {"2026-2027", std::nullopt, {2024, 2025, 2026, 2027, 2028}},
      {"2020", std::nullopt, {2019, 2020, 2021, 2022, 2023, 2024, 2025, 2026, 2027}},
      {"2025", 2019, {2019, 2024, 2025, 2026, 2027}},
      {"Twenty twenty-five", std::nullopt, {2024, 2025, 2026, 2027}},
      // A start year far from today counts as none; no year outside 1..9999 is offered.
      {"0000", std::nullopt, {2024, 2025, 2026, 2027}},
      {"9999", std::nullopt, {2024, 2025, 2026, 2027}},
      {"", 10500, {2024, 2025, 2026, 2027}},
  };
  for (const auto& c : cases) EXPECT_EQ(form::years(2025, c.school_year, c.stored), c.years) << c.school_year;
  // The range would be 9998 to 10001; the last two years are cut off because they lie above 9999.
  EXPECT_EQ(form::years(9999, "", std::nullopt), (std::vector<int>{9998, 9999}));
}

TEST_F(SchoolFormModel, DatePicksGiveADateOrTheirHint) {
  using K = form::DateChoice;
  const auto none = std::nullopt;
  // Three blank picks mean no date, which differs from a date begun and left unfinished: that one
  // gives a hint.
  EXPECT_EQ(form::choose_date(none, none, none).kind, K::EMPTY);
  const auto incomplete = form::choose_date(5, none, none);
  EXPECT_EQ(incomplete.kind, K::INCOMPLETE);
  EXPECT_EQ(incomplete.hint, t("school.rule.date_incomplete"));
  const auto april = form::choose_date(31, 4, 2025);
  EXPECT_EQ(april.kind, K::IMPOSSIBLE);
  EXPECT_EQ(april.hint, t("school.rule.date_impossible", {{"day", std::int64_t{31}}, {"month", t("month.4")}}));
  // Makes sure the month's name is really put into the hint, beyond matching the same template.
  EXPECT_NE(april.hint.find(t("month.4")), std::string::npos);
  // 2025 is no leap year, so 29 February is impossible there; the same day in 2024 is accepted and
  // gives its ISO text.
  EXPECT_EQ(form::choose_date(29, 2, 2025).kind, K::IMPOSSIBLE);
  const auto leap = form::choose_date(29, 2, 2024);
  EXPECT_EQ(leap.kind, K::DATE);
  EXPECT_EQ(leap.iso, "2024-02-29");
  // Day and month are fine here; the year is refused because the largest allowed is 9999.
  EXPECT_EQ(form::choose_date(1, 1, 10000).kind, K::IMPOSSIBLE);
  // One entry more than the 31 days. Months have an extra entry in front too, so index 4 is April
  // and the index equals the month number.
  EXPECT_EQ(form::day_options().size(), 32u);
  EXPECT_EQ(form::month_options()[4].label, t("month.4"));
  EXPECT_EQ(form::year_options({2024, 2025}).back().value, "2025");
}

TEST_F(SchoolFormModel, TheAddressBlockFollowsTheCountry) {
  struct Case {
    const char* country;
    std::array<const char*, 3> labels;
    std::vector<std::string> captions;
    std::string code;
    bool link;
  };
  const auto div = [](const char* level) { return t(std::string("country.division.") + level); };
  // An empty country behaves as gt. For custom, captions run up to the first unnamed level, which
  // appears under its default caption: A, blank, C gives A and the default for level 2. With level
  // 1 unnamed the list stops there, so a name for level 3 is not reached.
  const std::vector<Case> cases{
      {"gt", {"", "", ""}, {div("department"), div("municipality")}, t("country.code.mineduc"), false},
      {"", {"", "", ""}, {div("department"), div("municipality")}, t("country.code.mineduc"), false},
      {"us", {"", "", ""}, {div("state"), div("county"), div("city")}, t("country.code.nces"), false},
      {"custom", {"", "", ""}, {t("country.custom_level_1")}, t("country.code.official"), true},
      {"custom", {"A", "", "C"}, {"A", t("country.custom_level_2")}, t("country.code.official"), true},
      {"custom", {"", "", "C"}, {t("country.custom_level_1")}, t("country.code.official"), true},
  };
  for (const auto& c : cases) {
    core::SchoolConfig config;
    // Just the country and the three labels are set; they are enough to decide the layout.
    config.country = c.country;
    config.division_1_label = c.labels[0];
    config.division_2_label = c.labels[1];
    config.division_3_label = c.labels[2];
    const auto layout = form::address_layout(&config, "en");
    EXPECT_EQ(layout.captions, c.captions) << c.country;
    EXPECT_EQ(layout.code_caption, c.code) << c.country;
    EXPECT_EQ(layout.show_link, c.link) << c.country;
  }
  // A null configuration is allowed and gives an empty block; the code caption is then absent, not
  // an empty text.
  const auto none = form::address_layout(nullptr, "en");
  EXPECT_TRUE(none.captions.empty());
  EXPECT_FALSE(none.code_caption);
  EXPECT_FALSE(none.show_link);
}

TEST_F(SchoolFormModel, LabelEditsGoOnConsecutiveNewRowsForKeysWithoutOne) {
  const auto path = write("labels.xlsx", [](Book& b) { b.setting("country", S("custom")); });
  pj::Project project;
  project.open(path);
  const auto& result = *project.result();
  // Precondition of the test: with a row already there the edit would reuse it, and the row
  // numbers checked at the end would mean nothing.
  ASSERT_FALSE(result.source.config.rows.contains("division_1_label"));
  // Pairs are cut to the shorter list; an unchanged text gives no edit.
  EXPECT_TRUE(form::label_edits(result, {"", "", "", ""}, project.aliases()).empty());
  EXPECT_TRUE(form::label_edits(result, {}, project.aliases()).empty());
  // The four texts stand for the three divisions and the code, in that order. The blank second one
  // equals what is stored and yields no edit.
  const auto edits = form::label_edits(result, {"A", "", "C", "Code"}, project.aliases());
  ASSERT_FALSE(edits.empty());
  ASSERT_TRUE(project.apply_data_edit(edits));
  // The three labels go in as one batch, not one for each cell.
  EXPECT_EQ(project.batches().size(), 1u);
  const auto& config = project.data()->config;
  EXPECT_EQ(config.division_1_label, "A");
  EXPECT_EQ(config.division_2_label, "");
  EXPECT_EQ(config.division_3_label, "C");
  EXPECT_EQ(config.code_label, "Code");
  // Read from the project again after the edit, because the new rows exist only in the result that
  // includes it.
  const auto& rows = project.result()->source.config.rows;
  const auto first = *rows.find("division_1_label");
  // The skipped second label leaves no gap: C takes the row right after A, and the code label the
  // one after that.
  EXPECT_EQ(*rows.find("division_3_label"), first + 1);
  EXPECT_EQ(*rows.find("code_label"), first + 2);
}

TEST_F(SchoolFormModel, TheLogoBlockAndItsPreviewSize) {
  struct Case {
    const char* source;
    bool editable;
    const char* note;
    const char* remove;
    bool embed;
  };
  // Removing needs both an embedded logo and an editable form. The embed button belongs to a logo
  // kept as a file, and the note follows the source even when editing is blocked.
  const Case cases[] = {{"embedded", true, "school.logo.note_embedded", "normal", false},
                        {"file", true, "school.logo.note_file", "disabled", true},
                        {"none", true, "school.logo.note_none", "disabled", false},
                        {"embedded", false, "school.logo.note_embedded", "disabled", false}};
  for (const auto& c : cases) {
    const auto block = form::logo_block(c.source, c.editable);
    EXPECT_EQ(block.note_key, c.note);
    EXPECT_EQ(block.choose_state, c.editable ? "normal" : "disabled");
    EXPECT_EQ(block.remove_state, c.remove) << c.source;
    EXPECT_EQ(block.embed_shown, c.embed) << c.source;
  }
  // A picture that fits is not enlarged. Larger ones are scaled by the tighter side and rounded:
  // 1000 by 100 shrinks by 0.124 to 124 by 12, and 100 by 1000 by 0.076 to 8 by 76. For 5000 by 1
  // the height would round to 0, so it is held at 1.
  EXPECT_EQ(form::fit_preview(40, 20, 124, 76), (std::pair<int, int>{40, 20}));
  EXPECT_EQ(form::fit_preview(1000, 100, 124, 76), (std::pair<int, int>{124, 12}));
  EXPECT_EQ(form::fit_preview(512, 256, 124, 76), (std::pair<int, int>{124, 62}));
  EXPECT_EQ(form::fit_preview(100, 1000, 124, 76), (std::pair<int, int>{8, 76}));
  EXPECT_EQ(form::fit_preview(5000, 1, 124, 76), (std::pair<int, int>{124, 1}));

  // One letter is enough as content, since legacy_logo finds the file without requiring a picture
  // in it.
  test_support::write_file(dir.path() / "logo.png", "x");
  std::filesystem::create_directories(dir.path() / "folder");
  core::SchoolConfig config;
  const auto workbook = dir.path() / "school.xlsx";
  EXPECT_FALSE(form::legacy_logo(config, workbook));
  config.logo_path = "logo.png";
  // A relative path is taken from the workbook's folder, not from the working directory.
  EXPECT_EQ(form::legacy_logo(config, workbook), dir.path() / "logo.png");
  config.logo_path = "folder";
  // The path exists but is a folder, so it does not count as a logo.
  EXPECT_FALSE(form::legacy_logo(config, workbook));
  config.logo_path = (dir.path() / "logo.png").string();
  // An absolute path is used as it is; the workbook's folder, which does not even exist here,
  // plays no part.
  EXPECT_EQ(form::legacy_logo(config, dir.path() / "elsewhere" / "x.xlsx"), dir.path() / "logo.png");
}

}  // namespace school_logic_test

namespace school_logic_test {

TEST_F(SchoolFormModel, TheDeveloperToolEditsTheFormAsAUserWould) {
  const auto path = write("edits.xlsx", {});
  const auto out = dir.path() / "out.xlsx";
  // The name ends in .png but the content is text, so the logo request has to be refused by what
  // the file holds.
  test_support::write_file(dir.path() / "notes.png", "not a picture");
  // Requests run in the order given, each on the result of those before it, so the second motto
  // finds Hi already stored. A dash in --date stands for a part not picked.
  const auto r = test_support::run_dev({"school-form", path.string(), "--set", "school_name", "", "--set", "motto", "Hi",
                                        "--set", "motto", "Hi", "--set", "sector", "private", "--date", "valid_from",
                                        "31", "4", "2025", "--date", "valid_from", "5", "-", "-", "--labels", "A", "",
                                        "C", "Code", "--logo", (dir.path() / "notes.png").string(), "--apply",
                                        out.string()});
  // Refused requests do not make the tool fail; they are reported in the output beside those that
  // were written.
  ASSERT_EQ(r.status, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  const auto& requests = json["requests"];
  // Four --set, two --date, one --labels and one --logo make eight; the labels count as a single
  // request although they fill several cells.
  ASSERT_EQ(requests.size(), 8u);
  EXPECT_EQ(requests[0], (nlohmann::json{{"written", false}, {"hint", t("catalog.rule.required")}}));
  EXPECT_EQ(requests[1], (nlohmann::json{{"written", true}, {"hint", ""}}));
  EXPECT_EQ(requests[2], (nlohmann::json{{"written", false}, {"hint", ""}}));
  EXPECT_EQ(requests[3]["written"], true);
  EXPECT_EQ(requests[4]["hint"], t("school.rule.date_impossible", {{"day", std::int64_t{31}}, {"month", t("month.4")}}));
  EXPECT_EQ(requests[5]["hint"], t("school.rule.date_incomplete"));
  EXPECT_EQ(requests[6], (nlohmann::json{{"written", true}, {"hint", ""}}));
  EXPECT_EQ(requests[7]["written"], false);
  EXPECT_NE(requests[7]["hint"], "");
  // A brace left in the hint would mean a placeholder that was not filled in.
  EXPECT_EQ(requests[7]["hint"].get<std::string>().find('{'), std::string::npos);
  // Opening the saved workbook checks what reached the file, not just what the tool reported.
  pj::Project saved;
  saved.open(out);
  const auto& config = saved.data()->config;
  EXPECT_EQ(config.motto, "Hi");
  EXPECT_EQ(config.sector, "private");
  // The empty name was refused, so the fixture's own name must still be there.
  EXPECT_EQ(config.school_name, "Escuela Uno");
  EXPECT_EQ(config.division_1_label, "A");
  EXPECT_EQ(config.code_label, "Code");
  // Neither the impossible nor the incomplete date may leave a trace in the saved cell.
  EXPECT_FALSE(config.valid_from);
}

}  // namespace school_logic_test
