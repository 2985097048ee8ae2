/*
 * Tests the event helpers. These are event-name validation, EventTarget decoding and encoding with
 * its error texts, and which listener targets an EmitFilter reaches. They also cover the global
 * event id counter, ListenerRegistry's per-web-view, per-event records and the rule that holds a
 * window close, and the listen and emit script texts.
 */
#include <gtest/gtest.h>

#include "webview/events.hpp"

namespace sash {
namespace {

using Kind = EventTarget::Kind;

// Letters, digits and '-', '/', ':', '_' pass. Spaces, dots, quotes, semicolons and non-ASCII
// bytes fail.
TEST(EventName, AcceptsOnlyTheAllowedCharacters) {
  struct Case {
    std::string_view name;
    bool valid;
  };
  const Case cases[] = {
      {"sash://close-requested", true}, {"my_event:1/a-b", true}, {"ABCxyz09", true},
      {"has space", false},             {"dot.name", false},       {"quote'", false},
      {"uml\xC3\xA4ut", false},         {"semi;colon", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_event_name(c.name), c.valid) << c.name;
}

// Each kind must survive the round trip: decoding then encoding gives back the same JSON. Any and
// App carry an empty label and no label key.
TEST(EventTarget, DecodesEveryKind) {
  struct Case {
    const char* json;
    EventTarget expected;
  };
  const Case cases[] = {
      {R"({"kind":"Any"})", {Kind::Any, ""}},
      {R"({"kind":"App"})", {Kind::App, ""}},
      {R"({"kind":"AnyLabel","label":"main"})", {Kind::AnyLabel, "main"}},
      {R"({"kind":"Window","label":"main"})", {Kind::Window, "main"}},
      {R"({"kind":"Webview","label":"w"})", {Kind::Webview, "w"}},
      {R"({"kind":"WebviewWindow","label":"main"})", {Kind::WebviewWindow, "main"}},
  };
  for (const auto& c : cases) {
    const auto target = event_target_from_json(nlohmann::json::parse(c.json));
    ASSERT_TRUE(target.ok()) << c.json << ": " << target.error();
    EXPECT_EQ(*target, c.expected) << c.json;
    EXPECT_EQ(event_target_to_json(*target), nlohmann::json::parse(c.json));
  }
}

// Each case fails at the first check it breaks. A missing or null label is reported only once kind
// names a labelled variant.
TEST(EventTarget, RejectsMalformedTargets) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"("Any")", "invalid type: string, expected an event target object"},
      {R"({})", "missing field `kind`"},
      {R"({"kind":3})", "invalid type: number, expected a string for `kind`"},
      {R"({"kind":"Everyone"})",
       "unknown variant `Everyone`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
       "`WebviewWindow`"},
      {R"({"kind":"Window"})", "missing field `label`"},
      {R"({"kind":"Window","label":null})", "invalid type: null, expected a string for `label`"},
  };
  for (const auto& c : cases) {
    const auto target = event_target_from_json(nlohmann::json::parse(c.json));
    ASSERT_FALSE(target.ok()) << c.json;
    EXPECT_EQ(target.error(), c.message);
  }
}

// An Any listener is reached by every filter. A Window target reaches only the same kind and
// label. AnyLabel reaches every labelled kind with that label, but not App. window() reaches
// Window and WebviewWindow but not Webview. any_label() reaches all three labelled kinds.
TEST(EmitFilter, DecidesWhichListenerTargetsAreReached) {
  const EventTarget any = EventTarget::any();
  const EventTarget app = EventTarget::app();
  const EventTarget window_main{Kind::Window, "main"};
  const EventTarget window_other{Kind::Window, "other"};
  const EventTarget webview_main{Kind::Webview, "main"};
  const EventTarget webview_window_main{Kind::WebviewWindow, "main"};
  const EventTarget any_label_main{Kind::AnyLabel, "main"};

  struct Case {
    const char* name;
    EmitFilter filter;
    std::vector<std::pair<EventTarget, bool>> expected;
  };
  const Case cases[] = {
      {"emit without target",
       EmitFilter::everyone(),
       {{any, true}, {app, true}, {window_main, true}, {window_other, true}}},
      {"emit_to Any",
       EmitFilter::to(any),
       {{any, true}, {app, true}, {window_other, true}}},
      {"emit_to AnyLabel main",
       EmitFilter::to(any_label_main),
       {{any, true}, {app, false}, {window_main, true}, {webview_main, true},
        {webview_window_main, true}, {window_other, false}}},
      {"emit_to Window main",
       EmitFilter::to(window_main),
       {{any, true}, {window_main, true}, {window_other, false}, {webview_main, false},
        {webview_window_main, false}, {app, false}}},
      {"emit_to App",
       EmitFilter::to(app),
       {{any, true}, {app, true}, {window_main, false}}},
      {"window event of main",
       EmitFilter::window("main"),
       {{any, true}, {window_main, true}, {webview_window_main, true}, {webview_main, false},
        {window_other, false}, {app, false}}},
      {"drag event of the web-view window main",
       EmitFilter::any_label("main"),
       {{any, true}, {window_main, true}, {webview_main, true}, {webview_window_main, true},
        {window_other, false}, {app, false}}},
  };
  for (const auto& c : cases) {
    for (const auto& [target, reached] : c.expected) {
      EXPECT_EQ(c.filter.passes(target), reached)
          << c.name << " -> " << event_target_to_json(target).dump();
    }
  }
}

// The counter is shared, so the test assumes no start value, only steps of one.
TEST(EventIds, ComeFromOneIncreasingCounter) {
  const auto first = next_event_id();
  const auto second = next_event_id();
  const auto third = next_event_id();
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(third, second + 1);
}

// reached gives nullopt when the web view and event have no record. Otherwise it gives the reached
// ids in the order they were added.
TEST(ListenerRegistry, CollectsReachedIdsPerWebviewAndEvent) {
  ListenerRegistry registry;
  EXPECT_FALSE(registry.reached("main", "e", EmitFilter::everyone()).has_value());

  registry.add("main", "e", 1, EventTarget::any());
  registry.add("main", "e", 2, EventTarget{Kind::Window, "other"});
  registry.add("main", "e", 3, EventTarget{Kind::Window, "main"});
  registry.add("main", "f", 4, EventTarget::any());
  registry.add("second", "e", 5, EventTarget::any());

  // Under a Window "main" filter, id 1 (Any) and id 3 (Window main) are reached; id 2 (Window
  // other) is not.
  EXPECT_EQ(registry.reached("main", "e", EmitFilter::to({Kind::Window, "main"})),
            (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(registry.reached("second", "e", EmitFilter::everyone()), (std::vector<std::uint32_t>{5}));

  registry.remove("main", "e", 1);
  registry.remove("main", "e", 99);  // unknown ids change nothing
  EXPECT_EQ(registry.reached("main", "e", EmitFilter::everyone()), (std::vector<std::uint32_t>{2, 3}));

  // Records stay even when no listener is reached, so the page is still told (with no ids).
  registry.remove("main", "e", 2);
  registry.remove("main", "e", 3);
  EXPECT_EQ(registry.reached("main", "e", EmitFilter::everyone()), std::vector<std::uint32_t>{});

  // forget_webview drops every event of that web view, not just "e".
  registry.forget_webview("main");
  EXPECT_FALSE(registry.reached("main", "f", EmitFilter::everyone()).has_value());
}

// listens_for_window is true only for a close listener whose target is Window or WebviewWindow
// labelled "main". Which web view registered it makes no difference.
TEST(ListenerRegistry, HoldsACloseOnlyForListenersAimedAtThatWindow) {
  const std::string close = "sash://close-requested";
  struct Case {
    EventTarget target;
    std::string event;
    bool holds_main;
  };
  const Case cases[] = {
      {{Kind::Window, "main"}, close, true},
      {{Kind::WebviewWindow, "main"}, close, true},
      {{Kind::Webview, "main"}, close, false},
      {{Kind::AnyLabel, "main"}, close, false},
      {EventTarget::any(), close, false},
      {{Kind::Window, "other"}, close, false},
      {{Kind::Window, "main"}, "sash://destroyed", false},
  };
  for (const auto& c : cases) {
    ListenerRegistry registry;
    registry.add("any-webview", c.event, 7, c.target);
    EXPECT_EQ(registry.listens_for_window(close, "main"), c.holds_main)
        << c.event << " " << event_target_to_json(c.target).dump();
  }
}

// The listen script registers under the shared object property with the quoted name, the listener
// id as a string, the target JSON and the handler id. An id of 4000000000 checks that large
// unsigned values print in full.
TEST(EventScripts, RegisterAndDeliverWithTheAgreedNames) {
  const std::string listen = listen_script("sash://resize", 12, {Kind::Window, "main"}, 4000000000U);
  EXPECT_NE(listen.find("'__internal_unstable_listeners_object_id__'"), std::string::npos);
  EXPECT_NE(listen.find("\"sash://resize\""), std::string::npos);
  EXPECT_NE(listen.find("'12'"), std::string::npos);
  EXPECT_NE(listen.find(R"(target: {"kind":"Window","label":"main"}, handlerId: 4000000000)"),
            std::string::npos);
  EXPECT_NE(listen.find("configurable: true"), std::string::npos);

  // The emit script calls the stored function with the event, the raw payload and the id array. No
  // ids gives an empty array.
  const std::string emit = emit_script("sash://resize", R"({"width":10,"height":20})", {3, 9});
  EXPECT_NE(emit.find("window['__internal_unstable_listeners_function_id__']"), std::string::npos);
  EXPECT_NE(emit.find(R"(fn({ event: 'sash://resize', payload: {"width":10,"height":20} }, [3,9]);)"),
            std::string::npos);
  EXPECT_NE(emit_script("e", "null", {}).find("}, []);"), std::string::npos);
}

}  // namespace
}  // namespace sash
