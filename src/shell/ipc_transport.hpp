#pragma once
// The two transports of command calls: requests of the "ipc" scheme and texts posted to the
// "ipc" script-message handler. Both decode, hand the call to the dispatcher and carry its
// answer back to the page.

#include <string>
#include <string_view>

#include "platform/webview.hpp"
#include "webview/ipc_codec.hpp"

namespace sash {

class Shell;

inline constexpr std::string_view kIpcScheme = "ipc";

// The backend's form of a scheme response.
[[nodiscard]] platform::SchemeResponse to_scheme_response(const IpcResponse& response);

// Answers one request of the "ipc" scheme: OPTIONS and wrong methods at once, a POST from an
// unknown web view or one that does not decode with 500, everything else through the
// dispatcher. Main thread; the answer may come later from any thread.
void handle_ipc_request(Shell& shell, const platform::SchemeRequest& request,
                        const platform::SchemeResponder& responder);

// Handles one text posted by web view `webview_label` whose page is at `page_url`. A text that
// does not decode gets a console error in the page and no answer; answers are evaluated in the
// page through the event loop.
void handle_ipc_message(Shell& shell, const std::string& webview_label, std::string_view text,
                        std::string_view page_url);

}  // namespace sash
