// The window opened on the basic demo for the typing gate's tests: typing into a form, pressing a
// control as the user does, and reading what the document and its file hold.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/samples/demos.hpp"
#include "core/workbook/audit_types.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/models.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/layout_walk.hpp"
#include "ui/controllers/file_actions.hpp"
#include "ui/dialogs/delete_entity.hpp"
#include "ui/shell/app.hpp"
#include "ui/views/catalog/catalog_base.hpp"
#include "ui/views/catalog/catalog_inspector_logic.hpp"
#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/catalog/color_picker.hpp"
#include "ui/views/class_editing/assign_list.hpp"
#include "ui/views/class_editing/class_editing.hpp"
#include "ui/views/class_editing/class_panel.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/views/import_audit/import_audit.hpp"
#include "ui/views/rules/rules.hpp"
#include "ui/views/rules/rules_view_of.hpp"
#include "ui/views/school/school.hpp"
#include "ui/views/school/school_logic.hpp"
#include "ui/views/school_day/school_day.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/segmented.hpp"

namespace typing_gate_fixture {

namespace tk = ui::tk;
namespace fs = std::filesystem;
namespace pj = core::project;
using ui::app::App;
using ui::views::CatalogView;

class TypingGateWindow : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::i18n::set_language(language);
    ui::widgets::message::responder = [this](const std::string& title, const std::string&,
                                             const std::vector<std::string>&) -> std::optional<std::string> {
      questions.push_back(title);
      return answer;
    };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1280x680+0+0");
    path = core::demos::write("basic", language, dir.path() / "basic.pelantro.xlsx");
    app = std::make_unique<App>(window);
    ASSERT_TRUE(app->files->open_path(path, false));
    window.focus_force();
    in().update();
  }
  void TearDown() override {
    app.reset();
    if (window.exists()) window.destroy();
    ui::widgets::message::responder = nullptr;
    ui::dialogs::delete_entity::responder = nullptr;
    GuiTest::TearDown();
    core::i18n::reset_for_tests();
  }

  ui::views::SchoolSetupView& setup() { return *dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup")); }
  std::shared_ptr<CatalogView> show_list(const std::string& subtab) {
    app->select_tab("school_setup");
    setup().select_subtab(subtab);
    in().update();
    auto* sub = dynamic_cast<ui::views::CatalogSubview*>(setup().subview(subtab));
    return sub ? sub->screen() : nullptr;
  }
  // Rows selected as the list's own bindings leave them on a Ctrl- or Shift-click: the focus stays
  // where it was.
  void click_rows(CatalogView& screen, const std::vector<std::string>& rows) {
    screen.tree().selection_set(rows);
    screen.tree().event_generate("<<TreeviewSelect>>");
    in().update();
  }
  // A plain press on a row, through the list's own bindings: it takes the focus as a click does.
  void press_row(CatalogView& screen, const std::string& row) {
    const auto box = screen.tree().call("bbox", {row}).to_list();
    ASSERT_EQ(box.size(), 4u) << row << " is not in sight";
    const int x = static_cast<int>(box[0].to_int() + box[2].to_int() / 2);
    const int y = static_cast<int>(box[1].to_int() + box[3].to_int() / 2);
    screen.tree().event_generate("<ButtonPress-1>", {.x = x, .y = y});
    screen.tree().event_generate("<ButtonRelease-1>", {.x = x, .y = y});
  }
  // Types `text` over a field of the form as the keyboard does, the field keeping the focus.
  void type(CatalogView& screen, const std::string& column, const std::string& text) {
    const tk::Widget& entry = screen.field_input(column).widget;
    entry.focus_force();
    in().update();
    entry.call("delete", {0, "end"});
    entry.call("insert", {0, text});
    in().update();
  }
  // The text a form shows for a record's column, as `data` holds it; none when it has no such record.
  // Presses a control as the user does: by Space with the focus on it, or by a click (its command).
  void press_control(const tk::Widget& control, bool by_key) {
    if (by_key) {
      control.focus_force();
      in().update();
      control.event_generate("<KeyPress>", {.keysym = "space"});
      control.event_generate("<KeyRelease>", {.keysym = "space"});
    } else {
      control.call("invoke");
    }
  }
  static std::optional<std::string> text_of(const core::SchoolData& data, const std::string& sheet,
                                            const std::string& id, const std::string& column) {
    const core::excel_schema::ColumnSpec& spec = core::excel_schema::sheet(sheet).column(column);
    return core::with_table(data, sheet, [&](const auto& records) -> std::optional<std::string> {
      if constexpr (requires { records.front()->id; }) {
        for (const auto& record : records)
          if (record->id == id) return ui::views::catalog_inspector::entry_text(core::excel_io::entity_value(*record, spec));
      }
      return std::nullopt;
    });
  }
  // As the document holds it, and as the file on disk does.
  std::string held(const std::string& sheet, const std::string& id, const std::string& column) {
    const std::optional<std::string> text = text_of(*app->project.data(), sheet, id, column);
    EXPECT_TRUE(text) << "no " << id << " in " << sheet;
    return text.value_or("");
  }
  std::string saved(const std::string& sheet, const std::string& id, const std::string& column) {
    pj::Project read;
    read.open(path);
    const std::optional<std::string> text = text_of(*read.data(), sheet, id, column);
    EXPECT_TRUE(text) << "no " << id << " in the saved " << sheet;
    return text.value_or("");
  }

  // The language of the window and of the demo school, set before SetUp.
  std::string language = "en";
  tk::Toplevel window;
  test_support::TempDir dir;
  fs::path path;
  std::unique_ptr<App> app;
  std::vector<std::string> questions;
  std::string answer = "go";
};

// The window in the language the test is run with ("en", "es"): a walk's suite derives from it
// and is instantiated over both languages.
class TypingGateWindowIn : public TypingGateWindow, public testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    language = GetParam();
    TypingGateWindow::SetUp();
  }
};

// The languages a walk runs in, each test named after its own.
inline const auto LANGUAGES = testing::Values(std::string("en"), std::string("es"));
inline std::string language_name(const testing::TestParamInfo<std::string>& info) { return info.param; }

// The bytes of a file.
inline std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every button and check box a screen shows, in the order of the widget tree: the controls the
// walks press.
inline void press_controls(const tk::Widget& w, std::vector<tk::Widget>& out) {
  for (const tk::Widget& child : w.children()) {
    if (!child.viewable()) continue;
    const std::string cls = child.winfo_class();
    if (cls == "Toplevel" || cls == "Menu") continue;
    if ((cls == "TButton" || cls == "Button" || cls == "TCheckbutton" || cls == "Checkbutton") &&
        !child.instate("disabled") && !gui_test::covered_by_sibling(child))
      out.push_back(child);
    press_controls(child, out);
  }
}

// A dialog of its own that a control opens goes unanswered: closed as soon as it shows, for as long
// as this lives.
struct DialogsClosed {
  tk::Interp& interp;
  DialogsClosed(tk::Interp& in, const std::string& main) : interp(in) {
    interp.bind("all", "<Map>", tk::EventHandler([this, main](const tk::Event& e) {
                  const tk::Widget w(interp, e.widget);
                  if (w.exists() && w.path() != main && w.path() != "." && w.winfo_class() != "Menu" &&
                      w.toplevel().path() == w.path() && !interp.call({"wm", "overrideredirect", w.path()}).to_bool())
                    w.destroy();
                  return tk::Flow::Continue;
                }));
  }
  ~DialogsClosed() { interp.unbind("all", "<Map>"); }
  DialogsClosed(const DialogsClosed&) = delete;
  DialogsClosed& operator=(const DialogsClosed&) = delete;
};

}  // namespace typing_gate_fixture
