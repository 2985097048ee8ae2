/*
 * Registers the "webview" module's commands on the shell. Most commands go through on_webview,
 * which resolves the target label (the `label` argument or the caller's own web view) and looks up
 * the native view, failing with "webview not found" before the command's lambda runs. Those
 * lambdas answer through set_json_handler's adapter. Closing and reparenting go through
 * on_next_pass instead: it checks the label at once, defers the host call with answer_later, and
 * afterwards updates the manager's window-to-web-view registry with move_in_registry.
 * add_webview_commands registers queries, actions and lifecycle commands in that order and stops
 * at the first registration failure.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "shell/modules/modules.hpp"
#include "shell/modules/support.hpp"
#include "shell/modules/window_create.hpp"

namespace sash::modules {
namespace {

using View = platform::NativeWebView;
using ViewFn = std::function<Result<Json>(Shell&, ModuleCall&, const CommandArgs&, View&,
                                          const std::string& label)>;

// The scale of the window holding a web view (1 when it cannot be told).
double scale_of(Shell& shell, const std::string& webview) {
  // window_of_webview gives the holding window's label when one is known; a known label whose
  // native window is missing also falls through to 1. Example: a view in a window at scale 2 with
  // a logical width of 400 is reported as 800 physical pixels.
  if (auto window = shell.host().window_of_webview(webview)) {
    if (platform::NativeWindow* native = shell.host().window(*window)) {
      return native->scale_factor();
    }
  }
  return 1.0;
}

// Wraps a web-view command so `fn` only ever runs with a live native view and its resolved label;
// a label error from target_webview_label is passed back to the page unchanged.
Result<void> on_webview(CommandModule& module, std::string_view command, ViewFn fn) {
  return set_json_handler(module, command,
                          [fn = std::move(fn)](Shell& shell, ModuleCall& call,
                                               const CommandArgs& args) -> Result<Json> {
                            auto label = target_webview_label(call, args);
                            if (!label) return std::move(label).take_error();
                            // A null pointer means the host has no web view under that label, for
                            // example once it has been closed.
                            View* view = shell.host().webview(*label);
                            if (view == nullptr) return Error{"webview not found"};
                            return fn(shell, call, args, *view, *label);
                          });
}

// Maps a void result to the page's answer: null on success, otherwise the error as it came.
Result<Json> done(Result<void> result) {
  if (!result) return std::move(result).take_error();
  return Json(nullptr);
}

// Registers the read-only commands; the first registration that fails is returned and the later
// ones are not attempted.
Result<void> add_queries(CommandModule& m) {
  if (auto r = set_json_handler(m, "get_all_webviews",
                                [](Shell& s, ModuleCall&, const CommandArgs&) -> Result<Json> {
                                  // Window labels come from the host and web-view labels from the
                                  // manager's registry, which is why close and reparent keep that
                                  // registry in step. Windows without web views add nothing, and
                                  // no windows gives [].
                                  Json out = Json::array();
                                  for (const std::string& window : s.host().window_labels()) {
                                    for (const std::string& view :
                                         s.manager().webview_labels(window)) {
                                      out.push_back({{"label", view}, {"windowLabel", window}});
                                    }
                                  }
                                  return out;
                                });
      !r)
    return r;
  if (auto r = on_webview(m, "webview_position",
                          [](Shell& s, ModuleCall&, const CommandArgs&, View& v,
                             const std::string& label) -> Result<Json> {
                            // bounds() is in logical pixels and is turned into physical ones with
                            // the holding window's scale. Example: origin (10.4, 20) at scale 1.5
                            // gives (15.6, 30), rounded to (16, 30).
                            auto bounds = v.bounds();
                            if (!bounds) return std::move(bounds).take_error();
                            return physical_position_json(bounds->origin, scale_of(s, label));
                          });
      !r)
    return r;
  return on_webview(m, "webview_size",
                    [](Shell& s, ModuleCall&, const CommandArgs&, View& v,
                       const std::string& label) -> Result<Json> {
                      // Same conversion as the position query, applied to the size: 300×200
                      // logical at scale 2 is reported as 600×400.
                      auto bounds = v.bounds();
                      if (!bounds) return std::move(bounds).take_error();
                      return physical_size_json(bounds->size, scale_of(s, label));
                    });
}

// Every registration is attempted and its result kept; afterwards the first failure in
// registration order is returned.
Result<void> add_actions(CommandModule& m) {
  std::vector<Result<void>> results;
  // This build has no developer tools; the toggle changes nothing.
  results.push_back(on_webview(m, "internal_toggle_devtools",
                               [](Shell&, ModuleCall&, const CommandArgs&, View&,
                                  const std::string&) -> Result<Json> { return Json(nullptr); }));
  // The print dialog runs its own loop: it opens on the next pass, not inside the web view's
  // callback, and the call is answered once it is on its way.
  results.push_back(on_webview(m, "print",
                               [](Shell& s, ModuleCall&, const CommandArgs&, View&,
                                  const std::string& label) -> Result<Json> {
                                 // The posted closure captures the host and a copy of the label,
                                 // not the View reference. On the next pass it looks the label up
                                 // again and does nothing if no web view remains.
                                 WindowHost* host = &s.host();
                                 const bool queued = host->proxy().send([host, label] {
                                   if (View* view = host->webview(label)) view->print();
                                 });
                                 // send() reports false when the loop is not running; the page
                                 // then gets this error. Otherwise the page gets null right away,
                                 // before the dialog has opened.
                                 if (!queued) return Error{"the event loop is not running"};
                                 return Json(nullptr);
                               }));
  results.push_back(on_webview(m, "set_webview_zoom",
                               [](Shell&, ModuleCall& call, const CommandArgs& args, View& v,
                                  const std::string&) -> Result<Json> {
                                 auto value = args.get<double>("value");
                                 if (!value) return std::move(value).take_error();
                                 // NaN, infinities, zero and negative values are refused with the
                                 // invalid-args error. For example, 0 and -1 are rejected, while
                                 // 1.5 is passed to set_zoom.
                                 if (!std::isfinite(*value) || *value <= 0) {
                                   return invalid_arg(call.command, "value",
                                                      "the zoom factor must be above 0");
                                 }
                                 v.set_zoom(*value);
                                 return Json(nullptr);
                               }));
  results.push_back(on_webview(
      m, "set_webview_focus",
      [](Shell&, ModuleCall&, const CommandArgs&, View& v, const std::string&) -> Result<Json> {
        // focus() reports no failure, so this command always answers null.
        v.focus();
        return Json(nullptr);
      }));
  results.push_back(on_webview(
      m, "webview_hide", [](Shell&, ModuleCall&, const CommandArgs&, View& v, const std::string&) {
        // set_visible returns a Result, so a platform failure reaches the page as an error instead
        // of null.
        return done(v.set_visible(false));
      }));
  results.push_back(on_webview(
      m, "webview_show", [](Shell&, ModuleCall&, const CommandArgs&, View& v, const std::string&) {
        return done(v.set_visible(true));
      }));
  results.push_back(on_webview(m, "clear_all_browsing_data",
                               [](Shell&, ModuleCall&, const CommandArgs&, View& v,
                                  const std::string&) { return done(v.clear_browsing_data()); }));
  results.push_back(on_webview(m, "set_webview_auto_resize",
                               [](Shell&, ModuleCall&, const CommandArgs& args, View& v,
                                  const std::string&) -> Result<Json> {
                                 // The value must read as a bool; the setter's own error is
                                 // forwarded through done().
                                 auto value = args.get<bool>("value");
                                 if (!value) return std::move(value).take_error();
                                 return done(v.set_auto_resize(*value));
                               }));
  results.push_back(on_webview(m, "set_webview_background_color",
                               [](Shell&, ModuleCall& call, const CommandArgs& args, View& v,
                                  const std::string&) -> Result<Json> {
                                 // An empty value clears the background colour. Otherwise
                                 // parse_color's error text becomes the reason in the invalid-args
                                 // message.
                                 auto value = args.get_optional<Json>("value");
                                 if (!value) return std::move(value).take_error();
                                 if (!*value) return done(v.set_background_color(std::nullopt));
                                 auto color = parse_color(**value);
                                 if (!color) {
                                   return invalid_arg(call.command, "value", color.error());
                                 }
                                 return done(v.set_background_color(*color));
                               }));
  results.push_back(on_webview(m, "set_webview_position",
                               [](Shell& s, ModuleCall& call, const CommandArgs& args, View& v,
                                  const std::string& label) -> Result<Json> {
                                 // position_from_json accepts the plain, Logical and Physical
                                 // forms. Example: {"Physical": {"x": 300, "y": 150}} in a window
                                 // at scale 1.5 becomes logical (200, 100).
                                 auto value = args.get<Json>("value");
                                 if (!value) return std::move(value).take_error();
                                 auto point = position_from_json(*value, scale_of(s, label));
                                 if (!point) {
                                   return invalid_arg(call.command, "value", point.error());
                                 }
                                 // The current bounds are read after the value is parsed, so a bad
                                 // value is reported first. Only the origin is replaced; the size
                                 // stays as it was.
                                 auto bounds = v.bounds();
                                 if (!bounds) return std::move(bounds).take_error();
                                 return done(v.set_bounds({*point, bounds->size}));
                               }));
  results.push_back(on_webview(m, "set_webview_size",
                               [](Shell& s, ModuleCall& call, const CommandArgs& args, View& v,
                                  const std::string& label) -> Result<Json> {
                                 auto value = args.get<Json>("value");
                                 if (!value) return std::move(value).take_error();
                                 // The mirror of set_webview_position: the size is converted with
                                 // the window's scale, and the current origin is kept.
                                 auto size = size_from_json(*value, scale_of(s, label));
                                 if (!size) return invalid_arg(call.command, "value", size.error());
                                 auto bounds = v.bounds();
                                 if (!bounds) return std::move(bounds).take_error();
                                 return done(v.set_bounds({bounds->origin, *size}));
                               }));
  // Reached only after every registration above has been attempted; the first failure is reported.
  for (auto& result : results) {
    if (!result) return std::move(result).take_error();
  }
  return {};
}

// Keeps the shell's registry of which window holds which web view in step with the host.
void move_in_registry(Manager& manager, const std::string& webview,
                      const std::optional<std::string>& to) {
  // The manager stores each window's list whole, so removal rewrites the old window's list without
  // the label (std::remove drops every copy). With `to` empty, as on close, only the removal
  // happens. Example: "main" holds ["a","b"] and "aux" holds ["c"]; moving "b" to "aux" leaves
  // "main" with ["a"] and "aux" with ["c","b"]. Reparenting into the same window puts the label
  // once, at the end of that window's list.
  if (auto from = manager.window_of_webview(webview)) {
    std::vector<std::string> views = manager.webview_labels(*from);
    views.erase(std::remove(views.begin(), views.end(), webview), views.end());
    manager.add_window(*from, std::move(views));
  }
  if (to) {
    std::vector<std::string> views = manager.webview_labels(*to);
    views.push_back(webview);
    manager.add_window(*to, std::move(views));
  }
}

// Closing and moving a web view happen on the next pass of the loop: the web view may be the
// caller's own, which must not go from inside its own callback.
Result<void> on_next_pass(
    CommandModule& module, std::string_view command,
    std::function<Result<std::function<Result<void>(Shell&)>>(const CommandArgs&, std::string)>
        prepare) {
  // This handler answers the page itself. Errors found now are sent at once with
  // respond(ResponseError); only when the label resolves, the web view exists and prepare succeeds
  // is the work handed to answer_later, which answers later.
  return module.set_handler(command,
                            [prepare = std::move(prepare)](Shell& shell, ModuleCall& call) {
                              const CommandArgs args(call.command, call.call.body);
                              auto label = target_webview_label(call, args);
                              if (!label) {
                                call.respond(ResponseError{Json(label.error())});
                                return;
                              }
                              // The existence check happens now, so a wrong label fails
                              // immediately rather than on the next pass.
                              if (shell.host().webview(*label) == nullptr) {
                                call.respond(ResponseError{Json("webview not found")});
                                return;
                              }
                              // prepare runs synchronously, so argument errors (such as reparent's
                              // missing `window`) are answered before anything is queued.
                              auto work = prepare(args, *label);
                              if (!work) {
                                call.respond(ResponseError{Json(work.error())});
                                return;
                              }
                              answer_later(shell, call, std::move(work).value());
                            });
}

Result<void> add_lifecycle(CommandModule& m) {
  if (auto r = on_next_pass(
          m, "webview_close",
          [](const CommandArgs&, std::string label) -> Result<std::function<Result<void>(Shell&)>> {
            // The label is copied into the deferred closure because the closure runs after this
            // handler has returned.
            return std::function<Result<void>(Shell&)>([label](Shell& s) -> Result<void> {
              // The registry is touched only when the host reports a successful close, so a failed
              // close leaves it as it was.
              if (Result<void> closed = s.host().close_webview(label); !closed) return closed;
              move_in_registry(s.manager(), label, std::nullopt);
              return {};
            });
          });
      !r)
    return r;
  if (auto r = on_next_pass(
          m, "reparent",
          [](const CommandArgs& args,
             std::string label) -> Result<std::function<Result<void>(Shell&)>> {
            // The destination window is only read as a string here; whether it exists is left to
            // reparent_webview when the work runs.
            auto window = args.get<std::string>("window");
            if (!window) return std::move(window).take_error();
            return std::function<Result<void>(Shell&)>(
                [label, window = *window](Shell& s) -> Result<void> {
                  // As with close, the registry is updated only after the host has moved the view
                  // successfully.
                  if (Result<void> moved = s.host().reparent_webview(label, window); !moved) {
                    return moved;
                  }
                  move_in_registry(s.manager(), label, window);
                  return {};
                });
          });
      !r)
    return r;
  // Creation is handed to create_window_later along with the parsed arguments; this handler sends
  // no answer of its own.
  if (auto r = m.set_handler("create_webview_window",
                             [](Shell& s, ModuleCall& call) {
                               const CommandArgs args(call.command, call.call.body);
                               create_window_later(s, call, args);
                             });
      !r)
    return r;
  // Same hand-off as create_webview_window, but for a web view, through create_webview_later.
  return m.set_handler("create_webview", [](Shell& s, ModuleCall& call) {
    const CommandArgs args(call.command, call.call.body);
    create_webview_later(s, call, args);
  });
}

}  // namespace

// Fails if the shell registered no module named "webview". Otherwise the three groups are
// registered in order, and a failure in one skips the groups after it.
Result<void> add_webview_commands(Shell& shell) {
  auto found = command_module(shell, "webview");
  if (!found) return std::move(found).take_error();
  CommandModule& module = **found;
  if (Result<void> r = add_queries(module); !r) return r;
  if (Result<void> r = add_actions(module); !r) return r;
  return add_lifecycle(module);
}

}  // namespace sash::modules
