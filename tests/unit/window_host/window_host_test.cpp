/*
 * Drives WindowHost through FakePlatform to check window lifetime and the run-event sequence. The
 * fixture runs the host loop with a callback that records each RunEvent as text and creates the
 * named windows on ReadyEvent. The fake then runs the test body, which plays the system by sending
 * facts, flushing, posting from worker threads and calling exit. Tests compare the recorded event
 * strings, exit codes and the platform's log. The standalone tests cover how creation fails, how a
 * definition becomes a window plan, and the main-thread check.
 */
#include "window_host/window_host.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/fatal.hpp"
#include "window_host/fake_platform.hpp"

namespace sash {
namespace {

using testing::FakePlatform;

// Sixteen bytes match the four bytes per pixel that FakeWindow::set_icon checks for a 2x2 image.
platform::IconImage icon() {
  platform::IconImage image;
  image.width = 2;
  image.height = 2;
  image.rgba.assign(16, 0xFF);
  return image;
}

// Only the label is set; the other fields keep their defaults.
WindowDefinition definition(std::string label) {
  WindowDefinition d;
  d.label = std::move(label);
  return d;
}

// The web view takes the window's label, so a window and its web view share one name.
platform::WebViewPlan webview(const std::string& label) {
  platform::WebViewPlan plan;
  plan.label = label;
  plan.url = "https://example.com/";
  return plan;
}

// Names run events and window events so a test can compare the order in which they came.
std::string describe(const RunEvent& event) {
  struct {
    std::string operator()(const ReadyEvent&) const { return "ready"; }
    std::string operator()(const ExitRequestedEvent& e) const {
      // The code is shown only when one was given: request_exit(3) prints "exit-requested(3)", and
      // a request without a code prints "exit-requested".
      return "exit-requested" + (e.code ? "(" + std::to_string(*e.code) + ")" : std::string());
    }
    std::string operator()(const ExitEvent&) const { return "exit"; }
    std::string operator()(const WindowRunEvent& e) const {
      struct {
        std::string operator()(const WindowResized& r) const {
          return "resized " + std::to_string(r.width) + "x" + std::to_string(r.height);
        }
        std::string operator()(const WindowMoved& m) const {
          return "moved " + std::to_string(m.x) + "," + std::to_string(m.y);
        }
        std::string operator()(const WindowCloseRequested&) const { return "close-requested"; }
        std::string operator()(const WindowDestroyed&) const { return "destroyed"; }
        std::string operator()(const WindowFocused& f) const {
          return f.focused ? "focused" : "blurred";
        }
        std::string operator()(const WindowScaleFactorChanged&) const { return "scale"; }
        std::string operator()(const WindowThemeChanged&) const { return "theme"; }
        std::string operator()(const WindowDragDrop&) const { return "drag"; }
      } inner;
      return e.label + ": " + std::visit(inner, e.event);
    }
    std::string operator()(const WebViewRunEvent&) const { return "webview"; }
    std::string operator()(const MenuRunEvent& e) const { return "menu " + e.id; }
    std::string operator()(const ReopenEvent&) const { return "reopen"; }
    std::string operator()(const OpenedEvent&) const { return "opened"; }
    std::string operator()(const ResumedEvent&) const { return "resumed"; }
    std::string operator()(const MainEventsClearedEvent&) const { return "cleared"; }
  } visitor;
  return std::visit(visitor, event);
}

class WindowHostTest : public ::testing::Test {
 protected:
  // An ASSERT failing in SetUp stops the test before its body runs, so host_ is set whenever a
  // body executes.
  void SetUp() override {
    auto created = WindowHost::create(platform_);
    ASSERT_TRUE(created.ok()) << created.error();
    host_ = std::move(created).value();
  }

  // Runs the loop; on ready the given windows are created, then `body` plays the system.
  int run(std::vector<std::string> labels, FakePlatform::Body body,
          std::function<void(RunEvent&)> also = nullptr) {
    // Windows are created during ReadyEvent in the order of `labels`, so the first gets id 100.
    // `also` runs after the event is recorded, so it can act on the event, for example preventing
    // exit, without changing what was logged.
    platform_.body = std::move(body);
    return host_->run([this, labels, also](RunEvent& event) {
      events_.push_back(describe(event));
      if (std::holds_alternative<ReadyEvent>(event)) {
        for (const auto& label : labels) {
          auto created = host_->create_window(definition(label), icon(), webview(label));
          ASSERT_TRUE(created.ok()) << created.error();
        }
      }
      if (also) also(event);
    });
  }

  // Matches FakePlatform's numbering and holds only when all windows come from a single run's
  // labels, created in order.
  platform::WindowId id_of(std::size_t index) const {
    return 100 + static_cast<platform::WindowId>(index);
  }

  FakePlatform platform_;
  std::unique_ptr<WindowHost> host_;
  std::vector<std::string> events_;
};

// Each mode uses its own platform and host, not the fixture's, and both must give the same event
// order and exit code.
TEST_F(WindowHostTest, CloseNotHeldReleasesTheWindowAndTheLastOneEndsTheLoopWithZero) {
  for (const bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous ? "destroyed reported during the release"
                             : "destroyed reported later");
    FakePlatform platform;
    platform.destroy_synchronously = synchronous;
    auto host = std::move(WindowHost::create(platform)).value();
    std::vector<std::string> events;
    // No flush happens here: in the deferred mode, the DestroyedFact is delivered by the flush
    // that run() performs after the body.
    platform.body = [&](FakePlatform& p) { p.fact(100, platform::CloseAskedFact{}); };
    const int code = host->run([&](RunEvent& event) {
      events.push_back(describe(event));
      if (std::holds_alternative<ReadyEvent>(event)) {
        ASSERT_TRUE(host->create_window(definition("main"), icon(), webview("main")).ok());
      }
    });
    EXPECT_EQ(code, 0);
    const std::vector<std::string> want = {"ready", "main: close-requested", "main: destroyed",
                                           "exit-requested", "exit"};
    EXPECT_EQ(events, want);
    EXPECT_EQ(platform.log, std::vector<std::string>{"window main released"});
    EXPECT_FALSE(host->has_window("main"));
    EXPECT_TRUE(platform.quit_requested());
  }
}

// The listener holds the close, so the window stays and nothing is released. exit(7) then ends the
// loop with code 7 without sending an exit-requested event.
TEST_F(WindowHostTest, HeldCloseKeepsTheWindowOpen) {
  int listener_calls = 0;
  const int code = run({"main"}, [&](FakePlatform& p) {
    auto id = host_->listen("main", [&](const WindowEvent& event) {
      ++listener_calls;
      if (const auto* close = std::get_if<WindowCloseRequested>(&event)) close->hold_close();
    });
    ASSERT_TRUE(id.has_value());
    p.fact(id_of(0), platform::CloseAskedFact{});
    p.flush();
    EXPECT_TRUE(host_->has_window("main"));
    EXPECT_NE(host_->window("main"), nullptr);
    host_->exit(7);
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(listener_calls, 1);
  EXPECT_TRUE(platform_.log.empty());
  const std::vector<std::string> want = {"ready", "main: close-requested", "exit"};
  EXPECT_EQ(events_, want);
}

// The listener only copies the hold slot and does not hold the close, so the window is released
// when delivery ends. Answering the copy afterwards has no effect.
TEST_F(WindowHostTest, AnAnswerAfterDeliveryCountsForNothing) {
  std::optional<AnswerSlot> kept;
  run({"main"}, [&](FakePlatform& p) {
    ASSERT_TRUE(host_->listen("main", [&](const WindowEvent& event) {
      if (const auto* close = std::get_if<WindowCloseRequested>(&event)) kept = close->hold;
    }));
    p.fact(id_of(0), platform::CloseAskedFact{});
    ASSERT_TRUE(kept.has_value());
    kept->answer();  // too late: the window is already released
    EXPECT_FALSE(kept->is_answered());
  });
  EXPECT_EQ(platform_.log, std::vector<std::string>{"window main released"});
}

// Closing the first of two windows asks for no exit. Only the second close, once its window is
// destroyed, leads to exit-requested.
TEST_F(WindowHostTest, ExitIsRequestedOnlyWhenTheLastWindowIsGone) {
  run({"one", "two"}, [&](FakePlatform& p) {
    p.fact(id_of(0), platform::CloseAskedFact{});
    p.flush();
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "exit-requested"), 0);
    EXPECT_FALSE(p.quit_requested());
    p.fact(id_of(1), platform::CloseAskedFact{});
  });
  const std::vector<std::string> want = {"ready",
                                         "one: close-requested",
                                         "one: destroyed",
                                         "two: close-requested",
                                         "two: destroyed",
                                         "exit-requested",
                                         "exit"};
  EXPECT_EQ(events_, want);
}

// `also` prevents every exit request, so the loop keeps running with no windows, and
// request_exit(3) is prevented as well. exit(5) is not subject to prevention and ends the run with
// code 5.
TEST_F(WindowHostTest, PreventedExitKeepsTheLoopRunning) {
  bool quit_after_prevent = true;
  const int code = run(
      {"main"},
      [&](FakePlatform& p) {
        p.fact(id_of(0), platform::CloseAskedFact{});
        p.flush();
        quit_after_prevent = p.quit_requested();
        EXPECT_TRUE(host_->window_labels().empty());
        host_->request_exit(3);  // prevented as well
        EXPECT_FALSE(p.quit_requested());
        host_->exit(5);
      },
      [](RunEvent& event) {
        if (auto* request = std::get_if<ExitRequestedEvent>(&event)) request->prevent_exit();
      });
  EXPECT_FALSE(quit_after_prevent);
  EXPECT_EQ(code, 5);
  const std::vector<std::string> want = {
      "ready",          "main: close-requested", "main: destroyed",
      "exit-requested", "exit-requested(3)",     "exit"};
  EXPECT_EQ(events_, want);
}

// With no windows and no prevention, the code passed to request_exit becomes the return value of
// run.
TEST_F(WindowHostTest, RequestedExitWithACodeEndsWithThatCode) {
  EXPECT_EQ(run({}, [&](FakePlatform&) { host_->request_exit(4); }), 4);
}

// Destroying a window by hand skips close-requested, but it still counts as the last window going
// away, so exit-requested follows.
TEST_F(WindowHostTest, DestroySkipsTheCloseRequest) {
  run({"main"}, [&](FakePlatform&) { ASSERT_TRUE(host_->destroy_window("main").ok()); });
  const std::vector<std::string> want = {"ready", "main: destroyed", "exit-requested", "exit"};
  EXPECT_EQ(events_, want);
}

// terminate goes through the platform's request_terminate, and the only event that follows is
// exit, with code 0.
TEST_F(WindowHostTest, TerminateDeliversTheExitEventWithoutCloseOrExitRequests) {
  const int code = run({"main"}, [&](FakePlatform& p) {
    host_->terminate();
    EXPECT_TRUE(p.terminate_requested);
  });
  EXPECT_EQ(code, 0);
  const std::vector<std::string> want = {"ready", "exit"};
  EXPECT_EQ(events_, want);
}

// A fact is reported first to the run callback and only after that to the window's listeners.
TEST_F(WindowHostTest, RunEventHandlingComesBeforeTheWindowsListeners) {
  std::vector<std::string> order;
  run(
      {"main"},
      [&](FakePlatform& p) {
        ASSERT_TRUE(
            host_->listen("main", [&](const WindowEvent&) { order.push_back("listener"); }));
        p.fact(id_of(0), platform::FocusFact{true});
        host_->exit(0);
      },
      [&](RunEvent& event) {
        if (std::holds_alternative<WindowRunEvent>(event)) order.push_back("run-event");
      });
  EXPECT_EQ(order, (std::vector<std::string>{"run-event", "listener"}));
}

// Per the expected list: both identical resizes are reported, but the repeated move is not. The
// first scale and theme facts are dropped and only the changed values appear. A fact for an
// unknown id produces nothing.
TEST_F(WindowHostTest, FactsBecomeEventsByTheRules) {
  run({"main"}, [&](FakePlatform& p) {
    const auto id = id_of(0);
    p.fact(id, platform::ResizedFact{{1280, 820}, 1.0});
    p.fact(id, platform::ResizedFact{{1280, 820}, 1.0});
    p.fact(id, platform::MovedFact{{10, 20}, 1.0});
    p.fact(id, platform::MovedFact{{10, 20}, 1.0});
    p.fact(id, platform::FocusFact{false});
    p.fact(id, platform::ScaleFact{1.0, {1280, 820}});
    p.fact(id, platform::ScaleFact{2.0, {1280, 820}});
    p.fact(id, platform::ThemeFact{Theme::Light});
    p.fact(id, platform::ThemeFact{Theme::Dark});
    p.fact(999, platform::FocusFact{true});  // not one of ours
    host_->exit(0);
  });
  const std::vector<std::string> want = {"ready",
                                         "main: resized 1280x820",
                                         "main: resized 1280x820",
                                         "main: moved 10,20",
                                         "main: blurred",
                                         "main: scale",
                                         "main: theme",
                                         "exit"};
  EXPECT_EQ(events_, want);
}

// `seen` is written only by tasks that run on the main thread during flush, so the worker never
// touches it. The wake count stays between 1 and 200 because wakes are merged. The loop below
// checks that the tasks ran in the order they were posted.
TEST_F(WindowHostTest, MainThreadTasksRunAtOnceAndOthersThroughTheProxyInOrder) {
  std::vector<int> seen;
  run({}, [&](FakePlatform& p) {
    bool ran = false;
    EXPECT_TRUE(host_->post_task([&] { ran = true; }));
    EXPECT_TRUE(ran) << "a task posted on the main thread runs before post_task returns";
    EXPECT_EQ(p.wake_count, 0);

    std::thread worker([&] {
      for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(host_->post_task([&seen, i] { seen.push_back(i); }));
    });
    worker.join();
    EXPECT_TRUE(seen.empty()) << "tasks from other threads wait for the loop";
    EXPECT_GE(p.wake_count, 1);
    EXPECT_LE(p.wake_count, 200);
    p.flush();
    host_->exit(0);
  });
  ASSERT_EQ(seen.size(), 200U);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

// Three sends into an empty queue wake the loop once. Once flush has emptied the queue, the next
// send wakes it again, for a total of 2.
TEST_F(WindowHostTest, OnlyTheFirstMessageIntoAnEmptyQueueWakesTheLoop) {
  run({}, [&](FakePlatform& p) {
    std::thread worker([&] {
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(host_->proxy().send([] {}));
    });
    worker.join();
    EXPECT_EQ(p.wake_count, 1);
    p.flush();
    std::thread again([&] { EXPECT_TRUE(host_->proxy().send([] {})); });
    again.join();
    EXPECT_EQ(p.wake_count, 2);
    p.flush();
    host_->exit(0);
  });
}

// run_on_main_thread blocks the worker until the loop runs its task, so the body keeps flushing
// until the worker signals through the atomic. The worker is joined only after run returns.
TEST_F(WindowHostTest, AWaitingCallerGetsTheTaskResult) {
  std::thread worker;
  std::optional<Result<int>> answer;
  std::atomic<bool> answered{false};
  run({}, [&](FakePlatform& p) {
    worker = std::thread([&] {
      answer.emplace(host_->run_on_main_thread([] { return 42; }));
      answered.store(true);
    });
    // Serve the loop until the worker's task has come and gone.
    while (!answered.load()) {
      p.flush();
      std::this_thread::yield();
    }
    host_->exit(0);
  });
  worker.join();
  ASSERT_TRUE(answer->ok());
  EXPECT_EQ(answer->value(), 42);
}

// Once run has returned, send reports false, and run_on_main_thread returns an error rather than
// waiting.
TEST_F(WindowHostTest, AfterTheLoopEndedMessagesAreRefused) {
  run({}, [&](FakePlatform&) { host_->exit(0); });
  std::optional<Result<int>> answer;
  bool sent = true;
  std::thread worker([&] {
    sent = host_->proxy().send([] {});
    answer.emplace(host_->run_on_main_thread([] { return 1; }));
  });
  worker.join();
  EXPECT_FALSE(sent);
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->ok());
}

// A menu event sent from the main thread is queued rather than delivered at once; it shows up only
// after the next flush.
TEST_F(WindowHostTest, MenuEventsArriveOnALaterPass) {
  run({}, [&](FakePlatform& p) {
    EXPECT_TRUE(host_->send_menu_event("7"));
    EXPECT_EQ(events_.back(), "ready");
    p.flush();
    EXPECT_EQ(events_.back(), "menu 7");
    host_->exit(0);
  });
}

// fatal() during ReadyEvent stops the loop before the body, so ADD_FAILURE never runs. run
// rethrows FatalError, and no exit event is recorded.
TEST_F(WindowHostTest, AFailureInACallbackStopsTheLoopAndIsRaisedWithoutAnExitEvent) {
  platform_.body = [](FakePlatform&) { ADD_FAILURE() << "the loop should have stopped"; };
  EXPECT_THROW(host_->run([&](RunEvent& event) {
    events_.push_back(describe(event));
    if (std::holds_alternative<ReadyEvent>(event)) fatal("Failed to setup app: broken");
  }),
               FatalError);
  EXPECT_EQ(events_, std::vector<std::string>{"ready"});
}

// Each flag turns on one way to fail. When `duplicate` is set, the first creation must succeed so
// that the second one fails.
struct CreateCase {
  const char* name;
  std::string label;
  bool duplicate;
  bool fail_window;
  bool fail_webview;
  bool reject_icon;
  std::string error;
};

// Each case uses a fresh platform and host. The label count afterwards shows that a failed
// creation leaves no window behind, and the duplicate case leaves only the first.
TEST(WindowCreation, ErrorsAreTheFixedTexts) {
  const std::vector<CreateCase> cases = {
      {"bad label", "main window", false, false, false, false,
       "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`."},
      {"duplicate", "main", true, false, false, false, "a window with label `main` already exists"},
      {"system refused", "main", false, true, false, false, "failed to create window"},
      {"web view refused", "main", false, false, true, false, "webview refused"},
      {"icon refused", "main", false, false, false, true, "icon conversion failed"},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    platform.fail_window = c.fail_window;
    platform.fail_webview = c.fail_webview;
    platform.reject_icons = c.reject_icon;
    auto host = std::move(WindowHost::create(platform)).value();
    if (c.duplicate) {
      ASSERT_TRUE(host->create_window(definition(c.label), icon(), webview(c.label)).ok());
    }
    Result<void> created = host->create_window(definition(c.label), icon(), webview(c.label));
    ASSERT_FALSE(created.ok()) << c.name;
    EXPECT_EQ(created.error(), c.error) << c.name;
    EXPECT_EQ(host->window_labels().size(), c.duplicate ? 1U : 0U) << c.name;
  }
}

// Per these expectations, the size is clamped to the limits: width 100 rises to the minimum of
// 720, and height 820 falls to the maximum of 600. No maximum width is set when none was given. A
// position exists only once both x and y are set.
TEST(WindowCreation, PlanTakesTheDefinitionWithSizeLimitedAndPositionOnlyWhenComplete) {
  WindowDefinition d;
  d.title = "퀀도릿";
  d.width = 1280;
  d.height = 820;
  d.min_width = 720;
  d.min_height = 480;
  auto plan = window_plan_from_definition(d, icon());
  EXPECT_EQ(plan.title, "퀀도릿");
  EXPECT_EQ(plan.content_size, (platform::LogicalSize{1280, 820}));
  EXPECT_FALSE(plan.position.has_value());
  EXPECT_FALSE(plan.max_width.has_value());

  d.width = 100;       // below the minimum
  d.max_height = 600;  // above the maximum
  d.x = 5;             // only one coordinate: no position
  plan = window_plan_from_definition(d, icon());
  EXPECT_EQ(plan.content_size, (platform::LogicalSize{720, 600}));
  EXPECT_FALSE(plan.position.has_value());
  d.y = 6;
  plan = window_plan_from_definition(d, icon());
  ASSERT_TRUE(plan.position.has_value());
  EXPECT_EQ(*plan.position, (platform::LogicalPoint{5, 6}));
}

// Creating a host when is_process_main_thread reports false fails, and the error text mentions the
// main thread.
TEST(WindowCreation, TheEventLoopBelongsToTheMainThread) {
  FakePlatform platform;
  platform.main_thread = false;
  auto host = WindowHost::create(platform);
  ASSERT_FALSE(host.ok());
  EXPECT_NE(host.error().find("main thread"), std::string::npos);
}

}  // namespace
}  // namespace sash
