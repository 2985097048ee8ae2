/*
 * Turns the facts about a page's command call into a dispatch decision. origin_of_call() sorts the
 * call URL into local or remote, and classify() splits the key into module and command.
 * decide_call() passes AccessTable::resolve()'s result and these facts to decide_dispatch().
 * decide_dispatch() applies the gate first, then chooses a module, the application or a rejection.
 */
#include "context/command_access.hpp"

#include <algorithm>

#include "context/command_catalog.hpp"

namespace sash {

Url local_content_origin() {
  Url url;
  url.scheme = std::string(kLocalContentScheme);
  url.host = std::string(kLocalContentHost);
  url.path = "/";
  return url;
}

CallOrigin origin_of_call(const Url& call_url, const Url& base_address,
                          std::span<const std::string> app_schemes) {
  // Optional comparison: two absent hosts count as equal.
  const std::optional<std::string> local_host{std::string(kLocalContentHost)};
  // This test ignores the port, so the local content scheme and host count as local whatever port
  // is given.
  if (call_url.scheme == kLocalContentScheme && call_url.host == local_host) {
    return CallOrigin::local();
  }
  // Hosts compare as optionals, so two hostless URLs with the same scheme and port also count as
  // local here.
  if (call_url.scheme == base_address.scheme && call_url.host == base_address.host &&
      call_url.port == base_address.port) {
    return CallOrigin::local();
  }
  if (std::ranges::find(app_schemes, call_url.scheme) != app_schemes.end()) {
    return CallOrigin::local();
  }
  return CallOrigin::remote(call_url);
}

CallOrigin origin_of_call(const Url& call_url) {
  // Built once on the first call and reused by every later call.
  static const Url base = local_content_origin();
  return origin_of_call(call_url, base, {});
}

CommandKey classify(std::string_view key) {
  // Without the prefix, the key is an application command with an empty module and an empty
  // command.
  if (!key.starts_with(kModuleKeyPrefix)) return CommandKey{};
  std::string_view rest = key.substr(kModuleKeyPrefix.size());
  CommandKey out;
  out.kind = CommandKey::Kind::kModule;
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) {
    out.module = std::string(rest);
    return out;
  }
  out.module = std::string(rest.substr(0, bar));
  rest.remove_prefix(bar + 1);
  // Only the text up to a second `|` is kept. Prefix + "a|b|c" gives module "a" and command "b";
  // prefix + "a" gives module "a" and an empty command.
  out.command = std::string(rest.substr(0, rest.find('|')));
  return out;
}

CommandLookup catalog_lookup(std::string_view module, std::string_view command) {
  if (!module_exists(module)) return CommandLookup::kNoModule;
  return module_has_command(module, command) ? CommandLookup::kFound : CommandLookup::kNoCommand;
}

DispatchDecision decide_dispatch(const DispatchFacts& facts, const ModuleLookup& lookup) {
  CommandKey key = classify(facts.key);
  const bool application = key.kind == CommandKey::Kind::kApplication;
  // Local application commands skip the gate only while the table has no application command
  // entries. A remote call or a module key always needs grants, except for the channel fetch key.
  const bool skips_gate = application && facts.origin.is_local() && !facts.has_app_command_table;
  if (!skips_gate && facts.key != kChannelFetchKey && !facts.grants.has_value()) {
    return Rejected{"Command " + std::string(facts.key) + " not allowed by ACL"};
  }
  // A call that passed the gate without grants carries an empty list.
  std::vector<GrantEntry> grants = facts.grants.value_or(std::vector<GrantEntry>{});
  if (application) {
    if (!facts.has_app_command_handler) {
      return Rejected{"Command " + std::string(facts.key) + " not found"};
    }
    return ToApplication{std::string(facts.key), std::move(grants)};
  }
  // An empty lookup function is treated as knowing no module, so every module call is then
  // rejected as "plugin ... not found".
  const CommandLookup found = lookup ? lookup(key.module, key.command) : CommandLookup::kNoModule;
  switch (found) {
    case CommandLookup::kNoModule:
      return Rejected{"plugin " + key.module + " not found"};
    case CommandLookup::kNoCommand:
      // With catalog_lookup, prefix + "window" has an empty command, which no list holds, so the
      // message names an empty command.
      return Rejected{"Command " + key.command + " not found"};
    case CommandLookup::kFound:
      break;
  }
  return ToModule{std::move(key.module), std::move(key.command), std::move(grants)};
}

DispatchDecision decide_call(const AccessTable& table, std::string_view key,
                             std::string_view window_label, std::string_view webview_label,
                             const CallOrigin& origin, const ModuleLookup& lookup,
                             bool has_app_command_handler) {
  const std::optional<std::vector<GrantEntry>> grants =
      table.resolve(key, window_label, webview_label, origin);
  return decide_dispatch(
      DispatchFacts{key, origin, grants, table.has_app_command_table, has_app_command_handler},
      lookup);
}

}  // namespace sash
