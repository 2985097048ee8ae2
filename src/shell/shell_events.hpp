#pragma once
// Shell events on their way to pages: what each window event becomes, how one emission reaches
// the listening pages and the shell's own listeners, the close hold, the paths a drop opens up,
// and channels into a page.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "webview/channel.hpp"
#include "webview/events.hpp"
#include "window_host/run_event.hpp"

namespace sash {

class Shell;
struct ModuleCall;

inline constexpr std::string_view kResizeEvent = "sash://resize";
inline constexpr std::string_view kMoveEvent = "sash://move";
inline constexpr std::string_view kCloseRequestedEvent = "sash://close-requested";
inline constexpr std::string_view kDestroyedEvent = "sash://destroyed";
inline constexpr std::string_view kFocusEvent = "sash://focus";
inline constexpr std::string_view kBlurEvent = "sash://blur";
inline constexpr std::string_view kScaleChangeEvent = "sash://scale-change";
inline constexpr std::string_view kThemeChangedEvent = "sash://theme-changed";
inline constexpr std::string_view kDragEnterEvent = "sash://drag-enter";
inline constexpr std::string_view kDragOverEvent = "sash://drag-over";
inline constexpr std::string_view kDragDropEvent = "sash://drag-drop";
inline constexpr std::string_view kDragLeaveEvent = "sash://drag-leave";
inline constexpr std::string_view kWebviewCreatedEvent = "sash://webview-created";

// One emission: the event's name, its payload and the listener targets it reaches.
struct ShellEvent {
  std::string name;
  nlohmann::json payload;
  EmitFilter filter;
};

// What a window event becomes for pages. `single_webview`: the window holds exactly one web view,
// so its drag events also reach listeners aimed at that web view's label.
[[nodiscard]] ShellEvent shell_event_for(const std::string& window_label, const WindowEvent& event,
                                         bool single_webview);

[[nodiscard]] ShellEvent webview_created_event(const std::string& webview_label);

// True when a close request of this window must be held: some page listens for close-requested
// aimed at the window (as a window or as a web-view window).
[[nodiscard]] bool should_hold_close(const ListenerRegistry& pages,
                                     const std::string& window_label);

// Evaluates a script in the page of a web view. The error ends an emission; it means that the
// script could not be handed to that web view (gone, or the loop has ended). What the script
// does inside the page is not observed: the web view runs it asynchronously.
using ScriptEvaluator =
    std::function<Result<void>(const std::string& webview_label, const std::string& script)>;

// Listeners inside the shell itself; they take identifiers from the event identifier counter.
class ShellEventListeners {
 public:
  using Handler = std::function<void(const std::string& event, const std::string& payload_json)>;

  std::uint32_t listen(std::string event, EventTarget target, Handler handler);
  bool unlisten(std::uint32_t id);
  // Calls every handler of `event` whose target is Any or passes the filter, outside the lock.
  void deliver(const std::string& event, const std::string& payload_json,
               const EmitFilter& filter) const;

 private:
  struct Entry {
    std::string event;
    EventTarget target;
    std::shared_ptr<Handler> handler;
  };
  mutable std::mutex mutex_;
  std::map<std::uint32_t, Entry> entries_;
};

// Emits one event: the payload is serialised once; every listed web view that holds records for
// the event gets the deliver script with the identifiers the filter reaches (an empty list too);
// then the shell's own listeners. The first evaluation failure ends the emission.
Result<void> emit_to_listeners(const ListenerRegistry& pages,
                               const std::vector<std::string>& webviews,
                               const ShellEventListeners& internal, std::string_view event,
                               const nlohmann::json& payload, const EmitFilter& filter,
                               const ScriptEvaluator& evaluate);

// Paths that pages may read because the user dropped them onto a window.
class FileAccessScopes {
 public:
  void allow_file(std::string path);
  void allow_directory(std::string path);
  [[nodiscard]] std::set<std::string> files() const;
  [[nodiscard]] std::set<std::string> directories() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> files_;
  std::set<std::string> directories_;
};

// A regular file (following links) as a file, anything else, also a path that cannot be
// examined, as a directory.
void allow_dropped_paths(FileAccessScopes& scopes, const std::vector<std::string>& paths);

// The live side, kept as the shell's shared state: turns a window's events into shell events and
// emits on the main thread.
class ShellEvents {
 public:
  [[nodiscard]] ShellEventListeners& listeners() { return listeners_; }
  [[nodiscard]] FileAccessScopes& file_scopes() { return file_scopes_; }

  // Attaches the forwarding listener to a new window and announces its web views.
  void attach_window(Shell& shell, const std::string& label);
  // One window event of the window `label`, on the main thread.
  void on_window_event(Shell& shell, const std::string& label, const WindowEvent& event);

 private:
  ShellEventListeners listeners_;
  FileAccessScopes file_scopes_;
};

// Evaluates in a page of this shell at once (main thread only).
[[nodiscard]] ScriptEvaluator page_evaluator(Shell& shell);

// Emits a shell event from any thread: the emission runs on the main thread, and a caller on
// another thread waits for it.
Result<void> emit_event(Shell& shell, std::string_view event, const nlohmann::json& payload,
                        const EmitFilter& filter);

// A channel into the page of `webview_label`. Its messages reach the page in the order sent,
// each on a later pass of the event loop; they are dropped once that web view or the loop is
// gone. Usable from any thread.
[[nodiscard]] std::unique_ptr<Channel> open_channel(Shell& shell, std::string webview_label,
                                                    std::uint32_t channel_id);

// Reads the channel argument `key` of a call ("__CHANNEL__:ID") and opens it into the calling
// page. A bad value is an argument error of that key.
[[nodiscard]] Result<std::unique_ptr<Channel>> channel_argument(Shell& shell,
                                                                const ModuleCall& call,
                                                                std::string_view key);

}  // namespace sash
