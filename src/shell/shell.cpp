/*
 * Builds and runs the application shell. `ShellBuilder` gathers hooks, menu choices, preparers and
 * module extensions. `build` then creates the manager, the platform backend and the window host in
 * that order, installs the menu, and registers and initialises modules. `Shell::run` routes each
 * run event through `on_run_event`; the first ready event triggers `setup`, which creates the
 * configured windows and runs the setup hook once. Each window's web view plan passes through
 * every registered preparer before the host creates it, and modules are told once the window is
 * recorded.
 */
#include "shell/shell.hpp"

#include <utility>

#include "base/fatal.hpp"
#include "webview/channel.hpp"
#include "webview/content_scheme.hpp"
#include "webview/page_scripts.hpp"

namespace sash {

namespace {
constexpr std::string_view kOsName = "linux";
}  // namespace

// A failing entropy source makes creation fail. The default setup hook does nothing and succeeds,
// so `setup` never has to handle a missing hook after `create`.
Result<ShellBuilder> ShellBuilder::create(const EntropySource& entropy) {
  auto key = make_invoke_key(entropy);
  if (!key) return std::move(key).take_error();
  ShellBuilder builder;
  builder.invoke_key_ = std::move(key).value();
  // The invoke init script is computed once here from the key and the fixed OS name, and handed to
  // the manager in `build`.
  builder.invoke_script_ = invoke_init_script(builder.invoke_key_, kOsName);
  builder.setup_ = [](Shell&) { return Result<void>{}; };
  return builder;
}

ShellBuilder& ShellBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

ShellBuilder& ShellBuilder::menu(MenuBuilder builder) {
  menu_builder_ = std::move(builder);
  return *this;
}

ShellBuilder& ShellBuilder::enable_default_menu(bool enabled) {
  default_menu_ = enabled;
  return *this;
}

ShellBuilder& ShellBuilder::default_menu_builder(MenuBuilder builder) {
  default_menu_builder_ = std::move(builder);
  return *this;
}

ShellBuilder& ShellBuilder::menu_installer(MenuInstaller installer) {
  menu_installer_ = std::move(installer);
  return *this;
}

ShellBuilder& ShellBuilder::add_webview_preparer(WebViewPreparer preparer) {
  webview_preparers_.push_back(std::move(preparer));
  return *this;
}

ShellBuilder& ShellBuilder::add_window_created_hook(WindowCreatedHook hook) {
  window_created_hooks_.push_back(std::move(hook));
  return *this;
}

ShellBuilder& ShellBuilder::add_module_extension(ModuleExtension extension) {
  module_extensions_.push_back(std::move(extension));
  return *this;
}

Result<std::unique_ptr<Shell>> ShellBuilder::build(AppContext context,
                                                   const PlatformFactory& make_platform) {
  // An application's own menu wins; otherwise the default one, when enabled.
  std::optional<MenuBuilder> menu_builder = std::move(menu_builder_);
  // The default menu builder is only a fallback: it is copied when no application menu was given
  // and the default menu is enabled.
  if (!menu_builder && default_menu_ && default_menu_builder_) {
    menu_builder = default_menu_builder_;
  }

  std::unique_ptr<Shell> shell(new Shell());
  // The context is moved into the manager first because `make_platform` and every later step read
  // it through the manager.
  shell->manager_ = std::make_unique<Manager>(std::move(context), invoke_key_, invoke_script_);
  auto platform = make_platform(shell->manager_->context());
  if (!platform) return std::move(platform).take_error();
  // A factory can succeed yet return a null backend, and that case is turned into an error here.
  if (!platform.value()) return Error{"no platform backend"};
  shell->platform_ = std::move(platform).value();
  auto host = WindowHost::create(*shell->platform_);
  if (!host) return std::move(host).take_error();
  shell->host_ = std::move(host).value();
  shell->setup_hook_ = std::move(setup_);
  shell->webview_preparers_ = std::move(webview_preparers_);
  shell->window_created_hooks_ = std::move(window_created_hooks_);

  // The menu bar exists before any window.
  if (menu_builder) {
    // The menu is built with the shell available, then recorded and set as the application menu.
    // The optional installer runs only after that, and if it fails the build fails.
    auto menu = (*menu_builder)(*shell);
    if (!menu) return std::move(menu).take_error();
    shell->manager_->record_menu(menu.value());
    shell->manager_->set_app_menu(menu.value());
    if (menu_installer_) {
      if (Result<void> installed = menu_installer_(*shell, menu.value()); !installed) {
        return std::move(installed).take_error();
      }
    }
  }

  Manager& manager = *shell->manager_;
  // Order matters. Built-in modules come first, then shared state, then the channel module, then
  // extensions, and only then `init_modules`. Extensions therefore run after all of these exist,
  // and initialisation sees every registered module. The first failure aborts the build.
  for (auto& module : make_builtin_modules()) {
    if (Result<void> added = manager.register_module(std::move(module)); !added)
      return std::move(added).take_error();
  }
  auto environment = read_process_environment();
  if (!environment) return std::move(environment).take_error();
  manager.state().manage(std::make_shared<ProcessEnvironment>(std::move(environment).value()));
  manager.state().manage(std::make_shared<Scopes>());
  manager.state().manage(std::make_shared<ChannelDataQueue>());
  if (Result<void> added = manager.register_module(make_channel_module()); !added)
    return std::move(added).take_error();
  for (const auto& extension : module_extensions_) {
    if (Result<void> extended = extension(*shell); !extended)
      return std::move(extended).take_error();
  }
  if (Result<void> initialised = manager.init_modules(*shell); !initialised)
    return std::move(initialised).take_error();
  return shell;
}

Shell::~Shell() {
  // Windows and web views go before the backend that made them.
  host_.reset();
  // The manager is released after the host and before the platform.
  manager_.reset();
  platform_.reset();
}

int Shell::run(RunEventCallback callback) {
  // The callback is stored before the loop starts, so the first event already reaches it.
  callback_ = std::move(callback);
  return host_->run([this](RunEvent& event) { on_run_event(event); });
}

void Shell::forward_menu_event(std::string id) {
  // A message that cannot be delivered is dropped without a report.
  static_cast<void>(host_->send_menu_event(std::move(id)));
}

void Shell::on_run_event(RunEvent& event) {
  // `setup_done_` makes setup run on the first ready event only. A setup error is fatal and its
  // text is prefixed with `kSetupFailure`.
  if (std::holds_alternative<ReadyEvent>(event) && !setup_done_) {
    setup_done_ = true;
    if (Result<void> done = setup(); !done) fatal(std::string(kSetupFailure) + done.error());
  }

  if (const auto* window_event = std::get_if<WindowRunEvent>(&event)) {
    if (std::holds_alternative<WindowDestroyed>(window_event->event)) {
      // The destroyed window is dropped from the manager before modules and the callback see the
      // event.
      manager_->remove_window(window_event->label);
    }
  }

  if (const auto* menu_event = std::get_if<MenuRunEvent>(&event)) {
    // Listeners of the whole application, of live windows, then modules, then the callback.
    MenuEventSinks sinks;
    // `window_exists` lets menu delivery skip windows the manager no longer knows. Modules and the
    // callback receive the original run event, not the `MenuEvent`.
    sinks.window_exists = [this](std::string_view label) {
      return manager_->has_window(std::string(label));
    };
    sinks.modules = [this, &event](const MenuEvent&) {
      manager_->for_each_module([&](Module& module) { module.on_run_event(*this, event); });
    };
    sinks.run_event_callback = [this, &event](const MenuEvent&) {
      if (callback_) callback_(*this, event);
    };
    manager_->menu_listeners().deliver(MenuEvent{menu_event->id}, sinks);
    // Returning here keeps menu events out of the general pass below, so modules and the callback
    // get them only through the sinks.
    return;
  }

  manager_->for_each_module([&](Module& module) { module.on_run_event(*this, event); });
  if (callback_) callback_(*this, event);

  // Resources are released only after every module and the callback have handled the exit event.
  if (std::holds_alternative<ExitEvent>(event)) manager_->release_resources();
}

Result<void> Shell::setup() {
  // Configured windows with `create` set are made in configuration order. The first failure
  // returns at once, skipping content setup and the hook.
  for (const WindowDefinition& definition : manager_->config().app.windows) {
    if (!definition.create) continue;
    if (Result<void> created = create_window(definition); !created) return created;
  }
  manager_->context().content.setup();
  // The hook is moved out and cleared so it can run at most once.
  SetupHook hook = std::move(setup_hook_);
  setup_hook_ = nullptr;
  if (hook) return hook(*this);
  return {};
}

Result<platform::WebViewPlan> Shell::webview_plan(const WindowDefinition& definition) {
  platform::WebViewPlan plan;
  plan.label = definition.label;
  plan.url = start_address(definition.url);
  plan.settings = webview_settings_for(definition);
  // Preparers run in registration order on the same plan, and the first failure discards the plan.
  for (const auto& prepare : webview_preparers_) {
    if (Result<void> prepared = prepare(*this, definition, plan); !prepared) {
      return std::move(prepared).take_error();
    }
  }
  return plan;
}

Result<void> Shell::create_window(const WindowDefinition& definition) {
  auto plan = webview_plan(definition);
  if (!plan) return std::move(plan).take_error();
  // The host creates the window with the default icon. Only on success does the manager record the
  // window, with one web view labelled like the window. Window-created hooks then run, followed by
  // each module's `on_window_ready`.
  Result<void> created = host_->create_window(definition, default_icon_image(manager_->context()),
                                              std::move(plan).value());
  if (!created) return created;
  manager_->add_window(definition.label, {definition.label});
  for (const auto& hook : window_created_hooks_) hook(*this, definition.label);
  manager_->for_each_module(
      [&](Module& module) { module.on_window_ready(*this, definition.label); });
  return {};
}

// The size is always 32 by 32. The context's icon bytes are copied as they are.
platform::IconImage default_icon_image(const AppContext& context) {
  platform::IconImage icon;
  icon.width = 32;
  icon.height = 32;
  icon.rgba.assign(context.default_window_icon.begin(), context.default_window_icon.end());
  return icon;
}

platform::WebViewSettings webview_settings_for(const WindowDefinition& d) {
  platform::WebViewSettings settings;
  settings.user_agent = d.user_agent;
  settings.incognito = d.incognito;
  settings.data_store_identifier = d.data_store_identifier;
  settings.data_directory = d.data_directory;
  settings.background_color = d.background_color;
  settings.background_throttling = d.background_throttling;
  settings.javascript_disabled = d.javascript_disabled;
  settings.zoom_hotkeys_enabled = d.zoom_hotkeys_enabled;
  settings.drag_drop_enabled = d.drag_drop_enabled;
  settings.accept_first_mouse = d.accept_first_mouse;
  // An unset `devtools` means devtools are off.
  settings.devtools = d.devtools.value_or(false);
  settings.allow_link_preview = d.allow_link_preview;
  settings.transparent = d.transparent;
  return settings;
}

}  // namespace sash
