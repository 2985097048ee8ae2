#pragma once
// The application menu on GTK. GTK menu bars belong to windows, so every window gets a
// GtkMenuBar above its web view, rendered from the current application menu and updated from
// the model's change hooks. Predefined items act through their Linux equivalents; other items
// hand their menu events to the shell.

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/gobject.hpp"
#include "platform/platform.hpp"
#include "window_host/menu.hpp"
#include "window_host/menu_shortcut.hpp"

namespace sash::gtk {

class GtkPlatform;
class GtkNativeWindow;

// What a predefined item does on Linux.
enum class LinuxMenuAction : std::uint8_t {
  kNone,              // separators, Services
  kAbout,             // the about dialog
  kHide,              // minimise every window of the application
  kHideOthers,        // nothing: other applications are not ours to hide
  kShowAll,           // restore every minimised window of the application
  kBringAllToFront,   // raise every window of the application
  kQuit,              // the terminate path: no close request
  kCloseWindow,       // the close request, as the window's close button
  kEditing,           // an editing command on the focused web view
  kToggleFullScreen,  // the item's window
  kMinimize,          // the item's window
  kZoom,              // maximise the item's window, or restore it
};

struct LinuxMenuActionInfo {
  LinuxMenuAction action = LinuxMenuAction::kNone;
  std::string_view editing_command;  // WebKit's command name, for kEditing
};

[[nodiscard]] LinuxMenuActionInfo linux_menu_action(PredefinedKind kind);

// GDK's name of a model key: "pageup" -> "Page_Up", "enter" -> "Return", "+" -> "plus".
// Empty when GDK has no key of that name.
[[nodiscard]] std::string gdk_key_name(std::string_view key);

struct GtkAccel {
  guint key = 0;
  GdkModifierType modifiers = static_cast<GdkModifierType>(0);
  friend bool operator==(const GtkAccel&, const GtkAccel&) = default;
};

// The GTK accelerator of a shortcut already mapped to Linux; none when GDK has no such key.
[[nodiscard]] std::optional<GtkAccel> gtk_accel(const Shortcut& shortcut);

// Every accelerator the entry answers on Linux, the one shown in the menu first.
[[nodiscard]] std::vector<GtkAccel> gtk_accels(const MenuEntry& entry);

class GtkMenuBars final : public platform::MenuBar {
 public:
  explicit GtkMenuBars(GtkPlatform& platform);
  ~GtkMenuBars() override;
  GtkMenuBars(const GtkMenuBars&) = delete;
  GtkMenuBars& operator=(const GtkMenuBars&) = delete;

  // MenuBarBackend: the menu shown in every window from now on.
  Result<void> set_main_menu(const MenuPtr& menu) override;
  // GTK has no system window list or help menu to register them with.
  void set_window_menu(const MenuEntryPtr& submenu) override;
  void set_help_menu(const MenuEntryPtr& submenu) override;
  void set_event_sink(std::function<void(MenuEvent)> sink) override;

  // A new window, before it is first shown (so its web view keeps the asked size). It gets the
  // current menu bar, and the page sees its keys before the menu's accelerators do.
  void attach(GtkNativeWindow& window);

  [[nodiscard]] const MenuPtr& main_menu() const { return menu_; }

 private:
  struct Rendered;
  struct WindowBar;

  void render(WindowBar& bar);
  void render_items(WindowBar& bar, GtkMenuShell* shell, const std::vector<MenuEntryPtr>& items);
  GtkWidget* render_entry(WindowBar& bar, const MenuEntryPtr& entry);
  void clear(WindowBar& bar, bool destroy_widgets);
  void render_all();
  void subscribe_all();
  void unsubscribe_all();
  void subscribe_entry(const MenuEntryPtr& entry);
  void on_change(const MenuChange& change);
  void update(Rendered& rendered, MenuChangeKind kind);
  void activated(Rendered& rendered);
  void perform(LinuxMenuActionInfo action, const MenuEntry& entry, GtkWindow* window);
  void show_about(const MenuEntry& entry, GtkWindow* parent);
  void forget(WindowBar* bar);

  static void on_item_activate(GtkMenuItem* item, gpointer data);
  static gboolean on_key_press(GtkWidget* widget, GdkEvent* event, gpointer data);
  static void on_window_destroy(GtkWidget* widget, gpointer data);
  static void on_about_response(GtkDialog* dialog, gint response, gpointer data);
  static void on_about_destroy(GtkWidget* widget, gpointer data);

  GtkPlatform& platform_;
  MenuPtr menu_;
  std::function<void(MenuEvent)> sink_;
  std::vector<std::unique_ptr<WindowBar>> bars_;
  // Every model object rendered, with its hook; kept alive while subscribed.
  struct Subscription {
    MenuPtr menu;
    MenuEntryPtr entry;
    HookId hook = 0;
  };
  std::vector<Subscription> subscriptions_;
  GtkWidget* about_ = nullptr;  // the open about dialog, if any
};

}  // namespace sash::gtk
