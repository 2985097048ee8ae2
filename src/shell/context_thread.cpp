/*
 * Runs the context factory on a separately created pthread with a fixed stack size and joins it
 * before returning. The Job on the caller's stack is the only shared state: the thread writes
 * either the context or a failure flag, and the join orders those writes before the caller reads
 * them. A failed factory ends the process with the fatal exit status without unwinding.
 */
#include "shell/context_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "base/fatal.hpp"

namespace sash {
namespace {

struct Job {
  const std::function<AppContext()>* make;
  std::optional<AppContext> result;
  bool failed = false;
};

void* run_job(void* data) {
  auto* job = static_cast<Job*>(data);
  // Named from inside, so the name is in place before any work; the system keeps 15 bytes.
  const std::string os_name(kContextThreadName.substr(0, 15));
  pthread_setname_np(pthread_self(), os_name.c_str());
  set_current_thread_name(std::string(kContextThreadName));
  try {
    // A factory that throws leaves result empty, and failed records that it did.
    job->result.emplace((*job->make)());
  } catch (const FatalError&) {
    job->failed = true;  // its report is already written
  } catch (const std::exception& error) {
    report_fatal(error.what());
    job->failed = true;
  } catch (...) {
    report_fatal("unknown error while creating the application context");
    job->failed = true;
  }
  return nullptr;
}

std::string os_error(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

AppContext create_context_on_thread(const std::function<AppContext()>& make) {
  Job job{&make, std::nullopt, false};
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0) {
    fatal("unable to create thread with 8MiB stack: " + os_error(rc));
  }
  int rc = pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread{};
  // The thread is created only if the stack size was accepted. A failure of either step reaches
  // the single fatal check below, after the attributes are destroyed.
  if (rc == 0) rc = pthread_create(&thread, &attr, &run_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal("unable to create thread with 8MiB stack: " + os_error(rc));
  pthread_join(thread, nullptr);

  if (job.failed || !job.result) {
    const std::string line = std::string(kContextFailedNotice) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // _Exit runs no atexit handlers or static destructors, so the half-built state is not torn
    // down.
    std::_Exit(kFatalExitStatus);
  }
  return std::move(*job.result);
}

}  // namespace sash
