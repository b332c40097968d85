#include "core/i18n/message_format.hpp"

#include <gtest/gtest.h>

#include "tests/support/support.hpp"

namespace message_format_test {

using core::Params;
using core::message_format::BadParameters;
using core::message_format::FormatError;
using core::message_format::format;

// Python's str.format(**params) is the reference: every template is rendered by both, and where
// Python raises, KeyError and IndexError must be BadParameters and every other error FormatError.
TEST(MessageFormat, MatchesPythonStrFormat) {
  struct Case { std::string tmpl; Params params; };
  const Params p{{"name", "Ana {x}"}, {"n", 3}, {"neg", -1234567}, {"x", 2.5}, {"big", 12345678.0},
                 {"tiny", 1e-05}, {"whole", 100.0}, {"flag", true}, {"none", std::nullopt}, {"zero", -0.0}};
  const std::vector<std::string> templates = {
      // scanning
      "plain", "{{x}}", "a {name} b {{ {n} }}", "{name}}", "{name}{", "}", "{", "x } y", "{}", "{0}",
      "{missing}", "{ name}", "{name!r}", "{name!s:>12}", "{n!r}", "{name!x}",
      "{name!}", "{name!rr}", "{x:.{n}f}", "{name:{n}}", "{n:{{}}}", "{missing} {", "{n:q} {missing}",
      // text values
      "{name:>10}", "{name:*^11}", "{name:.3}", "{name:<2}", "{name:s}", "{name:d}", "{name:+}", "{name:=5}",
      "{name:,}", "{name:#}", "{name:·>9}",
      // integers
      "{n:03d}", "{n:>4}", "{n:<4}|", "{n:^5}|", "{neg:,}", "{neg:_}", "{neg:+015,d}", "{neg:=+12}", "{n:+}",
      "{n: }", "{n:x}", "{n:#b}", "{neg:#X}", "{neg:_x}", "{n:.2}", "{n:.1f}", "{n:%}", "{n:e}", "{n:c}",
      "{n:,x}", "{n:z}", "{n:08,}", "{n:q}", "{n:010,}", "{neg:n}", "{n:5d}",
      // floats
      "{x}", "{x:.1f}", "{x:.0f}", "{x:5.1f}|", "{x:e}", "{x:.2e}", "{x:g}", "{x:#g}", "{x:%}", "{x:.1%}",
      "{x:+.3}", "{whole}", "{whole:.3}", "{whole:.4}", "{big:,}", "{big:_.2f}", "{big:,.1f}", "{tiny}",
      "{tiny:.3}", "{tiny:f}", "{big:.2}", "{big:012,.1f}", "{x:d}", "{x:x}", "{zero:.1f}", "{zero:z.1f}",
      "{zero}", "{x:010.3f}", "{x:<010}", "{x:E}", "{x:G}", "{x:n}", "{x:.0}", "{big:g}", "{x:z}",
      // booleans and none
      "{flag}", "{flag:d}", "{flag:>6}", "{flag:.1f}", "{none}", "{none:>6}", "{none!r}", "{flag!s:^7}",
  };
  std::string script = R"(
import sys
p = dict(name='Ana {x}', n=3, neg=-1234567, x=2.5, big=12345678.0, tiny=1e-05, whole=100.0, flag=True,
         none=None, zero=-0.0)
out = []
for t in sys.argv[1:]:
    try:
        out.append('OK:' + t.format(**p))
    except (KeyError, IndexError):
        out.append('BAD')
    except Exception as e:
        out.append('ERR')
sys.stdout.buffer.write('\0'.join(out).encode('utf-8'))
)";
  const auto r = test_support::run_python(script, templates);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= r.out.size(); ++i)
    if (i == r.out.size() || r.out[i] == '\0') {
      expected.push_back(r.out.substr(start, i - start));
      start = i + 1;
    }
  ASSERT_EQ(expected.size(), templates.size());
  for (std::size_t i = 0; i < templates.size(); ++i) {
    std::string got;
    try {
      got = "OK:" + format(templates[i], p);
    } catch (const BadParameters&) {
      got = "BAD";
    } catch (const FormatError&) {
      got = "ERR";
    }
    EXPECT_EQ(got, expected[i]) << "template " << templates[i];
  }
}

TEST(MessageFormat, ValuesAreInsertedVerbatimAndFieldNamesAreListed) {
  EXPECT_EQ(format("{a}{b}", {{"a", "{b}"}, {"b", "}}{"}}), "{b}}}{");
  EXPECT_EQ(core::message_format::field_names("{a} {{b}} {c:>3} {} {0} {d!r}"),
            (std::vector<std::string>{"a", "c", "", "0", "d"}));
  EXPECT_THROW(core::message_format::field_names("{a"), FormatError);
  // Attribute and index access are not part of the catalogues' language.
  EXPECT_THROW(format("{a.upper}", {{"a", "x"}}), FormatError);
  EXPECT_THROW(format("{a[0]}", {{"a", "x"}}), FormatError);
  EXPECT_EQ(core::message_format::repr({{"name", "it's"}, {"n", 3}, {"x", 1.0}, {"b", false}, {"z", std::nullopt}}),
            "{'name': \"it's\", 'n': 3, 'x': 1.0, 'b': False, 'z': None}");
}

// A language's decimal mark takes the place of the point in every number written with one, and
// nowhere else: texts, integers and the point of a value's own text stay.
TEST(MessageFormat, NumbersTakeTheDecimalMarkGiven) {
  const Params p{{"q", 76.7}, {"s", 2.0}, {"n", 3}, {"t", "v1.2"}, {"tiny", 1e-05}};
  struct Case { std::string tmpl, point, comma; };
  for (const auto& c : std::vector<Case>{{"{q} %", "76.7 %", "76,7 %"},
                                         {"{s} s", "2.0 s", "2,0 s"},
                                         {"{q:.2f}|{n:.1f}|{n}", "76.70|3.0|3", "76,70|3,0|3"},
                                         {"{q:>7}|{s:%}", "   76.7|200.000000%", "   76,7|200,000000%"},
                                         {"{t} {tiny}", "v1.2 1e-05", "v1.2 1e-05"}}) {
    EXPECT_EQ(format(c.tmpl, p), c.point) << c.tmpl;
    EXPECT_EQ(format(c.tmpl, p, ","), c.comma) << c.tmpl;
  }
}

// A number grouped by ',' takes the language's group mark for each comma, its point the decimal
// mark, even where the group mark is a point; ungrouped numbers and texts keep their commas.
TEST(MessageFormat, GroupedNumbersTakeTheGroupMarkGiven) {
  const Params p{{"n", 2432767}, {"x", 1234.5}, {"t", "1,2"}};
  EXPECT_EQ(format("{n:,} {x:,.1f} {n} {t}", p), "2,432,767 1,234.5 2432767 1,2");
  EXPECT_EQ(format("{n:,} {x:,.1f} {n} {t}", p, ",", "\u00a0"), "2\u00a0432\u00a0767 1\u00a0234,5 2432767 1,2");
  EXPECT_EQ(format("{x:,.1f}", p, ",", "."), "1.234,5");
}

}  // namespace message_format_test
