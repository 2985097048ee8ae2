#pragma once
// Shared plumbing of the X11 helpers (Xlib is included only by the support sources).

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <string>

namespace sash::e2e::detail {

// Installs, once, an Xlib error handler that records errors instead of ending the process
// (a window that vanishes between two calls is normal in these tests).
void install_x_error_handler();
// Clears the recorded error, runs `call`, syncs, and returns the error text ("" for none).
std::string x_checked(Display* display, const std::function<void()>& call);

// Runs `check` until it returns true or the timeout passes, sleeping on the X connection in
// between so that any event wakes it. Events read meanwhile are dropped.
bool x_wait_until(Display* display, const std::function<bool()>& check,
                  std::chrono::milliseconds timeout);

}  // namespace sash::e2e::detail
