/*
 * Routes one page command call to a module. After the invoke key check, the caller's sink is
 * wrapped so it fires at most once, and a call dropped without an answer still gets an error when
 * the last responder copy goes away. Grants come from the access table for the call's window, web
 * view and origin. decide_dispatch then picks a rejection, the application or a module, and the
 * module receives a ModuleCall carrying the once-only responder. Non-fatal exceptions become error
 * answers.
 */
#include "shell/dispatcher.hpp"

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base/fatal.hpp"
#include "context/command_access.hpp"
#include "shell/shell.hpp"

namespace sash {

namespace {

// Shared by every copy of one call's responder.
class AnswerState {
 public:
  AnswerState(std::string cmd, AnswerFn sink) : cmd_(std::move(cmd)), sink_(std::move(sink)) {}
  AnswerState(const AnswerState&) = delete;
  AnswerState& operator=(const AnswerState&) = delete;

  // Runs when the last responder copy is released. If nothing answered, the sink still receives an
  // error naming the command.
  ~AnswerState() {
    if (answered_.exchange(true)) return;
    try {
      sink_(ResponseError{nlohmann::json(unanswered_call_message(cmd_))});
    } catch (...) {
      // A destructor must not throw; the answer is lost either way.
    }
  }

  void answer(CommandResponse response) {
    // exchange lets only the first answer through, even when copies race on different threads.
    if (answered_.exchange(true)) return;
    sink_(std::move(response));
  }

 private:
  std::string cmd_;
  AnswerFn sink_;
  std::atomic<bool> answered_{false};
};

void report_wrong_invoke_key() {
  std::string line(kWrongInvokeKeyLine);
  line += '\n';
  // One write, so the line is never interleaved with another thread's output.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

ResponseError failure(std::string message) {
  return ResponseError{nlohmann::json(std::move(message))};
}

}  // namespace

std::string unanswered_call_message(std::string_view cmd) {
  return "command " + std::string(cmd) + " ended without an answer";
}

AnswerFn answer_once(std::string cmd, AnswerFn sink) {
  auto state = std::make_shared<AnswerState>(std::move(cmd), std::move(sink));
  return [state](CommandResponse response) { state->answer(std::move(response)); };
}

void dispatch_call(Shell& shell, CommandCall call, const std::string& webview_label,
                   AnswerFn sink) {
  Manager& manager = shell.manager();
  // A wrong key gets no answer at all, only a line on standard error; no responder is made for it.
  if (!invoke_key_matches(manager.invoke_key(), call.invoke_key)) {
    report_wrong_invoke_key();
    return;
  }
  // Copied because call is moved into the module call below, while the catch handlers still need
  // the name.
  const std::string cmd = call.cmd;
  AnswerFn respond = answer_once(cmd, std::move(sink));
  try {
    const CallOrigin origin = origin_of_call(call.call_url);
    std::string window_label;
    bool has_app_command_table = false;
    // The table's lock only around the lookup; the grants come back as a copy.
    std::optional<std::vector<GrantEntry>> grants =
        manager.with_access_table([&](const AccessTable& table) {
          window_label = manager.window_of_webview(webview_label).value_or(std::string());
          has_app_command_table = table.has_app_command_table;
          return table.resolve(call.cmd, window_label, webview_label, origin);
        });

    // Only reports whether the module and command exist, which is all decide_dispatch needs from
    // the manager.
    const ModuleLookup lookup = [&manager](std::string_view module, std::string_view command) {
      const Module* found = manager.find_module(module);
      if (found == nullptr) return CommandLookup::kNoModule;
      return found->has_command(command) ? CommandLookup::kFound : CommandLookup::kNoCommand;
    };
    // The false tells decide_dispatch that no application handler exists.
    const DispatchFacts facts{call.cmd, origin, grants, has_app_command_table,
                              /*has_app_command_handler=*/false};
    DispatchDecision decision = decide_dispatch(facts, lookup);

    if (auto* rejected = std::get_if<Rejected>(&decision)) {
      respond(failure(std::move(rejected->message)));
      return;
    }
    if (auto* application = std::get_if<ToApplication>(&decision)) {
      // This shell has no application command handler.
      respond(failure("Command " + application->key + " not found"));
      return;
    }
    auto& target = std::get<ToModule>(decision);
    Module* module = manager.find_module(target.module);
    // The decision only names the module, so it is looked up again here.
    if (module == nullptr) {
      respond(failure("plugin " + target.module + " not found"));
      return;
    }
    ModuleCall module_call;
    module_call.command = std::move(target.command);
    module_call.call = std::move(call);
    module_call.window_label = std::move(window_label);
    module_call.webview_label = webview_label;
    // The local respond stays usable after this copy is handed over, which the catch handlers rely
    // on.
    module_call.respond = respond;
    module_call.grants = std::move(target.grants);
    module->handle(shell, std::move(module_call));
  } catch (const FatalError&) {
    // Fatal errors are rethrown unanswered; the unanswered-call error may still follow once the
    // last responder copy is released.
    throw;
  } catch (const std::exception& e) {
    // A command that throws answers with its message (ignored if it had answered already).
    respond(failure(e.what()));
  } catch (...) {
    respond(failure("command " + cmd + " failed"));
  }
}

}  // namespace sash
