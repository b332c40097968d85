// The export summary dialog on a real display: content, answers, the hook and a screenshot
// (build/test-artifacts/export_summary.png).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/export/export_summary.hpp"

namespace export_summary_test {

namespace fs = std::filesystem;
namespace tk = ui::tk;
namespace es = ui::views::export_summary;
using gui_test::KitTest;
using gui_test::when_shown;

// The total of 1 is independent of the 2 and 3 PDF in the rows: the dialog shows the figures as
// given, and 1 reaches the singular wording checked below. A changed value here has to change in
// the expected list too.
es::Summary summary() {
  return {.packages = {{"Grade sections", "2 PDF"}, {"Teachers", "3 PDF"}},
          .total = 1,
          .formats = "PDF",
          .paper = "Letter",
          .color = "Colour",
          .folder = "/home/ana/Documents/Pelantro/school",
          .warnings = {"2 blocks are not placed yet.", "The timetable has 1 conflict."}};
}

// Walks depth first: a child's own text comes before the texts found inside it, and siblings keep
// the order of children(). The result is therefore comparable with a fixed list. Widgets of other
// classes add no text but are still searched.
std::vector<std::string> texts(const tk::Widget& w) {
  std::vector<std::string> out;
  for (const auto& child : w.children()) {
    const auto cls = child.winfo_class();
    if (cls == "Label" || cls == "TLabel" || cls == "TButton") out.push_back(child.cget_str("-text"));
    for (auto& deeper : texts(child)) out.push_back(deeper);
  }
  return out;
}

fs::path artifacts() {
  const auto dir = fs::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  fs::create_directories(dir);
  return dir;
}

TEST_F(KitTest, ExportSummaryShowsTheSummaryAndAnswers) {
  std::vector<std::string> seen;
  bool icon_yellow = false;
  // The handler is set up before ask() is called, because ask() returns only with the answer and
  // it is the handler that gives it.
  when_shown([&](const tk::Toplevel& d) {
    seen = texts(d);
    // Both captures come before OK is pressed, while the dialog is still there to be drawn.
    tk::capture_png(d, artifacts() / "export_summary.png");
    // The warning icon: some pixel of the first warning row's left end is the warning colour.
    const auto shot = tk::capture(d);
    for (const auto& label : gui_test::descendants(d, "Label")) {
      if (label.cget_str("-text") != "2 blocks are not placed yet.") continue;
      // Root coordinates count from the screen and the shot's from the dialog, so the dialog's
      // origin is taken off. A label at 520 in a dialog at 500 is scanned from x 20 to 39.
      const int x0 = label.rootx() - d.rootx(), y0 = label.rooty() - d.rooty();
      for (int y = y0; y < y0 + label.height(); ++y)
        for (int x = x0; x < x0 + 20; ++x)
          if (shot.at(x, y) == core::image::Pixel{0xFA, 0xCC, 0x15, 255}) icon_yellow = true;
      // The icon stands at the row's left end, before the text.
      EXPECT_LT(label.rootx() - d.rootx(), 40);
    }
    for (const auto& b : gui_test::descendants(d, "TButton"))
      if (b.cget_str("-text") == core::i18n::t("export_view.summary.ok")) {
        // The loop ends with the press, since the answer closes the dialog and a later button
        // could no longer be asked for its text.
        b.call("invoke");
        break;
      }
  });
  EXPECT_TRUE(es::ask(top, summary()));
  // Stays false as well when the warning row is not found, so a missing row fails here.
  EXPECT_TRUE(icon_yellow);
  // The order is part of the check: warnings first, then packages, total and settings, with Cancel
  // before OK.
  const std::vector<std::string> expected{"2 blocks are not placed yet.",
                                          "The timetable has 1 conflict.",
                                          core::i18n::t("export_view.summary.packages"),
                                          "Grade sections",
                                          "2 PDF",
                                          "Teachers",
                                          "3 PDF",
                                          core::i18n::tn("export_view.summary.total", 1),
                                          core::i18n::t("export_view.summary.format"),
                                          "PDF",
                                          core::i18n::t("export_view.summary.paper"),
                                          "Letter",
                                          core::i18n::t("export_view.summary.color"),
                                          "Colour",
                                          core::i18n::t("export_view.summary.folder"),
                                          "/home/ana/Documents/Pelantro/school",
                                          core::i18n::t("dialog.cancel"),
                                          core::i18n::t("export_view.summary.ok")};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(core::i18n::tn("export_view.summary.total", 1), core::i18n::t("export_view.summary.total_one", {{"count", 1}}));

  // Return answers yes wherever the focus is, as OK does (which comes up focused); Escape answers
  // no, as Cancel does.
  when_shown([&](const tk::Toplevel& d) {
    ASSERT_TRUE(gui_test::focus_for_keys(d));
    d.event_generate("<Key-Return>");
  });
  EXPECT_TRUE(es::ask(top, summary()));
  when_shown([&](const tk::Toplevel& d) {
    for (const auto& b : gui_test::descendants(d, "TButton"))
      if (b.cget_str("-text") == core::i18n::t("export_view.summary.ok")) {
        EXPECT_TRUE(gui_test::wait_focus_widget(d, b.path()));
      }
    // Closing the window without an answer counts as no, even with the focus on OK.
    d.destroy();
  });
  EXPECT_FALSE(es::ask(top, summary()));
  when_shown([&](const tk::Toplevel& d) {
    ASSERT_TRUE(gui_test::focus_for_keys(d));
    d.event_generate("<Key-Escape>");
  });
  EXPECT_FALSE(es::ask(top, summary()));
  when_shown([&](const tk::Toplevel& d) {
    for (const auto& b : gui_test::descendants(d, "TButton"))
      if (b.cget_str("-text") == core::i18n::t("dialog.cancel")) {
        b.call("invoke");
        break;
      }
  });
  // An empty summary still gives a dialog whose Cancel answers no.
  EXPECT_FALSE(es::ask(top, {}));

  // The hook answers without a window.
  const auto before = in().root().children().size();
  int calls = 0;
  // The hook captures a local by reference and is global, so it is cleared right after use; left
  // set, it would answer later dialogs through a dead reference.
  es::responder = [&](const es::Summary& s) {
    ++calls;
    // Answering from the total shows that the hook receives the caller's summary and that its
    // result is what ask() returns.
    return s.total == 1;
  };
  EXPECT_TRUE(es::ask(top, summary()));
  es::responder = nullptr;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(in().root().children().size(), before);
}

}  // namespace export_summary_test
