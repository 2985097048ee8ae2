#include "base/oneshot.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace sash {
namespace {

TEST(Oneshot, DeliversAValueAcrossThreads) {
  auto [sender, receiver] = make_oneshot<std::string>();
  std::thread producer([s = std::move(sender)]() mutable { EXPECT_TRUE(s.send("answer")); });
  EXPECT_EQ(receiver.receive(), std::optional<std::string>("answer"));
  producer.join();
}

TEST(Oneshot, CarriesMoveOnlyValues) {
  auto [sender, receiver] = make_oneshot<std::unique_ptr<int>>();
  EXPECT_TRUE(sender.send(std::make_unique<int>(7)));
  std::optional<std::unique_ptr<int>> got = receiver.receive();
  ASSERT_TRUE(got.has_value());
  ASSERT_NE(*got, nullptr);
  EXPECT_EQ(**got, 7);
}

TEST(Oneshot, SendsOnlyOnce) {
  auto [sender, receiver] = make_oneshot<int>();
  EXPECT_TRUE(sender.can_send());
  EXPECT_TRUE(sender.send(1));
  EXPECT_FALSE(sender.can_send());
  EXPECT_FALSE(sender.send(2));
  EXPECT_EQ(receiver.receive(), std::optional<int>(1));
  // The value is taken once.
  EXPECT_EQ(receiver.receive(), std::nullopt);
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
}

TEST(Oneshot, ReceiveEndsWhenTheSenderIsDroppedWithoutSending) {
  auto [sender, receiver] = make_oneshot<int>();
  std::thread dropper(
      [s = std::move(sender)]() mutable { OneshotSender<int> gone = std::move(s); });
  EXPECT_EQ(receiver.receive(), std::nullopt);
  dropper.join();
}

TEST(Oneshot, SendFailsWhenTheReceiverIsGone) {
  auto [sender, receiver] = make_oneshot<int>();
  { OneshotReceiver<int> gone = std::move(receiver); }
  EXPECT_FALSE(sender.send(3));
}

TEST(Oneshot, TryReceiveDoesNotWait) {
  auto [sender, receiver] = make_oneshot<int>();
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
  EXPECT_TRUE(sender.send(5));
  EXPECT_EQ(receiver.try_receive(), std::optional<int>(5));
}

TEST(Oneshot, MovedFromEndsAreInert) {
  auto [sender, receiver] = make_oneshot<int>();
  OneshotSender<int> moved_sender = std::move(sender);
  OneshotReceiver<int> moved_receiver = std::move(receiver);
  EXPECT_FALSE(sender.send(1));                     // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(receiver.try_receive(), std::nullopt);  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(moved_sender.send(2));
  EXPECT_EQ(moved_receiver.receive(), std::optional<int>(2));
}

}  // namespace
}  // namespace sash
