#pragma once
// How a WebKitGTK web view answers its page and user: navigation, new windows, downloads,
// script dialogs, file choosing, camera and microphone, the context menu, drag and drop, the
// extra mouse buttons, the first click, load notices, held scripts and a lost content process.
// The rules themselves live in webview/policy.hpp; this file only carries them out.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gtk/gobject.hpp"
#include "platform/webview.hpp"
#include "webview/policy.hpp"

namespace sash::gtk {

class GtkPlatform;

// Object data on a window's GtkWindow: its platform::WindowId (owned by the data).
inline constexpr const char* kWindowIdKey = "sash-window-id";

// ---- Translations of GTK input, kept free of widgets so they can be checked directly ----

// File system paths of the file: URIs in a text/uri-list (comments and other schemes skipped).
[[nodiscard]] std::vector<std::string> paths_from_uri_list(std::string_view text);

// A drag fact at a position inside the web view (GTK logical pixels are points).
[[nodiscard]] platform::DragDropFact drag_fact(platform::DragDropFact::Kind kind,
                                               std::vector<std::string> paths, double x, double y,
                                               double scale);

// The shell's number (counting from 0) for a GDK button, when it is one the shell builds
// events for: 8 (back) is 3, 9 (forward) is 4.
[[nodiscard]] std::optional<int> extra_button_index(unsigned gdk_button) noexcept;

// The DOM `buttons` mask for a GDK modifier state, with `pressed` (a GDK button number, 0 for
// none) held as well.
[[nodiscard]] std::uint32_t dom_buttons(unsigned gdk_state, unsigned pressed) noexcept;

// Modifier flags of a GDK state.
[[nodiscard]] MouseModifiers mouse_modifiers(unsigned gdk_state) noexcept;

// ---- Set-up ----

// Website policies the view is constructed with (autoplay without a user gesture).
[[nodiscard]] GObjectPtr<WebKitWebsitePolicies> make_website_policies();
// Preferences of a new view.
void apply_settings(WebKitSettings* settings, const platform::WebViewSettings& web_settings);
// Once per web context: downloads never start, so nothing is ever saved.
void install_context_policies(WebKitWebContext* context);

// ---- One web view's policies, connected for as long as this object lives ----

class WebViewPolicies {
 public:
  WebViewPolicies(GtkPlatform& platform, WebKitWebView* view, const platform::WebViewPlan& plan,
                  platform::WindowId window);
  ~WebViewPolicies();
  WebViewPolicies(const WebViewPolicies&) = delete;
  WebViewPolicies& operator=(const WebViewPolicies&) = delete;

  // Runs a script in the page; before the first commit it is held and run at that commit.
  void evaluate(std::string_view script);

 private:
  void run_script(const std::string& script);
  void report_drag(const platform::DragDropFact& fact);
  [[nodiscard]] platform::WindowId window_id() const;
  void cancel_pending_leave();
  void clear_drag();

  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data);
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer data);
  static gboolean on_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request,
                                  gpointer data);
  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                  WebKitHitTestResult* hit, gpointer data);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer data);
  static void on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                    gpointer data);
  static gboolean on_button(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 guint time, gpointer data);
  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                               guint time, gpointer data);
  static void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer data);
  static void on_drag_data(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                           GtkSelectionData* selection, guint info, guint time, gpointer data);

  GtkPlatform& platform_;
  WebKitWebView* view_;  // owned by the web view object that owns this
  const platform::WebViewPlan& plan_;
  platform::WindowId window_;
  std::string window_origin_;
  PendingScripts pending_;
  std::vector<gulong> handlers_;

  // Drag state: the paths arrive after the first motion, so enter waits for them.
  enum class DragStage : std::uint8_t { kIdle, kAwaitingEnterData, kInside, kAwaitingDropData };
  DragStage drag_stage_ = DragStage::kIdle;
  std::vector<std::string> drag_paths_;
  double drag_x_ = 0;
  double drag_y_ = 0;
  guint pending_leave_ = 0;  // idle source that reports a leave not followed by a drop

  std::int64_t extra_click_count_ = 1;
  guint swallowed_button_ = 0;  // the press that activated the window; its release is dropped
};

}  // namespace sash::gtk
