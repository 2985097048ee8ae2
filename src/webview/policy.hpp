#pragma once
// What a web view answers to its page and user, as rules apart from the platform calls that
// carry them out.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/url.hpp"
#include "context/window_definition.hpp"

namespace sash {

// ---- Navigation ----

enum class NavigationDecision : std::uint8_t { kAllow, kCancel };

// A hook answers true to let the navigation go on.
using NavigationHook = std::function<bool(const Url&)>;

// Downloads are cancelled (no download handler); an unparsable URL is allowed; otherwise the
// web view's own hook, then the plug-ins' hooks in order, and the first "no" cancels.
[[nodiscard]] NavigationDecision decide_navigation(std::string_view url, bool is_download,
                                                   const NavigationHook* webview_hook,
                                                   std::span<const NavigationHook> plugin_hooks);

// A response the web view cannot display is still allowed: without a download handler the
// load just stops and nothing is saved.
[[nodiscard]] NavigationDecision decide_response(bool can_display) noexcept;

// ---- New windows ----

enum class NewWindowDecision : std::uint8_t { kRefuse, kAllow };
// Answers whether a new-window request may open; without a handler it is refused.
using NewWindowHook = std::function<bool(std::string_view url)>;
[[nodiscard]] NewWindowDecision decide_new_window(std::string_view url, const NewWindowHook* hook);

// ---- Script dialogs: the shell shows none ----

enum class ScriptDialogKind : std::uint8_t { kAlert, kConfirm, kPrompt, kBeforeUnload };

struct ScriptDialogAnswer {
  bool confirmed = false;           // confirm()'s result; for before-unload: may leave
  std::optional<std::string> text;  // prompt()'s result; nothing means null
  friend bool operator==(const ScriptDialogAnswer&, const ScriptDialogAnswer&) = default;
};
[[nodiscard]] ScriptDialogAnswer answer_script_dialog(ScriptDialogKind kind) noexcept;

// ---- Camera and microphone ----

enum class PermissionDecision : std::uint8_t { kGrant, kAskDefault };
// The window's own origin is granted without a prompt; any other goes to the web view's own
// prompt. An opaque ("null") origin is never treated as the window's.
[[nodiscard]] PermissionDecision decide_media_capture(std::string_view request_origin,
                                                      std::string_view window_origin) noexcept;

// ---- File choosing ----

struct FileChooserOptions {
  bool choose_files = true;
  bool multiple = false;
  bool directories = false;
  bool application_modal = true;
  friend bool operator==(const FileChooserOptions&, const FileChooserOptions&) = default;
};
[[nodiscard]] FileChooserOptions file_chooser_options(bool page_allows_multiple,
                                                      bool page_wants_directories) noexcept;

// ---- Positions: pointer locations go to pages in whole points, cut toward zero ----

[[nodiscard]] std::int64_t whole_points(double value) noexcept;

// ---- Extra mouse buttons ----

struct MouseModifiers {
  bool control = false;
  bool meta = false;  // Command on macOS, Super elsewhere
  bool shift = false;
  bool alt = false;  // Option on macOS
};

struct ExtraMouseButtonEvent {
  int button = 3;             // counted from 0; only 3 and 4 are built by the shell
  std::uint32_t buttons = 0;  // mask of buttons held, as the system reports it
  double x = 0;               // pointer inside the web view, points from the top left
  double y = 0;
  double window_screen_x = 0;  // the window's position on the screen
  double window_screen_y = 0;
  std::int64_t click_count = 1;
  MouseModifiers modifiers;
  bool is_up = false;
};

// The script that dispatches the synthetic "mousedown"/"mouseup" on the element under the
// pointer and, after an uncancelled "mouseup", steps history (3 back, 4 forward). Nothing for
// other buttons: those go to the web view as usual.
[[nodiscard]] std::optional<std::string> extra_mouse_button_script(
    const ExtraMouseButtonEvent& event);

// ---- Zoom keys: the level the page bridge keeps ----

inline constexpr double kZoomMin = 0.2;
inline constexpr double kZoomMax = 10.0;
inline constexpr double kZoomStep = 0.2;
inline constexpr double kZoomDefault = 1.0;
// The level kept inside the range.
[[nodiscard]] double clamp_zoom(double level) noexcept;

// ---- Scripts evaluated before the first commit ----

// Holds scripts until the first navigation commits, then hands them out in order; after that
// every script runs at once. Used on the main thread only.
class PendingScripts {
 public:
  // The script to run now, or nothing when it was held.
  [[nodiscard]] std::optional<std::string> submit(std::string script);
  // Marks a commit; the first one returns the held scripts in the order they were asked.
  [[nodiscard]] std::vector<std::string> commit();
  [[nodiscard]] bool committed() const noexcept { return committed_; }
  [[nodiscard]] std::size_t held() const noexcept { return held_.size(); }

 private:
  bool committed_ = false;
  std::vector<std::string> held_;
};

// ---- Settings a web view is created with ----

enum class InactiveSchedulingPolicy : std::uint8_t { kNone, kSuspend, kThrottle };

struct WebViewSettings {
  std::optional<std::string> start_address;  // nothing for "about:blank"
  bool visible = true;
  bool accept_first_mouse = false;
  bool incognito = false;
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  std::optional<std::string> user_agent;
  std::optional<Url> proxy_url;  // has no effect in this build
  std::optional<Color> background_color;
  std::optional<InactiveSchedulingPolicy> inactive_scheduling;
  bool javascript_disabled = false;
  bool autoplay = true;
  bool back_forward_gestures = false;
  bool link_preview = true;
  bool drag_drop_handling = true;
  bool zoom_hotkeys = false;
  bool developer_tools = false;  // not part of this build, whatever the definition asks
  bool picture_in_picture = true;
  bool tab_focuses_links = true;
  friend bool operator==(const WebViewSettings&, const WebViewSettings&) = default;
};

[[nodiscard]] InactiveSchedulingPolicy inactive_scheduling_policy(
    BackgroundThrottling throttling) noexcept;

[[nodiscard]] WebViewSettings webview_settings(const WindowDefinition& definition);

}  // namespace sash
