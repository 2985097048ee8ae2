/*
 * Starts and stops the one X server each test process uses. shared() hands out a single display
 * under a mutex: either the inherited DISPLAY or an Xvfb forked by launch(). launch() learns the
 * display number through a pipe that Xvfb writes to with -displayfd, and sends Xvfb's output to a
 * per-process log that is quoted in start errors. The destructor stops the server's process group
 * with SIGTERM, then SIGKILL, and deletes the log.
 */
#include "e2e/support/virtual_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "e2e/support/posix_wait.hpp"

namespace sash::e2e {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kStopTimeout = std::chrono::seconds(5);

// The pid in the name keeps test processes running at the same time from sharing one log.
std::string log_path() { return "/tmp/sash-e2e-xvfb-" + std::to_string(::getpid()) + ".log"; }

std::string read_log() {
  std::ifstream in(log_path());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

Result<const VirtualDisplay*> VirtualDisplay::shared() {
  static std::mutex mutex;
  static std::unique_ptr<VirtualDisplay> display;
  static std::string failure;
  std::lock_guard lock(mutex);
  if (display) return static_cast<const VirtualDisplay*>(display.get());
  // A remembered failure is returned again, so later tests fail at once instead of repeating a
  // start that already failed.
  if (!failure.empty()) return make_error(failure);

  const char* use_inherited = std::getenv("SASH_E2E_USE_DISPLAY");
  if (use_inherited != nullptr && std::string_view(use_inherited) == "1") {
    const char* inherited = std::getenv("DISPLAY");
    if (inherited == nullptr || *inherited == '\0') {
      failure = "SASH_E2E_USE_DISPLAY=1 but DISPLAY is not set";
      return make_error(failure);
    }
    // Server pid 0 marks the display as not owned, so the destructor leaves the inherited server
    // running.
    display.reset(new VirtualDisplay(inherited, 0));
    return static_cast<const VirtualDisplay*>(display.get());
  }
  auto launched = launch();
  if (!launched) {
    failure = launched.error();
    return make_error(failure);
  }
  display.reset(*launched);
  return static_cast<const VirtualDisplay*>(display.get());
}

Result<VirtualDisplay*> VirtualDisplay::launch() {
  int fds[2];
  // O_CLOEXEC keeps the pipe out of other children; the Xvfb child clears the flag on the write
  // end only.
  if (::pipe2(fds, O_CLOEXEC) != 0) return make_error(std::string("pipe: ") + std::strerror(errno));
  const std::string write_fd = std::to_string(fds[1]);
  const std::string log = log_path();
  // With kWidth 1920 and kHeight 1080 this gives "1920x1080x24", the last part being the colour
  // depth.
  const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
  const char* argv[] = {"Xvfb",      "-displayfd", write_fd.c_str(), "-screen", "0", screen.c_str(),
                        "-nolisten", "tcp",        "-noreset",       nullptr};

  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return make_error(std::string("fork: ") + std::strerror(errno));
  }
  if (pid == 0) {
    // The server must not outlive the tests, even when they are killed.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::setpgid(0, 0);
    ::fcntl(fds[1], F_SETFD, 0);  // the display number is written here
    // Xvfb reads from /dev/null and writes to the log; if an open fails, the inherited descriptor
    // stays in place.
    const int null_fd = ::open("/dev/null", O_RDONLY);
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null_fd >= 0) ::dup2(null_fd, 0);
    if (log_fd >= 0) {
      ::dup2(log_fd, 1);
      ::dup2(log_fd, 2);
    }
    ::execvp("Xvfb", const_cast<char* const*>(argv));  // execvp's historical signature
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also from here, so the group exists before anyone signals it
  ::close(fds[1]);

  // Reads one byte at a time up to the newline Xvfb writes after the number, so "7\n" gives ":7".
  // A timeout, a closed pipe or an empty line leaves complete false.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  bool complete = false;
  while (!complete) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd pfd{fds[0], POLLIN, 0};
    // Polling only for the time left keeps the whole wait, EINTR retries included, within
    // kStartTimeout.
    const int ready = left.count() > 0 ? ::poll(&pfd, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c = 0;
    const ssize_t n = ::read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\n') {
      complete = !number.empty();
      break;
    }
    number.push_back(c);
  }
  ::close(fds[0]);
  if (!complete) {
    detail::signal_group(pid, SIGKILL);
    const auto status = detail::wait_child(pid, -1, kStopTimeout);
    std::string message = "Xvfb did not report a display number";
    // Exit code 127 can only come from the child's _exit after execvp failed, so it means Xvfb
    // could not be executed at all.
    if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 127) {
      message = "Xvfb could not be started (is the xvfb package installed?)";
    }
    message += "; its log:\n" + read_log();
    ::unlink(log.c_str());
    return make_error(message);
  }
  return new VirtualDisplay(":" + number, pid);
}

VirtualDisplay::~VirtualDisplay() {
  if (server_pid_ <= 0) return;
  const int pidfd = detail::open_pidfd(server_pid_);
  detail::signal_group(server_pid_, SIGTERM);
  // SIGTERM gets kStopTimeout to take effect; only if the server is still there does SIGKILL
  // follow, with one more wait.
  if (!detail::wait_child(server_pid_, pidfd, kStopTimeout)) {
    detail::signal_group(server_pid_, SIGKILL);
    static_cast<void>(detail::wait_child(server_pid_, pidfd, kStopTimeout));
  }
  if (pidfd >= 0) ::close(pidfd);
  ::unlink(log_path().c_str());
}

}  // namespace sash::e2e
