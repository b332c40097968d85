// Tcl variables owned by a widget: value, write trace, and cleanup with the widget.
#include <gtest/gtest.h>

#include "tests/ui/gui_test.hpp"
#include "ui/tk/variable.hpp"

namespace variable_test {

namespace tk = ui::tk;
class TkVariable : public gui_test::GuiTest {};

TEST_F(TkVariable, TracesWritesAndGoesWithItsWidget) {
  const tk::Widget frame = tk::Widget::create(top, "frame");
  tk::Variable v = tk::Variable::create(frame, "first");
  EXPECT_EQ(v.get(), "first");
  int writes = 0;
  v.on_write([&] { ++writes; });
  v.set("second");
  v.set("second");
  in().call({"set", v.name(), "third ☃"});
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(v.get(), "third ☃");

  const std::string name = v.name();
  frame.destroy();
  in().update();
  EXPECT_FALSE(v.exists());
  EXPECT_FALSE(in().call({"info", "exists", name}).to_bool());
  in().call({"set", name, "after"});  // no trace is left to call back
  EXPECT_EQ(writes, 3);
  EXPECT_THROW(v.set("x"), tk::Error);
}

}  // namespace variable_test
