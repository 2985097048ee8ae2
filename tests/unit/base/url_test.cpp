#include "base/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace sash {
namespace {

struct ParseCase {
  std::string input;
  std::string serialized;
  std::string scheme;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class UrlParses : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlParses, ComponentsAndSerialisation) {
  const ParseCase& c = GetParam();
  const auto url = parse_url(c.input);
  ASSERT_TRUE(url.has_value()) << c.input;
  EXPECT_EQ(url->to_string(), c.serialized);
  EXPECT_EQ(url->scheme, c.scheme);
  EXPECT_EQ(url->host, c.host);
  EXPECT_EQ(url->port, c.port);
  EXPECT_EQ(url->path, c.path);
  EXPECT_EQ(url->query, c.query);
  EXPECT_EQ(url->fragment, c.fragment);
  // The serialised form reads back as the same URL.
  const auto again = parse_url(url->to_string());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *url);
}

using S = std::string;
constexpr std::nullopt_t none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Table, UrlParses,
    ::testing::Values(
        ParseCase{"https://kwondorit.brontile.com/", "https://kwondorit.brontile.com/", "https",
                  S("kwondorit.brontile.com"), none, "/", none, none},
        ParseCase{"https://example.com", "https://example.com/", "https", S("example.com"), none,
                  "/", none, none},
        ParseCase{"HTTPS://EXAMPLE.Com/A/B", "https://example.com/A/B", "https", S("example.com"),
                  none, "/A/B", none, none},
        ParseCase{"http://example.com:80/x", "http://example.com/x", "http", S("example.com"), none,
                  "/x", none, none},
        ParseCase{"https://example.com:443", "https://example.com/", "https", S("example.com"),
                  none, "/", none, none},
        ParseCase{"https://example.com:80/", "https://example.com:80/", "https", S("example.com"),
                  80, "/", none, none},
        ParseCase{"http://127.0.0.1:8080/a?b=c#d", "http://127.0.0.1:8080/a?b=c#d", "http",
                  S("127.0.0.1"), 8080, "/a", S("b=c"), S("d")},
        ParseCase{"http://localhost:0080/", "http://localhost/", "http", S("localhost"), none, "/",
                  none, none},
        ParseCase{"http://host:/", "http://host/", "http", S("host"), none, "/", none, none},
        ParseCase{"ws://h:65535", "ws://h:65535/", "ws", S("h"), 65535, "/", none, none},
        ParseCase{"wss://h:443/s", "wss://h/s", "wss", S("h"), none, "/s", none, none},
        ParseCase{"ftp://h:21/f", "ftp://h/f", "ftp", S("h"), none, "/f", none, none},
        ParseCase{"http://[::1]:3000/", "http://[::1]:3000/", "http", S("[::1]"), 3000, "/", none,
                  none},
        ParseCase{"http://[2001:DB8:0:0:0:0:0:1]/", "http://[2001:db8::1]/", "http",
                  S("[2001:db8::1]"), none, "/", none, none},
        ParseCase{"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/", "http",
                  S("[::ffff:c0a8:1]"), none, "/", none, none},
        ParseCase{"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/", "http", S("[1:0:0:2::3]"),
                  none, "/", none, none},
        ParseCase{"http://0x7f.1/", "http://127.0.0.1/", "http", S("127.0.0.1"), none, "/", none,
                  none},
        ParseCase{"https://user:pa%20ss@example.com/", "https://user:pa%20ss@example.com/", "https",
                  S("example.com"), none, "/", none, none},
        ParseCase{"https://a/b/./c/../d", "https://a/b/d", "https", S("a"), none, "/b/d", none,
                  none},
        ParseCase{"https://a/b/%2e%2E/c", "https://a/c", "https", S("a"), none, "/c", none, none},
        ParseCase{"https://a/../../x/..", "https://a/", "https", S("a"), none, "/", none, none},
        ParseCase{"https://a\\b\\c", "https://a/b/c", "https", S("a"), none, "/b/c", none, none},
        ParseCase{"https://a/sp ace/\xED\x80\x80", "https://a/sp%20ace/%ED%80%80", "https", S("a"),
                  none, "/sp%20ace/%ED%80%80", none, none},
        ParseCase{"https://a/?q=\"x\"'#f g", "https://a/?q=%22x%22%27#f%20g", "https", S("a"), none,
                  "/", S("q=%22x%22%27"), S("f%20g")},
        ParseCase{"https://a/?", "https://a/?", "https", S("a"), none, "/", S(""), none},
        ParseCase{"  https://a/\t\n ", "https://a/", "https", S("a"), none, "/", none, none},
        ParseCase{"http:example.com/x", "http://example.com/x", "http", S("example.com"), none,
                  "/x", none, none},
        ParseCase{"sash://localhost/x", "sash://localhost/x", "sash", S("localhost"), none, "/x",
                  none, none},
        ParseCase{"sash://localhost", "sash://localhost", "sash", S("localhost"), none, "", none,
                  none},
        ParseCase{"Sash://LocalHost/a/../b", "sash://LocalHost/b", "sash", S("LocalHost"), none,
                  "/b", none, none},
        ParseCase{"custom://h:1234/p", "custom://h:1234/p", "custom", S("h"), 1234, "/p", none,
                  none},
        ParseCase{"data:text/plain,hi", "data:text/plain,hi", "data", none, none, "text/plain,hi",
                  none, none},
        ParseCase{"mailto:x", "mailto:x", "mailto", none, none, "x", none, none},
        ParseCase{"about:blank", "about:blank", "about", none, none, "blank", none, none},
        ParseCase{"web+x.y:/a/b", "web+x.y:/a/b", "web+x.y", none, none, "/a/b", none, none},
        ParseCase{"file:///etc/hosts", "file:///etc/hosts", "file", S(""), none, "/etc/hosts", none,
                  none},
        ParseCase{"file://localhost/x", "file:///x", "file", S(""), none, "/x", none, none},
        ParseCase{"file://Server/share", "file://server/share", "file", S("server"), none, "/share",
                  none, none}));

class UrlRejects : public ::testing::TestWithParam<std::string> {};

TEST_P(UrlRejects, Nothing) { EXPECT_FALSE(parse_url(GetParam()).has_value()) << GetParam(); }

INSTANTIATE_TEST_SUITE_P(
    Table, UrlRejects,
    ::testing::Values("", "   ", "null", "index.html", "/absolute/path", "//host/x", "?q", "#f",
                      "1http://x/", "ht tp://x/", "https://", "https:///", "http://exa mple.com/",
                      "http://exa\x01mple.com/", "http://a%20b/", "http://h:65536/",
                      "http://h:99999999999/", "http://h:8a/", "http://h:-1/", "http://:80/",
                      "http://[::1/", "http://[1::2::3]/", "http://[12345::]/", "http://[::1]x/",
                      "http://256.0.0.1/", "http://1.2.3.4.5/", "http://h\xC3\xA9.com/",
                      "http://a<b/", "sash://a b/", "sash://:1/", "file://user@h/x"));

TEST(Url, DefaultPorts) {
  struct Case {
    const char* scheme;
    std::optional<std::uint16_t> port;
  };
  for (const Case& c : {Case{"http", 80}, Case{"https", 443}, Case{"ws", 80}, Case{"wss", 443},
                        Case{"ftp", 21}, Case{"file", std::nullopt}, Case{"sash", std::nullopt}}) {
    EXPECT_EQ(default_port(c.scheme), c.port) << c.scheme;
  }
}

TEST(Url, PortOrDefault) {
  EXPECT_EQ(parse_url("https://a/")->port_or_default(), std::optional<std::uint16_t>(443));
  EXPECT_EQ(parse_url("https://a:8443/")->port_or_default(), std::optional<std::uint16_t>(8443));
  EXPECT_EQ(parse_url("sash://localhost/")->port_or_default(), std::nullopt);
}

TEST(Url, UserinfoSplitsAtLastAt) {
  const auto url = parse_url("https://a@b:c@host/");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->username, "a%40b");
  EXPECT_EQ(url->password, "c");
  EXPECT_EQ(url->host, "host");
}

TEST(Url, HostlessPathStartingWithTwoSlashesKeepsItsMeaning) {
  const auto url = parse_url("web+x:/.//not-a-host/");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->host, std::nullopt);
  EXPECT_EQ(url->path, "//not-a-host/");
  EXPECT_EQ(url->to_string(), "web+x:/.//not-a-host/");
  EXPECT_EQ(parse_url(url->to_string()), url);
}

}  // namespace
}  // namespace sash
