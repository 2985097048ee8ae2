/*
 * Tests how IPC calls are decoded and answered: requests that arrive over the custom scheme
 * (method, path, headers, body) and script messages (JSON text plus the page address) both turn
 * into a call with a command, callback and error ids, an invoke key, headers, a URL and a body.
 * Helpers build one well-formed scheme request or script message, and each case changes a single
 * part of it, so every expected error text belongs to that one change. Further tests cover the
 * prebuilt HTTP responses, the invoke key comparison, and the typed argument reads on CommandArgs,
 * including the exact text a page receives when a read fails.
 */
#include "webview/ipc_codec.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace sash {
namespace {

using json = nlohmann::json;

// Copies each character as one byte. It builds request bodies and the expected raw payloads
// compared against CallBody.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The inverse of bytes_of. Response bodies are compared as strings, and a body with a zero byte
// survives because the iterator range carries the full length.
std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A well-formed call; each case below breaks one thing.
IpcSchemeRequest good_request() {
  // Passes every check decode_ipc_request makes. The percent-encoded path decodes to
  // "plugin:window|title", and the Sash-Callback and Sash-Error texts "12" and "34" become the
  // numbers 12 and 34 (see WellFormedCallCarriesEveryPart).
  IpcSchemeRequest request;
  request.method = "POST";
  request.path = "/plugin%3Awindow%7Ctitle";
  request.headers = {{"Content-Type", "application/json"},
                     {"Sash-Invoke-Key", "k3y!"},
                     {"Origin", "https://kwondorit.brontile.com"},
                     {"Sash-Callback", "12"},
                     {"Sash-Error", "34"}};
  request.body = bytes_of(R"({"a":1})");
  return request;
}

// Rebuilds the header map without any entry whose name equals `name` exactly, then appends the new
// value. Passing std::nullopt only removes the header. The comparison is case-sensitive, so a
// differently cased copy would be kept. The replaced header moves to the end of the map.
IpcSchemeRequest with_header(std::string_view name, std::optional<std::string> value) {
  IpcSchemeRequest request = good_request();
  HeaderMap headers;
  for (const auto& header : request.headers.entries()) {
    if (header.name != name) headers.add(header.name, header.value);
  }
  if (value) headers.add(std::string(name), *value);
  request.headers = headers;
  return request;
}

// `label` becomes the gtest case name through the name generator below, so it must be unique and
// contain only letters, digits and underscores.
struct DecodeFailure {
  std::string label;
  IpcSchemeRequest request;
  std::string message;
};

class SchemeDecodeFailure : public testing::TestWithParam<DecodeFailure> {};

// The error text must match exactly, because it is what the page is shown.
TEST_P(SchemeDecodeFailure, FailsWithItsMessage) {
  const auto decoded = decode_ipc_request(GetParam().request);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error(), GetParam().message);
}

// Sets both the Content-Type and the body, so each body case controls how the body is read.
IpcSchemeRequest with_body(std::string_view content_type, std::string_view body) {
  IpcSchemeRequest request = with_header("Content-Type", std::string(content_type));
  request.body = bytes_of(body);
  return request;
}

INSTANTIATE_TEST_SUITE_P(
    EveryText, SchemeDecodeFailure,
    testing::Values(
        DecodeFailure{"no_slash", with_header("Content-Type", "json"), "unknown content type"},
        DecodeFailure{"empty_subtype", with_header("Content-Type", "text/"),
                      "unknown content type"},
        DecodeFailure{"space_in_type", with_header("Content-Type", "text plain/x"),
                      "unknown content type"},
        DecodeFailure{"broken_parameter", with_header("Content-Type", "text/plain; charset"),
                      "unknown content type"},
        DecodeFailure{"unterminated_quote",
                      with_header("Content-Type", "text/plain; charset=\"utf-8"),
                      "unknown content type"},
        // The content type is checked before the invoke key.
        DecodeFailure{"content_type_first",
                      [] {
                        // Replacing the whole map drops the key, Origin and id headers too. The
                        // result is still "unknown content type", which shows that the content
                        // type is checked before any of them.
                        auto r = good_request();
                        r.headers = {{"Content-Type", "nonsense"}};
                        return r;
                      }(),
                      "unknown content type"},
        DecodeFailure{"missing_key", with_header("Sash-Invoke-Key", std::nullopt),
                      "missing Sash-Invoke-Key header"},
        DecodeFailure{"key_not_ascii", with_header("Sash-Invoke-Key", "k\xC3\xA9y"),
                      "Sash-Invoke-Key header value must be a string"},
        DecodeFailure{"key_control", with_header("Sash-Invoke-Key", "k\x01y"),
                      "Sash-Invoke-Key header value must be a string"},
        DecodeFailure{"missing_origin", with_header("Origin", std::nullopt),
                      "missing Origin header"},
        DecodeFailure{"origin_not_ascii", with_header("Origin", "https://\xC3\xA9.com"),
                      "Origin header value must be a string"},
        DecodeFailure{"origin_null", with_header("Origin", "null"),
                      "Origin header is not a valid URL"},
        DecodeFailure{"origin_relative", with_header("Origin", "/just/a/path"),
                      "Origin header is not a valid URL"},
        DecodeFailure{"missing_callback", with_header("Sash-Callback", std::nullopt),
                      "missing Sash-Callback header"},
        DecodeFailure{"callback_not_ascii", with_header("Sash-Callback", "1\xC3\xA9"),
                      "Sash-Callback header value must be a string"},
        DecodeFailure{"callback_word", with_header("Sash-Callback", "abc"),
                      "Sash-Callback header value must be a numeric string"},
        DecodeFailure{"callback_negative", with_header("Sash-Callback", "-1"),
                      "Sash-Callback header value must be a numeric string"},
        DecodeFailure{"callback_too_large", with_header("Sash-Callback", "4294967296"),
                      "Sash-Callback header value must be a numeric string"},
        DecodeFailure{"callback_empty", with_header("Sash-Callback", ""),
                      "Sash-Callback header value must be a numeric string"},
        DecodeFailure{"callback_sign_only", with_header("Sash-Callback", "+"),
                      "Sash-Callback header value must be a numeric string"},
        DecodeFailure{"callback_spaces", with_header("Sash-Callback", " 1"),
                      "Sash-Callback header value must be a numeric string"},
        DecodeFailure{"callback_fraction", with_header("Sash-Callback", "1.5"),
                      "Sash-Callback header value must be a numeric string"},
        DecodeFailure{"missing_error", with_header("Sash-Error", std::nullopt),
                      "missing Sash-Error header"},
        DecodeFailure{"error_not_ascii", with_header("Sash-Error", "\xFF"),
                      "Sash-Error header value must be a string"},
        DecodeFailure{"error_word", with_header("Sash-Error", "x1"),
                      "Sash-Error header value must be a numeric string"},
        DecodeFailure{"html", with_body("text/html", "<p>"),
                      "content type text/html is not implemented"},
        DecodeFailure{"html_with_charset", with_body("Text/HTML; charset=utf-8", "<p>"),
                      "content type text/html is not implemented"}),
    [](const testing::TestParamInfo<DecodeFailure>& param_info) { return param_info.param.label; });

// Body parse errors pass on the JSON reader's own text, so only a fragment is checked. A repeated
// key fails instead of letting the last value win.
TEST(SchemeDecode, JsonReaderMessagesReachThePage) {
  const auto broken = decode_ipc_request(with_body("application/json", "{\"a\":"));
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().find("invalid JSON"), std::string::npos) << broken.error();

  const auto duplicate = decode_ipc_request(with_body("application/json", R"({"a":1,"a":2})"));
  ASSERT_FALSE(duplicate.ok());
  EXPECT_NE(duplicate.error().find("duplicate key"), std::string::npos) << duplicate.error();
}

// The command is the path with its leading slash removed and percent-decoding applied. The headers
// pass through unchanged, including the Sash- ones consumed during decoding.
TEST(SchemeDecode, WellFormedCallCarriesEveryPart) {
  const auto call = decode_ipc_request(good_request());
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->cmd, "plugin:window|title");
  EXPECT_EQ(call->callback, 12U);
  EXPECT_EQ(call->error, 34U);
  EXPECT_EQ(call->invoke_key, "k3y!");
  EXPECT_EQ(call->call_url.scheme, "https");
  EXPECT_EQ(call->call_url.host, "kwondorit.brontile.com");
  // std::get throws if the body was kept as raw bytes. That would fail the test, so this also
  // proves that an application/json body is parsed.
  EXPECT_EQ(std::get<json>(call->body), json({{"a", 1}}));
  EXPECT_EQ(call->headers, good_request().headers);
}

// `body` is the expected CallBody, either parsed JSON or the raw bytes when the body is not read
// as JSON.
struct BodyCase {
  std::string label;
  IpcSchemeRequest request;
  CallBody body;
};

class SchemeDecodeBody : public testing::TestWithParam<BodyCase> {};

// Compares the whole variant, so it checks both which alternative was chosen and its value.
TEST_P(SchemeDecodeBody, ReadsTheBodyByContentType) {
  const auto call = decode_ipc_request(GetParam().request);
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->body, GetParam().body);
}

// Media types match without regard to case, and parameters are skipped, even a quoted one that
// holds a semicolon. An empty JSON body becomes an empty object rather than an error.
// Octet-stream, a missing type, or a type that is not plain ASCII all keep the bytes untouched.
INSTANTIATE_TEST_SUITE_P(
    ContentTypes, SchemeDecodeBody,
    testing::Values(
        BodyCase{"empty_json_is_object", with_body("application/json", ""), json::object()},
        BodyCase{"json_with_charset", with_body("application/json; charset=utf-8", "[1]"),
                 json::array({1})},
        BodyCase{"json_any_case", with_body("Application/JSON", "true"), json(true)},
        BodyCase{"json_quoted_parameter", with_body("application/json;a=\"x;y\"", "2"), json(2)},
        BodyCase{"octet_stream_is_raw", with_body("application/octet-stream", "{\"a\":1}"),
                 bytes_of("{\"a\":1}")},
        BodyCase{"absent_type_is_raw",
                 [] {
                   // The header is removed entirely rather than set to an empty value.
                   auto r = with_header("Content-Type", std::nullopt);
                   r.body = bytes_of("\x01\x02");
                   return r;
                 }(),
                 bytes_of("\x01\x02")},
        // A value that cannot be read as text counts as absent, even if it says JSON.
        BodyCase{"unreadable_type_is_raw", with_body("application/json\xC3\xA9", "[1]"),
                 bytes_of("[1]")}),
    [](const testing::TestParamInfo<BodyCase>& param_info) { return param_info.param.label; });

// `text` is the Sash-Callback header value and `value` the id it must decode to.
struct IdCase {
  std::string text;
  std::uint32_t value;
};

class SchemeDecodeIds : public testing::TestWithParam<IdCase> {};

// Only the callback header varies here. The rejected forms are listed in the EveryText failure
// suite.
TEST_P(SchemeDecodeIds, AcceptsDecimalU32WithOptionalPlus) {
  auto request = with_header("Sash-Callback", GetParam().text);
  const auto call = decode_ipc_request(request);
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->callback, GetParam().value);
}

// A leading plus and leading zeros are accepted, and 4294967295 is the largest uint32_t. One more
// than that is rejected in callback_too_large, so the range is checked exactly.
INSTANTIATE_TEST_SUITE_P(Numbers, SchemeDecodeIds,
                         testing::Values(IdCase{"0", 0}, IdCase{"+7", 7}, IdCase{"007", 7},
                                         IdCase{"4294967295", 4294967295U}));

// `path` is the raw request path and `cmd` the command key expected after decoding.
struct PathCase {
  std::string path;
  std::string cmd;
};

class SchemeDecodePath : public testing::TestWithParam<PathCase> {};

// Only the path changes, so any failure comes from path handling alone.
TEST_P(SchemeDecodePath, CommandKeyIsThePercentDecodedPath) {
  auto request = good_request();
  request.path = GetParam().path;
  const auto call = decode_ipc_request(request);
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->cmd, GetParam().cmd);
}

// Encoded and literal ':' and '|' give the same key, and a path without them is kept whole. "/"
// and "" both give an empty command. A byte that does not form valid UTF-8 after decoding is
// replaced with a fixed three-byte sequence instead of causing an error.
INSTANTIATE_TEST_SUITE_P(
    Keys, SchemeDecodePath,
    testing::Values(PathCase{"/plugin%3Awindow%7Ctitle", "plugin:window|title"},
                    PathCase{"/plugin:path|join", "plugin:path|join"},
                    PathCase{"/plugin%3A__SASH_CHANNEL__%7Cfetch", "plugin:__SASH_CHANNEL__|fetch"},
                    PathCase{"/my_command", "my_command"}, PathCase{"/%ED%95%9C", "\xED\x95\x9C"},
                    PathCase{"/bad%FFbyte",
                             "bad\xEF\xBF\xBD"
                             "byte"},
                    PathCase{"/", ""}, PathCase{"", ""}));

// With two entries whose names differ only in case, get returns the first one added ("1", not
// "2"). A name that is not present gives std::nullopt.
TEST(HeaderMap, LooksUpNamesIgnoringCase) {
  HeaderMap headers{{"sash-callback", "1"}, {"SASH-CALLBACK", "2"}, {"Origin", "x"}};
  EXPECT_EQ(headers.get("Sash-Callback"), "1");
  EXPECT_EQ(headers.get("ORIGIN"), "x");
  EXPECT_FALSE(headers.get("Sash-Error").has_value());
}

// Only "POST" gets no prebuilt response, meaning the call goes on to be decoded. "OPTIONS" gets an
// empty 200 with permissive CORS headers and no Content-Type.
TEST(IpcResponses, MethodsOtherThanPost) {
  EXPECT_FALSE(ipc_method_response("POST").has_value());

  const auto options = ipc_method_response("OPTIONS");
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->status, 200);
  EXPECT_TRUE(options->body.empty());
  EXPECT_EQ(options->headers.get("Access-Control-Allow-Headers"), "*");
  EXPECT_EQ(options->headers.get("Access-Control-Allow-Origin"), "*");
  EXPECT_FALSE(options->headers.get("Content-Type").has_value());

  // "post" is refused together with the other methods, so the method name is compared with case.
  for (const char* method : {"GET", "PUT", "DELETE", "post"}) {
    const auto refused = ipc_method_response(method);
    ASSERT_TRUE(refused.has_value()) << method;
    EXPECT_EQ(refused->status, 405) << method;
    EXPECT_EQ(refused->headers.get("Content-Type"), "text/plain");
    EXPECT_EQ(text_of(refused->body), "only POST and OPTIONS are allowed");
    EXPECT_EQ(refused->headers.get("Access-Control-Expose-Headers"), "Sash-Response");
  }
}

// Both failure responses are 500 with plain text. ipc_failure_response sends its argument back
// unchanged, so decode errors can be passed to it directly.
TEST(IpcResponses, FailuresArePlainText) {
  const auto missing = ipc_no_webview_response();
  EXPECT_EQ(missing.status, 500);
  EXPECT_EQ(missing.headers.get("Content-Type"), "text/plain");
  EXPECT_EQ(text_of(missing.body), "failed to acquire webview reference");
  EXPECT_EQ(missing.headers.get("Access-Control-Allow-Origin"), "*");

  // Uses one of the decode error texts to show that such messages come through byte for byte.
  const auto failed = ipc_failure_response("Origin header is not a valid URL");
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(text_of(failed.body), "Origin header is not a valid URL");
}

// `kind` is the expected Sash-Response header: "ok" for a result, "error" for a failure.
struct AnswerCase {
  std::string label;
  CommandResponse response;
  std::string content_type;
  std::string kind;
  std::string body;
};

class IpcAnswer : public testing::TestWithParam<AnswerCase> {};

// Every answer is a 200, including errors, and the outcome travels in Sash-Response.
// Access-Control-Expose-Headers lets page script read that header across origins.
TEST_P(IpcAnswer, CarriesKindTypeAndBody) {
  const auto response = ipc_answer_response(GetParam().response);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.headers.get("Content-Type"), GetParam().content_type);
  EXPECT_EQ(response.headers.get("Sash-Response"), GetParam().kind);
  EXPECT_EQ(response.headers.get("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(response.headers.get("Access-Control-Expose-Headers"), "Sash-Response");
  EXPECT_EQ(text_of(response.body), GetParam().body);
}

// ResponseJson text is sent as given. Bytes go out as octet-stream, and the expected string takes
// an explicit length of 3 so its zero byte is kept. ResponseError holds a json value that is
// serialized, which is why the expected body carries quotes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, IpcAnswer,
    testing::Values(
        AnswerCase{"json", ResponseJson{R"({"x":[1,2]})"}, "application/json", "ok",
                   R"({"x":[1,2]})"},
        AnswerCase{"bytes", ResponseBytes{{0, 1, 255}}, "application/octet-stream", "ok",
                   std::string("\x00\x01\xFF", 3)},
        AnswerCase{"failure", ResponseError{json("Command plugin:window|title not allowed by ACL")},
                   "application/json", "error",
                   "\"Command plugin:window|title not allowed by ACL\""}),
    [](const testing::TestParamInfo<AnswerCase>& param_info) { return param_info.param.label; });

// ---------------------------------------------------------------------------------------------
// Script messages

std::string message_text(const json& overrides, const std::vector<std::string>& drop = {}) {
  // The baseline script message passes every check. `overrides` sets or adds top-level members and
  // `drop` removes them. Because it goes through a json object, repeated keys cannot be produced
  // this way, so duplicate_member uses literal text instead.
  json message = {
      {"cmd", "plugin:window|title"},
      {"callback", 1},
      {"error", 2},
      {"payload", {{"label", "main"}}},
      {"options", {{"headers", {{"X-Thing", "v"}}}, {"customProtocolIpcBlocked", true}}},
      {"__SASH_INVOKE_KEY__", "key"}};
  // Assigning by name replaces a baseline member, or adds one such as `extra` that the decoder
  // must reject.
  for (const auto& [name, value] : overrides.items()) message[name] = value;
  for (const auto& name : drop) message.erase(name);
  // dump gives compact JSON text, the same form a page would post.
  return message.dump();
}

// The second argument is the page address, which becomes call_url. options.headers become the
// call's headers. customProtocolIpcBlocked is accepted but does not appear in the call.
TEST(ScriptMessage, DecodesEveryMember) {
  const auto call =
      decode_script_message(message_text(json::object()), "sash://localhost/index.html");
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->cmd, "plugin:window|title");
  EXPECT_EQ(call->callback, 1U);
  EXPECT_EQ(call->error, 2U);
  EXPECT_EQ(std::get<json>(call->body), json({{"label", "main"}}));
  EXPECT_EQ(call->invoke_key, "key");
  EXPECT_EQ(call->headers, (HeaderMap{{"X-Thing", "v"}}));
  EXPECT_EQ(call->call_url.scheme, "sash");
  EXPECT_EQ(call->call_url.host, "localhost");
}

// Covers options absent, options null, empty options, and headers set to null. Each must decode
// and leave the headers empty.
TEST(ScriptMessage, OptionsMayBeAbsentOrNull) {
  for (const auto& text :
       {message_text(json::object(), {"options"}), message_text({{"options", nullptr}}),
        message_text({{"options", json::object()}}),
        message_text({{"options", {{"headers", nullptr}}}})}) {
    // The text is printed with the error so a failing case names which of the four shapes broke.
    const auto call = decode_script_message(text, "https://kwondorit.brontile.com/");
    ASSERT_TRUE(call.ok()) << text << ": " << call.error();
    EXPECT_TRUE(call->headers.empty());
  }
}

// Both ends of the uint32_t range are accepted: 4294967295 for the callback and 0 for the error.
TEST(ScriptMessage, U32Bounds) {
  const auto max = decode_script_message(message_text({{"callback", 4294967295U}, {"error", 0}}),
                                         "https://a.example/");
  ASSERT_TRUE(max.ok()) << max.error();
  EXPECT_EQ(max->callback, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(max->error, 0U);
}

struct MessageFailure {
  std::string label;
  std::string text;
  // Partial matching is used where the text includes parts produced by the JSON reader or an
  // unchecked prefix.
  std::string expected;  // the whole message, or a part of it when `partial`
  bool partial = false;
};

class ScriptMessageFailure : public testing::TestWithParam<MessageFailure> {};

// Every case uses the same page address, so failures come only from the message text.
TEST_P(ScriptMessageFailure, IsRefusedWithAClearMessage) {
  const auto call = decode_script_message(GetParam().text, "https://kwondorit.brontile.com/");
  ASSERT_FALSE(call.ok());
  if (GetParam().partial) {
    EXPECT_NE(call.error().find(GetParam().expected), std::string::npos) << call.error();
  } else {
    EXPECT_EQ(call.error(), GetParam().expected);
  }
}

// Member errors name the member in backticks, and nested ones carry a dotted path such as
// options.mode. Headers are checked as HTTP headers: a name with a space, an empty name, or a CR
// LF in a value is refused, and the text shows both name and value.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ScriptMessageFailure,
    testing::Values(
        MessageFailure{"not_json", "{cmd:", "invalid JSON", true},
        MessageFailure{"not_object", "[1]",
                       "invalid ipc message: expected an object, found an array"},
        MessageFailure{
            "duplicate_member",
            R"({"cmd":"a","cmd":"b","callback":1,"error":2,"payload":{},"__SASH_INVOKE_KEY__":"k"})",
            "duplicate key", true},
        MessageFailure{"unknown_member", message_text({{"extra", 1}}),
                       "invalid ipc message: unknown member `extra`"},
        MessageFailure{"missing_cmd", message_text(json::object(), {"cmd"}),
                       "invalid ipc message: missing member `cmd`"},
        MessageFailure{"missing_callback", message_text(json::object(), {"callback"}),
                       "invalid ipc message: missing member `callback`"},
        MessageFailure{"missing_error", message_text(json::object(), {"error"}),
                       "invalid ipc message: missing member `error`"},
        MessageFailure{"missing_payload", message_text(json::object(), {"payload"}),
                       "invalid ipc message: missing member `payload`"},
        MessageFailure{"missing_key", message_text(json::object(), {"__SASH_INVOKE_KEY__"}),
                       "invalid ipc message: missing member `__SASH_INVOKE_KEY__`"},
        MessageFailure{"cmd_number", message_text({{"cmd", 5}}),
                       "invalid ipc message: member `cmd` must be a string, found an integer"},
        MessageFailure{"callback_negative", message_text({{"callback", -1}}),
                       "member `callback` must be an unsigned 32-bit integer", true},
        MessageFailure{"callback_fraction", message_text({{"callback", 1.5}}),
                       "member `callback` must be an unsigned 32-bit integer", true},
        MessageFailure{"callback_too_large", message_text({{"callback", 4294967296ULL}}),
                       "member `callback` must be an unsigned 32-bit integer", true},
        MessageFailure{"callback_text", message_text({{"callback", "1"}}),
                       "member `callback` must be an unsigned 32-bit integer", true},
        MessageFailure{"error_negative", message_text({{"error", -2}}),
                       "member `error` must be an unsigned 32-bit integer", true},
        MessageFailure{"key_number", message_text({{"__SASH_INVOKE_KEY__", 1}}),
                       "member `__SASH_INVOKE_KEY__` must be a string", true},
        MessageFailure{"options_array", message_text({{"options", json::array()}}),
                       "member `options` must be an object or null", true},
        MessageFailure{"options_unknown", message_text({{"options", {{"mode", "x"}}}}),
                       "invalid ipc message: unknown member `options.mode`"},
        MessageFailure{"blocked_not_bool",
                       message_text({{"options", {{"customProtocolIpcBlocked", "yes"}}}}),
                       "customProtocolIpcBlocked` must be a boolean", true},
        MessageFailure{"headers_array", message_text({{"options", {{"headers", json::array()}}}}),
                       "member `options.headers` must be an object", true},
        MessageFailure{"header_value_number",
                       message_text({{"options", {{"headers", {{"X-A", 1}}}}}}),
                       "header `X-A` must have a string value", true},
        MessageFailure{"header_name_space",
                       message_text({{"options", {{"headers", {{"X A", "v"}}}}}}),
                       "invalid header `X A` `v`"},
        MessageFailure{"header_name_empty", message_text({{"options", {{"headers", {{"", "v"}}}}}}),
                       "invalid header `` `v`"},
        MessageFailure{"header_value_newline",
                       message_text({{"options", {{"headers", {{"X-A", "a\r\nSet-Cookie: b"}}}}}}),
                       "invalid header `X-A` `a\r\nSet-Cookie: b`"}),
    [](const testing::TestParamInfo<MessageFailure>& param_info) {
      return param_info.param.label;
    });

TEST(ScriptMessage, UnusablePageAddressIsRefused) {
  // A page address that cannot be parsed fails the whole call even when the message itself is
  // valid.
  const auto call = decode_script_message(message_text(json::object()), "not a url");
  ASSERT_FALSE(call.ok());
  // The address is quoted in the error so the page sees exactly what was rejected.
  EXPECT_EQ(call.error(), "invalid ipc message: the page address \"not a url\" is not a valid URL");
}

TEST(ScriptMessage, RefusalBecomesAConsoleErrorCall) {
  // Wraps the message in a console.error call so a refusal shows up in the page's console.
  EXPECT_EQ(console_error_script("invalid header `X A` `v`"),
            "console.error(\"invalid header `X A` `v`\")");
  // Whatever the message holds, it stays one string argument.
  EXPECT_EQ(console_error_script("a\")</script>\n\xE2\x80\xA8"),
            "console.error(\"a\\\")\\u003c/script>\\n\\u2028\")");
}

// ---------------------------------------------------------------------------------------------
// Invoke key and command arguments

TEST(InvokeKey, MatchesOnlyTheSameText) {
  // `matches` is the expected result of comparing `given` against `expected`.
  struct Case {
    std::string_view expected;
    std::string_view given;
    bool matches;
  };
  // Covers one character short, one extra, a change of case, the last character differing and an
  // empty given key. An empty key matches an empty key. The final pair uses explicit lengths so
  // the zero byte is compared and the texts differ only after it.
  for (const auto& c : {Case{"abcdefghij0123456789", "abcdefghij0123456789", true},
                        Case{"abcdefghij0123456789", "abcdefghij012345678", false},
                        Case{"abcdefghij0123456789", "abcdefghij01234567890", false},
                        Case{"abcdefghij0123456789", "Abcdefghij0123456789", false},
                        Case{"abcdefghij0123456789", "abcdefghij0123456788", false},
                        Case{"abcdefghij0123456789", "", false}, Case{"", "", true},
                        Case{std::string_view("a\0b", 3), std::string_view("a\0c", 3), false}}) {
    // Both views are printed on failure to show which pair went wrong.
    EXPECT_EQ(invoke_key_matches(c.expected, c.given), c.matches)
        << "'" << c.expected << "' vs '" << c.given << "'";
  }
}

// get<T> converts the member named by the key. An integer reads as a double, the uint32_t maximum
// is accepted, and arrays read either as json or as a std::vector. get_optional gives std::nullopt
// for an absent member, a null member, and an empty key, while get with an empty key fails (see
// no_name).
TEST(CommandArgs, ReadsTypedMembers) {
  const CallBody body =
      json{{"label", "main"}, {"count", 3},   {"big", 4294967295U}, {"neg", -5},
           {"flag", true},    {"ratio", 1.5}, {"any", {1, 2}},      {"none", nullptr}};
  // The command name is stored so that every read error can name the command.
  const CommandArgs args("plugin:window|title", body);
  EXPECT_EQ(args.get<std::string>("label").value(), "main");
  EXPECT_EQ(args.get<std::uint32_t>("count").value(), 3U);
  EXPECT_EQ(args.get<std::uint32_t>("big").value(), 4294967295U);
  EXPECT_EQ(args.get<std::int32_t>("neg").value(), -5);
  EXPECT_TRUE(args.get<bool>("flag").value());
  EXPECT_DOUBLE_EQ(args.get<double>("ratio").value(), 1.5);
  EXPECT_DOUBLE_EQ(args.get<double>("count").value(), 3.0);
  EXPECT_EQ(args.get<json>("any").value(), json({1, 2}));
  EXPECT_EQ(args.get<std::vector<int>>("any").value(), (std::vector<int>{1, 2}));
  EXPECT_EQ(args.get_optional<std::string>("absent").value(), std::nullopt);
  EXPECT_EQ(args.get_optional<std::string>("none").value(), std::nullopt);
  EXPECT_EQ(args.get_optional<std::string>("label").value(), "main");
  EXPECT_EQ(args.get_optional<std::string>("").value(), std::nullopt);
}

// `read` performs a typed read, so cases for different types fit in one parameter list.
struct ArgFailure {
  std::string label;
  CallBody body;
  std::string key;
  std::function<Result<void>(const CommandArgs&, const std::string&)> read;
  std::string message;
};

// Discards the value read and passes on only its error, so each case checks just the failure text.
template <class T>
std::function<Result<void>(const CommandArgs&, const std::string&)> reader() {
  return [](const CommandArgs& args, const std::string& key) -> Result<void> {
    auto value = args.get<T>(key);
    // take_error is called on an rvalue, so the error moves into the Result<void>.
    if (!value.ok()) return std::move(value).take_error();
    return {};
  };
}

// Same as reader, but through get_optional, to show that optional reads report the same errors.
template <class T>
std::function<Result<void>(const CommandArgs&, const std::string&)> optional_reader() {
  return [](const CommandArgs& args, const std::string& key) -> Result<void> {
    auto value = args.get_optional<T>(key);
    if (!value.ok()) return std::move(value).take_error();
    return {};
  };
}

class CommandArgsFailure : public testing::TestWithParam<ArgFailure> {};

// The command name is fixed, so every expected message names plugin:path|join.
TEST_P(CommandArgsFailure, GivesThePageText) {
  const CommandArgs args("plugin:path|join", GetParam().body);
  const auto result = GetParam().read(args, GetParam().key);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), GetParam().message);
}

// -1 is there for unsigned reads, 2.5 for integer reads, and 70000 is above the uint16_t maximum
// of 65535. "s" and "name" hold strings for the type mismatch cases.
const json kArgs = {{"name", "x"}, {"n", -1}, {"f", 2.5}, {"big", 70000}, {"s", "t"}};

// A payload that is not an object is reported as a missing key. A bytes payload gets its own
// message even for an optional read. Type and range problems are worded uniformly and name both
// the argument and the command.
INSTANTIATE_TEST_SUITE_P(
    Texts, CommandArgsFailure,
    testing::Values(
        ArgFailure{"missing", kArgs, "paths", reader<std::string>(),
                   "command plugin:path|join missing required key paths"},
        ArgFailure{"payload_not_object", json::array({1}), "paths", reader<std::string>(),
                   "command plugin:path|join missing required key paths"},
        ArgFailure{"bytes_payload", std::vector<std::uint8_t>{1, 2}, "paths", reader<std::string>(),
                   "command plugin:path|join expected a value for key paths but the IPC call "
                   "used a bytes payload"},
        ArgFailure{"bytes_payload_optional", std::vector<std::uint8_t>{1}, "paths",
                   optional_reader<std::string>(),
                   "command plugin:path|join expected a value for key paths but the IPC call "
                   "used a bytes payload"},
        ArgFailure{"no_name", kArgs, "", reader<std::string>(),
                   "command plugin:path|join has an argument with no name with a non-optional "
                   "value"},
        ArgFailure{"string_expected", kArgs, "n", reader<std::string>(),
                   "invalid args `n` for command `plugin:path|join`: invalid type: expected a "
                   "string, found an integer"},
        ArgFailure{"unsigned_negative", kArgs, "n", reader<std::uint32_t>(),
                   "invalid args `n` for command `plugin:path|join`: integer -1 is out of range"},
        ArgFailure{"integer_fraction", kArgs, "f", reader<std::int64_t>(),
                   "invalid args `f` for command `plugin:path|join`: invalid type: expected an "
                   "integer, found a floating-point number"},
        ArgFailure{"narrow_overflow", kArgs, "big", reader<std::uint16_t>(),
                   "invalid args `big` for command `plugin:path|join`: integer 70000 is out of "
                   "range"},
        ArgFailure{"bool_expected", kArgs, "s", reader<bool>(),
                   "invalid args `s` for command `plugin:path|join`: invalid type: expected a "
                   "boolean, found a string"},
        ArgFailure{"number_expected", kArgs, "s", reader<double>(),
                   "invalid args `s` for command `plugin:path|join`: invalid type: expected a "
                   "number, found a string"},
        ArgFailure{"optional_wrong_type", kArgs, "name", optional_reader<int>(),
                   "invalid args `name` for command `plugin:path|join`: invalid type: expected "
                   "an integer, found a string"}),
    [](const testing::TestParamInfo<ArgFailure>& param_info) { return param_info.param.label; });

// Types without their own wording fall back to the JSON library's exception text after the usual
// prefix. rfind from position 0 checks for that prefix only.
TEST(CommandArgs, OtherTypesReportTheJsonReaderMessage) {
  const CallBody body = json{{"list", "not a list"}};
  const CommandArgs args("c", body);
  const auto list = args.get<std::vector<int>>("list");
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(
      list.error().rfind("invalid args `list` for command `c`: [json.exception.type_error", 0), 0U)
      << list.error();
}

}  // namespace
}  // namespace sash
