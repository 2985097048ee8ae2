#include "context/app_context.hpp"

#include "context/icon.hpp"

namespace sash {

AppContext make_generated_context(const ContentTable& content) {
  // Order matters only for which fatal report comes first: the record, then the package
  // information, then the grants.
  Config config = make_generated_config();
  PackageInfo package_info = make_package_info();
  AccessTable access_table = build_generated_access_table();
  return AppContext{std::move(config),     std::move(package_info), content,
                    default_window_icon(), std::move(access_table), std::nullopt};
}

}  // namespace sash
