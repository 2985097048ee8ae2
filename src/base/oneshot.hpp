#pragma once
// One-shot channel: one value travels once from a sender to a receiver, usually across threads.
// receive() blocks until the value arrives, or until the sender is gone without sending (then it
// gives nothing, so a lost answer can never leave the receiver waiting forever).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace sash {

namespace oneshot_detail {

template <class T>
struct State {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;
  bool sender_gone = false;
  bool receiver_gone = false;
  bool taken = false;
};

}  // namespace oneshot_detail

template <class T>
class OneshotReceiver;

template <class T>
class OneshotSender {
 public:
  OneshotSender(OneshotSender&&) noexcept = default;
  OneshotSender& operator=(OneshotSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneshotSender(const OneshotSender&) = delete;
  OneshotSender& operator=(const OneshotSender&) = delete;
  ~OneshotSender() { close(); }

  // Delivers the value. Returns false (and drops the value) when the receiver is already gone.
  // A sender sends at most once: it is spent afterwards and further sends return false.
  bool send(T value) {
    if (!state_) return false;
    std::shared_ptr<oneshot_detail::State<T>> state = std::move(state_);
    bool delivered = false;
    {
      std::lock_guard lock(state->mutex);
      if (!state->receiver_gone) {
        state->value.emplace(std::move(value));
        delivered = true;
      }
      state->sender_gone = true;
    }
    state->ready.notify_all();
    return delivered;
  }

  // False once the value was sent (or this sender was moved from).
  [[nodiscard]] bool can_send() const noexcept { return state_ != nullptr; }

 private:
  template <class U>
  friend std::pair<OneshotSender<U>, OneshotReceiver<U>> make_oneshot();
  explicit OneshotSender(std::shared_ptr<oneshot_detail::State<T>> state)
      : state_(std::move(state)) {}

  void close() noexcept {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender_gone = true;
    }
    state_->ready.notify_all();
    state_.reset();
  }

  std::shared_ptr<oneshot_detail::State<T>> state_;
};

template <class T>
class OneshotReceiver {
 public:
  OneshotReceiver(OneshotReceiver&&) noexcept = default;
  OneshotReceiver& operator=(OneshotReceiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneshotReceiver(const OneshotReceiver&) = delete;
  OneshotReceiver& operator=(const OneshotReceiver&) = delete;
  ~OneshotReceiver() { close(); }

  // Blocks until the value arrives; nothing when the sender went away without sending, or when
  // the value was already taken.
  [[nodiscard]] std::optional<T> receive() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [this] { return state_->value.has_value() || state_->sender_gone; });
    return take_locked();
  }

  // Does not block: the value if it has arrived, otherwise nothing.
  [[nodiscard]] std::optional<T> try_receive() {
    if (!state_) return std::nullopt;
    std::lock_guard lock(state_->mutex);
    return take_locked();
  }

 private:
  template <class U>
  friend std::pair<OneshotSender<U>, OneshotReceiver<U>> make_oneshot();
  explicit OneshotReceiver(std::shared_ptr<oneshot_detail::State<T>> state)
      : state_(std::move(state)) {}

  std::optional<T> take_locked() {
    if (state_->taken || !state_->value.has_value()) return std::nullopt;
    state_->taken = true;
    std::optional<T> out = std::move(state_->value);
    state_->value.reset();
    return out;
  }

  void close() noexcept {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
    state_->value.reset();
  }

  std::shared_ptr<oneshot_detail::State<T>> state_;
};

template <class T>
[[nodiscard]] std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot() {
  auto state = std::make_shared<oneshot_detail::State<T>>();
  return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

}  // namespace sash
