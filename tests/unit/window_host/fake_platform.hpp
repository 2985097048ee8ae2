#pragma once
// A platform double: records what the core asks of it and lets a test play the system's part
// (report facts, wake the loop, confirm closed windows) from inside the running loop.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace sash::testing {

// FakeWindow stores a reference to the platform and calls window_released from its destructor.
// That destructor is defined after FakePlatform is complete.
class FakePlatform;

// Title, content size, resizable and position go into the window's copy of its plan. The other
// setters are no-ops, and the matching getters return fixed values: not focused, maximized,
// minimized or fullscreen, the Light theme and scale 1.0.
class FakeWindow final : public platform::NativeWindow {
 public:
  FakeWindow(FakePlatform& platform, platform::WindowId id, platform::WindowPlan plan)
      : platform_(platform), id_(id), plan_(std::move(plan)) {}
  ~FakeWindow() override;

  platform::WindowId id() const override { return id_; }
  void show() override { visible_ = true; }
  void hide() override { visible_ = false; }
  bool is_visible() const override { return visible_; }
  void set_title(std::string_view title) override { plan_.title = title; }
  std::string title() const override { return plan_.title; }
  void set_content_size(platform::LogicalSize size) override { plan_.content_size = size; }
  platform::LogicalSize content_size() const override { return plan_.content_size; }
  void set_min_size(std::optional<platform::LogicalSize>) override {}
  void set_max_size(std::optional<platform::LogicalSize>) override {}
  void set_resizable(bool resizable) override { plan_.resizable = resizable; }
  void set_position(platform::LogicalPoint p) override { plan_.position = p; }
  // A plan without a position reports a default-constructed point.
  platform::LogicalPoint position() const override {
    return plan_.position.value_or(platform::LogicalPoint{});
  }
  void center() override {}
  void focus() override {}
  bool is_focused() const override { return false; }
  void set_maximized(bool) override {}
  bool is_maximized() const override { return false; }
  void set_minimized(bool) override {}
  bool is_minimized() const override { return false; }
  void set_fullscreen(bool) override {}
  bool is_fullscreen() const override { return false; }
  void set_decorations(bool) override {}
  void set_closable(bool) override {}
  void set_always_on_top(bool) override {}
  void set_always_on_bottom(bool) override {}
  void set_visible_on_all_workspaces(bool) override {}
  void set_skip_taskbar(bool) override {}
  void set_theme(std::optional<Theme>) override {}
  Theme theme() const override { return Theme::Light; }
  void set_background_color(std::optional<Color>) override {}
  Result<void> set_icon(const platform::IconImage& icon) override;
  double scale_factor() const override { return 1.0; }

  const platform::WindowPlan& plan() const { return plan_; }

 private:
  // The platform must outlive every window, because the destructor calls into it.
  FakePlatform& platform_;
  platform::WindowId id_;
  platform::WindowPlan plan_;
  // Windows start visible whatever the plan says.
  bool visible_ = true;
};

// Keeps the plan it was built with. navigate() overwrites the plan's url, and `scripts` records
// each evaluate_script call in order.
class FakeWebView final : public platform::NativeWebView {
 public:
  explicit FakeWebView(platform::WebViewPlan plan) : plan_(std::move(plan)) {}
  const std::string& label() const override { return plan_.label; }
  void evaluate_script(std::string_view script) override { scripts.emplace_back(script); }
  void set_zoom(double) override {}
  void reload() override {}
  void print() override {}
  void navigate(std::string_view url) override { plan_.url = url; }
  std::string url() const override { return plan_.url; }
  void focus() override {}
  const platform::WebViewPlan& plan() const { return plan_; }
  std::vector<std::string> scripts;

 private:
  platform::WebViewPlan plan_;
};

class FakePlatform final : public platform::Platform {
 public:
  using Body = std::function<void(FakePlatform&)>;

  // What the test does while the loop runs; run() returns when it is done or quit was asked.
  Body body;
  // Setting this to false makes WindowHost::create fail.
  bool main_thread = true;
  // When true, the DestroyedFact is delivered from inside the FakeWindow destructor itself, before
  // it returns. When false, it waits in pending_destroyed_ for flush().
  bool destroy_synchronously = false;  // report "destroyed" from inside the release itself
  bool fail_webview = false;
  bool fail_window = false;
  bool reject_icons = false;

  // wake_count is raised under wake_mutex_, so worker threads may call wake(); it counts calls,
  // not wake-ups delivered.
  int wake_count = 0;
  int quit_count = 0;
  bool terminate_requested = false;
  std::vector<std::string> log;  // "window <label> released", ...
  // Holds only windows and web views that were created: the failure switches return before
  // anything is recorded.
  std::vector<platform::WindowPlan> created_windows;
  std::vector<std::string> created_webviews;

  bool is_process_main_thread() const override { return main_thread; }

  // handler_ is set first so fact() and window_released can reach the handler during on_ready and
  // the body. The body is skipped if on_ready already asked to quit. The final flush drains what
  // the body left queued. Clearing handler_ afterwards means windows released after run() only
  // log.
  void run(platform::LoopHandler& handler) override {
    handler_ = &handler;
    guarded([&] { handler.on_ready(); });
    if (body && !quit_requested_) guarded([&] { body(*this); });
    flush();
    handler_ = nullptr;
  }
  // Only sets a flag. A body already running goes on to its end; run() checks the flag just once,
  // before the body starts.
  void quit() override {
    ++quit_count;
    quit_requested_ = true;
  }
  // pending_wakes_ is a bool, so any number of wakes before the next flush pass produce one
  // on_wake.
  void wake() override {
    std::lock_guard lock(wake_mutex_);
    ++wake_count;
    pending_wakes_ = true;
  }
  // on_will_terminate is delivered at once, and only while run() is active; quit is counted either
  // way.
  void request_terminate() override {
    terminate_requested = true;
    if (handler_) guarded([&] { handler_->on_will_terminate(); });
    quit();
  }

  Result<std::unique_ptr<platform::NativeWindow>> create_window(
      const platform::WindowPlan& plan) override {
    // A refused window returns before next_id_ advances, so the following window still gets the
    // next id in sequence.
    if (fail_window) return Error{"failed to create window"};
    created_windows.push_back(plan);
    return std::unique_ptr<platform::NativeWindow>(
        std::make_unique<FakeWindow>(*this, next_id_++, plan));
  }
  Result<std::unique_ptr<platform::NativeWebView>> create_webview(
      platform::NativeWindow&, platform::WebViewPlan plan) override {
    if (fail_webview) return Error{"webview refused"};
    created_webviews.push_back(plan.label);
    return std::unique_ptr<platform::NativeWebView>(std::make_unique<FakeWebView>(std::move(plan)));
  }

  // The system's side.
  void fact(platform::WindowId id, const platform::WindowFact& fact) {
    // handler_ is dereferenced without a check, so call this only while run() is active.
    guarded([&] { handler_->on_window_fact(id, fact); });
  }
  // One pass of the loop: queued confirmations and wake-ups.
  void flush() {
    // Wake-ups come before confirmations: after each on_wake the loop checks for wakes again
    // before taking the next queued id. For example, with two ids queued and a wake pending, the
    // order is on_wake, the first id, then the second. The loop stops once neither is pending, or
    // if a callback ends the run.
    while (handler_ != nullptr) {
      bool woke = false;
      {
        std::lock_guard lock(wake_mutex_);
        // The flag is cleared under the lock, so a wake raised during on_wake sets it again and
        // gets its own pass.
        woke = std::exchange(pending_wakes_, false);
      }
      if (woke) {
        guarded([&] { handler_->on_wake(); });
        continue;
      }
      if (pending_destroyed_.empty()) break;
      const platform::WindowId id = pending_destroyed_.front();
      pending_destroyed_.pop_front();
      fact(id, platform::DestroyedFact{});
    }
  }
  // Logs every release, even after the loop has ended; the entry text is what the tests compare.
  void window_released(platform::WindowId id, const std::string& label) {
    log.push_back("window " + label + " released");
    if (handler_ == nullptr) return;
    if (destroy_synchronously) {
      fact(id, platform::DestroyedFact{});
    } else {
      pending_destroyed_.push_back(id);
    }
  }
  [[nodiscard]] bool quit_requested() const { return quit_requested_; }

 private:
  // Exceptions thrown by handler callbacks or by the test body are handed to on_callback_failed.
  // They are dropped only when no handler is attached.
  void guarded(const std::function<void()>& call) {
    try {
      call();
    } catch (...) {
      if (handler_) handler_->on_callback_failed(std::current_exception());
    }
  }

  platform::LoopHandler* handler_ = nullptr;
  bool quit_requested_ = false;
  // The first window gets 100, and each later one gets the next number.
  platform::WindowId next_id_ = 100;
  std::deque<platform::WindowId> pending_destroyed_;
  std::mutex wake_mutex_;
  bool pending_wakes_ = false;
};

// Each window being destroyed, by its owner or at teardown, logs a release and, while the loop
// runs, leads to a DestroyedFact.
inline FakeWindow::~FakeWindow() { platform_.window_released(id_, plan_.label); }

inline Result<void> FakeWindow::set_icon(const platform::IconImage& icon) {
  if (platform_.reject_icons) return Error{"icon conversion failed"};
  // The buffer must hold four bytes per pixel, and the width is widened to size_t before
  // multiplying. For example, a 2x2 icon needs exactly 16 bytes. reject_icons is checked before
  // the size.
  if (icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return Error{"bad icon"};
  }
  return {};
}

}  // namespace sash::testing
