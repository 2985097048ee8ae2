/*
 * Runs the platform layer on GTK and WebKitGTK: it drives the GTK main loop and passes ready, wake
 * and terminate events to a LoopHandler through one-shot idle callbacks, each wrapped by guarded
 * so an exception reaches the handler or stops the loop. Windows and web views are created only on
 * the process main thread. WebKit contexts are built once per data store key and cached, and
 * custom URI scheme requests are routed to the requesting web view's scheme handler. A handler may
 * answer on any thread, and the answer is moved back to the main thread before WebKit sees it.
 */
#include "platform/gtk/gtk_platform.hpp"
#include "platform/gtk/gtk_policies.hpp"

#include <libsoup/soup.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "platform/gtk/gtk_menu.hpp"

namespace sash::gtk {
namespace {

// Converts between GObject instance pointer types with no runtime type check, so the caller must
// already know the object's real type.
template <class To, class From>
To* as(From* object) {
  return reinterpret_cast<To*>(object);  // GObject instance structs start with their parent
}

// Writes each byte as two lower-case digits, high nibble first, so the result is always 32
// characters; for example 0xA5 becomes "a5".
std::string hex(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

// Copies the GLib-allocated result into a std::string and frees the original, so callers never
// handle g_free themselves.
std::string join_path(const std::string& a, const std::string& b) {
  char* joined = g_build_filename(a.c_str(), b.c_str(), nullptr);
  std::string out(joined);
  g_free(joined);
  return out;
}

// Reads until end of stream or an error, since any n <= 0 stops the loop, appending 16 KiB at a
// time; a read error is not reported and leaves whatever was read so far, and a null stream leaves
// out unchanged.
void read_all(GInputStream* stream, std::vector<std::uint8_t>& out) {
  if (stream == nullptr) return;
  std::uint8_t chunk[16384];
  for (;;) {
    const gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
}

// Callback for soup_message_headers_foreach; data must point to a HeaderList, and repeated header
// names are kept as separate entries in the order libsoup gives them.
void collect_header(const char* name, const char* value, gpointer data) {
  static_cast<platform::HeaderList*>(data)->emplace_back(name, value);
}

// ASCII-only case-insensitive comparison; strings of different length are never equal.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i])) return false;
  }
  return true;
}

// Hands a finished response to WebKit; runs on the main thread.
void finish_request(WebKitURISchemeRequest* request, platform::SchemeResponse response) {
  // The page may have gone while the answer was computed: drop it without a word.
  if (GtkNativeWebView::from_widget(webkit_uri_scheme_request_get_web_view(request)) == nullptr) {
    return;
  }
  // The body is moved, not copied, into a shared vector; GBytes gets a heap-held extra shared_ptr
  // that its free function deletes, which keeps the bytes alive for as long as the stream needs
  // them.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(response.body));
  GBytes* body = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(),
      [](gpointer keep) { delete static_cast<std::shared_ptr<std::vector<std::uint8_t>>*>(keep); },
      new std::shared_ptr<std::vector<std::uint8_t>>(bytes));
  GObjectPtr<GInputStream> stream =
      GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body));
  // The length is read before dropping this reference; the memory stream holds its own reference
  // to body, so the data outlives the unref.
  const auto length = static_cast<gint64>(g_bytes_get_size(body));
  g_bytes_unref(body);
  GObjectPtr<WebKitURISchemeResponse> reply = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), length));
  // The reason phrase is looked up from libsoup's table for the numeric status.
  webkit_uri_scheme_response_set_status(reply.get(), response.status,
                                        soup_status_get_phrase(response.status));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    // Content-Type is also set as WebKit's response content type, and it is still appended to the
    // header list like any other header.
    if (iequals(name, "Content-Type")) {
      webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes ownership
  // The reply and stream wrappers drop their references at the end of this scope, after WebKit has
  // taken what it needs.
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

// Carries a held request reference and the response from a non-main thread into the idle callback
// that finishes it.
struct PendingResponse {
  GObjectPtr<WebKitURISchemeRequest> request;
  platform::SchemeResponse response;
};

}  // namespace

// The identifier names the application's folders under the user's data and cache directories in
// context_for.
GtkPlatform::GtkPlatform(std::string app_identifier) : app_identifier_(std::move(app_identifier)) {}

GtkPlatform::~GtkPlatform() = default;

// On Linux the thread that started the process has a thread ID equal to the process ID, so this is
// true only on that thread.
bool GtkPlatform::is_process_main_thread() const {
  return getpid() == static_cast<pid_t>(syscall(SYS_gettid));
}

// on_ready is queued at high priority so it runs as soon as the loop starts; if quit was requested
// before run, the loop is skipped. handler_ is cleared afterwards so later callbacks find no
// handler.
void GtkPlatform::run(platform::LoopHandler& handler) {
  handler_ = &handler;
  g_idle_add_full(G_PRIORITY_HIGH, &GtkPlatform::on_ready, this, nullptr);
  if (!quit_requested_) gtk_main();
  handler_ = nullptr;
}

// quit_requested_ lets a later run skip the loop, quitting_ makes gtk_main_quit happen once, and
// with no running loop (level 0) there is nothing to stop.
void GtkPlatform::quit() {
  quit_requested_ = true;
  if (!quitting_ && gtk_main_level() > 0) {
    quitting_ = true;
    gtk_main_quit();
  }
}

// Each call queues its own one-shot idle source, so three calls give three on_wake callbacks.
void GtkPlatform::wake() {
  g_idle_add_full(G_PRIORITY_DEFAULT, &GtkPlatform::on_wake, this, nullptr);
}

// High priority lets termination run ahead of default-priority wake callbacks that are already
// pending.
void GtkPlatform::request_terminate() {
  g_idle_add_full(G_PRIORITY_HIGH, &GtkPlatform::on_terminate, this, nullptr);
}

gboolean GtkPlatform::on_ready(gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  self->guarded([self] {
    if (self->handler_) self->handler_->on_ready();
  });
  // Returning G_SOURCE_REMOVE makes every idle callback here one-shot.
  return G_SOURCE_REMOVE;
}

gboolean GtkPlatform::on_wake(gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  self->guarded([self] {
    if (self->handler_) self->handler_->on_wake();
  });
  return G_SOURCE_REMOVE;
}

gboolean GtkPlatform::on_terminate(gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  self->guarded([self] {
    if (self->handler_) self->handler_->on_will_terminate();
  });
  // The loop is asked to quit even if on_will_terminate threw, because guarded never lets the
  // exception out.
  self->quit();
  return G_SOURCE_REMOVE;
}

// Exceptions never reach GLib's C callers: they go to on_callback_failed, and if that throws too,
// or no handler is set, the loop is asked to quit.
void GtkPlatform::guarded(const std::function<void()>& call) {
  try {
    call();
  } catch (...) {
    if (handler_) {
      try {
        handler_->on_callback_failed(std::current_exception());
      } catch (...) {
        quit();
      }
    } else {
      quit();
    }
  }
}

void GtkPlatform::report(platform::WindowId window, const platform::WindowFact& fact) {
  guarded([&] {
    if (handler_) handler_->on_window_fact(window, fact);
  });
}

Result<std::unique_ptr<platform::NativeWindow>> GtkPlatform::create_window(
    const platform::WindowPlan& plan) {
  // Calls from any other thread get an error instead of touching GTK.
  if (!is_process_main_thread()) return Error{"failed to create window"};
  auto window = GtkNativeWindow::create(*this, plan);
  if (!window) return std::move(window).take_error();
  return std::unique_ptr<platform::NativeWindow>(std::move(window).value());
}

Result<std::unique_ptr<platform::NativeWebView>> GtkPlatform::create_webview(
    platform::NativeWindow& window, platform::WebViewPlan plan) {
  // Only windows made by this backend are accepted; a call from the wrong thread gets the same
  // message.
  auto* gtk_window = dynamic_cast<GtkNativeWindow*>(&window);
  if (gtk_window == nullptr || !is_process_main_thread()) {
    return Error{"failed to create webview: the window does not belong to this backend"};
  }
  auto view = GtkNativeWebView::create(*this, *gtk_window, std::move(plan));
  if (!view) return std::move(view).take_error();
  return std::unique_ptr<platform::NativeWebView>(std::move(view).value());
}

platform::MenuBar* GtkPlatform::menu_bar() { return &menu_bars(); }

// Created on first use and owned by the platform, so every caller shares one instance.
GtkMenuBars& GtkPlatform::menu_bars() {
  if (!menu_bars_) menu_bars_ = std::make_unique<GtkMenuBars>(*this);
  return *menu_bars_;
}

std::string GtkPlatform::application_name() const {
  const char* name = g_get_application_name();
  // A null name from GLib becomes an empty string.
  return name != nullptr ? name : "";
}

Result<WebKitWebContext*> GtkPlatform::context_for(const platform::WebViewSettings& settings) {
  // One data store per place: the persistent default under the user's data folder for the
  // application, one per data store identifier or data directory, one shared ephemeral store.
  std::string key;
  // Incognito wins over the identifier, and the identifier wins over the directory. Identifier
  // bytes 00 01 … 0f give the key "store:000102…0f", with data in <user data>/<app
  // id>/stores/000102…0f; directory "/x" gives the key "dir:/x" with its cache in "/x/cache".
  std::string data_dir;
  std::string cache_dir;
  const std::string base = join_path(g_get_user_data_dir(), app_identifier_);
  const std::string cache_base = join_path(g_get_user_cache_dir(), app_identifier_);
  if (settings.incognito) {
    key = ":ephemeral";
  } else if (settings.data_store_identifier) {
    const std::string id = hex(*settings.data_store_identifier);
    key = "store:" + id;
    data_dir = join_path(join_path(base, "stores"), id);
    cache_dir = join_path(join_path(cache_base, "stores"), id);
  } else if (settings.data_directory) {
    key = "dir:" + *settings.data_directory;
    data_dir = *settings.data_directory;
    cache_dir = join_path(*settings.data_directory, "cache");
  } else {
    key = ":default";
    data_dir = base;
    cache_dir = cache_base;
  }
  // Repeated settings with the same key return the cached context before any folder is created.
  if (auto it = contexts_.find(key); it != contexts_.end()) return it->second.get();

  GObjectPtr<WebKitWebsiteDataManager> manager;
  if (settings.incognito) {
    manager =
        GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  } else {
    // Folders are made readable only by the owner; on failure nothing is cached, so a later call
    // tries again.
    if (g_mkdir_with_parents(data_dir.c_str(), 0700) != 0) {
      return Error{"failed to create the website data folder " + data_dir};
    }
    manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr));
  }
  if (!manager) return Error{"failed to create the website data store"};
  // Cookies for persistent stores are kept in an SQLite file inside the data folder.
  if (!settings.incognito) {
    const std::string cookies = join_path(data_dir, "cookies.sqlite");
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  auto context = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  if (!context) return Error{"failed to create the web context"};
  WebKitWebContext* raw = context.get();
  // Policies are installed once, only on a newly built context.
  install_context_policies(raw);
  contexts_.emplace(key, std::move(context));
  // The raw pointer stays valid only while contexts_ keeps the owning entry.
  return raw;
}

// Each scheme is registered at most once per context, and the set insert filters out repeat calls.
void GtkPlatform::register_scheme(WebKitWebContext* context, const std::string& scheme) {
  auto& schemes = registered_schemes_[context];
  if (!schemes.insert(scheme).second) return;
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &GtkPlatform::on_scheme_request,
                                         this, nullptr);
  // Pages served over https may fetch these schemes (the bridge and the built-in content).
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

// Called by WebKit for every request to a registered scheme.
void GtkPlatform::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  GtkNativeWebView* view =
      GtkNativeWebView::from_widget(webkit_uri_scheme_request_get_web_view(request));
  const char* scheme = webkit_uri_scheme_request_get_scheme(request);
  const platform::SchemeHandler* handler =
      view != nullptr && scheme != nullptr ? view->scheme_handler(scheme) : nullptr;
  // A request with no web view, no scheme or no handler fails at once with domain "sash-scheme",
  // code 1.
  if (handler == nullptr) {
    GError* error = g_error_new_literal(g_quark_from_static_string("sash-scheme"), 1,
                                        "no handler for this scheme in this web view");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  platform::SchemeRequest call;
  call.webview_label = view->label();
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  call.method = method != nullptr ? method : "GET";
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  call.url = uri != nullptr ? uri : "";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(headers, &collect_header, &call.headers);
  }
  GObjectPtr<GInputStream> body =
      GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  // The whole request body is read synchronously before the handler runs.
  read_all(body.get(), call.body);

  // The extra reference keeps the request alive until the responder answers, even after this
  // function returns.
  auto held = GObjectPtr<WebKitURISchemeRequest>::share(request);
  platform::SchemeResponder responder([self, held](platform::SchemeResponse response) {
    if (self->is_process_main_thread()) {
      finish_request(held.get(), std::move(response));
      return;
    }
    // The idle callback takes ownership and frees pending through unique_ptr after finishing the
    // request.
    auto* pending = new PendingResponse{held, std::move(response)};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          std::unique_ptr<PendingResponse> owned(static_cast<PendingResponse*>(p));
          finish_request(owned->request.get(), std::move(owned->response));
          return G_SOURCE_REMOVE;
        },
        pending, nullptr);
  });
  const platform::SchemeHandlerFn& handle = handler->handle;
  // call is moved into the handler, and any exception it throws goes through guarded.
  self->guarded([&] { handle(std::move(call), responder); });
}

Result<std::unique_ptr<platform::Platform>> create_platform_impl(const std::string& identifier,
                                                                 const std::string& app_name) {
  auto platform = std::make_unique<GtkPlatform>(identifier);
  // Thread affinity is checked before GTK is initialised, so GTK is only ever set up on the main
  // thread.
  if (!platform->is_process_main_thread()) {
    return Error{"the event loop must be created on the main thread"};
  }
  // gtk_init_check returns false rather than aborting when no display can be opened.
  if (!gtk_init_check(nullptr, nullptr)) return Error{"failed to initialise GTK (no display?)"};
  // Without it GLib reports the executable's file name as the application's name.
  if (!app_name.empty()) g_set_application_name(app_name.c_str());
  return std::unique_ptr<platform::Platform>(std::move(platform));
}

}  // namespace sash::gtk

namespace sash::platform {

// Public entry point that forwards to the GTK backend.
Result<std::unique_ptr<Platform>> create_platform(const std::string& app_identifier,
                                                  const std::string& app_name) {
  return gtk::create_platform_impl(app_identifier, app_name);
}

}  // namespace sash::platform
