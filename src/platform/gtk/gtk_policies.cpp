/*
 * Connects a WebKitGTK web view's signals to the shell's policy functions for navigation, new
 * windows, script dialogs, media permissions, file choosing, context menus, loads, crashes, extra
 * mouse buttons and drag and drop. WebViewPolicies connects every handler in its constructor with
 * itself as the signal data and disconnects them in its destructor, so each static handler casts
 * that data back and reads plan_ and platform_. Calls into the shell's hooks go through
 * platform_.guarded, so an exception never unwinds into GTK. Scripts pass through pending_, which
 * holds them until a load commits. Drag and drop is a state machine in drag_stage_, driven by
 * motion, drop, leave and data-received signals, with the leave deferred to an idle callback. The
 * free functions translate GDK values (URI lists, button numbers, state masks) into platform facts
 * and DOM values.
 */
#include "platform/gtk/gtk_policies.hpp"

#include <memory>
#include <string>
#include <utility>

#include "base/url.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "webview/content_scheme.hpp"

namespace sash::gtk {
namespace {

// Unchecked cast, used only where the signal or constructor already fixes the object's type;
// permission requests use checked_cast instead because their type varies.
template <class To, class From>
To* as(From* object) {
  return reinterpret_cast<To*>(object);  // GObject instance structs start with their parent
}

constexpr const char* kUriListTarget = "text/uri-list";

// Gives an empty string while the view has no URI, so callers can build origins and load events
// without a null check.
std::string view_uri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

// Atoms are interned, so comparing them by identity is enough; a drag offering no targets gives
// false.
bool offers_uri_list(GdkDragContext* context) {
  const GdkAtom target = gdk_atom_intern_static_string(kUriListTarget);
  for (GList* item = gdk_drag_context_list_targets(context); item != nullptr; item = item->next) {
    if (static_cast<GdkAtom>(item->data) == target) return true;
  }
  return false;
}

// Downloads are never wanted: the page has no download handler, so nothing may be saved.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

// The chooser answers the page once, then goes.
struct FileChoice {
  // The request is kept referenced until it is answered, and the chooser is owned here, so freeing
  // the FileChoice releases both.
  GObjectPtr<WebKitFileChooserRequest> request;
  GObjectPtr<GtkFileChooserNative> chooser;
};

void on_file_choice(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes ownership of the FileChoice allocated in on_file_chooser; every return path frees it.
  std::unique_ptr<FileChoice> choice(static_cast<FileChoice*>(data));
  // Disconnecting by data ensures a later response can never reach the freed pointer.
  g_signal_handlers_disconnect_by_data(dialog, data);
  // Cancel, close or any answer other than accept cancels the request, so the page's input
  // receives no files.
  if (response != GTK_RESPONSE_ACCEPT) {
    webkit_file_chooser_request_cancel(choice->request.get());
    return;
  }
  GSList* names = gtk_file_chooser_get_filenames(as<GtkFileChooser>(dialog));
  // The pointers borrow from names, which is freed only after the request has been answered.
  std::vector<const gchar*> files;
  for (GSList* item = names; item != nullptr; item = item->next) {
    files.push_back(static_cast<const gchar*>(item->data));
  }
  // The select call takes a null-terminated array. The size check then means at least one name:
  // two chosen files give a size of 3, while an accepted dialog with no names gives 1 and cancels.
  files.push_back(nullptr);
  if (files.size() > 1) {
    webkit_file_chooser_request_select_files(choice->request.get(), files.data());
  } else {
    webkit_file_chooser_request_cancel(choice->request.get());
  }
  g_slist_free_full(names, g_free);
}

}  // namespace

// ---- Translations ----

std::vector<std::string> paths_from_uri_list(std::string_view text) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  // Using <= lets a last line without a newline be read; after a trailing '\n' the extra pass sees
  // an empty line and stops.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Strips CR from CRLF endings and any NUL terminator that the selection data carries at its
    // end.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t' ||
                             line.back() == '\0')) {
      line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // Lines starting with '#' are comments in the text/uri-list format.
    if (line.empty() || line.front() == '#') continue;
    const std::string uri(line);
    // URIs that are not local files, or that are malformed, give null and are dropped.
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (path != nullptr) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  return paths;
}

platform::DragDropFact drag_fact(platform::DragDropFact::Kind kind, std::vector<std::string> paths,
                                 double x, double y, double scale) {
  // x and y are the widget-relative positions GTK hands to drag signals; they pass through
  // whole_points, and the widget's scale travels with the fact.
  platform::DragDropFact fact;
  fact.kind = kind;
  fact.paths = std::move(paths);
  fact.position = {static_cast<double>(whole_points(x)), static_cast<double>(whole_points(y))};
  fact.scale = scale;
  return fact;
}

// GDK numbers the back and forward buttons 8 and 9; they become DOM button indices 3 and 4. Every
// other button gives nullopt, which on_button takes as a sign to leave the event to WebKit.
std::optional<int> extra_button_index(unsigned gdk_button) noexcept {
  if (gdk_button == 8) return 3;
  if (gdk_button == 9) return 4;
  return std::nullopt;
}

// GDK's state on a press does not yet include the button being pressed, so `pressed` adds it. GDK
// state has masks only for buttons 1 to 3, so back and forward appear only through `pressed`.
// Example: left held and back pressed gives 1 | 8 = 9.
std::uint32_t dom_buttons(unsigned gdk_state, unsigned pressed) noexcept {
  // DOM bits: 1 primary, 2 secondary, 4 auxiliary (middle), 8 back, 16 forward.
  std::uint32_t mask = 0;
  if ((gdk_state & GDK_BUTTON1_MASK) != 0) mask |= 1U;
  // GDK button 3 is the secondary (right) button and 2 the middle one, hence the swapped bits.
  if ((gdk_state & GDK_BUTTON3_MASK) != 0) mask |= 2U;
  if ((gdk_state & GDK_BUTTON2_MASK) != 0) mask |= 4U;
  switch (pressed) {
    case 1:
      mask |= 1U;
      break;
    case 3:
      mask |= 2U;
      break;
    case 2:
      mask |= 4U;
      break;
    case 8:
      mask |= 8U;
      break;
    case 9:
      mask |= 16U;
      break;
    default:
      break;
  }
  return mask;
}

MouseModifiers mouse_modifiers(unsigned gdk_state) noexcept {
  MouseModifiers modifiers;
  modifiers.control = (gdk_state & GDK_CONTROL_MASK) != 0;
  // Either Super or Meta counts as the DOM meta key; MOD1 is taken as Alt.
  modifiers.meta = (gdk_state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0;
  modifiers.shift = (gdk_state & GDK_SHIFT_MASK) != 0;
  modifiers.alt = (gdk_state & GDK_MOD1_MASK) != 0;
  return modifiers;
}

// ---- Set-up ----

GObjectPtr<WebKitWebsitePolicies> make_website_policies() {
  // Adopted because the _new call returns a fresh reference. Autoplay is allowed for every site,
  // in line with playback needing no user gesture.
  return GObjectPtr<WebKitWebsitePolicies>::adopt(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
}

void apply_settings(WebKitSettings* settings, const platform::WebViewSettings& web_settings) {
  // Without a user agent in the settings, WebKit's default stays.
  if (web_settings.user_agent) {
    webkit_settings_set_user_agent(settings, web_settings.user_agent->c_str());
  }
  // Only the page's own scripts are switched off; the shell's scripts and evaluations still run.
  webkit_settings_set_enable_javascript_markup(settings,
                                               web_settings.javascript_disabled ? FALSE : TRUE);
  // No inspector in this build, whatever the definition asks.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Tab moves focus through links as well as form fields.
  webkit_settings_set_enable_tabs_to_links(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  // Media streams are enabled, but each camera or microphone request still passes
  // on_permission_request.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // Swipe gestures cannot navigate back or forward, so history moves come only from the page or
  // the shell.
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
}

void install_context_policies(WebKitWebContext* context) {
  // Set per context, so downloads are cancelled for every web view sharing it; the handler needs
  // no data.
  connect(context, "download-started", &on_download_started, nullptr);
}

// ---- One web view ----

WebViewPolicies::WebViewPolicies(GtkPlatform& platform, WebKitWebView* view,
                                 const platform::WebViewPlan& plan, platform::WindowId window)
    : platform_(platform),
      view_(view),
      plan_(plan),
      window_(window),
      window_origin_(origin_of(plan.url)) {
  // Each id is kept for the destructor. The data is `this`, so these handlers must be disconnected
  // before this object goes.
  handlers_.push_back(connect(view, "decide-policy", &on_decide_policy, this));
  handlers_.push_back(connect(view, "create", &on_create, this));
  handlers_.push_back(connect(view, "script-dialog", &on_script_dialog, this));
  handlers_.push_back(connect(view, "permission-request", &on_permission_request, this));
  handlers_.push_back(connect(view, "run-file-chooser", &on_file_chooser, this));
  handlers_.push_back(connect(view, "context-menu", &on_context_menu, this));
  handlers_.push_back(connect(view, "load-changed", &on_load_changed, this));
  handlers_.push_back(connect(view, "load-failed", &on_load_failed, this));
  handlers_.push_back(connect(view, "web-process-terminated", &on_process_terminated, this));
  GtkWidget* widget = as<GtkWidget>(view);
  // Button events are GtkWidget signals, so they are connected on the view as a widget.
  handlers_.push_back(connect(widget, "button-press-event", &on_button, this));
  handlers_.push_back(connect(widget, "button-release-event", &on_button, this));
  // Without drag and drop enabled, no drag handler is connected and WebKit keeps its own drag
  // handling.
  if (plan.settings.drag_drop_enabled) {
    handlers_.push_back(connect(widget, "drag-motion", &on_drag_motion, this));
    handlers_.push_back(connect(widget, "drag-drop", &on_drag_drop, this));
    handlers_.push_back(connect(widget, "drag-leave", &on_drag_leave, this));
    handlers_.push_back(connect(widget, "drag-data-received", &on_drag_data, this));
  }
}

WebViewPolicies::~WebViewPolicies() {
  // Removes the deferred leave first, so its idle callback cannot run against a freed object.
  cancel_pending_leave();
  for (const gulong id : handlers_) {
    // Ids that are no longer connected are skipped.
    if (g_signal_handler_is_connected(view_, id)) g_signal_handler_disconnect(view_, id);
  }
}

void WebViewPolicies::evaluate(std::string_view script) {
  // When submit returns nothing, pending_ keeps the script; on_load_changed runs whatever commit()
  // returns once a load commits.
  if (auto now = pending_.submit(std::string(script))) run_script(*now);
}

void WebViewPolicies::run_script(const std::string& script) {
  // Passes the length explicitly and no callback, so results and errors of the script are dropped.
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

platform::WindowId WebViewPolicies::window_id() const {
  // The web view may have moved to another window since it was made.
  GtkWidget* toplevel = gtk_widget_get_toplevel(as<GtkWidget>(view_));
  if (toplevel != nullptr) {
    // Reads the id stored under kWindowIdKey on the current toplevel. Without a toplevel, or
    // without that key, the id captured at construction is used.
    if (auto* id = static_cast<platform::WindowId*>(
            g_object_get_data(as<GObject>(toplevel), kWindowIdKey))) {
      return *id;
    }
  }
  return window_;
}

void WebViewPolicies::report_drag(const platform::DragDropFact& fact) {
  // A web view's own drag hook takes precedence and the window-level report is skipped; the hook's
  // return value is discarded.
  if (plan_.hooks.on_drag_drop) {
    platform_.guarded([&] { static_cast<void>(plan_.hooks.on_drag_drop(fact)); });
    return;
  }
  platform_.report(window_id(), fact);
}

gboolean WebViewPolicies::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebViewPolicies*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = as<WebKitResponsePolicyDecision>(decision);
    const bool can_display = webkit_response_policy_decision_is_mime_type_supported(response);
    // Allowed either way; what cannot be shown is stopped here rather than handed to WebKit,
    // whose default for such a response is to download it.
    if (decide_response(can_display) == NavigationDecision::kAllow && can_display) {
      // Only an allowed response that WebKit can display is used.
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  auto* navigation = as<WebKitNavigationPolicyDecision>(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request =
      action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  // A missing action, request or URI gives an empty URL to the deciders.
  const std::string url = uri != nullptr ? uri : "";

  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    NewWindowDecision answer = NewWindowDecision::kRefuse;
    if (const auto& hook = self->plan_.hooks.on_new_window) {
      // The wrapper ignores its argument and hands the hook the raw URL string. If the hook
      // throws, guarded passes the exception on and allow stays false.
      const NewWindowHook ask = [&](std::string_view) {
        bool allow = false;
        self->platform_.guarded([&] { allow = hook(url); });
        return allow;
      };
      // Without a hook, the answer stays kRefuse.
      answer = decide_new_window(url, &ask);
    }
    // Even an allowed request opens nothing: "create" answers without a view.
    if (answer == NewWindowDecision::kAllow) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }

  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // WebKitGTK does not mark downloads at this point; one that starts anyway is cancelled by
  // the context's download handler.
  NavigationDecision answer;
  if (const auto& hook = self->plan_.hooks.on_navigation) {
    const NavigationHook own = [&](const Url&) {
      // Here the default is true: a hook that throws leaves allow true.
      bool allow = true;
      self->platform_.guarded([&] { allow = hook(url); });
      return allow;
    };
    answer = decide_navigation(url, false, &own, {});
  } else {
    answer = decide_navigation(url, false, nullptr, {});
  }
  if (answer == NavigationDecision::kAllow) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* WebViewPolicies::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  // No new windows: the page's window.open() gets null.
  return nullptr;
}

gboolean WebViewPolicies::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  // Each WebKit dialog type maps to a shell kind. The answer comes from answer_script_dialog, with
  // no user involvement.
  ScriptDialogKind kind = ScriptDialogKind::kAlert;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      kind = ScriptDialogKind::kAlert;
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      kind = ScriptDialogKind::kConfirm;
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      kind = ScriptDialogKind::kPrompt;
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      kind = ScriptDialogKind::kBeforeUnload;
      break;
  }
  const ScriptDialogAnswer answer = answer_script_dialog(kind);
  // A before-unload dialog uses the confirm setter, so answer.confirmed decides whether the page
  // may leave; alerts need no answer.
  if (kind == ScriptDialogKind::kConfirm || kind == ScriptDialogKind::kBeforeUnload) {
    webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed ? TRUE : FALSE);
  } else if (kind == ScriptDialogKind::kPrompt) {
    // A null text is prompt()'s null; without it the page would get the default text.
    webkit_script_dialog_prompt_set_text(dialog, answer.text ? answer.text->c_str() : nullptr);
  }
  return TRUE;  // handled: no dialog is shown
}

gboolean WebViewPolicies::on_permission_request(WebKitWebView* view,
                                                WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<WebViewPolicies*>(data);
  // The null check covers every request that is not for user media; those, and display capture,
  // are left to WebKit.
  auto* media = checked_cast<WebKitUserMediaPermissionRequest>(
      request, webkit_user_media_permission_request_get_type());
  if (media == nullptr || webkit_user_media_permission_is_for_display_device(media)) return FALSE;
  // WebKitGTK does not say which frame asks, so the page's own origin stands for the request.
  if (decide_media_capture(origin_of(view_uri(view)), self->window_origin_) ==
      PermissionDecision::kGrant) {
    webkit_permission_request_allow(request);
    return TRUE;
  }
  return FALSE;  // WebKit's own answer
}

gboolean WebViewPolicies::on_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request,
                                          gpointer) {
  // Pages are never treated as wanting directories; only the multiple flag comes from the request.
  const FileChooserOptions options =
      file_chooser_options(webkit_file_chooser_request_get_select_multiple(request) != FALSE,
                           /*page_wants_directories=*/false);
  GtkWidget* toplevel = gtk_widget_get_toplevel(as<GtkWidget>(view));
  // Without a real toplevel, the dialog has no parent.
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? as<GtkWindow>(toplevel) : nullptr;
  // Heap-allocated and freed in on_file_choice. Sharing keeps the request referenced after this
  // handler returns; the native chooser's new reference is adopted.
  auto* choice = new FileChoice{GObjectPtr<WebKitFileChooserRequest>::share(request),
                                GObjectPtr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
                                    nullptr, parent,
                                    options.directories ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                        : GTK_FILE_CHOOSER_ACTION_OPEN,
                                    nullptr, nullptr))};
  GtkNativeDialog* dialog = as<GtkNativeDialog>(choice->chooser.get());
  gtk_native_dialog_set_modal(dialog, options.application_modal ? TRUE : FALSE);
  gtk_file_chooser_set_select_multiple(as<GtkFileChooser>(dialog), options.multiple ? TRUE : FALSE);
  // The choice is the signal data, so on_file_choice can disconnect by it before freeing it.
  connect(dialog, "response", &on_file_choice, choice);
  gtk_native_dialog_show(dialog);
  // TRUE stops WebKit from showing its own chooser.
  return TRUE;
}

gboolean WebViewPolicies::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                          WebKitHitTestResult*, gpointer) {
  // The standard menu, without the inspector's entry.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* item = items; item != nullptr; item = item->next) {
    auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
    if (webkit_context_menu_item_get_stock_action(entry) ==
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT) {
      webkit_context_menu_remove(menu, entry);
    }
  }
  g_list_free(items);
  // FALSE lets WebKit show the trimmed menu.
  return FALSE;
}

void WebViewPolicies::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebViewPolicies*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    // Held scripts run at commit, before the page-load hook sees Started.
    for (const std::string& script : self->pending_.commit()) self->run_script(script);
  }
  // Only commit and finish reach the hook; commit is reported as Started, so started and
  // redirected events are ignored.
  if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
  const auto& hook = self->plan_.hooks.on_page_load;
  if (!hook) return;
  platform::PageLoadEvent load;
  load.phase = event == WEBKIT_LOAD_COMMITTED ? platform::PageLoadEvent::Phase::Started
                                              : platform::PageLoadEvent::Phase::Finished;
  load.url = view_uri(view);
  self->platform_.guarded([&] { hook(load); });
}

gboolean WebViewPolicies::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*,
                                         gpointer) {
  // Nothing is retried and no error page replaces what the web view showed.
  return TRUE;
}

void WebViewPolicies::on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                            gpointer data) {
  auto* self = static_cast<WebViewPolicies*>(data);
  if (const auto& hook = self->plan_.hooks.on_process_terminated) {
    self->platform_.guarded([&] { hook(); });
  }
  // Reloads after every web process termination, whether or not a hook exists.
  webkit_web_view_reload(view);
}

gboolean WebViewPolicies::on_button(GtkWidget* widget, GdkEvent* event, gpointer data) {
  auto* self = static_cast<WebViewPolicies*>(data);
  const GdkEventButton& button = event->button;
  // Remembers the swallowed button so only that same button's release is dropped; 0 marks that
  // none is owed.
  if (!self->plan_.settings.accept_first_mouse) {
    // A click that activates the window only activates it; its release goes nowhere either.
    if (button.type == GDK_BUTTON_PRESS) {
      GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
      if (gtk_widget_is_toplevel(toplevel) && !gtk_window_is_active(as<GtkWindow>(toplevel))) {
        gtk_window_present_with_time(as<GtkWindow>(toplevel), button.time);
        self->swallowed_button_ = button.button;
        return TRUE;
      }
    } else if (button.type == GDK_BUTTON_RELEASE && self->swallowed_button_ == button.button &&
               button.button != 0) {
      self->swallowed_button_ = 0;
      return TRUE;
    }
  }
  // Only back and forward are turned into DOM events here.
  const std::optional<int> index = extra_button_index(button.button);
  if (!index) return FALSE;  // every other button goes to the web view as usual
  // GDK sends these after the ordinary presses, so they only raise the count. Double-clicking back
  // gives: press (1), release (1), press (1), 2BUTTON_PRESS, release (2).
  if (button.type == GDK_2BUTTON_PRESS || button.type == GDK_3BUTTON_PRESS) {
    // GDK repeats the press for double and triple clicks; the release carries the count.
    self->extra_click_count_ = button.type == GDK_2BUTTON_PRESS ? 2 : 3;
    return TRUE;
  }
  const bool is_up = button.type == GDK_BUTTON_RELEASE;
  // A plain press resets the count to 1; a release reuses the count left by the latest press.
  if (!is_up) self->extra_click_count_ = 1;
  ExtraMouseButtonEvent synthetic;
  synthetic.button = *index;
  // A release passes 0, so the released back or forward bit is absent from buttons.
  synthetic.buttons = dom_buttons(button.state, is_up ? 0U : button.button);
  synthetic.x = button.x;
  synthetic.y = button.y;
  // Root minus event coordinates gives the screen position of the event window's origin.
  synthetic.window_screen_x = button.x_root - button.x;
  synthetic.window_screen_y = button.y_root - button.y;
  synthetic.click_count = self->extra_click_count_;
  synthetic.modifiers = mouse_modifiers(button.state);
  synthetic.is_up = is_up;
  // Goes through evaluate, so before a commit the script waits in pending_. Returning TRUE keeps
  // these buttons from WebKit.
  if (auto script = extra_mouse_button_script(synthetic)) self->evaluate(*script);
  return TRUE;
}

// ---- Drag and drop: the shell takes every drag, WebKit sees none of it ----

void WebViewPolicies::cancel_pending_leave() {
  // Zeroing the id keeps a spent or removed source from being removed again.
  if (pending_leave_ != 0) {
    g_source_remove(pending_leave_);
    pending_leave_ = 0;
  }
}

// Returns the machine to idle with no remembered paths; it is used after every drop and every real
// leave.
void WebViewPolicies::clear_drag() {
  drag_stage_ = DragStage::kIdle;
  drag_paths_.clear();
}

gboolean WebViewPolicies::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                         guint time, gpointer data) {
  // Motion means the pointer is still inside, so a pending leave is dropped. The copy action is
  // always offered.
  auto* self = static_cast<WebViewPolicies*>(data);
  self->cancel_pending_leave();
  self->drag_x_ = x;
  self->drag_y_ = y;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  switch (self->drag_stage_) {
    case DragStage::kIdle:
      // With a URI list on offer, Enter waits until on_drag_data brings the paths; otherwise Enter
      // is reported at once with no paths.
      if (offers_uri_list(context)) {
        self->drag_stage_ = DragStage::kAwaitingEnterData;
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriListTarget), time);
      } else {
        self->drag_stage_ = DragStage::kInside;
        self->report_drag(drag_fact(platform::DragDropFact::Kind::Enter, {}, x, y,
                                    gtk_widget_get_scale_factor(widget)));
      }
      break;
    case DragStage::kInside:
      self->report_drag(drag_fact(platform::DragDropFact::Kind::Over, {}, x, y,
                                  gtk_widget_get_scale_factor(widget)));
      break;
    // While paths are awaited, motion reports nothing.
    case DragStage::kAwaitingEnterData:
    case DragStage::kAwaitingDropData:
      break;
  }
  // TRUE claims the drag, so WebKit sees none of it.
  return TRUE;
}

gboolean WebViewPolicies::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                       guint time, gpointer data) {
  auto* self = static_cast<WebViewPolicies*>(data);
  self->cancel_pending_leave();  // GTK announces a leave just before every drop
  self->drag_x_ = x;
  self->drag_y_ = y;
  // Paths are still on their way; on_drag_data will report Enter and Drop and finish the drag.
  if (self->drag_stage_ == DragStage::kAwaitingEnterData ||
      self->drag_stage_ == DragStage::kAwaitingDropData) {
    self->drag_stage_ = DragStage::kAwaitingDropData;  // the paths are on their way
    return TRUE;
  }
  // Passes a copy of drag_paths_, since clear_drag empties it straight after.
  self->report_drag(drag_fact(platform::DragDropFact::Kind::Drop, self->drag_paths_, x, y,
                              gtk_widget_get_scale_factor(widget)));
  self->clear_drag();
  // Marks the drop successful without asking the source to delete its data.
  gtk_drag_finish(context, TRUE, FALSE, time);
  return TRUE;
}

void WebViewPolicies::on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto* self = static_cast<WebViewPolicies*>(data);
  // Stopping emission keeps WebKit's own drag-leave handler from running.
  g_signal_stop_emission_by_name(widget, "drag-leave");
  if (self->drag_stage_ == DragStage::kIdle) return;
  // A drop follows a leave in the same dispatch; only a leave that no drop follows is one.
  self->cancel_pending_leave();
  // Deferred to idle so that a drop arriving in the same dispatch can cancel it.
  self->pending_leave_ = g_idle_add(
      [](gpointer p) -> gboolean {
        auto* policies = static_cast<WebViewPolicies*>(p);
        // Cleared first, since returning G_SOURCE_REMOVE ends the source.
        policies->pending_leave_ = 0;
        // A drop waiting for its paths is not a leave; no fact is reported.
        if (policies->drag_stage_ == DragStage::kAwaitingDropData) return G_SOURCE_REMOVE;
        policies->clear_drag();
        platform::DragDropFact fact;
        fact.kind = platform::DragDropFact::Kind::Leave;
        policies->report_drag(fact);
        return G_SOURCE_REMOVE;
      },
      self);
}

void WebViewPolicies::on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                   GtkSelectionData* selection, guint, guint time, gpointer data) {
  auto* self = static_cast<WebViewPolicies*>(data);
  // Stopping emission hides the data from WebKit.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> paths;
  const guchar* bytes = gtk_selection_data_get_data(selection);
  const gint length = gtk_selection_data_get_length(selection);
  // Missing or empty selection data gives an empty path list.
  if (bytes != nullptr && length > 0) {
    paths = paths_from_uri_list(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
  }
  const double scale = gtk_widget_get_scale_factor(widget);
  // Data requested at enter: the paths are kept for the drop and reported with the delayed Enter.
  if (self->drag_stage_ == DragStage::kAwaitingEnterData) {
    self->drag_paths_ = paths;
    self->drag_stage_ = DragStage::kInside;
    self->report_drag(drag_fact(platform::DragDropFact::Kind::Enter, std::move(paths),
                                self->drag_x_, self->drag_y_, scale));
  } else if (self->drag_stage_ == DragStage::kAwaitingDropData) {
    // Dropped before the paths arrived: the enter is owed first.
    self->report_drag(
        drag_fact(platform::DragDropFact::Kind::Enter, paths, self->drag_x_, self->drag_y_, scale));
    // The same paths go with both facts, Enter with a copy and Drop with the moved vector; data
    // arriving in any other stage is ignored.
    self->report_drag(drag_fact(platform::DragDropFact::Kind::Drop, std::move(paths), self->drag_x_,
                                self->drag_y_, scale));
    self->clear_drag();
    gtk_drag_finish(context, TRUE, FALSE, time);
  }
}

}  // namespace sash::gtk
