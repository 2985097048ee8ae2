/*
 * Turns native window events into named shell events with JSON payloads and emit filters, and
 * delivers each one first to pages and then to the shell's own listeners. A page is reached by
 * evaluating a deliver script in every web view that holds listener records for the event.
 * Emission runs on the main thread: emit_event calls straight in there, and from other threads it
 * hands the work to run_on_main_thread and waits for the result. ShellEvents, looked up in the
 * manager's state registry, attaches a listener to each window; that listener holds close
 * requests, records dropped paths and emits. Channels send scripts through the loop proxy, so they
 * reach the page on later loop passes.
 */
#include "shell/shell_events.hpp"

#include <filesystem>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "shell/shell.hpp"
#include "webview/ipc_codec.hpp"
#include "window_host/window_rules.hpp"

namespace sash {
namespace {

using json = nlohmann::json;

// Window events carry EmitFilter::window, so only listeners aimed at this window's label receive
// them.
ShellEvent window_event(std::string_view name, json payload, const std::string& label) {
  return ShellEvent{std::string(name), std::move(payload), EmitFilter::window(label)};
}

// The return after the switch handles a kind value outside the four enumerators, which is treated
// as a leave.
std::string_view drag_event_name(WindowDragDrop::Kind kind) {
  switch (kind) {
    case WindowDragDrop::Kind::Enter:
      return kDragEnterEvent;
    case WindowDragDrop::Kind::Over:
      return kDragOverEvent;
    case WindowDragDrop::Kind::Drop:
      return kDragDropEvent;
    case WindowDragDrop::Kind::Leave:
      return kDragLeaveEvent;
  }
  return kDragLeaveEvent;
}

// Enter and Drop carry paths and position, Over only the position, and Leave a null payload. For
// example, dropping "/a" at (10,20) gives {"paths":["/a"],"position":{"x":10,"y":20}}.
json drag_payload(const WindowDragDrop& drag) {
  const json position = {{"x", drag.x}, {"y", drag.y}};
  switch (drag.kind) {
    case WindowDragDrop::Kind::Enter:
    case WindowDragDrop::Kind::Drop:
      return json{{"paths", drag.paths}, {"position", position}};
    case WindowDragDrop::Kind::Over:
      return json{{"position", position}};
    case WindowDragDrop::Kind::Leave:
      break;
  }
  return nullptr;
}

}  // namespace

// The branch is chosen at compile time for each variant alternative. The static_assert in the last
// branch makes any new alternative a compile error instead of letting it be sent as a drag event.
ShellEvent shell_event_for(const std::string& window_label, const WindowEvent& event,
                           bool single_webview) {
  return std::visit(
      [&](const auto& e) -> ShellEvent {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, WindowResized>) {
          return window_event(kResizeEvent, {{"width", e.width}, {"height", e.height}},
                              window_label);
        } else if constexpr (std::is_same_v<E, WindowMoved>) {
          return window_event(kMoveEvent, {{"x", e.x}, {"y", e.y}}, window_label);
        } else if constexpr (std::is_same_v<E, WindowCloseRequested>) {
          return window_event(kCloseRequestedEvent, nullptr, window_label);
        } else if constexpr (std::is_same_v<E, WindowDestroyed>) {
          return window_event(kDestroyedEvent, nullptr, window_label);
        } else if constexpr (std::is_same_v<E, WindowFocused>) {
          return window_event(e.focused ? kFocusEvent : kBlurEvent, nullptr, window_label);
        } else if constexpr (std::is_same_v<E, WindowScaleFactorChanged>) {
          return window_event(kScaleChangeEvent,
                              {{"scaleFactor", e.scale_factor},
                               {"size", {{"width", e.width}, {"height", e.height}}}},
                              window_label);
        } else if constexpr (std::is_same_v<E, WindowThemeChanged>) {
          return window_event(kThemeChangedEvent, e.theme == Theme::Dark ? "dark" : "light",
                              window_label);
        } else {
          static_assert(std::is_same_v<E, WindowDragDrop>);
          // With one web view, any_label(window_label) also reaches listeners aimed at that label
          // as a web view. With several web views, only listeners aimed at the window are reached.
          return ShellEvent{std::string(drag_event_name(e.kind)), drag_payload(e),
                            single_webview ? EmitFilter::any_label(window_label)
                                           : EmitFilter::window(window_label)};
        }
      },
      event);
}

ShellEvent webview_created_event(const std::string& webview_label) {
  return ShellEvent{std::string(kWebviewCreatedEvent), json{{"label", webview_label}},
                    EmitFilter::everyone()};
}

bool should_hold_close(const ListenerRegistry& pages, const std::string& window_label) {
  return pages.listens_for_window(std::string(kCloseRequestedEvent), window_label);
}

// The handler is wrapped in a shared_ptr so that deliver can copy it out and call it after the
// lock is released, even if unlisten erases the entry in the meantime. insert_or_assign replaces
// any entry that already has this id.
std::uint32_t ShellEventListeners::listen(std::string event, EventTarget target, Handler handler) {
  const std::uint32_t id = next_event_id();
  const std::lock_guard lock(mutex_);
  entries_.insert_or_assign(id, Entry{std::move(event), std::move(target),
                                      std::make_shared<Handler>(std::move(handler))});
  return id;
}

bool ShellEventListeners::unlisten(std::uint32_t id) {
  const std::lock_guard lock(mutex_);
  return entries_.erase(id) > 0;
}

void ShellEventListeners::deliver(const std::string& event, const std::string& payload_json,
                                  const EmitFilter& filter) const {
  // Handlers run outside the lock, so one may listen or unlisten in turn.
  std::vector<std::shared_ptr<Handler>> reached;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [id, entry] : entries_) {
      if (entry.event == event && filter.passes(entry.target)) reached.push_back(entry.handler);
    }
  }
  for (const auto& handler : reached) {
    // An empty std::function is skipped, because calling it would throw std::bad_function_call.
    if (*handler) (*handler)(event, payload_json);
  }
}

Result<void> emit_to_listeners(const ListenerRegistry& pages,
                               const std::vector<std::string>& webviews,
                               const ShellEventListeners& internal, std::string_view event,
                               const json& payload, const EmitFilter& filter,
                               const ScriptEvaluator& evaluate) {
  const std::string name(event);
  // The payload is serialised once and the same text is used for every web view and for the
  // internal listeners.
  const std::string payload_json = script_safe_json(payload);
  for (const std::string& webview : webviews) {
    const auto ids = pages.reached(webview, name, filter);
    // No value means this web view has no records for the event, so it gets no script at all.
    if (!ids) continue;
    // The first failed evaluation returns at once, so the remaining web views and the internal
    // listeners miss this event.
    if (Result<void> done = evaluate(webview, emit_script(name, payload_json, *ids)); !done) {
      return done;
    }
  }
  internal.deliver(name, payload_json, filter);
  return {};
}

void FileAccessScopes::allow_file(std::string path) {
  const std::lock_guard lock(mutex_);
  files_.insert(std::move(path));
}

void FileAccessScopes::allow_directory(std::string path) {
  const std::lock_guard lock(mutex_);
  directories_.insert(std::move(path));
}

std::set<std::string> FileAccessScopes::files() const {
  const std::lock_guard lock(mutex_);
  // A copy is returned under the lock, so callers can iterate over it without holding the mutex.
  return files_;
}

std::set<std::string> FileAccessScopes::directories() const {
  const std::lock_guard lock(mutex_);
  return directories_;
}

void allow_dropped_paths(FileAccessScopes& scopes, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined yields false and is
    // therefore allowed as a directory.
    if (std::filesystem::is_regular_file(std::filesystem::path(path), error)) {
      scopes.allow_file(path);
    } else {
      scopes.allow_directory(path);
    }
  }
}

ScriptEvaluator page_evaluator(Shell& shell) {
  // The lambda holds the shell by reference, so it must not outlive the shell. A missing web view
  // returns an error, which ends the emission.
  return [&shell](const std::string& webview_label, const std::string& script) -> Result<void> {
    platform::NativeWebView* webview = shell.host().webview(webview_label);
    if (webview == nullptr) return Error{"webview `" + webview_label + "` not found"};
    webview->evaluate_script(script);
    return {};
  };
}

namespace {

// Every web view of the application, window by window (main thread only).
std::vector<std::string> all_webviews(Manager& manager) {
  // Labels are collected window by window, in the order the manager lists them.
  std::vector<std::string> webviews;
  for (const std::string& window : manager.window_labels()) {
    for (std::string& webview : manager.webview_labels(window))
      webviews.push_back(std::move(webview));
  }
  return webviews;
}

Result<void> emit_on_main_thread(Shell& shell, std::string_view event, const json& payload,
                                 const EmitFilter& filter) {
  Manager& manager = shell.manager();
  auto events = manager.state().get<ShellEvents>();
  // This empty registry is used when no ShellEvents is registered yet, so pages are still reached.
  static const ShellEventListeners kNoListeners;
  const ShellEventListeners& internal = events ? events->listeners() : kNoListeners;
  return emit_to_listeners(manager.event_listeners(), all_webviews(manager), internal, event,
                           payload, filter, page_evaluator(shell));
}

}  // namespace

Result<void> emit_event(Shell& shell, std::string_view event, const json& payload,
                        const EmitFilter& filter) {
  if (shell.host().is_main_thread()) return emit_on_main_thread(shell, event, payload, filter);
  // The task gets its own copies of the name, payload and filter.
  auto done = shell.host().run_on_main_thread(
      [&shell, name = std::string(event), payload, filter]() -> Result<void> {
        return emit_on_main_thread(shell, name, payload, filter);
      });
  // The outer error means the task could not be run on the main thread; otherwise the emission's
  // own result is returned.
  if (!done) return std::move(done).take_error();
  return std::move(done).value();
}

void ShellEvents::attach_window(Shell& shell, const std::string& label) {
  Shell* owner = &shell;
  // The listener holds raw pointers to this ShellEvents and to the shell, so both must stay valid
  // for as long as the host may call it. The listener id is discarded.
  static_cast<void>(shell.host().listen(label, [this, owner, label](const WindowEvent& event) {
    on_window_event(*owner, label, event);
  }));
  // No page is loaded yet when a window is made, so normally nobody receives this.
  for (const std::string& webview : shell.manager().webview_labels(label)) {
    const ShellEvent created = webview_created_event(webview);
    static_cast<void>(emit_event(shell, created.name, created.payload, created.filter));
  }
}

void ShellEvents::on_window_event(Shell& shell, const std::string& label,
                                  const WindowEvent& event) {
  Manager& manager = shell.manager();
  if (const auto* close = std::get_if<WindowCloseRequested>(&event)) {
    // The close is held before the event is emitted, so the window stays open while pages handle
    // close-requested.
    if (should_hold_close(manager.event_listeners(), label)) close->hold_close();
  }
  if (const auto* drag = std::get_if<WindowDragDrop>(&event)) {
    // Only a drop widens the scopes, and it does so before emission, so a page handling drag-drop
    // can already read the paths.
    if (drag->kind == WindowDragDrop::Kind::Drop) allow_dropped_paths(file_scopes_, drag->paths);
  }
  // The web view count is taken now, at event time.
  const ShellEvent shell_event =
      shell_event_for(label, event, manager.webview_labels(label).size() == 1);
  // Nobody waits for these: a page that went away simply misses the event.
  static_cast<void>(emit_event(shell, shell_event.name, shell_event.payload, shell_event.filter));
}

std::unique_ptr<Channel> open_channel(Shell& shell, std::string webview_label,
                                      std::uint32_t channel_id) {
  std::shared_ptr<ChannelDataQueue> queue = shell.manager().state().get<ChannelDataQueue>();
  // The queue is created on first use and stored in the state registry, so later channels share
  // it.
  if (!queue) {
    queue = std::make_shared<ChannelDataQueue>();
    shell.manager().state().manage(queue);
  }
  // The task runs only from the loop, so the host is alive whenever it runs; after the loop
  // ended the proxy drops it. The evaluator keeps the queue alive as long as the channel.
  WindowHost* host = &shell.host();
  LoopProxy proxy = host->proxy();
  // The reference is taken before the shared_ptr is moved into the lambda; the lambda's copy keeps
  // the queue alive.
  ChannelDataQueue& queue_ref = *queue;
  auto evaluate = [proxy, host, label = std::move(webview_label),
                   queue = std::move(queue)](std::string script) {
    // The result of send is ignored: once the loop has ended the task is dropped.
    static_cast<void>(proxy.send([host, label, script = std::move(script)] {
      // The web view is looked up when the task runs; if it is gone by then, the script is
      // skipped.
      if (platform::NativeWebView* webview = host->webview(label)) webview->evaluate_script(script);
    }));
  };
  return std::make_unique<Channel>(channel_id, queue_ref, std::move(evaluate));
}

Result<std::unique_ptr<Channel>> channel_argument(Shell& shell, const ModuleCall& call,
                                                  std::string_view key) {
  const CommandArgs args(call.command, call.call.body);
  auto value = args.get<json>(key);
  // A missing or unreadable argument passes through with the error from CommandArgs.
  if (!value) return std::move(value).take_error();
  auto id = parse_channel_argument(*value);
  if (!id) {
    // For example, key "onEvent" on command "watch" gives "invalid args `onEvent` for command
    // `watch`: " followed by the parse error.
    return Error{"invalid args `" + std::string(key) + "` for command `" + call.command +
                 "`: " + id.error()};
  }
  return open_channel(shell, call.webview_label, *id);
}

}  // namespace sash
