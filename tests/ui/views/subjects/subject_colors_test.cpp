// The subject colours dialog on a real display: its previews (canvas items and the pixels on
// screen) for the first and the next variant, the answer it gives, the ways to close it without
// one, and the responder hook.
#include "ui/views/subjects/subject_colors.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/i18n/i18n.hpp"
#include "core/school/subject_colors.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/tk/screenshot.hpp"

namespace subject_colors_test {

using gui_test::KitTest;
using gui_test::when_shown;
namespace tk = ui::tk;
namespace sc = ui::views::subject_colors;

// Fixture that sets what the dialog draws against what the colour module gives. fills reads the
// painted canvases and swatches computes the expected colours; both return one row per palette, so
// a single comparison covers every preview.
class SubjectColorsDialogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    // The hook outlives a test, and one test's hook holds a reference to a local vector. Left set,
    // it would answer the next test's ask in place of the dialog.
    sc::responder = nullptr;
    KitTest::TearDown();
  }
  // The fill of every rectangle of each palette's canvas, in the order of PALETTES.
  static std::vector<std::vector<std::string>> fills(const sc::SubjectColorsDialog& dialog) {
    std::vector<std::vector<std::string>> out;
    for (const auto& [palette, canvas] : dialog.samples()) {
      std::vector<std::string> row;
      // Tk lists canvas items from the bottom of the stack up, which is the order of creation
      // unless one is raised, so position i here is swatch i.
      for (const std::string& item : canvas.call("find", {"all"}).to_strings())
        row.push_back(canvas.call("itemcget", {item, "-fill"}).str());
      out.push_back(row);
    }
    return out;
  }
  static std::vector<std::vector<std::string>> swatches(std::int64_t variant) {
    std::vector<std::vector<std::string>> out;
    for (const auto palette : core::subject_colors::PALETTES)
      out.push_back(core::subject_colors::swatch(palette, 10, variant));
    return out;
  }
};

TEST_F(SubjectColorsDialogTest, PreviewsEveryPaletteAndAnswersWithTheChoice) {
  // The steps are handed over before ask is called, because ask returns only once the dialog is
  // answered; they run while it waits.
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<sc::SubjectColorsDialog>(window.path());
    ASSERT_TRUE(dialog);
    // Lets Tk lay out and draw the window first; the positions and pixels read below depend on it.
    window.interp().update();
    ASSERT_EQ(dialog->samples().keys(), (std::vector<std::string>{"vivid", "normal", "soft", "gray"}));
    EXPECT_EQ(fills(*dialog), swatches(0));
    EXPECT_EQ(dialog->palette_var().get(), "soft");
    EXPECT_EQ(dialog->scope_var().get(), "bare");

    // The third swatch of "soft" shows its colour on screen, at its centre.
    const tk::Canvas& soft = dialog->samples().at("soft");
    // Taken while variant 0 is still showing, since the press of the again button further down
    // repaints the swatches.
    const auto shot = tk::capture(window);
    const std::filesystem::path dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(dir);
    tk::capture_png(window, dir / "subject_colors.png");
    // Index 3 counts from zero, in the canvas items as in the swatch list compared below.
    const std::vector<double> box = soft.coords(std::stoll(soft.call("find", {"all"}).to_strings().at(3)));
    // Item coordinates are relative to the canvas but the shot covers the window, so the canvas's
    // offset in the window is added. A box from 1 to 20 has its middle at 10.5, cut to 10.
    const int x = soft.rootx() - window.rootx() + static_cast<int>((box[0] + box[2]) / 2);
    const int y = soft.rooty() - window.rooty() + static_cast<int>((box[1] + box[3]) / 2);
    const auto pixel = shot.at(x, y);
    // Room for the hash sign, six digits and the closing zero.
    char seen[8];
    std::snprintf(seen, sizeof seen, "#%02X%02X%02X", pixel[0], pixel[1], pixel[2]);
    EXPECT_EQ(seen, core::subject_colors::swatch("soft", 10, 0)[3]);

    dialog->again_button().call("invoke", {});
    EXPECT_EQ(dialog->variant(), 1);
    EXPECT_EQ(fills(*dialog), swatches(1));
    dialog->palette_var().set("vivid");
    dialog->scope_var().set("all");
    dialog->ok_button().call("invoke", {});
  });
  EXPECT_EQ(sc::ask(top, {"soft", "bare", 0}, 0, 12), (std::optional<sc::ColorChoice>(sc::ColorChoice{"vivid", "all", 1})));
}

TEST_F(SubjectColorsDialogTest, CancelEscapeAndTheCloseBoxGiveNoChoice) {
  const std::vector<std::function<void(const tk::Toplevel&, sc::SubjectColorsDialog&)>> closers{
      [](const tk::Toplevel&, sc::SubjectColorsDialog& dialog) { dialog.cancel_button().call("invoke", {}); },
      [](const tk::Toplevel& window, sc::SubjectColorsDialog&) {
        // Tk sends key events to the widget with the focus, so the dialog takes the keyboard, and
        // the update lets that happen, before Escape is generated.
        window.focus_force();
        window.interp().update();
        window.event_generate("<Key-Escape>");
      },
      [](const tk::Toplevel& window, sc::SubjectColorsDialog&) {
        // Does what the window manager's close box does: runs the registered handler, or destroys
        // the window when there is none, which is Tk's default.
        const std::string handler = window.interp().call({"wm", "protocol", window.path(), "WM_DELETE_WINDOW"}).str();
        if (handler.empty())
          window.destroy();
        else
          window.interp().call({"eval", handler});
      },
  };
  for (std::size_t i = 0; i < closers.size(); ++i) {
    when_shown([&](const tk::Toplevel& window) {
      auto dialog = window.interp().owner<sc::SubjectColorsDialog>(window.path());
      ASSERT_TRUE(dialog);
      // A scope of all and a bare count of 0 open as given; another variant is no answer either.
      EXPECT_EQ(dialog->scope_var().get(), "all");
      // Moves the variant on from 2, so that a changed dialog is being closed and the change must
      // not come back as an answer.
      dialog->again_button().call("invoke", {});
      closers[i](window, *dialog);
    });
    EXPECT_EQ(sc::ask(top, {"normal", "all", 2}, 0, 3), std::nullopt) << i;
  }
}

TEST_F(SubjectColorsDialogTest, TheResponderAnswersWithoutAWindow) {
  std::vector<sc::ColorChoice> asked;
  sc::responder = [&asked](const sc::ColorChoice& choice) -> std::optional<sc::ColorChoice> {
    asked.push_back(choice);
    // Differs from the question in palette, scope and variant, so the test sees that ask passes on
    // the hook's answer and not its own argument.
    return sc::ColorChoice{"gray", "all", 7};
  };
  const std::size_t before = top.children().size();
  EXPECT_EQ(sc::ask(top, {"soft", "bare", 0}, 1, 2), (std::optional<sc::ColorChoice>(sc::ColorChoice{"gray", "all", 7})));
  EXPECT_EQ(asked, (std::vector<sc::ColorChoice>{{"soft", "bare", 0}}));
  EXPECT_EQ(top.children().size(), before);
}

}  // namespace subject_colors_test
