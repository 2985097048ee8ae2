#pragma once
// The window host: owns the main thread's event loop, the window table and the rules that turn
// the backend's facts into window and run events, close requests and the end of the process.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/oneshot.hpp"
#include "base/result.hpp"
#include "context/window_definition.hpp"
#include "platform/platform.hpp"
#include "window_host/message_queue.hpp"
#include "window_host/run_event.hpp"
#include "window_host/window_rules.hpp"

namespace sash {

using RunEventHandler = std::function<void(RunEvent&)>;
using WindowListener = std::function<void(const WindowEvent&)>;
using ListenerId = std::uint64_t;

inline constexpr std::string_view kCreateWindowError = "failed to create window";

// The native window plan for a definition: content size limited by the size limits, position
// only when both coordinates are given.
[[nodiscard]] platform::WindowPlan window_plan_from_definition(const WindowDefinition& definition,
                                                               platform::IconImage icon);

class WindowHost final : private platform::LoopHandler {
 public:
  // Must be created on the process's main thread (fails otherwise).
  static Result<std::unique_ptr<WindowHost>> create(platform::Platform& platform);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Runs the loop until it is told to exit or the system terminates the application, then
  // delivers the exit event and returns the exit code. A failure raised inside a callback stops
  // the loop and is rethrown here instead (no exit event then).
  int run(RunEventHandler handler);

  [[nodiscard]] bool is_main_thread() const noexcept {
    return std::this_thread::get_id() == main_thread_;
  }

  // Main-thread tasks: on the main thread the task runs at once; elsewhere it goes through the
  // proxy. False when the loop has ended and the task was dropped.
  bool post_task(std::function<void()> task);

  // Runs `task` on the main thread and waits for its result. Fails when the loop ended first.
  template <class F>
  auto run_on_main_thread(F task) -> Result<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    static_assert(!std::is_void_v<R>, "return a value (e.g. bool) to wait for a task");
    if (is_main_thread()) return task();
    auto [sender, receiver] = make_oneshot<R>();
    auto shared_sender = std::make_shared<OneshotSender<R>>(std::move(sender));
    if (!proxy_.send(
            [task = std::move(task), shared_sender]() mutable { shared_sender->send(task()); })) {
      return Error{"the event loop is not running"};
    }
    std::optional<R> value = receiver.receive();
    if (!value) return Error{"the event loop is not running"};
    return std::move(*value);
  }

  [[nodiscard]] LoopProxy proxy() const { return proxy_; }

  // Creates a window and its web view from a definition. Errors: the label text, the duplicate
  // text, "failed to create window", the icon's conversion error or the web view's error.
  Result<void> create_window(const WindowDefinition& definition,
                             const platform::IconImage& default_icon,
                             platform::WebViewPlan webview);

  // The close request, exactly as the title-bar button raises it.
  Result<void> close_window(const std::string& label);
  // Releases the native window at once, without a close request.
  Result<void> destroy_window(const std::string& label);

  // Raises exit requested; unless prevented, tells the loop to exit with the code (0 if none).
  void request_exit(std::optional<int> code);
  // Tells the loop to exit at the end of the current pass; the first code given counts.
  void exit(int code);
  // Quits through the system's terminate path: no close request, no exit requested.
  void terminate();

  // A menu activation, delivered as a run event on a later pass of the loop.
  bool send_menu_event(std::string id);

  // Listeners of one window's events; nothing when the window is unknown. A listener must not
  // add or remove listeners of the same window.
  std::optional<ListenerId> listen(const std::string& label, WindowListener listener);
  bool unlisten(const std::string& label, ListenerId id);

  // A further web view in an existing window, at `bounds` of its content area. Errors: an
  // unknown window, a label in use or not valid, or the backend's refusal.
  Result<void> add_webview(const std::string& window_label, platform::WebViewPlan plan,
                           platform::LogicalRect bounds);
  // Releases one web view; its window stays.
  Result<void> close_webview(const std::string& label);
  // Moves a web view, with its page, into another window.
  Result<void> reparent_webview(const std::string& label, const std::string& window_label);
  // The window that holds a web view.
  [[nodiscard]] std::optional<std::string> window_of_webview(const std::string& label) const;

  [[nodiscard]] platform::NativeWindow* window(const std::string& label) const;
  [[nodiscard]] platform::NativeWebView* webview(const std::string& label) const;
  [[nodiscard]] std::vector<std::string> window_labels() const;
  [[nodiscard]] bool has_window(const std::string& label) const { return windows_.contains(label); }

 private:
  struct Entry {
    Entry(std::string l, platform::WindowId i, double scale, Theme theme)
        : label(std::move(l)), id(i), rules(scale, theme) {}
    std::string label;
    platform::WindowId id;
    std::unique_ptr<platform::NativeWindow> native;  // absent once released
    std::vector<std::unique_ptr<platform::NativeWebView>> webviews;
    WindowEventRules rules;
    std::mutex listeners_mutex;  // held while the listeners run
    std::map<ListenerId, WindowListener> listeners;
  };

  explicit WindowHost(platform::Platform& platform);

  // platform::LoopHandler
  void on_ready() override;
  void on_wake() override;
  void on_window_fact(platform::WindowId window, const platform::WindowFact& fact) override;
  void on_reopen(bool has_visible_windows) override;
  void on_opened(const std::vector<std::string>& urls) override;
  void on_will_terminate() override;
  void on_callback_failed(std::exception_ptr error) override;

  void dispatch(RunEvent& event);
  void deliver_window_event(const std::string& label, const WindowEvent& event);
  void run_close_request(const std::string& label);
  void release_native(const std::string& label);
  void window_gone(const std::string& label);
  void deliver_exit();
  [[nodiscard]] std::shared_ptr<Entry> find(const std::string& label) const;

  platform::Platform& platform_;
  std::thread::id main_thread_;
  std::shared_ptr<MessageQueue> queue_;
  LoopProxy proxy_;
  RunEventHandler handler_;
  std::map<std::string, std::shared_ptr<Entry>> windows_;
  std::unordered_map<platform::WindowId, std::string> ids_;
  ListenerId next_listener_ = 1;
  std::optional<int> exit_code_;
  bool exit_delivered_ = false;
  bool running_ = false;
  std::exception_ptr failure_;
};

}  // namespace sash
