#pragma once
// The GUI test harness: one Tk interpreter for the test program, a fresh toplevel per test, and the
// errors that reached the interpreter's error hook.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/support.hpp"
#include "ui/tk/tk.hpp"

namespace gui_test {

// The interpreter of the test program, started on first use and kept until the program ends.
inline ui::tk::Interp& interp() {
  static std::unique_ptr<ui::tk::Interp> instance = [] {
    ui::tk::Interp::Settings settings;
    settings.show_root = false;
    return std::make_unique<ui::tk::Interp>(settings);
  }();
  return *instance;
}

// Messages of the exceptions that reached the error hook.
inline std::vector<std::string>& reported_errors() {
  static std::vector<std::string> errors;
  return errors;
}

inline void record_error(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    reported_errors().push_back(ex.what());
  } catch (...) {
    reported_errors().push_back("unknown exception");
  }
}

// Runs events until `done` holds (up to ten seconds, which only a failing test waits out: a loaded
// machine may take seconds over what takes milliseconds alone).
template <class F>
bool pump_until(F done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  return interp().wait_until(done, timeout);
}

// Base of GUI tests: skips without a display (fails in CI), gives each test its own shown toplevel
// `top`, and fails the test when an error reached the hook that the test did not take.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PELANTRO_REQUIRE_DISPLAY();
    auto& in = interp();
    in.set_error_handler(&record_error);
    reported_errors().clear();
    top = ui::tk::Toplevel::create(in.root(), {{"-width", 300}, {"-height", 200}});
    top.set_geometry("300x200+40+40");
    ASSERT_TRUE(top.wait_viewable(std::chrono::seconds(5)));
  }

  void TearDown() override {
    if (!ui::tk::Interp::instance()) return;
    top.destroy();
    interp().update();
    EXPECT_EQ(taken_errors_, reported_errors().size()) << "unexpected error: " << reported_errors().back();
    reported_errors().clear();
  }

  // The errors the hook received so far; the test has seen them.
  std::vector<std::string> take_errors() {
    taken_errors_ = reported_errors().size();
    return reported_errors();
  }

  ui::tk::Interp& in() { return interp(); }

  ui::tk::Toplevel top;

 private:
  std::size_t taken_errors_ = 0;
};

}  // namespace gui_test
