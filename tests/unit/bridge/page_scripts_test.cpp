/*
 * Tests the script builders that make up the page bridge. render_template fills __TEMPLATE_name__
 * placeholders with script-safe JSON and __RAW_name__ placeholders with text as given, in a single
 * pass that rejects missing or malformed names. bridge_init_scripts combines the fixed scripts
 * (channel, bootstrap, invoke initialisation, metadata, core bundle) with each module script
 * wrapped in a function expression, and adds the zoom script at the end when zoom hotkeys are
 * enabled. Most checks compare its output with the individual builder functions, so changing one
 * builder's output keeps these tests aligned.
 */
#include "webview/page_scripts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sash {
namespace {

using json = nlohmann::json;

// Substring test used by most checks below.
bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// One render_template input and its expected output. The label becomes the test name; values fill
// __TEMPLATE_ placeholders and raw fills __RAW_ placeholders.
struct RenderCase {
  std::string label;
  std::string text;
  TemplateValues values;
  TemplateRaw raw;
  std::string expected;
};

class RenderTemplate : public testing::TestWithParam<RenderCase> {};

// Each case renders with its own values and raw maps and must match the expected text exactly.
TEST_P(RenderTemplate, ReplacesEveryPlaceholderOnce) {
  const auto rendered = render_template(GetParam().text, GetParam().values, GetParam().raw);
  ASSERT_TRUE(rendered.ok()) << rendered.error();
  EXPECT_EQ(*rendered, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderTemplate,
    testing::Values(
        RenderCase{"no_placeholder", "const a = 1;", {}, {}, "const a = 1;"},
        RenderCase{"string_value",
                   "const k = __TEMPLATE_invoke_key__;",
                   {{"invoke_key", "abc"}},
                   {},
                   "const k = \"abc\";"},
        RenderCase{"object_value",
                   "f(__TEMPLATE_pattern__)",
                   {{"pattern", {{"pattern", "brownfield"}}}},
                   {},
                   "f({\"pattern\":\"brownfield\"})"},
        RenderCase{"quotes_escaped",
                   "x = __TEMPLATE_v__;",
                   {{"v", "\";alert(1);\""}},
                   {},
                   "x = \"\\\";alert(1);\\\"\";"},
        RenderCase{"script_end_escaped",
                   "x = __TEMPLATE_v__;",
                   {{"v", "</script>"}},
                   {},
                   "x = \"\\u003c/script>\";"},
        RenderCase{"raw_unchanged",
                   "a; __RAW_body__ b;",
                   {},
                   {{"body", "if (x) { y(); }"}},
                   "a; if (x) { y(); } b;"},
        RenderCase{
            "same_placeholder_twice", "__TEMPLATE_n__+__TEMPLATE_n__", {{"n", 2}}, {}, "2+2"},
        RenderCase{"adjacent", "__RAW_a____RAW_b__", {}, {{"a", "1"}, {"b", "2"}}, "12"},
        // Inserted text is not scanned again.
        RenderCase{"no_rescan_of_raw",
                   "__RAW_a__",
                   {{"b", 1}},
                   {{"a", "__TEMPLATE_b__"}},
                   "__TEMPLATE_b__"},
        RenderCase{
            "no_rescan_of_value", "__TEMPLATE_a__", {{"a", "__RAW_b__"}}, {}, "\"__RAW_b__\""},
        RenderCase{"bridge_names_untouched",
                   "window.__SASH_INTERNALS__.__SASH_PATTERN__",
                   {},
                   {},
                   "window.__SASH_INTERNALS__.__SASH_PATTERN__"}),
    [](const testing::TestParamInfo<RenderCase>& param_info) { return param_info.param.label; });

// Both maps hold an entry named "other", so each failure comes from the placeholder itself and not
// from empty maps. An unclosed name, an uppercase name and an empty name are all reported as
// malformed.
TEST(RenderTemplateFailure, MissingOrMalformedPlaceholders) {
  for (const auto& [text, part] : std::vector<std::pair<std::string, std::string>>{
           {"__TEMPLATE_missing__", "__TEMPLATE_missing__ has no value"},
           {"__RAW_missing__", "__RAW_missing__ has no value"},
           {"x __TEMPLATE_unclosed", "malformed template placeholder"},
           {"__TEMPLATE_Upper__", "malformed template placeholder"},
           {"__RAW___", "malformed template placeholder"}}) {
    const auto rendered = render_template(text, {{"other", 1}}, {{"other", "x"}});
    ASSERT_FALSE(rendered.ok()) << text;
    EXPECT_TRUE(contains(rendered.error(), part)) << rendered.error();
  }
  // A value given for the wrong kind of placeholder does not count.
  EXPECT_FALSE(render_template("__RAW_a__", {{"a", 1}}, {}).ok());
  // A value in the raw map does not satisfy a __TEMPLATE_ placeholder, and the reverse holds too.
  EXPECT_FALSE(render_template("__TEMPLATE_a__", {}, {{"a", "1"}}).ok());
}

// The invoke key is 20 characters and contains <, ' and " so the escaping checks have something to
// escape; the rest of the settings match the page runtime harness.
BridgeScriptSettings settings_for_test() {
  BridgeScriptSettings settings;
  settings.invoke_key = "K<ey'\"0123456789abcd";
  settings.window_label = "main";
  settings.webview_label = "main";
  settings.os_name = "linux";
  settings.module_scripts = builtin_module_scripts("linux");
  return settings;
}

// With the four built-in modules there are nine scripts: five fixed ones in a set order, then one
// per module.
TEST(BridgeScripts, OrderAndFlags) {
  const auto settings = settings_for_test();
  const auto scripts = bridge_init_scripts(settings);
  ASSERT_EQ(scripts.size(), 9U);
  EXPECT_EQ(scripts[0].source, channel_script());
  EXPECT_EQ(scripts[1].source, bootstrap_script());
  EXPECT_EQ(scripts[2].source, invoke_init_script(settings.invoke_key, "linux"));
  EXPECT_EQ(scripts[3].source, metadata_script("main", "main"));
  EXPECT_EQ(scripts[4].source, core_bundle_script(settings));
  // Each module is wrapped as "(function () { " + script + " })();", so its declarations stay
  // local to the wrapper.
  EXPECT_EQ(scripts[5].source, "(function () { " + path_module_script() + " })();");
  EXPECT_EQ(scripts[6].source, "(function () { " + event_module_script() + " })();");
  EXPECT_EQ(scripts[7].source, "(function () { " + window_module_script("linux") + " })();");
  EXPECT_EQ(scripts[8].source, "(function () { " + webview_module_script() + " })();");
  // Every script runs only in the main frame, and none has a placeholder left unfilled.
  for (const auto& script : scripts) {
    EXPECT_TRUE(script.main_frame_only);
    EXPECT_FALSE(contains(script.source, "__TEMPLATE_")) << script.source.substr(0, 200);
    EXPECT_FALSE(contains(script.source, "__RAW_")) << script.source.substr(0, 200);
  }
}

// The zoom script is absent unless zoom_hotkeys_enabled is set; when set, it becomes a tenth
// script at the end and also runs in the main frame only.
TEST(BridgeScripts, ZoomScriptOnlyWhenEnabled) {
  auto settings = settings_for_test();
  for (const auto& script : bridge_init_scripts(settings)) {
    EXPECT_FALSE(contains(script.source, "set_webview_zoom"));
  }
  settings.zoom_hotkeys_enabled = true;
  const auto scripts = bridge_init_scripts(settings);
  ASSERT_EQ(scripts.size(), 10U);
  EXPECT_EQ(scripts.back().source, zoom_script("linux"));
  EXPECT_TRUE(contains(scripts.back().source, "set_webview_zoom"));
  EXPECT_TRUE(scripts.back().main_frame_only);
}

// Modules keep the order they were given in, not name order: "b" comes before "a".
TEST(BridgeScripts, ModulesKeepRegistrationOrder) {
  auto settings = settings_for_test();
  settings.module_scripts = {{"b", "second();\n"}, {"a", "first();\n"}};
  const auto scripts = bridge_init_scripts(settings);
  // Five fixed scripts plus the two given modules.
  ASSERT_EQ(scripts.size(), 7U);
  EXPECT_EQ(scripts[5].source, "(function () { second();\n })();");
  EXPECT_EQ(scripts[6].source, "(function () { first();\n })();");
}

TEST(BridgeScripts, BuiltinModulesInRegistrationOrder) {
  const auto modules = builtin_module_scripts("linux");
  ASSERT_EQ(modules.size(), 4U);
  EXPECT_EQ(modules[0].module, "path");
  EXPECT_EQ(modules[1].module, "event");
  EXPECT_EQ(modules[2].module, "window");
  EXPECT_EQ(modules[3].module, "webview");
  for (const auto& module : modules) {
    // The wrapper closes on the next line, so a trailing line comment cannot swallow it.
    ASSERT_FALSE(module.script.empty());
    EXPECT_EQ(module.script.back(), '\n') << module.module;
  }
}

TEST(BridgeScripts, ValuesAreWrittenAsScriptSafeJson) {
  const auto settings = settings_for_test();
  const std::string invoke = invoke_init_script(settings.invoke_key, "linux");
  EXPECT_TRUE(contains(invoke, "const invokeKey = \"K\\u003cey'\\\"0123456789abcd\";"));
  EXPECT_TRUE(contains(invoke, "const osName = \"linux\";"));
  EXPECT_TRUE(contains(invoke, "\"plugin:__SASH_CHANNEL__|fetch\""));
  EXPECT_TRUE(contains(invoke, "function processIpcMessage(message)"));
  EXPECT_TRUE(contains(invoke, "'Sash-Invoke-Key'"));

  // The metadata builder escapes labels the same way, so a quote in a window label cannot end the
  // string.
  const std::string metadata = metadata_script("win\"dow", "view");
  EXPECT_TRUE(contains(metadata, "label: \"win\\\"dow\""));
  EXPECT_TRUE(contains(metadata, "label: \"view\""));
}

// The core bundle is a single function expression holding the pattern, dispatcher, core and event
// parts. It freezes Object.prototype only when freeze_prototype is set.
TEST(BridgeScripts, CoreBundleParts) {
  auto settings = settings_for_test();
  std::string bundle = core_bundle_script(settings);
  EXPECT_EQ(bundle.rfind("(function () {", 0), 0U);
  EXPECT_FALSE(contains(bundle, "Object.freeze(Object.prototype)"));
  EXPECT_TRUE(contains(bundle, "Object.freeze({\"pattern\":\"brownfield\"})"));
  EXPECT_TRUE(contains(bundle, "'__internal_unstable_listeners_function_id__'"));
  EXPECT_TRUE(contains(bundle, "const protocolScheme = \"http\";"));
  // The core script needs no invoke key: only the invoke initialisation holds it.
  EXPECT_FALSE(contains(bundle, settings.invoke_key));
  // The parts run in order: pattern, dispatcher, core, event.
  const auto pattern_at = bundle.find("'__SASH_PATTERN__'");
  // Order is checked by the position of a marker from each part.
  const auto dispatcher_at = bundle.find("function ipc(message)");
  const auto core_at = bundle.find("function transformCallback");
  const auto event_at = bundle.find("__internal_unstable_listeners_function_id__");
  EXPECT_LT(pattern_at, dispatcher_at);
  EXPECT_LT(dispatcher_at, core_at);
  EXPECT_LT(core_at, event_at);

  // With freeze_prototype set, the freeze statement comes before the pattern part, so the
  // prototype is frozen before any bridge object is made.
  settings.freeze_prototype = true;
  bundle = core_bundle_script(settings);
  EXPECT_LT(bundle.find("Object.freeze(Object.prototype)"), bundle.find("'__SASH_PATTERN__'"));
}

// Module values are filled in when built: the Unix path separators, the OS name, and the
// drag-region attribute and print command the page runtime tests rely on.
TEST(BridgeScripts, ModuleScriptValues) {
  EXPECT_TRUE(contains(path_module_script(), "sep: \"/\", delimiter: \":\""));
  EXPECT_TRUE(contains(event_module_script(), "unregisterListener: (event, eventId) => {"));
  EXPECT_TRUE(contains(window_module_script("linux"), "const osName = \"linux\";"));
  EXPECT_TRUE(contains(window_module_script("linux"), "'data-sash-drag-region'"));
  EXPECT_TRUE(contains(webview_module_script(), "'plugin:webview|print'"));
}

}  // namespace
}  // namespace sash
