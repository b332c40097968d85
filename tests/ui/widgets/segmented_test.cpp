// The segmented control and the choice input on a real display.
#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/segmented.hpp"

namespace segmented_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using namespace ui::widgets;
using ui::theme::TOKENS;

// Drives two controls that pick one value from a list of value and label pairs: a row of buttons
// and a drop-down. The tests click or select through Tk as a user would, and compare the values
// collected by the callback with those the control returns. Changes made by the program, whether
// to the value or to the options, must stay out of that record.
const ChoiceOptions VIEWS = {{"grade", "By grade"}, {"teacher", "By teacher"}, {"room", "By room"}};

// The -padx of a packed widget as Tk reports it.
std::string pack_padx(const tk::Widget& w) {
  auto info = w.interp().call({"pack", "info", w.path()}).to_list();
  // Tk returns a flat list of option names and values, so the loop steps by two and stops before a
  // name without a value.
  for (std::size_t i = 0; i + 1 < info.size(); i += 2)
    if (info[i].str() == "-padx") return info[i + 1].str();
  return "";
}

TEST_F(KitTest, SegmentedButtonsShowTheSelectionAndReportClicks) {
  std::vector<std::optional<std::string>> seen;
  std::shared_ptr<Segmented> seg;
  // The callback captures the variable seg by reference and reads it only on a click, when it has
  // been assigned; a call during construction would dereference a null pointer.
  seg = tk::make<Segmented>(top, VIEWS, std::nullopt, [&] { seen.push_back(seg->value()); });
  seg->widget().pack();
  in().update();
  EXPECT_EQ(seg->widget().cget_str("-bg"), TOKENS.border);
  ASSERT_EQ(seg->buttons().size(), 3u);
  EXPECT_EQ(pack_padx(seg->button("grade")), "0");
  // One pixel on the left only: the container's border colour shows through as a line between
  // neighbours, and the first button has none.
  EXPECT_EQ(pack_padx(seg->button("teacher")), "1 0");
  EXPECT_EQ(seg->button("room").cget_str("-font"), ui::theme::font("small").name());
  EXPECT_EQ(seg->value(), "grade");
  EXPECT_TRUE(seen.empty());

  auto look = [&](const std::string& v) {
    const tk::Widget& b = seg->button(v);
    return b.cget_str("-bg") + " " + b.cget_str("-fg") + " " + b.cget_str("-state") + " " + b.cget_str("-cursor");
  };
  // The string ends in a space because the selected button has an empty cursor, while the others
  // show a hand.
  EXPECT_EQ(look("grade"), TOKENS.primary + " " + TOKENS.on_primary() + " normal ");
  EXPECT_EQ(look("teacher"), TOKENS.surface_alt + " " + TOKENS.text + " normal hand2");

  seg->button("teacher").event_generate("<Button-1>");
  seg->button("teacher").event_generate("<Button-1>");  // already selected: nothing
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"teacher"}));
  EXPECT_EQ(look("teacher"), TOKENS.primary + " " + TOKENS.on_primary() + " normal ");
  EXPECT_EQ(look("grade"), TOKENS.surface_alt + " " + TOKENS.text + " normal hand2");

  seg->set_enabled("room", false);
  EXPECT_EQ(seg->button("room").cget_str("-disabledforeground"), TOKENS.text_muted);
  seg->button("room").event_generate("<Button-1>");
  // Moving the selection off "teacher" also makes the next invoke a real change; otherwise it
  // would be ignored like the repeated click above.
  seg->set_value("grade");  // the program's own change: no callback
  seg->invoke("teacher");
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"teacher", "teacher"}));

  // New labels for the same values keep the very same buttons.
  const std::string teacher_path = seg->button("teacher").path();
  seg->set_options({{"grade", "Por grado"}, {"teacher", "Por docente"}, {"room", "Por aula"}});
  EXPECT_EQ(seg->button("teacher").path(), teacher_path);
  EXPECT_EQ(seg->button("teacher").cget_str("-text"), "Por docente");
  EXPECT_EQ(seg->value(), "teacher");
  // Other values build new buttons; a disabled value stays disabled on its new button.
  seg->set_options({{"room", "Room"}, {"grade", "Grade"}});
  // A handle made from the old path asks Tk whether that window still exists.
  EXPECT_FALSE(tk::Widget(in(), teacher_path).exists());
  // "teacher" is no longer offered, so the selection falls to the first option, even though that
  // one is disabled.
  EXPECT_EQ(seg->value(), "room");
  EXPECT_EQ(seg->button("room").cget_str("-state"), "disabled");
  EXPECT_EQ(seg->button("room").cget_str("-bg"), TOKENS.border);  // selected and disabled
  // Still two entries: replacing the options moved the selection from "teacher" to "room" without
  // calling back.
  EXPECT_EQ(seen.size(), 2u);

  auto empty = tk::make<Segmented>(top, ChoiceOptions{});
  EXPECT_EQ(empty->value(), std::nullopt);
  EXPECT_TRUE(empty->widget().children().empty());
}

TEST_F(KitTest, SegmentedCallbackMayDestroyTheControl) {
  std::shared_ptr<Segmented> seg = tk::make<Segmented>(top, VIEWS, "grade", [&] { top.destroy(); });
  std::weak_ptr<Segmented> watch = seg;
  seg->widget().pack();
  in().update();
  // A copy of the handle, because seg is released before the click.
  const tk::Widget button = seg->button("room");
  // From here the test holds no owning pointer, yet the click must still reach the callback, which
  // destroys the parent while the control is handling the event.
  seg.reset();
  button.event_generate("<Button-1>");
  in().update();
  EXPECT_FALSE(top.exists());
  // The control must also be freed once its widget is gone.
  EXPECT_TRUE(watch.expired());
}

TEST_F(KitTest, ChoiceGivesBackTheValueOfTheEntryPickedAlsoAmongEqualLabels) {
  const ChoiceOptions teachers = {{"t1", "Ana Pérez"}, {"t2", "Ana Pérez"}, {"t3", "Luis Soto"}};
  std::vector<std::optional<std::string>> picked;
  std::shared_ptr<Choice> choice;
  choice = tk::make<Choice>(top, teachers, std::nullopt, 18, [&] { picked.push_back(choice->value()); });
  const tk::Combobox& box = choice->widget();
  box.pack();
  in().update();
  EXPECT_EQ(box.cget_str("-state"), "readonly");
  EXPECT_EQ(box.cget("-width").to_int(), 18);
  EXPECT_EQ(box.values(), (std::vector<std::string>{"Ana Pérez", "Ana Pérez", "Luis Soto"}));
  EXPECT_EQ(box.get(), "Ana Pérez");
  EXPECT_EQ(choice->value(), "t1");

  choice->set_value("t2");
  EXPECT_EQ(choice->value(), "t2");
  EXPECT_TRUE(picked.empty());

  // The user picks the second "Ana Pérez" from the drop-down list, then the first again.
  in().call({"ttk::combobox::SelectEntry", box.path(), 1});
  // SelectEntry queues its selection event, so the update is what delivers it to the callback
  // before the next pick.
  in().update();
  in().call({"ttk::combobox::SelectEntry", box.path(), 0});
  in().update();
  // Both picks show the same text, so only the position in the list can tell "t2" from "t1".
  EXPECT_EQ(picked, (std::vector<std::optional<std::string>>{"t2", "t1"}));

  choice->set_options({{"x", "Other"}, {"t3", "Luis Soto"}});
  EXPECT_EQ(choice->value(), "x");  // the earlier choice is not kept
  choice->set_options({});
  EXPECT_TRUE(box.values().empty());
  EXPECT_EQ(box.get(), "Other");  // the field keeps its text
  // The value follows the options, not the text left in the field.
  EXPECT_EQ(choice->value(), std::nullopt);
  EXPECT_EQ(picked.size(), 2u);
}

}  // namespace segmented_test
