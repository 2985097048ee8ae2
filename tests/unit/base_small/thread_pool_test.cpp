#include "base/thread_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/oneshot.hpp"

namespace sash {
namespace {

TEST(ThreadPool, RunsEveryTaskBeforeShutdownReturns) {
  std::atomic<int> done{0};
  ThreadPool pool(3);
  EXPECT_EQ(pool.size(), 3U);
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(pool.post([&done] { done.fetch_add(1); }));
  }
  pool.shutdown();
  EXPECT_EQ(done.load(), 500);
}

TEST(ThreadPool, RunsTasksOffTheCallingThreadOnItsWorkers) {
  ThreadPool pool(2);
  auto [sender, receiver] = make_oneshot<std::pair<std::thread::id, bool>>();
  // std::function needs a copyable target, so the move-only sender rides in a shared_ptr.
  auto s = std::make_shared<OneshotSender<std::pair<std::thread::id, bool>>>(std::move(sender));
  ASSERT_TRUE(pool.post([&pool, s] {
    EXPECT_TRUE(s->send({std::this_thread::get_id(), pool.is_worker_thread()}));
  }));
  const auto seen = receiver.receive();
  ASSERT_TRUE(seen.has_value());
  EXPECT_NE(seen->first, std::this_thread::get_id());
  EXPECT_TRUE(seen->second);
  EXPECT_FALSE(pool.is_worker_thread());
}

TEST(ThreadPool, ASingleWorkerKeepsPostingOrder) {
  std::vector<int> order;
  {
    ThreadPool pool(1);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(pool.post([&order, i] { order.push_back(i); }));
  }  // the destructor drains and joins
  ASSERT_EQ(order.size(), 100U);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(ThreadPool, ZeroWorkersStillMeansOne) {
  std::atomic<bool> ran{false};
  ThreadPool pool(0);
  EXPECT_EQ(pool.size(), 1U);
  ASSERT_TRUE(pool.post([&ran] { ran = true; }));
  pool.shutdown();
  EXPECT_TRUE(ran.load());
}

TEST(ThreadPool, RefusesTasksAfterShutdownAndShutdownIsIdempotent) {
  ThreadPool pool(2);
  pool.shutdown();
  std::atomic<bool> ran{false};
  EXPECT_FALSE(pool.post([&ran] { ran = true; }));
  EXPECT_FALSE(pool.post({}));
  pool.shutdown();
  EXPECT_FALSE(ran.load());
}

TEST(ThreadPool, AnEmptyTaskIsRefused) {
  ThreadPool pool(1);
  EXPECT_FALSE(pool.post(std::function<void()>{}));
}

TEST(ThreadPool, AThrowingTaskDoesNotStopItsWorker) {
  std::atomic<int> after{0};
  ThreadPool pool(1);
  ASSERT_TRUE(pool.post([] { throw std::runtime_error("boom"); }));
  ASSERT_TRUE(pool.post([&after] { after.fetch_add(1); }));
  pool.shutdown();
  EXPECT_EQ(after.load(), 1);
}

TEST(ThreadPool, ShutdownFromItsOwnTaskIsRefused) {
  ThreadPool pool(1);
  auto [sender, receiver] = make_oneshot<bool>();
  auto s = std::make_shared<OneshotSender<bool>>(std::move(sender));
  ASSERT_TRUE(pool.post([&pool, s] {
    bool refused = false;
    try {
      pool.shutdown();
    } catch (const std::logic_error&) {
      refused = true;
    }
    EXPECT_TRUE(s->send(refused));
  }));
  EXPECT_EQ(receiver.receive(), std::optional<bool>(true));
}

}  // namespace
}  // namespace sash
