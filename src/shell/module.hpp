#pragma once
// Built-in modules: named command tables that the page bridge dispatches to.

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "context/access_table.hpp"
#include "webview/ipc_codec.hpp"
#include "window_host/run_event.hpp"

namespace sash {

class Shell;

// One command call that passed the access gate, on the main thread.
struct ModuleCall {
  std::string command;  // the name inside the module
  CommandCall call;
  std::string window_label;
  std::string webview_label;
  // Answers the page; call exactly once (it may be moved to another thread).
  std::function<void(CommandResponse)> respond;
  // The grant entries that let the call through (empty for a call that needs none).
  std::vector<GrantEntry> grants;
};

class Module {
 public:
  virtual ~Module() = default;
  [[nodiscard]] virtual std::string_view name() const = 0;
  [[nodiscard]] virtual bool has_command(std::string_view command) const = 0;
  // Receives the module's entry of the configuration's module settings (null when none).
  virtual Result<void> init(Shell& shell, const nlohmann::json& settings) = 0;
  virtual void handle(Shell& shell, ModuleCall call) = 0;
  // A window and its web view are ready.
  virtual void on_window_ready(Shell& shell, const std::string& label) = 0;
  virtual void on_run_event(Shell& shell, const RunEvent& event) = 0;
};

// A module made of its name and command list, with handlers added by command name. A listed
// command without a handler answers as an unknown one.
class CommandModule : public Module {
 public:
  using Handler = std::function<void(Shell&, ModuleCall&)>;
  CommandModule(std::string name, std::vector<std::string> commands)
      : name_(std::move(name)), commands_(std::move(commands)) {}

  [[nodiscard]] std::string_view name() const override { return name_; }
  [[nodiscard]] bool has_command(std::string_view command) const override;
  Result<void> init(Shell&, const nlohmann::json& settings) override {
    settings_ = settings;
    return {};
  }
  void handle(Shell& shell, ModuleCall call) override;
  void on_window_ready(Shell&, const std::string&) override {}
  void on_run_event(Shell&, const RunEvent&) override {}

  // Fails for a command the module does not list.
  Result<void> set_handler(std::string_view command, Handler handler);
  [[nodiscard]] const std::vector<std::string>& commands() const { return commands_; }
  [[nodiscard]] const nlohmann::json& settings() const { return settings_; }

 private:
  std::string name_;
  std::vector<std::string> commands_;
  std::map<std::string, Handler, std::less<>> handlers_;
  nlohmann::json settings_;
};

// The built-in modules in registration order, each with its command list from the catalog,
// then the channel module.
[[nodiscard]] std::vector<std::unique_ptr<CommandModule>> make_builtin_modules();
[[nodiscard]] std::unique_ptr<CommandModule> make_channel_module();

}  // namespace sash
