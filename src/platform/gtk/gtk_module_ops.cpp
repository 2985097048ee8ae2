// What the built-in modules ask of GTK windows, web views and the display: monitors, the
// pointer, window functions, pop-up menus, web views placed over the content, images and
// website data stores.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/gtk/gtk_platform.hpp"

namespace sash::gtk {
namespace {

template <class To, class From>
To* as(From* object) {
  return reinterpret_cast<To*>(object);  // GObject instance structs start with their parent
}

// Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3, unlike a plain cast that
// truncates.
int to_int(double value) { return static_cast<int>(std::lround(value)); }

// Object-data key for a child's ChildPlacement; its presence marks a web view placed over the
// content rather than one filling its window.
constexpr const char* kChildKey = "sash-child-placement";
// The largest width or height decode_image accepts.
constexpr std::uint32_t kMaxDecodedSide = 16384;

// Where a web view added over the content sits, and how it follows the overlay's size.
struct ChildPlacement {
  // In the overlay's coordinates, as last given by the caller.
  platform::LogicalRect bounds;
  bool auto_resize = false;
  int base_width = 0;  // the overlay's size when the bounds were given (auto resize)
  int base_height = 0;
};

// Null for the web view that fills its window.
ChildPlacement* placement_of(GtkWidget* widget) {
  return static_cast<ChildPlacement*>(g_object_get_data(as<GObject>(widget), kChildKey));
}

// GtkOverlay's position handler; FALSE lets the overlay place widgets without a placement itself.
// With auto resize, bounds scale by the overlay's size over the base size: base 800x600, bounds
// (10,20) 100x50 and overlay 1600x1200 give (20,40) 200x100.
gboolean on_child_position(GtkOverlay* overlay, GtkWidget* widget, GdkRectangle* allocation,
                           gpointer /*data*/) {
  ChildPlacement* placement = placement_of(widget);
  if (placement == nullptr) return FALSE;
  platform::LogicalRect rect = placement->bounds;
  // A base of 0, as when the view had no parent, leaves the bounds unscaled.
  if (placement->auto_resize && placement->base_width > 0 && placement->base_height > 0) {
    const double sx = gtk_widget_get_allocated_width(as<GtkWidget>(overlay)) /
                      static_cast<double>(placement->base_width);
    const double sy = gtk_widget_get_allocated_height(as<GtkWidget>(overlay)) /
                      static_cast<double>(placement->base_height);
    rect = {{rect.origin.x * sx, rect.origin.y * sy},
            {rect.size.width * sx, rect.size.height * sy}};
  }
  allocation->x = to_int(rect.origin.x);
  allocation->y = to_int(rect.origin.y);
  // At least 1 pixel each way; bounds() reads a width of 1 as not yet placed.
  allocation->width = std::max(1, to_int(rect.size.width));
  allocation->height = std::max(1, to_int(rect.size.height));
  return TRUE;
}

// Geometry and work area in GDK's coordinates; scale is GDK's integer factor, and the name stays
// empty when GDK reports no model.
platform::MonitorInfo monitor_info(GdkMonitor* monitor) {
  platform::MonitorInfo info;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  GdkRectangle work;
  gdk_monitor_get_workarea(monitor, &work);
  info.geometry = {{static_cast<double>(geometry.x), static_cast<double>(geometry.y)},
                   {static_cast<double>(geometry.width), static_cast<double>(geometry.height)}};
  info.work_area = {{static_cast<double>(work.x), static_cast<double>(work.y)},
                    {static_cast<double>(work.width), static_cast<double>(work.height)}};
  info.scale = static_cast<double>(gdk_monitor_get_scale_factor(monitor));
  if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
  return info;
}

// Null when there is no display or seat; callers turn that into an Error.
GdkDevice* pointer_device() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  return seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
}

GdkWindowEdge gdk_edge(platform::ResizeEdge edge) {
  switch (edge) {
    case platform::ResizeEdge::kEast:
      return GDK_WINDOW_EDGE_EAST;
    case platform::ResizeEdge::kNorth:
      return GDK_WINDOW_EDGE_NORTH;
    case platform::ResizeEdge::kNorthEast:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case platform::ResizeEdge::kNorthWest:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case platform::ResizeEdge::kSouth:
      return GDK_WINDOW_EDGE_SOUTH;
    case platform::ResizeEdge::kSouthEast:
      return GDK_WINDOW_EDGE_SOUTH_EAST;
    case platform::ResizeEdge::kSouthWest:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    case platform::ResizeEdge::kWest:
      return GDK_WINDOW_EDGE_WEST;
  }
  // Values outside the enum fall back to the south-east corner.
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// The pop-up menu's state, freed with the menu.
struct PopupState {
  // One state for the whole pop-up, submenus included; the menu owns it through its object data.
  GtkPlatform* platform = nullptr;
  // Editing commands go to this window's focused web view.
  GtkWindow* window = nullptr;
  // Called with the token of a chosen item that has no editing command.
  std::function<void(std::size_t)> chosen;
};

// One per item, freed by the closure's destroy notify when its handler goes.
struct PopupItemData {
  PopupState* state = nullptr;
  std::size_t token = 0;
  // When not empty the item runs this command instead of reporting its token.
  std::string editing_command;
};

// Unknown names return null, and such an item does nothing when chosen.
const char* webkit_editing_command(const std::string& name) {
  if (name == "undo") return "Undo";
  if (name == "redo") return "Redo";
  if (name == "cut") return WEBKIT_EDITING_COMMAND_CUT;
  if (name == "copy") return WEBKIT_EDITING_COMMAND_COPY;
  if (name == "paste") return WEBKIT_EDITING_COMMAND_PASTE;
  if (name == "select-all") return WEBKIT_EDITING_COMMAND_SELECT_ALL;
  return nullptr;
}

void on_popup_item(GtkMenuItem* /*item*/, gpointer data) {
  auto* item = static_cast<PopupItemData*>(data);
  PopupState* state = item->state;
  // Editing items never call chosen, and act only when the focus widget is a web view.
  if (!item->editing_command.empty()) {
    GtkWidget* focus = gtk_window_get_focus(state->window);
    const char* command = webkit_editing_command(item->editing_command);
    if (focus != nullptr && command != nullptr && WEBKIT_IS_WEB_VIEW(focus)) {
      webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), command);
    }
    return;
  }
  // Copied before the call so the value is at hand inside the guarded call.
  const std::size_t token = item->token;
  state->platform->guarded([&] { state->chosen(token); });
}

GdkPixbuf* pixbuf_of(const platform::IconImage& icon) {
  // Only a buffer of exactly width times height times 4 bytes is accepted: 16x16 needs 1024;
  // otherwise the item shows its label alone.
  const std::size_t expected = std::size_t{icon.width} * icon.height * 4;
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected) return nullptr;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width) * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

// Submenus are built recursively and share one state; separators and submenu parents get no
// activate handler.
GtkWidget* build_popup(PopupState* state, const std::vector<platform::PopupMenuItem>& items) {
  GtkWidget* menu = gtk_menu_new();
  for (const platform::PopupMenuItem& item : items) {
    GtkWidget* widget = nullptr;
    switch (item.kind) {
      case platform::PopupMenuItem::Kind::kSeparator:
        widget = gtk_separator_menu_item_new();
        break;
      case platform::PopupMenuItem::Kind::kCheck:
        widget = gtk_check_menu_item_new_with_label(item.text.c_str());
        gtk_check_menu_item_set_active(as<GtkCheckMenuItem>(widget), item.checked ? TRUE : FALSE);
        break;
      case platform::PopupMenuItem::Kind::kSubmenu:
        widget = gtk_menu_item_new_with_label(item.text.c_str());
        gtk_menu_item_set_submenu(as<GtkMenuItem>(widget), build_popup(state, item.children));
        break;
      case platform::PopupMenuItem::Kind::kNormal:
        if (item.icon) {
          widget = gtk_menu_item_new();
          GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
          if (GdkPixbuf* pixbuf = pixbuf_of(*item.icon)) {
            gtk_box_pack_start(as<GtkBox>(box), gtk_image_new_from_pixbuf(pixbuf), FALSE, FALSE, 0);
            g_object_unref(pixbuf);
          }
          gtk_box_pack_start(as<GtkBox>(box), gtk_label_new(item.text.c_str()), FALSE, FALSE, 0);
          gtk_container_add(as<GtkContainer>(widget), box);
        } else {
          widget = gtk_menu_item_new_with_label(item.text.c_str());
        }
        break;
    }
    gtk_widget_set_sensitive(widget, item.enabled ? TRUE : FALSE);
    if (item.kind != platform::PopupMenuItem::Kind::kSeparator &&
        item.kind != platform::PopupMenuItem::Kind::kSubmenu) {
      auto* data = new PopupItemData{state, item.token, item.editing_command};
      g_signal_connect_data(
          widget, "activate", G_CALLBACK(&on_popup_item), data,
          [](gpointer p, GClosure*) { delete static_cast<PopupItemData*>(p); }, G_CONNECT_DEFAULT);
    }
    // Shown one by one, since popping up the menu does not show hidden items.
    gtk_widget_show_all(widget);
    gtk_menu_shell_append(as<GtkMenuShell>(menu), widget);
  }
  return menu;
}

void on_popup_done(GtkMenuShell* menu, gpointer /*data*/) {
  // An item's "activate" comes after "deactivate": the menu goes on the next pass.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer p) -> gboolean {
        gtk_widget_destroy(static_cast<GtkWidget*>(p));
        g_object_unref(p);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(menu), nullptr);
}

// Two lowercase digits per byte, high nibble first: a byte 0x3a gives "3a", and 16 bytes give 32
// characters.
std::string hex(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

// The inverse of hex: exactly 32 lowercase hex digits; uppercase ones are refused, so each id has
// a single directory name.
std::optional<std::array<std::uint8_t, 16>> from_hex(const std::string& text) {
  if (text.size() != 32) return std::nullopt;
  std::array<std::uint8_t, 16> out{};
  for (std::size_t i = 0; i < 16; ++i) {
    const int high = g_ascii_xdigit_value(text[2 * i]);
    const int low = g_ascii_xdigit_value(text[2 * i + 1]);
    if (high < 0 || low < 0 || g_ascii_isupper(text[2 * i]) || g_ascii_isupper(text[2 * i + 1])) {
      return std::nullopt;
    }
    out[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return out;
}

// base/identifier/stores, under both the user data and cache directories.
std::filesystem::path stores_dir(const char* base, const std::string& identifier) {
  return std::filesystem::path(base) / identifier / "stores";
}

}  // namespace

// ---- windows ----

platform::LogicalRect GtkNativeWindow::outer_frame() const {
  // Before the window is realized, falls back to its position and content size; afterwards, the
  // frame extents with decorations.
  GdkWindow* window = gtk_widget_get_window(as<GtkWidget>(window_));
  if (window == nullptr) return {position(), content_size()};
  GdkRectangle frame;
  gdk_window_get_frame_extents(window, &frame);
  return {{static_cast<double>(frame.x), static_cast<double>(frame.y)},
          {static_cast<double>(frame.width), static_cast<double>(frame.height)}};
}

// The window's screen origin plus the content root's offset inside it, so points land below the
// menu bar.
platform::LogicalPoint GtkNativeWindow::inner_position() const {
  GdkWindow* window = gtk_widget_get_window(as<GtkWidget>(window_));
  if (window == nullptr) return position();
  int x = 0;
  int y = 0;
  gdk_window_get_origin(window, &x, &y);
  int dx = 0;
  int dy = 0;
  GtkWidget* content = content_root();
  if (content != nullptr) {
    gtk_widget_translate_coordinates(content, as<GtkWidget>(window_), 0, 0, &dx, &dy);
  }
  return {static_cast<double>(x + dx), static_cast<double>(y + dy)};
}

bool GtkNativeWindow::is_resizable() const { return gtk_window_get_resizable(window_) != FALSE; }

bool GtkNativeWindow::is_decorated() const { return gtk_window_get_decorated(window_) != FALSE; }

bool GtkNativeWindow::is_closable() const { return gtk_window_get_deletable(window_) != FALSE; }

bool GtkNativeWindow::is_enabled() const {
  return gtk_widget_get_sensitive(as<GtkWidget>(window_)) != FALSE;
}

Result<void> GtkNativeWindow::set_enabled(bool enabled) {
  // An insensitive window takes no input; it can still be moved and closed by the system.
  gtk_widget_set_sensitive(as<GtkWidget>(window_), enabled ? TRUE : FALSE);
  return {};
}

// Rebuilds the whole set from stored flags each time, since gdk_window_set_functions replaces it;
// moving is always allowed. Until realized nothing is applied, but the setters still keep their
// flags.
void GtkNativeWindow::apply_functions() {
  GdkWindow* window = gtk_widget_get_window(as<GtkWidget>(window_));
  if (window == nullptr) return;
  int functions = GDK_FUNC_MOVE;
  if (resizable_) functions |= GDK_FUNC_RESIZE;
  if (minimizable_) functions |= GDK_FUNC_MINIMIZE;
  if (maximizable_) functions |= GDK_FUNC_MAXIMIZE;
  if (is_closable()) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(window, static_cast<GdkWMFunction>(functions));
}

Result<void> GtkNativeWindow::set_maximizable(bool maximizable) {
  maximizable_ = maximizable;
  apply_functions();
  return {};
}

Result<void> GtkNativeWindow::set_minimizable(bool minimizable) {
  minimizable_ = minimizable;
  apply_functions();
  return {};
}

Result<void> GtkNativeWindow::set_focusable(bool focusable) {
  gtk_window_set_accept_focus(window_, focusable ? TRUE : FALSE);
  return {};
}

Result<void> GtkNativeWindow::request_user_attention(std::optional<platform::UserAttention> kind) {
  // X11 has one urgency hint; both kinds raise it, none clears it.
  gtk_window_set_urgency_hint(window_, kind ? TRUE : FALSE);
  return {};
}

Result<void> GtkNativeWindow::start_move_drag() {
  GdkDevice* pointer = pointer_device();
  if (pointer == nullptr) return Error{"there is no pointer to drag the window with"};
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Starts from the pointer's current screen position as if button 1 were pressed.
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
  return {};
}

Result<void> GtkNativeWindow::start_resize_drag(platform::ResizeEdge edge) {
  GdkDevice* pointer = pointer_device();
  if (pointer == nullptr) return Error{"there is no pointer to resize the window with"};
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_resize_drag(window_, gdk_edge(edge), 1, x, y, GDK_CURRENT_TIME);
  return {};
}

Result<void> GtkNativeWindow::set_cursor_icon(std::string_view css_name) {
  GdkWindow* window = gtk_widget_get_window(as<GtkWidget>(window_));
  if (window == nullptr) return Error{"the window is not shown yet"};
  const std::string name(css_name);
  // The CSS name goes to GDK as is; a theme without it gives an Error.
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), name.c_str());
  if (cursor == nullptr) return Error{"the cursor theme has no `" + name + "` cursor"};
  gdk_window_set_cursor(window, cursor);
  // The window holds its own reference to the cursor.
  g_object_unref(cursor);
  return {};
}

Result<void> GtkNativeWindow::set_cursor_visible(bool visible) {
  GdkWindow* window = gtk_widget_get_window(as<GtkWidget>(window_));
  if (window == nullptr) return Error{"the window is not shown yet"};
  // A null cursor brings back the inherited one; "none" is the blank cursor.
  GdkCursor* cursor =
      visible ? nullptr : gdk_cursor_new_from_name(gdk_window_get_display(window), "none");
  gdk_window_set_cursor(window, cursor);
  if (cursor != nullptr) g_object_unref(cursor);
  return {};
}

Result<void> GtkNativeWindow::set_cursor_position(platform::LogicalPoint point) {
  GdkDevice* pointer = pointer_device();
  if (pointer == nullptr) return Error{"there is no pointer to move"};
  // The point is relative to the content area: content at (100,200) and point (10,5) warp to
  // (110,205).
  const platform::LogicalPoint origin = inner_position();
  gdk_device_warp(pointer, gtk_widget_get_screen(as<GtkWidget>(window_)),
                  to_int(origin.x + point.x), to_int(origin.y + point.y));
  return {};
}

Result<void> GtkNativeWindow::set_ignore_cursor_events(bool ignore) {
  GdkWindow* window = gtk_widget_get_window(as<GtkWidget>(window_));
  if (window == nullptr) return Error{"the window is not shown yet"};
  if (ignore) {
    // An empty input shape lets pointer events pass through the window; a null region restores the
    // default shape.
    cairo_region_t* empty = cairo_region_create();
    gdk_window_input_shape_combine_region(window, empty, 0, 0);
    cairo_region_destroy(empty);
  } else {
    gdk_window_input_shape_combine_region(window, nullptr, 0, 0);
  }
  return {};
}

Result<void> GtkNativeWindow::popup_menu(std::vector<platform::PopupMenuItem> items,
                                         std::optional<platform::LogicalPoint> at,
                                         std::function<void(std::size_t)> chosen) {
  if (!gtk_widget_get_visible(as<GtkWidget>(window_))) return Error{"the window is not shown"};
  // Freed by the menu's destroy notify when the menu goes.
  auto* state = new PopupState{&platform_, window_, std::move(chosen)};
  GtkWidget* menu = build_popup(state, items);
  g_object_set_data_full(as<GObject>(menu), "sash-popup-state", state,
                         [](gpointer p) { delete static_cast<PopupState*>(p); });
  gtk_menu_attach_to_widget(as<GtkMenu>(menu), as<GtkWidget>(window_), nullptr);
  // Deactivation schedules the menu's destruction for the next idle pass.
  connect(as<GtkMenuShell>(menu), "deactivate", &on_popup_done, nullptr);
  GtkWidget* anchor = content_root();
  GdkWindow* anchor_window = anchor != nullptr ? gtk_widget_get_window(anchor) : nullptr;
  if (at && anchor_window != nullptr) {
    int dx = 0;
    int dy = 0;
    // Relative to the content's own window, which may also hold the menu bar above it.
    GtkAllocation allocation;
    gtk_widget_get_allocation(anchor, &allocation);
    // A widget without its own GdkWindow is placed relative to its parent's window, so its offset
    // is added: content at y=30 below a menu bar and a point at (5,5) give a rect at (5,35).
    if (!gtk_widget_get_has_window(anchor)) {
      dx = allocation.x;
      dy = allocation.y;
    }
    const GdkRectangle rect{to_int(at->x) + dx, to_int(at->y) + dy, 1, 1};
    gtk_menu_popup_at_rect(as<GtkMenu>(menu), anchor_window, &rect, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
  } else {
    // Without a point or an anchor window, the menu opens at the pointer.
    gtk_menu_popup_at_pointer(as<GtkMenu>(menu), nullptr);
  }
  return {};
}

// The overlay once it exists, else the content.
GtkWidget* GtkNativeWindow::content_root() const {
  if (overlay_ != nullptr) return as<GtkWidget>(overlay_);
  return content_;
}

// Made on first use, when a child is first placed; the reference held across the remove keeps the
// content alive while it moves, and packing at the end keeps the menu bar above.
GtkWidget* GtkNativeWindow::ensure_overlay() {
  if (overlay_ != nullptr) return as<GtkWidget>(overlay_);
  overlay_ = as<GtkOverlay>(gtk_overlay_new());
  connect(overlay_, "get-child-position", &on_child_position, nullptr);
  if (content_ != nullptr) {
    // The content moves into the overlay and keeps filling the window.
    g_object_ref(content_);
    gtk_container_remove(as<GtkContainer>(box_), content_);
    gtk_container_add(as<GtkContainer>(overlay_), content_);
    g_object_unref(content_);
  }
  gtk_box_pack_end(box_, as<GtkWidget>(overlay_), TRUE, TRUE, 0);
  gtk_widget_show(as<GtkWidget>(overlay_));
  return as<GtkWidget>(overlay_);
}

void GtkNativeWindow::attach_child(GtkWidget* child, platform::LogicalRect bounds) {
  GtkWidget* overlay = ensure_overlay();
  // A fresh placement with auto resize off; setting the key again frees any earlier placement
  // through its destroy notify.
  auto* placement = new ChildPlacement{bounds, false, 0, 0};
  g_object_set_data_full(as<GObject>(child), kChildKey, placement,
                         [](gpointer p) { delete static_cast<ChildPlacement*>(p); });
  gtk_overlay_add_overlay(as<GtkOverlay>(overlay), child);
  gtk_widget_show(child);
  gtk_widget_grab_focus(child);
}

// ---- web views ----

Result<platform::LogicalRect> GtkNativeWebView::bounds() const {
  GtkWidget* widget = as<GtkWidget>(view_.get());
  if (ChildPlacement* placement = placement_of(widget); placement != nullptr) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    // Once realized and laid out, the real allocation; before that, the bounds asked for.
    if (gtk_widget_get_realized(widget) && allocation.width > 1) {
      return platform::LogicalRect{
          {static_cast<double>(allocation.x), static_cast<double>(allocation.y)},
          {static_cast<double>(allocation.width), static_cast<double>(allocation.height)}};
    }
    return placement->bounds;
  }
  // The window's content: it starts at the content area's corner and fills it.
  GtkAllocation allocation;
  // The filling view starts at the content area's corner, so only its size is read.
  gtk_widget_get_allocation(widget, &allocation);
  return platform::LogicalRect{
      {0, 0}, {static_cast<double>(allocation.width), static_cast<double>(allocation.height)}};
}

Result<void> GtkNativeWebView::set_bounds(platform::LogicalRect bounds) {
  GtkWidget* widget = as<GtkWidget>(view_.get());
  ChildPlacement* placement = placement_of(widget);
  if (placement == nullptr) {
    return Error{"this web view fills its window; only web views added to a window can be placed"};
  }
  placement->bounds = bounds;
  // With auto resize the base is taken again, so the new bounds count as given at the overlay's
  // current size.
  if (placement->auto_resize) {
    GtkWidget* parent = gtk_widget_get_parent(widget);
    placement->base_width = parent != nullptr ? gtk_widget_get_allocated_width(parent) : 0;
    placement->base_height = parent != nullptr ? gtk_widget_get_allocated_height(parent) : 0;
  }
  // Asks the overlay to lay out again, which runs on_child_position with the new bounds.
  gtk_widget_queue_resize(widget);
  return {};
}

Result<void> GtkNativeWebView::set_auto_resize(bool auto_resize) {
  GtkWidget* widget = as<GtkWidget>(view_.get());
  ChildPlacement* placement = placement_of(widget);
  // The window's content always follows the window.
  if (placement == nullptr) return {};
  placement->auto_resize = auto_resize;
  GtkWidget* parent = gtk_widget_get_parent(widget);
  // The base is taken even when auto resize is turned off; 0 without a parent disables scaling.
  placement->base_width = parent != nullptr ? gtk_widget_get_allocated_width(parent) : 0;
  placement->base_height = parent != nullptr ? gtk_widget_get_allocated_height(parent) : 0;
  gtk_widget_queue_resize(widget);
  return {};
}

Result<void> GtkNativeWebView::set_visible(bool visible) {
  gtk_widget_set_visible(as<GtkWidget>(view_.get()), visible ? TRUE : FALSE);
  return {};
}

Result<void> GtkNativeWebView::set_background_color(std::optional<Color> color) {
  // Components 0 to 255 map to 0 to 1; no color means opaque white.
  const GdkRGBA rgba = color ? GdkRGBA{color->red / 255.0, color->green / 255.0,
                                       color->blue / 255.0, color->alpha / 255.0}
                             : GdkRGBA{1, 1, 1, 1};
  webkit_web_view_set_background_color(view_.get(), &rgba);
  return {};
}

Result<void> GtkNativeWebView::clear_browsing_data() {
  WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(view_.get());
  if (manager == nullptr) return Error{"the web view has no website data store"};
  // Runs in the background; what the store holds is gone once WebKit has finished.
  webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, nullptr, nullptr);
  return {};
}

Result<void> GtkNativeWebView::reparent(platform::NativeWindow& window) {
  auto* target = dynamic_cast<GtkNativeWindow*>(&window);
  if (target == nullptr) return Error{"the window does not belong to this backend"};
  GtkWidget* widget = as<GtkWidget>(view_.get());
  // Only placed web views move; the one filling its window stays.
  if (placement_of(widget) == nullptr) {
    return Error{
        "the web view that fills its window stays in it; only web views added to a "
        "window can move"};
  }
  // A zero rect when the bounds cannot be read.
  platform::LogicalRect bounds{{0, 0}, {0, 0}};
  if (auto current = this->bounds()) bounds = *current;
  // The reference keeps the widget alive between removal and adding; attach_child gives it a fresh
  // placement, so auto resize is off after a move.
  g_object_ref(widget);
  if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
    gtk_container_remove(as<GtkContainer>(parent), widget);
  }
  target->attach_child(widget, bounds);
  g_object_unref(widget);
  return {};
}

// ---- the display and the application ----

std::vector<platform::MonitorInfo> GtkPlatform::monitors() const {
  // In GDK's monitor order, skipping any index GDK gives no monitor for; empty without a display.
  std::vector<platform::MonitorInfo> out;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return out;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
      out.push_back(monitor_info(monitor));
    }
  }
  return out;
}

std::optional<platform::MonitorInfo> GtkPlatform::primary_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  // GDK may report no primary monitor.
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) return std::nullopt;
  return monitor_info(monitor);
}

Result<platform::LogicalPoint> GtkPlatform::cursor_position() const {
  GdkDevice* pointer = pointer_device();
  if (pointer == nullptr) return Error{"there is no pointer"};
  int x = 0;
  int y = 0;
  // The pointer's position in screen coordinates.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return platform::LogicalPoint{static_cast<double>(x), static_cast<double>(y)};
}

Result<platform::IconImage> GtkPlatform::decode_image(std::span<const std::uint8_t> bytes) const {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // An image larger than the limit is refused before its pixels are allocated.
  bool too_large = false;
  // size-prepared fires once the header is read, before the pixel buffer exists; an oversized
  // image sets the flag and shrinks to 1x1 so its pixels are never allocated, and 20000x100 is
  // refused.
  g_signal_connect_data(loader, "size-prepared",
                        G_CALLBACK(+[](GdkPixbufLoader* l, int width, int height, gpointer flag) {
                          if (width > static_cast<int>(kMaxDecodedSide) ||
                              height > static_cast<int>(kMaxDecodedSide)) {
                            *static_cast<bool*>(flag) = true;
                            gdk_pixbuf_loader_set_size(l, 1, 1);
                          }
                        }),
                        &too_large, nullptr, G_CONNECT_DEFAULT);
  GError* error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) != FALSE;
  // The close error is asked for only when writing succeeded, so an error already set is not
  // overwritten.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr) != FALSE;
  std::string message;
  if (error != nullptr) {
    message = error->message;
    g_error_free(error);
  }
  // The loader owns this pixbuf, so the loader is released only after add_alpha made its own copy.
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (too_large) {
    g_object_unref(loader);
    return Error{"the image is larger than " + std::to_string(kMaxDecodedSide) + " pixels"};
  }
  if (pixbuf == nullptr) {
    g_object_unref(loader);
    return Error{"the image could not be decoded" + (message.empty() ? "" : ": " + message)};
  }
  // Always a new pixbuf with four 8-bit channels, whether or not the source had alpha.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  g_object_unref(loader);
  if (rgba == nullptr) return Error{"the image could not be converted"};
  platform::IconImage image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba));
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  image.rgba.reserve(std::size_t{image.width} * image.height * 4);
  // Rows may be padded past width times 4; each row's first width times 4 bytes are copied, so
  // width 3 gives 12 packed bytes per row.
  for (std::uint32_t row = 0; row < image.height; ++row) {
    const guint8* start = pixels + row * stride;
    image.rgba.insert(image.rgba.end(), start, start + std::size_t{image.width} * 4);
  }
  g_object_unref(rgba);
  return image;
}

Result<void> GtkPlatform::set_app_theme(std::optional<Theme> theme) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return Error{"there are no GTK settings to change"};
  // No theme resets the property, so GTK's own setting applies again.
  if (theme) {
    g_object_set(settings, "gtk-application-prefer-dark-theme",
                 *theme == Theme::Dark ? TRUE : FALSE, nullptr);
  } else {
    gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
  }
  return {};
}

Result<std::unique_ptr<platform::NativeWebView>> GtkPlatform::create_child_webview(
    platform::NativeWindow& window, platform::WebViewPlan plan, platform::LogicalRect bounds) {
  auto* gtk_window = dynamic_cast<GtkNativeWindow*>(&window);
  // Also refused when not called on the process's main thread.
  if (gtk_window == nullptr || !is_process_main_thread()) {
    return Error{"failed to create webview: the window does not belong to this backend"};
  }
  auto view = GtkNativeWebView::create(*this, *gtk_window, std::move(plan), bounds);
  if (!view) return std::move(view).take_error();
  return std::unique_ptr<platform::NativeWebView>(std::move(view).value());
}

// A missing directory gives an empty list; entries that are not directories or not exactly 32
// lowercase hex digits are skipped, and the ids are sorted bytewise.
Result<std::vector<std::array<std::uint8_t, 16>>> GtkPlatform::data_store_identifiers() const {
  std::vector<std::array<std::uint8_t, 16>> out;
  std::error_code error;
  const std::filesystem::path dir = stores_dir(g_get_user_data_dir(), app_identifier_);
  if (!std::filesystem::exists(dir, error)) return out;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (!entry.is_directory(error)) continue;
    if (auto id = from_hex(entry.path().filename().string())) out.push_back(*id);
  }
  // Errors met while iterating are reported after the loop.
  if (error) return Error{"cannot list the data stores: " + error.message()};
  std::sort(out.begin(), out.end());
  return out;
}

Result<void> GtkPlatform::remove_data_store(const std::array<std::uint8_t, 16>& id) {
  const std::string name = hex(id);
  // A cached context for the store is keyed "store:" plus the hex id.
  if (auto it = contexts_.find("store:" + name); it != contexts_.end()) {
    // Web views hold their context; ours is then not the only reference.
    if (as<GObject>(it->second.get())->ref_count > 1) {
      return Error{"the data store is in use by a web view"};
    }
    // The context is dropped before its files are deleted.
    registered_schemes_.erase(it->second.get());
    contexts_.erase(it);
  }
  std::error_code error;
  const std::filesystem::path data = stores_dir(g_get_user_data_dir(), app_identifier_) / name;
  const std::filesystem::path cache = stores_dir(g_get_user_cache_dir(), app_identifier_) / name;
  // The store's data directory must exist; errors removing its cache are ignored.
  if (!std::filesystem::exists(data, error)) return Error{"no data store has that identifier"};
  std::filesystem::remove_all(data, error);
  if (error) return Error{"cannot remove the data store: " + error.message()};
  std::filesystem::remove_all(cache, error);
  return {};
}

}  // namespace sash::gtk
