/*
 * Wraps one GTK toplevel as a platform window. create builds it from a WindowPlan, stores the
 * window id on the GtkWindow, lays out a vertical box with an optional top bar above the content
 * widget, and connects window and settings signals whose handlers turn GTK events into facts
 * reported with this window's id. Size limits live in min_size_ and max_size_ and are reapplied by
 * apply_size_limits whenever the limits, the bar or the content change, with the bar's height
 * added so the limits describe the content. A close request only asks the core; the destroy signal
 * marks the window gone and reports it on an idle pass.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/gtk/gtk_menu.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "platform/gtk/gtk_policies.hpp"

namespace sash::gtk {
namespace {

template <class To, class From>
To* as(From* object) {
  return reinterpret_cast<To*>(object);  // GObject instance structs start with their parent
}

// Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int to_int(double value) { return static_cast<int>(std::lround(value)); }

// Dark when the name ends, in any letter case, with "-dark" or ":dark": "Adwaita-Dark" is dark,
// "Adwaita" is not; a null name counts as light.
bool theme_name_is_dark(const char* name) {
  if (name == nullptr) return false;
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return g_ascii_tolower(c); });
  return lower.ends_with("-dark") || lower.ends_with(":dark");
}

// Dark when either the application prefers a dark theme or the theme name looks dark; with no
// default settings object the answer is Light. The name is a copy and is freed here.
Theme settings_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return Theme::Light;
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme_name, nullptr);
  const bool dark = prefer_dark != FALSE || theme_name_is_dark(theme_name);
  g_free(theme_name);
  return dark ? Theme::Dark : Theme::Light;
}

}  // namespace

GtkNativeWindow::GtkNativeWindow(GtkPlatform& platform, platform::WindowId id)
    : platform_(platform), id_(id) {}

Result<std::unique_ptr<GtkNativeWindow>> GtkNativeWindow::create(GtkPlatform& platform,
                                                                 const platform::WindowPlan& plan) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (widget == nullptr) return Error{"failed to create window"};
  // The id is taken only after the toplevel exists, so a failed creation consumes none.
  std::unique_ptr<GtkNativeWindow> self(new GtkNativeWindow(platform, platform.next_window_id()));
  // The toplevel is owned by GTK's list of toplevels; we keep our own reference until destroy.
  self->window_ = as<GtkWindow>(g_object_ref(widget));
  // Lets a web view name the window it is in now, even after it moved.
  g_object_set_data_full(as<GObject>(widget), kWindowIdKey, new platform::WindowId(self->id_),
                         [](gpointer id) { delete static_cast<platform::WindowId*>(id); });
  // The box holds the top bar at its start and the content at its end.
  self->box_ = as<GtkBox>(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_container_add(as<GtkContainer>(widget), as<GtkWidget>(self->box_));
  gtk_widget_show(as<GtkWidget>(self->box_));

  GtkWindow* window = self->window_;
  gtk_window_set_title(window, plan.title.c_str());
  if (plan.window_classname) gtk_widget_set_name(widget, plan.window_classname->c_str());

  platform::LogicalSize size = plan.content_size;
  // The monitor is the one under the planned position, else the primary, else the first; the size
  // is then capped at its work area minus the margin. Work area 1920x1040, margin 100x100 and a
  // request of 2000x800 give 1820x800. With no monitor the size stays as planned.
  if (plan.prevent_overflow) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = nullptr;
    if (plan.position) {
      monitor = gdk_display_get_monitor_at_point(display, to_int(plan.position->x),
                                                 to_int(plan.position->y));
    }
    if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor != nullptr) {
      GdkRectangle area;
      gdk_monitor_get_workarea(monitor, &area);
      size.width =
          std::min(size.width, static_cast<double>(area.width) - plan.prevent_overflow->width);
      size.height =
          std::min(size.height, static_cast<double>(area.height) - plan.prevent_overflow->height);
    }
  }
  gtk_window_set_default_size(window, to_int(size.width), to_int(size.height));
  // A missing side of the minimum becomes 0 and a missing side of the maximum G_MAXINT, so a lone
  // max_width bounds the width while the height stays in effect unlimited.
  if (plan.min_width || plan.min_height) {
    self->min_size_ =
        platform::LogicalSize{plan.min_width.value_or(0), plan.min_height.value_or(0)};
  }
  if (plan.max_width || plan.max_height) {
    self->max_size_ = platform::LogicalSize{plan.max_width.value_or(G_MAXINT),
                                            plan.max_height.value_or(G_MAXINT)};
  }
  self->resizable_ = plan.resizable;
  self->maximizable_ = plan.maximizable;
  self->minimizable_ = plan.minimizable;
  self->always_on_top_ = plan.always_on_top;
  gtk_window_set_resizable(window, plan.resizable ? TRUE : FALSE);
  // No content or bar exists yet, so this sets only the hints; attach_content and attach_top_bar
  // apply the limits again.
  self->apply_size_limits();

  // An explicit position is honoured only when centring was not asked for; center wins over
  // position.
  if (plan.position && !plan.center) {
    gtk_window_move(window, to_int(plan.position->x), to_int(plan.position->y));
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_decorated(window, plan.decorations ? TRUE : FALSE);
  gtk_window_set_deletable(window, plan.closable ? TRUE : FALSE);
  gtk_window_set_accept_focus(window, plan.focusable ? TRUE : FALSE);
  // Focus on map needs both focus and focusable, and show later presents the window only in that
  // case.
  gtk_window_set_focus_on_map(window, plan.focus && plan.focusable ? TRUE : FALSE);
  gtk_window_set_keep_above(window, plan.always_on_top ? TRUE : FALSE);
  gtk_window_set_keep_below(window, plan.always_on_bottom ? TRUE : FALSE);
  if (plan.visible_on_all_workspaces) gtk_window_stick(window);
  gtk_window_set_skip_taskbar_hint(window, plan.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_skip_pager_hint(window, plan.skip_taskbar ? TRUE : FALSE);
  if (plan.theme) self->set_theme(plan.theme);
  if (plan.background_color) self->set_background_color(plan.background_color);
  if (plan.maximized) gtk_window_maximize(window);
  if (plan.fullscreen) gtk_window_fullscreen(window);

  // Minimise and maximise buttons exist only as window-manager functions on X11.
  gtk_widget_realize(widget);
  // Functions are set only when something is turned off; move is always kept and each enabled
  // capability adds its own function.
  if (!plan.minimizable || !plan.maximizable || !plan.closable || !plan.resizable) {
    if (GdkWindow* gdk_window = gtk_widget_get_window(widget)) {
      int functions = GDK_FUNC_MOVE;
      if (plan.resizable) functions |= GDK_FUNC_RESIZE;
      if (plan.minimizable) functions |= GDK_FUNC_MINIMIZE;
      if (plan.maximizable) functions |= GDK_FUNC_MAXIMIZE;
      if (plan.closable) functions |= GDK_FUNC_CLOSE;
      gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(functions));
    }
  }

  GtkNativeWindow* raw = self.get();
  // These handlers are not stored; the destructor removes them by their data pointer. The settings
  // handlers are stored by id because the settings object is shared by all windows.
  connect(widget, "delete-event", &GtkNativeWindow::on_delete, raw);
  connect(widget, "destroy", &GtkNativeWindow::on_destroy, raw);
  connect(widget, "configure-event", &GtkNativeWindow::on_configure, raw);
  connect(widget, "focus-in-event", &GtkNativeWindow::on_focus_in, raw);
  connect(widget, "focus-out-event", &GtkNativeWindow::on_focus_out, raw);
  connect(as<GObject>(widget), "notify::scale-factor", &GtkNativeWindow::on_scale, raw);
  if (GtkSettings* settings = gtk_settings_get_default()) {
    self->settings_handlers_.push_back(connect(
        settings, "notify::gtk-application-prefer-dark-theme", &GtkNativeWindow::on_theme, raw));
    self->settings_handlers_.push_back(
        connect(settings, "notify::gtk-theme-name", &GtkNativeWindow::on_theme, raw));
  }
  platform.menu_bars().attach(*self);
  if (plan.visible) self->show();
  return self;
}

// Settings handlers go by id, the content's handlers by data, and the weak pointer is removed so
// GTK no longer writes into content_. The toplevel is destroyed only if GTK has not already done
// so, then the reference taken in create is dropped.
GtkNativeWindow::~GtkNativeWindow() {
  if (GtkSettings* settings = gtk_settings_get_default()) {
    for (const gulong id : settings_handlers_) g_signal_handler_disconnect(settings, id);
  }
  if (content_ != nullptr) {
    g_signal_handlers_disconnect_by_data(content_, this);
    g_object_remove_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
  }
  if (window_ != nullptr) {
    GtkWidget* widget = as<GtkWidget>(window_);
    if (!destroyed_) gtk_widget_destroy(widget);
    g_signal_handlers_disconnect_by_data(widget, this);
    g_object_unref(window_);
  }
}

void GtkNativeWindow::report(const platform::WindowFact& fact) const {
  platform_.report(id_, fact);
}

// The bar's natural height, or 0 with no bar; every height limit and content resize adds it.
int GtkNativeWindow::bar_height() const {
  if (bar_ == nullptr) return 0;
  int minimum = 0;
  int natural = 0;
  gtk_widget_get_preferred_height(bar_, &minimum, &natural);
  return natural;
}

// With a minimum of 400x300 and a 30-pixel bar, the content requests 400x300 and the window hints
// a 400x330 minimum. A null content is skipped, and with neither limit the hints are cleared by
// passing null with an empty mask.
void GtkNativeWindow::apply_size_limits() {
  GtkWidget* content = content_;
  const int extra = bar_height();
  if (content != nullptr) {
    // The content itself carries the minimum, so anything above it adds to the window's.
    gtk_widget_set_size_request(content, min_size_ ? to_int(min_size_->width) : -1,
                                min_size_ ? to_int(min_size_->height) : -1);
  }
  GdkGeometry hints{};
  int mask = 0;
  if (min_size_) {
    hints.min_width = to_int(min_size_->width);
    hints.min_height = to_int(min_size_->height) + extra;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (max_size_) {
    // The width is clamped into int range before rounding, and the height is capped 1024 below
    // G_MAXINT so adding the bar height cannot overflow.
    hints.max_width = std::min(to_int(std::min(max_size_->width, double{G_MAXINT})), G_MAXINT);
    const double max_height = std::min(max_size_->height, double{G_MAXINT - 1024});
    hints.max_height = to_int(max_height) + extra;
    mask |= GDK_HINT_MAX_SIZE;
    // A maximum alone still sets the minimum flag, with an explicit minimum of 0x0.
    if (!min_size_) {
      hints.min_width = 0;
      hints.min_height = 0;
      mask |= GDK_HINT_MIN_SIZE;
    }
  }
  gtk_window_set_geometry_hints(window_, nullptr, mask != 0 ? &hints : nullptr,
                                static_cast<GdkWindowHints>(mask));
}

void GtkNativeWindow::attach_top_bar(GtkWidget* bar) {
  // Only the first non-null bar is taken; later calls do nothing.
  if (bar_ != nullptr || bar == nullptr) return;
  bar_ = bar;
  gtk_box_pack_start(box_, bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(box_, bar, 0);
  gtk_widget_show_all(bar);
  // The default size and, once mapped, the current size grow by the bar's height so the content
  // keeps its size: 800x600 with a 30-pixel bar becomes 800x630.
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(window_, &width, &height);
  if (height > 0) gtk_window_set_default_size(window_, width, height + bar_height());
  if (gtk_widget_get_mapped(as<GtkWidget>(window_))) {
    gtk_window_get_size(window_, &width, &height);
    gtk_window_resize(window_, width, height + bar_height());
  }
  apply_size_limits();
}

// The content is packed at the end with expand and fill, so it takes all space below the bar; its
// allocation drives the resize facts.
void GtkNativeWindow::attach_content(GtkWidget* content) {
  content_ = content;
  // A web view released before its window (closed by a page) leaves no dangling pointer.
  g_object_add_weak_pointer(G_OBJECT(content), reinterpret_cast<gpointer*>(&content_));
  gtk_box_pack_end(box_, content, TRUE, TRUE, 0);
  gtk_widget_show(content);
  connect(content, "size-allocate", &GtkNativeWindow::on_content_allocate, this);
  apply_size_limits();
  gtk_widget_grab_focus(content);
}

platform::LogicalSize GtkNativeWindow::content_area() const {
  // Before content is attached, the box's allocation stands in for the content area.
  GtkWidget* widget = content_ != nullptr ? content_ : as<GtkWidget>(box_);
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  return {static_cast<double>(allocation.width), static_cast<double>(allocation.height)};
}

gboolean GtkNativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkNativeWindow*>(data)->report(platform::CloseAskedFact{});
  return TRUE;  // the core decides whether the window goes
}

// destroyed_ stops the destructor from destroying the widget a second time.
void GtkNativeWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkNativeWindow*>(data);
  self->destroyed_ = true;
  // Reported on the next pass, as the system's confirmation that the window is gone.
  struct Gone {
    GtkPlatform* platform;
    platform::WindowId id;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        std::unique_ptr<Gone> gone(static_cast<Gone*>(p));
        gone->platform->report(gone->id, platform::DestroyedFact{});
        return G_SOURCE_REMOVE;
      },
      new Gone{&self->platform_, self->id_}, nullptr);
}

gboolean GtkNativeWindow::on_configure(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<GtkNativeWindow*>(data);
  // Without a window manager nothing enforces the size hints: a window made smaller than its
  // minimum is enlarged at once, keeping its top-left corner.
  if (self->min_size_) {
    const int min_width = to_int(self->min_size_->width);
    const int min_height = to_int(self->min_size_->height) + self->bar_height();
    const int width = event->configure.width;
    const int height = event->configure.height;
    if (width < min_width || height < min_height) {
      gtk_window_resize(self->window_, std::max(width, min_width), std::max(height, min_height));
    }
  }
  int x = 0;
  int y = 0;
  gtk_window_get_position(self->window_, &x, &y);
  self->report(
      platform::MovedFact{{static_cast<double>(x), static_cast<double>(y)}, self->scale_factor()});
  // FALSE lets GTK's own configure handling continue.
  return FALSE;
}

gboolean GtkNativeWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkNativeWindow*>(data)->report(platform::FocusFact{true});
  return FALSE;
}

gboolean GtkNativeWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkNativeWindow*>(data)->report(platform::FocusFact{false});
  return FALSE;
}

void GtkNativeWindow::on_scale(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkNativeWindow*>(data);
  self->report(platform::ScaleFact{self->scale_factor(), self->content_area()});
}

void GtkNativeWindow::on_theme(GtkSettings*, GParamSpec*, gpointer data) {
  static_cast<GtkNativeWindow*>(data)->report(platform::ThemeFact{settings_theme()});
}

// Resize facts come from the content's allocation, so their sizes exclude the top bar.
void GtkNativeWindow::on_content_allocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto* self = static_cast<GtkNativeWindow*>(data);
  self->report(platform::ResizedFact{
      {static_cast<double>(allocation->width), static_cast<double>(allocation->height)},
      self->scale_factor()});
}

void GtkNativeWindow::show() {
  gtk_widget_show(as<GtkWidget>(window_));
  // Presented, and so focused, only when focus on map was set at creation.
  if (gtk_window_get_focus_on_map(window_)) gtk_window_present(window_);
}

void GtkNativeWindow::hide() { gtk_widget_hide(as<GtkWidget>(window_)); }

bool GtkNativeWindow::is_visible() const { return gtk_widget_get_visible(as<GtkWidget>(window_)); }

void GtkNativeWindow::set_title(std::string_view title) {
  gtk_window_set_title(window_, std::string(title).c_str());
}

std::string GtkNativeWindow::title() const {
  const char* title = gtk_window_get_title(window_);
  return title != nullptr ? title : "";
}

void GtkNativeWindow::set_content_size(platform::LogicalSize size) {
  // The requested size is for the content, so the bar's height is added to the window height.
  gtk_window_resize(window_, to_int(size.width), to_int(size.height) + bar_height());
}

platform::LogicalSize GtkNativeWindow::content_size() const { return content_area(); }

void GtkNativeWindow::set_min_size(std::optional<platform::LogicalSize> size) {
  // A new limit is applied at once; null removes it.
  min_size_ = size;
  apply_size_limits();
}

void GtkNativeWindow::set_max_size(std::optional<platform::LogicalSize> size) {
  max_size_ = size;
  apply_size_limits();
}

void GtkNativeWindow::set_resizable(bool resizable) {
  resizable_ = resizable;
  gtk_window_set_resizable(window_, resizable ? TRUE : FALSE);
}

void GtkNativeWindow::set_position(platform::LogicalPoint top_left) {
  gtk_window_move(window_, to_int(top_left.x), to_int(top_left.y));
}

platform::LogicalPoint GtkNativeWindow::position() const {
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_, &x, &y);
  return {static_cast<double>(x), static_cast<double>(y)};
}

// Unlike the plain centring used at creation, this policy keeps the window centred as its size
// changes.
void GtkNativeWindow::center() { gtk_window_set_position(window_, GTK_WIN_POS_CENTER_ALWAYS); }

void GtkNativeWindow::focus() { gtk_window_present(window_); }

bool GtkNativeWindow::is_focused() const { return gtk_window_is_active(window_) != FALSE; }

void GtkNativeWindow::set_maximized(bool maximized) {
  if (maximized) {
    gtk_window_maximize(window_);
  } else {
    gtk_window_unmaximize(window_);
  }
}

bool GtkNativeWindow::is_maximized() const { return gtk_window_is_maximized(window_) != FALSE; }

void GtkNativeWindow::set_minimized(bool minimized) {
  if (minimized) {
    gtk_window_iconify(window_);
  } else {
    gtk_window_deiconify(window_);
  }
}

// False before the window is realized, when no GdkWindow exists yet.
bool GtkNativeWindow::is_minimized() const {
  GdkWindow* window = gtk_widget_get_window(as<GtkWidget>(window_));
  return window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

void GtkNativeWindow::set_fullscreen(bool fullscreen) {
  if (fullscreen) {
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
  }
}

bool GtkNativeWindow::is_fullscreen() const {
  GdkWindow* window = gtk_widget_get_window(as<GtkWidget>(window_));
  return window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

void GtkNativeWindow::set_decorations(bool decorations) {
  gtk_window_set_decorated(window_, decorations ? TRUE : FALSE);
}

void GtkNativeWindow::set_closable(bool closable) {
  gtk_window_set_deletable(window_, closable ? TRUE : FALSE);
}

void GtkNativeWindow::set_always_on_top(bool on_top) {
  always_on_top_ = on_top;
  gtk_window_set_keep_above(window_, on_top ? TRUE : FALSE);
}

void GtkNativeWindow::set_always_on_bottom(bool on_bottom) {
  gtk_window_set_keep_below(window_, on_bottom ? TRUE : FALSE);
}

void GtkNativeWindow::set_visible_on_all_workspaces(bool all) {
  if (all) {
    gtk_window_stick(window_);
  } else {
    gtk_window_unstick(window_);
  }
}

void GtkNativeWindow::set_skip_taskbar(bool skip) {
  gtk_window_set_skip_taskbar_hint(window_, skip ? TRUE : FALSE);
  gtk_window_set_skip_pager_hint(window_, skip ? TRUE : FALSE);
}

void GtkNativeWindow::set_theme(std::optional<Theme> theme) {
  // GTK has one setting for the whole application, as the theme is meant to be.
  if (!theme) return;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_set(settings, "gtk-application-prefer-dark-theme",
                 *theme == Theme::Dark ? TRUE : FALSE, nullptr);
  }
}

Theme GtkNativeWindow::theme() const { return settings_theme(); }

void GtkNativeWindow::set_background_color(std::optional<Color> color) {
  GtkStyleContext* style = gtk_widget_get_style_context(as<GtkWidget>(window_));
  // The previous provider is removed first so colours never stack; a null colour only clears it.
  if (background_css_) {
    gtk_style_context_remove_provider(style, as<GtkStyleProvider>(background_css_.get()));
    background_css_.reset();
  }
  if (!color) return;
  // Each channel prints at most three digits, so the rule fits the buffer; alpha 128 is written as
  // 0.5020.
  char css[128];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%u, %u, %u, %.4f); }",
                static_cast<unsigned>(color->red), static_cast<unsigned>(color->green),
                static_cast<unsigned>(color->blue), static_cast<double>(color->alpha) / 255.0);
  background_css_ = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(background_css_.get(), css, -1, nullptr);
  gtk_style_context_add_provider(style, as<GtkStyleProvider>(background_css_.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Result<void> GtkNativeWindow::set_icon(const platform::IconImage& icon) {
  // Sizes are multiplied in size_t; 16x16 needs 1024 bytes. Each side is limited to 4096 so the
  // int casts below stay in range.
  const std::size_t expected =
      static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4;
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected || icon.width > 4096 ||
      icon.height > 4096) {
    return Error{"invalid icon: expected " + std::to_string(icon.width) + " x " +
                 std::to_string(icon.height) + " RGBA pixels (" + std::to_string(expected) +
                 " bytes), got " + std::to_string(icon.rgba.size()) + " bytes"};
  }
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width) * 4);
  g_bytes_unref(bytes);
  if (pixbuf == nullptr) return Error{"invalid icon: the image could not be converted"};
  gtk_window_set_icon(window_, pixbuf);
  g_object_unref(pixbuf);
  return {};
}

double GtkNativeWindow::scale_factor() const {
  // GTK reports an integer scale factor, such as 1 or 2.
  return static_cast<double>(gtk_widget_get_scale_factor(as<GtkWidget>(window_)));
}

}  // namespace sash::gtk
