#pragma once
// Native web views: how the core describes one to the backend, and what it can do with it.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/window_definition.hpp"
#include "platform/types.hpp"
#include "platform/window.hpp"

namespace sash::platform {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct SchemeRequest {
  std::string webview_label;
  std::string method;
  std::string url;
  HeaderList headers;
  std::vector<std::uint8_t> body;
};

struct SchemeResponse {
  std::uint16_t status = 200;
  HeaderList headers;  // Content-Type among them when there is one
  std::vector<std::uint8_t> body;
};

// Answers one scheme request exactly once, from any thread; later answers are ignored. The
// backend carries the answer to the main thread and drops it if the request or its web view is
// gone by then.
class SchemeResponder {
 public:
  using Sink = std::function<void(SchemeResponse)>;
  explicit SchemeResponder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  // Returns false when the request had already been answered.
  bool respond(SchemeResponse response) const {
    if (state_->answered.exchange(true)) return false;
    state_->sink(std::move(response));
    return true;
  }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<State> state_;
};

// Must return at once; the answer may come later from another thread.
using SchemeHandlerFn = std::function<void(SchemeRequest request, SchemeResponder responder)>;

struct SchemeHandler {
  std::string scheme;  // lower case, e.g. "sash" or "ipc"
  SchemeHandlerFn handle;
};

struct InitScript {
  std::string source;
  bool main_frame_only = true;
};

struct WebViewSettings {
  std::optional<std::string> user_agent;
  bool incognito = false;
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  std::optional<std::string> data_directory;
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool zoom_hotkeys_enabled = false;
  bool drag_drop_enabled = true;
  bool accept_first_mouse = false;
  bool devtools = false;
  bool allow_link_preview = true;
  bool transparent = false;
};

struct PageLoadEvent {
  enum class Phase { Started, Finished };
  Phase phase = Phase::Started;
  std::string url;
};

// Callbacks run on the main thread. Unset ones mean "not handled": the web view's default.
struct WebViewHooks {
  // A text posted to the script-message handler named "ipc", with the page's current address.
  std::function<void(std::string text, std::string page_url)> on_ipc_message;
  std::function<void(const PageLoadEvent&)> on_page_load;
  // Returns true when the drag was handled (the web view's own handling is then suppressed).
  std::function<bool(const DragDropFact&)> on_drag_drop;
  std::function<void()> on_process_terminated;
  // Navigation of the main frame: false cancels it.
  std::function<bool(const std::string& url)> on_navigation;
  // A page asked for a new window: false refuses it.
  std::function<bool(const std::string& url)> on_new_window;
};

struct WebViewPlan {
  std::string label;
  std::string url;  // start address
  WebViewSettings settings;
  std::vector<InitScript> init_scripts;        // in order, at document start
  std::vector<SchemeHandler> scheme_handlers;  // registered in list order
  WebViewHooks hooks;
};

class NativeWebView {
 public:
  virtual ~NativeWebView() = default;

  [[nodiscard]] virtual const std::string& label() const = 0;
  virtual void evaluate_script(std::string_view script) = 0;
  virtual void set_zoom(double factor) = 0;
  virtual void reload() = 0;
  virtual void print() = 0;
  virtual void navigate(std::string_view url) = 0;
  [[nodiscard]] virtual std::string url() const = 0;
  virtual void focus() = 0;

  // Operations the webview module offers pages. A backend that cannot carry one out answers
  // with an error.
  // The web view's frame within its window's content area.
  [[nodiscard]] virtual Result<LogicalRect> bounds() const { return unsupported("bounds"); }
  virtual Result<void> set_bounds(LogicalRect) { return unsupported("set_webview_bounds"); }
  // Keeps the web view's share of its window when the window is resized.
  virtual Result<void> set_auto_resize(bool) { return unsupported("set_webview_auto_resize"); }
  virtual Result<void> set_visible(bool) { return unsupported("webview_hide/webview_show"); }
  virtual Result<void> set_background_color(std::optional<Color>) {
    return unsupported("set_webview_background_color");
  }
  // Removes everything the website data store of this web view holds.
  virtual Result<void> clear_browsing_data() { return unsupported("clear_all_browsing_data"); }
  // Moves the web view into another window, keeping its page.
  virtual Result<void> reparent(NativeWindow&) { return unsupported("reparent"); }

 protected:
  static Error unsupported(std::string_view what) {
    return Error{std::string(what) + " is not supported by this platform"};
  }
};

}  // namespace sash::platform
