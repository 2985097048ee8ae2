/*
 * Holds the manager's registries. Modules live in a vector guarded by modules_mutex_, which keeps
 * registration order for lookup, names, initialisation and visits. Here the window map, listener
 * records, menus and resource tables are used without a lock. Removing a window also drops the
 * event listeners of its web views and its menu listeners. The runtime thread pool is built in the
 * constructor.
 */
#include "shell/manager.hpp"

#include <algorithm>
#include <thread>

namespace sash {

// hardware_concurrency returns 0 when the count is unknown. Taking the max with 2 gives at least
// two workers, so 0 becomes 2 and 8 stays 8.
Manager::Manager(AppContext context, std::string invoke_key, std::string invoke_script)
    : context_(std::move(context)),
      invoke_key_(std::move(invoke_key)),
      invoke_script_(std::move(invoke_script)),
      runtime_(std::make_unique<ThreadPool>(
          std::max(2U, std::thread::hardware_concurrency()), "sash-runtime")) {}

// A null module is refused before the lock is taken. A duplicate name is found by scanning every
// registered module.
Result<void> Manager::register_module(std::unique_ptr<Module> module) {
  if (!module) return Error{"cannot register an empty module"};
  std::lock_guard lock(modules_mutex_);
  for (const auto& existing : modules_) {
    if (existing->name() == module->name()) {
      return Error{"a module named `" + std::string(module->name()) + "` is already registered"};
    }
  }
  modules_.push_back(std::move(module));
  return {};
}

Module* Manager::find_module(std::string_view name) const {
  std::lock_guard lock(modules_mutex_);
  for (const auto& module : modules_) {
    if (module->name() == name) return module.get();
  }
  return nullptr;
}

std::vector<std::string> Manager::module_names() const {
  std::lock_guard lock(modules_mutex_);
  std::vector<std::string> names;
  for (const auto& module : modules_) names.emplace_back(module->name());
  return names;
}

Result<void> Manager::init_modules(Shell& shell) {
  std::lock_guard lock(modules_mutex_);
  // Modules with no entry in module_settings get this one static null JSON, so the reference
  // passed to init stays valid.
  static const nlohmann::json kNoSettings;
  for (const auto& module : modules_) {
    auto it = context_.config.module_settings.find(std::string(module->name()));
    const nlohmann::json& settings =
        it == context_.config.module_settings.end() ? kNoSettings : it->second;
    // Modules before the failing one stay initialised, and later ones are never initialised.
    if (Result<void> done = module->init(shell, settings); !done) {
      return Error{"failed to initialize plugin `" + std::string(module->name()) +
                   "`: " + done.error()};
    }
  }
  return {};
}

// The pointers are copied under the lock and visit runs unlocked. visit can therefore call
// find_module or register_module without deadlocking on the non-recursive mutex. A module
// registered during the visits is not visited.
void Manager::for_each_module(const std::function<void(Module&)>& visit) const {
  std::vector<Module*> modules;
  {
    std::lock_guard lock(modules_mutex_);
    for (const auto& module : modules_) modules.push_back(module.get());
  }
  for (Module* module : modules) visit(*module);
}

// Adding a label that already exists replaces its list of web views.
void Manager::add_window(const std::string& label, std::vector<std::string> webview_labels) {
  windows_[label] = std::move(webview_labels);
}

void Manager::remove_window(const std::string& label) {
  auto it = windows_.find(label);
  // An unknown label is ignored.
  if (it == windows_.end()) return;
  for (const auto& webview : it->second) event_listeners_.forget_webview(webview);
  menu_listeners_.forget_window(label);
  windows_.erase(it);
}

bool Manager::has_window(const std::string& label) const { return windows_.contains(label); }

std::vector<std::string> Manager::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, views] : windows_) labels.push_back(label);
  return labels;
}

std::vector<std::string> Manager::webview_labels(const std::string& window_label) const {
  auto it = windows_.find(window_label);
  return it == windows_.end() ? std::vector<std::string>{} : it->second;
}

// A linear scan that returns the first window, in label order, whose list holds the web view.
std::optional<std::string> Manager::window_of_webview(const std::string& webview) const {
  for (const auto& [label, views] : windows_) {
    if (std::find(views.begin(), views.end(), webview) != views.end()) return label;
  }
  return std::nullopt;
}

void Manager::record_menu(MenuPtr menu) {
  // Null menus are not recorded.
  if (menu) menus_.push_back(std::move(menu));
}

ResourceTable& Manager::window_resources(const std::string& label) {
  // The table is created on first use. Because the map holds unique_ptrs, the returned reference
  // stays valid as other labels are added.
  auto& table = window_resources_[label];
  if (!table) table = std::make_unique<ResourceTable>();
  return *table;
}

ResourceTable& Manager::webview_resources(const std::string& label) {
  auto& table = webview_resources_[label];
  if (!table) table = std::make_unique<ResourceTable>();
  return *table;
}

// Tables are cleared but their map entries remain, so references handed out earlier still point to
// live, empty tables.
void Manager::release_resources() {
  app_resources_.clear();
  for (auto& [label, table] : window_resources_) table->clear();
  for (auto& [label, table] : webview_resources_) table->clear();
}

}  // namespace sash
