/*
 * Checks the pure parts of shell event handling with no platform behind them. It covers how
 * shell_event_for turns a window event into a name, a JSON payload and a target filter, which
 * listener targets each event reaches, and when a close request is held. It also covers how
 * emit_to_listeners walks a ListenerRegistry of page listeners, kept per web view and event, and
 * hands one script per web view to an evaluator callback, then calls ShellEventListeners callbacks
 * under the same filter. Page and in-shell listeners draw ids from one counter. The last test
 * checks how dropped paths are split into file and directory scopes.
 */
#include "shell/shell_events.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sash {
namespace {

using json = nlohmann::json;
using Kind = EventTarget::Kind;

// Label defaults to empty for kinds that take none, such as Any and App.
EventTarget target(Kind kind, std::string label = {}) {
  return EventTarget{kind, std::move(label)};
}

// One row holds the window event, whether its window has a single web view, and the expected name
// and JSON payload.
struct ShapeCase {
  const char* name;
  WindowEvent event;
  bool single_webview;
  std::string event_name;
  json payload;
};

class WindowEventShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(WindowEventShapes, NameAndPayload) {
  const ShapeCase& c = GetParam();
  // Every event comes from the window labelled "main", and the payloads are compared as JSON
  // values.
  const ShellEvent e = shell_event_for("main", c.event, c.single_webview);
  EXPECT_EQ(e.name, c.event_name);
  EXPECT_EQ(e.payload, c.payload);
}

WindowDragDrop drag(WindowDragDrop::Kind kind) {
  WindowDragDrop d;
  d.kind = kind;
  d.paths = {"/tmp/a.txt", "/tmp/dir"};
  d.x = 12.5;
  d.y = 40;
  return d;
}

const json kPosition = {{"x", 12.5}, {"y", 40.0}};

// Moves keep negative coordinates. Close, destroy, focus, blur and drag-leave carry null, and the
// theme becomes a lower-case string. Drag-over has a position but no paths. The DragDrop row
// passes several web views; what that changes is the filter, which WindowEventReach checks.
INSTANTIATE_TEST_SUITE_P(
    All, WindowEventShapes,
    ::testing::Values(
        ShapeCase{"Resize", WindowResized{1280, 820}, true, "sash://resize",
                  json{{"width", 1280}, {"height", 820}}},
        ShapeCase{"MoveNegative", WindowMoved{-5, 7}, true, "sash://move",
                  json{{"x", -5}, {"y", 7}}},
        ShapeCase{"CloseRequested", WindowCloseRequested{}, true, "sash://close-requested",
                  nullptr},
        ShapeCase{"Destroyed", WindowDestroyed{}, true, "sash://destroyed", nullptr},
        ShapeCase{"Focus", WindowFocused{true}, true, "sash://focus", nullptr},
        ShapeCase{"Blur", WindowFocused{false}, true, "sash://blur", nullptr},
        ShapeCase{"Scale", WindowScaleFactorChanged{2.0, 2560, 1640}, true, "sash://scale-change",
                  json{{"scaleFactor", 2.0}, {"size", {{"width", 2560}, {"height", 1640}}}}},
        ShapeCase{"ThemeDark", WindowThemeChanged{Theme::Dark}, true, "sash://theme-changed",
                  "dark"},
        ShapeCase{"ThemeLight", WindowThemeChanged{Theme::Light}, true, "sash://theme-changed",
                  "light"},
        ShapeCase{"DragEnter", drag(WindowDragDrop::Kind::Enter), true, "sash://drag-enter",
                  json{{"paths", {"/tmp/a.txt", "/tmp/dir"}}, {"position", kPosition}}},
        ShapeCase{"DragOverHasNoPaths", drag(WindowDragDrop::Kind::Over), true, "sash://drag-over",
                  json{{"position", kPosition}}},
        ShapeCase{"DragDrop", drag(WindowDragDrop::Kind::Drop), false, "sash://drag-drop",
                  json{{"paths", {"/tmp/a.txt", "/tmp/dir"}}, {"position", kPosition}}},
        ShapeCase{"DragLeave", drag(WindowDragDrop::Kind::Leave), true, "sash://drag-leave",
                  nullptr}),
    [](const ::testing::TestParamInfo<ShapeCase>& p) { return std::string(p.param.name); });

// Paths are present for Enter and Drop but not for Over, and x stays a float number in every kind.
TEST(WindowEventShapes, DragPayloadHasNoPathsOnlyForOver) {
  for (auto kind :
       {WindowDragDrop::Kind::Enter, WindowDragDrop::Kind::Over, WindowDragDrop::Kind::Drop}) {
    const ShellEvent e = shell_event_for("main", drag(kind), true);
    EXPECT_EQ(e.payload.contains("paths"), kind != WindowDragDrop::Kind::Over) << e.name;
    EXPECT_TRUE(e.payload.at("position").at("x").is_number_float()) << e.name;
  }
}

// One listener target, with whether each of the three events from main reaches it.
struct ReachCase {
  const char* name;
  EventTarget listener;
  bool window_event;  // a resize
  bool drag_single;   // a drop on a window with one web view
  bool drag_multi;    // a drop on a window with several web views
};

class WindowEventReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(WindowEventReach, WhichListenerTargetsAreReached) {
  const ReachCase& c = GetParam();
  EXPECT_EQ(shell_event_for("main", WindowResized{1, 1}, true).filter.passes(c.listener),
            c.window_event);
  EXPECT_EQ(
      shell_event_for("main", drag(WindowDragDrop::Kind::Drop), true).filter.passes(c.listener),
      c.drag_single);
  EXPECT_EQ(
      shell_event_for("main", drag(WindowDragDrop::Kind::Drop), false).filter.passes(c.listener),
      c.drag_multi);
}

// Window and WebviewWindow listeners for main get all three events and Any gets everything. A
// Webview listener for main gets only the drop from a window with a single web view. App, AnyLabel
// for main and another window get none.
INSTANTIATE_TEST_SUITE_P(
    Targets, WindowEventReach,
    ::testing::Values(
        ReachCase{"Any", target(Kind::Any), true, true, true},
        ReachCase{"Window", target(Kind::Window, "main"), true, true, true},
        ReachCase{"WebviewWindow", target(Kind::WebviewWindow, "main"), true, true, true},
        ReachCase{"Webview", target(Kind::Webview, "main"), false, true, false},
        ReachCase{"OtherWindow", target(Kind::Window, "other"), false, false, false},
        ReachCase{"App", target(Kind::App), false, false, false},
        ReachCase{"AnyLabelListener", target(Kind::AnyLabel, "main"), false, false, false}),
    [](const ::testing::TestParamInfo<ReachCase>& p) { return std::string(p.param.name); });

TEST(WebviewCreated, ReachesEveryListener) {
  // The payload names the new web view, and the filter passes App, window and web view targets
  // alike.
  const ShellEvent e = webview_created_event("main");
  EXPECT_EQ(e.name, "sash://webview-created");
  EXPECT_EQ(e.payload, (json{{"label", "main"}}));
  for (const auto& t : {target(Kind::App), target(Kind::Window, "x"), target(Kind::Webview, "y")}) {
    EXPECT_TRUE(e.filter.passes(t));
  }
}

struct HoldCase {
  const char* name;
  std::string event;
  EventTarget listener;
  bool hold;
};

class CloseHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(CloseHold, HeldOnlyForAListenerAimedAtTheWindow) {
  const HoldCase& c = GetParam();
  // The listener is registered by a page that is not labelled main, so the hold depends on the
  // target and not on which page listens.
  ListenerRegistry pages;
  pages.add("some-webview", c.event, 1, c.listener);
  EXPECT_EQ(should_hold_close(pages, "main"), c.hold);
}

INSTANTIATE_TEST_SUITE_P(
    Listeners, CloseHold,
    ::testing::Values(
        HoldCase{"Window", "sash://close-requested", target(Kind::Window, "main"), true},
        HoldCase{"WebviewWindow", "sash://close-requested", target(Kind::WebviewWindow, "main"),
                 true},
        HoldCase{"AnyDoesNotHold", "sash://close-requested", target(Kind::Any), false},
        HoldCase{"WebviewDoesNotHold", "sash://close-requested", target(Kind::Webview, "main"),
                 false},
        HoldCase{"OtherWindow", "sash://close-requested", target(Kind::Window, "other"), false},
        HoldCase{"OtherEvent", "sash://resize", target(Kind::Window, "main"), false},
        HoldCase{"UnprefixedName", "close-requested", target(Kind::Window, "main"), false}),
    [](const ::testing::TestParamInfo<HoldCase>& p) { return std::string(p.param.name); });

// The close stays held while one qualifying listener remains. Removing a's listener leaves b's,
// and forgetting web view b drops all of its listeners.
TEST(CloseHold, EndsWithUnlistenAndWithTheWebView) {
  ListenerRegistry pages;
  pages.add("a", "sash://close-requested", 4, target(Kind::Window, "main"));
  pages.add("b", "sash://close-requested", 5, target(Kind::WebviewWindow, "main"));
  pages.remove("a", "sash://close-requested", 4);
  EXPECT_TRUE(should_hold_close(pages, "main"));
  pages.forget_webview("b");
  EXPECT_FALSE(should_hold_close(pages, "main"));
}

// Records what each web view was asked to evaluate.
struct FakeEvaluator {
  std::vector<std::pair<std::string, std::string>> evaluated;
  // A web view with this label gets an error and nothing is recorded for it.
  std::string failing;  // this web view cannot evaluate
  // The returned evaluator captures this, so the FakeEvaluator must outlive every call of it.
  ScriptEvaluator fn() {
    return [this](const std::string& webview, const std::string& script) -> Result<void> {
      if (webview == failing) return Error{"webview `" + webview + "` not found"};
      evaluated.emplace_back(webview, script);
      return {};
    };
  }
};

class Emission : public ::testing::Test {
 protected:
  // Page a listens for ping three ways, with ids 1 to 3. Page b listens for ping aimed at window
  // "other" with id 4. Page c listens only for pong, and d has no listeners at all.
  void SetUp() override {
    pages.add("a", "ping", 1, target(Kind::Any));
    pages.add("a", "ping", 2, target(Kind::Window, "main"));
    pages.add("a", "ping", 3, target(Kind::Webview, "main"));
    pages.add("b", "ping", 4, target(Kind::Window, "other"));
    pages.add("c", "pong", 5, target(Kind::Any));
  }
  ListenerRegistry pages;
  ShellEventListeners internal;
  FakeEvaluator evaluator;
  const std::vector<std::string> webviews = {"a", "b", "c", "d"};
};

TEST_F(Emission, EmitToWindowReachesAnyAndThatWindowOnly) {
  const json payload = {{"n", 1}};
  // A Window main target reaches a's Any and Window listeners, 1 and 2, but not its Webview
  // listener 3.
  ASSERT_TRUE(emit_to_listeners(pages, webviews, internal, "ping", payload,
                                EmitFilter::to(target(Kind::Window, "main")), evaluator.fn())
                  .ok());
  // "b" holds records for the event, so it is told too, with nobody reached; "c" and "d" hold
  // none and get nothing.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"a", emit_script("ping", "{\"n\":1}", {1, 2})},
      {"b", emit_script("ping", "{\"n\":1}", {})},
  };
  EXPECT_EQ(evaluator.evaluated, want);
}

TEST_F(Emission, EmitWithoutTargetReachesEveryone) {
  // Without a target, a gets 1 to 3 and b gets 4. c's listener is for pong, so it gets nothing,
  // and the nullptr payload becomes "null".
  ASSERT_TRUE(emit_to_listeners(pages, webviews, internal, "ping", nullptr, EmitFilter::everyone(),
                                evaluator.fn())
                  .ok());
  const std::vector<std::pair<std::string, std::string>> want = {
      {"a", emit_script("ping", "null", {1, 2, 3})},
      {"b", emit_script("ping", "null", {4})},
  };
  EXPECT_EQ(evaluator.evaluated, want);
}

TEST_F(Emission, AnyLabelReachesEveryKindWithThatLabel) {
  // AnyLabel main reaches a's Any, Window main and Webview main listeners. b is told with an empty
  // list, and the payload 1 becomes "1".
  ASSERT_TRUE(emit_to_listeners(pages, webviews, internal, "ping", 1,
                                EmitFilter::to(target(Kind::AnyLabel, "main")), evaluator.fn())
                  .ok());
  ASSERT_EQ(evaluator.evaluated.size(), 2U);
  EXPECT_EQ(evaluator.evaluated[0].second, emit_script("ping", "1", {1, 2, 3}));
  EXPECT_EQ(evaluator.evaluated[1].second, emit_script("ping", "1", {}));
}

TEST_F(Emission, PayloadIsSafeInsideTheScript) {
  // Only c listens for pong, so one script is made. Neither raw byte sequence of the payload may
  // appear in it.
  ASSERT_TRUE(emit_to_listeners(pages, webviews, internal, "pong", "</script>\xe2\x80\xa8",
                                EmitFilter::everyone(), evaluator.fn())
                  .ok());
  ASSERT_EQ(evaluator.evaluated.size(), 1U);
  const std::string& script = evaluator.evaluated[0].second;
  EXPECT_EQ(script.find("</script>"), std::string::npos) << script;
  EXPECT_EQ(script.find("\xe2\x80\xa8"), std::string::npos) << script;
}

// Web view a fails and its error text is returned as is. b is never evaluated, and the in-shell
// Any listener is not called either.
TEST_F(Emission, AFailedEvaluationEndsTheEmission) {
  std::vector<std::string> internal_calls;
  static_cast<void>(internal.listen(
      "ping", target(Kind::Any),
      [&](const std::string& e, const std::string&) { internal_calls.push_back(e); }));
  evaluator.failing = "a";
  Result<void> done = emit_to_listeners(pages, webviews, internal, "ping", nullptr,
                                        EmitFilter::everyone(), evaluator.fn());
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), "webview `a` not found");
  EXPECT_TRUE(evaluator.evaluated.empty());  // "b" comes after the failure
  EXPECT_TRUE(internal_calls.empty());
}

// In-shell listeners follow the same target rules as pages, and they get the payload as compact
// JSON text. The calls are sorted because their order is not checked.
TEST_F(Emission, ShellListenersFollowTheSameFilter) {
  std::vector<std::string> calls;
  auto record = [&calls](std::string tag) {
    return [&calls, tag](const std::string& event, const std::string& payload) {
      calls.push_back(tag + " " + event + " " + payload);
    };
  };
  static_cast<void>(internal.listen("ping", target(Kind::Any), record("any")));
  static_cast<void>(internal.listen("ping", target(Kind::Window, "main"), record("main")));
  static_cast<void>(internal.listen("ping", target(Kind::Window, "other"), record("other")));
  const std::uint32_t app = internal.listen("ping", target(Kind::App), record("app"));
  static_cast<void>(internal.listen("pong", target(Kind::Any), record("pong")));

  // With no web views listed, no page gets a script and only in-shell listeners run.
  ASSERT_TRUE(emit_to_listeners(pages, {}, internal, "ping", json{{"k", true}},
                                EmitFilter::to(target(Kind::Window, "main")), evaluator.fn())
                  .ok());
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"any ping {\"k\":true}", "main ping {\"k\":true}"}));

  calls.clear();
  // The first unlisten reports true and the second false. After that an App emission reaches only
  // the Any listener.
  EXPECT_TRUE(internal.unlisten(app));
  EXPECT_FALSE(internal.unlisten(app));
  ASSERT_TRUE(emit_to_listeners(pages, {}, internal, "ping", nullptr,
                                EmitFilter::to(target(Kind::App)), evaluator.fn())
                  .ok());
  EXPECT_EQ(calls, (std::vector<std::string>{"any ping null"}));
}

// next_event_id and ShellEventListeners::listen share one counter, each taking the next value. A
// null callback still takes an id.
TEST(EventIds, OneCounterForPageAndShellListeners) {
  ShellEventListeners internal;
  const std::uint32_t first = next_event_id();
  const std::uint32_t shell_side = internal.listen("x", target(Kind::Any), nullptr);
  const std::uint32_t last = next_event_id();
  EXPECT_EQ(shell_side, first + 1);
  EXPECT_EQ(last, first + 2);
}

// An existing regular file goes to files. The directory and the path that does not exist both go
// to directories.
TEST(DroppedPaths, FilesAsFilesAnythingElseAsDirectories) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("sash-drop-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "note.txt";
  std::ofstream(file) << "x";
  const fs::path missing = dir / "missing";

  FileAccessScopes scopes;
  allow_dropped_paths(scopes, {file.string(), dir.string(), missing.string()});
  EXPECT_EQ(scopes.files(), (std::set<std::string>{file.string()}));
  EXPECT_EQ(scopes.directories(), (std::set<std::string>{dir.string(), missing.string()}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sash
