#include "base/json.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace sash {
namespace {

using nlohmann::json;

TEST(ParseJsonStrict, AcceptsValidDocumentsUnchanged) {
  const char* texts[] = {
      "null",
      "true",
      "-3",
      "18446744073709551615",
      "1.5",
      "\"t\\u00e9xt\"",
      "[]",
      "{}",
      R"({"a":1,"b":[1,{"a":2,"b":null}],"c":{"a":{"a":[]}}})",
      R"([{"k":1},{"k":2}])",
      " \n{ \"x\" : [ true , false ] }\t",
  };
  for (const char* text : texts) {
    const auto parsed = parse_json_strict(text);
    ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error();
    EXPECT_EQ(*parsed, json::parse(text)) << text;
  }
}

struct Bad {
  std::string text;
  std::string message;  // expected to appear in the error
};

void PrintTo(const Bad& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseJsonStrictRejects : public ::testing::TestWithParam<Bad> {};

TEST_P(ParseJsonStrictRejects, WithAClearMessage) {
  const auto parsed = parse_json_strict(GetParam().text);
  ASSERT_FALSE(parsed.ok()) << GetParam().text;
  EXPECT_NE(parsed.error().find(GetParam().message), std::string::npos) << parsed.error();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseJsonStrictRejects,
    ::testing::Values(
        Bad{R"({"a":1,"a":2})", R"(duplicate key "a" in the object at the top level)"},
        Bad{R"({"a":{"b":1,"b":1}})", R"(duplicate key "b" in the object at "/a")"},
        Bad{R"({"x":[0,{"y":{"z":1,"z":2}}]})", R"(duplicate key "z" in the object at "/x/1/y")"},
        Bad{R"({"a/b~":{"k":1,"k":1}})", R"(at "/a~1b~0")"},
        Bad{R"([{"minWidth":1,"minWidth":1}])", R"(duplicate key "minWidth")"},
        Bad{"", "invalid JSON: "}, Bad{"{", "invalid JSON: "}, Bad{"{\"a\":1}x", "invalid JSON: "},
        Bad{"[1,]", "invalid JSON: "}, Bad{"{'a':1}", "invalid JSON: "},
        Bad{"1e400", "invalid JSON: "}, Bad{"\"\xff\"", "invalid JSON: "},
        Bad{"// c\n1", "invalid JSON: "}));

TEST(ParseJsonStrict, ErrorDropsTheLibraryTag) {
  const auto parsed = parse_json_strict("[1,");
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().find("[json.exception"), std::string::npos) << parsed.error();
}

TEST(ParseJsonStrict, BoundsNesting) {
  const std::string ok = std::string(512, '[') + std::string(512, ']');
  EXPECT_TRUE(parse_json_strict(ok).ok());
  const std::string deep = std::string(513, '[') + std::string(513, ']');
  const auto parsed = parse_json_strict(deep);
  ASSERT_FALSE(parsed.ok());
  EXPECT_NE(parsed.error().find("nesting is deeper than 512"), std::string::npos);
  // A hostile document far beyond the limit is refused without exhausting the stack.
  EXPECT_FALSE(parse_json_strict(std::string(1'000'000, '[')).ok());
  EXPECT_FALSE(parse_json_strict(R"({"a":[[1]]})", 2).ok());
  EXPECT_TRUE(parse_json_strict(R"({"a":[1]})", 2).ok());
}

TEST(JsonTypeName, NamesEveryKind) {
  struct Case {
    json value;
    std::string_view name;
  };
  const Case cases[] = {{json(nullptr), "null"},
                        {json(true), "a boolean"},
                        {json(-1), "an integer"},
                        {json(1u), "an integer"},
                        {json(1.5), "a floating-point number"},
                        {json("s"), "a string"},
                        {json::array(), "an array"},
                        {json::object(), "an object"},
                        {json::binary({1}), "binary data"}};
  for (const Case& c : cases) EXPECT_EQ(json_type_name(c.value), c.name) << c.value.dump();
}

TEST(JsonQuote, EscapesAndRepairs) {
  EXPECT_EQ(json_quote("a\"b\\c\n"), R"("a\"b\\c\n")");
  EXPECT_EQ(json_quote("\xff"), "\"\xEF\xBF\xBD\"");
  EXPECT_EQ(json_quote("퀀"), "\"퀀\"");
}

}  // namespace
}  // namespace sash
