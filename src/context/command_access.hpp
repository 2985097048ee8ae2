#pragma once
// Where a command call comes from, what its key names, and whether and where it may go.
// Everything here is pure: the page-bridge dispatcher supplies the facts and carries out the
// decision.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/url.hpp"
#include "context/access_table.hpp"

namespace sash {

inline constexpr std::string_view kLocalContentScheme = "sash";
inline constexpr std::string_view kLocalContentHost = "localhost";

// The local content scheme's origin, sash://localhost (also this application's base address,
// since its front-end location is a directory).
[[nodiscard]] Url local_content_origin();

// The origin of a call with the given call URL. Local when the URL is under the local content
// scheme's origin, under the base address (same scheme, host and port), or uses one of the
// schemes the application itself registered; otherwise remote with the call URL.
[[nodiscard]] CallOrigin origin_of_call(const Url& call_url, const Url& base_address,
                                        std::span<const std::string> app_schemes = {});
// Same, with this application's base address and no application schemes.
[[nodiscard]] CallOrigin origin_of_call(const Url& call_url);

// What a command key names: a module command ("plugin:" + module + "|" + command + ...) or an
// application command (any other key; module and command are then empty).
struct CommandKey {
  enum class Kind { kModule, kApplication };
  Kind kind = Kind::kApplication;
  std::string module;
  std::string command;

  friend bool operator==(const CommandKey&, const CommandKey&) = default;
};
[[nodiscard]] CommandKey classify(std::string_view key);

// What the dispatcher's registry knows about a module command.
enum class CommandLookup { kFound, kNoModule, kNoCommand };
using ModuleLookup =
    std::function<CommandLookup(std::string_view module, std::string_view command)>;
// Lookup in the built-in module catalog.
[[nodiscard]] CommandLookup catalog_lookup(std::string_view module, std::string_view command);

// The call is refused; `message` is the text the page receives.
struct Rejected {
  std::string message;
  friend bool operator==(const Rejected&, const Rejected&) = default;
};
// The call goes to module `module`, command `command`, carrying the applicable grants.
struct ToModule {
  std::string module;
  std::string command;
  std::vector<GrantEntry> grants;
  friend bool operator==(const ToModule&, const ToModule&) = default;
};
// The call goes to the application's own command handler with the full key.
struct ToApplication {
  std::string key;
  std::vector<GrantEntry> grants;
  friend bool operator==(const ToApplication&, const ToApplication&) = default;
};
using DispatchDecision = std::variant<Rejected, ToModule, ToApplication>;

struct DispatchFacts {
  std::string_view key;  // exactly as the page sent it
  const CallOrigin& origin;
  const std::optional<std::vector<GrantEntry>>& grants;  // what AccessTable::resolve returned
  bool has_app_command_table = false;
  bool has_app_command_handler = false;  // this application has none
};

// The gate, then the dispatch decision. Rejection texts:
//   "Command {key} not allowed by ACL"  refused by the gate
//   "plugin {module} not found"         no module of that name
//   "Command {command} not found"       the module does not know the command
//   "Command {key} not found"           application command without a handler
// The channel-data fetch key passes the gate without a grant.
[[nodiscard]] DispatchDecision decide_dispatch(const DispatchFacts& facts,
                                               const ModuleLookup& lookup);

// Convenience for a caller that already holds the table's lock: resolve, then decide.
[[nodiscard]] DispatchDecision decide_call(const AccessTable& table, std::string_view key,
                                           std::string_view window_label,
                                           std::string_view webview_label, const CallOrigin& origin,
                                           const ModuleLookup& lookup,
                                           bool has_app_command_handler = false);

}  // namespace sash
