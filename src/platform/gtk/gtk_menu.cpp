/*
 * Builds a GTK menu bar for each attached window from one shared menu model and keeps every bar in
 * step with it. set_main_menu hooks the menu and every entry, then render draws each WindowBar.
 * Inserted, removed or accelerator changes drop all hooks, hook again and redraw every bar; text,
 * enabled, checked and icon changes patch the matching Rendered records in place. A chosen item
 * goes from on_item_activate to activated, which runs predefined entries through perform and sends
 * the events of other entries to the sink. A destroyed window's bar is dropped by forget, and the
 * destructor disconnects whatever windows remain.
 */
#include "platform/gtk/gtk_menu.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "platform/gtk/gtk_platform.hpp"
#include "window_host/menu_events.hpp"
#include "window_host/menu_linux.hpp"

namespace sash::gtk {
namespace {

// No type check is made; it is used where the type follows from how the object was made, while
// checked_cast covers widgets of unknown type.
template <class To, class From>
To* as(From* object) {
  return reinterpret_cast<To*>(object);  // GObject instance structs start with their parent
}

// Maps each model modifier to its GDK mask bit, with Alt as GDK_MOD1_MASK: Control+Shift gives
// GDK_SHIFT_MASK | GDK_CONTROL_MASK, and no modifiers give 0.
GdkModifierType gdk_modifiers(Modifiers modifiers) {
  guint mask = 0;
  if (modifiers.has(Modifier::kShift)) mask |= GDK_SHIFT_MASK;
  if (modifiers.has(Modifier::kControl)) mask |= GDK_CONTROL_MASK;
  if (modifiers.has(Modifier::kAlt)) mask |= GDK_MOD1_MASK;
  if (modifiers.has(Modifier::kSuper)) mask |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(mask);
}

GdkPixbuf* pixbuf_from(const MenuIcon& icon) {
  // Refuses icons that validate_icon rejects and sides over 4096 before any pixels are copied; the
  // caller then leaves the image blank.
  if (!validate_icon(icon) || icon.width > 4096 || icon.height > 4096) return nullptr;
  // The pixbuf keeps its own reference on the GBytes, so dropping ours right after leaves the
  // pixels alive as long as the pixbuf; rows are packed RGBA, so a 16-pixel-wide icon has 64-byte
  // rows.
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width) * 4);
  g_bytes_unref(bytes);
  // The caller owns this reference and must unref it.
  return pixbuf;
}

// The web view that has the keyboard focus in the window, else the window's first web view.
WebKitWebView* focused_web_view(GtkWindow* window) {
  // The focus widget is used only when it is itself a web view; a focused entry or button falls
  // through to the search.
  if (auto* view =
          checked_cast<WebKitWebView>(gtk_window_get_focus(window), webkit_web_view_get_type())) {
    return view;
  }
  // Depth-first walk over every child, internal ones included; once a view is found, the check at
  // the top makes the remaining visits return at once, so the first view in walk order wins.
  struct Search {
    static void visit(GtkWidget* widget, gpointer data) {
      auto** found = static_cast<WebKitWebView**>(data);
      if (*found != nullptr) return;
      if (auto* view = checked_cast<WebKitWebView>(widget, webkit_web_view_get_type())) {
        *found = view;
        return;
      }
      if (auto* container = checked_cast<GtkContainer>(widget, gtk_container_get_type())) {
        gtk_container_forall(container, &Search::visit, data);
      }
    }
  };
  WebKitWebView* found = nullptr;
  // Null when the window holds no web view; perform then runs no editing command.
  gtk_container_forall(as<GtkContainer>(window), &Search::visit, &found);
  return found;
}

// A window not yet realized has no GdkWindow and counts as not being in the state, so toggling
// full screen on it always goes full screen.
bool window_state_has(GtkWindow* window, GdkWindowState state) {
  GdkWindow* gdk_window = gtk_widget_get_window(as<GtkWidget>(window));
  return gdk_window != nullptr && (gdk_window_get_state(gdk_window) & state) != 0;
}

}  // namespace

// Services and separators map to no action, and kMaximize maps to kZoom, which toggles; editing
// kinds carry WebKit's command name for perform to run. The last return covers values outside the
// enum.
LinuxMenuActionInfo linux_menu_action(PredefinedKind kind) {
  using A = LinuxMenuAction;
  switch (kind) {
    case PredefinedKind::kAbout:
      return {A::kAbout, {}};
    case PredefinedKind::kServices:
    case PredefinedKind::kSeparator:
      return {A::kNone, {}};
    case PredefinedKind::kHide:
      return {A::kHide, {}};
    case PredefinedKind::kHideOthers:
      return {A::kHideOthers, {}};
    case PredefinedKind::kShowAll:
      return {A::kShowAll, {}};
    case PredefinedKind::kBringAllToFront:
      return {A::kBringAllToFront, {}};
    case PredefinedKind::kQuit:
      return {A::kQuit, {}};
    case PredefinedKind::kCloseWindow:
      return {A::kCloseWindow, {}};
    case PredefinedKind::kUndo:
      return {A::kEditing, WEBKIT_EDITING_COMMAND_UNDO};
    case PredefinedKind::kRedo:
      return {A::kEditing, WEBKIT_EDITING_COMMAND_REDO};
    case PredefinedKind::kCut:
      return {A::kEditing, WEBKIT_EDITING_COMMAND_CUT};
    case PredefinedKind::kCopy:
      return {A::kEditing, WEBKIT_EDITING_COMMAND_COPY};
    case PredefinedKind::kPaste:
      return {A::kEditing, WEBKIT_EDITING_COMMAND_PASTE};
    case PredefinedKind::kSelectAll:
      return {A::kEditing, WEBKIT_EDITING_COMMAND_SELECT_ALL};
    case PredefinedKind::kToggleFullScreen:
      return {A::kToggleFullScreen, {}};
    case PredefinedKind::kMinimize:
      return {A::kMinimize, {}};
    case PredefinedKind::kMaximize:
      return {A::kZoom, {}};
  }
  return {A::kNone, {}};
}

std::string gdk_key_name(std::string_view key) {
  if (key.empty()) return {};
  // Named keys come from the table; function keys are "f" plus one or two digits that do not start
  // with 0, so "f12" gives "F12" while "f0", "f05" and "f100" give nothing.
  if (is_named_key(key)) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kNames{{
        {"escape", "Escape"},
        {"enter", "Return"},
        {"tab", "Tab"},
        {"backspace", "BackSpace"},
        {"delete", "Delete"},
        {"insert", "Insert"},
        {"home", "Home"},
        {"end", "End"},
        {"pageup", "Page_Up"},
        {"pagedown", "Page_Down"},
        {"up", "Up"},
        {"down", "Down"},
        {"left", "Left"},
        {"right", "Right"},
        {"space", "space"},
    }};
    for (const auto& [name, gdk_name] : kNames) {
      if (key == name) return std::string(gdk_name);
    }
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f' && key[1] != '0' &&
        std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const std::string name = "F" + std::string(key.substr(1));
      const guint keyval = gdk_keyval_from_name(name.c_str());
      // GDK answers an unknown name with GDK_KEY_VoidSymbol or 0, so a number GDK has no key for
      // yields an empty result.
      if (keyval != GDK_KEY_VoidSymbol && keyval != 0) return name;
    }
    return {};
  }
  // Any other key uses its first UTF-8 character only; invalid UTF-8 gives an empty name. The
  // keyval is lowered, so "A" and "a" both give "a".
  const auto length = static_cast<gssize>(key.size());
  if (!g_utf8_validate(key.data(), length, nullptr)) return {};
  const gunichar c = g_utf8_get_char(key.data());
  const guint keyval = gdk_keyval_to_lower(gdk_unicode_to_keyval(c));
  const char* name = gdk_keyval_name(keyval);
  // gdk_keyval_name has no name for some keyvals; the empty result then makes gtk_accel report no
  // accelerator.
  return name != nullptr ? name : "";
}

std::optional<GtkAccel> gtk_accel(const Shortcut& shortcut) {
  const std::string name = gdk_key_name(shortcut.key);
  if (name.empty()) return std::nullopt;
  // The name goes back to a keyval; a name GDK cannot resolve gives no accelerator rather than a
  // binding to an unknown key.
  const guint keyval = gdk_keyval_to_lower(gdk_keyval_from_name(name.c_str()));
  if (keyval == GDK_KEY_VoidSymbol || keyval == 0) return std::nullopt;
  return GtkAccel{keyval, gdk_modifiers(shortcut.modifiers)};
}

// Shortcuts GDK cannot express are dropped without notice, and the rest keep linux_shortcuts'
// order, which render_entry relies on to show only the first.
std::vector<GtkAccel> gtk_accels(const MenuEntry& entry) {
  std::vector<GtkAccel> accels;
  for (const Shortcut& shortcut : linux_shortcuts(entry)) {
    if (auto accel = gtk_accel(shortcut)) accels.push_back(*accel);
  }
  return accels;
}

// One rendering of one model entry in one window's menu bar.
struct GtkMenuBars::Rendered {
  // Lets the static GTK callbacks reach this GtkMenuBars from the per-item data pointer.
  GtkMenuBars* owner = nullptr;
  // The window bar holding this rendering; activated reads its window for window-level actions.
  WindowBar* bar = nullptr;
  // A shared pointer, so the model entry stays alive while it is drawn.
  MenuEntryPtr entry;
  GtkWidget* item = nullptr;
  GtkLabel* label = nullptr;  // shows the text and the accelerator
  GtkImage* image = nullptr;  // icon items only
  // Stays 0 for submenus, which get no handler; clear skips 0.
  gulong activate_handler = 0;
};

// Per-window state; its address is handed to GTK as callback data, so each lives behind a
// unique_ptr in bars_ and stays at one address.
struct GtkMenuBars::WindowBar {
  GtkMenuBars* owner = nullptr;
  // Used once, on first render, to put the bar above the window's content.
  GtkNativeWindow* native = nullptr;
  GtkWindow* window = nullptr;
  GtkWidget* bar = nullptr;  // owned by the window once attached
  // One accelerator group per window, added to it on first render and shared by every item and
  // submenu of its bar across redraws.
  GObjectPtr<GtkAccelGroup> accels;
  // Every entry rendered in this bar, nested submenus included; their addresses are GTK callback
  // data, so they are freed only in clear after their handlers are disconnected.
  std::vector<std::unique_ptr<Rendered>> items;
  // 0 until the bar is first attached to the window.
  gulong key_handler = 0;
  gulong destroy_handler = 0;
};

GtkMenuBars::GtkMenuBars(GtkPlatform& platform) : platform_(platform) {}

// Model hooks go first so no change arrives during teardown. For each window still open, the items
// go, then the handlers whose data is the WindowBar, then the accelerator group.
GtkMenuBars::~GtkMenuBars() {
  unsubscribe_all();
  if (about_ != nullptr) gtk_widget_destroy(about_);
  for (const auto& bar : bars_) {
    clear(*bar, true);
    if (bar->key_handler != 0) g_signal_handler_disconnect(bar->window, bar->key_handler);
    g_signal_handler_disconnect(bar->window, bar->destroy_handler);
    if (bar->accels) gtk_window_remove_accel_group(bar->window, bar->accels.get());
  }
}

// A null menu leaves the current menu and hooks as they were. Old hooks are released before menu_
// changes, then the new menu is hooked and every attached bar drawn.
Result<void> GtkMenuBars::set_main_menu(const MenuPtr& menu) {
  if (!menu) return Error{"no menu to show"};
  unsubscribe_all();
  menu_ = menu;
  subscribe_all();
  render_all();
  return {};
}

void GtkMenuBars::set_window_menu(const MenuEntryPtr& /*submenu*/) {}

void GtkMenuBars::set_help_menu(const MenuEntryPtr& /*submenu*/) {}

void GtkMenuBars::set_event_sink(std::function<void(MenuEvent)> sink) { sink_ = std::move(sink); }

// The destroy handler is connected before anything is drawn, so the bar is always forgotten with
// its window. Without a menu yet, the window gets its bar on the next set_main_menu.
void GtkMenuBars::attach(GtkNativeWindow& native) {
  auto bar = std::make_unique<WindowBar>();
  bar->owner = this;
  bar->native = &native;
  bar->window = native.gtk_window();
  bar->destroy_handler =
      connect(as<GtkWidget>(bar->window), "destroy", &GtkMenuBars::on_window_destroy, bar.get());
  // Taken before the move, which leaves bar empty.
  WindowBar& added = *bar;
  bars_.push_back(std::move(bar));
  if (menu_) render(added);
}

void GtkMenuBars::render_all() {
  for (const auto& bar : bars_) render(*bar);
}

// Handlers are disconnected while the Rendered records they point to still exist; with
// destroy_widgets false the window is going away and takes the widgets with it. Destroying a
// top-level item also destroys its submenu.
void GtkMenuBars::clear(WindowBar& bar, bool destroy_widgets) {
  for (const auto& rendered : bar.items) {
    if (rendered->activate_handler != 0 &&
        g_signal_handler_is_connected(rendered->item, rendered->activate_handler)) {
      g_signal_handler_disconnect(rendered->item, rendered->activate_handler);
    }
  }
  if (destroy_widgets && bar.bar != nullptr) {
    GList* children = gtk_container_get_children(as<GtkContainer>(bar.bar));
    for (GList* child = children; child != nullptr; child = child->next) {
      gtk_widget_destroy(static_cast<GtkWidget*>(child->data));
    }
    g_list_free(children);
  }
  bar.items.clear();
}

// Every render rebuilds all items from scratch, but the accelerator group and the menu bar widget
// are kept across redraws.
void GtkMenuBars::render(WindowBar& bar) {
  clear(bar, true);
  if (!menu_) return;
  if (!bar.accels) {
    bar.accels = GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new());
    gtk_window_add_accel_group(bar.window, bar.accels.get());
  }
  const bool first = bar.bar == nullptr;
  if (first) bar.bar = gtk_menu_bar_new();
  render_items(bar, as<GtkMenuShell>(bar.bar), menu_->items());
  if (first) {
    bar.native->attach_top_bar(bar.bar);
    // After the bar is in the window, so that the bar's own key handling (F10) comes first.
    bar.key_handler =
        connect(as<GtkWidget>(bar.window), "key-press-event", &GtkMenuBars::on_key_press, this);
  } else {
    // New items start hidden; the bar is already in the window, so they must be shown here.
    gtk_widget_show_all(bar.bar);
  }
}

void GtkMenuBars::render_items(WindowBar& bar, GtkMenuShell* shell,
                               const std::vector<MenuEntryPtr>& items) {
  // Only what linux_visible_items keeps is drawn; entries that give no widget are skipped.
  for (const MenuEntryPtr& entry : linux_visible_items(items)) {
    if (GtkWidget* widget = render_entry(bar, entry)) gtk_menu_shell_append(shell, widget);
  }
}

GtkWidget* GtkMenuBars::render_entry(WindowBar& bar, const MenuEntryPtr& entry) {
  // Separators get a widget but no Rendered record, so no change ever updates them.
  if (entry->is_separator()) return gtk_separator_menu_item_new();

  auto rendered = std::make_unique<Rendered>();
  rendered->owner = this;
  rendered->bar = &bar;
  rendered->entry = entry;
  // Labels are shown as they are: the model has removed the mnemonic markers, and an
  // underscore must stay a literal character.
  const std::string& text = entry->text();
  GtkWidget* item = nullptr;
  switch (entry->kind()) {
    case EntryKind::kCheck:
      item = gtk_check_menu_item_new_with_label(text.c_str());
      gtk_check_menu_item_set_active(as<GtkCheckMenuItem>(item), entry->is_checked());
      break;
    // The accel label is bound to the item so that it shows the accelerators added to the item
    // further down.
    case EntryKind::kIcon: {
      item = gtk_menu_item_new();
      GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
      GtkWidget* image = gtk_image_new();
      GtkWidget* label = gtk_accel_label_new(text.c_str());
      gtk_label_set_xalign(as<GtkLabel>(label), 0.0F);
      gtk_accel_label_set_accel_widget(as<GtkAccelLabel>(label), item);
      gtk_box_pack_start(as<GtkBox>(box), image, FALSE, FALSE, 0);
      gtk_box_pack_end(as<GtkBox>(box), label, TRUE, TRUE, 0);
      gtk_container_add(as<GtkContainer>(item), box);
      rendered->image = as<GtkImage>(image);
      rendered->label = as<GtkLabel>(label);
      break;
    }
    case EntryKind::kItem:
    case EntryKind::kPredefined:
    case EntryKind::kSubmenu:
      item = gtk_menu_item_new_with_label(text.c_str());
      break;
  }
  // For other kinds the label is the item's own child; if it is not a GtkLabel this stays null and
  // text changes are skipped.
  if (rendered->label == nullptr) {
    rendered->label =
        checked_cast<GtkLabel>(gtk_bin_get_child(as<GtkBin>(item)), gtk_label_get_type());
  }
  rendered->item = item;
  gtk_widget_set_sensitive(item, entry->is_enabled());

  // Submenus share the window's accelerator group, so items inside answer their keys without the
  // menu being open; the submenu item itself gets no activate handler.
  if (entry->is_submenu()) {
    GtkWidget* submenu = gtk_menu_new();
    gtk_menu_set_accel_group(as<GtkMenu>(submenu), bar.accels.get());
    render_items(bar, as<GtkMenuShell>(submenu), entry->items());
    gtk_menu_item_set_submenu(as<GtkMenuItem>(item), submenu);
  } else {
    const std::vector<GtkAccel> accels = gtk_accels(*entry);
    for (std::size_t i = 0; i < accels.size(); ++i) {
      // Only the first is shown next to the label; the others (F11) work all the same.
      gtk_widget_add_accelerator(item, "activate", bar.accels.get(), accels[i].key,
                                 accels[i].modifiers,
                                 i == 0 ? GTK_ACCEL_VISIBLE : static_cast<GtkAccelFlags>(0));
    }
    // The data is the Rendered record, valid until clear disconnects this handler.
    rendered->activate_handler =
        connect(as<GtkMenuItem>(item), "activate", &GtkMenuBars::on_item_activate, rendered.get());
  }
  // Taken before the move; update with kIcon fills an icon item's image from the model and does
  // nothing for the others.
  Rendered& kept = *rendered;
  bar.items.push_back(std::move(rendered));
  update(kept, MenuChangeKind::kIcon);
  return item;
}

// The menu's own hook reports top-level insertions and removals; each entry is then hooked
// recursively. The Subscription keeps its own pointer, so unhooking still works after menu_
// changes.
void GtkMenuBars::subscribe_all() {
  if (!menu_) return;
  const MenuPtr menu = menu_;
  const HookId hook = menu->subscribe([this](const MenuChange& change) { on_change(change); });
  subscriptions_.push_back(Subscription{menu, nullptr, hook});
  for (const MenuEntryPtr& entry : menu->items()) subscribe_entry(entry);
}

// Duplicates are found by a linear scan of every subscription, which also stops the recursion from
// walking a shared subtree twice.
void GtkMenuBars::subscribe_entry(const MenuEntryPtr& entry) {
  // The same entry may sit in several places; one hook updates all of its renderings.
  for (const Subscription& s : subscriptions_) {
    if (s.entry == entry) return;
  }
  const HookId hook = entry->subscribe([this](const MenuChange& change) { on_change(change); });
  subscriptions_.push_back(Subscription{nullptr, entry, hook});
  for (const MenuEntryPtr& child : entry->items()) subscribe_entry(child);
}

void GtkMenuBars::unsubscribe_all() {
  // Moved out first so subscriptions_ is empty before any call into the model; clear makes the
  // moved-from vector surely empty.
  std::vector<Subscription> subscriptions = std::move(subscriptions_);
  subscriptions_.clear();
  for (const Subscription& s : subscriptions) {
    if (s.menu) s.menu->unsubscribe(s.hook);
    if (s.entry) s.entry->unsubscribe(s.hook);
  }
}

// Renderings are matched by entry pointer, so an entry shown in several places and windows is
// updated everywhere.
void GtkMenuBars::on_change(const MenuChange& change) {
  switch (change.kind) {
    case MenuChangeKind::kInserted:
    case MenuChangeKind::kRemoved:
    case MenuChangeKind::kAccelerator:
      // The structure or the accelerator table changed: draw the bars again.
      unsubscribe_all();
      subscribe_all();
      render_all();
      return;
    case MenuChangeKind::kText:
    case MenuChangeKind::kEnabled:
    case MenuChangeKind::kChecked:
    case MenuChangeKind::kIcon:
      for (const auto& bar : bars_) {
        for (const auto& rendered : bar->items) {
          if (rendered->entry.get() == change.entry) update(*rendered, change.kind);
        }
      }
      return;
  }
}

void GtkMenuBars::update(Rendered& rendered, MenuChangeKind kind) {
  const MenuEntry& entry = *rendered.entry;
  switch (kind) {
    case MenuChangeKind::kText:
      if (rendered.label != nullptr) gtk_label_set_text(rendered.label, entry.text().c_str());
      return;
    case MenuChangeKind::kEnabled:
      gtk_widget_set_sensitive(rendered.item, entry.is_enabled());
      return;
    case MenuChangeKind::kChecked:
      if (auto* check =
              checked_cast<GtkCheckMenuItem>(rendered.item, gtk_check_menu_item_get_type())) {
        // Setting the state emits "activate" when it changes; that is not a user's choice.
        g_signal_handler_block(rendered.item, rendered.activate_handler);
        gtk_check_menu_item_set_active(check, entry.is_checked());
        g_signal_handler_unblock(rendered.item, rendered.activate_handler);
      }
      return;
    case MenuChangeKind::kIcon:
      // Only icon items have an image; it is cleared first, so an icon removed from the model or
      // one pixbuf_from refuses leaves it blank.
      if (rendered.image == nullptr) return;
      gtk_image_clear(rendered.image);
      if (entry.icon()) {
        if (GdkPixbuf* pixbuf = pixbuf_from(*entry.icon())) {
          gtk_image_set_from_pixbuf(rendered.image, pixbuf);
          // The image holds its own reference to the pixbuf, so ours is dropped.
          g_object_unref(pixbuf);
        }
      }
      return;
    case MenuChangeKind::kAccelerator:
    case MenuChangeKind::kInserted:
    case MenuChangeKind::kRemoved:
      return;
  }
}

void GtkMenuBars::on_item_activate(GtkMenuItem* /*item*/, gpointer data) {
  auto* rendered = static_cast<Rendered*>(data);
  // The work runs inside the platform's guarded call.
  rendered->owner->platform_.guarded([rendered] { rendered->owner->activated(*rendered); });
}

void GtkMenuBars::activated(Rendered& rendered) {
  // A re-render may free `rendered`; keep what is needed.
  const MenuEntryPtr entry = rendered.entry;
  GtkWindow* window = rendered.bar->window;
  // Submenu items only open their menu.
  if (entry->is_submenu()) return;
  if (auto kind = entry->predefined()) {
    perform(linux_menu_action(*kind), *entry, window);
    return;
  }
  // activate builds the event from the entry; it is sent only when there is an event and a sink is
  // set.
  if (auto event = activate(*entry); event && sink_) sink_(std::move(*event));
}

void GtkMenuBars::perform(LinuxMenuActionInfo action, const MenuEntry& entry, GtkWindow* window) {
  switch (action.action) {
    case LinuxMenuAction::kNone:
    case LinuxMenuAction::kHideOthers:
      return;
    case LinuxMenuAction::kAbout:
      show_about(entry, window);
      return;
    case LinuxMenuAction::kHide:
      // Hide, show all and bring to front act on every attached window; the other actions act on
      // the item's window only.
      for (const auto& bar : bars_) gtk_window_iconify(bar->window);
      return;
    case LinuxMenuAction::kShowAll:
      for (const auto& bar : bars_) gtk_window_deiconify(bar->window);
      return;
    case LinuxMenuAction::kBringAllToFront:
      for (const auto& bar : bars_) {
        // Only visible windows are raised, so hidden windows stay hidden.
        if (gtk_widget_get_visible(as<GtkWidget>(bar->window))) gtk_window_present(bar->window);
      }
      return;
    case LinuxMenuAction::kQuit:
      platform_.request_terminate();
      return;
    case LinuxMenuAction::kCloseWindow:
      // The same delete request the window's close button sends.
      gtk_window_close(window);
      return;
    case LinuxMenuAction::kEditing:
      if (WebKitWebView* view = focused_web_view(window)) {
        // A string_view need not end in a null, so it is copied before c_str.
        const std::string command(action.editing_command);
        webkit_web_view_execute_editing_command(view, command.c_str());
      }
      return;
    case LinuxMenuAction::kToggleFullScreen:
      if (window_state_has(window, GDK_WINDOW_STATE_FULLSCREEN)) {
        gtk_window_unfullscreen(window);
      } else {
        gtk_window_fullscreen(window);
      }
      return;
    case LinuxMenuAction::kMinimize:
      gtk_window_iconify(window);
      return;
    case LinuxMenuAction::kZoom:
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      return;
  }
}

void GtkMenuBars::show_about(const MenuEntry& entry, GtkWindow* parent) {
  // Only one dialog at a time; a second request raises the open one.
  if (about_ != nullptr) {
    gtk_window_present(as<GtkWindow>(about_));
    return;
  }
  GtkWidget* widget = gtk_about_dialog_new();
  auto* about = as<GtkAboutDialog>(widget);
  // Only the values the metadata has; GTK supplies the rest (the program name it knows).
  const AboutMetadata metadata = entry.about().value_or(AboutMetadata{});
  if (metadata.name) gtk_about_dialog_set_program_name(about, metadata.name->c_str());
  if (metadata.version) {
    std::string version = *metadata.version;
    // Version "1.2" with build "345" shows "1.2 (345)".
    if (metadata.build_version) version += " (" + *metadata.build_version + ")";
    gtk_about_dialog_set_version(about, version.c_str());
  }
  if (metadata.copyright) gtk_about_dialog_set_copyright(about, metadata.copyright->c_str());
  std::string comments = metadata.comments.value_or("");
  // Credits follow the comments after a blank line, or stand alone when there are no comments.
  if (metadata.credits) comments += (comments.empty() ? "" : "\n\n") + *metadata.credits;
  if (!comments.empty()) gtk_about_dialog_set_comments(about, comments.c_str());
  if (metadata.license) gtk_about_dialog_set_license(about, metadata.license->c_str());
  if (metadata.website) {
    gtk_about_dialog_set_website(about, metadata.website->c_str());
    if (metadata.website_label) {
      gtk_about_dialog_set_website_label(about, metadata.website_label->c_str());
    }
  }
  if (metadata.authors && !metadata.authors->empty()) {
    std::vector<const gchar*> authors;
    for (const std::string& author : *metadata.authors) authors.push_back(author.c_str());
    // GTK expects a null-terminated array; the pointers point into metadata, which outlives the
    // call.
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(about, authors.data());
  }
  if (metadata.icon) {
    if (GdkPixbuf* pixbuf = pixbuf_from(*metadata.icon)) {
      gtk_about_dialog_set_logo(about, pixbuf);
      g_object_unref(pixbuf);
    }
  } else {
    gtk_about_dialog_set_logo_icon_name(about, nullptr);
  }
  // Not modal: the loop keeps running and every window stays usable while it is open.
  gtk_window_set_modal(as<GtkWindow>(widget), FALSE);
  if (parent != nullptr) gtk_window_set_transient_for(as<GtkWindow>(widget), parent);
  // The dialog also closes when the window it was opened from is destroyed.
  gtk_window_set_destroy_with_parent(as<GtkWindow>(widget), TRUE);
  // Any response, closing included, destroys the dialog; the destroy handler then resets about_ so
  // the next request builds a new one.
  connect(as<GtkDialog>(widget), "response", &GtkMenuBars::on_about_response, this);
  connect(widget, "destroy", &GtkMenuBars::on_about_destroy, this);
  about_ = widget;
  gtk_widget_show(widget);
  gtk_window_present(as<GtkWindow>(widget));
}

void GtkMenuBars::on_about_response(GtkDialog* dialog, gint /*response*/, gpointer /*data*/) {
  gtk_widget_destroy(as<GtkWidget>(dialog));
}

void GtkMenuBars::on_about_destroy(GtkWidget* /*widget*/, gpointer data) {
  static_cast<GtkMenuBars*>(data)->about_ = nullptr;
}

gboolean GtkMenuBars::on_key_press(GtkWidget* widget, GdkEvent* event, gpointer /*data*/) {
  // The page sees a key first; the menu's accelerators get only what it leaves. The web view
  // answers every key at once and, when the page did not use it, sends it to the window again;
  // that second pass goes past the web view and reaches the accelerators here.
  auto* window = as<GtkWindow>(widget);
  auto* key = &event->key;
  if (gtk_window_propagate_key_event(window, key)) return TRUE;
  // Mnemonics and accelerator groups, the bar's among them, are tried only after the focus widget
  // had the key.
  if (gtk_window_activate_key(window, key)) return TRUE;
  // The window's key bindings come last; their result does not matter, the key is taken either
  // way.
  gtk_bindings_activate_event(as<GObject>(window), key);
  // Stop here: the window's own handler would offer the key to the focus widget again.
  return TRUE;
}

void GtkMenuBars::on_window_destroy(GtkWidget* /*widget*/, gpointer data) {
  auto* bar = static_cast<WindowBar*>(data);
  bar->owner->forget(bar);
}

void GtkMenuBars::forget(WindowBar* bar) {
  // The window takes its menu bar with it.
  clear(*bar, false);
  if (bar->key_handler != 0) g_signal_handler_disconnect(bar->window, bar->key_handler);
  g_signal_handler_disconnect(bar->window, bar->destroy_handler);
  // Frees the WindowBar, so it must come last: bar points into it.
  std::erase_if(bars_, [bar](const std::unique_ptr<WindowBar>& b) { return b.get() == bar; });
}

}  // namespace sash::gtk
