// The status bar on screen: checks with their icons and dividers, the state dot, the saved text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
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

// The checks take the room the texts at the right leave, whether those come before the checks or
// after them (a workbook opened or saved), and whichever of them changes last: every text gets the
// width it asks for, none reaches under the saving time, and the last check (the timetable's
// state) stays whole. The screen's own checks give way first, the longest first (a check left
// whole is never wider than one cut), then the saving time; what is cut ends in "…" and shows
// whole as its tip.
TEST_F(KitTest, StatusBarChecksGiveWayToTheTextsAtTheRight) {
  struct Case {
    const char* what;
    int width;
    std::vector<std::string> checks;
    bool texts_first;
    bool saved_cut;
  };
  const std::vector<Case> cases{
      {"a narrow bar, the saving time and the state after the checks", 800,
       {"121 teachers with their lessons", "60 sections configured", "No timetable yet, generate one"}, false, false},
      {"a wide bar, a long check in the middle", 1000,
       {"60 sections configured", "0 sections plan more periods than their week holds", "0 sections have free periods",
        "Timetable out of date"},
       false, false},
      {"a narrow bar, the saving time and the state before the checks", 800,
       {"121 teachers with their lessons", "60 sections configured", "No timetable yet, generate one"}, true, false},
      {"a bar too narrow for the saving time", 520,
       {"60 sections configured", "0 sections plan more periods than their week holds", "Timetable out of date"}, true,
       true},
  };
  const core::date_format::DateTime when{2026, 12, 17, 8, 5, 0};
  const std::string ellipsis = t("format.ellipsis");
  const tk::Font font = ui::theme::font("body");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    top.set_geometry(std::to_string(c.width) + "x60+0+0");
    auto bar = tk::make<StatusBar>(top);
    bar->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});
    ASSERT_TRUE(gui_test::pump_until([&] { return bar->checks_frame().width() > 1 && top.width() == c.width; }));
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
    const std::vector<std::function<void()>> texts{[&] { bar->set_last_saved(when); },
                                                   [&] { bar->set_state(status_bar::UNSAVED); }};
    if (c.texts_first)
      for (const auto& change : texts) change();
    std::vector<std::function<status_bar::CheckResult()>> checks;
    for (std::size_t i = 0; i < c.checks.size(); ++i)
      checks.push_back([text = c.checks[i], ok = i + 1 < c.checks.size()] { return status_bar::CheckResult(text, ok); });
    bar->set_checks(checks);
    ASSERT_TRUE(gui_test::pump_until(fits)) << squeezed() << "in " << bar->checks_frame().width();
    if (!c.texts_first)
      for (const auto& change : texts) {
        change();
        EXPECT_TRUE(gui_test::pump_until(fits)) << squeezed() << "beside " << bar->saved_text() << " / " << bar->state_text();
      }

    const auto labels = descendants(bar->checks_frame(), "Label");
    std::vector<tk::Widget> check_labels;
    for (const tk::Widget& l : labels)
      if (l.cget_str("-image").empty()) check_labels.push_back(l);
    ASSERT_EQ(check_labels.size(), c.checks.size());
    EXPECT_EQ(check_labels.back().cget_str("-text"), c.checks.back());
    std::vector<std::size_t> cut, whole;
    for (std::size_t i = 0; i + 1 < c.checks.size(); ++i) {
      const std::string shown = check_labels[i].cget_str("-text");
      if (shown == c.checks[i]) {
        whole.push_back(i);
        continue;
      }
      cut.push_back(i);
      ASSERT_TRUE(shown.ends_with(ellipsis)) << shown;
      EXPECT_TRUE(c.checks[i].starts_with(shown.substr(0, shown.size() - ellipsis.size()))) << shown;
    }
    EXPECT_FALSE(cut.empty());
    for (const std::size_t i : cut)
      for (const std::size_t j : whole) EXPECT_LE(font.measure(c.checks[j]), font.measure(c.checks[i])) << c.checks[j];

    const auto all = descendants(bar->widget(), "Label");
    // The saving time: the text at the right that is not the state word.
    const auto saved = std::find_if(all.begin(), all.end(), [&](const tk::Widget& w) {
      return w.parent() != bar->checks_frame() && !w.cget_str("-text").empty() && w.cget_str("-text") != bar->state_text();
    });
    ASSERT_NE(saved, all.end());
    EXPECT_EQ(saved->cget_str("-text") != bar->saved_text(), c.saved_cut) << saved->cget_str("-text");
    if (c.saved_cut) {
      for (const std::size_t i : cut) EXPECT_EQ(check_labels[i].cget_str("-text"), ellipsis);
    }
    EXPECT_LE(check_labels.back().rootx() + check_labels.back().width(), saved->rootx());

    // The pointer on a cut check brings up its whole text.
    const tk::Widget& first_cut = check_labels[cut.front()];
    const auto tips_before = descendants(first_cut, "Toplevel");
    const int x = first_cut.width() / 2, y = first_cut.height() / 2;
    first_cut.event_generate("<Enter>", {.x = x, .y = y});
    first_cut.event_generate("<Motion>", {.x = x, .y = y, .x_root = first_cut.rootx() + x, .y_root = first_cut.rooty() + y});
    std::string tip;
    EXPECT_TRUE(gui_test::pump_until([&] {
      for (const tk::Widget& w : descendants(first_cut, "Toplevel"))
        if (std::find(tips_before.begin(), tips_before.end(), w) == tips_before.end())
          for (const tk::Widget& l : descendants(w, "Label")) tip = l.cget_str("-text");
      return !tip.empty();
    }));
    EXPECT_EQ(tip, c.checks[cut.front()]);
    first_cut.event_generate("<Leave>", {.x = x, .y = y});
    bar->widget().destroy();
  }
}

}  // namespace status_bar_test
