/*
 * Keeps the window table and runs the main thread's side of the event loop. Windows are stored by
 * label in `windows_`, and `ids_` maps backend window ids back to labels, so that each backend
 * fact (`on_window_fact`) finds its entry. Each entry's `WindowEventRules` turns the fact into a
 * window event, which goes first to the run handler and then to that window's listeners. Close and
 * exit requests carry an `AnswerSlot` that is read once delivery ends. Other threads reach the
 * loop through the shared `MessageQueue`, whose wake-up leads to `on_wake` draining it.
 */
#include "window_host/window_host.hpp"

#include <algorithm>
#include <utility>

#include "base/fatal.hpp"
#include "window_host/window_labels.hpp"

namespace sash {

platform::WindowPlan window_plan_from_definition(const WindowDefinition& d,
                                                 platform::IconImage icon) {
  platform::WindowPlan plan;
  plan.label = d.label;
  plan.title = d.title;
  double width = d.width;
  double height = d.height;
  // Min limits are applied before max limits, so max wins when they conflict: width 800 with min
  // 1000 and max 900 becomes 1000, then 900.
  if (d.min_width) width = std::max(width, *d.min_width);
  if (d.min_height) height = std::max(height, *d.min_height);
  if (d.max_width) width = std::min(width, *d.max_width);
  if (d.max_height) height = std::min(height, *d.max_height);
  plan.content_size = {width, height};
  plan.min_width = d.min_width;
  plan.min_height = d.min_height;
  plan.max_width = d.max_width;
  plan.max_height = d.max_height;
  if (d.x && d.y) plan.position = platform::LogicalPoint{*d.x, *d.y};
  plan.center = d.center;
  if (d.prevent_overflow) {
    // A margin is used as given, `true` means a default margin and `false` leaves the option
    // unset.
    if (const auto* margin = std::get_if<OverflowMargin>(&*d.prevent_overflow)) {
      plan.prevent_overflow = *margin;
    } else if (std::get<bool>(*d.prevent_overflow)) {
      plan.prevent_overflow = OverflowMargin{};
    }
  }
  plan.resizable = d.resizable;
  plan.minimizable = d.minimizable;
  plan.maximizable = d.maximizable;
  plan.closable = d.closable;
  plan.decorations = d.decorations;
  plan.fullscreen = d.fullscreen;
  plan.visible = d.visible;
  plan.focus = d.focus;
  plan.maximized = d.maximized;
  plan.focusable = d.focusable;
  plan.always_on_top = d.always_on_top;
  plan.always_on_bottom = d.always_on_bottom;
  plan.visible_on_all_workspaces = d.visible_on_all_workspaces;
  plan.skip_taskbar = d.skip_taskbar;
  plan.content_protected = d.content_protected;
  plan.shadow = d.shadow;
  plan.transparent = d.transparent;
  plan.hidden_title = d.hidden_title;
  plan.title_bar_style = d.title_bar_style;
  plan.tabbing_identifier = d.tabbing_identifier;
  plan.window_classname = d.window_classname;
  plan.theme = d.theme;
  plan.background_color = d.background_color;
  plan.icon = std::move(icon);
  return plan;
}

// The queue's wake callback captures `platform` by reference, but a closed queue refuses a push
// before it calls wake.
WindowHost::WindowHost(platform::Platform& platform)
    : platform_(platform),
      main_thread_(std::this_thread::get_id()),
      queue_(std::make_shared<MessageQueue>([&platform] { platform.wake(); })),
      proxy_(queue_) {}

Result<std::unique_ptr<WindowHost>> WindowHost::create(platform::Platform& platform) {
  if (!platform.is_process_main_thread()) {
    return Error{"the event loop must be created on the main thread"};
  }
  // The constructor is private, so `std::make_unique` cannot reach it.
  return std::unique_ptr<WindowHost>(new WindowHost(platform));
}

// The queue is closed first so that nothing queued runs against a half-destroyed host. The table
// is moved out before the windows die, so a destroyed report raised during release finds no entry
// and requests no exit.
WindowHost::~WindowHost() {
  queue_->close();
  // Web views before their windows; no event reaches anyone any more.
  handler_ = nullptr;
  for (auto& [label, entry] : windows_) entry->webviews.clear();
  ids_.clear();
  auto windows = std::move(windows_);
  windows.clear();
}

int WindowHost::run(RunEventHandler handler) {
  if (!platform_.is_process_main_thread()) {
    fatal("the event loop must run on the main thread");
  }
  // Recorded again here in case `run` is called on a different thread than construction.
  main_thread_ = std::this_thread::get_id();
  handler_ = std::move(handler);
  running_ = true;
  platform_.run(*this);
  running_ = false;
  // After the loop, anything still queued is dropped and later sends return false.
  queue_->close();
  // A callback failure takes priority and the exit event is skipped.
  if (failure_) {
    handler_ = nullptr;
    std::rethrow_exception(failure_);
  }
  // Skipped when `on_will_terminate` has already delivered the exit event.
  if (!exit_delivered_) deliver_exit();
  handler_ = nullptr;
  return exit_code_.value_or(0);
}

bool WindowHost::post_task(std::function<void()> task) {
  if (is_main_thread()) {
    // Runs synchronously, inside whatever called `post_task`, before it returns.
    task();
    return true;
  }
  return proxy_.send(std::move(task));
}

bool WindowHost::send_menu_event(std::string id) {
  // Queued even on the main thread, so the handler sees the menu event on a later `on_wake` pass,
  // not inside the caller.
  return proxy_.send([this, id = std::move(id)] {
    RunEvent event = MenuRunEvent{id};
    dispatch(event);
  });
}

std::shared_ptr<WindowHost::Entry> WindowHost::find(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

Result<void> WindowHost::create_window(const WindowDefinition& definition,
                                       const platform::IconImage& default_icon,
                                       platform::WebViewPlan webview) {
  if (!is_main_thread()) fatal("windows can only be created on the main thread");
  if (!is_valid_window_label(definition.label)) return Error{std::string(kWindowLabelError)};
  if (windows_.contains(definition.label)) {
    return Error{"a window with label `" + definition.label + "` already exists"};
  }
  // Definitions carry no icon of their own: every window gets the application's default.
  platform::WindowPlan plan = window_plan_from_definition(definition, default_icon);
  auto native = platform_.create_window(plan);
  if (!native) return std::move(native).take_error();
  std::unique_ptr<platform::NativeWindow> window = std::move(native).value();
  if (!window) return Error{std::string(kCreateWindowError)};
  // On failure the local `window` is destroyed before any id or entry is recorded.
  if (Result<void> icon = window->set_icon(plan.icon); !icon) return icon;

  const platform::WindowId id = window->id();
  // Registered before the web view exists, but until the entry is added `on_window_fact` stops at
  // the missing entry.
  ids_[id] = definition.label;
  auto created = platform_.create_webview(*window, std::move(webview));
  if (!created || !created.value()) {
    ids_.erase(id);  // the native window goes now and its report is ignored
    if (!created) return std::move(created).take_error();
    return Error{std::string(kCreateWindowError)};
  }
  // The rules start from the window's current scale and theme, so the first fact is compared
  // against real values.
  auto entry =
      std::make_shared<Entry>(definition.label, id, window->scale_factor(), window->theme());
  entry->webviews.push_back(std::move(created).value());
  entry->native = std::move(window);
  windows_.emplace(definition.label, std::move(entry));
  return {};
}

Result<void> WindowHost::close_window(const std::string& label) {
  if (!windows_.contains(label)) return Error{"window not found"};
  // Listeners or the handler may hold the close, in which case this still returns success.
  run_close_request(label);
  return {};
}

Result<void> WindowHost::destroy_window(const std::string& label) {
  if (!windows_.contains(label)) return Error{"window not found"};
  // The entry stays, with no native window, until a `DestroyedFact` reaches `window_gone`.
  release_native(label);
  return {};
}

void WindowHost::request_exit(std::optional<int> code) {
  RunEvent event = ExitRequestedEvent{code, AnswerSlot{}};
  // A copy shares the slot's state, so answers given through the event are visible here after
  // `dispatch`.
  const AnswerSlot slot = std::get<ExitRequestedEvent>(event).prevent;
  dispatch(event);
  if (slot.close_and_read()) return;
  // Closed before reading, so an answer given later is ignored.
  exit(code.value_or(0));
}

void WindowHost::exit(int code) {
  // Only the first code counts, e.g. `exit(3)` then `exit(5)` ends with 3; `quit` is still called
  // both times.
  if (!exit_code_) exit_code_ = code;
  platform_.quit();
}

void WindowHost::terminate() { platform_.request_terminate(); }

std::optional<ListenerId> WindowHost::listen(const std::string& label, WindowListener listener) {
  auto entry = find(label);
  if (!entry) return std::nullopt;
  std::lock_guard lock(entry->listeners_mutex);
  // One counter for all windows, starting at 1, so ids are unique across windows.
  const ListenerId id = next_listener_++;
  entry->listeners.emplace(id, std::move(listener));
  return id;
}

bool WindowHost::unlisten(const std::string& label, ListenerId id) {
  auto entry = find(label);
  if (!entry) return false;
  std::lock_guard lock(entry->listeners_mutex);
  return entry->listeners.erase(id) > 0;
}

Result<void> WindowHost::add_webview(const std::string& window_label, platform::WebViewPlan plan,
                                     platform::LogicalRect bounds) {
  if (!is_main_thread()) fatal("web views can only be created on the main thread");
  auto entry = find(window_label);
  if (!entry || !entry->native) return Error{"window not found"};
  if (!is_valid_window_label(plan.label)) return Error{std::string(kWindowLabelError)};
  // Web view labels are checked across every window, not only the target.
  if (webview(plan.label) != nullptr) {
    return Error{"a webview with label `" + plan.label + "` already exists"};
  }
  auto created = platform_.create_child_webview(*entry->native, std::move(plan), bounds);
  if (!created) return std::move(created).take_error();
  if (!created.value()) return Error{"failed to create webview"};
  entry->webviews.push_back(std::move(created).value());
  return {};
}

Result<void> WindowHost::close_webview(const std::string& label) {
  for (const auto& [window_label, entry] : windows_) {
    auto& views = entry->webviews;
    auto it = std::find_if(views.begin(), views.end(),
                           [&](const auto& view) { return view->label() == label; });
    if (it == views.end()) continue;
    // Moved out and erased before it is destroyed, so the vector no longer holds it while it tears
    // down.
    std::unique_ptr<platform::NativeWebView> released = std::move(*it);
    views.erase(it);
    released.reset();
    return {};
  }
  return Error{"webview not found"};
}

Result<void> WindowHost::reparent_webview(const std::string& label,
                                          const std::string& window_label) {
  auto target = find(window_label);
  if (!target || !target->native) return Error{"window not found"};
  for (const auto& [source_label, entry] : windows_) {
    auto& views = entry->webviews;
    auto it = std::find_if(views.begin(), views.end(),
                           [&](const auto& view) { return view->label() == label; });
    if (it == views.end()) continue;
    // Already in the target window: success with nothing done.
    if (entry == target) return {};
    // If the backend refuses, the view stays in its source window.
    if (Result<void> moved = (*it)->reparent(*target->native); !moved) return moved;
    // Pushed before `erase`, which invalidates `it`.
    target->webviews.push_back(std::move(*it));
    views.erase(it);
    return {};
  }
  return Error{"webview not found"};
}

std::optional<std::string> WindowHost::window_of_webview(const std::string& label) const {
  for (const auto& [window_label, entry] : windows_) {
    for (const auto& view : entry->webviews) {
      if (view->label() == label) return window_label;
    }
  }
  return std::nullopt;
}

platform::NativeWindow* WindowHost::window(const std::string& label) const {
  auto entry = find(label);
  return entry ? entry->native.get() : nullptr;
}

platform::NativeWebView* WindowHost::webview(const std::string& label) const {
  for (const auto& [window_label, entry] : windows_) {
    for (const auto& view : entry->webviews) {
      if (view->label() == label) return view.get();
    }
  }
  return nullptr;
}

std::vector<std::string> WindowHost::window_labels() const {
  std::vector<std::string> labels;
  labels.reserve(windows_.size());
  // Labels come out in sorted order because `windows_` is a `std::map`.
  for (const auto& [label, entry] : windows_) labels.push_back(label);
  return labels;
}

void WindowHost::dispatch(RunEvent& event) {
  // Events raised before `run` or after it has ended are dropped.
  if (handler_) handler_(event);
}

void WindowHost::deliver_window_event(const std::string& label, const WindowEvent& event) {
  RunEvent run_event = WindowRunEvent{label, event};
  dispatch(run_event);
  // The table is not held here, so a listener may ask for window operations.
  if (auto entry = find(label)) {
    std::lock_guard lock(entry->listeners_mutex);
    for (auto& [id, listener] : entry->listeners) listener(event);
  }
}

void WindowHost::run_close_request(const std::string& label) {
  const AnswerSlot slot;
  // The event carries a copy of `slot`; both share one state.
  deliver_window_event(label, WindowCloseRequested{slot});
  if (slot.close_and_read()) return;  // held: the window stays open
  release_native(label);
}

void WindowHost::release_native(const std::string& label) {
  auto entry = find(label);
  if (!entry || !entry->native) return;
  // The backend may report the window gone from inside this release; `entry` keeps the record
  // alive until then.
  std::unique_ptr<platform::NativeWindow> native = std::move(entry->native);
  native.reset();
}

void WindowHost::window_gone(const std::string& label) {
  auto entry = find(label);
  if (!entry) return;
  // Delivered while the entry is still in the table, so its listeners still run.
  deliver_window_event(label, WindowDestroyed{});
  windows_.erase(label);
  ids_.erase(entry->id);
  entry->webviews.clear();
  entry->native.reset();
  // The last window gone raises exit requested, which the handler may still prevent.
  if (windows_.empty()) request_exit(std::nullopt);
}

void WindowHost::deliver_exit() {
  if (exit_delivered_) return;
  exit_delivered_ = true;
  RunEvent event = ExitEvent{};
  dispatch(event);
}

void WindowHost::on_ready() {
  RunEvent event = ReadyEvent{};
  dispatch(event);
}

void WindowHost::on_wake() {
  while (auto message = queue_->pop()) (*message)();
}

void WindowHost::on_window_fact(platform::WindowId window, const platform::WindowFact& fact) {
  auto it = ids_.find(window);
  if (it == ids_.end()) return;
  // Copied because `window_gone` erases this `ids_` entry, and a reference into it would dangle.
  const std::string label = it->second;
  auto entry = find(label);
  if (!entry) return;
  struct Visitor {
    WindowHost& host;
    const std::string& label;
    Entry& entry;
    void operator()(const platform::ResizedFact& f) const {
      host.deliver_window_event(label, entry.rules.resized(f));
    }
    void operator()(const platform::MovedFact& f) const {
      if (auto moved = entry.rules.moved(f)) host.deliver_window_event(label, *moved);
    }
    void operator()(const platform::CloseAskedFact&) const { host.run_close_request(label); }
    void operator()(const platform::DestroyedFact&) const { host.window_gone(label); }
    void operator()(const platform::FocusFact& f) const {
      host.deliver_window_event(label, WindowFocused{f.focused});
    }
    void operator()(const platform::ScaleFact& f) const {
      if (auto changed = entry.rules.scale_changed(f)) host.deliver_window_event(label, *changed);
    }
    void operator()(const platform::ThemeFact& f) const {
      if (auto changed = entry.rules.theme_changed(f)) host.deliver_window_event(label, *changed);
    }
    void operator()(const platform::DragDropFact& f) const {
      host.deliver_window_event(label, WindowEventRules::drag_drop(f));
    }
  };
  std::visit(Visitor{*this, label, *entry}, fact);
}

void WindowHost::on_reopen(bool has_visible_windows) {
  RunEvent event = ReopenEvent{has_visible_windows};
  dispatch(event);
}

void WindowHost::on_opened(const std::vector<std::string>& urls) {
  RunEvent event = OpenedEvent{urls};
  dispatch(event);
}

// Delivered inside the loop, so `run` skips it afterwards.
void WindowHost::on_will_terminate() { deliver_exit(); }

void WindowHost::on_callback_failed(std::exception_ptr error) {
  // Only the first failure is kept; later ones just ask the loop to quit again.
  if (!failure_) failure_ = std::move(error);
  platform_.quit();
}

}  // namespace sash
