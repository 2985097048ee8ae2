#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "webview/ipc_codec.hpp"

namespace sash {
namespace {

using json = nlohmann::json;

constexpr std::string_view kPrefix = "window.__SASH_INTERNALS__.runCallback(";

void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Reads one single-quoted JavaScript string literal that must fill `literal` exactly, the way
// a script engine would: an unescaped quote before the end, or a raw line terminator, means the
// literal ended early (or is broken) and the rest would run as code.
std::optional<std::string> read_js_literal(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') return std::nullopt;
  const std::string_view body = literal.substr(1, literal.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\'' || c == '\n' || c == '\r') return std::nullopt;
    if (body.substr(i, 3) == "\xE2\x80\xA8" || body.substr(i, 3) == "\xE2\x80\xA9") {
      return std::nullopt;  // would end the literal in engines before ES2019
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= body.size()) return std::nullopt;
    const char e = body[i];
    const auto hex = [&](std::size_t count) -> std::optional<std::uint32_t> {
      std::uint32_t value = 0;
      for (std::size_t k = 1; k <= count; ++k) {
        if (i + k >= body.size()) return std::nullopt;
        const char h = body[i + k];
        value <<= 4;
        if (h >= '0' && h <= '9')
          value |= static_cast<std::uint32_t>(h - '0');
        else if (h >= 'a' && h <= 'f')
          value |= static_cast<std::uint32_t>(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F')
          value |= static_cast<std::uint32_t>(h - 'A' + 10);
        else
          return std::nullopt;
      }
      i += count;
      return value;
    };
    switch (e) {
      case '\\':
        out += '\\';
        break;
      case '\'':
        out += '\'';
        break;
      case '"':
        out += '"';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        const auto v = hex(2);
        if (!v) return std::nullopt;
        append_utf8(out, *v);
        break;
      }
      case 'u': {
        const auto v = hex(4);
        if (!v) return std::nullopt;
        append_utf8(out, *v);
        break;
      }
      default:
        return std::nullopt;  // anything else is not produced by the shell
    }
  }
  return out;
}

const std::vector<std::string>& hostile_texts() {
  static const std::vector<std::string> texts = {
      "plain",
      "'",
      "');alert(1);('",
      "\\",
      "\\'",
      "\\\\'",
      "line\nbreak",
      "carriage\rreturn",
      "sep\xE2\x80\xA8para\xE2\x80\xA9",
      "</script><script>alert(1)</script>",
      "\"double\"",
      "tab\tand\x01control\x7F",
      "\xED\x95\x9C\xEA\xB8\x80 and emoji \xF0\x9F\x98\x80",
      "${`template`}",
      std::string("nul\0inside", 10),
  };
  return texts;
}

TEST(SingleQuotedLiteral, EveryHostileTextRoundTrips) {
  for (const auto& text : hostile_texts()) {
    const std::string literal = js_single_quoted(text);
    const auto read = read_js_literal(literal);
    ASSERT_TRUE(read.has_value()) << literal;
    EXPECT_EQ(*read, text) << literal;
    EXPECT_EQ(literal.find('<'), std::string::npos) << literal;
  }
}

TEST(SingleQuotedLiteral, InvalidUtf8IsReplacedNotPassedOn) {
  const std::string literal = js_single_quoted(
      "a\xFF"
      "b");
  const auto read = read_js_literal(literal);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read,
            "a\xEF\xBF\xBD"
            "b");
}

// Splits "window.__SASH_INTERNALS__.runCallback(ID, DATA)" into its two arguments.
std::pair<std::string, std::string> split_call(const std::string& script) {
  EXPECT_EQ(script.rfind(kPrefix, 0), 0U) << script;
  EXPECT_EQ(script.back(), ')') << script;
  const std::string inner = script.substr(kPrefix.size(), script.size() - kPrefix.size() - 1);
  const auto comma = inner.find(", ");
  return {inner.substr(0, comma), inner.substr(comma + 2)};
}

// The data argument as the page would see it.
json page_value(const std::string& data) {
  constexpr std::string_view kParse = "JSON.parse(";
  if (data.rfind(kParse, 0) == 0) {
    const auto literal =
        read_js_literal(data.substr(kParse.size(), data.size() - kParse.size() - 1));
    EXPECT_TRUE(literal.has_value()) << data;
    return json::parse(literal.value_or("null"));
  }
  // A literal expression must itself be JSON, and free of what a script host treats
  // differently from JSON.
  EXPECT_EQ(data.find('<'), std::string::npos);
  EXPECT_EQ(data.find("\xE2\x80\xA8"), std::string::npos);
  EXPECT_EQ(data.find("\xE2\x80\xA9"), std::string::npos);
  return json::parse(data);
}

TEST(AnswerScript, SmallJsonIsALiteral) {
  const auto script = answer_script(ResponseJson{R"({"title":"퀀도릿"})"}, 7, 8);
  EXPECT_EQ(script, R"(window.__SASH_INTERNALS__.runCallback(7, {"title":"퀀도릿"}))");
}

TEST(AnswerScript, BytesAreANumberArray) {
  EXPECT_EQ(answer_script(ResponseBytes{{0, 7, 255}}, 7, 8),
            "window.__SASH_INTERNALS__.runCallback(7, [0,7,255])");
  EXPECT_EQ(answer_script(ResponseBytes{{}}, 7, 8), "window.__SASH_INTERNALS__.runCallback(7, [])");
}

TEST(AnswerScript, FailureGoesToTheErrorCallback) {
  EXPECT_EQ(
      answer_script(ResponseError{json("Command plugin:webview|print not allowed by ACL")}, 7, 8),
      "window.__SASH_INTERNALS__.runCallback(8, \"Command plugin:webview|print not allowed "
      "by ACL\")");
}

TEST(AnswerScript, AnswerThatIsNotJsonFailsTheCall) {
  const auto script = answer_script(ResponseJson{"{not json"}, 7, 8);
  const auto [id, data] = split_call(script);
  EXPECT_EQ(id, "8");
  const json value = page_value(data);
  ASSERT_TRUE(value.is_string());
  EXPECT_EQ(value.get<std::string>().rfind("the answer is not valid JSON", 0), 0U) << script;

  // Text after a valid value would run as code; it is refused too.
  const auto trailing = answer_script(ResponseJson{"1);alert(1"}, 7, 8);
  EXPECT_EQ(split_call(trailing).first, "8");
}

struct SizeCase {
  std::string label;
  std::string text;
  bool parsed;  // answered through JSON.parse
};

std::string object_of_size(std::size_t size) {
  // {"k":"xxx..."} padded to exactly `size` bytes.
  const std::size_t overhead = std::string(R"({"k":""})").size();
  return R"({"k":")" + std::string(size - overhead, 'x') + R"("})";
}

std::string array_of_size(std::size_t size) { return "[\"" + std::string(size - 4, 'y') + "\"]"; }

class AnswerScriptForm : public testing::TestWithParam<SizeCase> {};

TEST_P(AnswerScriptForm, ChoosesLiteralOrParseAndKeepsTheValue) {
  const auto script = run_callback_script(3, GetParam().text);
  ASSERT_TRUE(script.ok()) << script.error();
  const auto [id, data] = split_call(*script);
  EXPECT_EQ(id, "3");
  EXPECT_EQ(data.rfind("JSON.parse('", 0) == 0, GetParam().parsed) << data.substr(0, 40);
  EXPECT_EQ(page_value(data), json::parse(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AnswerScriptForm,
    testing::Values(
        SizeCase{"object_at_limit", object_of_size(10240), false},
        SizeCase{"object_over_limit", object_of_size(10241), true},
        SizeCase{"array_over_limit", array_of_size(20000), true},
        SizeCase{"string_over_limit", "\"" + std::string(20000, 'z') + "\"", false},
        SizeCase{"number", "42", false}, SizeCase{"null", "null", false},
        // An object literal would take this key as the prototype; JSON.parse keeps it a member.
        SizeCase{"proto_key", R"({"__proto__":{"isAdmin":true}})", true},
        SizeCase{"escaped_proto_key", R"({"a":[{"\u005f_proto__":1}]})", true},
        SizeCase{"proto_as_value_only", R"({"a":"__proto__"})", false}),
    [](const testing::TestParamInfo<SizeCase>& param_info) { return param_info.param.label; });

TEST(AnswerScript, HostileStringsStayData) {
  for (const auto& text : hostile_texts()) {
    const std::string small = json(text).dump(-1, ' ', false, json::error_handler_t::replace);
    const json big = {{"pad", std::string(11000, 'p')}, {"text", text}};
    for (const std::string& answer :
         {small, big.dump(-1, ' ', false, json::error_handler_t::replace)}) {
      const auto script = answer_script(ResponseJson{answer}, 1, 2);
      const auto [id, data] = split_call(script);
      EXPECT_EQ(id, "1") << script.substr(0, 80);
      EXPECT_EQ(page_value(data), json::parse(answer));
      EXPECT_EQ(script.find('\n'), std::string::npos);
      EXPECT_EQ(script.find('\r'), std::string::npos);
    }
    // Failures carry the same kind of text back.
    const auto failure = answer_script(ResponseError{json(text)}, 1, 2);
    const auto [id, data] = split_call(failure);
    EXPECT_EQ(id, "2");
    EXPECT_EQ(page_value(data),
              json::parse(json(text).dump(-1, ' ', false, json::error_handler_t::replace)));
  }
}

TEST(ScriptSafeJson, EscapesWhatScriptHostsReadDifferently) {
  EXPECT_EQ(script_safe_json(json("</script>")), "\"\\u003c/script>\"");
  EXPECT_EQ(script_safe_json(json("a\xE2\x80\xA8"
                                  "b\xE2\x80\xA9")),
            "\"a\\u2028b\\u2029\"");
  EXPECT_EQ(script_safe_json(json({{"k", "<"}})), "{\"k\":\"\\u003c\"}");
  EXPECT_EQ(script_safe_json(json("bad\xFF")), "\"bad\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace sash
