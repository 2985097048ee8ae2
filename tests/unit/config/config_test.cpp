/*
 * Checks the configuration compiled into the program: make_generated_config gives product
 * identity, application, security, build and bundle settings, and a single main window.
 * make_main_window turns address text into a window definition, throwing FatalError when text
 * written as an absolute URL does not parse. make_package_info gives the name, parsed version and
 * package details. Each test builds a fresh value, so the tests share no state.
 */
#include "context/config.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "base/fatal.hpp"

namespace sash {
namespace {

// Optional identity fields are left unset, and no module has its own settings.
TEST(GeneratedConfig, ProductIdentity) {
  const Config config = make_generated_config();
  EXPECT_EQ(config.product_name, "퀀도릿");
  EXPECT_EQ(config.version, "1.0.0");
  EXPECT_EQ(config.identifier, "com.brontile.kwondorit.desktop");
  EXPECT_EQ(config.schema, std::nullopt);
  EXPECT_EQ(config.main_binary_name, std::nullopt);
  EXPECT_TRUE(config.module_settings.empty());
}

// The security section stays at its defaults: no CSP, no prototype freeze, the asset protocol off
// with an empty scope, no capabilities, and the Brownfield pattern that the bridge bundle freezes
// into the page.
TEST(GeneratedConfig, ApplicationAndSecuritySections) {
  const Config config = make_generated_config();
  EXPECT_EQ(config.app.tray_icon, std::nullopt);
  EXPECT_FALSE(config.app.macos_private_api);
  EXPECT_FALSE(config.app.with_global_api);
  EXPECT_FALSE(config.app.enable_gtk_app_id);
  const SecurityConfig& s = config.app.security;
  EXPECT_EQ(s.csp, std::nullopt);
  EXPECT_EQ(s.dev_csp, std::nullopt);
  EXPECT_FALSE(s.freeze_prototype);
  EXPECT_FALSE(s.dangerous_disable_asset_csp_modification);
  EXPECT_FALSE(s.asset_protocol.enable);
  EXPECT_TRUE(s.asset_protocol.scope.empty());
  EXPECT_EQ(s.pattern, Pattern::Brownfield);
  EXPECT_TRUE(s.capabilities.empty());
  EXPECT_EQ(s.headers, std::nullopt);
}

// Frontend files come from a directory, given relative to the configuration location, and none of
// the dev or build hook commands are set.
TEST(GeneratedConfig, BuildAndPackagingSections) {
  const Config config = make_generated_config();
  ASSERT_TRUE(config.build.frontend_dist.has_value());
  EXPECT_EQ(config.build.frontend_dist->kind, FrontendDist::Kind::Directory);
  EXPECT_EQ(config.build.frontend_dist->location, "../dist");
  EXPECT_EQ(config.build.dev_url, std::nullopt);
  EXPECT_EQ(config.build.runner, std::nullopt);
  EXPECT_EQ(config.build.before_dev_command, std::nullopt);
  EXPECT_EQ(config.build.before_build_command, std::nullopt);
  EXPECT_EQ(config.build.before_bundle_command, std::nullopt);
  EXPECT_EQ(config.build.features, std::nullopt);
  EXPECT_FALSE(config.build.remove_unused_commands);
  EXPECT_TRUE(config.build.additional_watch_folders.empty());

  // Vector equality means the icon order matters as well as the names.
  const std::vector<std::string> icons = {"icons/32x32.png", "icons/128x128.png",
                                          "icons/128x128@2x.png", "icons/icon.icns",
                                          "icons/icon.ico"};
  EXPECT_EQ(config.bundle.icon, icons);
  EXPECT_EQ(config.bundle.publisher, std::nullopt);
  EXPECT_EQ(config.bundle.copyright, std::nullopt);
  EXPECT_EQ(config.bundle.homepage, std::nullopt);
  EXPECT_EQ(config.bundle.license, std::nullopt);
  EXPECT_EQ(config.bundle.resources, std::nullopt);
  EXPECT_EQ(config.bundle.external_bin, std::nullopt);
}

// Checks the few set fields first, then compares the whole window with a default definition
// changed only in those fields, so any other field that differs from its default makes the test
// fail.
TEST(GeneratedConfig, MainWindowDiffersFromDefaultOnlyInAddressTitleAndSizes) {
  const Config config = make_generated_config();
  ASSERT_EQ(config.app.windows.size(), 1u);
  const WindowDefinition& main = config.app.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "퀀도릿");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 820);
  EXPECT_EQ(main.min_width, 720.0);
  EXPECT_EQ(main.min_height, 480.0);
  EXPECT_TRUE(main.create);

  WindowDefinition expected;
  // Copying the address keeps this comparison independent of which address was compiled in; the
  // next test checks the address itself.
  expected.url = main.url;
  expected.title = "퀀도릿";
  expected.width = 1280;
  expected.height = 820;
  expected.min_width = 720;
  expected.min_height = 480;
  EXPECT_EQ(main, expected);
}

TEST(GeneratedConfig, MainWindowAddressIsTheCompiledInOne) {
  // The same classification the shell applies to any window address.
  const Config config = make_generated_config();
  // Passing the compiled-in macro text through make_main_window must give the same classified
  // address as the generated config holds.
  EXPECT_EQ(config.app.windows.front().url, make_main_window(KWONDORIT_TEST_APP_URL).url);
}

// An https address becomes ExternalUrl, and its parsed parts keep the host and the root path.
TEST(MainWindow, ProductAddressIsExternalHttpsWithRootPath) {
  const WindowDefinition main = make_main_window("https://kwondorit.brontile.com/");
  const auto* external = std::get_if<ExternalUrl>(&main.url);
  ASSERT_NE(external, nullptr);
  EXPECT_EQ(external->url.scheme, "https");
  EXPECT_EQ(external->url.host, "kwondorit.brontile.com");
  EXPECT_EQ(external->url.path, "/");
}

// Text without a scheme becomes a BuiltInPath kept verbatim, including its query; a colon after
// the '?' does not make the text an address with a scheme.
TEST(MainWindow, RelativeTextIsBuiltInContent) {
  EXPECT_EQ(make_main_window("test.html").url, WindowUrl(BuiltInPath{"test.html"}));
  EXPECT_EQ(make_main_window("sub/page.html?x=a:b").url,
            WindowUrl(BuiltInPath{"sub/page.html?x=a:b"}));
}

TEST(MainWindow, AddressWrittenAsUrlThatDoesNotParseIsFatal) {
  for (const char* bad :
       {"https://exa mple.com/", "https://", "http://host:99999/", "https://[::1/"}) {
    try {
      (void)make_main_window(bad);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const FatalError& e) {
      // The message must quote the rejected text and say it is not a valid absolute URL.
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("is not a valid absolute URL"), std::string::npos);
    }
  }
}

// The version string "1.0.0" is parsed into numeric parts with empty pre-release and build parts,
// and to_string gives back the same text.
TEST(PackageInfo, Values) {
  const PackageInfo info = make_package_info();
  EXPECT_EQ(info.name, "퀀도릿");
  EXPECT_EQ(info.version.major, 1u);
  EXPECT_EQ(info.version.minor, 0u);
  EXPECT_EQ(info.version.patch, 0u);
  EXPECT_TRUE(info.version.pre_release.empty());
  EXPECT_TRUE(info.version.build.empty());
  EXPECT_EQ(info.version.to_string(), "1.0.0");
  EXPECT_EQ(info.authors, "you");
  EXPECT_EQ(info.description, "A desktop application built on the Sash shell");
  EXPECT_EQ(info.build_package_name, "app");
}

}  // namespace
}  // namespace sash
