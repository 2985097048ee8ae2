/*
 * Decodes the arguments of the event module's four commands and runs each command on the main
 * thread. listen evaluates a listener script in the calling web view and records the listener, and
 * unlisten drops that record. emit and emit_to pass the event to emit_event, either to every
 * listener or to one target. Each argument reader returns the error of the first key that fails,
 * and the handler sends that text back as the call's error. install_event_module only sets
 * handlers, so a module named "event" must already be registered.
 */
#include "shell/event_module.hpp"

#include <functional>
#include <string_view>
#include <utility>

#include "shell/module.hpp"
#include "shell/shell.hpp"
#include "shell/shell_events.hpp"

namespace sash {
namespace {

using json = nlohmann::json;

// Used for a key that was present but failed a check; key "event" on command "listen" gives
// "invalid args `event` for command `listen`: " followed by the reason.
Error invalid_arg(const CommandArgs& args, std::string_view key, std::string_view reason) {
  return Error{"invalid args `" + std::string(key) + "` for command `" + args.cmd() +
               "`: " + std::string(reason)};
}

// A missing or mistyped `event` keeps the error from args.get; only a string that
// is_valid_event_name rejects gets the kEventNameError text.
Result<std::string> read_event_name(const CommandArgs& args) {
  auto name = args.get<std::string>("event");
  if (!name) return std::move(name).take_error();
  if (!is_valid_event_name(*name)) return invalid_arg(args, "event", kEventNameError);
  return std::move(name).value();
}

// `target` is read as raw JSON first, so a shape that event_target_from_json rejects reports that
// function's own reason under the `target` key.
Result<EventTarget> read_target(const CommandArgs& args) {
  auto value = args.get<json>("target");
  if (!value) return std::move(value).take_error();
  auto target = event_target_from_json(*value);
  if (!target) return invalid_arg(args, "target", target.error());
  return std::move(target).value();
}

// Successful unlisten and emit calls answer with the JSON literal null.
void respond_null(ModuleCall& call) { call.respond(ResponseJson{"null"}); }

// The message is wrapped as a JSON string, so the page receives a string as the error value.
void respond_error(ModuleCall& call, std::string message) {
  call.respond(ResponseError{json(std::move(message))});
}

// Runs a handler on the main thread (at once when already there).
CommandModule::Handler on_main_thread(std::function<void(Shell&, ModuleCall&)> handler) {
  return [handler = std::move(handler)](Shell& shell, ModuleCall& call) {
    if (shell.host().is_main_thread()) {
      handler(shell, call);
      return;
    }
    // Off the main thread, the call is moved into a shared_ptr so the copyable task can own it.
    // `call` is empty afterwards, and every later answer goes through `moved`.
    auto moved = std::make_shared<ModuleCall>(std::move(call));
    // The task keeps a reference to the shell, so the shell must outlive it. A false result means
    // the task will not run, so the call is answered here instead of being left open.
    if (!shell.host().post_task([handler, &shell, moved] { handler(shell, *moved); })) {
      respond_error(*moved, "the event loop is not running");
    }
  };
}

// A missing web view is caught before an id is taken. The listener script runs before the listener
// is recorded and the id is returned.
void handle_listen(Shell& shell, ModuleCall& call) {
  auto args = read_listen_args(CommandArgs(call.command, call.call.body));
  if (!args) return respond_error(call, args.error());
  platform::NativeWebView* webview = shell.host().webview(call.webview_label);
  if (webview == nullptr) return respond_error(call, "failed to acquire webview reference");
  // The id is sent to the page as decimal text, so 7 becomes "7". This is the value the page later
  // passes back as eventId.
  const std::uint32_t id = next_event_id();
  webview->evaluate_script(listen_script(args->event, id, args->target, args->handler));
  shell.manager().event_listeners().add(call.webview_label, args->event, id, args->target);
  call.respond(ResponseJson{std::to_string(id)});
}

void handle_unlisten(Shell& shell, ModuleCall& call) {
  auto args = read_unlisten_args(CommandArgs(call.command, call.call.body));
  if (!args) return respond_error(call, args.error());
  // The answer is null whatever remove did.
  shell.manager().event_listeners().remove(call.webview_label, args->event, args->event_id);
  respond_null(call);
}

void handle_emit(Shell& shell, ModuleCall& call, bool with_target) {
  auto args = read_emit_args(CommandArgs(call.command, call.call.body), with_target);
  if (!args) return respond_error(call, args.error());
  // plain emit passes with_target false, so args->target stays empty and the event goes to every
  // listener.
  const EmitFilter filter = args->target ? EmitFilter::to(*args->target) : EmitFilter::everyone();
  if (Result<void> done = emit_event(shell, args->event, args->payload, filter); !done) {
    return respond_error(call, done.error());
  }
  respond_null(call);
}

}  // namespace

// Keys are checked in the order event, target, handler. A call missing both event and handler
// reports only the event error.
Result<ListenArgs> read_listen_args(const CommandArgs& args) {
  auto event = read_event_name(args);
  if (!event) return std::move(event).take_error();
  auto target = read_target(args);
  if (!target) return std::move(target).take_error();
  auto handler = args.get<std::uint32_t>("handler");
  if (!handler) return std::move(handler).take_error();
  return ListenArgs{std::move(event).value(), std::move(target).value(), *handler};
}

Result<UnlistenArgs> read_unlisten_args(const CommandArgs& args) {
  auto event = read_event_name(args);
  if (!event) return std::move(event).take_error();
  auto id = args.get<std::uint32_t>("eventId");
  if (!id) return std::move(id).take_error();
  return UnlistenArgs{std::move(event).value(), *id};
}

// For emit_to, the target is checked before the event name, so a call that is bad in both reports
// the target.
Result<EmitArgs> read_emit_args(const CommandArgs& args, bool with_target) {
  EmitArgs out;
  if (with_target) {
    auto target = read_target(args);
    if (!target) return std::move(target).take_error();
    out.target = std::move(target).value();
  }
  auto event = read_event_name(args);
  if (!event) return std::move(event).take_error();
  out.event = std::move(event).value();
  // get_optional separates an absent payload, which becomes JSON null, from one that is present
  // but unreadable, which is an error.
  auto payload = args.get_optional<json>("payload");
  if (!payload) return std::move(payload).take_error();
  out.payload = payload->value_or(json(nullptr));
  return out;
}

Result<void> install_event_module(Shell& shell) {
  // dynamic_cast gives null both when no "event" module exists and when that module is not a
  // CommandModule; both cases give the same error.
  auto* module = dynamic_cast<CommandModule*>(shell.manager().find_module("event"));
  if (module == nullptr) return Error{"the event module is not registered"};
  const std::pair<std::string_view, CommandModule::Handler> handlers[] = {
      {"listen", on_main_thread(handle_listen)},
      {"unlisten", on_main_thread(handle_unlisten)},
      {"emit", on_main_thread([](Shell& s, ModuleCall& c) { handle_emit(s, c, false); })},
      {"emit_to", on_main_thread([](Shell& s, ModuleCall& c) { handle_emit(s, c, true); })},
  };
  // Setting stops at the first handler that is refused, and the handlers set before it stay in
  // place.
  for (const auto& [command, handler] : handlers) {
    if (Result<void> set = module->set_handler(command, handler); !set) return set;
  }
  return {};
}

}  // namespace sash
