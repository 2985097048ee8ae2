#pragma once
// Builds the application context on its own short-lived thread with an explicit 8 MiB stack
// while the calling (main) thread waits.

#include <functional>
#include <string_view>

#include "context/app_context.hpp"

namespace sash {

inline constexpr std::string_view kContextThreadName = "sash-context-creation";
inline constexpr std::size_t kContextThreadStack = 0x800000;
inline constexpr std::string_view kContextFailedNotice =
    "the generated Sash application context failed during its creation";

// Runs `make` on the context-creation thread and returns its context. If the thread cannot be
// created this is fatal ("unable to create thread with 8MiB stack: ..."). If `make` ends in a
// fatal error, its report names the thread, the notice follows and the process exits with 101
// at once, releasing nothing.
[[nodiscard]] AppContext create_context_on_thread(const std::function<AppContext()>& make);

}  // namespace sash
