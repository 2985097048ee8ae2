/*
 * Decides which grant entries let a call through for a command key, and builds the compiled-in
 * table. resolve() checks the denied map before the allowed one, then filters the key's entries by
 * origin with GrantOrigin::admits() and by label with any_matches().
 */
#include "context/access_table.hpp"

#include <algorithm>

#include "base/fatal.hpp"
#include "context/command_catalog.hpp"

namespace sash {
namespace {

// An empty pattern list matches nothing, so an entry without webview patterns can apply only
// through its window patterns, and the reverse.
bool any_matches(const std::vector<WildcardPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns,
                             [label](const WildcardPattern& p) { return p.matches(label); });
}

WildcardPattern compile_or_die(std::string_view text) {
  Result<WildcardPattern> pattern = WildcardPattern::compile(text);
  // The compile() error text is appended to the fatal report.
  if (!pattern) fatal("compiled-in grant pattern does not compile: " + pattern.error());
  return std::move(pattern).value();
}

}  // namespace

bool GrantOrigin::admits(const CallOrigin& origin) const {
  if (kind == Kind::kLocal) return origin.is_local();
  if (!origin.is_remote() || !url_pattern) return false;
  // The whole serialised URL is matched, not just its scheme and host.
  return url_pattern->matches(origin.remote_url()->to_string());
}

std::optional<std::vector<GrantEntry>> AccessTable::resolve(std::string_view key,
                                                            std::string_view window_label,
                                                            std::string_view webview_label,
                                                            const CallOrigin& origin) const {
  // A key in denied is refused whatever its allowed entries say.
  if (denied.find(key) != denied.end()) return std::nullopt;
  const auto found = allowed.find(key);
  if (found == allowed.end()) return std::nullopt;
  std::vector<GrantEntry> applicable;
  for (const GrantEntry& entry : found->second) {
    if (!entry.origin.admits(origin)) continue;
    if (any_matches(entry.webview_patterns, webview_label) ||
        any_matches(entry.window_patterns, window_label)) {
      applicable.push_back(entry);
    }
  }
  // Having no applicable entry gives the same nothing as an unknown key, so callers cannot tell
  // the two apart.
  if (applicable.empty()) return std::nullopt;
  return applicable;
}

AccessTable build_generated_access_table() {
  AccessTable table;
  // granted_command_keys() is in ascending byte order, so each insert lands at the end.
  for (const std::string& key : granted_command_keys()) {
    GrantEntry entry;
    entry.origin = GrantOrigin::local();
    entry.window_patterns.push_back(compile_or_die(kGrantWindowLabel));
    table.allowed.emplace_hint(table.allowed.end(), key, std::vector<GrantEntry>{std::move(entry)});
  }
  return table;
}

}  // namespace sash
