// The shelf panel on a real display: chips, overflow note, messages, presses and search writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/matrix/shelf.hpp"
#include "ui/look/theme.hpp"
#include "ui/matrix/shelf_logic.hpp"
#include "ui/tk/font.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/inputs.hpp"

namespace shelf_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace widgets = ui::widgets;
using ui::matrix::Shelf;
using ui::matrix::ShelfItem;

std::vector<ShelfItem> items(int count) {
  std::vector<ShelfItem> out;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    out.push_back(ShelfItem{"L" + n + "#1", "S" + std::to_string(i % 3), "SUB" + std::to_string(i % 2),
                            i % 2 ? "Arte" : "Matemáticas", i % 4 ? std::optional<std::string>("#336699") : std::nullopt,
                            "T1", "Ana", "ANA", 1 + i % 2, i});
  }
  return out;
}

std::map<std::string, std::string> grid_info(const tk::Widget& w) {
  const auto list = w.interp().call({"grid", "info", w.path()}).to_strings();
  std::map<std::string, std::string> out;
  for (std::size_t i = 0; i + 1 < list.size(); i += 2) out[list[i]] = list[i + 1];
  return out;
}

class ShelfTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
    shelf = tk::make<Shelf>(top);
    shelf->widget().pack({.fill = tk::Fill::Both, .expand = true});
    in().update();
  }

  // The labels of the strip that are no chip: the message or the overflow note.
  std::vector<tk::Widget> loose_labels() const {
    std::vector<tk::Widget> out;
    for (const auto& w : shelf->strip().children())
      if (w.winfo_class() == "Label") out.push_back(w);
    return out;
  }

  std::shared_ptr<Shelf> shelf;
};

TEST_F(ShelfTest, SixtyChipsAndANoteForSeventyFiveItems) {
  const auto list = items(75);
  shelf->set_items(list);
  EXPECT_EQ(shelf->total(), 75u);
  EXPECT_EQ(shelf->chips().size(), 60u);
  EXPECT_EQ(ui::widgets::elided::full_text(shelf->title_label()), core::i18n::t("matrix.shelf.title", {{"count", 75}}));
  auto thirty_first = grid_info(shelf->chips().at(list[30].block_id));
  EXPECT_EQ(thirty_first["-row"], "0");
  EXPECT_EQ(thirty_first["-column"], "15");
  auto last = grid_info(shelf->chips().at(list[59].block_id));
  EXPECT_EQ(last["-row"], "1");
  EXPECT_EQ(last["-column"], "29");
  EXPECT_FALSE(shelf->chips().count(list[60].block_id));

  const auto notes = loose_labels();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].cget_str("-text"), core::i18n::tn("matrix.shelf.more", 15));
  auto note = grid_info(notes[0]);
  EXPECT_EQ(note["-column"], "30");
  EXPECT_EQ(note["-rowspan"], "2");

  // One row: the chips continue to the right and the note stands in column 60.
  shelf->set_rows(0);
  EXPECT_EQ(shelf->rows(), 1);
  EXPECT_EQ(grid_info(shelf->chips().at(list[30].block_id))["-column"], "30");
  EXPECT_EQ(grid_info(loose_labels().at(0))["-column"], "60");
  // A chip's lines: its texts, in the text colour that contrasts with its subject's colour.
  const auto lines = shelf->chips().at(list[1].block_id).children();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].cget_str("-text"), ui::matrix::shelf_logic::chip_title(list[1]));
  EXPECT_EQ(lines[1].cget_str("-text"), ui::matrix::shelf_logic::chip_detail(list[1]));
  EXPECT_EQ(shelf->chips().at(list[1].block_id).cget_str("-bg"), "#336699");
}

TEST_F(ShelfTest, MessagesFiltersAndRepeatedItems) {
  // Given nothing yet, the shelf has nothing to place; given no unplaced block, every block is placed.
  EXPECT_EQ(loose_labels().at(0).cget_str("-text"), core::i18n::t("matrix.shelf.nothing"));
  shelf->set_items({});
  EXPECT_EQ(loose_labels().at(0).cget_str("-text"), core::i18n::t("matrix.shelf.empty"));
  shelf->set_items({}, ui::matrix::shelf_logic::Held::UNKNOWN);
  EXPECT_EQ(loose_labels().at(0).cget_str("-text"), core::i18n::t("matrix.empty_errors"));

  const auto list = items(6);
  shelf->set_items(list);
  const std::size_t renders = shelf->render_count();
  shelf->set_items(list);  // the same items and flag: nothing to do
  shelf->set_rows(2);      // the same row count
  EXPECT_EQ(shelf->render_count(), renders);

  shelf->set_grade_filter("S1");
  EXPECT_EQ(shelf->chips().size(), 2u);
  EXPECT_EQ(shelf->grade_filter().value(), "S1");
  shelf->set_search("  arte ");
  EXPECT_EQ(shelf->chips().size(), 1u);
  shelf->set_search("nothing like it");
  EXPECT_TRUE(shelf->chips().empty());
  EXPECT_EQ(loose_labels().at(0).cget_str("-text"), core::i18n::t("matrix.shelf.no_match"));
  EXPECT_EQ(ui::widgets::elided::full_text(shelf->title_label()), core::i18n::t("matrix.shelf.title", {{"count", 6}}));

  // A refill without the chosen class falls back to every class; the search stays.
  shelf->set_search("");
  shelf->set_items(items(1));
  EXPECT_EQ(shelf->grade_filter().value(), "*");
  EXPECT_EQ(shelf->chips().size(), 1u);
  shelf->set_grade_filter(std::nullopt);
  EXPECT_EQ(shelf->grade_filter().value(), "*");
}

TEST_F(ShelfTest, PressOnAChipLineCallsTheHostOnce) {
  const auto list = items(5);
  shelf->set_items(list);
  in().update();
  std::vector<std::tuple<std::string, int, int>> presses;
  int motions = 0, releases = 0;
  shelf->on_chip_press = [&](const ShelfItem& item, int x, int y) { presses.emplace_back(item.block_id, x, y); };
  shelf->on_chip_motion = [&](int, int) { ++motions; };
  shelf->on_chip_release = [&](int, int) { ++releases; };
  const auto line = shelf->chips().at(list[3].block_id).children().at(1);
  line.event_generate("<ButtonPress-1>", {.x = 2, .y = 2, .x_root = 321, .y_root = 123, .button = 1});
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0], std::make_tuple(list[3].block_id, 321, 123));
  line.event_generate("<B1-Motion>", {.x = 900, .y = 900, .x_root = 900, .y_root = 900, .state = 1u << 8});
  line.event_generate("<ButtonRelease-1>", {.x = 900, .y = 900, .x_root = 900, .y_root = 900, .button = 1});
  EXPECT_EQ(motions, 1);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(presses.size(), 1u);

  // Other items shown in the strip's chips: each chip reads and names the item it shows now.
  auto next = items(7);
  std::rotate(next.begin(), next.begin() + 4, next.end());
  shelf->set_items(next);
  in().update();
  for (const ShelfItem& item : next) {
    const tk::Widget chip = shelf->chips().at(item.block_id);
    EXPECT_EQ(chip.children().at(0).cget_str("-text"), ui::matrix::shelf_logic::chip_title(item)) << item.block_id;
    chip.children().at(1).event_generate("<ButtonPress-1>", {.x = 2, .y = 2, .x_root = 5, .y_root = 6, .button = 1});
    ASSERT_FALSE(presses.empty());
    EXPECT_EQ(std::get<0>(presses.back()), item.block_id);
  }
  EXPECT_EQ(presses.size(), 1 + next.size());
}

// A chip that comes under a pointer at rest (the strip filled in under it) gets the crossing event
// alone and shows no tip; the pointer moving over it schedules the chip's own tip.
TEST_F(ShelfTest, ChipTipWaitsForThePointerToMoveOverTheChip) {
  const auto list = items(3);
  shelf->set_items(list);
  in().update();
  const tk::Widget first = shelf->chips().at(list[0].block_id);
  const int x = first.rootx() + first.width() / 2, y = first.rooty() + first.height() / 2;
  shelf->set_items({});
  in().update();
  top.event_generate("<Motion>", {.x = x - top.rootx(), .y = y - top.rooty(), .warp = true});
  in().update_without_timers();
  shelf->set_items(list);
  in().update_without_timers();
  const tk::Widget under = shelf->chips().at(list[0].block_id);
  const std::optional<tk::Widget> pointed = in().containing(x, y);
  ASSERT_TRUE(pointed && (*pointed == under || pointed->parent() == under)) << "the chip is not under the pointer";
  EXPECT_FALSE(shelf->tooltip().pending());
  EXPECT_FALSE(shelf->tooltip().shown());

  top.event_generate("<Motion>", {.x = x + 2 - top.rootx(), .y = y - top.rooty(), .warp = true});
  in().update_without_timers();
  EXPECT_TRUE(shelf->tooltip().pending() || shelf->tooltip().shown());
  EXPECT_EQ(shelf->tooltip().text(), ui::matrix::shelf_logic::cause_text(list[0]));
}

TEST_F(ShelfTest, SearchWritesRenderEachTimeWithoutGrowingTheCallbacks) {
  shelf->set_items(items(8));
  shelf->set_search("a");
  const std::size_t callbacks = in().callback_count();
  const std::size_t renders = shelf->render_count();
  for (int i = 0; i < 200; ++i) shelf->set_search(i % 2 ? "a" : "A");
  EXPECT_EQ(shelf->render_count(), renders + 200);
  in().update();
  EXPECT_EQ(in().callback_count(), callbacks);
  EXPECT_EQ(shelf->chips().size(), 8u);
  // A write straight into the entry's variable renders as well.
  shelf->search_entry().set("matem");
  EXPECT_EQ(shelf->chips().size(), 4u);
}

TEST_F(ShelfTest, WheelScrollsTheStripSideways) {
  shelf->set_items(items(60));
  top.set_geometry("300x200+40+40");
  gui_test::pump_until([&] { return shelf->canvas().xview().second < 1.0; });
  ASSERT_LT(shelf->canvas().xview().second, 1.0);
  shelf->canvas().event_generate("<MouseWheel>", {.delta = -240});
  const double moved = shelf->canvas().xview().first;
  EXPECT_GT(moved, 0.0);
  shelf->canvas().event_generate("<MouseWheel>", {.delta = 60});
  EXPECT_EQ(shelf->canvas().xview().first, moved);
  shelf->canvas().event_generate("<MouseWheel>", {.delta = 240});
  EXPECT_EQ(shelf->canvas().xview().first, 0.0);
}

// A wheel turned over a chip, across with Shift or down, as a wheel event or as button 5, scrolls
// the strip as between the chips, and the tip of the chip that moved away goes.
TEST_F(ShelfTest, AWheelOverAChipScrollsTheStripAndTakesTheTipAway) {
  const auto list = items(60);
  shelf->set_items(list);
  top.set_geometry("500x200+40+40");
  ASSERT_TRUE(gui_test::pump_until([&] { return shelf->canvas().xview().second < 1.0; }));
  const struct {
    const char* sequence;
    tk::EventOptions turn;
  } turns[] = {
      {"<Shift-MouseWheel>", {.delta = -120, .state = tk::SHIFT_MASK}},
      {"<Shift-Button-5>", {.button = 5, .state = tk::SHIFT_MASK}},
      {"<MouseWheel>", {.delta = -120}},
      {"<Button-5>", {.button = 5}},
  };
  for (const auto& [sequence, options] : turns) {
    shelf->canvas().xview_moveto(0.0);
    in().update();
    const tk::Widget line = shelf->chips().at(list[0].block_id).children().at(0);
    line.event_generate("<Motion>", {.x = 3, .y = 3, .x_root = line.rootx() + 3, .y_root = line.rooty() + 3});
    ASSERT_TRUE(gui_test::pump_until([&] { return shelf->tooltip().shown(); })) << sequence;
    tk::EventOptions at = options;
    at.x = 3;
    at.y = 3;
    line.event_generate(sequence, at);
    in().update();
    EXPECT_GT(shelf->canvas().xview().first, 0.0) << sequence;
    EXPECT_FALSE(shelf->tooltip().shown()) << sequence;
    EXPECT_FALSE(shelf->tooltip().pending()) << sequence;
  }
}

// The filters show their own state, "every class" and the like, whole in both languages, and the
// title its whole count: beside each other where one line holds them, else the filters and the
// search on a line of their own under the title, which makes the header that much taller.
TEST_F(ShelfTest, TheFiltersAndTheTitleReadWholeOnOneLineOrTwo) {
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    shelf->set_items(items(3000));
    shelf->retranslate();
    in().update();
    const widgets::Choice* filters[] = {&shelf->grade_filter(), &shelf->subject_filter(), &shelf->teacher_filter()};
    const char* keys[] = {"matrix.shelf.all_grades", "matrix.shelf.all_subjects", "matrix.shelf.all_teachers"};
    int tools = shelf->search_entry().reqwidth();
    for (const auto* filter : filters) tools += filter->widget().reqwidth();
    const bool was_wrapped = shelf->header_wrapped();
    int flips = 0;
    shelf->on_header_lines = [&flips] { ++flips; };
    // Wide enough for one line, then only for the filters and the search under the title.
    for (const int width : {tools + 600, tools + 80}) {
      top.set_geometry(std::to_string(width) + "x220+40+40");
      in().update();
      const bool narrow = width == tools + 80;
      ASSERT_TRUE(gui_test::pump_until([&] { return shelf->header_wrapped() == narrow; })) << language << width;
      in().update();
      for (std::size_t i = 0; i < 3; ++i) {
        const tk::Combobox& box = filters[i]->widget();
        const std::string label = core::i18n::t(keys[i]);
        EXPECT_EQ(box.get(), label) << language << width;
        EXPECT_FALSE(filters[i]->cut()) << language << width << label;
        const tk::Font font = tk::Font::named(box.interp(), box.cget_str("-font"));
        EXPECT_GE(box.width() - ui::theme::px(widgets::Choice::FIELD_CHROME), font.measure(label)) << language << label;
      }
      EXPECT_FALSE(ui::widgets::elided::cut(shelf->title_label())) << language << width;
      const tk::Widget& grade = shelf->grade_filter().widget();
      const tk::Widget& title = shelf->title_label();
      if (narrow) {
        EXPECT_GT(shelf->header_extra(), 0) << language;
        EXPECT_GE(grade.rooty(), title.rooty() + title.height()) << language << ": the filters under the title";
      } else {
        EXPECT_EQ(shelf->header_extra(), 0) << language;
        EXPECT_GE(grade.rootx(), title.rootx() + title.width()) << language << ": the filters beside the title";
      }
    }
    EXPECT_EQ(flips, was_wrapped ? 2 : 1) << language;
    shelf->on_header_lines = nullptr;
  }
}

// The filters and the search keep their places whatever blocks the shelf lists: from none to the
// first block sent to it, with longer names than the "every …" entries, and back.
TEST_F(ShelfTest, TheFiltersKeepTheirPlacesWhateverTheBlocksListed) {
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    top.set_geometry("1280x220+40+40");
    shelf->set_items({});
    shelf->retranslate();
    in().update();
    const auto places = [&] {
      std::vector<int> out;
      const std::vector<tk::Widget> held{shelf->grade_filter().widget(), shelf->subject_filter().widget(),
                                         shelf->teacher_filter().widget(), shelf->search_entry()};
      for (const tk::Widget& w : held)
        for (const int v : {w.rootx(), w.rooty(), w.width()}) out.push_back(v);
      return out;
    };
    const std::vector<int> empty = places();
    std::vector<ShelfItem> one = items(1);
    one[0].section_id = "CL4.A";
    one[0].subject_name = "Lengua Castellana y Literatura";
    one[0].teacher_name = "Adela Cantalapiedra";
    one[0].section_label = "4.º Bachillerato A (Ciencias)";
    for (const std::vector<ShelfItem>& listed : {one, items(40), std::vector<ShelfItem>{}}) {
      shelf->set_items(listed);
      in().update();
      EXPECT_EQ(places(), empty) << language << " with " << listed.size() << " blocks";
    }
  }
  core::i18n::set_language("en");
}

}  // namespace shelf_test
