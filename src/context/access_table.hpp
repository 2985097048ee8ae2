#pragma once
// The command access table: which command keys a page may call, from which origin, in which
// window or web view. Built once from compiled-in data and never changed afterwards.

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/url.hpp"
#include "base/wildcard.hpp"

namespace sash {

// Where a call comes from: local (the shell's own content), or remote with the call URL.
class CallOrigin {
 public:
  [[nodiscard]] static CallOrigin local() { return CallOrigin(std::nullopt); }
  [[nodiscard]] static CallOrigin remote(Url url) { return CallOrigin(std::move(url)); }

  [[nodiscard]] bool is_local() const noexcept { return !url_.has_value(); }
  [[nodiscard]] bool is_remote() const noexcept { return url_.has_value(); }
  // The call URL of a remote origin; nothing for a local one.
  [[nodiscard]] const std::optional<Url>& remote_url() const noexcept { return url_; }

  friend bool operator==(const CallOrigin&, const CallOrigin&) = default;

 private:
  explicit CallOrigin(std::optional<Url> url) : url_(std::move(url)) {}
  std::optional<Url> url_;
};

// Origin kind of a grant entry: local, or remote with a pattern for the call URL. The pattern is
// a wildcard pattern matched against the call URL's serialised form (e.g. "https://*.example/*").
struct GrantOrigin {
  enum class Kind { kLocal, kRemote };
  Kind kind = Kind::kLocal;
  std::optional<WildcardPattern> url_pattern;  // present exactly for kRemote

  [[nodiscard]] static GrantOrigin local() { return GrantOrigin{}; }
  [[nodiscard]] static GrantOrigin remote(WildcardPattern pattern) {
    return GrantOrigin{Kind::kRemote, std::move(pattern)};
  }
  // Local matches local; remote matches a remote call whose URL fits the pattern.
  [[nodiscard]] bool admits(const CallOrigin& origin) const;

  friend bool operator==(const GrantOrigin&, const GrantOrigin&) = default;
};

struct GrantEntry {
  GrantOrigin origin;
  std::vector<WildcardPattern> window_patterns;
  std::vector<WildcardPattern> webview_patterns;
  std::optional<std::uint64_t> scope;  // key into AccessTable::command_scopes

  friend bool operator==(const GrantEntry&, const GrantEntry&) = default;
};

// Scope data is opaque to the table: allowed and refused values that a command interprets.
struct ScopeData {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;

  friend bool operator==(const ScopeData&, const ScopeData&) = default;
};

struct AccessTable {
  // Ordered by key in byte order; std::less<> lets lookups use string_view without copies.
  using GrantMap = std::map<std::string, std::vector<GrantEntry>, std::less<>>;

  GrantMap allowed;
  GrantMap denied;
  std::map<std::uint64_t, ScopeData> command_scopes;
  std::map<std::string, ScopeData, std::less<>> global_scopes;  // by module name
  bool has_app_command_table = false;

  // The entries of `key` that admit the origin and match one of the labels, copied in table
  // order; nothing when the key is denied, not allowed, or no entry applies.
  [[nodiscard]] std::optional<std::vector<GrantEntry>> resolve(std::string_view key,
                                                               std::string_view window_label,
                                                               std::string_view webview_label,
                                                               const CallOrigin& origin) const;
};

// The compiled-in table: every granted key with one local entry for the window label "main".
// A grant pattern that does not compile is a fatal error (it throws FatalError after reporting).
[[nodiscard]] AccessTable build_generated_access_table();

}  // namespace sash
