#pragma once
// Shell events: names, targets, the emit filters, the shell's listener records and the scripts
// that register and deliver listeners inside a page.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace sash {

inline constexpr std::string_view kShellEventPrefix = "sash://";
inline constexpr std::string_view kEventNameError =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Letters, digits, "-", "/", ":" and "_" only (the empty name passes, as no character is bad).
[[nodiscard]] bool is_valid_event_name(std::string_view name) noexcept;

struct EventTarget {
  enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
  Kind kind = Kind::Any;
  std::string label;  // empty for Any and App

  [[nodiscard]] static EventTarget any() { return {Kind::Any, {}}; }
  [[nodiscard]] static EventTarget app() { return {Kind::App, {}}; }
  [[nodiscard]] bool has_label() const noexcept { return kind != Kind::Any && kind != Kind::App; }
  friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

// {"kind": "Window", "label": "main"}; labelled kinds require a string label.
[[nodiscard]] Result<EventTarget> event_target_from_json(const nlohmann::json& value);
[[nodiscard]] nlohmann::json event_target_to_json(const EventTarget& target);

// Which listener targets an emission reaches. A listener whose own target is Any is always
// reached; the filter decides for every other target.
class EmitFilter {
 public:
  // emit without target, emit_to Any, webview-created.
  [[nodiscard]] static EmitFilter everyone();
  // emit_to with any other target: AnyLabel widens to every labelled kind with that label.
  [[nodiscard]] static EmitFilter to(const EventTarget& target);
  // A window's own events (resize ... theme-changed): Window and WebviewWindow with its label.
  [[nodiscard]] static EmitFilter window(std::string label);
  // Drag events of a window that holds one web view: any labelled target with its label.
  [[nodiscard]] static EmitFilter any_label(std::string label);

  [[nodiscard]] bool passes(const EventTarget& listener_target) const;

 private:
  enum class Mode { Everyone, AnyLabel, Exact, Window };
  EmitFilter(Mode mode, EventTarget target) : mode_(mode), target_(std::move(target)) {}
  Mode mode_;
  EventTarget target_;
};

// Event identifiers come from one process-wide counter starting at 0.
[[nodiscard]] std::uint32_t next_event_id() noexcept;

// The shell's records of page listeners: web view label -> event name -> (id, target).
class ListenerRegistry {
 public:
  void add(const std::string& webview_label, const std::string& event, std::uint32_t id,
           EventTarget target);
  void remove(const std::string& webview_label, const std::string& event, std::uint32_t id);
  // Identifiers of the web view's listeners for `event` that the filter reaches; nothing when
  // the web view holds no record for that event at all.
  [[nodiscard]] std::optional<std::vector<std::uint32_t>> reached(const std::string& webview_label,
                                                                  const std::string& event,
                                                                  const EmitFilter& filter) const;
  // True when some page listens for `event` aimed at this window as a window or web-view window.
  [[nodiscard]] bool listens_for_window(const std::string& event,
                                        const std::string& window_label) const;
  void forget_webview(const std::string& webview_label);

 private:
  struct Record {
    std::uint32_t id;
    EventTarget target;
  };
  mutable std::mutex mutex_;
  std::map<std::string, std::map<std::string, std::vector<Record>, std::less<>>, std::less<>> records_;
};

// Script evaluated in the page that registers a listener in the page-side store.
[[nodiscard]] std::string listen_script(std::string_view event, std::uint32_t event_id,
                                        const EventTarget& target, std::uint32_t handler);
// Script evaluated in the page that hands one event to the page's dispatch function.
[[nodiscard]] std::string emit_script(std::string_view event, std::string_view payload_json,
                                      const std::vector<std::uint32_t>& ids);

}  // namespace sash
