// Which edit keys reach a screen's undo history, by what holds the focus (no display needed).
#include "ui/views/host/edit_keys_logic.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace edit_keys_logic_test {

namespace edit_keys = ui::views::edit_keys;
using edit_keys::Focus;

// A sub-view with an undo history that counts what it was asked.
struct CountingHistory : edit_keys::EditHistory {
  bool undo() override {
    ++undos;
    return true;
  }
  bool redo() override {
    ++redos;
    return true;
  }
  int undos = 0, redos = 0;
};

TEST(EditKeys, EditKeysReachTheScreenOnlyOutsideTypingFields) {
  struct FocusCase {
    const char* name;
    std::optional<Focus> focus;
    bool reaches;
  };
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
    for (const char* name : {"undo", "redo", "pin", "unassign"}) {
      const bool edit_key = std::string_view(name) == "undo" || std::string_view(name) == "redo";
      const bool expected = edit_key && f.reaches;
      EXPECT_EQ(edit_keys::key_reaches_subview(name, f.focus), expected) << name << " / " << f.name;
      // A sub-view with a history acts on it once; one without gives false.
      CountingHistory with;
      EXPECT_EQ(edit_keys::handle_key(name, f.focus, with), expected) << name << " / " << f.name;
      EXPECT_EQ(with.undos, expected && std::string_view(name) == "undo" ? 1 : 0) << name << " / " << f.name;
      EXPECT_EQ(with.redos, expected && std::string_view(name) == "redo" ? 1 : 0) << name << " / " << f.name;
      edit_keys::EditHistory without;
      EXPECT_FALSE(edit_keys::handle_key(name, f.focus, without)) << name << " / " << f.name;
    }
  }
}

// The page in front commits first, then every other in order; a page that is not one of them adds
// nothing, and no page comes twice.
TEST(EditKeys, CommitOrderPutsThePageShownFirst) {
  const std::vector<std::string> pages{"a", "b", "c"};
  EXPECT_EQ(edit_keys::commit_order(std::string("b"), pages), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(edit_keys::commit_order(std::string("a"), pages), pages);
  EXPECT_EQ(edit_keys::commit_order(std::string("z"), pages), pages);
  EXPECT_EQ(edit_keys::commit_order(std::nullopt, pages), pages);
  EXPECT_TRUE(edit_keys::commit_order(std::string("a"), {}).empty());
}

}  // namespace edit_keys_logic_test
