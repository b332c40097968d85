#include "core/base/base64.hpp"

#include <gtest/gtest.h>

namespace base64_test {

namespace b64 = core::base64;

TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"", ""},        {"f", "Zg=="},         {"fo", "Zm8="},     {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\xfb\xff\xbf", 3), "+/+/"},  // the two characters that differ from the URL-safe form
      {std::string("\0\0", 2), "AAA="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(b64::encode(c.bytes), c.text) << c.text;
    EXPECT_EQ(b64::encoded_length(c.bytes.size()), std::string(c.text).size());
    EXPECT_EQ(b64::decode(c.text), c.bytes) << c.text;
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(b64::decode(b64::encode(all)), all);
}

TEST(Base64, DecodingIsStrict) {
  for (const char* text : {
           "Zm9v\n",      // a line break
           "Zm9 v",       // a blank
           "Zm9",         // a length that is no multiple of 4
           "Zg",          // padding left out
           "Zg=",         // padding cut short
           "Z===",        // too much padding
           "Zg==Zm9v",    // padding before the end
           "=m9v",        // padding at the start
           "Zm-_",        // the URL-safe alphabet
           "Zh==",        // bits set under the padding
           "Zm9=",        // likewise with one "="
           "Zm9v\xc3\xa9" "AA",  // a character outside the alphabet
       })
    EXPECT_EQ(b64::decode(text), std::nullopt) << text;
}

}  // namespace base64_test
