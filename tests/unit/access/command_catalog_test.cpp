/*
 * Checks the command catalog. granted_catalog lists, per module, the commands the grant covers;
 * not_granted_catalog lists the rest; module_catalog lists the registered modules with both sets
 * joined. granted_command_keys turns the grant into sorted 'plugin:module|command' keys.
 * module_exists and module_has_command answer from the registered modules, so the granted tray
 * commands exist as keys but not as module commands.
 */
#include "context/command_catalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace sash {
namespace {

// Counts are summed per module, so a module split over several entries still totals once;
// 8+4+5+22+8+1+12+4+28 is 92.
TEST(CommandCatalog, GrantHasNinetyTwoKeysInTheTablesModuleCounts) {
  const std::map<std::string, std::size_t> expected = {
      {"app", 8},       {"event", 4}, {"image", 5},   {"menu", 22},   {"path", 8},
      {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 28},
  };
  std::map<std::string, std::size_t> counted;
  for (const ModuleCommands& entry : granted_catalog()) {
    counted[std::string(entry.module)] += entry.commands.size();
  }
  EXPECT_EQ(counted, expected);
  EXPECT_EQ(granted_command_keys().size(), 92U);
}

// Each key holds exactly one '|', so no module or command name in the grant contains one.
TEST(CommandCatalog, GrantedKeysAreSortedUniqueAndWellFormed) {
  const auto& keys = granted_command_keys();
  EXPECT_TRUE(std::ranges::is_sorted(keys));
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
  for (const std::string& key : keys) {
    EXPECT_TRUE(key.starts_with("plugin:")) << key;
    EXPECT_EQ(std::ranges::count(key, '|'), 1) << key;
  }
}

// Membership is found by binary search, which is valid only because the keys are sorted.
TEST(CommandCatalog, NamedKeysAreGrantedOrNot) {
  struct Case {
    const char* key;
    bool granted;
  };
  const Case cases[] = {
      {"plugin:app|sash_version", true},
      {"plugin:window|title", true},
      {"plugin:window|internal_toggle_maximize", true},
      {"plugin:tray|new", true},
      {"plugin:event|listen", true},
      {"plugin:menu|set_as_windows_menu_for_nsapp", true},
      {"plugin:resources|close", true},
      {"plugin:path|resolve_directory", true},
      {"plugin:window|start_dragging", false},
      {"plugin:webview|print", false},
      {"plugin:app|app_hide", false},
      {"plugin:__SASH_CHANNEL__|fetch", false},
      {"plugin:window|set_title", false},
  };
  const auto& keys = granted_command_keys();
  for (const Case& c : cases) {
    EXPECT_EQ(std::ranges::binary_search(keys, std::string(c.key)), c.granted) << c.key;
  }
}

// Modules come in registration order with the channel module last; tray is granted but never
// registered.
TEST(CommandCatalog, ModulesAreTheRegisteredOnesInOrder) {
  std::vector<std::string> names;
  for (const ModuleCommands& entry : module_catalog()) names.emplace_back(entry.module);
  const std::vector<std::string> expected = {"path",    "event", "window",
                                             "webview", "app",   "resources",
                                             "image",   "menu",  "__SASH_CHANNEL__"};
  EXPECT_EQ(names, expected);
  EXPECT_FALSE(module_exists("tray"));
}

// E.g. window has 28 granted and 50 not granted commands, 78 in all. A sorted list with no equal
// neighbours means each module's commands are unique.
TEST(CommandCatalog, ModuleCommandCountsJoinBothTables) {
  // granted + not granted; the channel module has only fetch.
  const std::map<std::string, std::size_t> expected = {
      {"app", 8 + 7},      {"event", 4},        {"image", 5},
      {"menu", 22},        {"path", 8},         {"resources", 1},
      {"webview", 4 + 14}, {"window", 28 + 50}, {"__SASH_CHANNEL__", 1},
  };
  for (const ModuleCommands& entry : module_catalog()) {
    EXPECT_EQ(entry.commands.size(), expected.at(std::string(entry.module))) << entry.module;
    EXPECT_TRUE(std::ranges::is_sorted(entry.commands)) << entry.module;
    EXPECT_EQ(std::ranges::adjacent_find(entry.commands), entry.commands.end()) << entry.module;
  }
}

// Granting and existing are separate. Every granted command is known to its module except tray's,
// and every command left out of the grant is known too.
TEST(CommandCatalog, EveryGrantedCommandOfARealModuleIsKnownToIt) {
  for (const ModuleCommands& entry : granted_catalog()) {
    for (std::string_view command : entry.commands) {
      EXPECT_EQ(module_has_command(entry.module, command), entry.module != "tray")
          << entry.module << "|" << command;
    }
  }
  for (const ModuleCommands& entry : not_granted_catalog()) {
    for (std::string_view command : entry.commands) {
      EXPECT_TRUE(module_has_command(entry.module, command)) << entry.module << "|" << command;
    }
  }
}

// Lookup is exact and case-sensitive. start_dragging and print exist although the grant leaves
// them out.
TEST(CommandCatalog, LookupTable) {
  struct Case {
    const char* module;
    const char* command;
    bool known;
  };
  const Case cases[] = {
      {"window", "start_dragging", true},
      {"webview", "print", true},
      {"__SASH_CHANNEL__", "fetch", true},
      {"app", "sash_version", true},
      {"window", "no_such_command", false},
      {"window", "", false},
      {"Window", "title", false},
      {"tray", "new", false},
      {"", "", false},
      {"event", "emit_to", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(module_has_command(c.module, c.command), c.known) << c.module << "|" << c.command;
  }
}

// Keys are plain concatenation, so empty parts still give 'plugin:|'.
TEST(CommandCatalog, MakesKeys) {
  EXPECT_EQ(make_command_key("window", "is_minimized"), "plugin:window|is_minimized");
  EXPECT_EQ(make_command_key(kChannelModule, kChannelFetchCommand), kChannelFetchKey);
  EXPECT_EQ(make_command_key("", ""), "plugin:|");
}

}  // namespace
}  // namespace sash
