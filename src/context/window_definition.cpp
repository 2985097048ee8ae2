/*
 * Decodes a window definition from JSON, either an object keyed by field name or a positional
 * array, through one table, kFields. Each row pairs a field's key and alternative spellings with a
 * decoder that writes one WindowDefinition member. from_object checks every key against an index
 * of all spellings before decoding any value, then decodes in table order; from_array decodes
 * element i with row i. The decoders share reader helpers that check type and range and build
 * messages naming where the value sat. Absent fields keep the defaults of a fresh
 * WindowDefinition.
 */
#include "context/window_definition.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <string>

#include "base/json.hpp"

namespace sash {
namespace {

using nlohmann::json;

// ---- messages ------------------------------------------------------------------------------

std::string tick(std::string_view name) { return "`" + std::string(name) + "`"; }

// Messages take one form, such as "invalid type for `width`: expected a number, found ...", with
// the found type named by json_type_name.
Error invalid_type(std::string_view where, std::string_view expected, const json& found) {
  return make_error("invalid type for " + std::string(where) + ": expected " +
                    std::string(expected) + ", found " + std::string(json_type_name(found)));
}

Error invalid_value(std::string_view where, std::string_view detail) {
  return make_error("invalid value for " + std::string(where) + ": " + std::string(detail));
}

// Folds only ASCII A to Z; other bytes, including those of UTF-8 letters, must match exactly, and
// strings of different byte lengths never match.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (low(a[i]) != low(b[i])) return false;
  }
  return true;
}

// ---- plain values --------------------------------------------------------------------------

Result<double> read_number(const json& v, std::string_view where) {
  // Any JSON number kind is accepted and widened to double; non-finite values are rejected.
  if (!v.is_number()) return invalid_type(where, "a number", v);
  const double number = v.get<double>();
  if (!std::isfinite(number)) return invalid_value(where, "expected a finite number");
  return number;
}

Result<std::uint32_t> read_u32(const json& v, std::string_view where) {
  // Integers only. A non-negative signed or any unsigned integer passes if it fits in 32 bits, so
  // 4294967296 is an invalid value, -1 is an invalid value with the unsigned message, and a float
  // such as 5.0 is an invalid type.
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
    const auto n = v.get<std::uint64_t>();
    if (n <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n);
    return invalid_value(where, "expected an unsigned 32-bit integer, found " + v.dump());
  }
  if (v.is_number_integer()) {
    return invalid_value(where, "expected an unsigned integer, found " + v.dump());
  }
  return invalid_type(where, "an unsigned integer", v);
}

// 0..255, written as an integer (or a float with an integral value).
Result<std::uint8_t> read_byte(const json& v, std::string_view where) {
  if (!v.is_number()) return invalid_type(where, "a number from 0 to 255", v);
  const double number = v.get<double>();
  // The negated range test also rejects NaN. Floats pass when integral, so 12.0 gives 12, while
  // 12.5 and 256 fail.
  if (!(number >= 0 && number <= 255) || std::floor(number) != number) {
    return invalid_value(where, "expected a whole number from 0 to 255, found " + v.dump());
  }
  return static_cast<std::uint8_t>(number);
}

Result<std::string> read_text(const json& v, std::string_view where) {
  if (!v.is_string()) return invalid_type(where, "a string", v);
  return v.get<std::string>();
}

// Checks that an object holds only `allowed` members and all of `required`.
Result<void> check_members(const json& object, std::string_view where,
                           std::initializer_list<std::string_view> allowed,
                           std::initializer_list<std::string_view> required) {
  for (const auto& [name, value] : object.items()) {
    bool known = false;
    // Keys are checked before required members, so an object with both a stray key and a missing
    // one reports the stray key.
    for (std::string_view a : allowed) known = known || a == name;
    if (!known) {
      std::string list;
      for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + tick(a);
      return make_error("unknown field " + tick(name) + " in " + std::string(where) +
                        ", expected one of " + list);
    }
  }
  for (std::string_view r : required) {
    if (!object.contains(r)) {
      return make_error("missing field " + tick(r) + " in " + std::string(where));
    }
  }
  return {};
}

// Builds nested locations such as "`windowEffects`.radius".
std::string member(std::string_view where, std::string_view name) {
  return std::string(where) + "." + std::string(name);
}

// ---- colours -------------------------------------------------------------------------------

constexpr std::string_view kHexLengthMessage =
    "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or "
    "#ffffffff";

// Accepts surrounding ASCII whitespace and one optional "#", then 3, 6 or 8 hex digits. The length
// error carries no location, unlike the digit error.
Result<Color> color_from_hex(std::string_view text, std::string_view where) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 6 && text.size() != 8) {
    return make_error(std::string(kHexLengthMessage));
  }
  std::array<std::uint8_t, 8> digits{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits[i] = static_cast<std::uint8_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digits[i] = static_cast<std::uint8_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digits[i] = static_cast<std::uint8_t>(c - 'A' + 10);
    } else {
      return invalid_value(where, "\"" + std::string(text) +
                                      "\" is not a hex colour: only 0-9, a-f and A-F may follow "
                                      "the \"#\"");
    }
  }
  // Six or eight digits are read in pairs: "#1a2b3c" gives red 0x1a = 26, green 43, blue 60 and
  // alpha 255. With eight digits, alpha comes from the last pair.
  auto pair = [&](std::size_t i) {
    return static_cast<std::uint8_t>(digits[i] * 16 + digits[i + 1]);
  };
  // Each of three digits is doubled, since d*17 equals the two-digit "dd": "#fa0" gives 255, 170,
  // 0 with alpha 255.
  auto doubled = [&](std::size_t i) { return static_cast<std::uint8_t>(digits[i] * 17); };
  if (text.size() == 3) return Color{doubled(0), doubled(1), doubled(2), 255};
  return Color{pair(0), pair(2), pair(4), text.size() == 8 ? pair(6) : std::uint8_t{255}};
}

Result<Color> read_color(const json& v, std::string_view where) {
  if (v.is_string()) return color_from_hex(v.get_ref<const std::string&>(), where);
  if (v.is_array()) {
    // The array form is positional red, green, blue and optional alpha; alpha stays 255 when only
    // three are given.
    if (v.size() != 3 && v.size() != 4) {
      return invalid_value(where,
                           "expected 3 or 4 colour components (red, green, blue and "
                           "optional alpha), found " +
                               std::to_string(v.size()));
    }
    static constexpr std::string_view kNames[] = {"red", "green", "blue", "alpha"};
    std::array<std::uint8_t, 4> parts{0, 0, 0, 255};
    for (std::size_t i = 0; i < v.size(); ++i) {
      auto part = read_byte(v[i], std::string(where) + "[" + std::to_string(i) + "] (" +
                                      std::string(kNames[i]) + ")");
      if (!part) return std::move(part).take_error();
      parts[i] = *part;
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
  }
  if (v.is_object()) {
    // The object form must hold red, green and blue, may hold alpha, and may hold nothing else.
    if (auto ok =
            check_members(v, where, {"red", "green", "blue", "alpha"}, {"red", "green", "blue"});
        !ok) {
      return std::move(ok).take_error();
    }
    Color color;
    std::uint8_t* slots[] = {&color.red, &color.green, &color.blue, &color.alpha};
    static constexpr std::string_view kNames[] = {"red", "green", "blue", "alpha"};
    for (std::size_t i = 0; i < 4; ++i) {
      if (!v.contains(kNames[i])) continue;  // only alpha may be missing: 255
      auto part = read_byte(v.at(std::string(kNames[i])), member(where, kNames[i]));
      if (!part) return std::move(part).take_error();
      *slots[i] = *part;
    }
    return color;
  }
  // Any other JSON type, null included, is an invalid type here; callers that allow null test for
  // it before calling.
  return invalid_type(where,
                      "a colour (a hex string, an array of 3 or 4 numbers, or an object with "
                      "red, green, blue and optional alpha)",
                      v);
}

// ---- field decoders ------------------------------------------------------------------------

using Decoder = Result<void> (*)(const json&, WindowDefinition&, std::string_view where);

// Each generic decoder takes a pointer to a WindowDefinition member as its template argument, so
// every instantiation fits the plain Decoder signature and can sit in the constant table.
template <auto Member>
Result<void> decode_bool(const json& v, WindowDefinition& d, std::string_view where) {
  if (!v.is_boolean()) return invalid_type(where, "a boolean", v);
  d.*Member = v.get<bool>();
  return {};
}

// An explicit null clears the member to none, while a missing key leaves its default untouched.
template <auto Member>
Result<void> decode_optional_bool(const json& v, WindowDefinition& d, std::string_view where) {
  if (v.is_null()) {
    d.*Member = std::nullopt;
    return {};
  }
  if (!v.is_boolean()) return invalid_type(where, "a boolean or null", v);
  d.*Member = v.get<bool>();
  return {};
}

// Has no null form: fields such as label and title must be strings when given.
template <auto Member>
Result<void> decode_text(const json& v, WindowDefinition& d, std::string_view where) {
  auto text = read_text(v, where);
  if (!text) return std::move(text).take_error();
  d.*Member = std::move(text).value();
  return {};
}

template <auto Member>
Result<void> decode_optional_text(const json& v, WindowDefinition& d, std::string_view where) {
  if (v.is_null()) {
    d.*Member = std::nullopt;
    return {};
  }
  if (!v.is_string()) return invalid_type(where, "a string or null", v);
  d.*Member = v.get<std::string>();
  return {};
}

template <auto Member>
Result<void> decode_number(const json& v, WindowDefinition& d, std::string_view where) {
  auto number = read_number(v, where);
  if (!number) return std::move(number).take_error();
  d.*Member = *number;
  return {};
}

template <auto Member>
Result<void> decode_optional_number(const json& v, WindowDefinition& d, std::string_view where) {
  if (v.is_null()) {
    d.*Member = std::nullopt;
    return {};
  }
  // The type check comes first so that a wrong type reports "a number or null"; read_number still
  // rejects non-finite values.
  if (!v.is_number()) return invalid_type(where, "a number or null", v);
  auto number = read_number(v, where);
  if (!number) return std::move(number).take_error();
  d.*Member = *number;
  return {};
}

// Any string is accepted, because classify_window_url turns unparsable text into a built-in path
// instead of failing.
Result<void> decode_url(const json& v, WindowDefinition& d, std::string_view where) {
  if (!v.is_string()) {
    return invalid_type(where, "a string (an absolute URL or a path of built-in content)", v);
  }
  d.url = classify_window_url(v.get_ref<const std::string&>());
  return {};
}

// Five accepted forms: null clears the field, true or false becomes a flag, and {"width": 10,
// "height": 20} or [10, 20] becomes a margin of unsigned 32-bit values.
Result<void> decode_prevent_overflow(const json& v, WindowDefinition& d, std::string_view where) {
  if (v.is_null()) {
    d.prevent_overflow = std::nullopt;
    return {};
  }
  if (v.is_boolean()) {
    d.prevent_overflow = PreventOverflow{v.get<bool>()};
    return {};
  }
  OverflowMargin margin;
  if (v.is_object()) {
    if (auto ok = check_members(v, where, {"width", "height"}, {"width", "height"}); !ok) {
      return std::move(ok).take_error();
    }
    auto w = read_u32(v.at("width"), member(where, "width"));
    if (!w) return std::move(w).take_error();
    auto h = read_u32(v.at("height"), member(where, "height"));
    if (!h) return std::move(h).take_error();
    margin = OverflowMargin{*w, *h};
  } else if (v.is_array()) {
    if (v.size() != 2) {
      return invalid_value(where, "expected a margin array [width, height] of 2 numbers, found " +
                                      std::to_string(v.size()) + " elements");
    }
    auto w = read_u32(v[0], std::string(where) + "[0] (width)");
    if (!w) return std::move(w).take_error();
    auto h = read_u32(v[1], std::string(where) + "[1] (height)");
    if (!h) return std::move(h).take_error();
    margin = OverflowMargin{*w, *h};
  } else {
    return invalid_type(where, "a boolean, an object {width, height} or an array [width, height]",
                        v);
  }
  d.prevent_overflow = PreventOverflow{margin};
  return {};
}

Result<void> decode_theme(const json& v, WindowDefinition& d, std::string_view where) {
  if (v.is_null()) {
    d.theme = std::nullopt;
    return {};
  }
  if (!v.is_string()) return invalid_type(where, "a string or null", v);
  // Only "dark", in any ASCII case, gives Dark; every other string, including an empty one, gives
  // Light.
  d.theme = equals_ignoring_ascii_case(v.get_ref<const std::string&>(), "dark") ? Theme::Dark
                                                                                : Theme::Light;
  return {};
}

// No null form. "transparent" and "overlay" match in any ASCII case, and every other string gives
// Visible without an error.
Result<void> decode_title_bar_style(const json& v, WindowDefinition& d, std::string_view where) {
  if (!v.is_string()) return invalid_type(where, "a string", v);
  const auto& text = v.get_ref<const std::string&>();
  if (equals_ignoring_ascii_case(text, "transparent")) {
    d.title_bar_style = TitleBarStyle::Transparent;
  } else if (equals_ignoring_ascii_case(text, "overlay")) {
    d.title_bar_style = TitleBarStyle::Overlay;
  } else {
    d.title_bar_style = TitleBarStyle::Visible;
  }
  return {};
}

Result<void> decode_traffic_light_position(const json& v, WindowDefinition& d,
                                           std::string_view where) {
  if (v.is_null()) {
    d.traffic_light_position = std::nullopt;
    return {};
  }
  if (!v.is_object()) return invalid_type(where, "an object {x, y} or null", v);
  if (auto ok = check_members(v, where, {"x", "y"}, {"x", "y"}); !ok) {
    return std::move(ok).take_error();
  }
  auto x = read_number(v.at("x"), member(where, "x"));
  if (!x) return std::move(x).take_error();
  auto y = read_number(v.at("y"), member(where, "y"));
  if (!y) return std::move(y).take_error();
  d.traffic_light_position = LogicalPosition{*x, *y};
  return {};
}

// The effects list is required and each name must be a string. state, radius and color are
// optional, and an explicit null for them counts as absent.
Result<void> decode_window_effects(const json& v, WindowDefinition& d, std::string_view where) {
  if (v.is_null()) {
    d.window_effects = std::nullopt;
    return {};
  }
  if (!v.is_object()) return invalid_type(where, "an effects object or null", v);
  if (auto ok = check_members(v, where, {"effects", "state", "radius", "color"}, {"effects"});
      !ok) {
    return std::move(ok).take_error();
  }
  WindowEffects effects;
  const json& list = v.at("effects");
  const std::string list_where = member(where, "effects");
  if (!list.is_array()) return invalid_type(list_where, "an array of effect names", list);
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto name = read_text(list[i], list_where + "[" + std::to_string(i) + "]");
    if (!name) return std::move(name).take_error();
    effects.effects.push_back(std::move(name).value());
  }
  if (const auto it = v.find("state"); it != v.end() && !it->is_null()) {
    auto state = read_text(*it, member(where, "state"));
    if (!state) return std::move(state).take_error();
    effects.state = std::move(state).value();
  }
  if (const auto it = v.find("radius"); it != v.end() && !it->is_null()) {
    auto radius = read_number(*it, member(where, "radius"));
    if (!radius) return std::move(radius).take_error();
    effects.radius = *radius;
  }
  if (const auto it = v.find("color"); it != v.end() && !it->is_null()) {
    auto color = read_color(*it, member(where, "color"));
    if (!color) return std::move(color).take_error();
    effects.color = *color;
  }
  d.window_effects = std::move(effects);
  return {};
}

// Unlike url, this must parse; text that does not parse is an invalid value rather than a built-in
// path.
Result<void> decode_proxy_url(const json& v, WindowDefinition& d, std::string_view where) {
  if (v.is_null()) {
    d.proxy_url = std::nullopt;
    return {};
  }
  if (!v.is_string()) return invalid_type(where, "a URL string or null", v);
  auto url = parse_url(v.get_ref<const std::string&>());
  if (!url) return invalid_value(where, v.dump() + " is not an absolute URL");
  d.proxy_url = std::move(*url);
  return {};
}

Result<void> decode_background_color(const json& v, WindowDefinition& d, std::string_view where) {
  if (v.is_null()) {
    d.background_color = std::nullopt;
    return {};
  }
  auto color = read_color(v, where);
  if (!color) return std::move(color).take_error();
  d.background_color = *color;
  return {};
}

// Variants match case-sensitively, unlike theme and titleBarStyle, and unknown text is an error.
Result<void> decode_background_throttling(const json& v, WindowDefinition& d,
                                          std::string_view where) {
  if (v.is_null()) {
    d.background_throttling = std::nullopt;
    return {};
  }
  if (!v.is_string()) return invalid_type(where, "a string or null", v);
  const auto& text = v.get_ref<const std::string&>();
  if (text == "disabled") {
    d.background_throttling = BackgroundThrottling::Disabled;
  } else if (text == "suspend") {
    d.background_throttling = BackgroundThrottling::Suspend;
  } else if (text == "throttle") {
    d.background_throttling = BackgroundThrottling::Throttle;
  } else {
    return invalid_value(where, "unknown variant " + v.dump() +
                                    ", expected one of \"disabled\", \"suspend\", \"throttle\"");
  }
  return {};
}

// Needs exactly 16 elements, each a whole number from 0 to 255 read by read_byte, so 1.0 is
// accepted as 1.
Result<void> decode_data_store_identifier(const json& v, WindowDefinition& d,
                                          std::string_view where) {
  if (v.is_null()) {
    d.data_store_identifier = std::nullopt;
    return {};
  }
  if (!v.is_array()) return invalid_type(where, "an array of 16 bytes or null", v);
  if (v.size() != 16) {
    return invalid_value(where, "expected an array of 16 bytes, found " + std::to_string(v.size()));
  }
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < 16; ++i) {
    auto b = read_byte(v[i], std::string(where) + "[" + std::to_string(i) + "]");
    if (!b) return std::move(b).take_error();
    bytes[i] = *b;
  }
  d.data_store_identifier = bytes;
  return {};
}

// No null form, and only the two exact spellings pass.
Result<void> decode_scroll_bar_style(const json& v, WindowDefinition& d, std::string_view where) {
  if (!v.is_string()) return invalid_type(where, "a string", v);
  const auto& text = v.get_ref<const std::string&>();
  if (text == "default") {
    d.scroll_bar_style = ScrollBarStyle::Default;
  } else if (text == "fluentOverlay") {
    d.scroll_bar_style = ScrollBarStyle::FluentOverlay;
  } else {
    return invalid_value(
        where, "unknown variant " + v.dump() + ", expected \"default\" or \"fluentOverlay\"");
  }
  return {};
}

// ---- the field table -----------------------------------------------------------------------

struct Field {
  // The primary key, used in the duplicate-field message, in array-form locations and in
  // window_definition_keys.
  std::string_view key;
  std::array<std::string_view, 2> also;  // alternative spellings ("" = none)
  Decoder decode;
};

using W = WindowDefinition;

// In declaration order; the array form follows it.
constexpr Field kFields[] = {
    {"label", {}, &decode_text<&W::label>},
    {"create", {}, &decode_bool<&W::create>},
    {"url", {}, &decode_url},
    {"userAgent", {"user-agent"}, &decode_optional_text<&W::user_agent>},
    {"dragDropEnabled", {"drag-drop-enabled"}, &decode_bool<&W::drag_drop_enabled>},
    {"center", {}, &decode_bool<&W::center>},
    {"x", {}, &decode_optional_number<&W::x>},
    {"y", {}, &decode_optional_number<&W::y>},
    {"width", {}, &decode_number<&W::width>},
    {"height", {}, &decode_number<&W::height>},
    {"minWidth", {"min-width"}, &decode_optional_number<&W::min_width>},
    {"minHeight", {"min-height"}, &decode_optional_number<&W::min_height>},
    {"maxWidth", {"max-width"}, &decode_optional_number<&W::max_width>},
    {"maxHeight", {"max-height"}, &decode_optional_number<&W::max_height>},
    {"preventOverflow", {"prevent-overflow"}, &decode_prevent_overflow},
    {"resizable", {}, &decode_bool<&W::resizable>},
    {"maximizable", {}, &decode_bool<&W::maximizable>},
    {"minimizable", {}, &decode_bool<&W::minimizable>},
    {"closable", {}, &decode_bool<&W::closable>},
    {"title", {}, &decode_text<&W::title>},
    {"fullscreen", {}, &decode_bool<&W::fullscreen>},
    {"focus", {}, &decode_bool<&W::focus>},
    {"focusable", {}, &decode_bool<&W::focusable>},
    {"transparent", {}, &decode_bool<&W::transparent>},
    {"maximized", {}, &decode_bool<&W::maximized>},
    {"visible", {}, &decode_bool<&W::visible>},
    {"decorations", {}, &decode_bool<&W::decorations>},
    {"alwaysOnBottom", {"always-on-bottom"}, &decode_bool<&W::always_on_bottom>},
    {"alwaysOnTop", {"always-on-top"}, &decode_bool<&W::always_on_top>},
    {"visibleOnAllWorkspaces",
     {"visible-on-all-workspaces"},
     &decode_bool<&W::visible_on_all_workspaces>},
    {"contentProtected", {"content-protected"}, &decode_bool<&W::content_protected>},
    {"skipTaskbar", {"skip-taskbar"}, &decode_bool<&W::skip_taskbar>},
    {"windowClassname", {}, &decode_optional_text<&W::window_classname>},
    {"theme", {}, &decode_theme},
    {"titleBarStyle", {"title-bar-style"}, &decode_title_bar_style},
    {"trafficLightPosition", {"traffic-light-position"}, &decode_traffic_light_position},
    {"hiddenTitle", {"hidden-title"}, &decode_bool<&W::hidden_title>},
    {"acceptFirstMouse", {"accept-first-mouse"}, &decode_bool<&W::accept_first_mouse>},
    {"tabbingIdentifier", {"tabbing-identifier"}, &decode_optional_text<&W::tabbing_identifier>},
    {"additionalBrowserArgs",
     {"additional-browser-args"},
     &decode_optional_text<&W::additional_browser_args>},
    {"shadow", {}, &decode_bool<&W::shadow>},
    {"windowEffects", {"window-effects"}, &decode_window_effects},
    {"incognito", {}, &decode_bool<&W::incognito>},
    {"parent", {}, &decode_optional_text<&W::parent>},
    {"proxyUrl", {"proxy-url"}, &decode_proxy_url},
    {"zoomHotkeysEnabled", {"zoom-hotkeys-enabled"}, &decode_bool<&W::zoom_hotkeys_enabled>},
    {"browserExtensionsEnabled",
     {"browser-extensions-enabled"},
     &decode_bool<&W::browser_extensions_enabled>},
    {"useHttpsScheme", {"use-https-scheme"}, &decode_bool<&W::use_https_scheme>},
    {"devtools", {}, &decode_optional_bool<&W::devtools>},
    {"backgroundColor", {"background-color"}, &decode_background_color},
    {"backgroundThrottling", {"background-throttling"}, &decode_background_throttling},
    {"javascriptDisabled", {"javascript-disabled"}, &decode_bool<&W::javascript_disabled>},
    {"allowLinkPreview", {"allow-link-preview"}, &decode_bool<&W::allow_link_preview>},
    {"disableInputAccessoryView",
     {"disable-input-accessory-view", "disable_input_accessory_view"},
     &decode_bool<&W::disable_input_accessory_view>},
    {"dataDirectory", {"data-directory"}, &decode_optional_text<&W::data_directory>},
    {"dataStoreIdentifier", {"data-store-identifier"}, &decode_data_store_identifier},
    {"scrollBarStyle", {"scroll-bar-style"}, &decode_scroll_bar_style},
    {"activityName", {"activity-name"}, &decode_optional_text<&W::activity_name>},
    {"createdByActivityName",
     {"created-by-activity-name"},
     &decode_optional_text<&W::created_by_activity_name>},
    {"requestedBySceneIdentifier",
     {"requested-by-scene-identifier"},
     &decode_optional_text<&W::requested_by_scene_identifier>},
    {"generalAutofillEnabled",
     {"general-autofill-enabled"},
     &decode_bool<&W::general_autofill_enabled>},
};
// Keeps the table and kWindowDefinitionFieldCount from drifting apart unnoticed; the row order is
// also the array form's element order.
static_assert(std::size(kFields) == kWindowDefinitionFieldCount);

// Built once on first use and maps every spelling to its row index; emplace keeps the first row if
// a spelling were listed twice.
const std::map<std::string_view, std::size_t>& key_index() {
  static const std::map<std::string_view, std::size_t> index = [] {
    std::map<std::string_view, std::size_t> map;
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
      map.emplace(kFields[i].key, i);
      for (std::string_view alt : kFields[i].also) {
        if (!alt.empty()) map.emplace(alt, i);
      }
    }
    return map;
  }();
  return index;
}

// The full list of accepted spellings in table order, built once for the unknown-field message.
const std::string& accepted_keys_text() {
  static const std::string text = [] {
    std::string out;
    for (const Field& f : kFields) {
      out += (out.empty() ? "" : ", ") + tick(f.key);
      for (std::string_view alt : f.also) {
        if (!alt.empty()) out += ", " + tick(alt);
      }
    }
    return out;
  }();
  return text;
}

Result<WindowDefinition> from_object(const json& object) {
  // Keys first, so that a misspelt or repeated key is reported before any value.
  std::array<std::string_view, std::size(kFields)> given{};
  // An unknown key fails at once with the full list of spellings, before any value is read.
  for (const auto& item : object.items()) {
    const std::string& name = item.key();
    const auto found = key_index().find(name);
    if (found == key_index().end()) {
      return make_error("unknown field " + tick(name) + ", expected one of " +
                        accepted_keys_text());
    }
    const std::size_t i = found->second;
    // Two spellings of one field, such as "minWidth" and "min-width", map to the same row and are
    // rejected; given holds the spelling seen first, for the message.
    if (!given[i].empty()) {
      return make_error("duplicate field " + tick(kFields[i].key) + " (given as " + tick(given[i]) +
                        " and " + tick(found->first) + ")");
    }
    given[i] = found->first;
  }
  WindowDefinition definition;
  // Values are decoded in table order, not object order, so when several values are bad the first
  // one in kFields is reported.
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    if (given[i].empty()) continue;
    const json& value = object.at(std::string(given[i]));
    // The location handed to the decoder is the spelling as written, such as "`min-width`", and
    // the value is fetched by that same spelling.
    if (auto ok = kFields[i].decode(value, definition, tick(given[i])); !ok) {
      return std::move(ok).take_error();
    }
  }
  return definition;
}

Result<WindowDefinition> from_array(const json& array) {
  // An array longer than the table fails before any decoding; a shorter one is accepted.
  if (array.size() > std::size(kFields)) {
    return make_error("invalid length " + std::to_string(array.size()) +
                      ", expected a window definition array of at most " +
                      std::to_string(std::size(kFields)) + " elements");
  }
  // Elements past the end of a shorter array keep their defaults, as missing keys do.
  WindowDefinition definition;
  // Element i goes to kFields[i], so ["main", true] sets label and create; decoding stops at the
  // first bad element.
  for (std::size_t i = 0; i < array.size(); ++i) {
    const std::string where = tick(kFields[i].key) + " (element " + std::to_string(i) + ")";
    if (auto ok = kFields[i].decode(array[i], definition, where); !ok) {
      return std::move(ok).take_error();
    }
  }
  return definition;
}

}  // namespace

// Text that parses as a URL becomes external for http and https and custom-scheme for any other
// scheme. Text that does not parse, such as "index.html", is kept verbatim as a built-in path.
WindowUrl classify_window_url(std::string_view text) {
  if (auto url = parse_url(text)) {
    if (url->scheme == "http" || url->scheme == "https") return ExternalUrl{std::move(*url)};
    return CustomSchemeUrl{std::move(*url)};
  }
  return BuiltInPath{std::string(text)};
}

// Primary keys only, in table order and built once; alternative spellings are left out.
std::span<const std::string_view> window_definition_keys() {
  static const std::array<std::string_view, std::size(kFields)> keys = [] {
    std::array<std::string_view, std::size(kFields)> list{};
    for (std::size_t i = 0; i < std::size(kFields); ++i) list[i] = kFields[i].key;
    return list;
  }();
  return keys;
}

// Uses "colour" as the location in messages.
Result<Color> parse_color(const nlohmann::json& value) { return read_color(value, "colour"); }

// Only objects and arrays are definitions; any other JSON type is reported by its type name.
Result<WindowDefinition> window_definition_from_json(const nlohmann::json& value) {
  if (value.is_object()) return from_object(value);
  if (value.is_array()) return from_array(value);
  return make_error("invalid type: expected a window definition (an object or an array), found " +
                    std::string(json_type_name(value)));
}

// Errors from parse_json_strict are returned unchanged, before any field is read.
Result<WindowDefinition> parse_window_definition(std::string_view json_text) {
  auto parsed = parse_json_strict(json_text);
  if (!parsed) return std::move(parsed).take_error();
  return window_definition_from_json(*parsed);
}

}  // namespace sash
