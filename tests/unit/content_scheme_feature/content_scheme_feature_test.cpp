// The content scheme as a web view receives it: the handler a new web view gets, what it answers
// and on which thread.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "context/app_context.hpp"
#include "context/content_table.hpp"
#include "shell/features.hpp"
#include "window_host/fake_platform.hpp"

namespace sash {
namespace {

using namespace std::chrono_literals;

// Records the response together with the thread the responder ran on. Tests use it to tell an
// answer given inside handle on the caller's thread from one given elsewhere.
struct Answer {
  platform::SchemeResponse response;
  std::thread::id thread;
};

class ContentSchemeFeature : public ::testing::Test {
 protected:
  // Each test registers its features on builder_ and then calls build, so add_content_scheme or a
  // preparer must come before build.
  void SetUp() override {
    auto builder = ShellBuilder::create();
    ASSERT_TRUE(builder.ok());
    builder_ = std::make_unique<ShellBuilder>(std::move(builder).value());
  }

  // The context uses the built-in content and has no windows, and the optional map becomes the
  // configured security headers. An ASSERT failure here returns only from build, leaving shell_
  // null.
  void build(std::optional<std::map<std::string, std::string>> extra_headers = std::nullopt) {
    AppContext context = make_generated_context(ContentTable(builtin_content_data()));
    context.config.app.windows.clear();
    context.config.app.security.headers = std::move(extra_headers);
    auto shell = builder_->build(std::move(context), [](const AppContext&) {
      return Result<std::unique_ptr<platform::Platform>>(std::make_unique<testing::FakePlatform>());
    });
    ASSERT_TRUE(shell.ok()) << shell.error();
    shell_ = std::move(shell).value();
  }

  platform::WebViewPlan plan_for(std::string_view url) {
    WindowDefinition definition;
    definition.label = "main";
    definition.url = classify_window_url(url);
    // On failure the helper records a test failure and returns an empty plan, so find then yields
    // nullptr and the caller's ASSERT stops the test.
    auto plan = shell_->webview_plan(definition);
    EXPECT_TRUE(plan.ok());
    return plan.ok() ? std::move(plan).value() : platform::WebViewPlan{};
  }

  static const platform::SchemeHandler* find(const platform::WebViewPlan& plan,
                                             std::string_view scheme) {
    for (const auto& handler : plan.scheme_handlers) {
      if (handler.scheme == scheme) return &handler;
    }
    return nullptr;
  }

  // Calls the handler and waits for its one answer.
  static std::optional<Answer> ask(const platform::SchemeHandler& handler,
                                   platform::SchemeRequest request) {
    // The promise is shared with the responder so that it stays alive if an answer arrives after
    // ask has timed out and returned. A second answer would make set_value throw
    // std::future_error.
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> future = promise->get_future();
    handler.handle(std::move(request), platform::SchemeResponder([promise](auto response) {
                     promise->set_value(Answer{std::move(response), std::this_thread::get_id()});
                   }));
    // The helper waits up to 10 seconds and gives nullopt if no answer arrives.
    if (future.wait_for(10s) != std::future_status::ready) return std::nullopt;
    return future.get();
  }

  std::vector<std::uint8_t> index_html() const {
    // Reads the expected body straight from the shell's content table, falling back to an empty
    // vector if /index.html is absent.
    return shell_->manager()
        .context()
        .content.get("/index.html")
        .value_or(std::vector<std::uint8_t>{});
  }

  std::unique_ptr<ShellBuilder> builder_;
  std::unique_ptr<Shell> shell_;
};

platform::SchemeRequest get(std::string url) {
  // Builds a GET request for web view "main" with no headers or body. Tests change fields on the
  // result as needed.
  platform::SchemeRequest request;
  request.webview_label = "main";
  request.method = "GET";
  request.url = std::move(url);
  return request;
}

TEST_F(ContentSchemeFeature, EveryWebViewGetsTheHandlerOnce) {
  add_content_scheme(*builder_);
  build();
  platform::WebViewPlan plan = plan_for("https://example.com/");
  ASSERT_EQ(plan.scheme_handlers.size(), 1U);
  EXPECT_EQ(plan.scheme_handlers[0].scheme, "sash");
  EXPECT_TRUE(static_cast<bool>(plan.scheme_handlers[0].handle));
}

// A preparer registered before add_content_scheme already puts a "sash" handler in the plan. The
// plan still holds exactly one handler, and calling it runs the test's own, so the feature neither
// adds a second handler nor replaces the first.
TEST_F(ContentSchemeFeature, AHandlerAlreadyRegisteredUnderTheNameIsKept) {
  bool own_called = false;
  builder_->add_webview_preparer([&](Shell&, const WindowDefinition&, platform::WebViewPlan& s) {
    s.scheme_handlers.push_back(
        {"sash", [&](platform::SchemeRequest, platform::SchemeResponder) { own_called = true; }});
    return Result<void>{};
  });
  add_content_scheme(*builder_);
  build();
  platform::WebViewPlan plan = plan_for("https://example.com/");
  ASSERT_EQ(plan.scheme_handlers.size(), 1U);
  plan.scheme_handlers[0].handle(get("sash://localhost/"), platform::SchemeResponder([](auto) {}));
  EXPECT_TRUE(own_called);
}

TEST_F(ContentSchemeFeature, AnswersOnTheRuntimeWithTheWindowOriginAndWebViewHeaders) {
  add_content_scheme(*builder_);
  build();
  struct Case {
    std::string window_url;
    std::string request_url;
    std::string origin;
    std::string content_type;
  };
  const std::vector<Case> cases = {
      {"https://example.com/app", "sash://localhost/", "https://example.com", "text/html"},
      {"https://example.com:8443/", "sash://localhost/index.html", "https://example.com:8443",
       "text/html"},
      {"http://127.0.0.1:8080/x.html", "sash://localhost/app.js?x#y", "http://127.0.0.1:8080",
       "text/html"},
      {"https://example.com/", "sash://localhost/logo.svg", "https://example.com", "image/svg+xml"},
      {"index.html", "sash://localhost/%69ndex", "sash://localhost", "text/html"},
  };
  const std::vector<std::uint8_t> body = index_html();
  // Every case expects this body and a content-length equal to its size, so an empty body would
  // make the check meaningless.
  ASSERT_FALSE(body.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window_url + " " + c.request_url);
    platform::WebViewPlan plan = plan_for(c.window_url);
    const platform::SchemeHandler* handler = find(plan, "sash");
    ASSERT_NE(handler, nullptr);
    auto answer = ask(*handler, get(c.request_url));
    ASSERT_TRUE(answer.has_value());
    // A successful answer must come from another thread than the test's own.
    EXPECT_NE(answer->thread, std::this_thread::get_id()) << "answered on the caller's thread";
    EXPECT_EQ(answer->response.status, 200);
    // HeaderList is compared as a whole, so the order origin, type, length is part of the
    // expectation.
    const platform::HeaderList want = {{"access-control-allow-origin", c.origin},
                                       {"content-type", c.content_type},
                                       {"content-length", std::to_string(body.size())}};
    EXPECT_EQ(answer->response.headers, want);
    EXPECT_EQ(answer->response.body, body);
  }
}

// A POST with headers and a JSON body must get the same status, headers and body as the plain GET
// of the same URL.
TEST_F(ContentSchemeFeature, MethodHeadersAndBodyPlayNoPart) {
  add_content_scheme(*builder_);
  build();
  platform::WebViewPlan plan = plan_for("https://example.com/");
  const platform::SchemeHandler* handler = find(plan, "sash");
  ASSERT_NE(handler, nullptr);
  auto plain = ask(*handler, get("sash://localhost/index.html"));
  platform::SchemeRequest post = get("sash://localhost/index.html");
  post.method = "POST";
  post.headers = {{"Content-Type", "application/json"}, {"Origin", "https://example.com"}};
  post.body = {'{', '}'};
  auto posted = ask(*handler, std::move(post));
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(posted.has_value());
  EXPECT_EQ(posted->response.status, plain->response.status);
  EXPECT_EQ(posted->response.headers, plain->response.headers);
  EXPECT_EQ(posted->response.body, plain->response.body);
}

TEST_F(ContentSchemeFeature, RequestsThatAreNotValidHttpGetTheBare404AtOnce) {
  add_content_scheme(*builder_);
  build();
  platform::WebViewPlan plan = plan_for("https://example.com/");
  const platform::SchemeHandler* handler = find(plan, "sash");
  ASSERT_NE(handler, nullptr);
  struct Case {
    std::string name;
    std::string method;
    std::string url;
    platform::HeaderList headers;
  };
  // Each case breaks one rule: a method that is not a token, a header name or value with forbidden
  // characters, or a URL that cannot be parsed.
  const std::vector<Case> cases = {
      {"method with a space", "GE T", "sash://localhost/", {}},
      {"empty method", "", "sash://localhost/", {}},
      {"header name with a colon", "GET", "sash://localhost/", {{"X:Y", "1"}}},
      {"header value with a line feed", "GET", "sash://localhost/", {{"X-A", "a\nb"}}},
      {"unparsable URL", "GET", "not a url", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SchemeRequest request = get(c.url);
    request.method = c.method;
    request.headers = c.headers;
    auto answer = ask(*handler, std::move(request));
    ASSERT_TRUE(answer.has_value());
    // Equal thread ids show the responder ran inside handle before it returned.
    EXPECT_EQ(answer->thread, std::this_thread::get_id()) << "should not need the runtime";
    EXPECT_EQ(answer->response.status, 404);
    EXPECT_TRUE(answer->response.headers.empty());
    EXPECT_TRUE(answer->response.body.empty());
  }
}

TEST_F(ContentSchemeFeature, ConfiguredHeadersLeadAndHeadersAWebViewCannotTakeAreLeftOut) {
  add_content_scheme(*builder_);
  // Two headers are configured. One has an ASCII value and the other a UTF-8 value with a
  // non-ASCII byte.
  build(std::map<std::string, std::string>{{"X-Frame-Options", "DENY"}, {"X-Note", "caf\xC3\xA9"}});
  platform::WebViewPlan plan = plan_for("https://example.com/");
  const platform::SchemeHandler* handler = find(plan, "sash");
  ASSERT_NE(handler, nullptr);
  auto answer = ask(*handler, get("sash://localhost/"));
  ASSERT_TRUE(answer.has_value());
  ASSERT_EQ(answer->response.status, 200);
  // Four headers means one configured header, placed first, plus the three standard ones. The
  // header with the non-ASCII value is dropped.
  ASSERT_EQ(answer->response.headers.size(), 4U);
  // The non-ASCII value is not passed to the web view; the names arrive lower-cased.
  EXPECT_EQ(answer->response.headers[0],
            (std::pair<std::string, std::string>{"x-frame-options", "DENY"}));
  EXPECT_EQ(answer->response.headers[1].first, "access-control-allow-origin");
  EXPECT_EQ(answer->response.headers[2].first, "content-type");
  EXPECT_EQ(answer->response.headers[3].first, "content-length");
}

}  // namespace
}  // namespace sash
