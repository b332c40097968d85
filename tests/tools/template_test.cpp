// The template as other programs see it: openpyxl reads what pelantro-dev template writes, and
// LibreOffice opens it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/template.hpp"
#include "core/xlsx/reference.hpp"
#include "tests/support/support.hpp"

namespace dev_template_test {

namespace fs = std::filesystem;
namespace schema = core::excel_schema;
using Json = nlohmann::json;
using test_support::TempDir;

// Everything openpyxl sees of each workbook: per sheet its title, state, frozen cell, column
// widths, validations (range, formula, error shown) and the values of its first rows; the defined
// names and the active sheet.
const char* const DUMP = R"PY(
import sys, json, openpyxl
out = []
for path in sys.argv[1:]:
    wb = openpyxl.load_workbook(path)
    sheets = []
    for ws in wb:
        sheets.append({
            "title": ws.title, "state": ws.sheet_state, "freeze": ws.freeze_panes,
            "widths": {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth},
            "lists": [[str(d.sqref), d.formula1, bool(d.allow_blank), bool(d.showErrorMessage)]
                      for d in ws.data_validations.dataValidation],
            "rows": [list(r) for r in ws.iter_rows(min_row=1, max_row=min(ws.max_row, 30), values_only=True)],
        })
    out.append({"sheets": sheets, "active": wb.index(wb.active),
                "names": {d.name: d.attr_text for d in wb.defined_names.definedName}})
print(json.dumps(out))
)PY";

// The settings sheet's first two columns are widened; every other column fits its header.
double tpl_width(std::string_view key, std::size_t column, const std::string& header) {
  if (key == "config") return column == 0 ? 24.0 : 44.0;
  return core::workbook_template::header_width(header);
}

// What the file must hold for one language, from the schema and the vocabulary.
void expect_template(const Json& got, const std::string& lang) {
  const auto& a = core::excel_aliases::load_aliases();
  const Json& sheets = got["sheets"];
  ASSERT_EQ(sheets.size(), 11u) << lang;
  EXPECT_EQ(got["active"], 0);
  // The expected order is the readme, eight data sheets, then the meta and grid sheets, 11 in all.
  // Indexes 0 to 8 are therefore visible, 9 and 10 hidden, and data sheet s is found at s + 1.
  std::vector<std::string> titles{a.sheets.alias("readme", lang)};
  for (const auto key : schema::DATA_SHEETS) titles.push_back(a.sheets.alias(key, lang));
  titles.push_back(std::string(schema::META_SHEET));
  titles.push_back(std::string(schema::GRID_SHEET));
  for (std::size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(sheets[i]["title"], titles[i]) << lang;
    EXPECT_EQ(sheets[i]["state"], i < 9 ? "visible" : "hidden") << titles[i];
  }
  EXPECT_EQ(sheets[0]["widths"], (Json{{"A", 110.0}}));

  for (std::size_t s = 0; s < schema::DATA_SHEETS.size(); ++s) {
    const std::string_view key = schema::DATA_SHEETS[s];
    const Json& sheet = sheets[s + 1];
    const auto& spec = schema::sheet(key);
    SCOPED_TRACE(lang + " " + std::string(key));
    EXPECT_EQ(sheet["freeze"], "A2");
    Json header = Json::array(), widths = Json::object(), lists = Json::array();
    for (std::size_t c = 0; c < spec.columns.size(); ++c) {
      const auto& column = spec.columns[c];
      const std::string h = a.column_table(key).alias(column.key, lang);
      // Column letters count from 1, so c = 0 gives A and the range A2:A1000, which leaves out the
      // header row.
      const std::string l = core::xlsx::column_letters(static_cast<std::uint32_t>(c + 1));
      header.push_back(h);
      widths[l] = tpl_width(key, c, h);
      const std::string range = l + "2:" + l + "1000";
      // Builds the literal form of a list formula: the words joined by commas inside one pair of
      // double quotes. The extra words come last, as the star does for day columns.
      const auto words = [&](std::string_view e, std::vector<std::string> extra = {}) {
        std::string joined;
        for (const auto v : schema::enum_values(e)) joined += (joined.empty() ? "" : ",") + a.enum_table(e).alias(v, lang);
        for (const auto& x : extra) joined += "," + x;
        return "\"" + joined + "\"";
      };
      using CT = schema::ColumnType;
      // The lists are collected in column order, and that order is compared too. The last two
      // flags are whether blanks are allowed and whether a wrong entry raises an error; period
      // references turn the error off, so other text can be typed there.
      if (column.type == CT::BOOLEAN) lists.push_back({range, words("boolean"), true, true});
      if (column.type == CT::ENUM) lists.push_back({range, words(*column.enum_), true, true});
      if (column.type == CT::DAY) lists.push_back({range, words("day", {"*"}), true, true});
      if (column.type == CT::FK) lists.push_back({range, "pn_" + std::string(*column.fk) + "_ids", true, true});
      if (column.type == CT::PERIOD_REF) lists.push_back({range, "pn_periods_ids", true, false});
    }
    EXPECT_EQ(sheet["rows"][0], header);
    EXPECT_EQ(sheet["widths"], widths);
    EXPECT_EQ(sheet["lists"], lists);
    if (spec.kind == schema::SheetKind::TABLE) {
      EXPECT_EQ(sheet["rows"].size(), 3u);  // header and two examples
    }
  }

  // The settings rows, in the workbook's words.
  const Json& config = sheets[1]["rows"];
  // Row 0 is the header. Settings not meant for the template are skipped without advancing the
  // row, so the rest must follow each other without gaps.
  std::size_t row = 1;
  for (const auto& spec : schema::CONFIG_KEYS) {
    if (!spec.template_) continue;
    ASSERT_LT(row, config.size());
    EXPECT_EQ(config[row][0], a.config_keys.alias(spec.key, lang)) << spec.key;
    ++row;
  }
  // The header and 22 settings. The year given with --year is stored as the text "2026", while the
  // last setting is the number 0.
  EXPECT_EQ(config.size(), 23u);
  EXPECT_EQ(config[16][1], "2026");
  EXPECT_EQ(config[22][1], 0);
  // The meta sheet is compared whole, so an added or reordered row fails here. The version is
  // text, not a number.
  EXPECT_EQ(sheets[9]["rows"], Json::parse(R"([["key", "value"], ["schema_version", "1.5"], ["workbook_language", ")" +
                                           lang + R"("], ["app_version", "2027.1.1"]])"));

  Json names = Json::object();
  // Each name covers the first column of its sheet, rows 2 to 1000, and is what the reference
  // lists above point to. Availability has no name of its own. Titles are quoted for use in a
  // formula, since they are translated.
  for (const auto key : schema::TABLE_SHEETS)
    if (key != "availability")
      names["pn_" + std::string(key) + "_ids"] = core::xlsx::quote_sheet_title(a.sheets.alias(key, lang)) + "!$A$2:$A$1000";
  EXPECT_EQ(got["names"], names);
}

TEST(DevTemplate, OpenpyxlSeesTheSheetsListsNamesWidthsAndSettings) {
  TempDir dir;
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", (dir / "data").string());  // backups go here
  for (const char* lang : {"en", "es"}) {
    // The year is passed explicitly so that the expected "2026" does not depend on the day the
    // test runs.
    const auto r = test_support::run_dev({"template", (dir / (std::string(lang) + ".xlsx")).string(), "--lang", lang,
                                          "--year", "2026"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // One Python run reads both files and answers in argument order, so got[0] is English and got[1]
  // Spanish.
  const auto r = test_support::run_python(DUMP, {(dir / "en.xlsx").string(), (dir / "es.xlsx").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json got = Json::parse(r.out);
  expect_template(got[0], "en");
  expect_template(got[1], "es");
  EXPECT_EQ(test_support::run_dev({"template"}).status, 2);
}

TEST(DevTemplateSlow, LibreOfficeOpensTheTemplateWithoutRepair) {
  TempDir dir;
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", (dir / "data").string());  // backups go here
  for (const char* lang : {"en", "es"})
    ASSERT_EQ(test_support::run_dev({"template", (dir / (std::string(lang) + ".xlsx")).string(), "--lang", lang}).status, 0);
  // A workbook whose lists go through the hidden range and hold a doubled quote.
  {
    // A small catalogue made for two hard cases. "Room, plain" holds a comma, which would split it
    // into two items in a literal list, so the room types have to go through cells. The quotes
    // around main can stay in a literal, but must be doubled there.
    const auto a = core::excel_aliases::ExcelAliases::from_catalogs({{"en", nlohmann::ordered_json::parse(R"({"excel": {
        "enums": {"room_type": {"standard": "Room, plain"}, "level": {"primary": "The \"main\" level"}}}})")}});
    auto wb = core::xlsx::Workbook::create();
    core::workbook_template::add_data_sheet(*wb, "rooms", "en", a);
    core::workbook_template::add_data_sheet(*wb, "sections", "en", a);
    wb->save(dir / "lists.xlsx");
  }
  // The converted files keep their names, so they need a folder of their own or they would
  // overwrite the inputs.
  fs::create_directories(dir / "lo");
  // A profile inside the temporary folder keeps this run apart from the user's own settings and
  // from a LibreOffice that is already open.
  const auto r = test_support::run({"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(), "--headless",
                                    "--convert-to", "xlsx", "--outdir", (dir / "lo").string(), (dir / "en.xlsx").string(),
                                    (dir / "es.xlsx").string(), (dir / "lists.xlsx").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Leaving out the first letter matches both "Error" and "error".
  EXPECT_EQ(r.err.find("rror"), std::string::npos) << r.err;
  // The dump is taken from the converted files, so it shows what LibreOffice understood rather
  // than what the tool wrote.
  const auto back = test_support::run_python(DUMP, {(dir / "lo" / "en.xlsx").string(), (dir / "lo" / "es.xlsx").string(),
                                                    (dir / "lo" / "lists.xlsx").string()});
  ASSERT_EQ(back.status, 0) << back.err;
  const Json got = Json::parse(back.out);
  for (std::size_t i = 0; i < 2; ++i) {
    const Json& sheets = got[i]["sheets"];
    ASSERT_EQ(sheets.size(), 11u);
    EXPECT_EQ(sheets[9]["state"], "hidden");
    EXPECT_EQ(sheets[10]["state"], "hidden");
    EXPECT_EQ(sheets[8]["lists"].size(), 3u);  // availability
    EXPECT_EQ(sheets[7]["lists"].size(), 8u);  // class plan
    EXPECT_EQ(got[i]["names"].size(), 6u);
  }
  // LibreOffice read the hidden range, and the doubled quote as one quote inside one item.
  const Json& lists = got[2]["sheets"];
  // The rooms sheet is at 1, the hidden list sheet at 2 and sections at 3; index 0 comes before
  // both added sheets.
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(lists[2]["state"], "hidden");
  // Four room types fill four cells, and the first list of the rooms sheet refers to them instead
  // of spelling them out.
  EXPECT_EQ(lists[1]["lists"][0][1], "_PELANTRO_LISTS!$A$1:$A$4");
  const std::string levels = lists[3]["lists"][0][1];
  EXPECT_NE(levels.find(",The \"main\" level,"), std::string::npos) << levels;
  // Three commas mean four levels. The commas around the quoted item in the check above show that
  // it is still a single item in the middle of the list.
  EXPECT_EQ(std::count(levels.begin(), levels.end(), ','), 3) << levels;
}

}  // namespace dev_template_test
