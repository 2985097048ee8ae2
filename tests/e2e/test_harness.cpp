// Self-tests of the display-test harness. None of them needs the shell: they check the test
// server, the client, the process launcher, the virtual display and the X11 helpers against
// plain programs and a bare X11 window.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/http_client.hpp"
#include "e2e/support/http_server.hpp"
#include "e2e/support/page_report.hpp"
#include "e2e/support/probe_window.hpp"
#include "e2e/support/shell_process.hpp"
#include "e2e/support/temp_dir.hpp"
#include "e2e/support/virtual_display.hpp"
#include "e2e/support/x11_session.hpp"

namespace sash::e2e {
namespace {

using namespace std::chrono_literals;

// X11 state bits (from X.h) as they appear in key and button events.
constexpr unsigned kShiftMask = 1U << 0U;
// Control is bit 2 and bit 1 (Lock) is skipped, so the key tests mask each event's state down to
// Shift and Control and ignore Caps Lock or Num Lock bits that the display may set.
constexpr unsigned kControlMask = 1U << 2U;

// Records a non-fatal failure with the server's error text and returns nullptr when the server
// cannot start, so each caller follows with ASSERT_TRUE(server) to end the test; error() is read
// only on the failing branch.
std::unique_ptr<HttpServer> start_server() {
  auto server = HttpServer::start();
  EXPECT_TRUE(server.ok()) << (server.ok() ? "" : server.error());
  return server.ok() ? std::move(*server) : nullptr;
}

// ---------------------------------------------------------------- test server

struct PageCase {
  // Also becomes the gtest name of the row through the instantiation's name lambda, so it must be
  // unique and made only of letters, digits and underscores.
  const char* name;
  const char* method;
  const char* target;
  int status;
  const char* content_type;  // nullptr: not checked
  const char* body;          // nullptr: not checked
};

// Each row runs as its own test with a fresh server, so no row sees another row's pages or
// requests.
class ServerPages : public ::testing::TestWithParam<PageCase> {};

// The request carries no headers and no body; the CORS and connection checks at the end hold for
// every row, including the 404, 405 and preflight answers.
TEST_P(ServerPages, AnswersWithStatusTypeBodyAndOpenCors) {
  const PageCase& c = GetParam();
  auto server = start_server();
  ASSERT_TRUE(server);
  // The body holds non-ASCII UTF-8 text, so the byte-exact body comparison would catch any
  // re-encoding on the way.
  server->add_page("/page.html", "text/html; charset=utf-8", "<p>퀀도릿</p>");
  server->add_page("/data.json", "application/json", "{\"a\":1}", {{"X-Extra", "yes"}});

  // The fields are method, target, headers and body, in that order.
  auto response = http_request(server->port(), ClientRequest{c.method, c.target, {}, {}});
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, c.status);
  if (c.content_type != nullptr) {
    // The header is looked up in lower case although pages give it through their own argument;
    // PageHeadersAreSent shows the lookup ignores case.
    EXPECT_EQ(response->header("content-type"), c.content_type);
  }
  if (c.body != nullptr) {
    EXPECT_EQ(response->body, c.body);
  }
  EXPECT_EQ(response->header("access-control-allow-origin"), "*");
  EXPECT_EQ(response->header("connection"), "close");
}

// The rows show that the query string is dropped before the page is matched, HEAD keeps the type
// but sends no body, a 404 body names the path, POST to a page and GET to /report are both 405,
// and OPTIONS on /report is an empty 204.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerPages,
    ::testing::Values(
        PageCase{"get", "GET", "/page.html", 200, "text/html; charset=utf-8", "<p>퀀도릿</p>"},
        PageCase{"query_ignored", "GET", "/page.html?x=1&y", 200, "text/html; charset=utf-8",
                 "<p>퀀도릿</p>"},
        PageCase{"json", "GET", "/data.json", 200, "application/json", "{\"a\":1}"},
        PageCase{"head_has_no_body", "HEAD", "/page.html", 200, "text/html; charset=utf-8", ""},
        PageCase{"missing", "GET", "/nope.html", 404, nullptr, "no page at /nope.html"},
        PageCase{"post_to_page", "POST", "/page.html", 405, nullptr, nullptr},
        PageCase{"get_report", "GET", "/report", 405, nullptr, nullptr},
        PageCase{"preflight", "OPTIONS", "/report", 204, nullptr, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The content length still counts the 10 bytes of "0123456789" that HEAD leaves out of the body.
TEST(Server, HeadNamesTheLengthOfTheBodyItLeavesOut) {
  auto server = start_server();
  ASSERT_TRUE(server);
  server->add_page("/page.html", "text/html", "0123456789");
  auto response = http_request(server->port(), {"HEAD", "/page.html", {}, {}});
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->header("content-length"), "10");
  EXPECT_EQ(response->body, "");
}

TEST(Server, PageHeadersAreSent) {
  auto server = start_server();
  ASSERT_TRUE(server);
  server->add_page("/data.json", "application/json", "{}", {{"X-Extra", "yes"}});
  auto response = http_request(server->port(), {"GET", "/data.json", {}, {}});
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->header("x-extra"), "yes");
}

// The asked headers come back verbatim as one comma-separated value, while the allowed methods
// only need to include POST somewhere in their list.
TEST(Server, PreflightAllowsPostAndTheAskedHeaders) {
  auto server = start_server();
  ASSERT_TRUE(server);
  auto response =
      http_request(server->port(), {"OPTIONS",
                                    "/report",
                                    {{"Origin", "sash://localhost"},
                                     {"Access-Control-Request-Method", "POST"},
                                     {"Access-Control-Request-Headers", "content-type,x-test"}},
                                    {}});
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 204);
  EXPECT_NE(response->header("access-control-allow-methods").find("POST"), std::string::npos);
  EXPECT_EQ(response->header("access-control-allow-headers"), "content-type,x-test");
  EXPECT_EQ(response->header("access-control-allow-origin"), "*");
}

// The path /report/size gives the report the topic "size"; the server answers 204 and queues a
// Report keeping the body, the Origin and the Content-Type exactly as sent.
TEST(Server, ReportRoundTripKeepsBodyOriginAndTopic) {
  auto server = start_server();
  ASSERT_TRUE(server);
  const std::string body = R"({"width":1280,"title":"퀀도릿"})";
  auto posted =
      http_request(server->port(),
                   {"POST",
                    "/report/size",
                    {{"Origin", "sash://localhost"}, {"Content-Type", "text/plain;charset=UTF-8"}},
                    body});
  ASSERT_TRUE(posted.ok()) << posted.error();
  EXPECT_EQ(posted->status, 204);

  auto report = server->wait_for_report(5s);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->body, body);
  EXPECT_EQ(report->origin, "sash://localhost");
  EXPECT_EQ(report->content_type, "text/plain;charset=UTF-8");
  EXPECT_TRUE(has_topic(*report, "size"));
  // json() parses the stored body, so the number and the UTF-8 title can be compared as typed
  // values rather than as text.
  auto json = report->json();
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->at("width"), 1280);
  EXPECT_EQ(json->at("title"), "퀀도릿");

  // A report is handed out once.
  EXPECT_FALSE(server->wait_for_report(50ms).has_value());
  // wait_for_report took the report off the queue, yet all_reports still lists it: the queue and
  // the full record are kept apart.
  EXPECT_EQ(server->all_reports().size(), 1U);
}

TEST(Server, WaitForReportTimesOutWithNothing) {
  auto server = start_server();
  ASSERT_TRUE(server);
  EXPECT_FALSE(server->wait_for_report(100ms).has_value());
}

// A filtered wait takes only the matching report out of the queue; the ones it skipped keep their
// arrival order for the plain waits after it.
TEST(Server, FilteredWaitLeavesOtherReportsQueuedInOrder) {
  auto server = start_server();
  ASSERT_TRUE(server);
  // Each POST completes before the next begins, so the server receives them as first, second,
  // third.
  for (const char* body : {R"({"first":1})", R"({"second":2})", R"({"third":3})"}) {
    ASSERT_TRUE(http_request(server->port(), {"POST", "/report", {}, body}).ok());
  }
  auto second = server->wait_for_report_with("second", 1s);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->body, R"({"second":2})");
  auto next = server->wait_for_report(1s);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->body, R"({"first":1})");
  next = server->wait_for_report(1s);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->body, R"({"third":3})");
}

// The poster sleeps 100 ms so the wait has already begun, which shows the wait wakes on a later
// arrival instead of only checking once.
TEST(Server, WaitForReportWakesWhenAReportArrivesLater) {
  auto server = start_server();
  ASSERT_TRUE(server);
  const std::uint16_t port = server->port();
  std::thread poster([port] {
    std::this_thread::sleep_for(100ms);
    // The result is discarded because a failed post would show up anyway as a missing report
    // below.
    static_cast<void>(http_request(port, {"POST", "/report", {}, "late"}));
  });
  auto report = server->wait_for_report(10s);
  // Joining before the assertions matters: an ASSERT that returned early would destroy a
  // still-joinable std::thread, and that calls std::terminate.
  poster.join();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->body, "late");
}

// Eight threads each post five bodies; t * kEach + i gives every post a distinct text from "0" to
// "39", so 40 distinct bodies are expected.
TEST(Server, ConcurrentReportsAreAllRecorded) {
  auto server = start_server();
  ASSERT_TRUE(server);
  constexpr int kThreads = 8;
  constexpr int kEach = 5;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable changes; server is captured by reference
    // and outlives the threads since all are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string body = std::to_string(t * kEach + i);
        auto r = http_request(server->port(), {"POST", "/report", {}, body});
        EXPECT_TRUE(r.ok() && r->status == 204);
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> seen;
  while (auto report = server->wait_for_report(100ms)) seen.insert(report->body);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(server->request_count("/report"), static_cast<std::size_t>(kThreads * kEach));
}

// The handler gets the parsed request: the method, the query without its "?", headers looked up
// regardless of case ("x-probe" is sent, "X-Probe" is read) and the body.
TEST(Server, HandlerSeesMethodHeadersAndBody) {
  auto server = start_server();
  ASSERT_TRUE(server);
  server->add_handler("/echo", [](const HttpRequest& request) {
    HttpResponse response;
    response.body =
        request.method + "|" + request.query + "|" + request.header("X-Probe") + "|" + request.body;
    // The response's status is left untouched, and the test expects 200 from it.
    return response;
  });
  auto response =
      http_request(server->port(), {"PUT", "/echo?q=1", {{"x-probe", "abc"}}, "payload"});
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "PUT|q=1|abc|payload");
}

// The request count ignores the query, so "/a?again" counts as a fetch of "/a"; asking for a third
// fetch gives up after 50 ms.
TEST(Server, WaitForRequestsCountsFetchesOfAPath) {
  auto server = start_server();
  ASSERT_TRUE(server);
  server->add_page("/a", "text/plain", "a");
  ASSERT_TRUE(http_request(server->port(), {"GET", "/a", {}, {}}).ok());
  ASSERT_TRUE(http_request(server->port(), {"GET", "/a?again", {}, {}}).ok());
  EXPECT_TRUE(server->wait_for_requests("/a", 2, 1s));
  EXPECT_FALSE(server->wait_for_requests("/a", 3, 50ms));
}

struct BadRequestCase {
  const char* name;
  // A std::string rather than a pointer because the huge_head row builds its bytes at run time.
  std::string bytes;
  int status;
};

class ServerBadInput : public ::testing::TestWithParam<BadRequestCase> {};

// The bytes go out unchanged through http_raw and the reply is parsed separately, so even
// malformed input gets a well-formed HTTP answer; no report is recorded, even for rows aimed at
// /report, and a normal GET afterwards proves the server still serves.
TEST_P(ServerBadInput, IsRefusedAndTheServerKeepsServing) {
  const BadRequestCase& c = GetParam();
  auto server = start_server();
  ASSERT_TRUE(server);
  server->add_page("/ok", "text/plain", "fine");
  auto raw = http_raw(server->port(), c.bytes);
  ASSERT_TRUE(raw.ok()) << raw.error();
  auto parsed = parse_response(*raw);
  ASSERT_TRUE(parsed.ok()) << parsed.error() << " in: " << *raw;
  EXPECT_EQ(parsed->status, c.status);
  EXPECT_TRUE(server->all_reports().empty());

  auto after = http_request(server->port(), {"GET", "/ok", {}, {}});
  ASSERT_TRUE(after.ok()) << after.error();
  EXPECT_EQ(after->body, "fine");
}

// Malformed request lines, versions, targets, headers and lengths are 400; a chunked body is 501;
// a declared length of about a terabyte is 413 although no body bytes are sent; a 70 KiB header
// line is 431.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerBadInput,
    ::testing::Values(
        BadRequestCase{"no_request_line", "GARBAGE\r\n\r\n", 400},
        BadRequestCase{"bad_version", "GET / SPDY/9\r\n\r\n", 400},
        BadRequestCase{"relative_target", "GET page HTTP/1.1\r\n\r\n", 400},
        BadRequestCase{"header_without_colon", "GET /ok HTTP/1.1\r\nBroken header\r\n\r\n", 400},
        BadRequestCase{"bad_length", "POST /report HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", 400},
        BadRequestCase{"chunked_body",
                       "POST /report HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0"
                       "\r\n\r\n",
                       501},
        BadRequestCase{"huge_body", "POST /report HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n",
                       413},
        BadRequestCase{"huge_head",
                       "GET /ok HTTP/1.1\r\nX-Big: " + std::string(70 * 1024, 'a') + "\r\n\r\n",
                       431}),
    [](const auto& p) { return std::string(p.param.name); });

// Starting and then destroying a server yields a port that surely had a listener a moment ago and
// has none now.
TEST(Client, ReportsARefusedConnection) {
  // A port that was just free and has no listener.
  auto server = start_server();
  ASSERT_TRUE(server);
  const std::uint16_t port = server->port();
  server.reset();
  // The two-second limit bounds the attempt; the error text must mention "connect" so the cause is
  // visible in a failure message.
  auto response = http_request(port, {"GET", "/", {}, {}}, 2s);
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("connect"), std::string::npos) << response.error();
}

// A status line that is not HTTP, a body shorter than its Content-Length and a non-numeric status
// all fail; bytes past the Content-Length are dropped ("okjunk" gives "ok"), and headers whose
// names differ only in case are joined as "1, 2".
TEST(Client, RejectsAnswersThatAreNotHttpOrCutShort) {
  EXPECT_FALSE(parse_response("hello\r\n\r\n").ok());
  EXPECT_FALSE(parse_response("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort").ok());
  EXPECT_FALSE(parse_response("HTTP/1.1 2x0 OK\r\n\r\n").ok());
  auto fine = parse_response("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nA: 1\r\na: 2\r\n\r\nokjunk");
  ASSERT_TRUE(fine.ok()) << fine.error();
  EXPECT_EQ(fine->body, "ok");
  EXPECT_EQ(fine->header("A"), "1, 2");
}

// ---------------------------------------------------------------- page report snippet

TEST(PageReport, AddressIsAStringLiteralThatCannotBreakOut) {
  // The quotes inside the address come out backslash-escaped within one double-quoted literal, so
  // the "+alert(1)+" text stays part of the string instead of joining the script.
  const std::string script = report_script("http://127.0.0.1:1/r\"+alert(1)+\"</script>");
  EXPECT_NE(script.find(R"("http://127.0.0.1:1/r\"+alert(1)+\"</script>")"), std::string::npos)
      << script;
}

TEST(PageReport, PageCarriesEscapedTitleScriptAndBody) {
  auto server = start_server();
  ASSERT_TRUE(server);
  // The title's <, & and " become entities, the report URL appears as a quoted literal, and the
  // body markup is inserted unchanged.
  const std::string page = report_page(*server, "a<b & \"c\"", "<div id=x></div>");
  EXPECT_NE(page.find("<title>a&lt;b &amp; &quot;c&quot;</title>"), std::string::npos);
  EXPECT_NE(page.find("\"" + server->report_url() + "\""), std::string::npos);
  EXPECT_NE(page.find("window.e2eReport"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<div id=x></div>"), std::string::npos);
  // The flag decides whether the script includes its page-error part.
  EXPECT_EQ(report_script(*server, false).find("page-error"), std::string::npos);
  EXPECT_NE(report_script(*server, true).find("page-error"), std::string::npos);
}

struct TopicCase {
  const char* path;
  const char* topic;
  bool expected;
};

class ReportTopics : public ::testing::TestWithParam<TopicCase> {};

// "/report" carries only the empty topic and "/report/size" only "size"; neither a prefix such as
// "xsize" nor an empty topic on a topic path matches.
TEST_P(ReportTopics, MatchesOnlyTheExactTopic) {
  Report report;
  report.path = GetParam().path;
  EXPECT_EQ(has_topic(report, GetParam().topic), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ReportTopics,
                         ::testing::Values(TopicCase{"/report", "", true},
                                           TopicCase{"/report", "size", false},
                                           TopicCase{"/report/size", "size", true},
                                           TopicCase{"/report/size", "", false},
                                           TopicCase{"/report/xsize", "size", false},
                                           TopicCase{"/report/page-error", "page-error", true}));

// ---------------------------------------------------------------- process launcher

LaunchOptions shell_command(std::string command, bool on_display = false) {
  // The args follow the program, so with /bin/sh this runs "sh -c command"; on_display defaults to
  // false so the program gets no display settings.
  LaunchOptions options;
  options.args = {"-c", std::move(command)};
  options.on_display = on_display;
  return options;
}

// code is compared only for rows that exited and signal only for rows that did not.
struct ExitCase {
  const char* name;
  const char* command;
  bool exited;
  int code;
  int signal;
};

class LauncherExit : public ::testing::TestWithParam<ExitCase> {};

// success() must be true exactly when the program exited with code 0; a signal never counts as
// success.
TEST_P(LauncherExit, ReportsHowTheProgramEnded) {
  const ExitCase& c = GetParam();
  auto process = ShellProcess::start("/bin/sh", shell_command(c.command));
  ASSERT_TRUE(process.ok()) << process.error();
  const ExitStatus status = (*process)->wait(30s);
  EXPECT_FALSE(status.timed_out);
  EXPECT_EQ(status.exited, c.exited) << status.describe();
  if (c.exited) {
    EXPECT_EQ(status.code, c.code) << status.describe();
  } else {
    EXPECT_EQ(status.signal, c.signal) << status.describe();
  }
  EXPECT_EQ(status.success(), c.exited && c.code == 0);
}

// "kill -SIG $$" makes the shell signal itself, so it ends by that signal; 3 and 101 show codes
// above 1 are passed through as is.
INSTANTIATE_TEST_SUITE_P(Table, LauncherExit,
                         ::testing::Values(ExitCase{"zero", "exit 0", true, 0, 0},
                                           ExitCase{"three", "exit 3", true, 3, 0},
                                           ExitCase{"fatal", "exit 101", true, 101, 0},
                                           ExitCase{"term", "kill -TERM $$", false, 0, SIGTERM},
                                           ExitCase{"kill", "kill -KILL $$", false, 0, SIGKILL},
                                           ExitCase{"abort", "kill -ABRT $$", false, 0, SIGABRT}),
                         [](const auto& p) { return std::string(p.param.name); });

// tr turns the NUL bytes into letters: stdout gets 300000 'o' plus echo's newline, 300001 bytes,
// and stderr gets 300000 'e' plus "end\n", 300004 bytes; the letter checks prove neither stream
// leaked into the other.
TEST(Launcher, CapturesBothStreamsSeparatelyEvenWhenLarge) {
  // 300 KB on each stream: more than a pipe holds, so a reader that waits for the exit first
  // would deadlock.
  auto process = ShellProcess::start(
      "/bin/sh", shell_command("head -c 300000 /dev/zero | tr '\\0' o; echo; "
                               "head -c 300000 /dev/zero | tr '\\0' e >&2; echo end >&2"));
  ASSERT_TRUE(process.ok()) << process.error();
  const ExitStatus status = (*process)->wait(30s);
  ASSERT_TRUE(status.success()) << status.describe();
  const std::string out = (*process)->stdout_text();
  const std::string err = (*process)->stderr_text();
  EXPECT_EQ(out.size(), 300001U);
  EXPECT_EQ(out.find('e'), std::string::npos);
  EXPECT_EQ(err.size(), 300004U);
  EXPECT_EQ(err.substr(err.size() - 4), "end\n");
  EXPECT_EQ(err.find('o'), std::string::npos);
}

// exec replaces the shell with sleep, so the signal on timeout reaches the sleeping process
// itself; the test expects SIGTERM, output written before the kill, and a stopped process.
TEST(Launcher, TimeoutKillsTheProgramAndCountsAsFailure) {
  auto process = ShellProcess::start("/bin/sh", shell_command("echo begun; exec sleep 60"));
  ASSERT_TRUE(process.ok()) << process.error();
  const ExitStatus status = (*process)->wait(300ms);
  EXPECT_TRUE(status.timed_out);
  EXPECT_FALSE(status.success());
  EXPECT_FALSE(status.exited);
  EXPECT_EQ(status.signal, SIGTERM);
  EXPECT_NE(status.describe().find("timed out"), std::string::npos) << status.describe();
  EXPECT_EQ((*process)->stdout_text(), "begun\n");
  EXPECT_FALSE((*process)->running());
  // The status is final.
  EXPECT_TRUE((*process)->wait(1s).timed_out);
}

// trap '' TERM makes the shell ignore SIGTERM; waiting for "armed" ensures the trap is set before
// the 100 ms timeout, and the kill must then escalate to SIGKILL.
TEST(Launcher, ProgramThatIgnoresTermIsKilled) {
  auto process = ShellProcess::start(
      "/bin/sh", shell_command("trap '' TERM; echo armed; while :; do sleep 1; done"));
  ASSERT_TRUE(process.ok()) << process.error();
  ASSERT_TRUE((*process)->wait_for_output(Stream::out, "armed", 10s));
  const ExitStatus status = (*process)->wait(100ms);
  EXPECT_TRUE(status.timed_out);
  EXPECT_EQ(status.signal, SIGKILL) << status.describe();
}

// Helpers that a program starts (like web content processes) may hold its output open; waiting
// must not hang on them, and they must not outlive the test.
TEST(Launcher, BackgroundChildDoesNotHoldTheWaitAndIsStopped) {
  // "$!" prints the pid of the background sleep; the shell exits at once while sleep still holds
  // its stdout open, yet the wait must return.
  auto process = ShellProcess::start("/bin/sh", shell_command("sleep 120 & echo $!"));
  ASSERT_TRUE(process.ok()) << process.error();
  const ExitStatus status = (*process)->wait(30s);
  EXPECT_TRUE(status.success()) << status.describe();
  const std::string out = (*process)->stdout_text();
  ASSERT_FALSE(out.empty());
  // /proc/<pid>/stat starts with the pid, the command in parentheses and the one-letter state.
  const std::string stat_path = "/proc/" + out.substr(0, out.find('\n')) + "/stat";
  // The kill is asynchronous: allow the child a moment to become a zombie (or vanish).
  std::string state;
  // Up to 100 tries of 50 ms, about five seconds; the loop ends early when the file can no longer
  // be read, leaving state empty, or when the state is "Z".
  for (int i = 0; i < 100; ++i) {
    state.clear();
    std::ifstream stat(stat_path);
    std::string pid, command;
    if (!(stat >> pid >> command >> state) || state == "Z") break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(state.empty() || state == "Z") << stat_path << " is in state " << state;
}

// Output is tracked per stream: "ready" on stderr is not seen on stdout, and the exec'd sleep
// keeps the program running throughout.
TEST(Launcher, WaitForOutputSeesTextWhileTheProgramRuns) {
  auto process = ShellProcess::start("/bin/sh", shell_command("echo ready >&2; exec sleep 60"));
  ASSERT_TRUE(process.ok()) << process.error();
  EXPECT_TRUE((*process)->wait_for_output(Stream::err, "ready", 10s));
  EXPECT_FALSE((*process)->wait_for_output(Stream::out, "ready", 50ms));
  EXPECT_TRUE((*process)->running());
}

// The shell exits after "other", closing its output, so the wait fails at that point rather than
// after 30 s.
TEST(Launcher, WaitForOutputGivesUpAtTheEndOfOutput) {
  auto process = ShellProcess::start("/bin/sh", shell_command("echo other"));
  ASSERT_TRUE(process.ok()) << process.error();
  // Ends long before the timeout because the output closes.
  EXPECT_FALSE((*process)->wait_for_output(Stream::out, "never", 30s));
  EXPECT_TRUE((*process)->wait(10s).success());
}

struct StartFailureCase {
  const char* name;
  const char* program;
  const char* reason;
};

class LauncherStartFailure : public ::testing::TestWithParam<StartFailureCase> {};

// A failed start is a failed result, not a running process, and its error names both the program
// and the system's reason.
TEST_P(LauncherStartFailure, IsAnErrorWithTheReason) {
  LaunchOptions options;
  options.on_display = false;
  auto process = ShellProcess::start(GetParam().program, options);
  ASSERT_FALSE(process.ok());
  EXPECT_NE(process.error().find(GetParam().reason), std::string::npos) << process.error();
  EXPECT_NE(process.error().find(GetParam().program), std::string::npos) << process.error();
}

// Executing a directory fails with EACCES, which reads "Permission denied".
INSTANTIATE_TEST_SUITE_P(
    Table, LauncherStartFailure,
    ::testing::Values(StartFailureCase{"missing", "/nonexistent/sash_e2e_app", "No such file"},
                      StartFailureCase{"directory", "/tmp", "Permission denied"}),
    [](const auto& p) { return std::string(p.param.name); });

// Only owner read and write are set, so the script exists but cannot be executed and the start
// fails with "Permission denied".
TEST(Launcher, AFileWithoutExecutePermissionIsAnError) {
  auto dir = TempDir::create();
  ASSERT_TRUE(dir.ok()) << dir.error();
  const auto file = dir->path() / "script.sh";
  std::ofstream(file) << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  LaunchOptions options;
  options.on_display = false;
  auto process = ShellProcess::start(file, options);
  ASSERT_FALSE(process.ok());
  EXPECT_NE(process.error().find("Permission denied"), std::string::npos) << process.error();
}

// Prints HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR on separate lines; expected is the home,
// home/.local/share and home/.runtime, a different home for two runs at once, a .runtime of mode
// 0700, and the home gone once both handles are destroyed.
TEST(Launcher, EachRunGetsAFreshPrivateHomeRemovedAfterwards) {
  const std::string print =
      "printf '%s\\n%s\\n%s\\n' \"$HOME\" \"$XDG_DATA_HOME\" \"$XDG_RUNTIME_DIR\"";
  std::filesystem::path first_home;
  {
    auto first = ShellProcess::start("/bin/sh", shell_command(print));
    auto second = ShellProcess::start("/bin/sh", shell_command(print));
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_TRUE((*first)->wait(30s).success());
    ASSERT_TRUE((*second)->wait(30s).success());
    const std::string home = (*first)->home().string();
    EXPECT_EQ((*first)->stdout_text(),
              home + "\n" + home + "/.local/share\n" + home + "/.runtime\n");
    EXPECT_NE((*first)->home(), (*second)->home());
    EXPECT_TRUE(std::filesystem::is_directory((*first)->home() / ".local/share"));
    const auto perms = std::filesystem::status((*first)->home() / ".runtime").permissions();
    // Masking with perms::all drops set-id and sticky bits, so only the nine rwx bits are compared
    // with owner_all.
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    first_home = (*first)->home();
  }
  EXPECT_FALSE(std::filesystem::exists(first_home));
}

TEST(Launcher, AGivenHomePersistsAcrossRuns) {
  auto home = TempDir::create();
  ASSERT_TRUE(home.ok()) << home.error();
  LaunchOptions write = shell_command("echo kept > \"$XDG_DATA_HOME/state\"");
  // A home given in the options is used instead of a fresh one, and it survives the run.
  write.home = home->path();
  auto writer = ShellProcess::start("/bin/sh", write);
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE((*writer)->wait(30s).success());
  // Resetting the pointer destroys the writer's process handle, so the file check below shows a
  // given home is not removed with it.
  writer->reset();
  EXPECT_TRUE(std::filesystem::exists(home->path() / ".local/share/state"));

  LaunchOptions read = shell_command("cat \"$XDG_DATA_HOME/state\"");
  read.home = home->path();
  auto reader = ShellProcess::start("/bin/sh", read);
  ASSERT_TRUE(reader.ok());
  ASSERT_TRUE((*reader)->wait(30s).success());
  EXPECT_EQ((*reader)->stdout_text(), "kept\n");
}

TEST(Launcher, EnvironmentCanBeSetAndUnset) {
  ::setenv("SASH_E2E_INHERITED", "from-parent", 1);
  ::setenv("SASH_E2E_REMOVED", "gone", 1);
  // ${SASH_E2E_REMOVED-unset} expands to "unset" only when the variable is absent, which tells a
  // removed variable apart from an empty one.
  LaunchOptions options = shell_command(
      "printf '%s|%s|%s' \"$SASH_E2E_INHERITED\" \"${SASH_E2E_REMOVED-unset}\" \"$SASH_E2E_SET\"");
  // env adds or overrides variables, and unset_env removes inherited ones, before the program
  // starts.
  options.env["SASH_E2E_SET"] = "chosen";
  options.unset_env = {"SASH_E2E_REMOVED"};
  auto process = ShellProcess::start("/bin/sh", options);
  ::unsetenv("SASH_E2E_INHERITED");
  ::unsetenv("SASH_E2E_REMOVED");
  // The parent's variables were removed right after start, so the expected "from-parent" shows the
  // environment was taken at start and the test does not leak them into others.
  ASSERT_TRUE(process.ok()) << process.error();
  ASSERT_TRUE((*process)->wait(30s).success());
  EXPECT_EQ((*process)->stdout_text(), "from-parent|unset|chosen");
}

// /usr is a directory present on any usual system, so pwd prints a known path.
TEST(Launcher, WorkingDirectoryIsApplied) {
  LaunchOptions options = shell_command("pwd");
  options.working_dir = "/usr";
  auto process = ShellProcess::start("/bin/sh", options);
  ASSERT_TRUE(process.ok()) << process.error();
  ASSERT_TRUE((*process)->wait(30s).success());
  EXPECT_EQ((*process)->stdout_text(), "/usr\n");
}

// Destroying the handle while the program runs must stop and reap it.
TEST(Launcher, DestroyingARunningProcessStopsIt) {
  pid_t pid = 0;
  {
    auto process = ShellProcess::start("/bin/sh", shell_command("exec sleep 60"));
    ASSERT_TRUE(process.ok()) << process.error();
    pid = (*process)->pid();
    EXPECT_TRUE((*process)->running());
  }
  // Reaped by the destructor: no longer our child.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
}

// ---------------------------------------------------------------- display and X11 helpers

TEST(Display, ProgramsRunOnTheSharedVirtualDisplay) {
  // Both calls return the same shared display object, and its name starts with ':' like an X
  // display name.
  auto display = VirtualDisplay::shared();
  ASSERT_TRUE(display.ok()) << display.error();
  auto again = VirtualDisplay::shared();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*display, *again);
  EXPECT_EQ((*display)->name().front(), ':');

  // On the display, a program gets DISPLAY set to that name, GDK_BACKEND set to x11 and
  // WAYLAND_DISPLAY removed, which the "-none" default makes visible.
  auto process = ShellProcess::start(
      "/bin/sh", shell_command("printf '%s|%s|%s' \"$DISPLAY\" \"$GDK_BACKEND\" "
                               "\"${WAYLAND_DISPLAY-none}\"",
                               /*on_display=*/true));
  ASSERT_TRUE(process.ok()) << process.error();
  ASSERT_TRUE((*process)->wait(30s).success());
  EXPECT_EQ((*process)->stdout_text(), (*display)->name() + "|x11|none");

  auto session = X11Session::open();
  ASSERT_TRUE(session.ok()) << session.error();
  // The screen size is checked only for a display this harness owns, since the size of any other
  // display is not set by these constants.
  if ((*display)->owned()) {
    EXPECT_EQ((*session)->screen_width(), static_cast<unsigned>(VirtualDisplay::kWidth));
    EXPECT_EQ((*session)->screen_height(), static_cast<unsigned>(VirtualDisplay::kHeight));
  }
}

// SetUp opens a session, creates a probe window sized 400 by 300 with a minimum of 200 by 150, and
// finds it by title; a fatal failure in SetUp makes gtest skip the test body.
class X11Helpers : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = X11Session::open();
    ASSERT_TRUE(session.ok()) << session.error();
    session_ = std::move(*session);
    auto probe = ProbeWindow::create(kTitle, 400, 300, 200, 150);
    ASSERT_TRUE(probe.ok()) << probe.error();
    probe_ = std::move(*probe);
    auto found = session_->find_window(kTitle, 10s);
    ASSERT_TRUE(found.ok()) << found.error();
    window_ = *found;
  }

  // The title mixes non-ASCII UTF-8 with ASCII, so finding the window also checks the title lookup
  // handles UTF-8.
  static constexpr const char* kTitle = "퀀도릿 probe";
  std::unique_ptr<X11Session> session_;
  std::unique_ptr<ProbeWindow> probe_;
  // Filled by the title search, then compared against the probe's own id, so the search is checked
  // rather than assumed.
  WindowId window_ = 0;
};

TEST_F(X11Helpers, FindsTheWindowByItsUtf8TitleAndReadsItsGeometry) {
  EXPECT_EQ(window_, probe_->id());
  auto title = session_->window_title(window_);
  ASSERT_TRUE(title.ok()) << title.error();
  EXPECT_EQ(*title, kTitle);
  auto geometry = session_->geometry(window_);
  ASSERT_TRUE(geometry.ok()) << geometry.error();
  EXPECT_EQ(*geometry, (Geometry{40, 30, 400, 300}));
  auto children = session_->child_geometries(window_);
  ASSERT_TRUE(children.ok()) << children.error();
  EXPECT_TRUE(children->empty());
  EXPECT_TRUE(session_->is_viewable(window_));
}

TEST_F(X11Helpers, ReadsTheMinimumSizeHints) {
  auto hints = session_->size_hints(window_);
  ASSERT_TRUE(hints.ok()) << hints.error();
  EXPECT_EQ(hints->min_width, 200U);
  EXPECT_EQ(hints->min_height, 150U);
  EXPECT_FALSE(hints->max_width.has_value());
  EXPECT_FALSE(hints->max_height.has_value());
}

// The error lists the titles seen during the search, and that list must include the probe's title.
TEST_F(X11Helpers, AMissingTitleFailsAfterTheTimeoutNamingWhatWasSeen) {
  auto found = session_->find_window("no such window", 200ms);
  ASSERT_FALSE(found.ok());
  EXPECT_NE(found.error().find(kTitle), std::string::npos) << found.error();
}

// The resize must reach the probe as a configure event with the new size, and wait_for_size then
// reads the same size back from the session's side.
TEST_F(X11Helpers, ResizeReachesTheClientAndIsReadBack) {
  ASSERT_TRUE(session_->resize(window_, 500, 350).ok());
  auto configured = probe_->wait_for(ProbeEvent::Kind::configure, 5s);
  ASSERT_TRUE(configured.has_value());
  EXPECT_EQ(configured->width, 500U);
  EXPECT_EQ(configured->height, 350U);
  auto size = session_->wait_for_size(window_, 500, 350, 5s);
  ASSERT_TRUE(size.ok()) << size.error();
  EXPECT_EQ(size->width, 500U);
  EXPECT_EQ(size->height, 350U);
}

// With no window manager the server applies a raw resize as asked, below the minimum hints
// too; only a client that enforces its own hints can undo it.
TEST_F(X11Helpers, RawResizeBelowTheHintsIsNotEnforcedByTheServer) {
  ASSERT_TRUE(session_->resize(window_, 100, 80).ok());
  auto size = session_->wait_for_size(window_, 100, 80, 5s);
  ASSERT_TRUE(size.ok()) << size.error();
  EXPECT_EQ(size->width, 100U);
  EXPECT_EQ(size->height, 80U);
}

// The close request must reach the probe as a WM_DELETE_WINDOW message, which it records as a
// delete request.
TEST_F(X11Helpers, CloseRequestArrivesAsWmDeleteWindow) {
  ASSERT_TRUE(session_->request_close(window_).ok());
  EXPECT_TRUE(probe_->wait_for(ProbeEvent::Kind::delete_request, 5s).has_value());
}

struct KeyCase {
  const char* combination;
  const char* key;
  unsigned modifiers;
};

// Derives from X11Helpers to reuse its SetUp and fields, and adds a parameter interface for the
// key table.
class X11Keys : public X11Helpers, public ::testing::WithParamInterface<KeyCase> {};

// Only Shift and Control of the event's modifiers are compared, so other set bits do not matter.
TEST_P(X11Keys, ArriveAtTheFocusedWindowWithModifiers) {
  ASSERT_TRUE(session_->key(window_, GetParam().combination).ok());
  auto press = probe_->wait_for(ProbeEvent::Kind::key_press, 5s);
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(press->key, GetParam().key);
  EXPECT_EQ(press->modifiers & (kShiftMask | kControlMask), GetParam().modifiers);
}

// For "ctrl+shift+z" the probe reports "Z" because the event's key follows the Shift state.
INSTANTIATE_TEST_SUITE_P(Table, X11Keys,
                         ::testing::Values(KeyCase{"w", "w", 0},
                                           KeyCase{"ctrl+w", "w", kControlMask},
                                           KeyCase{"ctrl+shift+z", "Z", kControlMask | kShiftMask},
                                           KeyCase{"F11", "F11", 0},
                                           // Shifted symbols bring Shift along.
                                           KeyCase{"ctrl++", "plus", kControlMask | kShiftMask},
                                           KeyCase{"W", "W", kShiftMask}));

// The coordinates are relative to the window, and the click uses button 1.
TEST_F(X11Helpers, ClickArrivesAtThePositionInsideTheWindow) {
  ASSERT_TRUE(session_->click(window_, 10, 20).ok());
  auto press = probe_->wait_for(ProbeEvent::Kind::button_press, 5s);
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(press->button, 1U);
  EXPECT_EQ(press->x, 10);
  EXPECT_EQ(press->y, 20);
}

// The window is 400 wide, so x ranges 0 to 399; both 400 and -1 are outside and must be refused.
TEST_F(X11Helpers, ClickOutsideTheWindowIsRefused) {
  EXPECT_FALSE(session_->click(window_, 400, 10).ok());
  EXPECT_FALSE(session_->click(window_, -1, 10).ok());
}

// Destroying the probe removes the window; once it is gone both reading its geometry and asking it
// to close must fail.
TEST_F(X11Helpers, AGoneWindowIsSeenAsGone) {
  probe_.reset();
  EXPECT_TRUE(session_->wait_until_gone(window_, 5s));
  EXPECT_FALSE(session_->geometry(window_).ok());
  EXPECT_FALSE(session_->request_close(window_).ok());
}

struct ComboCase {
  const char* text;
  bool ok;
  std::vector<std::string> modifiers;
  const char* key;
};

class KeyCombinations : public ::testing::TestWithParam<ComboCase> {};

// Modifier names ignore case and map ctrl or control, shift, alt and super to their left keysyms
// in the order given, while the key keeps its case; the sub-assertions run only for rows that
// parse.
TEST_P(KeyCombinations, ParseIntoModifiersAndKey) {
  const ComboCase& c = GetParam();
  auto parsed = parse_key_combination(c.text);
  ASSERT_EQ(parsed.ok(), c.ok) << c.text << ": " << (parsed.ok() ? "" : parsed.error());
  if (!c.ok) return;
  EXPECT_EQ(parsed->modifiers, c.modifiers);
  EXPECT_EQ(parsed->key, c.key);
}

// A "+" alone or right after a separator is the plus key; a trailing separator, a leading one, two
// keys ("ctrl++w"), an unknown modifier or key name, and empty text all fail.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyCombinations,
    ::testing::Values(ComboCase{"w", true, {}, "w"}, ComboCase{"Ctrl+W", true, {"Control_L"}, "W"},
                      ComboCase{"control+shift+z", true, {"Control_L", "Shift_L"}, "z"},
                      ComboCase{"alt+super+F4", true, {"Alt_L", "Super_L"}, "F4"},
                      ComboCase{"+", true, {}, "plus"},
                      ComboCase{"ctrl++", true, {"Control_L"}, "plus"},
                      ComboCase{"ctrl+", false, {}, ""}, ComboCase{"+w", false, {}, ""},
                      ComboCase{"ctrl++w", false, {}, ""}, ComboCase{"hyper+w", false, {}, ""},
                      ComboCase{"ctrl+nosuchkey", false, {}, ""}, ComboCase{"", false, {}, ""}));

}  // namespace
}  // namespace sash::e2e
