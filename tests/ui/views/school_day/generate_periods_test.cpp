// The generate-periods dialog on a real display, built but not shown: prefills the spin boxes'
// ranges do not hold, four recess rows at most, a per-level recess shorter than a period, a count
// far beyond a day's rows refused before the preview runs, a row removed by its own button, and
// Return; then shown and closed by Escape, and the responder hook.
#include "ui/views/school_day/generate_periods.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"

namespace generate_periods_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace gp = ui::views::generate_periods;
using core::i18n::t;
using core::school_day::Recess;

class GeneratePeriodsDialogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    gp::responder = nullptr;
    KitTest::TearDown();
  }
  std::shared_ptr<gp::GeneratePeriodsDialog> build(const gp::Setting& setting) {
    return tk::make<gp::GeneratePeriodsDialog>(top, "Generate", setting, preview);
  }
  std::vector<gp::Setting> previewed;
  gp::Preview preview = [this](const gp::Setting& s) {
    previewed.push_back(s);
    return std::pair<std::string, std::string>{"Day " + std::to_string(s.count), ""};
  };
};

TEST_F(GeneratePeriodsDialogTest, PrefillsSurviveAndFourRowsAtMost) {
  gp::Setting setting{"07:30", 40, 30, {}};
  for (int after : {0, 2, 4, 6, 8}) setting.recesses.push_back(Recess{after, 20});
  auto dialog = build(setting);
  EXPECT_EQ(dialog->count.get(), "30");
  EXPECT_EQ(dialog->count_box.call("get").str(), "30");
  ASSERT_EQ(dialog->recesses.size(), 4u);
  EXPECT_EQ(dialog->recesses[0]->after.get(), "0");
  EXPECT_TRUE(dialog->add_recess_button.instate("disabled"));
  EXPECT_EQ(dialog->result_label.cget_str("-text"), "Day 30");
  ASSERT_FALSE(previewed.empty());
  EXPECT_EQ(previewed.back().recesses.size(), 4u);
  EXPECT_EQ(dialog->setting()->count, 30);

  // A row's own button removes it; the add button comes back and adds after 6 + 2.
  dialog->recesses[1]->frame.children().back().call("invoke");
  ASSERT_EQ(dialog->recesses.size(), 3u);
  EXPECT_EQ(dialog->recesses[1]->after.get(), "4");
  EXPECT_TRUE(dialog->add_recess_button.instate("!disabled"));
  dialog->add_recess_button.call("invoke");
  ASSERT_EQ(dialog->recesses.size(), 4u);
  EXPECT_EQ(dialog->recesses[3]->after.get(), "8");
  EXPECT_EQ(dialog->recesses[3]->length.get(), "20");
  dialog->destroy();
}

TEST_F(GeneratePeriodsDialogTest, RefusesWhatCannotBeGeneratedWithoutAskingThePreview) {
  auto dialog = build(gp::Setting{"07:00", 40, 8, {Recess{4, 20, false, true}}});
  EXPECT_EQ(dialog->result_label.cget_str("-text"), t("generate.by_level_length", {{"minutes", std::int64_t{40}}}));
  EXPECT_TRUE(dialog->ok.instate("disabled"));
  EXPECT_TRUE(previewed.empty());
  dialog->recesses[0]->length.set("40");
  EXPECT_EQ(previewed.size(), 1u);
  EXPECT_TRUE(dialog->ok.instate("!disabled"));

  // The periods and the recess between them: far beyond a day, refused at once.
  dialog->count.set("1000000000");
  EXPECT_EQ(dialog->result_label.cget_str("-text"),
            t("problem.too_many_day_rows", {{"rows", std::int64_t{1000000001}}, {"max", std::int64_t{64}}}));
  EXPECT_TRUE(dialog->ok.instate("disabled"));
  EXPECT_EQ(previewed.size(), 1u);
  // OK (and Return) does nothing while OK is disabled; with a readable day it accepts.
  dialog->accept();
  EXPECT_TRUE(dialog->widget().exists());
  dialog->count.set("9");
  dialog->start.set("7.5");
  EXPECT_EQ(dialog->result_label.cget_str("-text"), t("generate.unreadable"));
  dialog->start.set("7.05");
  dialog->accept();
  ASSERT_TRUE(dialog->result());
  EXPECT_EQ(*dialog->result(), (gp::Setting{"07:05", 40, 9, {Recess{4, 40, false, true}}}));
}

TEST_F(GeneratePeriodsDialogTest, EscapeClosesWithoutAnAnswerAndTheResponderAnswersAlone) {
  gui_test::when_shown([](const tk::Toplevel& window) {
    ASSERT_TRUE(gui_test::focus_for_keys(window));
    window.event_generate("<Key-Escape>");
  });
  EXPECT_FALSE(gp::ask(top, "Generate", gp::Setting{}, preview));
  const std::size_t asked = previewed.size();
  gp::responder = [](const gp::Setting& s) {
    gp::Setting answer = s;
    answer.count = 5;
    return std::optional<gp::Setting>(answer);
  };
  EXPECT_EQ(gp::ask(top, "Generate", gp::Setting{}, preview)->count, 5);
  EXPECT_EQ(previewed.size(), asked);
}

}  // namespace generate_periods_test
