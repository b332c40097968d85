// Text and lists crossing into Tcl values and back (no display needed).
#include <gtest/gtest.h>

#include <string>

#include "ui/tk/obj.hpp"

namespace obj_test {

using ui::tk::Obj;

TEST(TclObj, TextSurvivesTheRoundTripByteForByte) {
  const std::string cases[] = {
      "",
      "plain",
      std::string("nul\0inside", 10),
      std::string("\0", 1),
      "Ñandú año ß",
      "emoji \xF0\x9F\x98\x80 and \xF0\x9F\x8E\x93",
      "{unbalanced [brackets $and \\backslashes",
      "\xE2\x80\xA8line separator",
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(Obj(text).str(), text) << text;
    EXPECT_EQ(ui::tk::from_tcl_text(ui::tk::to_tcl_text(text)), text) << text;
  }
}

// Tcl holds U+1F1EA (a flag's letter E) as the surrogates D83C DDEA; an entry's edit can leave one
// without the other. A lone half is no character and never comes out; a pair comes out whole.
TEST(TclObj, ASurrogateWithoutItsOtherHalfNeverComesOut) {
  const std::string high = "\xED\xA0\xBC", low = "\xED\xB7\xAA", letter_e = "\xF0\x9F\x87\xAA";
  const struct {
    std::string tcl;
    std::string utf8;
  } cases[] = {
      {high + low, letter_e},
      {high + "Q", "Q"},
      {"X " + high + "BH" + low + "!", "X BH!"},
      {low + high, ""},
      {"caf\xC3\xA9 " + high + low + high, "caf\xC3\xA9 " + letter_e},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::tk::from_tcl_text(c.tcl), c.utf8) << c.utf8;
}

TEST(TclObj, ListsAreRealListsWhateverTheirElements) {
  const std::vector<std::string> items{"a b", "{", "}", "", "\\", "$x", std::string("\0z", 2), "\xF0\x9F\x98\x80"};
  Obj list = Obj::list_of(items);
  EXPECT_EQ(list.to_strings(), items);
  auto nested = Obj::list({list, 3, 2.5, true}).to_list();
  ASSERT_EQ(nested.size(), 4u);
  EXPECT_EQ(nested[0].to_strings(), items);
  EXPECT_EQ(nested[1].to_int(), 3);
  EXPECT_DOUBLE_EQ(nested[2].to_double(), 2.5);
  EXPECT_TRUE(nested[3].to_bool());
}

TEST(TclObj, NumbersAndErrors) {
  EXPECT_EQ(Obj(static_cast<unsigned long long>(1) << 40).to_int(), 1LL << 40);
  EXPECT_EQ(Obj(-7).str(), "-7");
  EXPECT_THROW(Obj("12abc").to_int(), ui::tk::Error);
  EXPECT_THROW(Obj("x").to_double(), ui::tk::Error);
  EXPECT_THROW(Obj("maybe").to_bool(), ui::tk::Error);
  EXPECT_THROW(Obj("{unclosed").to_list(), ui::tk::Error);
  EXPECT_TRUE(Obj().empty());
  EXPECT_FALSE(Obj("0").empty());
}

}  // namespace obj_test
