#pragma once
// The application context: everything the build fixed, created once on the context-creation
// thread and owned by the shell's manager afterwards.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "context/access_table.hpp"
#include "context/config.hpp"
#include "context/content_table.hpp"

namespace sash {

struct AppContext {
  Config config;
  PackageInfo package_info;
  ContentTable content;
  std::span<const std::uint8_t, 4096> default_window_icon;  // 32 x 32 straight RGBA
  AccessTable access_table;                                 // the manager puts it behind a lock
  std::optional<std::vector<std::string>> extra_page_scripts;  // none in this build
};

// Builds the compiled-in context around a content table. A compiled-in value that does not
// parse is a fatal error (it throws FatalError after reporting).
[[nodiscard]] AppContext make_generated_context(const ContentTable& content);

}  // namespace sash
