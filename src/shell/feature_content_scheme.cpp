// The built-in content under `sash://localhost`, served on every web view. The web view's call
// only checks the request and queues a task; the runtime's workers decompress and answer, so
// several requests may be in flight and finish in any order.

#include <memory>
#include <string>
#include <utility>

#include "base/thread_pool.hpp"
#include "shell/features.hpp"
#include "webview/content_scheme.hpp"

namespace sash {
namespace {

// What the web view is handed: passing headers lower-cased, then content-type and
// content-length, and the whole body.
platform::SchemeResponse for_webview(SchemeResponse response) {
  WebViewResponse shaped = to_webview_response(response);
  platform::SchemeResponse out;
  out.status = shaped.status;
  out.headers = std::move(shaped.headers);
  out.body = std::move(response.body);
  return out;
}

HeaderList configured_headers(const Config& config) {
  HeaderList headers;
  if (config.app.security.headers) {
    for (const auto& [name, value] : *config.app.security.headers)
      headers.emplace_back(name, value);
  }
  return headers;
}

struct SchemeContext {
  const ContentTable* table;
  std::string origin;
  HeaderList extra_headers;
};

platform::SchemeHandler content_scheme_handler(Manager& manager, std::string origin) {
  auto context = std::make_shared<const SchemeContext>(SchemeContext{
      &manager.context().content, std::move(origin), configured_headers(manager.config())});
  ThreadPool* runtime = &manager.runtime();
  platform::SchemeHandler handler;
  handler.scheme = std::string(kContentScheme);
  handler.handle = [context, runtime](platform::SchemeRequest request,
                                      platform::SchemeResponder responder) {
    if (!validate_request(request.method, request.url, request.headers)) {
      // Answered as it stands: no headers at all, not even a content-length.
      SchemeResponse invalid = invalid_request_response();
      responder.respond(platform::SchemeResponse{invalid.status, std::move(invalid.headers),
                                                 std::move(invalid.body)});
      return;
    }
    // A task the runtime no longer takes (it is shutting down with the process) leaves the
    // request unanswered, the same as a closed web view.
    runtime->post([context, url = std::move(request.url), responder = std::move(responder)] {
      responder.respond(for_webview(
          content_scheme_response(url, *context->table, context->origin, context->extra_headers)));
    });
  };
  return handler;
}

}  // namespace

void add_content_scheme(ShellBuilder& builder) {
  builder.add_webview_preparer(
      [](Shell& shell, const WindowDefinition& definition, platform::WebViewPlan& plan) {
        for (const platform::SchemeHandler& existing : plan.scheme_handlers) {
          if (existing.scheme == kContentScheme) return Result<void>{};
        }
        plan.scheme_handlers.push_back(
            content_scheme_handler(shell.manager(), window_origin(definition.url)));
        return Result<void>{};
      });
}

}  // namespace sash
