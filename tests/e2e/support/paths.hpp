#pragma once
// Where the programs under test were built; the build passes their paths in.

#include <filesystem>

#include "base/result.hpp"

namespace sash::e2e {

// The test shell (takes the start URL and test switches on its command line).
Result<std::filesystem::path> e2e_app_path();
// The product as shipped (built with whatever build-time values this build uses).
Result<std::filesystem::path> product_path();

}  // namespace sash::e2e
