#pragma once
// Channels: a command streams numbered messages into a page callback, then an end mark. Large
// messages wait in the process-wide channel data queue until the page fetches them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "context/command_catalog.hpp"

namespace sash {

inline constexpr std::string_view kChannelArgumentPrefix = "__CHANNEL__:";
inline constexpr std::string_view kChannelIdHeader = "Sash-Channel-Id";
// Larger messages travel as raw bodies over the "ipc" scheme instead of inside evaluated script.
inline constexpr std::size_t kMaxInlineJsonBytes = 8191;
inline constexpr std::size_t kInlineBytesLimit = 1024;  // byte messages below this go inline

// A message body: JSON text, or raw bytes.
using ChannelBody = std::variant<std::string, std::vector<std::uint8_t>>;

// "__CHANNEL__:ID" with a decimal u32 identifier.
[[nodiscard]] Result<std::uint32_t> parse_channel_argument(const nlohmann::json& value);

class ChannelDataQueue {
 public:
  // Stores a body under the next data identifier (one process-wide counter from 0).
  [[nodiscard]] std::uint32_t store(ChannelBody body);
  // Removes and returns the body; nothing when absent (for example fetched before).
  [[nodiscard]] std::optional<ChannelBody> take(std::uint32_t id);

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, ChannelBody> entries_;
};

// The fetch command: the Sash-Channel-Id header value (absent when the request had none).
[[nodiscard]] Result<ChannelBody> fetch_channel_data(ChannelDataQueue& queue,
                                                     const std::optional<std::string>& header);

class Channel {
 public:
  // Evaluates a script in the page that owns the channel (on the main thread, via the loop).
  using Evaluator = std::function<void(std::string script)>;

  Channel(std::uint32_t id, ChannelDataQueue& queue, Evaluator evaluate);
  ~Channel();  // sends the end mark
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  [[nodiscard]] std::uint32_t id() const noexcept { return id_; }
  void send_json(std::string json_text);
  void send_bytes(std::vector<std::uint8_t> bytes);

 private:
  void send(ChannelBody body);
  std::uint32_t id_;
  ChannelDataQueue* queue_;
  Evaluator evaluate_;
  std::atomic<std::uint64_t> index_{0};
};

// Scripts the channel evaluates, exposed for tests.
[[nodiscard]] std::string channel_inline_json_script(std::uint32_t channel, std::string_view json,
                                                     std::uint64_t index);
[[nodiscard]] std::string channel_inline_bytes_script(std::uint32_t channel,
                                                      const std::vector<std::uint8_t>& bytes,
                                                      std::uint64_t index);
[[nodiscard]] std::string channel_fetch_script(std::uint32_t channel, std::uint32_t data_id,
                                               std::uint64_t index);
[[nodiscard]] std::string channel_end_script(std::uint32_t channel, std::uint64_t index);

}  // namespace sash
