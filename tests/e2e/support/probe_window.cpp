/*
 * Opens a separate Xlib connection to the shared virtual display, creates and maps one top-level
 * window on it, and turns the X events that reach that window into ProbeEvent values. Impl owns
 * the connection and the window; create fills it in and hands it to ProbeWindow, and wait_for
 * pulls events off the connection and runs them through Impl::translate. Events of other kinds,
 * and events that translate drops, are consumed along the way and cannot be waited for later.
 */
#include "e2e/support/probe_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include "e2e/support/virtual_display.hpp"
#include "e2e/support/x11_common.hpp"

namespace sash::e2e {

struct ProbeWindow::Impl {
  Display* display = nullptr;
  Window window = 0;
  Atom wm_protocols = 0;
  Atom wm_delete_window = 0;

  // The window is destroyed while its connection is still open, because the destroy request has to
  // be sent on that connection.
  ~Impl() {
    if (display == nullptr) return;
    if (window != 0) XDestroyWindow(display, window);
    XCloseDisplay(display);
  }

  std::optional<ProbeEvent> translate(XEvent& event) const {
    ProbeEvent probe;
    switch (event.type) {
      case KeyPress: {
        KeySym sym = NoSymbol;
        char text[16];
        // Applies Shift and Lock, as a toolkit would.
        XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
        // Shift, Control and other modifiers arrive as KeyPress events of their own. Skipping them
        // means a wait for key_press yields the key that was pressed together with them, with the
        // modifiers in its state mask.
        if (IsModifierKey(sym)) return std::nullopt;
        probe.kind = ProbeEvent::Kind::key_press;
        const char* name = XKeysymToString(sym);
        probe.key = name != nullptr ? name : "";
        probe.modifiers = event.xkey.state;
        return probe;
      }
      case ButtonPress:
        probe.kind = ProbeEvent::Kind::button_press;
        probe.button = event.xbutton.button;
        probe.modifiers = event.xbutton.state;
        probe.x = event.xbutton.x;
        probe.y = event.xbutton.y;
        return probe;
      case ClientMessage:
        if (event.xclient.message_type == wm_protocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == wm_delete_window) {
          probe.kind = ProbeEvent::Kind::delete_request;
          return probe;
        }
        return std::nullopt;
      case ConfigureNotify:
        probe.kind = ProbeEvent::Kind::configure;
        probe.width = static_cast<unsigned>(event.xconfigure.width);
        probe.height = static_cast<unsigned>(event.xconfigure.height);
        return probe;
      default:
        return std::nullopt;
    }
  }
};

Result<std::unique_ptr<ProbeWindow>> ProbeWindow::create(const std::string& title, unsigned width,
                                                         unsigned height, unsigned min_width,
                                                         unsigned min_height) {
  auto shared = VirtualDisplay::shared();
  if (!shared) return make_error("no display: " + shared.error());
  detail::install_x_error_handler();
  auto impl = std::make_unique<Impl>();
  // The window gets a connection of its own, so its events arrive only here.
  impl->display = XOpenDisplay((*shared)->name().c_str());
  if (impl->display == nullptr) return make_error("cannot open X display " + (*shared)->name());
  Display* d = impl->display;
  const int screen = DefaultScreen(d);
  impl->window = XCreateSimpleWindow(d, RootWindow(d, screen), 40, 30, width, height, 0,
                                     BlackPixel(d, screen), WhitePixel(d, screen));
  // ExposureMask is selected, but translate reports no Expose events, so those events are just
  // drained.
  XSelectInput(d, impl->window,
               KeyPressMask | ButtonPressMask | StructureNotifyMask | ExposureMask);
  impl->wm_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  impl->wm_delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, impl->window, &impl->wm_delete_window, 1);
  // Xlib takes property bytes as unsigned char.
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
  XChangeProperty(d, impl->window, XInternAtom(d, "_NET_WM_NAME", False),
                  XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace, bytes,
                  static_cast<int>(title.size()));
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize;
  hints->min_width = static_cast<int>(min_width);
  hints->min_height = static_cast<int>(min_height);
  XSetWMNormalHints(d, impl->window, hints);
  XFree(hints);
  XMapWindow(d, impl->window);
  // XSync waits until the server has handled the map and property requests, so the window exists
  // when create returns.
  XSync(d, False);
  return std::unique_ptr<ProbeWindow>(new ProbeWindow(std::move(impl)));
}

ProbeWindow::ProbeWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ProbeWindow::~ProbeWindow() = default;

WindowId ProbeWindow::id() const { return impl_->window; }

std::optional<ProbeEvent> ProbeWindow::wait_for(ProbeEvent::Kind kind,
                                                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Display* d = impl_->display;
  for (;;) {
    // XPending also reads what the socket already holds, so events that have already arrived are
    // handled before poll blocks.
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (auto probe = impl_->translate(event); probe && probe->kind == kind) return probe;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // poll on the connection's socket wakes when new events arrive or when the remaining time runs
    // out, and the loop then drains the queue again.
    pollfd pfd{ConnectionNumber(d), POLLIN, 0};
    ::poll(&pfd, 1, static_cast<int>(left.count()));
  }
}

}  // namespace sash::e2e
