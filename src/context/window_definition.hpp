#pragma once
// The window definition: one window of the configuration, also the JSON argument of the
// window-creation commands. Fields keep the declaration order of the JSON array form.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.hpp"
#include "base/url.hpp"

namespace sash {

// `url`: an http(s) address, an absolute URL of another scheme, or a built-in content path.
struct ExternalUrl {
  Url url;
  friend bool operator==(const ExternalUrl&, const ExternalUrl&) = default;
};
struct CustomSchemeUrl {
  Url url;
  friend bool operator==(const CustomSchemeUrl&, const CustomSchemeUrl&) = default;
};
struct BuiltInPath {
  std::string path;
  friend bool operator==(const BuiltInPath&, const BuiltInPath&) = default;
};
using WindowUrl = std::variant<ExternalUrl, CustomSchemeUrl, BuiltInPath>;

// Classifies a text as a window address (never fails: a non-URL is a built-in path).
[[nodiscard]] WindowUrl classify_window_url(std::string_view text);

struct OverflowMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const OverflowMargin&, const OverflowMargin&) = default;
};
using PreventOverflow = std::variant<bool, OverflowMargin>;

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
  friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

inline constexpr const char* kDefaultWindowTitle = "Sash App";

struct WindowDefinition {
  std::string label = "main";                                  // 0
  bool create = true;                                          // 1
  WindowUrl url = BuiltInPath{"index.html"};                   // 2
  std::optional<std::string> user_agent;                       // 3
  bool drag_drop_enabled = true;                               // 4
  bool center = false;                                         // 5
  std::optional<double> x;                                     // 6
  std::optional<double> y;                                     // 7
  double width = 800;                                          // 8
  double height = 600;                                         // 9
  std::optional<double> min_width;                             // 10
  std::optional<double> min_height;                            // 11
  std::optional<double> max_width;                             // 12
  std::optional<double> max_height;                            // 13
  std::optional<PreventOverflow> prevent_overflow;             // 14
  bool resizable = true;                                       // 15
  bool maximizable = true;                                     // 16
  bool minimizable = true;                                     // 17
  bool closable = true;                                        // 18
  std::string title = kDefaultWindowTitle;                     // 19
  bool fullscreen = false;                                     // 20
  bool focus = true;                                           // 21
  bool focusable = true;                                       // 22
  bool transparent = false;                                    // 23
  bool maximized = false;                                      // 24
  bool visible = true;                                         // 25
  bool decorations = true;                                     // 26
  bool always_on_bottom = false;                               // 27
  bool always_on_top = false;                                  // 28
  bool visible_on_all_workspaces = false;                      // 29
  bool content_protected = false;                              // 30
  bool skip_taskbar = false;                                   // 31
  std::optional<std::string> window_classname;                 // 32
  std::optional<Theme> theme;                                  // 33
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;      // 34
  std::optional<LogicalPosition> traffic_light_position;       // 35
  bool hidden_title = false;                                   // 36
  bool accept_first_mouse = false;                             // 37
  std::optional<std::string> tabbing_identifier;               // 38
  std::optional<std::string> additional_browser_args;          // 39
  bool shadow = true;                                          // 40
  std::optional<WindowEffects> window_effects;                 // 41
  bool incognito = false;                                      // 42
  std::optional<std::string> parent;                           // 43
  std::optional<Url> proxy_url;                                // 44
  bool zoom_hotkeys_enabled = false;                           // 45
  bool browser_extensions_enabled = false;                     // 46
  bool use_https_scheme = false;                               // 47
  std::optional<bool> devtools;                                // 48
  std::optional<Color> background_color;                       // 49
  std::optional<BackgroundThrottling> background_throttling;   // 50
  bool javascript_disabled = false;                            // 51
  bool allow_link_preview = true;                              // 52
  bool disable_input_accessory_view = false;                   // 53
  std::optional<std::string> data_directory;                   // 54
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;  // 55
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;   // 56
  std::optional<std::string> activity_name;                    // 57
  std::optional<std::string> created_by_activity_name;         // 58
  std::optional<std::string> requested_by_scene_identifier;    // 59
  bool general_autofill_enabled = true;                        // 60

  friend bool operator==(const WindowDefinition&, const WindowDefinition&) = default;
};

inline constexpr std::size_t kWindowDefinitionFieldCount = 61;

// Decodes the JSON form (an object, or an array in field order). Errors name the key,
// what was expected and what was found. The text form refuses duplicate keys itself; the
// value form relies on its caller having parsed strictly (see parse_json_strict).
[[nodiscard]] Result<WindowDefinition> parse_window_definition(std::string_view json_text);
[[nodiscard]] Result<WindowDefinition> window_definition_from_json(const nlohmann::json& value);

// The main spelling of every field, in declaration order.
[[nodiscard]] std::span<const std::string_view> window_definition_keys();

// A colour in any of its JSON forms: "#rgb", "#rrggbb", "#rrggbbaa" (the "#" optional,
// surrounding white space ignored), [r, g, b] or [r, g, b, a], {red, green, blue, alpha?}.
[[nodiscard]] Result<Color> parse_color(const nlohmann::json& value);

}  // namespace sash
