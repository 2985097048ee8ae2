/*
 * Drives windows on the test X server from outside, as a user would. Impl holds one Xlib
 * connection, the root window and the interned atoms. Each method wraps its Xlib calls in
 * x_checked, so an X error becomes an error result. Waits select events on the root or on the
 * window so that changes wake x_wait_until. Input goes through XTEST: key() parses text such as
 * "ctrl+w" and fakes key presses, and click() fakes pointer motion and a button press.
 */
#include "e2e/support/x11_session.hpp"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cctype>

#include "e2e/support/virtual_display.hpp"
#include "e2e/support/x11_common.hpp"

namespace sash::e2e {

// Impl owns the connection, so an open() that fails after XOpenDisplay still closes it.
struct X11Session::Impl {
  Display* display = nullptr;
  Window root = 0;
  Atom net_wm_name = 0;
  Atom utf8_string = 0;
  Atom wm_protocols = 0;
  Atom wm_delete_window = 0;

  ~Impl() {
    if (display != nullptr) XCloseDisplay(display);
  }

  Window as_window(WindowId id) const { return static_cast<Window>(id); }
};

namespace {

// Goes through unsigned char because std::tolower on a negative char is undefined.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> read_utf8_property(Display* display, Window window, Atom property,
                                              Atom type) {
  Atom actual_type = 0;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so at most 16 KiB is read from offset 0, and the
  // property is not deleted.
  const int status = XGetWindowProperty(display, window, property, 0, 4096, False, type,
                                        &actual_type, &actual_format, &count, &after, &data);
  std::optional<std::string> text;
  // Only 8-bit data of exactly the requested type counts; anything else yields nullopt, so the
  // caller tries the next source.
  if (status == Success && data != nullptr && actual_type == type && actual_format == 8) {
    // Xlib hands property bytes out as unsigned char.
    text = std::string(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return text;
}

}  // namespace

// Splits on '+' into modifiers and a final key, so "Ctrl+Shift+t" gives Control_L, Shift_L and key
// "t". Modifier names are matched case-insensitively, but the key goes to XStringToKeysym exactly
// as written.
Result<KeyCombination> parse_key_combination(std::string_view text) {
  KeyCombination combination;
  std::string_view modifiers = text;
  // A lone "+" or a trailing "++" names the plus key itself; otherwise the last '+' would be read
  // as a separator.
  if (text == "+") {
    combination.key = "plus";
    modifiers = {};
  } else if (text.ends_with("++")) {  // "ctrl++": the key is the plus sign
    combination.key = "plus";
    modifiers = text.substr(0, text.size() - 2);
  } else {
    const std::size_t last = text.rfind('+');
    combination.key = std::string(last == std::string_view::npos ? text : text.substr(last + 1));
    modifiers = last == std::string_view::npos ? std::string_view{} : text.substr(0, last);
    // For example, "+a" leaves nothing before the separator.
    if (last != std::string_view::npos && modifiers.empty()) {
      return make_error("empty modifier in key combination \"" + std::string(text) + "\"");
    }
  }
  while (!modifiers.empty()) {
    const std::size_t plus = modifiers.find('+');
    const std::string name = lower(modifiers.substr(0, plus));
    modifiers = plus == std::string_view::npos ? std::string_view{} : modifiers.substr(plus + 1);
    if (name == "ctrl" || name == "control") {
      combination.modifiers.emplace_back("Control_L");
    } else if (name == "shift") {
      combination.modifiers.emplace_back("Shift_L");
    } else if (name == "alt") {
      combination.modifiers.emplace_back("Alt_L");
    } else if (name == "super") {
      combination.modifiers.emplace_back("Super_L");
    } else {
      return make_error("unknown modifier \"" + name + "\" in \"" + std::string(text) + "\"");
    }
    // Catches a separator with nothing after it, e.g. "ctrl++x" leaves modifiers "ctrl+", which
    // would otherwise pass as plain ctrl.
    if (plus != std::string_view::npos && modifiers.empty()) {
      return make_error("empty modifier in key combination \"" + std::string(text) + "\"");
    }
  }
  // For example, "ctrl+" has an empty key after its last '+'.
  if (combination.key.empty()) {
    return make_error("key combination \"" + std::string(text) + "\" names no key");
  }
  // Checking the key name here lets key() fail with a clear message before any event is sent.
  if (XStringToKeysym(combination.key.c_str()) == NoSymbol) {
    return make_error("unknown key \"" + combination.key + "\"");
  }
  return combination;
}

Result<std::unique_ptr<X11Session>> X11Session::open() {
  auto display = VirtualDisplay::shared();
  if (!display) return make_error("no display: " + display.error());
  return open((*display)->name());
}

Result<std::unique_ptr<X11Session>> X11Session::open(const std::string& display_name) {
  detail::install_x_error_handler();
  auto impl = std::make_unique<Impl>();
  impl->display = XOpenDisplay(display_name.c_str());
  if (impl->display == nullptr) return make_error("cannot open X display " + display_name);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // Every input method fakes events through XTEST, so a server without it is rejected here.
  if (!XTestQueryExtension(impl->display, &event_base, &error_base, &major, &minor)) {
    return make_error("display " + display_name + " lacks the XTEST extension");
  }
  impl->root = DefaultRootWindow(impl->display);
  impl->net_wm_name = XInternAtom(impl->display, "_NET_WM_NAME", False);
  impl->utf8_string = XInternAtom(impl->display, "UTF8_STRING", False);
  impl->wm_protocols = XInternAtom(impl->display, "WM_PROTOCOLS", False);
  impl->wm_delete_window = XInternAtom(impl->display, "WM_DELETE_WINDOW", False);
  // New, vanished and reconfigured top-level windows wake the waits.
  XSelectInput(impl->display, impl->root, SubstructureNotifyMask);
  // The sync applies the root's event selection before open() returns, so windows created
  // afterwards wake the waits.
  XSync(impl->display, False);
  return std::unique_ptr<X11Session>(new X11Session(std::move(impl)));
}

X11Session::X11Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11Session::~X11Session() = default;

unsigned X11Session::screen_width() const {
  return static_cast<unsigned>(DisplayWidth(impl_->display, DefaultScreen(impl_->display)));
}

unsigned X11Session::screen_height() const {
  return static_cast<unsigned>(DisplayHeight(impl_->display, DefaultScreen(impl_->display)));
}

// The X error text is dropped: callers get only the list, which stays empty unless the query
// filled in children.
std::vector<WindowId> X11Session::top_level_windows() {
  std::vector<WindowId> windows;
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  static_cast<void>(detail::x_checked(impl_->display, [&] {
    XQueryTree(impl_->display, impl_->root, &root_return, &parent, &children, &count);
  }));
  if (children != nullptr) {
    for (unsigned i = 0; i < count; ++i) windows.push_back(children[i]);
    XFree(children);
  }
  return windows;
}

// Tries _NET_WM_NAME as UTF8_STRING, then WM_NAME as UTF8_STRING, then WM_NAME as STRING, and
// takes the first one present with the matching type.
Result<std::string> X11Session::window_title(WindowId id) {
  const Window window = impl_->as_window(id);
  std::optional<std::string> title;
  const std::string error = detail::x_checked(impl_->display, [&] {
    title = read_utf8_property(impl_->display, window, impl_->net_wm_name, impl_->utf8_string);
    if (!title) {
      title = read_utf8_property(impl_->display, window, XA_WM_NAME, impl_->utf8_string);
    }
    if (!title) title = read_utf8_property(impl_->display, window, XA_WM_NAME, XA_STRING);
  });
  if (!error.empty()) return make_error(error);
  if (!title) return make_error("window has no title");
  return *title;
}

bool X11Session::is_viewable(WindowId id) {
  XWindowAttributes attributes{};
  Status ok = 0;
  const std::string error = detail::x_checked(impl_->display, [&] {
    ok = XGetWindowAttributes(impl_->display, impl_->as_window(id), &attributes);
  });
  // A window that has vanished raises an X error and counts as not viewable, as does a mapped
  // window under an unmapped parent.
  return error.empty() && ok != 0 && attributes.map_state == IsViewable;
}

// Each pass rescans the top-level windows and returns the first viewable one whose title matches
// exactly. On timeout, the error lists every titled top-level window so that a near miss is easy
// to spot.
Result<WindowId> X11Session::find_window(std::string_view title,
                                         std::chrono::milliseconds timeout) {
  std::optional<WindowId> found;
  detail::x_wait_until(
      impl_->display,
      [&] {
        for (const WindowId id : top_level_windows()) {
          // Title changes on any top-level wake the wait as well.
          detail::x_checked(impl_->display, [&] {
            XSelectInput(impl_->display, impl_->as_window(id), PropertyChangeMask);
          });
          const auto name = window_title(id);
          // Windows whose title cannot be read, such as untitled or already destroyed ones, are
          // skipped and do not end the search.
          if (name && *name == title && is_viewable(id)) {
            found = id;
            return true;
          }
        }
        return false;
      },
      timeout);
  if (!found) {
    std::string seen;
    for (const WindowId id : top_level_windows()) {
      if (auto name = window_title(id)) seen += (seen.empty() ? "\"" : ", \"") + *name + "\"";
    }
    return make_error("no mapped window titled \"" + std::string(title) + "\" appeared within " +
                      std::to_string(timeout.count()) +
                      " ms (titled windows: " + (seen.empty() ? "none" : seen) + ")");
  }
  return *found;
}

// The position is the window's 0,0 corner in root coordinates, not relative to its parent. The
// size is the window's own, without its border.
Result<Geometry> X11Session::geometry(WindowId id) {
  XWindowAttributes attributes{};
  Status ok = 0;
  int x = 0, y = 0;
  Window child = 0;
  const std::string error = detail::x_checked(impl_->display, [&] {
    ok = XGetWindowAttributes(impl_->display, impl_->as_window(id), &attributes);
    if (ok != 0) {
      XTranslateCoordinates(impl_->display, impl_->as_window(id), impl_->root, 0, 0, &x, &y,
                            &child);
    }
  });
  if (!error.empty()) return make_error(error);
  if (ok == 0) return make_error("window " + std::to_string(id) + " has no attributes");
  return Geometry{x, y, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height)};
}

// The children are listed and the list freed before any geometry is read. A child that vanishes in
// between is left out instead of failing the call.
Result<std::vector<Geometry>> X11Session::child_geometries(WindowId id) {
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Status ok = 0;
  const std::string error = detail::x_checked(impl_->display, [&] {
    ok = XQueryTree(impl_->display, impl_->as_window(id), &root_return, &parent, &children, &count);
  });
  if (!error.empty() || ok == 0) {
    return make_error(error.empty() ? "cannot list the window's children" : error);
  }
  std::vector<WindowId> ids;
  for (unsigned i = 0; i < count; ++i) ids.push_back(children[i]);
  if (children != nullptr) XFree(children);
  std::vector<Geometry> geometries;
  for (const WindowId child : ids) {
    if (auto g = geometry(child)) geometries.push_back(*g);
  }
  return geometries;
}

// A window without normal hints gives a default-constructed SizeHints. Only the min and max sizes
// are copied, each pair only when its flag is set.
Result<SizeHints> X11Session::size_hints(WindowId id) {
  XSizeHints hints{};
  long supplied = 0;
  Status ok = 0;
  const std::string error = detail::x_checked(impl_->display, [&] {
    ok = XGetWMNormalHints(impl_->display, impl_->as_window(id), &hints, &supplied);
  });
  if (!error.empty()) return make_error(error);
  SizeHints result;
  if (ok == 0) return result;  // no hints set
  if ((hints.flags & PMinSize) != 0) {
    result.min_width = static_cast<unsigned>(hints.min_width);
    result.min_height = static_cast<unsigned>(hints.min_height);
  }
  if ((hints.flags & PMaxSize) != 0) {
    result.max_width = static_cast<unsigned>(hints.max_width);
    result.max_height = static_cast<unsigned>(hints.max_height);
  }
  return result;
}

// Becomes true once the window is unmapped or destroyed, because is_viewable treats an X error as
// not viewable.
bool X11Session::wait_until_gone(WindowId id, std::chrono::milliseconds timeout) {
  return detail::x_wait_until(
      impl_->display, [&] { return !is_viewable(id); }, timeout);
}

// Closes the window the way a window manager would: a WM_PROTOCOLS client message carrying
// WM_DELETE_WINDOW, sent only if the window lists that protocol.
Result<void> X11Session::request_close(WindowId id) {
  const Window window = impl_->as_window(id);
  Atom* protocols = nullptr;
  int count = 0;
  Status ok = 0;
  std::string error = detail::x_checked(
      impl_->display, [&] { ok = XGetWMProtocols(impl_->display, window, &protocols, &count); });
  bool takes_delete = false;
  for (int i = 0; ok != 0 && i < count; ++i) {
    takes_delete = takes_delete || protocols[i] == impl_->wm_delete_window;
  }
  if (protocols != nullptr) XFree(protocols);
  if (!error.empty()) return make_error(error);
  if (!takes_delete) return make_error("window does not take part in WM_DELETE_WINDOW");

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = impl_->wm_protocols;
  // Format 32 makes data.l carry the protocol atom and a timestamp, the layout ICCCM gives
  // WM_PROTOCOLS messages.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(impl_->wm_delete_window);
  event.xclient.data.l[1] = CurrentTime;
  error = detail::x_checked(
      impl_->display, [&] { XSendEvent(impl_->display, window, False, NoEventMask, &event); });
  if (!error.empty()) return make_error(error);
  return {};
}

// Returns once the request is accepted; the new size may appear later. Selecting StructureNotify
// here lets the resulting ConfigureNotify wake wait_for_size.
Result<void> X11Session::resize(WindowId id, unsigned width, unsigned height) {
  const std::string error = detail::x_checked(impl_->display, [&] {
    XSelectInput(impl_->display, impl_->as_window(id), StructureNotifyMask | PropertyChangeMask);
    XResizeWindow(impl_->display, impl_->as_window(id), width, height);
  });
  if (!error.empty()) return make_error(error);
  return {};
}

Result<Geometry> X11Session::wait_for_size(WindowId id, unsigned width, unsigned height,
                                           std::chrono::milliseconds timeout) {
  detail::x_checked(impl_->display, [&] {
    XSelectInput(impl_->display, impl_->as_window(id), StructureNotifyMask | PropertyChangeMask);
  });
  // Starts as an error, so something is returned even if no check runs. Otherwise the last
  // geometry read is returned, matching or not, so the caller can report the size it actually got.
  Result<Geometry> last = make_error("window not found");
  detail::x_wait_until(
      impl_->display,
      [&] {
        last = geometry(id);
        return last && last->width == width && last->height == height;
      },
      timeout);
  return last;
}

// Raises the window and gives it input focus directly; if the window later becomes unviewable,
// focus reverts to PointerRoot.
Result<void> X11Session::focus(WindowId id) {
  const std::string error = detail::x_checked(impl_->display, [&] {
    XRaiseWindow(impl_->display, impl_->as_window(id));
    XSetInputFocus(impl_->display, impl_->as_window(id), RevertToPointerRoot, CurrentTime);
  });
  if (!error.empty()) return make_error(error);
  return {};
}

// Focuses the window and maps each keysym to a keycode of the current keyboard. It then presses
// the modifiers in order, taps the key, and releases the modifiers in reverse: "ctrl+w" gives
// Control_L down, w down, w up, Control_L up.
Result<void> X11Session::key(WindowId id, std::string_view combination_text) {
  auto combination = parse_key_combination(combination_text);
  if (!combination) return std::move(combination).take_error();
  if (auto focused = focus(id); !focused) return focused;
  std::vector<KeyCode> modifiers;
  for (const auto& name : combination->modifiers) {
    const KeyCode code = XKeysymToKeycode(impl_->display, XStringToKeysym(name.c_str()));
    if (code == 0) return make_error("no key code for " + name);
    modifiers.push_back(code);
  }
  const KeySym main_sym = XStringToKeysym(combination->key.c_str());
  const KeyCode main = XKeysymToKeycode(impl_->display, main_sym);
  if (main == 0) return make_error("no key code for " + combination->key);
  // A symbol on the shifted level of its key ("plus", "W") needs Shift held as well.
  if (XkbKeycodeToKeysym(impl_->display, main, 0, 0) != main_sym &&
      XkbKeycodeToKeysym(impl_->display, main, 0, 1) == main_sym) {
    // Shift is added only if absent, so "shift++" does not press it twice.
    const KeyCode shift = XKeysymToKeycode(impl_->display, XStringToKeysym("Shift_L"));
    if (std::find(modifiers.begin(), modifiers.end(), shift) == modifiers.end()) {
      modifiers.push_back(shift);
    }
  }
  const std::string error = detail::x_checked(impl_->display, [&] {
    // All events share one x_checked, so a single sync covers them and any X error in the batch is
    // reported.
    for (const KeyCode code : modifiers) XTestFakeKeyEvent(impl_->display, code, True, CurrentTime);
    XTestFakeKeyEvent(impl_->display, main, True, CurrentTime);
    XTestFakeKeyEvent(impl_->display, main, False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
      XTestFakeKeyEvent(impl_->display, *it, False, CurrentTime);
    }
  });
  if (!error.empty()) return make_error(error);
  return {};
}

// x and y are relative to the window's corner and are turned into screen coordinates through
// geometry(). For example, (10, 20) in a window at (100, 50) moves the pointer to (110, 70).
Result<void> X11Session::click(WindowId id, int x, int y, unsigned button) {
  auto where = geometry(id);
  if (!where) return std::move(where).take_error();
  // The bounds come from the window's own size, so a point outside it is refused before the
  // pointer moves.
  if (x < 0 || y < 0 || static_cast<unsigned>(x) >= where->width ||
      static_cast<unsigned>(y) >= where->height) {
    return make_error("click at " + std::to_string(x) + "," + std::to_string(y) +
                      " lies outside the window");
  }
  const std::string error = detail::x_checked(impl_->display, [&] {
    XTestFakeMotionEvent(impl_->display, DefaultScreen(impl_->display), where->x + x, where->y + y,
                         CurrentTime);
    XTestFakeButtonEvent(impl_->display, button, True, CurrentTime);
    XTestFakeButtonEvent(impl_->display, button, False, CurrentTime);
  });
  if (!error.empty()) return make_error(error);
  return {};
}

}  // namespace sash::e2e
