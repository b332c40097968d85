// The inspector panel on a real display: empty until a placed chip is shown, its rows, notes and
// buttons for a pinned block, its callbacks, and a change of language without a new show.
#include "ui/matrix/inspector.hpp"

#include <gtest/gtest.h>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/matrix/editing_fixture.hpp"
#include "ui/look/theme.hpp"

namespace inspector_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::matrix::Inspector;
using ui::matrix::view_logic::BadgeSpec;
using ui::theme::TOKENS;

class InspectorTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::logging::set_stderr_enabled(false);
    core::i18n::set_language("en");
    project.open(editing_fixture::write_school(dir / "school.xlsx"));
    top.set_geometry("400x700+40+40");
    panel = tk::make<Inspector>(top, project, [this] { ++pins; }, [this] { ++unassigns; });
    panel->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
    in().update();
  }
  void TearDown() override {
    core::i18n::set_language("en");
    core::logging::set_stderr_enabled(true);
    KitTest::TearDown();
  }
  static BadgeSpec badge(const std::string& id, bool pinned) {
    BadgeSpec b;
    b.block_id = id;
    b.pinned = pinned;
    b.section = "A";
    b.subjects = {"Maths"};
    b.teachers = {"Ana"};
    b.rooms = {"Room 1"};
    return b;
  }
  std::string text(const std::string& key) const { return panel->values().at(key).cget_str("-text"); }

  test_support::TempDir dir;
  core::project::Project project;
  std::shared_ptr<Inspector> panel;
  int pins = 0;
  int unassigns = 0;
};

TEST_F(InspectorTest, EmptyUntilAChipWithAPlaceIsShown) {
  EXPECT_EQ(panel->widget().width(), ui::theme::px(260));
  EXPECT_TRUE(panel->empty_label().ismapped());
  EXPECT_FALSE(panel->details().ismapped());
  EXPECT_EQ(panel->empty_label().cget_str("-text"), core::i18n::t("inspector.empty"));
  EXPECT_FALSE(panel->block_id());

  panel->show(badge("L1#1", false));  // no place: still empty, but the id is known
  in().update();
  EXPECT_TRUE(panel->empty_label().ismapped());
  EXPECT_EQ(panel->block_id(), std::optional<std::string>("L1#1"));

  panel->show(badge("L1#2", false), Inspector::Where{"tue", "08:00", "08:45"});
  in().update();
  EXPECT_FALSE(panel->empty_label().ismapped());
  EXPECT_TRUE(panel->details().ismapped());
  EXPECT_EQ(text("time"), "Tuesday, 08:00 to 08:45");
  EXPECT_EQ(panel->notes().cget_str("-fg"), TOKENS.warning);  // Maths is on Monday too
  EXPECT_EQ(panel->notes().cget_str("-wraplength"), std::to_string(ui::theme::px(232)));
  EXPECT_EQ(panel->values().at("subject").cget_str("-wraplength"), std::to_string(ui::theme::px(232)));

  panel->show(std::nullopt);
  in().update();
  EXPECT_TRUE(panel->empty_label().ismapped());
  EXPECT_FALSE(panel->block_id());
}

TEST_F(InspectorTest, PinnedBlockOffersUnpinOnly) {
  panel->show(badge("L2#1", true), Inspector::Where{"tue", "08:45", "09:30"});
  EXPECT_EQ(panel->pin_button().cget_str("-text"), core::i18n::t("matrix.menu.unpin"));
  EXPECT_TRUE(panel->pin_button().instate("!disabled"));
  EXPECT_TRUE(panel->unassign_button().instate("disabled"));
  EXPECT_EQ(text("state"), core::i18n::t("matrix.tooltip.state.pinned"));
  EXPECT_EQ(panel->notes().cget_str("-fg"), TOKENS.success);
  panel->pin_button().call("invoke");
  EXPECT_EQ(pins, 1);

  panel->show(badge("L2#1", false), Inspector::Where{"tue", "08:45", "09:30"});
  EXPECT_EQ(panel->pin_button().cget_str("-text"), core::i18n::t("matrix.menu.pin"));
  panel->unassign_button().call("invoke");
  EXPECT_EQ(unassigns, 1);

  project.begin_solve();
  panel->retranslate();
  EXPECT_TRUE(panel->pin_button().instate("disabled"));
  EXPECT_TRUE(panel->unassign_button().instate("disabled"));
  project.end_solve();
}

// One action per gesture: a double click on Pin here pins once (no release by its second press);
// a click after it is one of its own.
TEST_F(InspectorTest, ADoubleClickOnPinHerePinsOnce) {
  panel->show(badge("L2#1", false), Inspector::Where{"tue", "08:45", "09:30"});
  in().update();
  const tk::Widget& pin = panel->pin_button();
  const auto click = [&pin] {
    const int x = pin.width() / 2, y = pin.height() / 2;
    pin.event_generate("<ButtonPress-1>", {.x = x, .y = y, .button = 1});
    pin.event_generate("<ButtonRelease-1>", {.x = x, .y = y, .button = 1});
  };
  ASSERT_TRUE(gui_test::focus_for_keys(pin));
  click();
  click();
  in().update();
  EXPECT_EQ(pins, 1);
  panel->widget().event_generate("<ButtonPress-1>", {.x = 1, .y = 1, .button = 1});
  panel->widget().event_generate("<ButtonRelease-1>", {.x = 1, .y = 1, .button = 1});
  click();
  in().update();
  EXPECT_EQ(pins, 2);
}

TEST_F(InspectorTest, LanguageChangeRebuildsTheShownBlock) {
  panel->show(badge("L2#1", false), Inspector::Where{"tue", "08:45", "09:30"});
  core::i18n::set_language("es");
  panel->retranslate();
  EXPECT_EQ(text("time").rfind("martes", 0), 0u) << text("time");
  EXPECT_EQ(panel->captions().at("teacher").cget_str("-text"), core::i18n::tn("inspector.field.teacher", 1));
  EXPECT_EQ(panel->unassign_button().cget_str("-text"), core::i18n::t("matrix.menu.unassign"));
  EXPECT_EQ(panel->notes().cget_str("-text"), core::i18n::t("inspector.soft_none"));
}

// Both buttons show whole: side by side where the panel holds them, else one under the other, as
// in Spanish in a window short enough for the panel to scroll (its bar takes its width).
TEST_F(InspectorTest, TheButtonsReadWholeBesideOrUnderEachOther) {
  for (const char* geometry : {"400x700+40+40", "400x260+40+40"})
    for (const char* language : {"en", "es"}) {
      core::i18n::set_language(language);
      panel->retranslate();
      top.set_geometry(geometry);
      panel->show(badge("L2#1", false), Inspector::Where{"tue", "08:45", "09:30"});
      const tk::Widget& details = panel->details();
      const auto whole = [&](const tk::Widget& b) {
        return b.width() >= b.reqwidth() && b.rootx() + b.width() <= details.rootx() + details.width();
      };
      EXPECT_TRUE(gui_test::pump_until([&] {
        in().update();
        return details.width() > 1 && whole(panel->pin_button()) && whole(panel->unassign_button());
      })) << language << " " << geometry << ": " << panel->unassign_button().cget_str("-text");
    }
}

// In a window short enough for the panel to scroll (its bar takes its width), a long value and a
// long note wrap inside the panel: each label gets the width it asks for, none shows only its
// middle with letters lost at both edges.
TEST_F(InspectorTest, LongValuesAndNotesWrapInsideAScrolledPanel) {
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    panel->retranslate();
    top.set_geometry("400x260+40+40");
    panel->show(badge("L2#1", false), Inspector::Where{"tue", "08:45", "09:30"});
    const std::string note = "Teacher Ana has 3 free periods this day, more than 0. Section A has 2 free periods "
                             "this day (at most 2).";
    panel->notes().configure("-text", note);
    panel->values().at("teacher").configure("-text", "Ana Maria de los Angeles Fernandez Villanueva Santisteban");
    const tk::Widget& details = panel->details();
    const auto whole = [&](const tk::Widget& label) {
      return label.width() >= label.reqwidth() && label.rootx() >= details.rootx() &&
             label.rootx() + label.width() <= details.rootx() + details.width();
    };
    EXPECT_TRUE(gui_test::pump_until([&] {
      in().update();
      return details.width() > 1 && whole(panel->notes()) && whole(panel->values().at("teacher"));
    })) << language << ": the note is " << panel->notes().width() << " px wide, asks for " << panel->notes().reqwidth()
        << ", the panel holds " << details.width();
  }
}

}  // namespace inspector_test
