#pragma once
// The Linux backend: GTK 3 windows holding WebKitGTK 4.1 web views, on gtk_main.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/gtk/gobject.hpp"
#include "platform/platform.hpp"

namespace sash::gtk {

class GtkPlatform;
class GtkMenuBars;
class WebViewPolicies;

class GtkNativeWindow final : public platform::NativeWindow {
 public:
  static Result<std::unique_ptr<GtkNativeWindow>> create(GtkPlatform& platform,
                                                         const platform::WindowPlan& plan);
  ~GtkNativeWindow() override;

  [[nodiscard]] platform::WindowId id() const override { return id_; }
  void show() override;
  void hide() override;
  [[nodiscard]] bool is_visible() const override;
  void set_title(std::string_view title) override;
  [[nodiscard]] std::string title() const override;
  void set_content_size(platform::LogicalSize size) override;
  [[nodiscard]] platform::LogicalSize content_size() const override;
  void set_min_size(std::optional<platform::LogicalSize> size) override;
  void set_max_size(std::optional<platform::LogicalSize> size) override;
  void set_resizable(bool resizable) override;
  void set_position(platform::LogicalPoint top_left) override;
  [[nodiscard]] platform::LogicalPoint position() const override;
  void center() override;
  void focus() override;
  [[nodiscard]] bool is_focused() const override;
  void set_maximized(bool maximized) override;
  [[nodiscard]] bool is_maximized() const override;
  void set_minimized(bool minimized) override;
  [[nodiscard]] bool is_minimized() const override;
  void set_fullscreen(bool fullscreen) override;
  [[nodiscard]] bool is_fullscreen() const override;
  void set_decorations(bool decorations) override;
  void set_closable(bool closable) override;
  void set_always_on_top(bool on_top) override;
  void set_always_on_bottom(bool on_bottom) override;
  void set_visible_on_all_workspaces(bool all) override;
  void set_skip_taskbar(bool skip) override;
  void set_theme(std::optional<Theme> theme) override;
  [[nodiscard]] Theme theme() const override;
  void set_background_color(std::optional<Color> color) override;
  Result<void> set_icon(const platform::IconImage& icon) override;
  [[nodiscard]] double scale_factor() const override;

  // Puts a bar (the menu bar) above the content. The content keeps its size: the window grows
  // by the bar's height and the size limits follow.
  void attach_top_bar(GtkWidget* bar);
  // The web view as the window's content (below any bar), with keyboard focus.
  void attach_content(GtkWidget* content);
  [[nodiscard]] GtkWindow* gtk_window() const { return window_; }

  // Operations of the window module (gtk_module_ops.cpp).
  [[nodiscard]] platform::LogicalRect outer_frame() const override;
  [[nodiscard]] platform::LogicalPoint inner_position() const override;
  [[nodiscard]] bool is_resizable() const override;
  [[nodiscard]] bool is_decorated() const override;
  [[nodiscard]] bool is_closable() const override;
  [[nodiscard]] bool is_maximizable() const override { return maximizable_; }
  [[nodiscard]] bool is_minimizable() const override { return minimizable_; }
  [[nodiscard]] bool is_always_on_top() const override { return always_on_top_; }
  [[nodiscard]] bool is_enabled() const override;
  Result<void> set_enabled(bool enabled) override;
  Result<void> set_maximizable(bool maximizable) override;
  Result<void> set_minimizable(bool minimizable) override;
  Result<void> set_focusable(bool focusable) override;
  Result<void> request_user_attention(std::optional<platform::UserAttention> kind) override;
  Result<void> start_move_drag() override;
  Result<void> start_resize_drag(platform::ResizeEdge edge) override;
  Result<void> set_cursor_icon(std::string_view css_name) override;
  Result<void> set_cursor_visible(bool visible) override;
  Result<void> set_cursor_position(platform::LogicalPoint point) override;
  Result<void> set_ignore_cursor_events(bool ignore) override;
  Result<void> popup_menu(std::vector<platform::PopupMenuItem> items,
                          std::optional<platform::LogicalPoint> at,
                          std::function<void(std::size_t)> chosen) override;
  // A further web view over the content, placed by `bounds` (web views added after the first).
  void attach_child(GtkWidget* child, platform::LogicalRect bounds);
  // The widget web views are placed in: the overlay once a child exists, else the content.
  [[nodiscard]] GtkWidget* content_root() const;

 private:
  GtkNativeWindow(GtkPlatform& platform, platform::WindowId id);
  void apply_functions();
  GtkWidget* ensure_overlay();
  void apply_size_limits();
  [[nodiscard]] int bar_height() const;
  void report(const platform::WindowFact& fact) const;
  [[nodiscard]] platform::LogicalSize content_area() const;

  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data);
  static void on_destroy(GtkWidget* widget, gpointer data);
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, gpointer data);
  static void on_scale(GObject* object, GParamSpec* pspec, gpointer data);
  static void on_theme(GtkSettings* settings, GParamSpec* pspec, gpointer data);
  static void on_content_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer data);

  GtkPlatform& platform_;
  platform::WindowId id_;
  GtkWindow* window_ = nullptr;  // owned: destroyed with this object
  GtkBox* box_ = nullptr;
  GtkWidget* bar_ = nullptr;
  GtkWidget* content_ = nullptr;
  GObjectPtr<GtkCssProvider> background_css_;
  std::optional<platform::LogicalSize> min_size_;
  std::optional<platform::LogicalSize> max_size_;
  bool resizable_ = true;
  bool maximizable_ = true;
  bool minimizable_ = true;
  bool always_on_top_ = false;
  GtkOverlay* overlay_ = nullptr;  // holds the content and the web views added later
  bool destroyed_ = false;
  std::vector<gulong> settings_handlers_;
};

class GtkNativeWebView final : public platform::NativeWebView {
 public:
  // With `child_bounds` the web view is placed over the window's content instead of being it.
  static Result<std::unique_ptr<GtkNativeWebView>> create(
      GtkPlatform& platform, GtkNativeWindow& window, platform::WebViewPlan plan,
      std::optional<platform::LogicalRect> child_bounds = std::nullopt);
  ~GtkNativeWebView() override;

  [[nodiscard]] const std::string& label() const override { return plan_.label; }
  void evaluate_script(std::string_view script) override;
  void set_zoom(double factor) override;
  void reload() override;
  void print() override;
  void navigate(std::string_view url) override;
  [[nodiscard]] std::string url() const override;
  void focus() override;

  // Operations of the webview module (gtk_module_ops.cpp).
  [[nodiscard]] Result<platform::LogicalRect> bounds() const override;
  Result<void> set_bounds(platform::LogicalRect bounds) override;
  Result<void> set_auto_resize(bool auto_resize) override;
  Result<void> set_visible(bool visible) override;
  Result<void> set_background_color(std::optional<Color> color) override;
  Result<void> clear_browsing_data() override;
  Result<void> reparent(platform::NativeWindow& window) override;

  // The handler this web view registered for a scheme, if any.
  [[nodiscard]] const platform::SchemeHandler* scheme_handler(std::string_view scheme) const;
  // The web view object behind a WebKitWebView, if it is one of ours and still alive.
  static GtkNativeWebView* from_widget(WebKitWebView* view);

 private:
  GtkNativeWebView(GtkPlatform& platform, platform::WebViewPlan plan);
  static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                gpointer data);

  GtkPlatform& platform_;
  platform::WebViewPlan plan_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  GObjectPtr<WebKitWebView> view_;
  std::vector<std::pair<GObject*, gulong>> handlers_;
  std::unique_ptr<WebViewPolicies> policies_;  // after view_: disconnects while it is alive
};

class GtkPlatform final : public platform::Platform {
 public:
  explicit GtkPlatform(std::string app_identifier);
  ~GtkPlatform() override;

  [[nodiscard]] bool is_process_main_thread() const override;
  void run(platform::LoopHandler& handler) override;
  void quit() override;
  void wake() override;
  void request_terminate() override;
  Result<std::unique_ptr<platform::NativeWindow>> create_window(
      const platform::WindowPlan& plan) override;
  Result<std::unique_ptr<platform::NativeWebView>> create_webview(
      platform::NativeWindow& window, platform::WebViewPlan plan) override;
  platform::MenuBar* menu_bar() override;
  [[nodiscard]] std::string application_name() const override;

  // The menu bar of every window; made on first use.
  GtkMenuBars& menu_bars();

  // Operations of the built-in modules (gtk_module_ops.cpp).
  [[nodiscard]] std::vector<platform::MonitorInfo> monitors() const override;
  [[nodiscard]] std::optional<platform::MonitorInfo> primary_monitor() const override;
  [[nodiscard]] Result<platform::LogicalPoint> cursor_position() const override;
  [[nodiscard]] Result<platform::IconImage> decode_image(
      std::span<const std::uint8_t> bytes) const override;
  Result<void> set_app_theme(std::optional<Theme> theme) override;
  Result<std::unique_ptr<platform::NativeWebView>> create_child_webview(
      platform::NativeWindow& window, platform::WebViewPlan plan,
      platform::LogicalRect bounds) override;
  [[nodiscard]] Result<std::vector<std::array<std::uint8_t, 16>>> data_store_identifiers()
      const override;
  Result<void> remove_data_store(const std::array<std::uint8_t, 16>& id) override;

  // Runs a call into the core; an exception is handed to the loop handler, never to GTK.
  void guarded(const std::function<void()>& call);
  void report(platform::WindowId window, const platform::WindowFact& fact);
  [[nodiscard]] platform::WindowId next_window_id() { return next_window_id_++; }

  // The web context (website data store) for a web view's settings, with its schemes.
  Result<WebKitWebContext*> context_for(const platform::WebViewSettings& settings);
  void register_scheme(WebKitWebContext* context, const std::string& scheme);

 private:
  static gboolean on_ready(gpointer data);
  static gboolean on_wake(gpointer data);
  static gboolean on_terminate(gpointer data);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);

  std::string app_identifier_;
  platform::LoopHandler* handler_ = nullptr;
  bool quit_requested_ = false;
  bool quitting_ = false;
  platform::WindowId next_window_id_ = 1;
  std::map<std::string, GObjectPtr<WebKitWebContext>> contexts_;
  std::map<WebKitWebContext*, std::set<std::string>> registered_schemes_;
  std::unique_ptr<GtkMenuBars> menu_bars_;
};

}  // namespace sash::gtk
