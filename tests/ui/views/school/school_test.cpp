// The school form in the main window at 1366×768: its two equal columns and the weights of its
// rows, its colours, its texts in English and Spanish, and its inputs through closing and reopening
// the workbook (build/test-artifacts/school_form.png shows it).
#include "ui/views/school/school.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/base/image.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/changed_on_disk.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/guide/guide.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/views/school/address_labels.hpp"
#include "ui/views/school/letterhead.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/message.hpp"

namespace school_test {

namespace tk = ui::tk;
namespace pj = core::project;
using core::i18n::t;
using core::image::Pixel;
using test_support::ScopedEnv;
using test_support::TempDir;
using ui::app::App;
using ui::views::SchoolSetupView;
using ui::views::SchoolView;

// Fixture for the whole form: a test starts with its own saved demo workbook open in an App and
// the school form showing. Members are constructed in the order declared, so the temporary folder
// exists first and the environment variables already point into it when SetUp builds the App. They
// are destroyed in reverse, which keeps the folder until last.
class SchoolFormTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A fatal failure or a skip in the base SetUp only returns from that function, so it has to be
    // asked about here before the interpreter is used.
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    // t() takes no language, so the current one is shared state between tests. Some tests switch
    // to Spanish, and one that stops halfway would otherwise hand Spanish texts to the next.
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    // Answers a message asked through this hook at once with "cancel", since nobody is there to
    // press a button and a waiting box would hold up the run.
    ui::widgets::message::responder = [](const std::string&, const std::string&,
                                         const std::vector<std::string>&) -> std::optional<std::string> {
      return "cancel";
    };
    {
      // A Project of its own writes the demo to disk and is gone at the end of this block, before
      // the App exists. The App then opens a real file at path, which the Python scripts in the
      // tests can also read and rewrite.
      pj::Project demo;
      demo.open_demo("basic", "en");
      demo.save_copy_as(path);
    }
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1366x768+0+0");
    app = std::make_unique<App>(window);
    // Widget sizes, screen positions and captured pixels mean something only once the window is
    // mapped, so nothing is measured before this.
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    // dynamic_cast gives null when the view is of another type, so both casts are asserted before
    // the pointers are used.
    setup = dynamic_cast<SchoolSetupView*>(app->view("school_setup"));
    ASSERT_NE(setup, nullptr);
    form = dynamic_cast<SchoolView*>(setup->subview("school"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app->files->open_path(path, false));
    app->show_school();
    // Tk does its layout and redraw work in pending events. Handling them here means a test finds
    // final sizes and states on its first line.
    in().update();
  }
  // The App goes before the window it was built on. The hooks are global and outlive the test, and
  // several tests install lambdas that capture their local variables by reference, so one left in
  // place would later write into variables that no longer exist.
  void TearDown() override {
    app.reset();
    // A SetUp that returned early may have left no window to destroy.
    if (window.exists()) window.destroy();
    ui::widgets::message::responder = nullptr;
    ui::views::address_labels::responder = nullptr;
    ui::widgets::file_dialog::picker = nullptr;
    ui::views::letterhead::presenter = nullptr;
    SchoolView::today = nullptr;
    GuiTest::TearDown();
  }

  // The widths of the grid columns of the row that holds `key`'s cell.
  std::vector<int> column_widths(std::string_view key, int columns) {
    // The cell's parent is the grid container. "grid bbox" takes a column and a row and answers x,
    // y, width and height, so index 2 is the width: an answer of "0 0 300 52" gives 300. Only grid
    // row 0 is asked.
    const tk::Widget row = form->field(key).cell.parent();
    std::vector<int> out;
    for (int c = 0; c < columns; ++c) {
      const auto box = in().call({"grid", "bbox", row.path(), c, 0}).to_strings();
      out.push_back(std::stoi(box.at(2)));
    }
    return out;
  }
  int column_frame_width(std::string_view group) { return form->panel(group).widget().parent().width(); }
  // Asks for the ttk state "disabled" only. A combobox in the state "readonly" therefore counts as
  // editable: its value can be picked though not typed.
  bool editable(std::string_view key) {
    const auto& f = form->field(key);
    return !f.input.instate("disabled");
  }

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  std::filesystem::path path = dir / "school.xlsx";
  tk::Toplevel window;
  std::unique_ptr<App> app;
  // Neither pointer owns its view. Both come from the App and must not be used once app.reset()
  // has run.
  SchoolSetupView* setup = nullptr;
  SchoolView* form = nullptr;
};

TEST_F(SchoolFormTest, EveryCountryAndItsCodeCaptionShowWholeInTheNarrowestWindows) {
  // 1264×641 is what a 1280×680 screen leaves a window under a window manager.
  auto& country = *form->field("country").choice;
  for (const char* language : {"en", "es"}) {
    app->set_language(language);
    in().update();
    std::vector<std::string> codes;
    // The codes are copied out first, so the loop below does not walk the model's own list while
    // it sets values and commits through the same widget.
    for (const auto& option : country.model().options()) codes.push_back(option.value);
    ASSERT_GT(codes.size(), 10u) << language;
    for (const std::string& code : codes) {
      country.set_value(code);
      // Picking the country that is already stored changes nothing, and commit may then answer
      // false. That is accepted as long as the widget holds the code asked for.
      ASSERT_TRUE(form->commit("country") || country.value() == code) << code;
      for (const char* size : {"1264x641+0+0", "1366x768+0+0"}) {
        window.set_geometry(size);
        // A new geometry takes effect only as events are handled, so this waits until the window
        // reports the size asked for. rfind(size, 0) == 0 is a test for "begins with".
        ASSERT_TRUE(gui_test::pump_until([&] { return window.geometry().rfind(size, 0) == 0; })) << size;
        in().update();
        // The text is fitted again to the present width before cut() is asked, so the answer
        // belongs to this window size and not to the one before.
        country.refit();
        EXPECT_FALSE(country.cut()) << language << " " << code << " " << size;
        const tk::Widget& caption = form->caption("establishment_code");
        ui::widgets::elided::refit(caption);
        EXPECT_FALSE(ui::widgets::elided::cut(caption))
            << language << " " << code << " " << size << ": " << ui::widgets::elided::full_text(caption);
      }
    }
  }
  app->set_language("en");
}

TEST_F(SchoolFormTest, ColumnsStayEqualAndRowsShareTheirWidthByWeight) {
  ASSERT_EQ(setup->current_subtab(), "school");
  ASSERT_EQ(form->fields().size(), 28u);
  EXPECT_EQ(form->field("school_name").var.get(), app->project.data()->config.school_name);
  // The wide size comes twice, so the columns must also get their shares back after the window has
  // been narrow.
  for (const char* geometry : {"1366x768", "1100x768", "1366x768"}) {
    window.set_geometry(geometry);
    in().update();
    EXPECT_EQ(column_frame_width("identity"), column_frame_width("official")) << geometry;
    EXPECT_EQ(form->panel("identity").widget().width(), form->panel("authorities").widget().width()) << geometry;
    const auto identity = column_widths("school_name", 2);
    // The two columns share the row 3 to 5: of 800 pixels the first gets 300 and the second 500.
    // One pixel of slack allows for rounding to whole pixels.
    EXPECT_NEAR(identity[0], (identity[0] + identity[1]) * 3.0 / 8.0, 1.0) << geometry;
    const auto official = column_widths("country", 2);
    for (int w : official) EXPECT_NEAR(w, official[0], 1) << geometry;
    // Here the shares are 3 to 2, so 500 pixels split into 300 and 200.
    const auto authorities = column_widths("principal", 2);
    EXPECT_NEAR(authorities[0], (authorities[0] + authorities[1]) * 3.0 / 5.0, 1.0) << geometry;
  }
  // The left column holds identity above authorities, the right official above cycle.
  EXPECT_LT(form->panel("identity").widget().rooty(), form->panel("authorities").widget().rooty());
  EXPECT_LT(form->panel("official").widget().rooty(), form->panel("cycle").widget().rooty());
  EXPECT_LT(form->panel("identity").widget().rootx(), form->panel("official").widget().rootx());
  // Nothing blocks the form: the blocked line takes no room.
  EXPECT_FALSE(form->blocked_label().managed());
  // The hints and the custom-country link wait unplaced.
  EXPECT_FALSE(form->field("school_name").hint.managed());
  EXPECT_FALSE(form->custom_link().managed());

  const auto shot = tk::capture(window);
  // Turns a point inside a widget into a point of the picture. Widget positions are screen
  // positions, so the window's own corner is taken off: a widget at rootx 40 in a window at rootx
  // 10 with dx 4 reads picture column 34.
  const auto at = [&](const tk::Widget& w, int dx, int dy) {
    return shot.at(w.rootx() - window.rootx() + dx, w.rooty() - window.rooty() + dy);
  };
  EXPECT_EQ(at(form->frame(), 4, 4), (Pixel{13, 13, 13, 255}));
  // Two steps up from the cell: first the row that grids the cells, then the body of the panel,
  // whose background is sampled near its corner, away from the fields.
  const tk::Widget body = form->field("motto").cell.parent().parent();
  EXPECT_EQ(at(body, 4, 4), (Pixel{21, 23, 28, 255}));
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  tk::capture_png(window, dir / "school_form.png");
}

TEST_F(SchoolFormTest, ALanguageChangeRenamesPillsTitlesAndCaptionsAndKeepsTheMarks) {
  // Marking the pill before the change shows that the mark is not lost when the labels are
  // rewritten. Its label must come out as the "done" text around the Spanish name, while the
  // unmarked school_day pill shows just its name.
  setup->set_marks({"school"});
  // Lists the texts that do not fit. It is run in English and again in Spanish, because a layout
  // that fits one language may be too narrow for the other.
  const auto visible_overflow = [&] {
    return gui_test::overflowing_texts(form->frame());
  };
  EXPECT_EQ(visible_overflow(), std::vector<std::string>{});
  app->set_language("es");
  in().update();
  // t() already speaks Spanish here, since set_language ran. The lines below name "es" outright,
  // so they would fail if the switch had not reached the widgets.
  EXPECT_EQ(setup->pills().label("school"), t("guide.tab_done", {{"name", t("setup.school")}}));
  EXPECT_EQ(setup->pills().label("school_day"), core::i18n::translate("es", "setup.school_day"));
  EXPECT_EQ(form->panel("official").title_label().cget_str("-text"), core::i18n::translate("es", "school.group.official"));
  EXPECT_EQ(ui::widgets::elided::full_text(form->caption("motto")), core::i18n::translate("es", "school.field.motto"));
  EXPECT_EQ(form->caption("school_days").cget_str("-text"), core::i18n::translate("es", "school.field.school_days"));
  EXPECT_EQ(form->days_link().cget_str("-text"), core::i18n::translate("es", "school.days_link"));
  EXPECT_EQ(form->letterhead_button().cget_str("-text"), core::i18n::translate("es", "school.letterhead.button"));
  EXPECT_EQ(form->choose_button().cget_str("-text"), core::i18n::translate("es", "school.logo.choose"));
  // The values are loaded again in the new language.
  EXPECT_EQ(form->field("level_name_primary").var.get().empty(), false);
  EXPECT_EQ(visible_overflow(), std::vector<std::string>{});
  app->set_language("en");
}

TEST_F(SchoolFormTest, ClosingAndReopeningTheWorkbookMakesTheInputsEditableAgain) {
  EXPECT_TRUE(editable("school_name"));
  EXPECT_TRUE(editable("shift"));
  // The country is picked from a list, so its open state is "readonly". It must return to exactly
  // that after reopening, and not to a state that lets text be typed.
  EXPECT_EQ(form->field("country").input.cget_str("-state"), "readonly");
  EXPECT_EQ(form->days_link().cget_str("-state"), "normal");
  EXPECT_EQ(form->letterhead_button().cget_str("-state"), "normal");

  ASSERT_TRUE(app->files->close());
  in().update();
  // With no workbook there is nothing to edit: the inputs are disabled and emptied, the buttons go
  // grey, and the blocked line takes its place in the layout to say that a file is needed.
  EXPECT_FALSE(editable("school_name"));
  EXPECT_FALSE(editable("country"));
  EXPECT_EQ(form->field("school_name").var.get(), "");
  EXPECT_EQ(form->days_link().cget_str("-state"), "disabled");
  EXPECT_EQ(form->letterhead_button().cget_str("-state"), "disabled");
  EXPECT_EQ(form->blocked_label().cget_str("-text"), t("app.needs_file"));
  EXPECT_TRUE(form->blocked_label().managed());

  ASSERT_TRUE(app->files->open_path(path, false));
  in().update();
  for (const auto& [key, f] : form->fields()) {
    // Dates are left out because their choices sit in the date array, while editable() asks only
    // the field's single input.
    if (f.kind == ui::views::school::FieldKind::DATE) continue;
    EXPECT_TRUE(editable(key)) << key;
  }
  EXPECT_EQ(form->field("country").input.cget_str("-state"), "readonly");
  EXPECT_EQ(form->field("school_name").var.get(), app->project.data()->config.school_name);
  EXPECT_FALSE(form->blocked_label().managed());
  EXPECT_EQ(form->days_link().cget_str("-state"), "normal");
  // The school days of the demo, Monday first.
  EXPECT_EQ(form->days_text().cget_str("-text").rfind(t("day_header.mon"), 0), 0u);
}

TEST_F(SchoolFormTest, TheSchoolDaysLinkOpensTheSchoolDayAndEscapeReloads) {
  auto& name = form->field("school_name");
  // "-force" takes the keyboard focus even when the application does not have it. Tk sends key
  // events to the focus window, so without this the Escape below might not reach the entry.
  in().call({"focus", "-force", name.input.path()});
  in().update();
  // Changing the variable stores nothing. Escape must drop this text and bring back the value the
  // project holds.
  name.var.set("Typed but not committed");
  in().call({"event", "generate", name.input.path(), "<Escape>", "-when", "now"});
  in().update();
  EXPECT_EQ(name.var.get(), app->project.data()->config.school_name);
  // "invoke" runs the button's command as a press would, and the setup view must then have moved
  // to another subtab.
  form->days_link().call("invoke");
  in().update();
  EXPECT_EQ(setup->current_subtab(), "school_day");
}

// ---- edits -------------------------------------------------------------------------------------

class SchoolEditsTest : public SchoolFormTest {
 protected:
  // The number of edit batches, which the tests use as the length of the undo history: an edit
  // that is stored adds one and an undo takes it off. Tests compare it with an earlier reading,
  // not with a fixed number.
  std::size_t depth() { return app->project.batches().size(); }
  void focus(const tk::Widget& w) {
    in().call({"focus", "-force", w.path()});
    in().update();
  }
  // Types `text` in place of the field's content and presses Return.
  void type(std::string_view key, const std::string& text) {
    // Setting the variable raises no key event, so a KeyRelease follows, as after real typing, and
    // then Return commits. The order matters: the handlers must find the new text in place. "-when
    // now" handles the events before the call returns.
    const auto& f = form->field(key);
    focus(f.input);
    f.var.set(text);
    in().call({"event", "generate", f.input.path(), "<KeyRelease>", "-when", "now"});
    in().call({"event", "generate", f.input.path(), "<Return>", "-when", "now"});
    in().update();
  }
  // Moves the focus to a button outside the fields: the field left commits.
  void leave() { focus(form->letterhead_button()); }
  // The config sheet's rows as "key=value" lines, and every cell of every other sheet, by openpyxl.
  std::string cells(const std::filesystem::path& file) {
    // Prints one line for a filled cell, such as: Settings B2 'Mini School'. Empty cells are
    // skipped, so an emptied cell shows up as a missing line. repr() keeps the text "1" apart from
    // the number 1.
    const auto r = test_support::run_python(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                print(ws.title, c.coordinate, repr(c.value))
)",
                                            {file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  // getline drops the line ends and yields no empty entry after the last one. The local stream
  // named in hides the fixture's in() within this function.
  std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

TEST_F(SchoolEditsTest, ATypedNameIsOneUndoStepAndTheOnlyCellThatChanges) {
  const std::size_t before = depth();
  // Return commits the name, and leaving the field gives it a second chance to commit. A depth of
  // just one more proves that the second commit finds nothing to write.
  type("school_name", "Escuela Nueva");
  leave();
  EXPECT_EQ(depth(), before + 1);
  EXPECT_EQ(app->project.data()->config.school_name, "Escuela Nueva");
  EXPECT_EQ(form->field("school_name").var.get(), "Escuela Nueva");
  // Ctrl+Z with the focus on a button takes the edit back through the form.
  focus(form->letterhead_button());
  in().call({"event", "generate", form->letterhead_button().path(), "<Control-z>", "-when", "now"});
  in().update();
  EXPECT_EQ(depth(), before);
  EXPECT_EQ(form->field("school_name").var.get(), "Mini School");
  EXPECT_TRUE(form->redo());
  EXPECT_EQ(form->field("school_name").var.get(), "Escuela Nueva");

  const auto saved = dir / "saved.xlsx";
  // The edit lives in memory and path still holds the workbook as it was opened, so comparing the
  // copy with path shows exactly what the edit and the save changed.
  app->project.save_copy_as(saved);
  auto old_cells = lines_of(cells(path));
  auto new_cells = lines_of(cells(saved));
  // set_difference needs both ranges sorted. A changed cell appears once in each result, with its
  // old text in gone and its new text in added. A single line in each therefore means that no
  // other cell value differs.
  std::sort(old_cells.begin(), old_cells.end());
  std::sort(new_cells.begin(), new_cells.end());
  std::vector<std::string> gone, added;
  std::set_difference(old_cells.begin(), old_cells.end(), new_cells.begin(), new_cells.end(), std::back_inserter(gone));
  std::set_difference(new_cells.begin(), new_cells.end(), old_cells.begin(), old_cells.end(), std::back_inserter(added));
  EXPECT_EQ(gone, (std::vector<std::string>{"Settings B2 'Mini School'"}));
  EXPECT_EQ(added, (std::vector<std::string>{"Settings B2 'Escuela Nueva'"}));

  // A required field emptied: the hint, nothing written. An optional one empties its cell.
  const std::size_t after_save = depth();
  type("school_name", "");
  EXPECT_EQ(form->hint_text("school_name"), t("catalog.rule.required"));
  EXPECT_TRUE(form->field("school_name").hint.managed());
  EXPECT_EQ(depth(), after_save);
  type("motto", "Learning together");
  type("motto", "");
  // Filling the motto and emptying it again are two stored edits, so two steps. Unlike the
  // required name, an empty motto is a valid value.
  EXPECT_EQ(depth(), after_save + 2);
  EXPECT_EQ(app->project.data()->config.motto, "");
}

TEST_F(SchoolEditsTest, APressOnTheFormsBackgroundCommitsTheFieldAndLetsUndoReachTheForm) {
  const auto& f = form->field("school_name");
  // A caption, and the row frame that holds the fields: both are background.
  for (const tk::Widget& background : {f.caption, f.cell.parent()}) {
    const std::size_t before = depth();
    // Read afresh on each pass, because the redo at the end of the loop leaves the edit in place.
    // The first pass goes from "Mini School" to "Mini School Nueva", the second from there to
    // "Mini School Nueva Nueva".
    const std::string was = f.var.get();
    focus(f.input);
    f.var.set(was + " Nueva");
    in().call({"event", "generate", f.input.path(), "<KeyRelease>", "-when", "now"});
    in().update();
    EXPECT_EQ(depth(), before) << "typing alone writes nothing";
    background.event_generate("<ButtonPress-1>", {.x = 1, .y = 1});
    background.event_generate("<ButtonRelease-1>", {.x = 1, .y = 1});
    in().update();
    // The interpreter may report no focus at all, so the optional is asserted before it is used.
    const std::optional<tk::Widget> keyboard = in().focus();
    ASSERT_TRUE(keyboard);
    // The focus must land on the form's own frame, not on the caption or row that was pressed.
    // Leaving the entry is what commits it, and from the frame the undo keys below must work.
    EXPECT_EQ(*keyboard, form->frame()) << background.winfo_class();
    EXPECT_EQ(depth(), before + 1) << background.winfo_class();
    // Ctrl+Z and Ctrl+Y where the keyboard now is.
    in().call({"event", "generate", keyboard->path(), "<Control-z>", "-when", "now"});
    in().update();
    EXPECT_EQ(depth(), before);
    EXPECT_EQ(f.var.get(), was);
    in().call({"event", "generate", keyboard->path(), "<Control-y>", "-when", "now"});
    in().update();
    EXPECT_EQ(f.var.get(), was + " Nueva");
  }
}

TEST_F(SchoolEditsTest, AKeyWithoutARowGetsANewLastRowInTheWorkbooksLanguage) {
  // The test is about adding a row, so the demo must not have one for this key.
  ASSERT_FALSE(app->project.result()->source.config.rows.contains("level_name_preprimary"));
  // Read before the edit, to be compared with the saved file. If the sheet ended at row 30, the
  // new key must stand in row 31 with the English name of the key in column 1 and "Kinder" in
  // column 2.
  const auto last = app->project.result()->source.sheets.find("config")->last_row;
  type("level_name_preprimary", "Kinder");
  EXPECT_EQ(app->project.data()->config.level_name_preprimary, "Kinder");
  const auto saved = dir / "saved.xlsx";
  app->project.save_copy_as(saved);
  const auto r = test_support::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Settings"]
print(ws.max_row, ws.cell(ws.max_row, 1).value, ws.cell(ws.max_row, 2).value)
)",
                                          {saved.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::to_string(last + 1) + " " + app->project.aliases().config_keys.alias("level_name_preprimary", "en") +
                       " Kinder\n");
}

TEST_F(SchoolEditsTest, FieldsTheUserDidNotChangeWriteNothing) {
  // Stored: a level name equal to the catalogue's, an institution word in another case.
  type("level_name_primary", core::i18n::catalog_text("level.primary"));
  // The script rewrites the workbook itself and the App opens it again, so the values under test
  // come from a file and not from the form's own commits. Rows start at 2 to pass over the
  // headings.
  const auto r = test_support::run_python(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Settings"]
for row in ws.iter_rows(min_row=2):
    if row[0].value == "Institution type":
        row[1].value = "school"
ws.append(["Level 2 name", "Primary"])
wb.save(sys.argv[1])
)",
                                          {path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(app->files->open_path(path, false));
  app->show_school();
  in().update();
  // The word must be kept just as the file has it, in lower case. Otherwise the checks below would
  // not be about a stored word that differs from the usual spelling.
  ASSERT_EQ(app->project.data()->config.institution_type, "school");
  const std::size_t before = depth();
  // Entering and leaving a field must not count as an edit, even where the stored text could be
  // normalised or equals a default.
  for (const char* key : {"level_name_primary", "institution_type"}) {
    focus(form->field(key).input);
    leave();
    EXPECT_EQ(depth(), before) << key;
  }
  // The "other" pick empties the field; left empty, it keeps the stored kind.
  auto& institution = form->field("institution_type");
  focus(institution.input);
  // Setting the variable does not raise the event that a real pick does, so it is generated on the
  // next line. The pick first clears the field for the user's own word, and leaving it blank must
  // not store the blank.
  institution.var.set(t("institution.other.choice"));
  in().call({"event", "generate", institution.input.path(), "<<ComboboxSelected>>", "-when", "now"});
  in().update();
  EXPECT_EQ(institution.var.get(), "");
  leave();
  EXPECT_EQ(depth(), before);
  EXPECT_EQ(app->project.data()->config.institution_type, "school");
  // A Spanish kind word typed in this English workbook is stored as the English word.
  type("institution_type", core::i18n::translate("es", "institution.institute.stored"));
  EXPECT_EQ(depth(), before + 1);
  // The Spanish word was typed, but the value held is the English one of the same kind, because
  // the workbook's language decides what is stored and not the language of the word typed.
  EXPECT_EQ(app->project.data()->config.institution_type, core::i18n::translate("en", "institution.institute.stored"));
}

TEST_F(SchoolEditsTest, AMottoRefusedForAFileChangedOnDiskGoesIntoTheCopyOrGoesBackToTheWorkbooks) {
  // The shared check is given the edit as a callback with two readers, one for what the form shows
  // and one for what the data holds. It can so tell a value that is merely on screen from one that
  // was really taken.
  gui_test::expect_refused_edit_goes_to_copy_or_back({
      .project = app->project,
      .file = path,
      .copy = dir / "rescue.pelantro.xlsx",
      .value = "Learning together",
      // Typed, then Tab: the focus moves on and the field commits.
      .edit =
          [this] {
            const auto& f = form->field("motto");
            focus(f.input);
            f.var.set("Learning together");
            in().call({"event", "generate", f.input.path(), "<KeyRelease>", "-when", "now"});
            in().call({"event", "generate", f.input.path(), "<Tab>", "-when", "now"});
            in().update();
          },
      .shown = [this] { return std::vector<std::string>{form->field("motto").var.get()}; },
      .held = [](const core::SchoolData& data) { return data.config.motto; },
  });
}

TEST_F(SchoolEditsTest, DatePartsGiveHintsOrAStoredDate) {
  // Pins today to 1 June 2025, so that the years offered do not move with the computer's clock.
  SchoolView::today = [] { return std::chrono::year_month_day{std::chrono::year(2025), std::chrono::June, std::chrono::day(1)}; };
  form->reload();  // the stored school year begins 2026
  const auto& date = form->field("valid_from");
  std::vector<std::string> years;
  for (const auto& o : date.date[2]->model().options()) years.push_back(o.value);
  // The blank choice comes first so that a date can be emptied. The years then run from one before
  // the pinned 2025 to two after the 2026 in which the stored school year begins.
  EXPECT_EQ(years, (std::vector<std::string>{"", "2024", "2025", "2026", "2027", "2028"}));
  EXPECT_EQ(date.date[0]->widget().cget_str("-state"), "readonly");
  const std::size_t before = depth();
  // The layout is settled and measured while no hint shows, to give the positions that must still
  // hold once one does.
  in().update();
  const int cell_height = date.cell.height(), input_y = date.input.rooty();
  // April has 30 days, so the 31st is refused, and the hint names both the day and the month.
  EXPECT_FALSE(form->set_date("valid_from", 31, 4, 2025));
  EXPECT_EQ(form->hint_text("valid_from"), t("school.rule.date_impossible", {{"day", std::int64_t{31}}, {"month", t("month.4")}}));
  // The hint stands on the caption's line: the date and the fields under it stay where they were,
  // and a hint cut there is whole in its tip.
  in().update();
  EXPECT_TRUE(date.hint.managed());
  EXPECT_EQ(date.cell.height(), cell_height);
  EXPECT_EQ(date.input.rooty(), input_y);
  EXPECT_LT(date.hint.rooty(), input_y);
  // The hint must end inside its cell, however long its text.
  EXPECT_LE(date.hint.x() + date.hint.width(), date.cell.width());
  EXPECT_NE(form->hint_text("valid_from").find(t("month.4")), std::string::npos);
  // 2025 is not a leap year and has no 29 February. 2024 is one, which is why the same day and
  // month are accepted further down.
  EXPECT_FALSE(form->set_date("valid_from", 29, 2, 2025));
  // A day alone is neither a date nor an empty field, so it gets the "incomplete" hint. Only three
  // missing parts together mean that the date is to be cleared.
  EXPECT_FALSE(form->set_date("valid_from", 5, std::nullopt, std::nullopt));
  EXPECT_EQ(form->hint_text("valid_from"), t("school.rule.date_incomplete"));
  EXPECT_FALSE(form->set_date("valid_from", 5, 3, 1990));  // a year not offered
  EXPECT_EQ(form->hint_text("valid_from"), t("school.rule.date_incomplete"));
  // None of the refused dates above may leave a step in the history.
  EXPECT_EQ(depth(), before);
  EXPECT_TRUE(form->set_date("valid_from", 29, 2, 2024));
  EXPECT_EQ(form->hint_text("valid_from"), "");
  EXPECT_EQ(form->field_text("valid_from"), "2024-02-29");
  const auto saved = dir / "dated.xlsx";
  app->project.save_copy_as(saved);
  const auto r = test_support::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Settings"]
for row in ws.iter_rows(min_row=2, values_only=True):
    if row[0] == "Valid from":
        print(row[1])
)",
                                          {saved.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // openpyxl may read a date cell as a date with a time, printed as "2024-02-29 00:00:00". The
  // first ten characters are the date in either form.
  EXPECT_EQ(r.out.substr(0, 10), "2024-02-29");
  const std::size_t after_save = depth();
  // set_date answers whether something was written, so false here is no error. The depth below
  // grows by one, for the clearing alone.
  EXPECT_FALSE(form->set_date("valid_from", 29, 2, 2024));  // already stored
  EXPECT_TRUE(form->set_date("valid_from", std::nullopt, std::nullopt, std::nullopt));
  EXPECT_FALSE(app->project.data()->config.valid_from);
  EXPECT_EQ(depth(), after_save + 1);
}

TEST_F(SchoolEditsTest, TheAddressBlockFollowsTheCountryPickedAndTheLabelsStored) {
  auto& country = *form->field("country").choice;
  // The lambda returns nothing, as a fatal assertion needs, and a failure leaves only the lambda.
  // commit must answer true, so a pick has to name a country other than the one stored.
  const auto pick = [&](const std::string& code) {
    country.set_value(code);
    ASSERT_TRUE(form->commit("country")) << code;
    in().update();
  };
  // Collects the captions of the address cells that are placed in the layout, in order from the
  // widest division down. full_text gives the whole caption even when the screen shows it
  // shortened.
  const auto shown = [&] {
    std::vector<std::string> out;
    for (const char* key : {"department", "city", "division_3"})
      if (form->field(key).cell.managed()) out.push_back(ui::widgets::elided::full_text(form->caption(key)));
    return out;
  };
  const auto div = [](const char* level) { return t(std::string("country.division.") + level); };
  EXPECT_EQ(shown(), (std::vector<std::string>{div("department"), div("municipality")}));
  pick("us");
  EXPECT_EQ(shown(), (std::vector<std::string>{div("state"), div("county"), div("city")}));
  EXPECT_EQ(ui::widgets::elided::full_text(form->caption("establishment_code")), t("country.code.nces"));
  // The cell's whole grid placement is kept as text, to prove that hiding the cell and showing it
  // again puts it back in the same spot.
  const auto place = in().call({"grid", "info", form->field("division_3").cell.path()}).str();
  // The third division is hidden for the next country. Its text must survive that and be there
  // when the first country is picked again.
  type("division_3", "Springfield");
  pick("gt");
  EXPECT_EQ(shown().size(), 2u);
  pick("us");
  EXPECT_EQ(form->field("division_3").var.get(), "Springfield");
  EXPECT_EQ(in().call({"grid", "info", form->field("division_3").cell.path()}).str(), place);
  EXPECT_FALSE(form->custom_link().managed());

  // The custom country: labels through the dialog's hook, one undo step, consecutive new rows.
  pick("custom");
  EXPECT_TRUE(form->custom_link().managed());
  std::vector<std::string> asked;
  // Stands in for the dialog: it notes the labels passed in and answers with the three division
  // names followed by the caption of the establishment code. The second is left empty on purpose.
  ui::views::address_labels::responder = [&](const std::vector<std::string>& current) {
    asked = current;
    return std::optional<std::vector<std::string>>({"A", "", "C", "Code"});
  };
  const std::size_t before = depth();
  EXPECT_TRUE(form->edit_labels());
  EXPECT_EQ(asked, (std::vector<std::string>{"", "", "", ""}));
  // The labels from one answer are stored together, so a single undo takes them back.
  EXPECT_EQ(depth(), before + 1);
  // The empty second label falls back to the general custom caption. "C" shows in neither caption,
  // though it is stored, as the rows read from the copy prove.
  EXPECT_EQ(shown(), (std::vector<std::string>{"A", t("country.custom_level_2")}));
  EXPECT_EQ(ui::widgets::elided::full_text(form->caption("establishment_code")), "Code");
  EXPECT_FALSE(form->edit_labels());  // the same answer again: nothing to store
  const auto saved = dir / "labels.xlsx";
  app->project.save_copy_as(saved);
  const auto r = test_support::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Settings"]
for row in ws.iter_rows(min_row=2):
    if row[1].value in ("A", "C", "Code"):
        print(row[0].row, row[1].value)
)",
                                          {saved.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 3u) << r.out;
  // stoi reads the leading number and stops at the space, so "40 A" gives 40 and the next lines
  // must be "41 C" and "42 Code". The empty label takes no row between them.
  const int first = std::stoi(rows[0]);
  EXPECT_EQ(rows, (std::vector<std::string>{std::to_string(first) + " A", std::to_string(first + 1) + " C",
                                            std::to_string(first + 2) + " Code"}));
}

// A real labels dialog driven from a timer: its first entry is the window's focus widget as it
// comes up; once the window has the keyboard focus (as a window manager gives it), Return gives
// the texts trimmed and Escape gives none.
TEST_F(SchoolEditsTest, TheLabelsDialogFocusesItsFirstEntryAndAnswersReturnAndEscape) {
  for (const char* key : {"Return", "Escape"}) {
    SCOPED_TRACE(key);
    std::string first;
    // Registered before ask() is called, because ask() returns only when the dialog has been
    // answered. This callback is what types into it and closes it.
    gui_test::when_shown([&](const tk::Toplevel& dialog) {
      ASSERT_TRUE(in().wait_until(
          [&] {
            first = in().call({"focus", "-lastfor", dialog.path()}).str();
            return first != dialog.path();
          },
          std::chrono::seconds(3)));
      ASSERT_EQ(in().call({"winfo", "class", first}).str(), "TEntry");
      ASSERT_EQ(in().call({first, "get"}).str(), "North");
      // A generated key goes to the focus window: without the focus it would be dropped.
      in().call({"focus", "-force", first});
      ASSERT_TRUE(in().wait_until([&] { return in().call({"focus"}).str() == first; }, std::chrono::seconds(3)));
      // Two spaces are added behind "North". Together with " Mid " in the call below, they show
      // that text is trimmed both as typed and as handed in.
      in().call({first, "insert", "end", "  "});
      in().call({"event", "generate", first, std::string("<") + key + ">", "-when", "now"});
    });
    const auto answer = ui::views::address_labels::ask(window, {"North", " Mid ", "", "Code"});
    if (std::string_view(key) == "Return")
      EXPECT_EQ(answer, (std::vector<std::string>{"North", "Mid", "", "Code"}));
    else
      EXPECT_FALSE(answer);
  }
}

// A picture of flat colour bands, written as PNG.
void write_bands(const std::filesystem::path& file, int width, int height) {
  core::image::Rgba image(width, height, Pixel{0, 0, 0, 255});
  // Splits the width in thirds with whole-number division. At 2000 pixels the red band is 0 to
  // 665, the green 666 to 1332 and the blue 1333 to 1999, so the last band takes the rounding.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.set(x, y, x < width / 3 ? Pixel{200, 30, 30, 255} : x < 2 * width / 3 ? Pixel{30, 200, 30, 255} : Pixel{30, 30, 200, 255});
  core::image::write_png(file, image);
}

TEST_F(SchoolEditsTest, AChosenPictureIsStoredReducedAndUndoneAsOneStep) {
  EXPECT_EQ(form->logo_source(), "none");
  // With no logo there is nothing to take out, so the call answers false.
  EXPECT_FALSE(form->remove_logo());
  const auto picture = dir / "bands.png";
  write_bands(picture, 2000, 1000);
  std::vector<std::string> patterns;
  ui::widgets::file_dialog::picker = [&](ui::widgets::file_dialog::Kind, const ui::widgets::file_dialog::Request& request) {
    for (const auto& type : request.types) patterns.push_back(type.pattern);
    return picture.string();
  };
  const std::size_t before = depth();
  ASSERT_TRUE(form->choose_logo());
  ASSERT_EQ(patterns.size(), 1u);
  // The pattern must name the capital ending as well, since file names such as LOGO.PNG do not
  // match "*.png" where case counts.
  EXPECT_NE(patterns[0].find("*.PNG"), std::string::npos);
  EXPECT_EQ(depth(), before + 1);
  EXPECT_EQ(form->logo_source(), "embedded");
  // The picture of 2000×1000 is scaled to a longer side of 512 with its 2 to 1 shape kept, which
  // gives 512×256.
  EXPECT_EQ(form->logo_size(), (std::pair<int, int>{512, 256}));
  // Embedding is offered for a picture that is still a file. This one is in the workbook already,
  // so the button leaves the layout.
  EXPECT_FALSE(form->embed_button().managed());
  EXPECT_EQ(form->remove_button().cget_str("-state"), "normal");
  EXPECT_EQ(form->logo_note().cget_str("-text"), t("school.logo.note_embedded"));
  EXPECT_TRUE(form->undo());
  EXPECT_EQ(form->logo_source(), "none");
  EXPECT_FALSE(form->logo_size());
  EXPECT_EQ(depth(), before);
  EXPECT_TRUE(form->redo());
  EXPECT_EQ(form->logo_source(), "embedded");

  const auto saved = dir / "logo.xlsx";
  app->project.save_copy_as(saved);
  // Checks the stored logo without the program's own reader. Row 0 is the head, whose fourth part
  // holds the digest, and the rows from 1 up are Base64 text that must be joined in number order,
  // hence the sort by int. Bytes 16 to 23 of a PNG are its width and height.
  const auto r = test_support::run_python(R"(
import sys, base64, hashlib, struct, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["_PELANTRO_ASSETS"]
rows = [r for r in ws.iter_rows(min_row=2, values_only=True) if r[0] == "logo"]
head = [r for r in rows if int(r[1]) == 0][0][2]
data = "".join(r[2] for r in sorted((r for r in rows if int(r[1]) > 0), key=lambda r: int(r[1])))
png = base64.b64decode(data)
digest = head.split(";")[3].split(":")[1]
print(hashlib.sha256(png).hexdigest() == digest, struct.unpack(">II", png[16:24]))
)",
                                          {saved.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "True (512, 256)\n");


  // Not a picture, or no file at all: an error toast naming the file, without the decoder's own
  // words, and nothing written.
  const std::size_t after_save = depth();
  const auto text = dir / "notes.png";
  test_support::write_file(text, "just some words");
  // Two ways to fail: a file named .png that holds plain text, and a path where no file exists.
  // Both must give the same message, which names the file without its folder.
  for (const auto& picked : {text, dir / "gone.jpg"}) {
    EXPECT_FALSE(form->set_logo_file(picked));
    EXPECT_EQ(app->toast->text(), t("school.logo.unreadable", {{"file", picked.filename().string()}}));
    EXPECT_EQ(depth(), after_save);
  }
}

// The logo block's buttons as a user presses them: the picture chosen in the file dialog shows in
// the form and in the letterhead, reaches the saved workbook, and Remove takes it out again.
TEST_F(SchoolEditsTest, TheLogoButtonsChooseAndRemoveAPictureThatReachesTheLetterheadAndTheFile) {
  namespace fd = ui::widgets::file_dialog;
  const auto picture = dir / "red.png";
  // One flat, strong colour, so that the picture can be recognised by its pixels in the preview
  // and in the letterhead.
  core::image::write_png(picture, core::image::Rgba(300, 150, Pixel{230, 20, 20, 255}));
  std::vector<fd::Request> asked;
  // The picker below reads this variable by reference. Changing it later makes the same hook give
  // a picture, then a text file, then an empty string, which stands for a cancelled dialog.
  std::string answer = picture.string();
  fd::picker = [&](fd::Kind kind, const fd::Request& request) {
    EXPECT_EQ(kind, fd::Kind::OPEN);
    asked.push_back(request);
    return answer;
  };
  // How much of the picture's red the letterhead shows.
  std::vector<int> reds;
  ui::views::letterhead::presenter = [&](const core::image::Rgba& shown) {
    int n = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        const Pixel p = shown.at(x, y);
        // A comparison adds 0 or 1 to the count. The limits are looser than the exact 230, 20, 20,
        // so pixels that scaling has slightly blended still count.
        n += p[0] > 200 && p[1] < 60 && p[2] < 60;
      }
    reds.push_back(n);
  };
  const auto press = [&](const tk::Widget& button) {
    button.call("invoke");
    in().update();
  };
  // The logo rows of a saved workbook as openpyxl reads them: a PNG whose digest the head row
  // gives, and its size; "none" without rows.
  const auto stored_logo = [&](const std::filesystem::path& file) {
    // Like the check in the test above, but it also copes with a workbook that has no such sheet,
    // which is what a removed logo may leave. The first eight bytes are compared with the PNG
    // signature too.
    const auto r = test_support::run_python(R"(
import sys, base64, hashlib, struct, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["_PELANTRO_ASSETS"] if "_PELANTRO_ASSETS" in wb.sheetnames else None
rows = [r for r in ws.iter_rows(min_row=2, values_only=True) if r[0] == "logo"] if ws else []
parts = "".join(r[2] for r in sorted((r for r in rows if int(r[1]) > 0), key=lambda r: int(r[1])))
if parts:
    png = base64.b64decode(parts)
    head = [r for r in rows if int(r[1]) == 0][0][2]
    print(png[:8] == b"\x89PNG\r\n\x1a\n", hashlib.sha256(png).hexdigest() == head.split(";")[3].split(":")[1],
          struct.unpack(">II", png[16:24]))
else:
    print("none")
)",
                                            {file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  // Taken before a logo is chosen, to give the count the later letterhead is measured against:
  // reds[0] must be 0.
  ASSERT_TRUE(form->show_letterhead());
  const std::size_t before = depth();

  press(form->choose_button());
  ASSERT_EQ(asked.size(), 1u);
  // No pictures folder yet: the documents folder; the pictures folder once there is one.
  EXPECT_EQ(asked[0].initial_dir, (dir.path() / "home" / "Documents").string());
  EXPECT_EQ(depth(), before + 1);
  EXPECT_EQ(form->logo_source(), "embedded");
  // At 300×150 the picture is below the 512 limit and keeps its size; it is not enlarged.
  EXPECT_EQ(form->logo_size(), (std::pair<int, int>{300, 150}));
  const auto shot = tk::capture(form->logo_preview());
  EXPECT_EQ(shot.at(form->logo_preview().width() / 2, form->logo_preview().height() / 2), (Pixel{230, 20, 20, 255}));
  ASSERT_TRUE(form->show_letterhead());
  ASSERT_EQ(reds.size(), 2u);
  EXPECT_EQ(reds[0], 0);
  EXPECT_GT(reds[1], 100) << "the logo is in the letterhead";
  const auto saved = dir / "with_logo.xlsx";
  app->project.save_copy_as(saved);
  EXPECT_EQ(stored_logo(saved), "True True (300, 150)\n");
  const std::size_t after_save = depth();  // the history as the copy left it

  // A file that is no picture: the keyed message, and the stored logo stays.
  std::filesystem::create_directories(dir.path() / "home" / "Pictures");
  const auto words = dir / "notes.png";
  test_support::write_file(words, "just some words");
  // From here the picker hands over the text file, though its name ends in .png. What counts must
  // be the content, not the ending.
  answer = words.string();
  press(form->choose_button());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].initial_dir, (dir.path() / "home" / "Pictures").string());
  EXPECT_EQ(app->toast->text(), t("school.logo.unreadable", {{"file", "notes.png"}}));
  EXPECT_EQ(depth(), after_save);
  EXPECT_EQ(form->logo_source(), "embedded");

  // A cancelled dialog: nothing.
  answer.clear();
  press(form->choose_button());
  EXPECT_EQ(depth(), after_save);

  press(form->remove_button());
  EXPECT_EQ(depth(), after_save + 1);
  EXPECT_EQ(form->logo_source(), "none");
  EXPECT_EQ(form->remove_button().cget_str("-state"), "disabled");
  ASSERT_TRUE(form->show_letterhead());
  EXPECT_EQ(reds.back(), 0);
  const auto removed = dir / "without_logo.xlsx";
  // A fresh copy is written after the removal, to prove that the logo's rows are gone from the
  // file and not merely from the form.
  app->project.save_copy_as(removed);
  EXPECT_EQ(stored_logo(removed), "none\n");
}

TEST_F(SchoolEditsTest, AConfiguredPictureFileIsShownAndOffersToBeEmbedded) {
  core::image::Rgba red(40, 20, Pixel{255, 0, 0, 255});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) red.set(x, y, Pixel{255, 0, 0, 255});
  // The picture lies beside the workbook, and the setting added below gives only its name, so it
  // has to be found from the workbook's folder.
  core::image::write_png(dir / "red.png", red);
  const auto r = test_support::run_python(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
wb["Settings"].append(["Logo file", "red.png"])
wb.save(sys.argv[1])
)",
                                          {path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(app->files->open_path(path, false));
  app->show_school();
  in().update();
  ASSERT_TRUE(app->project.data()->config.logo_path);
  EXPECT_EQ(form->logo_source(), "file");
  EXPECT_EQ(form->logo_size(), (std::pair<int, int>{40, 20}));
  EXPECT_TRUE(form->embed_button().managed());
  // Remove applies to a logo held in the workbook. This one is a file named in the settings, so
  // the button stays disabled.
  EXPECT_EQ(form->remove_button().cget_str("-state"), "disabled");
  const auto shot = tk::capture(form->logo_preview());
  const int w = form->logo_preview().width(), h = form->logo_preview().height();
  EXPECT_EQ(shot.at(w / 2, h / 2), (Pixel{255, 0, 0, 255}));
  // The picture is centred and does not reach the corner, so the preview's own background must
  // show there.
  EXPECT_EQ(shot.at(10, 10), (Pixel{28, 31, 38, 255}));
  const auto artifacts = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  tk::capture_png(window, artifacts / "school_logo.png");
  // Embedding turns the configured file into a stored logo. The source changes at once, and the
  // button, now pointless, disappears.
  form->embed_button().call("invoke");
  in().update();
  EXPECT_EQ(form->logo_source(), "embedded");
  EXPECT_FALSE(form->embed_button().managed());
}

TEST_F(SchoolEditsTest, StoredLogosThatDoNotDecodeShowNoLogo) {
  // Valid digests over garbage, and over a PNG whose header claims 60000×60000 pixels.
  const auto r = test_support::run_python(R"(
import sys, base64, hashlib, struct, zlib, openpyxl
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
huge = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 60000, 60000, 8, 6, 0, 0, 0)) + \
       chunk(b"IDAT", zlib.compress(b"\0" * 1000)) + chunk(b"IEND", b"")
for out, data, size in ((sys.argv[2], b"garbage, not a picture" * 10, "10x10"), (sys.argv[3], huge, "60000x60000")):
    wb = openpyxl.load_workbook(sys.argv[1])
    ws = wb["_PELANTRO_ASSETS"] if "_PELANTRO_ASSETS" in wb.sheetnames else wb.create_sheet("_PELANTRO_ASSETS")
    ws.append(["asset", "part", "data"]) if ws.max_row < 1 or ws.cell(1, 1).value is None else None
    text = base64.b64encode(data).decode()
    ws.append(["logo", 0, "image/png;%s;1;sha256:%s" % (size, hashlib.sha256(data).hexdigest())])
    ws.append(["logo", 1, text])
    wb.save(out)
)",
                                          {path.string(), (dir / "garbage.xlsx").string(), (dir / "huge.xlsx").string()});
  // The script must have written both files, each with the correct digest for its bad content, so
  // the rows are not turned away as damaged and the failure comes only when the picture is
  // decoded.
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"garbage.xlsx", "huge.xlsx"}) {
    ASSERT_TRUE(app->files->open_path(dir / name, false)) << name;
    in().update();
    ASSERT_TRUE(app->project.data()->logo) << name;  // the reader took the rows
    EXPECT_EQ(form->logo_source(), "none") << name;
    // An unreadable logo must not lock the user out: the subtabs of the setup stay open.
    for (const auto& [id, icon] : ui::views::navigation::SETUP_SUBTABS) EXPECT_TRUE(setup->pills().is_enabled(std::string(id))) << id;
  }
}

TEST_F(SchoolEditsTest, TheLetterheadPreviewOpensForASchoolWithClassesEvenWhileSolving) {
  std::vector<int> widths;
  ui::views::letterhead::presenter = [&](const core::image::Rgba& picture) { widths.push_back(picture.width); };
  // Only the solving state is switched on, with no solver at work, because the preview reads the
  // school and must not wait for a result.
  app->project.begin_solve();
  in().update();
  EXPECT_EQ(form->letterhead_button().cget_str("-state"), "normal");
  EXPECT_TRUE(form->show_letterhead());
  // The solving state ends before the checks, so a failed assertion cannot leave the project in
  // it.
  app->project.end_solve();
  ASSERT_EQ(widths.size(), 1u);
  // The letterhead is drawn 900 units wide, turned into pixels by the theme's scale, so the check
  // holds at other scales too.
  EXPECT_EQ(widths[0], ui::theme::px(900));
  // A school without classes: nothing to show.
  const auto empty = dir / "empty.xlsx";
  // Names the file for the new timetable, which starts without classes.
  ui::widgets::file_dialog::picker = [&](ui::widgets::file_dialog::Kind, const ui::widgets::file_dialog::Request&) {
    return empty.string();
  };
  ui::views::guide::start_responder = [] { return std::optional<std::string>(); };  // no guide
  ASSERT_TRUE(app->files->new_timetable());
  // TearDown does not clear this hook, so it is cleared here as soon as the new timetable exists.
  ui::views::guide::start_responder = nullptr;
  in().update();
  EXPECT_EQ(form->letterhead_button().cget_str("-state"), "disabled");
  EXPECT_FALSE(form->show_letterhead());
  // Still one width from the first school: the refused preview did not reach the presenter.
  EXPECT_EQ(widths.size(), 1u);
}

}  // namespace school_test
