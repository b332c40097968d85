// The demos panel on screen, over demos built in a temporary data folder: cards, figure tiles
// against an independent reading of the demo workbooks, meter and card colours, keys, opening,
// arrangements, chips and hover (build/test-artifacts/demos_compact.png and demos_full.png).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/samples/demos.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/dashboard/demos_panel.hpp"

namespace demos_panel_test {

using gui_test::KitTest;
using gui_test::pump_until;
namespace tk = ui::tk;
using core::image::Pixel;
using ui::theme::px;
using ui::views::DemosPanel;

// create_directories is content with a folder that is already there, so both tests that save
// pictures can ask for the path without agreeing on who makes it.
std::filesystem::path artifacts() {
  auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  return dir;
}

// The shown tip's text, waiting for it to come up; "" when none comes within a second.
std::string tip_text(tk::Interp& in) {
  // Polls the root's Toplevel descendants until one looks like a tip: viewable, without window
  // manager decoration (overrideredirect) and with at least one child. The decoration test is what
  // keeps the fixture's own window out, since that is a viewable Toplevel with children too. The
  // text is read from the first child, so a tip whose label came second would break this.
  std::string text;
  pump_until(
      [&] {
        for (const tk::Widget& w : gui_test::descendants(in.root(), "Toplevel"))
          if (w.viewable() && in.call({"wm", "overrideredirect", w.path()}).to_bool() &&
              !w.children().empty()) {
            text = w.children()[0].cget_str("-text");
            return true;
          }
        return false;
      },
      std::chrono::seconds(1));
  return text;
}

// Counts of a demo workbook as an independent reader sees them: teachers (distinct ids),
// subjects, sections, rooms and weekly blocks.
std::string python_counts(const std::filesystem::path& book) {
  // The script skips rows whose first cell is empty and takes the column places of the class plan
  // from its heading row. Blocks come from whole division, a blank or zero block length counting
  // as 1: 5 periods in blocks of 2 give 2, and 5 with no length give 5. Teachers go through a set,
  // so a repeated id counts once here.
  const auto r = test_support::run_python(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def rows(title):
    ws = wb[title]
    head = [c.value for c in ws[1]]
    return head, [r for r in ws.iter_rows(min_row=2, values_only=True) if r[0] is not None]
h, teachers = rows('Teachers')
_, subjects = rows('Subjects')
_, sections = rows('Sections')
_, rooms = rows('Classrooms')
h, lessons = rows('Class plan')
n, b = h.index('Periods per week'), h.index('Block length')
classes = sum(int(r[n]) // max(1, int(r[b] or 1)) for r in lessons)
print(len(set(r[0] for r in teachers)), len(subjects), len(sections), len(rooms), classes)
)",
                                          {book.string()});
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and can't stand in a
  // function that returns a string.
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// The data folder lives as long as the suite, while the window, the panel and the list of opened
// ids are new for each test. No test may therefore count on a demo being absent from the folder,
// or on the order in which the tests run.
class DemosPanelTest : public KitTest {
 protected:
  static void SetUpTestSuite() {
    data_ = std::make_unique<test_support::TempDir>();
    env_ = std::make_unique<test_support::ScopedEnv>("PELANTRO_DATA_DIR", data_->path().string());
  }
  static void TearDownTestSuite() {
    // The variable goes before the folder it names, so it never points at a removed directory.
    env_.reset();
    data_.reset();
  }
  void SetUp() override {
    KitTest::SetUp();
    // A fatal failure or a skip in the base SetUp only leaves that function, so it has to be asked
    // for here before the interpreter is used.
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
    win = ui::theme_layer::themed_toplevel(in().root());
    win.set_geometry("420x560+0+0");
    panel = tk::make<DemosPanel>(win, [this](const std::string& id) { opened.push_back(id); });
    panel->widget().pack({.fill = tk::Fill::Both, .expand = true});
    // Captures, focus and pointer events need a mapped window. ASSERT in SetUp keeps the test body
    // from running without one.
    ASSERT_TRUE(win.wait_viewable(std::chrono::seconds(5)));
    in().update();
  }
  void TearDown() override {
    // SetUp may have returned before the window was made, and a test may have destroyed it.
    if (win.exists()) win.destroy();
    KitTest::TearDown();
  }
  std::string tile(const char* key) { return panel->tile_value(key).cget_str("-text"); }
  std::vector<std::string> tiles() {
    std::vector<std::string> out;
    for (const char* key : {"teachers", "subjects", "sections", "rooms", "classes", "time"}) out.push_back(tile(key));
    return out;
  }
  void key(const char* keysym) {
    // Tk hands key events to the widget with the focus, so the list takes it by force first, and
    // the update lets that happen before the key is generated. The second update runs what the key
    // set off.
    panel->list().focus_force();
    in().update();
    panel->list().event_generate(std::string("<Key-") + keysym + ">");
    in().update();
  }
  // The meter's pixels along its middle row: one per segment.
  std::vector<Pixel> meter_pixels() {
    in().update();
    const core::image::Rgba shot = tk::capture(panel->meter());
    std::vector<Pixel> out;
    // Segments start 14 px apart and are 11 px wide and 8 px high before scaling, so x = 5, 19,
    // 33, 47, 61, 75 and y = 4 fall near their middles, clear of the edges.
    for (int i = 0; i < 6; ++i) out.push_back(shot.at(i * px(14) + px(5), px(4)));
    return out;
  }

  static std::unique_ptr<test_support::TempDir> data_;
  static std::unique_ptr<test_support::ScopedEnv> env_;
  tk::Toplevel win;
  std::shared_ptr<DemosPanel> panel;
  std::vector<std::string> opened;
};

std::unique_ptr<test_support::TempDir> DemosPanelTest::data_;
std::unique_ptr<test_support::ScopedEnv> DemosPanelTest::env_;

TEST_F(DemosPanelTest, StepsThroughTheDemosWithTheirFigures) {
  std::vector<std::string> names;
  for (const tk::Widget& card : panel->list().children()) names.push_back(card.path());
  ASSERT_EQ(names.size(), 6u);
  // The list may hold nothing but the cards, in the sequence of ORDER. A separator or other extra
  // child would upset the count as well as this comparison.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(names[i], panel->card(std::string(core::demos::ORDER[i])).path());
  EXPECT_EQ(panel->name_label("large").cget_str("-text"), "Large school");
  EXPECT_EQ(panel->selected(), "basic");
  EXPECT_EQ(tiles(), (std::vector<std::string>{"4", "4", "2", "2", "40", core::i18n::t("demos.seconds_under")}));
  tk::capture_png(win, artifacts() / "demos_compact.png");

  // The selected card and its bar at the inner left edge.
  const core::image::Rgba card = tk::capture(panel->card("basic"));
  // One point 3 px above the lower edge gives the selected fill. At half height x = 0, 1 and 4
  // must be primary (border, then bar) and x = 6 must not, which bounds the bar's width.
  EXPECT_EQ(card.at(card.width / 2, card.height - 3), (Pixel{24, 61, 96, 255}));
  EXPECT_EQ(card.at(1, card.height / 2), (Pixel{30, 136, 229, 255}));
  EXPECT_EQ(card.at(4, card.height / 2), (Pixel{30, 136, 229, 255}));
  EXPECT_EQ(card.at(0, card.height / 2), (Pixel{30, 136, 229, 255}));  // the border is primary too
  EXPECT_NE(card.at(6, card.height / 2), (Pixel{30, 136, 229, 255}));

  key("Up");
  EXPECT_EQ(panel->selected(), "basic");
  // Three presses stop on the demo just before the large one, the fifth in the list, so the timed
  // press pays for the large demo alone.
  for (int i = 0; i < 3; ++i) key("Down");
  const auto first = std::chrono::steady_clock::now();
  key("Down");  // the large demo: built, read and audited on first description
  const double built_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
  EXPECT_EQ(panel->selected(), "large");
  EXPECT_EQ(tiles(), (std::vector<std::string>{"121", "38", "60", "69", "2276",
                                               core::i18n::t("demos.seconds", {{"seconds", 1}})}));
  // Ties the first five tiles to what openpyxl counts in the same workbook. The newline is the one
  // Python's print adds.
  EXPECT_EQ(python_counts(core::demos::pristine("large", "en")), "121 38 60 69 2276\n");
  for (const Pixel& p : meter_pixels()) EXPECT_EQ(p, (Pixel{244, 114, 182, 255}));
  // Leaving the large demo and coming back describes it a second time. Both durations are printed
  // and not checked, since they depend on the machine.
  key("Up");
  const auto again = std::chrono::steady_clock::now();
  key("Down");
  const double cached_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count();
  std::cerr << "first description of the large demo: " << built_s << " s; a cached one: " << cached_s << " s\n";

  key("Down");
  EXPECT_EQ(panel->selected(), "errors");
  EXPECT_EQ(tile("time"), core::i18n::t("format.empty"));
  EXPECT_EQ(tile("teachers"), "5") << "every teacher row, the repeated id too, as its dashboard counts them";
  const auto errors = meter_pixels();
  EXPECT_EQ(errors[0], (Pixel{239, 68, 68, 255}));
  for (int i = 1; i < 6; ++i) EXPECT_EQ(errors[i], (Pixel{42, 46, 55, 255})) << i;
  // The list doesn't wrap: Down on the last demo stays there, as Up on the first did.
  key("Down");
  EXPECT_EQ(panel->selected(), "errors");
  key("Return");
  EXPECT_EQ(opened, std::vector<std::string>{"errors"});
}

TEST_F(DemosPanelTest, RefusedOpeningDoesNothingAndTellsWhy) {
  panel->set_enabled(false, "A timetable is being generated");
  EXPECT_TRUE(panel->open_button().instate("disabled"));
  // The key and the double click below are both tried before the one check that nothing was
  // opened. The presses must still select the card: only opening is refused.
  key("Return");
  tk::Widget name = panel->name_label("intermediate");
  for (int i = 0; i < 2; ++i) {
    name.event_generate("<ButtonPress-1>", {.x = 3, .y = 3});
    name.event_generate("<ButtonRelease-1>", {.x = 3, .y = 3});
  }
  in().update();
  EXPECT_EQ(panel->selected(), "intermediate");
  EXPECT_TRUE(opened.empty());
  panel->open_button().event_generate("<Enter>", {.x_root = 200, .y_root = 200});
  panel->open_button().event_generate("<Motion>", {.x_root = 200, .y_root = 200});
  EXPECT_EQ(tip_text(in()), "A timetable is being generated");
  panel->open_button().event_generate("<Leave>");

  panel->set_enabled(true, "ignored");
  // Enabling drops the reason, including the text passed along with it.
  EXPECT_EQ(panel->reason(), "");
  // A press elsewhere, so that the next two presses make a double click of their own.
  panel->info().event_generate("<ButtonPress-1>", {.x = 1, .y = 1});
  panel->info().event_generate("<ButtonRelease-1>", {.x = 1, .y = 1});
  for (int i = 0; i < 2; ++i) {
    name.event_generate("<ButtonPress-1>", {.x = 3, .y = 3});
    name.event_generate("<ButtonRelease-1>", {.x = 3, .y = 3});
  }
  in().update();
  // Exactly one entry: the double click opens once, and the attempts made while disabled weren't
  // kept for later.
  EXPECT_EQ(opened, std::vector<std::string>{"intermediate"});
}

TEST_F(DemosPanelTest, ArrangementsChipsAndHover) {
  // The info area asks for its own height whatever its content asks for.
  EXPECT_EQ(panel->info().cget("-height").to_int(), px(130));
  // A frame asks for its configured height only while geometry propagation is off. With it on, the
  // requested height would follow the content.
  EXPECT_EQ(panel->info().reqheight(), px(130));
  // An empty manager name means that the tagline exists but isn't laid out; the full arrangement
  // below packs the same widget.
  EXPECT_EQ(in().call({"winfo", "manager", panel->tagline("basic").path()}).str(), "");
  panel->select("errors");
  // Compact: the errors chip shows its count with a danger icon, its whole text as tooltip.
  const tk::Widget* errors_chip = nullptr;
  // A chip has an icon and a text as its children. The search doesn't stop at the first match, so
  // with two chips showing 3 the later one would be taken.
  for (const tk::Widget& chip : panel->tags())
    if (chip.children().size() == 2 && chip.children()[1].cget_str("-text") == "3") errors_chip = &chip;
  ASSERT_NE(errors_chip, nullptr);
  in().update();
  const core::image::Rgba icon = tk::capture(errors_chip->children()[0]);
  bool danger = false;
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x) danger = danger || icon.at(x, y) == Pixel{239, 68, 68, 255};
  EXPECT_TRUE(danger);
  errors_chip->children()[1].event_generate("<Enter>", {.x_root = 100, .y_root = 500});
  errors_chip->children()[1].event_generate("<Motion>", {.x_root = 100, .y_root = 500});
  EXPECT_EQ(tip_text(in()), core::i18n::tn("demos.feature.errors", 3));
  errors_chip->children()[1].event_generate("<Leave>");

  panel->set_compact(false);
  in().update();
  EXPECT_EQ(panel->info().cget("-height").to_int(), px(286));
  EXPECT_EQ(panel->info().reqheight(), px(286));
  EXPECT_EQ(in().call({"winfo", "manager", panel->tagline("basic").path()}).str(), "pack");
  EXPECT_EQ(panel->card_tooltip("basic"), "");
  // The condition is never true, so this runs the event loop for the whole 200 ms.
  pump_until([&] { return false; }, std::chrono::milliseconds(200));  // the wrap's relayout
  tk::capture_png(win, artifacts() / "demos_full.png");

  // A press on the first card's tagline acts on "basic".
  panel->tagline("basic").event_generate("<ButtonPress-1>", {.x = 2, .y = 2});
  in().update();
  EXPECT_EQ(panel->selected(), "basic");

  // Hover: onto a card, then onto its name keeps it; onto the gap between cards clears it.
  const tk::Widget& card = panel->card("advanced");
  // The pointer is really moved, because the same generated Leave has two outcomes below that
  // differ only by where the pointer is. Inside the name at (2, 2) the card keeps its hover; at y
  // = height, the first row past the card's last, it loses it.
  gui_test::warp_to(card, 3, card.height() / 2);
  card.event_generate("<Enter>");
  EXPECT_EQ(panel->hover(), "advanced");
  const tk::Widget& name = panel->name_label("advanced");
  gui_test::warp_to(name, 2, 2);
  card.event_generate("<Leave>");
  EXPECT_EQ(panel->hover(), "advanced");
  gui_test::warp_to(card, card.width() / 2, card.height());  // the 1 px gap below the card
  card.event_generate("<Leave>");
  EXPECT_EQ(panel->hover(), std::nullopt);
}

}  // namespace demos_panel_test

namespace demos_panel_test {

TEST_F(DemosPanelTest, UnreadableFiguresAreLoggedEachTimeAndShowNothing) {
  // A data folder that is a plain file: no demo can be built there.
  const std::filesystem::path blocker = data_->path() / "not_a_folder";
  test_support::write_file(blocker, "x");
  test_support::ScopedEnv broken("PELANTRO_DATA_DIR", blocker.string());
  core::logging::Capture log;
  // Making the panel already describes "basic", hence one log entry before anything is selected.
  // The fixture's panel has just read that demo from the suite's folder, so its figures must not
  // be carried over to this one.
  auto other = tk::make<DemosPanel>(win, [](const std::string&) {});
  EXPECT_EQ(log.count("Could not read the demo basic", "ui.widgets.demos_panel"), 1);
  for (const char* key : {"teachers", "subjects", "sections", "rooms", "classes", "time"})
    EXPECT_EQ(other->tile_value(key).cget_str("-text"), core::i18n::t("format.empty")) << key;
  ASSERT_EQ(other->tags().size(), 1u);
  EXPECT_EQ(other->tags()[0].children()[1].cget_str("-text"), core::i18n::t("demos.feature.none"));
  // Selecting the demo that is already selected reads it again and logs again: a failure isn't
  // remembered as a result.
  other->select("basic");
  EXPECT_EQ(log.count("Could not read the demo basic", "ui.widgets.demos_panel"), 2);
}

}  // namespace demos_panel_test
