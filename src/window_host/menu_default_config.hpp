#pragma once
// The default menu's inputs taken from the compiled-in configuration.

#include <string>

#include "context/config.hpp"
#include "window_host/menu_default.hpp"

namespace sash {

// Package name and version from the package information; copyright and publisher from the
// packaging settings. `system_app_name` is what the platform reports for the running
// application (empty when it reports none).
[[nodiscard]] DefaultMenuInputs default_menu_inputs(const Config& config,
                                                    const PackageInfo& package,
                                                    std::string system_app_name);

}  // namespace sash
