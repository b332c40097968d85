/*
 * Compares two JSON writers, one indented and one canonical, with what Python's json module prints
 * for the same documents. One Python process handles a whole table and returns the texts separated
 * by zero bytes; these are split and matched by position.
 */
#include "core/base/json_text.hpp"

#include <gtest/gtest.h>

#include "tests/support/support.hpp"

namespace json_text_test {

// The written form must be byte-identical to Python's json.dumps(obj, indent=2, ensure_ascii=False).
TEST(JsonText, IndentedFormMatchesPython) {
  // The raw strings pass the escapes on to both parsers unchanged. The number row mixes types on
  // purpose: Python reads -0 as an integer and prints 0, but keeps the sign of -0.0.
  const std::vector<std::string> docs = {
      R"({})",
      R"([])",
      R"("plain")",
      R"({"a": {}, "b": [], "c": [[], {}], "d": {"e": [1, [2, {"f": null}]]}})",
      R"({"z": 1, "a": 2, "m": {"y": true, "b": false}})",
      R"(["tab\t", "nl\n", "cr\r", "bs\b", "ff\f", "q\"", "back\\", "slash/", "\u0001\u001f\u007f", "\u2028\u2029"])",
      R"(["Ünï", "日本語", "😀", "ñ"])",
      R"([0, -0, 1.0, -0.0, 100.0, 0.1, 1e-05, 0.0001, 1e16, 1e15, 1.5e300, 2.5e-7, 123456789012345678, 18446744073709551615, -9223372036854775808])",
      R"({"": "", "k\"ey": "v"})",
  };
  // A zero byte is a sure separator because json.dumps escapes control characters inside strings.
  // Writing to the byte buffer avoids any re-encoding or newline change.
  std::string script =
      "import json,sys\n"
      "sys.stdout.buffer.write(b'\\0'.join(json.dumps(json.loads(a), indent=2, ensure_ascii=False).encode('utf-8') "
      "for a in sys.argv[1:]))";
  const auto r = test_support::run_python(script, docs);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected;
  std::size_t start = 0;
  // Runs one step past the end to close the last text, which has no separator after it: with {}
  // and [] the cuts fall at 2 and at 5, the size.
  for (std::size_t i = 0; i <= r.out.size(); ++i)
    if (i == r.out.size() || r.out[i] == '\0') {
      expected.push_back(r.out.substr(start, i - start));
      start = i + 1;
    }
  ASSERT_EQ(expected.size(), docs.size());
  // ordered_json keeps the keys as written, matching Python's dict; a sorting object type would
  // put "a" before "z".
  for (std::size_t i = 0; i < docs.size(); ++i)
    EXPECT_EQ(core::json_text::indented(nlohmann::ordered_json::parse(docs[i])), expected[i]) << docs[i];
}

// The fingerprint text must be byte-identical to json.dumps(obj, sort_keys=True, ensure_ascii=False).
TEST(JsonText, CanonicalFormMatchesPython) {
  // The mixed keys fix the order as Z, a, z, É, é, by code point and not by alphabet. As the
  // parsed object keeps its input order, the sorting has to happen in canonical.
  const std::vector<std::string> docs = {
      R"({})",
      R"([])",
      R"({"z": 1, "a": [true, false, null], "É": {}, "Z": {"y": [], "b": "x"}, "é": -3})",
      R"(["tab\t", "nl\n", "q\"", "back\\", "\u0001\u001f\u007f", "\u2028", "Ünï 日本語 😀"])",
      R"([[1, [2, [3]]], {"": "", "k\"ey": "v"}, 1.5, 1e-05, 100.0])",
  };
  const std::string script =
      "import json,sys\n"
      "sys.stdout.buffer.write(b'\\0'.join(json.dumps(json.loads(a), sort_keys=True, ensure_ascii=False)"
      ".encode('utf-8') for a in sys.argv[1:]))";
  const auto r = test_support::run_python(script, docs);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= r.out.size(); ++i)
    if (i == r.out.size() || r.out[i] == '\0') {
      expected.push_back(r.out.substr(start, i - start));
      start = i + 1;
    }
  ASSERT_EQ(expected.size(), docs.size());
  for (std::size_t i = 0; i < docs.size(); ++i)
    EXPECT_EQ(core::json_text::canonical(nlohmann::ordered_json::parse(docs[i])), expected[i]) << docs[i];
}

}  // namespace json_text_test
