/*
 * Exercises the two transports that carry page calls into dispatch. One is the "ipc" scheme
 * handler, which answers each request with a SchemeResponse holding status, headers and body. The
 * other is the on_ipc_message hook, which takes JSON text and answers by running a script in the
 * page. SchemeClient takes the handler from a web view's plan and collects its responses. post
 * builds a valid baseline request that cases then alter with set_header. On both paths an answer
 * appears only after the platform is flushed, and a wrong invoke key produces a standard-error
 * line and no answer.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "context/command_catalog.hpp"
#include "dispatch/bridge_shell.hpp"
#include "shell/ipc_transport.hpp"

namespace sash {
namespace {

using testing::BridgeShell;
using testing::FakePlatform;
using testing::handler;

// Exact-case match, returning the first value. An absent header gives nullopt, so a case can
// require that a header is missing.
std::optional<std::string> header(const platform::SchemeResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Copies the body byte for byte, so binary answers can be compared as strings.
std::string body_text(const platform::SchemeResponse& response) {
  return std::string(response.body.begin(), response.body.end());
}

// Sends one request to the web view's "ipc" scheme handler; the answers it got so far.
class SchemeClient {
 public:
  // Keeps the last "ipc" handler in the plan. With no such web view or no such handler, handle_
  // stays empty and found() reports false.
  SchemeClient(BridgeShell& bridge, const std::string& webview) {
    const auto* view = bridge.webview(webview);
    if (view == nullptr) return;
    for (const auto& handler : view->plan().scheme_handlers) {
      if (handler.scheme == "ipc") handle_ = handler.handle;
    }
  }
  [[nodiscard]] bool found() const { return static_cast<bool>(handle_); }

  // The responder captures this, so the client must outlive any pending answer. Responses pile up
  // until the caller clears them.
  void send(platform::SchemeRequest request) {
    handle_(std::move(request), platform::SchemeResponder([this](platform::SchemeResponse r) {
              responses.push_back(std::move(r));
            }));
  }
  std::vector<platform::SchemeResponse> responses;

 private:
  platform::SchemeHandlerFn handle_;
};

// Baseline POST with callback 1, error 2, JSON content and the real invoke key. key_path is
// percent-encoded: "plugin%3Awindow%7Ctitle" names plugin:window|title.
platform::SchemeRequest post(Shell& shell, std::string key_path, std::string origin) {
  platform::SchemeRequest request;
  request.webview_label = "main";
  request.method = "POST";
  request.url = "ipc://localhost/" + key_path;
  request.headers = {{"Content-Type", "application/json"},
                     {"Sash-Callback", "1"},
                     {"Sash-Error", "2"},
                     {"Sash-Invoke-Key", shell.manager().invoke_key()},
                     {"Origin", std::move(origin)}};
  return request;
}

// Replaces the first header with exactly this name, or appends one. This keeps a single entry per
// name.
void set_header(platform::SchemeRequest& request, const std::string& name, std::string value) {
  for (auto& [key, old] : request.headers) {
    if (key == name) {
      old = std::move(value);
      return;
    }
  }
  request.headers.emplace_back(name, std::move(value));
}

// Every request gets exactly one response, and each response carries Allow-Origin "*" and exposes
// Sash-Response. Requests stopped before dispatch get 500 and plain text with no Sash-Response;
// the exception is a wrong method, which gets 405. Dispatched calls get 200, with Sash-Response
// set to "ok" or "error". Allow-Headers appears only on OPTIONS.
TEST(IpcScheme, AnswersEveryRequestOnceWithTheRightStatusHeadersAndBody) {
  struct Case {
    const char* name;
    std::function<platform::SchemeRequest(Shell&)> request;
    std::uint16_t status;
    std::optional<std::string> content_type;
    std::optional<std::string> kind;  // Sash-Response
    std::string body;
  };
  const std::vector<Case> cases = {
      {"OPTIONS",
       [](Shell& s) {
         // With Origin "null", POST fails with 500 while OPTIONS still gets 200, so preflight is
         // answered before the origin is parsed.
         auto r = post(s, "x", "null");
         r.method = "OPTIONS";
         return r;
       },
       200, std::nullopt, std::nullopt, ""},
      {"GET",
       [](Shell& s) {
         auto r = post(s, "x", "https://example.com");
         r.method = "GET";
         return r;
       },
       405, "text/plain", std::nullopt, "only POST and OPTIONS are allowed"},
      {"PUT",
       [](Shell& s) {
         auto r = post(s, "x", "https://example.com");
         r.method = "PUT";
         return r;
       },
       405, "text/plain", std::nullopt, "only POST and OPTIONS are allowed"},
      {"unknown web view",
       [](Shell& s) {
         auto r = post(s, "x", "https://example.com");
         r.webview_label = "ghost";
         return r;
       },
       500, "text/plain", std::nullopt, "failed to acquire webview reference"},
      {"Origin null", [](Shell& s) { return post(s, "x", "null"); }, 500, "text/plain",
       std::nullopt, "Origin header is not a valid URL"},
      {"text/html",
       [](Shell& s) {
         auto r = post(s, "x", "https://example.com");
         set_header(r, "Content-Type", "text/html");
         return r;
       },
       500, "text/plain", std::nullopt, "content type text/html is not implemented"},
      {"missing invoke key",
       [](Shell& s) {
         auto r = post(s, "x", "https://example.com");
         std::erase_if(r.headers, [](const auto& h) { return h.first == "Sash-Invoke-Key"; });
         return r;
       },
       500, "text/plain", std::nullopt, "missing Sash-Invoke-Key header"},
      {"refused by the gate",
       [](Shell& s) { return post(s, "plugin%3Awindow%7Ctitle", "https://example.com"); }, 200,
       "application/json", "error", "\"Command plugin:window|title not allowed by ACL\""},
      {"local call answered by its module",
       [](Shell& s) { return post(s, "plugin%3Awindow%7Ctitle", "sash://localhost"); }, 200,
       "application/json", "ok", R"({"cmd":"plugin:window|title","payload":{}})"},
      {"byte answer",
       [](Shell& s) {
         auto r = post(s, "plugin%3Awindow%7Ctitle", "sash://localhost");
         set_header(r, "Content-Type", "application/octet-stream");
         // The byte body reaches the handler as raw bytes and comes back reversed: {1, 2, 3}
         // returns as 3, 2, 1, still typed as octet-stream.
         r.body = {1, 2, 3};
         return r;
       },
       200, "application/octet-stream", "ok", std::string("\x03\x02\x01", 3)},
  };
  BridgeShell::Options options;
  // Echoes what arrived: JSON payloads as JSON, byte payloads reversed as bytes.
  options.extensions = {handler("window", "title", [](Shell&, ModuleCall& call) {
    // Byte payloads arrive as a vector of bytes, and everything else as JSON. The two branches
    // tell the two body kinds apart.
    if (const auto* raw = std::get_if<std::vector<std::uint8_t>>(&call.call.body)) {
      call.respond(ResponseBytes{std::vector<std::uint8_t>(raw->rbegin(), raw->rend())});
      return;
    }
    nlohmann::json echo = {{"cmd", call.call.cmd},
                           {"payload", std::get<nlohmann::json>(call.call.body)}};
    call.respond(ResponseJson{echo.dump()});
  })};
  BridgeShell bridge(options);
  ASSERT_TRUE(bridge.ok());
  bridge.run([&](Shell& shell, FakePlatform& platform) {
    SchemeClient client(bridge, "main");
    ASSERT_TRUE(client.found());
    for (const Case& c : cases) {
      // One client serves all cases, so earlier responses are cleared before each send.
      client.responses.clear();
      client.send(c.request(shell));
      platform.flush();
      ASSERT_EQ(client.responses.size(), 1U) << c.name;
      const auto& r = client.responses.front();
      EXPECT_EQ(r.status, c.status) << c.name;
      EXPECT_EQ(header(r, "Content-Type"), c.content_type) << c.name;
      EXPECT_EQ(header(r, "Sash-Response"), c.kind) << c.name;
      EXPECT_EQ(body_text(r), c.body) << c.name;
      EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "*") << c.name;
      EXPECT_EQ(header(r, "Access-Control-Expose-Headers"), "Sash-Response") << c.name;
      // Tells the preflight case apart by its name, since only that response should carry
      // Allow-Headers.
      const bool options_request = std::string_view(c.name) == "OPTIONS";
      EXPECT_EQ(header(r, "Access-Control-Allow-Headers"),
                options_request ? std::optional<std::string>("*") : std::nullopt)
          << c.name;
    }
  });
}

// A wrong key gets no response at all, not even an error status, and leaves only the
// standard-error line.
TEST(IpcScheme, AWrongInvokeKeyGetsNoResponse) {
  BridgeShell bridge;
  ASSERT_TRUE(bridge.ok());
  bridge.run([&](Shell& shell, FakePlatform& platform) {
    SchemeClient client(bridge, "main");
    ASSERT_TRUE(client.found());
    auto request = post(shell, "plugin%3Awindow%7Ctitle", "https://example.com");
    set_header(request, "Sash-Invoke-Key", "ZZZZZZZZZZZZZZZZZZZZ");
    ::testing::internal::CaptureStderr();
    client.send(request);
    platform.flush();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "sash: dropped a command call with a wrong invoke key\n");
    EXPECT_TRUE(client.responses.empty());
  });
}

// Each text fails to decode: invalid JSON, an array, a call without the key field, and a negative
// callback. Each one must produce exactly one console.error script and never a runCallback. A
// missing key is therefore reported to the page rather than dropped silently.
TEST(IpcMessage, UndecodableTextsGetAConsoleErrorAndNoAnswer) {
  const std::vector<std::string> texts = {
      "not json",
      "[]",
      R"({"cmd":"plugin:window|title","callback":1,"error":2,"payload":{}})",  // no invoke key
      R"({"cmd":"x","callback":-1,"error":2,"payload":{},"__SASH_INVOKE_KEY__":"k"})",
  };
  BridgeShell bridge;
  ASSERT_TRUE(bridge.ok());
  bridge.run([&](Shell&, FakePlatform& platform) {
    auto* view = bridge.webview("main");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->plan().hooks.on_ipc_message);
    for (const std::string& text : texts) {
      view->scripts.clear();
      view->plan().hooks.on_ipc_message(text, "https://example.com/page.html");
      platform.flush();
      ASSERT_EQ(view->scripts.size(), 1U) << text;
      // An rfind starting at position 0 is a starts-with test.
      EXPECT_EQ(view->scripts[0].rfind("console.error(\"invalid ipc message: ", 0), 0U)
          << view->scripts[0];
      EXPECT_EQ(view->scripts[0].find("runCallback"), std::string::npos) << text;
    }
  });
}

// Builds message text with callback 101 and error 202. An empty key means "use the real invoke
// key", so tests pass "" for a valid call and any other text for a wrong one.
std::string message(Shell& shell, std::string_view cmd, std::string_view key) {
  nlohmann::json m = {{"cmd", cmd},
                      {"callback", 101},
                      {"error", 202},
                      {"payload", nlohmann::json::object()},
                      {"__SASH_INVOKE_KEY__", key.empty() ? shell.manager().invoke_key() : key}};
  return m.dump();
}

// The handler answers from a worker thread, yet the answer script must appear only after the
// flush. Each expected script comes from answer_script with the same ids 101 and 202.
TEST(IpcMessage, AnswersAreEvaluatedInThePageThroughTheLoop) {
  BridgeShell::Options options;
  options.extensions = {handler("window", "title", [](Shell&, ModuleCall& call) {
    std::thread worker([respond = call.respond] { respond(ResponseJson{"\"from a worker\""}); });
    worker.join();
  })};
  BridgeShell bridge(options);
  ASSERT_TRUE(bridge.ok());
  bridge.run([&](Shell& shell, FakePlatform& platform) {
    auto* view = bridge.webview("main");
    ASSERT_NE(view, nullptr);
    struct Case {
      const char* name;
      std::string cmd;
      std::string page;
      std::string want;
    };
    const std::vector<Case> cases = {
        {"refused for a remote page", "plugin:window|title", "https://example.com/a.html",
         answer_script(
             ResponseError{nlohmann::json("Command plugin:window|title not allowed by ACL")}, 101,
             202)},
        {"answered on a worker for a local page", "plugin:window|title",
         "sash://localhost/index.html", answer_script(ResponseJson{"\"from a worker\""}, 101, 202)},
        {"fetch without header", std::string(kChannelFetchKey), "https://example.com/",
         answer_script(ResponseError{nlohmann::json("missing channel id header")}, 101, 202)},
    };
    for (const Case& c : cases) {
      view->scripts.clear();
      view->plan().hooks.on_ipc_message(message(shell, c.cmd, ""), c.page);
      // The answer comes through the loop, never from inside the handler.
      EXPECT_TRUE(view->scripts.empty()) << c.name;
      platform.flush();
      EXPECT_EQ(view->scripts, std::vector<std::string>{c.want}) << c.name;
    }

    view->scripts.clear();
    ::testing::internal::CaptureStderr();
    // The wrong-key message goes through the hook as well: one standard-error line, and no script
    // for the page.
    view->plan().hooks.on_ipc_message(message(shell, "plugin:window|title", "wrong"),
                                      "sash://localhost/");
    platform.flush();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "sash: dropped a command call with a wrong invoke key\n");
    EXPECT_TRUE(view->scripts.empty());
  });
}

}  // namespace
}  // namespace sash
