// The rename-identifier dialog on a real display: the entry ready to be overwritten, the check at
// every change with the problem under the entry, Return, Escape and the close control, and the
// responder hook.
#include "ui/views/catalog/rename_id.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"

namespace rename_id_test {

using gui_test::KitTest;
using gui_test::when_shown;
namespace tk = ui::tk;
namespace rn = ui::views::rename_id;

class RenameIdDialogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    rn::responder = nullptr;
    KitTest::TearDown();
  }
  // T2 is taken; the callback counts its questions.
  std::vector<std::string> asked;
  rn::Problem problem = [this](const std::string& id) {
    asked.push_back(id);
    return id == "T2" ? std::string("The identifier \u201CT2\u201D is already in use by another teacher of this school.")
                      : std::string();
  };
};

TEST_F(RenameIdDialogTest, ConfirmsOnlyANewAcceptableId) {
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<rn::RenameDialog>(window.path());
    ASSERT_TRUE(dialog);
    window.interp().update();
    EXPECT_EQ(window.interp().call({"focus", "-lastfor", window.path()}).str(), dialog->entry().path());
    EXPECT_EQ(dialog->entry().get(), "T1");
    EXPECT_TRUE(dialog->entry().call("selection", {"present"}).to_bool());
    EXPECT_EQ(dialog->entry().call("index", {"sel.first"}).to_int(), 0);
    EXPECT_EQ(dialog->entry().call("index", {"sel.last"}).to_int(), 2);
    EXPECT_EQ(dialog->hint().cget_str("-text"), "");
    EXPECT_TRUE(dialog->confirm().instate("disabled"));
    EXPECT_TRUE(asked.empty());  // the current id is not judged

    // Another entity's id: its problem under the entry, in the danger colour, wrapped.
    dialog->value().set("T2");
    EXPECT_EQ(dialog->hint().cget_str("-text"), problem("T2"));
    const std::string colour =
        tk::Style(window.interp()).lookup(dialog->hint().cget_str("-style"), "-foreground");
    const auto upper = [](std::string s) {
      for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return s;
    };
    EXPECT_EQ(upper(colour), upper(ui::theme::TOKENS.danger));
    EXPECT_EQ(dialog->hint().cget("-wraplength").to_int(), ui::theme::px(320));
    EXPECT_TRUE(dialog->confirm().instate("disabled"));
    window.focus_force();
    window.interp().update();
    window.event_generate("<Key-Return>");
    EXPECT_TRUE(window.exists());

    // Blanks around a new id: accepted on the same change, and Return gives it stripped.
    dialog->value().set(" NEWID ");
    EXPECT_EQ(dialog->hint().cget_str("-text"), "");
    EXPECT_TRUE(dialog->confirm().instate("!disabled"));
    window.event_generate("<Key-Return>");
  });
  EXPECT_EQ(rn::ask(top, "T1", problem), (std::optional<std::string>("NEWID")));

  // Escape and the close control give none.
  when_shown([&](const tk::Toplevel& window) {
    window.interp().owner<rn::RenameDialog>(window.path())->value().set("T9");
    window.focus_force();
    window.interp().update();
    window.event_generate("<Key-Escape>");
  });
  EXPECT_EQ(rn::ask(top, "T1", problem), std::nullopt);
  when_shown([&](const tk::Toplevel& window) {
    window.interp().owner<rn::RenameDialog>(window.path())->value().set("T9");
    const std::string handler = window.interp().call({"wm", "protocol", window.path(), "WM_DELETE_WINDOW"}).str();
    if (handler.empty())
      window.destroy();
    else
      window.interp().call({"eval", handler});
  });
  EXPECT_EQ(rn::ask(top, "T1", problem), std::nullopt);
}

TEST_F(RenameIdDialogTest, TheResponderAnswersUnchangedWithoutAWindow) {
  const auto before = in().root().children().size();
  std::vector<std::string> currents;
  rn::responder = [&](const std::string& current) {
    currents.push_back(current);
    return std::optional<std::string>(" T2 ");
  };
  asked.clear();
  EXPECT_EQ(rn::ask(top, "T1", problem), (std::optional<std::string>(" T2 ")));
  EXPECT_EQ(currents, (std::vector<std::string>{"T1"}));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(in().root().children().size(), before);
}

}  // namespace rename_id_test
