/*
 * Runs queued tasks on a fixed set of threads that share one mutex-guarded deque and one condition
 * variable. post appends a task under the lock and wakes one worker. Each worker pops from the
 * front and runs the task outside the lock. shutdown sets the stop flag and wakes every worker;
 * the workers keep draining until the queue is empty, and then shutdown joins them.
 */
#include "base/thread_pool.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "base/fatal.hpp"

namespace sash {

ThreadPool::ThreadPool(std::size_t workers, std::string name) : name_(std::move(name)) {
  // A request for zero workers still starts one thread, so queued tasks have a thread to run them.
  const std::size_t count = std::max<std::size_t>(workers, 1);
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    workers_.emplace_back([this, i] { worker_loop(i); });
    // The ids are recorded before the constructor returns, which is why is_worker_thread can read
    // them without taking mutex_.
    worker_ids_.push_back(workers_.back().get_id());
  }
}

ThreadPool::~ThreadPool() { shutdown(); }

bool ThreadPool::post(std::function<void()> task) {
  if (!task) return false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

bool ThreadPool::is_worker_thread() const {
  const auto self = std::this_thread::get_id();
  return std::ranges::find(worker_ids_, self) != worker_ids_.end();
}

void ThreadPool::shutdown() {
  if (is_worker_thread()) {
    throw std::logic_error("ThreadPool::shutdown called from one of its own workers");
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // join_mutex_ serialises a second shutdown, such as the one from the destructor. Joined threads
  // are no longer joinable, so repeat calls join nothing.
  std::lock_guard join_lock(join_mutex_);
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void ThreadPool::worker_loop(std::size_t index) {
  set_current_thread_name(name_ + "-" + std::to_string(index));
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Workers return only once the queue is empty, so tasks posted before stopping still run.
      if (queue_.empty()) return;  // stopping and drained
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A throwing task is handed to report_fatal instead of escaping the thread; if that call
    // returns, the loop goes on to the next task.
    try {
      task();
    } catch (const std::exception& e) {
      report_fatal(std::string("a task on the asynchronous runtime failed: ") + e.what());
    } catch (...) {
      report_fatal("a task on the asynchronous runtime failed with a non-standard exception");
    }
  }
}

}  // namespace sash
