/*
 * Fills in the "app" module's handlers in three groups: identity values read from the
 * configuration, listener registration, and application-wide actions such as the icon, hiding,
 * theme and data stores. Each handler goes through set_json_handler and answers with JSON. Within
 * a group every registration is attempted and the first failure is returned, while
 * add_app_commands stops at the first failing group. The two listener handlers share one
 * AppListeners, so a channel opened by register_listener stays owned until remove_listener drops
 * it.
 */
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "context/app_context.hpp"
#include "shell/modules/channels.hpp"
#include "shell/modules/image.hpp"
#include "shell/modules/modules.hpp"
#include "shell/modules/support.hpp"

#ifndef SASH_SHELL_VERSION
#error "the build defines SASH_SHELL_VERSION"
#endif

namespace sash::modules {
namespace {

// The #error above makes the build define this value, and the shell-version command answers with
// it.
constexpr std::string_view kShellVersion = SASH_SHELL_VERSION;

// Application-level listeners pages registered: per web view, event and channel. Nothing on
// Linux raises an application-level event (the back button is a mobile one), so they only
// wait; dropping one ends its channel.
class AppListeners {
 public:
  // Registering the same web view, event and channel id again replaces the stored channel and
  // releases the old pointer.
  void add(const std::string& webview, const std::string& event, std::uint32_t channel_id,
           std::shared_ptr<Channel> channel) {
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(Key{webview, event, channel_id}, std::move(channel));
  }
  // released is declared before the lock, so it is destroyed after the lock is released, and a
  // channel ended by dropping it is torn down outside the mutex. Returns false when the exact key
  // is absent.
  bool remove(const std::string& webview, const std::string& event, std::uint32_t channel_id) {
    std::shared_ptr<Channel> released;
    std::lock_guard lock(mutex_);
    auto it = entries_.find(Key{webview, event, channel_id});
    if (it == entries_.end()) return false;
    released = std::move(it->second);
    entries_.erase(it);
    return true;
  }

 private:
  using Key = std::tuple<std::string, std::string, std::uint32_t>;
  std::mutex mutex_;
  // Keys order by web view, then event, then channel id, so one web view may hold several channels
  // for the same event.
  std::map<Key, std::shared_ptr<Channel>> entries_;
};

// Accepts a non-empty name made of ASCII letters, digits, '-', '/', ':' and '_'. For example,
// "window:ready/2" passes, while "my event" fails on the space.
bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Errors from reading the argument pass through unchanged. Only a badly formed name gets the
// invalid-argument message.
Result<std::string> event_argument(const ModuleCall& call, const CommandArgs& args) {
  auto event = args.get<std::string>("event");
  if (!event) return std::move(event).take_error();
  if (!valid_event_name(*event)) {
    return invalid_arg(call.command, "event",
                       "Event name must include only alphanumeric characters, `-`, `/`, `:` and "
                       "`_`.");
  }
  return event;
}

// The uuid must be a JSON array of exactly 16 byte numbers. Arrays of 15 or 17 items, or any item
// outside 0 to 255, all give the same invalid-argument error.
Result<std::array<std::uint8_t, 16>> store_identifier(const ModuleCall& call,
                                                      const CommandArgs& args) {
  auto value = args.get<Json>("uuid");
  if (!value) return std::move(value).take_error();
  auto bytes = bytes_from_json(*value);
  if (!bytes || bytes->size() != 16) {
    return invalid_arg(call.command, "uuid", "expected an array of 16 bytes");
  }
  std::array<std::uint8_t, 16> id{};
  // The size check above guarantees that exactly 16 bytes fill the array.
  std::copy(bytes->begin(), bytes->end(), id.begin());
  return id;
}

// Labels whose window no longer resolves are skipped, so this always succeeds, even with no
// windows.
Result<void> show_all(Shell& shell, bool visible) {
  for (const std::string& label : shell.host().window_labels()) {
    if (platform::NativeWindow* window = shell.host().window(label)) {
      if (visible) {
        window->show();
      } else {
        window->hide();
      }
    }
  }
  return {};
}

// The helper wraps a function of the shell into a handler that ignores the call's arguments. The
// configured values are read each time the command runs.
Result<void> add_identity(CommandModule& m) {
  const auto constant = [&m](std::string_view command, auto value_of) {
    return set_json_handler(m, command,
                            [value_of](Shell& s, ModuleCall&, const CommandArgs&) -> Result<Json> {
                              return value_of(s);
                            });
  };
  // Results are gathered before any check, so every command is registered even when an earlier one
  // fails.
  std::vector<Result<void>> results;
  results.push_back(
      constant("version", [](Shell& s) { return Json(s.manager().config().version); }));
  results.push_back(
      constant("name", [](Shell& s) { return Json(s.manager().config().product_name); }));
  results.push_back(
      constant("identifier", [](Shell& s) { return Json(s.manager().config().identifier); }));
  results.push_back(
      constant(kShellVersionCommand, [](Shell&) { return Json(std::string(kShellVersion)); }));
  // The running program cannot tell which package format installed it.
  results.push_back(constant("bundle_type", [](Shell&) { return Json(nullptr); }));
  results.push_back(constant("supports_multiple_windows", [](Shell&) { return Json(true); }));
  for (auto& result : results) {
    if (!result) return std::move(result).take_error();
  }
  return {};
}

// Both handlers capture the same AppListeners, so remove_listener sees exactly what
// register_listener stored.
Result<void> add_listeners(CommandModule& m) {
  auto listeners = std::make_shared<AppListeners>();
  if (auto r = set_json_handler(
          m, "register_listener",
          [listeners](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
            auto event = event_argument(call, args);
            if (!event) return std::move(event).take_error();
            auto handler = args.get<Json>("handler");
            if (!handler) return std::move(handler).take_error();
            // The handler argument must carry a channel id. A parse failure is reported against
            // `handler` with the parser's message.
            auto id = parse_channel_argument(*handler);
            if (!id) return invalid_arg(call.command, "handler", id.error());
            // The key uses the caller's own web view label, so a page cannot remove another web
            // view's listeners.
            listeners->add(call.webview_label, *event, *id,
                           open_channel(s, call.webview_label, *id));
            return Json(nullptr);
          });
      !r)
    return r;
  return set_json_handler(
      m, "remove_listener",
      [listeners](Shell&, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
        auto event = event_argument(call, args);
        if (!event) return std::move(event).take_error();
        auto channel = args.get<std::uint32_t>("channelId");
        if (!channel) return std::move(channel).take_error();
        // channelId, the event and the calling web view must all match an earlier registration,
        // otherwise the call fails.
        if (!listeners->remove(call.webview_label, *event, *channel)) {
          return Error{"no listener for `" + *event + "` on channel " + std::to_string(*channel)};
        }
        return Json(nullptr);
      });
}

Result<void> add_application_commands(CommandModule& m) {
  std::vector<Result<void>> results;
  results.push_back(set_json_handler(
      m, "default_window_icon", [](Shell& s, ModuleCall& call, const CommandArgs&) -> Result<Json> {
        const auto& pixels = s.manager().context().default_window_icon;
        // The stored pixels are taken as a 32 by 32 RGBA image, so make_image succeeds only for
        // exactly 32 * 32 * 4 = 4096 bytes.
        auto image = make_image(std::vector<std::uint8_t>(pixels.begin(), pixels.end()), 32, 32);
        if (!image) return std::move(image).take_error();
        // The image goes into the calling web view's resource table, and the page receives its
        // resource id.
        return Json(s.manager()
                        .webview_resources(call.webview_label)
                        .add(std::make_shared<Image>(std::move(image).value())));
      }));
  // Linux has no application-wide hide: every window of the application is hidden or shown.
  results.push_back(set_json_handler(m, "app_hide",
                                     [](Shell& s, ModuleCall&, const CommandArgs&) -> Result<Json> {
                                       if (Result<void> r = show_all(s, false); !r)
                                         return std::move(r).take_error();
                                       return Json(nullptr);
                                     }));
  results.push_back(set_json_handler(m, "app_show",
                                     [](Shell& s, ModuleCall&, const CommandArgs&) -> Result<Json> {
                                       if (Result<void> r = show_all(s, true); !r)
                                         return std::move(r).take_error();
                                       return Json(nullptr);
                                     }));
  results.push_back(set_json_handler(
      m, "set_app_theme", [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
        // "light" and "dark" map to themes. When get_optional yields no value, chosen stays empty
        // and that empty choice is passed to the platform. Any other string is rejected.
        auto theme = args.get_optional<std::string>("theme");
        if (!theme) return std::move(theme).take_error();
        std::optional<Theme> chosen;
        if (*theme == "light") {
          chosen = Theme::Light;
        } else if (*theme == "dark") {
          chosen = Theme::Dark;
        } else if (*theme) {
          return invalid_arg(call.command, "theme", "expected \"light\", \"dark\" or null");
        }
        if (Result<void> r = s.platform().set_app_theme(chosen); !r) {
          return std::move(r).take_error();
        }
        return Json(nullptr);
      }));
  // There is no dock on Linux; the value is checked and nothing changes.
  results.push_back(set_json_handler(
      m, "set_dock_visibility", [](Shell&, ModuleCall&, const CommandArgs& args) -> Result<Json> {
        // The argument must still be a boolean, otherwise the call fails.
        auto visible = args.get<bool>("visible");
        if (!visible) return std::move(visible).take_error();
        return Json(nullptr);
      }));
  results.push_back(set_json_handler(m, "fetch_data_store_identifiers",
                                     [](Shell& s, ModuleCall&, const CommandArgs&) -> Result<Json> {
                                       // Each identifier is returned as an array of byte numbers,
                                       // the same form that remove_data_store reads back through
                                       // store_identifier.
                                       auto ids = s.platform().data_store_identifiers();
                                       if (!ids) return std::move(ids).take_error();
                                       Json out = Json::array();
                                       for (const auto& id : *ids)
                                         out.push_back(
                                             Json(std::vector<std::uint8_t>(id.begin(), id.end())));
                                       return out;
                                     }));
  results.push_back(
      set_json_handler(m, "remove_data_store",
                       [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
                         auto id = store_identifier(call, args);
                         if (!id) return std::move(id).take_error();
                         if (Result<void> r = s.platform().remove_data_store(*id); !r) {
                           return std::move(r).take_error();
                         }
                         return Json(nullptr);
                       }));
  for (auto& result : results) {
    if (!result) return std::move(result).take_error();
  }
  return {};
}

}  // namespace

// Fails when the shell has no "app" module. Otherwise it adds the identity, listener and
// application commands in that order.
Result<void> add_app_commands(Shell& shell) {
  auto found = command_module(shell, "app");
  if (!found) return std::move(found).take_error();
  CommandModule& module = **found;
  if (Result<void> r = add_identity(module); !r) return r;
  if (Result<void> r = add_listeners(module); !r) return r;
  return add_application_commands(module);
}

}  // namespace sash::modules
