/*
 * Handles event names, listener targets and emit filters, and keeps the shell's thread-safe record
 * of which page listens for what. A listener is registered twice with the same identifier from
 * next_event_id: in the page through listen_script and in ListenerRegistry through add. An emit
 * asks reached for the identifiers whose targets pass an EmitFilter, then emit_script hands the
 * event and those identifiers to the page's dispatch function. Each registry method takes the
 * mutex for its whole body, and forget_webview drops all of a web view's records at once.
 */
#include "webview/events.hpp"

#include <algorithm>
#include <optional>

namespace sash {
namespace {

// ASCII only: each byte of a multibyte UTF-8 character falls outside these ranges.
bool is_event_name_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '/' || c == ':' || c == '_';
}

struct KindName {
  EventTarget::Kind kind;
  std::string_view name;
};
// Used both ways: JSON kind names must match these spellings exactly, case included.
constexpr KindName kKindNames[] = {
    {EventTarget::Kind::Any, "Any"},         {EventTarget::Kind::AnyLabel, "AnyLabel"},
    {EventTarget::Kind::App, "App"},         {EventTarget::Kind::Window, "Window"},
    {EventTarget::Kind::Webview, "Webview"}, {EventTarget::Kind::WebviewWindow, "WebviewWindow"},
};

// All six kinds are listed, so the fallback serves no enumerator.
std::string_view kind_name(EventTarget::Kind kind) {
  for (const auto& entry : kKindNames) {
    if (entry.kind == kind) return entry.name;
  }
  return "Any";
}

// Names reaching a page are already restricted to safe characters; quoting stays defensive.
std::string single_quoted(std::string_view text) {
  // "a'b" becomes 'a\'b', and a newline becomes the two characters \n.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    if (c == '\n' || c == '\r') {
      out += c == '\n' ? "\\n" : "\\r";
      continue;
    }
    out += c;
  }
  out += '\'';
  return out;
}

// Relaxed ordering only guarantees distinct values; the unsigned counter wraps after 2^32
// identifiers.
std::atomic<std::uint32_t> g_event_ids{0};

}  // namespace

bool is_valid_event_name(std::string_view name) noexcept {
  return std::all_of(name.begin(), name.end(), is_event_name_char);
}

Result<EventTarget> event_target_from_json(const nlohmann::json& value) {
  if (!value.is_object()) {
    return make_error("invalid type: " + std::string(value.type_name()) + ", expected an event target object");
  }
  // Extra fields are ignored. For Any and App a label is neither required nor read, so
  // {"kind":"App","label":"x"} gives App with an empty label.
  const auto kind_it = value.find("kind");
  if (kind_it == value.end()) return make_error("missing field `kind`");
  if (!kind_it->is_string()) {
    return make_error("invalid type: " + std::string(kind_it->type_name()) + ", expected a string for `kind`");
  }
  const auto& kind_text = kind_it->get_ref<const std::string&>();
  const auto* match = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                   [&](const KindName& k) { return k.name == kind_text; });
  // Case matters: "window" is an unknown variant.
  if (match == std::end(kKindNames)) {
    return make_error("unknown variant `" + kind_text +
                      "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`");
  }
  EventTarget target{match->kind, {}};
  if (!target.has_label()) return target;
  const auto label_it = value.find("label");
  if (label_it == value.end()) return make_error("missing field `label`");
  if (!label_it->is_string()) {
    return make_error("invalid type: " + std::string(label_it->type_name()) + ", expected a string for `label`");
  }
  target.label = label_it->get<std::string>();
  return target;
}

nlohmann::json event_target_to_json(const EventTarget& target) {
  nlohmann::json out = {{"kind", kind_name(target.kind)}};
  // Labelled kinds always write a label, even an empty one.
  if (target.has_label()) out["label"] = target.label;
  return out;
}

EmitFilter EmitFilter::everyone() { return {Mode::Everyone, EventTarget::any()}; }

EmitFilter EmitFilter::to(const EventTarget& target) {
  switch (target.kind) {
    case EventTarget::Kind::Any:
      // Only Any maps to everyone; App becomes an Exact filter and reaches App listeners plus
      // listeners on Any.
      return everyone();
    case EventTarget::Kind::AnyLabel:
      return {Mode::AnyLabel, target};
    default:
      return {Mode::Exact, target};
  }
}

EmitFilter EmitFilter::window(std::string label) {
  return {Mode::Window, EventTarget{EventTarget::Kind::Window, std::move(label)}};
}

EmitFilter EmitFilter::any_label(std::string label) {
  return {Mode::AnyLabel, EventTarget{EventTarget::Kind::AnyLabel, std::move(label)}};
}

bool EmitFilter::passes(const EventTarget& listener_target) const {
  using Kind = EventTarget::Kind;
  // window("main") reaches Window and WebviewWindow "main" but not Webview "main"; a listener on
  // Any is reached by every filter.
  if (listener_target.kind == Kind::Any) return true;
  switch (mode_) {
    case Mode::Everyone:
      return true;
    case Mode::AnyLabel:
      return (listener_target.kind == Kind::Window || listener_target.kind == Kind::Webview ||
              listener_target.kind == Kind::WebviewWindow) &&
             listener_target.label == target_.label;
    case Mode::Exact:
      // Kind and label must both match.
      return listener_target == target_;
    case Mode::Window:
      return (listener_target.kind == Kind::Window || listener_target.kind == Kind::WebviewWindow) &&
             listener_target.label == target_.label;
  }
  // Every mode returns inside the switch, so this line is reached only by an out-of-range mode
  // value.
  return false;
}

std::uint32_t next_event_id() noexcept { return g_event_ids.fetch_add(1, std::memory_order_relaxed); }

void ListenerRegistry::add(const std::string& webview_label, const std::string& event,
                           std::uint32_t id, EventTarget target) {
  const std::lock_guard lock(mutex_);
  // Nested maps are created on demand; the same identifier can be added more than once.
  records_[webview_label][event].push_back(Record{id, std::move(target)});
}

void ListenerRegistry::remove(const std::string& webview_label, const std::string& event,
                              std::uint32_t id) {
  const std::lock_guard lock(mutex_);
  const auto webview = records_.find(webview_label);
  if (webview == records_.end()) return;
  const auto records = webview->second.find(event);
  if (records == webview->second.end()) return;
  // Removes every record with that identifier. The emptied vector stays in place, so reached then
  // returns an empty list, not nothing.
  std::erase_if(records->second, [id](const Record& r) { return r.id == id; });
}

std::optional<std::vector<std::uint32_t>> ListenerRegistry::reached(const std::string& webview_label,
                                                                    const std::string& event,
                                                                    const EmitFilter& filter) const {
  const std::lock_guard lock(mutex_);
  const auto webview = records_.find(webview_label);
  // Nothing means no record was ever kept for this web view and event, unlike an empty list of
  // matches.
  if (webview == records_.end()) return std::nullopt;
  const auto records = webview->second.find(event);
  if (records == webview->second.end()) return std::nullopt;
  std::vector<std::uint32_t> ids;
  for (const auto& record : records->second) {
    if (filter.passes(record.target)) ids.push_back(record.id);
  }
  return ids;
}

bool ListenerRegistry::listens_for_window(const std::string& event,
                                          const std::string& window_label) const {
  const std::lock_guard lock(mutex_);
  // Scans every web view; records on Any or AnyLabel never count here.
  for (const auto& [webview, events] : records_) {
    const auto records = events.find(event);
    if (records == events.end()) continue;
    for (const auto& record : records->second) {
      const auto kind = record.target.kind;
      if ((kind == EventTarget::Kind::Window || kind == EventTarget::Kind::WebviewWindow) &&
          record.target.label == window_label) {
        return true;
      }
    }
  }
  return false;
}

void ListenerRegistry::forget_webview(const std::string& webview_label) {
  const std::lock_guard lock(mutex_);
  // Removes every event and record of the web view in one step.
  records_.erase(webview_label);
}

std::string listen_script(std::string_view event, std::uint32_t event_id, const EventTarget& target,
                          std::uint32_t handler) {
  // JSON encoding turns the name into a double-quoted string literal usable in script.
  const std::string name = nlohmann::json(std::string(event)).dump();
  // The store objects are defined non-configurable, while each listener entry is configurable so
  // it can later be deleted; the store is created only on first use.
  return "(function () {\n"
         "  const storeName = '__internal_unstable_listeners_object_id__';\n"
         "  if (!Object.prototype.hasOwnProperty.call(window, storeName)) {\n"
         "    Object.defineProperty(window, storeName, { value: Object.create(null) });\n"
         "  }\n"
         "  const store = window[storeName];\n"
         "  if (!Object.prototype.hasOwnProperty.call(store, " + name + ")) {\n"
         "    Object.defineProperty(store, " + name + ", { value: Object.create(null) });\n"
         "  }\n"
         "  Object.defineProperty(store[" + name + "], '" + std::to_string(event_id) + "', {\n"
         "    value: { target: " + event_target_to_json(target).dump() + ", handlerId: " +
         std::to_string(handler) + " },\n"
         "    configurable: true\n"
         "  });\n"
         "})();";
}

std::string emit_script(std::string_view event, std::string_view payload_json,
                        const std::vector<std::uint32_t>& ids) {
  // {3, 7} gives "[3,7]", and no identifiers give "[]".
  std::string id_list = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i != 0) id_list += ',';
    id_list += std::to_string(ids[i]);
  }
  id_list += ']';
  // The payload is spliced in as script text. When the page has no dispatch function, the script
  // does nothing.
  return "(function () {\n"
         "  const fn = window['__internal_unstable_listeners_function_id__'];\n"
         "  if (fn) {\n"
         "    fn({ event: " + single_quoted(event) + ", payload: " + std::string(payload_json) +
         " }, " + id_list + ");\n"
         "  }\n"
         "})();";
}

}  // namespace sash
