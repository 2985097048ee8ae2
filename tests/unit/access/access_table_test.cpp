/*
 * Checks how AccessTable::resolve picks grant entries for a command key, a window label, a webview
 * label and a call origin. It runs first on the generated table and then on small hand-built
 * tables. resolve returns the key's entries that admit the origin and match either the window
 * label or the webview label. It returns nothing when no entry matches or when the key is denied.
 * GrantOrigin::admits is tested on its own at the end.
 */
#include "context/access_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "context/command_catalog.hpp"

namespace sash {
namespace {

// Every URL built here has path '/'; these tests vary only scheme, host and port.
Url make_url(std::string scheme, std::optional<std::string> host,
             std::optional<std::uint16_t> port = std::nullopt) {
  Url url;
  url.scheme = std::move(scheme);
  url.host = std::move(host);
  url.port = port;
  url.path = "/";
  return url;
}

// A pattern that fails to compile is reported as a test failure naming its text.
WildcardPattern pattern(std::string_view text) {
  Result<WildcardPattern> compiled = WildcardPattern::compile(text);
  EXPECT_TRUE(compiled.ok()) << text;
  return std::move(compiled).value();
}

class GeneratedTable : public ::testing::Test {
 protected:
  AccessTable table_ = build_generated_access_table();
  CallOrigin local_ = CallOrigin::local();
  CallOrigin remote_ = CallOrigin::remote(make_url("https", "kwondorit.brontile.com"));
};

// The generated table fills only allowed. Its 92 keys iterate in the same order as
// granted_command_keys, which the catalog test shows is sorted.
TEST_F(GeneratedTable, HoldsOnlyTheGrantInKeyOrder) {
  ASSERT_EQ(table_.allowed.size(), 92U);
  EXPECT_TRUE(table_.denied.empty());
  EXPECT_TRUE(table_.command_scopes.empty());
  EXPECT_TRUE(table_.global_scopes.empty());
  EXPECT_FALSE(table_.has_app_command_table);
  std::vector<std::string> keys;
  for (const auto& [key, entries] : table_.allowed) keys.push_back(key);
  EXPECT_EQ(keys, granted_command_keys());
}

// Each key holds a single entry: local origin, the one window pattern main, no webview patterns
// and no scope.
TEST_F(GeneratedTable, EveryKeyHasOneLocalEntryForMain) {
  for (const auto& [key, entries] : table_.allowed) {
    ASSERT_EQ(entries.size(), 1U) << key;
    const GrantEntry& entry = entries.front();
    EXPECT_EQ(entry.origin.kind, GrantOrigin::Kind::kLocal) << key;
    ASSERT_EQ(entry.window_patterns.size(), 1U) << key;
    EXPECT_EQ(entry.window_patterns.front().text(), "main") << key;
    EXPECT_TRUE(entry.webview_patterns.empty()) << key;
    EXPECT_FALSE(entry.scope.has_value()) << key;
  }
}

// Each of the 92 keys: granted from a local page in window main; refused from a remote page,
// from another window and from an empty label.
TEST_F(GeneratedTable, EveryGrantedKeyResolvesOnlyLocallyInMain) {
  // Labels compare exactly, so 'Main' fails. With window main, the webview label does not matter,
  // even when empty. A webview label of main cannot stand in for the window label.
  for (const std::string& key : granted_command_keys()) {
    const auto granted = table_.resolve(key, "main", "main", local_);
    ASSERT_TRUE(granted.has_value()) << key;
    // The returned list is the key's whole entry list, here its single entry.
    EXPECT_EQ(*granted, table_.allowed.at(key)) << key;
    EXPECT_FALSE(table_.resolve(key, "main", "main", remote_).has_value()) << key;
    EXPECT_FALSE(table_.resolve(key, "other", "other", local_).has_value()) << key;
    EXPECT_FALSE(table_.resolve(key, "Main", "main", local_).has_value()) << key;
    EXPECT_FALSE(table_.resolve(key, "", "", local_).has_value()) << key;
    // The grant names windows only: the webview label alone does not help.
    EXPECT_FALSE(table_.resolve(key, "other", "main", local_).has_value()) << key;
    EXPECT_TRUE(table_.resolve(key, "main", "", local_).has_value()) << key;
  }
}

// Keys close to granted ones, the channel fetch key and the empty key are all absent from allowed,
// so each resolves to nothing.
TEST_F(GeneratedTable, KeysOutsideTheGrantResolveToNothing) {
  for (const char* key : {"plugin:window|start_dragging", "plugin:webview|print",
                          "plugin:window|no_such_command", "plugin:__SASH_CHANNEL__|fetch",
                          "plugin:window|title|extra", "plugin:window|Title", "my_command", ""}) {
    EXPECT_FALSE(table_.resolve(key, "main", "main", local_).has_value()) << key;
  }
}

// A small hand-made table for the rules this application's data does not exercise.
TEST(AccessTableRules, DeniedWinsAndEntriesFilterByOriginAndLabels) {
  AccessTable table;
  // Fields in order: origin, window patterns, webview patterns, scope.
  GrantEntry local_main{GrantOrigin::local(), {pattern("main")}, {}, std::nullopt};
  GrantEntry local_webview{GrantOrigin::local(), {}, {pattern("panel-*")}, 7};
  GrantEntry remote_main{
      GrantOrigin::remote(pattern("https://*.example.com/*")), {pattern("main")}, {}, std::nullopt};
  table.allowed["plugin:m|c"] = {local_main, local_webview, remote_main};
  table.allowed["plugin:m|blocked"] = {local_main};
  // The same key is both allowed and denied; the first case below shows that the denial wins.
  table.denied["plugin:m|blocked"] = {local_main};

  const CallOrigin local = CallOrigin::local();
  const CallOrigin good_remote = CallOrigin::remote(make_url("https", "app.example.com"));
  const CallOrigin bad_remote = CallOrigin::remote(make_url("https", "example.org"));

  struct Case {
    const char* key;
    const char* window;
    const char* webview;
    const CallOrigin* origin;
    std::vector<GrantEntry> expected;  // empty = no grant
  };
  // Matching entries come back in stored order, so window main with webview panel-1 gets both
  // local entries. 'panel' misses 'panel-*'. A remote origin keeps only remote_main, and only when
  // its URL matches and the window is main.
  const Case cases[] = {
      {"plugin:m|blocked", "main", "main", &local, {}},
      {"plugin:m|c", "main", "main", &local, {local_main}},
      {"plugin:m|c", "main", "panel-1", &local, {local_main, local_webview}},
      {"plugin:m|c", "x", "panel-1", &local, {local_webview}},
      {"plugin:m|c", "x", "panel", &local, {}},
      {"plugin:m|c", "main", "panel-1", &good_remote, {remote_main}},
      {"plugin:m|c", "x", "panel-1", &good_remote, {}},
      {"plugin:m|c", "main", "main", &bad_remote, {}},
  };
  for (const Case& c : cases) {
    const auto result = table.resolve(c.key, c.window, c.webview, *c.origin);
    if (c.expected.empty()) {
      EXPECT_FALSE(result.has_value()) << c.key << " " << c.window << " " << c.webview;
    } else {
      ASSERT_TRUE(result.has_value()) << c.key << " " << c.window << " " << c.webview;
      EXPECT_EQ(*result, c.expected) << c.key << " " << c.window << " " << c.webview;
    }
  }
}

// Local grants admit only local calls, and a remote pattern of '*' still rejects a local call.
TEST(AccessTableRules, GrantOriginKindsNeverCross) {
  const GrantOrigin local = GrantOrigin::local();
  const GrantOrigin remote_any = GrantOrigin::remote(pattern("*"));
  const CallOrigin remote_call = CallOrigin::remote(make_url("https", "a.test"));
  EXPECT_TRUE(local.admits(CallOrigin::local()));
  EXPECT_FALSE(local.admits(remote_call));
  EXPECT_TRUE(remote_any.admits(remote_call));
  EXPECT_FALSE(remote_any.admits(CallOrigin::local()));
}

}  // namespace
}  // namespace sash
