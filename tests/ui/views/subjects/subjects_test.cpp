// The subjects screen on a real display, over a copy of the intermediate demo: recolouring (the
// colours written into the file, the palette remembered, the question before recolouring every
// subject and its one undo step), adding a subject beside a malformed colour, the click on the
// classes without teacher, and the abbreviation's colour preview while it is typed.
#include "ui/views/subjects/subjects.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/project/project.hpp"
#include "core/school/subject_colors.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/relayout.hpp"
#include "ui/shell/app.hpp"
#include "ui/views/catalog/color_picker.hpp"
#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/class_editing/assign_list.hpp"
#include "ui/views/class_editing/class_panel.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/views/subjects/subject_colors.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/section_panel.hpp"

namespace subjects_test {

namespace tk = ui::tk;
namespace pj = core::project;
namespace fs = std::filesystem;
namespace sc = ui::views::subject_colors;
namespace sv = ui::views::subjects;
using ui::views::SubjectsView;

// The main window over a copy of the intermediate demo, changed first by `prepare`; the subjects
// screen is the setup area's own.
class SubjectsTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1900x900+0+0");
    app = std::make_unique<ui::app::App>(window);
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    auto* setup = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
    ASSERT_NE(setup, nullptr);
    auto* subview = dynamic_cast<ui::views::CatalogSubview*>(setup->subview("subjects"));
    ASSERT_NE(subview, nullptr);
    screen = std::dynamic_pointer_cast<SubjectsView>(subview->screen());
    ASSERT_NE(screen, nullptr);
  }
  void TearDown() override {
    screen.reset();
    app.reset();
    if (window.exists()) window.destroy();
    sc::responder = nullptr;
    ui::widgets::message::responder = nullptr;
    core::i18n::reset_for_tests();
    GuiTest::TearDown();
  }

  // Gives the window `width` and waits until its layout holds: the resize handled and no layout
  // pass or other short deferred work left to run.
  void resize_and_settle(int width) {
    window.set_geometry(std::to_string(width) + "x900+0+0");
    ASSERT_TRUE(gui_test::pump_until([&] {
      in().update();
      return !in().short_timer_pending(std::chrono::milliseconds(3 * ui::relayout::DELAY_MS));
    })) << "the layout never settled at " << width;
  }

  // Opens the demo, changed by `prepare` (edits written as the program's own), in the window, and
  // shows the subjects screen with `subject` selected (the first subject when empty).
  void open(const std::function<void(pj::Project&)>& prepare = {}, std::string subject = {}) {
    {
      pj::Project demo;
      demo.open_demo("intermediate", "en");
      if (prepare) prepare(demo);
      demo.save_copy_as(path);
    }
    ASSERT_TRUE(app->files->open_path(path, false));
    if (subject.empty()) subject = project().data()->subjects.front()->id;
    ASSERT_TRUE(app->show_entity("subjects", subject));
    in().update();
    ASSERT_EQ(screen->selected_id, subject);
  }
  pj::Project& project() { return app->project; }

  // Writes one cell of a sheet as the program's own edit would.
  static void set(pj::Project& project, std::string_view sheet, const std::string& id, std::string_view column,
                  core::FieldValue value) {
    ASSERT_TRUE(project.apply_data_edit(
        core::catalog_edits::set_field(*project.result(), sheet, id, column, value, project.aliases())));
  }

  std::map<std::string, std::string> colours() {
    std::map<std::string, std::string> out;
    for (const auto& subject : project().data()->subjects) out[subject->id] = subject->color_hex.value_or("");
    return out;
  }

  // The subject with the most sections.
  static std::string busiest_subject(const core::SchoolData& data) {
    std::map<std::string, std::set<std::string>> sections;
    for (const auto& item : core::class_plan::classes(data)) sections[item.subject_id].insert(item.section_id);
    std::string best;
    for (const auto& [id, set] : sections)
      if (best.empty() || set.size() > sections[best].size()) best = id;
    return best;
  }
  // Leaves the subject's last unsplit lesson without teacher.
  static void without_teacher(pj::Project& project, const std::string& subject) {
    std::string lesson;
    for (const auto& l : project.data()->lessons)
      if (l->subject_id == subject && !l->is_split) lesson = l->id;
    ASSERT_FALSE(lesson.empty());
    set(project, "lessons", lesson, "teacher_id", std::monostate{});
  }

  test_support::TempDir files, data;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
  fs::path path = files.path() / "school.pelantro.xlsx";
  tk::Toplevel window;
  std::unique_ptr<ui::app::App> app;
  std::shared_ptr<SubjectsView> screen;
};

int distance_squared(const std::string& a, const std::string& b) {
  const auto x = core::subject_colors::rgb(a), y = core::subject_colors::rgb(b);
  if (!x || !y) return -1;
  int sum = 0;
  for (int i = 0; i < 3; ++i) sum += ((*x)[i] - (*y)[i]) * ((*x)[i] - (*y)[i]);
  return sum;
}

TEST_F(SubjectsTest, RecolouringWritesTheBareSubjectsAndRemembersThePalette) {
  std::string bare_1, bare_2;
  open([&](pj::Project& demo) {
    const auto& subjects = demo.data()->subjects;
    ASSERT_GE(subjects.size(), 4u);
    bare_1 = subjects[0]->id;
    bare_2 = subjects[2]->id;
    set(demo, "subjects", bare_1, "color_hex", std::monostate{});
    set(demo, "subjects", bare_2, "color_hex", std::monostate{});
  });
  const std::map<std::string, std::string> before = colours();

  std::vector<sc::ColorChoice> asked;
  sc::responder = [&asked](const sc::ColorChoice& choice) -> std::optional<sc::ColorChoice> {
    asked.push_back(choice);
    return sc::ColorChoice{"soft", std::string(sc::ONLY_BARE), 0};
  };
  screen->colors_button().call("invoke", {});
  in().update();
  ASSERT_EQ(asked, (std::vector<sc::ColorChoice>{{"normal", "bare", 0}}));
  ASSERT_NE(colours(), before);
  project().save();

  // What another reader finds in the file.
  const auto run = test_support::run_python(R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1])['Subjects']
head = [c.value for c in sheet[1]]
at = head.index(sys.argv[2])
for row in sheet.iter_rows(min_row=2, values_only=True):
    if row[0] is not None:
        print(row[0], row[at] or '')
)",
                                            {path.string(), core::i18n::t("excel.columns.subjects.color_hex")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::string> stored;
  std::istringstream lines(run.out);
  for (std::string id, colour; lines >> id;) {
    std::getline(lines, colour);
    stored[id] = colour.empty() ? "" : colour.substr(1);
  }
  ASSERT_EQ(stored.size(), before.size());
  for (const auto& [id, colour] : before) {
    if (id == bare_1 || id == bare_2) {
      ASSERT_TRUE(sv::valid_color(stored[id])) << id << " " << stored[id];
      for (const auto& [other, taken] : before) {
        if (taken.empty()) continue;
        EXPECT_GE(distance_squared(stored[id], taken), 18 * 18) << id << " near " << other;
      }
    } else {
      EXPECT_EQ(stored[id], colour) << id;
    }
  }
  std::ifstream config(core::app_config::config_path());
  const std::string text((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"subject_palette\": \"soft\""), std::string::npos) << text;
}

TEST_F(SubjectsTest, RecolouringEverySubjectAsksFirstAndUndoesInOneStep) {
  open();
  const std::map<std::string, std::string> before = colours();
  sc::responder = [](const sc::ColorChoice&) { return std::optional(sc::ColorChoice{"vivid", std::string(sc::ALL), 1}); };
  std::vector<std::string> questions;
  std::string answer = "cancel";
  ui::widgets::message::responder = [&](const std::string& title, const std::string& message,
                                        const std::vector<std::string>& answers) -> std::optional<std::string> {
    questions.push_back(title + "|" + message);
    EXPECT_EQ(answers, (std::vector<std::string>{"cancel", "go"}));
    return answer;
  };
  const std::size_t batches = project().batches().size();
  EXPECT_FALSE(screen->recolor());
  EXPECT_EQ(project().batches().size(), batches);
  EXPECT_EQ(colours(), before);
  EXPECT_EQ(core::app_config::get("subject_palette"), "vivid");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions.front(), core::i18n::t("colors.confirm_title") + "|" +
                                   core::i18n::tn("colors.confirm_all", static_cast<std::int64_t>(before.size())));

  answer = "go";
  ASSERT_TRUE(screen->recolor());
  EXPECT_EQ(project().batches().size(), batches + 1);
  const auto expected = sv::recolor_colors(*project().data(), {"vivid", std::string(sc::ALL), 1});
  for (const auto& [id, colour] : colours()) EXPECT_EQ(colour, expected.at(id)) << id;
  ASSERT_TRUE(screen->undo_button().instate("!disabled"));
  screen->undo_button().call("invoke", {});
  in().update();
  EXPECT_EQ(colours(), before);
}

TEST_F(SubjectsTest, AddingASubjectWorksBesideAMalformedColour) {
  open([](pj::Project& demo) {
    set(demo, "subjects", demo.data()->subjects[1]->id, "color_hex", std::string("red"));
  });
  // The reader keeps no colour for the malformed cell; adding must work all the same.
  EXPECT_FALSE(app->show_entity("subjects", "NO-SUCH-SUBJECT"));
  const std::size_t count = project().data()->subjects.size();
  screen->add_button().call("invoke", {});
  in().update();
  ASSERT_EQ(project().data()->subjects.size(), count + 1);
  const auto& added = project().data()->subjects.back();
  EXPECT_EQ(added->name, core::i18n::t("catalog.subjects.new_name"));
  EXPECT_TRUE(sv::valid_color(added->color_hex)) << added->color_hex.value_or("(none)");
  EXPECT_EQ(screen->selected_id, added->id);
}

// A press and release of the first button at the middle of `button`, as the window manager lets
// it through to a window that has the keyboard.
void click(const tk::Widget& button) {
  const int x = button.width() / 2, y = button.height() / 2;
  button.event_generate("<ButtonPress-1>", {.x = x, .y = y, .button = 1});
  button.event_generate("<ButtonRelease-1>", {.x = x, .y = y, .button = 1});
}

TEST_F(SubjectsTest, ADoubleClickOnAddSubjectAddsOneSubjectAndEachLaterClickOneMore) {
  open();
  const std::size_t count = project().data()->subjects.size();
  ASSERT_TRUE(gui_test::focus_for_keys(screen->add_button()));
  click(screen->add_button());
  click(screen->add_button());
  in().update();
  EXPECT_EQ(project().data()->subjects.size(), count + 1);
  // A press elsewhere ends the double click: the next click is one of its own.
  click(screen->search_entry());
  click(screen->add_button());
  in().update();
  EXPECT_EQ(project().data()->subjects.size(), count + 2);
}

// The inspector's empty state: its Add gives way to the new subject's form, and the second press of
// a double click on it lands on the new name's field, where it does nothing: the name stays
// selected and what is typed replaces it.
TEST_F(SubjectsTest, TheSecondPressOfADoubleClickOnTheEmptyStatesAddLeavesTheNewNameToTheKeys) {
  open();
  screen->select(std::nullopt);
  in().update();
  const tk::Widget& add = screen->empty_add();
  ASSERT_TRUE(add.ismapped());
  const std::size_t count = project().data()->subjects.size();
  ASSERT_TRUE(gui_test::focus_for_keys(add));
  const int x = add.width() / 2, y = add.height() / 2;
  const int x_root = add.rootx() + x, y_root = add.rooty() + y;
  add.event_generate("<ButtonPress-1>", {.x = x, .y = y, .x_root = x_root, .y_root = y_root, .button = 1});
  add.event_generate("<ButtonRelease-1>", {.x = x, .y = y, .x_root = x_root, .y_root = y_root, .button = 1});
  in().update();
  EXPECT_EQ(project().data()->subjects.size(), count + 1);
  const tk::Widget& name = screen->field_input("name").widget;
  ASSERT_TRUE(name.ismapped());
  for (const char* sequence : {"<ButtonPress-1>", "<ButtonRelease-1>"})
    name.event_generate(sequence, {.x = 3, .y = 3, .x_root = x_root, .y_root = y_root, .button = 1});
  in().update();
  EXPECT_EQ(project().data()->subjects.size(), count + 1);
  for (const char* key : {"Q", "u", "i", "z"}) window.event_generate("<KeyPress>", {.keysym = key});
  in().update();
  EXPECT_EQ(screen->field_var("name").get(), "Quiz");
}

TEST_F(SubjectsTest, TypingAfterAddSubjectGoesIntoTheNewSubjectsNameWhicheverTabShowed) {
  open();
  ASSERT_NE(screen->tab_switch(), nullptr);
  screen->show_tab(std::string(ui::views::catalog::MORE_TAB));
  in().update();
  ASSERT_FALSE(screen->main_tab().ismapped());
  ASSERT_TRUE(gui_test::focus_for_keys(screen->add_button()));
  click(screen->add_button());
  in().update();
  const tk::Widget& name = screen->field_input("name").widget;
  EXPECT_TRUE(name.ismapped());
  EXPECT_EQ(screen->tab_switch()->value(), std::string(ui::views::catalog::MAIN_TAB));
  // Keys go where the keyboard is: the new name's text, selected, gives way to what is typed.
  for (const char* key : {"Q", "u", "i", "z"}) window.event_generate("<KeyPress>", {.keysym = key});
  in().update();
  EXPECT_EQ(screen->field_var("name").get(), "Quiz");
}

TEST_F(SubjectsTest, AClickOnTheWithoutLabelShowsAndFocusesTheFirstClassWithoutTeacher) {
  std::string subject;
  open(
      [&subject](pj::Project& demo) {
        subject = busiest_subject(*demo.data());
        without_teacher(demo, subject);
      },
      "");
  ASSERT_TRUE(app->show_entity("subjects", subject));
  in().update();
  ASSERT_FALSE(screen->without().empty());
  ui::views::AssignList& list = screen->panel()->list();
  list.search_var().set("zzz-nothing");
  in().update();
  ASSERT_TRUE(list.model().visible().empty());
  screen->without_label().event_generate("<Button-1>", {.x = 2, .y = 2, .button = 1});
  in().update();
  EXPECT_EQ(list.search_var().get(), "");
  EXPECT_EQ(list.model().focused(), screen->without().front());
  EXPECT_EQ(screen->focus_key(), screen->without().front());
  // The detail offers the teachers for that class.
  EXPECT_TRUE(screen->teacher_in_detail());
  EXPECT_EQ(screen->panel()->detail().shown().other_value, std::optional<std::string>(""));
}

TEST_F(SubjectsTest, TypingTheAbbreviationPreviewsItsFirstThreeCharacters) {
  open();
  const tk::Entry entry(screen->field_input("abbreviation").widget);
  const auto& picker = screen->field_input("color_hex").picker;
  ASSERT_TRUE(picker);
  const auto preview = [&] {
    std::vector<std::string> texts;
    const tk::Canvas& canvas = picker->preview();
    for (const std::string& item : canvas.call("find", {"all"}).to_strings())
      if (canvas.call("type", {item}).str() == "text") texts.push_back(canvas.call("itemcget", {item, "-text"}).str());
    return texts;
  };
  entry.focus_force();
  entry.call("delete", {0, "end"});
  entry.call("insert", {"end", "  Qu"});
  entry.event_generate("<KeyRelease>");
  in().update();
  const auto first = preview();
  EXPECT_NE(std::find(first.begin(), first.end(), "Qu"), first.end()) << testing::PrintToString(first);
  entry.call("insert", {"end", "\u00edm"});
  entry.event_generate("<KeyRelease>");
  in().update();
  const auto texts = preview();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Qu\u00ed"), texts.end()) << testing::PrintToString(texts);
}

// Narrowing the window steps the demand line down a level at a time, then sends it under the
// centre title, which stays whole; widening brings the whole line back beside it. The header refits a layout delay after the last resize, so
// each step waits for that before it reads the labels.
TEST_F(SubjectsTest, TheDemandLineShortensAsTheWindowNarrows) {
  open();
  ASSERT_TRUE(app->show_entity("subjects", busiest_subject(*project().data())));
  in().update();
  const std::vector<sv::DemandLevel>& levels = screen->demand_texts();
  ASSERT_EQ(levels.size(), 3u);
  const auto at = [this](int width) { resize_and_settle(width); };
  const auto level = [this, &levels] {
    const std::string shown = screen->demand_label().cget_str("-text");
    for (std::size_t i = 0; i < levels.size(); ++i)
      if (levels[i].first == shown) return static_cast<int>(i);
    return -1;
  };
  const auto title = [this] { return screen->center_panel()->title_label().cget_str("-text"); };
  at(1880);
  EXPECT_EQ(level(), 0);
  const std::string full = title();
  at(1000);
  EXPECT_EQ(level(), 1);
  at(800);
  EXPECT_EQ(level(), 2);
  EXPECT_EQ(title(), full);
  EXPECT_FALSE(screen->center_panel()->actions_below());
  // Too narrow for the title beside the shortest line: the line goes under the whole title.
  at(700);
  EXPECT_EQ(level(), 2);
  EXPECT_EQ(title(), full);
  EXPECT_TRUE(screen->center_panel()->actions_below());
  at(1880);
  EXPECT_EQ(level(), 0);
  EXPECT_EQ(title(), full);
  EXPECT_FALSE(screen->center_panel()->actions_below());
}

// The inspector's title keeps the subject's whole name: where the header is too narrow for it
// beside the tab switch and the buttons, those go to a line of their own under it, whole; only a
// header narrower than the name itself cuts it, with an ellipsis and the whole name as its tip.
TEST_F(SubjectsTest, TheInspectorTitleKeepsTheWholeNameBeforeTheActionsTakeTheirRoom) {
  open();
  const std::string name = project().data()->subjects.front()->name;
  ui::widgets::SectionPanel& panel = screen->inspector_panel();
  const tk::Widget& title = panel.title_label();
  const auto at = [this](int width) { resize_and_settle(width); };
  for (const int width : {1900, 1366, 1280}) {
    at(width);
    EXPECT_EQ(title.cget_str("-text"), name) << width;
    for (const tk::Widget& action : panel.actions().children()) {
      if (!action.ismapped()) continue;
      EXPECT_GE(action.width(), action.reqwidth()) << width << " " << action.path();
      EXPECT_LE(action.rootx() + action.width(), panel.header().rootx() + panel.header().width()) << width;
      if (panel.actions_below()) {
        EXPECT_GE(action.rooty(), title.rooty() + title.height()) << width;
      }
    }
  }
  at(1900);
  EXPECT_FALSE(panel.actions_below()) << "a wide header keeps the actions beside the title";

  set(project(), "subjects", project().data()->subjects.front()->id, "name", std::string(60, 'M'));
  at(1280);
  const std::string shown = title.cget_str("-text");
  EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
  EXPECT_TRUE(panel.actions_below());
  EXPECT_LE(title.rootx() + title.width(), panel.header().rootx() + panel.header().width());
}

}  // namespace subjects_test
