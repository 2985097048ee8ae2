#pragma once
// Runs a program (the test shell or the product) as a child process on the test display,
// with its own home folder, and captures what it writes.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.hpp"
#include "e2e/support/temp_dir.hpp"

namespace sash::e2e {

struct LaunchOptions {
  std::vector<std::string> args;           // after the program name
  std::map<std::string, std::string> env;  // set on top of the inherited environment
  std::vector<std::string> unset_env;      // removed from the inherited environment
  // HOME and the XDG folders go under this folder. When empty, a fresh folder is made and
  // removed with the process, so website data never leaks between tests. Pass the same folder
  // to two runs to check what persists.
  std::optional<std::filesystem::path> home;
  bool on_display = true;  // run on the shared virtual display
  std::optional<std::filesystem::path> working_dir;
};

struct ExitStatus {
  bool timed_out = false;  // killed by the harness after the timeout
  bool exited = false;     // ended through exit(); `code` is valid
  int code = -1;
  int signal = 0;  // the signal that ended it, when not `exited`

  [[nodiscard]] bool success() const { return !timed_out && exited && code == 0; }
  // "exit 0", "killed by signal 9", "timed out (killed by signal 15)".
  [[nodiscard]] std::string describe() const;
};

enum class Stream { out, err };

class ShellProcess {
 public:
  // Starts the program. Fails (with the reason) when it cannot be executed, or when the display
  // cannot be started. The program is killed if the calling thread ends first (so a killed test
  // leaves nothing behind): start it from the test's own thread.
  static Result<std::unique_ptr<ShellProcess>> start(const std::filesystem::path& program,
                                                     LaunchOptions options = {});

  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;
  // Kills the program (and what it started) if it still runs.
  ~ShellProcess();

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const std::filesystem::path& home() const { return home_; }

  // Waits for the program to end. After the timeout it is stopped (SIGTERM, then SIGKILL) and
  // the status says timed_out. Later calls return the same status.
  ExitStatus wait(std::chrono::milliseconds timeout);
  // True while the program has not ended (does not reap it).
  [[nodiscard]] bool running();
  // Sends a signal to the program itself (not its children).
  void send_signal(int signal) const;

  [[nodiscard]] std::string stdout_text() const;
  [[nodiscard]] std::string stderr_text() const;
  // Waits until the stream contains `needle`; false after the timeout or at end of output.
  bool wait_for_output(Stream stream, std::string_view needle, std::chrono::milliseconds timeout);

 private:
  ShellProcess(pid_t pid, int pidfd, int out_fd, int err_fd, int wake_fd,
               std::optional<TempDir> own_home, std::filesystem::path home);
  void read_output();
  void finish_output();

  const pid_t pid_;
  const int pidfd_;
  const int out_fd_;
  const int err_fd_;
  const int wake_fd_;
  std::optional<TempDir> own_home_;
  std::filesystem::path home_;
  std::optional<ExitStatus> status_;

  mutable std::mutex mutex_;
  std::condition_variable output_changed_;
  std::string out_;
  std::string err_;
  bool output_closed_ = false;
  std::thread reader_;
};

}  // namespace sash::e2e
