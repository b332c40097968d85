// The base lists dialogs on a real display: the download question's box and answers, and the
// import preview's ticks, tabs, summary and OK button, its table's fixed size and look
// (build/test-artifacts/base_import.png), and the hooks.
#include "ui/dialogs/base_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/segmented.hpp"

namespace dialog_base_file_test {

using gui_test::KitTest;
using gui_test::when_shown;
namespace tk = ui::tk;
namespace bulk = core::bulk;
namespace bf = ui::dialogs::base_file;
using core::i18n::t;
using core::i18n::tn;
using Pixel = core::image::Pixel;

// The ask functions return once their window is answered, so each test first hands when_shown the
// steps to run inside the window and then makes the call. Those steps must end by closing the
// dialog. They may capture locals by reference because the test is still inside the ask call when
// they run.
class BaseFileDialogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    // The responders are globals and tests set them to lambdas, one of which captures locals by
    // reference. Left in place, a responder would answer the next test's dialog and could use
    // variables that are gone.
    bf::download_responder = nullptr;
    bf::preview_responder = nullptr;
    KitTest::TearDown();
  }
  static bulk::Row row(std::int64_t number, std::string_view status, std::string name, std::string extra = {}) {
    bulk::Row r;
    r.number = number;
    r.status = std::string(status);
    r.cells.insert_or_assign("name", std::move(name));
    // Without an extra text the row has no notes cell at all, not an empty one.
    if (!extra.empty()) r.cells.insert_or_assign("notes", std::move(extra));
    return r;
  }
  // Subjects with two new rows, no rooms, teachers with one new and two repeated rows (one with a
  // long note), no sections, no plan; the sheets in `only` included (all when none).
  static bf::ImportPlan plan(const std::optional<std::set<std::string>>& only = std::nullopt) {
    bf::ImportPlan p;
    const auto found = [](std::vector<bulk::Row> rows) {
      bulk::Check c;
      c.rows = std::move(rows);
      return c;
    };
    p.sheets = {{"subjects", found({row(1, bulk::NEW, "Physics"), row(2, bulk::NEW, "Chemistry")})},
                {"rooms", found({})},
                {"teachers", found({row(1, bulk::NEW, "Eva"), row(2, bulk::REPEATED, "Ana", std::string(300, 'x')),
                                    row(3, bulk::REPEATED, "Luis")})},
                {"sections", found({})},
                {"plan", found({})}};
    // An absent set leaves all sheets as built, while a present but empty set leaves out every
    // sheet that has rows. Sheets without rows keep the value they were made with.
    for (auto& item : p.sheets)
      if (only && !item.found.rows.empty()) item.included = only->count(item.sheet) > 0;
    return p;
  }
  // A pixel of the success colour: the icon's strokes (their edges blend with the row).
  static bool near(const Pixel& p) {
    // All four channels, alpha included, must lie within 2 of the wanted value: a red of 36 passes
    // and 37 does not.
    const Pixel want{34, 197, 94, 255};
    for (int i = 0; i < 4; ++i)
      if (std::abs(static_cast<int>(p[i]) - static_cast<int>(want[i])) > 2) return false;
    return true;
  }
  // Key events go to the widget with the focus, so the window must have it first. A failed ASSERT
  // here leaves just this helper, not the calling test.
  static void press(const tk::Toplevel& window, const char* key) {
    ASSERT_TRUE(gui_test::focus_for_keys(window));
    window.event_generate(key);
  }
};

TEST_F(BaseFileDialogTest, TheDownloadQuestion) {
  when_shown([&](const tk::Toplevel& window) {
    // Finds the C++ dialog object behind the window, through which the steps reach its widgets.
    auto dialog = window.interp().owner<bf::DownloadDialog>(window.path());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->check().instate("disabled"));
    EXPECT_EQ(dialog->variable().get(), "0");
    EXPECT_EQ(dialog->hint().cget_str("-text"), t("base_file.include_none"));
    dialog->download().call("invoke");
  });
  // The optional holds false, which means download without the current lists. That is an answer,
  // unlike the empty optional that Escape gives below.
  EXPECT_EQ(bf::ask_download(top, false), std::optional<bool>(false));

  // Runs the dialog once with the box left alone and once with it ticked. The answer must equal
  // the tick, which also shows that the box starts unticked.
  for (const bool tick : {false, true}) {
    when_shown([&](const tk::Toplevel& window) {
      auto dialog = window.interp().owner<bf::DownloadDialog>(window.path());
      ASSERT_TRUE(dialog);
      EXPECT_TRUE(dialog->check().instate("!disabled"));
      EXPECT_EQ(dialog->hint().cget_str("-text"), t("base_file.include_hint"));
      if (tick) dialog->check().call("invoke");
      dialog->download().call("invoke");
    });
    EXPECT_EQ(bf::ask_download(top, true), std::optional<bool>(tick));
  }

  // The box is ticked first, so the empty answer shows that Escape drops the choice made so far.
  when_shown([&](const tk::Toplevel& window) {
    window.interp().owner<bf::DownloadDialog>(window.path())->check().call("invoke");
    press(window, "<Key-Escape>");
  });
  EXPECT_EQ(bf::ask_download(top, true), std::nullopt);

  std::vector<bool> asked;
  // The number of the root's children before the call. If it is unchanged afterwards, the
  // responder answered without a window being left behind.
  const auto before = in().root().children().size();
  // The responder's empty optional must come back from ask_download as it is, read as a cancelled
  // question.
  bf::download_responder = [&](bool can_include) {
    asked.push_back(can_include);
    return std::optional<bool>();
  };
  EXPECT_EQ(bf::ask_download(top, true), std::nullopt);
  EXPECT_EQ(asked, (std::vector<bool>{true}));
  EXPECT_EQ(in().root().children().size(), before);
}

TEST_F(BaseFileDialogTest, ThePreviewFollowsTheTicksAndKeepsItsTableSize) {
  std::vector<std::set<std::string>> replans;
  // Stands in for the planner: it records the ticked sheets of each request and returns the plan
  // that belongs to them.
  const bf::Replan replan = [&](const std::set<std::string>& only) {
    replans.push_back(only);
    return plan(only);
  };
  // A failed ASSERT inside the steps leaves just the lambda. This flag is set next to last, so it
  // shows that they ran to the end.
  bool checked = false;
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<bf::ImportPreviewDialog>(window.path());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(window.title(), t("base_import.title", {{"file", "lists.pelantro-base.xlsx"}}));
    // Sheets without rows can never be ticked.
    for (const char* sheet : {"rooms", "sections", "plan"}) {
      EXPECT_TRUE(dialog->checks().at(sheet).instate("disabled")) << sheet;
      EXPECT_EQ(dialog->included().at(sheet).get(), "0") << sheet;
    }
    EXPECT_EQ(dialog->included().at("subjects").get(), "1");
    // Opened on the tab asked for.
    EXPECT_EQ(dialog->tabs().value(), std::optional<std::string>("teachers"));
    EXPECT_EQ(dialog->tree().children("").size(), 3u);
    // Two new subjects and one new teacher. The two repeated teachers are not counted.
    EXPECT_EQ(dialog->ok().cget_str("-text"), tn("base_import.ok", 3));
    EXPECT_TRUE(dialog->ok().instate("!disabled"));
    // Opening the preview shows the offered plan and must not ask for another one.
    EXPECT_TRUE(replans.empty());

    // Sizes are valid only once Tk has done its pending layout, hence this update and the ones
    // before the later size checks.
    window.interp().update();
    // The table's width depends on the fixed constant and the scrollbar, not on the contents: the
    // note of 300 characters must not widen it. The height has no expected number and serves as
    // the baseline for later comparisons.
    const int width = ui::theme::px(bf::TABLE_WIDTH) + dialog->scrollbar().widget().reqwidth();
    const int height = dialog->table().height();
    EXPECT_EQ(dialog->table().width(), width);
    const auto folder = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(folder);
    tk::capture_png(window, folder / "base_import.png");
    const auto shot = tk::capture(window);
    const std::string first = dialog->tree().children("").front();
    // For a visible cell bbox gives x, y, width and height relative to the tree, and for a row
    // that is not visible it gives nothing. The size check therefore has to come before the four
    // values are used.
    const auto box = dialog->tree().call("bbox", {first, "#0"}).to_strings();
    ASSERT_EQ(box.size(), 4u);
    bool icon = false;
    const auto& tree = dialog->tree();
    // Looks through the first row's icon cell for one pixel in the success colour and stops at the
    // first hit. The first row is a new one, so its icon has that colour. The screenshot starts at
    // the window's corner, so the tree's offset within the window is added to each position.
    for (int x = std::stoi(box[0]); x < std::stoi(box[0]) + std::stoi(box[2]) && !icon; ++x)
      for (int y = std::stoi(box[1]); y < std::stoi(box[1]) + std::stoi(box[3]) && !icon; ++y)
        icon = near(shot.at(tree.rootx() - window.rootx() + x, tree.rooty() - window.rooty() + y));
    EXPECT_TRUE(icon);

    // Other tabs and re-plans keep the table's size.
    dialog->tabs().invoke("rooms");
    EXPECT_EQ(dialog->tree().children("").size(), 0u);
    EXPECT_EQ(dialog->sheet_summary().cget_str("-text"), t("base_import.none"));
    window.interp().update();
    EXPECT_EQ(dialog->table().width(), width);
    EXPECT_EQ(dialog->table().height(), height);

    // Unticking subjects asks for a plan with what is still ticked. Sheets without rows are never
    // in that set, which leaves teachers alone.
    dialog->checks().at("subjects").call("invoke");
    EXPECT_EQ(replans, (std::vector<std::set<std::string>>{{"teachers"}}));
    // The new plan must not move the user to another tab, even though the open one has no rows.
    EXPECT_EQ(dialog->tabs().value(), std::optional<std::string>("rooms"));
    // With the two subjects out, just the one new teacher is left to import.
    EXPECT_EQ(dialog->ok().cget_str("-text"), tn("base_import.ok", 1));
    // Unticking the last sheet still asks for a plan, now with an empty set. The dialog stays open
    // with its button off.
    dialog->checks().at("teachers").call("invoke");
    EXPECT_EQ(replans.back(), std::set<std::string>{});
    EXPECT_EQ(dialog->summary().cget_str("-text"), t("base_import.nothing_chosen"));
    EXPECT_EQ(dialog->ok().cget_str("-text"), t("base_import.ok_other", {{"count", 0}}));
    EXPECT_TRUE(dialog->ok().instate("disabled"));
    dialog->tabs().invoke("subjects");
    // A sheet that is left out still shows its counts, taken from the dialog's present plan and
    // not from the one it was opened with.
    EXPECT_EQ(dialog->sheet_summary().cget_str("-text"),
              t("base_import.left_out", {{"counts", bf::counts_text(dialog->plan().sheets[0].found, "subjects")}}));
    window.interp().update();
    EXPECT_EQ(dialog->table().width(), width);
    EXPECT_EQ(dialog->table().height(), height);

    // Turns OK on again, since a disabled button would ignore the invoke below and the dialog
    // would stay open.
    dialog->checks().at("subjects").call("invoke");
    checked = true;
    dialog->ok().call("invoke");
  });
  const auto accepted = bf::ask_import(top, plan(), "lists.pelantro-base.xlsx", replan, std::string("teachers"));
  EXPECT_TRUE(checked);
  ASSERT_TRUE(accepted);
  // The accepted plan is the one from the last tick, with subjects in and teachers out, not the
  // plan first offered.
  EXPECT_TRUE(accepted->sheets[0].included);
  EXPECT_FALSE(accepted->sheets[2].included);

  // Escape after a change answers none.
  when_shown([&](const tk::Toplevel& window) {
    window.interp().owner<bf::ImportPreviewDialog>(window.path())->checks().at("subjects").call("invoke");
    press(window, "<Key-Escape>");
  });
  EXPECT_EQ(bf::ask_import(top, plan(), "x", replan), std::nullopt);
}

TEST_F(BaseFileDialogTest, APreviewWithoutRowsAndTheHook) {
  // Empties the rows but keeps the five sheets, so the dialog still has its tabs and boxes to
  // build.
  bf::ImportPlan empty = plan();
  for (auto& item : empty.sheets) item.found.rows.clear();
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<bf::ImportPreviewDialog>(window.path());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->tabs().value(), std::optional<std::string>("subjects"));
    for (const auto& [sheet, check] : dialog->checks()) EXPECT_TRUE(check.instate("disabled")) << sheet;
    EXPECT_EQ(dialog->summary().cget_str("-text"), t("base_import.nothing_chosen"));
    EXPECT_TRUE(dialog->ok().instate("disabled"));
    // The empty sheet's first two columns and the state column.
    EXPECT_EQ(dialog->tree().cget("-columns").to_strings(),
              (std::vector<std::string>{"name", "abbreviation", "state"}));
    dialog->ok().call("invoke");  // disabled buttons do nothing
    // The window must still be there after OK was invoked, so the Escape below is what closes it.
    EXPECT_TRUE(window.exists());
    press(window, "<Key-Escape>");
  });
  EXPECT_EQ(bf::ask_import(top, empty, "x", [](const std::set<std::string>&) { return bf::ImportPlan{}; }),
            std::nullopt);

  int replans = 0;
  // The answer true stands for accepting the offered plan without opening the preview.
  bf::preview_responder = [](const bf::ImportPlan&) { return bf::PreviewAnswer(true); };
  const auto same = bf::ask_import(top, plan(), "x", [&](const std::set<std::string>& only) {
    ++replans;
    return plan(only);
  });
  ASSERT_TRUE(same);
  // The offered plan comes back whole with its five sheets, and the count below shows that no new
  // plan was made for it.
  EXPECT_EQ(same->sheets.size(), 5u);
  EXPECT_EQ(replans, 0);
}

}  // namespace dialog_base_file_test
