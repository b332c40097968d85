// The school setup area's decisions without a display: pill enabling, which edit keys reach the
// shown sub-view, and the pill labels with the guide's marks.
#include "ui/views/school_setup_logic.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "ui/shell/navigation.hpp"

namespace school_setup_logic_test {

namespace setup = ui::views::school_setup;
using setup::Focus;

// The loop runs over the navigation's own list of tabs, so a tab added there is tested too and
// must stay disabled without a project unless this rule changes.
TEST(SchoolSetupLogic, OnlyTheImportAuditPillIsEnabledWithoutAProject) {
  for (const bool open : {false, true}) {
    for (const auto& [id, icon] : ui::navigation::SETUP_SUBTABS)
      EXPECT_EQ(setup::pill_enabled(id, open), open || id == "import_audit") << id << " open=" << open;
  }
}

// A sub-view with an undo history that counts what it was asked.
struct CountingHistory : setup::EditHistory {
  bool undo() override {
    // Returning true tells handle_key that the sub-view acted, and that answer becomes its own
    // result.
    ++undos;
    return true;
  }
  bool redo() override {
    ++redos;
    return true;
  }
  int undos = 0, redos = 0;
};

TEST(SchoolSetupLogic, EditKeysReachTheSubviewOnlyOutsideTypingFields) {
  struct FocusCase {
    const char* name;
    std::optional<Focus> focus;
    bool reaches;
  };
  // The second Focus value marks a read-only combobox. Nothing can be typed there, so the edit
  // keys pass through, as they do with no focus at all.
  const FocusCase focuses[] = {
      {"Entry", Focus{"Entry"}, false},
      {"TEntry", Focus{"TEntry"}, false},
      {"Text", Focus{"Text"}, false},
      {"editable TCombobox", Focus{"TCombobox", false}, false},
      {"read-only TCombobox", Focus{"TCombobox", true}, true},
      {"TButton", Focus{"TButton"}, true},
      {"no focus", std::nullopt, true},
  };
  for (const auto& f : focuses) {
    // "pin" and "unassign" are here to show that other key names never get through, even where the
    // focus would allow it.
    for (const char* name : {"undo", "redo", "pin", "unassign"}) {
      const bool edit_key = std::string_view(name) == "undo" || std::string_view(name) == "redo";
      // For example, undo on a TButton gives true with one undo and no redo; undo in an Entry, or
      // pin on a TButton, gives false and leaves both counts at 0.
      const bool expected = edit_key && f.reaches;
      EXPECT_EQ(setup::key_reaches_subview(name, f.focus), expected) << name << " / " << f.name;
      // A sub-view with a history acts on it once; one without gives false.
      CountingHistory with;
      // The history is new for each pair of key and focus, so a count of 1 means exactly one call.
      EXPECT_EQ(setup::handle_key(name, f.focus, with), expected) << name << " / " << f.name;
      EXPECT_EQ(with.undos, expected && std::string_view(name) == "undo" ? 1 : 0) << name << " / " << f.name;
      EXPECT_EQ(with.redos, expected && std::string_view(name) == "redo" ? 1 : 0) << name << " / " << f.name;
      // The base class by itself stands for a sub-view without a history: its defaults make even
      // undo outside a typing field report false.
      setup::EditHistory without;
      EXPECT_FALSE(setup::handle_key(name, f.focus, without)) << name << " / " << f.name;
    }
  }
}

TEST(SchoolSetupLogic, MarksCountAsASetAndMarkedPillsReadTheDoneText) {
  core::i18n::set_language("en");
  const std::set<std::string> marks = setup::marks_of({"school", "teachers"});
  // Neither order nor repetition matters: the three names in the next check reduce to the same two
  // marks. Dropping one mark, or all of them, does count as a change.
  EXPECT_FALSE(setup::marks_change(marks, {"teachers", "school"}));
  EXPECT_FALSE(setup::marks_change(marks, {"teachers", "school", "teachers"}));
  EXPECT_TRUE(setup::marks_change(marks, {"school"}));
  EXPECT_TRUE(setup::marks_change(marks, {}));
  EXPECT_FALSE(setup::marks_change({}, {}));

  const std::string plain = core::i18n::t("setup.teachers");
  EXPECT_EQ(setup::pill_label("teachers", {}), plain);
  EXPECT_EQ(setup::pill_label("teachers", marks), core::i18n::t("guide.tab_done", {{"name", plain}}));
  // If the done text were just the name, the comparison above would still pass; this one makes
  // sure that a mark can be seen.
  EXPECT_NE(setup::pill_label("teachers", marks), plain);
  // A mark affects its own pill only, so subjects stays plain while school and teachers are
  // marked.
  EXPECT_EQ(setup::pill_label("subjects", marks), core::i18n::t("setup.subjects"));
}

}  // namespace school_setup_logic_test
