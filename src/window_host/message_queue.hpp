#pragma once
// The loop proxy's queue: any thread sends, the main thread handles in send order. The first
// message into an empty queue asks the backend for one wake-up; the loop never polls.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace sash {

class MessageQueue {
 public:
  using Message = std::function<void()>;
  // `wake` must be thread-safe; it is called with the queue's lock held, never re-entrantly.
  explicit MessageQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

  // False (and the message is dropped) once the queue is closed.
  bool push(Message message) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    const bool was_empty = messages_.empty();
    messages_.push_back(std::move(message));
    if (was_empty && wake_) wake_();
    return true;
  }

  [[nodiscard]] std::optional<Message> pop() {
    std::lock_guard lock(mutex_);
    if (messages_.empty()) return std::nullopt;
    Message message = std::move(messages_.front());
    messages_.pop_front();
    return message;
  }

  // Drops what is queued and refuses everything after.
  void close() {
    std::deque<Message> dropped;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      dropped.swap(messages_);
    }
  }

  [[nodiscard]] bool is_closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Message> messages_;
  bool closed_ = false;
  std::function<void()> wake_;
};

// The handle other threads hold: cheap to copy, safe to use after the loop has ended.
class LoopProxy {
 public:
  explicit LoopProxy(std::shared_ptr<MessageQueue> queue) : queue_(std::move(queue)) {}
  bool send(MessageQueue::Message message) const { return queue_->push(std::move(message)); }

 private:
  std::shared_ptr<MessageQueue> queue_;
};

}  // namespace sash
