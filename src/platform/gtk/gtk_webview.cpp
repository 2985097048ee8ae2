/*
 * Builds and drives one WebKitGTK web view for a plan. create resolves a web context from the
 * plan's settings, registers its schemes, builds a user content manager holding the init scripts
 * and an "ipc" message channel, constructs the view with website policies, applies settings and
 * background, hands the rest to WebViewPolicies, attaches the widget to the window and starts
 * loading the plan's URL. The view's GObject carries a pointer back to its wrapper under kViewKey
 * so from_widget can find it from a raw WebKitWebView. The destructor clears that pointer and
 * disconnects recorded handlers. Scripts are evaluated through the policies object.
 */
#include <cmath>
#include <string>

#include "platform/gtk/gtk_platform.hpp"
#include "platform/gtk/gtk_policies.hpp"

namespace sash::gtk {
namespace {

template <class To, class From>
To* as(From* object) {
  return reinterpret_cast<To*>(object);  // GObject instance structs start with their parent
}

// Object data key holding the wrapper pointer on the view; set in create, read by from_widget and
// reset to null in the destructor.
constexpr const char* kViewKey = "sash-native-webview";

}  // namespace

GtkNativeWebView::GtkNativeWebView(GtkPlatform& platform, platform::WebViewPlan plan)
    : platform_(platform), plan_(std::move(plan)) {}

// Yields null both for a null view and for a view whose wrapper is already gone, because the
// destructor clears the data.
GtkNativeWebView* GtkNativeWebView::from_widget(WebKitWebView* view) {
  if (view == nullptr) return nullptr;
  return static_cast<GtkNativeWebView*>(g_object_get_data(as<GObject>(view), kViewKey));
}

// Linear search in plan order: the first handler whose scheme matches exactly wins, so a later
// duplicate is never returned; null when none matches.
const platform::SchemeHandler* GtkNativeWebView::scheme_handler(std::string_view scheme) const {
  for (const auto& handler : plan_.scheme_handlers) {
    if (handler.scheme == scheme) return &handler;
  }
  return nullptr;
}

Result<std::unique_ptr<GtkNativeWebView>> GtkNativeWebView::create(
    GtkPlatform& platform, GtkNativeWindow& window, platform::WebViewPlan plan,
    std::optional<platform::LogicalRect> child_bounds) {
  auto context = platform.context_for(plan.settings);
  // A context failure returns before any object exists, so there is nothing to undo.
  if (!context) return std::move(context).take_error();
  WebKitWebContext* web_context = context.value();
  for (const auto& handler : plan.scheme_handlers) {
    platform.register_scheme(web_context, handler.scheme);
  }

  std::unique_ptr<GtkNativeWebView> self(new GtkNativeWebView(platform, std::move(plan)));
  // `s` names the copy now inside self; `plan` was moved from and must not be read after this
  // point.
  const platform::WebViewPlan& s = self->plan_;
  self->content_manager_ =
      GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  WebKitUserContentManager* manager = self->content_manager_.get();
  for (const auto& script : s.init_scripts) {
    // Each init script runs at document start, in the top frame only or in every frame according
    // to main_frame_only; the manager keeps the script, so the local reference is dropped straight
    // away.
    WebKitUserScript* user_script =
        webkit_user_script_new(script.source.c_str(),
                               script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                      : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, user_script);
    webkit_user_script_unref(user_script);
  }
  // Only with an IPC hook is the "ipc" channel opened; the connection is stored with its object so
  // the destructor can disconnect it, and messages arrive in on_script_message with self as data.
  if (s.hooks.on_ipc_message) {
    self->handlers_.emplace_back(as<GObject>(manager),
                                 connect(manager, "script-message-received::ipc",
                                         &GtkNativeWebView::on_script_message, self.get()));
    webkit_user_content_manager_register_script_message_handler(manager, "ipc");
  }

  GObjectPtr<WebKitWebsitePolicies> website_policies = make_website_policies();
  GtkWidget* widget = as<GtkWidget>(
      g_object_new(webkit_web_view_get_type(), "web-context", web_context, "user-content-manager",
                   manager, "website-policies", website_policies.get(), nullptr));
  if (widget == nullptr) return Error{"failed to create webview"};
  // sink takes the new widget's floating reference, so the wrapper keeps the view alive whatever
  // container it is put in.
  self->view_ = GObjectPtr<WebKitWebView>::sink(as<WebKitWebView>(widget));
  WebKitWebView* view = self->view_.get();
  g_object_set_data(as<GObject>(view), kViewKey, self.get());

  apply_settings(webkit_web_view_get_settings(view), s.settings);
  // Transparency alone gives clear 0,0,0,0; a colour's 0–255 channels are scaled to 0–1, so red
  // 255 with alpha 128 becomes 1.0 and about 0.502.
  if (s.settings.background_color || s.settings.transparent) {
    GdkRGBA rgba{0, 0, 0, 0};
    if (s.settings.background_color) {
      rgba = GdkRGBA{
          s.settings.background_color->red / 255.0, s.settings.background_color->green / 255.0,
          s.settings.background_color->blue / 255.0, s.settings.background_color->alpha / 255.0};
    }
    webkit_web_view_set_background_color(view, &rgba);
  }

  // Policies connect after settings and before the first load, so the initial navigation already
  // passes through them.
  self->policies_ = std::make_unique<WebViewPolicies>(platform, view, s, window.id());

  if (child_bounds) {
    window.attach_child(widget, *child_bounds);
  } else {
    window.attach_content(widget);
  }
  webkit_web_view_load_uri(view, s.url.c_str());
  return self;
}

GtkNativeWebView::~GtkNativeWebView() {
  for (const auto& [object, id] : handlers_) {
    // Only handlers still connected are removed, since the object may already have dropped them.
    if (g_signal_handler_is_connected(object, id)) g_signal_handler_disconnect(object, id);
  }
  if (content_manager_) {
    webkit_user_content_manager_unregister_script_message_handler(content_manager_.get(), "ipc");
  }
  if (view_) {
    // From here on from_widget returns null for this view, so late signals find no wrapper.
    g_object_set_data(as<GObject>(view_.get()), kViewKey, nullptr);
    // Released while its window stays (a page closed it): it leaves the window too.
    GtkWidget* widget = as<GtkWidget>(view_.get());
    if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
      gtk_container_remove(as<GtkContainer>(parent), widget);
    }
  }
}

void GtkNativeWebView::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                         gpointer data) {
  auto* self = static_cast<GtkNativeWebView*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Anything but a string becomes its string form, which the bridge then refuses clearly.
  gchar* text = jsc_value_to_string(value);
  // A null string form becomes an empty message rather than an error.
  std::string message = text != nullptr ? text : "";
  g_free(text);
  const std::string page_url = self->url();
  // The hook receives the message with the page URL read at the moment of receipt, run inside the
  // platform's guarded call.
  self->platform_.guarded([&] { self->plan_.hooks.on_ipc_message(message, page_url); });
}

void GtkNativeWebView::evaluate_script(std::string_view script) { policies_->evaluate(script); }

void GtkNativeWebView::set_zoom(double factor) {
  webkit_web_view_set_zoom_level(view_.get(), factor);
}

void GtkNativeWebView::reload() { webkit_web_view_reload(view_.get()); }

void GtkNativeWebView::print() {
  WebKitPrintOperation* operation = webkit_print_operation_new(view_.get());
  // The page's own layout decides the margins: the sheet adds none.
  GtkPageSetup* setup = gtk_page_setup_new();
  gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_POINTS);
  gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_POINTS);
  gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_POINTS);
  gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_POINTS);
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(setup);
  // The print dialog gets a parent only when the view sits inside a real toplevel window;
  // otherwise it opens unparented.
  GtkWidget* toplevel = gtk_widget_get_toplevel(as<GtkWidget>(view_.get()));
  webkit_print_operation_run_dialog(
      operation, gtk_widget_is_toplevel(toplevel) ? as<GtkWindow>(toplevel) : nullptr);
  g_object_unref(operation);
}

void GtkNativeWebView::navigate(std::string_view url) {
  // The view is copied into a std::string to get a terminated C string.
  webkit_web_view_load_uri(view_.get(), std::string(url).c_str());
}

std::string GtkNativeWebView::url() const {
  const char* uri = webkit_web_view_get_uri(view_.get());
  // Empty before the view has any URI.
  return uri != nullptr ? uri : "";
}

void GtkNativeWebView::focus() { gtk_widget_grab_focus(as<GtkWidget>(view_.get())); }

}  // namespace sash::gtk
