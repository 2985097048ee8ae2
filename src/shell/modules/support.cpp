/*
 * Provides shared plumbing for module commands: finding a registered command module, wrapping
 * handlers so their Result becomes a page response, deferring work to the event loop, and
 * converting sizes, positions and monitors between page JSON and logical platform values. The
 * wrappers from set_json_handler and set_bytes_handler build CommandArgs from each call's body and
 * respond once per call. Errors go out as JSON strings, and successes as serialized JSON or raw
 * bytes. Physical values are logical values multiplied by a monitor's scale.
 */
#include "shell/modules/support.hpp"

#include <cmath>
#include <limits>
#include <utility>

namespace sash::modules {
namespace {

// The error value a page receives: the text as a JSON string.
void fail(ModuleCall& call, const std::string& text) { call.respond(ResponseError{Json(text)}); }

// Fails, naming the key, when the member is missing, is not a number, or is infinite or NaN.
Result<double> finite_number(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end()) return Error{"missing member `" + std::string(key) + "`"};
  if (!it->is_number()) return Error{"member `" + std::string(key) + "` must be a number"};
  const double value = it->get<double>();
  if (!std::isfinite(value)) return Error{"member `" + std::string(key) + "` must be finite"};
  return value;
}

// {width, height} / {x, y}, or the same inside a "Logical" or "Physical" wrapper.
Result<std::pair<double, double>> pair_from_json(const Json& value, std::string_view first,
                                                 std::string_view second, double scale) {
  if (!value.is_object()) return Error{"expected an object"};
  const Json* inner = &value;
  double divide = 1;
  // Only a one-member object is unwrapped. "Logical" is taken as it is, and "Physical" is divided
  // by the scale (a scale of 0 or less counts as 1). For example, {"Physical": {"width": 200,
  // "height": 100}} at scale 2 gives (100, 50). An object holding "Logical" next to other keys is
  // not unwrapped and fails on the unknown member.
  if (value.size() == 1 && value.contains("Logical")) {
    inner = &value["Logical"];
  } else if (value.size() == 1 && value.contains("Physical")) {
    inner = &value["Physical"];
    divide = scale > 0 ? scale : 1;
  }
  if (!inner->is_object()) return Error{"expected an object"};
  // Extra members are rejected rather than ignored, so a typo such as "widht" fails instead of
  // being skipped.
  for (const auto& [key, member] : inner->items()) {
    if (key != first && key != second) return Error{"unknown member `" + key + "`"};
  }
  auto a = finite_number(*inner, first);
  if (!a) return std::move(a).take_error();
  auto b = finite_number(*inner, second);
  if (!b) return std::move(b).take_error();
  return std::pair{*a / divide, *b / divide};
}

// The rectangle is half-open: the left and top edges are inside, the right and bottom edges are
// not. A point on the border between two adjoining monitors therefore belongs to only one of them.
bool contains(const platform::LogicalRect& rect, double x, double y) {
  return x >= rect.origin.x && y >= rect.origin.y && x < rect.origin.x + rect.size.width &&
         y < rect.origin.y + rect.size.height;
}

}  // namespace

Result<CommandModule*> command_module(Shell& shell, std::string_view name) {
  // A name that is not registered and a module that is not a CommandModule both give a null
  // pointer here, and both report the same error.
  auto* module = dynamic_cast<CommandModule*>(shell.manager().find_module(name));
  if (module == nullptr) return Error{"the module `" + std::string(name) + "` is not registered"};
  return module;
}

void answer(ModuleCall& call, Result<Json> result) {
  if (!result) {
    fail(call, result.error());
    return;
  }
  // The output is compact and does not escape non-ASCII text. With error_handler_t::replace,
  // invalid UTF-8 is replaced by U+FFFD instead of throwing during the dump.
  call.respond(ResponseJson{result->dump(-1, ' ', false, Json::error_handler_t::replace)});
}

Result<void> set_json_handler(CommandModule& module, std::string_view command,
                              JsonHandler handler) {
  return module.set_handler(command,
                            [handler = std::move(handler)](Shell& shell, ModuleCall& call) {
                              // CommandArgs is built fresh for each call from that call's command
                              // name and body.
                              const CommandArgs args(call.command, call.call.body);
                              answer(call, handler(shell, call, args));
                            });
}

Result<void> set_bytes_handler(CommandModule& module, std::string_view command,
                               BytesHandler handler) {
  return module.set_handler(command,
                            [handler = std::move(handler)](Shell& shell, ModuleCall& call) {
                              const CommandArgs args(call.command, call.call.body);
                              Result<Bytes> result = handler(shell, call, args);
                              if (!result) {
                                fail(call, result.error());
                                return;
                              }
                              call.respond(ResponseBytes{std::move(result->data)});
                            });
}

// Moves `call.respond` into shared storage, so after this call `call.respond` must not be used.
// The work runs later on the event loop and answers "null" on success or its error text on
// failure. The local shared pointer still lets the failure branch answer when the task is refused.
// The shell is captured by pointer, so it must outlive the queued task.
void answer_later(Shell& shell, ModuleCall& call, std::function<Result<void>(Shell&)> work) {
  auto respond = std::make_shared<std::function<void(CommandResponse)>>(std::move(call.respond));
  Shell* target = &shell;
  const bool queued = shell.host().proxy().send([target, respond, work = std::move(work)] {
    Result<void> done = work(*target);
    if (done) {
      (*respond)(ResponseJson{"null"});
    } else {
      (*respond)(ResponseError{Json(done.error())});
    }
  });
  if (!queued) (*respond)(ResponseError{Json("the event loop is not running")});
}

Result<std::string> target_window_label(const ModuleCall& call, const CommandArgs& args) {
  // `label` may be left out, and then the calling window is the target. A `label` that is not a
  // string fails.
  auto label = args.get_optional<std::string>("label");
  if (!label) return std::move(label).take_error();
  return label->value_or(call.window_label);
}

Result<std::string> target_webview_label(const ModuleCall& call, const CommandArgs& args) {
  // Without `label`, the calling web view is the target. A `label` that is not a string fails.
  auto label = args.get_optional<std::string>("label");
  if (!label) return std::move(label).take_error();
  return label->value_or(call.webview_label);
}

Json physical_size_json(platform::LogicalSize size, double scale) {
  // Rounds each value times the scale to the nearest integer. Values of zero or below, and NaN
  // (which fails `scaled > 0`), become 0, and values at or above the uint32 maximum are clamped.
  // For example, 100.3 at scale 1.5 gives 150.45, which becomes 150.
  const auto to_u32 = [scale](double v) {
    const double scaled = std::round(v * scale);
    if (!(scaled > 0)) return std::uint32_t{0};
    if (scaled >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
      return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(scaled);
  };
  return Json{{"width", to_u32(size.width)}, {"height", to_u32(size.height)}};
}

Json physical_position_json(platform::LogicalPoint point, double scale) {
  // NaN becomes 0, and values outside the int32 range are clamped to its ends. For example, -10.5
  // at scale 2 gives -21.
  const auto to_i32 = [scale](double v) {
    const double scaled = std::round(v * scale);
    if (std::isnan(scaled)) return std::int32_t{0};
    if (scaled <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
      return std::numeric_limits<std::int32_t>::min();
    }
    if (scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
      return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(scaled);
  };
  return Json{{"x", to_i32(point.x)}, {"y", to_i32(point.y)}};
}

// All geometry is turned into physical units with the monitor's own scale. `name` is null when the
// monitor has none.
Json monitor_json(const platform::MonitorInfo& monitor) {
  const double scale = monitor.scale;
  return Json{
      {"name", monitor.name ? Json(*monitor.name) : Json(nullptr)},
      {"position", physical_position_json(monitor.geometry.origin, scale)},
      {"size", physical_size_json(monitor.geometry.size, scale)},
      {"workArea",
       {{"position", physical_position_json(monitor.work_area.origin, scale)},
        {"size", physical_size_json(monitor.work_area.size, scale)}}},
      {"scaleFactor", scale},
  };
}

Result<platform::LogicalSize> size_from_json(const Json& value, double scale) {
  auto pair = pair_from_json(value, "width", "height", scale);
  if (!pair) return std::move(pair).take_error();
  // Negative values are checked after any division by the scale. Zero is accepted.
  if (pair->first < 0 || pair->second < 0) return Error{"a size cannot be negative"};
  return platform::LogicalSize{pair->first, pair->second};
}

Result<platform::LogicalPoint> position_from_json(const Json& value, double scale) {
  auto pair = pair_from_json(value, "x", "y", scale);
  if (!pair) return std::move(pair).take_error();
  return platform::LogicalPoint{pair->first, pair->second};
}

// Compares a logical point with logical geometry. The first monitor that contains the point, in
// list order, wins. A point on no monitor gives nothing.
std::optional<platform::MonitorInfo> monitor_at(const std::vector<platform::MonitorInfo>& monitors,
                                                platform::LogicalPoint point) {
  for (const auto& monitor : monitors) {
    if (contains(monitor.geometry, point.x, point.y)) return monitor;
  }
  return std::nullopt;
}

std::optional<platform::MonitorInfo> monitor_at_physical(
    const std::vector<platform::MonitorInfo>& monitors, double x, double y) {
  for (const auto& monitor : monitors) {
    const double s = monitor.scale > 0 ? monitor.scale : 1;
    // Each monitor's logical rectangle is scaled by its own factor. For example, origin (1920, 0),
    // size 1920×1080 and scale 2 give a physical area from (3840, 0) up to (7680, 2160).
    const platform::LogicalRect physical{
        {monitor.geometry.origin.x * s, monitor.geometry.origin.y * s},
        {monitor.geometry.size.width * s, monitor.geometry.size.height * s}};
    if (contains(physical, x, y)) return monitor;
  }
  return std::nullopt;
}

// Produces texts such as: invalid args `paths` for command `join`: expected an array of strings.
Error invalid_arg(std::string_view command, std::string_view key, std::string_view reason) {
  return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(command) +
               "`: " + std::string(reason)};
}

Error unsupported_on_linux(std::string_view what) {
  return Error{"`" + std::string(what) + "` is not supported on Linux"};
}

}  // namespace sash::modules
