// The catalog screen on screen, through a test screen of the teachers sheet and a fake host: pane
// layout, the roster's style and bindings, filling, search, sort, the first-use hint and the
// project listener's life.
#include "ui/views/catalog/catalog_base.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/tooltip.hpp"
#include "ui/widgets/tree_sort.hpp"

namespace catalog_base_test {

namespace tk = ui::tk;
namespace pj = core::project;
namespace catalog = ui::views::catalog;
using ui::theme::px;
using ui::theme::TOKENS;
using ui::views::CatalogView;

// Stands in for the application around a catalog screen. `in_view` is the one answer that depends
// on state: it is true for the name "test", the NAME in `catalog_settings`, while `shown` holds.
// The other calls do nothing, and `show_export` reports false.
class CatalogFakeHost : public catalog::CatalogDelegate {
 public:
  bool in_view(std::string_view name) const override { return shown && name == "test"; }
  void after_data_edit() override {}
  void changed_outside() override {}
  void download_base() override {}
  void import_base(const std::string&) override {}
  void toast(const std::string&, std::string_view) override {}
  void show_in_matrix(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  bool show_export(const std::string&, const std::string&) override { return false; }
  // Set to false to make the screen believe it is hidden, so that project changes are held back
  // instead of filling the roster.
  bool shown = true;
};

// What the test screen counts, kept outside it so that it can be read after the screen is gone.
struct CatalogCounters {
  // Counts calls of `_fill_roster`, including one that ends in an exception.
  int fills = 0;
  // Counts calls of `refresh_extra`, which the tests read as inspector loads.
  int loads = 0;
  int pastes = 0;
};

// A teachers screen: the name in the first column, then the abbreviation and the contract hours;
// Luis's row is tagged "warn".
class CatalogTestScreen : public CatalogView {
 public:
  // `make_screen` is given no settings, so they reach the constructor through this pointer. It has
  // to be set before a screen is made, because the constructor dereferences it.
  static inline const catalog::CatalogSettings* next_settings = nullptr;
  // Read once, at construction: a screen goes on counting into the struct that was current when it
  // was made.
  static inline CatalogCounters* counters = nullptr;
  // Like `long_name` and `fail_on`, this takes effect at the next fill. Tests force one by writing
  // the search variable, even with the value it already has.
  bool with_nameless = false;
  bool long_name = false;
  // The id of the entity whose `row_tags` call throws; empty for no failure.
  std::optional<std::string> fail_on;

  CatalogTestScreen(Key key, const tk::Widget& parent, pj::Project& project, catalog::CatalogDelegate& host)
      : CatalogView(key, parent, project, host, *next_settings), counts_(counters) {}

 protected:
  // Falls back to the id where an entity has no name. With `long_name`, T1 alone gets a long
  // suffix, so that one row can be cut while the others still fit.
  FirstCell first_cell(const catalog::Entity& entity) override {
    std::string name = catalog::entity_name(entity).value_or(catalog::entity_id(entity));
    if (long_name && catalog::entity_id(entity) == "T1") name += " Mar\u00EDa Fern\u00E1ndez de la Torre y Montenegro";
    return {name};
  }
  // The cells follow the order of COLUMNS: abbreviation, then hours. Missing hours give an empty
  // cell, not "0". `std::get` throws for an entity that is not a teacher, so this screen works
  // with the teachers sheet only.
  std::vector<std::string> row_cells(const catalog::Entity& entity) override {
    const auto& teacher = std::get<core::Ref<core::Teacher>>(entity);
    return {teacher->abbreviation, teacher->contract_hours ? std::to_string(*teacher->contract_hours) : ""};
  }
  std::vector<catalog::Entity> entities() const override {
    std::vector<catalog::Entity> list = CatalogView::entities();
    // Put second rather than last, so that the rows after it show that the fill goes on past an
    // entity with an empty id. The check for an empty list keeps `begin() + 1` valid.
    if (with_nameless && !list.empty()) list.insert(list.begin() + 1, core::make_ref(core::Teacher{.id = "", .name = "Nameless", .abbreviation = ""}));
    return list;
  }
  // Throws from inside a running fill when the `fail_on` entity is reached, which leaves the fill
  // half done.
  std::vector<std::string> row_tags(const catalog::Entity& entity) override {
    if (fail_on && catalog::entity_id(entity) == *fail_on) throw std::runtime_error("no tags today");
    return catalog::entity_id(entity) == "T2" ? std::vector<std::string>{"warn"} : std::vector<std::string>{};
  }
  void _fill_roster() override {
    // Counted before the base class runs, so that a fill that throws is counted too.
    ++counts_->fills;
    CatalogView::_fill_roster();
  }
  void refresh_extra(const catalog::Entity*) override { ++counts_->loads; }
  void paste_rows() override { ++counts_->pastes; }
  // A bare frame is enough, since the tests look at the centre pane's width, presence and title
  // and not at its content.
  tk::Widget build_center(const tk::Widget& parent) override {
    return tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface}});
  }

 private:
  CatalogCounters* counts_;
};

// COLUMNS leaves out the name, which Tk keeps in column "#0". Contract hours stand at index 1, and
// `stretching_hours` relies on that.
catalog::CatalogSettings catalog_settings(bool center) {
  return {.SHEET = "teachers",
          .NAME = "test",
          .COLUMNS = {{"abbreviation", 60}, {"contract_hours", 60, false, "e"}},
          .CENTER = center};
}

// Gives each test its own texts, workbook directory, data directory, project and host. A test
// usually opens a school, calls `make`, then drives the search variable, the tree or the project
// and reads the widgets and `counts`.
class CatalogBaseTest : public gui_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // A fatal failure or a skip in the base SetUp returns only from that function, so it is
    // checked here before the rest goes on.
    if (HasFatalFailure() || IsSkipped()) return;
    // Texts of the test's own, so that the expected strings do not hang on the program's
    // translations. The keys under "test" belong to the screen's NAME, and the `_one` and `_other`
    // pairs are the singular and plural forms.
    test_support::write_file(texts.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "bulk": {"menu_tip": "Add or paste"},
  "format": {"ellipsis": "\u2026"},
  "catalog": {
    "column": {"id": "Name", "abbreviation": "Abbr.", "contract_hours": "Hours"},
    "column_whole": {"abbreviation": "Abbreviation"},
    "test": {"selected_count_one": "{count} teacher", "selected_count_other": "{count} teachers",
             "title": "Teachers", "subtitle": "Who teaches", "add": "Add teacher", "center_title": "Classes",
             "first": "Add your first teacher", "count_one": "{shown} of {count} teacher",
             "count_other": "{shown} of {count} teachers"}
  }
})");
    core::i18n::reset_for_tests(texts.path());
    core::i18n::set_language("en");
    CatalogTestScreen::counters = &counts;
  }
  // The texts are put back after the base TearDown, because the temporary directory they were read
  // from goes with the fixture.
  void TearDown() override {
    KitTest::TearDown();
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
  }

  // The small school with three more teachers: Ana, Luis, Juana, Daniel, Marta.
  void open_school() {
    // Rows 4 to 6 add T3, T4 and T5 to the Ana (T1) and Luis (T2) of the small school. None of the
    // three has contract hours, so their hours cells stay empty.
    const auto path = project_fixture::write_school(files.path() / "school.xlsx", {}, false, [](workbook_fixture::Book& b) {
      using workbook_fixture::S;
      b.row("teachers", 4, {{"teacher_id", S("T3")}, {"name", S("Juana")}, {"abbreviation", S("JU")}});
      b.row("teachers", 5, {{"teacher_id", S("T4")}, {"name", S("Daniel")}, {"abbreviation", S("DA")}});
      b.row("teachers", 6, {{"teacher_id", S("T5")}, {"name", S("Marta")}, {"abbreviation", S("MA")}});
    });
    project.open(path);
  }

  // Makes a screen that fills `top` and returns once its width is real, since column fitting and
  // `bbox` depend on it. Tests that make a second screen destroy the first one's widget before, as
  // both would be packed into `top`.
  std::shared_ptr<CatalogTestScreen> make(const catalog::CatalogSettings& s, int width = 1000, int height = 600) {
    // Kept in the fixture because `s` is often a temporary, and `next_settings` must not point at
    // one.
    own_settings = s;
    CatalogTestScreen::next_settings = &own_settings;
    top.set_geometry(std::to_string(width) + "x" + std::to_string(height));
    auto screen = ui::views::make_screen<CatalogTestScreen>(top, project, host);
    screen->widget().pack({.fill = tk::Fill::Both, .expand = true});
    // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function returning a
    // screen cannot do.
    EXPECT_TRUE(gui_test::pump_until([&] { return screen->widget().width() == width; }));
    in().update();
    return screen;
  }

  // The "#0" texts of the top-level rows in display order, so it shows filtering and sorting
  // alike. The roster puts a space before the name, hence " Ana" in the expectations.
  std::vector<std::string> texts_of(const CatalogView& screen) {
    std::vector<std::string> out;
    for (const auto& row : screen.tree().children("")) out.push_back(screen.tree().item_cget(row, "-text").str());
    return out;
  }

  test_support::TempDir texts, files, data;
  // Must stay below `data`: members are built in the order they are declared, and this one uses
  // the path of that directory. `HeadingClicksAreRemembered` finds config.json there.
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
  pj::Project project;
  CatalogFakeHost host;
  CatalogCounters counts;
  catalog::CatalogSettings own_settings;
};

TEST_F(CatalogBaseTest, PanesKeepTheirWeightsAtEveryWidth) {
  for (bool center : {false, true}) {
    auto screen = make(catalog_settings(center));
    for (int width : {1000, 1600}) {
      top.set_geometry(std::to_string(width) + "x600");
      ASSERT_TRUE(gui_test::pump_until([&] { return screen->widget().width() == width; }));
      in().update();
      // Both sets of weights add up to 20, and the last pane has 9 in each, so adding a centre
      // takes its room from the roster alone.
      const std::vector<int> weights = center ? std::vector<int>{7, 4, 9} : std::vector<int>{11, 9};
      // With px(16) equal to 16, a width of 1000 leaves 968: two panes of 532.4 and 435.6, or
      // three of 338.8, 193.6 and 435.6. Whole pixels need the tolerance of 1.
      const double inner = width - 2 * px(16);
      for (std::size_t i = 0; i < weights.size(); ++i) {
        // `grid bbox` gives x, y, width and height of the cell at this column in row 0; index 2 is
        // the width.
        const auto box = in().call({"grid", "bbox", screen->widget().path(), static_cast<int>(i), 0}).to_list();
        EXPECT_NEAR(box[2].to_int(), inner * weights[i] / 20.0, 1.0) << "column " << i << " at " << width;
      }
    }
    EXPECT_EQ(screen->center_panel() != nullptr, center);
    EXPECT_EQ(screen->center().is_null(), !center);
    screen->widget().destroy();
  }
}

TEST_F(CatalogBaseTest, RosterStyleRowsAndPasteKeys) {
  open_school();
  auto screen = make(catalog_settings(false));
  const tk::Style style(in());
  EXPECT_EQ(std::stoi(style.lookup("Catalog.Treeview", "-rowheight")), px(28));

  // A selected row on `hover`, a "warn" row's text in `warning`, once the columns are fitted.
  screen->select("T1");
  // The columns are fitted after the tree has its size, so the pixel checks wait until the three
  // widths add up to the tree's width.
  const std::function<bool()> fitted = [&] {
    int sum = 0;
    for (const char* key : {"#0", "abbreviation", "contract_hours"})
      sum += static_cast<int>(screen->tree().column_cget(key, "-width").to_int());
    return sum == screen->tree().width();
  };
  ASSERT_TRUE(gui_test::pump_until(fitted));
  in().update();
  EXPECT_FALSE(screen->x_bar().widget().managed());  // fitted columns fill the tree exactly
  // The directory has to exist before the PNG is written. The picture is there to be looked at;
  // the checks below read a capture held in memory.
  std::filesystem::create_directories(PELANTRO_BINARY_DIR "/test-artifacts");
  tk::capture_png(top, PELANTRO_BINARY_DIR "/test-artifacts/catalog_roster.png");
  const core::image::Rgba shot = tk::capture(top);
  // Turns "#102030" into 0x102030, the form in which `pixel` returns a colour.
  const auto rgb = [](const std::string& hex) { return std::stoul(hex.substr(1), nullptr, 16); };
  // The capture is stored row by row with four bytes to a pixel. Red, green and blue are packed
  // into one number and the fourth byte is left out.
  const auto pixel = [&](int x, int y) {
    const auto* p = &shot.pixels[(static_cast<std::size_t>(y) * shot.width + x) * 4];
    return (static_cast<unsigned long>(p[0]) << 16) | (p[1] << 8) | p[2];
  };
  const tk::Treeview& tree = screen->tree();
  // `bbox` counts from the tree's corner and the capture from that of `top`, so the tree's offset
  // is added to each position read.
  const int ox = tree.rootx() - top.rootx();
  const int oy = tree.rooty() - top.rooty();
  // Gives x, y, width and height. The row must be visible, because Tk answers with an empty list
  // for one that is not.
  const auto row_box = [&](const std::string& row) { return tree.call("bbox", {row}).to_list(); };
  const auto selected = row_box("T1");
  // Two pixels in from the row's corner, where there is background and no text.
  EXPECT_EQ(pixel(ox + static_cast<int>(selected[0].to_int()) + 2, oy + static_cast<int>(selected[1].to_int()) + 2),
            rgb(TOKENS.hover()));
  const auto warn = row_box("T2");
  // Glyph edges are blended with the background, so the whole row is searched and one pixel of the
  // exact colour is enough.
  bool warning_text = false;
  for (int y = 0; y < warn[3].to_int(); ++y)
    for (int x = 0; x < warn[2].to_int(); ++x)
      warning_text |= pixel(ox + static_cast<int>(warn[0].to_int()) + x, oy + static_cast<int>(warn[1].to_int()) + y) ==
                      rgb(TOKENS.warning);
  EXPECT_TRUE(warning_text);

  // Control-v and Control-V paste once each; nothing further up hears the key.
  int heard = 0;
  // A widget's bind tags normally include its toplevel, so a key in the tree would also arrive
  // here unless the tree's own binding stops it.
  top.bind("<Control-v>", [&](const tk::Event&) { ++heard; });
  top.bind("<Control-V>", [&](const tk::Event&) { ++heard; });
  // Tk sends generated key events to the window that has the focus, so the tree must have it
  // first.
  tree.focus_force();
  in().update();
  tree.event_generate("<Control-v>");
  EXPECT_EQ(counts.pastes, 1);
  tree.event_generate("<Control-V>");
  EXPECT_EQ(counts.pastes, 2);
  EXPECT_EQ(heard, 0);
}

TEST_F(CatalogBaseTest, FillsSearchesAndCounts) {
  // No project: no rows, no hint, the plural count of nothing.
  auto closed = make(catalog_settings(false));
  EXPECT_TRUE(closed->tree().children("").empty());
  EXPECT_FALSE(closed->first_hint().managed());
  EXPECT_EQ(closed->count_label().cget_str("-text"), "0 of 0 teachers");
  closed->widget().destroy();

  open_school();
  auto screen = make(catalog_settings(false));
  // Without a sort the rows keep the order of the workbook.
  EXPECT_EQ(texts_of(*screen), (std::vector<std::string>{" Ana", " Luis", " Juana", " Daniel", " Marta"}));
  EXPECT_EQ(screen->tree().value("T1", "contract_hours"), "2");
  EXPECT_EQ(screen->count_label().cget_str("-text"), "5 of 5 teachers");
  // Shown in view: the first row is selected and loaded.
  EXPECT_EQ(screen->selected_id, "T1");

  // The write trace filters at once, with no `update` needed. "an" is found inside Juana and
  // Daniel and, with case ignored, at the start of Ana.
  screen->search_var().set("an");
  EXPECT_EQ(texts_of(*screen), (std::vector<std::string>{" Ana", " Juana", " Daniel"}));
  EXPECT_EQ(screen->count_label().cget_str("-text"), "3 of 5 teachers");
  EXPECT_FALSE(screen->first_hint().managed());
  // The selected entity stays shown and selected: no new inspector load.
  const int loads = counts.loads;
  // "ana" leaves Ana and Juana, so the selected T1 is still listed.
  screen->search_var().set("ana");
  EXPECT_EQ(screen->tree().selection(), std::vector<std::string>{"T1"});
  EXPECT_EQ(counts.loads, loads);
  // Filtered out: the first remaining row is selected and loaded.
  screen->search_var().set("dan");
  EXPECT_EQ(screen->selected_id, "T4");
  EXPECT_EQ(counts.loads, loads + 1);
}

TEST_F(CatalogBaseTest, NamelessRowsAndFailingHooksLeaveTheRosterUsable) {
  open_school();
  auto screen = make(catalog_settings(false));
  screen->with_nameless = true;
  // The value does not change, but a write is enough to start the trace and refill with the
  // nameless teacher.
  screen->search_var().set("");
  // The row without an id is left out (Tk's root item has that id); the rest is listed and counted.
  EXPECT_EQ(texts_of(*screen), (std::vector<std::string>{" Ana", " Luis", " Juana", " Daniel", " Marta"}));
  // The total counts the nameless entity, while the first number counts the rows really listed.
  EXPECT_EQ(screen->count_label().cget_str("-text"), "5 of 6 teachers");

  // A hook that fails in the middle of a fill: the error passes on, the loading flag does not stay.
  screen->fail_on = "T3";
  // Juana (T3) matches "a", so the fill reaches her and fails there. The exception comes out of a
  // Tcl trace, so it is collected for `take_errors` and not thrown from `set`.
  screen->search_var().set("a");
  EXPECT_EQ(take_errors(), std::vector<std::string>{"no tags today"});
  EXPECT_FALSE(screen->loading());
  // The failure has to be switched off before the next write, or that fill would throw as well.
  // Selecting T4 then shows that selection events are still handled.
  screen->fail_on.reset();
  screen->search_var().set("");
  screen->tree().selection_set({"T4"});
  in().update();
  EXPECT_EQ(screen->selected_id, "T4");
}

// A teachers screen whose hours column takes the spare width.
catalog::CatalogSettings stretching_hours(bool multi = false) {
  catalog::CatalogSettings s = catalog_settings(false);
  s.COLUMNS[1].stretch = true;
  s.MULTI = multi;
  return s;
}

// The x of the boundary right of `column` in the headings, found where the tree reports it.
int boundary_x(const tk::Treeview& tree, const std::vector<std::string>& columns, const std::string& column) {
  // Adds up the widths through `column`: with widths 300 and 60, the boundary right of the first
  // is expected at 300. This holds while the tree is not scrolled sideways.
  int x = 0;
  for (const auto& key : columns) {
    x += static_cast<int>(tree.column_cget(key, "-width").to_int());
    if (key == column) break;
  }
  // Tk's separator zone need not be centred on the sum, so the nearest pixels are tried first: for
  // 300 these are 300, 299, 301, 298 and 302. The y of 10 lies in the heading row.
  for (int dx : {0, -1, 1, -2, 2})
    if (tree.call("identify", {"region", x + dx, 10}).str() == "separator") return x + dx;
  ADD_FAILURE() << "no separator near " << x;
  return x;
}

TEST_F(CatalogBaseTest, DraggedColumnsKeepTheirWidthAndCutTheirTexts) {
  open_school();
  auto screen = make(stretching_hours(), 1000, 600);
  screen->long_name = true;
  screen->search_var().set("");
  const tk::Treeview& tree = screen->tree();
  const std::vector<std::string> columns{"#0", "abbreviation", "contract_hours"};
  const auto width = [&](const std::string& key) { return static_cast<int>(tree.column_cget(key, "-width").to_int()); };
  // Fitted: the long name whole, the spare width on the hours column, the columns filling the tree.
  const std::string full = "Ana Mar\u00EDa Fern\u00E1ndez de la Torre y Montenegro";
  EXPECT_EQ(tree.item_cget("T1", "-text").str(), " " + full);
  EXPECT_EQ(width("#0") + width("abbreviation") + width("contract_hours"), tree.width());
  // More than its own 60, so the spare width did go to the stretching column.
  EXPECT_GT(width("contract_hours"), px(60));

  // The pointer over the heading boundary: the resize cursor, and the default again further on.
  const int x = boundary_x(tree, columns, "#0");
  tree.event_generate("<Motion>", {.x = x, .y = 10});
  EXPECT_EQ(tree.cget_str("-cursor"), "sb_h_double_arrow");
  // Thirty pixels back is well inside the "#0" heading. An empty cursor name is Tk's default.
  tree.event_generate("<Motion>", {.x = x - 30, .y = 10});
  EXPECT_EQ(tree.cget_str("-cursor"), "");

  // Drag it 40 px to the left: the width is the user's from now on, and the name is cut.
  const int before = width("#0");
  // Press, motion and release make up a whole drag, as Tk's own column resizing needs them in this
  // order.
  tree.event_generate("<ButtonPress-1>", {.x = x, .y = 10, .button = 1});
  tree.event_generate("<B1-Motion>", {.x = x - 40, .y = 10});
  tree.event_generate("<ButtonRelease-1>", {.x = x - 40, .y = 10, .button = 1});
  in().update();
  ASSERT_TRUE(screen->user_widths().contains("#0"));
  const int dragged = screen->user_widths().at("#0");
  EXPECT_NEAR(dragged, before - 40, 2);  // Tk puts the boundary where the pointer is
  const std::string shown = tree.item_cget("T1", "-text").str();
  const std::string ellipsis = core::i18n::t("format.ellipsis");
  ASSERT_TRUE(shown.ends_with(ellipsis)) << shown;
  // Measured without the leading space. The text has to leave px(12) + px(24) of the column free,
  // so the cut must follow the dragged width and not the earlier one.
  EXPECT_LE(ui::theme::font("body").measure(shown.substr(1)), dragged - px(12) - px(24));
  EXPECT_EQ(tree.item_cget("T2", "-text").str(), " Luis");

  // A refill and a wider window keep the dragged width; the spare goes elsewhere.
  screen->search_var().set("a");
  screen->search_var().set("");
  top.set_geometry("1400x600");
  // The sum alone already holds in the old layout, so the width is checked too. With px(16) equal
  // to 16 the roster pane grows from about 532 to about 752, and 700 lies between them.
  const std::function<bool()> refitted = [&] {
    return tree.width() > 700 && width("#0") + width("abbreviation") + width("contract_hours") == tree.width();
  };
  ASSERT_TRUE(gui_test::pump_until(refitted));
  EXPECT_EQ(width("#0"), dragged);
  EXPECT_TRUE(tree.item_cget("T1", "-text").str().ends_with(ellipsis));

  // The pointer over the cut name shows it whole after the delay; over a whole cell nothing.
  const auto row = tree.call("bbox", {"T1"}).to_list();
  const int row_y = static_cast<int>(row[1].to_int() + row[3].to_int() / 2);
  tree.event_generate("<Motion>", {.x = 40, .y = row_y});
  // The text is set as soon as the pointer arrives and the tip appears only later, which is why
  // `text` and `shown` are checked apart.
  EXPECT_EQ(screen->tree_tip().text(), full);
  EXPECT_FALSE(screen->tree_tip().shown());
  EXPECT_TRUE(gui_test::pump_until([&] { return screen->tree_tip().shown(); }));
  // Ten pixels past the dragged width is the abbreviation column, whose text is not cut.
  tree.event_generate("<Motion>", {.x = dragged + 10, .y = row_y});
  EXPECT_EQ(screen->tree_tip().text(), "");
  EXPECT_FALSE(screen->tree_tip().shown());
}

TEST_F(CatalogBaseTest, HorizontalBarOnlyWhileTheColumnsOverflow) {
  open_school();
  auto screen = make(stretching_hours(), 420, 400);
  screen->long_name = true;
  screen->search_var().set("");
  // At a width of 420 the roster pane is about 213 pixels wide, too little for the long name and
  // two columns of 60. At 1600 it is about 862 and they fit.
  EXPECT_TRUE(gui_test::pump_until([&] { return screen->x_bar().widget().ismapped(); }));
  top.set_geometry("1600x400");
  EXPECT_TRUE(gui_test::pump_until([&] { return !screen->x_bar().widget().managed(); }));
}

TEST_F(CatalogBaseTest, SelectionLoadsOnceAndFollowsTheScreen) {
  open_school();
  auto screen = make(stretching_hours(), 1000, 600);
  const tk::Treeview& tree = screen->tree();
  // Clicks the middle of a row in the given screen's tree. The closing `update` is needed because
  // Tk queues its selection event, and the load comes from that.
  const auto click = [&](const CatalogView& on, const std::string& row, const std::string& sequence = "<ButtonPress-1>") {
    const auto box = on.tree().call("bbox", {row}).to_list();
    const int x = 40, y = static_cast<int>(box[1].to_int() + box[3].to_int() / 2);
    on.tree().event_generate(sequence, {.x = x, .y = y, .button = 1});
    on.tree().event_generate("<ButtonRelease-1>", {.x = x, .y = y, .button = 1});
    in().update();
  };
  // Lets the selection events of the first fill run, so that they are not counted as loads of the
  // click.
  in().update();
  int loads = counts.loads;
  click(*screen, "T2");
  EXPECT_EQ(screen->selected_id, "T2");
  EXPECT_EQ(counts.loads, loads + 1);  // the click's one selection event, one load

  // A search keystroke that keeps the selection loads nothing, also once Tk's queued events ran.
  loads = counts.loads;
  // "lui" keeps Luis, so the refill has to restore the selection without being taken for a new
  // one.
  screen->search_var().set("lui");
  in().update();
  EXPECT_EQ(counts.loads, loads);
  EXPECT_EQ(tree.selection(), std::vector<std::string>{"T2"});

  // An edit that hides the selected entity from the search keeps it in the inspector.
  ASSERT_TRUE(project.apply_data_edit(
      core::catalog_edits::set_field(*project.result(), "teachers", "T2", "name", core::FieldValue{std::string("Pedro")},
                                     project.aliases())));
  in().update();
  // The search is still "lui", so the teacher now called Pedro no longer matches and loses his
  // row.
  EXPECT_FALSE(tree.exists_item("T2"));
  EXPECT_EQ(screen->selected_id, "T2");

  // `select` of an entity the search hides: loaded, and no other row stays highlighted.
  screen->search_var().set("");
  screen->select("T1");
  screen->search_var().set("an");
  loads = counts.loads;
  // "an" does not match Pedro, so T2 has no row to highlight; the highlight on T1 must go all the
  // same.
  screen->select("T2");
  in().update();
  EXPECT_EQ(screen->selected_id, "T2");
  EXPECT_TRUE(tree.selection().empty());
  EXPECT_EQ(counts.loads, loads + 1);
  screen->widget().destroy();

  // Several rows: the first in the tree's order is the current one, the title counts them.
  auto multi = make(stretching_hours(true), 1000, 600);
  in().update();
  click(*multi, "T4");
  // T1 is clicked last but stands above T4, which tells the tree's order from the order of the
  // clicks.
  click(*multi, "T1", "<Control-ButtonPress-1>");
  EXPECT_EQ(multi->tree().selection(), (std::vector<std::string>{"T1", "T4"}));
  EXPECT_EQ(multi->selected_id, "T1");
  EXPECT_EQ(multi->selected_ids(), (std::vector<std::string>{"T1", "T4"}));
  EXPECT_EQ(multi->title_full(), "2 teachers");
}

TEST_F(CatalogBaseTest, CentreTitleIsCutToItsHeaderAndHiddenColumnsAreRefused) {
  auto screen = make(catalog_settings(true), 1000, 600);
  const tk::Widget& title = screen->center_panel()->title_label();
  EXPECT_EQ(title.cget_str("-text"), "Classes");
  // Two hundred wide letters cannot fit the header, whatever the font.
  const std::string long_title(200, 'M');
  screen->set_center_title(long_title);
  in().update();
  EXPECT_EQ(screen->center_title_full(), long_title);
  EXPECT_TRUE(title.cget_str("-text").ends_with("\u2026"));
  // The requested width is compared, as it shows whether the text fits even where the label is
  // squeezed smaller.
  EXPECT_LE(title.reqwidth(), title.parent().parent().width());
  // A short title after a cut one must come back whole, with no ellipsis left over.
  screen->set_center_title("Maths");
  in().update();
  EXPECT_EQ(title.cget_str("-text"), "Maths");
  screen->widget().destroy();

  catalog::CatalogSettings hiding = catalog_settings(false);
  hiding.hidden_columns = {"abbreviation"};
  EXPECT_THROW(make(hiding), std::logic_error);
  // `make` threw and returned no screen, so widgets already built in `top` are destroyed by hand.
  for (const tk::Widget& child : top.children()) child.destroy();
}

TEST_F(CatalogBaseTest, FirstUseHintUntilATeacherIsAdded) {
  // A new timetable is an open project without teachers; the hint belongs to this case and not to
  // having no project.
  project.new_timetable(files.path() / "new.pelantro.xlsx", "en");
  auto screen = make(catalog_settings(false));
  EXPECT_TRUE(screen->tree().children("").empty());
  ASSERT_TRUE(screen->first_hint().managed());
  EXPECT_EQ(screen->first_hint().cget_str("-text"), "Add your first teacher");
  const auto info = in().call({"place", "info", screen->first_hint().path()}).to_list();
  std::map<std::string, std::string> place;
  // `place info` answers with a flat list of option and value in turn, so it is read two at a
  // time.
  for (std::size_t i = 0; i + 1 < info.size(); i += 2) place[info[i].str()] = info[i + 1].str();
  EXPECT_EQ(place["-in"], screen->tree().path());
  EXPECT_EQ(std::stod(place["-relx"]), 0.5);
  EXPECT_EQ(std::stod(place["-rely"]), 0.4);
  EXPECT_EQ(screen->count_label().cget_str("-text"), "0 of 0 teachers");

  core::OrderedMap<std::string, core::FieldValue> fields;
  fields.insert_or_assign("teacher_id", core::FieldValue{std::string("T1")});
  fields.insert_or_assign("name", core::FieldValue{std::string("Ana")});
  fields.insert_or_assign("abbreviation", core::FieldValue{std::string("AN")});
  ASSERT_TRUE(project.apply_data_edit(core::catalog_edits::add_entity(*project.result(), "teachers", fields, project.aliases())));
  ASSERT_EQ(project.data()->teachers.size(), 1u);
  // The project's listener has refilled the roster inside `apply_data_edit`, so no `update` is
  // needed before looking.
  EXPECT_FALSE(screen->first_hint().managed());
  EXPECT_EQ(texts_of(*screen), std::vector<std::string>{" Ana"});
  EXPECT_EQ(screen->count_label().cget_str("-text"), "1 of 1 teacher");
}

TEST_F(CatalogBaseTest, HeadingClicksAreRemembered) {
  open_school();
  auto screen = make(catalog_settings(false));
  const auto click = [&](const std::string& column) {
    // Runs the heading's command as a click would. It is a Tcl list, so its words are passed as
    // separate arguments and not parsed again.
    std::vector<tk::Obj> words = screen->tree().heading_cget(column, "-command").to_list();
    in().call(std::span<const tk::Obj>(words));
  };
  // Reads the saved sort back from the file with Python's json module, apart from the program's
  // own reader. The entry holds the column and whether the order is descending.
  const auto saved = [&] {
    const auto result = test_support::run_python(
        "import json, sys\nprint(json.dumps(json.load(open(sys.argv[1]))['list_sort']['catalog.test']))",
        {(data.path() / "config.json").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  };
  click("#0");
  EXPECT_EQ(texts_of(*screen), (std::vector<std::string>{" Ana", " Daniel", " Juana", " Luis", " Marta"}));
  EXPECT_EQ(saved(), "[\"#0\", false]\n");
  // A second click on the same heading turns the order round, so Marta comes first.
  click("#0");
  EXPECT_EQ(texts_of(*screen).front(), " Marta");
  EXPECT_EQ(saved(), "[\"#0\", true]\n");
}

TEST_F(CatalogBaseTest, ListenerGoesWithTheScreen) {
  open_school();
  auto screen = make(catalog_settings(false));
  const int fills = counts.fills;
  core::OrderedMap<std::string, core::FieldValue> fields;
  fields.insert_or_assign("teacher_id", core::FieldValue{std::string("T9")});
  fields.insert_or_assign("name", core::FieldValue{std::string("Nueve")});
  ASSERT_TRUE(project.apply_data_edit(core::catalog_edits::add_entity(*project.result(), "teachers", fields, project.aliases())));
  EXPECT_EQ(counts.fills, fills + 1);

  // Hidden: the change waits for the screen to be shown.
  host.shown = false;
  // Only the id is replaced; the name stays, and the new id makes it a separate teacher.
  fields.insert_or_assign("teacher_id", core::FieldValue{std::string("T10")});
  ASSERT_TRUE(project.apply_data_edit(core::catalog_edits::add_entity(*project.result(), "teachers", fields, project.aliases())));
  EXPECT_EQ(counts.fills, fills + 1);
  EXPECT_TRUE(screen->pending_reload());

  // Shows whether anything else, such as the project's listener, still keeps the screen alive once
  // this test has let go of it.
  std::weak_ptr<CatalogTestScreen> weak = screen;
  screen->widget().destroy();
  screen.reset();
  in().update();
  EXPECT_TRUE(weak.expired());
  // Shown again before the undo, because a hidden screen would not fill either and the unchanged
  // count would prove nothing about the listener.
  host.shown = true;
  ASSERT_TRUE(project.undo_data());
  EXPECT_EQ(counts.fills, fills + 1);
}

}  // namespace catalog_base_test
