// The school form without a display, over workbooks the tests write: the form's constants, what
// each field shows and offers for stored values, the gate that blocks editing with what it leaves
// usable, and the developer tool's report of the same form.
#include "ui/views/school_form_model.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace {

namespace form = ui::views::school_form;
namespace pj = core::project;
using core::i18n::t;
using workbook_fixture::Book;
using workbook_fixture::S;

// Each test writes its own workbook, opens it as a project, builds the display with form::present
// and compares plain values, so no window is needed.
struct SchoolFormModel : ::testing::Test {
  // Expected texts come from t(), which follows the language in force, so it has to be fixed
  // before a test compares anything.
  void SetUp() override { core::i18n::set_language("en"); }

  // The fixture's small school with `tweak` applied to its workbook, opened.
  std::filesystem::path write(const std::string& name, std::function<void(Book&)> tweak) {
    // The tweak may be an empty function, as the solver case passes with {}, when a test wants the
    // school unchanged. The names given differ between calls within a test, because all its files
    // share one directory.
    return project_fixture::write_school(dir.path() / name, {.tweak = std::move(tweak)});
  }
  // The result refers into `shown`, so that form must outlive it. Calling this on a temporary, as
  // in field(form::present(project), "institution_type").text, works only because the text is read
  // within the same expression; a reference kept from such a call would dangle.
  const form::FieldDisplay& field(const form::FormDisplay& shown, std::string_view key) {
    for (const auto& f : shown.fields)
      if (f.key == key) return f;
    // A key the form lacks ends the test with an exception instead of letting it compare against
    // some default field.
    throw std::out_of_range(std::string(key));
  }

  // GoogleTest builds a new fixture object for each test, so no workbook is shared between tests.
  test_support::TempDir dir;
};

TEST_F(SchoolFormModel, TheFormHasItsTwentyEightFieldsInBuildOrder) {
  const auto& keys = form::field_keys();
  // This is an ASSERT because the fixed indexes below, up to 19, would read past the end of a
  // shorter list.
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
  // Each of the four kinds has at least one sample here; a field's kind decides whether the later
  // tests look at its text, its value, its options or its suggestions.
  const Case kinds[] = {{"country", form::FieldKind::CHOICE},        {"sector", form::FieldKind::CHOICE},
                        {"valid_from", form::FieldKind::DATE},       {"shift", form::FieldKind::COMBOBOX},
                        {"institution_type", form::FieldKind::COMBOBOX}, {"school_name", form::FieldKind::ENTRY},
                        {"level_short_primary", form::FieldKind::ENTRY}};
  for (const auto& c : kinds) EXPECT_EQ(form::field_kind(c.key), c.kind) << c.key;
  // Only the prefix is rewritten: level_name_ becomes "level." and level_short_ becomes
  // "level_short.", while the underscore inside lower_secondary stays.
  EXPECT_EQ(form::level_key("level_name_lower_secondary"), "level.lower_secondary");
  EXPECT_EQ(form::level_key("level_short_primary"), "level_short.primary");
  // The group name and the number are joined without a separator, so "official" with 4 gives
  // "official4".
  EXPECT_EQ(form::uniform_group("official", 4), "official4");
}

TEST_F(SchoolFormModel, FieldsShowTheStoredValuesByTheirRules) {
  // The stored values each take a different path: codes outside the lists, a known kind with stray
  // spaces and capitals, free text, an empty level name beside a filled short name, and days out
  // of week order.
  const auto path = write("shown.xlsx", [](Book& b) {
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
  // The unlisted code XX falls back to "gt", the same value the form shows with no workbook at
  // all.
  EXPECT_EQ(country.value, "gt");
  ASSERT_EQ(country.options.size(), 18u);
  // A country cannot be left blank, so its list has no empty entry, unlike the sector's.
  for (const auto& o : country.options) EXPECT_FALSE(o.value.empty());
  EXPECT_EQ(country.options.back().label, t("country.name.custom"));
  // In Tk a read-only combobox still lets the user pick from its list but not type, which suits a
  // fixed set of codes.
  EXPECT_EQ(country.state, "readonly");

  const auto& sector = field(shown, "sector");
  // The five entries are a blank one and four sectors. The unknown "foo" matches none of them, so
  // the value is empty and the blank entry is the one shown.
  ASSERT_EQ(sector.options.size(), 5u);
  EXPECT_EQ(sector.options[0].value, "");
  EXPECT_EQ(sector.options[0].label, t("format.empty"));
  EXPECT_EQ(sector.options[1].label, t("school.sector.public"));
  EXPECT_EQ(sector.value, "");

  const auto& institution = field(shown, "institution_type");
  // Matching ignores case and surrounding spaces, so " COLEGIO " is recognised as the known kind
  // and shows its translated choice instead of the raw text.
  EXPECT_EQ(institution.text, t("institution.colegio.choice"));
  ASSERT_EQ(institution.values.size(), 8u);
  EXPECT_EQ(institution.values.back(), t("institution.other.choice"));
  // The eight entries are suggestions only; the normal state lets the user type a kind of their
  // own.
  EXPECT_EQ(institution.state, "normal");

  // The shift shows its stored text as it is, and suggests the five shifts.
  const auto& shift = field(shown, "shift");
  EXPECT_EQ(shift.text, "Jornada única");
  ASSERT_EQ(shift.values.size(), 5u);
  EXPECT_EQ(shift.values[0], t("school.shift.morning"));

  // An empty stored level name gives way to the catalogue text, whereas the stored short name
  // "Pri" is shown as it is.
  EXPECT_EQ(field(shown, "level_name_primary").text, core::i18n::catalog_text("level.primary"));
  EXPECT_EQ(field(shown, "level_short_primary").text, "Pri");
  EXPECT_EQ(field(shown, "school_name").text, "Escuela Uno");
  EXPECT_EQ(field(shown, "valid_from").text, "");
  // The stored "fri, mon" is put in week order before it is joined, so Monday comes first whatever
  // the order in the sheet.
  EXPECT_EQ(shown.days_text, t("day_header.mon") + t("assign.separator") + t("day_header.fri"));
  EXPECT_EQ(shown.days_link, true);
  EXPECT_EQ(shown.letterhead, true);  // the school has a class
}

TEST_F(SchoolFormModel, AnInstitutionOfItsOwnShowsStripped) {
  // Text that matches no known kind keeps its capitals and inner space; only the spaces around it
  // go.
  const auto path = write("own.xlsx", [](Book& b) { b.setting("institution_type", S("  Escuela Normal  ")); });
  pj::Project project;
  project.open(path);
  EXPECT_EQ(field(form::present(project), "institution_type").text, "Escuela Normal");
  // Without a stored kind the field shows the school choice.
  pj::Project none;
  EXPECT_EQ(field(form::present(none), "institution_type").text, t("institution.school.choice"));
}

TEST_F(SchoolFormModel, TheGateBlocksInOrderAndLeavesTheLinksAsTheyMayBeUsed) {
  // No workbook: the empty form, every input disabled, the links disabled too.
  pj::Project closed;
  // present() has to cope with a project that holds no data, filling the fields with defaults
  // instead of failing.
  const auto none = form::present(closed);
  EXPECT_EQ(none.blocked, t("app.needs_file"));
  EXPECT_EQ(field(none, "country").value, "gt");
  EXPECT_EQ(field(none, "country").state, "disabled");
  EXPECT_EQ(field(none, "sector").value, "");
  EXPECT_EQ(field(none, "school_name").text, "");
  EXPECT_EQ(field(none, "school_name").state, "disabled");
  // Level names still show their catalogue text here, since that default does not depend on a
  // workbook.
  EXPECT_EQ(field(none, "level_name_preprimary").text, core::i18n::catalog_text("level.preprimary"));
  EXPECT_EQ(none.days_text, "");
  EXPECT_FALSE(none.days_link);
  EXPECT_FALSE(none.letterhead);

  // A configuration sheet whose value column is not recognised: shown, not editable.
  const auto path = write("no_value.xlsx", [](Book& b) { b.sheet("config").set_value(1, 2, S("Zzz")); });
  pj::Project odd;
  // Opening succeeds in spite of the changed cell; the problem appears only as the reason that
  // blocks the form.
  odd.open(path);
  const auto sheetless = form::present(odd);
  EXPECT_EQ(sheetless.blocked, t("catalog.blocked_no_sheet"));
  EXPECT_EQ(field(sheetless, "school_name").state, "disabled");
  // The links do not follow the gate: they are on here although the inputs are disabled, and off
  // above, where no workbook is open.
  EXPECT_TRUE(sheetless.days_link);
  EXPECT_TRUE(sheetless.letterhead);

  // A solver run blocks the form while the links stay usable; a blocked sheet comes first.
  pj::Project running;
  running.open(write("solving.xlsx", {}));
  // begin_solve() is enough to raise the gate, and the stored values stay visible while the inputs
  // are locked.
  running.begin_solve();
  const auto solving = form::present(running);
  EXPECT_EQ(solving.blocked, t("export_view.blocked_solving"));
  EXPECT_EQ(field(solving, "shift").state, "disabled");
  EXPECT_EQ(field(solving, "sector").state, "disabled");
  EXPECT_EQ(field(solving, "school_name").text, "Escuela Uno");
  EXPECT_TRUE(solving.days_link);
  EXPECT_TRUE(solving.letterhead);
  // This project now has two reasons to be blocked at once, which is what shows that the sheet's
  // reason wins over the solver's.
  odd.begin_solve();
  EXPECT_EQ(form::blocked_reason(odd), t("catalog.blocked_no_sheet"));
  // The reason follows the project's present state, so ending the run clears it without reopening
  // the file.
  running.end_solve();
  EXPECT_EQ(form::blocked_reason(running), "");
}

TEST_F(SchoolFormModel, TheDeveloperToolPrintsTheFormAsShown) {
  const auto path = write("tool.xlsx", [](Book& b) {
    b.setting("institution_type", S("colegio")).setting("school_days", S("fri, mon"));
  });
  for (const char* language : {"en", "es"}) {
    // The language is set in this process for present() and passed to the tool with --lang; the
    // texts can agree only when both use the same one.
    core::i18n::set_language(language);
    pj::Project project;
    project.open(path);
    const auto shown = form::present(project);
    const auto r = test_support::run_dev({"school-form", path.string(), "--lang", language});
    // Stopping here keeps the parser away from the output of a failed run and prints the tool's
    // error text instead.
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = nlohmann::json::parse(r.out);
    EXPECT_EQ(out["blocked"], shown.blocked);
    EXPECT_EQ(out["days_text"], shown.days_text);
    // The tool reports the links as state words, where the model holds booleans.
    EXPECT_EQ(out["days_link"], "normal");
    EXPECT_EQ(out["letterhead"], "normal");
    // The loop pairs fields by position, so the sizes must agree first; comparing keys then checks
    // the order as well.
    ASSERT_EQ(out["fields"].size(), shown.fields.size());
    for (std::size_t i = 0; i < shown.fields.size(); ++i) {
      const auto& f = out["fields"][i];
      EXPECT_EQ(f["key"], shown.fields[i].key);
      EXPECT_EQ(f["kind"], std::string(form::kind_name(shown.fields[i].kind)));
      EXPECT_EQ(f["text"], shown.fields[i].text) << shown.fields[i].key;
      EXPECT_EQ(f["value"], shown.fields[i].value) << shown.fields[i].key;
      EXPECT_EQ(f["state"], shown.fields[i].state) << shown.fields[i].key;
      // For the options only the count is compared, not their labels or values.
      EXPECT_EQ(f["options"].size(), shown.fields[i].options.size()) << shown.fields[i].key;
    }
    // The loop only shows that tool and model agree. This line ties the first field to a known
    // text, so an error common to both would still be noticed.
    EXPECT_EQ(out["fields"][0]["text"], t("institution.colegio.choice"));
  }
  // The loop ends in Spanish, and the language setting outlasts the project that used it.
  core::i18n::set_language("en");
  const auto r = test_support::run_dev({"school-form", (dir.path() / "missing.xlsx").string()});
  EXPECT_NE(r.status, 0);
}

}  // namespace
