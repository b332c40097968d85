// The window's geometry on the displays: the worked examples of the minimum size, the default
// geometry, fitting, the geometry text, the plan from the settings, and what is saved at close.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/base/logging.hpp"
#include "core/project/app_config.hpp"
#include "tests/support/support.hpp"
#include "ui/shell/window_state.hpp"

namespace window_state_test {

using namespace ui::window_state;
// Named here: a neighbour in a batch may bring in another Size.
using ui::window_state::Size;
namespace app_config = core::app_config;

// Checks the arithmetic that places a window on a display, first as plain functions over tables of
// cases, then through WindowState driving a scripted FakeWindow. Monitors are written as the left,
// top, right and bottom edges of a work area, geometries as width, height, x and y. The state and
// plan tests exchange settings through app_config, in a data directory set by the fixture, so what
// one step stores is what the next plan reads.
const Monitor FULL_HD{0, 0, 1920, 1040, true};
const Size MIN{1280, 680};

TEST(WindowGeometry, MinimumSizeByWorkArea) {
  struct Case {
    Monitor monitor;
    Size expected;
  };
  // Each side is the smaller of the wanted minimum and the work area less 16 across or 39 down.
  // 1024 - 16 = 1008 is below 1280, and 700 - 39 = 661 is below 680, while 1366 - 16 = 1350 leaves
  // 1280 as it is.
  const Case cases[] = {{FULL_HD, {1280, 680}}, {{0, 0, 1024, 728}, {1008, 680}}, {{0, 0, 1366, 700}, {1280, 661}}};
  for (const auto& c : cases) EXPECT_EQ(minimum_size(c.monitor, MIN), c.expected) << c.monitor.width();
}

TEST(WindowGeometry, DefaultGeometryIsCentredFourFifths) {
  struct Case {
    Monitor monitor;
    Geometry expected;
  };
  // The position halves what is left after the size and the same 16 and 39, rounding down, and
  // adds the display's corner. For the first case x = (1920 - 1536 - 16) / 2 = 184 and y = (1040 -
  // 832 - 39) / 2 = 84. On the display to the left, x = -1920 + 184 = -1736.
  const Case cases[] = {
      {FULL_HD, {1536, 832, 184, 84}},
      {{0, 0, 1366, 728}, {1280, 680, 35, 4}},  // four fifths would be below the minimum
      {{-1920, 0, 0, 1040}, {1536, 832, -1736, 84}},
      {{1920, 0, 4480, 1400}, {2048, 1120, 2168, 120}},
  };
  for (const auto& c : cases) EXPECT_EQ(default_geometry(c.monitor, MIN), c.expected) << c.monitor.left;
}

TEST(WindowGeometry, FitKeepsTheMinimumAndTheTopLeftEdges) {
  struct Case {
    Monitor monitor;
    Geometry geometry;
    Size min;
    bool center;
    Geometry expected;
  };
  // In the second case the height shrinks to 1040 - 39 = 1001, x moves back to 1920 - 16 - 1900 =
  // 4 and y to 0. In the fourth the width becomes 1280 - 16 = 1264, which leaves only the
  // display's left edge for x, and y = 984 - 39 - 900 = 45. The last raises an empty size to the
  // minimum without moving the window.
  const Case cases[] = {
      {FULL_HD, {1600, 900, 200, 100}, MIN, false, {1600, 900, 200, 100}},
      {FULL_HD, {1900, 1030, 500, 300}, MIN, false, {1900, 1001, 4, 0}},
      {FULL_HD, {1536, 832, 0, 0}, MIN, true, {1536, 832, 184, 84}},
      {{1920, 0, 3200, 984}, {1600, 900, 2000, 50}, {1264, 680}, false, {1264, 900, 1920, 45}},
      // A window that cannot fit keeps its minimum and goes to the left and top edges.
      {{0, 0, 1000, 600}, {1500, 900, 300, 300}, MIN, false, {1280, 680, 0, 0}},
      // Centring takes the floor of a negative half.
      {{0, 0, 1000, 600}, {1500, 900, 0, 0}, MIN, true, {1280, 680, 0, 0}},
      {FULL_HD, {0, 0, 10, 10}, MIN, false, {1280, 680, 10, 10}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fit(c.monitor, c.geometry, c.min, c.center), c.expected) << geometry_text(c.geometry);
}

TEST(WindowGeometry, ParsesTkGeometryTextOnly) {
  struct Case {
    const char* text;
    std::optional<Geometry> expected;
  };
  // Each offset starts with a plus, which a single minus may follow. A minus in place of the plus
  // would count from the opposite edge in Tk, and is refused. One trailing newline passes, two do
  // not; a zero size passes, a signed one does not; a number too large for an int gives no
  // geometry instead of a wrapped one.
  const Case cases[] = {
      {"1280x680+-8+-8", Geometry{1280, 680, -8, -8}},
      {"1600x900+200+100\n", Geometry{1600, 900, 200, 100}},
      {"0x0+0+0", Geometry{0, 0, 0, 0}},
      {"100x100-10+20", std::nullopt},
      {" 100x100+10+20", std::nullopt},
      {"100x 100+10+20", std::nullopt},
      {"100x100+10", std::nullopt},
      {"-100x100+10+20", std::nullopt},
      {"+100x100+10+20", std::nullopt},
      {"100x100+10+20\n\n", std::nullopt},
      {"100x100+--10+20", std::nullopt},
      {"99999999999x100+0+0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.expected) << c.text;
  EXPECT_EQ(geometry_text({1280, 680, -8, -8}), "1280x680+-8+-8");
}

TEST(WindowGeometry, DisplayOfAGeometryByItsCentre) {
  const std::vector<Monitor> two{FULL_HD, {1920, 0, 3840, 1040}};
  // The centre decides: 1420 + 1000 / 2 = 1920 is the first column of the second display, and one
  // pixel less, 1919, still belongs to the first. A left edge is therefore inside its display and
  // a right edge outside it.
  EXPECT_EQ(monitor_of(two, {1000, 600, 1420, 100}), two[1]);
  EXPECT_EQ(monitor_of(two, {1000, 600, 1419, 100}), two[0]);
  // The centre's height is 1030 + 40 / 2 = 1050, below the work area's end at 1040, so neither
  // display claims it.
  EXPECT_EQ(monitor_of(two, {400, 40, 100, 1030}), std::nullopt);  // on the taskbar strip
  EXPECT_EQ(monitor_of({{-1920, 0, 0, 1040}}, {1536, 832, -1736, 84}), (Monitor{-1920, 0, 0, 1040}));
}

// The window as the state sees it: its geometry, state and configure handler.
class FakeWindow final : public WindowHost {
 public:
  std::vector<Monitor> found{FULL_HD};
  std::string current_state = "withdrawn";
  std::string current_geometry;
  Size minsize{};
  // Records the calls whose order matters for showing the window; the setters keep just their
  // latest value.
  std::vector<std::string> calls;
  // Handed over through on_configure and called by the tests by hand: true for an event of the
  // window itself, false for one of an inner widget.
  std::function<void(bool)> configure;
  bool fail = false;

  std::vector<Monitor> monitors() override {
    if (fail) throw std::runtime_error("window gone");
    return found;
  }
  std::string state() override { return current_state; }
  std::string geometry() override { return current_geometry; }
  void set_geometry(const std::string& g) override { current_geometry = g; }
  void set_minsize(Size s) override { minsize = s; }
  void update_idletasks() override { calls.push_back("update_idletasks"); }
  void show_zoomed() override {
    calls.push_back("zoomed");
    current_state = "zoomed";
  }
  void deiconify() override {
    calls.push_back("deiconify");
    current_state = "normal";
  }
  void on_configure(std::function<void(bool)> fn) override { configure = std::move(fn); }
};

class WindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override { core::logging::set_stderr_enabled(false); }
  void TearDown() override { core::logging::set_stderr_enabled(true); }
  app_config::Value saved() {
    return app_config::get_many({"window_geometry", "window_zoomed", "window_monitor"});
  }
  test_support::TempDir dir;
  // Declared after dir, because members are initialised in the order of their declaration and this
  // one needs the folder's path.
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", dir.path().string()};
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
};

TEST_F(WindowStateTest, FirstStartOpensMaximisedAtTheDefaultAndSavesIt) {
  WindowState state(window, MIN);
  EXPECT_TRUE(state.zoomed());
  EXPECT_EQ(state.normal(), "1536x832+184+84");
  EXPECT_EQ(window->current_geometry, "1536x832+184+84");
  EXPECT_EQ(window->minsize, MIN);
  state.show();
  EXPECT_EQ(window->calls, (std::vector<std::string>{"update_idletasks", "zoomed"}));
  // Configure events of the maximised window or of inner widgets change nothing.
  window->current_geometry = "1920x1040+0+0";
  // Each of the two events fails one condition: the first is the window's own but comes while it
  // is maximised, the second comes in the normal state but from an inner widget. A new normal
  // geometry is taken only when both conditions hold.
  window->configure(true);
  window->current_state = "normal";
  window->configure(false);
  EXPECT_EQ(state.normal(), "1536x832+184+84");
  window->current_state = "zoomed";
  state.save();
  const auto values = saved();
  EXPECT_EQ(values["window_geometry"], "1536x832+184+84");
  EXPECT_EQ(values["window_zoomed"], true);
  EXPECT_EQ(values["window_monitor"], app_config::Value::parse("[0, 0, 1920, 1040]"));
  // Independently read from the file.
  const auto read = test_support::run_python(
      "import json,sys; d=json.load(open(sys.argv[1])); print(d['window_geometry'], d['window_zoomed'], d['window_monitor'])",
      {app_config::config_path().string()});
  EXPECT_EQ(read.out, "1536x832+184+84 True [0, 0, 1920, 1040]\n");
}

TEST_F(WindowStateTest, RemembersTheNormalGeometryOnItsDisplay) {
  app_config::update({{"window_geometry", "1600x900+1920+100"}, {"window_zoomed", false},
                      {"window_monitor", {1920, 0, 3840, 1040}}});
  window->found = {FULL_HD, {1920, 0, 3840, 1040}};
  {
    WindowState state(window, MIN);
    EXPECT_FALSE(state.zoomed());
    EXPECT_EQ(state.normal(), "1600x900+1920+100");
    state.show();
    EXPECT_EQ(window->calls.back(), "deiconify");
    window->current_geometry = "1700x950+2000+40";
    window->configure(true);
    EXPECT_EQ(state.normal(), "1700x950+2000+40");
    // Minimised at close: the flag chosen at the start.
    window->current_state = "iconic";
    state.save();
    EXPECT_EQ(saved()["window_zoomed"], false);
    EXPECT_EQ(saved()["window_geometry"], "1700x950+2000+40");
    EXPECT_EQ(saved()["window_monitor"], app_config::Value::parse("[1920, 0, 3840, 1040]"));
    window->current_state = "withdrawn";
    state.save();
    EXPECT_EQ(saved()["window_zoomed"], false);
  }
  // The display's work area changed by a pixel: the default on the first display, the flag kept.
  window->found = {FULL_HD, {1920, 0, 3840, 1041}};
  app_config::update({{"window_zoomed", true}});
  // The saved display ends at 1040 and the found one at 1041, and all four edges must agree for
  // the saved geometry to be used.
  WindowState moved(window, MIN);
  EXPECT_EQ(moved.normal(), "1536x832+184+84");
  EXPECT_TRUE(moved.zoomed());
  // A failure listing the displays at close is logged and swallowed.
  window->fail = true;
  EXPECT_NO_THROW(moved.save());
}

TEST_F(WindowStateTest, PlanFitsTheSavedGeometryAndDropsAStaleOne) {
  const std::vector<Monitor> two{FULL_HD, {1920, 0, 3200, 984}};
  struct Case {
    const char* what;
    app_config::Value settings;
    Plan expected;
  };
  // In the second case the saved text has its centre at 100 + 500 = 600 across, on the first
  // display, while the settings name the second. That disagreement drops the geometry, and the
  // default on the first display takes its place; the zoomed flag is kept in each case.
  const Case cases[] = {
      {"saved on the second display, too tall for it",
       {{"window_geometry", "1600x900+2000+50"}, {"window_zoomed", false}, {"window_monitor", {1920, 0, 3200, 984}}},
       {{1264, 900, 1920, 45}, false, two[1]}},
      {"the geometry now belongs to another display",
       {{"window_geometry", "1000x600+100+100"}, {"window_zoomed", false}, {"window_monitor", {1920, 0, 3200, 984}}},
       {{1536, 832, 184, 84}, false, two[0]}},
      {"an empty monitor never matches",
       {{"window_geometry", "1000x600+100+100"}, {"window_zoomed", true}, {"window_monitor", app_config::Value::array()}},
       {{1536, 832, 184, 84}, true, two[0]}},
      {"not a geometry text",
       {{"window_geometry", "big"}, {"window_zoomed", false}, {"window_monitor", {0, 0, 1920, 1040}}},
       {{1536, 832, 184, 84}, false, two[0]}},
  };
  for (const auto& c : cases) {
    // Each case writes all three keys, so no value of the case before it can leak into the plan.
    app_config::update(c.settings);
    const Plan plan = planned(two, MIN);
    EXPECT_EQ(plan.geometry, c.expected.geometry) << c.what;
    EXPECT_EQ(plan.zoomed, c.expected.zoomed) << c.what;
    EXPECT_EQ(plan.monitor, c.expected.monitor) << c.what;
  }
}

}  // namespace window_state_test
