#pragma once
// What the built-in modules' handlers share: answering a call, reading the target window or
// web view, physical units and the JSON shapes of sizes, positions and monitors.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/desktop.hpp"
#include "platform/types.hpp"
#include "shell/module.hpp"
#include "shell/shell.hpp"

namespace sash::modules {

using Json = nlohmann::json;

// A command's answer: a JSON value, or raw bytes.
struct Bytes {
  std::vector<std::uint8_t> data;
};

// Handlers answer with a value or fail with a text; the adapter answers the page exactly once.
using JsonHandler = std::function<Result<Json>(Shell&, ModuleCall&, const CommandArgs&)>;
using BytesHandler = std::function<Result<Bytes>(Shell&, ModuleCall&, const CommandArgs&)>;

// The module of that name, as registered by the shell.
[[nodiscard]] Result<CommandModule*> command_module(Shell& shell, std::string_view name);
Result<void> set_json_handler(CommandModule& module, std::string_view command, JsonHandler handler);
Result<void> set_bytes_handler(CommandModule& module, std::string_view command,
                               BytesHandler handler);

// Sends a result to the page: success as JSON text, failure as the error text.
void answer(ModuleCall& call, Result<Json> result);

// Runs `work` on the next pass of the loop, outside the web view's own callback (work that may
// release the calling web view or open a nested loop), then answers null or its error; answers
// at once with an error when the loop has ended.
void answer_later(Shell& shell, ModuleCall& call, std::function<Result<void>(Shell&)> work);

// The `label` argument, or the calling window (window commands) / web view (webview commands).
[[nodiscard]] Result<std::string> target_window_label(const ModuleCall& call,
                                                      const CommandArgs& args);
[[nodiscard]] Result<std::string> target_webview_label(const ModuleCall& call,
                                                       const CommandArgs& args);

// Logical values times a scale factor, rounded to the nearest integer.
[[nodiscard]] Json physical_size_json(platform::LogicalSize size, double scale);
[[nodiscard]] Json physical_position_json(platform::LogicalPoint point, double scale);
[[nodiscard]] Json monitor_json(const platform::MonitorInfo& monitor);

// A size or position argument: {width, height} / {x, y} in logical pixels, or the same
// wrapped as {"Logical": {...}} or {"Physical": {...}} (physical ones are divided by `scale`).
[[nodiscard]] Result<platform::LogicalSize> size_from_json(const Json& value, double scale);
[[nodiscard]] Result<platform::LogicalPoint> position_from_json(const Json& value, double scale);

// The monitor that contains a desktop point (logical pixels), if any.
[[nodiscard]] std::optional<platform::MonitorInfo> monitor_at(
    const std::vector<platform::MonitorInfo>& monitors, platform::LogicalPoint point);
// The monitor that contains a physical point, each monitor measured in its own scale.
[[nodiscard]] std::optional<platform::MonitorInfo> monitor_at_physical(
    const std::vector<platform::MonitorInfo>& monitors, double x, double y);

// "invalid args `{key}` for command `{command}`: {reason}", as the argument reader words it.
[[nodiscard]] Error invalid_arg(std::string_view command, std::string_view key,
                                std::string_view reason);

// "`{what}` is not supported on Linux".
[[nodiscard]] Error unsupported_on_linux(std::string_view what);

}  // namespace sash::modules
