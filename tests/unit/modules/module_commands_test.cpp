/*
 * These tests drive each built-in module's commands (app, window, webview, path, image, resources,
 * menu) through the fixture in the same way the dispatcher does. They compare each answer or error
 * text exactly. Tests that need a live main window put their body inside run(), which starts the
 * loop and exits once the body returns. Commands that act on the next pass of the loop leave the
 * answer unfilled until flush() runs the queued tasks. Image and monitor expectations follow from
 * the DesktopPlatform double: its fake decoder, its two monitors and its fixed pointer.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "modules/module_fixture.hpp"
#include "webview/channel.hpp"

namespace sash::testing {
namespace {

// These identity queries need no running loop, so the test calls the module directly without
// run().
TEST_F(ModulesTest, AppReportsTheApplicationsIdentity) {
  struct Case {
    std::string command;
    Json want;
  };
  const std::vector<Case> cases = {
      {"version", "1.0.0"},
      {"name", "퀀도릿"},
      {"identifier", "com.brontile.kwondorit.desktop"},
      {"sash_version", "1.0.0"},
      {"bundle_type", nullptr},
      {"supports_multiple_windows", true},
  };
  // The command name is streamed into each failure so a broken row in the table can be identified.
  for (const auto& c : cases) EXPECT_EQ(ok("app", c.command), c.want) << c.command;
}

TEST_F(ModulesTest, WindowQueriesReadTheNativeWindow) {
  // Window queries need the main window, which exists only while the loop runs, so the table is
  // checked inside run().
  run([&] {
    struct Case {
      std::string command;
      Json want;
    };
    const std::vector<Case> cases = {
        {"title", "퀀도릿"},
        {"inner_size", {{"width", 1280}, {"height", 820}}},
        {"outer_size", {{"width", 1280}, {"height", 820}}},
        {"scale_factor", 1.0},
        {"theme", "light"},
        {"is_visible", true},
        {"is_resizable", true},
        {"is_enabled", true},
        {"is_always_on_top", false},
        {"is_minimized", false},
        {"activity_name", nullptr},
        {"scene_identifier", nullptr},
        {"get_all_windows", Json::array({"main"})},
    };
    for (const auto& c : cases) EXPECT_EQ(ok("window", c.command), c.want) << c.command;
  });
}

// With no `label` argument a window command acts on the calling window; a `label` argument
// overrides it and is type-checked first.
TEST_F(ModulesTest, WindowCommandsTargetTheLabelArgumentOrTheCallingWindow) {
  run([&] {
    EXPECT_EQ(error("window", "title", {{"label", "nowhere"}}), "window not found");
    EXPECT_EQ(error("window", "title", {{"label", 5}}),
              "invalid args `label` for command `title`: invalid type: expected a string, found "
              "an integer");
    EXPECT_EQ(ok("window", "title", {{"label", "main"}}), "퀀도릿");
    // A page in a window that has gone gets no answer about another one by accident.
    Answer answer = call("window", "title", Json::object(), "main", "gone");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "window not found");
  });
}

// Each setter answers null, and the following query reads the change back from the native window.
TEST_F(ModulesTest, WindowSettersChangeTheWindow) {
  run([&] {
    EXPECT_EQ(ok("window", "set_title", {{"value", "Other"}}), nullptr);
    EXPECT_EQ(ok("window", "title"), "Other");
    // A bare {width, height} is accepted as a size. The main window's scale factor is 1.0, so the
    // same numbers come back as the inner size.
    EXPECT_EQ(ok("window", "set_size", {{"value", {{"width", 640}, {"height", 480}}}}), nullptr);
    EXPECT_EQ(ok("window", "inner_size"), (Json{{"width", 640}, {"height", 480}}));
    // A size wrapped in "Physical" is also accepted; at scale 1.0, 700 x 500 reads back unchanged.
    ok("window", "set_size", {{"value", {{"Physical", {{"width", 700}, {"height", 500}}}}}});
    EXPECT_EQ(ok("window", "inner_size"), (Json{{"width", 700}, {"height", 500}}));
    // A "Logical" position is accepted and reads back unchanged at scale 1.0, negative y included.
    ok("window", "set_position", {{"value", {{"Logical", {{"x", 10}, {"y", -20}}}}}});
    EXPECT_EQ(ok("window", "outer_position"), (Json{{"x", 10}, {"y", -20}}));
    ok("window", "hide");
    EXPECT_EQ(ok("window", "is_visible"), false);
    ok("window", "show");
    EXPECT_EQ(ok("window", "is_visible"), true);
    ok("window", "set_resizable", {{"value", false}});
    // No resizable query is exercised here, so the fake window's plan is inspected directly for
    // set_resizable.
    auto* window = dynamic_cast<FakeWindow*>(shell_->host().window("main"));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->plan().resizable);
  });
}

// Each row sends one malformed argument and expects the exact error text, which names the argument
// and command where the module builds it.
TEST_F(ModulesTest, WindowArgumentsAreCheckedWithClearTexts) {
  run([&] {
    struct Case {
      std::string command;
      Json args;
      std::string want;
    };
    // The rows cover a missing key, a wrong type, a missing member, a negative size, an unknown
    // member, a bad enum string, a bad hex length and min above max.
    const std::vector<Case> cases = {
        {"set_title", Json::object(), "command set_title missing required key value"},
        {"set_title",
         {{"value", 3}},
         "invalid args `value` for command `set_title`: invalid type: expected a string, found "
         "an integer"},
        {"set_size",
         {{"value", {{"width", 1}}}},
         "invalid args `value` for command `set_size`: missing member `height`"},
        {"set_size",
         {{"value", {{"width", -1}, {"height", 2}}}},
         "invalid args `value` for command `set_size`: a size cannot be negative"},
        {"set_position",
         {{"value", {{"x", 1}, {"y", 2}, {"z", 3}}}},
         "invalid args `value` for command `set_position`: unknown member `z`"},
        {"set_theme",
         {{"value", "blue"}},
         "invalid args `value` for command `set_theme`: expected \"light\", \"dark\" or null"},
        {"set_cursor_icon",
         {{"value", "banana"}},
         "invalid args `value` for command `set_cursor_icon`: unknown cursor icon `banana`"},
        {"start_resize_dragging",
         {{"value", "Up"}},
         "invalid args `value` for command `start_resize_dragging`: unknown resize direction "
         "`Up`"},
        {"set_background_color",
         {{"value", "#abcd"}},
         "invalid args `value` for command `set_background_color`: Invalid hex color length, "
         "must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff"},
        {"set_size_constraints",
         {{"value", {{"minWidth", 500}, {"maxWidth", 400}}}},
         "invalid args `value` for command `set_size_constraints`: the minimum size is larger "
         "than the maximum size"},
        {"request_user_attention",
         {{"value", "loud"}},
         "invalid args `value` for command `request_user_attention`: expected \"critical\", "
         "\"informational\" or null"},
    };
    for (const auto& c : cases) EXPECT_EQ(error("window", c.command, c.args), c.want) << c.command;
  });
}

// Unsupported operations are refused with a named message, except when the requested value is one
// Linux already has; in that case the call succeeds as a no-op.
TEST_F(ModulesTest, WhatLinuxCannotDoIsRefusedOrDocumentedAsNothingToDo) {
  run([&] {
    // The badge, overlay and progress commands are refused whatever the value, so one loop checks
    // all four with the same text.
    for (const std::string command :
         {"set_badge_count", "set_badge_label", "set_overlay_icon", "set_progress_bar"}) {
      EXPECT_EQ(error("window", command, {{"value", 1}}),
                "`" + command + "` is not supported on Linux");
    }
    // Content protection on is refused, while off (the existing state) answers null.
    EXPECT_EQ(error("window", "set_content_protected", {{"value", true}}),
              "`set_content_protected` is not supported on Linux");
    EXPECT_EQ(ok("window", "set_content_protected", {{"value", false}}), nullptr);
    EXPECT_EQ(error("window", "set_cursor_grab", {{"value", true}}),
              "`set_cursor_grab` is not supported on Linux");
    // Shadow, title bar style and effects are accepted and answer null.
    EXPECT_EQ(ok("window", "set_shadow", {{"value", false}}), nullptr);
    EXPECT_EQ(ok("window", "set_title_bar_style", {{"value", "overlay"}}), nullptr);
    EXPECT_EQ(ok("window", "set_effects", {{"value", {{"effects", Json::array()}}}}), nullptr);
    // A backend without an operation says so instead of pretending.
    EXPECT_EQ(error("window", "set_enabled", {{"value", false}}),
              "set_enabled is not supported by this platform");
  });
}

// The double stores monitors in logical units, and the module reports physical pixels by
// multiplying by each monitor's scale factor.
TEST_F(ModulesTest, MonitorsAreReportedInPhysicalPixels) {
  run([&] {
    const Json left = {
        {"name", "left"},
        {"position", {{"x", 0}, {"y", 0}}},
        {"size", {{"width", 1920}, {"height", 1080}}},
        {"workArea",
         {{"position", {{"x", 0}, {"y", 30}}}, {"size", {{"width", 1920}, {"height", 1050}}}}},
        {"scaleFactor", 1.0}};
    // The second monitor is stored at x 1920 with size 1280 x 720 at scale 2.0, which becomes x
    // 3840 and 2560 x 1440. It has no name, so it reports null.
    const Json right = {
        {"name", nullptr},
        {"position", {{"x", 3840}, {"y", 0}}},
        {"size", {{"width", 2560}, {"height", 1440}}},
        {"workArea",
         {{"position", {{"x", 3840}, {"y", 0}}}, {"size", {{"width", 2560}, {"height", 1440}}}}},
        {"scaleFactor", 2.0}};
    // Both monitors are listed in the double's order, and the first one is reported as the
    // primary.
    EXPECT_EQ(ok("window", "available_monitors"), Json::array({left, right}));
    EXPECT_EQ(ok("window", "primary_monitor"), left);
    EXPECT_EQ(ok("window", "current_monitor"), left);
    // Points are physical: x 4000 lies in the right monitor's span from 3840 to 6400, and integer
    // or floating coordinates are both accepted.
    EXPECT_EQ(ok("window", "monitor_from_point", {{"x", 4000.0}, {"y", 10.0}}), right);
    EXPECT_EQ(ok("window", "monitor_from_point", {{"x", 100}, {"y", 100}}), left);
    // A point outside every monitor gives null rather than an error.
    EXPECT_EQ(ok("window", "monitor_from_point", {{"x", -5}, {"y", 0}}), nullptr);
    // The double's pointer sits at logical (2000, 100) on the scale-2 monitor, so it is reported
    // as (4000, 200).
    EXPECT_EQ(ok("window", "cursor_position"), (Json{{"x", 4000.0}, {"y", 200.0}}));
  });
}

// Closing raises the close request on the next pass, and the window goes only if no listener holds
// the close.
TEST_F(ModulesTest, WindowCloseGoesThroughTheCloseRequest) {
  run([&] {
    bool close_requested = false;
    // The listener only records the request and never holds the close, so the window is expected
    // to go after the flush.
    auto id = shell_->host().listen("main", [&](const WindowEvent& event) {
      if (std::holds_alternative<WindowCloseRequested>(event)) close_requested = true;
    });
    ASSERT_TRUE(id.has_value());
    // The close is not answered at once, and no event has been raised yet.
    Answer answer = call("window", "close");
    EXPECT_FALSE(answer.answered) << "closed on the next pass, outside the page's callback";
    EXPECT_FALSE(close_requested);
    EXPECT_EQ(error("window", "close", {{"label", "nowhere"}}), "window not found");
    // The flush runs the queued close: the request event fires and the window is removed.
    flush();
    EXPECT_TRUE(close_requested);
    EXPECT_EQ(shell_->host().window("main"), nullptr) << "nothing held the close";
  });
}

// Options are parsed at once and errors are answered at once, while the window itself is built on
// the next loop pass.
TEST_F(ModulesTest, WindowCreateReadsTheDefinitionAndMakesTheWindowOnTheNextPass) {
  run([&] {
    // Unknown option members are rejected synchronously, and the message names the offending
    // member.
    const std::string unknown = error("window", "create", {{"options", {{"colour", 1}}}});
    EXPECT_TRUE(unknown.starts_with("invalid args `options` for command `create`: ")) << unknown;
    EXPECT_NE(unknown.find("colour"), std::string::npos) << unknown;
    EXPECT_EQ(error("window", "create"), "command create missing required key options");

    // call() returns a copy of the answer taken before the flush, so this creation's later answer
    // is never seen through `pending`.
    Answer pending =
        call("window", "create",
             {{"options", {{"label", "second"}, {"title", "Two"}, {"url", "x.html"}}}});
    EXPECT_FALSE(pending.answered) << "created on the next pass of the loop";

    // The answer is kept in a shared pointer so that it can be read after the flush fills it.
    auto answer = std::make_shared<Answer>();
    ModuleCall create;
    create.command = "create";
    create.call.body = Json{{"options", {{"label", "second"}, {"title", "Two"}}}};
    create.window_label = "main";
    create.webview_label = "main";
    create.respond = [answer](CommandResponse response) {
      answer->answered = true;
      answer->ok = std::holds_alternative<ResponseJson>(response);
      if (!answer->ok) answer->value = std::get<ResponseError>(response).value;
    };
    shell_->manager().find_module("window")->handle(*shell_, std::move(create));
    // Both queued creations run in order: the first makes "second", so this one's answer is the
    // label-taken error.
    flush();
    ASSERT_TRUE(answer->answered);
    // The first call made "second"; this one finds the label taken.
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, "a window with label `second` already exists");
    EXPECT_EQ(ok("window", "get_all_windows"), Json::array({"main", "second"}));
    EXPECT_EQ(ok("window", "title", {{"label", "second"}}), "Two");
    // Creating a window also created a web view with the same label inside it.
    EXPECT_EQ(ok("webview", "get_all_webviews"),
              Json::array({{{"label", "main"}, {"windowLabel", "main"}},
                           {{"label", "second"}, {"windowLabel", "second"}}}));
  });
}

// Path commands are pure, so they run without the loop.
TEST_F(ModulesTest, PathCommandsReadTheirArguments) {
  // Each part is joined and then normalized, so "a" plus "b/../c" gives "a/c".
  EXPECT_EQ(ok("path", "join", {{"paths", {"a", "b/../c"}}}), "a/c");
  EXPECT_EQ(ok("path", "normalize", {{"path", "/a//b/."}}), "/a/b");
  EXPECT_EQ(ok("path", "basename", {{"path", "/x/y.txt"}, {"ext", ".txt"}}), "y");
  EXPECT_EQ(ok("path", "is_absolute", {{"path", "rel"}}), false);
  EXPECT_EQ(error("path", "join"), "command join missing required key paths");
  EXPECT_EQ(error("path", "join", {{"paths", {"a", 1}}}),
            "invalid args `paths` for command `join`: expected an array of strings");
  EXPECT_EQ(error("path", "extname", {{"path", "/x/noext"}}), "the path has no extension");
  // An unrecognized base directory number is rejected during argument parsing.
  EXPECT_EQ(error("path", "resolve_directory", {{"directory", 99}}),
            "invalid args `directory` for command `resolve_directory`: unknown base directory 99");
  // Resolving relative parts starts from the process working directory: "a", ".." and "b" leave
  // cwd/b.
  const Json resolved = ok("path", "resolve", {{"paths", {"a", "..", "b"}}});
  EXPECT_EQ(resolved, (std::filesystem::current_path() / "b").string());
  // The resolved base directory is absolute, and the appended "x/../y" is normalized down to a
  // trailing "/y".
  const Json temp = ok("path", "resolve_directory", {{"directory", 12}, {"path", "x/../y"}});
  ASSERT_TRUE(temp.is_string());
  EXPECT_TRUE(temp.get<std::string>().starts_with("/"));
  EXPECT_TRUE(temp.get<std::string>().ends_with("/y")) << temp;
}

// Image resource ids are scoped to the calling web view and to the image kind, and closing one
// through "resources" frees it.
TEST_F(ModulesTest, ImagesAreResourcesOfTheCallingWebView) {
  // Two RGBA pixels need 2 x 1 x 4 = 8 bytes, which matches the data given here.
  const Json rid =
      ok("image", "new", {{"rgba", {1, 2, 3, 4, 5, 6, 7, 8}}, {"width", 2}, {"height", 1}});
  ASSERT_TRUE(rid.is_number_unsigned());
  EXPECT_EQ(ok("image", "size", {{"rid", rid}}), (Json{{"width", 2}, {"height", 1}}));
  // Pixel data is answered as a bytes response, not as JSON, so the check reads Answer::bytes.
  Answer rgba = call("image", "rgba", {{"rid", rid}});
  ASSERT_TRUE(rgba.ok);
  EXPECT_EQ(rgba.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // Another web view holds its own resources.
  EXPECT_EQ(error("image", "size", {{"rid", rid}}, "other"),
            "unknown image resource " + rid.dump());
  // The same number is no menu.
  EXPECT_EQ(error("menu", "text", {{"rid", rid}}), "unknown menu resource " + rid.dump());

  // Closing through the generic resources module removes the image, so a second close reports an
  // unknown id.
  EXPECT_EQ(ok("resources", "close", {{"rid", rid}}), nullptr);
  EXPECT_EQ(error("image", "size", {{"rid", rid}}), "unknown image resource " + rid.dump());
  EXPECT_EQ(error("resources", "close", {{"rid", rid}}), "unknown resource id " + rid.dump());
}

TEST_F(ModulesTest, ImageArgumentsAreChecked) {
  struct Case {
    std::string command;
    Json args;
    std::string want;
  };
  // The rows include the length check (1 x 1 x 4 needs 4 bytes, only 3 given), a byte range check,
  // a zero dimension and a negative width.
  const std::vector<Case> cases = {
      {"new",
       {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
       "the image data has 3 bytes, but 1 x 1 RGBA pixels need 4"},
      {"new",
       {{"rgba", {256, 0, 0, 0}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `new`: a byte must be between 0 and 255"},
      {"new",
       {{"rgba", Json::array()}, {"width", 0}, {"height", 1}},
       "an image needs a width and a height above 0"},
      {"new",
       {{"rgba", Json::array()}, {"width", -1}, {"height", 1}},
       "invalid args `width` for command `new`: integer -1 is out of range"},
      {"from_bytes", {{"bytes", {1, 2}}}, "the image could not be decoded"},
      {"from_bytes",
       {{"bytes", "IMG"}},
       "invalid args `bytes` for command `from_bytes`: expected an array of bytes"},
      {"from_path", {{"path", "relative.png"}}, "the image path must be absolute"},
      {"from_path", {{"path", "/"}}, "the image path does not name a regular file"},
      {"from_path", {{"path", "/dev/null"}}, "the image path does not name a regular file"},
      {"from_path",
       {{"path", "/nonexistent/sash.png"}},
       "cannot open the image file: No such file or directory"},
      {"size", {{"rid", 12345}}, "unknown image resource 12345"},
  };
  // The arguments are dumped on failure because several rows share a command name.
  for (const auto& c : cases) EXPECT_EQ(error("image", c.command, c.args), c.want) << c.args.dump();
}

// The double's decoder accepts exactly five bytes, "IMG" followed by a width and a height, and
// produces width x height opaque red pixels.
TEST_F(ModulesTest, ImagesAreDecodedFromBytesAndFiles) {
  // The bytes "IMG", 3 and 2 decode to a 3 x 2 image.
  const Json from_bytes = ok("image", "from_bytes", {{"bytes", {'I', 'M', 'G', 3, 2}}});
  EXPECT_EQ(ok("image", "size", {{"rid", from_bytes}}), (Json{{"width", 3}, {"height", 2}}));

  // A raw body is the encoded image itself.
  Answer raw;
  {
    // A manual call is built here because the fixture always sends a JSON body, while this case
    // needs a raw byte body.
    auto answer = std::make_shared<Answer>();
    ModuleCall c;
    c.command = "from_bytes";
    // The raw body "IMG", 1, 1 is decoded as the image itself and gives a 1 x 1 image.
    c.call.body = std::vector<std::uint8_t>{'I', 'M', 'G', 1, 1};
    c.window_label = c.webview_label = "main";
    c.respond = [answer](CommandResponse r) {
      answer->answered = true;
      if (auto* json = std::get_if<ResponseJson>(&r)) {
        answer->ok = true;
        answer->value = Json::parse(json->text);
      }
    };
    shell_->manager().find_module("image")->handle(*shell_, std::move(c));
    raw = *answer;
  }
  ASSERT_TRUE(raw.ok);
  EXPECT_EQ(ok("image", "size", {{"rid", raw.value}}), (Json{{"width", 1}, {"height", 1}}));

  // The process id in the file name keeps test processes running in parallel from sharing one
  // file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("sash-image-" + std::to_string(getpid()) + ".img");
  {
    std::ofstream out(file, std::ios::binary);
    out << "IMG" << '\x04' << '\x01';
  }
  const Json from_path = ok("image", "from_path", {{"path", file.string()}});
  // The file is removed straight after loading, so the size check below shows the decoded image is
  // held as a resource.
  std::filesystem::remove(file);
  EXPECT_EQ(ok("image", "size", {{"rid", from_path}}), (Json{{"width", 4}, {"height", 1}}));
}

// Web view commands act on the calling web view unless a label names another one.
TEST_F(ModulesTest, WebViewCommandsActOnTheCallingWebView) {
  run([&] {
    EXPECT_EQ(ok("webview", "get_all_webviews"),
              Json::array({{{"label", "main"}, {"windowLabel", "main"}}}));
    EXPECT_EQ(ok("webview", "internal_toggle_devtools"), nullptr);
    EXPECT_EQ(ok("webview", "set_webview_zoom", {{"value", 1.5}}), nullptr);
    EXPECT_EQ(error("webview", "set_webview_zoom", {{"value", 0}}),
              "invalid args `value` for command `set_webview_zoom`: the zoom factor must be above "
              "0");
    EXPECT_EQ(error("webview", "webview_size", {{"label", "nowhere"}}), "webview not found");
    // The fake web view has no bounds operation, so the size query is refused with the backend's
    // text.
    EXPECT_EQ(error("webview", "webview_size"), "bounds is not supported by this platform");
    EXPECT_EQ(ok("webview", "print"), nullptr);

    // Creating a child web view is queued for the next pass, and only then is it refused.
    auto child = call_async("webview", "create_webview",
                            {{"windowLabel", "main"}, {"options", {{"label", "side"}}}});
    EXPECT_FALSE(child->answered);
    flush();
    ASSERT_TRUE(child->answered);
    EXPECT_EQ(child->value, "child web views are not supported by this platform");
    // A malformed size in the options fails synchronously; rfind at position 0 checks only the
    // message prefix.
    EXPECT_EQ(error("webview", "create_webview",
                    {{"windowLabel", "main"}, {"options", {{"label", "side"}, {"size", 1}}}})
                  .rfind("invalid args `options` for command `create_webview`: ", 0),
              0U);

    // Closing the caller's own web view is deferred so it does not go away during its own call.
    auto closing = call_async("webview", "webview_close");
    EXPECT_FALSE(closing->answered) << "the caller's own web view goes on the next pass";
    EXPECT_NE(shell_->host().webview("main"), nullptr);
    flush();
    ASSERT_TRUE(closing->answered);
    EXPECT_TRUE(closing->ok);
    EXPECT_EQ(shell_->host().webview("main"), nullptr);
    EXPECT_NE(shell_->host().window("main"), nullptr) << "its window stays";
    // With its only web view gone, the list is empty, and reparent cannot find it.
    EXPECT_EQ(ok("webview", "get_all_webviews"), Json::array());
    EXPECT_EQ(error("webview", "reparent", {{"window", "main"}}), "webview not found");
  });
}

// Listeners are stored per web view and channel; removing one sends the page a script that ends
// that channel.
TEST_F(ModulesTest, AppListenersAreKeptPerWebViewAndEndTheirChannelWhenRemoved) {
  run([&] {
    EXPECT_EQ(
        ok("app", "register_listener", {{"event", "back-button"}, {"handler", "__CHANNEL__:7"}}),
        nullptr);
    EXPECT_EQ(
        error("app", "register_listener", {{"event", "bad name"}, {"handler", "__CHANNEL__:8"}}),
        "invalid args `event` for command `register_listener`: Event name must include only "
        "alphanumeric characters, `-`, `/`, `:` and `_`.");
    // The listener was registered from "main", so the web view "other" has none under channel 7.
    EXPECT_EQ(
        error("app", "remove_listener", {{"event", "back-button"}, {"channelId", 7}}, "other"),
        "no listener for `back-button` on channel 7");
    FakeWebView* view = main_webview();
    ASSERT_NE(view, nullptr);
    // The script count is recorded first so the test can show that exactly one script is added by
    // the removal.
    const std::size_t before = view->scripts.size();
    EXPECT_EQ(ok("app", "remove_listener", {{"event", "back-button"}, {"channelId", 7}}), nullptr);
    flush();
    ASSERT_EQ(view->scripts.size(), before + 1);
    // The script is delivered on the next pass and is the end script for channel 7.
    EXPECT_EQ(view->scripts.back(), channel_end_script(7, 0));
    EXPECT_EQ(error("app", "remove_listener", {{"event", "back-button"}, {"channelId", 7}}),
              "no listener for `back-button` on channel 7");
  });
}

// The default icon is an image resource of the caller, 32 x 32.
TEST_F(ModulesTest, AppCommandsForTheWholeApplication) {
  run([&] {
    const Json icon = ok("app", "default_window_icon");
    EXPECT_EQ(ok("image", "size", {{"rid", icon}}), (Json{{"width", 32}, {"height", 32}}));
    // Hiding the application hides the main window, and showing it makes the window visible again.
    ok("app", "app_hide");
    EXPECT_EQ(ok("window", "is_visible"), false);
    ok("app", "app_show");
    EXPECT_EQ(ok("window", "is_visible"), true);
    // "dark" and null reach the platform as Theme::Dark and no theme, in call order.
    ok("app", "set_app_theme", {{"theme", "dark"}});
    ok("app", "set_app_theme", {{"theme", nullptr}});
    EXPECT_EQ(platform_->app_themes,
              (std::vector<std::optional<Theme>>{Theme::Dark, std::nullopt}));
    EXPECT_EQ(ok("app", "set_dock_visibility", {{"visible", false}}), nullptr);
    // A data store uuid is checked for exactly 16 bytes before any platform call.
    EXPECT_EQ(error("app", "remove_data_store", {{"uuid", {1, 2, 3}}}),
              "invalid args `uuid` for command `remove_data_store`: expected an array of 16 bytes");
    EXPECT_EQ(error("app", "fetch_data_store_identifiers"),
              "data stores are not supported by this platform");
  });
}

}  // namespace
}  // namespace sash::testing
