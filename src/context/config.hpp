#pragma once
// The configuration record and the package information: everything the build fixed about the
// application. Created once with the application context and read-only afterwards.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/semver.hpp"
#include "base/url.hpp"
#include "context/window_definition.hpp"

namespace sash {

// Brownfield: pages post command calls directly, without an isolation frame.
enum class Pattern { Brownfield };

struct AssetProtocolConfig {
  bool enable = false;
  std::vector<std::string> scope;  // allow-list of file patterns
  friend bool operator==(const AssetProtocolConfig&, const AssetProtocolConfig&) = default;
};

struct SecurityConfig {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  bool dangerous_disable_asset_csp_modification = false;
  AssetProtocolConfig asset_protocol;
  Pattern pattern = Pattern::Brownfield;
  std::vector<std::string> capabilities;
  std::optional<std::map<std::string, std::string>> headers;  // extra response headers
  friend bool operator==(const SecurityConfig&, const SecurityConfig&) = default;
};

struct AppConfig {
  std::vector<WindowDefinition> windows;
  SecurityConfig security;
  std::optional<std::string> tray_icon;  // the shell has no tray support; always none
  bool macos_private_api = false;
  bool with_global_api = false;  // no global script API object on pages
  bool enable_gtk_app_id = false;
  friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

// Where the build took the built-in content from.
struct FrontendDist {
  enum class Kind { Directory, Url };
  Kind kind = Kind::Directory;
  std::string location;  // a directory (relative to the configuration) or an address
  friend bool operator==(const FrontendDist&, const FrontendDist&) = default;
};

struct BuildConfig {
  std::optional<FrontendDist> frontend_dist;
  std::optional<Url> dev_url;
  std::optional<std::string> runner;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
  std::optional<std::vector<std::string>> features;
  bool remove_unused_commands = false;
  std::vector<std::string> additional_watch_folders;
  friend bool operator==(const BuildConfig&, const BuildConfig&) = default;
};

struct BundleConfig {
  std::vector<std::string> icon;  // in order; the first fitting one became the window icon
  std::optional<std::string> publisher;
  std::optional<std::string> homepage;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> license_file;
  std::optional<std::string> category;
  std::optional<std::string> short_description;
  std::optional<std::string> long_description;
  std::optional<std::vector<std::string>> resources;
  std::optional<std::vector<std::string>> file_associations;
  std::optional<std::vector<std::string>> external_bin;
  friend bool operator==(const BundleConfig&, const BundleConfig&) = default;
};

struct Config {
  std::optional<std::string> schema;
  std::string product_name;
  std::string version;
  std::string identifier;
  std::optional<std::string> main_binary_name;
  AppConfig app;
  BuildConfig build;
  BundleConfig bundle;
  // Module name -> its settings, handed to each built-in module when it is initialised.
  std::map<std::string, nlohmann::json> module_settings;
  friend bool operator==(const Config&, const Config&) = default;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string build_package_name;
  friend bool operator==(const PackageInfo&, const PackageInfo&) = default;
};

inline constexpr const char* kProductName = "퀀도릿";
inline constexpr const char* kProductVersion = "1.0.0";
inline constexpr const char* kProductIdentifier = "com.brontile.kwondorit.desktop";
inline constexpr const char* kPackageDescription = "A desktop application built on the Sash shell";

// The compiled-in record. A compiled-in value that does not parse is a fatal error (reported,
// then FatalError is thrown).
[[nodiscard]] Config make_generated_config();
[[nodiscard]] PackageInfo make_package_info();

// The main window's definition for a given compiled-in address text; fatal when the text is
// written as an absolute URL (scheme and ":") but does not parse as one.
[[nodiscard]] WindowDefinition make_main_window(std::string_view address);

}  // namespace sash
