// The paste rows dialog on a real display, driven from timers while `show` waits: the create-rooms
// option's place and re-checks, pasting again, one table column per chosen key, the row tooltip,
// the look of the table, the answer, Escape, the responder hook, and the grab that comes back to
// the dialog after a message box opened over it.
#include "ui/dialogs/paste_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/tk/font.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/table_fit.hpp"
#include "ui/widgets/tooltip.hpp"

namespace paste_rows_test {

using gui_test::KitTest;
using gui_test::pump_until;
using gui_test::when_shown;
namespace tk = ui::tk;
namespace bulk = core::bulk;
namespace pr = ui::dialogs::paste_rows;
using Pixel = core::image::Pixel;

class PasteRowsDialogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    pr::responder = nullptr;
    KitTest::TearDown();
  }

  // A sections paste whose check makes every row new and asks for the homeroom "Lab" while a
  // column is read as the homeroom; it counts its calls.
  pr::PasteModel model() {
    pr::PasteModel m;
    m.sheet = "sections";
    m.rows = {{"1st", "A", "Lab"}, {"2nd", "B", "Lab"}};
    m.columns = {"grade_name", "section", "homeroom_id"};
    m.check = [this](const pr::Columns& columns, bool) {
      const pr::PasteModel& m = model_;
      ++checks;
      bulk::Check found;
      for (std::size_t r = 0; r < m.rows.size(); ++r) {
        bulk::Row row;
        row.number = static_cast<std::int64_t>(r + 1);
        for (std::size_t c = 0; c < columns.size() && c < m.rows[r].size(); ++c)
          if (columns[c]) {
            row.cells.insert_or_assign(*columns[c], m.rows[r][c]);
            if (*columns[c] == "homeroom_id") row.new_rooms = {m.rows[r][c]};
          }
        if (!row.new_rooms.empty() && found.missing_rooms.empty()) found.missing_rooms = row.new_rooms;
        found.rows.push_back(row);
      }
      return found;
    };
    m.reread = [this]() { return next_paste; };
    return m;
  }
  static void pick(ui::widgets::Choice& choice, std::string_view value) {
    const auto& options = choice.model().options();
    const auto it = std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.value == value; });
    ASSERT_NE(it, options.end()) << value;
    choice.widget().set_current(static_cast<int>(it - options.begin()));
    choice.widget().event_generate("<<ComboboxSelected>>");
  }
  static std::vector<std::string> values(const pr::PasteRowsDialog& d) {
    std::vector<std::string> out;
    for (const auto& c : d.choices()) out.push_back(c->value().value_or("-"));
    return out;
  }
  static std::vector<std::string> pack_slaves(const tk::Widget& w) {
    return w.interp().call({"pack", "slaves", w.path()}).to_strings();
  }
  static bool near(const Pixel& a, const Pixel& b) {
    for (int i = 0; i < 4; ++i)
      if (std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])) > 2) return false;
    return true;
  }
  static Pixel at(const core::image::Rgba& shot, const tk::Widget& window, const tk::Widget& w, int x, int y) {
    return shot.at(w.rootx() - window.rootx() + x, w.rooty() - window.rooty() + y);
  }

  pr::PasteModel model_;
  int checks = 0;
  std::optional<pr::Paste> next_paste;
};

TEST_F(PasteRowsDialogTest, TheDialogFollowsTheChoiceTheFlagAndANewPaste) {
  model_ = model();
  bool checked = false;
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<pr::PasteRowsDialog>(window.path());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(window.title(), core::i18n::t("bulk.title.sections"));

    // The create-rooms option stands directly above the counts line.
    const std::vector<std::string> slaves = pack_slaves(dialog->body());
    const auto check_at = std::find(slaves.begin(), slaves.end(), dialog->create_check().path());
    ASSERT_NE(check_at, slaves.end());
    ASSERT_NE(check_at + 1, slaves.end());
    EXPECT_EQ(*(check_at + 1), dialog->summary().path());
    EXPECT_EQ(dialog->create_check().cget_str("-text"),
              core::i18n::tn("bulk.create_rooms", 1, {{"rooms", "Lab"}}));

    // Switching it off and on checks twice more; it stays.
    dialog->create_check().call("invoke");
    EXPECT_EQ(dialog->create_var().get(), "0");
    dialog->create_check().call("invoke");
    EXPECT_EQ(checks, 3);
    EXPECT_TRUE(dialog->create_check().managed());
    dialog->create_check().call("invoke");  // off for the rest of the test

    // A manual choice, then a paste again on an empty clipboard: nothing changes.
    pick(*dialog->choices()[2], "student_count");
    ASSERT_FALSE(HasFatalFailure());
    const int before = checks;
    next_paste.reset();
    dialog->paste_again_button().call("invoke");
    EXPECT_EQ(checks, before);
    EXPECT_EQ(values(*dialog), (std::vector<std::string>{"grade_name", "section", "student_count"}));
    EXPECT_EQ(model_.rows.size(), 2u);
    EXPECT_FALSE(dialog->create_check().managed());  // no homeroom column any more

    // A paste of another width rebuilds the drop-downs from its guess and keeps the flag.
    next_paste = pr::Paste{{{"3rd", "C"}, {"4th", "D"}, {"5th", "E"}}, {"grade_name", std::nullopt}, false};
    dialog->paste_again_button().call("invoke");
    EXPECT_EQ(values(*dialog), (std::vector<std::string>{"grade_name", std::string(pr::UNUSED)}));
    EXPECT_EQ(model_.rows.size(), 3u);
    EXPECT_EQ(dialog->create_var().get(), "0");
    EXPECT_EQ(dialog->tree().children("").size(), 3u);

    // Two drop-downs on one key: one table column, with the leftmost cells.
    pick(*dialog->choices()[1], "grade_name");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(dialog->tree().cget("-columns").to_strings(), (std::vector<std::string>{"grade_name", "state"}));
    const std::string first = dialog->tree().children("").front();
    EXPECT_EQ(dialog->tree().value(first, "grade_name"), "3rd");
    EXPECT_EQ(dialog->tree().item_cget(first, "-text").str(), " 1");

    // The pointer over a row shows its state text after the tooltip's delay.
    window.interp().update();
    const std::vector<std::string> box = dialog->tree().call("bbox", {first}).to_strings();
    ASSERT_EQ(box.size(), 4u);
    // (The handler is called as the tree's <Motion> binding calls it: a generated motion event
    // under the dialog's grab goes to wherever the real pointer is.)
    tk::Event motion;
    motion.y = std::stoi(box[1]) + std::stoi(box[3]) / 2;
    motion.x_root = dialog->tree().rootx() + 80;
    motion.y_root = dialog->tree().rooty() + motion.y;
    dialog->tips().on_motion(motion);
    EXPECT_EQ(dialog->tips().tip().text(), dialog->tips().text_of(first));
    EXPECT_FALSE(dialog->tips().tip().shown());
    EXPECT_TRUE(pump_until([&] { return dialog->tips().tip().shown(); }));
    EXPECT_EQ(dialog->tips().tip().text(), core::i18n::t("bulk.state.new"));
    motion.y = dialog->tree().height() - 2;  // below the last row
    dialog->tips().on_motion(motion);
    EXPECT_FALSE(dialog->tips().tip().shown());
    EXPECT_EQ(dialog->tips().tip().text(), "");

    // The look of the table: a new row's icon, the row background, the heading.
    window.interp().update();
    const auto folder = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(folder);
    tk::capture_png(window, folder / "paste_rows.png");
    const auto shot = tk::capture(window);
    const int x0 = std::stoi(box[0]), y0 = std::stoi(box[1]), w0 = std::stoi(box[2]), h0 = std::stoi(box[3]);
    // The icon's strokes are drawn in the success colour (their edges blend with the row).
    bool icon = false;
    for (int x = x0; x < x0 + ui::theme::px(pr::NUMBER_WIDTH) && !icon; ++x)
      for (int y = y0; y < y0 + h0 && !icon; ++y)
        icon = near(at(shot, window, dialog->tree(), x, y), Pixel{34, 197, 94, 255});
    EXPECT_TRUE(icon);
    EXPECT_EQ(at(shot, window, dialog->tree(), x0 + w0 - 8, y0 + h0 / 2), (Pixel{21, 23, 28, 255}));
    EXPECT_EQ(at(shot, window, dialog->tree(), x0 + w0 - 8, 3), (Pixel{28, 31, 38, 255}));

    checked = true;
    dialog->ok().call("invoke");
  });
  const auto answer = pr::ask(top, model_);
  EXPECT_TRUE(checked);
  EXPECT_EQ(answer, (std::optional<pr::Answer>(pr::Answer{{"grade_name", std::nullopt}, false})));
  EXPECT_EQ(model_.rows.size(), 3u);  // the caller finds the last paste
}

TEST_F(PasteRowsDialogTest, EscapeAnswersNoneAndTheResponderAnswersWithoutAWindow) {
  model_ = model();
  when_shown([&](const tk::Toplevel& window) {
    ASSERT_TRUE(gui_test::focus_for_keys(window));
    window.event_generate("<Key-Escape>");
  });
  EXPECT_EQ(pr::ask(top, model_), std::nullopt);

  checks = 0;
  const auto before = in().root().children().size();
  int calls = 0;
  pr::responder = [&](pr::PasteModel& given) {
    ++calls;
    EXPECT_EQ(&given, &model_);
    return std::optional<pr::Answer>(pr::Answer{{"bogus"}, true});
  };
  EXPECT_EQ(pr::ask(top, model_), (std::optional<pr::Answer>(pr::Answer{{"bogus"}, true})));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(in().root().children().size(), before);
}

// A row's state is read whole in its cell: a reason longer than the state column wraps onto the
// lines it needs, the rows grow to hold them, and the table keeps its height; back to states of one
// line, nothing moves. In both languages.
TEST_F(PasteRowsDialogTest, AStateLongerThanItsColumnWrapsWholeInItsCell) {
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    model_ = model();
    const auto plain = model_.check;
    bool wrong = true;
    model_.check = [&, plain](const pr::Columns& columns, bool create) {
      bulk::Check found = plain(columns, create);
      if (wrong) {
        found.rows[1].status = std::string(bulk::ERROR);
        found.rows[1].reason = {"bulk.reason.no_homeroom",
                                core::Params{{"column", std::string("homeroom_id")},
                                             {"value", std::string("Science laboratory of the second floor")}}};
        found.rows[1].new_rooms.clear();
      }
      return found;
    };
    bool checked = false;
    when_shown([&](const tk::Toplevel& window) {
      auto dialog = window.interp().owner<pr::PasteRowsDialog>(window.path());
      ASSERT_TRUE(dialog);
      const tk::Treeview& tree = dialog->tree();
      const std::vector<std::string> rows = tree.children("");
      ASSERT_EQ(rows.size(), 2u);
      const std::string whole = dialog->tips().text_of(rows[1]);
      ASSERT_NE(whole.find("Science laboratory of the second floor"), std::string::npos) << whole;
      const tk::Font font = tk::Font::named(window.interp(), ui::theme::font("small").name());
      const int one_row = std::stoi(tree.call("column", {"state", "-width"}).str());
      ASSERT_GT(font.measure(whole), one_row) << "the reason fits one line: nothing to wrap";
      const auto lines_of = [&](const std::string& item) {
        const std::string shown = tree.value(item, "state");
        return static_cast<int>(std::count(shown.begin(), shown.end(), '\n')) + 1;
      };
      const auto row_height = [&] {
        return std::stoi(tk::Style(window.interp()).lookup(pr::STYLE, "-rowheight"));
      };
      EXPECT_TRUE(pump_until([&] { return lines_of(rows[1]) > 1; })) << tree.value(rows[1], "state");
      EXPECT_FALSE(ui::widgets::table_fit::shown_cut(tree, rows[1], "state")) << tree.value(rows[1], "state");
      // Every line is the whole reason's, in its order, within the column.
      std::string joined = tree.value(rows[1], "state");
      std::replace(joined.begin(), joined.end(), '\n', ' ');
      EXPECT_EQ(joined, whole);
      const int lines = lines_of(rows[1]);
      const int linespace = font.metrics().linespace;
      EXPECT_GE(row_height(), ui::theme::px(pr::ROW_HEIGHT) + (lines - 1) * linespace);
      EXPECT_EQ(tree.cget("-height").to_int() * row_height(), pr::ROWS * ui::theme::px(pr::ROW_HEIGHT));
      EXPECT_GE(tree.cget("-height").to_int(), pr::MIN_ROWS);
      const int tall = window.height();
      const int wide = window.width();

      // A check that finds the row right again: one line of text a row, in rows as tall as before,
      // and the dialog where and as big as it was.
      const int top_y = window.rooty();
      const int tall_rows = row_height();
      wrong = false;
      dialog->create_check().call("invoke");
      const std::vector<std::string> again = tree.children("");
      ASSERT_EQ(again.size(), 2u);
      EXPECT_TRUE(pump_until([&] { return lines_of(again[1]) == 1; })) << tree.value(again[1], "state");
      window.interp().update();
      EXPECT_EQ(row_height(), tall_rows);
      EXPECT_EQ(window.height(), tall);
      EXPECT_EQ(window.width(), wide);
      EXPECT_EQ(window.rooty(), top_y);
      checked = true;
      window.destroy();
    });
    EXPECT_EQ(pr::ask(top, model_), std::nullopt);
    EXPECT_TRUE(checked) << language;
  }
  core::i18n::set_language("en");
}

TEST_F(PasteRowsDialogTest, TheGrabComesBackAfterAMessageBoxOverTheDialog) {
  model_ = model();
  bool checked = false;
  when_shown([&](const tk::Toplevel& window) {
    // Closes the message box once it holds the grab.
    std::function<void(int)> close_box = [&](int tries) {
      const auto grab = in().grab_current();
      if (grab && grab->path() != window.path() && grab->viewable()) {
        grab->destroy();
      } else if (tries > 0) {
        in().after(10, [&close_box, tries] { close_box(tries - 1); });
      }
    };
    in().after(10, [&close_box] { close_box(300); });
    ui::widgets::message::inform(window, "Clipboard", "Nothing to paste.", "OK");
    const auto grab = in().grab_current();
    ASSERT_TRUE(grab);
    EXPECT_EQ(grab->path(), window.path());
    checked = true;
    window.destroy();
  });
  EXPECT_EQ(pr::ask(top, model_), std::nullopt);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(in().grab_current());
}

}  // namespace paste_rows_test
