/*
 * Builds the page bridge's initialization scripts from templates embedded in the build.
 * render_template copies a template while swapping each placeholder for either a JSON literal or a
 * raw string. must_render turns any render failure into a fatal stop. Each per-script function
 * fills in its own template; core_bundle_script first renders the pattern and core scripts and
 * then nests them into the bundle template as raw text. bridge_init_scripts collects the pieces in
 * their fixed order.
 */
#include "webview/page_scripts.hpp"

#include <array>
#include <utility>

#include "base/fatal.hpp"
#include "page_scripts_embedded.hpp"
#include "webview/channel.hpp"
#include "webview/ipc_codec.hpp"

namespace sash {
namespace {

using json = nlohmann::json;
namespace text = page_script_text;

// Both prefixes start with "__" and differ from the third character on, so the two finds below
// never land on the same offset. Each placeholder closes with another "__".
constexpr std::string_view kValuePrefix = "__TEMPLATE_";
constexpr std::string_view kRawPrefix = "__RAW_";

// A name must start with a lowercase letter, hold only lowercase letters, digits and underscores,
// and not end in "_". For example, "os_name" passes, while "Os", "1x" and the empty name fail.
bool is_placeholder_name(std::string_view name) noexcept {
  if (name.empty() || name.front() < 'a' || name.front() > 'z' || name.back() == '_') {
    return false;
  }
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// The embedded templates are part of the build, so a template that does not render is a
// defect of the program, not of its input.
std::string must_render(std::string_view name, std::string_view template_text,
                        const TemplateValues& values, const TemplateRaw& raw = {}) {
  auto rendered = render_template(template_text, values, raw);
  if (!rendered.ok()) fatal("page script " + std::string(name) + ": " + rendered.error());
  return std::move(rendered).value();
}

}  // namespace

Result<std::string> render_template(std::string_view text, const TemplateValues& values,
                                    const TemplateRaw& raw) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto value_at = text.find(kValuePrefix, at);
    const auto raw_at = text.find(kRawPrefix, at);
    // The earlier of the two placeholder kinds is handled next. When neither occurs, both finds
    // give npos and the loop ends.
    const auto start = std::min(value_at, raw_at);
    if (start == std::string_view::npos) break;
    const bool is_value = start == value_at;
    const auto name_at = start + (is_value ? kValuePrefix.size() : kRawPrefix.size());
    // The name runs to the next "__", so a name never contains two underscores in a row.
    const auto end = text.find("__", name_at);
    if (end == std::string_view::npos ||
        !is_placeholder_name(text.substr(name_at, end - name_at))) {
      // An unclosed placeholder or a bad name fails the whole render instead of being copied
      // through.
      return make_error("malformed template placeholder at offset " + std::to_string(start));
    }
    const std::string_view name = text.substr(name_at, end - name_at);
    // Copies the literal text between the previous placeholder and this one.
    out.append(text.substr(at, start - at));
    if (is_value) {
      const auto found = values.find(name);
      if (found == values.end()) {
        return make_error("template placeholder " + std::string(kValuePrefix) + std::string(name) +
                          "__ has no value");
      }
      // Example: "a __TEMPLATE_x__ b" yields "a ", then the script_safe_json text of x's value,
      // then " b".
      out += script_safe_json(found->second);
    } else {
      const auto found = raw.find(name);
      if (found == raw.end()) {
        return make_error("template placeholder " + std::string(kRawPrefix) + std::string(name) +
                          "__ has no value");
      }
      out += found->second;
    }
    // Scanning resumes after the closing "__" in the template, not in the output. This is why
    // inserted text is never read as a placeholder.
    at = end + 2;
  }
  // Appends whatever follows the last placeholder, or the whole text when there was none.
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

std::string channel_script() { return std::string(text::channel_js); }

std::string bootstrap_script() { return std::string(text::bootstrap_js); }

std::string invoke_init_script(std::string_view invoke_key, std::string_view os_name) {
  // The key, the OS name and the channel fetch command go in as JSON literals. The IPC message
  // handler is spliced in as raw script text.
  return must_render("invoke_init", text::invoke_init_js,
                     {{"invoke_key", invoke_key},
                      {"os_name", os_name},
                      {"fetch_channel_data_command", kChannelFetchKey}},
                     {{"process_ipc_message_fn", std::string(text::process_ipc_message_js)}});
}

std::string metadata_script(std::string_view window_label, std::string_view webview_label) {
  return must_render("metadata", text::metadata_js,
                     {{"window_label", window_label}, {"webview_label", webview_label}});
}

std::string core_bundle_script(const BridgeScriptSettings& settings) {
  // The pattern and core scripts are rendered first. The bundle template then takes them as raw
  // text, together with the fixed dispatcher and event scripts. When freeze_prototype is off, its
  // placeholder becomes empty.
  const std::string pattern =
      must_render("pattern", text::pattern_js, {{"pattern", settings.pattern}});
  const std::string core =
      must_render("core", text::core_js,
                  {{"os_name", settings.os_name}, {"protocol_scheme", settings.protocol_scheme}});
  return must_render(
      "core_bundle", text::core_bundle_js, {},
      {{"freeze_prototype",
        settings.freeze_prototype ? std::string(text::freeze_prototype_js) : std::string()},
       {"pattern_script", pattern},
       {"pattern_dispatcher", std::string(text::pattern_dispatcher_js)},
       {"core_script", core},
       {"event_script", std::string(text::event_js)}});
}

std::string zoom_script(std::string_view os_name) {
  return must_render("zoom", text::zoom_js, {{"os_name", os_name}});
}

std::string wrap_module_script(std::string_view script) {
  // Running each module inside an immediately invoked function keeps its top-level var and
  // function declarations out of the page's global scope.
  return "(function () { " + std::string(script) + " })();";
}

std::string path_module_script() {
  return must_render("module_path", text::module_path_js, {{"sep", "/"}, {"delimiter", ":"}});
}

std::string event_module_script() {
  // The listener-removal text gets an arrow-function head, so the template receives a callable
  // that takes event and eventId.
  return must_render("module_event", text::module_event_js, {},
                     {{"unregister_listener_fn",
                       "(event, eventId) => " + std::string(text::event_unregister_listener_js)}});
}

std::string window_module_script(std::string_view os_name) {
  return must_render("module_window", text::module_window_js, {{"os_name", os_name}});
}

std::string webview_module_script() { return std::string(text::module_webview_js); }

std::vector<ModuleScript> builtin_module_scripts(std::string_view os_name) {
  return {{"path", path_module_script()},
          {"event", event_module_script()},
          {"window", window_module_script(os_name)},
          {"webview", webview_module_script()}};
}

std::vector<InitScript> bridge_init_scripts(const BridgeScriptSettings& settings) {
  std::vector<InitScript> scripts;
  // Room for the five fixed scripts, one per module, and the optional zoom script.
  scripts.reserve(6 + settings.module_scripts.size());
  // The channel, bootstrap, invoke setup, metadata and core bundle run before any module script,
  // and zoom comes last. Every entry keeps the default main_frame_only of true.
  scripts.push_back({channel_script()});
  scripts.push_back({bootstrap_script()});
  scripts.push_back({invoke_init_script(settings.invoke_key, settings.os_name)});
  scripts.push_back({metadata_script(settings.window_label, settings.webview_label)});
  scripts.push_back({core_bundle_script(settings)});
  for (const auto& module : settings.module_scripts) {
    scripts.push_back({wrap_module_script(module.script)});
  }
  if (settings.zoom_hotkeys_enabled) scripts.push_back({zoom_script(settings.os_name)});
  return scripts;
}

}  // namespace sash
