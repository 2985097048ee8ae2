// The built-in modules' commands with the real shell and web view: a page with a local origin
// calls granted commands of each module and reports the answers in one go.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/support/http_server.hpp"
#include "e2e/support/page_report.hpp"
#include "e2e/support/paths.hpp"
#include "e2e/support/shell_process.hpp"
#include "e2e/support/temp_dir.hpp"
#include "e2e/support/x11_session.hpp"

namespace sash::e2e {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// Each entry is [name, key, args]; the page answers {name: {ok, value}} for all of them, in
// order, so one failing command does not hide the others.
const char* kCallsScript = R"(<script>
const invoke = window.__SASH_INTERNALS__.invoke;
async function call(key, args) {
  try {
    const value = await invoke(key, args);
    if (value instanceof ArrayBuffer) return { ok: true, value: Array.from(new Uint8Array(value)) };
    return { ok: true, value };
  } catch (e) {
    return { ok: false, value: String(e) };
  }
}
async function main() {
  const out = {};
  const simple = [
    ['innerSize', 'plugin:window|inner_size', {}],
    ['title', 'plugin:window|title', {}],
    ['scale', 'plugin:window|scale_factor', {}],
    ['windows', 'plugin:window|get_all_windows', {}],
    ['isVisible', 'plugin:window|is_visible', {}],
    ['version', 'plugin:app|version', {}],
    ['name', 'plugin:app|name', {}],
    ['shellVersion', 'plugin:app|sash_version', {}],
    ['join', 'plugin:path|join', { paths: ['a', 'b/../c'] }],
    ['noExtension', 'plugin:path|extname', { path: '/x/readme' }],
    ['webviewSize', 'plugin:webview|webview_size', {}],
    ['webviews', 'plugin:webview|get_all_webviews', {}],
    ['notGranted', 'plugin:window|set_title', { value: 'changed' }],
  ];
  for (const [name, key, args] of simple) out[name] = await call(key, args);

  const monitors = await call('plugin:window|available_monitors', {});
  out.monitorCount = monitors.ok ? monitors.value.length : monitors.value;
  out.currentMonitorScale = await call('plugin:window|current_monitor', {})
      .then((r) => (r.ok && r.value ? r.value.scaleFactor : r.value));

  const image = await call('plugin:image|new', { rgba: [1, 2, 3, 4, 5, 6, 7, 8], width: 2, height: 1 });
  out.imageSize = await call('plugin:image|size', { rid: image.value });
  out.imageRgba = await call('plugin:image|rgba', { rid: image.value });
  out.closeImage = await call('plugin:resources|close', { rid: image.value });
  out.closedImage = await call('plugin:image|size', { rid: image.value });
  const png = await call('plugin:image|from_path', { path: PNG_PATH });
  out.pngSize = png.ok ? await call('plugin:image|size', { rid: png.value }) : png;

  const submenu = await call('plugin:menu|new', { kind: 'Submenu', options: { text: 'Tools' } });
  const item = await call('plugin:menu|new', { kind: 'MenuItem', options: { id: 'run', text: 'Run' } });
  out.append = await call('plugin:menu|append', {
    rid: submenu.value.rid,
    items: [item.value.rid, { kind: 'Check', text: 'Wrap', checked: true }],
  });
  const items = await call('plugin:menu|items', { rid: submenu.value.rid });
  out.menuItems = items.ok ? items.value.map((i) => [i.id, i.kind]) : items.value;
  out.checked = items.ok ? await call('plugin:menu|is_checked', { rid: items.value[1].rid }) : null;
  await e2eReport({ modules: out });
}
main().catch((e) => e2eReport({ failed: String(e) }));
</script>)";

// The whole page is one file in a fresh temporary directory, opened by the shell with
// --local-page. The test then waits for the page's single "modules" report and checks each named
// answer in it against the value the real window, app, path, webview, image and menu commands
// should give.
TEST(Modules, GrantedCommandsAnswerALocalPageWithRealValues) {
  auto server = HttpServer::start();
  ASSERT_TRUE(server.ok()) << server.error();
  auto x11 = X11Session::open();
  ASSERT_TRUE(x11.ok()) << x11.error();
  auto dir = TempDir::create("sash-e2e-modules");
  ASSERT_TRUE(dir.ok()) << dir.error();

  // Three parent_path steps climb from this source file's directory, tests/e2e, to the directory
  // above tests, where icons/32x32.png is looked for; this relies on __FILE__ holding the path the
  // source was compiled from.
  const std::filesystem::path png =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "icons" /
      "32x32.png";
  ASSERT_TRUE(std::filesystem::exists(png)) << png;
  std::string body = kCallsScript;
  // The count 8 is the length of "PNG_PATH". Dumping the path through json yields a quoted,
  // escaped string literal that the script can use as it stands. If the placeholder were absent,
  // find would give npos and std::string::replace would throw std::out_of_range.
  body.replace(body.find("PNG_PATH"), 8, json(png.string()).dump());
  const std::filesystem::path page = dir->path() / "page.html";
  // The ofstream is a temporary, so it is flushed and closed at the end of this statement, before
  // the shell is started and reads the file.
  std::ofstream(page) << report_page(**server, "modules", body);

  auto program = e2e_app_path();
  ASSERT_TRUE(program.ok()) << program.error();
  LaunchOptions options;
  options.args = {"--local-page", page.string()};
  auto shell = ShellProcess::start(*program, std::move(options));
  ASSERT_TRUE(shell.ok()) << shell.error();

  // The page awaits every call one after another before it reports, so this wait covers the full
  // run.
  auto report = (*server)->wait_for_report_with("modules", 30s);
  ASSERT_TRUE(report) << "no report\n" << (*shell)->stderr_text();
  const json got = report->json()->at("modules");
  const auto answer = [&](const char* name) { return got.at(name); };
  // Both helpers build the same {ok, value} object that the page's call() returns. Each check
  // below therefore compares the success flag as well as the value.
  const auto ok = [](json value) { return json{{"ok", true}, {"value", std::move(value)}}; };
  const auto refused = [](std::string text) {
    return json{{"ok", false}, {"value", std::move(text)}};
  };

  EXPECT_EQ(answer("innerSize"), ok({{"width", 1280}, {"height", 820}}));
  EXPECT_EQ(answer("title"), ok("퀀도릿"));
  EXPECT_EQ(answer("scale"), ok(1.0));
  EXPECT_EQ(answer("windows"), ok(json::array({"main"})));
  EXPECT_EQ(answer("isVisible"), ok(true));
  EXPECT_EQ(answer("version"), ok("1.0.0"));
  EXPECT_EQ(answer("name"), ok("퀀도릿"));
  EXPECT_EQ(answer("shellVersion"), ok("1.0.0"));
  EXPECT_EQ(answer("join"), ok("a/c"));
  // A path with no extension makes extname fail, so its answer carries the command's error text
  // with ok false.
  EXPECT_EQ(answer("noExtension"), refused("the path has no extension"));
  EXPECT_EQ(answer("webviewSize"), ok({{"width", 1280}, {"height", 820}}));
  EXPECT_EQ(answer("webviews"), ok(json::array({{{"label", "main"}, {"windowLabel", "main"}}})));
  // set_title is left out of the grant on purpose, so the refusal must reach call()'s catch with
  // this text.
  EXPECT_EQ(answer("notGranted"), refused("Command plugin:window|set_title not allowed by ACL"));
  EXPECT_GE(answer("monitorCount").get<int>(), 1);
  // This is compared to a bare 1, not wrapped by ok(), because the page has already reduced the
  // answer to its scaleFactor.
  EXPECT_EQ(answer("currentMonitorScale"), 1);
  EXPECT_EQ(answer("imageSize"), ok({{"width", 2}, {"height", 1}}));
  // image rgba comes back as an ArrayBuffer, which call() turns into a plain byte array, so it can
  // equal the eight bytes given to image new.
  EXPECT_EQ(answer("imageRgba"), ok(json::array({1, 2, 3, 4, 5, 6, 7, 8})));
  EXPECT_EQ(answer("closeImage"), ok(nullptr));
  // Once the resource is closed, size on the same rid must fail. Only the flag is checked, since
  // the error text is not fixed here.
  EXPECT_EQ(answer("closedImage").at("ok"), false);
  EXPECT_EQ(answer("pngSize"), ok({{"width", 32}, {"height", 32}}));
  EXPECT_EQ(answer("append"), ok(nullptr));
  // The first entry keeps the id "run" it was given. The appended check item had no id, so its
  // first field is taken from the answer itself and only its kind is checked.
  EXPECT_EQ(answer("menuItems"), json::array({json::array({"run", "MenuItem"}),
                                              json::array({answer("menuItems")[1][0], "Check"})}));
  // The second item is the check item appended with checked: true.
  EXPECT_EQ(answer("checked"), ok(true));
}

}  // namespace
}  // namespace sash::e2e
