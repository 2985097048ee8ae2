/*
 * Resolves the built test shell and the product from paths that the build defines as macros, and
 * turns an absent macro or a missing file into an error instead of a path.
 */
#include "e2e/support/paths.hpp"

#include <string>

namespace sash::e2e {
namespace {

Result<std::filesystem::path> existing(const char* path, const char* target) {
  if (path == nullptr || *path == '\0') {
    return make_error(std::string("the ") + target + " target is not part of this build");
  }
  std::error_code error;
  // The error_code overload keeps a filesystem failure from throwing; such a failure then counts
  // as not built.
  if (!std::filesystem::is_regular_file(path, error)) {
    return make_error(std::string(target) + " has not been built (expected at " + path + ")");
  }
  return std::filesystem::path(path);
}

}  // namespace

Result<std::filesystem::path> e2e_app_path() {
#ifdef SASH_E2E_APP_PATH
  return existing(SASH_E2E_APP_PATH, "sash_e2e_app");
#else
  return existing(nullptr, "sash_e2e_app");
#endif
}

Result<std::filesystem::path> product_path() {
#ifdef SASH_E2E_PRODUCT_PATH
  return existing(SASH_E2E_PRODUCT_PATH, "kwondorit");
#else
  return existing(nullptr, "kwondorit");
#endif
}

}  // namespace sash::e2e
