// The export controller's Tk host: its timer runs on the root, its questions go through the message
// dialogs (answered here by their responder hook) and its toasts reach the toast.
#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/controllers/export_seams.hpp"
#include "ui/widgets/message.hpp"

namespace export_seams_test {

using gui_test::KitTest;
namespace message = ui::widgets::message;

TEST_F(KitTest, ExportSeamsUseTheRootTimerTheDialogsAndTheToast) {
  ui::widgets::Toast toast(top);
  auto host = ui::export_seams::make(top, toast);
  bool ran = false;
  host.after(5, [&] { ran = true; });
  EXPECT_TRUE(gui_test::pump_until([&] { return ran; }));

  std::vector<std::string> asked;
  message::responder = [&](const std::string& title, const std::string& text, const std::vector<std::string>& answers) {
    asked = {title, text};
    asked.insert(asked.end(), answers.begin(), answers.end());
    return std::optional<std::string>("export");
  };
  EXPECT_EQ(host.ask("Title", "Text", {{"cancel", "Cancel", "secondary"}, {"export", "Export", "primary"}},
                     std::string("cancel")),
            "export");
  host.inform("Problem", "It failed", "OK");
  message::responder = nullptr;
  EXPECT_EQ(asked, (std::vector<std::string>{"Problem", "It failed", "ok"}));

  host.toast("Exported.", "WARN");
  EXPECT_EQ(toast.text(), "Exported.");
  toast.hide();
}

}  // namespace export_seams_test
