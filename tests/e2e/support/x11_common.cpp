/*
 * Lets the X11 helpers detect protocol errors without Xlib ending the process, and wait for window
 * changes. Errors land in an atomic slot that x_checked clears and reads around a call;
 * x_wait_until alternates a check with a poll on the X connection.
 */
#include "e2e/support/x11_common.hpp"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace sash::e2e::detail {
namespace {

std::atomic<int> last_error_code{0};

int record_error(Display*, XErrorEvent* event) {
  last_error_code.store(event->error_code);
  return 0;
}

// A slice of the wait, so a change that sends no event to us is still seen.
constexpr auto kSlice = std::chrono::milliseconds(100);

}  // namespace

void install_x_error_handler() {
  static std::once_flag once;
  std::call_once(once, [] { XSetErrorHandler(record_error); });
}

std::string x_checked(Display* display, const std::function<void()>& call) {
  // The first sync flushes earlier requests so that their errors are not blamed on `call`; the
  // second makes `call`'s errors arrive before the code is read.
  XSync(display, False);
  last_error_code.store(0);
  call();
  XSync(display, False);
  const int code = last_error_code.exchange(0);
  if (code == 0) return {};
  char text[256] = {};
  XGetErrorText(display, code, text, sizeof text);
  return std::string("X error: ") + text;
}

bool x_wait_until(Display* display, const std::function<bool()>& check,
                  std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (check()) return true;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return check();
    // Sleeping at most kSlice (100 ms) reruns the check even when no event arrives; the poll
    // result is unused because the loop checks again anyway.
    pollfd pfd{ConnectionNumber(display), POLLIN, 0};
    ::poll(&pfd, 1, static_cast<int>(std::min(left, kSlice).count()));
  }
}

}  // namespace sash::e2e::detail
