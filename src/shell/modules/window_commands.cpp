/*
 * Registers the "window" module's commands. on_window resolves the target window (the `label`
 * argument or the caller's window), fails with "window not found", and then runs the command's
 * lambda; query, bool_setter and action are thinner wrappers over it that answer one value or
 * null. close and destroy use a local on_next_pass that checks the window now and runs the host
 * call later through answer_later. Sizes and positions cross to the page in physical pixels,
 * converted with the window's own scale factor, while monitor lookups measure each monitor by its
 * own scale. add_window_commands registers the groups in a fixed order, stops at the first
 * failure, and registers "create" last.
 */
#include <array>
#include <cctype>
#include <cmath>
#include <utility>

#include "context/window_definition.hpp"
#include "shell/modules/image.hpp"
#include "shell/modules/modules.hpp"
#include "shell/modules/support.hpp"
#include "shell/modules/window_create.hpp"

namespace sash::modules {
namespace {

using Window = platform::NativeWindow;
using WindowFn = std::function<Result<Json>(Shell&, ModuleCall&, const CommandArgs&, Window&,
                                            const std::string&)>;

// Every window command but close, destroy and create passes through here, so `fn` always gets a
// live native window and its resolved label.
Result<void> on_window(CommandModule& module, std::string_view command, WindowFn fn) {
  return set_json_handler(module, command,
                          [fn = std::move(fn)](Shell& shell, ModuleCall& call,
                                               const CommandArgs& args) -> Result<Json> {
                            auto label = target_window_label(call, args);
                            if (!label) return std::move(label).take_error();
                            Window* window = shell.host().window(*label);
                            if (window == nullptr) return Error{"window not found"};
                            return fn(shell, call, args, *window, *label);
                          });
}

// A window query answering one value.
template <class Get>
Result<void> query(CommandModule& module, std::string_view command, Get get) {
  // get's return value is converted with Json(...), so strings, bools, doubles and ready-made Json
  // values all work; a copy of `get` lives in the handler.
  return on_window(module, command,
                   [get](Shell&, ModuleCall&, const CommandArgs&, Window& window,
                         const std::string&) -> Result<Json> { return Json(get(window)); });
}

// A setter taking `{ value: bool }`.
Result<void> bool_setter(CommandModule& module, std::string_view command,
                         std::function<Result<void>(Window&, bool)> set) {
  // A missing or non-bool `value` fails before `set` runs. The setter's error is forwarded;
  // success answers null.
  return on_window(module, command,
                   [set = std::move(set)](Shell&, ModuleCall&, const CommandArgs& args,
                                          Window& window, const std::string&) -> Result<Json> {
                     auto value = args.get<bool>("value");
                     if (!value) return std::move(value).take_error();
                     if (Result<void> done = set(window, *value); !done) {
                       return std::move(done).take_error();
                     }
                     return Json(nullptr);
                   });
}

// A command without arguments beyond the label.
Result<void> action(CommandModule& module, std::string_view command,
                    std::function<Result<void>(Shell&, Window&, const std::string&)> act) {
  // Besides the window, `act` receives the shell and the label; any error it returns goes to the
  // page, and success answers null.
  return on_window(
      module, command,
      [act = std::move(act)](Shell& shell, ModuleCall&, const CommandArgs&, Window& window,
                             const std::string& label) -> Result<Json> {
        if (Result<void> done = act(shell, window, label); !done) {
          return std::move(done).take_error();
        }
        return Json(nullptr);
      });
}

// Closing and destroying happen on the next pass of the loop: the calling page's own web view
// may go with the window, and must not go from inside its own callback.
Result<void> on_next_pass(CommandModule& module, std::string_view command,
                          std::function<Result<void>(Shell&, const std::string&)> act) {
  // Unlike on_window, this handler answers the page itself: errors are sent at once, and the label
  // is copied into the closure that answer_later runs on the next pass.
  return module.set_handler(command, [act = std::move(act)](Shell& shell, ModuleCall& call) {
    const CommandArgs args(call.command, call.call.body);
    auto label = target_window_label(call, args);
    if (!label) {
      call.respond(ResponseError{Json(label.error())});
      return;
    }
    // The check happens now, so a wrong label fails at once instead of after a pass of the loop.
    if (shell.host().window(*label) == nullptr) {
      call.respond(ResponseError{Json("window not found")});
      return;
    }
    answer_later(shell, call, [act, label = *label](Shell& s) { return act(s, label); });
  });
}

// Adapts a void member function of the window to the Result shape that action expects; it always
// succeeds.
Result<void> plain(void (Window::*op)(), Window& window) {
  (window.*op)();
  return {};
}

// A missing monitor becomes null, not an error.
Result<Json> monitor_or_null(const std::optional<platform::MonitorInfo>& monitor) {
  return monitor ? monitor_json(*monitor) : Json(nullptr);
}

// The monitor under the window's centre, else the primary one.
std::optional<platform::MonitorInfo> current_monitor(Shell& shell, const Window& window) {
  // The centre is taken in logical desktop coordinates of the outer frame. Example: a frame at
  // (100, 50) sized 800×600 has its centre at (500, 350). If no monitor contains that point, the
  // primary monitor is used instead, and if there is none of that either, the answer is null.
  const platform::LogicalRect frame = window.outer_frame();
  const platform::LogicalPoint centre{frame.origin.x + frame.size.width / 2,
                                      frame.origin.y + frame.size.height / 2};
  if (auto monitor = monitor_at(shell.platform().monitors(), centre)) return monitor;
  return shell.platform().primary_monitor();
}

// An empty value yields an empty optional, which is passed to the setter as such. A present value
// is parsed with the window's scale, and parse failures are worded as invalid args for `value`.
Result<std::optional<platform::LogicalSize>> optional_size(const ModuleCall& call,
                                                           const CommandArgs& args,
                                                           const Window& window) {
  auto value = args.get_optional<Json>("value");
  if (!value) return std::move(value).take_error();
  if (!*value) return std::optional<platform::LogicalSize>{};
  auto size = size_from_json(**value, window.scale_factor());
  if (!size) return invalid_arg(call.command, "value", size.error());
  return std::optional<platform::LogicalSize>{*size};
}

// Only the exact lowercase strings "light" and "dark" are accepted. An empty value gives an empty
// optional, and any other string is an invalid argument.
Result<std::optional<Theme>> theme_argument(const ModuleCall& call, const CommandArgs& args,
                                            std::string_view key) {
  auto value = args.get_optional<std::string>(key);
  if (!value) return std::move(value).take_error();
  if (!*value) return std::optional<Theme>{};
  if (**value == "light") return std::optional<Theme>{Theme::Light};
  if (**value == "dark") return std::optional<Theme>{Theme::Dark};
  return invalid_arg(call.command, key, "expected \"light\", \"dark\" or null");
}

// Cursor names as pages give them (camel case, as in CSS with the hyphens removed) to CSS names.
std::optional<std::string> css_cursor(std::string_view name) {
  // The aliases are checked first and return directly: "arrow" gives "default" and "hand" gives
  // "pointer".
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kAliases = {{
      {"arrow", "default"},
      {"hand", "pointer"},
  }};
  for (const auto& [alias, css] : kAliases) {
    if (name == alias) return std::string(css);
  }
  static constexpr std::array<std::string_view, 34> kNames = {
      "default",     "crosshair",   "move",         "text",      "wait",          "help",
      "progress",    "not-allowed", "context-menu", "cell",      "vertical-text", "alias",
      "copy",        "no-drop",     "grab",         "grabbing",  "all-scroll",    "zoom-in",
      "zoom-out",    "e-resize",    "n-resize",     "ne-resize", "nw-resize",     "s-resize",
      "se-resize",   "sw-resize",   "w-resize",     "ew-resize", "ns-resize",     "nesw-resize",
      "nwse-resize", "col-resize",  "row-resize",   "pointer",
  };
  // Each uppercase letter becomes a hyphen followed by its lowercase form. Example: "notAllowed"
  // gives "not-allowed" and "nwseResize" gives "nwse-resize". Names already in CSS form, such as
  // "ns-resize", pass through unchanged. A leading capital yields a leading hyphen ("Text" gives
  // "-text"), which then matches nothing.
  std::string css;
  for (const char c : name) {
    if (std::isupper(static_cast<unsigned char>(c)) != 0) {
      css += '-';
      css += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      css += c;
    }
  }
  // Only converted names found in kNames are returned; anything else gives nullopt, which
  // set_cursor_icon reports as an unknown cursor icon.
  for (std::string_view known : kNames) {
    if (css == known) return css;
  }
  return std::nullopt;
}

std::optional<platform::ResizeEdge> resize_edge(std::string_view name) {
  using platform::ResizeEdge;
  // Names are matched exactly and case-sensitively; "east" or "north-east" match nothing.
  static constexpr std::array<std::pair<std::string_view, ResizeEdge>, 8> kEdges = {{
      {"East", ResizeEdge::kEast},
      {"North", ResizeEdge::kNorth},
      {"NorthEast", ResizeEdge::kNorthEast},
      {"NorthWest", ResizeEdge::kNorthWest},
      {"South", ResizeEdge::kSouth},
      {"SouthEast", ResizeEdge::kSouthEast},
      {"SouthWest", ResizeEdge::kSouthWest},
      {"West", ResizeEdge::kWest},
  }};
  for (const auto& [text, edge] : kEdges) {
    if (name == text) return edge;
  }
  return std::nullopt;
}

// Each query registration is attempted and kept; the first failure is returned at the end.
Result<void> add_queries(CommandModule& m) {
  std::vector<Result<void>> done;
  done.push_back(query(m, "title", [](const Window& w) { return w.title(); }));
  done.push_back(query(m, "scale_factor", [](const Window& w) { return w.scale_factor(); }));
  done.push_back(query(m, "is_fullscreen", [](const Window& w) { return w.is_fullscreen(); }));
  done.push_back(query(m, "is_minimized", [](const Window& w) { return w.is_minimized(); }));
  done.push_back(query(m, "is_maximized", [](const Window& w) { return w.is_maximized(); }));
  done.push_back(query(m, "is_focused", [](const Window& w) { return w.is_focused(); }));
  done.push_back(query(m, "is_decorated", [](const Window& w) { return w.is_decorated(); }));
  done.push_back(query(m, "is_resizable", [](const Window& w) { return w.is_resizable(); }));
  done.push_back(query(m, "is_maximizable", [](const Window& w) { return w.is_maximizable(); }));
  done.push_back(query(m, "is_minimizable", [](const Window& w) { return w.is_minimizable(); }));
  done.push_back(query(m, "is_closable", [](const Window& w) { return w.is_closable(); }));
  done.push_back(query(m, "is_visible", [](const Window& w) { return w.is_visible(); }));
  done.push_back(query(m, "is_enabled", [](const Window& w) { return w.is_enabled(); }));
  done.push_back(
      query(m, "is_always_on_top", [](const Window& w) { return w.is_always_on_top(); }));
  // Any theme other than Dark is reported as "light".
  done.push_back(query(m, "theme", [](const Window& w) {
    return std::string(w.theme() == Theme::Dark ? "dark" : "light");
  }));
  // The inner size is the content size and the outer size is the whole frame; both are converted
  // with the window's current scale.
  done.push_back(query(m, "inner_size", [](const Window& w) {
    return physical_size_json(w.content_size(), w.scale_factor());
  }));
  done.push_back(query(m, "inner_position", [](const Window& w) {
    // inner_position and outer_frame().origin are separate values from the window, so the inner
    // and outer positions can differ.
    return physical_position_json(w.inner_position(), w.scale_factor());
  }));
  done.push_back(query(m, "outer_size", [](const Window& w) {
    return physical_size_json(w.outer_frame().size, w.scale_factor());
  }));
  done.push_back(query(m, "outer_position", [](const Window& w) {
    return physical_position_json(w.outer_frame().origin, w.scale_factor());
  }));
  // Mobile platforms' scene and activity names; a desktop window has none.
  done.push_back(query(m, "activity_name", [](const Window&) { return Json(nullptr); }));
  // Like activity_name, this always answers null for any existing window.
  done.push_back(query(m, "scene_identifier", [](const Window&) { return Json(nullptr); }));
  done.push_back(
      on_window(m, "current_monitor",
                [](Shell& s, ModuleCall&, const CommandArgs&, Window& w, const std::string&) {
                  // Uses the centre-of-frame rule in current_monitor, so a window spanning two
                  // monitors reports the one under its centre.
                  return monitor_or_null(current_monitor(s, w));
                }));
  for (auto& result : done) {
    if (!result) return std::move(result).take_error();
  }
  return {};
}

Result<void> add_monitor_commands(CommandModule& m) {
  // Monitors are serialised by monitor_json in the order the platform lists them; with no monitors
  // the answer is [].
  if (auto r = set_json_handler(m, "available_monitors",
                                [](Shell& s, ModuleCall&, const CommandArgs&) -> Result<Json> {
                                  Json out = Json::array();
                                  for (const auto& monitor : s.platform().monitors()) {
                                    out.push_back(monitor_json(monitor));
                                  }
                                  return out;
                                });
      !r)
    return r;
  if (auto r = set_json_handler(m, "primary_monitor",
                                [](Shell& s, ModuleCall&, const CommandArgs&) -> Result<Json> {
                                  return monitor_or_null(s.platform().primary_monitor());
                                });
      !r)
    return r;
  if (auto r = set_json_handler(m, "monitor_from_point",
                                [](Shell& s, ModuleCall&, const CommandArgs& args) -> Result<Json> {
                                  // x and y are physical. monitor_at_physical measures each
                                  // monitor in its own scale, so the same numbers can select a
                                  // different monitor than a logical lookup would.
                                  auto x = args.get<double>("x");
                                  if (!x) return std::move(x).take_error();
                                  auto y = args.get<double>("y");
                                  if (!y) return std::move(y).take_error();
                                  return monitor_or_null(
                                      monitor_at_physical(s.platform().monitors(), *x, *y));
                                });
      !r)
    return r;
  if (auto r = set_json_handler(m, "cursor_position",
                                [](Shell& s, ModuleCall&, const CommandArgs&) -> Result<Json> {
                                  // The cursor point is logical. It is scaled by the scale of the
                                  // monitor under it, or by 1 when it is on none, and is not
                                  // rounded. Example: (100.5, 40) on a scale-2 monitor gives {"x":
                                  // 201, "y": 80}.
                                  auto point = s.platform().cursor_position();
                                  if (!point) return std::move(point).take_error();
                                  const auto monitor = monitor_at(s.platform().monitors(), *point);
                                  const double scale = monitor ? monitor->scale : 1.0;
                                  return Json{{"x", point->x * scale}, {"y", point->y * scale}};
                                });
      !r)
    return r;
  return set_json_handler(m, "get_all_windows",
                          [](Shell& s, ModuleCall&, const CommandArgs&) -> Result<Json> {
                            // The host's labels become a JSON array of strings; no windows gives
                            // [].
                            return Json(s.host().window_labels());
                          });
}

// Each action registration is attempted, and the first failure is returned at the end.
Result<void> add_actions(CommandModule& m) {
  std::vector<Result<void>> done;
  done.push_back(action(m, "center", [](Shell&, Window& w, const std::string&) {
    return plain(&Window::center, w);
  }));
  // close and destroy both run on the next pass through on_next_pass; the host call's error, if
  // any, is what answer_later sends.
  done.push_back(on_next_pass(
      m, "close", [](Shell& s, const std::string& label) { return s.host().close_window(label); }));
  done.push_back(on_next_pass(m, "destroy", [](Shell& s, const std::string& label) {
    return s.host().destroy_window(label);
  }));
  done.push_back(action(
      m, "hide", [](Shell&, Window& w, const std::string&) { return plain(&Window::hide, w); }));
  done.push_back(action(
      m, "show", [](Shell&, Window& w, const std::string&) { return plain(&Window::show, w); }));
  done.push_back(action(m, "set_focus", [](Shell&, Window& w, const std::string&) {
    return plain(&Window::focus, w);
  }));
  done.push_back(action(m, "maximize", [](Shell&, Window& w, const std::string&) {
    w.set_maximized(true);
    return Result<void>{};
  }));
  done.push_back(action(m, "unmaximize", [](Shell&, Window& w, const std::string&) {
    w.set_maximized(false);
    return Result<void>{};
  }));
  done.push_back(action(m, "toggle_maximize", [](Shell&, Window& w, const std::string&) {
    // The current state is read first, so a maximized window is restored and any other window is
    // maximized.
    w.set_maximized(!w.is_maximized());
    return Result<void>{};
  }));
  // The drag region's double click: only a window the user could resize changes.
  done.push_back(action(m, "internal_toggle_maximize", [](Shell&, Window& w, const std::string&) {
    // A window that is not both resizable and maximizable is left as it is, and the command still
    // answers null.
    if (w.is_resizable() && w.is_maximizable()) w.set_maximized(!w.is_maximized());
    return Result<void>{};
  }));
  done.push_back(action(m, "minimize", [](Shell&, Window& w, const std::string&) {
    w.set_minimized(true);
    return Result<void>{};
  }));
  done.push_back(action(m, "unminimize", [](Shell&, Window& w, const std::string&) {
    w.set_minimized(false);
    return Result<void>{};
  }));
  // start_move_drag returns a Result, so a drag that cannot start reaches the page as an error.
  done.push_back(action(m, "start_dragging",
                        [](Shell&, Window& w, const std::string&) { return w.start_move_drag(); }));
  for (auto& result : done) {
    if (!result) return std::move(result).take_error();
  }
  return {};
}

Result<void> add_bool_setters(CommandModule& m) {
  std::vector<Result<void>> done;
  // Adapts a void(bool) member function of the window to bool_setter's shape; it always succeeds.
  const auto wrap = [](void (Window::*op)(bool)) {
    return [op](Window& w, bool value) {
      (w.*op)(value);
      return Result<void>{};
    };
  };
  done.push_back(bool_setter(m, "set_always_on_top", wrap(&Window::set_always_on_top)));
  done.push_back(bool_setter(m, "set_always_on_bottom", wrap(&Window::set_always_on_bottom)));
  done.push_back(bool_setter(m, "set_closable", wrap(&Window::set_closable)));
  done.push_back(bool_setter(m, "set_decorations", wrap(&Window::set_decorations)));
  done.push_back(bool_setter(m, "set_resizable", wrap(&Window::set_resizable)));
  done.push_back(bool_setter(m, "set_skip_taskbar", wrap(&Window::set_skip_taskbar)));
  done.push_back(bool_setter(m, "set_visible_on_all_workspaces",
                             wrap(&Window::set_visible_on_all_workspaces)));
  done.push_back(bool_setter(m, "set_fullscreen", wrap(&Window::set_fullscreen)));
  // Linux has no separate "simple" full screen: the window's own full screen serves both.
  done.push_back(bool_setter(m, "set_simple_fullscreen", wrap(&Window::set_fullscreen)));
  // These setters return a Result themselves, which is passed through unchanged.
  done.push_back(bool_setter(m, "set_enabled", [](Window& w, bool v) { return w.set_enabled(v); }));
  done.push_back(
      bool_setter(m, "set_focusable", [](Window& w, bool v) { return w.set_focusable(v); }));
  done.push_back(
      bool_setter(m, "set_maximizable", [](Window& w, bool v) { return w.set_maximizable(v); }));
  done.push_back(
      bool_setter(m, "set_minimizable", [](Window& w, bool v) { return w.set_minimizable(v); }));
  done.push_back(bool_setter(m, "set_cursor_visible",
                             [](Window& w, bool v) { return w.set_cursor_visible(v); }));
  done.push_back(bool_setter(m, "set_ignore_cursor_events",
                             [](Window& w, bool v) { return w.set_ignore_cursor_events(v); }));
  // The window manager draws the shadow on Linux; nothing to change.
  done.push_back(bool_setter(m, "set_shadow", [](Window&, bool) { return Result<void>{}; }));
  // Nothing keeps the screen from being captured on Linux: only "off" can be honoured.
  done.push_back(bool_setter(m, "set_content_protected", [](Window&, bool on) -> Result<void> {
    // Passing true fails with the unsupported error; passing false succeeds and changes nothing.
    if (on) return unsupported_on_linux("set_content_protected");
    return {};
  }));
  done.push_back(bool_setter(m, "set_cursor_grab", [](Window&, bool on) -> Result<void> {
    // The same rule as for content protection: only false succeeds.
    if (on) return unsupported_on_linux("set_cursor_grab");
    return {};
  }));
  for (auto& result : done) {
    if (!result) return std::move(result).take_error();
  }
  return {};
}

Result<void> add_value_setters(CommandModule& m) {
  std::vector<Result<void>> done;
  done.push_back(on_window(m, "set_title",
                           [](Shell&, ModuleCall&, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             // The title must be a string and is set as given; set_title reports
                             // no failure.
                             auto title = args.get<std::string>("value");
                             if (!title) return std::move(title).take_error();
                             w.set_title(*title);
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "set_size",
                           [](Shell&, ModuleCall& call, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             auto value = args.get<Json>("value");
                             if (!value) return std::move(value).take_error();
                             // This sets the content (inner) size, the same size that inner_size
                             // reports. Example: {"Physical": {"width": 1600, "height": 1200}} at
                             // scale 2 becomes 800×600 logical.
                             auto size = size_from_json(*value, w.scale_factor());
                             if (!size) return invalid_arg(call.command, "value", size.error());
                             w.set_content_size(*size);
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "set_min_size",
                           [](Shell&, ModuleCall& call, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             // An empty value passes an empty optional to set_min_size; a present
                             // one is parsed with the window's scale.
                             auto size = optional_size(call, args, w);
                             if (!size) return std::move(size).take_error();
                             w.set_min_size(*size);
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "set_max_size",
                           [](Shell&, ModuleCall& call, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             // Same parsing as set_min_size, applied to the upper bound.
                             auto size = optional_size(call, args, w);
                             if (!size) return std::move(size).take_error();
                             w.set_max_size(*size);
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "set_size_constraints",
                           [](Shell&, ModuleCall& call, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             auto value = args.get<Json>("value");
                             if (!value) return std::move(value).take_error();
                             // size_constraints_from_json is given no scale factor, unlike the
                             // min/max setters above. Both bounds are applied, minimum first.
                             auto constraints = size_constraints_from_json(*value);
                             if (!constraints)
                               return invalid_arg(call.command, "value", constraints.error());
                             w.set_min_size(constraints->min);
                             w.set_max_size(constraints->max);
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "set_position",
                           [](Shell&, ModuleCall& call, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             auto value = args.get<Json>("value");
                             if (!value) return std::move(value).take_error();
                             // Parsed with the window's current scale, as in set_size;
                             // set_position reports no failure.
                             auto point = position_from_json(*value, w.scale_factor());
                             if (!point) return invalid_arg(call.command, "value", point.error());
                             w.set_position(*point);
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "set_cursor_position",
                           [](Shell&, ModuleCall& call, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             auto value = args.get<Json>("value");
                             if (!value) return std::move(value).take_error();
                             // The point is converted with the window's scale before
                             // set_cursor_position, whose error is forwarded.
                             auto point = position_from_json(*value, w.scale_factor());
                             if (!point) return invalid_arg(call.command, "value", point.error());
                             if (Result<void> r = w.set_cursor_position(*point); !r) {
                               return std::move(r).take_error();
                             }
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "set_cursor_icon",
                           [](Shell&, ModuleCall& call, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             auto name = args.get<std::string>("value");
                             if (!name) return std::move(name).take_error();
                             // The page's name is mapped to a CSS cursor name first, and unknown
                             // names are rejected with the name quoted back.
                             auto css = css_cursor(*name);
                             if (!css) {
                               return invalid_arg(call.command, "value",
                                                  "unknown cursor icon `" + *name + "`");
                             }
                             if (Result<void> r = w.set_cursor_icon(*css); !r) {
                               return std::move(r).take_error();
                             }
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "set_theme",
                           [](Shell&, ModuleCall& call, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             // theme_argument has already refused unknown strings; an empty
                             // optional is passed to set_theme as such.
                             auto theme = theme_argument(call, args, "value");
                             if (!theme) return std::move(theme).take_error();
                             w.set_theme(*theme);
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "set_background_color",
                           [](Shell&, ModuleCall& call, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             auto value = args.get_optional<Json>("value");
                             if (!value) return std::move(value).take_error();
                             // An empty value clears the background colour; otherwise
                             // parse_color's error becomes the invalid-args reason.
                             if (!*value) {
                               w.set_background_color(std::nullopt);
                               return Json(nullptr);
                             }
                             auto color = parse_color(**value);
                             if (!color) return invalid_arg(call.command, "value", color.error());
                             w.set_background_color(*color);
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "set_icon",
                           [](Shell& s, ModuleCall& call, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             auto value = args.get<Json>("value");
                             if (!value) return std::move(value).take_error();
                             // The image is read using the calling web view's label. Any read
                             // failure is worded as an invalid `value`, and set_icon's own error
                             // is forwarded.
                             auto image = image_from_argument(s, call.webview_label, *value);
                             if (!image) return invalid_arg(call.command, "value", image.error());
                             if (Result<void> r = w.set_icon(to_icon(*image)); !r) {
                               return std::move(r).take_error();
                             }
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "request_user_attention",
                           [](Shell&, ModuleCall& call, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             auto value = args.get_optional<std::string>("value");
                             if (!value) return std::move(value).take_error();
                             std::optional<platform::UserAttention> kind;
                             // An empty optional equals neither string, so `kind` stays empty and
                             // request_user_attention is called with nothing. Any other string is
                             // rejected.
                             if (*value == "critical") {
                               kind = platform::UserAttention::kCritical;
                             } else if (*value == "informational") {
                               kind = platform::UserAttention::kInformational;
                             } else if (*value) {
                               return invalid_arg(
                                   call.command, "value",
                                   "expected \"critical\", \"informational\" or null");
                             }
                             if (Result<void> r = w.request_user_attention(kind); !r)
                               return std::move(r).take_error();
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "start_resize_dragging",
                           [](Shell&, ModuleCall& call, const CommandArgs& args, Window& w,
                              const std::string&) -> Result<Json> {
                             auto name = args.get<std::string>("value");
                             if (!name) return std::move(name).take_error();
                             // Uses the exact, case-sensitive edge names from resize_edge;
                             // anything else is rejected with the name quoted back.
                             auto edge = resize_edge(*name);
                             if (!edge) {
                               return invalid_arg(call.command, "value",
                                                  "unknown resize direction `" + *name + "`");
                             }
                             if (Result<void> r = w.start_resize_drag(*edge); !r) {
                               return std::move(r).take_error();
                             }
                             return Json(nullptr);
                           }));
  // Looks that only macOS and Windows draw: accepted and checked, with nothing to change.
  done.push_back(on_window(m, "set_effects",
                           [](Shell&, ModuleCall& call, const CommandArgs& args, Window&,
                              const std::string&) -> Result<Json> {
                             // Only the shape of the value is checked: absent or empty is
                             // accepted, a non-object is refused, and an object is accepted with
                             // no effect.
                             auto value = args.get_optional<Json>("value");
                             if (!value) return std::move(value).take_error();
                             if (*value && !(*value)->is_object()) {
                               return invalid_arg(call.command, "value", "expected an object");
                             }
                             return Json(nullptr);
                           }));
  done.push_back(on_window(m, "set_title_bar_style",
                           [](Shell&, ModuleCall&, const CommandArgs& args, Window&,
                              const std::string&) -> Result<Json> {
                             // The value must read as a string, but it is not used afterwards.
                             auto value = args.get<std::string>("value");
                             if (!value) return std::move(value).take_error();
                             return Json(nullptr);
                           }));
  // Taskbar and dock decorations have no common Linux interface.
  for (std::string_view command :
       {"set_badge_count", "set_badge_label", "set_overlay_icon", "set_progress_bar"}) {
    // The command name is captured so the error names the command that was called; the
    // string_views refer to string literals.
    done.push_back(on_window(
        m, command,
        [command](Shell&, ModuleCall&, const CommandArgs&, Window&,
                  const std::string&) -> Result<Json> { return unsupported_on_linux(command); }));
  }
  // Reached after every value setter has been attempted; the first failure is returned.
  for (auto& result : done) {
    if (!result) return std::move(result).take_error();
  }
  return {};
}

}  // namespace

// Fails if the shell registered no module named "window". The groups are registered in order, a
// failure skips the rest, and "create" is registered only after all of them succeed.
Result<void> add_window_commands(Shell& shell) {
  auto found = command_module(shell, "window");
  if (!found) return std::move(found).take_error();
  CommandModule& module = **found;
  if (Result<void> r = add_queries(module); !r) return r;
  if (Result<void> r = add_monitor_commands(module); !r) return r;
  if (Result<void> r = add_actions(module); !r) return r;
  if (Result<void> r = add_bool_setters(module); !r) return r;
  if (Result<void> r = add_value_setters(module); !r) return r;
  // Window creation is handed to create_window_later; this handler sends no answer of its own.
  return module.set_handler("create", [](Shell& s, ModuleCall& call) {
    const CommandArgs args(call.command, call.call.body);
    create_window_later(s, call, args);
  });
}

}  // namespace sash::modules
