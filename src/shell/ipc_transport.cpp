/*
 * Carries command calls between pages and the dispatcher over two routes. A scheme request passes
 * checks in order: method, known web view, URL, then decoding. Each failure is answered at once,
 * and a decoded call is dispatched with a callback that turns the CommandResponse back into a
 * scheme response. A script message is decoded together with its page URL; a failure becomes a
 * console error in the page. Answers to messages become scripts that page_evaluator runs through
 * the event loop, so the dispatcher may answer from any thread.
 */
#include "shell/ipc_transport.hpp"

#include <functional>
#include <optional>
#include <utility>

#include "base/url.hpp"
#include "shell/dispatcher.hpp"
#include "shell/shell.hpp"

namespace sash {

namespace {

HeaderMap to_header_map(const platform::HeaderList& headers) {
  HeaderMap map;
  // Every entry is passed to add in order, repeated names included.
  for (const auto& [name, value] : headers) map.add(name, value);
  return map;
}

// Evaluates a script in a web view on a later pass of the event loop; dropped when the loop
// has ended or the web view is gone by then. Made on the main thread, used from any thread: it
// holds only the loop's proxy, and the host is touched only by the loop itself.
std::function<void(std::string)> page_evaluator(Shell& shell, std::string webview_label) {
  // The host pointer and proxy are taken now because the returned function may run later on
  // another thread.
  WindowHost* host = &shell.host();
  LoopProxy proxy = shell.host().proxy();
  return [host, proxy, label = std::move(webview_label)](std::string script) {
    // The result of send is ignored, so a script sent after the loop has ended is silently lost.
    static_cast<void>(proxy.send([host, label, script = std::move(script)] {
      if (platform::NativeWebView* view = host->webview(label)) view->evaluate_script(script);
    }));
  };
}

}  // namespace

platform::SchemeResponse to_scheme_response(const IpcResponse& response) {
  platform::SchemeResponse out;
  out.status = response.status;
  for (const Header& header : response.headers.entries()) {
    out.headers.emplace_back(header.name, header.value);
  }
  out.body = response.body;
  return out;
}

void handle_ipc_request(Shell& shell, const platform::SchemeRequest& request,
                        const platform::SchemeResponder& responder) {
  // A response from ipc_method_response means the method is answered without dispatch; nullopt
  // lets the request continue.
  if (std::optional<IpcResponse> early = ipc_method_response(request.method)) {
    responder.respond(to_scheme_response(*early));
    return;
  }
  // This check comes before decoding, so a request from an unknown web view gets the no-webview
  // response even if its body would not decode.
  if (shell.host().webview(request.webview_label) == nullptr) {
    responder.respond(to_scheme_response(ipc_no_webview_response()));
    return;
  }
  const std::optional<Url> url = parse_url(request.url);
  if (!url) {
    responder.respond(to_scheme_response(ipc_failure_response("invalid ipc request URL")));
    return;
  }
  // Only the URL's path is given to the decoder, together with the headers and the body.
  Result<CommandCall> call = decode_ipc_request(
      IpcSchemeRequest{request.method, url->path, to_header_map(request.headers), request.body});
  if (!call) {
    responder.respond(to_scheme_response(ipc_failure_response(call.error())));
    return;
  }
  // The responder is copied into the answer function so it stays usable after this function
  // returns, since the answer may come later.
  dispatch_call(shell, std::move(call).value(), request.webview_label,
                [responder](CommandResponse response) {
                  responder.respond(to_scheme_response(ipc_answer_response(response)));
                });
}

void handle_ipc_message(Shell& shell, const std::string& webview_label, std::string_view text,
                        std::string_view page_url) {
  Result<CommandCall> call = decode_script_message(text, page_url);
  if (!call) {
    // An undecodable text gets no answer at all, and if the web view is gone not even the console
    // error.
    if (platform::NativeWebView* view = shell.host().webview(webview_label)) {
      view->evaluate_script(console_error_script(call.error()));
    }
    return;
  }
  // Both ids are copied before `call` is moved into dispatch_call, because the answer function
  // still needs them afterwards.
  const std::uint32_t callback = call->callback;
  const std::uint32_t error = call->error;
  dispatch_call(
      shell, std::move(call).value(), webview_label,
      [evaluate = page_evaluator(shell, webview_label), callback, error](CommandResponse response) {
        evaluate(answer_script(response, callback, error));
      });
}

}  // namespace sash
