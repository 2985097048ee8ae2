/*
 * Checks how the content scheme answers a request. request_path reduces the URL to a path and
 * content_name turns that into a name. lookup_keys expands the name into a fixed list of keys that
 * are tried in order, and the first entry that decompresses is served with a type taken from
 * sniffing or from the name's ending. When nothing is found the answer is a 500 with a plain-text
 * reason. Every answer carries the given origin as Access-Control-Allow-Origin, and extra headers
 * lead successful answers only. Further tests cover origins, start addresses, conversion to the
 * web view's response shape and request validation.
 */
#include "webview/content_scheme.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/url.hpp"
#include "content/owned_content_table.hpp"

namespace sash {
namespace {

using namespace std::string_view_literals;
using testing::brotli_compress;
using testing::OwnedContentTable;

// The origin passed to most responses here; it must come back verbatim.
constexpr std::string_view kOrigin = "https://kwondorit.brontile.com";

// Opening at the end lets tellg give the size. A failed open gives -1, which max clamps to 0, so
// the result is empty.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string content(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  return content;
}

// The built index.html, read once. A case body of "" stands for this page.
const std::string& placeholder() {
  static const std::string page = read_file(std::string(SASH_TEST_DIST_DIR) + "/index.html");
  return page;
}

std::string text_of(const std::vector<std::uint8_t>& body) { return {body.begin(), body.end()}; }

// Matches the exact-case name and returns the first hit. "<absent>" keeps a missing header apart
// from an empty one.
std::string header(const SchemeResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "<absent>";
}

// Entries are stored brotli-compressed, as the table expects.
OwnedContentTable::Item entry(std::string key, std::string_view plain) {
  return {std::move(key), brotli_compress(plain)};
}

// The application's own table, plus a corrupt page to show that it counts as absent.
const OwnedContentTable& app_table() {
  // Allocated once and never freed, so the table outlives every test. The /corrupt.html bytes are
  // stored raw and do not decompress.
  static const auto* table = new OwnedContentTable({
      entry("/index.html", placeholder()),
      {"/corrupt.html", {0x1B, 0x2A, 0x00, 0xFF, 0x13, 0x37}},
  });
  return *table;
}

// A table without "/index.html", so every fallback can run out.
const OwnedContentTable& other_table() {
  // The sv literals keep embedded zero bytes in the length. /broken.js is stored raw and does not
  // decompress.
  static const auto* table = new OwnedContentTable({
      entry("/app.js", "console.log(1);\n"),
      entry("/data.bin", "\xFF\xFE\x80raw\x00\xC3"sv),
      entry("/bad.html", "<p>\xFF ok \xE2\x82</p>"sv),
      entry("/docs/index.html", "<p>docs</p>"),
      entry("/a b.html", "<b>space</b>"),
      entry("/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
      entry("/notes.txt", "<html>not really</html>"),
      {"/broken.js", {0x00, 0x01, 0x02}},
  });
  return *table;
}

struct ResponseCase {
  const char* what;
  // A function pointer, so the tables are built when a test runs and not when the cases are
  // listed.
  const OwnedContentTable* (*table)();
  std::string_view url;
  std::uint16_t status;
  std::string_view content_type;
  std::string body;  // "" means: the placeholder page
};

const OwnedContentTable* app() { return &app_table(); }
const OwnedContentTable* other() { return &other_table(); }

class ResponseCases : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseCases, AnswersAsExpected) {
  const ResponseCase& c = GetParam();
  const SchemeResponse response = content_scheme_response(c.url, c.table()->table(), kOrigin);
  EXPECT_EQ(response.status, c.status) << c.what;
  EXPECT_EQ(header(response, "Content-Type"), c.content_type) << c.what;
  // A body of "" compares against the placeholder page.
  EXPECT_EQ(text_of(response.body), c.body.empty() ? placeholder() : c.body) << c.what;
  // Never a wildcard: always the window origin, success or failure.
  EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), kOrigin) << c.what;
  // Without extra headers there are exactly two. Success puts Access-Control-Allow-Origin first,
  // and failure puts Content-Type first.
  ASSERT_EQ(response.headers.size(), 2u) << c.what;
  if (response.status == 200) {
    EXPECT_EQ(response.headers[0].first, "Access-Control-Allow-Origin");
    EXPECT_EQ(response.headers[1].first, "Content-Type");
  } else {
    EXPECT_EQ(response.headers[0].first, "Content-Type");
    EXPECT_EQ(response.headers[1].first, "Access-Control-Allow-Origin");
  }
}

// Every key falls back to /index.html, so each row gets the placeholder page. Its type is sniffed
// as html even when the name says .js. The one exception is .svg, whose type comes from the name.
// Another host, another scheme or upper-case SASH all give an empty path, and so the index page.
INSTANTIATE_TEST_SUITE_P(
    AppTable, ResponseCases,
    ::testing::Values(
        ResponseCase{"bare address", app, "sash://localhost", 200, "text/html", ""},
        ResponseCase{"bare address with slash", app, "sash://localhost/", 200, "text/html", ""},
        ResponseCase{"index page", app, "sash://localhost/index.html", 200, "text/html", ""},
        ResponseCase{"no extension", app, "sash://localhost/index", 200, "text/html", ""},
        ResponseCase{"sniffed over .js", app, "sash://localhost/app.js", 200, "text/html", ""},
        ResponseCase{"svg never sniffed", app, "sash://localhost/logo.svg", 200, "image/svg+xml",
                     ""},
        ResponseCase{"escape, query, fragment", app, "sash://localhost/%69ndex.html?x=1#y", 200,
                     "text/html", ""},
        ResponseCase{"query hides the .svg", app, "sash://localhost/page?logo.svg", 200,
                     "text/html", ""},
        ResponseCase{"another host: empty path", app, "sash://example.com/logo.svg", 200,
                     "text/html", ""},
        ResponseCase{"host that only starts alike", app, "sash://localhost.example/logo.svg", 200,
                     "text/html", ""},
        ResponseCase{"another scheme", app, "other://localhost/logo.svg", 200, "text/html", ""},
        ResponseCase{"prefix is case-sensitive", app, "SASH://localhost/logo.svg", 200, "text/html",
                     ""},
        ResponseCase{"corrupt entry counts as absent", app, "sash://localhost/corrupt.html", 200,
                     "text/html", ""},
        ResponseCase{"corrupt html entry falls back", app, "sash://localhost/corrupt", 200,
                     "text/html", ""}));

// This table has no /index.html, so a miss gives 500 text/plain with "asset not found: " and the
// name. The name drops one leading and one trailing slash, keeps dot segments and inner double
// slashes, and shows a bad escape repaired. "bad" finds /bad.html through its .html key. "docs"
// finds /docs/index.html and takes its type from that key.
INSTANTIATE_TEST_SUITE_P(
    OtherTable, ResponseCases,
    ::testing::Values(
        ResponseCase{"missing name", other, "sash://localhost/missing", 500, "text/plain",
                     "asset not found: missing"},
        ResponseCase{"trailing slash dropped", other, "sash://localhost/missing/", 500,
                     "text/plain", "asset not found: missing"},
        ResponseCase{"bare address without index", other, "sash://localhost/", 500, "text/plain",
                     "asset not found: index.html"},
        ResponseCase{"bad escape repaired in the name", other, "sash://localhost/x%FFy", 500,
                     "text/plain", "asset not found: x\xEF\xBF\xBDy"},
        ResponseCase{"corrupt non-html entry", other, "sash://localhost/broken.js", 500,
                     "text/plain", "asset not found: broken.js"},
        ResponseCase{"dot segments are not resolved", other, "sash://localhost/x/../app.js", 500,
                     "text/plain", "asset not found: x/../app.js"},
        ResponseCase{"doubled leading slash keeps one", other, "sash://localhost//app.js", 200,
                     "text/javascript", "console.log(1);\n"},
        ResponseCase{"inner doubled slash kept", other, "sash://localhost/docs//index.html", 500,
                     "text/plain", "asset not found: docs//index.html"},
        ResponseCase{"script by name", other, "sash://localhost/app.js", 200, "text/javascript",
                     "console.log(1);\n"},
        ResponseCase{"binary byte for byte", other, "sash://localhost/data.bin", 200,
                     "application/octet-stream", std::string("\xFF\xFE\x80raw\x00\xC3"sv)},
        ResponseCase{"html repaired", other, "sash://localhost/bad", 200, "text/html",
                     "<p>\xEF\xBF\xBD ok \xEF\xBF\xBD</p>"},
        ResponseCase{"folder index, type from the name", other, "sash://localhost/docs", 200,
                     "text/html", "<p>docs</p>"},
        ResponseCase{"escaped space", other, "sash://localhost/a%20b.html", 200, "text/html",
                     "<b>space</b>"},
        ResponseCase{"svg served as svg", other, "sash://localhost/logo.svg", 200, "image/svg+xml",
                     "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
        ResponseCase{"sniffed html beats .txt", other, "sash://localhost/notes.txt", 200,
                     "text/html", "<html>not really</html>"}));

// Any callable can serve as the lookup. The keys for "app" are tried in order, and the origin
// "null" passes through unchanged.
TEST(ContentScheme, WorksThroughAPlainLookupToo) {
  std::vector<std::string> asked;
  const ContentLookup lookup =
      [&asked](std::string_view key) -> std::optional<std::vector<std::uint8_t>> {
    asked.emplace_back(key);
    return std::nullopt;
  };
  const SchemeResponse response = content_scheme_response("sash://localhost/app", lookup, "null");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(text_of(response.body), "asset not found: app");
  EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "null");
  EXPECT_EQ(asked,
            (std::vector<std::string>{"/app", "/app.html", "/app/index.html", "/index.html"}));
}

// Extra headers come first on success, followed by the origin and Content-Type. A failure carries
// none of them.
TEST(ContentScheme, ExtraHeadersLeadSuccessAndStayOffFailures) {
  const HeaderList extra{{"X-Frame-Options", "DENY"},
                         {"Cross-Origin-Opener-Policy", "same-origin"}};
  const SchemeResponse ok =
      content_scheme_response("sash://localhost/", app_table().table(), kOrigin, extra);
  ASSERT_EQ(ok.status, 200);
  const HeaderList expected{{"X-Frame-Options", "DENY"},
                            {"Cross-Origin-Opener-Policy", "same-origin"},
                            {"Access-Control-Allow-Origin", std::string(kOrigin)},
                            {"Content-Type", "text/html"}};
  EXPECT_EQ(ok.headers, expected);

  const SchemeResponse failed =
      content_scheme_response("sash://localhost/x", other_table().table(), kOrigin, extra);
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(header(failed, "X-Frame-Options"), "<absent>");
}

// A header value with CR LF fails with a message naming the header. A newline in the origin also
// gives a 500 with Content-Type text/plain.
TEST(ContentScheme, HeaderThatCannotBeFormedFails) {
  const SchemeResponse bad_extra = content_scheme_response(
      "sash://localhost/", app_table().table(), kOrigin, {{"X-Test", "a\r\nSet-Cookie: x=1"}});
  EXPECT_EQ(bad_extra.status, 500);
  EXPECT_EQ(text_of(bad_extra.body), "invalid header value for X-Test");
  EXPECT_EQ(header(bad_extra, "Access-Control-Allow-Origin"), kOrigin);

  const SchemeResponse bad_origin =
      content_scheme_response("sash://localhost/", app_table().table(), "https://a\nb");
  EXPECT_EQ(bad_origin.status, 500);
  EXPECT_EQ(header(bad_origin, "Content-Type"), "text/plain");
  // The broken value is not sent anywhere, not even in the failure.
  EXPECT_EQ(header(bad_origin, "Access-Control-Allow-Origin"), "<absent>");
}

struct PathCase {
  std::string_view url;
  std::string_view path;
  std::string_view name;
};

class PathCases : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathCases, PathAndName) {
  const std::string path = request_path(GetParam().url);
  EXPECT_EQ(path, GetParam().path) << GetParam().url;
  EXPECT_EQ(content_name(path), GetParam().name) << GetParam().url;
}

// An empty path or "/" becomes index.html, and a query or fragment is cut off. "//" becomes "", so
// index.html is substituted only for an empty path or "/". An escaped slash survives, because
// stripping comes before decoding. A port, another host, another scheme or an empty URL all give
// an empty path.
INSTANTIATE_TEST_SUITE_P(
    Urls, PathCases,
    ::testing::Values(PathCase{"sash://localhost", "", "index.html"},
                      PathCase{"sash://localhost/", "/", "index.html"},
                      PathCase{"sash://localhost/app/", "/app/", "app"},
                      PathCase{"sash://localhost/a%20b.html", "/a%20b.html", "a b.html"},
                      PathCase{"sash://localhost/a/b.css?v=2#top", "/a/b.css", "a/b.css"},
                      PathCase{"sash://localhost#/x", "", "index.html"},
                      PathCase{"sash://localhost?/x", "", "index.html"},
                      PathCase{"sash://localhost//", "//", ""},
                      PathCase{"sash://localhost/%2F", "/%2F", "/"},
                      PathCase{"sash://localhost/x%2F", "/x%2F", "x/"},
                      PathCase{"sash://localhost:8080/x", "", "index.html"},
                      PathCase{"sash://other/x", "", "index.html"},
                      PathCase{"https://localhost/x", "", "index.html"},
                      PathCase{"sash://localhost/%E2%82", "/%E2%82", "\xEF\xBF\xBD"},
                      PathCase{"", "", "index.html"}));

// A leading slash is ensured, then name, name.html, name/index.html and /index.html are listed in
// that order. Duplicates stay, as the empty name shows.
TEST(ContentScheme, LookupKeysInOrder) {
  EXPECT_EQ(lookup_keys("app"),
            (std::vector<std::string>{"/app", "/app.html", "/app/index.html", "/index.html"}));
  EXPECT_EQ(lookup_keys("/x"),
            (std::vector<std::string>{"/x", "/x.html", "/x/index.html", "/index.html"}));
  EXPECT_EQ(lookup_keys(""),
            (std::vector<std::string>{"/", "/.html", "/index.html", "/index.html"}));
}

struct TypeCase {
  std::string_view name;
  std::string_view type;
};

class NameTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(NameTypes, ByEnding) {
  EXPECT_EQ(content_type_for_name(GetParam().name), GetParam().type) << GetParam().name;
}

// The type comes from the text after the last dot, or from the whole name when there is no dot, so
// "css" gives text/css. The match is case-sensitive. Unknown endings, "tar.gz", a dot only in a
// folder, and a trailing dot all give text/html.
INSTANTIATE_TEST_SUITE_P(
    Endings, NameTypes,
    ::testing::Values(TypeCase{"a.bin", "application/octet-stream"}, TypeCase{"a.css", "text/css"},
                      TypeCase{"a.less", "text/css"}, TypeCase{"a.sass", "text/css"},
                      TypeCase{"a.styl", "text/css"}, TypeCase{"a.csv", "text/csv"},
                      TypeCase{"a.html", "text/html"},
                      TypeCase{"favicon.ico", "image/vnd.microsoft.icon"},
                      TypeCase{"a.js", "text/javascript"}, TypeCase{"a.mjs", "text/javascript"},
                      TypeCase{"a.json", "application/json"},
                      TypeCase{"a.jsonld", "application/ld+json"}, TypeCase{"a.mp4", "video/mp4"},
                      TypeCase{"a.rtf", "application/rtf"}, TypeCase{"a.svg", "image/svg+xml"},
                      TypeCase{"a.txt", "text/plain"}, TypeCase{"a.png", "text/html"},
                      TypeCase{"a.JS", "text/html"}, TypeCase{"css", "text/css"},
                      TypeCase{"archive.tar.gz", "text/html"}, TypeCase{"dir.d/file", "text/html"},
                      TypeCase{"trailing.", "text/html"}));

// Sniffed bytes win over the name, except that .svg always stays image/svg+xml. When sniffing
// finds nothing for "hi", the name decides: a.css gives text/css and a bare "a" gives text/html.
TEST(ContentScheme, TypeSniffedUnlessSvg) {
  const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(content_type_for(png, "picture.bin"), "image/png");
  EXPECT_EQ(content_type_for(png, "picture.svg"), "image/svg+xml");
  const std::vector<std::uint8_t> words{'h', 'i'};
  EXPECT_EQ(content_type_for(words, "a.css"), "text/css");
  EXPECT_EQ(content_type_for(words, "a"), "text/html");
}

struct OriginCase {
  std::string_view url;
  std::string_view origin;
};

class Origins : public ::testing::TestWithParam<OriginCase> {};

TEST_P(Origins, FromUrl) {
  EXPECT_EQ(origin_of(GetParam().url), GetParam().origin) << GetParam().url;
}

// Default ports are dropped, other ports are kept, and the host is lower-cased. data, about, file
// and unparsable URLs give "null", and the sash scheme gives its scheme and host.
INSTANTIATE_TEST_SUITE_P(
    Urls, Origins,
    ::testing::Values(OriginCase{"https://kwondorit.brontile.com/",
                                 "https://kwondorit.brontile.com"},
                      OriginCase{"https://example.com:443/a", "https://example.com"},
                      OriginCase{"https://example.com:8443/a?b#c", "https://example.com:8443"},
                      OriginCase{"http://127.0.0.1:8080/x", "http://127.0.0.1:8080"},
                      OriginCase{"http://Example.COM:80/", "http://example.com"},
                      OriginCase{"data:text/html,<p>hi</p>", "null"},
                      OriginCase{"about:blank", "null"},
                      OriginCase{"file:///tmp/page.html", "null"},
                      OriginCase{"sash://localhost/index.html", "sash://localhost"},
                      OriginCase{"not a url", "null"}));

TEST(ContentScheme, WindowOriginOfEachWindowUrlKind) {
  EXPECT_EQ(window_origin(WindowUrl{BuiltInPath{"index.html"}}), "sash://localhost");
  const auto hosted = parse_url("https://kwondorit.brontile.com/");
  ASSERT_TRUE(hosted);
  EXPECT_EQ(window_origin(WindowUrl{ExternalUrl{*hosted}}), "https://kwondorit.brontile.com");
  const auto data = parse_url("data:text/plain,x");
  ASSERT_TRUE(data);
  EXPECT_EQ(window_origin(WindowUrl{CustomSchemeUrl{*data}}), "null");
}

TEST(ContentScheme, StartAddressOfEachWindowUrlKind) {
  EXPECT_EQ(start_address(WindowUrl{BuiltInPath{"index.html"}}), "sash://localhost/index.html");
  EXPECT_EQ(start_address(WindowUrl{BuiltInPath{"/test.html"}}), "sash://localhost/test.html");
  const auto hosted = parse_url("https://kwondorit.brontile.com/");
  ASSERT_TRUE(hosted);
  EXPECT_EQ(start_address(WindowUrl{ExternalUrl{*hosted}}), "https://kwondorit.brontile.com/");
}

// Header names are lower-cased. X-Latin, with non-ASCII bytes, and X-Bell, with a control byte,
// are dropped, while the tab in X-Visible is kept. The given Content-Length of 999 is replaced by
// the body size 3, appended last. Content-Type is also copied into its own field.
TEST(ContentScheme, WebViewSeesFilteredLowerCaseHeadersAndLength) {
  SchemeResponse response;
  response.status = 200;
  response.headers = {{"X-Visible", "a\tb c~"},
                      {"X-Latin", "caf\xC3\xA9"},
                      {"X-Bell", "a\x07"},
                      {"Content-Length", "999"},
                      {"Access-Control-Allow-Origin", "https://kwondorit.brontile.com"},
                      {"Content-Type", "text/html"}};
  response.body = {'1', '2', '3'};
  const WebViewResponse out = to_webview_response(response);
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.version, "HTTP/1.1");
  EXPECT_EQ(out.content_type, "text/html");
  EXPECT_EQ(out.content_length, 3u);
  const HeaderList expected{{"x-visible", "a\tb c~"},
                            {"access-control-allow-origin", "https://kwondorit.brontile.com"},
                            {"content-type", "text/html"},
                            {"content-length", "3"}};
  EXPECT_EQ(out.headers, expected);
}

TEST(ContentScheme, InvalidRequestAnswerIsBare) {
  const SchemeResponse response = invalid_request_response();
  // Status 404, with no headers at all, not even the origin.
  EXPECT_EQ(response.status, 404);
  EXPECT_TRUE(response.headers.empty());
  EXPECT_TRUE(response.body.empty());
}

struct RequestCase {
  std::string_view method;
  std::string_view url;
  HeaderList headers;
  bool valid;
};

class Requests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(Requests, Validation) {
  const RequestCase& c = GetParam();
  const Result<void> result = validate_request(c.method, c.url, c.headers);
  EXPECT_EQ(result.ok(), c.valid) << c.method << " " << c.url;
  // Every refusal carries a non-empty message.
  if (!result.ok()) {
    EXPECT_FALSE(result.error().empty());
  }
}

// The method must be non-empty and without spaces, and the URL must parse. Header names must be
// non-empty and without spaces. Values may hold a tab but not CR, LF or a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Forms, Requests,
    ::testing::Values(
        RequestCase{"GET", "sash://localhost/", {}, true},
        RequestCase{"POST", "sash://localhost/x", {{"Origin", "null"}, {"X-T", "a\tb"}}, true},
        RequestCase{"", "sash://localhost/", {}, false},
        RequestCase{"G ET", "sash://localhost/", {}, false},
        RequestCase{"GET", "no url here", {}, false},
        RequestCase{"GET", "sash://localhost/", {{"Bad Name", "x"}}, false},
        RequestCase{"GET", "sash://localhost/", {{"", "x"}}, false},
        RequestCase{"GET", "sash://localhost/", {{"X", "a\r\nb"}}, false},
        RequestCase{"GET", "sash://localhost/", {{"X", std::string("a\0b", 3)}}, false}));

}  // namespace
}  // namespace sash
