/*
 * Runs a program under test as a child in its own process group and collects its stdout and
 * stderr. The child gets the parent's environment adjusted for the virtual display and for a
 * private home folder. start prepares everything before fork and learns through a close-on-exec
 * pipe whether execve succeeded; the constructor then starts a reader thread that appends output
 * under mutex_. wait bounds the run, escalating to SIGTERM and then SIGKILL on the group.
 * finish_output, called by wait and by the destructor, lets the reader drain and then stops it.
 */
#include "e2e/support/shell_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "e2e/support/posix_wait.hpp"
#include "e2e/support/virtual_display.hpp"

extern char** environ;

namespace sash::e2e {
namespace {

// How long a stopped program gets between SIGTERM and SIGKILL.
constexpr auto kTermGrace = std::chrono::seconds(3);
// How long helpers that the program started (web content processes) may keep the output
// open after it ended, before they are killed.
constexpr auto kOutputGrace = std::chrono::seconds(5);

// Entries without '=' are skipped; when a name repeats, the later entry wins.
std::map<std::string, std::string> inherited_environment() {
  std::map<std::string, std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    env[std::string(text.substr(0, eq))] = std::string(text.substr(eq + 1));
  }
  return env;
}

Result<void> make_home(const std::filesystem::path& home) {
  std::error_code error;
  for (const char* sub : {".local/share", ".config", ".cache", ".runtime"}) {
    std::filesystem::create_directories(home / sub, error);
    if (error) return make_error("cannot create " + (home / sub).string() + ": " + error.message());
  }
  // The runtime folder must be private or GLib complains.
  ::chmod((home / ".runtime").c_str(), 0700);
  return {};
}

struct Pipe {
  int read = -1;
  int write = -1;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return make_error(std::string("pipe: ") + std::strerror(errno));
  return Pipe{fds[0], fds[1]};
}

void close_pipe(Pipe& p) {
  if (p.read >= 0) ::close(p.read);
  if (p.write >= 0) ::close(p.write);
  p = {};
}

}  // namespace

// For example, a run that timed out and then died of SIGKILL reads "timed out (killed by signal 9
// (...))" with the system's signal name, while a normal end reads "exit 0".
std::string ExitStatus::describe() const {
  std::string text;
  if (timed_out) text = "timed out (";
  if (exited) {
    text += "exit " + std::to_string(code);
  } else {
    text += "killed by signal " + std::to_string(signal);
    if (const char* name = ::strsignal(signal); name != nullptr)
      text += std::string(" (") + name + ")";
  }
  if (timed_out) text += ")";
  return text;
}

Result<std::unique_ptr<ShellProcess>> ShellProcess::start(const std::filesystem::path& program,
                                                          LaunchOptions options) {
  std::map<std::string, std::string> env = inherited_environment();
  for (const auto& name : options.unset_env) env.erase(name);

  if (options.on_display) {
    auto display = VirtualDisplay::shared();
    if (!display) return make_error("no display: " + display.error());
    env["DISPLAY"] = (*display)->name();
    env["GDK_BACKEND"] = "x11";
    env.erase("WAYLAND_DISPLAY");
  }

  std::optional<TempDir> own_home;
  std::filesystem::path home;
  if (options.home) {
    home = *options.home;
  } else {
    auto made = TempDir::create("sash-e2e-home");
    if (!made) return std::move(made).take_error();
    home = made->path();
    own_home.emplace(std::move(*made));
  }
  if (auto prepared = make_home(home); !prepared) return std::move(prepared).take_error();
  env["HOME"] = home.string();
  env["XDG_DATA_HOME"] = (home / ".local/share").string();
  env["XDG_CONFIG_HOME"] = (home / ".config").string();
  env["XDG_CACHE_HOME"] = (home / ".cache").string();
  env["XDG_RUNTIME_DIR"] = (home / ".runtime").string();
  // The virtual display has no accessibility bus; without this GTK and WebKit warn on stderr
  // when the at-spi packages happen to be installed.
  env["NO_AT_BRIDGE"] = "1";
  // The caller's env is applied last, so it overrides the display, home and XDG values set above.
  for (const auto& [name, value] : options.env) env[name] = value;

  // Everything the child needs is built before fork: it may only call async-signal-safe code.
  const std::string program_text = program.string();
  std::vector<std::string> arg_texts;
  arg_texts.push_back(program_text);
  for (auto& a : options.args) arg_texts.push_back(a);
  std::vector<char*> argv;
  // argv and envp point into arg_texts and env_texts, which must stay alive and unchanged until
  // execve.
  for (auto& a : arg_texts) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : env) env_texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env_texts) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string dir = options.working_dir ? options.working_dir->string() : std::string{};

  auto out = make_pipe();
  auto err = make_pipe();
  auto exec_error = make_pipe();
  // If any pipe failed, the pipes that were made are closed before returning.
  if (!out || !err || !exec_error) {
    if (out) close_pipe(*out);
    if (err) close_pipe(*err);
    if (exec_error) close_pipe(*exec_error);
    return make_error("cannot create pipes for " + program_text);
  }
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  // Taken before fork: if the parent dies before prctl takes effect, the child is reparented,
  // getppid no longer matches, and the child exits.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const std::string reason = std::strerror(errno);
    close_pipe(*out);
    close_pipe(*err);
    close_pipe(*exec_error);
    if (wake >= 0) ::close(wake);
    return make_error("fork: " + reason);
  }
  if (pid == 0) {
    // Own process group, so a timeout can stop the helpers the program starts as well.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    // stdin comes from /dev/null. The pipe ends duplicated onto 1 and 2 do not carry O_CLOEXEC, so
    // they survive execve.
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) ::dup2(null_fd, 0);
    ::dup2(out->write, 1);
    ::dup2(err->write, 2);
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
      const int code = errno;
      [[maybe_unused]] const ssize_t w = ::write(exec_error->write, &code, sizeof code);
      ::_exit(127);
    }
    ::execve(program_text.c_str(), argv.data(), envp.data());
    const int code = errno;
    [[maybe_unused]] const ssize_t w = ::write(exec_error->write, &code, sizeof code);
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also from here, so the group exists before anyone signals it
  ::close(out->write);
  ::close(err->write);
  ::close(exec_error->write);

  // The read returns 0 when a successful execve closes the close-on-exec write end, or returns the
  // errno that the child wrote when chdir or execve failed. The parent closed its own copy of that
  // end above; otherwise the read would never see end of file.
  int child_errno = 0;
  ssize_t got = 0;
  do {
    got = ::read(exec_error->read, &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  ::close(exec_error->read);
  if (got > 0) {
    // The failed child is reaped here so it does not linger as a zombie.
    static_cast<void>(detail::wait_child(pid, -1, std::chrono::seconds(5)));
    ::close(out->read);
    ::close(err->read);
    if (wake >= 0) ::close(wake);
    return make_error("cannot run " + program_text + ": " + std::strerror(child_errno));
  }
  const int pidfd = detail::open_pidfd(pid);
  return std::unique_ptr<ShellProcess>(
      new ShellProcess(pid, pidfd, out->read, err->read, wake, std::move(own_home), home));
}

ShellProcess::ShellProcess(pid_t pid, int pidfd, int out_fd, int err_fd, int wake_fd,
                           std::optional<TempDir> own_home, std::filesystem::path home)
    : pid_(pid),
      pidfd_(pidfd),
      out_fd_(out_fd),
      err_fd_(err_fd),
      wake_fd_(wake_fd),
      own_home_(std::move(own_home)),
      home_(std::move(home)) {
  reader_ = std::thread([this] { read_output(); });
}

// A process that was never waited for is killed as a whole group and reaped. The descriptors are
// closed only after finish_output has joined the reader that polls them.
ShellProcess::~ShellProcess() {
  if (!status_) {
    detail::signal_group(pid_, SIGKILL);
    static_cast<void>(detail::wait_child(pid_, pidfd_, kTermGrace));
  }
  finish_output();
  if (pidfd_ >= 0) ::close(pidfd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
  ::close(out_fd_);
  ::close(err_fd_);
}

void ShellProcess::read_output() {
  // Slot 2 is the wake eventfd, which finish_output writes to force the reader out while the pipes
  // are still open.
  pollfd fds[3] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  bool open[2] = {true, true};
  char buffer[16 * 1024];
  while (open[0] || open[1]) {
    // A stream at end of file gets fd -1, which poll ignores, so it is not reported again.
    fds[0].fd = open[0] ? out_fd_ : -1;
    fds[1].fd = open[1] ? err_fd_ : -1;
    const int n = ::poll(fds, 3, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || fds[2].revents != 0) break;
    for (int i = 0; i < 2; ++i) {
      if (!open[i] || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        open[i] = false;
        continue;
      }
      std::lock_guard lock(mutex_);
      (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(got));
      output_changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  // This is set however the loop ended, so every waiter on output_changed_ wakes up.
  output_closed_ = true;
  output_changed_.notify_all();
}

void ShellProcess::finish_output() {
  // After the join the thread is no longer joinable, so a second call, such as the destructor's
  // after wait, returns at once.
  if (!reader_.joinable()) return;
  {
    std::unique_lock lock(mutex_);
    // Waits up to kOutputGrace for end of file, then sends SIGKILL to the group and waits another
    // kOutputGrace, then writes the eventfd; at most about ten seconds in all.
    if (!output_changed_.wait_for(lock, kOutputGrace, [&] { return output_closed_; })) {
      // Something the program started still holds the output open: it belongs to this test.
      lock.unlock();
      detail::signal_group(pid_, SIGKILL);
      lock.lock();
      if (!output_changed_.wait_for(lock, kOutputGrace, [&] { return output_closed_; })) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(wake_fd_, &one, sizeof one);
      }
    }
  }
  reader_.join();
}

// The first call decides the status, and later calls return it. With a 2 s timeout and a program
// that ignores SIGTERM, the reaping alone can take 2 + 3 + 3 = 8 seconds; if the child is still
// not reaped, exited and signal keep their defaults.
ExitStatus ShellProcess::wait(std::chrono::milliseconds timeout) {
  if (status_) return *status_;
  ExitStatus result;
  std::optional<int> raw = detail::wait_child(pid_, pidfd_, timeout);
  if (!raw) {
    result.timed_out = true;
    detail::signal_group(pid_, SIGTERM);
    raw = detail::wait_child(pid_, pidfd_, kTermGrace);
    if (!raw) {
      detail::signal_group(pid_, SIGKILL);
      raw = detail::wait_child(pid_, pidfd_, kTermGrace);
    }
  }
  if (raw && WIFEXITED(*raw)) {
    result.exited = true;
    result.code = WEXITSTATUS(*raw);
  } else if (raw && WIFSIGNALED(*raw)) {
    result.signal = WTERMSIG(*raw);
  }
  // status_ is set before finish_output so the destructor does not signal the group again.
  status_ = result;
  finish_output();
  return result;
}

bool ShellProcess::running() {
  if (status_) return false;
  siginfo_t info{};
  // WNOWAIT only peeks, leaving the child for wait to reap. si_pid stays 0 while the child has not
  // exited, and an error, such as a child already reaped, counts as not running.
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return false;
  }
  return info.si_pid == 0;
}

void ShellProcess::send_signal(int signal) const {
  // This signals only the child itself, not its group, and only before wait has recorded a status.
  if (!status_) ::kill(pid_, signal);
}

std::string ShellProcess::stdout_text() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::string ShellProcess::stderr_text() const {
  std::lock_guard lock(mutex_);
  return err_;
}

bool ShellProcess::wait_for_output(Stream stream, std::string_view needle,
                                   std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const std::string& text = stream == Stream::out ? out_ : err_;
  output_changed_.wait_for(
      lock, timeout, [&] { return output_closed_ || text.find(needle) != std::string::npos; });
  // The text is checked again after the wait, so output that closed without the text yields false,
  // while text that arrived just before the close yields true.
  return text.find(needle) != std::string::npos;
}

}  // namespace sash::e2e
