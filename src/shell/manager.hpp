#pragma once
// The shell's manager: owns the application context, the registry of windows and web views,
// the menus, the registered modules, the listener records, shared state and resource tables.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/thread_pool.hpp"
#include "context/app_context.hpp"
#include "shell/module.hpp"
#include "shell/resource_table.hpp"
#include "shell/state.hpp"
#include "webview/events.hpp"
#include "window_host/menu.hpp"
#include "window_host/menu_events.hpp"

namespace sash {

class Manager {
 public:
  Manager(AppContext context, std::string invoke_key, std::string invoke_script);
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  [[nodiscard]] const AppContext& context() const { return context_; }
  [[nodiscard]] const Config& config() const { return context_.config; }
  [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }
  [[nodiscard]] const std::string& invoke_script() const { return invoke_script_; }

  // The access table is the one mutable part of the context; every use takes its lock.
  template <class F>
  decltype(auto) with_access_table(F&& use) {
    std::lock_guard lock(access_mutex_);
    return std::forward<F>(use)(context_.access_table);
  }

  // Modules, by name, in registration order. A second module of the same name is refused.
  Result<void> register_module(std::unique_ptr<Module> module);
  [[nodiscard]] Module* find_module(std::string_view name) const;
  [[nodiscard]] std::vector<std::string> module_names() const;
  // Initialises every module in registration order with its settings entry; stops at the first
  // failure, whose text names the module.
  Result<void> init_modules(Shell& shell);
  // Calls `visit` for each module in registration order.
  void for_each_module(const std::function<void(Module&)>& visit) const;

  // The asynchronous runtime: scheme responses and asynchronous commands run on its workers.
  [[nodiscard]] ThreadPool& runtime() { return *runtime_; }

  [[nodiscard]] StateRegistry& state() { return state_; }
  [[nodiscard]] const StateRegistry& state() const { return state_; }

  // The shell's registry of windows and their web views.
  void add_window(const std::string& label, std::vector<std::string> webview_labels);
  void remove_window(const std::string& label);
  [[nodiscard]] bool has_window(const std::string& label) const;
  [[nodiscard]] std::vector<std::string> window_labels() const;
  [[nodiscard]] std::vector<std::string> webview_labels(const std::string& window_label) const;
  // The window that holds a web view, if any.
  [[nodiscard]] std::optional<std::string> window_of_webview(const std::string& webview) const;

  [[nodiscard]] ListenerRegistry& event_listeners() { return event_listeners_; }
  [[nodiscard]] MenuEventListeners& menu_listeners() { return menu_listeners_; }

  void record_menu(MenuPtr menu);
  [[nodiscard]] const std::vector<MenuPtr>& menus() const { return menus_; }
  void set_app_menu(MenuPtr menu) { app_menu_ = std::move(menu); }
  [[nodiscard]] const MenuPtr& app_menu() const { return app_menu_; }

  [[nodiscard]] ResourceTable& app_resources() { return app_resources_; }
  [[nodiscard]] ResourceTable& window_resources(const std::string& label);
  [[nodiscard]] ResourceTable& webview_resources(const std::string& label);
  // The application's table first, then each window's, then each web view's.
  void release_resources();

 private:
  AppContext context_;
  std::string invoke_key_;
  std::string invoke_script_;
  std::mutex access_mutex_;

  mutable std::mutex modules_mutex_;
  std::vector<std::unique_ptr<Module>> modules_;

  StateRegistry state_;
  std::map<std::string, std::vector<std::string>> windows_;  // label -> its web views
  ListenerRegistry event_listeners_;
  MenuEventListeners menu_listeners_;
  std::vector<MenuPtr> menus_;
  MenuPtr app_menu_;

  ResourceTable app_resources_;
  std::map<std::string, std::unique_ptr<ResourceTable>> window_resources_;
  std::map<std::string, std::unique_ptr<ResourceTable>> webview_resources_;

  // Last, so its workers finish their queued tasks while everything they read still exists.
  std::unique_ptr<ThreadPool> runtime_;
};

}  // namespace sash
