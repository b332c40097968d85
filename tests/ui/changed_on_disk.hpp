#pragma once
// A value committed on a screen after another program wrote the open workbook: the changed-on-disk
// question comes each time. Cancel leaves the data, the file and the screen as the workbook holds
// them; Save a copy writes the value into the copy, on which the window goes on showing it, and
// leaves the changed file alone. Each screen's test gives its own edit and the places that show the
// value.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/school/models.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/controllers/file_actions.hpp"
#include "ui/widgets/message.hpp"

namespace gui_test {

// One screen's edit of one value.
struct EditOnChangedFile {
  core::project::Project& project;
  std::filesystem::path file;  // the open workbook, which another program writes
  std::filesystem::path copy;  // what the copy's save dialog is answered with
  std::string value;           // what the edit gives, as the data holds it
  // Types the value on the screen and commits it as a user does.
  std::function<void()> edit;
  // The value in each place the screen shows it.
  std::function<std::vector<std::string>()> shown;
  // Goes back to the edited entry on a screen that starts the copy at its first entry; none for a
  // screen that stays on it.
  std::function<void()> back_to_entry = {};
  // The value in school data.
  std::function<std::string(const core::SchoolData&)> held;
};

inline void expect_refused_edit_goes_to_copy_or_back(const EditOnChangedFile& c) {
  namespace fa = ui::file_actions;
  const std::string stored = c.held(*c.project.data());
  ASSERT_NE(stored, c.value);
  const auto everywhere = [&c](const std::string& value) { return std::vector<std::string>(c.shown().size(), value); };
  ASSERT_EQ(c.shown(), everywhere(stored));
  const std::string question = core::i18n::t("file.changed_title");

  std::vector<std::string> asked;
  std::string answer;
  // The question's answer and the copy's save dialog are set for this run alone.
  struct Restore {
    decltype(ui::widgets::message::responder) responder = ui::widgets::message::responder;
    fa::SaveHook save_as = fa::save_as_hook;
    ~Restore() {
      ui::widgets::message::responder = responder;
      fa::save_as_hook = save_as;
    }
  } restore;
  answer_messages(asked, answer);
  fa::save_as_hook = [&c](const std::filesystem::path&, const std::string&) { return std::optional(c.copy); };

  // Cancel: nothing is made, and the screen shows what the workbook holds, with no unsaved mark.
  write_elsewhere(c.file);
  answer = fa::CANCEL;
  c.edit();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(asked, std::vector<std::string>{question});
  EXPECT_EQ(c.shown(), everywhere(stored));
  EXPECT_EQ(c.held(*c.project.data()), stored);
  EXPECT_FALSE(c.project.dirty());
  EXPECT_EQ(c.project.path(), c.file);

  // Save a copy: the copy holds the value, and the window goes on there showing it.
  answer = fa::SAVE_COPY;
  c.edit();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(asked, (std::vector<std::string>{question, question}));
  ASSERT_EQ(c.project.path(), c.copy);
  EXPECT_FALSE(c.project.dirty());
  EXPECT_EQ(c.held(*c.project.data()), c.value);
  EXPECT_EQ(c.held(core::excel_io::load_workbook(c.copy).data), c.value);
  EXPECT_EQ(c.held(core::excel_io::load_workbook(c.file).data), stored) << "the changed file is left alone";
  if (c.back_to_entry) {
    c.back_to_entry();
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_EQ(c.shown(), everywhere(c.value));
}

}  // namespace gui_test
