#include "context/app_context.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "context/icon.hpp"

namespace sash {
namespace {

TEST(GeneratedContext, AssemblesEveryCompiledInPart) {
  const ContentTable content(builtin_content_data());
  const AppContext context = make_generated_context(content);

  EXPECT_EQ(context.config, make_generated_config());
  EXPECT_EQ(context.package_info, make_package_info());
  // The content table is the one handed in, not a copy of other data.
  EXPECT_EQ(context.content.entries().data(), content.entries().data());
  EXPECT_EQ(context.content.entries().size(), content.entries().size());
  EXPECT_EQ(context.default_window_icon.data(), default_window_icon().data());
  // A drawn icon, not an empty buffer.
  EXPECT_TRUE(std::any_of(context.default_window_icon.begin(), context.default_window_icon.end(),
                          [](std::uint8_t b) { return b != 0; }));
  const AccessTable expected = build_generated_access_table();
  EXPECT_EQ(context.access_table.allowed, expected.allowed);
  EXPECT_EQ(context.access_table.denied, expected.denied);
  EXPECT_FALSE(context.access_table.allowed.empty());
  EXPECT_FALSE(context.extra_page_scripts.has_value());
}

}  // namespace
}  // namespace sash
