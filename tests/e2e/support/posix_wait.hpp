#pragma once
// Bounded waiting for a child process without polling loops: a pidfd becomes readable
// when the child exits.

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace sash::e2e::detail {

// Opens a pidfd for a child of this process; -1 when the kernel lacks pidfd_open.
int open_pidfd(pid_t pid);

// Waits until the child exits or the timeout passes, then reaps it if it exited.
// Returns the raw wait status, or nothing on timeout. `pidfd` may be -1 (then a
// short-interval waitpid loop stands in).
std::optional<int> wait_child(pid_t pid, int pidfd, std::chrono::milliseconds timeout);

// Sends `signal` to the whole process group led by `pid` (children that the program started
// included). The child must have made its own group (setpgid) before.
void signal_group(pid_t pid, int signal);

}  // namespace sash::e2e::detail
