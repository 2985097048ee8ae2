/*
 * Drives the menu module through its command interface, using the fixture's ok, error and call
 * helpers. menu/new returns a JSON description holding the model id, the kind and a rid, the
 * resource number that later commands use to address the entry. The tests cover building from
 * options, refused descriptions, container edits, the default menu, installing menus on the
 * manager, and sending item events to a page channel. Tests that touch the shell or a web view run
 * inside run().
 */
#include "modules/module_fixture.hpp"
#include "webview/channel.hpp"

namespace sash::testing {
namespace {

class MenuCommandsTest : public ModulesTest {
 protected:
  // kind and options become the command arguments, and extra keys such as handler are merged at
  // the top level next to them.
  Json make(const std::string& kind, Json options, Json extra = Json::object()) {
    Json args = {{"kind", kind}, {"options", std::move(options)}};
    for (auto& [key, value] : extra.items()) args[key] = value;
    return ok("menu", "new", args);
  }
  // Reads each child's text through separate commands, so items and text are exercised together; a
  // separator reads as an empty string.
  std::vector<std::string> texts(const Json& container) {
    std::vector<std::string> out;
    for (const Json& item : ok("menu", "items", {{"rid", container["rid"]}})) {
      out.push_back(ok("menu", "text", {{"rid", item["rid"]}}).get<std::string>());
    }
    return out;
  }
};

// "&Open" reads back as "Open", a Check item can start checked, and set_checked on a plain item is
// refused.
TEST_F(MenuCommandsTest, ItemsAreBuiltFromTheirOptions) {
  const Json item =
      make("MenuItem", {{"id", "open"}, {"text", "&Open"}, {"accelerator", "CmdOrCtrl+O"}});
  EXPECT_EQ(item["id"], "open");
  EXPECT_EQ(item["kind"], "MenuItem");
  EXPECT_EQ(ok("menu", "text", {{"rid", item["rid"]}}), "Open") << "markers are removed";
  EXPECT_EQ(ok("menu", "is_enabled", {{"rid", item["rid"]}}), true);
  ok("menu", "set_enabled", {{"rid", item["rid"]}, {"enabled", false}});
  EXPECT_EQ(ok("menu", "is_enabled", {{"rid", item["rid"]}}), false);
  ok("menu", "set_text", {{"rid", item["rid"]}, {"text", "Open…"}});
  EXPECT_EQ(ok("menu", "text", {{"rid", item["rid"]}}), "Open…");
  EXPECT_EQ(ok("menu", "is_checked", {{"rid", item["rid"]}}), false);
  EXPECT_FALSE(call("menu", "set_checked", {{"rid", item["rid"]}, {"checked", true}}).ok)
      << "only check items have a checked state";

  const Json check = make("Check", {{"text", "Wrap"}, {"checked", true}});
  EXPECT_EQ(check["kind"], "Check");
  EXPECT_TRUE(check["id"].is_string());
  EXPECT_EQ(ok("menu", "is_checked", {{"rid", check["rid"]}}), true);
  ok("menu", "set_checked", {{"rid", check["rid"]}, {"checked", false}});
  EXPECT_EQ(ok("menu", "is_checked", {{"rid", check["rid"]}}), false);

  // A 1x1 image needs exactly four RGBA bytes.
  const Json image = ok("image", "new", {{"rgba", {0, 0, 0, 255}}, {"width", 1}, {"height", 1}});
  const Json icon = make("Icon", {{"text", "Pic"}, {"icon", image}});
  EXPECT_EQ(icon["kind"], "Icon");
  EXPECT_EQ(ok("menu", "set_icon", {{"rid", icon["rid"]}, {"icon", nullptr}}), nullptr);

  const Json separator = make("Predefined", {{"item", "Separator"}});
  EXPECT_EQ(separator["kind"], "Predefined");
  // Predefined items built without a text take their kind's label. About takes its metadata as an
  // object keyed by the kind name.
  const Json quit = make("Predefined", {{"item", "Quit"}});
  EXPECT_EQ(ok("menu", "text", {{"rid", quit["rid"]}}), "Quit");
  const Json about = make("Predefined", {{"item", {{"About", {{"name", "X"}, {"version", "2"}}}}}});
  EXPECT_EQ(ok("menu", "text", {{"rid", about["rid"]}}), "About");
}

// Each error names the argument that failed and the command. Only the prefix is compared, so the
// handler case checks just that a bad handler is blamed on `handler`.
TEST_F(MenuCommandsTest, BadDescriptionsAreRefusedWithTheReason) {
  struct Case {
    Json args;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{{"kind", "Toolbar"}},
       "invalid args `options` for command `new`: unknown menu kind `Toolbar`"},
      {{{"kind", "MenuItem"}, {"options", {{"txt", "x"}}}},
       "invalid args `options` for command `new`: unknown option `txt` for a MenuItem"},
      {{{"kind", "MenuItem"}, {"options", {{"enabled", "yes"}}}},
       "invalid args `options` for command `new`: the option `enabled` must be a boolean"},
      {{{"kind", "MenuItem"}, {"options", {{"id", ""}}}},
       "invalid args `options` for command `new`: a menu identifier must not be empty"},
      {{{"kind", "Predefined"}, {"options", {{"item", "Teleport"}}}},
       "invalid args `options` for command `new`: unknown predefined item `Teleport`"},
      {{{"kind", "Menu"}, {"options", {{"items", {{{"text", "no kind"}}}}}}},
       "invalid args `options` for command `new`: an item object needs a `kind` text"},
      {{{"kind", "Menu"}, {"options", {{"items", {4242}}}}},
       "invalid args `options` for command `new`: unknown menu resource 4242"},
      {{{"kind", "MenuItem"}, {"handler", "nope"}}, "invalid args `handler` for command `new`: "},
  };
  for (const auto& c : cases) {
    const std::string text = error("menu", "new", c.args);
    EXPECT_TRUE(text.starts_with(c.want)) << text << "\nwanted: " << c.want;
  }
}

TEST_F(MenuCommandsTest, ContainersAddAndRemoveItemsInOrder) {
  const Json menu = make("Menu", {{"items",
                                   {{{"kind", "Submenu"},
                                     {"id", "file"},
                                     {"text", "File"},
                                     {"items", {{{"kind", "MenuItem"}, {"text", "New"}}}}}}}});
  EXPECT_EQ(menu["kind"], "Menu");
  const Json items = ok("menu", "items", {{"rid", menu["rid"]}});
  ASSERT_EQ(items.size(), 1U);
  EXPECT_EQ(items[0]["id"], "file");
  EXPECT_EQ(items[0]["kind"], "Submenu");
  // The same object keeps its number.
  EXPECT_EQ(ok("menu", "items", {{"rid", menu["rid"]}}), items);
  EXPECT_EQ(ok("menu", "get", {{"rid", menu["rid"]}, {"id", "file"}}), items[0]);
  EXPECT_EQ(ok("menu", "get", {{"rid", menu["rid"]}, {"id", "missing"}}), nullptr);

  const Json file = items[0];
  const Json a = make("MenuItem", {{"text", "A"}});
  const Json b = make("MenuItem", {{"text", "B"}});
  // File starts as [New]. Appending A gives [New, A]. Prepending B and an inline C together gives
  // [B, C, New, A], and inserting a separator at 3 gives [B, C, New, "", A].
  ok("menu", "append", {{"rid", file["rid"]}, {"items", {a["rid"]}}});
  ok("menu", "prepend",
     {{"rid", file["rid"]}, {"items", {b["rid"], {{"kind", "MenuItem"}, {"text", "C"}}}}});
  ok("menu", "insert",
     {{"rid", file["rid"]},
      {"position", 3},
      {"items", {{{"kind", "Predefined"}, {"item", "Separator"}}}}});
  EXPECT_EQ(texts(file), (std::vector<std::string>{"B", "C", "New", "", "A"}));

  // Repeats, self-containment and out-of-range positions are refused here just as the model
  // refuses them.
  EXPECT_FALSE(call("menu", "append", {{"rid", file["rid"]}, {"items", {a["rid"]}}}).ok)
      << "an entry sits in a menu once";
  EXPECT_FALSE(call("menu", "append", {{"rid", file["rid"]}, {"items", {file["rid"]}}}).ok)
      << "a submenu cannot hold itself";
  EXPECT_FALSE(
      call("menu", "insert", {{"rid", file["rid"]}, {"position", 99}, {"items", {b["rid"]}}}).ok);

  // B is removed by rid, then remove_at 0 returns C's description. An out-of-range remove_at
  // answers null instead of failing.
  ok("menu", "remove", {{"rid", file["rid"]}, {"item", b["rid"]}});
  const Json removed = ok("menu", "remove_at", {{"rid", file["rid"]}, {"position", 0}});
  EXPECT_EQ(ok("menu", "text", {{"rid", removed["rid"]}}), "C");
  EXPECT_EQ(ok("menu", "remove_at", {{"rid", file["rid"]}, {"position", 10}}), nullptr);
  EXPECT_EQ(texts(file), (std::vector<std::string>{"New", "", "A"}));

  // Container commands on a plain item and property commands on a menu bar are refused with
  // messages that say what kind is needed.
  EXPECT_EQ(error("menu", "items", {{"rid", a["rid"]}}), "the resource is not a menu or a submenu");
  EXPECT_EQ(error("menu", "text", {{"rid", menu["rid"]}}),
            "a menu bar has no such property; use one of its items");
}

// Each call builds a new menu with new ids. The Window and Help submenus, at positions 4 and 5 of
// the six top-level entries, keep fixed ids, while File gets a fresh one each time.
TEST_F(MenuCommandsTest, TheDefaultMenuIsFreshEachTimeWithFixedSubmenuIdentifiers) {
  const Json first = ok("menu", "create_default");
  const Json second = ok("menu", "create_default");
  EXPECT_EQ(first["kind"], "Menu");
  EXPECT_NE(first["id"], second["id"]);
  const Json items = ok("menu", "items", {{"rid", first["rid"]}});
  ASSERT_EQ(items.size(), 6U);
  EXPECT_EQ(items[4]["id"], "__SASH_WINDOW_SUBMENU__");
  EXPECT_EQ(items[5]["id"], "__SASH_HELP_SUBMENU__");
  EXPECT_EQ(ok("menu", "text", {{"rid", items[1]["rid"]}}), "File");
  const Json again = ok("menu", "items", {{"rid", second["rid"]}});
  EXPECT_EQ(again[4]["id"], "__SASH_WINDOW_SUBMENU__");
  EXPECT_NE(again[1]["id"], items[1]["id"]);
}

// set_as_app_menu answers null when no menu was installed before. set_as_window_menu also replaces
// the manager's app menu and answers the previous menu with its original rid and id.
TEST_F(MenuCommandsTest, InstallingAMenuMakesItTheApplicationMenuAndAnswersThePrevious) {
  run([&] {
    const Json first = ok("menu", "create_default");
    EXPECT_EQ(ok("menu", "set_as_app_menu", {{"rid", first["rid"]}}), nullptr);
    ASSERT_NE(shell_->manager().app_menu(), nullptr);
    EXPECT_EQ(shell_->manager().app_menu()->id(), first["id"]);
    const Json second = make("Menu", Json::object());
    const Json previous = ok("menu", "set_as_window_menu", {{"rid", second["rid"]}});
    EXPECT_EQ(previous["id"], first["id"]);
    EXPECT_EQ(previous["rid"], first["rid"]);
    EXPECT_EQ(shell_->manager().app_menu()->id(), second["id"]);

    const Json item = make("MenuItem", {{"text", "x"}});
    // Only kind Menu can be installed. The nsapp help and windows commands take submenus, and
    // popup is refused on this platform.
    EXPECT_EQ(error("menu", "set_as_app_menu", {{"rid", item["rid"]}}),
              "only a menu bar (kind Menu) can be installed");
    EXPECT_EQ(error("menu", "set_as_help_menu_for_nsapp", {{"rid", item["rid"]}}),
              "the resource is not a submenu");
    const Json submenu = make("Submenu", {{"text", "Help"}});
    EXPECT_EQ(ok("menu", "set_as_windows_menu_for_nsapp", {{"rid", submenu["rid"]}}), nullptr);
    EXPECT_EQ(error("menu", "popup", {{"rid", submenu["rid"]}}),
              "popup is not supported by this platform");
  });
}

// Only entries created with a channel handler report clicks. The nested "inner" reaches channel 5
// even though the handler was given to the enclosing submenu, while "quiet" produces no script.
TEST_F(MenuCommandsTest, MenuEventsOfItemsAPageBuiltGoToItsChannel) {
  run([&] {
    const Json menu =
        make("Submenu",
             {{"text", "Tools"},
              {"items", {{{"kind", "MenuItem"}, {"id", "inner"}, {"text", "Inner"}}}}},
             {{"handler", "__CHANNEL__:5"}});
    const Json other = make("MenuItem", {{"id", "quiet"}, {"text", "Quiet"}});
    FakeWebView* view = main_webview();
    ASSERT_NE(view, nullptr);
    const std::size_t before = view->scripts.size();
    shell_->forward_menu_event("inner");
    shell_->forward_menu_event("quiet");
    flush();  // delivers the events
    flush();  // evaluates the channel's scripts
    ASSERT_EQ(view->scripts.size(), before + 1) << "only the item built with a handler reports";
    EXPECT_EQ(view->scripts.back(), channel_inline_json_script(5, "\"inner\"", 0));
    // The casts mark both descriptions as deliberately unused.
    static_cast<void>(menu);
    static_cast<void>(other);
  });
}

}  // namespace
}  // namespace sash::testing
