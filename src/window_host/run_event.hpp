#pragma once
// The host's vocabulary: window events, run events and the one-shot answer slots of close and
// exit requests.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "context/window_definition.hpp"

namespace sash {

// A slot that any receiver of a request may fill while the request is being delivered. The host
// closes it right after the last receiver returned; a later answer counts for nothing.
class AnswerSlot {
 public:
  AnswerSlot() : state_(std::make_shared<State>()) {}

  void answer() const {
    if (!state_->closed.load(std::memory_order_acquire)) {
      state_->answered.store(true, std::memory_order_release);
    }
  }
  [[nodiscard]] bool is_answered() const {
    return state_->answered.load(std::memory_order_acquire);
  }
  // Host side: read the answer once and ignore everything after.
  [[nodiscard]] bool close_and_read() const {
    state_->closed.store(true, std::memory_order_release);
    return state_->answered.load(std::memory_order_acquire);
  }

 private:
  struct State {
    std::atomic<bool> answered{false};
    std::atomic<bool> closed{false};
  };
  std::shared_ptr<State> state_;
};

// Window events (sizes and positions in physical pixels).
struct WindowResized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const WindowResized&, const WindowResized&) = default;
};
struct WindowMoved {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const WindowMoved&, const WindowMoved&) = default;
};
struct WindowCloseRequested {
  AnswerSlot hold;  // answer(): hold the close
  void hold_close() const { hold.answer(); }
};
struct WindowDestroyed {};
struct WindowFocused {
  bool focused = false;
};
struct WindowScaleFactorChanged {
  double scale_factor = 1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct WindowThemeChanged {
  Theme theme = Theme::Light;
};
struct WindowDragDrop {
  enum class Kind { Enter, Over, Drop, Leave };
  Kind kind = Kind::Enter;
  std::vector<std::string> paths;
  double x = 0;  // physical
  double y = 0;
};
using WindowEvent =
    std::variant<WindowResized, WindowMoved, WindowCloseRequested, WindowDestroyed, WindowFocused,
                 WindowScaleFactorChanged, WindowThemeChanged, WindowDragDrop>;

// Events of one web view (a drag over a web view that is not its window's only one).
using WebViewEvent = std::variant<WindowDragDrop>;

// Run events, delivered to the shell's handling and then to the application's callback.
struct ReadyEvent {};
struct ExitRequestedEvent {
  std::optional<int> code;
  AnswerSlot prevent;  // answer(): prevent the exit
  void prevent_exit() const { prevent.answer(); }
};
struct ExitEvent {};
struct WindowRunEvent {
  std::string label;
  WindowEvent event;
};
struct WebViewRunEvent {
  std::string label;
  WebViewEvent event;
};
struct MenuRunEvent {
  std::string id;
};
struct ReopenEvent {
  bool has_visible_windows = false;
};
struct OpenedEvent {
  std::vector<std::string> urls;
};
struct ResumedEvent {};
struct MainEventsClearedEvent {};
using RunEvent =
    std::variant<ReadyEvent, ExitRequestedEvent, ExitEvent, WindowRunEvent, WebViewRunEvent,
                 MenuRunEvent, ReopenEvent, OpenedEvent, ResumedEvent, MainEventsClearedEvent>;

}  // namespace sash
