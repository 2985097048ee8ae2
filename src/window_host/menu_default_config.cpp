#include "window_host/menu_default_config.hpp"

#include <utility>

namespace sash {

DefaultMenuInputs default_menu_inputs(const Config& config, const PackageInfo& package,
                                      std::string system_app_name) {
  return DefaultMenuInputs{.package_name = package.name,
                           .version = package.version.to_string(),
                           .copyright = config.bundle.copyright,
                           .publisher = config.bundle.publisher,
                           .system_app_name = std::move(system_app_name)};
}

}  // namespace sash
