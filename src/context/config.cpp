#include "context/config.hpp"

#include <string>

#include "base/fatal.hpp"
#include "context/build_config.hpp"

namespace sash {
namespace {

// True when the text is written as an absolute URL: a scheme (a letter, then letters, digits,
// "+", "-" or ".") followed by ":". Such a text must parse; anything else ("index.html",
// "test.html") names built-in content, which is how test builds point the window at a page.
bool written_as_absolute_url(std::string_view text) {
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !alpha(text[0])) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return true;
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

}  // namespace

WindowDefinition make_main_window(std::string_view address) {
  if (written_as_absolute_url(address) && !parse_url(address)) {
    fatal("the compiled-in main window address \"" + std::string(address) +
          "\" is not a valid absolute URL");
  }
  WindowDefinition main;
  main.label = "main";
  main.url = classify_window_url(address);
  main.title = kProductName;
  main.width = 1280;
  main.height = 820;
  main.min_width = 720;
  main.min_height = 480;
  return main;
}

Config make_generated_config() {
  Config config;
  config.product_name = kProductName;
  config.version = kProductVersion;
  config.identifier = kProductIdentifier;

  config.app.windows.push_back(make_main_window(build_config::kAppUrl));
  config.app.security.pattern = Pattern::Brownfield;

  config.build.frontend_dist = FrontendDist{FrontendDist::Kind::Directory, "../dist"};

  config.bundle.icon = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                        "icons/icon.icns", "icons/icon.ico"};
  return config;
}

PackageInfo make_package_info() {
  auto version = parse_semver(kProductVersion);
  if (!version) fatal("the compiled-in package version does not parse: " + version.error());
  return PackageInfo{kProductName, std::move(version).value(), "you", kPackageDescription, "app"};
}

}  // namespace sash
