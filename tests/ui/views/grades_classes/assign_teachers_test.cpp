// The assign-teachers dialog on a real display: the list is twelve rows high and scrolls only
// beyond twelve rows, a row without a proposal starts on no teacher and shows its problem, and OK
// answers every row's choice ("" for no teacher); the responder answers in place of the window.
#include "ui/views/grades_classes/assign_teachers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/inputs.hpp"

namespace assign_teachers_test {

using gui_test::KitTest;
using gui_test::when_shown;
namespace tk = ui::tk;
namespace at = ui::views::assign_teachers;
using ui::theme::px;

class AssignTeachersDialogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    at::responder = nullptr;
    KitTest::TearDown();
  }

  // `n` rows proposing T1 of T1 and T2, the last one with nobody proposed and a problem.
  static std::vector<at::AssignRow> rows(int n) {
    std::vector<at::AssignRow> out;
    for (int i = 0; i < n; ++i)
      out.push_back({{"S" + std::to_string(i), "MAT"}, "Section " + std::to_string(i) + " · Maths", "T1",
                     {{"T1", "Ana (4 of 20 periods)"}, {"T2", "Bo (4 periods)"}}});
    out.back().teacher_id = "";
    out.back().problem = "Every teacher who can teach it has used up the contract periods.";
    return out;
  }
};

TEST_F(AssignTeachersDialogTest, TwelveRowsFitAndAThirteenthScrolls) {
  for (const int n : {1, 12, 13}) {
    bool checked = false;
    when_shown([&](const tk::Toplevel& window) {
      auto dialog = window.interp().owner<at::AssignTeachersDialog>(window.path());
      ASSERT_TRUE(dialog);
      window.interp().update();
      EXPECT_EQ(dialog->canvas().reqheight(), px(at::ROW_HEIGHT) * std::min(n, 12)) << n;
      EXPECT_EQ(dialog->bar().widget().ismapped(), n > 12) << n;
      // Every row is on the inner frame, whose size sets the scroll region: only a thirteenth row
      // lies beyond the view.
      EXPECT_EQ(dialog->choices().size(), static_cast<std::size_t>(n));
      EXPECT_EQ(dialog->bar().needed(), n > 12) << n;
      checked = true;
      dialog->cancel().call("invoke");
    });
    EXPECT_EQ(at::ask(top, rows(n)), std::nullopt) << n;
    EXPECT_TRUE(checked) << n;
  }
}

TEST_F(AssignTeachersDialogTest, OkAnswersEveryChoiceAndNoTeacherAsEmpty) {
  auto dialog = tk::make<at::AssignTeachersDialog>(top, rows(3));
  in().update();
  // The row without a proposal starts on no teacher and shows its problem in the danger colour.
  const ui::widgets::Choice& last = *dialog->choices().at({"S2", "MAT"});
  EXPECT_EQ(last.value(), std::string(at::NONE));
  EXPECT_EQ(last.widget().get(), core::i18n::t("assign_teachers.unassigned"));
  ASSERT_EQ(dialog->problems().size(), 1u);
  EXPECT_EQ(dialog->problems().at({"S2", "MAT"}).cget_str("-foreground"), ui::theme::TOKENS.danger);
  EXPECT_EQ(dialog->summary_label().cget_str("-text"),
            core::i18n::t("assign_teachers.summary", {{"assigned", 2}, {"total", 3}}));

  dialog->choices().at({"S0", "MAT"})->set_value(std::string(at::NONE));
  dialog->choices().at({"S1", "MAT"})->set_value("T2");
  dialog->_accept();
  ASSERT_TRUE(dialog->result());
  EXPECT_EQ(*dialog->result(), (at::Answer{{{"S0", "MAT"}, ""}, {{"S1", "MAT"}, "T2"}, {{"S2", "MAT"}, ""}}));
  EXPECT_FALSE(dialog->widget().exists());
}

TEST_F(AssignTeachersDialogTest, TheResponderAnswersWithoutAWindow) {
  std::vector<at::AssignRow> seen;
  at::responder = [&](const std::vector<at::AssignRow>& given) {
    seen = given;
    return std::optional<at::Answer>(at::Answer{{{"S0", "MAT"}, "T2"}});
  };
  // A window would block here until closed: ask returns at once.
  EXPECT_EQ(at::ask(top, rows(2)), (std::optional<at::Answer>(at::Answer{{{"S0", "MAT"}, "T2"}})));
  EXPECT_EQ(seen, rows(2));
}

}  // namespace assign_teachers_test
