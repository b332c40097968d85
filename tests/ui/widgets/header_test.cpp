// The header bar on screen: what set_file, set_seed and set_save_as show, where Save changes goes,
// what the clicks call, and what a change of language drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/header.hpp"
#include "ui/widgets/header_logic.hpp"

namespace header_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::theme::TOKENS;
using namespace ui::widgets;
using core::i18n::t;

std::vector<std::string> packed(const tk::Widget& frame) {
  std::vector<std::string> paths;
  for (const tk::Obj& o : frame.interp().call({"pack", "slaves", frame.path()}).to_list()) paths.push_back(o.str());
  return paths;
}

TEST_F(KitTest, HeaderShowsFileAndSaveChangesOnce) {
  int saves = 0, files = 0;
  top.set_geometry("1400x120");
  auto header = tk::make<Header>(top, Header::Callbacks{.on_file = [&] { ++files; }, .on_save = [&] { ++saves; }});
  header->widget().pack({.fill = tk::Fill::X});
  in().update();
  EXPECT_EQ(header->file_text(), t("header.no_file"));
  EXPECT_EQ(header->file_tip(), "");
  EXPECT_EQ(header->seed_text(), t("header.no_seed"));
  EXPECT_EQ(header->seed_tooltip(), "");
  EXPECT_FALSE(header->save_button().ismapped());

  header->set_file("plan.xlsx", true);
  header->set_file("plan.xlsx", true);
  in().update();
  EXPECT_EQ(header->file_text(), "plan.xlsx\u2022");
  const auto order = packed(header->widget());
  const auto at = [&](const tk::Widget& w) { return std::find(order.begin(), order.end(), w.path()) - order.begin(); };
  EXPECT_EQ(std::count(order.begin(), order.end(), header->save_button().path()), 1);
  EXPECT_EQ(at(header->save_button()), at(header->save_as_button) + 1);
  EXPECT_EQ(at(header->seed_chip->widget()), at(header->save_button()) + 1);
  header->save_button().call("invoke");
  EXPECT_EQ(saves, 1);

  // No name: the mark stays, Save changes goes.
  header->set_file(std::nullopt, true);
  EXPECT_EQ(header->file_text(), t("header.no_file") + "\u2022");
  const auto after = packed(header->widget());
  EXPECT_EQ(std::count(after.begin(), after.end(), header->save_button().path()), 0);

  // A name too wide for the chip is shortened and becomes the tip; a caller's tip lasts until the
  // language changes.
  const std::string wide(120, 'w');
  header->set_file(wide);
  EXPECT_NE(header->file_text(), wide);
  EXPECT_NE(header->file_text().find("\u2026"), std::string::npos);
  EXPECT_EQ(header->file_tip(), wide);
  header->set_file("plan.xlsx", false, "C:/schools/plan.xlsx");
  EXPECT_EQ(header->file_tip(), "C:/schools/plan.xlsx");
  header->retranslate();
  EXPECT_EQ(header->file_tip(), "");
  EXPECT_EQ(header->file_text(), "plan.xlsx");

  // Any part of the file chip calls on_file.
  in().update();
  header->file_chip->parts().back().event_generate("<Button-1>", {.x = 1, .y = 1});
  EXPECT_EQ(files, 1);

  header->set_save_as(false);
  EXPECT_TRUE(header->save_as_button.instate("disabled"));
  EXPECT_FALSE(header->new_button.instate("disabled"));
}

TEST_F(KitTest, HeaderSeedChipByLock) {
  int seeds = 0;
  top.set_geometry("1400x120");
  auto header = tk::make<Header>(top, Header::Callbacks{.on_seed = [&] { ++seeds; }});
  header->widget().pack({.fill = tk::Fill::X});
  header->set_seed(0, false);
  EXPECT_EQ(header->seed_text(), t("header.seed", {{"seed", std::int64_t{0}}}));
  EXPECT_EQ(header->seed_tooltip(), t("header.seed_unlocked_tip"));
  EXPECT_EQ(header->seed_label().cget_str("-fg"), TOKENS.text_muted);
  EXPECT_EQ(header->seed_chip->widget().cget_str("-highlightbackground"), TOKENS.border);

  header->set_seed(20261011, true);
  EXPECT_EQ(header->seed_label().cget_str("-fg"), "#22C55E");
  EXPECT_EQ(header->seed_chip->widget().cget_str("-highlightbackground"), "#22C55E");
  EXPECT_EQ(header->seed_tooltip(), t("header.seed_locked_tip"));
  // The lock icon stays in the success colour whatever the state.
  header->set_seed(20261011, false);
  EXPECT_EQ(header->seed_chip->parts().front().cget_str("-image"), ui::icons::icon("lock", 16, TOKENS.success).name());
  in().update();
  header->seed_chip->widget().event_generate("<Button-1>", {.x = 1, .y = 1});
  EXPECT_EQ(seeds, 1);
}

// With no file open the seed chip's click does nothing, and the chip says so: no pointing hand on
// any of its parts, no hover colour, no Tab stop (the focus it held moves on), its text and icon in
// the disabled colour; neither a click nor a key runs it. Enabled again, it is a control again.
TEST_F(KitTest, HeaderSeedChipThatDoesNothingLooksDisabled) {
  int seeds = 0;
  top.set_geometry("1400x120");
  auto header = tk::make<Header>(top, Header::Callbacks{.on_seed = [&] { ++seeds; }});
  header->widget().pack({.fill = tk::Fill::X});
  in().update();
  const tk::Widget& chip = header->seed_chip->widget();
  ASSERT_TRUE(gui_test::focus_for_keys(chip));
  header->set_seed(std::nullopt, false, false);
  in().update();
  EXPECT_NE(in().call({"focus"}).str(), chip.path());
  EXPECT_EQ(chip.cget_str("-takefocus"), "0");
  EXPECT_EQ(chip.cget_str("-cursor"), "");
  for (const tk::Widget& part : header->seed_chip->parts()) EXPECT_EQ(part.cget_str("-cursor"), "") << part.path();
  EXPECT_EQ(header->seed_label().cget_str("-fg"), ui::widgets::header::disabled_color());
  EXPECT_EQ(header->seed_chip->parts().front().cget_str("-image"),
            ui::icons::icon("lock", 16, ui::widgets::header::disabled_color()).name());
  chip.event_generate("<Enter>");
  EXPECT_EQ(chip.cget_str("-bg"), header->seed_chip->bg());
  chip.event_generate("<Button-1>", {.x = 1, .y = 1});
  header->seed_label().event_generate("<Button-1>", {.x = 1, .y = 1});
  // Given the focus by force, it still takes no key.
  ASSERT_TRUE(gui_test::focus_for_keys(chip));
  chip.event_generate("<Key-Return>");
  chip.event_generate("<Key-space>");
  in().update();
  EXPECT_EQ(seeds, 0);
  // The walk of Tab from the header's first stop never lands on it.
  std::set<std::string> stops;
  for (std::string at = top.path(); stops.insert(at).second;) at = in().call({"tk_focusNext", at}).str();
  EXPECT_FALSE(stops.contains(chip.path()));

  // A run going: the chip says nothing of a click either.
  header->set_seed(7, true, false);
  EXPECT_EQ(header->seed_tooltip(), "");
  EXPECT_EQ(header->seed_label().cget_str("-fg"), ui::widgets::header::disabled_color());

  header->set_seed(7, false, true);
  EXPECT_EQ(header->seed_tooltip(), t("header.seed_unlocked_tip"));
  EXPECT_EQ(chip.cget_str("-cursor"), "hand2");
  EXPECT_EQ(chip.cget_str("-takefocus"), "1");
  EXPECT_EQ(header->seed_label().cget_str("-fg"), TOKENS.text_muted);
  ASSERT_TRUE(gui_test::focus_for_keys(chip));
  chip.event_generate("<Key-Return>");
  EXPECT_EQ(seeds, 1);
}

// With a long name and unsaved changes in a narrow window the name gives way, shortened in its
// middle with the whole name as its tip; the settings chip stays whole inside the bar and nothing
// overlaps. A wider window gives the name back its usual room.
TEST_F(KitTest, HeaderNameGivesWayToTheSettingsChip) {
  const std::string name = "Horario_del_Colegio_Nacional_Mixto_de_Educacion_Basica_2027_version_final.pelantro.xlsx";
  top.set_geometry("1264x120+0+0");
  auto header = tk::make<Header>(top, Header::Callbacks{});
  header->widget().pack({.fill = tk::Fill::X});
  header->set_seed(1121475531, true);
  header->set_file(name, true);
  const tk::Widget& bar = header->widget();
  const auto laid_out = [&] {
    std::string out;
    const auto order = packed(bar);
    for (std::size_t i = 0; i < order.size(); ++i) {
      const tk::Widget w = tk::Widget(bar.interp(), order[i]);
      if (!w.ismapped() || w.width() < w.reqwidth()) out += order[i] + " squeezed; ";
    }
    const tk::Widget& gear = header->settings_chip->widget();
    if (gear.x() + gear.width() > bar.width()) out += "the gear out of the bar; ";
    // Left to right, each packed on the left ends before the next begins, and the last before the gear.
    std::vector<tk::Widget> left;
    for (const std::string& path : order)
      if (path != gear.path()) left.push_back(tk::Widget(bar.interp(), path));
    std::sort(left.begin(), left.end(), [](const tk::Widget& a, const tk::Widget& b) { return a.x() < b.x(); });
    for (std::size_t i = 0; i + 1 < left.size(); ++i)
      if (left[i].x() + left[i].width() > left[i + 1].x()) out += left[i].path() + " overlaps; ";
    if (!left.empty() && left.back().x() + left.back().width() > gear.x()) out += "the gear covered; ";
    return out;
  };
  for (const char* size : {"1264x120", "1180x120"}) {
    SCOPED_TRACE(size);
    top.set_geometry(size);
    EXPECT_TRUE(gui_test::pump_until([&] { return laid_out().empty(); })) << laid_out() << header->file_text();
    EXPECT_NE(header->file_text().find("\u2026"), std::string::npos) << header->file_text();
    EXPECT_TRUE(header->file_text().ends_with(".xlsx\u2022")) << header->file_text();
    EXPECT_EQ(header->file_tip(), name);
  }
  top.set_geometry("1920x120");
  const tk::Font font = ui::theme::font("body_bold");
  const auto name_width = [&] {
    const std::string shown = header->file_text();
    return font.measure(shown.substr(0, shown.size() - std::string("\u2022").size()));
  };
  EXPECT_TRUE(gui_test::pump_until([&] { return name_width() > ui::theme::px(header::MAX_NAME_WIDTH) - 20; }))
      << header->file_text();
  EXPECT_LE(name_width(), ui::theme::px(header::MAX_NAME_WIDTH));
}

// An edit shows the unsaved mark and Save changes: the file chip keeps its width, short name or
// long, and New timetable and Save as their places, in both languages and at the window's widths.
TEST_F(KitTest, HeaderButtonsKeepTheirPlacesWhenAnEditShowsSaveChanges) {
  auto header = tk::make<Header>(top, Header::Callbacks{});
  header->widget().pack({.fill = tk::Fill::X});
  header->set_seed(1121475531, true);
  const std::string long_name = "Horario_del_Colegio_Nacional_Mixto_de_Educacion_Basica_2027_version_final.pelantro.xlsx";
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    header->retranslate();
    for (const char* size : {"1280x120", "1366x120", "1920x120"}) {
      top.set_geometry(size);
      for (const std::string& name : {std::string("Colegio.pelantro.xlsx"), long_name}) {
        const auto places = [&] {
          return std::vector<int>{header->file_chip->widget().x(), header->file_chip->widget().width(),
                                  header->new_button.x(), header->save_as_button.x()};
        };
        header->set_file(name, false);
        in().update();
        ASSERT_TRUE(gui_test::pump_until([&] { return header->file_chip->widget().width() > 1; }));
        in().update();
        const std::vector<int> clean = places();
        header->set_file(name, true);
        // Settled: the name fitted again once the button is laid out.
        ASSERT_TRUE(gui_test::pump_until([&] { return header->save_button().ismapped(); }));
        in().update();
        in().update();
        EXPECT_EQ(places(), clean) << language << " " << size << " " << name;
      }
    }
  }
  core::i18n::set_language("en");
}

}  // namespace header_test
