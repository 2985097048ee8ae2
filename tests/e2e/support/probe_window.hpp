#pragma once
// A plain X11 window on its own connection that records what reaches it, so the X11 helpers
// can be checked without a toolkit or the shell.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "e2e/support/x11_session.hpp"

namespace sash::e2e {

struct ProbeEvent {
  enum class Kind { key_press, button_press, delete_request, configure };
  Kind kind{};
  std::string key;         // key_press: keysym name (modifier keys are not reported)
  unsigned modifiers = 0;  // key_press/button_press: X state mask (ShiftMask 1, ControlMask 4)
  unsigned button = 0;     // button_press
  int x = 0, y = 0;        // button_press: inside the window
  unsigned width = 0, height = 0;  // configure
};

class ProbeWindow {
 public:
  // Creates and maps a top-level window with this UTF-8 title on the shared display, taking
  // part in WM_DELETE_WINDOW, with the given minimum size in its normal hints.
  static Result<std::unique_ptr<ProbeWindow>> create(const std::string& title, unsigned width,
                                                     unsigned height, unsigned min_width,
                                                     unsigned min_height);
  ProbeWindow(const ProbeWindow&) = delete;
  ProbeWindow& operator=(const ProbeWindow&) = delete;
  ~ProbeWindow();

  [[nodiscard]] WindowId id() const;
  // Waits for the next event of `kind` (others are skipped).
  std::optional<ProbeEvent> wait_for(ProbeEvent::Kind kind, std::chrono::milliseconds timeout);

 private:
  struct Impl;
  explicit ProbeWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sash::e2e
