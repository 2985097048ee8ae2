/*
 * Parses page-supplied JSON into window size limits and window definitions, and queues window and
 * web view creation for later. Argument errors are answered at once. Creation runs inside
 * `answer_later`, which carries its own copy of the parsed definition. A new web view is first
 * added through the host, and only then listed under its window in the manager.
 */
#include "shell/modules/window_create.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "shell/modules/support.hpp"

namespace sash::modules {
namespace {

// Reads one bound. A missing or null key yields an empty optional, meaning no bound. Any other
// value must be a finite number of at least 0, so -1 or "100" produces this key's error.
Result<std::optional<double>> bound(const nlohmann::json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<double>{};
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0) {
    return Error{"`" + std::string(key) + "` must be a number of at least 0 or null"};
  }
  return std::optional<double>{it->get<double>()};
}

}  // namespace

Result<SizeConstraints> size_constraints_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return Error{"expected an object"};
  // Unknown members are rejected before any value is checked, so {"width":1} fails even when every
  // other member is valid.
  for (const auto& [key, member] : value.items()) {
    if (key != "minWidth" && key != "minHeight" && key != "maxWidth" && key != "maxHeight") {
      return Error{"unknown member `" + key + "`"};
    }
  }
  auto min_width = bound(value, "minWidth");
  if (!min_width) return std::move(min_width).take_error();
  auto min_height = bound(value, "minHeight");
  if (!min_height) return std::move(min_height).take_error();
  auto max_width = bound(value, "maxWidth");
  if (!max_width) return std::move(max_width).take_error();
  auto max_height = bound(value, "maxHeight");
  if (!max_height) return std::move(max_height).take_error();
  SizeConstraints out;
  // A minimum exists once either side is given, and the missing side becomes 0. For example,
  // {"minWidth":300} gives a minimum of {300, 0} and no maximum.
  if (*min_width || *min_height) {
    out.min = platform::LogicalSize{min_width->value_or(0), min_height->value_or(0)};
  }
  if (*max_width || *max_height) {
    // A missing maximum side becomes the largest int as a double. For example, {"maxHeight":500}
    // gives {2147483647, 500}.
    constexpr double kUnlimited = std::numeric_limits<int>::max();
    out.max =
        platform::LogicalSize{max_width->value_or(kUnlimited), max_height->value_or(kUnlimited)};
  }
  // Sizes are compared per dimension and only when both limits exist.
  // {"minWidth":800,"maxWidth":600} fails, but {"minWidth":800,"maxHeight":500} passes because the
  // filled-in max width is 2147483647.
  if (out.min && out.max &&
      (out.min->width > out.max->width || out.min->height > out.max->height)) {
    return Error{"the minimum size is larger than the maximum size"};
  }
  return out;
}

// An error from reading `options` is returned unchanged. A parse error is wrapped by `invalid_arg`
// with the command name and "options".
Result<WindowDefinition> definition_argument(const ModuleCall& call, const CommandArgs& args) {
  auto options = args.get<nlohmann::json>("options");
  if (!options) return std::move(options).take_error();
  auto definition = window_definition_from_json(*options);
  if (!definition) return invalid_arg(call.command, "options", definition.error());
  return definition;
}

platform::LogicalRect child_bounds(const WindowDefinition& definition) {
  return platform::LogicalRect{{definition.x.value_or(0), definition.y.value_or(0)},
                               {definition.width, definition.height}};
}

// A bad definition is answered right away. Otherwise the parsed definition is moved into the
// deferred task, which answers with the result of `create_window`.
void create_window_later(Shell& shell, ModuleCall& call, const CommandArgs& args) {
  auto definition = definition_argument(call, args);
  if (!definition) {
    call.respond(ResponseError{nlohmann::json(definition.error())});
    return;
  }
  answer_later(shell, call, [definition = std::move(definition).value()](Shell& s) {
    return s.create_window(definition);
  });
}

// `windowLabel` is read before `options`, so when both are bad only the label error is answered.
void create_webview_later(Shell& shell, ModuleCall& call, const CommandArgs& args) {
  auto window_label = args.get<std::string>("windowLabel");
  if (!window_label) {
    call.respond(ResponseError{nlohmann::json(window_label.error())});
    return;
  }
  auto definition = definition_argument(call, args);
  if (!definition) {
    call.respond(ResponseError{nlohmann::json(definition.error())});
    return;
  }
  answer_later(shell, call,
               [window = std::move(window_label).value(),
                definition = std::move(definition).value()](Shell& s) -> Result<void> {
                 // The window is looked up when the deferred task runs, not when the call arrives.
                 // The error text therefore reflects the window list at creation time.
                 if (!s.host().has_window(window)) return Error{"window not found"};
                 auto plan = s.webview_plan(definition);
                 if (!plan) return std::move(plan).take_error();
                 if (Result<void> added = s.host().add_webview(window, std::move(plan).value(),
                                                               child_bounds(definition));
                     !added) {
                   return added;
                 }
                 // The manager gets the window's existing web view labels with the new label
                 // appended. This happens only after the host has added the view, so a failed add
                 // leaves the manager's list unchanged.
                 std::vector<std::string> views = s.manager().webview_labels(window);
                 views.push_back(definition.label);
                 s.manager().add_window(window, std::move(views));
                 return {};
               });
}

}  // namespace sash::modules
