#pragma once
// The commands of the built-in modules, as data: what each module offers, and which of those
// commands the compiled-in grant allows.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sash {

inline constexpr std::string_view kModuleKeyPrefix = "plugin:";
inline constexpr std::string_view kChannelModule = "__SASH_CHANNEL__";
inline constexpr std::string_view kChannelFetchCommand = "fetch";
inline constexpr std::string_view kChannelFetchKey = "plugin:__SASH_CHANNEL__|fetch";
inline constexpr std::string_view kShellVersionCommand = "sash_version";
// The window pattern of the one grant.
inline constexpr std::string_view kGrantWindowLabel = "main";

struct ModuleCommands {
  std::string_view module;
  std::span<const std::string_view> commands;  // ascending byte order, no duplicates
};

// Every module that receives calls, in registration order (path, event, window, webview, app,
// resources, image, menu, then the channel module), each with all of its commands.
[[nodiscard]] std::span<const ModuleCommands> module_catalog();

// The granted commands grouped by module, in the grant's module order. It names a tray module,
// which does not exist: its twelve keys are granted but reach no module.
[[nodiscard]] std::span<const ModuleCommands> granted_catalog();

// The commands modules offer that the grant leaves out.
[[nodiscard]] std::span<const ModuleCommands> not_granted_catalog();

// "plugin:" + module + "|" + command.
[[nodiscard]] std::string make_command_key(std::string_view module, std::string_view command);

// The granted keys in ascending byte order (92 of them).
[[nodiscard]] const std::vector<std::string>& granted_command_keys();

[[nodiscard]] bool module_exists(std::string_view module);
[[nodiscard]] bool module_has_command(std::string_view module, std::string_view command);

}  // namespace sash
