// The status bar on screen: checks with their icons and dividers, the state dot, the saved text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/icons.hpp"
#include "ui/widgets/status_bar.hpp"

namespace status_bar_test {

using gui_test::KitTest;
using gui_test::descendants;
namespace tk = ui::tk;
using ui::theme::TOKENS;
using namespace ui::widgets;
using core::i18n::t;

TEST_F(KitTest, StatusBarRendersChecksWithIconsAndDividers) {
  auto bar = tk::make<StatusBar>(top);
  bar->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});
  EXPECT_TRUE(bar->checks_frame().children().empty());
  EXPECT_EQ(bar->saved_text(), "");
  EXPECT_EQ(bar->state_text(), t("status.ready"));
  EXPECT_EQ(bar->dot_color(), TOKENS.success);

  int calls = 0;
  bar->set_checks({[&] { ++calls; return status_bar::CheckResult("12 teachers"); },
                   [&] { ++calls; return status_bar::CheckResult("3 sections", false); },
                   [&] { ++calls; return status_bar::CheckResult("Solved", true); }});
  EXPECT_EQ(calls, 3);
  const auto children = bar->checks_frame().children();
  ASSERT_EQ(children.size(), 8u);  // icon, text, line, icon, text, line, icon, text
  EXPECT_EQ(children[2].winfo_class(), "Frame");
  EXPECT_EQ(children[5].winfo_class(), "Frame");
  EXPECT_EQ(descendants(bar->checks_frame(), "Frame").size(), 2u);
  EXPECT_EQ(children[0].cget_str("-image"), ui::icons::icon("check-circle", 16, TOKENS.success).name());
  EXPECT_EQ(children[3].cget_str("-image"), ui::icons::icon("alert-triangle", 16, TOKENS.warning).name());
  EXPECT_EQ(children[6].cget_str("-image"), ui::icons::icon("check-circle", 16, TOKENS.success).name());
  EXPECT_EQ(children[4].cget_str("-text"), "3 sections");
  EXPECT_EQ(children[4].cget_str("-fg"), TOKENS.text);

  // A change of language calls every check again and rebuilds them.
  bar->retranslate();
  EXPECT_EQ(calls, 6);
  EXPECT_FALSE(children[0].exists());
  EXPECT_EQ(bar->checks_frame().children().size(), 8u);
  bar->set_checks({});
  EXPECT_TRUE(bar->checks_frame().children().empty());

  // A failing check leaves what was rendered before it, and the line placed for it.
  EXPECT_THROW(bar->set_checks({[] { return status_bar::CheckResult("ok"); },
                                []() -> status_bar::CheckResult { throw std::runtime_error("no data"); }}),
               std::runtime_error);
  EXPECT_EQ(bar->checks_frame().children().size(), 3u);
}

TEST_F(KitTest, StatusBarStateAndLastSaved) {
  auto bar = tk::make<StatusBar>(top);
  bar->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});
  bar->set_state(status_bar::SOLVING);
  EXPECT_EQ(bar->dot_color(), "#1E88E5");
  EXPECT_EQ(bar->state_text(), t("status.solving"));
  bar->set_state(status_bar::UNSAVED);
  EXPECT_EQ(bar->dot_color(), TOKENS.warning);
  bar->retranslate();
  EXPECT_EQ(bar->dot_color(), TOKENS.warning);

  const core::date_format::DateTime when{2026, 12, 17, 8, 5, 0};
  bar->set_last_saved(when);
  EXPECT_EQ(bar->saved_text(), status_bar::saved_text(when, true));
  EXPECT_NE(bar->saved_text().find("08:05"), std::string::npos);
  bar->set_last_saved(std::nullopt);
  EXPECT_EQ(bar->saved_text(), t("status.never_saved"));
  bar->set_last_saved(when, false);
  EXPECT_EQ(bar->saved_text(), "");
}

// The checks take the room the texts at the right leave, whichever of them changes last: the last
// check is cut with an ellipsis, never pushed under the saved text.
TEST_F(KitTest, StatusBarChecksGiveWayToTheTextsAtTheRight) {
  top.set_geometry("640x60+0+0");
  auto bar = tk::make<StatusBar>(top);
  bar->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});
  ASSERT_TRUE(gui_test::pump_until([&] { return bar->checks_frame().width() > 1 && top.width() == 640; }));
  bar->set_checks({[] { return status_bar::CheckResult("121 teachers with their lessons"); },
                   [] { return status_bar::CheckResult("60 sections configured"); },
                   [] { return status_bar::CheckResult("No timetable yet, generate one", false); }});
  // Every check's text gets the width it asks for (the packer squeezes the last one otherwise).
  const auto squeezed = [&] {
    std::string out;
    for (const tk::Widget& child : bar->checks_frame().children())
      if (child.winfo_class() == "Label" && !child.cget_str("-text").empty() && child.width() + 1 < child.reqwidth())
        out += child.cget_str("-text") + " (" + std::to_string(child.width()) + " of " +
               std::to_string(child.reqwidth()) + ") ";
    return out;
  };
  const auto fits = [&] { return squeezed().empty(); };
  ASSERT_TRUE(gui_test::pump_until(fits)) << squeezed() << "in " << bar->checks_frame().width();
  const core::date_format::DateTime when{2026, 12, 17, 8, 5, 0};
  for (const auto& change : std::vector<std::function<void()>>{[&] { bar->set_last_saved(when); },
                                                                [&] { bar->set_state(status_bar::UNSAVED); }}) {
    change();
    EXPECT_TRUE(gui_test::pump_until(fits)) << squeezed() << "beside " << bar->saved_text() << " / " << bar->state_text();
  }
  const auto children = bar->checks_frame().children();
  EXPECT_TRUE(children.back().cget_str("-text").ends_with("\u2026")) << children.back().cget_str("-text");
}

// The saving time arrives after the checks (a workbook opened or saved): the checks give it room,
// the last one cut at its end with "…", none drawn under it.
TEST_F(KitTest, StatusBarChecksMakeRoomForALaterSavingTimeAndState) {
  top.set_geometry("1000x60");
  auto bar = tk::make<StatusBar>(top);
  bar->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});
  bar->set_checks({[] { return status_bar::CheckResult("60 sections configured"); },
                   [] { return status_bar::CheckResult("0 sections plan more periods than their week holds"); },
                   [] { return status_bar::CheckResult("Timetable out of date", false); }});
  in().update();
  bar->set_last_saved(core::date_format::DateTime{2026, 12, 19, 19, 20, 0});
  bar->set_state(status_bar::UNSAVED);
  in().update();
  const auto labels = descendants(bar->checks_frame(), "Label");
  const tk::Widget last = labels.back();
  const std::string shown = last.cget_str("-text");
  EXPECT_TRUE(shown.ends_with(t("format.ellipsis"))) << shown;
  EXPECT_TRUE(std::string("Timetable out of date").starts_with(shown.substr(0, shown.size() - t("format.ellipsis").size())))
      << shown;
  for (const tk::Widget& label : labels) {
    SCOPED_TRACE(label.cget_str("-text"));
    EXPECT_GE(label.width(), label.reqwidth());
  }
  const auto saved = descendants(bar->widget(), "Label");
  const auto at = std::find_if(saved.begin(), saved.end(), [&](const tk::Widget& w) {
    return w.cget_str("-text") == bar->saved_text();
  });
  ASSERT_NE(at, saved.end());
  EXPECT_LE(last.rootx() + last.width(), at->rootx());
}

}  // namespace status_bar_test
