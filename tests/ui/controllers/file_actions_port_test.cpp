// The program's side of the file commands: questions, file dialogs and toasts reach the dialogs of
// the widget kit with what the flows asked for.
#include "ui/controllers/file_actions_port.hpp"

#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/message.hpp"
#include "ui/dialogs/new_project.hpp"

namespace file_actions_port_test {

using gui_test::KitTest;
namespace dialogs = ui::dialogs;
using ui::file_actions::TkPort;

class FileActionsPort : public KitTest {
 protected:
  void TearDown() override {
    dialogs::message::responder = nullptr;
    dialogs::file_dialog::picker = nullptr;
    dialogs::new_project::responder = nullptr;
    KitTest::TearDown();
  }
};

TEST_F(FileActionsPort, PassesQuestionsDialogsAndToastsOn) {
  ui::widgets::Toast toast(top);
  TkPort port(top, toast);

  std::vector<std::string> seen;
  dialogs::message::responder = [&](const std::string& title, const std::string&, const std::vector<std::string>& answers) {
    seen = answers;
    seen.insert(seen.begin(), title);
    return std::optional<std::string>(answers.back());
  };
  EXPECT_EQ(port.ask("Replace?", "text", {{"cancel", "Cancel", "secondary"}, {"replace", "Replace", "danger"}}, "cancel"),
            "replace");
  EXPECT_EQ(seen, (std::vector<std::string>{"Replace?", "cancel", "replace"}));

  std::vector<dialogs::file_dialog::Request> requests;
  std::vector<dialogs::file_dialog::Kind> kinds;
  dialogs::file_dialog::picker = [&](dialogs::file_dialog::Kind kind, const dialogs::file_dialog::Request& r) {
    kinds.push_back(kind);
    requests.push_back(r);
    return std::string("/tmp/picked");
  };
  EXPECT_EQ(port.ask_save({"Save", {{"Timetable", "*.pelantro.xlsx"}}, ".xlsx", "/home/x/Documents", "Plan.pelantro.xlsx"}),
            "/tmp/picked");
  EXPECT_EQ(port.ask_open({"Open", {{"Timetable", "*.pelantro.xlsx"}}}), "/tmp/picked");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(kinds, (std::vector{dialogs::file_dialog::Kind::SAVE, dialogs::file_dialog::Kind::OPEN}));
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

}  // namespace file_actions_port_test
