#pragma once
// Windows and web views that pages create from a window definition, and size constraints.

#include <optional>
#include <string>

#include "base/result.hpp"
#include "context/window_definition.hpp"
#include "platform/desktop.hpp"
#include "shell/module.hpp"
#include "shell/shell.hpp"

namespace sash::modules {

struct SizeConstraints {
  std::optional<platform::LogicalSize> min;
  std::optional<platform::LogicalSize> max;
};

// {minWidth, minHeight, maxWidth, maxHeight}, each an optional logical number; a missing
// partner of a given bound is 0 for a minimum and unlimited for a maximum.
[[nodiscard]] Result<SizeConstraints> size_constraints_from_json(const nlohmann::json& value);

// The `options` argument as a window definition; errors in the argument reader's wording.
[[nodiscard]] Result<WindowDefinition> definition_argument(const ModuleCall& call,
                                                           const CommandArgs& args);

// Where a child web view goes inside its window: the definition's x and y (0 when absent) and
// its width and height.
[[nodiscard]] platform::LogicalRect child_bounds(const WindowDefinition& definition);

// Reads the definition now and creates the window and its web view on the next pass of the
// loop (not inside the web view's own callback); answers null or the creation's error text.
void create_window_later(Shell& shell, ModuleCall& call, const CommandArgs& args);
// The same for a web view inside the existing window named by `windowLabel`.
void create_webview_later(Shell& shell, ModuleCall& call, const CommandArgs& args);

}  // namespace sash::modules
