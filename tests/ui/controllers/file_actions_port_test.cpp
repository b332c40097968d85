// The program's side of the file commands: questions, file dialogs and toasts reach the dialogs of
// the widget kit with what the flows asked for.
#include "ui/controllers/file_actions_port.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/project/project.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/dialogs/new_project.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/message.hpp"

namespace file_actions_port_test {

using gui_test::KitTest;
namespace dialogs = ui::dialogs;
namespace widgets = ui::widgets;
using ui::file_actions::TkPort;

class FileActionsPort : public KitTest {
 protected:
  void TearDown() override {
    widgets::message::responder = nullptr;
    widgets::file_dialog::picker = nullptr;
    dialogs::new_project::responder = nullptr;
    KitTest::TearDown();
  }
};

TEST_F(FileActionsPort, PassesQuestionsDialogsAndToastsOn) {
  ui::widgets::Toast toast(top);
  TkPort port(top, toast);

  std::vector<std::string> seen;
  widgets::message::responder = [&](const std::string& title, const std::string&, const std::vector<std::string>& answers) {
    seen = answers;
    seen.insert(seen.begin(), title);
    return std::optional<std::string>(answers.back());
  };
  EXPECT_EQ(port.ask("Replace?", "text", {{"cancel", "Cancel", "secondary"}, {"replace", "Replace", "danger"}}, "cancel"),
            "replace");
  EXPECT_EQ(seen, (std::vector<std::string>{"Replace?", "cancel", "replace"}));

  std::vector<widgets::file_dialog::Request> requests;
  std::vector<widgets::file_dialog::Kind> kinds;
  widgets::file_dialog::picker = [&](widgets::file_dialog::Kind kind, const widgets::file_dialog::Request& r) {
    kinds.push_back(kind);
    requests.push_back(r);
    return std::string("/tmp/picked");
  };
  EXPECT_EQ(port.ask_save({"Save", {{"Timetable", "*.pelantro.xlsx"}}, ".xlsx", "/home/x/Documents", "Plan.pelantro.xlsx"}),
            "/tmp/picked");
  EXPECT_EQ(port.ask_open({"Open", {{"Timetable", "*.pelantro.xlsx"}}}), "/tmp/picked");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(kinds, (std::vector{widgets::file_dialog::Kind::SAVE, widgets::file_dialog::Kind::OPEN}));
  EXPECT_EQ(requests[0].initial_dir, "/home/x/Documents");
  EXPECT_EQ(requests[0].initial_file, "Plan.pelantro.xlsx");
  EXPECT_EQ(requests[0].default_extension, ".xlsx");
  ASSERT_EQ(requests[0].types.size(), 1u);
  EXPECT_EQ(requests[0].types[0].pattern, "*.pelantro.xlsx");

  dialogs::new_project::responder = [] { return std::optional<std::string>("es"); };
  EXPECT_EQ(port.ask_language("Template"), "es");

  port.toast("Saved.", "WARN");
  EXPECT_EQ(toast.text(), "Saved.");
}

// The window's port whose work aside waits, before it starts, for a flag a timer sets: the timer
// then surely runs while the work is under way, however soon the work would be done.
struct WaitingPort : TkPort {
  using TkPort::TkPort;
  std::atomic<bool> go{true};
  void run_aside(const std::function<void()>& work) override {
    TkPort::run_aside([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!go && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      work();
    });
  }
};

// An opening through the window's port reads the workbook while the loop goes on serving timers:
// they still see the document as it was, and another opening asked for meanwhile is refused.
TEST_F(FileActionsPort, AnOpeningReadsWhileTheLoopRunsAndRefusesASecondOne) {
  test_support::TempDir dir;
  const auto first = project_fixture::write_school(dir.path() / "first.pelantro.xlsx");
  const auto second = project_fixture::write_school(dir.path() / "second.pelantro.xlsx");
  ui::widgets::Toast toast(top);
  WaitingPort port(top, toast);
  port.go = false;
  core::project::Project project;
  ui::file_actions::FileActions files(port, project);

  struct Seen {
    bool ran = false, open = true, opening = false, second_opened = true;
  } seen;
  in().after(0, [&] {
    seen.ran = true;
    seen.open = project.is_open();
    seen.opening = files.opening();
    seen.second_opened = files.open_path(second, false);
    port.go = true;
  });
  ASSERT_TRUE(files.open_path(first, false));
  EXPECT_TRUE(seen.ran) << "no timer ran while the workbook was read";
  EXPECT_FALSE(seen.open);
  EXPECT_TRUE(seen.opening);
  EXPECT_FALSE(seen.second_opened);
  EXPECT_FALSE(files.opening());
  ASSERT_TRUE(project.is_open());
  EXPECT_EQ(project.path()->filename(), first.filename());

  // Once it is done, the next opening goes through again.
  EXPECT_TRUE(files.open_path(second, false));
  EXPECT_EQ(project.path()->filename(), second.filename());
}

}  // namespace file_actions_port_test
