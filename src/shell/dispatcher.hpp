#pragma once
// Handles decoded command calls, whichever transport brought them: the invoke-key check, the
// call's origin, the access decision and the hand-off to a module, with one answer per call.

#include <functional>
#include <string>
#include <string_view>

#include "webview/ipc_codec.hpp"

namespace sash {

class Shell;

// Receives the answer to one call; may be called from any thread.
using AnswerFn = std::function<void(CommandResponse)>;

// The text a call gets when every copy of its responder was dropped without an answer.
[[nodiscard]] std::string unanswered_call_message(std::string_view cmd);

// Wraps `sink` so that only the first response of a call goes out, from whichever thread, and
// a call whose responder is dropped unanswered still gets an error instead of hanging the page.
[[nodiscard]] AnswerFn answer_once(std::string cmd, AnswerFn sink);

// Handles one decoded call that came from the web view `webview_label`, on the main thread.
// A call with the wrong invoke key gets one line on standard error and is never answered;
// every other call reaches `sink` exactly once, at once or later from any thread.
void dispatch_call(Shell& shell, CommandCall call, const std::string& webview_label, AnswerFn sink);

}  // namespace sash
