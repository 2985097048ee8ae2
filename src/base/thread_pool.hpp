#pragma once
// The shell's asynchronous runtime: a fixed set of worker threads taking tasks in posting order.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sash {

class ThreadPool {
 public:
  // Starts `workers` threads (at least one). `name` prefixes the thread names used in fatal
  // reports ("name-0", "name-1", ...).
  explicit ThreadPool(std::size_t workers, std::string name = "sash-worker");
  // Same as shutdown().
  ~ThreadPool();

  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues a task. Returns false, and drops the task, once shutdown has begun. A task that
  // throws is reported on standard error; its worker keeps serving the queue.
  bool post(std::function<void()> task);

  // Stops taking tasks, lets the workers finish everything already queued and joins them.
  // Idempotent. Calling it from one of the pool's own tasks is a programming error and throws
  // std::logic_error (a worker cannot join itself).
  void shutdown();

  [[nodiscard]] std::size_t size() const noexcept { return workers_.size(); }
  // True when the calling thread is one of this pool's workers.
  [[nodiscard]] bool is_worker_thread() const;

 private:
  void worker_loop(std::size_t index);

  std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::vector<std::thread::id> worker_ids_;  // fixed once the constructor returns
  std::mutex join_mutex_;                    // two shutdown() calls must not join together
};

}  // namespace sash
