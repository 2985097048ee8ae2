/*
 * Tests the steps a command call from a page goes through. origin_of_call decides whether the page
 * URL is local, and classify splits the key into module and command. decide_call resolves the key
 * in the generated access table and gates it, and decide_dispatch turns the gathered facts into a
 * DispatchDecision. A decision is Rejected with a message, ToModule with module, command and
 * grants, or ToApplication with the key; describe flattens it so table cases can compare strings.
 * A fake module lookup drives the dispatch rules the generated data never reaches.
 */
#include "context/command_access.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "base/url.hpp"
#include "context/command_catalog.hpp"

namespace sash {
namespace {

// The path is settable here because the origin cases vary it.
Url make_url(std::string scheme, std::optional<std::string> host,
             std::optional<std::uint16_t> port = std::nullopt, std::string path = "/") {
  Url url;
  url.scheme = std::move(scheme);
  url.host = std::move(host);
  url.port = port;
  url.path = std::move(path);
  return url;
}

// With no base address, only scheme sash with host localhost is local, whatever the port or path.
// The host must be present and exact, and http to localhost stays remote.
TEST(OriginOfCall, Table) {
  struct Case {
    const char* name;
    Url url;
    bool local;
  };
  const Case cases[] = {
      {"local content scheme", make_url("sash", "localhost"), true},
      {"local content page", make_url("sash", "localhost", std::nullopt, "/index.html"), true},
      {"hosted application", make_url("https", "kwondorit.brontile.com"), false},
      {"http loopback", make_url("http", "localhost"), false},
      {"local scheme other host", make_url("sash", "example.com"), false},
      {"local scheme without host", make_url("sash", std::nullopt, std::nullopt, "x"), false},
      {"local scheme with a port", make_url("sash", "localhost", 8080), true},
      {"ipc scheme", make_url("ipc", "localhost"), false},
      {"file", make_url("file", std::string{}), false},
  };
  for (const Case& c : cases) {
    const CallOrigin origin = origin_of_call(c.url);
    EXPECT_EQ(origin.is_local(), c.local) << c.name;
    // A remote origin carries the page URL unchanged, so remote grant patterns can be matched
    // against it.
    if (!c.local) {
      ASSERT_TRUE(origin.remote_url().has_value()) << c.name;
      EXPECT_EQ(*origin.remote_url(), c.url) << c.name;
    }
  }
}

// With a base address, a page is local when its scheme, host and port equal the base's, whatever
// its path; a missing port does not equal 8443. Registered schemes are local with any host or
// none, and the local content scheme stays local alongside them.
TEST(OriginOfCall, BaseAddressAndApplicationSchemes) {
  const Url base = make_url("https", "app.test", 8443);
  const std::vector<std::string> schemes = {"myapp"};
  struct Case {
    const char* name;
    Url url;
    bool local;
  };
  const Case cases[] = {
      {"under base", make_url("https", "app.test", 8443, "/deep/page"), true},
      {"other port", make_url("https", "app.test"), false},
      {"other host", make_url("https", "evil.test", 8443), false},
      {"other scheme", make_url("http", "app.test", 8443), false},
      {"registered scheme", make_url("myapp", "anything"), true},
      {"registered scheme, no host", make_url("myapp", std::nullopt, std::nullopt, "x"), true},
      {"local content scheme still local", make_url("sash", "localhost"), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(origin_of_call(c.url, base, schemes).is_local(), c.local) << c.name;
  }
  // Two absent hosts are equal when comparing with the base address.
  const Url hostless_base = make_url("custom", std::nullopt, std::nullopt, "root");
  // The paths root and other differ, which again does not matter.
  EXPECT_TRUE(
      origin_of_call(make_url("custom", std::nullopt, std::nullopt, "other"), hostless_base, {})
          .is_local());
}

// The same rule applies to URLs parsed from text. A host that only starts with localhost is
// remote, so the host is compared whole.
TEST(OriginOfCall, ParsedOriginHeaders) {
  struct Case {
    const char* text;
    bool local;
  };
  const Case cases[] = {
      {"sash://localhost", true},
      {"sash://localhost/index.html", true},
      {"https://kwondorit.brontile.com", false},
      {"http://127.0.0.1:8080", false},
      {"sash://localhost.evil.com", false},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = parse_url(c.text);
    ASSERT_TRUE(url.has_value()) << c.text;
    EXPECT_EQ(origin_of_call(*url).is_local(), c.local) << c.text;
  }
}

// Only the exact lowercase prefix 'plugin:' makes a module key. The module runs to the first '|'
// and the command to the next '|' or the end; a missing part is empty, so 'plugin:window|a|b'
// gives window and a. Any other key, even the empty one, is an application key with empty parts.
TEST(Classify, Table) {
  using K = CommandKey::Kind;
  struct Case {
    const char* key;
    CommandKey expected;
  };
  const Case cases[] = {
      {"plugin:window|title", {K::kModule, "window", "title"}},
      {"plugin:window|a|b", {K::kModule, "window", "a"}},
      {"plugin:window", {K::kModule, "window", ""}},
      {"plugin:window|", {K::kModule, "window", ""}},
      {"plugin:|x", {K::kModule, "", "x"}},
      {"plugin:", {K::kModule, "", ""}},
      {"plugin:__SASH_CHANNEL__|fetch", {K::kModule, "__SASH_CHANNEL__", "fetch"}},
      {"Plugin:window|title", {K::kApplication, "", ""}},
      {"plugin window|title", {K::kApplication, "", ""}},
      {"my_command", {K::kApplication, "", ""}},
      {"", {K::kApplication, "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(classify(c.key), c.expected) << c.key;
}

// Rejected and ToModule are tried first, and anything else is read as ToApplication; std::get
// throws if it is not.
std::string describe(const DispatchDecision& decision) {
  if (const auto* r = std::get_if<Rejected>(&decision)) return "reject: " + r->message;
  if (const auto* m = std::get_if<ToModule>(&decision))
    return "module " + m->module + "|" + m->command;
  return "application " + std::get<ToApplication>(decision).key;
}

// The whole path from a page: origin, resolve in the generated table, gate, dispatch.
class Gate : public ::testing::Test {
 protected:
  // One label is passed as both the window and the webview label, so 'other' changes both at once.
  DispatchDecision call(std::string_view key, const CallOrigin& origin,
                        std::string_view label = "main") {
    return decide_call(table_, key, label, label, origin, catalog_lookup);
  }

  AccessTable table_ = build_generated_access_table();
  // Built from local_content_origin(), which every case below expects to count as local.
  CallOrigin local_ = origin_of_call(local_content_origin());
  CallOrigin remote_ = origin_of_call(make_url("https", "kwondorit.brontile.com"));
};

// Three kinds of message appear. 'not allowed by ACL' names the full key and comes from the access
// check, 'plugin X not found' names a missing module, and 'Command X not found' names an unknown
// command. A local application command gets 'not found' rather than the ACL message, even in
// another window. The channel fetch key, though absent from the table, reaches its module from a
// hosted page and from another window. tray is granted but has no module.
TEST_F(Gate, EdgeCases) {
  struct Case {
    const char* name;
    std::string key;
    bool local;
    std::string label;
    std::string expected;
  };
  const Case cases[] = {
      {"hosted page calls a granted command", "plugin:window|title", false, "main",
       "reject: Command plugin:window|title not allowed by ACL"},
      {"local page calls a granted command", "plugin:window|title", true, "main",
       "module window|title"},
      {"hosted page calls an application command", "my_command", false, "main",
       "reject: Command my_command not allowed by ACL"},
      {"local page calls an application command", "my_command", true, "main",
       "reject: Command my_command not found"},
      {"local page, application command, other window", "my_command", true, "other",
       "reject: Command my_command not found"},
      {"channel fetch from the hosted page", std::string(kChannelFetchKey), false, "main",
       "module __SASH_CHANNEL__|fetch"},
      {"channel fetch from a local page in another window", std::string(kChannelFetchKey), true,
       "other", "module __SASH_CHANNEL__|fetch"},
      {"tray is granted but no module", "plugin:tray|new", true, "main",
       "reject: plugin tray not found"},
      {"start_dragging, local", "plugin:window|start_dragging", true, "main",
       "reject: Command plugin:window|start_dragging not allowed by ACL"},
      {"start_dragging, hosted", "plugin:window|start_dragging", false, "main",
       "reject: Command plugin:window|start_dragging not allowed by ACL"},
      {"print, local", "plugin:webview|print", true, "main",
       "reject: Command plugin:webview|print not allowed by ACL"},
      {"print, hosted", "plugin:webview|print", false, "main",
       "reject: Command plugin:webview|print not allowed by ACL"},
      {"unknown window command", "plugin:window|no_such_command", true, "main",
       "reject: Command plugin:window|no_such_command not allowed by ACL"},
      {"granted command, other window", "plugin:window|title", true, "other",
       "reject: Command plugin:window|title not allowed by ACL"},
      {"granted command, empty label", "plugin:window|title", true, "",
       "reject: Command plugin:window|title not allowed by ACL"},
      {"version command", "plugin:app|sash_version", true, "main", "module app|sash_version"},
      {"toggle maximize from the drag script, local", "plugin:window|internal_toggle_maximize",
       true, "main", "module window|internal_toggle_maximize"},
      {"key with a trailing piece is not the granted key", "plugin:window|title|x", true, "main",
       "reject: Command plugin:window|title|x not allowed by ACL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(call(c.key, c.local ? local_ : remote_, c.label)), c.expected) << c.name;
  }
}

// tray keys are granted but have no module, so they fail at lookup; every other granted key
// reaches its module. Remote pages, the other label and the empty label are all refused by the
// access check.
TEST_F(Gate, EveryGrantedKeyIsDispatchedLocallyAndRefusedOtherwise) {
  for (const std::string& key : granted_command_keys()) {
    const CommandKey parts = classify(key);
    const std::string expected_local = parts.module == "tray"
                                           ? "reject: plugin tray not found"
                                           : "module " + parts.module + "|" + parts.command;
    const std::string refused = "reject: Command " + key + " not allowed by ACL";
    EXPECT_EQ(describe(call(key, local_)), expected_local);
    EXPECT_EQ(describe(call(key, remote_)), refused);
    EXPECT_EQ(describe(call(key, local_, "other")), refused);
    EXPECT_EQ(describe(call(key, local_, "")), refused);
  }
}

// ToModule carries the key's resolved entries, so the module receives the grants that let the call
// in. Channel fetch is dispatched without a table entry and carries none.
TEST_F(Gate, GrantsTravelWithTheCall) {
  const DispatchDecision decision = call("plugin:window|title", local_);
  const auto* to_module = std::get_if<ToModule>(&decision);
  ASSERT_NE(to_module, nullptr);
  EXPECT_EQ(to_module->grants, table_.allowed.at("plugin:window|title"));
  const DispatchDecision fetch = call(kChannelFetchKey, remote_);
  const auto* fetch_module = std::get_if<ToModule>(&fetch);
  ASSERT_NE(fetch_module, nullptr);
  EXPECT_TRUE(fetch_module->grants.empty());
}

// Dispatch rules with facts this application does not produce: a module that lacks a granted
// command, an application command table and handler.
TEST(Dispatch, RulesBeyondTheGeneratedTable) {
  const CallOrigin local = CallOrigin::local();
  const CallOrigin remote = CallOrigin::remote(make_url("https", "x.test"));
  const std::optional<std::vector<GrantEntry>> none;
  // Only the presence of grants varies between cases; some holds a single default entry.
  const std::optional<std::vector<GrantEntry>> some{std::vector<GrantEntry>{GrantEntry{}}};
  // Only module m exists, and it knows only the command 'known'.
  const ModuleLookup lookup = [](std::string_view module, std::string_view command) {
    if (module != "m") return CommandLookup::kNoModule;
    return command == "known" ? CommandLookup::kFound : CommandLookup::kNoCommand;
  };
  struct Case {
    const char* name;
    const char* key;
    const CallOrigin* origin;
    const std::optional<std::vector<GrantEntry>>* grants;
    bool app_table;
    bool app_handler;
    std::string expected;
  };
  // A granted module call goes to the lookup, even from a remote page. Without an app table, an
  // application command needs a grant only when remote. With the table it always needs one, and
  // even then it still needs a handler. E.g. 'plugin:m|other' passes, gets kNoCommand, and the
  // reject names only 'other'.
  const Case cases[] = {
      {"granted, module knows it", "plugin:m|known", &local, &some, false, false, "module m|known"},
      {"granted, module lacks it", "plugin:m|other", &local, &some, false, false,
       "reject: Command other not found"},
      {"granted, no such module", "plugin:q|known", &local, &some, false, false,
       "reject: plugin q not found"},
      {"granted, remote", "plugin:m|known", &remote, &some, false, false, "module m|known"},
      {"app command, handler, local", "cmd", &local, &none, false, true, "application cmd"},
      {"app command, handler, remote, no grant", "cmd", &remote, &none, false, true,
       "reject: Command cmd not allowed by ACL"},
      {"app command, handler, remote, grant", "cmd", &remote, &some, false, true,
       "application cmd"},
      {"app table on: local app command needs a grant", "cmd", &local, &none, true, true,
       "reject: Command cmd not allowed by ACL"},
      {"app table on: local app command with grant", "cmd", &local, &some, true, true,
       "application cmd"},
      {"app table on, granted, no handler", "cmd", &local, &some, true, false,
       "reject: Command cmd not found"},
  };
  for (const Case& c : cases) {
    const DispatchDecision decision = decide_dispatch(
        DispatchFacts{c.key, *c.origin, *c.grants, c.app_table, c.app_handler}, lookup);
    EXPECT_EQ(describe(decision), c.expected) << c.name;
  }
}

// A default-constructed ModuleLookup holds no function, and dispatch reports the module as missing
// instead of calling it.
TEST(Dispatch, MissingLookupMeansNoModule) {
  const CallOrigin local = CallOrigin::local();
  const std::optional<std::vector<GrantEntry>> some{std::vector<GrantEntry>{GrantEntry{}}};
  const DispatchDecision decision =
      decide_dispatch(DispatchFacts{"plugin:m|c", local, some, false, false}, ModuleLookup{});
  EXPECT_EQ(describe(decision), "reject: plugin m not found");
}

}  // namespace
}  // namespace sash
