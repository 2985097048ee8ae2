/*
 * Tests parse_window_definition, which reads a window definition from JSON given as an object of
 * named keys or as an array of values in declaration order. Every field has a default, optional
 * fields accept null as absent, each key has a camelCase and a kebab-case spelling (plus one
 * snake_case spelling), and errors name the key, the element or the component with exact wording.
 * The parameterised tables cover each spelling, each rejection message, colour forms,
 * case-insensitive theme and title-bar text, overflow margins and address classification. parse_ok
 * and parse_error record a failure but still return a value, so one bad case does not stop the
 * rest of a test.
 */
#include "context/window_definition.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace sash {
namespace {

using nlohmann::json;

// On failure, returns a default definition so the test can continue; the failure is already
// recorded with the input and the parser's message.
WindowDefinition parse_ok(const std::string& text) {
  auto parsed = parse_window_definition(text);
  EXPECT_TRUE(parsed.ok()) << text << "\n  -> " << (parsed.ok() ? "" : parsed.error());
  return parsed.ok() ? *parsed : WindowDefinition{};
}

// Returns an empty message when the input was wrongly accepted, so substring checks on it fail
// too.
std::string parse_error(const std::string& text) {
  auto parsed = parse_window_definition(text);
  EXPECT_FALSE(parsed.ok()) << text << " was accepted";
  return parsed.ok() ? std::string() : parsed.error();
}

// An empty object gives the default label "main", a built-in "index.html" page and an 800 by 600
// window, and leaves every optional field absent.
TEST(WindowDefinition, EmptyObjectTakesEveryDefault) {
  const WindowDefinition d = parse_ok("{}");
  EXPECT_EQ(d.label, "main");
  EXPECT_TRUE(d.create);
  EXPECT_EQ(d.url, WindowUrl(BuiltInPath{"index.html"}));
  EXPECT_EQ(d.width, 800);
  EXPECT_EQ(d.height, 600);
  EXPECT_EQ(d.title, "Sash App");
  EXPECT_TRUE(d.drag_drop_enabled && d.resizable && d.maximizable && d.minimizable && d.closable &&
              d.focus && d.focusable && d.visible && d.decorations && d.shadow &&
              d.allow_link_preview && d.general_autofill_enabled);
  EXPECT_FALSE(d.center || d.fullscreen || d.transparent || d.maximized || d.always_on_bottom ||
               d.always_on_top || d.visible_on_all_workspaces || d.content_protected ||
               d.skip_taskbar || d.hidden_title || d.accept_first_mouse || d.incognito ||
               d.zoom_hotkeys_enabled || d.browser_extensions_enabled || d.use_https_scheme ||
               d.javascript_disabled || d.disable_input_accessory_view);
  EXPECT_EQ(d.title_bar_style, TitleBarStyle::Visible);
  EXPECT_EQ(d.scroll_bar_style, ScrollBarStyle::Default);
  EXPECT_FALSE(d.min_width || d.min_height || d.max_width || d.max_height || d.x || d.y ||
               d.theme || d.prevent_overflow || d.background_color || d.devtools || d.proxy_url ||
               d.window_effects || d.data_store_identifier || d.user_agent);
  // The parsed result equals a default-constructed definition, so parsing adds nothing beyond the
  // defaults.
  EXPECT_EQ(d, WindowDefinition{});
}

// One row per key spelling: the JSON member, and a check that it reached the right field.
struct Spelling {
  // The JSON key exactly as written, in any of its accepted spellings.
  std::string key;
  // Each table value differs from the field's default, so reaching the field changes the
  // definition.
  json value;
  // Returns true only when the value landed in the intended field.
  std::function<bool(const WindowDefinition&)> reached;
};

// Prints each parameter as "key: value" so gtest failure output names the case.
void PrintTo(const Spelling& s, std::ostream* os) { *os << s.key << ": " << s.value.dump(); }

class EverySpelling : public ::testing::TestWithParam<Spelling> {};

// The second check makes sure parsing changed something, so a key that was silently ignored cannot
// pass when the predicate happens to match a default.
TEST_P(EverySpelling, SetsItsField) {
  const Spelling& s = GetParam();
  const json object = {{s.key, s.value}};
  const WindowDefinition d = parse_ok(object.dump());
  EXPECT_TRUE(s.reached(d)) << object.dump();
  EXPECT_NE(d, WindowDefinition{}) << object.dump();
}

using W = const WindowDefinition&;

INSTANTIATE_TEST_SUITE_P(
    Table, EverySpelling,
    ::testing::Values(
        Spelling{"label", "other", [](W d) { return d.label == "other"; }},
        Spelling{"create", false, [](W d) { return !d.create; }},
        Spelling{"url", "page.html", [](W d) { return d.url == WindowUrl(BuiltInPath{"page.html"}); }},
        Spelling{"userAgent", "UA", [](W d) { return d.user_agent == "UA"; }},
        Spelling{"user-agent", "UA", [](W d) { return d.user_agent == "UA"; }},
        Spelling{"dragDropEnabled", false, [](W d) { return !d.drag_drop_enabled; }},
        Spelling{"drag-drop-enabled", false, [](W d) { return !d.drag_drop_enabled; }},
        Spelling{"center", true, [](W d) { return d.center; }},
        Spelling{"x", 10, [](W d) { return d.x == 10.0; }},
        Spelling{"y", 2.5, [](W d) { return d.y == 2.5; }},
        Spelling{"width", 1024.5, [](W d) { return d.width == 1024.5; }},
        Spelling{"height", 10, [](W d) { return d.height == 10.0; }},
        Spelling{"minWidth", 1, [](W d) { return d.min_width == 1.0; }},
        Spelling{"min-width", 1, [](W d) { return d.min_width == 1.0; }},
        Spelling{"minHeight", 2, [](W d) { return d.min_height == 2.0; }},
        Spelling{"min-height", 2, [](W d) { return d.min_height == 2.0; }},
        Spelling{"maxWidth", 3, [](W d) { return d.max_width == 3.0; }},
        Spelling{"max-width", 3, [](W d) { return d.max_width == 3.0; }},
        Spelling{"maxHeight", 4, [](W d) { return d.max_height == 4.0; }},
        Spelling{"max-height", 4, [](W d) { return d.max_height == 4.0; }},
        Spelling{"preventOverflow", true, [](W d) { return d.prevent_overflow == PreventOverflow{true}; }},
        Spelling{"prevent-overflow", false, [](W d) { return d.prevent_overflow == PreventOverflow{false}; }},
        Spelling{"resizable", false, [](W d) { return !d.resizable; }},
        Spelling{"maximizable", false, [](W d) { return !d.maximizable; }},
        Spelling{"minimizable", false, [](W d) { return !d.minimizable; }},
        Spelling{"closable", false, [](W d) { return !d.closable; }},
        Spelling{"title", "T", [](W d) { return d.title == "T"; }},
        Spelling{"fullscreen", true, [](W d) { return d.fullscreen; }},
        Spelling{"focus", false, [](W d) { return !d.focus; }},
        Spelling{"focusable", false, [](W d) { return !d.focusable; }},
        Spelling{"transparent", true, [](W d) { return d.transparent; }},
        Spelling{"maximized", true, [](W d) { return d.maximized; }},
        Spelling{"visible", false, [](W d) { return !d.visible; }},
        Spelling{"decorations", false, [](W d) { return !d.decorations; }},
        Spelling{"alwaysOnBottom", true, [](W d) { return d.always_on_bottom; }},
        Spelling{"always-on-bottom", true, [](W d) { return d.always_on_bottom; }},
        Spelling{"alwaysOnTop", true, [](W d) { return d.always_on_top; }},
        Spelling{"always-on-top", true, [](W d) { return d.always_on_top; }},
        Spelling{"visibleOnAllWorkspaces", true, [](W d) { return d.visible_on_all_workspaces; }},
        Spelling{"visible-on-all-workspaces", true, [](W d) { return d.visible_on_all_workspaces; }},
        Spelling{"contentProtected", true, [](W d) { return d.content_protected; }},
        Spelling{"content-protected", true, [](W d) { return d.content_protected; }},
        Spelling{"skipTaskbar", true, [](W d) { return d.skip_taskbar; }},
        Spelling{"skip-taskbar", true, [](W d) { return d.skip_taskbar; }},
        Spelling{"windowClassname", "c", [](W d) { return d.window_classname == "c"; }},
        Spelling{"theme", "dark", [](W d) { return d.theme == Theme::Dark; }},
        Spelling{"titleBarStyle", "transparent", [](W d) { return d.title_bar_style == TitleBarStyle::Transparent; }},
        Spelling{"title-bar-style", "overlay", [](W d) { return d.title_bar_style == TitleBarStyle::Overlay; }},
        Spelling{"trafficLightPosition", json{{"x", 1}, {"y", 2}}, [](W d) { return d.traffic_light_position == LogicalPosition{1, 2}; }},
        Spelling{"traffic-light-position", json{{"x", 3}, {"y", 4.5}}, [](W d) { return d.traffic_light_position == LogicalPosition{3, 4.5}; }},
        Spelling{"hiddenTitle", true, [](W d) { return d.hidden_title; }},
        Spelling{"hidden-title", true, [](W d) { return d.hidden_title; }},
        Spelling{"acceptFirstMouse", true, [](W d) { return d.accept_first_mouse; }},
        Spelling{"accept-first-mouse", true, [](W d) { return d.accept_first_mouse; }},
        Spelling{"tabbingIdentifier", "t", [](W d) { return d.tabbing_identifier == "t"; }},
        Spelling{"tabbing-identifier", "t", [](W d) { return d.tabbing_identifier == "t"; }},
        Spelling{"additionalBrowserArgs", "--a", [](W d) { return d.additional_browser_args == "--a"; }},
        Spelling{"additional-browser-args", "--a", [](W d) { return d.additional_browser_args == "--a"; }},
        Spelling{"shadow", false, [](W d) { return !d.shadow; }},
        Spelling{"windowEffects", json{{"effects", {"blur"}}}, [](W d) { return d.window_effects && d.window_effects->effects == std::vector<std::string>{"blur"}; }},
        Spelling{"window-effects", json{{"effects", json::array()}}, [](W d) { return d.window_effects && d.window_effects->effects.empty(); }},
        Spelling{"incognito", true, [](W d) { return d.incognito; }},
        Spelling{"parent", "main", [](W d) { return d.parent == "main"; }},
        Spelling{"proxyUrl", "http://proxy:3128", [](W d) { return d.proxy_url && d.proxy_url->to_string() == "http://proxy:3128/"; }},
        Spelling{"proxy-url", "socks5://p:1080", [](W d) { return d.proxy_url && d.proxy_url->scheme == "socks5"; }},
        Spelling{"zoomHotkeysEnabled", true, [](W d) { return d.zoom_hotkeys_enabled; }},
        Spelling{"zoom-hotkeys-enabled", true, [](W d) { return d.zoom_hotkeys_enabled; }},
        Spelling{"browserExtensionsEnabled", true, [](W d) { return d.browser_extensions_enabled; }},
        Spelling{"browser-extensions-enabled", true, [](W d) { return d.browser_extensions_enabled; }},
        Spelling{"useHttpsScheme", true, [](W d) { return d.use_https_scheme; }},
        Spelling{"use-https-scheme", true, [](W d) { return d.use_https_scheme; }},
        Spelling{"devtools", false, [](W d) { return d.devtools == false; }},
        Spelling{"backgroundColor", "#102030", [](W d) { return d.background_color == Color{16, 32, 48, 255}; }},
        Spelling{"background-color", "#102030", [](W d) { return d.background_color == Color{16, 32, 48, 255}; }},
        Spelling{"backgroundThrottling", "disabled", [](W d) { return d.background_throttling == BackgroundThrottling::Disabled; }},
        Spelling{"background-throttling", "suspend", [](W d) { return d.background_throttling == BackgroundThrottling::Suspend; }},
        Spelling{"javascriptDisabled", true, [](W d) { return d.javascript_disabled; }},
        Spelling{"javascript-disabled", true, [](W d) { return d.javascript_disabled; }},
        Spelling{"allowLinkPreview", false, [](W d) { return !d.allow_link_preview; }},
        Spelling{"allow-link-preview", false, [](W d) { return !d.allow_link_preview; }},
        Spelling{"disableInputAccessoryView", true, [](W d) { return d.disable_input_accessory_view; }},
        Spelling{"disable-input-accessory-view", true, [](W d) { return d.disable_input_accessory_view; }},
        Spelling{"disable_input_accessory_view", true, [](W d) { return d.disable_input_accessory_view; }},
        Spelling{"dataDirectory", "/tmp/d", [](W d) { return d.data_directory == "/tmp/d"; }},
        Spelling{"data-directory", "/tmp/d", [](W d) { return d.data_directory == "/tmp/d"; }},
        Spelling{"dataStoreIdentifier", json::array({1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,255}), [](W d) { return d.data_store_identifier && (*d.data_store_identifier)[15] == 255 && (*d.data_store_identifier)[0] == 1; }},
        Spelling{"data-store-identifier", json::array({0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,7}), [](W d) { return d.data_store_identifier && (*d.data_store_identifier)[15] == 7; }},
        Spelling{"scrollBarStyle", "fluentOverlay", [](W d) { return d.scroll_bar_style == ScrollBarStyle::FluentOverlay; }},
        Spelling{"scroll-bar-style", "fluentOverlay", [](W d) { return d.scroll_bar_style == ScrollBarStyle::FluentOverlay; }},
        Spelling{"activityName", "a", [](W d) { return d.activity_name == "a"; }},
        Spelling{"activity-name", "a", [](W d) { return d.activity_name == "a"; }},
        Spelling{"createdByActivityName", "b", [](W d) { return d.created_by_activity_name == "b"; }},
        Spelling{"created-by-activity-name", "b", [](W d) { return d.created_by_activity_name == "b"; }},
        Spelling{"requestedBySceneIdentifier", "s", [](W d) { return d.requested_by_scene_identifier == "s"; }},
        Spelling{"requested-by-scene-identifier", "s", [](W d) { return d.requested_by_scene_identifier == "s"; }},
        Spelling{"generalAutofillEnabled", false, [](W d) { return !d.general_autofill_enabled; }},
        Spelling{"general-autofill-enabled", false, [](W d) { return !d.general_autofill_enabled; }}));

// There is one camelCase key per field, in declaration order; generalAutofillEnabled at index 60
// is the last, which gives the 61-element limit of the array form.
TEST(WindowDefinition, KeysFollowDeclarationOrder) {
  const auto keys = window_definition_keys();
  ASSERT_EQ(keys.size(), kWindowDefinitionFieldCount);
  EXPECT_EQ(keys[0], "label");
  EXPECT_EQ(keys[2], "url");
  EXPECT_EQ(keys[8], "width");
  EXPECT_EQ(keys[19], "title");
  EXPECT_EQ(keys[34], "titleBarStyle");
  EXPECT_EQ(keys[53], "disableInputAccessoryView");
  EXPECT_EQ(keys[60], "generalAutofillEnabled");
}

// Array element i sets field i in declaration order. The values here all differ from the defaults,
// so a shifted position shows up as a wrong field.
TEST(WindowDefinition, ArrayFormFollowsDeclarationOrder) {
  // Field values of the table, in order, giving every field a non-default value.
  json array = json::array(
      {"w2",
       false,
       "https://example.com/",
       "UA",
       false,
       true,
       1,
       2,
       300,
       200,
       100,
       50,
       400,
       350,
       json::array({5, 6}),
       false,
       false,
       false,
       false,
       "T",
       true,
       false,
       false,
       true,
       true,
       false,
       false,
       true,
       false,
       true,
       true,
       true,
       "cls",
       "DARK",
       "overlay",
       json{{"x", 7}, {"y", 8}},
       true,
       true,
       "tab",
       "--arg",
       false,
       json{{"effects", {"blur"}}, {"state", "active"}, {"radius", 4}, {"color", "#fff"}},
       true,
       "main",
       "http://proxy:8080/",
       true,
       true,
       true,
       true,
       json::array({1, 2, 3}),
       "throttle",
       true,
       false,
       true,
       "/data",
       json::array({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
       "fluentOverlay",
       "act",
       "created",
       "scene",
       false});
  // The array must cover every field, so adding a field to the definition also needs a value here.
  ASSERT_EQ(array.size(), kWindowDefinitionFieldCount);
  const WindowDefinition d = parse_ok(array.dump());
  EXPECT_EQ(d.label, "w2");
  EXPECT_FALSE(d.create);
  ASSERT_TRUE(std::holds_alternative<ExternalUrl>(d.url));
  EXPECT_EQ(d.user_agent, "UA");
  EXPECT_EQ(d.x, 1.0);
  EXPECT_EQ(d.width, 300.0);
  EXPECT_EQ(d.max_height, 350.0);
  // The array [5, 6] for preventOverflow is read as a margin of width 5 and height 6.
  EXPECT_EQ(d.prevent_overflow, PreventOverflow(OverflowMargin{5, 6}));
  EXPECT_EQ(d.title, "T");
  EXPECT_TRUE(d.fullscreen);
  EXPECT_FALSE(d.focus);
  EXPECT_EQ(d.window_classname, "cls");
  EXPECT_EQ(d.theme, Theme::Dark);
  EXPECT_EQ(d.title_bar_style, TitleBarStyle::Overlay);
  EXPECT_EQ(d.traffic_light_position, (LogicalPosition{7, 8}));
  ASSERT_TRUE(d.window_effects.has_value());
  EXPECT_EQ(d.window_effects->state, "active");
  EXPECT_EQ(d.window_effects->radius, 4.0);
  // The 3-digit colour "#fff" expands to 255, 255, 255 with alpha 255.
  EXPECT_EQ(d.window_effects->color, (Color{255, 255, 255, 255}));
  EXPECT_EQ(d.parent, "main");
  EXPECT_EQ(d.devtools, true);
  // A three-element colour array gets alpha 255.
  EXPECT_EQ(d.background_color, (Color{1, 2, 3, 255}));
  EXPECT_EQ(d.background_throttling, BackgroundThrottling::Throttle);
  EXPECT_TRUE(d.javascript_disabled);
  EXPECT_FALSE(d.allow_link_preview);
  EXPECT_TRUE(d.disable_input_accessory_view);
  EXPECT_EQ(d.data_directory, "/data");
  EXPECT_EQ(d.scroll_bar_style, ScrollBarStyle::FluentOverlay);
  EXPECT_EQ(d.requested_by_scene_identifier, "scene");
  EXPECT_FALSE(d.general_autofill_enabled);
}

// Fields beyond the end of the array keep their defaults, so an empty array is the default
// definition.
TEST(WindowDefinition, ShortArrayLeavesTheRestAtDefaults) {
  WindowDefinition expected;
  expected.label = "side";
  expected.create = false;
  EXPECT_EQ(parse_ok(R"(["side", false])"), expected);
  EXPECT_EQ(parse_ok("[]"), WindowDefinition{});
}

// Null for any optional field leaves it absent, so the result equals the default.
TEST(WindowDefinition, NullIsAbsentForOptionalFields) {
  const WindowDefinition d = parse_ok(
      R"({"x":null,"minWidth":null,"theme":null,"userAgent":null,"backgroundColor":null,
          "preventOverflow":null,"trafficLightPosition":null,"windowEffects":null,
          "proxyUrl":null,"devtools":null,"backgroundThrottling":null,
          "dataStoreIdentifier":null,"parent":null})");
  EXPECT_EQ(d, WindowDefinition{});
  // In the array form too, null leaves an optional field absent.
  const WindowDefinition a = parse_ok(R"(["w", true, "index.html", null, true, false, null])");
  EXPECT_EQ(a.user_agent, std::nullopt);
  EXPECT_EQ(a.x, std::nullopt);
}

struct Failure {
  std::string json_text;
  // When exact is false, the message only has to appear somewhere in the error.
  std::string message;  // exact, or a part when `exact` is false
  bool exact = false;
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.json_text; }

class RejectsWithMessage : public ::testing::TestWithParam<Failure> {};

// Exact cases pin the whole wording; the others require only the given part.
TEST_P(RejectsWithMessage, NamesTheProblem) {
  const Failure& f = GetParam();
  const std::string error = parse_error(f.json_text);
  if (f.exact) {
    EXPECT_EQ(error, f.message) << f.json_text;
  } else {
    EXPECT_NE(error.find(f.message), std::string::npos) << f.json_text << "\n  -> " << error;
  }
}

// Two spellings of one field count as a duplicate, and the error names the camelCase key and both
// spellings used. A repeated identical key is reported with its own wording. An unknown key lists
// every accepted spelling, from the first to the last. An array of 62 elements goes one past the
// 61 fields.
INSTANTIATE_TEST_SUITE_P(
    Keys, RejectsWithMessage,
    ::testing::Values(
        Failure{R"({"minWidth":1,"min-width":2})",
                "duplicate field `minWidth` (given as `min-width` and `minWidth`)", true},
        Failure{R"({"disable_input_accessory_view":true,"disable-input-accessory-view":true})",
                "duplicate field `disableInputAccessoryView`"},
        Failure{R"({"width":1,"width":2})", R"(duplicate key "width")"},
        Failure{R"({"widht":1})",
                "unknown field `widht`, expected one of `label`, `create`, "
                "`url`, `userAgent`, `user-agent`, `dragDropEnabled`"},
        Failure{R"({"widht":1})",
                "`disableInputAccessoryView`, `disable-input-accessory-view`, "
                "`disable_input_accessory_view`"},
        Failure{R"({"min_width":1})", "unknown field `min_width`"},
        Failure{R"({"Label":"x"})", "unknown field `Label`"},
        Failure{json(std::vector<int>(62, 0)).dump(),
                "invalid length 62, expected a window definition array of at most 61 elements",
                true}));

// Type errors name the key and the JSON kind found, such as an integer, null or an array. Optional
// fields say "or null". Array elements add the index and the field's name. Enumerated strings for
// backgroundThrottling and scrollBarStyle must match case, so "Throttle" and "Default" are
// rejected.
INSTANTIATE_TEST_SUITE_P(
    Types, RejectsWithMessage,
    ::testing::Values(
        Failure{R"("main")",
                "invalid type: expected a window definition (an object or an array), found a "
                "string",
                true},
        Failure{"null", "found null"}, Failure{"{", "invalid JSON"},
        Failure{R"({"width":"800"})", "invalid type for `width`: expected a number, found a string",
                true},
        Failure{R"({"width":null})", "invalid type for `width`: expected a number, found null",
                true},
        Failure{R"({"resizable":1})",
                "invalid type for `resizable`: expected a boolean, found an integer", true},
        Failure{R"({"create":null})", "invalid type for `create`: expected a boolean, found null",
                true},
        Failure{R"({"label":null})", "invalid type for `label`: expected a string, found null",
                true},
        Failure{R"({"title":["a"]})", "invalid type for `title`: expected a string, found an array",
                true},
        Failure{R"({"min-width":"1"})",
                "invalid type for `min-width`: expected a number or null, found a string", true},
        Failure{R"({"user-agent":5})", "invalid type for `user-agent`: expected a string or null"},
        Failure{R"({"devtools":"yes"})", "invalid type for `devtools`: expected a boolean or null"},
        Failure{R"({"url":5})", "invalid type for `url`: expected a string"},
        Failure{R"({"url":null})", "invalid type for `url`"},
        Failure{R"({"url":{"href":"x"}})", "found an object"},
        Failure{R"({"theme":1})", "invalid type for `theme`: expected a string or null"},
        Failure{R"({"titleBarStyle":null})", "invalid type for `titleBarStyle`"},
        Failure{R"({"scrollBarStyle":"Default"})", "invalid value for `scrollBarStyle`"},
        Failure{R"({"backgroundThrottling":"Throttle"})",
                "invalid value for `backgroundThrottling`: unknown variant \"Throttle\""},
        Failure{R"({"backgroundThrottling":true})", "invalid type for `backgroundThrottling`"},
        Failure{R"({"proxyUrl":"http://pro xy/"})", "invalid value for `proxyUrl`"},
        Failure{R"({"proxyUrl":"not a url"})",
                "invalid value for `proxyUrl`: \"not a url\" is not an absolute URL", true},
        Failure{R"([1])",
                "invalid type for `label` (element 0): expected a string, found an "
                "integer",
                true},
        Failure{R"(["a", true, "u", null, null])",
                "invalid type for `dragDropEnabled` (element 4): expected a boolean, found null",
                true}));

// A hex colour must have 3, 6 or 8 digits, and "##abc" fails with the length error. A colour array
// needs 3 or 4 whole components from 0 to 255, and its messages give the index and channel name.
// Margin values must fit an unsigned 32-bit integer, so 4294967296 is rejected. Nested objects
// report missing and unknown members by name, and a data store identifier must be exactly 16
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Compound, RejectsWithMessage,
    ::testing::Values(
        Failure{R"({"backgroundColor":"#abcd"})",
                "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, "
                "#ffffff, or #ffffffff",
                true},
        Failure{R"({"backgroundColor":"##abc"})",
                "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, "
                "#ffffff, or #ffffffff",
                true},
        Failure{R"({"backgroundColor":""})", "Invalid hex color length"},
        Failure{R"({"backgroundColor":"#ggg"})",
                "invalid value for `backgroundColor`: \"ggg\" is not a hex colour"},
        Failure{R"({"backgroundColor":[1,2]})", "expected 3 or 4 colour components"},
        Failure{R"({"backgroundColor":[1,2,3,4,5]})", "found 5"},
        Failure{R"({"backgroundColor":[1,2,256]})",
                "invalid value for `backgroundColor`[2] (blue): expected a whole number from 0 "
                "to 255, found 256",
                true},
        Failure{R"({"backgroundColor":[-1,2,3]})", "(red): expected a whole number"},
        Failure{R"({"backgroundColor":[1.5,2,3]})", "found 1.5"},
        Failure{R"({"backgroundColor":["1",2,3]})",
                "invalid type for `backgroundColor`[0] (red): expected a number from 0 to 255, "
                "found a string",
                true},
        Failure{R"({"backgroundColor":{"red":1,"green":2}})",
                "missing field `blue` in `backgroundColor`", true},
        Failure{R"({"backgroundColor":{"red":1,"green":2,"blue":3,"a":4}})",
                "unknown field `a` in `backgroundColor`, expected one of `red`, `green`, `blue`, "
                "`alpha`",
                true},
        Failure{R"({"backgroundColor":{"red":1,"green":2,"blue":3,"alpha":300}})",
                "`backgroundColor`.alpha"},
        Failure{R"({"backgroundColor":true})",
                "invalid type for `backgroundColor`: expected a "
                "colour"},
        Failure{R"({"preventOverflow":{"width":1}})", "missing field `height` in `preventOverflow`",
                true},
        Failure{R"({"preventOverflow":{"width":-1,"height":1}})",
                "expected an unsigned integer, found -1"},
        Failure{R"({"preventOverflow":{"width":1.5,"height":1}})",
                "invalid type for `preventOverflow`.width: expected an unsigned integer, found a "
                "floating-point number",
                true},
        Failure{R"({"preventOverflow":{"width":4294967296,"height":1}})",
                "expected an unsigned 32-bit integer"},
        Failure{R"({"preventOverflow":[1]})", "expected a margin array [width, height]"},
        Failure{R"({"preventOverflow":[1,"2"]})", "`preventOverflow`[1] (height)"},
        Failure{R"({"preventOverflow":"yes"})",
                "invalid type for `preventOverflow`: expected a boolean, an object {width, "
                "height} or an array [width, height], found a string",
                true},
        Failure{R"({"trafficLightPosition":{"x":1}})", "missing field `y`"},
        Failure{R"({"trafficLightPosition":{"x":1,"y":2,"z":3}})", "unknown field `z`"},
        Failure{R"({"trafficLightPosition":[1,2]})", "expected an object {x, y} or null"},
        Failure{R"({"windowEffects":{}})", "missing field `effects` in `windowEffects`", true},
        Failure{R"({"windowEffects":{"effects":"blur"}})",
                "invalid type for `windowEffects`.effects: expected an array of effect names"},
        Failure{R"({"windowEffects":{"effects":[1]}})", "`windowEffects`.effects[0]"},
        Failure{R"({"windowEffects":{"effects":[],"color":"#12"}})", "Invalid hex color length"},
        Failure{R"({"windowEffects":{"effects":[],"radius":"4"}})", "`windowEffects`.radius"},
        Failure{R"({"windowEffects":{"effects":[],"blur":1}})", "unknown field `blur`"},
        Failure{R"({"dataStoreIdentifier":[1,2,3]})",
                "invalid value for `dataStoreIdentifier`: expected an array of 16 bytes, found 3",
                true},
        Failure{R"({"dataStoreIdentifier":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,256]})",
                "`dataStoreIdentifier`[15]"},
        Failure{R"({"dataStoreIdentifier":"0123456789abcdef"})",
                "invalid type for `dataStoreIdentifier`"}));

// A JSON colour value and the Color it must decode to.
struct ColorCase {
  json value;
  Color expected;
};

void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.value.dump(); }

class ColourForms : public ::testing::TestWithParam<ColorCase> {};

// Each colour is decoded both inside a window definition and through parse_color directly, and the
// two results must agree.
TEST_P(ColourForms, Decode) {
  const json object = {{"backgroundColor", GetParam().value}};
  EXPECT_EQ(parse_ok(object.dump()).background_color, GetParam().expected) << object.dump();
  const auto direct = parse_color(GetParam().value);
  ASSERT_TRUE(direct.ok());
  EXPECT_EQ(*direct, GetParam().expected);
}

// "#abc" doubles each digit to aa, bb, cc. The '#' is optional, surrounding whitespace is trimmed
// and letter case does not matter. Eight digits set alpha. Arrays and objects take an optional
// fourth alpha component, and a whole number written as 255.0 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, ColourForms,
    ::testing::Values(ColorCase{"#abc", Color{0xaa, 0xbb, 0xcc, 255}},
                      ColorCase{"#aabbcc", Color{0xaa, 0xbb, 0xcc, 255}},
                      ColorCase{"abc", Color{0xaa, 0xbb, 0xcc, 255}},
                      ColorCase{"  #ABC\n", Color{0xaa, 0xbb, 0xcc, 255}},
                      ColorCase{"#12345678", Color{0x12, 0x34, 0x56, 0x78}},
                      ColorCase{"#FfFfFf", Color{255, 255, 255, 255}},
                      ColorCase{json::array({1, 2, 3}), Color{1, 2, 3, 255}},
                      ColorCase{json::array({1, 2, 3, 0}), Color{1, 2, 3, 0}},
                      ColorCase{json::array({255.0, 0, 128}), Color{255, 0, 128, 255}},
                      ColorCase{json{{"red", 9}, {"green", 8}, {"blue", 7}}, Color{9, 8, 7, 255}},
                      ColorCase{json{{"red", 9}, {"green", 8}, {"blue", 7}, {"alpha", 6}},
                                Color{9, 8, 7, 6}}));

// A 3-digit colour gives the same whole definition as its 6-digit form.
TEST(WindowDefinition, ThreeDigitHexEqualsSixDigit) {
  EXPECT_EQ(parse_ok(R"({"backgroundColor":"#abc"})"),
            parse_ok(R"({"backgroundColor":"#aabbcc"})"));
}

// A text value and what it must give when used as theme and as titleBarStyle.
struct TextCase {
  std::string text;
  std::optional<Theme> theme;
  TitleBarStyle style;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class CaseInsensitiveTexts : public ::testing::TestWithParam<TextCase> {};

// Theme matches "dark" in any case; any other string, including "" and " dark", gives Light. Title
// bar style matches overlay or transparent in any case and otherwise gives Visible. Only
// non-string values are errors.
TEST_P(CaseInsensitiveTexts, ThemeAndTitleBarStyle) {
  const TextCase& c = GetParam();
  EXPECT_EQ(parse_ok(json{{"theme", c.text}}.dump()).theme, c.theme) << c.text;
  EXPECT_EQ(parse_ok(json{{"titleBarStyle", c.text}}.dump()).title_bar_style, c.style) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaseInsensitiveTexts,
    ::testing::Values(TextCase{"dark", Theme::Dark, TitleBarStyle::Visible},
                      TextCase{"DARK", Theme::Dark, TitleBarStyle::Visible},
                      TextCase{"Dark", Theme::Dark, TitleBarStyle::Visible},
                      TextCase{"light", Theme::Light, TitleBarStyle::Visible},
                      TextCase{"blue", Theme::Light, TitleBarStyle::Visible},
                      TextCase{"", Theme::Light, TitleBarStyle::Visible},
                      TextCase{" dark", Theme::Light, TitleBarStyle::Visible},
                      TextCase{"Overlay", Theme::Light, TitleBarStyle::Overlay},
                      TextCase{"OVERLAY", Theme::Light, TitleBarStyle::Overlay},
                      TextCase{"Transparent", Theme::Light, TitleBarStyle::Transparent},
                      TextCase{"visible", Theme::Light, TitleBarStyle::Visible},
                      TextCase{"sideways", Theme::Light, TitleBarStyle::Visible}));

// The object and array forms give the same margin, and 4294967295 is accepted as the largest
// unsigned 32-bit value.
TEST(WindowDefinition, OverflowForms) {
  EXPECT_EQ(parse_ok(R"({"preventOverflow":{"width":10,"height":20}})").prevent_overflow,
            PreventOverflow(OverflowMargin{10, 20}));
  EXPECT_EQ(parse_ok(R"({"preventOverflow":[10,20]})").prevent_overflow,
            PreventOverflow(OverflowMargin{10, 20}));
  EXPECT_EQ(parse_ok(R"({"preventOverflow":[0,4294967295]})").prevent_overflow,
            PreventOverflow(OverflowMargin{0, 4294967295u}));
}

// A string address and the variant index it must classify to, with its expected serialised form.
struct AddressCase {
  std::string text;
  int kind;  // index into WindowUrl
  std::string serialized;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class WindowAddresses : public ::testing::TestWithParam<AddressCase> {};

// The classified address must serialise as expected, and a "url" key in a definition must classify
// the same way.
TEST_P(WindowAddresses, AreClassified) {
  const AddressCase& c = GetParam();
  const WindowUrl url = classify_window_url(c.text);
  ASSERT_EQ(url.index(), static_cast<std::size_t>(c.kind)) << c.text;
  std::string serialized;
  if (const auto* e = std::get_if<ExternalUrl>(&url)) serialized = e->url.to_string();
  if (const auto* s = std::get_if<CustomSchemeUrl>(&url)) serialized = s->url.to_string();
  if (const auto* p = std::get_if<BuiltInPath>(&url)) serialized = p->path;
  EXPECT_EQ(serialized, c.serialized);
  EXPECT_EQ(parse_ok(json{{"url", c.text}}.dump()).url, url);
}

// http and https addresses are external, with the scheme and host lowercased and an empty path
// given as "/". Other schemes, such as about and file, give index 1. Text without a scheme,
// including an absolute path and the empty string, is a built-in path. A URL that fails to parse
// is also kept verbatim as a built-in path here, whereas make_main_window treats it as fatal.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowAddresses,
    ::testing::Values(AddressCase{"https://kwondorit.brontile.com/", 0,
                                  "https://kwondorit.brontile.com/"},
                      AddressCase{"HTTPS://Example.com", 0, "https://example.com/"},
                      AddressCase{"http://127.0.0.1:8080/x", 0, "http://127.0.0.1:8080/x"},
                      AddressCase{"sash://localhost/index.html", 1, "sash://localhost/index.html"},
                      AddressCase{"about:blank", 1, "about:blank"},
                      AddressCase{"file:///tmp/x.html", 1, "file:///tmp/x.html"},
                      AddressCase{"index.html", 2, "index.html"},
                      AddressCase{"sub/page.html?x=1", 2, "sub/page.html?x=1"},
                      AddressCase{"/abs/page.html", 2, "/abs/page.html"}, AddressCase{"", 2, ""},
                      AddressCase{"https://exa mple.com/", 2, "https://exa mple.com/"}));

}  // namespace
}  // namespace sash
