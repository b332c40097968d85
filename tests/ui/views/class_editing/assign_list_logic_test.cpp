// The assign list without a display: loads, the filter and the search, ticks and removals, focus
// reports, keyboard moves, the pointer's rows, the view fractions, tips, the foot and the drawing.
#include <gtest/gtest.h>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/palette.hpp"
#include "ui/views/class_editing/assign_list_logic.hpp"

namespace assign_list_logic_test {

using namespace ui::views::assign_list;
using ui::palette::TOKENS;

struct Log {
  std::vector<std::string> events;  // "draw", "foot", "focus:<key or ->", "change:<key>=<0|1>", ...
};

ListModel make(Log& log, bool with_focus = true, bool with_open = false) {
  Callbacks cb;
  cb.on_change = [&log](const std::map<std::string, bool>& m) {
    for (const auto& [k, v] : m) log.events.push_back("change:" + k + "=" + (v ? "1" : "0"));
  };
  cb.on_remove_all = [&log](const std::vector<std::string>& keys) {
    std::string s = "remove:";
    for (const auto& k : keys) s += k + ",";
    log.events.push_back(s);
  };
  if (with_focus)
    cb.on_focus = [&log](const std::optional<std::string>& k) { log.events.push_back("focus:" + k.value_or("-")); };
  if (with_open) cb.on_open = [&log](const std::string& k) { log.events.push_back("open:" + k); };
  ui::views::assign_list::Host host{[&log] { log.events.push_back("draw"); }, [&log] { log.events.push_back("foot"); }, {},
            [&log](const std::string& k) { log.events.push_back("see:" + k); }};
  return ListModel(cb, ROW, host);
}

std::vector<Element> ten() {
  std::vector<Element> out;
  for (int i = 0; i < 10; ++i) out.push_back({"k" + std::to_string(i), "Row " + std::to_string(i)});
  return out;
}

std::vector<std::string> with_prefix(const Log& log, std::string_view prefix) {
  std::vector<std::string> out;
  for (const auto& e : log.events)
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  return out;
}

class AssignListModel : public ::testing::Test {
 protected:
  void SetUp() override { core::i18n::set_language("en"); }
};

TEST_F(AssignListModel, LoadKeepsOnlyElementKeys) {
  Log log;
  ListModel m = make(log);
  m.set_elements({{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}});
  m.load({{"a", "on"}, {"x", "on"}, {"c", "mixed"}});
  EXPECT_EQ(m.state("a"), ON);
  EXPECT_EQ(m.state("b"), OFF);  // missing from the map
  EXPECT_EQ(m.state("c"), MIXED);
  EXPECT_EQ(m.state("x"), OFF);  // not an element
  EXPECT_EQ(m.visible(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(m.note("a"), Note{});
  EXPECT_FALSE(m.toggle("x"));
}

TEST_F(AssignListModel, ToggleAsksTheOwnerAndRefusesWhatItCannot) {
  Log log;
  ListModel m = make(log);
  m.set_elements({{"on", "A"}, {"off", "B"}, {"mixed", "C"}, {"locked", "D"}, {"new", "E"}});
  m.load({{"on", "on"}, {"off", "off"}, {"mixed", "mixed"}, {"locked", "on"}}, {}, {}, {}, {}, {"locked"});
  m.set_elements({{"on", "A"}, {"off", "B"}, {"mixed", "C"}, {"locked", "D"}, {"new", "E"}, {"later", "F"}});
  log.events.clear();
  EXPECT_TRUE(m.toggle("mixed"));
  EXPECT_TRUE(m.toggle("on"));
  EXPECT_TRUE(m.toggle("off"));
  EXPECT_FALSE(m.toggle("locked"));
  EXPECT_FALSE(m.toggle(std::nullopt));
  EXPECT_FALSE(m.toggle("later"));  // no state until the next load
  m.set_enabled(false);
  EXPECT_FALSE(m.toggle("off"));
  EXPECT_EQ(with_prefix(log, "change"), (std::vector<std::string>{"change:mixed=1", "change:on=0", "change:off=1"}));
  EXPECT_EQ(m.state("mixed"), MIXED);  // the owner loads the change
}

TEST_F(AssignListModel, LosingTheFocusedRowReportsNoneAfterTheRedraw) {
  Log log;
  ListModel m = make(log);
  m.set_elements({{"a", "Alpha"}, {"b", "Beta"}});
  m.load({{"a", "on"}, {"b", "on"}});
  m.set_filter(std::string(ASSIGNED));
  m.select_key("b");
  EXPECT_EQ(m.focused(), "b");
  log.events.clear();
  m.load({{"a", "on"}, {"b", "off"}});
  EXPECT_EQ(m.focused(), std::nullopt);
  EXPECT_EQ(log.events, (std::vector<std::string>{"foot", "draw", "focus:-"}));
  m.select_key(std::nullopt);  // nothing focused: nothing told
  EXPECT_EQ(with_prefix(log, "focus").size(), 1u);
  m.set_elements({{"a", "Alpha"}});
  m.select_key("a");
  log.events.clear();
  m.set_elements({{"z", "Zeta"}});  // the focused key is gone
  EXPECT_EQ(with_prefix(log, "focus"), std::vector<std::string>{"focus:-"});
}

TEST_F(AssignListModel, SearchFoldsCaseAndSpansLabelAndSearchText) {
  Log log;
  ListModel m = make(log);
  m.set_elements({{"1", "XABCX"}, {"2", "Math", "7A"}, {"3", "Straße"}, {"4", "Other"}});
  struct Case {
    const char* query;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"  aBc ", {"1"}}, {"math 7a", {"2"}}, {"STRASSE", {"3"}}, {"   ", {"1", "2", "3", "4"}}, {"zz", {}},
  };
  for (const auto& c : cases) {
    m.set_search(c.query);
    EXPECT_EQ(m.visible(), c.shown) << c.query;
  }
}

TEST_F(AssignListModel, RemoveAllTakesShownAssignedRows) {
  Log log;
  ListModel m = make(log);
  m.set_elements({{"a", "Apple"}, {"b", "Banana"}, {"c", "Apricot"}, {"d", "Avocado"}});
  m.load({{"a", "on"}, {"b", "on"}, {"c", "mixed"}, {"d", "off"}});
  m.set_search("a");  // Apple, Banana (has an a), Apricot, Avocado
  m.set_search("ap");
  m.remove_all();
  EXPECT_EQ(with_prefix(log, "remove"), std::vector<std::string>{"remove:a,c,"});
  EXPECT_EQ(m.foot().count, core::i18n::t("assign.count", {{"chosen", 1}, {"total", 2}}));
  EXPECT_TRUE(m.foot().remove_enabled);
  m.set_enabled(false);
  m.remove_all();
  EXPECT_EQ(with_prefix(log, "remove").size(), 1u);
  EXPECT_FALSE(m.foot().remove_enabled);
  m.set_enabled(true);
  m.set_search("avo");
  EXPECT_FALSE(m.foot().remove_enabled);
  m.remove_all();
  EXPECT_EQ(with_prefix(log, "remove").size(), 1u);
}

TEST_F(AssignListModel, KeyboardMovesClampAndReportRealChanges) {
  Log log;
  ListModel m = make(log);
  m.set_elements(ten());
  m.move(8);  // Next with nothing focused: the eighth row
  EXPECT_EQ(m.focused(), "k7");
  m.move(8);
  EXPECT_EQ(m.focused(), "k9");
  log.events.clear();
  m.move(1);  // Down on the last row: scrolled and redrawn, not told
  EXPECT_EQ(log.events, (std::vector<std::string>{"see:k9", "draw"}));
  m.move_to(-4);
  EXPECT_EQ(m.focused(), "k0");
  m.set_search("Row 3");
  m.move(-8);  // Prior with the focused row filtered out: the first shown
  EXPECT_EQ(m.focused(), "k3");

  Log few_log;
  ListModel few = make(few_log);
  few.set_elements({{"a", "A"}, {"b", "B"}});
  few.move(8);
  EXPECT_EQ(few.focused(), "b");
  few.set_search("none");
  few_log.events.clear();
  few.move(1);
  few.move_to(0);
  few.focus_list();
  EXPECT_TRUE(few_log.events.empty());
}

TEST_F(AssignListModel, PointerRowsBoxZoneAndDoubleClicks) {
  Log log;
  ListModel m = make(log, true, true);
  m.set_elements({{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}});
  m.load({{"a", "on"}, {"b", "off"}, {"c", "on"}}, {{"c", {"2 h", "detail"}}}, {}, {}, {}, {"a"});
  EXPECT_EQ(m.row_at(-5), std::nullopt);
  EXPECT_EQ(m.row_at(0), "a");
  EXPECT_EQ(m.row_at(45), "b");
  EXPECT_EQ(m.row_at(89.9), "c");
  EXPECT_EQ(m.row_at(90), std::nullopt);
  log.events.clear();
  m.click(28, 45);  // the box zone's edge: focus, then the tick
  EXPECT_EQ(with_prefix(log, "focus"), std::vector<std::string>{"focus:b"});
  EXPECT_EQ(with_prefix(log, "change"), std::vector<std::string>{"change:b=1"});
  m.click(29, 45);  // the focused row's label: a redraw only
  EXPECT_EQ(with_prefix(log, "focus").size(), 1u);
  EXPECT_EQ(with_prefix(log, "change").size(), 1u);
  m.click(10, 5);  // a locked box focuses and ticks nothing
  EXPECT_EQ(m.focused(), "a");
  EXPECT_EQ(with_prefix(log, "change").size(), 1u);
  m.click(10, 200);  // below the rows
  EXPECT_EQ(m.focused(), "a");

  m.double_click(100, 75);  // a row with a note opens
  m.double_click(100, 45);  // without a note it toggles
  m.double_click(10, 45);   // the box zone: nothing more
  EXPECT_EQ(with_prefix(log, "open"), std::vector<std::string>{"open:c"});
  EXPECT_EQ(with_prefix(log, "change").size(), 2u);
  m.double_toggles = false;
  m.double_click(100, 45);
  EXPECT_EQ(with_prefix(log, "change").size(), 2u);
}

TEST_F(AssignListModel, SeeScrollsTheLeast) {
  Log log;
  ListModel m = make(log);
  m.set_elements(ten());  // 300 pixels of rows
  struct Case {
    const char* key;
    double top, bottom;
    std::optional<double> to;
  };
  const Case cases[] = {
      {"k0", 0.5, 0.9, 0.0},           // above the view: to the top
      {"k9", 0.0, 0.4, 0.6},           // below: to the bottom edge
      {"k2", 0.0, 0.4, std::nullopt},  // in view
      {"k3", 0.35, 0.75, 0.3},         // cut by the top edge
      {"k7", 0.35, 0.75, 0.4},         // cut by the bottom edge
  };
  for (const auto& c : cases) {
    const auto got = m.see_fraction(c.key, c.top, c.bottom);
    ASSERT_EQ(got.has_value(), c.to.has_value()) << c.key;
    if (got) {
      EXPECT_NEAR(*got, *c.to, 1e-9) << c.key;
    }
  }
}

Measure seven() {
  return [](std::string_view, std::string_view text) { return 7 * static_cast<int>(core::text::length(text)); };
}

TEST_F(AssignListModel, LayoutOfRows) {
  Log log;
  ListModel m = make(log);
  m.set_elements({{"a", "A label that is rather long indeed"}, {"b", "Short"}, {"c", "Hello world again"}, {"d", "Quiet"}});
  m.load({{"a", "on"}, {"b", "mixed"}, {"c", "off"}, {"d", "off"}}, {{"a", {"3 h", ""}}, {"d", {"1 h", ""}}},
         {"a", "b"}, {"d"});
  m.select_key("c");
  m.set_partner("b");
  const auto ops = m.layout_rows(300, seven(), 1, false);
  const auto texts_of = [&](double mid) {
    std::vector<Op> out;
    for (const auto& op : ops)
      if (op.kind == "text" && op.coords[1] == mid) out.push_back(op);
    return out;
  };
  // Row a: note "3 h" (21 + 8) and a warning (18): room 300 - 32 - 47 - 8 = 213 for the label.
  const auto a = texts_of(15);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].text, "3 h");
  EXPECT_EQ(a[0].anchor, "e");
  EXPECT_EQ(a[0].color, TOKENS.teal);
  EXPECT_EQ(a[1].coords[0], 32);
  EXPECT_EQ(a[1].font, "body_bold");
  EXPECT_EQ(a[1].text, "A label that is rather long i…");  // 30 code points: 210 ≤ 213 < 217
  EXPECT_LE(7 * static_cast<int>(core::text::length(a[1].text)), 213);
  // The warning image sits left of the note: w − nw + px(4).
  const auto warning = std::find_if(ops.begin(), ops.end(), [](const Op& o) { return o.image == "warning"; });
  ASSERT_NE(warning, ops.end());
  EXPECT_EQ(warning->coords, (std::vector<double>{300 - 47 + 4, 15}));
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const Op& o) { return o.image == "warning"; }), 1);  // b has no note
  // Row b: mixed, a band, the body font; the partner's dashed outline.
  const auto b = texts_of(45);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].font, "body");
  EXPECT_EQ(b[0].color, TOKENS.text);
  const auto dashed = std::find_if(ops.begin(), ops.end(), [](const Op& o) { return o.dashed; });
  ASSERT_NE(dashed, ops.end());
  EXPECT_EQ(dashed->coords, (std::vector<double>{1, 31, 299, 59}));
  // Row c: focused, chosen band, its outline in primary (the owner listens to the focus).
  const auto bands = std::count_if(ops.begin(), ops.end(), [&](const Op& o) {
    return o.kind == "band" && o.color == TOKENS.chosen_row();
  });
  EXPECT_EQ(bands, 1);
  // Row d: the quiet note is muted.
  EXPECT_EQ(texts_of(105)[0].color, TOKENS.text_muted);

  // Width 1 cuts nothing; a label cut after a blank ends in the word.
  const auto narrow = m.layout_rows(1, seven(), 1, false);
  EXPECT_EQ(std::count_if(narrow.begin(), narrow.end(), [](const Op& o) { return o.text == "Hello world again"; }), 1);
  EXPECT_EQ(ListModel::cut_label("Hello world", [](std::string_view s) { return 7 * int(core::text::length(s)); }, 49),
            "Hello…");
  EXPECT_EQ(ListModel::cut_label("Hello", [](std::string_view s) { return 7 * int(core::text::length(s)); }, 3), "…");
  EXPECT_TRUE(m.label_cut("a", "A label that is rather long indeed", 300, seven()));
  EXPECT_FALSE(m.label_cut("a", "A label that is rather long", 300, seven()));
  EXPECT_TRUE(m.label_cut("b", "Short", 1, seven()));  // no room: counted as cut, drawn whole
}

TEST_F(AssignListModel, ARowShowsTheBreaksAndTabsOfItsLabelAsBlanks) {
  Log log;
  ListModel m = make(log);
  m.set_elements({{"a", "Spanish\nLanguage"}, {"b", "Arts\tand\r\ncrafts"}, {"c", "Plain"}});
  m.load({});
  std::vector<std::string> texts;
  for (const Op& op : m.layout_rows(1, seven(), 1, false))
    if (op.kind == "text") texts.push_back(op.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Spanish Language", "Arts and crafts", "Plain"}));
  EXPECT_EQ(m.tip_text(5, 1, seven()), "Spanish Language");
  // The search finds the name by what the row shows.
  m.set_search("spanish lang");
  EXPECT_EQ(m.visible(), (std::vector<std::string>{"a"}));
}

TEST_F(AssignListModel, DisabledRowsAndTips) {
  Log log;
  ListModel m = make(log);
  m.set_elements({{"a", "A very long label for the row"}, {"b", "Bee"}});
  m.load({{"a", "on"}, {"b", "mixed"}}, {{"a", {"note", "the detail"}}}, {}, {}, {{"a", "a tip"}, {"b", "bee tip"}},
         {"b"});
  auto ops = m.layout_rows(200, seven(), 1, false);
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const Op& o) { return o.image == "lock"; }), 1);
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const Op& o) { return o.kind == "band"; }), 2);
  m.set_enabled(false);
  ops = m.layout_rows(200, seven(), 1, false);
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const Op& o) { return o.kind == "band"; }), 0);
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const Op& o) { return o.image == std::string(OFF); }), 2);
  EXPECT_EQ(m.tip_text(5, 200, seven()), "A very long label for the row\nthe detail\na tip");
  EXPECT_EQ(m.tip_text(35, 200, seven()), "bee tip");
  EXPECT_EQ(m.tip_text(75, 200, seven()), "");
}

}  // namespace assign_list_logic_test
