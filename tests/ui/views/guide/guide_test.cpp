// The guide's start and end dialogs on a real display: their hooks, choosing a card by mouse and
// keyboard, the cards' highlight, Return on the end dialog, and both without mascot pictures.
#include "ui/views/guide/guide.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/tavi.hpp"

namespace guide_dialog_test {
namespace {

using gui_test::KitTest;
using gui_test::when_shown;
namespace tk = ui::tk;
namespace gd = ui::views::guide;

class GuideDialogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    gd::start_responder = nullptr;
    gd::end_responder = nullptr;
    KitTest::TearDown();
  }
  static std::shared_ptr<gd::StartDialog> start_dialog(const tk::Toplevel& window) {
    return window.interp().owner<gd::StartDialog>(window.path());
  }
  // Lets the events run; a dialog they should have closed is closed with a failure.
  void expect_closed(const tk::Toplevel& window, const char* what) {
    in().update();
    if (!window.exists()) return;
    ADD_FAILURE() << what << " left the dialog open (focus on " << in().call({"focus"}).str() << ")";
    window.destroy();
  }
  std::vector<std::string> root_children() {
    std::vector<std::string> out;
    for (const tk::Widget& w : in().root().children()) out.push_back(w.path());
    return out;
  }
};

TEST_F(GuideDialogTest, HooksAnswerWithoutAWindow) {
  const auto before = root_children();
  int asked = 0, ended = 0;
  gd::start_responder = [&]() -> std::optional<std::string> {
    ++asked;
    return "excel";
  };
  gd::end_responder = [&] { ++ended; };
  EXPECT_EQ(gd::ask_start(top), "excel");
  gd::show_end(top, {"Guide complete", "All done!", "Done.", true});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(root_children(), before);
  EXPECT_TRUE(top.children().empty());
}

TEST_F(GuideDialogTest, ACardIsChosenByItsPhraseBySpaceOrNotAtAll) {
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = start_dialog(window);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(window.title(), core::i18n::t("guide.start.title"));
    EXPECT_EQ(dialog->options().size(), 3u);
    // The first card is the window's focus widget as it comes up: Tab goes on to the next.
    EXPECT_TRUE(gui_test::wait_focus_widget(window, dialog->options().at("here")->widget().path()));
    const tk::Widget& phrase = dialog->options().at("excel")->phrase_label;
    gui_test::warp_to(phrase, 5, 5);
    phrase.event_generate("<ButtonPress-1>",
                          {.x = 5, .y = 5, .x_root = phrase.rootx() + 5, .y_root = phrase.rooty() + 5, .button = 1});
    expect_closed(window, "a press on the phrase");
  });
  EXPECT_EQ(gd::ask_start(top), "excel");

  when_shown([&](const tk::Toplevel& window) {
    const tk::Widget& card = start_dialog(window)->options().at("none")->widget();
    ASSERT_TRUE(gui_test::focus_for_keys(card));
    card.event_generate("<Key-space>");
    expect_closed(window, "space");
  });
  EXPECT_EQ(gd::ask_start(top), std::nullopt);

  when_shown([&](const tk::Toplevel& window) {
    ASSERT_TRUE(gui_test::focus_for_keys(window));
    window.event_generate("<Key-Escape>");
    expect_closed(window, "Escape");
  });
  EXPECT_EQ(gd::ask_start(top), std::nullopt);

  when_shown([&](const tk::Toplevel& window) {
    auto dialog = start_dialog(window);
    ASSERT_TRUE(gui_test::focus_for_keys(dialog->options().at("here")->widget()));
    dialog->options().at("here")->widget().event_generate("<Key-Return>");
    expect_closed(window, "Return");
  });
  EXPECT_EQ(gd::ask_start(top), "here");
}

// The second press of a double click on a card reaches nothing that the choice brings under the
// pointer; a press after the gesture's end does.
TEST_F(GuideDialogTest, TheRestOfADoubleClickOnACardReachesNothingUnderIt) {
  int x_root = 0, y_root = 0;
  when_shown([&](const tk::Toplevel& window) {
    const tk::Widget& title = start_dialog(window)->options().at("here")->title_label;
    gui_test::warp_to(title, 5, 5);
    x_root = title.rootx() + 5;
    y_root = title.rooty() + 5;
    title.event_generate("<ButtonPress-1>", {.x = 5, .y = 5, .x_root = x_root, .y_root = y_root, .button = 1});
    expect_closed(window, "a press on the title");
  });
  EXPECT_EQ(gd::ask_start(top), "here");
  // What the choice shows in the window below, under the pointer.
  tk::Widget under = tk::Widget::create(top, "frame", {{"-width", 40}, {"-height", 40}});
  under.place({.x = x_root - top.rootx() - 20, .y = y_root - top.rooty() - 20});
  int presses = 0;
  under.bind("<ButtonPress-1>", [&](const tk::Event&) { ++presses; });
  in().update();
  const auto click = [&] {
    for (const char* sequence : {"<ButtonPress-1>", "<ButtonRelease-1>"})
      under.event_generate(sequence, {.x = 20, .y = 20, .x_root = x_root, .y_root = y_root, .button = 1});
    in().update();
  };
  click();
  EXPECT_EQ(presses, 0);
  ASSERT_TRUE(in().wait_until([&] { return !in().grab_current(); }, std::chrono::seconds(5)));
  click();
  EXPECT_EQ(presses, 1);
  gui_test::park_pointer_away_from(top);
}

TEST_F(GuideDialogTest, CardsLightUpUnderThePointer) {
  const auto colours = [](const gd::OptionCard& card) {
    return std::vector<std::string>{card.widget().cget_str("-bg"), card.title_label.cget_str("-bg"),
                                    card.phrase_label.cget_str("-bg"),
                                    card.widget().cget_str("-highlightbackground")};
  };
  when_shown([&](const tk::Toplevel& window) {
    const gd::OptionCard& card = *start_dialog(window)->options().at("here");
    EXPECT_EQ(card.widget().cget_str("-takefocus"), "1");
    // Under the dialog's grab a crossing event only arrives where the pointer is.
    gui_test::warp_to(card.widget(), 5, 5);
    card.widget().event_generate("<Enter>", {.x = 5, .y = 5});
    EXPECT_EQ(colours(card), (std::vector<std::string>{"#1c3650", "#1c3650", "#1c3650", "#1E88E5"}));
    card.title_label.event_generate("<Leave>", {.x = 5, .y = 5});
    EXPECT_EQ(colours(card), (std::vector<std::string>{"#15171C", "#15171C", "#15171C", "#2A2E37"}));
    window.destroy();
  });
  EXPECT_EQ(gd::ask_start(top), std::nullopt);
}

TEST_F(GuideDialogTest, TheEndDialogClosesOnReturn) {
  bool seen = false;
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<gd::EndDialog>(window.path());
    ASSERT_TRUE(dialog);
    seen = true;
    EXPECT_EQ(dialog->close_button.cget_str("-text"), core::i18n::t("dialog.close"));
    // The window's title is the note's: an end with nothing placed is no "complete".
    EXPECT_EQ(window.title(), "End of the guide");
    EXPECT_EQ(dialog->heading_label.cget_str("-text"), "No timetable yet");
    EXPECT_EQ(dialog->text_label.cget_str("-text"), "Saved, nothing placed.");
    EXPECT_TRUE(gui_test::wait_focus_widget(window, dialog->close_button.path()));
    ASSERT_TRUE(gui_test::focus_for_keys(dialog->close_button));
    dialog->close_button.event_generate("<Key-Return>");
    expect_closed(window, "Return");
  });
  gd::show_end(top, {"End of the guide", "No timetable yet", "Saved, nothing placed.", false});
  EXPECT_TRUE(seen);
}

// The mascot's pictures gone for the life of the object: the program reads its resources from a
// copy of the test's own, with none of them.
class NoMascot {
 public:
  NoMascot() {
    for (const auto& picture : std::filesystem::directory_iterator(resources_ / "assets/tavi"))
      std::filesystem::remove(picture.path());
    ui::tavi::reset_cache();
  }
  ~NoMascot() { ui::tavi::reset_cache(); }

 private:
  test_support::ResourceCopy resources_{{"assets/tavi"}};
};

TEST_F(GuideDialogTest, BothDialogsBuildWithoutPictures) {
  const auto labels_with_images = [](const tk::Widget& w) {
    int n = 0;
    for (const tk::Widget& label : gui_test::descendants(w, "Label")) n += !label.cget_str("-image").empty();
    return n;
  };
  const gd::EndNote note{core::i18n::t("guide.end.title"), core::i18n::t("guide.end.done"),
                         core::i18n::t("guide.end.text"), true};
  {
    auto start = tk::make<gd::StartDialog>(top);
    auto end = tk::make<gd::EndDialog>(top, note);
    EXPECT_EQ(labels_with_images(start->widget()), 1);
    EXPECT_EQ(labels_with_images(end->widget()), 1);
    start->destroy();
    end->destroy();
  }
  NoMascot none;
  auto start = tk::make<gd::StartDialog>(top);
  auto end = tk::make<gd::EndDialog>(top, note);
  EXPECT_EQ(labels_with_images(start->widget()), 0);
  EXPECT_EQ(labels_with_images(end->widget()), 0);
  EXPECT_EQ(start->options().size(), 3u);
  start->destroy();
  end->destroy();
}

}  // namespace
}  // namespace guide_dialog_test
