/*
 * Gives the shell two factories, one building the generated context from the built-in content
 * table and one creating the platform from that context's configured identifier and product name,
 * then runs it.
 */
#include "lib/run.hpp"

#include "context/app_context.hpp"
#include "context/content_table.hpp"
#include "platform/platform.hpp"
#include "shell/app_runner.hpp"

namespace kwondorit {

void run() {
  sash::AppRunOptions options;
  options.make_context = [] {
    return sash::make_generated_context(sash::ContentTable(sash::builtin_content_data()));
  };
  options.make_platform = [](const sash::AppContext& context) {
    return sash::platform::create_platform(context.config.identifier, context.config.product_name);
  };
  sash::run_app(std::move(options));
}

}  // namespace kwondorit
