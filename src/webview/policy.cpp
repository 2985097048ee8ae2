/*
 * Turns web view events into answers. Navigation and new-window requests go through optional
 * hooks, script dialogs get fixed answers, and camera or microphone access is granted only to the
 * window's own origin. Extra mouse buttons become a generated page script. PendingScripts holds
 * scripts submitted before the first commit and releases them once, in order. webview_settings
 * maps a window definition onto the creation settings and leaves unmapped fields at their
 * defaults.
 */
#include "webview/policy.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "webview/content_scheme.hpp"

namespace sash {
namespace {

// Writes a C++ bool as a JavaScript literal for the generated scripts.
const char* js_bool(bool value) { return value ? "true" : "false"; }

}  // namespace

NavigationDecision decide_navigation(std::string_view url, bool is_download,
                                     const NavigationHook* webview_hook,
                                     std::span<const NavigationHook> plugin_hooks) {
  // A download is cancelled before any hook runs, so hooks never see download URLs.
  if (is_download) return NavigationDecision::kCancel;
  const std::optional<Url> parsed = parse_url(url);
  // Hooks take a parsed Url, so a URL that fails to parse skips every hook and is allowed.
  if (!parsed) return NavigationDecision::kAllow;
  // A null pointer and an empty std::function both count as no hook. Calling an empty one would
  // throw std::bad_function_call.
  if (webview_hook != nullptr && *webview_hook && !(*webview_hook)(*parsed)) {
    return NavigationDecision::kCancel;
  }
  for (const NavigationHook& hook : plugin_hooks) {
    // Plug-in hooks run in span order and stop at the first false, so later hooks are not asked.
    if (hook && !hook(*parsed)) return NavigationDecision::kCancel;
  }
  return NavigationDecision::kAllow;
}

NavigationDecision decide_response(bool /*can_display*/) noexcept {
  return NavigationDecision::kAllow;
}

NewWindowDecision decide_new_window(std::string_view url, const NewWindowHook* hook) {
  // A missing or empty handler refuses; otherwise the handler's answer decides.
  if (hook == nullptr || !*hook) return NewWindowDecision::kRefuse;
  return (*hook)(url) ? NewWindowDecision::kAllow : NewWindowDecision::kRefuse;
}

ScriptDialogAnswer answer_script_dialog(ScriptDialogKind kind) noexcept {
  switch (kind) {
    case ScriptDialogKind::kAlert:
    case ScriptDialogKind::kConfirm:
    case ScriptDialogKind::kPrompt:
      // With no dialog shown, confirm() reads as false and prompt() as null.
      return ScriptDialogAnswer{false, std::nullopt};
    case ScriptDialogKind::kBeforeUnload:
      // No dialog can be shown, so leaving the page is never blocked by one.
      return ScriptDialogAnswer{true, std::nullopt};
  }
  // Reached only for a value outside the enumerators, which gets the same answer as an alert.
  return ScriptDialogAnswer{false, std::nullopt};
}

PermissionDecision decide_media_capture(std::string_view request_origin,
                                        std::string_view window_origin) noexcept {
  // Every opaque origin serialises as "null", so equality there says nothing about identity.
  if (window_origin == kNullOrigin || request_origin.empty()) {
    return PermissionDecision::kAskDefault;
  }
  // Only an exact string match of the two origins grants. Any difference, such as another port or
  // scheme, goes to the default prompt.
  return request_origin == window_origin ? PermissionDecision::kGrant
                                         : PermissionDecision::kAskDefault;
}

FileChooserOptions file_chooser_options(bool page_allows_multiple,
                                        bool page_wants_directories) noexcept {
  FileChooserOptions options;
  // choose_files and application_modal keep their defaults of true; only the page's two wishes are
  // copied.
  options.multiple = page_allows_multiple;
  options.directories = page_wants_directories;
  return options;
}

std::int64_t whole_points(double value) noexcept {
  // NaN and infinities become 0, which keeps the cast below defined.
  if (!std::isfinite(value)) return 0;
  constexpr double kLimit = 9.0e15;  // well inside both int64 and exact doubles
  // Clamping first keeps the cast in range. trunc cuts toward zero, so 12.9 gives 12 and -12.9
  // gives -12.
  return static_cast<std::int64_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

std::optional<std::string> extra_mouse_button_script(const ExtraMouseButtonEvent& event) {
  // Only buttons 3 and 4 get a script; any other button returns nothing.
  if (event.button != 3 && event.button != 4) return std::nullopt;
  const std::string x = std::to_string(whole_points(event.x));
  const std::string y = std::to_string(whole_points(event.y));
  // Each part is cut to whole points before adding. For example, a window at 100.7 with the
  // pointer at 20.5 gives a screen position of 100 + 20 = 120.
  const std::string screen_x =
      std::to_string(whole_points(event.window_screen_x) + whole_points(event.x));
  const std::string screen_y =
      std::to_string(whole_points(event.window_screen_y) + whole_points(event.y));
  const char* type = event.is_up ? "mouseup" : "mousedown";
  // Button 3 goes back in history and button 4 goes forward.
  const char* step = event.button == 3 ? "history.back()" : "history.forward()";

  // Only numbers, booleans and fixed words are put in: nothing from the page reaches the text.
  std::string script;
  script.reserve(1024);
  script += "(function () {\n";
  script += "  var x = " + x + ", y = " + y + ";\n";
  // Falls back to the root element when nothing lies under the point.
  script += "  var target = document.elementFromPoint(x, y) || document.documentElement;\n";
  script += "  if (!target) return;\n";
  script += std::string("  var event = new MouseEvent(\"") + type + "\", {\n";
  script += "    view: window, button: " + std::to_string(event.button) +
            ", buttons: " + std::to_string(event.buttons) + ",\n";
  script += "    clientX: x, clientY: y, screenX: " + screen_x + ", screenY: " + screen_y + ",\n";
  script += "    detail: " + std::to_string(event.click_count) + ",\n";
  script += "    bubbles: true, cancelable: true, composed: true,\n";
  script += std::string("    ctrlKey: ") + js_bool(event.modifiers.control) +
            ", metaKey: " + js_bool(event.modifiers.meta) +
            ", shiftKey: " + js_bool(event.modifiers.shift) +
            ", altKey: " + js_bool(event.modifiers.alt) + "\n";
  script += "  });\n";
  // x, y, layerX, layerY, pageX and pageY are defined on the event, so they report the same point
  // as clientX and clientY.
  script += "  Object.defineProperties(event, {\n";
  script += "    x: { value: x }, y: { value: y }, layerX: { value: x }, layerY: { value: y },\n";
  script += "    pageX: { value: x }, pageY: { value: y }\n";
  script += "  });\n";
  script += "  event.cancelBubble = false;\n";
  script += "  var proceed = target.dispatchEvent(event);\n";
  // History moves only on the up event and only when dispatchEvent returns true. It returns false
  // once a listener cancels this cancelable event.
  if (event.is_up) script += std::string("  if (proceed) ") + step + ";\n";
  script += "})();\n";
  return script;
}

double clamp_zoom(double level) noexcept {
  // std::clamp would pass NaN through, because every comparison with NaN is false, so NaN resets
  // to the default of 1.0. Infinities clamp to 0.2 or 10.0.
  if (std::isnan(level)) return kZoomDefault;
  return std::clamp(level, kZoomMin, kZoomMax);
}

std::optional<std::string> PendingScripts::submit(std::string script) {
  // After the first commit, every script is handed straight back to run now.
  if (committed_) return script;
  held_.push_back(std::move(script));
  return std::nullopt;
}

std::vector<std::string> PendingScripts::commit() {
  // Only the first commit returns the held scripts; later calls return an empty list.
  if (committed_) return {};
  committed_ = true;
  // exchange hands out the held scripts in submit order and leaves the holder empty.
  return std::exchange(held_, {});
}

InactiveSchedulingPolicy inactive_scheduling_policy(BackgroundThrottling throttling) noexcept {
  switch (throttling) {
    case BackgroundThrottling::Disabled:
      return InactiveSchedulingPolicy::kNone;
    case BackgroundThrottling::Suspend:
      return InactiveSchedulingPolicy::kSuspend;
    case BackgroundThrottling::Throttle:
      return InactiveSchedulingPolicy::kThrottle;
  }
  // A value outside the enumerators falls back to throttling.
  return InactiveSchedulingPolicy::kThrottle;
}

WebViewSettings webview_settings(const WindowDefinition& definition) {
  WebViewSettings settings;
  std::string address = start_address(definition.url);
  // An address of "about:blank" leaves start_address empty; any other address is kept.
  if (address != "about:blank") settings.start_address = std::move(address);
  settings.visible = definition.visible;
  settings.accept_first_mouse = definition.accept_first_mouse;
  settings.incognito = definition.incognito;
  settings.data_store_identifier = definition.data_store_identifier;
  settings.user_agent = definition.user_agent;
  settings.proxy_url = definition.proxy_url;
  settings.background_color = definition.background_color;
  // The policy is set only when the definition names one; otherwise it stays empty.
  if (definition.background_throttling) {
    settings.inactive_scheduling = inactive_scheduling_policy(*definition.background_throttling);
  }
  settings.javascript_disabled = definition.javascript_disabled;
  settings.link_preview = definition.allow_link_preview;
  settings.drag_drop_handling = definition.drag_drop_enabled;
  // Fields not set here, such as autoplay and developer_tools, keep their struct defaults.
  settings.zoom_hotkeys = definition.zoom_hotkeys_enabled;
  return settings;
}

}  // namespace sash
